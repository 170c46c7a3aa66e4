// The candidate table against the full walk: on random programs the search
// with the table used at every choice point must find the same answer sets
// in the same order, with the same choice points and lookahead counts.
#include <gtest/gtest.h>

#include <random>

#include "core/options.h"
#include "generator/candidate_table.h"
#include "ground_program.h"

namespace {

struct Settings {
    bool complement, oldPTs;
    int cache;
};

struct Restore {
    bool complement = OptionHeuristicsConsiderComplementaryPT;
    bool oldPTs = OptionUseOldPTs;
    int cache = OptionPTCacheSize;
    int stats = OptionStatsLevel;
    ~Restore() {
        OptionHeuristicsConsiderComplementaryPT = complement;
        OptionUseOldPTs = oldPTs;
        OptionPTCacheSize = cache;
        OptionStatsLevel = stats;
        MODEL_GENERATOR::Impl::CandidateTable::alwaysForTests = false;
    }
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

std::string outcome(std::string const& program, bool table, unsigned modelsWanted = 0) {
    MODEL_GENERATOR::Impl::CandidateTable::alwaysForTests = table;
    TextProgram p(program);
    RunOptions o;
    o.modelsWanted = modelsWanted;
    RunResult r = runGenerator(p, o);
    return show(r.models) + "\n" + r.statistics;
}

TEST(CandidateTable, SameSearchAsTheFullWalk) {
    Restore restore;
    OptionStatsLevel = 2;
    Settings settings[] = {{true, true, 5}, {true, false, 5}, {false, true, 5}, {true, true, 1}};
    std::mt19937 rng(7);
    for (Settings const& s : settings) {
        OptionHeuristicsConsiderComplementaryPT = s.complement;
        OptionUseOldPTs = s.oldPTs;
        OptionPTCacheSize = s.cache;
        for (int round = 0; round < 500; ++round) {
            std::string program = randomProgram(rng);
            ASSERT_EQ(outcome(program, true), outcome(program, false))
                << program << " complement " << s.complement << " negative PTs " << s.oldPTs
                << " cache " << s.cache;
        }
    }
}

// Many independent choices: the table is what makes them linear, and the
// choice made at each of them is the full walk's.
TEST(CandidateTable, IndependentChoices) {
    Restore restore;
    OptionStatsLevel = 2;
    std::string program;
    for (int i = 0; i < 60; ++i)
        program += "a" + std::to_string(i) + " v b" + std::to_string(i) + ". ";
    program += "c :- a3, not b7. :- c, a10.";
    for (unsigned wanted : {1u, 40u})
        EXPECT_EQ(outcome(program, true, wanted), outcome(program, false, wanted)) << wanted;
}

} // namespace
