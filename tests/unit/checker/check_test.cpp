// The fixpoint, the transformed rules and the strategies of the stability
// check on ground programs written out in the tests.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "analysis/depgraph.h"
#include "brute_force.h"
#include "checker/check.h"
#include "checker/unfounded.h"

using namespace velmor::analysis;
using namespace velmor::checker;
using namespace velmor;

namespace {

// Ground programs over atoms 0..n-1 written with single letters: "a v b :- c,
// not d" (atoms a=0, b=1, ...); constraints start with ":-".
PROP_PROGRAM parse(unsigned atoms, const std::vector<std::string>& lines) {
    PROP_PROGRAM p;
    p.atoms = atoms;
    for (const std::string& line : lines) {
        PROP_RULE r;
        size_t i = 0;
        bool body = false, neg = false;
        while (i < line.size()) {
            const char ch = line[i];
            if (line.compare(i, 2, ":-") == 0) {
                body = true;
                i += 2;
                continue;
            }
            if (line.compare(i, 3, " v ") == 0) {
                i += 3;
                continue;
            }
            if (line.compare(i, 4, "not ") == 0) {
                neg = true;
                i += 4;
                continue;
            }
            if (ch >= 'a' && ch <= 'z' &&
                (i + 1 == line.size() || line[i + 1] == ' ' || line[i + 1] == ',')) {
                const unsigned a = (unsigned)(ch - 'a');
                if (!body)
                    r.head.push_back(a);
                else if (neg)
                    r.neg.push_back(a);
                else
                    r.pos.push_back(a);
                neg = false;
            }
            ++i;
        }
        (r.head.empty() ? p.constraints : p.rules).push_back(r);
    }
    return p;
}

class Checker : public ::testing::Test {
protected:
    void program(unsigned atoms, const std::vector<std::string>& lines) {
        internTestAtoms();
        GATOMSET::SIZE = GINTERPRET::SIZE = atoms;
        prop = parse(atoms, lines);
        rules = groundRules(prop);
    }
    // Interpretation with the atoms named in `trueAtoms` true, others false.
    GINTERPRET interp(const std::string& trueAtoms, TruthValue trueValue = TRUE_FROM_UNDEFINED) {
        GINTERPRET I(0, FALSE);
        for (char c : trueAtoms)
            I.values[c - 'a'] = trueValue;
        return I;
    }
    GATOMSET set(const std::string& atoms) {
        GATOMSET s;
        for (char c : atoms)
            s.flags[c - 'a'] = 1;
        return s;
    }
    static std::string names(const GATOMSET& s) {
        std::string r;
        for (unsigned a = 0; a < s.flags.size(); ++a)
            if (s.flags[a])
                r += char('a' + a);
        return r;
    }
    std::string fixpoint(const std::string& trueAtoms) {
        GINTERPRET I = interp(trueAtoms);
        GATOMSET X = set(trueAtoms);
        unsigned count = (unsigned)trueAtoms.size();
        FixpointR(rules, I, X, count);
        EXPECT_EQ(count, names(X).size());
        return names(X);
    }

    PROP_PROGRAM prop;
    GRULES rules;
};

TEST_F(Checker, FixpointRemainders) {
    struct Case {
        unsigned atoms;
        std::vector<std::string> lines;
        std::string model, remainder;
    } cases[] = {
        // a supported fact-like rule empties the set
        {2, {"a :- b", "b"}, "ab", ""},
        // an unsupported loop stays
        {2, {"a :- b", "b :- a"}, "ab", "ab"},
        // two true head atoms support neither
        {2, {"a v b"}, "ab", "ab"},
        // one true head atom of a disjunction is supported
        {2, {"a v b"}, "a", ""},
        // a body false in I gives no support
        {3, {"a :- not c", "c"}, "ac", "a"},
        // support found late in rule order: the chain is resolved whatever the order
        {4, {"a :- b", "b :- c", "c :- d", "d"}, "abcd", ""},
        // a loop fed from outside is founded
        {3, {"a :- b", "b :- a", "b :- c", "c"}, "abc", ""},
        // a v b :- a never supports a
        {2, {"a v b :- a"}, "a", "a"},
    };
    for (const Case& c : cases) {
        program(c.atoms, c.lines);
        EXPECT_EQ(fixpoint(c.model), c.remainder) << c.lines[0] << " / " << c.model;
    }
}

TEST_F(Checker, MustBeTrueCountsAsTrue) {
    program(2, {"a :- not b", "b :- not a"});
    GINTERPRET I = interp("a", MUST_BE_TRUE);
    GATOMSET X = set("a");
    unsigned count = 1;
    FixpointR(rules, I, X, count);
    EXPECT_EQ(count, 0u);
}

// The guess form of single rules, in the rule language with the guess atoms.
std::string guessOf(const GRULES& rules, const GINTERPRET& I, const GATOMSET& X, bool& emitted) {
    GRULES out;
    GCONSTRAINTS outC;
    RULE_FACTORY<GRULE> f(&out, &outC);
    emitted = addTransformedRule(rules[0], I, X, f, true);
    std::string s;
    auto name = [](const GATOM& g) { return std::string(1, char('a' + g.index)); };
    for (const GRULE& r : out) {
        for (size_t k = 0; k < r.head->size(); ++k)
            s += (k ? " v " : "") + name((*r.head)[k]);
        if (r.body) {
            s += " :- ";
            for (size_t k = 0; k < r.body->size(); ++k)
                s += (k ? ", " : "") + name((*r.body)[k].atom);
        }
    }
    for (const GCONSTRAINT& c : outC) {
        s += ":- ";
        for (size_t k = 0; k < c.size(); ++k)
            s += (k ? ", " : "") + name(c[k].atom);
    }
    return s;
}

TEST_F(Checker, GuessForms) {
    struct Case {
        unsigned atoms;
        std::string rule, model, X;
        bool emitted;
        std::string guess;
    } cases[] = {
        {2, "a :- b", "ab", "ab", true, "b :- a"},
        {1, "a", "a", "a", true, ":- a"},
        {3, "a v b :- c", "abc", "abc", true, "c :- a, b"},
        {3, "a v b :- c", "ac", "ac", true, "c :- a"},
        {2, "a v b :- a", "ab", "ab", false, ""},
        {2, "a :- not b", "ab", "ab", false, ""},
        {2, "a v b", "ab", "a", false, ""},             // true head atom outside X
        {2, "a :- b", "b", "b", false, ""},             // no true head atom
        {3, "a :- b, c", "abc", "ab", true, "b :- a"},  // c true but outside X
    };
    for (const Case& c : cases) {
        program(c.atoms, {c.rule});
        bool emitted = false;
        const std::string g = guessOf(rules, interp(c.model), set(c.X), emitted);
        EXPECT_EQ(emitted, c.emitted) << c.rule;
        EXPECT_EQ(g, c.guess) << c.rule;
    }
}

TEST_F(Checker, ReductForm) {
    program(4, {"a v b :- c, not d"});
    GRULES out;
    GCONSTRAINTS outC;
    RULE_FACTORY<GRULE> f(&out, &outC);
    ASSERT_TRUE(addTransformedRule(rules[0], interp("abc"), set("abc"), f, false));
    ASSERT_EQ(out.size(), 1u);
    EXPECT_TRUE(outC.empty());
    EXPECT_EQ(out[0].head->size(), 2u);
    ASSERT_NE(out[0].body, nullptr);
    EXPECT_EQ(out[0].body->size(), 1u);
    EXPECT_EQ((*out[0].body)[0].atom.index, 2u);
}

TEST_F(Checker, DisjunctiveFactHoldsXAndS) {
    program(3, {"a :- b", "b :- a", "c"});
    GRULES out;
    GCONSTRAINTS outC;
    EXPECT_EQ(TransformAllRules(rules, interp("abc"), set("bc"), set("ab"), out, outC), 2u);
    ASSERT_FALSE(out.empty());
    ASSERT_EQ(out[0].head->size(), 1u);
    EXPECT_EQ((*out[0].head)[0].index, 1u);
    EXPECT_EQ(out[0].body, nullptr);
    // no atom of X in S: an empty disjunctive fact, which no model satisfies
    out.clear();
    outC.clear();
    TransformAllRules(rules, interp("abc"), set("c"), set("ab"), out, outC);
    EXPECT_TRUE(out[0].head->empty());
    EXPECT_FALSE(run_satz(out, outC, set("ab"), nullptr));
}

TEST_F(Checker, SearchOnGuessPrograms) {
    // a v b with :- a, b: satisfiable with exactly one of them
    program(2, {"a v b"});
    GCONSTRAINTS cs = groundConstraints(parse(2, {":- a, b"}));
    GATOMSET out;
    ASSERT_TRUE(run_satz(rules, cs, set("ab"), &out));
    EXPECT_EQ(names(out).size(), 1u);
    // a loop with the disjunctive fact over p: p and q true
    program(2, {"a", "a :- b", "b :- a"});
    ASSERT_TRUE(run_satz(rules, {}, set("ab"), &out));
    EXPECT_EQ(names(out), "ab");
    // an empty disjunctive fact: unsatisfiable, and the search ends
    GRULES empty(1);
    empty[0].head = std::make_unique<TDISJUNCTION<GATOM>>();
    EXPECT_FALSE(run_satz(empty, {}, set("ab"), nullptr));
}

struct ModeRun {
    bool stable;
    bool found;
    std::string unfounded;
};

class CheckerModes : public Checker {
protected:
    ModeRun run(unsigned mode, const std::string& model, const std::string& S, bool hcf,
                bool withGraph) {
        GINTERPRET I = interp(model);
        GATOMSET out;
        bool found = true;
        GCONSTRAINTS none;
        std::unique_ptr<GDEPGRAPH> g;
        if (withGraph)
            g = std::make_unique<GDEPGRAPH>(rules, none, 0);
        const bool stable = IsStable(CheckerSettings{mode, &statistics}, I, rules, nullptr, hcf,
                                     g.get(), set(S), &out, &found);
        return {stable, found, found ? names(out) : ""};
    }
    // what the checks of run() add up
    CheckStatistics statistics;
};

// U is a non-empty unfounded set of the true atoms of m.
bool isUnfoundedSet(const PROP_PROGRAM& p, const std::string& m, const std::string& u) {
    MODEL_BITS M = 0, U = 0;
    for (char c : m)
        M |= 1u << (c - 'a');
    for (char c : u)
        U |= 1u << (c - 'a');
    if (U == 0 || (U & ~M) != 0)
        return false;
    for (const PROP_RULE& r : p.rules) {
        bool meets = false, outsideTrue = false, posInU = false;
        for (unsigned a : r.head) {
            meets |= (U >> a & 1) != 0;
            outsideTrue |= (M >> a & 1) && !(U >> a & 1);
        }
        for (unsigned a : r.pos)
            posInU |= (U >> a & 1) != 0;
        if (meets && bodyHolds(r, M) && !posInU && !outsideTrue)
            return false;
    }
    return true;
}

TEST_F(CheckerModes, HeadCycleCandidateIsRejectedByEveryMode) {
    // a v b v c, a :- b, b :- a with a, b, c true: {a, b} and {c} are unfounded
    program(3, {"a v b v c", "a :- b", "b :- a"});
    for (unsigned mode : {0u, 1u, 5u, 9u}) {
        const ModeRun r = run(mode, "abc", "abc", false, true);
        EXPECT_FALSE(r.stable) << mode;
        // the whole-program strategies get there by the search; a set found
        // by the search is unfounded
        if (mode == 0 || mode == 9) {
            EXPECT_TRUE(r.found) << mode;
        }
        if (r.found) {
            EXPECT_TRUE(isUnfoundedSet(prop, "abc", r.unfounded)) << mode << " " << r.unfounded;
        }
    }
    // its answer sets {c} and {a, b} are accepted
    for (unsigned mode : {0u, 1u, 5u, 9u}) {
        EXPECT_TRUE(run(mode, "c", "c", false, true).stable) << mode;
        EXPECT_TRUE(run(mode, "ab", "ab", false, true).stable) << mode;
    }
}

TEST_F(CheckerModes, HeadCycleFreeLoopNeedsNoSearch) {
    program(2, {"a :- b", "b :- a"});
    const ModeRun r = run(0, "ab", "ab", true, false);
    EXPECT_FALSE(r.stable);
    EXPECT_FALSE(r.found);  // decided by the remainder, not by a search
    EXPECT_EQ(statistics.maxInnerAtoms, 0u);
}

TEST_F(CheckerModes, WithoutGraphModeOneUsesTheFlag) {
    // --noGUS with a head-cycle-free program passes no graph
    program(3, {"a :- b", "b :- a", "a v c"});
    EXPECT_FALSE(run(1, "abc", "abc", true, false).stable);
    EXPECT_TRUE(run(1, "ab", "ab", true, false).stable);
    EXPECT_TRUE(run(1, "c", "c", true, false).stable);
    // and without the flag the search decides
    program(3, {"a v b v c", "a :- b", "b :- a"});
    EXPECT_FALSE(run(1, "abc", "abc", false, false).stable);
    EXPECT_TRUE(run(1, "ab", "ab", false, false).stable);
}

TEST_F(CheckerModes, ModeNineSearchesEvenForStableCandidates) {
    program(2, {"a :- not b", "b :- not a"});
    const ModeRun r = run(9, "a", "a", true, false);
    EXPECT_TRUE(r.stable);
    EXPECT_FALSE(r.found);
    EXPECT_EQ(statistics.maxInnerAtoms, 1u);
    // the statistics only grow
    run(9, "", "", true, false);
    EXPECT_EQ(statistics.maxInnerAtoms, 1u);
}

TEST_F(CheckerModes, SearchVerdictHoldsWhenNoRuleIsTransformed) {
    // a v b :- a with a true: {a} is unfounded, but it does not meet S = {}
    // and no rule is transformed; the search over the empty disjunctive fact
    // finds nothing, so the candidate passes
    program(2, {"a v b :- a"});
    EXPECT_TRUE(run(9, "a", "", false, false).stable);
    EXPECT_FALSE(run(9, "a", "a", false, false).stable);
}

TEST_F(CheckerModes, OutFlagIsClearedOnEntry) {
    program(1, {"a"});
    GINTERPRET I = interp("a");
    bool found = true;
    EXPECT_TRUE(
        IsStable(CheckerSettings(), I, rules, nullptr, true, nullptr, set("a"), nullptr, &found));
    EXPECT_FALSE(found);
    EXPECT_TRUE(
        IsStable(CheckerSettings(), I, rules, nullptr, true, nullptr, set("a"), nullptr, nullptr));
}

TEST_F(CheckerModes, UndefinedAtomsAreUnfounded) {
    // b is true but no rule defines it
    program(3, {"a :- b", "c v a :- b", "a :- c", "c :- a"});
    for (unsigned mode : {0u, 1u, 5u, 9u})
        EXPECT_FALSE(run(mode, "abc", "abc", false, true).stable) << mode;
    // d occurs in no rule at all: the components of the reduct do not cover
    // the remainder (the per-component strategy only sees graph nodes)
    program(4, {"a v c", "a :- c", "c :- a"});
    for (unsigned mode : {0u, 5u, 9u}) {
        EXPECT_TRUE(run(mode, "ac", "ac", false, true).stable) << mode;
        EXPECT_FALSE(run(mode, "acd", "acd", false, true).stable) << mode;
    }
}

TEST(CheckerDeath, UnknownModeIsInternalError) {
    GATOMSET::SIZE = GINTERPRET::SIZE = 1;
    GINTERPRET I(0, FALSE);
    GRULES rules;
    GATOMSET S;
    EXPECT_EXIT(IsStable(CheckerSettings{2}, I, rules, nullptr, true, nullptr, S, nullptr, nullptr),
                ::testing::ExitedWithCode(99), "An internal error occurred \\(model check\\)\\.");
}

TEST(CheckerStats, ThreeLines) {
    CheckStatistics statistics;
    statistics.maxInnerAtoms = 7;
    statistics.worstTime = 0.5;
    statistics.worstInnerTime = 0.25;
    testing::internal::CaptureStderr();
    ModelCheckerStats(statistics);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Worst single MC time      : 0.5s\n"
              "Worst single inner MC time: 0.25s\n"
              "Max. atoms for inner MC   : 7\n");
}

}  // namespace
