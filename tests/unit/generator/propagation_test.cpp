// Single propagation steps on the counters of rules and constraints: values
// set by hand, one Propagate, the values it derives or the inconsistency.
#include <gtest/gtest.h>

#include "generator/search.h"
#include "ground_program.h"

namespace {

struct Step {
    char const* name;
    char const* program;
    std::vector<std::pair<char const*, uint8_t> > assumed;
    bool consistent;
    std::vector<std::pair<char const*, uint8_t> > expected;
};

class Propagation : public ::testing::TestWithParam<Step> {};

TEST_P(Propagation, DerivesForcedValues) {
    Step const& s = GetParam();
    TextProgram p(s.program);
    GeneratorSettings settings;
    settings.heuristicSequence = {0};
    settings.combinationSequence = {0};
    MODEL_GENERATOR g(p.ground, settings);
    GINTERPRET I(0);
    MODEL_GENERATOR::Impl& m = *g.impl;
    m.I = &I;
    m.init(I);
    g.level = 1;
    I.logging = true;
    for (auto const& a : s.assumed)
        m.assign(p.atom(a.first), a.second);
    EXPECT_EQ(m.Propagate(), s.consistent);
    if (s.consistent) {
        for (auto const& e : s.expected)
            EXPECT_EQ(int(I.values[p.atom(e.first)]), int(e.second)) << e.first;
    }
    m.counterUndoStack.popAll();
    m.flagUndoStack.popAll();
    m.supportUndoStack.popAll();
    m.done();
    m.I = nullptr;
}

INSTANTIATE_TEST_SUITE_P(
    Rules, Propagation,
    ::testing::Values(
        Step{"true_body_derives_true_head", "a v b :- c.",
             {{"c", V_TRUE_UNDEF}, {"b", V_FALSE}}, true, {{"a", V_TRUE_UNDEF}}},
        Step{"must_be_true_body_derives_must_be_true_head", "a v b :- c.",
             {{"c", V_MBT}, {"b", V_FALSE}}, true, {{"a", V_MBT}}},
        Step{"false_head_forces_negative_body", "a :- b, not c.",
             {{"a", V_FALSE}, {"b", V_TRUE_UNDEF}}, true, {{"c", V_MBT}}},
        Step{"true_atom_loses_its_only_support", "a :- b.",
             {{"a", V_TRUE_UNDEF}, {"b", V_FALSE}}, false, {}},
        Step{"only_support_is_forced", "a v d :- b, not c.", {{"a", V_MBT}}, true,
             {{"d", V_FALSE}, {"b", V_MBT}, {"c", V_FALSE}}},
        Step{"two_must_be_true_heads_of_one_rule", "a v b.", {{"a", V_MBT}, {"b", V_MBT}},
             false, {}},
        Step{"second_true_head_drops_the_support", "a v b. c :- not d. a :- c.",
             {{"a", V_TRUE_UNDEF}, {"b", V_TRUE_UNDEF}, {"c", V_FALSE}}, false, {}},
        Step{"constraint_forces_negative_literal", ":- a, not b. a v c.", {{"a", V_MBT}},
             true, {{"b", V_MBT}}},
        Step{"constraint_violated", ":- a, b. a v c. b v d.",
             {{"a", V_TRUE_UNDEF}, {"b", V_TRUE_UNDEF}}, false, {}},
        Step{"unsupported_atom_becomes_false", "a v b :- c. c v d.",
             {{"c", V_FALSE}}, true, {{"a", V_FALSE}, {"b", V_FALSE}}}),
    [](::testing::TestParamInfo<Step> const& i) { return std::string(i.param.name); });

} // namespace
