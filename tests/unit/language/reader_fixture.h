// Shared fixture of the reader tests: parses program text into the global
// program and prints back what was filed, with the messages and the error
// count.
#pragma once

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "core/print.h"
#include "core/state.h"
#include "language/parser.h"
#include "language/reader_state.h"
#include "../../support/test_program.h"

using namespace velmor::language;
using namespace velmor;

struct ReadResult {
    std::string program;   // EDB facts, IDB rules, constraints, weak constraints, query
    std::string messages;  // standard error
    int errors = 0;
};

// Every case starts from an empty program, and the predicate table is
// rebuilt with the built-ins only, so that cases may use one name with
// different arities.
inline void ResetReaderProgram() {
    ResetProgram();
    ForgetPredicateNames();
    velmor::language::Reader().weakConstraintFormat = 0;
}

inline std::string PrintProgram() {
    std::ostringstream out;
    for (const ATOMSET& set : TestProgram().facts)
        for (const ATOM& a : set)
            out << a << ".\n";
    for (const auto& r : TestProgram().rules)
        out << r << "\n";
    for (const auto& c : TestProgram().constraints)
        out << c << "\n";
    for (const auto& w : TestProgram().weakConstraints)
        out << w << "\n";
    if (TestProgram().query) {
        print_list(out, *TestProgram().query, ", ");
        out << " ?\n";
    }
    return out.str();
}

// Reads text as a file would be read (messages with "t.dl: line N").
// Death tests pass capture = false: the death test watches stderr itself.
inline ReadResult Read(const std::string& text, bool capture = true) {
    ResetReaderProgram();
    if (capture)
        testing::internal::CaptureStderr();
    ReadText(text);
    ReadResult r;
    if (capture)
        r.messages = testing::internal::GetCapturedStderr();
    r.program = PrintProgram();
    r.errors = TestStatus().errors;
    return r;
}
