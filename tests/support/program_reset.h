// Test support: the program the tests read into, and forgetting the
// program of the previous test.
//
// The test process has one program, one ground program and one reading
// status, as a run of the driver has (the pipeline owns them there); every
// test that reads program text starts from ResetProgram.  The first call
// registers the built-ins and the default object; later calls keep the
// interned names and arities (they only grow) but forget predicate kinds,
// every part of the program, the ground program, the decided atoms and the
// reader's state.
#pragma once

#include <string>

#include "core/ground_program.h"
#include "core/program.h"
#include "core/read_status.h"
#include "core/state.h"
#include "language/parser.h"
#include "language/reader_state.h"

using namespace velmor;

inline Program& TestProgram() {
    static Program* const program = new Program();
    return *program;
}

inline GroundProgram& TestGround() {
    static GroundProgram* const ground = new GroundProgram();
    return *ground;
}

inline ReadStatus& TestStatus() {
    static ReadStatus* const status = new ReadStatus();
    return *status;
}

// Reads rule text into the test program as a file is read (its messages
// name the status's file and line).  True when no error was counted.
inline bool ReadText(const std::string& text) {
    return velmor::language::ParseString(text, TestProgram(), TestStatus());
}

inline void ResetProgram(const char* file = "t.dl") {
    Program& program = TestProgram();
    static bool started = false;
    if (!started) {
        registerBuiltins();
        program.addDefaultObject();
        started = true;
    }
    for (unsigned p = BUILTIN_COUNT; p < ATOM::Predicates.kinds.size(); ++p)
        if (ATOM::Predicates.kinds[p] == PREDICATE_NAMES::PRED_EDB ||
            ATOM::Predicates.kinds[p] == PREDICATE_NAMES::PRED_IDB)
            ATOM::Predicates.kinds[p] = PREDICATE_NAMES::PRED_UNDEF;
    program.facts.clear();
    program.rules.clear();
    program.constraints.clear();
    program.weakConstraints.clear();
    delete program.query;
    program.query = nullptr;
    program.objects.resize(1);
    program.negativeAtoms.clear();
    program.rulesGround = program.constraintsGround = program.weakConstraintsGround = true;
    program.queryGround = true;
    program.maxIntegerSeen = -1;
    program.maxInteger = -1;
    program.strictRulesExist = false;
    program.builtinsSeen = program.aggregatesSeen = false;
    program.projectionsExist = false;
    GroundProgram& ground = TestGround();
    ground.rules.clear();
    ground.constraints.clear();
    ground.weakConstraints.clear();
    ground.violatedWeakConstraints.clear();
    ground.decided.positive.clear();
    ground.decided.undefined.clear();
    ground.maxWeakConstraintLevel = 0;
    velmor::language::Reader().currentObject = 0;
    ReadStatus& status = TestStatus();
    status.errors = 0;
    status.line = 1;
    status.file = file;
    velmor::language::ResetStatementState();
}

// Rebuilds the predicate table with the built-ins only, so that a test may
// use one name with different arities.
inline void ForgetPredicateNames() {
    PREDICATE_NAMES& preds = ATOM::Predicates;
    preds.entries.clear();
    preds.items.clear();
    preds.next = preds.first;
    preds.kinds.clear();
    preds.arities.clear();
    preds.nameHash.clear();
    registerBuiltins();
}
