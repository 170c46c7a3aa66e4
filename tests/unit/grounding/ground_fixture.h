// Helpers of the grounding tests: read program text into a fresh global
// program, ground it as the driver does, and print what grounding produced.
#pragma once

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "analysis/depgraph.h"
#include "core/print.h"
#include "core/state.h"
#include "grounding/grounding.h"
#include "language/parser.h"
#include "language/reader_state.h"
#include "../../support/lines.h"
#include "../../support/test_program.h"

using namespace velmor::analysis;
using namespace velmor::grounding;
using namespace velmor;

// The grounder's settings of the next GroundTestProgram(); ReadProgram sets the
// defaults back.
inline GrounderSettings TestGrounderSettings;

inline void ReadProgram(const std::string& text) {
    ResetProgram();
    TestGrounderSettings = GrounderSettings();
    ReadText(text);
    ASSERT_EQ(TestStatus().errors, 0) << text;
}

// The parts of the test program the grounder reads.
inline GroundingInput TestGroundingInput() {
    Program& program = TestProgram();
    return GroundingInput{program.rules, program.constraints, program.weakConstraints,
                          program.facts, program.maxInteger};
}

// Grounds the program read last; returns Ground's result.
inline bool GroundTestProgram(bool instantiate = false, GROUNDING** /*keep*/ = nullptr) {
    NONGROUND_DEPGRAPH graph(TestProgram().rules, std::vector<TCONSTRAINT<TLITERAL<ATOM>>>(),
                             65537);
    GrounderSettings settings = TestGrounderSettings;
    settings.instantiateOnly = instantiate;
    GROUNDING g(&graph, TestGroundingInput(), TestGround(), settings);
    g.init();
    return g.Ground();
}

// The atoms of one part of I, in set order, joined by blanks.
inline std::string Atoms(const VATOMSET& set) {
    std::ostringstream out;
    bool first = true;
    for (const ATOMSET& s : set)
        for (const ATOM& a : s) {
            if (!first)
                out << " ";
            out << a;
            first = false;
        }
    return out.str();
}
