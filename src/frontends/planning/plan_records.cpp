/*
 * Turns what the plan grammar has read into records, and turns records back into text. processDecl
 * fills the name tables and processRule checks heads against them, so a fluent has to be declared
 * before a statement causes it. Both append a KRULE even when they have reported an error. The
 * stream operators and print_list serve messages as well as generated rule text, and the ground
 * helpers at the end supply the atoms and time steps the secure check works with.
 */
#include "frontends/planning/plan_records.h"

#include <cctype>
#include <cstdlib>
#include <ostream>

#include "core/options.h"
#include "core/state.h"
#include "language/parser.h"
#include "language/reader_state.h"

namespace velmor::planning {

// ---------------------------------------------------------------------------
// Records.

KRULE::KRULE(const KATOM* h, const KLITERALS* ifp, const KLITERALS* after, bool init, bool isGuess,
             bool isDecl, const std::string* costText)
    : initial(init), guess(isGuess), declaration(isDecl), hasCosts(costText != nullptr) {
    if (h != nullptr)
        head = std::make_unique<KATOM>(*h);
    if (ifp != nullptr)
        ifPart = *ifp;
    if (after != nullptr)
        afterPart = *after;
    if (costText != nullptr)
        costs = *costText;
}

// The head is held by a unique_ptr, so it is cloned here; two records never share one head atom.
KRULE::KRULE(const KRULE& o)
    : initial(o.initial),
      guess(o.guess),
      declaration(o.declaration),
      hasCosts(o.hasCosts),
      costs(o.costs),
      head(o.head ? std::make_unique<KATOM>(*o.head) : nullptr),
      ifPart(o.ifPart),
      afterPart(o.afterPart) {}

KRULE& KRULE::operator=(const KRULE& o) {
    if (this != &o) {
        // The copy is complete before anything is moved, so a failed allocation while copying
        // leaves this record unchanged.
        KRULE copy(o);
        *this = std::move(copy);
    }
    return *this;
}

// ---------------------------------------------------------------------------
// Text forms.

void print_list(std::ostream& out, const KPARAMS& params, const char* separator) {
    for (std::size_t i = 0; i < params.size(); ++i) {
        if (i != 0)
            out << separator;
        out << params[i];
    }
}

void print_list(std::ostream& out, const KLITERALS& literals, const char* separator) {
    for (std::size_t i = 0; i < literals.size(); ++i) {
        if (i != 0)
            out << separator;
        out << literals[i];
    }
}

std::ostream& operator<<(std::ostream& out, const KATOM& atom) {
    if (atom.negative)
        out << '-';
    out << atom.name;
    // No parentheses without parameters: p prints as p, and once translate has appended the time
    // "0" it prints as p(0).
    if (!atom.params.empty()) {
        out << '(';
        print_list(out, atom.params, ",");
        out << ')';
    }
    return out;
}

std::ostream& operator<<(std::ostream& out, const KLITERAL& literal) {
    if (literal.naf)
        out << "not ";
    return out << literal.atom;
}

void PrintRule(std::ostream& out, const KRULE& rule, const PlanningState& plan) {
    if (rule.head) {
        const bool fluent = plan.isFluent(rule.head->name);
        // processDecl records declarations with guess set as well, so this test has to come first;
        // otherwise they would print as "total" or "executable".
        if (rule.declaration)
            out << (fluent ? "fluents: " : "actions: ");
        else if (rule.guess)
            out << (fluent ? "total " : "executable ");
        else
            out << "caused ";
        out << *rule.head;
    } else {
        out << "caused false";
    }
    if (!rule.ifPart.empty()) {
        out << (rule.declaration ? " requires " : " if ");
        print_list(out, rule.ifPart, ",");
    }
    if (rule.declaration && rule.hasCosts) {
        out << " costs ";
        // Without levels only the part before the colon is shown, so "3:2" prints as 3. Text
        // without a colon prints whole, because find then returns npos.
        if (plan.costLevelsUsed)
            out << rule.costs;
        else
            out << rule.costs.substr(0, rule.costs.find(':'));
    }
    if (!rule.afterPart.empty()) {
        out << (rule.declaration ? " where " : " after ");
        print_list(out, rule.afterPart, ",");
    }
    out << '.';
}

// ---------------------------------------------------------------------------
// Recording.

namespace {

void Report(ReadStatus& status, const char* message) {
    velmor::language::ReportReadError(&status, message);
    ++status.errors;
}

}  // namespace

void processRule(PlanningState& plan, ReadStatus& status, const KATOM* head,
                 const KLITERALS* ifPart, const KLITERALS* afterPart, bool guess) {
    const bool hasIf = ifPart != nullptr && !ifPart->empty();
    const bool hasAfter = afterPart != nullptr && !afterPart->empty();
    if (head == nullptr && !hasIf && !hasAfter)
        Report(status, "Empty rules not allowed");
    if (plan.init && hasAfter)
        Report(status, "No dynamic rules allowed in initial section");
    // Guessed heads are exempt because they may be actions, which PrintRule shows as "executable".
    if (head != nullptr && !guess && !plan.isFluent(head->name))
        Report(status, "Only fluents can be caused");
    plan.krules.emplace_back(head, ifPart, afterPart, plan.init, guess, false, nullptr);
    LocalVariables.reset();
}

void processDecl(PlanningState& plan, ReadStatus& status, const KATOM* atom,
                 const KLITERALS* requires, const std::string* costs, const KLITERALS* where) {
    if (costs != nullptr && plan.declType == 1)
        Report(status, "Costs not allowed for fluents");
    for (const std::string& p : atom->params)
        if (p.empty() || !std::isupper(static_cast<unsigned char>(p[0])))
            Report(status, "Only variables allowed in action/fluent declaration");
    // Has to run before the name is entered below, or every declaration would clash with itself.
    if (plan.isFluent(atom->name) || plan.isAction(atom->name))
        Report(status, "Action/Fluent name already in use");
    // The extra one is the time stamp: move(X,Y) is entered with 3, while maxActionArity counts
    // only the 2 written parameters.
    const unsigned arity = static_cast<unsigned>(atom->params.size()) + 1;
    if (plan.declType == 0) {
        plan.actions.emplace(atom->name, arity);
        if (static_cast<int>(atom->params.size()) > plan.maxActionArity)
            plan.maxActionArity = static_cast<int>(atom->params.size());
    } else {
        plan.fluents.emplace(atom->name, arity);
    }
    plan.declarations.emplace_back(atom, requires, where, false, true, true, costs);
    LocalVariables.reset();
}

// ---------------------------------------------------------------------------
// Ground helpers.

namespace {

GATOM PropositionalGroundAtom(const char* name) {
    ATOM atom(name, nullptr, PREDICATE_NAMES::PRED_IDB);
    // Looks for an existing atom first, so repeated calls yield the same index.
    std::pair<GATOM, bool> found = GATOM::find(atom);
    if (found.second)
        return found.first;
    return GATOM(atom);
}

}  // namespace

GATOM AbnormalityAtom() { return PropositionalGroundAtom("$abs"); }
GATOM GoalAtom() { return PropositionalGroundAtom("$goal"); }

// False also when there are no facts or when no predicate "$abs" has been registered yet.
bool AbnormalityDecided(const INTERPRET* facts) {
    if (facts == nullptr)
        return false;
    std::pair<unsigned, bool> pred = ATOM::Predicates.find("$abs");
    if (!pred.second)
        return false;
    return !facts->positive.getSet(pred.first).empty();
}

// For on(a,b,3) the result is 3. An atom without parameters, a non-ground last argument and text
// that does not start with a number all give 0, which callers cannot tell from time step 0.
int getLastParamAsInt(const ATOM& atom) {
    const std::vector<TERM>* params = atom.getParams();
    if (params == nullptr || params->empty())
        return 0;
    const TERM& last = params->back();
    if (!last.isGround())
        return 0;
    return std::atoi(last.getText());
}

}  // namespace velmor::planning
