// The candidate table against the full walk: on random programs the search
// with the table used at every choice point must find the same answer sets
// in the same order, with the same choice points and lookahead counts.
#include <gtest/gtest.h>

#include <random>

#include "generator/candidate_table.h"
#include "ground_program.h"

using namespace velmor::generator;
using namespace velmor;

namespace {

struct Settings {
    bool complement, oldPTs;
    int cache;
};

std::string atomName(int i) { return "p" + std::to_string(i); }

// Binary disjunctions (the partners of the walk), rules with disjunctive
// heads and negation, and constraints.
std::string randomProgram(std::mt19937& rng) {
    int n = 6 + int(rng() % 20);
    std::string s;
    for (int i = 0; i + 1 < n; i += 2)
        if (rng() % 2)
            s += atomName(i) + " v " + atomName(i + 1) + ". ";
    int m = 3 + int(rng() % 16);
    for (int k = 0; k < m; ++k) {
        std::string head, body;
        int hs = rng() % 5 == 0 ? 0 : 1 + int(rng() % 3);
        for (int i = 0; i < hs; ++i) {
            std::string a = atomName(int(rng() % n));
            if (head.find(a + " ") == std::string::npos && head != a &&
                head.find(" " + a) == std::string::npos)
                head += (head.empty() ? "" : " v ") + a;
        }
        int bs = 1 + int(rng() % 3);
        for (int i = 0; i < bs; ++i)
            body += std::string(body.empty() ? "" : ", ") + (rng() % 2 ? "not " : "") +
                    atomName(int(rng() % n));
        s += head + " :- " + body + ". ";
    }
    return s;
}

// The search with the settings `s` (default: the command line's), with the
// full statistics.
std::string outcome(const std::string& program, bool table, unsigned modelsWanted = 0,
                    const Settings& s = Settings{true, true, 5}) {
    TextProgram p(program);
    RunOptions o;
    o.search.candidateTableAlways = table;
    o.modelsWanted = modelsWanted;
    o.search.statsLevel = 2;
    o.search.considerComplementaryPT = s.complement;
    o.search.useOldPTs = s.oldPTs;
    o.search.ptCacheSize = s.cache;
    RunResult r = runGenerator(p, o);
    return show(r.models) + "\n" + r.statistics;
}

TEST(CandidateTable, SameSearchAsTheFullWalk) {
    Settings settings[] = {{true, true, 5}, {true, false, 5}, {false, true, 5}, {true, true, 1}};
    std::mt19937 rng(7);
    for (const Settings& s : settings) {
        for (int round = 0; round < 500; ++round) {
            std::string program = randomProgram(rng);
            ASSERT_EQ(outcome(program, true, 0, s), outcome(program, false, 0, s))
                << program << " complement " << s.complement << " negative PTs " << s.oldPTs
                << " cache " << s.cache;
        }
    }
}

// Graph colouring with extra rules: lookaheads fail in the middle of the
// walk, the complement is forced there, and the walk goes on in the new
// state (and sometimes finds no candidate and starts over).
std::string randomColouring(std::mt19937& rng, int& nodes, bool large) {
    nodes = large ? 30 + int(rng() % 40) : 5 + int(rng() % 14);
    int colours = large ? 3 : 2 + int(rng() % 2);
    std::string s;
    for (int x = 0; x < nodes; ++x) {
        for (int c = 0; c < colours; ++c)
            s += std::string(c ? " v " : "") + "c" + std::to_string(x) + "_" + std::to_string(c);
        s += ". ";
    }
    int edges = large ? 2 * nodes + int(rng() % nodes) : nodes + int(rng() % (2 * nodes));
    for (int e = 0; e < edges; ++e) {
        int x = int(rng() % nodes), y = int(rng() % nodes);
        if (x == y)
            continue;
        for (int c = 0; c < colours; ++c)
            s += ":- c" + std::to_string(x) + "_" + std::to_string(c) + ", c" + std::to_string(y) +
                 "_" + std::to_string(c) + ". ";
    }
    // a derived atom read under negation, for the negative candidates
    int x = int(rng() % nodes);
    s += "q :- c" + std::to_string(x) + "_0, not c" + std::to_string((x + 1) % nodes) + "_1. ";
    s += ":- not q, c" + std::to_string(int(rng() % nodes)) + "_1. ";
    return s;
}

TEST(CandidateTable, SameSearchWithFailingLookaheads) {
    Settings settings[] = {{true, true, 5}, {true, false, 5}, {false, true, 5}, {true, true, 1}};
    std::mt19937 rng(11);
    int failing = 0;
    for (const Settings& s : settings) {
        for (int round = 0; round < 300; ++round) {
            // the larger graphs make the table reuse steps after a force
            bool large = round % 10 == 0;
            int nodes = 0;
            std::string program = randomColouring(rng, nodes, large);
            unsigned wanted = nodes <= 10 && round % 3 == 0 ? 0 : 1 + round % 2;
            std::string expected = outcome(program, false, wanted, s);
            ASSERT_EQ(outcome(program, true, wanted, s), expected)
                << program << " complement " << s.complement << " negative PTs " << s.oldPTs
                << " cache " << s.cache;
            if (expected.find("Inconsistent lookaheads  : 0\n") == std::string::npos)
                ++failing;
        }
    }
    // the programs do exercise failing lookaheads
    EXPECT_GT(failing, 200);
}

// Many independent choices: the table is what makes them linear, and the
// choice made at each of them is the full walk's.
TEST(CandidateTable, IndependentChoices) {
    std::string program;
    for (int i = 0; i < 60; ++i)
        program += "a" + std::to_string(i) + " v b" + std::to_string(i) + ". ";
    program += "c :- a3, not b7. :- c, a10.";
    for (unsigned wanted : {1u, 40u})
        EXPECT_EQ(outcome(program, true, wanted), outcome(program, false, wanted)) << wanted;
}

}  // namespace
