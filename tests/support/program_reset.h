// Test support: forget the program of the previous test.
//
// The program lives in process-wide lists and tables, so every test that
// reads program text starts from here.  The first call registers the
// built-ins and the default object; later calls keep the interned names
// and arities (they only grow) but forget predicate kinds, every program
// list, the ground program, the decided atoms and the reader's state.
#pragma once

#include "core/state.h"
#include "language/reader_state.h"

inline void ResetProgram(const char* file = "t.dl")
{
    static bool started = false;
    if (!started) {
        registerBuiltins();
        ObjectIDs.emplace_back(TERM("#defaultobject"), nullptr, &EDB, &IDB, nullptr);
        started = true;
    }
    for (unsigned p = BUILTIN_COUNT; p < ATOM::Predicates.kinds.size(); ++p)
        if (ATOM::Predicates.kinds[p] == PREDICATE_NAMES::PRED_EDB ||
            ATOM::Predicates.kinds[p] == PREDICATE_NAMES::PRED_IDB)
            ATOM::Predicates.kinds[p] = PREDICATE_NAMES::PRED_UNDEF;
    EDB.clear();
    IDB.clear();
    Constraints.clear();
    WConstraints.clear();
    GroundProgram& ground = programState().ground;
    ground.rules.clear();
    ground.constraints.clear();
    ground.weakConstraints.clear();
    ground.violatedWeakConstraints.clear();
    ground.decided.positive.clear();
    ground.decided.undefined.clear();
    delete Query;
    Query = nullptr;
    ObjectIDs.resize(1);
    NegativeAtoms.clear();
    CurrentOID = 0;
    StrictRulesExist = false;
    ProjectionsExist = false;
    IsIDBGround = IsConstraintsGround = IsWConstraintsGround = true;
    MaxInteger = -1;
    MaxIntegerSeen = -1;
    MaxWeakConstraintLevel = 0;
    parser_errors = 0;
    parser_line = 1;
    parser_file = file;
    ParserStateInternal = false;
    velmor::language::ResetStatementState();
}

// Rebuilds the predicate table with the built-ins only, so that a test may
// use one name with different arities.
inline void ForgetPredicateNames()
{
    PREDICATE_NAMES& preds = ATOM::Predicates;
    preds.entries.clear();
    preds.items.clear();
    preds.next = preds.first;
    preds.kinds.clear();
    preds.arities.clear();
    preds.nameHash.clear();
    registerBuiltins();
}
