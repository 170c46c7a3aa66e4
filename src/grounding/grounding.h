// The component-wise grounder.
//
// How it works: GROUNDING walks the components of the non-ground dependency
// graph in evaluation order. For each component it instantiates the exit
// rules once, then the recursive rules by semi-naive iteration over two
// alternating delta interpretations (deltaA, deltaB): iteration k reads the
// delta of iteration k-1 and writes its own, and the read delta enters I when
// the iteration ends. Each body is instantiated by a backtracking nested-loop
// join in the order chosen by OrderedBody (ordered_body.h), one cursor
// (`cell`) per positive or aggregate literal; every complete substitution
// goes to an emitter that derives a true atom, emits a residual ground rule
// with its undecided body literals, or emits a ground constraint or weak
// constraint. After all components the residual rules are simplified against
// I once, then the constraints and weak constraints are instantiated.
//
// Matching never scans all atoms of a predicate when arguments are bound: a
// bound prefix of the arguments is a sub-range of the ordered atom set, and
// any other bound argument is looked up in a per-argument index (index.h)
// that yields the atoms in the same order the set would. The true atoms of
// I and of the deltas are held flat (true_atoms.h): sorted pointer vectors
// over stable arenas, each round's atoms appended as one sorted batch and
// merged only when the order is read; membership is one probe of an exact
// table (a bitmap over the arguments' constants, or a hash table). Atoms derived true in an iteration are buffered and enter the
// write delta sorted (pending.h). I.positive, the ordered sets the rest of
// the system reads, is filled once when grounding ends. None of this changes
// an observable order.
//
// Ground atoms are interned when a residual rule, constraint, weak
// constraint or aggregate set needs them; an atom derived true (a fact) is
// not interned, so the ground-atom table holds only atoms the search can
// meet.
//
// Use (the driver):
//     GROUNDING g(&graph, GroundingInput{rules, constraints, weakConstraints, facts, maxInteger},
//                 groundProgram, grounderSettings);
//     g.init();
//     bool ok = g.Ground();
// After false: `status` is 1 when a constraint is always violated (no answer
// set, exit code 0) and userError() tells that grounding stopped on an error
// in the program (an aggregate over its own component, an assignment over
// undefined atoms): the run must end with exit code 1, also with -instantiate
// after the ground program has been printed.
//
// Invariants: the 60 substitution slots are unbound (null terms) whenever no
// body is being instantiated; I is only changed by UpdateI and
// SimplifyGroundIDB; within one iteration neither I nor the read delta
// changes, so cursors over them stay valid.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "analysis/depgraph.h"
#include "core/atomset.h"
#include "core/rule.h"
#include "core/state.h"
#include "core/term.h"
#include "core/timer.h"
#include "grounding/arith.h"
#include "grounding/atom_hash.h"
#include "grounding/atom_index.h"
#include "grounding/index.h"
#include "grounding/ordered_body.h"
#include "grounding/pending.h"
#include "grounding/settings.h"
#include "grounding/true_atoms.h"

namespace velmor::grounding {

using analysis::NONGROUND_DEPGRAPH;

// The cursor of one body literal during the join.
struct cell {
    // One range of candidate atoms: a sub-range of an ordered atom set, or a
    // list of atoms from an argument index.
    struct Source {
        bool list = false;
        ATOMSET::const_iterator it, end;  // a set range, or (list) pointers in order
        const ATOM* const* pit = nullptr;
        const ATOM* const* pend = nullptr;
        bool done() const { return list ? pit == pend : it == end; }
        const ATOM& get() const { return list ? **pit : *it; }
        void advance() {
            if (list)
                ++pit;
            else
                ++it;
        }
    };

    std::vector<unsigned char> bindsVariable;  // per argument: this literal binds it
    PREDICATE_NAMES::TYPE kind = PREDICATE_NAMES::PRED_UNDEF;
    Source sources[4];  // I true (or EDB), I undefined, delta true, delta undefined
    bool sourceTrue[4] = {false, false, false, false};  // atoms of this source are true
    unsigned sourceCount = 0;
    unsigned current = 0;
    Range range = RANGE_OLD;
    // built-ins
    int firstCounter = 0;
    int secondCounter = 0;
    arith::ArithEnumerator arith;
    // aggregates: this instance bound the assigned variable
    bool assigned = false;
    // the atom matched last and whether it came from a true range
    const ATOM* lastAtom = nullptr;
    bool lastTrue = false;

    bool atEnd() const { return current >= sourceCount; }
    const ATOM& getSubstAtom() const { return sources[current].get(); }
    bool currentIsTrue() const { return sourceTrue[current]; }
    void goToNextSubstAtom() {
        sources[current].advance();
        skipEmpty();
    }
    void skipEmpty() {
        while (current < sourceCount && sources[current].done())
            ++current;
    }
};

// The program the grounder reads: the rules, constraints and weak
// constraints after rewriting, the facts, and the program's integer bound
// (Program::maxInteger, -1 when none was given).
struct GroundingInput {
    std::vector<RULE>& rules;
    std::vector<CONSTRAINT>& constraints;
    std::vector<WEAKCONSTRAINT>& weakConstraints;
    const VATOMSET& facts;
    int maxInteger;
};

class GROUNDING {
public:
    // What this grounder reads and fills, bound by the constructor to the
    // parts of the program and the ground program it is handed, so the
    // grounding code reads as the lists it works on; `decided` is the
    // interpretation I of the notes above, the ground program's.
    std::vector<RULE>& rules;
    std::vector<CONSTRAINT>& constraints;
    std::vector<WEAKCONSTRAINT>& weakConstraints;
    const VATOMSET& facts;
    GRULES& groundRules;
    GCONSTRAINTS& groundConstraints;
    GWEAKCONSTRAINTS& groundWeakConstraints;
    GWEAKCONSTRAINTS& violatedWeakConstraints;
    INTERPRET& decided;
    unsigned& maxWeakConstraintLevel;

    static constexpr unsigned SLOTS = 60;
    static constexpr unsigned NO_COMPONENT_GIVEN = 4294967295u;

    TERM substitution[SLOTS];
    std::vector<bool> allTrue;
    std::unique_ptr<bool[]> solved;  // by predicate: its component is grounded
    // The selectivity statistics of the body ordering: made by init over
    // the facts and the decided atoms, released by cleanMemory.
    std::unique_ptr<DBDICTIONARY> dictionary;
    std::vector<unsigned> atomCount;
    INTERPRET deltaA, deltaB;
    std::vector<unsigned> deltaCountA, deltaCountB;
    const NONGROUND_DEPGRAPH* graph = nullptr;
    const GrounderSettings settings;
    const int maxInteger;  // the program's integer bound, -1 none
    int status = 0;
    // What Ground() spent simplifying the ground rules by the atoms found
    // true and grounding the constraints (-stats++ reports both).
    TIMER simplificationTime, constraintsTime;

    // Grounds `input` over `g` (the predicate graph of its rules) into `output`.
    GROUNDING(const NONGROUND_DEPGRAPH* g, GroundingInput input, GroundProgram& output,
              const GrounderSettings& grounderSettings)
        : rules(input.rules),
          constraints(input.constraints),
          weakConstraints(input.weakConstraints),
          facts(input.facts),
          groundRules(output.rules),
          groundConstraints(output.constraints),
          groundWeakConstraints(output.weakConstraints),
          violatedWeakConstraints(output.violatedWeakConstraints),
          decided(output.decided),
          maxWeakConstraintLevel(output.maxWeakConstraintLevel),
          graph(g),
          settings(grounderSettings),
          maxInteger(input.maxInteger) {}
    GROUNDING(const GROUNDING&) = delete;
    GROUNDING& operator=(const GROUNDING&) = delete;

    void init();
    bool Ground();
    void cleanMemory();

    // Grounding stopped on an error of the program (exit code 1).
    bool userError() const { return errorStop; }

    // Parts of the grounder, public for the tests.
    bool hasUnstratifiedAggregates(const RULE& rule, unsigned component) const;
    bool isAlreadyInstantiated(const RULE& rule, unsigned& component) const;
    bool ignoreConstraint(const CONSTRAINT& constraint) const;
    bool findSingleDefinition(const PROGRAM& program, const ATOM& atom, const RULE*& out) const;
    void UpdateI(INTERPRET& delta, std::vector<unsigned>& counts);
    void SimplifyGroundIDB();

private:
    enum class ItemKind { RULE, CONSTRAINT, WEAKCONSTRAINT };
    struct Context {
        ItemKind kind;
        bool exit;
        void* item;
        const CONJUNCTION* body;
        bool* changed;
        INTERPRET* readDelta;
        INTERPRET* writeDelta;
        std::vector<unsigned>* writeCounts;
        unsigned component;
        // No instance of this rule can find its head true already (see
        // headsAreNew): the duplicate check is skipped.
        bool freshHeads = false;
    };

    void InstantiateRule(RULE& rule, bool exit, bool& changed, INTERPRET& readDelta,
                         INTERPRET& writeDelta, std::vector<unsigned>& readCounts,
                         std::vector<unsigned>& writeCounts, unsigned iteration,
                         unsigned component);
    void InstantiateBody(OrderedBody& body, Context& ctx);
    template <class ITEM>
    bool failedInstantiation(const ITEM& item);

    // cursors
    void makeCell(cell& c, const ATOM& atom, Range range, const INTERPRET* readDelta,
                  unsigned depth);
    template <class STORE>
    void addSources(cell& c, const ATOM& atom, STORE& set, bool isTrue, unsigned depth);
    bool Match(const ATOM& atom, cell& c);
    bool MatchBuiltin(const ATOM& atom, cell& c);
    bool matchComparison(const ATOM& atom, cell& c);
    void Restore(LITERAL& lit, cell& c, unsigned bodyIndex);
    bool negativeLiteralIsFalse(const LITERAL& lit, const INTERPRET* delta);

    // aggregates
    bool MatchAggregate(LITERAL& lit, cell& c, unsigned bodyIndex);
    bool checkViolatedAggregate(const LITERAL& lit, cell& c, unsigned bodyIndex);
    void RestoreAggregate(LITERAL& lit, cell& c, unsigned bodyIndex);
    bool aggregateIsAssignment(const AGGREGATEATOM& ag) const;
    void aggregateRange(const AGGREGATEATOM& ag, int64_t& lo, int64_t& hi) const;

    // emission
    void emit(Context& ctx);
    void AddToGroundIDB(Context& ctx);
    void AddToGroundCONSTRAINTS(Context& ctx);
    void AddToGroundWEAKCONSTRAINTS(Context& ctx);
    void fillGConjunction(GCONJUNCTION& out, const CONJUNCTION& body, const INTERPRET* delta);
    bool trueHead(const RULE& rule, const INTERPRET* readDelta, const INTERPRET* writeDelta);
    bool headsAreNew(const RULE& rule, bool exit) const;
    bool isMagic(const RULE& rule) const;
    void makeTrue(const ATOM& atom, Context& ctx);
    void addToDelta(VATOMSET& set, const ATOM& atom);

    // scratch atoms: `ground` fills one with an atom under the substitution
    const ATOM& ground(const ATOM& atom, ATOM& scratch) const;
    static bool inSet(const VATOMSET& set, const ATOM& atom) {
        return set.getSet(atom.pred).count(atom) != 0;
    }
    bool inTrueI(const ATOM& atom);

    void prepareSets(INTERPRET& interp);
    bool groundComponents();
    // Instantiates the exit rules (exit) or the recursive rules of one
    // component once; false when grounding must stop.
    bool instantiateRules(const PROGRAM& prog, bool exit, unsigned component, bool& changed,
                          INTERPRET& readDelta, INTERPRET& writeDelta,
                          std::vector<unsigned>& readCounts, std::vector<unsigned>& writeCounts,
                          unsigned iteration);
    void publishTrueAtoms();
    void checkListBuiltins();
    [[noreturn]] void listBuiltinError(const ATOM& atom);

    void stopOnError();
    bool errorStop = false;
    IndexRegistry indexes;
    std::vector<cell> cells;                 // cursor stack, reused
    cell aggCell;                            // cursor of an aggregate's inner literal
    std::vector<ATOM> keyLow, keyHigh;       // range keys per join depth
    ATOM scratchA, scratchB;                 // membership tests
    std::vector<unsigned char> aggAssigned;  // by body index: assignment made by this instance
    std::vector<unsigned char> matchedTrue;  // by body index: matched to an atom of a true range
    // By body index: the aggregate cannot be evaluated under this instance
    // (a Refusal). The join goes on with the aggregate counted as possibly
    // true and, for an assignment, its variable left open; an instance
    // that reaches the emitter with a refusal ends the run (reportRefusal).
    // A rule whose other literals never hold together is thus never
    // refused, whatever the body order.
    // OPEN_GUARD: a guard is a variable that a refused assignment left
    // open; the aggregate is counted as possibly true, the other refusal
    // is the one reported.
    enum Refusal : unsigned char {
        NO_REFUSAL,
        NON_INTEGER_ELEMENT,
        UNDECIDED_ASSIGNMENT,
        OPEN_GUARD
    };
    std::vector<unsigned char> aggRefused;
    bool refusalPending() const;
    bool isOpen(const TERM& t) const;
    bool reportRefusal(const CONJUNCTION& body);
    // The true atoms of I and of the two deltas while grounding runs (the
    // `positive` parts of I, deltaA and deltaB stay empty until the end,
    // when I's true atoms move into I.positive).
    TrueAtoms trueI, trueA, trueB;
    TrueAtoms& trueOf(const INTERPRET* d) { return d == &deltaA ? trueA : trueB; }
    PendingAtoms pendingA, pendingB;  // atoms derived true, not yet in deltaA / deltaB
    PendingAtoms& pendingOf(const INTERPRET* d) { return d == &deltaA ? pendingA : pendingB; }
    void flushDelta(INTERPRET& d) { pendingOf(&d).flush(trueOf(&d)); }
    bool inDeltaTrue(const INTERPRET* d, const ATOM& atom) {
        return trueOf(d).contains(atom, AtomHash(atom));
    }
    void clearDelta(INTERPRET& d);
    // The rule being instantiated (null for constraints), for messages.
    const RULE* currentRule = nullptr;
    // A sum or product above the integer bound was reported (once).
    bool warnedAboveMaxint = false;
    void warnAboveMaxint(unsigned pred, int64_t a, int64_t b);
};

// The propositional grounder for variable-free programs: translates every
// rule, constraint and weak constraint once, deciding only the literals over
// EDB predicates. False when a constraint is always violated.
bool GroundPropositionalInput(const std::vector<RULE>& rules,
                              const std::vector<CONSTRAINT>& constraints,
                              const std::vector<WEAKCONSTRAINT>& wconstraints, const VATOMSET& edb,
                              GroundProgram& ground, const GrounderSettings& settings);

// Translates one body: false when an EDB literal is false.
bool transformConjunction(const CONJUNCTION& body, const VATOMSET& edb, GCONJUNCTION& out);

}  // namespace velmor::grounding
