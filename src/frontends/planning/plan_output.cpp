// Plan output, the model and check callbacks of the planning front-end,
// and the dialogue of the interactive mode.
//
// How it works: a plan is read from the facts decided while grounding
// and from the answer set of the search (G).  Outside the secure modes the
// whole trajectory is printed, state by state with the actions between;
// then the plan line lists the actions of every step.  In the secure modes
// only the plan line is printed, once per action set.  The check callback
// lets only secure plans through in the secure modes.  In the interactive
// mode the user is asked on standard input, one whole line per answer,
// whether to test the plan's security and whether to go on.
#include <algorithm>
#include <cstring>
#include <iostream>
#include <string>

#include "core/options.h"
#include "core/print.h"
#include "frontends/planning/plan.h"
#include "frontends/planning/plan_records.h"
#include "frontends/planning/plan_secure.h"
#include "generator/generate.h"

namespace velmor::planning {

namespace {

using Conjunction = std::vector<ATOM>;

bool SecureMode(const PlanningState& plan) { return (plan.settings.mode & 1) != 0; }

// Writes the atom without its last argument (the time).
void PrintWithoutTime(std::ostream& out, const ATOM& atom) {
    out << atom.getPredName();
    const std::vector<TERM>* params = atom.getParams();
    if (params != nullptr && params->size() > 1) {
        out << '(';
        print_list(out, params->begin(), params->end() - 1, ",");
        out << ')';
    }
}

bool IsZero(const TERM& t) { return t.isInt() && t.getInt() == 0; }

void printStateOrActions(const PlanningState& plan, std::ostream& out, const Conjunction& atoms,
                         const Conjunction* costs) {
    bool first = true;
    for (const ATOM& atom : atoms) {
        const TERM* cost = nullptr;
        const TERM* level = nullptr;
        if (costs != nullptr) {
            const unsigned dropped = plan.costLevelsUsed ? 2 : 1;
            const std::vector<TERM>* args = atom.getParams();
            for (const ATOM& c : *costs) {
                if (std::strcmp(c.getPredName() + 7, atom.getPredName()) != 0)
                    continue;
                const std::vector<TERM>* cargs = c.getParams();
                if (cargs == nullptr || cargs->size() < dropped || args == nullptr)
                    continue;
                if (cargs->size() - dropped != args->size())
                    continue;
                if (!std::equal(args->begin(), args->end(), cargs->begin()))
                    continue;
                cost = &cargs->back();
                level = plan.costLevelsUsed ? &(*cargs)[cargs->size() - 2] : nullptr;
            }
        }
        if (!first)
            out << ", ";
        first = false;
        PrintWithoutTime(out, atom);
        if (cost != nullptr && !IsZero(*cost)) {
            out << ':';
            if (plan.costLevelsUsed)
                out << '<' << *cost << ':' << *level << '>';
            else
                out << *cost;
        }
    }
}

void PrintStep(const PlanningState& plan, std::ostream& out, const Conjunction& actionsOfStep,
               const Conjunction* costs) {
    if (actionsOfStep.empty())
        out << "(no action)";
    else
        printStateOrActions(plan, out, actionsOfStep, costs);
}

void PrintWeight(std::ostream& out, unsigned weight) {
    out << weight / 1000;
    if (weight % 1000 != 0) {
        const unsigned fraction = weight % 1000;
        out << '.' << fraction / 100 << (fraction / 10) % 10 << fraction % 10;
    }
}

void AddAtTime(std::vector<Conjunction>& steps, const ATOM& atom) {
    const int t = getLastParamAsInt(atom);
    if (t >= 0 && static_cast<std::size_t>(t) < steps.size())
        steps[t].push_back(atom);
}

// Whether the plan of `model` is secure under check `method`, in the ground
// program the after-grounding hook was handed.
bool SecureUnder(PlanningState& plan, const GINTERPRET* model, int method) {
    return checkPlan(plan, model, plan.groundProgram->rules, plan.groundProgram->constraints,
                     method);
}

// The secure-check method a plan is judged by in the secure modes.
bool SecureByOptions(PlanningState& plan, const GINTERPRET* model) {
    if (plan.settings.soundCheck >= 0 && SecureUnder(plan, model, plan.settings.soundCheck))
        return true;
    if (plan.settings.completeCheck >= 0 && SecureUnder(plan, model, plan.settings.completeCheck))
        return true;
    return SecureUnder(plan, model, plan.settings.check);
}

// One whole line of standard input; true when it begins with "y". At the
// end of the input a question that would end the dialogue has its line
// ended, as a typed answer would (the others are followed by a line end).
bool AnswerIsYes(bool lastQuestion) {
    std::cout.flush();
    std::string line;
    if (!std::getline(std::cin, line)) {
        if (lastQuestion)
            std::cout << '\n';
        return false;
    }
    return !line.empty() && line[0] == 'y';
}

// A printed plan counts like a printed answer set (the generator stops
// once the number of plans asked for, -n, is printed).
void CountPrintedPlan(MODEL_GENERATOR* generator) {
    if (generator->optimumKnown)
        generator->countPrintedModel();
}

}  // namespace

bool printPlan(PlanningState& plan, const INTERPRET* facts, const GINTERPRET* model, bool notFirst,
               bool withCost, bool proven) {
    std::ostream& out = std::cout;
    if (SecureMode(plan)) {
        if (!plan.collectedPrintedPlans.insert(ActionSetOf(plan, model)).second)
            return false;
    }
    const unsigned n =
        plan.settings.maxPlanLength > 0 ? static_cast<unsigned>(plan.settings.maxPlanLength) : 0;
    std::vector<Conjunction> states(n + 1), steps(n);
    Conjunction costs;
    if (!SecureMode(plan) && facts != nullptr) {
        for (const auto& f : plan.fluents) {
            for (const std::string& name : {f.first, "-" + f.first}) {
                std::pair<unsigned, bool> pred = ATOM::Predicates.find(name.c_str());
                if (!pred.second)
                    continue;
                for (const ATOM& atom : facts->positive.getSet(pred.first))
                    AddAtTime(states, atom);
            }
        }
    }
    if (model != nullptr) {
        const unsigned count =
            std::min<unsigned>(GATOMSET::SIZE, static_cast<unsigned>(model->values.size()));
        for (unsigned i = 0; i < count; ++i) {
            if (!isTrueValue(model->values[i]))
                continue;
            const ATOM& atom = GATOM::fromIndex(i).getTheRealOne();
            if (plan.actionGatoms && plan.actionGatoms->contains(i))
                AddAtTime(steps, atom);
            else if (plan.costsUsed && plan.costGatoms && plan.costGatoms->contains(i))
                costs.push_back(atom);
            else if (!SecureMode(plan) && plan.fluentGatoms && plan.fluentGatoms->contains(i))
                AddAtTime(states, atom);
        }
    }
    if (notFirst && !plan.settings.silent)
        out << '\n';
    const Conjunction* stepCosts = plan.costsUsed ? &costs : nullptr;
    if (!SecureMode(plan)) {
        for (unsigned i = 0; i <= n; ++i) {
            out << "STATE " << i << ": ";
            printStateOrActions(plan, out, states[i], nullptr);
            out << '\n';
            if (i < n) {
                out << "ACTIONS: ";
                PrintStep(plan, out, steps[i], stepCosts);
                out << '\n';
            }
        }
    }
    out << "PLAN";
    if (model != nullptr) {
        if (plan.settings.soundCheck >= 0 && SecureUnder(plan, model, plan.settings.soundCheck))
            out << " (secure)";
        else if (plan.settings.completeCheck >= 0 &&
                 SecureUnder(plan, model, plan.settings.completeCheck))
            out << " (security unknown)";
    }
    if (!proven)
        out << " [maybe not optimal]";
    out << ": ";
    for (unsigned i = 0; i < n; ++i) {
        if (i != 0)
            out << "; ";
        PrintStep(plan, out, steps[i], stepCosts);
    }
    if (withCost && model != nullptr) {  // a cost is printed with a model only
        out << "  COST: ";
        const COST& cost = model->cost;
        if (plan.costLevelsUsed) {
            out << '<';
            for (unsigned k = 1; k <= cost.levels; ++k) {
                if (k != 1)
                    out << ',';
                out << '[';
                PrintWeight(out, cost[k - 1]);
                out << ':' << k << ']';
            }
            out << '>';
        } else if (cost.levels == 0) {
            out << '0';
        } else {
            PrintWeight(out, cost[0]);
        }
    }
    out << '\n';
    return true;
}

bool PlanCallback(PlanningState& plan, MODEL_GENERATOR* generator, const INTERPRET* facts,
                  const GINTERPRET* model) {
    if (model == nullptr) {
        // Grounding decided the single trajectory: an abnormal one is no
        // plan, and in the secure modes the plan is checked like any other.
        if (AbnormalityDecided(facts))
            return false;
        if (SecureMode(plan) && !SecureByOptions(plan, nullptr))
            return false;
        printPlan(plan, facts, nullptr, false, false);
        return false;
    }
    if (printPlan(plan, facts, model, generator->modelsPrinted != 0, plan.costsUsed))
        CountPrintedPlan(generator);
    if ((plan.settings.mode & 4) == 0)
        return true;
    if (!SecureMode(plan)) {
        std::cout << "\nCheck whether that plan is secure (y/n)? ";
        if (AnswerIsYes(false))
            std::cout << (SecureUnder(plan, model, plan.settings.check) ? "The plan is secure."
                                                                        : "The plan is NOT secure.")
                      << '\n';
    }
    std::cout << "\nSearch for other plans (y/n)? ";
    return AnswerIsYes(true);
}

void PrintStoppedPlan(PlanningState& plan, MODEL_GENERATOR& generator, bool proven) {
    if (printPlan(plan, generator.facts, generator.bestModel.get(), generator.modelsPrinted != 0,
                  plan.costsUsed, proven) &&
        proven)
        CountPrintedPlan(&generator);
}

bool PlanCallbackCheck(PlanningState& plan, MODEL_GENERATOR* /*generator*/, const INTERPRET* facts,
                       const GINTERPRET* model) {
    // With "$abs" decided by grounding every trajectory is abnormal.
    if (AbnormalityDecided(facts))
        return false;
    if (!SecureMode(plan))
        return true;
    return SecureByOptions(plan, model);
}

}  // namespace velmor::planning
