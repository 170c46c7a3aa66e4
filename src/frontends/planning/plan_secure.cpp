/*
 * Decides whether a plan can go wrong by searching for a trajectory in which its actions fail or
 * miss the goal. checkPlan reduces the model to its action set and asks the method's cache. On a
 * miss it fits the rules to the plan through AddCheckRule, keeps, drops or rewrites the
 * constraints, and adds a final one that excludes successful outcomes. executeCheck then runs the
 * nested generator, and finding no answer set means secure. The state's ground action and fluent
 * sets must be filled beforehand, since without them no atom counts as either.
 */
#include "frontends/planning/plan_secure.h"

#include "core/state.h"
#include "frontends/planning/plan_records.h"
#include "generator/generate.h"

namespace velmor::planning {

using generator::GeneratorSettings;
using generator::MODEL_GENERATOR;

namespace {

bool IsAction(const PlanningState& plan, const GATOM& atom) {
    return plan.actionGatoms && plan.actionGatoms->contains(atom);
}
bool IsFluent(const PlanningState& plan, const GATOM& atom) {
    return plan.fluentGatoms && plan.fluentGatoms->contains(atom);
}

// The truth of an action literal when the plan fixes every action.
bool TrueUnderPlan(const GLITERAL& literal, const GATOMSET& plan) {
    // With a outside the plan, "not a" gives false != true, hence true, and plain a gives false.
    return plan.contains(literal.atom) != literal.negative;
}

GCONJUNCTION Body(std::initializer_list<GLITERAL> literals) {
    GCONJUNCTION body;
    for (const GLITERAL& l : literals)
        body.add(l);
    return body;
}

void AddRule(GRULES& rules, const GATOM& head, const GCONJUNCTION& body) {
    GDISJUNCTION h;
    h.push_back(head);
    rules.emplace_back(&h, &body);
}

// A ground rule of the search program as it reads under the plan: dropped
// (false), copied unchanged, or reduced to the chosen action. The rule that
// guesses an action the plan does not do keeps its other head atoms (the
// action's complement, -a): the action reads as not done, as it does in
// the search that found the plan, and a rule that relies on it still
// fires.
void AddCheckRule(const PlanningState& state, GRULES& out, const GRULE& rule,
                  const GINTERPRET* model, const GATOMSET& plan) {
    if (!rule.hasHead()) {
        out.push_back(rule);
        return;
    }
    const GATOM& h = rule.head->front();
    if (!IsAction(state, h)) {
        if (rule.body != nullptr) {
            for (const GLITERAL& l : *rule.body) {
                if (!IsAction(state, l.atom))
                    continue;
                // The body needs an action the plan does not do, so the rule could never fire.
                if (!l.negative && !plan.contains(l.atom))
                    return;
                if (l.negative && model != nullptr &&
                    (model->isTrue(l.atom) || model->isMustBeTrue(l.atom)))
                    return;
            }
        }
        out.push_back(rule);
        return;
    }
    GDISJUNCTION head;
    // With a in the plan, "a v -a :- b" becomes "a :- b"; otherwise it becomes "-a :- b". The body
    // stays, so a planned action is still derived only where it is executable.
    if (plan.contains(h)) {
        head.push_back(h);
    } else {
        for (const GATOM& other : *rule.head)
            if (!IsAction(state, other) || plan.contains(other))
                head.push_back(other);
        if (head.empty())
            return;
    }
    out.emplace_back(&head, rule.body.get());
}

}  // namespace

GATOMSET ActionSetOf(const PlanningState& plan, const GINTERPRET* model) {
    GATOMSET set;
    if (model == nullptr || !plan.actionGatoms)
        return set;
    // size() is used as a bound on atom indices, not as a count of members.
    const unsigned n = std::min<unsigned>(set.size(), static_cast<unsigned>(model->values.size()));
    for (unsigned i = 0; i < n; ++i)
        if (plan.actionGatoms->contains(i) && isTrueValue(model->values[i]))
            set.add(i);
    return set;
}

bool checkPlan(PlanningState& state, const GINTERPRET* model, const GRULES& rules,
               const GCONSTRAINTS& constraints, int method) {
    // Counts cache hits too, so cacheHits is a part of this number.
    ++state.checkCounter;
    PlanCache& cache = state.caches[method == 1 ? 1 : 0];
    GATOMSET plan = ActionSetOf(state, model);
    auto hit = cache.results.find(plan);
    if (hit != cache.results.end()) {
        ++state.cacheHits;
        return hit->second;
    }

    const GATOM abs = AbnormalityAtom();
    const GATOM goal = GoalAtom();
    GRULES checkRules;
    GCONSTRAINTS checkConstraints;
    // Adds "$abs :- not a" for each planned action a: if no rule derives a in some trajectory,
    // that trajectory is abnormal.
    for (unsigned i = 0; i < plan.size(); ++i)
        if (plan.contains(i))
            AddRule(checkRules, abs, Body({GLITERAL(true, GATOM::fromIndex(i))}));
    for (const GRULE& rule : rules)
        AddCheckRule(state, checkRules, rule, model, plan);

    bool goalFound = false;
    for (const GCONSTRAINT& c : constraints) {
        // An empty constraint is violated by everything, so the check program then has no answer
        // set and the plan counts as secure.
        if (c.empty()) {
            checkConstraints.push_back(c);
            continue;
        }
        const GATOM& first = c.front().atom;
        if (first == goal) {
            goalFound = true;
            continue;
        }
        if (first == abs || first.isAggregate())
            continue;
        bool dynamic = false, dropped = false;
        // The first fluent past time 0 or the first action decides. A constraint with neither,
        // such as ":- f(0)", stays as it is and restricts the initial states.
        for (const GLITERAL& l : c) {
            if (IsFluent(state, l.atom) && getLastParamAsInt(l.atom.getTheRealOne()) != 0) {
                dynamic = true;
                break;
            }
            if (IsAction(state, l.atom)) {
                if (TrueUnderPlan(l, plan)) {
                    dynamic = true;
                } else {
                    dropped = true;
                }
                break;
            }
        }
        if (dropped)
            continue;
        // Method 0 turns ":- f(1), g(1)" into "$abs :- f(1), g(1)", so a violation is a
        // counterexample. Otherwise it becomes ":- f(1), g(1), not $abs", which only discards
        // normal trajectories that violate it.
        if (!dynamic) {
            checkConstraints.push_back(c);
        } else if (method == 0) {
            AddRule(checkRules, abs, GCONJUNCTION(c));
        } else {
            GCONJUNCTION body(c);
            body.add(GLITERAL(true, abs));
            checkConstraints.emplace_back(std::move(body));
        }
    }
    // What survives is abnormal or misses the goal. Without a goal constraint, only abnormal
    // trajectories survive.
    if (goalFound)
        checkConstraints.emplace_back(Body({GLITERAL(false, goal), GLITERAL(true, abs)}));
    else
        checkConstraints.emplace_back(Body({GLITERAL(true, abs)}));

    const bool secure = executeCheck(checkRules, checkConstraints, state.settings.search);

    // The map takes its copy of the key before the set is moved into the queue.
    cache.results.emplace(plan, secure);
    cache.order.push_front(std::move(plan));
    if (cache.order.size() > static_cast<std::size_t>(state.settings.cacheSize)) {
        // Evicts a batch of the oldest entries: with cacheSize 10000, the 10001st entry removes
        // 1001 and leaves 9000.
        const std::size_t evict = static_cast<std::size_t>(state.settings.cacheSize) / 10 + 1;
        for (std::size_t k = 0; k < evict && !cache.order.empty(); ++k) {
            cache.results.erase(cache.order.back());
            cache.order.pop_back();
        }
    }
    return secure;
}

bool executeCheck(GRULES& rules, GCONSTRAINTS& constraints,
                  const generator::SearchOptions& options) {
    GroundProgram program;
    // Swapping avoids copying the lists; the swaps after the search give them back to the caller.
    program.rules.swap(rules);
    program.constraints.swap(constraints);
    GeneratorSettings settings;
    settings.flags = MODEL_GENERATOR::FLAG_MODELCHECK | MODEL_GENERATOR::FLAG_GUS;
    settings.aggregateFunctionCount = AGGREGATEATOM::aggregateFunctionsCount;
    settings.options = options;
    const bool secure = !generator::HasAnswerSet(program, std::move(settings));
    program.rules.swap(rules);
    program.constraints.swap(constraints);
    return secure;
}

}  // namespace velmor::planning
