// The option table: each word fills the field its row names, and the
// defaults line of the usage text is made from the defaults of the fields.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "driver/option_variables.h"
#include "driver/options.h"
#include "driver/settings.h"

using namespace velmor::driver;
using namespace velmor;
using velmor::dbeval::DBEvalSettings;

namespace {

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

TEST(OptionTable, WordsFillTheFieldsOfTheStageRecords) {
    struct Case {
        std::vector<std::string> words;
        std::function<bool()> holds;
    };
    const Case cases[] = {
        {{"--ptcache=7"}, [] { return SearchOptionsFromOptions(nullptr).ptCacheSize == 7; }},
        {{"-OGo1", "-OGs-"},
         [] {
             const velmor::grounding::GrounderSettings g =
                 GrounderSettingsFromOptions(RunSettings{});
             return g.reorder == 1 && !g.semiNaive;
         }},
        {{"-OR-", "-ORdr-", "-DMS"},
         [] {
             const RewritingSettings r = RewritingSettingsFromOptions();
             return !r.projection && !r.deleteRules && r.magicSets && !r.subsumption;
         }},
        {{"-O0"},
         [] {
             const RewritingSettings r = RewritingSettingsFromOptions();
             return !r.projection && r.deleteRules &&
                    !SearchOptionsFromOptions(nullptr).useHeuristics &&
                    GrounderSettingsFromOptions(RunSettings{}).reorder == 0 && !OptionGroundingProp;
         }},
        {{"-Naive", "-nofacts"},
         [] {
             const DBEvalSettings d = DBEvalSettingsFromOptions();
             return !d.semiNaive && !d.printFacts && !SearchOptionsFromOptions(nullptr).printFacts;
         }},
        {{"-planlength=3", "-plancache=x"},
         [] {
             return StageOptions.planning.maxPlanLength == 3 &&
                    StageOptions.planning.cacheSize == 10000;
         }},
        {{"-stats++", "-wctrace"},
         [] {
             const velmor::generator::SearchOptions s = SearchOptionsFromOptions(nullptr);
             return s.statsLevel == 2 && s.traceWeakConstraints &&
                    DatabaseSettingsFromOptions().reportTraffic;
         }},
        {{"--heuristic=2,7", "--nocomplpt"},
         [] {
             const velmor::generator::SearchOptions s = SearchOptionsFromOptions(nullptr);
             return s.heuristicSequence == std::vector<unsigned>{2, 7} &&
                    s.combinationSequence.empty();
         }},
        {{"--combinecomplpt=3"},
         [] {
             const velmor::generator::SearchOptions s = SearchOptionsFromOptions(nullptr);
             return s.combinationSequence == std::vector<unsigned>(s.heuristicSequence.size(), 3);
         }},
    };
    for (const Case& c : cases) {
        StageOptions = StageOptionRecords{};
        OptionGroundingProp = true;
        OptionHeuristicsCombineComplementaryPT = 0;
        RunSettings settings;
        EXPECT_EQ(Read(c.words, settings).result, PassResult::kRun) << c.words.front();
        EXPECT_TRUE(c.holds()) << c.words.front();
    }
    StageOptions = StageOptionRecords{};
    OptionGroundingProp = true;
    OptionHeuristicsCombineComplementaryPT = 0;
}

TEST(OptionTable, DefaultsLineNamesTheDefaultsNotTheWordsGiven) {
    const std::string line = "Default options: -OR -ORdr -OGp -OGo2 -OGs -OH -search=lookahead\n\n";
    EXPECT_NE(Help().find(line), std::string::npos);
    RunSettings settings;
    Read({"-OR-", "-OGo0", "-DMS"}, settings);
    EXPECT_NE(Help().find(line), std::string::npos);
    StageOptions = StageOptionRecords{};
}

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
        testing::internal::CaptureStderr();
        EXPECT_EQ(Read({c.word, "p.dl"}, settings).result, PassResult::kRun) << c.word;
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(settings.invalidHeuristic, c.invalid) << c.word;
        StageOptions = StageOptionRecords{};
    }
}
