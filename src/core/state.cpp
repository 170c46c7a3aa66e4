/*
 * Hands out references into one lazily built object, so every accessor reaches the same tables and
 * the first call to one of them constructs them all. TERM::Constants is bound through
 * constantsTable(), so that can happen before main.
 */
#include "core/state.h"

namespace velmor {

ProgramState& programState() {
    // Built on first use and deliberately never destroyed (see state.h).
    static ProgramState* const state = new ProgramState();
    return *state;
}

CONSTANT_NAMES& constantsTable() { return programState().Constants; }
std::vector<int>& constantIntValues() { return programState().constantIntValues; }
PREDICATE_NAMES& predicateTable() { return programState().Predicates; }
GATOM::H2I& groundAtomH2I() { return programState().groundAtomH2I; }
std::vector<const GATOM::Entry*>& groundAtomI2H() { return programState().groundAtomI2H; }
AGGREGATEFUNCTION::SETTABLE& aggregateSetH2I() { return programState().aggregateSetH2I; }
std::vector<const AGGREGATEFUNCTION::SETTABLE::value_type*>& aggregateSetI2H() {
    return programState().aggregateSetI2H;
}
AGGREGATEATOM::FUNCTABLE& aggregateFunctionH2I() { return programState().aggregateFunctionH2I; }
std::vector<const AGGREGATEATOM::FUNCTABLE::value_type*>& aggregateFunctionI2H() {
    return programState().aggregateFunctionI2H;
}

void freezeGroundAtoms() {
    GATOM::frozen = true;
    // The sizes are a snapshot: ground atoms added to the table afterwards would not be counted in
    // either of them.
    GATOMSET::SIZE = static_cast<unsigned>(GATOM::h2iTable.size());
    GINTERPRET::SIZE = GATOMSET::SIZE;
}

}  // namespace velmor
