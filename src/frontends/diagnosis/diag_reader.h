// Reading hypotheses (".hyp") and observations (".obs") files.
//
// How it works: one flex scanner (diag_scanner.l, prefix diagyy) and one
// bison grammar (diag.y, prefix diagyy) read both kinds of file.
// ReadDiagnosisFile (diag.h) makes one DiagReading for the file it reads
// and hands it to the grammar as its parse parameter; the grammar hands it
// to the scanner, a reentrant flex scanner whose own state is the
// reading's too (`scanner`), so every action and every message reaches the
// program, the status and the front-end's state through it. The state's
// flag readingObservations tells StoreEntry whether a finished entry is a
// hypothesis or an observation, and where it is appended.
// Every atom read also makes its predicate rule-defined (setAtomIDB), so the
// rewritten program may derive it.
//
// Every problem found while reading is reported through the shared error
// routine (language/parser.h) and counted in the reading status, so the
// driver stops after reading instead of computing diagnoses from part of
// the input: stray characters, over-long texts and
// numbers, syntax errors (the first one ends the file), weights where the
// selected variant takes none, missing weights under -FDmincost, weights in
// observations and weights too large for the weak-constraint arithmetic.
//
// Invariants: entries are stored in file order; hypotheses and observations
// are always ground; a weight is at most kMaxHypothesisWeight, so that the
// weight times 1000 fits a signed 32-bit integer.
#pragma once

#include <cstdio>
#include <string>

#include "core/atom.h"
#include "core/literal.h"
#include "core/program.h"
#include "core/read_status.h"
#include "frontends/diagnosis/diag.h"

namespace velmor::diagnosis {

// The reading of one hypotheses or observations file.
struct DiagReading {
    DiagReading(Program& program, ReadStatus& status, DiagnosisState& diag)
        : program(program), status(status), diag(diag) {}
    DiagReading(const DiagReading&) = delete;
    DiagReading& operator=(const DiagReading&) = delete;

    Program& program;
    ReadStatus& status;
    DiagnosisState& diag;
    // The flex scanner of the file (its yyscan_t), made by ReadDiagnosisFile.
    void* scanner = nullptr;
};

// Makes the atom's predicate rule-defined; facts it already has in the
// program move to its rules as rules without body.
void setAtomIDB(Program& program, ATOM& atom);

constexpr unsigned kMaxHypothesisWeight = 2147483;
// Longest quoted text or digit group kept whole.
constexpr int kMaxTextLength = 1001;

// Reports and counts a reading error.
void ReaderError(DiagReading& reading, const std::string& message);
// Files one entry: `weight` is the digit text of its weight, null for none;
// `line` the line of its full stop, named by its messages.  Takes ownership
// of the literal.
void StoreEntry(DiagReading& reading, TLITERAL<ATOM>* literal, const std::string* weight, int line);
// The option that selected the diagnosis variant ("-FDmin", ...), or null
// when no diagnosis front-end is selected.
const char* SelectedDiagnosisOption(const DiagnosisSettings& settings);

}  // namespace velmor::diagnosis

// Reports a syntax error of the grammar (counted).
void diagyyerror(velmor::diagnosis::DiagReading& reading, const char* message);
