/*
 * Holds one settings record for the whole process, which Configure overwrites entirely and
 * ActiveSettings exposes by reference.
 */
#include "frontends/planning/plan_settings.h"

#include "frontends/planning/plan_records.h"

namespace velmor::planning {

PlanningSettings planSettings;
int planCheckCounter = 0;
int planCacheHit = 0;

void Configure(const PlanningSettings& settings) { planSettings = settings; }

const PlanningSettings& ActiveSettings() { return planSettings; }

}  // namespace velmor::planning
