// Test support: the program, the ground program and the reading status a
// test reads into, made afresh for each test.
//
// The test process works as one run of the driver does: one program, one
// ground program and one reading status at a time (the pipeline owns them
// there). ResetProgram drops the previous test's records and makes new ones,
// so no field of them outlives a test; TestProgram, TestGround and
// TestStatus name the current ones. What is the process's and not a
// program's stays: the interned names and arities (they only grow), of
// which ResetProgram forgets the predicate kinds the previous program gave,
// and the reader's work state, which it clears as the reader does between
// statements.
//
// Invariants: every test that reads program text starts from ResetProgram,
// and holds no reference to the records across a later ResetProgram. The
// first call registers the built-ins.
#pragma once

#include <memory>
#include <string>

#include "core/ground_program.h"
#include "core/program.h"
#include "core/read_status.h"
#include "core/state.h"
#include "language/parser.h"
#include "language/reader_state.h"

using namespace velmor;

struct TestRecords {
    TestRecords() { program.addDefaultObject(); }
    ~TestRecords() { delete program.query; }  // the program does not own it
    TestRecords(const TestRecords&) = delete;
    TestRecords& operator=(const TestRecords&) = delete;

    Program program;
    GroundProgram ground;
    ReadStatus status;
};

inline std::unique_ptr<TestRecords>& CurrentTestRecords() {
    static std::unique_ptr<TestRecords> records = std::make_unique<TestRecords>();
    return records;
}

inline Program& TestProgram() { return CurrentTestRecords()->program; }
inline GroundProgram& TestGround() { return CurrentTestRecords()->ground; }
inline ReadStatus& TestStatus() { return CurrentTestRecords()->status; }

// Reads rule text into the test program as a file is read (its messages
// name the status's file and line).  True when no error was counted.
inline bool ReadText(const std::string& text) {
    return velmor::language::ParseString(text, TestProgram(), TestStatus());
}

inline void ResetProgram(const char* file = "t.dl") {
    static bool started = false;
    if (!started) {
        registerBuiltins();
        started = true;
    }
    for (unsigned p = BUILTIN_COUNT; p < ATOM::Predicates.kinds.size(); ++p)
        if (ATOM::Predicates.kinds[p] == PREDICATE_NAMES::PRED_EDB ||
            ATOM::Predicates.kinds[p] == PREDICATE_NAMES::PRED_IDB)
            ATOM::Predicates.kinds[p] = PREDICATE_NAMES::PRED_UNDEF;
    CurrentTestRecords() = std::make_unique<TestRecords>();
    TestStatus().file = file;
    velmor::language::Reader().currentObject = 0;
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
