// Fuzz target of the hypotheses and observations reader and of the
// diagnosis rewriting.  The first byte picks the file kind (bit 0:
// observations) and the variant (bits 1-3: -FD, -FDmin, -FDsingle,
// -FDmincost, -FR, -FRmin, -FRsingle, none); the rest is the file.  When
// the file reads without errors, the program is rewritten for the variant
// over a small theory.  Stops with code 1 (arity clashes, refused theories)
// are caught so that fuzzing goes on; any other stop or exit code, a crash
// or a sanitizer report is a finding.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/end_of_run.h"
#include "core/state.h"
#include "frontends/diagnosis/diag.h"
#include "language/parser.h"
#include "../support/test_program.h"
#include "exit_guard.h"

using namespace velmor;

namespace {

using namespace velmor::diagnosis;

const Family kFamily[8] = {Family::kAbductive, Family::kAbductive, Family::kAbductive,
                           Family::kAbductive, Family::kReiter,    Family::kReiter,
                           Family::kReiter,    Family::kNone};
const int kVariant[8] = {0, 1, 2, 3, 0, 1, 2, 0};

const char* const kTheory =
    "x :- in1, not ab(g1). out :- x, ab(g2). in1. p(1) :- a. o :- #count{X : p(X)} >= 1. :- q, not r.";
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ResetProgram("fuzz.dl");
    const unsigned pick = size > 0 ? data[0] : 0;
    DiagnosisSettings settings;
    settings.family = kFamily[(pick >> 1) & 7];
    settings.variant = kVariant[(pick >> 1) & 7];
    DiagnosisState diag;
    diag.settings = settings;
    std::string text(reinterpret_cast<const char*>(data), size);
    if (!text.empty())
        text.erase(0, 1);
    fuzz::inside = true;
    FILE* f = nullptr;
    try {
        ReadText(kTheory);
        TestStatus().file = (pick & 1) ? "fuzz.obs" : "fuzz.hyp";
        TestStatus().line = 1;
        f = fmemopen(const_cast<char*>(text.data()), text.size() ? text.size() : 1, "r");
        if (f) {
            diag.readingObservations = (pick & 1) != 0;
            ReadDiagnosisFile(f, TestProgram(), TestStatus(), diag);
        }
        if (TestStatus().errors == 0 && settings.family != Family::kNone)
            CreateDiagnosis(diag, TestProgram());
    } catch (const RunStopped& stop) {
        if (stop.code != 1)
            std::abort();  // a scanner's fatal error (2)
    }
    if (f)
        std::fclose(f);
    fuzz::inside = false;
    return 0;
}
