// What the randomised aggregate tests share (the program
// unit_aggregate_search, one file per tester: aggregate_search_ground_test.cpp,
// aggregate_search_variables_test.cpp, aggregate_search_assignments_test.cpp):
// the literals and weak constraints of the brute-force oracles, the
// answer sets of least cost, the settings of the choice heuristics every
// search runs under, the comparison of the models found with those
// expected, and the grounding of a program text as a run does it.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <iterator>
#include <optional>
#include <random>
#include <sstream>
#include <string>

#include "analysis/basic_rewriting.h"
#include "analysis/depgraph.h"
#include "analysis/projection.h"
#include "core/aggregate.h"
#include "core/end_of_run.h"
#include "core/options.h"
#include "core/print.h"
#include "core/state.h"
#include "grounding/grounding.h"
#include "ground_program.h"
#include "language/parser.h"
#include "../../support/test_program.h"

namespace aggregate_search {

using namespace velmor::analysis;
using namespace velmor::generator;
using namespace velmor;

using namespace velmor::grounding;

// The built-in predicates come first in the predicate table, before the
// ground programs intern theirs.
struct BuiltinsFirst : testing::Environment {
    void SetUp() override { ResetProgram(); }
};
inline testing::Environment* const builtinsFirst =
    testing::AddGlobalTestEnvironment(new BuiltinsFirst);

// A literal of the oracle: an atom and whether it is negated.
struct Lit {
    unsigned atom;
    bool negative;
};

struct Weak {
    std::vector<Lit> body;
    unsigned weight, level;
};

inline bool holds(const std::vector<bool>& truth, const std::vector<Lit>& body) {
    for (Lit l : body)
        if (truth[l.atom] == l.negative)
            return false;
    return true;
}

// Keeps m among the answer sets of least cost found so far (costs by
// level, the highest first).
inline void keepCheapest(std::set<std::set<std::string> >& out, std::vector<uint64_t>& best,
                         const std::vector<uint64_t>& cost, std::set<std::string> m) {
    if (!out.empty() && cost > best)
        return;
    if (out.empty() || cost < best)
        out.clear();
    best = cost;
    out.insert(std::move(m));
}

// One setting of the choice heuristics, as the options set it.
struct Setting {
    std::string name;
    bool heuristics = true, oldPTs = true, complement = true, canChooseComplement = true;
    int cache = 5;
    std::vector<unsigned> sequence;  // empty: the default
    unsigned combination = 0;
};

inline std::vector<Setting> settings() {
    std::vector<Setting> all;
    auto add = [&all](std::string name, auto change) {
        Setting s;
        s.name = std::move(name);
        change(s);
        all.push_back(s);
    };
    add("default", [](Setting&) {});
    add("-OH-", [](Setting& s) { s.heuristics = false; });
    add("-OH- --pospts", [](Setting& s) { s.heuristics = false, s.oldPTs = false; });
    add("--pospts", [](Setting& s) { s.oldPTs = false; });
    add("--nocomplpt", [](Setting& s) { s.complement = false; });
    add("--pospts --nocomplpt", [](Setting& s) { s.oldPTs = false, s.complement = false; });
    add("--cannotchoosecomplpt", [](Setting& s) { s.canChooseComplement = false; });
    add("--ptcache=1", [](Setting& s) { s.cache = 1; });
    add("--ptcache=50", [](Setting& s) { s.cache = 50; });
    for (unsigned k = 1; k <= 8; ++k)
        add("--combinecomplpt=" + std::to_string(k), [k](Setting& s) { s.combination = k; });
    for (unsigned k : {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,    10,   11,   12,   13,
                       14, 15, 16, 21, 29, 30, 31, 33, 34, 1000, 1006, 1009, 1015, 1021})
        add("--heuristic=" + std::to_string(k), [k](Setting& s) { s.sequence = {k}; });
    for (unsigned k : {1, 6, 14})
        add("--heuristic=" + std::to_string(k) + " --nocomplpt", [k](Setting& s) {
            s.sequence = {k};
            s.complement = false;
        });
    return all;
}

inline RunOptions optionsOf(const Setting& s) {
    RunOptions o;
    o.search.useHeuristics = s.heuristics;
    o.search.useOldPTs = s.oldPTs;
    o.search.considerComplementaryPT = s.complement;
    o.search.canChooseComplementaryPT = s.canChooseComplement;
    o.search.ptCacheSize = s.cache;
    o.heuristicSequence = s.sequence;
    o.combination = s.combination;
    return o;
}

// The models found are the expected ones, each once.
inline bool sameModels(const std::vector<std::set<std::string> >& models,
                       const std::set<std::set<std::string> >& expected, const std::string& what) {
    std::set<std::set<std::string> > found(models.begin(), models.end());
    bool same = found.size() == models.size() && found == expected;
    std::vector<std::set<std::string> > missing, extra;
    std::set_difference(expected.begin(), expected.end(), found.begin(), found.end(),
                        std::back_inserter(missing));
    std::set_difference(found.begin(), found.end(), expected.begin(), expected.end(),
                        std::back_inserter(extra));
    EXPECT_TRUE(same) << what << "\n  missing " << show(missing) << "\n  extra   " << show(extra)
                      << "\n  " << models.size() << " found, " << expected.size() << " expected";
    return same;
}

// The program read, rewritten and grounded as a run does, ready for the
// search; null when grounding found that there is no answer set. `facts`
// are the facts of the text, which the oracle does not name. A stop of the
// run is handed back in `stop` with the messages of standard error. The
// projection rewriting (`project`) reuses a projection predicate it made
// before without its definition: a text read with it names predicates of
// its own.
struct Stop {
    bool stopped = false;
    std::string messages;
};
inline std::unique_ptr<TextProgram> groundText(const std::string& text,
                                               const std::set<std::string>& facts,
                                               const GrounderSettings& settings,
                                               bool project = false, Stop* stop = nullptr) {
    ResetProgram();
    if (stop)
        testing::internal::CaptureStderr();
    ReadText(text);
    Program& program = TestProgram();
    bool grounded = false;
    try {
        EXPECT_EQ(TestStatus().errors, 0)
            << text << (stop ? testing::internal::GetCapturedStderr() : "");
        if (stop && TestStatus().errors)
            testing::internal::CaptureStderr();
        BasicRewriting(program, RewritingSettings());
        if (project)
            ProjectionRewriting(program, RewritingSettings());
        NONGROUND_DEPGRAPH graph(program.rules, std::vector<TCONSTRAINT<TLITERAL<ATOM> > >(),
                                 65537);
        GROUNDING grounder(
            &graph,
            GroundingInput{program.rules, program.constraints, program.weakConstraints,
                           program.facts, program.maxInteger},
            TestGround(), settings);
        grounder.init();
        grounded = grounder.Ground();
        EXPECT_FALSE(grounder.userError()) << text;
        grounder.cleanMemory();
    } catch (const RunStopped&) {
        if (!stop)
            throw;
        stop->stopped = true;
    }
    if (stop)
        stop->messages = testing::internal::GetCapturedStderr();
    if (!grounded)
        return nullptr;
    auto p = std::make_unique<TextProgram>("");
    p->ground = std::move(TestGround());
    p->levels = p->ground.maxWeakConstraintLevel;
    p->hasAggregates = program.aggregatesSeen;
    GATOMSET::SIZE = GINTERPRET::SIZE = unsigned(GATOM::h2iTable.size());
    // the names the oracle knows: no facts, no auxiliary or aggregate atoms
    auto visible = [&facts](const std::string& name) {
        return name.rfind("aux#", 0) != 0 && name.rfind("\"_", 0) != 0 && !facts.count(name);
    };
    p->names.assign(GINTERPRET::SIZE, "");
    for (unsigned a = 0; a < GINTERPRET::SIZE; ++a) {
        GATOM atom = GATOM::fromIndex(a);
        if (atom.getTheRealOne().isAggregate())
            continue;
        std::ostringstream name;
        name << atom;
        if (visible(name.str()))
            p->names[a] = name.str();
    }
    return p;
}

// The atoms the grounder decided true, as the oracle names them.
inline std::set<std::string> decidedTrue(const TextProgram& p, const std::set<std::string>& facts) {
    std::set<std::string> out;
    for (const ATOMSET& set : p.ground.decided.positive)
        for (const ATOM& a : set) {
            std::ostringstream name;
            name << a;
            if (name.str().rfind("aux#", 0) != 0 && name.str().rfind("\"_", 0) != 0 &&
                !facts.count(name.str()))
                out.insert(name.str());
        }
    return out;
}

// The number of programs and the first seed may be given, for longer runs:
// VELMOR_AGGREGATE_PROGRAMS and VELMOR_AGGREGATE_SEED.
inline unsigned fromEnvironment(const char* name, unsigned otherwise) {
    const char* v = std::getenv(name);
    return v && *v ? unsigned(std::strtoul(v, nullptr, 10)) : otherwise;
}

}  // namespace aggregate_search
