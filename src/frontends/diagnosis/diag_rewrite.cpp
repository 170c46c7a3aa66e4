// The diagnosis rewriting of both families (see diag_rewrite.h).
#include "frontends/diagnosis/diag_rewrite.h"

#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

#include "core/end_of_run.h"
#include "core/options.h"
#include "frontends/diagnosis/diag.h"
#include "frontends/diagnosis/diag_settings.h"

namespace velmor::diagnosis {

// PrintChosenHypothesis turns this text back into k with strtoul, so it must stay plain decimal.
// The buffer has room for the ten digits of the largest 32-bit value and the final null.
TERM HypothesisNumber(unsigned k) {
    char text[16];
    std::snprintf(text, sizeof text, "%u", k);
    return TERM(text);
}

ATOM ReservedAtom(const char* name, const std::vector<TERM>& args) {
    return ATOM(name, &args, PREDICATE_NAMES::PRED_IDB);
}

// Callers rely on this not returning: they put no return after it, and later checks assume that
// the earlier ones passed.
void DiagnosisError(const char* message) {
    std::cerr << message << std::endl;
    StopRun(1);
}

namespace {

using Body = TCONJUNCTION<TLITERAL<ATOM> >;
using Head = TDISJUNCTION<ATOM>;

// Hypothesis numbers start at 1 while the vector starts at 0, so _sol(k) belongs to hypotheses[k -
// 1] throughout.
ATOM Sol(unsigned k) { return ReservedAtom(SOL, {HypothesisNumber(k)}); }

// A null body gives a rule without conditions: a fact for one head atom, a guess for several. The
// head is taken by value because the rule constructor wants its address.
void AddRule(Program& program, Head head, const Body* body) {
    program.rules.emplace_back(&head, body);
}

// The body must be complete when it is passed in, since its separator is computed here, just
// before it is moved into the program.
void AddConstraint(Program& program, Body body) {
    body.compute_separator();
    program.constraints.emplace_back(std::move(body));
}

// Only the name is compared, so atoms named "ab" count whatever their number of arguments.
bool IsAb(const ATOM& atom) { return std::strcmp(atom.getPredName(), AB) == 0; }

// The Reiter family's checks, in order; the first offending item ends the run.
void CheckReiterTheory(const Program& program, std::size_t theoryRules,
                       const DiagHypotheses& hypotheses, std::size_t theoryConstraints,
                       bool minimal) {
    const DiagRules& rules = program.rules;
    // This check holds for every Reiter variant, unlike those below that depend on `minimal`.
    for (const WEIGHTEDATOM& h : hypotheses)
        if (!IsAb(h.atom))
            DiagnosisError(
                "Cannot perform Reiter diagnostic reasoning for hypotheses with predicate different from \"ab\".");
    for (std::size_t i = 0; i < theoryRules; ++i) {
        const TRULE<ATOM, TLITERAL<ATOM> >& rule = rules[i];
        if (minimal && rule.isDisjunctive())
            DiagnosisError(
                "Cannot perform Reiter subset minimal diagnostic reasoning on disjunctive theories.");
        // Looking at the first head atom is enough, because under `minimal` a disjunctive rule has
        // already ended the run above.
        if (minimal && rule.hasHead() && IsAb(rule.head->front()))
            DiagnosisError(
                "\"ab\" may not be used as a head literal for Reiter subset minimal diagnostic reasoning.");
        // The loops below go through rule.body, so rules without a body must be skipped first.
        if (!rule.hasBody())
            continue;
        // With `minimal` in the loop condition, the other variants skip this loop and accept "ab"
        // in positive bodies.
        for (auto it = rule.body->pos_begin(); minimal && it != rule.body->pos_end(); ++it)
            if (IsAb(it->atom))
                DiagnosisError(
                    "\"ab\" may not be used in the positive body for Reiter subset minimal diagnostic reasoning.");
        // Applies to every variant: "b :- a, not ab(x)." passes, while "b :- not c." ends the run.
        for (auto it = rule.body->neg_begin(); it != rule.body->neg_end(); ++it)
            if (!IsAb(it->atom))
                DiagnosisError(
                    "Cannot perform Reiter diagnostic reasoning for theories with negative body literals "
                    "different from \"ab\".");
    }
    // Only negative literals are restricted here, so ":- ab(x)." is accepted even in the
    // subset-minimal variant.
    for (std::size_t i = 0; i < theoryConstraints; ++i) {
        const TCONSTRAINT<TLITERAL<ATOM> >& constraint = program.constraints[i];
        for (auto it = constraint.neg_begin(); it != constraint.neg_end(); ++it)
            if (!IsAb(it->atom))
                DiagnosisError(
                    "Cannot perform Reiter diagnostic reasoning for theories with constraints with negative "
                    "body literals different from \"ab\".");
    }
}

// Reiter: a positive observation is added to the theory as a fact, a
// negative one forbids its atom.
void AddReiterObservations(Program& program, const DiagObservations& observations) {
    for (const TLITERAL<ATOM>& o : observations) {
        if (o.isPositive()) {
            AddRule(program, Head{o.atom}, nullptr);
        } else {
            // The first argument of a literal is its negation flag, so false turns the observation
            // "not o" into the constraint ":- o.".
            Body body;
            body.add(TLITERAL<ATOM>(false, o.atom));
            AddConstraint(program, std::move(body));
        }
    }
}

}  // namespace

// A hypothesis listed twice gets two numbers and two rules, and choosing either number makes its
// atom true.
void CreateGeneralRule(Program& program, const DiagHypotheses& hypotheses) {
    for (unsigned k = 1; k <= hypotheses.size(); ++k) {
        Body body;
        body.add(TLITERAL<ATOM>(false, Sol(k)));
        AddRule(program, Head{hypotheses[k - 1].atom}, &body);
    }
}

// Each hypothesis is guessed independently, so three of them give up to eight candidates before
// the constraints apply. Without hypotheses nothing is added, which leaves the empty diagnosis as
// the only candidate.
void CreateGeneralGuess(Program& program, const DiagHypotheses& hypotheses) {
    for (unsigned k = 1; k <= hypotheses.size(); ++k)
        AddRule(program, Head{Sol(k), ReservedAtom(NOT_SOL, {HypothesisNumber(k)})}, nullptr);
}

// One disjunction over all _sol atoms replaces the separate guesses, so an answer set chooses a
// single hypothesis and the empty diagnosis is not among the candidates. An empty list has to be
// refused first, since it would give a rule with an empty head.
void CreateSingleErrorGuess(Program& program, const DiagHypotheses& hypotheses) {
    if (hypotheses.empty())
        DiagnosisError("Cannot perform single error diagnostic reasoning without hypotheses.");
    Head head;
    for (unsigned k = 1; k <= hypotheses.size(); ++k)
        head.push_back(Sol(k));
    AddRule(program, std::move(head), nullptr);
}

void CreateWeakConstraints(Program& program, const DiagHypotheses& hypotheses) {
    // The reader keeps every weight small enough for the product to fit.
    for (const WEIGHTEDATOM& h : hypotheses) {
        // The cost hangs on the hypothesis atom and not on _sol(k), so a hypothesis that the
        // theory derives by itself is charged as well.
        Body body;
        body.add(TLITERAL<ATOM>(false, h.atom));
        // Weak constraints do not pass through AddConstraint, so the separator is computed here.
        body.compute_separator();
        // A weight of 3 is stored as 3000, and every weak constraint gets the same level 1.
        program.weakConstraints.emplace_back(
            std::move(body), TERM(static_cast<int>(h.weight * 1000u), 0), TERM(1, 0));
    }
}

// Together with the rules of CreateGeneralRule this ties h_k and _sol(k) to each other: if the
// theory derives h_k, only answer sets that also choose number k survive.
void CreateReiterConstraints(Program& program, const DiagHypotheses& hypotheses) {
    for (unsigned k = 1; k <= hypotheses.size(); ++k) {
        Body body;
        body.add(TLITERAL<ATOM>(false, hypotheses[k - 1].atom));
        body.add(TLITERAL<ATOM>(true, Sol(k)));
        AddConstraint(program, std::move(body));
    }
}

void CreateGeneralConstraints(Program& program, const DiagObservations& observations) {
    for (const TLITERAL<ATOM>& o : observations) {
        Body body;
        // The sign is flipped: observation o becomes ":- not o.", so the theory and the chosen
        // hypotheses must derive it, and "not o" becomes ":- o.". The Reiter family instead adds a
        // positive observation as a fact.
        body.add(TLITERAL<ATOM>(!o.negative, o.atom));
        AddConstraint(program, std::move(body));
    }
}

void CreateDiagnosis(DiagnosisState& diag, Program& program) {
    const std::vector<WEIGHTEDATOM>& hypotheses = diag.hypotheses;
    const std::vector<TLITERAL<ATOM> >& observations = diag.observations;
    const DiagnosisSettings& settings = diag.settings;
    diag.subsetCheck = false;
    // Both counts must be taken before anything is appended. They are the only mark separating the
    // theory from the added rules, and the checks and the subset-minimal rewriting depend on them.
    const std::size_t theoryRules = program.rules.size();
    const std::size_t theoryConstraints = program.constraints.size();
    if (program.query != nullptr)
        DiagnosisError("Cannot perform diagnostic reasoning in the presence of a query.");
    // Any family other than kAbductive takes the Reiter path below, so a family must be selected
    // before the call.
    if (settings.family == Family::kAbductive) {
        CreateGeneralRule(program, hypotheses);
        CreateGeneralConstraints(program, observations);
        // The single guess takes the place of the general one, hence the early return.
        if (settings.variant == 2) {
            CreateSingleErrorGuess(program, hypotheses);
            return;
        }
        CreateGeneralGuess(program, hypotheses);
        // Variant 0 matches neither branch: the rules, constraints and guess added so far are its
        // whole rewriting.
        if (settings.variant == 3) {
            CreateWeakConstraints(program, hypotheses);
        } else if (settings.variant == 1) {
            CreateMinDiagnosis(diag, program, theoryRules, theoryConstraints);
        }
        return;
    }
    // Runs before the observations are added, so a refused theory ends the run with the program
    // still unchanged.
    CheckReiterTheory(program, theoryRules, hypotheses, theoryConstraints, settings.variant == 1);
    // The observation facts and constraints land behind the counted theory, so the theory counts
    // passed to RewritePos do not cover them.
    AddReiterObservations(program, observations);
    CreateGeneralRule(program, hypotheses);
    CreateReiterConstraints(program, hypotheses);
    if (settings.variant == 2) {
        CreateSingleErrorGuess(program, hypotheses);
        return;
    }
    CreateGeneralGuess(program, hypotheses);
    if (settings.variant == 1)
        RewritePos(diag, program, theoryRules, theoryConstraints);
}

}  // namespace velmor::diagnosis
