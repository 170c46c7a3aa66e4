// The interning tables of one run: their single owner.
//
// How it works: the tables that give names, terms, atoms, ground atoms and
// aggregate sets and functions their numbers are the only global state of
// the program model. They are members of one ProgramState, built on first
// use by programState() and never destroyed: the process hands its memory
// back at exit, so no destructor can see a table that was already torn
// down, and exiting after a large run costs nothing. Members are
// constructed in declaration order: the aggregate-set tables, the
// aggregate-function tables, the ground-atom tables, the constants, the
// predicates, then the integer values of the constants. The status
// variables and the timer table (core/options.h) are constant-initialised
// and exist before any of this.
//
// The system's global names of the tables are the static members
// TERM::Constants, ATOM::Predicates, GATOM::h2iTable/i2hTable,
// AGGREGATEFUNCTION::h2i/i2hAggregateSetTable and
// AGGREGATEATOM::h2i/i2hAggregateFunctionTable. They are inline variables,
// so in any file that includes their header they are bound before that
// file's own dynamic initialisers run: a global object elsewhere may use
// them in its constructor. The program read (core/program.h) and the
// ground program (core/ground_program.h) are no part of it: the driver
// owns them and hands them to every stage that reads or changes them.
//
// The database-support engine (`solver`, src/dbeval) is built on its first
// use after this state, and so is destroyed before it.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/aggregate.h"
#include "core/atom.h"
#include "core/atomset.h"
#include "core/conjunction.h"
#include "core/ground_program.h"
#include "core/interpret.h"
#include "core/literal.h"
#include "core/names.h"
#include "core/object.h"
#include "core/options.h"
#include "core/rule.h"
#include "core/term.h"

namespace velmor {

struct ProgramState {
    // Interning tables, in construction order.
    AGGREGATEFUNCTION::SETTABLE aggregateSetH2I{100};
    std::vector<const AGGREGATEFUNCTION::SETTABLE::value_type*> aggregateSetI2H;
    AGGREGATEATOM::FUNCTABLE aggregateFunctionH2I{100};
    std::vector<const AGGREGATEATOM::FUNCTABLE::value_type*> aggregateFunctionI2H;
    GATOM::H2I groundAtomH2I{100};
    std::vector<const GATOM::Entry*> groundAtomI2H;
    CONSTANT_NAMES Constants{0};
    PREDICATE_NAMES Predicates{0};

    // Integer value of every constant by index (filled lazily by
    // TERM::getInt).
    std::vector<int> constantIntValues;
    // Integer value -> constant index of the integers made lately, one
    // slot per value of the same low bits (a miss looks the text up). A
    // slot holds only while no constants were forgotten since it was
    // written: forgetting counts up integerEpoch.
    struct IntegerSlot {
        int value = 0;
        unsigned index = 0;
        unsigned epoch = 0;  // 0: empty
    };
    static constexpr unsigned kIntegerSlots = 4096;
    std::vector<IntegerSlot> integerConstants = std::vector<IntegerSlot>(kIntegerSlots);
    unsigned integerEpoch = 1;

    ProgramState() = default;
    ProgramState(const ProgramState&) = delete;
    ProgramState& operator=(const ProgramState&) = delete;
};

// The one owner, built on first use, never destroyed.
ProgramState& programState();

// Sets GATOMSET::SIZE and GINTERPRET::SIZE to the number of ground atoms and
// freezes the ground-atom tables (done by the driver after grounding).
void freezeGroundAtoms();

}  // namespace velmor
