// Records of the planning front-end: atoms, literals, declarations and
// statements of the action languages K and C, and the one record of the
// state the front-end shares between reading, translation, output and the
// secure checks (PlanningState).
//
// How it works: the plan grammar (plan.y) reads a ".plan" file and hands
// every declaration to processDecl and every statement to processRule.
// They check what can be checked while reading, report through the shared
// error routine (counted in the reading status) and append a KRULE to the state's
// `declarations` or `krules`; a record with a reported error is kept as well, the run stops
// after reading anyway.  Parameters are kept as plain texts: the translation
// (plan_translate.cpp) writes rules of the rule language as text and reads
// them with the main grammar.
//
// Invariants:
//  - `declarations` and `krules` hold their records in reading order;
//  - a name is entered in `actions` or `fluents` once, with the arity of its
//    first declaration plus one (the time stamp);
//  - an empty if-part or after-part is the same as an absent one.
#pragma once

#include <deque>
#include <iosfwd>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/atomset.h"
#include "core/ground_program.h"
#include "core/program.h"
#include "core/read_status.h"
#include "core/interpret.h"
#include "core/rule.h"
#include "frontends/planning/plan_settings.h"

namespace velmor::planning {

// The parameter texts of an action-language atom, in written order.
using KPARAMS = std::vector<std::string>;

struct KATOM {
    bool negative = false;  // strong negation
    std::string name;
    KPARAMS params;  // empty for an atom written without parentheses

    KATOM() = default;
    KATOM(bool neg, std::string n, KPARAMS p = KPARAMS())
        : negative(neg), name(std::move(n)), params(std::move(p)) {}
};

struct KLITERAL {
    bool naf = false;  // default negation
    KATOM atom;

    KLITERAL() = default;
    KLITERAL(bool n, KATOM a) : naf(n), atom(std::move(a)) {}
};

using KLITERALS = std::vector<KLITERAL>;

struct PlanningState;

struct KRULE {
    bool initial = false;      // read in an "initially" section
    bool guess = false;        // the head is chosen (head v -head)
    bool declaration = false;  // from an "actions" or "fluents" section
    bool hasCosts = false;
    std::string costs;            // "cost:level" of a declaration with costs
    std::unique_ptr<KATOM> head;  // null: no head
    KLITERALS ifPart;             // a declaration's requires-part
    KLITERALS afterPart;          // a declaration's where-part

    KRULE() = default;
    KRULE(const KATOM* h, const KLITERALS* ifp, const KLITERALS* after, bool init, bool isGuess,
          bool isDecl, const std::string* costText);
    KRULE(const KRULE& other);
    KRULE& operator=(const KRULE& other);
    KRULE(KRULE&&) = default;
    KRULE& operator=(KRULE&&) = default;

    // Safety completion: appends the typing literals of the declarations.
    void save(const PlanningState& plan);
    // Writes the time-stamped rule of the statement and reads it with the
    // main grammar into the program; ends the run on an error.
    void translate(const PlanningState& plan, Program& program);
};

// Name tables: declared name -> arity (written parameters plus one).
using PLAN_NAMES = std::map<std::string, unsigned>;

// The results of one secure-check method by action set, newest first in
// `order`.
struct PlanCache {
    std::map<GATOMSET, bool> results;
    std::deque<GATOMSET> order;
};

// The whole state of the front-end in one run: the settings, as reading
// completes them, the problem read, the ground data of the search and the
// caches of the secure checks. The driver's pipeline owns it and hands it
// to the reader (planyyparse), to the two hooks and to the callbacks; a
// fresh record is a front-end that has read nothing.
struct PlanningState {
    // The settings of this run (plan_settings.h).
    PlanningSettings settings;

    // The problem read.
    PLAN_NAMES actions;
    PLAN_NAMES fluents;
    std::vector<KRULE> declarations;
    std::vector<KRULE> krules;
    std::unique_ptr<KLITERALS> goal;
    bool init = false;         // inside an "initially" section
    int declType = 0;          // the section being read: 0 actions, 1 fluents
    bool timeAllowed = false;  // inside a declaration's where-part with costs
    bool costsUsed = false;
    bool costLevelsUsed = false;
    int maxActionArity = 0;
    bool execCyclic = false;       // the executability statements form a cycle
    int maxPlanLengthParsed = -1;  // the plan length of the goal query, -1 none

    // Ground data of the search (built after grounding): the ground program
    // the after-grounding hook was handed, read by the secure checks.
    GroundProgram* groundProgram = nullptr;
    std::unique_ptr<GATOMSET> actionGatoms;
    std::unique_ptr<GATOMSET> fluentGatoms;
    std::unique_ptr<GATOMSET> costGatoms;
    std::vector<std::vector<const GRULE*> > causationRules;
    std::vector<std::vector<std::vector<unsigned> > > mutexLists;
    std::set<GATOMSET> collectedPrintedPlans;

    // The secure checks: one cache per method, the checks run and those
    // answered from a cache (the final statistics print the two counts).
    PlanCache caches[2];
    int checkCounter = 0;
    int cacheHits = 0;

    bool isAction(const std::string& name) const { return actions.count(name) != 0; }
    bool isFluent(const std::string& name) const { return fluents.count(name) != 0; }
};

// Text forms (used in messages and in generated rule text).
std::ostream& operator<<(std::ostream& out, const KATOM& atom);
std::ostream& operator<<(std::ostream& out, const KLITERAL& literal);
// A statement as written; its kind of head and its costs are read from
// the declarations of `plan`.
void PrintRule(std::ostream& out, const KRULE& rule, const PlanningState& plan);
void print_list(std::ostream& out, const KLITERALS& literals, const char* separator);
void print_list(std::ostream& out, const KPARAMS& params, const char* separator);

// The reading of one ".plan" file, the grammar's parse parameter beside the
// state: the program and the status it reads into, and its reentrant flex
// scanner (plan_scanner.l; its yyscan_t, made by ReadPlanningFile), whose
// own state is the reading's, so that nothing of a reading outlives it.
struct PlanReading {
    PlanReading(Program& program, ReadStatus& status) : program(program), status(status) {}
    PlanReading(const PlanReading&) = delete;
    PlanReading& operator=(const PlanReading&) = delete;

    Program& program;
    ReadStatus& status;
    void* scanner = nullptr;
};

// The recording operations of the grammar; their messages name the
// status's file and line, and each is counted there.
void processRule(PlanningState& plan, ReadStatus& status, const KATOM* head,
                 const KLITERALS* ifPart, const KLITERALS* afterPart, bool guess);
void processDecl(PlanningState& plan, ReadStatus& status, const KATOM* atom,
                 const KLITERALS* requires, const std::string* costs, const KLITERALS* where);

// The ground atoms "$abs" and "$goal" (their indices, once created).
GATOM AbnormalityAtom();
GATOM GoalAtom();
// "$abs" was decided true while grounding: every trajectory is abnormal.
bool AbnormalityDecided(const INTERPRET* facts);

// The time step of a ground atom: its last argument as a decimal number.
int getLastParamAsInt(const ATOM& atom);

}  // namespace velmor::planning
