// Rewriting a diagnosis problem into a program whose answer sets are its
// diagnoses.
//
// How it works: CreateDiagnosis (diag.h) counts the theory (the rules and
// the constraints of the program read so far), checks it for the
// selected family and appends the rules of the variant:
//   hypothesis rule   h_k :- _sol(k).             (chosen hypotheses hold)
//   guess rule        _sol(k) v _notsol(k).
//   single guess      _sol(1) v ... v _sol(n).    (-FDsingle, -FRsingle)
//   abductive obs.    :- not o.   /   :- o.  for an observation not o
//   Reiter obs.       o.          /   :- o.
//   Reiter constraint :- h_k, not _sol(k).
//   weight            :~ h_k. [w_k:1]             (-FDmincost)
// Hypothesis k is the symbolic constant whose text is the decimal k.  The
// subset-minimal variants go on in RewritePos: every theory predicate p
// gets a copy "=p" with one more argument, the copy index j, and copy j of
// the theory assumes the chosen diagnosis without hypothesis j; a chain
// _isntsol(0..n) then forbids answer sets from which one chosen hypothesis
// could be dropped.  Where a smaller diagnosis may exist although no single
// hypothesis can be dropped (a constraint such as ":- h1, not b1."), the
// search also checks each candidate for a smaller one (diag_check.cpp).
//
// Invariants: the checks of a family run before anything is added; every
// rule added here is safe and uses fewer variables than the grounder's
// limit (a copied rule that would not is refused); the reserved names begin
// with "_" or "=", which the readers never produce.
#pragma once

#include <cstddef>
#include <vector>

#include "core/program.h"
#include "core/rule.h"
#include "core/weighted_atom.h"
#include "frontends/diagnosis/diag.h"

namespace velmor::diagnosis {

inline constexpr const char* SOL = "_sol";
inline constexpr const char* NOT_SOL = "_notsol";
inline constexpr const char* AB = "ab";
inline constexpr const char* HYP = "_hyp";
inline constexpr const char* SUCC = "_succ";
inline constexpr const char* FACT = "_fact";
inline constexpr const char* EQ = "_eq";
inline constexpr const char* SOL1 = "_sol1";
inline constexpr const char* NOTOBS = "_notobs";
inline constexpr const char* ISNTSOL = "_isntsol";

using DiagRules = std::vector<TRULE<ATOM, TLITERAL<ATOM> > >;
using DiagHypotheses = std::vector<WEIGHTEDATOM>;
using DiagObservations = std::vector<TLITERAL<ATOM> >;
using DiagConstraints = std::vector<TCONSTRAINT<TLITERAL<ATOM> > >;

// Each appends its part to the program.
void CreateGeneralRule(Program& program, const DiagHypotheses& hypotheses);
void CreateGeneralGuess(Program& program, const DiagHypotheses& hypotheses);
void CreateSingleErrorGuess(Program& program, const DiagHypotheses& hypotheses);
void CreateWeakConstraints(Program& program, const DiagHypotheses& hypotheses);
void CreateReiterConstraints(Program& program, const DiagHypotheses& hypotheses);
void CreateGeneralConstraints(Program& program, const DiagObservations& observations);

// The subset-minimal rewriting: CreateMinDiagnosis checks an abductive
// theory and calls RewritePos; the Reiter family calls RewritePos directly.
// The first `theoryRules` rules and `theoryConstraints` constraints of the
// program are the theory.
// Both read the hypotheses, the observations and the settings of `diag`,
// and RewritePos sets its subsetCheck flag.
void CreateMinDiagnosis(DiagnosisState& diag, Program& program, std::size_t theoryRules,
                        std::size_t theoryConstraints);
void RewritePos(DiagnosisState& diag, Program& program, std::size_t theoryRules,
                std::size_t theoryConstraints);

// The symbolic constant of hypothesis number k.
TERM HypothesisNumber(unsigned k);
// An atom of a reserved predicate (made rule-defined).
ATOM ReservedAtom(const char* name, const std::vector<TERM>& args);
// Ends the run: the message on standard error, exit code 1.
[[noreturn]] void DiagnosisError(const char* message);

}  // namespace velmor::diagnosis
