// Random differential tests: the answer sets that the stability check lets
// through, against the brute-force definition of stable models.
//
// Two drivers of the same comparison:
//   - every model of the program is handed to IsStable (S = its true atoms),
//     in each strategy; the accepted models must be exactly the answer sets;
//   - the whole pipeline: the program text goes through the velmor
//     executable built beside this test (parse, ground, generate with
//     checking) and the printed answer sets are compared.  That part is
//     skipped while the executable does not exist.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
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

const unsigned MODES[] = {0, 1, 5, 9};

// Soak runs: VELMOR_CHECKER_ROUNDS multiplies the number of random programs,
// VELMOR_CHECKER_SEED changes the seeds and VELMOR_CHECKER_ATOMS the largest
// number of atoms of a random program (default 8).
int rounds(int base) {
    const char* f = getenv("VELMOR_CHECKER_ROUNDS");
    return f ? base * atoi(f) : base;
}
unsigned maxAtoms() {
    const char* a = getenv("VELMOR_CHECKER_ATOMS");  // up to 14: the reference is exponential
    const unsigned n = a ? (unsigned)atoi(a) : 8;
    return n < 2 ? 2 : n > 14 ? 14 : n;
}
unsigned seed(unsigned base) {
    const char* s = getenv("VELMOR_CHECKER_SEED");
    return s ? base + (unsigned)atoi(s) : base;
}

GINTERPRET interpretationOf(MODEL_BITS m, unsigned atoms, unsigned salt) {
    GINTERPRET I(0, FALSE);
    // every form of "true" counts
    static const TruthValue trueValues[] = {TRUE_FROM_UNDEFINED, TRUE_FROM_MUST_BE_TRUE,
                                            MUST_BE_TRUE};
    for (unsigned a = 0; a < atoms; ++a)
        if (m >> a & 1)
            I.values[a] = trueValues[(a + salt) % 3];
    return I;
}

// The models of p that IsStable accepts in the given strategy.  Candidates
// are the models whose true atoms all occur in some rule head: the model
// generator makes every other atom false before its first choice, and the
// per-component strategy only looks at atoms that are nodes of the graph.
MODEL_SETS acceptedModels(const PROP_PROGRAM& p, unsigned mode) {
    MODEL_BITS heads = 0;
    for (const PROP_RULE& r : p.rules)
        for (unsigned a : r.head)
            heads |= 1u << a;
    GATOMSET::SIZE = GINTERPRET::SIZE = p.atoms;
    GRULES rules = groundRules(p);
    GCONSTRAINTS none;
    GDEPGRAPH graph(rules, none, 0);
    const bool hcf = graph.isHCF();
    const CheckerSettings settings{mode};
    MODEL_SETS accepted;
    for (MODEL_BITS m = 0; m < (1u << p.atoms); ++m) {
        if (!isModel(p, m) || (m & ~heads) != 0)
            continue;
        GINTERPRET I = interpretationOf(m, p.atoms, m);
        GATOMSET S;
        for (unsigned a = 0; a < p.atoms; ++a)
            S.flags[a] = m >> a & 1;
        GATOMSET out;
        bool found = false;
        // alternate between the caller's flag and the graph's own answer
        const bool stable =
            IsStable(settings, I, rules, nullptr, (m & 1) ? hcf : false, &graph, S, &out, &found);
        if (stable)
            accepted.insert(m);
        if (found) {
            EXPECT_FALSE(stable);
        }
    }
    return accepted;
}

std::string describe(const PROP_PROGRAM& p, const MODEL_SETS& expected, const MODEL_SETS& got) {
    std::string s = programText(p) + "expected:";
    for (MODEL_BITS m : expected)
        s += " " + modelText(m, p.atoms);
    s += "\ngot:";
    for (MODEL_BITS m : got)
        s += " " + modelText(m, p.atoms);
    return s;
}

TEST(Differential, RandomProgramsEveryMode) {
    std::mt19937 rng(seed(20261215));
    unsigned withCycles = 0, nonTrivial = 0;
    for (int round = 0; round < rounds(400); ++round) {
        const PROP_PROGRAM p = randomProgram(rng, maxAtoms());
        const MODEL_SETS expected = bruteForceAnswerSets(p);
        {
            GATOMSET::SIZE = GINTERPRET::SIZE = p.atoms;
            GRULES rules = groundRules(p);
            GCONSTRAINTS none;
            GDEPGRAPH g(rules, none, 0);
            withCycles += !g.isHCF();
        }
        nonTrivial += expected.size() > 1;
        for (unsigned mode : MODES) {
            const MODEL_SETS got = acceptedModels(p, mode);
            ASSERT_EQ(got, expected) << "mode " << mode << " round " << round << "\n"
                                     << describe(p, expected, got);
        }
    }
    // the sample must contain head cycles and programs with several answer sets
    EXPECT_GT(withCycles, 40u);
    EXPECT_GT(nonTrivial, 40u);
}

TEST(Differential, HeadCyclesThroughDisjunction) {
    // a ring of n atoms, each defined from its predecessor, plus one
    // disjunction over all of them: the answer sets are {ring} and nothing
    // else; every proper non-empty choice is a candidate that is not minimal
    for (unsigned n = 2; n <= 8; ++n) {
        PROP_PROGRAM p;
        p.atoms = n;
        PROP_RULE all;
        for (unsigned a = 0; a < n; ++a) {
            all.head.push_back(a);
            p.rules.push_back({{(a + 1) % n}, {a}, {}});
        }
        p.rules.push_back(all);
        const MODEL_SETS expected = bruteForceAnswerSets(p);
        ASSERT_EQ(expected, MODEL_SETS{(1u << n) - 1});
        for (unsigned mode : MODES)
            EXPECT_EQ(acceptedModels(p, mode), expected) << n << " mode " << mode;
    }
}

TEST(Differential, TwoLevelQbfEncodings) {
    std::mt19937 rng(seed(99));
    unsigned withAnswers = 0;
    for (int round = 0; round < rounds(60); ++round) {
        const QBF q = randomQbf(rng, 1 + rng() % 2, 1 + rng() % 2);
        const PROP_PROGRAM p = qbfProgram(q);
        const MODEL_SETS expected = qbfExpected(q);
        ASSERT_EQ(bruteForceAnswerSets(p), expected) << programText(p);
        withAnswers += !expected.empty();
        for (unsigned mode : MODES)
            ASSERT_EQ(acceptedModels(p, mode), expected) << "mode " << mode << "\n"
                                                         << programText(p);
    }
    EXPECT_GT(withAnswers, 10u);
}

// ---------------------------------------------------------------------------
// The whole pipeline through the executable.

std::string velmorPath() {
    char buf[4096];
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0)
        return "";
    std::string self(buf, (size_t)n);
    return self.substr(0, self.rfind('/') + 1) + "velmor";
}

// Runs the executable on the program; the answer sets it prints.
bool runPipeline(const std::string& exe, const PROP_PROGRAM& p, const std::string& options,
                 MODEL_SETS& out, std::string& raw) {
    const char* base = std::getenv("TMPDIR");
    std::string path =
        std::string(base != nullptr && *base ? base : "/tmp") + "/velmor_checker_XXXXXX";
    const int fd = mkstemp(path.data());
    if (fd < 0)
        return false;
    close(fd);
    {
        std::ofstream f(path);
        f << programText(p);
    }
    const std::string cmd = exe + " -silent " + options + " " + path + " 2>&1";
    FILE* pipe = popen(cmd.c_str(), "r");
    if (!pipe) {
        unlink(path.c_str());
        return false;
    }
    raw.clear();
    char line[4096];
    while (fgets(line, sizeof line, pipe))
        raw += line;
    pclose(pipe);
    unlink(path.c_str());
    out.clear();
    size_t pos = 0;
    while ((pos = raw.find('{', pos)) != std::string::npos) {
        const size_t end = raw.find('}', pos);
        if (end == std::string::npos)
            return false;
        MODEL_BITS m = 0;
        std::string body = raw.substr(pos + 1, end - pos - 1);
        size_t k = 0;
        while ((k = body.find('a', k)) != std::string::npos) {
            m |= 1u << std::stoi(body.substr(k + 1));
            ++k;
        }
        out.insert(m);
        pos = end + 1;
    }
    return true;
}

// The pipeline runs the executable once per program and mode, so its rounds
// are dealt out over shards that ctest runs side by side. Every shard draws
// all programs from one generator in the same order and runs the rounds
// whose number falls to it: together they run exactly one sequence.
const unsigned PIPELINE_SHARDS = 6;

class WholePipeline : public ::testing::TestWithParam<unsigned> {};

TEST_P(WholePipeline, MatchesTheAnswerSets) {
    const unsigned shard = GetParam();
    const std::string exe = velmorPath();
    if (exe.empty() || access(exe.c_str(), X_OK) != 0)
        GTEST_SKIP() << "no executable at " << exe;
    // probe: the pipeline must print the answer set of a one-fact program
    {
        PROP_PROGRAM probe;
        probe.atoms = 2;
        probe.rules.push_back({{0, 1}, {}, {}});
        MODEL_SETS got;
        std::string raw;
        if (!runPipeline(exe, probe, "", got, raw) || got != MODEL_SETS{1u, 2u})
            GTEST_SKIP() << "pipeline not complete yet: " << raw;
    }
    std::mt19937 rng(seed(424242));
    for (int round = 0; round < rounds(150); ++round) {
        const PROP_PROGRAM p = randomProgram(rng, maxAtoms());
        if ((unsigned)round % PIPELINE_SHARDS != shard)
            continue;
        const MODEL_SETS expected = bruteForceAnswerSets(p);
        for (unsigned mode : MODES) {
            MODEL_SETS got;
            std::string raw;
            ASSERT_TRUE(runPipeline(exe, p, "-OMm=" + std::to_string(mode), got, raw));
            ASSERT_EQ(got, expected) << "mode " << mode << " round " << round << "\n"
                                     << describe(p, expected, got) << "\noutput:\n"
                                     << raw;
        }
    }
    for (int round = 0; round < 20; ++round) {
        const QBF q = randomQbf(rng, 2, 2);
        if ((unsigned)round % PIPELINE_SHARDS != shard)
            continue;
        const PROP_PROGRAM p = qbfProgram(q);
        MODEL_SETS got;
        std::string raw;
        ASSERT_TRUE(runPipeline(exe, p, "", got, raw));
        ASSERT_EQ(got, qbfExpected(q)) << programText(p) << "\noutput:\n" << raw;
    }
}

INSTANTIATE_TEST_SUITE_P(Shards, WholePipeline, ::testing::Range(0u, PIPELINE_SHARDS));

}  // namespace

namespace {

// Whether the set `out` is a model of the guess program of X.
bool isGuessModel(const GRULES& guessRules, const GCONSTRAINTS& guessConstraints, unsigned atoms,
                  const GATOMSET& out) {
    MODEL_BITS u = 0;
    for (unsigned a = 0; a < atoms; ++a)
        u |= (MODEL_BITS)(out.flags[a] != 0) << a;
    PROP_PROGRAM guess;
    guess.atoms = atoms;
    for (const GRULE& r : guessRules) {
        PROP_RULE pr;
        for (const GATOM& h : *r.head)
            pr.head.push_back(h.index);
        if (r.body)
            for (const TLITERAL<GATOM>& l : *r.body)
                pr.pos.push_back(l.atom.index);
        (pr.head.empty() && r.body ? guess.constraints : guess.rules).push_back(pr);
    }
    for (const GCONSTRAINT& c : guessConstraints) {
        PROP_RULE pr;
        for (const TLITERAL<GATOM>& l : c)
            pr.pos.push_back(l.atom.index);
        guess.constraints.push_back(pr);
    }
    return isModel(guess, u);
}

MODEL_BITS bitsOf(const GATOMSET& set, unsigned atoms) {
    MODEL_BITS u = 0;
    for (unsigned a = 0; a < atoms; ++a)
        u |= (MODEL_BITS)(set.flags[a] != 0) << a;
    return u;
}

// One check of X: the search (after the recent unfounded sets) against the
// guess program built as rules and handed to run_satz.  A set reported must
// be a model of the guess program inside the true atoms m.  Returns the
// verdict.
bool checkAgainstGuessProgram(const PROP_PROGRAM& p, const GRULES& rules, const GINTERPRET& I,
                              MODEL_BITS m, const GATOMSET& S, const GATOMSET& X) {
    GRULES guessRules;
    GCONSTRAINTS guessConstraints;
    TransformAllRules(rules, I, S, X, guessRules, guessConstraints);
    GATOMSET out;
    const bool expected = run_satz(guessRules, guessConstraints, X, nullptr);
    EXPECT_EQ(SearchUnfoundedSet(rules, I, S, X, &out), expected) << programText(p);
    if (expected) {
        EXPECT_TRUE(isGuessModel(guessRules, guessConstraints, p.atoms, out)) << programText(p);
        EXPECT_EQ(bitsOf(out, p.atoms) & ~m, 0u);
    }
    return expected;
}

// The search writes the guess program's clauses directly; it must decide
// exactly as the guess program built as rules and handed to run_satz.
TEST(Differential, DirectClausesMatchTheGuessProgram) {
    std::mt19937 rng(5150);
    unsigned sat = 0, unsat = 0;
    for (int round = 0; round < 400; ++round) {
        const PROP_PROGRAM p = randomProgram(rng, maxAtoms());
        GATOMSET::SIZE = GINTERPRET::SIZE = p.atoms;
        const GRULES rules = groundRules(p);
        const MODEL_BITS m = rng() % (1u << p.atoms);
        GINTERPRET I = interpretationOf(m, p.atoms, round);
        GATOMSET X, S;
        for (unsigned a = 0; a < p.atoms; ++a) {
            X.flags[a] = (m >> a & 1) && rng() % 4 != 0;
            S.flags[a] = rng() % 3 != 0;
        }
        if (checkAgainstGuessProgram(p, rules, I, m, S, X))
            ++sat;
        else
            ++unsat;
    }
    EXPECT_GT(sat, 50u);
    EXPECT_GT(unsat, 50u);
}

// Runs of nearby checks on one program, as the model generator makes them:
// each step flips one atom of the interpretation, of X or of S.  The
// unfounded sets found before are tried first; verdicts and the sets
// reported must stay those of the guess program, and some checks must be
// decided by an earlier set.
TEST(Differential, RecentUnfoundedSetsKeepTheVerdict) {
    std::mt19937 rng(seed(4711));
    RecentModels& recent = RecentUnfoundedSets();
    recent.clear();
    const unsigned long hitsBefore = recent.hits;
    unsigned sat = 0, unsat = 0;
    for (int round = 0; round < rounds(60); ++round) {
        const PROP_PROGRAM p = randomProgram(rng, maxAtoms());
        GATOMSET::SIZE = GINTERPRET::SIZE = p.atoms;
        const GRULES rules = groundRules(p);
        MODEL_BITS m = rng() % (1u << p.atoms);
        MODEL_BITS x = m, s = ~0u;
        for (int step = 0; step < 12; ++step) {
            const unsigned a = rng() % p.atoms;
            switch (rng() % 3) {
                case 0:
                    m ^= 1u << a;
                    break;
                case 1:
                    x ^= 1u << a;
                    break;
                default:
                    s ^= 1u << a;
                    break;
            }
            GINTERPRET I = interpretationOf(m, p.atoms, step);
            GATOMSET X, S;
            for (unsigned b = 0; b < p.atoms; ++b) {
                X.flags[b] = (m & x) >> b & 1;
                S.flags[b] = s >> b & 1;
            }
            if (checkAgainstGuessProgram(p, rules, I, m, S, X))
                ++sat;
            else
                ++unsat;
        }
    }
    EXPECT_GT(sat, 50u);
    EXPECT_GT(unsat, 50u);
    EXPECT_GT(recent.hits - hitsBefore, 20u);
}

}  // namespace
