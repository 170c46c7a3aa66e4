/*
 * Translates global option values into three separate settings records, sharing no state beyond
 * those globals and changing none of them.
 */
#include "driver/database_settings.h"

#include "core/options.h"
#include "core/state.h"

namespace velmor::driver {

DatabaseSettings DatabaseSettingsFromOptions() {
    DatabaseSettings settings;
    // The level collapses to a yes or no: 0 gives false, while 1 and 2 both give true.
    settings.reportTraffic = OptionStatsLevel != 0;
    return settings;
}

DBEvalSettings DBEvalSettingsFromOptions() {
    DBEvalSettings settings;
    settings.frontend = OptionFrontend;
    settings.semiNaive = SemiNaiveMetod;
    settings.printFacts = OptionPrintFacts;
    settings.filter = PredFilter;
    settings.positiveFilter = PredPFilter;
    return settings;
}

ExportSettings ExportSettingsFromOptions() {
    ExportSettings settings;
    settings.printFacts = OptionPrintFacts;
    // Derived from the frontend, so it follows OptionFrontend and has no switch here.
    settings.queryAnswers = IsQueryReasoning(OptionFrontend);
    return settings;
}

}  // namespace velmor::driver
