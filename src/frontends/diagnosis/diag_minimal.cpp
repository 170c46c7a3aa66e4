// The subset-minimality rewriting (see diag_rewrite.h).
//
// Copies: the copy of an atom p(t1..tm) in copy j is "=p"(t1..tm, J) with
// the copy index J a variable of the copied rule.  J is numbered just above
// the rule's own variables, so it never meets one of them; a rule that
// already uses every variable number the grounder allows is refused.  A body
// literal over a fact-defined (EDB) or built-in predicate is shared by all
// copies and taken over unchanged; an aggregate literal is copied by copying
// the literal inside its set, so the aggregate counts over copy j.
#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <iostream>
#include <string>

#include "core/aggregate.h"
#include "core/end_of_run.h"
#include "core/options.h"
#include "core/print.h"
#include "core/state.h"
#include "frontends/diagnosis/diag_rewrite.h"
#include "frontends/diagnosis/diag_settings.h"
#include "grounding/grounding.h"

namespace velmor::diagnosis {

namespace {

using Body = TCONJUNCTION<TLITERAL<ATOM> >;
using Head = TDISJUNCTION<ATOM>;
using Literal = TLITERAL<ATOM>;

TERM V(unsigned n) { return TERM::variable(n); }

Literal Pos(ATOM atom) { return Literal(false, std::move(atom)); }
Literal Neg(ATOM atom) { return Literal(true, std::move(atom)); }

Body MakeBody(std::initializer_list<Literal> literals) {
    Body body;
    for (const Literal& l : literals)
        body.add(l);
    return body;
}

// --- variable numbers ----------------------------------------------------------

void RaiseTo(const TERM& t, unsigned& next) {
    if (t.isVariable())
        next = std::max(next, t.index + 1);
}

void RaiseTo(const ATOM& atom, unsigned& next);

void RaiseTo(const Body& body, unsigned& next) {
    for (const Literal& l : body)
        RaiseTo(l.atom, next);
}

void RaiseTo(const ATOM& atom, unsigned& next) {
    if (atom.isAggregate()) {
        const AGGREGATEATOM& aggregate = atom.getAggregate();
        RaiseTo(aggregate.lower, next);
        RaiseTo(aggregate.upper, next);
        if (const AGGREGATEFUNCTION* f = aggregate.func.get()) {
            for (const TERM& t : f->variables)
                RaiseTo(t, next);
            RaiseTo(f->conjunction, next);
        }
        return;
    }
    if (const std::vector<TERM>* args = atom.getParams())
        for (const TERM& t : *args)
            RaiseTo(t, next);
}

// The copy index of a rule or constraint: the first variable number it does
// not use.  Ends the run when the grounder has no slot left for it.
template <class ITEM>
unsigned CopyIndexOf(const ITEM& item, const Head* head, const Body* body, unsigned next = 0) {
    if (head)
        for (const ATOM& a : *head)
            RaiseTo(a, next);
    if (body)
        RaiseTo(*body, next);
    if (next >= grounding::GROUNDING::SLOTS) {
        std::cerr
            << "Cannot perform subset minimal diagnostic reasoning: a theory rule or constraint may use at most "
            << grounding::GROUNDING::SLOTS - 1
            << " variables, one is needed for its copies:" << std::endl
            << item << std::endl;
        StopRun(1);
    }
    return next;
}

// --- copies ----------------------------------------------------------------------

bool SharedByCopies(const ATOM& atom) {
    const PREDICATE_NAMES::TYPE kind = atom.getKind();
    return kind == PREDICATE_NAMES::PRED_EDB || kind == PREDICATE_NAMES::PRED_BUILTIN ||
           kind == PREDICATE_NAMES::PRED_FUNCTION;
}

ATOM CopyOf(const ATOM& atom, const TERM& index) {
    const std::string name = std::string("=") + atom.getPredName();
    std::vector<TERM> args;
    if (const std::vector<TERM>* own = atom.getParams())
        args = *own;
    args.push_back(index);
    return ATOM(name.c_str(), &args, PREDICATE_NAMES::PRED_IDB);
}

ATOM CopyOfBodyAtom(const ATOM& atom, const TERM& index) {
    if (!atom.isAggregate())
        return SharedByCopies(atom) ? atom : CopyOf(atom, index);
    ATOM copy(atom);
    if (AGGREGATEFUNCTION* f = copy.getAggregate().func.get())
        for (Literal& inner : f->conjunction)
            if (!inner.atom.isAggregate() && !SharedByCopies(inner.atom))
                inner.atom = CopyOf(inner.atom, index);
    return copy;
}

// B' followed by _hyp(J): the body copied into copy J.
Body CopiedBody(const Body* body, const TERM& index) {
    Body copy;
    if (body)
        for (const Literal& l : *body)
            copy.add(Literal(l.negative, CopyOfBodyAtom(l.atom, index)));
    copy.add(Pos(ReservedAtom(HYP, {index})));
    return copy;
}

void AddRule(DiagRules& rules, Head head, const Body* body) { rules.emplace_back(&head, body); }

void AddRule(DiagRules& rules, Head head, Body body) {
    body.compute_separator();
    rules.emplace_back(&head, &body);
}

// Step 1: copy(H) :- B', _hyp(J). for every theory rule.
void CopyTheoryRules(DiagRules& rules, std::size_t theoryRules) {
    for (std::size_t i = 0; i < theoryRules; ++i) {
        const unsigned index = CopyIndexOf(rules[i], rules[i].head.get(), rules[i].body.get());
        Head head;
        if (rules[i].head)
            for (const ATOM& a : *rules[i].head)
                head.push_back(CopyOf(a, V(index)));
        Body body = CopiedBody(rules[i].body.get(), V(index));
        AddRule(rules, std::move(head), std::move(body));
    }
}

// _notobs(J) :- B', _hyp(J). for every theory constraint: copy J violates it.
void RewriteConstraints(DiagRules& rules, const DiagConstraints& constraints,
                        std::size_t theoryConstraints) {
    for (std::size_t i = 0; i < theoryConstraints; ++i) {
        const unsigned index = CopyIndexOf(constraints[i], nullptr, &constraints[i]);
        AddRule(rules, Head{ReservedAtom(NOTOBS, {V(index)})},
                CopiedBody(&constraints[i], V(index)));
    }
}

// The atoms p(X..) and -p(X..) of a strongly negated predicate -p whose p
// exists; false for every other predicate.
bool StrongNegationPair(unsigned negated, ATOM& p, ATOM& minus) {
    const char* name = ATOM::Predicates.getName(negated);
    if (name[0] != '-')
        return false;
    const std::pair<unsigned, bool> positive = ATOM::Predicates.find(name + 1);
    if (!positive.second)
        return false;
    const unsigned arity = ATOM::Predicates.arityOf(negated);
    std::vector<TERM> args;
    for (unsigned i = 0; i < arity; ++i)
        args.push_back(V(i));
    p = ATOM::fromIndex(positive.first, &args);
    minus = ATOM::fromIndex(negated, &args);
    return true;
}

// _notobs(J) :- =p(X..,J), =-p(X..,J), _hyp(J). for every strongly negated
// predicate -p whose p exists: copy J that derives an atom together with its
// strong negation is inconsistent, so it is no diagnosis.  The driver adds
// the constraints :- p(X..), -p(X..). of the program itself only later.
void RewriteStrongNegation(DiagRules& rules, const std::set<unsigned>& negativeAtoms) {
    ATOM p, minus;
    for (unsigned negated : negativeAtoms) {
        if (!StrongNegationPair(negated, p, minus))
            continue;
        const TERM index = V(CopyIndexOf(p, nullptr, nullptr, ATOM::Predicates.arityOf(negated)));
        AddRule(rules, Head{ReservedAtom(NOTOBS, {index})},
                MakeBody({Pos(CopyOfBodyAtom(p, index)), Pos(CopyOfBodyAtom(minus, index)),
                          Pos(ReservedAtom(HYP, {index}))}));
    }
}

// Steps 2 to 7: which hypotheses copy j assumes, and the chain over j.
void AddChainRules(DiagRules& rules) {
    AddRule(rules, Head{ReservedAtom(SOL1, {V(28), V(27)})},
            MakeBody({Pos(ReservedAtom(SOL, {V(28)})), Pos(ReservedAtom(HYP, {V(27)})),
                      Neg(ReservedAtom(EQ, {V(28), V(27)}))}));
    AddRule(rules, Head{ReservedAtom(EQ, {V(29), V(29)})},
            MakeBody({Pos(ReservedAtom(HYP, {V(29)}))}));
    AddRule(rules, Head{ReservedAtom(FACT, {HypothesisNumber(0)})}, nullptr);
    AddRule(rules, Head{ReservedAtom(ISNTSOL, {V(26)})},
            MakeBody({Pos(ReservedAtom(FACT, {V(26)}))}));
    AddRule(rules, Head{ReservedAtom(ISNTSOL, {V(27)})},
            MakeBody({Pos(ReservedAtom(ISNTSOL, {V(28)})), Pos(ReservedAtom(SUCC, {V(28), V(27)})),
                      Pos(ReservedAtom(NOTOBS, {V(27)}))}));
    AddRule(rules, Head{ReservedAtom(ISNTSOL, {V(27)})},
            MakeBody({Pos(ReservedAtom(ISNTSOL, {V(28)})), Pos(ReservedAtom(SUCC, {V(28), V(27)})),
                      Neg(ReservedAtom(SOL, {V(27)}))}));
}

// Step 8: the chain must reach the last hypothesis.
void Constraint2(const DiagHypotheses& hypotheses, DiagConstraints& constraints) {
    Body body = MakeBody(
        {Neg(ReservedAtom(ISNTSOL, {HypothesisNumber(static_cast<unsigned>(hypotheses.size()))}))});
    constraints.emplace_back(std::move(body));
}

// Abductive: copy j is no diagnosis when an observation fails in it.
void CreateNewRule3(DiagRules& rules, const DiagObservations& observations) {
    for (const Literal& o : observations)
        AddRule(rules, Head{ReservedAtom(NOTOBS, {V(27)})},
                MakeBody({Pos(ReservedAtom(HYP, {V(27)})), Neg(CopyOf(o.atom, V(27)))}));
}

// Reiter: observations hold in every copy; a negative one is violated there.
void CreateNewRule3a(DiagRules& rules, const DiagObservations& observations) {
    for (const Literal& o : observations) {
        if (o.isPositive())
            AddRule(rules, Head{CopyOf(o.atom, V(27))},
                    MakeBody({Pos(ReservedAtom(HYP, {V(27)}))}));
        else
            AddRule(rules, Head{ReservedAtom(NOTOBS, {V(27)})},
                    MakeBody({Pos(ReservedAtom(HYP, {V(27)})), Pos(CopyOf(o.atom, V(27)))}));
    }
}

// Reiter: an "ab" atom of copy j that copy j does not assume.
void MinimalityReiterConstraints(DiagRules& rules, const DiagHypotheses& hypotheses) {
    for (unsigned k = 1; k <= hypotheses.size(); ++k)
        AddRule(
            rules, Head{ReservedAtom(NOTOBS, {V(27)})},
            MakeBody({Pos(CopyOf(hypotheses[k - 1].atom, V(27))), Pos(ReservedAtom(HYP, {V(27)})),
                      Neg(ReservedAtom(SOL1, {HypothesisNumber(k), V(27)}))}));
}

void AddHyp_AddSucc(DiagRules& rules, const DiagHypotheses& hypotheses) {
    for (unsigned k = 1; k <= hypotheses.size(); ++k) {
        AddRule(rules, Head{ReservedAtom(HYP, {HypothesisNumber(k)})}, nullptr);
        AddRule(rules, Head{ReservedAtom(SUCC, {HypothesisNumber(k - 1), HypothesisNumber(k)})},
                nullptr);
    }
}

// Copy j assumes hypothesis k when it is chosen and k differs from j.
void RewriteRules(DiagRules& rules, const DiagHypotheses& hypotheses) {
    for (unsigned k = 1; k <= hypotheses.size(); ++k)
        AddRule(rules, Head{CopyOf(hypotheses[k - 1].atom, V(27))},
                MakeBody({Pos(ReservedAtom(SOL1, {HypothesisNumber(k), V(27)}))}));
}

// --- whether single removals decide minimality ---------------------------------
//
// Copy j tries the diagnosis D without hypothesis j only.  That decides
// subset-minimality when every set between a diagnosis D' and a larger
// diagnosis D is a diagnosis too: then D without any hypothesis outside D'
// is one, and copy j finds it.  Such sets are diagnoses when the truth of
// every literal the diagnoses are tested on moves one way only as
// hypotheses are added, and no body of a constraint has literals that move
// both ways.  Abductive: every atom can only become true (the rules have no
// "not"), and a diagnosis must make each observation true.  Reiter: an "ab"
// atom can only become true, every other atom only false (it depends on
// "ab" through "not" alone).  A constraint such as ":- h1, not b1."
// (abductive) or ":- ab(c1), p." (Reiter) breaks it, and so does an
// aggregate, whose truth may move either way.

enum Direction : unsigned { kFixed = 0, kRises = 1, kFalls = 2, kEither = 3 };

// How the truth of `atom` moves as hypotheses are added.
unsigned DirectionOf(const ATOM& atom, bool reiter) {
    if (atom.isAggregate())
        return kEither;
    if (SharedByCopies(atom))
        return kFixed;
    if (reiter && std::strcmp(atom.getPredName(), AB) != 0)
        return kFalls;
    return kRises;
}

unsigned DirectionOf(const Literal& literal, bool reiter) {
    const unsigned d = DirectionOf(literal.atom, reiter);
    if (!literal.negative)
        return d;
    return d == kRises ? kFalls : d == kFalls ? kRises : d;
}

bool MovesOneWay(const Body& body, bool reiter) {
    unsigned seen = kFixed;
    for (const Literal& l : body)
        seen |= DirectionOf(l, reiter);
    return seen != kEither;
}

// A rule's head atoms move the way the theory's atoms are said to above
// when each body literal moves that way too, or not at all.
bool MovesWithItsHead(const TRULE<ATOM, Literal>& rule, bool reiter) {
    if (rule.body == nullptr)
        return true;
    unsigned head = kFixed;
    if (rule.head != nullptr)
        for (const ATOM& a : *rule.head)
            head |= DirectionOf(a, reiter);
    for (const Literal& l : *rule.body)
        if ((DirectionOf(l, reiter) | head) != head)
            return false;
    return true;
}

bool SingleRemovalsDecide(const Program& program, std::size_t theoryRules,
                          std::size_t theoryConstraints, bool reiter) {
    for (std::size_t i = 0; i < theoryRules; ++i)
        if (!MovesWithItsHead(program.rules[i], reiter))
            return false;
    for (std::size_t i = 0; i < theoryConstraints; ++i)
        if (!MovesOneWay(program.constraints[i], reiter))
            return false;
    ATOM p, minus;
    for (unsigned negated : program.negativeAtoms)
        if (StrongNegationPair(negated, p, minus) &&
            (DirectionOf(p, reiter) | DirectionOf(minus, reiter)) == kEither)
            return false;
    return true;
}

}  // namespace

void CreateMinDiagnosis(DiagnosisState& diag, Program& program, std::size_t theoryRules,
                        std::size_t theoryConstraints) {
    const DiagObservations& observations = diag.observations;
    const DiagRules& rules = program.rules;
    bool disjunctive = false, negative = false;
    for (std::size_t i = 0; i < theoryRules && !(disjunctive && negative); ++i) {
        disjunctive = disjunctive || rules[i].isDisjunctive();
        negative = negative || (rules[i].body != nullptr && rules[i].body->negativeCount() != 0);
    }
    if (disjunctive)
        DiagnosisError(
            "Cannot perform minimal diagnostic reasoning for disjunctive theories -- that task is "
            "$Sigma^P_3$ hard!");
    for (const Literal& o : observations)
        negative = negative || o.negative;
    if (negative)
        DiagnosisError(
            "Minimal diagnostic reasoning not yet implemented for theories with negation or negative "
            "observations.");
    RewritePos(diag, program, theoryRules, theoryConstraints);
}

void RewritePos(DiagnosisState& diag, Program& program, std::size_t theoryRules,
                std::size_t theoryConstraints) {
    const DiagHypotheses& hypotheses = diag.hypotheses;
    const DiagObservations& observations = diag.observations;
    const bool reiter = diag.settings.family == Family::kReiter;
    diag.subsetCheck = !SingleRemovalsDecide(program, theoryRules, theoryConstraints, reiter);
    DiagRules& rules = program.rules;
    DiagConstraints& constraints = program.constraints;
    CopyTheoryRules(rules, theoryRules);
    AddChainRules(rules);
    Constraint2(hypotheses, constraints);
    if (reiter)
        CreateNewRule3a(rules, observations);
    else
        CreateNewRule3(rules, observations);
    // Both families: copy j violating a theory constraint, or deriving an
    // atom and its strong negation, is no diagnosis.
    RewriteConstraints(rules, constraints, theoryConstraints);
    RewriteStrongNegation(rules, program.negativeAtoms);
    if (reiter)
        MinimalityReiterConstraints(rules, hypotheses);
    AddHyp_AddSucc(rules, hypotheses);
    RewriteRules(rules, hypotheses);
}

}  // namespace velmor::diagnosis
