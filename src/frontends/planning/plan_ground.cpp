// Preparing the ground planning program.
//
// How it works: after grounding the hook sorts the ground atoms into
// actions, fluents and cost atoms, forbids "$abs" in the search, and,
// outside the optimistic mode, groups the ground causation rules (rules
// deriving a fluent of a later state) by step, finds the pairs of rules that
// cannot fire together, and tests whether every conflict-free selection of
// a step's rules is stratified (mux-stratification).  The secure check is
// only trusted for such domains; a warning says when the test fails.
//
// The test enumerates selections, which grows exponentially with the rules
// that have conflict partners; it is bounded by kMaxMuxSelections
// dependency graphs for the whole run and says so when it stops early.
#include <cstring>
#include <iostream>
#include <memory>

#include "analysis/depgraph.h"
#include "frontends/planning/plan.h"
#include "frontends/planning/plan_records.h"

namespace velmor::planning {

using analysis::GROUND_DEPGRAPH;

namespace {

constexpr unsigned kMaxMuxSelections = 4096;

bool StartsWith(const char* text, const char* prefix) {
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

void ClassifyGroundAtoms(PlanningState& plan) {
    plan.actionGatoms = std::make_unique<GATOMSET>();
    plan.fluentGatoms = std::make_unique<GATOMSET>();
    plan.costGatoms = std::make_unique<GATOMSET>();
    for (unsigned i = 0; i < GATOMSET::SIZE; ++i) {
        const char* name = GATOM::fromIndex(i).getTheRealOne().getPredName();
        const char* positive = name[0] == '-' ? name + 1 : name;
        if (plan.isFluent(positive))
            plan.fluentGatoms->add(i);
        else if (plan.isAction(name))
            plan.actionGatoms->add(i);
        else if (plan.costsUsed && StartsWith(name, "$costs_"))
            plan.costGatoms->add(i);
    }
}

// Names equal up to one leading "-" on exactly one side, equal arguments.
bool StrongComplements(const GATOM& a, const GATOM& b) {
    const ATOM& x = a.getTheRealOne();
    const ATOM& y = b.getTheRealOne();
    const char* nx = x.getPredName();
    const char* ny = y.getPredName();
    const bool complementNames = (nx[0] == '-' && std::strcmp(nx + 1, ny) == 0) ||
                                 (ny[0] == '-' && std::strcmp(ny + 1, nx) == 0);
    return complementNames && ATOM::compareArguments(x, y) == 0;
}

bool Conflicts(const GLITERAL& p, const GRULE& other) {
    for (const GLITERAL& q : *other.body) {
        if (p.negative && q.negative)
            return false;
        if (!p.negative && !q.negative && StrongComplements(p.atom, q.atom))
            return true;
        if (p.atom == q.atom && p.negative != q.negative)
            return true;
    }
    return false;
}

void FindMutexes(PlanningState& plan, unsigned step) {
    const std::vector<const GRULE*>& rules = plan.causationRules[step];
    std::vector<std::vector<unsigned> >& mutex = plan.mutexLists[step];
    for (unsigned j = 0; j < rules.size(); ++j) {
        for (unsigned k = j + 1; k < rules.size(); ++k) {
            for (const GLITERAL& p : *rules[j]->body) {
                if (!plan.fluentGatoms->contains(p.atom))
                    continue;
                if (getLastParamAsInt(p.atom.getTheRealOne()) != static_cast<int>(step))
                    continue;
                if (Conflicts(p, *rules[k]))
                    mutex[j].push_back(k);
            }
        }
    }
}

// The enumeration of conflict-free selections of one step's rules.
class MuxTest {
public:
    MuxTest(const PlanningState& plan, unsigned step, unsigned& budget)
        : rules(plan.causationRules[step]),
          mutex(plan.mutexLists[step]),
          excluded(rules.size(), 0),
          budget(budget) {}

    bool exhausted = false;

    // Every completion of the selection made so far is stratified.
    bool muxStrat(unsigned index) {
        if (index == rules.size()) {
            if (budget == 0) {
                exhausted = true;
                return false;
            }
            --budget;
            GCONSTRAINTS none;
            GROUND_DEPGRAPH graph(selection, none, 16);
            for (unsigned c = 0; c < graph.getNumberOfComponents(); ++c)
                if (!graph.isStratified(c))
                    return false;
            return true;
        }
        if (excluded[index] != 0)
            return muxStrat(index + 1);
        const std::vector<unsigned>& partners = mutex[index];
        if (!partners.empty()) {
            if (!muxStrat(index + 1))
                return false;
            for (unsigned e : partners)
                ++excluded[e];
        }
        selection.push_back(*rules[index]);
        const bool result = muxStrat(index + 1);
        selection.pop_back();
        for (unsigned e : partners)
            --excluded[e];
        return result;
    }

private:
    const std::vector<const GRULE*>& rules;
    const std::vector<std::vector<unsigned> >& mutex;
    std::vector<unsigned> excluded;  // how many selected rules exclude each rule
    GRULES selection;
    unsigned& budget;
};

}  // namespace

void AfterGrounding(PlanningState& plan, GroundProgram& ground) {
    plan.groundProgram = &ground;
    ClassifyGroundAtoms(plan);
    GCONJUNCTION abnormal;
    abnormal.add(GLITERAL(false, AbnormalityAtom()));
    ground.constraints.emplace_back(std::move(abnormal));

    const unsigned n =
        plan.settings.maxPlanLength > 0 ? static_cast<unsigned>(plan.settings.maxPlanLength) : 0;
    plan.causationRules.assign(n, {});
    plan.mutexLists.assign(n, {});
    if (plan.settings.mode & 2)
        return;
    for (const GRULE& rule : ground.rules) {
        if (!rule.hasHead() || !rule.hasBody() || !plan.fluentGatoms->contains(rule.head->front()))
            continue;
        const int t = getLastParamAsInt(rule.head->front().getTheRealOne());
        if (t <= 0 || static_cast<unsigned>(t) > n)
            continue;
        plan.causationRules[t - 1].push_back(&rule);
        plan.mutexLists[t - 1].emplace_back();
    }
    unsigned budget = kMaxMuxSelections;
    for (unsigned s = n; s-- > 0;) {
        FindMutexes(plan, s);
        if ((plan.settings.mode & 5) == 0)
            continue;
        MuxTest test(plan, s, budget);
        if (!test.muxStrat(0)) {
            if (test.exhausted)
                std::cerr << "Warning: The mux-stratification test was stopped after "
                          << kMaxMuxSelections
                          << " rule selections, secure check might not work correctly."
                          << std::endl;
            else
                std::cerr
                    << "Warning: The domain is probably not mux-stratified, secure check might not work "
                       "correctly."
                    << std::endl;
            break;
        }
    }
}

}  // namespace velmor::planning
