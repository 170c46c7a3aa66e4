// Shared helpers of the diagnosis front-end tests: read hypotheses and
// observations text the way the driver hands a file over, read a theory,
// and print what the front-end stored or added.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>

#include "core/options.h"
#include "core/print.h"
#include "core/state.h"
#include "frontends/diagnosis/diag.h"
#include "language/parser.h"
#include "../../support/test_program.h"

using namespace velmor::diagnosis;
using namespace velmor;

// The front-end's state of the cases, as the driver's run state holds one.
inline DiagnosisState& TestDiagnosis() {
    static DiagnosisState state;
    return state;
}

// Starts a case: empty program, no hypotheses or observations, the given
// diagnosis variant (frontend 0 for none).  The predicate table is rebuilt
// with the built-ins only, so that cases may use one name with different
// arities.
inline void ResetDiagnosis(int frontend = 3, int variant = 0) {
    ResetProgram("t.dl");
    ForgetPredicateNames();
    TestDiagnosis() = DiagnosisState();
    DiagnosisSettings settings;
    settings.family = frontend == 3   ? Family::kAbductive
                      : frontend == 4 ? Family::kReiter
                                      : Family::kNone;
    settings.variant = variant;
    TestDiagnosis().settings = settings;
}

struct DiagReadResult {
    int result = 0;
    int errors = 0;        // parser_errors after the file
    std::string messages;  // standard error
};

// Death tests watch standard error themselves: they switch capturing off.
inline bool gCaptureDiagMessages = true;

// Reads text as the driver reads a ".hyp" (observations false) or ".obs"
// file; parser_errors keeps counting across calls.
inline DiagReadResult ReadDiagFile(const std::string& text, bool observations,
                                   const char* name = "t.hyp") {
    FILE* file = std::tmpfile();
    std::fwrite(text.data(), 1, text.size(), file);
    std::rewind(file);
    TestStatus().file = name;
    TestStatus().line = 1;
    TestDiagnosis().readingObservations = observations;
    if (gCaptureDiagMessages)
        testing::internal::CaptureStderr();
    DiagReadResult r;
    {
        r.result = velmor::diagnosis::ReadDiagnosisFile(file, TestProgram(), TestStatus(),
                                                        TestDiagnosis());
    }
    if (gCaptureDiagMessages)
        r.messages = testing::internal::GetCapturedStderr();
    r.errors = TestStatus().errors;
    std::fclose(file);
    return r;
}

// "atom:weight" per hypothesis, blank-separated.
inline std::string Hypotheses() {
    std::ostringstream out;
    for (const WEIGHTEDATOM& h : TestDiagnosis().hypotheses)
        out << (out.tellp() > 0 ? " " : "") << h.atom << ':' << h.weight;
    return out.str();
}

inline std::string Observations() {
    std::ostringstream out;
    print_list(out, TestDiagnosis().observations, " ");
    return out.str();
}

// The rules, constraints and weak constraints from position `from` on, one
// per line.
inline std::string ProgramFrom(std::size_t rules = 0, std::size_t constraints = 0,
                               std::size_t weak = 0) {
    std::ostringstream out;
    for (std::size_t i = rules; i < TestProgram().rules.size(); ++i)
        out << TestProgram().rules[i] << '\n';
    for (std::size_t i = constraints; i < TestProgram().constraints.size(); ++i)
        out << TestProgram().constraints[i] << '\n';
    for (std::size_t i = weak; i < TestProgram().weakConstraints.size(); ++i)
        out << TestProgram().weakConstraints[i] << '\n';
    return out.str();
}

inline void ReadTheory(const std::string& text) { ASSERT_TRUE(ReadText(text)) << text; }
