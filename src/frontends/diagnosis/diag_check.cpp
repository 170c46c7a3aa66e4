// The subset check of -FDmin and -FRmin (see diag.h and diag_rewrite.h).
//
// How it works: the copies of the rewriting try every candidate D without
// one hypothesis at a time.  Where that does not decide subset-minimality
// (the state's subsetCheck), AfterGrounding keeps a copy of the residual ground
// program, taken before the search starts, and its _sol atoms.  For each
// candidate D the search finds, DiagCallbackCheck searches that copy with
// two constraints more: no hypothesis outside D is chosen (:- _sol(k).)
// and not every one of D is (:- _sol(d1), ..., _sol(dm).).  An answer set
// there is a candidate below D, so a smaller diagnosis, and D is refused.
// Conversely a smaller diagnosis contains a subset-minimal one, and that
// is a candidate: so exactly the subset-minimal diagnoses pass.
//
// Invariants: the kept copy is never searched itself, only copies of it,
// so each check starts from a program no search has touched; the kept
// _sol atoms are the head atoms of _sol of the residual rules, the only
// ones a candidate can choose or leave out.
#include <cstring>
#include <vector>

#include "core/aggregate.h"
#include "frontends/diagnosis/diag.h"
#include "frontends/diagnosis/diag_rewrite.h"
#include "generator/generate.h"

namespace velmor::diagnosis {

using generator::GeneratorSettings;

namespace {

bool IsSol(const GATOM& atom) { return std::strcmp(atom.getTheRealOne().getPredName(), SOL) == 0; }

GCONSTRAINT Forbid(const std::vector<GATOM>& atoms) {
    GCONJUNCTION body;
    for (const GATOM& a : atoms)
        body.add(GLITERAL(false, a));
    return GCONSTRAINT(std::move(body));
}

}  // namespace

void AfterGrounding(DiagnosisState& diag, GroundProgram& ground) {
    if (!diag.subsetCheck)
        return;
    SubsetCheck& check = diag.check;
    check.kept = true;
    check.residual.rules = ground.rules;
    check.residual.constraints = ground.constraints;
    check.sol.clear();
    for (const GRULE& rule : ground.rules)
        if (rule.head != nullptr)
            for (const GATOM& a : *rule.head)
                if (IsSol(a))
                    check.sol.push_back(a);
}

bool DiagCallbackCheck(const DiagnosisState& diag, MODEL_GENERATOR*, const INTERPRET*,
                       const GINTERPRET* model) {
    const SubsetCheck& check = diag.check;
    if (!diag.subsetCheck || !check.kept || model == nullptr)
        return true;
    std::vector<GATOM> chosen;
    GroundProgram below;
    for (const GATOM& a : check.sol) {
        if (model->isTrue(a))
            chosen.push_back(a);
        else
            below.constraints.push_back(Forbid({a}));
    }
    if (chosen.empty())
        return true;
    below.constraints.push_back(Forbid(chosen));
    below.rules = check.residual.rules;
    below.constraints.insert(below.constraints.end(), check.residual.constraints.begin(),
                             check.residual.constraints.end());
    GeneratorSettings settings;
    settings.flags = MODEL_GENERATOR::FLAG_MODELCHECK | MODEL_GENERATOR::FLAG_GUS;
    settings.hasAggregates = AGGREGATEATOM::aggregateFunctionsCount != 0;
    settings.aggregateFunctionCount = AGGREGATEATOM::aggregateFunctionsCount;
    settings.options = diag.settings.search;
    return !generator::HasAnswerSet(below, std::move(settings));
}

}  // namespace velmor::diagnosis
