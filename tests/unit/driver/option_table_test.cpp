// The option table: each word fills the field its row names, and the
// defaults line of the usage text is made from the defaults of the fields.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "driver/options.h"
#include "driver/run_settings.h"
#include "driver/settings.h"

using namespace velmor::driver;
using namespace velmor;
using velmor::dbeval::DBEvalSettings;

namespace {

// The words are taken by value because argv needs writable characters. The program name goes in
// before any pointer is taken, since inserting can move the strings, and the pointers stay valid
// only while this vector lives.
PassOutcome Read(std::vector<std::string> words, RunSettings& settings) {
    words.insert(words.begin(), "velmor");
    std::vector<char*> argv;
    for (std::string& w : words)
        argv.push_back(&w[0]);
    return ReadArguments(static_cast<int>(argv.size()), argv.data(), settings);
}

std::string Help() {
    std::ostringstream out;
    PrintOptionHelp(out);
    return out.str();
}

}  // namespace

// Most rows check the stage records built from RunSettings rather than the parsed fields, so they
// cover both the reading of a word and its transfer to the stage that uses it.
TEST(OptionTable, WordsFillTheFieldsOfTheStageRecords) {
    struct Case {
        std::vector<std::string> words;
        std::function<bool(const RunSettings&)> holds;
    };
    // Several rows also pin what a word must leave alone: "-O0" turns projection off but keeps
    // deleteRules. "-plancache=x" is malformed, so cacheSize stays at 10000 while the run still
    // goes ahead. "--combinecomplpt=3" repeats 3 once for each entry of the heuristic sequence,
    // whereas "--nocomplpt" leaves the combination sequence empty.
    const Case cases[] = {
        {{"--ptcache=7"},
         [](const RunSettings& o) {
             return SearchOptionsFromOptions(o, nullptr).ptCacheSize == 7;
         }},
        {{"-OGo1", "-OGs-"},
         [](const RunSettings& o) {
             const velmor::grounding::GrounderSettings g = GrounderSettingsFromOptions(o);
             return g.reorder == 1 && !g.semiNaive;
         }},
        {{"-OR-", "-ORdr-", "-DMS"},
         [](const RunSettings& o) {
             const RewritingSettings r = RewritingSettingsFromOptions(o);
             return !r.projection && !r.deleteRules && r.magicSets && !r.subsumption;
         }},
        {{"-O0"},
         [](const RunSettings& o) {
             const RewritingSettings r = RewritingSettingsFromOptions(o);
             return !r.projection && r.deleteRules &&
                    !SearchOptionsFromOptions(o, nullptr).useHeuristics &&
                    GrounderSettingsFromOptions(o).reorder == 0 && !o.propositionalGrounder;
         }},
        {{"-Naive", "-nofacts"},
         [](const RunSettings& o) {
             const DBEvalSettings d = DBEvalSettingsFromOptions(o);
             return !d.semiNaive && !d.printFacts &&
                    !SearchOptionsFromOptions(o, nullptr).printFacts;
         }},
        {{"-planlength=3", "-plancache=x"},
         [](const RunSettings& o) {
             return o.stages.planning.maxPlanLength == 3 && o.stages.planning.cacheSize == 10000;
         }},
        {{"-stats++", "-wctrace"},
         [](const RunSettings& o) {
             const velmor::generator::SearchOptions s = SearchOptionsFromOptions(o, nullptr);
             return s.statsLevel == 2 && s.traceWeakConstraints &&
                    DatabaseSettingsFromOptions(o).reportTraffic;
         }},
        {{"--heuristic=2,7", "--nocomplpt"},
         [](const RunSettings& o) {
             const velmor::generator::SearchOptions s = SearchOptionsFromOptions(o, nullptr);
             return s.heuristicSequence == std::vector<unsigned>{2, 7} &&
                    s.combinationSequence.empty();
         }},
        // the driver's own options are fields of the record too
        {{"-FDmin", "-silent", "-N=5", "--noGUS", "-v"},
         [](const RunSettings& o) {
             return o.frontend == Frontend::kAbductiveDiagnosis && o.diagnosisVariant == 1 &&
                    o.silent && o.maxInteger == 5 && !o.computeGUS && o.verbosity == 1;
         }},
        {{"-FPsec", "-DBSupport", "-wait", "-satlike", "--cheuristic=6"},
         [](const RunSettings& o) {
             return o.frontend == Frontend::kPlanningK && o.planningMode == 1 &&
                    o.databaseSupport && o.waitForReturn && o.printSatlike &&
                    o.checkerHeuristicSequence == std::vector<unsigned>{6};
         }},
        {{"--combinecomplpt=3"},
         [](const RunSettings& o) {
             const velmor::generator::SearchOptions s = SearchOptionsFromOptions(o, nullptr);
             return s.combinationSequence == std::vector<unsigned>(s.heuristicSequence.size(), 3);
         }},
    };
    for (const Case& c : cases) {
        // Each row starts from fresh defaults; otherwise words of an earlier row could make a
        // later check pass or fail.
        RunSettings settings;
        EXPECT_EQ(Read(c.words, settings).result, PassResult::kRun) << c.words.front();
        EXPECT_TRUE(c.holds(settings)) << c.words.front();
    }
}

// The help text is compared before and after a pass that changes some of the listed options.
// PrintOptionHelp receives no settings, so this would catch defaults being read from state that
// ReadArguments modifies.
TEST(OptionTable, DefaultsLineNamesTheDefaultsNotTheWordsGiven) {
    const std::string line = "Default options: -OR -ORdr -OGp -OGo2 -OGs -OH -search=lookahead\n\n";
    EXPECT_NE(Help().find(line), std::string::npos);
    RunSettings settings;
    // "-OR-" and "-OGo0" contradict the "-OR" and "-OGo2" of the expected line, so a line made
    // from current values would differ.
    Read({"-OR-", "-OGo0", "-DMS"}, settings);
    EXPECT_NE(Help().find(line), std::string::npos);
}

// An unknown index does not change the result of the pass, which stays kRun; it is reported
// through invalidHeuristic instead. One bad entry is enough: "2,1034" is accepted, "2,17" is
// flagged. "x" contains no index at all and leaves the flag unset.
TEST(OptionTable, UnknownHeuristicIndexEndsTheRunAfterThePass) {
    const struct {
        const char* word;
        bool invalid;
    } cases[] = {
        {"--heuristic=2,1034", false},     {"--heuristic=2,17", true}, {"--cheuristic=1017", true},
        {"--heuristic=99999999999", true}, {"--heuristic=x", false},
    };
    for (const auto& c : cases) {
        RunSettings settings;
        // Captured to keep warnings out of the test log; their text is not compared. Google Test
        // allows one stderr capture at a time, so each must be closed before the next row. That is
        // why the check in between is an EXPECT, which does not leave the loop body on failure.
        testing::internal::CaptureStderr();
        EXPECT_EQ(Read({c.word, "p.dl"}, settings).result, PassResult::kRun) << c.word;
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(settings.invalidHeuristic, c.invalid) << c.word;
    }
}
