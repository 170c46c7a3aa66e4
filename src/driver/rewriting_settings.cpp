/*
 * Snapshots seven option globals into one record by plain assignment; changing a global afterwards
 * does not reach a record that was already returned.
 */
#include "driver/rewriting_settings.h"

#include "core/options.h"

namespace velmor::driver {

RewritingSettings RewritingSettingsFromOptions() {
    RewritingSettings s;
    s.deleteRules = OptionRewriteDeleteRules;
    s.countEDB = OptionRewriteCountEDB;
    s.databaseSupport = DatabaseSupport;
    s.projection = OptionRewrite;
    s.subsumption = OptionSubsumptionChecking;
    s.magicSets = OptionDisjunctiveMagicSets;
    s.optimizedMagicSets = OptionOptimizedDisjunctiveMagicSets;
    return s;
}

}  // namespace velmor::driver
