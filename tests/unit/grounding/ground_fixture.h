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

inline void ResetProgram() {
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
    GroundIDB.clear();
    GroundConstraints.clear();
    GroundWConstraints.clear();
    ViolatedWConstraints.clear();
    I.positive.clear();
    I.undefined.clear();
    delete Query;
    Query = nullptr;
    ObjectIDs.resize(1);
    NegativeAtoms.clear();
    IsIDBGround = IsConstraintsGround = IsWConstraintsGround = true;
    MaxInteger = -1;
    MaxIntegerSeen = -1;
    MaxWeakConstraintLevel = 0;
    OptionGroundingReorder = 2;
    OptionGroundingSemiNaive = true;
    parser_errors = 0;
    parser_line = 1;
    parser_file = "t.dl";
    ParserStateInternal = false;
    velmor::language::ResetStatementState();
}

inline void ReadProgram(const std::string &text) {
    ResetProgram();
    ParseString(text);
    ASSERT_EQ(parser_errors, 0) << text;
}

// Grounds the program read last; returns Ground's result.
inline bool GroundProgram(bool instantiate = false, GROUNDING **keep = nullptr) {
    NONGROUND_DEPGRAPH graph(IDB, std::vector<TCONSTRAINT<TLITERAL<ATOM>>>(), 65537);
    GROUNDING g(&graph, instantiate);
    g.init();
    return g.Ground();
}

template <class V>
std::string Lines(const V &items) {
    std::ostringstream out;
    for (const auto &x : items) out << x << "\n";
    return out.str();
}

// The atoms of one part of I, in set order, joined by blanks.
inline std::string Atoms(const VATOMSET &set) {
    std::ostringstream out;
    bool first = true;
    for (const ATOMSET &s : set)
        for (const ATOM &a : s) {
            if (!first) out << " ";
            out << a;
            first = false;
        }
    return out.str();
}
