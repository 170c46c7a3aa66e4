// Shared helpers of the analysis tests: read program text into the test
// program (forgetting the previous test's program) and print program parts.
#pragma once

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "analysis/rewriting.h"
#include "core/print.h"
#include "core/state.h"
#include "language/parser.h"
#include "language/reader_state.h"
#include "../../support/lines.h"
#include "../../support/test_program.h"

using namespace velmor::analysis;
using namespace velmor;

// Reads `text` as a fresh program; fails the test on reader errors.
inline void ReadProgram(const std::string& text) {
    ResetProgram();
    ReadText(text);
    ASSERT_EQ(TestStatus().errors, 0) << text;
}

// The read program as the rewritings see it; rules and constraints count as
// non-ground.
inline Program& ReadParts() {
    Program& program = TestProgram();
    program.rulesGround = false;
    program.constraintsGround = false;
    return program;
}

inline std::string Rules() { return Lines(TestProgram().rules); }
inline std::string ConstraintLines() { return Lines(TestProgram().constraints); }
