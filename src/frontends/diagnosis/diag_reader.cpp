// Storing the entries of hypotheses and observations files.
#include "frontends/diagnosis/diag_reader.h"

#include <cstdlib>
#include <memory>
#include <string>

#include "core/options.h"
#include "frontends/diagnosis/diag.h"
#include "language/build.h"
#include "language/parser.h"

void diagyyerror(const char* message) {
    yyerror(message);
    velmor::language::CountReadError();
}

void diagyyerror(velmor::diagnosis::DiagnosisState&, const char* message) { diagyyerror(message); }

namespace velmor::diagnosis {

void setAtomIDB(ATOM& atom) {
    velmor::language::PromoteToIDB(velmor::language::ReadingProgram(), atom.getIndex());
}

namespace {

bool MinimalCostSelected(const DiagnosisSettings& settings) {
    return settings.family == Family::kAbductive && settings.variant == 3;
}

void StoreObservation(DiagnosisState& diag, TLITERAL<ATOM>&& literal, const std::string* weight) {
    if (weight != nullptr) {
        ReaderError("Weights are not allowed in observations");
        return;
    }
    diag.observations.push_back(std::move(literal));
}

// The weight of a hypothesis entry, or false after reporting why it cannot
// be taken.
bool HypothesisWeight(const DiagnosisSettings& settings, const std::string* weight,
                      unsigned& value) {
    value = 0;
    if (weight == nullptr) {
        if (!MinimalCostSelected(settings))
            return true;
        ReaderError("-FDmincost selected but unweighted hypothesis encountered.");
        return false;
    }
    if (!MinimalCostSelected(settings)) {
        if (const char* option = SelectedDiagnosisOption(settings))
            ReaderError(
                std::string(option) +
                " selected but weighted hypothesis encountered; only -FDmincost takes weights");
        else
            ReaderError(
                "weighted hypothesis encountered but no diagnosis front-end is selected; weights need -FDmincost");
        return false;
    }
    // The scanner hands over at most 9 digits, so this cannot overflow.
    const unsigned long read = std::strtoul(weight->c_str(), nullptr, 10);
    if (read > kMaxHypothesisWeight) {
        ReaderError("weight " + *weight + " is too large; a hypothesis weight may be at most " +
                    std::to_string(kMaxHypothesisWeight));
        return false;
    }
    value = static_cast<unsigned>(read);
    return true;
}

}  // namespace

void ReaderError(const std::string& message) {
    yyerror(message.c_str());
    velmor::language::CountReadError();
}

const char* SelectedDiagnosisOption(const DiagnosisSettings& settings) {
    static const char* const abductive[] = {"-FD", "-FDmin", "-FDsingle", "-FDmincost"};
    static const char* const reiter[] = {"-FR", "-FRmin", "-FRsingle"};
    const int variant = settings.variant;
    if (settings.family == Family::kAbductive && variant >= 0 && variant <= 3)
        return abductive[variant];
    if (settings.family == Family::kReiter && variant >= 0 && variant <= 2)
        return reiter[variant];
    return nullptr;
}

void StoreEntry(DiagnosisState& diag, TLITERAL<ATOM>* literal, const std::string* weight,
                int line) {
    // The parser has read one token past the entry; its messages name the
    // entry's own line.
    const std::unique_ptr<TLITERAL<ATOM> > owned(literal);
    int& reading = velmor::language::ReadingStatus().line;
    const int current = reading;
    reading = line;
    if (diag.readingObservations) {
        StoreObservation(diag, std::move(*literal), weight);
    } else {
        unsigned value = 0;
        // A negation in a hypotheses file is dropped: "not a." is the hypothesis a.
        if (HypothesisWeight(diag.settings, weight, value))
            diag.hypotheses.emplace_back(literal->atom, value);
    }
    reading = current;
}

}  // namespace velmor::diagnosis
