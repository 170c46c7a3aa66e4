// The unfounded-set check of cyclic head-cycle-free components: single
// checks on hand-set values, and random walks over random programs in which
// every check, kept incremental across assignments and backtracking, is
// compared with the unfounded set computed from scratch by the definition.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

#include "generator/search.h"
#include "ground_program.h"

using namespace velmor::generator;
using namespace velmor;

namespace {

// A generator over a text program with the unfounded-set check on, its
// closure computed at level 1; tears the run down at the end.
struct CheckedRun {
    TextProgram& p;
    MODEL_GENERATOR g;
    GINTERPRET I{0};
    MODEL_GENERATOR::Impl& m;
    bool consistent;

    static GeneratorSettings settings() {
        GeneratorSettings s;
        s.flags = MODEL_GENERATOR::FLAG_GUS;
        s.options.heuristicSequence = {0};
        s.options.combinationSequence = {0};
        return s;
    }
    explicit CheckedRun(TextProgram& program)
        : p(program), g(program.ground, settings()), m(*g.impl) {
        m.I = &I;
        m.init(I);
        g.level = 1;
        I.logging = true;
        consistent = m.ComputeWellFounded(I);
    }
    ~CheckedRun() {
        m.clearQueuesOnFailure();
        m.counterUndoStack.popAll();
        m.flagUndoStack.popAll();
        m.supportUndoStack.popAll();
        m.done();
        m.I = nullptr;
    }
    std::vector<unsigned> checkedComponents() const {
        std::vector<unsigned> out;
        for (unsigned c = 0; c < m.gusComponent.size(); ++c)
            if (m.gusComponent[c])
                out.push_back(c);
        return out;
    }
    void openLevel() {
        I.pushMarker();
        ++g.level;
    }
    void closeLevel() {
        m.clearQueuesOnFailure();
        --g.level;
        m.undoLevel(g.level, m.chosenTrueStack.size());
    }

    // The greatest unfounded set of c by its definition: the atoms of c that
    // are not false and not in the least set of atoms founded by a rule whose
    // body is not false, that has no head atom outside c true or
    // must-be-true (when the rule is marked head-true or has a must-be-true
    // head), and whose positive body atoms in c are founded.
    std::vector<unsigned> unfoundedFromScratch(unsigned c) const {
        auto inC = [&](unsigned a) { return a < m.componentOf.size() && m.componentOf[a] == c; };
        auto v = [&](unsigned a) { return uint8_t(I.values[a]); };
        std::vector<char> founded(m.componentOf.size(), 0);
        for (bool grew = true; grew;) {
            grew = false;
            for (const GRULE& r : p.rules) {
                const RuleState& st = m.rs(r);
                if (!r.head || (r.body && (st.satisfaction & RuleState::SAT_BODY_FALSE)))
                    continue;
                bool external = false;
                if ((st.satisfaction & RuleState::SAT_HEAD_TRUE) || st.mbtHead)
                    for (const GATOM& h : *r.head)
                        external = external ||
                                   (!inC(h.index) && (v(h.index) == V_MBT || isTrueV(v(h.index))));
                bool body = !external;
                if (r.body)
                    for (size_t i = 0; i < r.body->separator && body; ++i) {
                        unsigned b = (*r.body)[i].atom.index;
                        body = !inC(b) || founded[b];
                    }
                if (!body)
                    continue;
                for (const GATOM& h : *r.head)
                    if (inC(h.index) && v(h.index) != V_FALSE && !founded[h.index]) {
                        founded[h.index] = 1;
                        grew = true;
                    }
            }
        }
        std::vector<unsigned> out;
        const unsigned *first, *last;
        graphComponentNodes(m.groundGraph.get(), c, first, last);
        for (const unsigned* q = first; q != last; ++q)
            if (v(*q) != V_FALSE && !founded[*q])
                out.push_back(*q);
        return out;
    }

    std::string names(const std::vector<unsigned>& atoms) const {
        std::string s;
        for (unsigned a : atoms)
            s += (s.empty() ? "" : ",") + p.names[a];
        return "{" + s + "}";
    }
};

// ---------------------------------------------------------------------------
// Single checks
// ---------------------------------------------------------------------------

struct Check {
    const char* name;
    const char* program;
    std::vector<std::pair<const char*, uint8_t> > assumed;
    bool consistent;
    std::vector<std::pair<const char*, uint8_t> > expected;
};

class UnfoundedCheck : public ::testing::TestWithParam<Check> {};

TEST_P(UnfoundedCheck, MakesUnfoundedAtomsFalse) {
    const Check& k = GetParam();
    TextProgram p(k.program);
    CheckedRun run(p);
    ASSERT_TRUE(run.consistent);
    run.openLevel();
    for (const auto& a : k.assumed)
        run.m.assign(p.atom(a.first), a.second);
    EXPECT_EQ(run.m.Propagate(), k.consistent);
    if (k.consistent) {
        for (const auto& e : k.expected)
            EXPECT_EQ(int(run.I.values[p.atom(e.first)]), int(e.second)) << e.first;
    }
    run.closeLevel();
}

INSTANTIATE_TEST_SUITE_P(Loops, UnfoundedCheck,
                         ::testing::Values(
                             // a and b support each other once c's rule is gone
                             Check{"loop_loses_its_exit",
                                   "a :- b. b :- a. b :- c. c v d.",
                                   {{"c", V_FALSE}},
                                   true,
                                   {{"a", V_FALSE}, {"b", V_FALSE}}},
                             // the second exit keeps the loop founded when the first goes
                             Check{"second_exit_founds_the_loop",
                                   "a :- b. b :- a. b :- c. a :- e. c v d. e v f.",
                                   {{"c", V_FALSE}},
                                   true,
                                   {{"a", V_UNDEF}, {"b", V_UNDEF}}},
                             // the loop's atoms are must-be-true: unfounded means inconsistent
                             Check{"must_be_true_atom_unfounded",
                                   "a :- b. b :- a. b :- c. c v d. :- not a.",
                                   {{"c", V_FALSE}},
                                   false,
                                   {}},
                             // b true outside the loop satisfies a v b :- c, so it founds no a
                             Check{"head_true_outside_founds_nothing",
                                   "a v b :- c. c. a :- x. x :- a. b :- y. y v z.",
                                   {{"b", V_TRUE_UNDEF}},
                                   true,
                                   {{"a", V_FALSE}, {"x", V_FALSE}}},
                             // founded through a long chain: losing its root loses the chain
                             Check{"chain_below_a_lost_root",
                                   "a :- b. b :- c. c :- a. a :- d. c :- e. d v f. e v g.",
                                   {{"d", V_FALSE}},
                                   true,
                                   {{"a", V_UNDEF}, {"b", V_UNDEF}, {"c", V_UNDEF}}},
                             Check{"chain_lost_at_both_roots",
                                   "a :- b. b :- c. c :- a. a :- d. c :- e. d v f. e v g.",
                                   {{"d", V_FALSE}, {"e", V_FALSE}},
                                   true,
                                   {{"a", V_FALSE}, {"b", V_FALSE}, {"c", V_FALSE}}}),
                         [](const ::testing::TestParamInfo<Check>& i) {
                             return std::string(i.param.name);
                         });

// ---------------------------------------------------------------------------
// Random walks against the definition
// ---------------------------------------------------------------------------

// Random programs over n atoms whose positive bodies make loops, with
// disjunctive heads (head cycles make a component unchecked), negation and
// constraints.
std::string randomProgram(std::mt19937& rng) {
    int n = 4 + int(rng() % 6);
    int m = 4 + int(rng() % 12);
    auto atom = [&](int a) { return "r" + std::to_string(a); };
    std::string s;
    for (int k = 0; k < m; ++k) {
        int kind = int(rng() % 10);
        std::vector<int> head;
        if (kind != 0) {
            head.push_back(int(rng() % n));
            if (kind == 1) {
                int h = int(rng() % n);
                if (h != head[0])
                    head.push_back(h);
            }
        }
        std::string body;
        int pos = int(rng() % 3), neg = rng() % 4 == 0 ? 1 : 0;
        for (int i = 0; i < pos; ++i)
            body += (body.empty() ? "" : ", ") + atom(int(rng() % n));
        for (int i = 0; i < neg; ++i)
            body += (body.empty() ? "" : ", ") + ("not " + atom(int(rng() % n)));
        if (head.empty() && body.empty())
            continue;
        std::string h;
        for (int a : head)
            h += (h.empty() ? "" : " v ") + atom(a);
        s += h + (body.empty() ? "" : (head.empty() ? ":- " : " :- ") + body) + ". ";
    }
    // every atom has a choice to be founded from, so loops are not all
    // decided by the closure
    for (int a = 0; a < n; ++a)
        if (rng() % 2)
            s += atom(a) + " v q" + std::to_string(a) + ". ";
    return s;
}

TEST(UnfoundedSets, IncrementalChecksEqualTheDefinition) {
    std::mt19937 rng(19);
    int walked = 0;
    for (int round = 0; round < 400; ++round) {
        std::string program = randomProgram(rng);
        TextProgram p(program);
        CheckedRun run(p);
        std::vector<unsigned> checked = run.checkedComponents();
        if (!run.consistent || checked.empty())
            continue;
        ++walked;
        auto compare = [&](const char* when) {
            for (unsigned c : checked) {
                run.m.findUnfounded(c);
                std::vector<unsigned> expected = run.unfoundedFromScratch(c);
                ASSERT_EQ(run.names(run.m.gusUnfounded), run.names(expected))
                    << when << " in " << program;
            }
        };
        compare("after the closure");
        int depth = 0;
        for (int step = 0; step < 40; ++step) {
            if (depth > 0 && rng() % 3 == 0) {
                run.closeLevel();
                --depth;
                compare("after backtracking");
                continue;
            }
            std::vector<unsigned> open;
            for (unsigned a = 0; a < p.names.size(); ++a)
                if (!p.names[a].empty() && run.I.values[a] == UNDEFINED)
                    open.push_back(a);
            if (open.empty())
                break;
            run.openLevel();
            ++depth;
            unsigned a = open[rng() % open.size()];
            static uint8_t const values[] = {V_FALSE, V_MBT, V_TRUE_UNDEF};
            run.m.assign(a, values[rng() % 3]);
            // Unpropagated states are states too: a check sees them when an
            // earlier check of the same drain made atoms false.
            if (rng() % 4 == 0) {
                compare("before propagation");
                continue;
            }
            bool ok = run.m.Propagate();
            compare(ok ? "after propagation" : "after a failed propagation");
            if (!ok) {
                run.closeLevel();
                --depth;
                compare("after backtracking a failure");
            }
        }
        while (depth-- > 0)
            run.closeLevel();
        compare("back at the closure");
    }
    EXPECT_GT(walked, 100);
}

}  // namespace
