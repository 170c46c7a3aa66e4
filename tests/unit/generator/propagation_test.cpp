// Single propagation steps on the counters of rules and constraints: values
// set by hand, one Propagate, the values it derives or the inconsistency.
#include <gtest/gtest.h>

#include <random>

#include "generator/search.h"
#include "ground_program.h"

using namespace velmor::generator;
using namespace velmor;

namespace {

// A generator over a text program, initialised for propagation by hand.
struct Session {
    MODEL_GENERATOR g;
    GINTERPRET I{0};
    MODEL_GENERATOR::Impl& m;
    bool consistent;

    // Static, so that the constructor can call it in its initialiser list. The two sequences have
    // the same length: one index and its one combination kind.
    static GeneratorSettings plain() {
        GeneratorSettings settings;
        settings.options.heuristicSequence = {0};
        settings.options.combinationSequence = {0};
        return settings;
    }
    explicit Session(TextProgram& p) : g(p.ground, plain()), m(*g.impl) {
        // init needs the interpretation in place, so the pointer is set first. Logging is still
        // off while init runs and is switched on only for what the tests assign afterwards. The
        // result of init is kept so that a test can insist on a consistent start.
        m.I = &I;
        consistent = m.init(I);
        I.logging = true;
    }
    ~Session() {
        m.done();
        m.I = nullptr;
    }
};

// One row of the table: the assumed values are assigned in the given order, then a single
// Propagate runs. The expected values are read only for consistent rows, so inconsistent ones
// leave the list empty. The name becomes part of the test name, so it must be unique and use only
// letters, digits and underscores.
struct Step {
    const char* name;
    const char* program;
    std::vector<std::pair<const char*, uint8_t> > assumed;
    bool consistent;
    std::vector<std::pair<const char*, uint8_t> > expected;
};

class Propagation : public ::testing::TestWithParam<Step> {};

TEST_P(Propagation, DerivesForcedValues) {
    const Step& s = GetParam();
    TextProgram p(s.program);
    Session session(p);
    MODEL_GENERATOR::Impl& m = session.m;
    GINTERPRET& I = session.I;
    session.g.level = 1;
    // All assumed values are set before Propagate is called, so the derivation sees them together
    // and no step in between is checked.
    for (const auto& a : s.assumed)
        m.assign(p.atom(a.first), a.second);
    EXPECT_EQ(m.Propagate(), s.consistent);
    // After an inconsistency the values are left unchecked, as propagation need not have finished
    // its work.
    if (s.consistent) {
        for (const auto& e : s.expected)
            EXPECT_EQ(int(I.values[p.atom(e.first)]), int(e.second)) << e.first;
    }
    // This test never undoes its assignments, unlike the walks below, so it empties the undo
    // stacks by hand before the destructor of Session calls done().
    m.counterUndoStack.popAll();
    m.flagUndoStack.popAll();
    m.supportUndoStack.popAll();
}

// Two rows traced: with a must-be-true and "a v d :- b, not c." as the only rule with a in its
// head, that rule has to support a, so d becomes false, b must-be-true and c false. With a false
// and b true in "a :- b, not c.", the body has to fail through its last open literal, so c becomes
// must-be-true. The first two rows differ only in how strong c is: a true body derives a true
// head, a must-be-true body only a must-be-true one.
INSTANTIATE_TEST_SUITE_P(
    Rules, Propagation,
    ::testing::Values(Step{"true_body_derives_true_head",
                           "a v b :- c.",
                           {{"c", V_TRUE_UNDEF}, {"b", V_FALSE}},
                           true,
                           {{"a", V_TRUE_UNDEF}}},
                      Step{"must_be_true_body_derives_must_be_true_head",
                           "a v b :- c.",
                           {{"c", V_MBT}, {"b", V_FALSE}},
                           true,
                           {{"a", V_MBT}}},
                      Step{"false_head_forces_negative_body",
                           "a :- b, not c.",
                           {{"a", V_FALSE}, {"b", V_TRUE_UNDEF}},
                           true,
                           {{"c", V_MBT}}},
                      Step{"true_atom_loses_its_only_support",
                           "a :- b.",
                           {{"a", V_TRUE_UNDEF}, {"b", V_FALSE}},
                           false,
                           {}},
                      Step{"only_support_is_forced",
                           "a v d :- b, not c.",
                           {{"a", V_MBT}},
                           true,
                           {{"d", V_FALSE}, {"b", V_MBT}, {"c", V_FALSE}}},
                      Step{"two_must_be_true_heads_of_one_rule",
                           "a v b.",
                           {{"a", V_MBT}, {"b", V_MBT}},
                           false,
                           {}},
                      Step{"second_true_head_drops_the_support",
                           "a v b. c :- not d. a :- c.",
                           {{"a", V_TRUE_UNDEF}, {"b", V_TRUE_UNDEF}, {"c", V_FALSE}},
                           false,
                           {}},
                      Step{"constraint_forces_negative_literal",
                           ":- a, not b. a v c.",
                           {{"a", V_MBT}},
                           true,
                           {{"b", V_MBT}}},
                      Step{"constraint_violated",
                           ":- a, b. a v c. b v d.",
                           {{"a", V_TRUE_UNDEF}, {"b", V_TRUE_UNDEF}},
                           false,
                           {}},
                      Step{"unsupported_atom_becomes_false",
                           "a v b :- c. c v d.",
                           {{"c", V_FALSE}},
                           true,
                           {{"a", V_FALSE}, {"b", V_FALSE}}}),
    [](const ::testing::TestParamInfo<Step>& i) { return std::string(i.param.name); });

// ---------------------------------------------------------------------------
// The flat counters against a recount from the interpretation
// ---------------------------------------------------------------------------

bool isTrue(TruthValue v) { return isTrueV(uint8_t(v)); }
// A must-be-true atom can no longer end up false, so "not a" is already lost for it. That is why
// negative literals are tested with this and positive heads with isTrue alone.
bool decidedTrue(TruthValue v) { return v == MUST_BE_TRUE || isTrue(v); }

// What the counters of a rule must read under I: the satisfaction bits
// always; the counts while the rule is not satisfied (they stop there).
void expectRuleRecount(const GRULE& r, const RuleState& st, const GINTERPRET& I,
                       const std::string& where) {
    // Only the counts of this record are filled in; the two satisfaction flags are gathered
    // separately and turned into bits at the end.
    RuleState want;
    bool bodyFalse = false, headTrue = false;
    if (r.head)
        for (const GATOM& h : *r.head) {
            TruthValue v = I.values[h.index];
            headTrue |= isTrue(v);
            // A must-be-true head atom is counted twice, as still undefined and as must-be-true,
            // because it does not satisfy the head yet. With a must-be-true and b undefined, "a v
            // b." has undefHead 2 and mbtHead 1.
            want.undefHead += v == UNDEFINED || v == MUST_BE_TRUE;
            want.mbtHead += v == MUST_BE_TRUE;
        }
    if (r.body)
        for (size_t i = 0; i < r.body->size(); ++i) {
            TruthValue v = I.values[(*r.body)[i].atom.index];
            // Literals before the separator are positive, the rest negative. A must-be-true atom
            // leaves a positive literal open but already makes a negative one false, so only the
            // positive side has a must-be-true count. For the body "c, not d" with c must-be-true
            // and d undefined, undefBody is {1, 1} and mbtPosBody is 1.
            if (i < r.body->separator) {
                bodyFalse |= v == FALSE;
                want.undefBody[0] += v == UNDEFINED || v == MUST_BE_TRUE;
                want.mbtPosBody += v == MUST_BE_TRUE;
            } else {
                bodyFalse |= decidedTrue(v);
                want.undefBody[1] += v == UNDEFINED;
            }
        }
    unsigned bits =
        (bodyFalse ? RuleState::SAT_BODY_FALSE : 0) | (headTrue ? RuleState::SAT_HEAD_TRUE : 0);
    // The bits are compared before the early return, so they are checked for satisfied rules as
    // well.
    EXPECT_EQ(st.satisfaction, bits) << where;
    if (bits != 0)
        return;
    EXPECT_EQ(st.undefHead, want.undefHead) << where;
    EXPECT_EQ(st.mbtHead, want.mbtHead) << where;
    EXPECT_EQ(st.undefPosBody(), want.undefPosBody()) << where;
    EXPECT_EQ(st.mbtPosBody, want.mbtPosBody) << where;
    EXPECT_EQ(st.undefNegBody(), want.undefNegBody()) << where;
}

void expectConjunctionRecount(const GCONSTRAINT& c, const ConjunctionState& st, const GINTERPRET& I,
                              const std::string& where) {
    // Satisfied means that some literal is false, so the conjunction can no longer hold. The
    // counts differ from those of a rule body: a must-be-true atom does not count as undefined
    // here. For ":- a, not b." with a must-be-true and b undefined, the counts are 0 and 1.
    bool satisfied = false;
    uint32_t undef[2] = {0, 0};
    for (size_t i = 0; i < c.size(); ++i) {
        TruthValue v = I.values[c[i].atom.index];
        bool positive = i < c.separator;
        satisfied |= positive ? v == FALSE : decidedTrue(v);
        undef[positive ? 0 : 1] += v == UNDEFINED;
    }
    EXPECT_EQ(st.satisfied, satisfied ? 1 : 0) << where;
    if (satisfied)
        return;
    EXPECT_EQ(st.undefPosBody(), undef[0]) << where;
    EXPECT_EQ(st.undefNegBody(), undef[1]) << where;
}

// The occurrence lists of every atom, in the order of the ground vectors:
// by atom, the items of each part of FlatOccurrences.
std::vector<std::vector<unsigned> > occurrencesByRecount(const MODEL_GENERATOR::Impl& m,
                                                         size_t atoms) {
    // One flat table with kKinds lists for each atom; the list of atom a and part k is at a *
    // kKinds + k. The test reads it with the same formula.
    std::vector<std::vector<unsigned> > lists(atoms * FlatOccurrences::kKinds);
    auto add = [&](unsigned a, unsigned part, unsigned item) {
        lists[a * FlatOccurrences::kKinds + part].push_back(item);
    };
    // Rules are visited by ascending number, so each list comes out in the order the flat
    // structure has to keep. Head and body may be null, which means there is nothing to add. An
    // atom that stands twice in a body with the same sign is listed twice.
    for (unsigned r = 0; r < m.rules.size(); ++r) {
        const GRULE& rule = m.rules[r];
        if (rule.head)
            for (const GATOM& h : *rule.head)
                add(h.index, FlatOccurrences::kHead, r);
        if (rule.body)
            for (size_t i = 0; i < rule.body->size(); ++i)
                add((*rule.body)[i].atom.index,
                    FlatOccurrences::kBodyRules + (i < rule.body->separator ? 0 : 1), r);
    }
    // The positive and negative lists of a kind lie next to each other, so the sign is added to
    // the part number: 0 before the separator, 1 from it on.
    for (unsigned c = 0; c < m.constraints.size(); ++c)
        for (size_t i = 0; i < m.constraints[c].size(); ++i)
            add(m.constraints[c][i].atom.index,
                FlatOccurrences::kConstraints + (i < m.constraints[c].separator ? 0 : 1), c);
    for (unsigned w = 0; w < m.weakConstraints.size(); ++w)
        for (size_t i = 0; i < m.weakConstraints[w].size(); ++i)
            add(m.weakConstraints[w][i].atom.index,
                FlatOccurrences::kWeakConstraints + (i < m.weakConstraints[w].separator ? 0 : 1),
                w);
    return lists;
}

struct Walk {
    const char* name;
    const char* program;
};

class FlatCounters : public ::testing::TestWithParam<Walk> {};

// Random assignments, each followed by a propagation; after every
// consistent one the counters of every rule, constraint and weak
// constraint equal a recount, and undoing the level restores the counters
// the run started with.
TEST_P(FlatCounters, AgreeWithARecountAndUndoToTheStart) {
    TextProgram p(GetParam().program);
    Session session(p);
    MODEL_GENERATOR& g = session.g;
    MODEL_GENERATOR::Impl& m = session.m;
    GINTERPRET& I = session.I;
    // The recounts and walks assume a consistent start, so a program that already fails in init
    // stops the test here.
    ASSERT_TRUE(session.consistent);

    // Each atom's occurrences, in the order of the ground vectors.
    std::vector<std::vector<unsigned> > want = occurrencesByRecount(m, p.names.size());
    // Without weak constraints an atom has no parts for them, without
    // constraints either none for those.
    const unsigned wantParts = !m.weakConstraints.empty() ? unsigned(FlatOccurrences::kKinds)
                               : !m.constraints.empty()
                                   ? unsigned(FlatOccurrences::kWeakConstraints)
                                   : unsigned(FlatOccurrences::kConstraints);
    // The part numbers double as counts: the parts in front of kWeakConstraints are exactly
    // kWeakConstraints many. The colouring program has constraints but no weak ones, so its atoms
    // must have that number of parts.
    EXPECT_EQ(m.flat.partsPerOwner(), wantParts);
    for (unsigned a = 0; a < p.names.size(); ++a) {
        FlatOccurrences::Parts parts = m.flat.all(a);
        for (unsigned part = 0; part < FlatOccurrences::kKinds; ++part) {
            std::vector<unsigned> got;
            // A part that was left out must not be read through parts. Its list stays empty and is
            // still compared, which shows that the recount found nothing for it either.
            if (part < m.flat.partsPerOwner())
                got.assign(parts[part].begin(), parts[part].end());
            EXPECT_EQ(got, want[a * FlatOccurrences::kKinds + part])
                << "part " << part << " at " << p.names[a];
        }
        // These accessors are called even for programs whose atoms lack the part, and must then
        // give an empty slice.
        for (unsigned sign = 0; sign < 2; ++sign) {
            FlatOccurrences::Slice c = m.flat.constraints(a, sign);
            EXPECT_EQ(std::vector<unsigned>(c.begin(), c.end()),
                      want[a * FlatOccurrences::kKinds + FlatOccurrences::kConstraints + sign])
                << "constraints of sign " << sign << " at " << p.names[a];
            FlatOccurrences::Slice weak = m.flat.weakConstraints(a, sign);
            EXPECT_EQ(std::vector<unsigned>(weak.begin(), weak.end()),
                      want[a * FlatOccurrences::kKinds + FlatOccurrences::kWeakConstraints + sign])
                << "weak constraints of sign " << sign << " at " << p.names[a];
        }
    }

    // A rule's parts read at once give the atoms its own head and body hold.
    for (size_t i = 0; i < p.rules.size(); ++i) {
        const GRULE& r = m.rules[i];
        // Head atoms, positive body atoms and negative body atoms, in that order. This local array
        // hides the occurrence table of the same name for the rest of the loop body.
        std::vector<unsigned> want[3];
        if (r.head)
            for (const GATOM& h : *r.head)
                want[0].push_back(h.index);
        if (r.body)
            for (size_t k = 0; k < r.body->size(); ++k)
                want[k < r.body->separator ? 1 : 2].push_back((*r.body)[k].atom.index);
        FlatAtoms::Parts parts = m.ruleAtoms.all(unsigned(i));
        for (unsigned part = 0; part < 3; ++part) {
            FlatAtoms::Slice s = parts[part];
            EXPECT_EQ(std::vector<unsigned>(s.begin(), s.end()), want[part])
                << "rule " << i << " part " << part;
        }
    }

    // Copies taken before any walk; each walk has to come back to exactly these values.
    std::vector<RuleState> startRules = m.ruleState;
    // constraints of two literals keep their state in the atoms' records
    auto constraintStates = [&] {
        std::vector<ConjunctionState> states;
        for (size_t i = 0; i < p.constraints.size(); ++i)
            states.push_back(m.constraintStateOf(unsigned(i)));
        return states;
    };
    std::vector<ConjunctionState> startConstraints = constraintStates(), startWeak = m.weakState;
    // Reads the live state through references, so each call checks the counters as they are at
    // that moment. The text passed in ends up in every failure message.
    auto recount = [&](const std::string& where) {
        for (size_t i = 0; i < p.rules.size(); ++i)
            expectRuleRecount(p.rules[i], m.ruleState[i], I, where + ", rule " + std::to_string(i));
        for (size_t i = 0; i < p.constraints.size(); ++i)
            expectConjunctionRecount(p.constraints[i], m.constraintStateOf(unsigned(i)), I,
                                     where + ", constraint " + std::to_string(i));
        for (size_t i = 0; i < p.weakConstraints.size(); ++i)
            expectConjunctionRecount(p.weakConstraints[i], m.weakState[i], I,
                                     where + ", weak constraint " + std::to_string(i));
    };
    // Checks what init alone produced, so that a wrong start is not blamed on the first random
    // step.
    recount("start");

    std::mt19937 rng(7);
    uint8_t const choices[] = {V_FALSE, V_MBT, V_TRUE_UNDEF};
    for (int walk = 0; walk < 40; ++walk) {
        // Has to come before the first assignment of the walk, since the undo at the end must take
        // back everything from here on.
        I.pushMarker();
        g.level = 1;
        std::string where = "walk " + std::to_string(walk);
        for (;;) {
            // Collected anew in every round, because Propagate may have set further atoms. Each
            // round gives at least one undefined atom a value, so the list shrinks and the walk
            // ends.
            std::vector<unsigned> open;
            for (unsigned a = 0; a < p.names.size(); ++a)
                if (I.values[a] == UNDEFINED)
                    open.push_back(a);
            if (open.empty())
                break;
            // Must-be-true atoms are not open, so a walk never raises one to true by its own
            // choice; that is left to propagation.
            unsigned a = open[rng() % open.size()];
            uint8_t v = choices[rng() % 3];
            where += " " + p.names[a] + "=" + std::to_string(v);
            m.assign(a, v);
            // An inconsistency can stop propagation with counters half updated, so no recount
            // follows. The undo below still runs and must restore such a state too.
            if (!m.Propagate())
                break;
            recount(where);
        }
        g.level = 0;
        // Every walk starts from the state this leaves behind, so a counter that is not restored
        // would also disturb the walks that follow.
        m.undoLevel(0, 0);
        for (size_t i = 0; i < p.rules.size(); ++i) {
            const RuleState &x = m.ruleState[i], &y = startRules[i];
            // trueHeadPosition is compared here only; the recount does not look at it.
            EXPECT_TRUE(x.satisfaction == y.satisfaction && x.undefHead == y.undefHead &&
                        x.undefBody[0] == y.undefBody[0] && x.undefBody[1] == y.undefBody[1] &&
                        x.mbtHead == y.mbtHead && x.mbtPosBody == y.mbtPosBody &&
                        x.trueHeadPosition == y.trueHeadPosition)
                << where << ", rule " << i << " after undo";
        }
        auto same = [](const std::vector<ConjunctionState>& x,
                       const std::vector<ConjunctionState>& y) {
            for (size_t i = 0; i < x.size(); ++i)
                if (x[i].satisfied != y[i].satisfied || x[i].undefBody[0] != y[i].undefBody[0] ||
                    x[i].undefBody[1] != y[i].undefBody[1])
                    return false;
            return x.size() == y.size();
        };
        EXPECT_TRUE(same(constraintStates(), startConstraints)) << where << " after undo";
        EXPECT_TRUE(same(m.weakState, startWeak)) << where << " after undo";
    }
}

// The programs cover both ways a constraint keeps its state. All constraints of the colouring
// program have two literals, while ":- a, b, c." and ":- not f, not a, d." have three. The third
// program adds weak constraints of both signs next to a two-literal constraint.
INSTANTIATE_TEST_SUITE_P(
    Programs, FlatCounters,
    ::testing::Values(
        Walk{"colouring_triangle",
             "r1 v g1 v b1. r2 v g2 v b2. r3 v g3 v b3. :- r1, r2. :- g1, g2. :- b1, b2. "
             ":- r2, r3. :- g2, g3. :- b2, b3. :- r1, r3. :- g1, g3. :- b1, b3."},
        Walk{"negation_both_signs",
             "a v b :- c, not d. c v d. e :- not a, b. :- e, not c. f :- a, not e, c. "
             ":- not f, not a, d."},
        Walk{"weak_constraints_and_chains",
             "p v q. r :- p. s :- r, not q. t v u :- s. :~ p, not t. [2:1] :~ q. [1:1] "
             ":~ not u, r. [3:2] :- t, u."},
        Walk{"shared_head_atoms", "a v b. a v c :- d. d :- not b. b :- c, not a. :- a, b, c."}),
    [](const ::testing::TestParamInfo<Walk>& i) { return std::string(i.param.name); });

}  // namespace
