// Building the planning program after parsing.
//
// How it works: when the hook runs, the program it is handed holds only the
// background knowledge and the records hold the planning problem.  The hook
// checks the background knowledge against the declarations, writes the
// cost weak constraints, turns cyclic executability into "$exec_" rules,
// translates every statement, bounds the number of actions per step, fixes
// the plan length, adds the time facts and builds the goal rule and the
// goal constraint.  Every error ends the run with exit code 1.
#include "frontends/planning/plan.h"

#include <cctype>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <set>
#include <sstream>

#include "analysis/depgraph.h"
#include "core/end_of_run.h"
#include "core/internal_error.h"
#include "core/options.h"
#include "core/print.h"
#include "frontends/planning/plan_records.h"
#include "frontends/planning/plan_translate.h"
#include "language/build.h"
#include "language/parser.h"
#include "language/reader_state.h"
#include "language/safety.h"

namespace velmor::planning {

using analysis::NONGROUND_DEPGRAPH;
using language::isSafe;
using language::newNegativeATOM;
using language::newTERM;
using language::parseStringStream;

namespace {

[[noreturn]] void Fail(const char* message) {
    std::cerr << message << std::endl;
    // StopRun must not return, because the attribute on this function promises callers that
    // nothing after a call to it runs.
    StopRun(1);
}

// Serves as the test for a variable, so "T$1" counts as one too. Empty text gives false before
// text[0] is read, and the cast keeps isupper defined for characters with a negative char value.
bool IsUpper(const std::string& text) {
    return !text.empty() && std::isupper(static_cast<unsigned char>(text[0])) != 0;
}

// Has to run before TranslateCosts, which parses weak constraints into this same program; the
// first test would then reject the front-end's own output.
void CheckBackgroundKnowledge(const PlanningState& plan, const Program& program) {
    if (!program.weakConstraints.empty())
        Fail("Background knowledge must not contain weak constraints.");
    for (const CONSTRAINT& c : program.constraints)
        for (const LITERAL& l : c)
            if (l.atom.isAggregate())
                Fail("Background knowledge must not contain aggregates.");
    for (const RULE& r : program.rules)
        if (r.body != nullptr)
            for (const LITERAL& l : *r.body)
                if (l.atom.isAggregate())
                    Fail("Background knowledge must not contain aggregates.");
    if (!program.rules.empty()) {
        CONSTRAINTS none;
        NONGROUND_DEPGRAPH graph(program.rules, none, 17);
        for (unsigned c = 0; c < graph.getNumberOfComponents(); ++c) {
            // One offending component is enough. The finding is only a warning, so the run goes
            // on, and the break keeps it from being printed once per component.
            if (!graph.isStratified(c) || graph.isDisjunctive(c)) {
                std::cerr
                    << "Warning: Background knowledge is either unstratified or includes disjunction."
                    << std::endl;
                break;
            }
        }
    }
    // Each name is looked up plain and with a leading "-", so a background predicate that occurs
    // only in strongly negated form still clashes with a fluent or action of that name.
    for (const auto& f : plan.fluents)
        if (ATOM::Predicates.find(f.first.c_str()).second ||
            ATOM::Predicates.find(("-" + f.first).c_str()).second)
            Fail(
                "Predicate names used in the background knowledge can not be used as fluent names.");
    for (const auto& a : plan.actions)
        if (ATOM::Predicates.find(a.first.c_str()).second ||
            ATOM::Predicates.find(("-" + a.first).c_str()).second)
            Fail(
                "Predicate names used in the background knowledge can not be used as action names.");
}

// Whether the executability statements depend on each other in a cycle:
// an edge runs from the head action of a statement to every action its
// if-part requires positively.
bool ExecutabilityIsCyclic(const PlanningState& plan) {
    // With "a if b" and "b if a" the edges are a to b and b to a: visit(a) puts a on the path,
    // goes on to b and meets a again with state 1, so the result is true.
    std::map<std::string, std::set<std::string> > edges;
    for (const KRULE& s : plan.krules) {
        // Statements without a head, with a head that is no action or with an empty if-part give
        // no edge; neither does a default-negated literal.
        if (!s.head || !plan.isAction(s.head->name) || s.ifPart.empty())
            continue;
        for (const KLITERAL& l : s.ifPart)
            if (!l.naf && plan.isAction(l.atom.name))
                edges[s.head->name].insert(l.atom.name);
    }
    // Depth-first search for a back edge (a self-loop counts).
    std::map<std::string, int> state;  // 1 on the path, 2 done
    std::function<bool(const std::string&)> visit = [&](const std::string& node) {
        state[node] = 1;
        auto it = edges.find(node);
        if (it != edges.end()) {
            for (const std::string& next : it->second) {
                // The lookup inserts 0 for a node not seen before, which therefore means "not
                // visited yet".
                const int s = state[next];
                if (s == 1)
                    return true;
                if (s == 0 && visit(next))
                    return true;
            }
        }
        // Leaving the path as 2 rather than 0 keeps a node reached by two separate branches from
        // being taken for a cycle, and from being searched twice.
        state[node] = 2;
        return false;
    };
    for (const auto& e : edges)
        if (state[e.first] == 0 && visit(e.first))
            return true;
    return false;
}

// Gives each declaration with costs one weak constraint and one rule deriving its cost atom. For
// move(X) with costs "C:2" and levels in use, the atom is $costs_move(X,T$,2,C), the constraint is
// ":~ $costs_move(X,T$,2,C), 0 < C. [C:2]", and the rule derives the atom from move at time T$
// plus the if-part and after-part.
void TranslateCosts(const PlanningState& plan, Program& program) {
    for (const KRULE& d : plan.declarations) {
        if (!d.hasCosts)
            continue;
        // Without a colon substr(0, npos) takes the whole text as the cost, and the level becomes
        // 1.
        const std::size_t colon = d.costs.find(':');
        const std::string cost = d.costs.substr(0, colon);
        const std::string level =
            colon == std::string::npos ? std::string("1") : d.costs.substr(colon + 1);
        std::ostringstream head;
        head << "$costs_" << d.head->name << '(';
        for (const std::string& p : d.head->params)
            head << p << ',';
        head << "T$";
        // The order of these last arguments is relied on by the plan output, which reads the cost
        // from the last argument and the level from the one before it. It also skips the seven
        // characters of "$costs_" to find the action's name.
        if (plan.costLevelsUsed)
            head << ',' << level;
        head << ',' << cost << ')';

        std::ostringstream weak;
        weak << ":~ " << head.str();
        // The guards are needed only for variables, whose values are unknown here; they keep
        // instances with a zero or negative cost or level out of the weak constraint.
        if (IsUpper(cost))
            weak << ", 0 < " << cost;
        if (IsUpper(level))
            weak << ", 0 < " << level;
        weak << ". [" << d.costs << "]";

        // T$1 stands for the step after T$. When the cost, the level or the after-part mentions
        // it, the rule needs the $nexttime literal to tie it to T$.
        bool nextTime =
            cost.find("T$1") != std::string::npos || level.find("T$1") != std::string::npos;
        for (const KLITERAL& l : d.afterPart)
            for (const std::string& p : l.atom.params)
                if (p == "T$1")
                    nextTime = true;
        // The time is appended to a copy, so the declaration itself stays as read and can be
        // printed that way in the error message.
        KATOM action(false, d.head->name, d.head->params);
        action.params.push_back("T$");
        std::ostringstream rule;
        rule << head.str() << " :- " << action;
        if (!d.ifPart.empty()) {
            rule << ", ";
            print_list(rule, d.ifPart, ",");
        }
        if (!d.afterPart.empty()) {
            rule << ", ";
            print_list(rule, d.afterPart, ",");
        }
        if (nextTime)
            rule << ", $nexttime(T$,T$1)";
        rule << ".\n";
        if (!parseStringStream(weak, program) || !parseStringStream(rule, program)) {
            std::cerr << "Error while translating declaration:\n   ";
            PrintRule(std::cerr, d, plan);
            std::cerr << std::endl;
            StopRun(1);
        }
    }
}

// Breaks the cycle by moving each conditional executability statement from its action a to a
// separate atom $exec_a. Two statements are added for it: one with a as its head and no
// conditions, and a headless one whose after-part is "a, not $exec_a".
void RewriteCyclicExecutability(PlanningState& plan) {
    // The new statements wait here because appending to plan.krules inside the loop could
    // reallocate it and leave s and the loop's iterators dangling.
    std::vector<KRULE> noted;
    for (KRULE& s : plan.krules) {
        if (!s.head || !plan.isAction(s.head->name) || s.ifPart.empty())
            continue;
        // Copied, since s.head is replaced further down and the old atom is destroyed with it.
        const KATOM action = *s.head;
        KATOM exec(false, "$exec_" + action.name, action.params);
        noted.emplace_back(&action, nullptr, nullptr, false, true, false, nullptr);
        KLITERALS after;
        after.emplace_back(false, action);
        after.emplace_back(true, exec);
        noted.emplace_back(nullptr, nullptr, &after, false, false, false, nullptr);
        s.head = std::make_unique<KATOM>(exec);
        s.guess = false;
    }
    for (KRULE& n : noted)
        plan.krules.push_back(std::move(n));
}

// Zero means no limit on that side, so a minimum of 2 with a maximum of 0 passes the check, while
// 3 with 2 ends the run.
void BoundActions(const PlanningState& plan, Program& program) {
    const int minActions = plan.settings.minActions, maxActions = plan.settings.maxActions;
    if (minActions != 0 && maxActions != 0 && maxActions < minActions)
        Fail(
            "-planminactions: Minimum number of actions must be less than or equal to maximum number of actions per time.");
    if (minActions == 0 && maxActions == 0)
        return;
    // At most one action and no minimum has its own translation, which skips the name check below.
    // A minimum and maximum of 1 still goes through the count.
    if (minActions == 0 && maxActions == 1) {
        processNoConc(plan, program);
        return;
    }
    // The count projects every action onto a tuple that holds its name as
    // a constant; a name that the rule language reads as a variable cannot
    // be written there.
    if (const char* name = UnreadableActionName(plan)) {
        std::cerr
            << "Action name " << name
            << " can not be used with -planminactions or -planmaxactions: a name beginning with an "
               "upper-case letter is read as a variable in rules."
            << std::endl;
        StopRun(1);
    }
    constrainNumberOfActions(plan, program);
}

// A length recorded while parsing wins over the one in the settings, even when it is 0. Afterwards
// the length is never negative, which the time facts and the goal rely on.
void FixPlanLength(PlanningState& plan, Program& program) {
    if (plan.maxPlanLengthParsed >= 0) {
        plan.settings.maxPlanLength = plan.maxPlanLengthParsed;
    } else if (plan.settings.maxPlanLength < 0) {
        plan.settings.maxPlanLength = 0;
        std::cerr << "Warning: No plan length given. Plan length defaults to zero." << std::endl;
    }
    // Only ever raised: a length of 5 lifts a largest integer of 3 to 5, so that it covers the
    // time constants added next.
    if (plan.settings.maxPlanLength > program.maxIntegerSeen)
        program.maxIntegerSeen = plan.settings.maxPlanLength;
    if (program.maxInteger >= 0 && program.maxInteger < plan.settings.maxPlanLength)
        std::cerr << "Warning: #maxint is smaller than plan length." << std::endl;
}

// For length 2 this adds $time for 0, 1 and 2, $actiontime for 0 and 1, and $nexttime(0,1) and
// $nexttime(1,2). The last state has no action time or successor, hence the break; length 0 leaves
// just $time(0).
void AddTimeFacts(const PlanningState& plan, Program& program) {
    for (int i = 0; i <= plan.settings.maxPlanLength; ++i) {
        std::vector<TERM> now{TERM(i, 0)};
        program.facts.add(ATOM("$time", &now, PREDICATE_NAMES::PRED_EDB));
        if (i == plan.settings.maxPlanLength)
            break;
        program.facts.add(ATOM("$actiontime", &now, PREDICATE_NAMES::PRED_EDB));
        std::vector<TERM> step{TERM(i, 0), TERM(i + 1, 0)};
        program.facts.add(ATOM("$nexttime", &step, PREDICATE_NAMES::PRED_EDB));
    }
}

void BuildGoal(PlanningState& plan, Program& program) {
    if (!plan.goal)
        Fail("No goal query has been specified.");
    // Keeps the query as the user wrote it for the safety message, before the loop appends the
    // plan length to each literal.
    const KLITERALS written = *plan.goal;
    for (KLITERAL& l : *plan.goal) {
        if (!plan.isFluent(l.atom.name))
            Fail("Only fluent literals allowed in planning goal queries.");
        l.atom.params.push_back(std::to_string(plan.settings.maxPlanLength));
    }
    const ATOM goalAtom("$goal", nullptr, PREDICATE_NAMES::PRED_IDB);
    CONJUNCTION notGoal;
    // The constraint reads ":- not $goal", so an answer set in which the goal rule does not fire
    // is rejected.
    notGoal.add(LITERAL(true, goalAtom));
    program.constraints.emplace_back(std::move(notGoal));

    CONJUNCTION body;
    for (const KLITERAL& l : *plan.goal) {
        std::vector<TERM> terms;
        for (const std::string& p : l.atom.params) {
            // The plan length appended above as text comes back as an integer through this branch.
            if (std::isdigit(static_cast<unsigned char>(p[0])))
                terms.push_back(TERM(std::atoi(p.c_str()), 0));
            else if (p == "_")
                terms.push_back(TERM::variable(LocalVariables.fresh()));
            else
                terms.push_back(newTERM(p.c_str()));
        }
        // Strong negation selects the atom and default negation the literal's sign, so "not -p"
        // goes through this branch with naf set.
        if (l.atom.negative) {
            const std::unique_ptr<ATOM> atom(newNegativeATOM(program, l.atom.name.c_str(), &terms));
            body.add(LITERAL(l.naf, std::move(*atom)));
        } else {
            body.add(LITERAL(l.naf, ATOM(l.atom.name.c_str(), &terms, PREDICATE_NAMES::PRED_IDB)));
        }
    }
    if (!isSafe(body)) {
        std::cerr << "Goal query is not safe:\n   ";
        print_list(std::cerr, written, ",");
        std::cerr << "? (" << plan.settings.maxPlanLength << ")" << std::endl;
        StopRun(1);
    }
    DISJUNCTION head;
    head.push_back(goalAtom);
    program.rules.emplace_back(&head, &body);
    LocalVariables.reset();
    AbnormalityAtom();
    GoalAtom();
}

}  // namespace

// The order matters: the cyclic rewriting has to finish before the loop so that its added
// statements are translated too, and the length must be fixed before the time facts and the goal
// use it.
void AfterParsing(PlanningState& plan, Program& program) {
    CheckBackgroundKnowledge(plan, program);
    // Only raises the flag; a value of true set earlier is kept even when no cycle is found here.
    if (ExecutabilityIsCyclic(plan))
        plan.execCyclic = true;
    TranslateCosts(plan, program);
    if (plan.execCyclic)
        RewriteCyclicExecutability(plan);
    for (KRULE& s : plan.krules) {
        s.save(plan);
        s.translate(plan, program);
    }
    BoundActions(plan, program);
    FixPlanLength(plan, program);
    AddTimeFacts(plan, program);
    BuildGoal(plan, program);
}

}  // namespace velmor::planning
