/*
 * Builds the grounder's settings record from two global option variables and one field of the run
 * settings.
 */
#include "driver/grounder_settings.h"

#include "core/options.h"

namespace velmor::driver {

GrounderSettings GrounderSettingsOf(const RunSettings& settings) {
    GrounderSettings grounder;
    grounder.reorder = OptionGroundingReorder;
    grounder.semiNaive = OptionGroundingSemiNaive;
    grounder.instantiateOnly = settings.instantiateOnly;
    return grounder;
}

}  // namespace velmor::driver
