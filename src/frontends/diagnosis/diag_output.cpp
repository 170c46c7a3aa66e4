// Printing every answer set of a diagnosis program as one diagnosis: the
// hypotheses whose _sol atom is true in it.
#include <algorithm>
#include <cstdlib>
#include <iostream>

#include "core/print.h"
#include "core/state.h"
#include "frontends/diagnosis/diag.h"
#include "frontends/diagnosis/diag_rewrite.h"
#include "generator/generate.h"

namespace velmor::diagnosis {

namespace {

// Prints hypothesis k, read from the text of the _sol atom's argument.
void PrintChosenHypothesis(const DiagHypotheses& hypotheses, const ATOM& sol) {
    if (sol.getArity() != 1 || !sol.getParam(0).isConstant())
        return;
    const unsigned long k = std::strtoul(sol.getParam(0).getText(), nullptr, 10);
    if (k >= 1 && k <= hypotheses.size())
        std::cout << ' ' << hypotheses[k - 1];
}

// The search stops once the number of models asked for has been printed.
void CountDiagnosis(MODEL_GENERATOR& generator) { generator.countPrintedModel(); }

// One diagnosis line after `heading`, and the empty line unless -silent.
void PrintDiagnosis(const DiagnosisState& diag, const INTERPRET* facts, const GINTERPRET* model,
                    const char* heading) {
    std::cout << heading;
    const std::pair<unsigned, bool> sol = ATOM::Predicates.find(SOL);
    if (sol.second) {
        if (facts != nullptr && sol.first < facts->positive.size())
            for (const ATOM& atom : facts->positive[sol.first])
                PrintChosenHypothesis(diag.hypotheses, atom);
        if (model != nullptr) {
            const unsigned size =
                std::min<unsigned>(GINTERPRET::SIZE, static_cast<unsigned>(model->values.size()));
            for (unsigned i = 0; i < size; ++i) {
                if (!isTrueValue(model->values[i]))
                    continue;
                const ATOM& atom = GATOM::fromIndex(i).getTheRealOne();
                if (atom.pred == sol.first)
                    PrintChosenHypothesis(diag.hypotheses, atom);
            }
        }
    }
    std::cout << '\n';
    if (!diag.settings.silent)
        std::cout << '\n';
}

}  // namespace

bool DiagCallback(const DiagnosisState& diag, MODEL_GENERATOR* generator, const INTERPRET* facts,
                  const GINTERPRET* model) {
    PrintDiagnosis(diag, facts, model, "Diagnosis:");
    if (generator != nullptr)
        CountDiagnosis(*generator);
    return true;
}

void PrintStoppedDiagnosis(const DiagnosisState& diag, MODEL_GENERATOR& generator, bool proven) {
    if (proven)
        DiagCallback(diag, &generator, generator.facts, generator.bestModel.get());
    else
        PrintDiagnosis(diag, generator.facts, generator.bestModel.get(),
                       "Diagnosis [maybe not optimal]:");
}

}  // namespace velmor::diagnosis
