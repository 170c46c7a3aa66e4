/*
 * Turns the global option variables into the settings records of the diagnosis and planning
 * front-ends. The planning options collect in one static record, which callers write through a
 * reference; configuring copies that record and adds to the copy, so it has to run after the
 * options were written.
 */
#include "driver/frontend_settings.h"

#include "core/options.h"
#include "driver/search_settings.h"
#include "frontends/diagnosis/diag_settings.h"

namespace velmor::driver {

namespace {

diagnosis::Family FamilyOf(Frontend frontend) {
    // A choice outside diagnosis gives kNone, and Configure is still called with it.
    if (frontend == Frontend::kAbductiveDiagnosis) return diagnosis::Family::kAbductive;
    if (frontend == Frontend::kReiterDiagnosis) return diagnosis::Family::kReiter;
    return diagnosis::Family::kNone;
}

}  // namespace

planning::PlanningSettings& PlanningOptions() {
    static planning::PlanningSettings options;
    return options;
}

void ConfigureFrontends() {
    diagnosis::DiagnosisSettings diag;
    diag.family = FamilyOf(OptionFrontend);
    diag.variant = FDiag;
    diag.silent = OptionSilent;
    diagnosis::Configure(diag);

    // A copy: the shared record keeps just what was written through the reference.
    planning::PlanningSettings plan = PlanningOptions();
    plan.languageC = OptionFrontend == Frontend::kPlanningC;
    plan.mode = FPlan;
    plan.silent = OptionSilent;
    plan.search = SearchOptionsFromCommandLine();
    planning::Configure(plan);
}

}  // namespace velmor::driver
