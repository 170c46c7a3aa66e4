// Fuzz target of the planning reader: every input is read as a .plan file
// and, when it was read without error, translated into rules by the
// after-parsing hook.  Stops with code 1 (the user errors that end a run)
// are caught so that fuzzing goes on; any other stop or exit code, a crash
// or a sanitizer report is a finding.
//
// Built by a build configured with -DVELMOR_FUZZ=ON (see README.md).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/end_of_run.h"
#include "core/internal_error.h"
#include "core/options.h"
#include "core/state.h"
#include "frontends/planning/plan.h"
#include "frontends/planning/plan_records.h"
#include "language/parser.h"
#include "language/reader_state.h"
#include "../support/test_program.h"
#include "exit_guard.h"

using namespace velmor;

int planyylex_destroy();

namespace {

const int kModes[4][2] = {{0, 2}, {0, 1}, {1, 0}, {0, 4}};  // language C, mode
}  // namespace

using namespace velmor::planning;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ResetProgram("fuzz.plan");
    velmor::language::Reader().weakConstraintFormat = 0;
    // The first byte picks the mode, the options and whether the problem is
    // translated; the rest is the file.
    const unsigned pick = size > 0 ? data[0] : 0;
    // A fresh state per input: nothing of the previous one is left.
    PlanningState plan;
    PlanningSettings& settings = plan.settings;
    settings.languageC = kModes[(pick >> 1) & 3][0] != 0;
    settings.mode = kModes[(pick >> 1) & 3][1];
    settings.maxPlanLength = (pick & 8) ? 2 : -1;
    settings.minActions = (pick & 16) ? 1 : 0;
    settings.maxActions = (pick & 32) ? 2 : 0;
    std::string text(size > 0 ? reinterpret_cast<const char*>(data) + 1 : "",
                     size > 0 ? size - 1 : 0);
    FILE* file = fmemopen(const_cast<char*>(text.data()), text.size() ? text.size() : 1, "r");
    if (file == nullptr)
        return 0;
    fuzz::inside = true;
    try {
        TestStatus().line = 1;
        { ReadPlanningFile(file, TestProgram(), TestStatus(), plan); }
        if ((pick & 1) && TestStatus().errors == 0) {
            AfterParsing(plan, TestProgram());
        }
    } catch (const RunStopped& stop) {
        if (stop.code != 1)
            std::abort();  // a scanner's fatal error (2)
    }
    fuzz::inside = false;
    std::fclose(file);
    return 0;
}
