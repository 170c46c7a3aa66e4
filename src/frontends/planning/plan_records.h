// Records of the planning front-end: atoms, literals, declarations and
// statements of the action languages K and C, and the state the front-end
// shares between reading, translation, output and the secure checks.
//
// How it works: the plan grammar (plan.y) reads a ".plan" file and hands
// every declaration to processDecl and every statement to processRule.
// They check what can be checked while reading, report through yyerror
// (counted in the reading status) and append a KRULE to `declarations` or
// `krules`; a record with a reported error is kept as well, the run stops
// after reading anyway.  Parameters are kept as plain texts: the translation
// (plan_translate.cpp) writes rules of the rule language as text and reads
// them with the main grammar.
//
// Invariants:
//  - `declarations` and `krules` hold their records in reading order;
//  - a name is entered in `actions` or `fluents` once, with the arity of its
//    first declaration plus one (the time stamp);
//  - an empty if-part or after-part is the same as an absent one.
#ifndef VELMOR_FRONTENDS_PLANNING_PLAN_RECORDS_H
#define VELMOR_FRONTENDS_PLANNING_PLAN_RECORDS_H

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
#include "core/interpret.h"
#include "core/rule.h"
#include "frontends/planning/plan_settings.h"

namespace velmor::planning {

// The parameter texts of an action-language atom, in written order.
using KPARAMS = std::vector<std::string>;

struct KATOM {
    bool negative = false;  // strong negation
    std::string name;
    KPARAMS params;         // empty for an atom written without parentheses

    KATOM() = default;
    KATOM(bool neg, std::string n, KPARAMS p = KPARAMS()) : negative(neg), name(std::move(n)), params(std::move(p)) {}
};

struct KLITERAL {
    bool naf = false;  // default negation
    KATOM atom;

    KLITERAL() = default;
    KLITERAL(bool n, KATOM a) : naf(n), atom(std::move(a)) {}
};

using KLITERALS = std::vector<KLITERAL>;

struct KRULE {
    bool initial = false;      // read in an "initially" section
    bool guess = false;        // the head is chosen (head v -head)
    bool declaration = false;  // from an "actions" or "fluents" section
    bool hasCosts = false;
    std::string costs;         // "cost:level" of a declaration with costs
    std::unique_ptr<KATOM> head;  // null: no head
    KLITERALS ifPart;          // a declaration's requires-part
    KLITERALS afterPart;       // a declaration's where-part

    KRULE() = default;
    KRULE(const KATOM* h, const KLITERALS* ifp, const KLITERALS* after, bool init, bool isGuess, bool isDecl,
          const std::string* costText);
    KRULE(const KRULE& other);
    KRULE& operator=(const KRULE& other);
    KRULE(KRULE&&) = default;
    KRULE& operator=(KRULE&&) = default;

    // Safety completion: appends the typing literals of the declarations.
    void save();
    // Writes the time-stamped rule of the statement and reads it with the
    // main grammar into the program; ends the run on an error.
    void translate(Program& program);
};

// Text forms (used in messages and in generated rule text).
std::ostream& operator<<(std::ostream& out, const KATOM& atom);
std::ostream& operator<<(std::ostream& out, const KLITERAL& literal);
std::ostream& operator<<(std::ostream& out, const KRULE& rule);
void print_list(std::ostream& out, const KLITERALS& literals, const char* separator);
void print_list(std::ostream& out, const KPARAMS& params, const char* separator);

// The recording operations of the grammar.
void processRule(const KATOM* head, const KLITERALS* ifPart, const KLITERALS* afterPart, bool guess);
void processDecl(const KATOM* atom, const KLITERALS* requires, const std::string* costs, const KLITERALS* where);

// Name tables: declared name -> arity (written parameters plus one).
using PLAN_NAMES = std::map<std::string, unsigned>;
extern PLAN_NAMES actions;
extern PLAN_NAMES fluents;
inline bool isAction(const std::string& name) { return actions.count(name) != 0; }
inline bool isFluent(const std::string& name) { return fluents.count(name) != 0; }

extern std::vector<KRULE> declarations;
extern std::vector<KRULE> krules;

// The settings of this run (plan_settings.h), completed by reading.
extern PlanningSettings planSettings;

extern std::unique_ptr<KLITERALS> Goal;
extern bool init;
extern int declType;
extern bool timeAllowed;
extern bool costsUsed;
extern bool costLevelsUsed;
extern int maxActionArity;
extern bool execCyclic;
extern int maxPlanLengthParsed;

// Ground data of the search (built after grounding): the ground program
// the after-grounding hook was handed, read by the secure checks.
extern GroundProgram* groundProgram;
extern std::unique_ptr<GATOMSET> actionGatoms;
extern std::unique_ptr<GATOMSET> fluentGatoms;
extern std::unique_ptr<GATOMSET> costGatoms;
extern std::vector<std::vector<const GRULE*> > causationRules;
extern std::vector<std::vector<std::vector<unsigned> > > mutexLists;
extern std::set<GATOMSET> collectedPrintedPlans;

// The ground atoms "$abs" and "$goal" (their indices, once created).
GATOM AbnormalityAtom();
GATOM GoalAtom();
// "$abs" was decided true while grounding: every trajectory is abnormal.
bool AbnormalityDecided(const INTERPRET* facts);

// The time step of a ground atom: its last argument as a decimal number.
int getLastParamAsInt(const ATOM& atom);

// Puts every record and global of the front-end back to its start (tests).
void ResetPlanningState();

}  // namespace velmor::planning

#endif
