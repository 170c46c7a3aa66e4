// Storing the entries of hypotheses and observations files.
#include "frontends/diagnosis/diag_reader.h"

#include <cstdlib>
#include <memory>
#include <string>

#include "core/options.h"
#include "frontends/diagnosis/diag.h"
#include "language/build.h"
#include "language/parser.h"

// Bison calls this by its prefixed name outside any namespace. Passing the message on to
// ReaderError makes a syntax error raise the same count as a rejected entry does.
void diagyyerror(velmor::diagnosis::DiagReading& reading, const char* message) {
    velmor::diagnosis::ReaderError(reading, message);
}

namespace velmor::diagnosis {

void setAtomIDB(Program& program, ATOM& atom) {
    velmor::language::PromoteToIDB(program, atom.getIndex());
}

namespace {

// The family has to be tested too, because a variant number has a meaning only within its family;
// 3 stands for -FDmincost among the abductive ones.
bool MinimalCostSelected(const DiagnosisSettings& settings) {
    return settings.family == Family::kAbductive && settings.variant == 3;
}

// The mere presence of a weight rejects the observation, so even a weight of 0 is an error and
// nothing is stored. An accepted literal keeps its sign, which the rewriting needs later.
void StoreObservation(DiagReading& reading, TLITERAL<ATOM>&& literal, const std::string* weight) {
    if (weight != nullptr) {
        ReaderError(reading, "Weights are not allowed in observations");
        return;
    }
    reading.diag.observations.push_back(std::move(literal));
}

// The weight of a hypothesis entry, or false after reporting why it cannot
// be taken.
bool HypothesisWeight(DiagReading& reading, const std::string* weight, unsigned& value) {
    const DiagnosisSettings& settings = reading.diag.settings;
    // An unweighted hypothesis that is accepted keeps this 0 as its weight.
    value = 0;
    if (weight == nullptr) {
        if (!MinimalCostSelected(settings))
            return true;
        ReaderError(reading, "-FDmincost selected but unweighted hypothesis encountered.");
        return false;
    }
    if (!MinimalCostSelected(settings)) {
        // The option is null when no family is selected or the variant is outside the family's
        // table, hence the second wording.
        if (const char* option = SelectedDiagnosisOption(settings))
            ReaderError(
                reading,
                std::string(option) +
                    " selected but weighted hypothesis encountered; only -FDmincost takes weights");
        else
            ReaderError(
                reading,
                "weighted hypothesis encountered but no diagnosis front-end is selected; weights need -FDmincost");
        return false;
    }
    // The scanner hands over at most 9 digits, so this cannot overflow.
    const unsigned long read = std::strtoul(weight->c_str(), nullptr, 10);
    // Compared before narrowing to unsigned. The limit 2147483 gives 2147483000 after scaling by
    // 1000, which still fits a signed 32-bit integer; 2147484 would not.
    if (read > kMaxHypothesisWeight) {
        ReaderError(reading, "weight " + *weight +
                                 " is too large; a hypothesis weight may be at most " +
                                 std::to_string(kMaxHypothesisWeight));
        return false;
    }
    value = static_cast<unsigned>(read);
    return true;
}

}  // namespace

// The count is raised here, so a caller only has to drop the entry and return.
void ReaderError(DiagReading& reading, const std::string& message) {
    velmor::language::ReportReadError(&reading.status, message.c_str());
    ++reading.status.errors;
}

// The variant is the index into its family's table, so the order of the names must match the
// variant numbers. Variant 3 is "-FDmincost" for the abductive family but null for the Reiter one.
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

void StoreEntry(DiagReading& reading, TLITERAL<ATOM>* literal, const std::string* weight,
                int line) {
    // The parser has read one token past the entry; its messages name the
    // entry's own line.
    const std::unique_ptr<TLITERAL<ATOM> > owned(literal);
    const int current = reading.status.line;
    reading.status.line = line;
    if (reading.diag.readingObservations) {
        // This moves only the literal's contents; `owned` still frees the object itself.
        StoreObservation(reading, std::move(*literal), weight);
    } else {
        unsigned value = 0;
        // A negation in a hypotheses file is dropped: "not a." is the hypothesis a.
        if (HypothesisWeight(reading, weight, value))
            reading.diag.hypotheses.emplace_back(literal->atom, value);
    }
    reading.status.line = current;
}

}  // namespace velmor::diagnosis
