// Reading hypotheses (".hyp") and observations (".obs") files.
//
// How it works: one flex scanner (diag_scanner.l, prefix diagyy) and one
// bison grammar (diag.y, prefix diagyy) read both kinds of file; the
// state's flag readingObservations tells StoreEntry whether a finished
// entry is a hypothesis or an observation, and where it is appended.
// Every atom read also makes its predicate rule-defined (setAtomIDB), so the
// rewritten program may derive it.
//
// Every problem found while reading is reported through yyerror and counted
// in the reading status, so the driver stops after reading instead of computing
// diagnoses from part of the input: stray characters, over-long texts and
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
#include "frontends/diagnosis/diag.h"

int diagyylex();
// Reports a syntax error of the grammar (counted).
void diagyyerror(const char* message);
// The same, as the grammar calls it (with its parse parameter).
void diagyyerror(velmor::diagnosis::DiagnosisState& diag, const char* message);
// Drops whatever the scanner holds and starts it on `file`.
void diagyyrestart(FILE* file);

namespace velmor::diagnosis {

// Makes the atom's predicate rule-defined; facts it already has in the
// program being read move to its rules as rules without body.
void setAtomIDB(ATOM& atom);

constexpr unsigned kMaxHypothesisWeight = 2147483;
// Longest quoted text or digit group kept whole.
constexpr int kMaxTextLength = 1001;

// Reports and counts a reading error.
void ReaderError(const std::string& message);
// Files one entry: `weight` is the digit text of its weight, null for none;
// `line` the line of its full stop, named by its messages.  Takes ownership
// of the literal.
void StoreEntry(DiagnosisState& diag, TLITERAL<ATOM>* literal, const std::string* weight, int line);
// The option that selected the diagnosis variant ("-FDmin", ...), or null
// when no diagnosis front-end is selected.
const char* SelectedDiagnosisOption(const DiagnosisSettings& settings);

}  // namespace velmor::diagnosis
