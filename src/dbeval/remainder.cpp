// The unsolved remainder: statements of unsolved rules, reading the ground
// rules back, printing them.
#include "dbeval/remainder.h"

#include "core/state.h"
#include "dbeval/solver.h"

namespace remainder {

// EDB tables are searched first, so a predicate in both maps gets its EDB table; one in neither
// gives null. The pointer leads into the map held by ad and is good only while that entry exists.
const Table *mappingOf(const std::string &predicate) {
    auto e = ad->EDBTables.find(predicate);
    if (e != ad->EDBTables.end())
        return &e->second;
    auto i = ad->IDBTables.find(predicate);
    return i != ad->IDBTables.end() ? &i->second : nullptr;
}

// Table and column play no part: the term is built from the text alone.
TERM termOfColumn(const Table *, unsigned, const char *value) { return TERM(value); }

}  // namespace remainder

void Solver::makeUnsolvedRule(const Rule &, StmSQL *, unsigned, unsigned, unsigned, bool, bool, int, bool) {}
void Solver::makeGRule(const Rule &, const ATOM &, unsigned, bool) {}
TLITERAL<ATOM> Solver::makeUPred(const ATOM &atom, bool negative) { return TLITERAL<ATOM>(negative, atom); }
void Solver::cleanGRules() {}
Solver::PredicateSet Solver::addGRulesToGroundIDB() { return {}; }
void Solver::addSolvedToGroundIDB(const PredicateSet &) {}
// The mapping may be null for an unmapped predicate; termOfColumn does not read it, so no check is
// needed here.
TERM Solver::getTerm(const std::string &predicate, int position, const char *value) {
    return remainder::termOfColumn(remainder::mappingOf(predicate), static_cast<unsigned>(position), value);
}
void Solver::printGProgram() {}
