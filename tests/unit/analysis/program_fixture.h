// Shared helpers of the analysis tests: read program text into the global
// program (forgetting the previous test's program) and print program parts.
#pragma once

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "core/print.h"
#include "core/state.h"
#include "language/parser.h"
#include "language/reader_state.h"

inline void ResetProgram()
{
    static bool started = false;
    if (!started) {
        registerBuiltins();
        ObjectIDs.emplace_back(TERM("#defaultobject"), nullptr, &EDB, &IDB, nullptr);
        started = true;
    }
    // Predicate kinds are forgotten between tests; names and arities stay.
    for (unsigned p = BUILTIN_COUNT; p < ATOM::Predicates.kinds.size(); ++p)
        if (ATOM::Predicates.kinds[p] == PREDICATE_NAMES::PRED_EDB ||
            ATOM::Predicates.kinds[p] == PREDICATE_NAMES::PRED_IDB)
            ATOM::Predicates.kinds[p] = PREDICATE_NAMES::PRED_UNDEF;
    EDB.clear();
    IDB.clear();
    Constraints.clear();
    WConstraints.clear();
    delete Query;
    Query = nullptr;
    ObjectIDs.resize(1);
    NegativeAtoms.clear();
    CurrentOID = 0;
    StrictRulesExist = false;
    ProjectionsExist = false;
    IsIDBGround = IsConstraintsGround = IsWConstraintsGround = true;
    parser_errors = 0;
    parser_line = 1;
    parser_file = "t.dl";
    ParserStateInternal = false;
    velmor::language::ResetStatementState();
}

// Reads `text` as a fresh program; fails the test on reader errors.
inline void ReadProgram(const std::string& text)
{
    ResetProgram();
    ParseString(text);
    ASSERT_EQ(parser_errors, 0) << text;
}

template <class V>
std::string Lines(const V& items)
{
    std::ostringstream out;
    for (const auto& x : items)
        out << x << "\n";
    return out.str();
}

inline std::string Rules() { return Lines(IDB); }
inline std::string ConstraintLines() { return Lines(Constraints); }
