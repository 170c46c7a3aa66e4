// The grounder driver, the join over body literals, and the matching of
// ordinary literals, built-ins and aggregates.
#include "grounding/grounding.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <iostream>

#include "core/aggregate.h"
#include "core/end_of_run.h"
#include "core/internal_error.h"
#include "core/print.h"
#include "core/state.h"

namespace velmor::grounding {

// ---------------------------------------------------------------------------
// Set-up and the component loop

void GROUNDING::prepareSets(INTERPRET& interp) {
    // Makes the sets exist for every predicate up to the highest index, n - 1; for n = 0 that
    // index would wrap around, hence the early return.
    const unsigned n = ATOM::Predicates.size();
    if (n == 0)
        return;
    interp.positive.setFor(n - 1);
    interp.undefined.setFor(n - 1);
}

// Brings the grounder into its starting state. It must run after the predicates are known, because
// all tables are sized by their number, and before Ground(), which uses the dictionary made here.
void GROUNDING::init() {
    // A null term marks a slot as unbound; Match and makeCell depend on this to tell variables
    // still to be bound from those that have a value.
    for (TERM& t : substitution)
        t = TERM();
    const unsigned n = ATOM::Predicates.size();
    // Starts as true for every predicate, and AddToGroundIDB clears it when the first undefined
    // atom of a predicate appears.
    allTrue.assign(n, true);
    // make_unique sets the flags to false; groundComponents raises them component by component.
    solved = std::make_unique<bool[]>(n + 1);
    atomCount.assign(n, 0);
    deltaCountA.assign(n, 0);
    deltaCountB.assign(n, 0);
    dictionary = std::make_unique<DBDICTIONARY>(facts, decided);
    for (unsigned p = 0; p < facts.size() && p < n; ++p)
        atomCount[p] += unsigned(facts[p].size());
    // Sized once, so no atom set moves while cursors and indexes point into it.
    prepareSets(decided);
    prepareSets(deltaA);
    prepareSets(deltaB);
    dictionary->trueAtoms = &trueI;
    // The true atoms known before grounding join the flat storage as its
    // first batch (they are in order); I.positive gets them back at the end.
    trueI.clear();
    trueA.clear();
    trueB.clear();
    // Atoms are taken out node by node, which lets each be moved instead of copied, as the
    // elements of a set are const while they are in it.
    for (ATOMSET& s : decided.positive)
        while (!s.empty())
            trueI.add(std::move(s.extract(s.begin()).value()));
    trueI.endRound();
    // ground() writes through `params` without a test, so both scratch atoms need a vector from
    // the start. Body literals are grounded in `scratchA` and heads in `scratchB`, which keeps one
    // from overwriting the other.
    scratchA = ATOM::fromIndex(0, std::vector<TERM>());
    scratchB = ATOM::fromIndex(0, std::vector<TERM>());
    errorStop = false;
}

// An error in the program ends the run with exit code 1. Under -instantiate
// the driver prints the ground program first and then asks userError().
void GROUNDING::stopOnError() {
    // With instantiateOnly set this returns, so every caller has to leave with a failure of its
    // own afterwards.
    errorStop = true;
    if (!settings.instantiateOnly) {
        std::cout.flush();
        StopRun(1);
    }
}

// After this the dictionary is gone and no further OrderedBody can be made, so it is called only
// when grounding ends, with success or without.
void GROUNDING::cleanMemory() {
    dictionary.reset();
    indexes.clear();
}

// Translates `status` after a statement has been instantiated: 0 goes on, 1 is a constraint that
// is violated for certain, and 2 is an error already described on stderr, to which the statement
// is added here.
template <class ITEM>
bool GROUNDING::failedInstantiation(const ITEM& item) {
    if (status == 2) {
        std::cerr << "Error occurs in " << std::endl << item << std::endl;
        stopOnError();
    }
    // Status 2 arrives here too when stopOnError() has returned, so both outcomes release the
    // memory and report failure.
    if (status != 0) {
        cleanMemory();
        return true;
    }
    return false;
}

// Empties true, undefined and pending atoms together. The indexes go first, since their lists
// point at the atoms being destroyed.
void GROUNDING::clearDelta(INTERPRET& d) {
    indexes.dropSet(trueOf(&d));
    indexes.dropSet(d.undefined);
    trueOf(&d).clear();
    for (ATOMSET& s : d.undefined)
        s.clear();
    pendingOf(&d).clear();
}

// List terms are rewritten into "#" function atoms that only the
// database-backed evaluation can compute; here they end the run with a clear
// message instead of silently matching nothing. A statement with more
// variables than substitution slots is reported the same way.
namespace {

bool variableBeyond(const TERM& t, unsigned limit) { return t.isVariable() && t.index >= limit; }

// Looks into aggregates as well: the guards, the collected variables and, by recursion, the inner
// literals, since all of these share the one substitution array.
bool atomBeyond(const ATOM& a, unsigned limit) {
    if (a.isAggregate()) {
        const AGGREGATEATOM& ag = a.getAggregate();
        if (variableBeyond(ag.lower, limit) || variableBeyond(ag.upper, limit))
            return true;
        const AGGREGATEFUNCTION& f = ag.getAggregateFunction();
        for (const TERM& t : f.variables)
            if (variableBeyond(t, limit))
                return true;
        for (const LITERAL& l : f.conjunction)
            if (atomBeyond(l.atom, limit))
                return true;
        return false;
    }
    // The parameter list may be null, for an atom without arguments.
    if (const std::vector<TERM>* ps = a.getParams())
        for (const TERM& t : *ps)
            if (variableBeyond(t, limit))
                return true;
    return false;
}

bool bodyBeyond(const CONJUNCTION* body, unsigned limit) {
    if (body)
        for (const LITERAL& l : *body)
            if (atomBeyond(l.atom, limit))
                return true;
    return false;
}

// The limit has to be enforced before grounding: the matching code treats a variable at or beyond
// SLOTS like a constant, so such a statement would quietly give wrong instances.
template <class ITEM>
[[noreturn]] void tooManyVariables(const ITEM& item) {
    std::cerr << "Error: a rule, constraint or weak constraint may use at most " << GROUNDING::SLOTS
              << " variables:" << std::endl
              << item << std::endl;
    StopRun(1);
}

}  // namespace

// Runs over all statements before the first one is instantiated, so an error shows even in a rule
// that would not yield an instance.
void GROUNDING::checkListBuiltins() {
    auto check = [&](const CONJUNCTION* body) {
        if (!body)
            return;
        for (const LITERAL& l : *body)
            if (!l.atom.isAggregate() && l.atom.getKind() == PREDICATE_NAMES::PRED_FUNCTION)
                listBuiltinError(l.atom);
    };
    for (const RULE& r : rules) {
        check(r.body.get());
        bool beyond = bodyBeyond(r.body.get(), SLOTS);
        // Heads are checked along with the body, because a variable may occur in the head alone.
        if (r.head)
            for (const ATOM& h : *r.head)
                beyond = beyond || atomBeyond(h, SLOTS);
        if (beyond)
            tooManyVariables(r);
    }
    for (const CONSTRAINT& c : constraints) {
        check(&c);
        if (bodyBeyond(&c, SLOTS))
            tooManyVariables(c);
    }
    for (const WEAKCONSTRAINT& w : weakConstraints) {
        check(&w);
        // Weight and level may be variables too, and AddToGroundWEAKCONSTRAINTS reads them from
        // the same slots.
        if (bodyBeyond(&w, SLOTS) || variableBeyond(w.weight, SLOTS) ||
            variableBeyond(w.level, SLOTS))
            tooManyVariables(w);
    }
}

// The true atoms are published even when grounding failed, because they live in the flat storage
// until then and I.positive would otherwise lack them.
bool GROUNDING::Ground() {
    const bool ok = groundComponents();
    publishTrueAtoms();
    return ok;
}

// I.positive receives the true atoms in order, each appended at the end of
// its predicate's set; the flat storage is released as it empties.
void GROUNDING::publishTrueAtoms() {
    trueA.clear();
    trueB.clear();
    // Remembers the set of the current predicate, so that it is looked up only when the predicate
    // changes.
    ATOMSET* to = nullptr;
    unsigned last = 0;
    trueI.drain([&](unsigned p, ATOM&& a) {
        if (!to || p != last)
            to = &decided.positive.setFor(last = p);
        // Atoms arrive in ascending order, so the end is the right hint and each insertion takes
        // constant time on average.
        to->insert(to->end(), std::move(a));
    });
}

// Handles the components in graph order, then simplifies the rules, then instantiates constraints
// and weak constraints against the finished I. Within a component the exit rules run once and the
// recursive rules repeat until a pass adds nothing. False means an error or a constraint that is
// violated for certain.
bool GROUNDING::groundComponents() {
    checkListBuiltins();
    const unsigned components = graph ? graph->getNumberOfComponents() : 0;
    for (unsigned c = 0; c < components; ++c) {
        clearDelta(deltaA);
        clearDelta(deltaB);
        bool changed = true;
        const PROGRAM& prog = graph->getSubprogram(c);
        // The exit rules write to deltaB, which the first recursive pass reads; deltaA is empty
        // here.
        if (!instantiateRules(prog, true, c, changed, deltaA, deltaB, deltaCountA, deltaCountB, 1))
            return false;
        flushDelta(deltaB);
        unsigned k = 0;
        // Runs at least once even without recursive rules, because UpdateI at its end is what
        // brings the atoms of the exit rules into I.
        do {
            changed = false;
            // The two deltas swap roles on each pass: for k = 0 the rules read B and write A, for
            // k = 1 they read A and write B.
            const bool even = k % 2 == 0;
            INTERPRET& readDelta = even ? deltaB : deltaA;
            INTERPRET& writeDelta = even ? deltaA : deltaB;
            std::vector<unsigned>& readCounts = even ? deltaCountB : deltaCountA;
            std::vector<unsigned>& writeCounts = even ? deltaCountA : deltaCountB;
            clearDelta(writeDelta);
            if (!instantiateRules(prog, false, c, changed, readDelta, writeDelta, readCounts,
                                  writeCounts, k))
                return false;
            flushDelta(writeDelta);
            // The merge must wait until the rules have run, since semi-naive evaluation needs to
            // tell the new atoms from the old ones. When `changed` stays false nothing was
            // written, so no atoms are left behind in the other delta.
            UpdateI(readDelta, readCounts);
            ++k;
        } while (changed);
        // Set only after the fixpoint. From now on an atom of these predicates that is neither
        // true nor undefined is false, and fillGConjunction drops its negation.
        for (unsigned node : graph->getComponent(c))
            if (node < atomCount.size())
                solved[node] = true;
    }

    // Without a true atom no rule is satisfied and no body literal can go, so the pass is skipped.
    if (trueI.total() > 0) {
        simplificationTime.start();
        SimplifyGroundIDB();
        simplificationTime.stop();
    }

    // Lets warnAboveMaxint name a constraint instead of the rule instantiated last.
    currentRule = nullptr;
    constraintsTime.start();
    for (CONSTRAINT& c : constraints) {
        if (ignoreConstraint(c))
            continue;
        OrderedBody body(c, atomCount.data(), nullptr, solved.get(), *dictionary, true, 1, settings,
                         maxInteger);
        if (!body.noGround()) {
            bool exit = true, changed = false;
            // The deltas and counts are null because emitting a constraint derives no atom.
            Context ctx{ItemKind::CONSTRAINT, exit, &c, &c, &changed, nullptr, nullptr, nullptr,
                        NO_COMPONENT_GIVEN};
            InstantiateBody(body, ctx);
        }
        if (failedInstantiation(c)) {
            constraintsTime.stop();
            return false;
        }
    }
    constraintsTime.stop();

    // Unlike an ordinary constraint, an instance that is violated for certain does not end the
    // grounding; it is recorded as a cost.
    for (WEAKCONSTRAINT& w : weakConstraints) {
        OrderedBody body(w, atomCount.data(), nullptr, solved.get(), *dictionary, true, 1, settings,
                         maxInteger);
        if (!body.noGround()) {
            bool changed = false;
            Context ctx{ItemKind::WEAKCONSTRAINT, true, &w, &w, &changed, nullptr, nullptr, nullptr,
                        NO_COMPONENT_GIVEN};
            InstantiateBody(body, ctx);
        }
        if (failedInstantiation(w))
            return false;
    }
    cleanMemory();
    return true;
}

bool GROUNDING::instantiateRules(const PROGRAM& prog, bool exit, unsigned component, bool& changed,
                                 INTERPRET& readDelta, INTERPRET& writeDelta,
                                 std::vector<unsigned>& readCounts,
                                 std::vector<unsigned>& writeCounts, unsigned iteration) {
    // `separator` splits the rules of the subprogram: the exit rules come before it and the
    // recursive ones after it.
    const size_t from = exit ? 0 : prog.separator, to = exit ? prog.separator : prog.rules.size();
    for (size_t r = from; r < to; ++r) {
        RULE& rule = *prog.rules[r];
        // Tested before the rule is instantiated, as an aggregate can be evaluated only once its
        // inner predicate is complete.
        if (hasUnstratifiedAggregates(rule, component)) {
            stopOnError();
            return false;
        }
        unsigned cc = component;
        if (!isAlreadyInstantiated(rule, cc)) {
            InstantiateRule(rule, exit, changed, readDelta, writeDelta, readCounts, writeCounts,
                            iteration, component);
            if (failedInstantiation(rule))
                return false;
        }
    }
    return true;
}

// A disjunctive rule can have heads in several components. With heads in components 2 and 5 it is
// instantiated under 2, and when met again under 5 it is skipped, which avoids storing its ground
// rules twice.
bool GROUNDING::isAlreadyInstantiated(const RULE& rule, unsigned& component) const {
    if (!rule.head)
        return false;
    for (const ATOM& h : *rule.head) {
        const unsigned node = innerAtom(h).pred;
        if (graph->isNode(node) && graph->getComponentOf(node) < component)
            return true;
    }
    return false;
}

// The inner predicate of each aggregate must lie in a strictly lower component than the one being
// grounded. In the same component its atoms could still grow, and bounds computed in an early pass
// would be wrong later.
bool GROUNDING::hasUnstratifiedAggregates(const RULE& rule, unsigned component) const {
    if (!rule.body)
        return false;
    for (const LITERAL& lit : *rule.body) {
        if (!lit.atom.isAggregate())
            continue;
        const unsigned q = innerAtom(lit.atom).pred;
        if (!graph->isNode(q) || graph->getComponentOf(q) >= component) {
            std::cerr
                << "Error on rule " << rule
                << " : the predicats appearing in the aggregate atom cannot be recursive with the head of the rule."
                << std::endl;
            return true;
        }
    }
    return false;
}

// ---------------------------------------------------------------------------
// One rule, one body

void GROUNDING::InstantiateRule(RULE& rule, bool exit, bool& changed, INTERPRET& readDelta,
                                INTERPRET& writeDelta, std::vector<unsigned>& readCounts,
                                std::vector<unsigned>& writeCounts, unsigned iteration,
                                unsigned component) {
    // Kept for the #maxint warning, which prints the place of the rule.
    currentRule = &rule;
    // headsAreNew is evaluated here, before the first instance is emitted, because it asks about
    // the state in which the pass starts.
    Context ctx{
        ItemKind::RULE, exit,        &rule,        rule.body.get(), &changed,
        &readDelta,     &writeDelta, &writeCounts, component,       headsAreNew(rule, exit)};
    // Without a body there is nothing to join, and the one instance is emitted directly under the
    // empty substitution.
    if (!rule.body || rule.body->empty()) {
        AddToGroundIDB(ctx);
        return;
    }
    // A positive literal of this kind ends the rule without an instance.
    for (size_t i = 0; i < rule.body->separator; ++i)
        if ((*rule.body)[i].atom.getKind() == PREDICATE_NAMES::PRED_UNDEF)
            return;
    OrderedBody body(*rule.body, atomCount.data(), readCounts.data(), solved.get(), *dictionary,
                     exit, iteration, settings, maxInteger);
    // An exit rule has a single body order to try. For a recursive rule an order without
    // candidates rules out just one choice of the delta literal, so the others are tried until one
    // has candidates or none is left.
    if (exit) {
        if (body.noGround())
            return;
    } else {
        while (body.noGround()) {
            if (body.failed() || body.deltaLiteral < 0 || body.deltaIsLast() || !settings.semiNaive)
                return;
            body.Reorder();
        }
    }
    InstantiateBody(body, ctx);
}

// The backtracking join. Positions follow the body order; every positive
// or aggregate literal has a cursor at its position, negative literals are
// tested when reached. A pass ends when the first literal has no further
// match; recursive rules then hand the delta role on and run the next pass.
void GROUNDING::InstantiateBody(OrderedBody& body, Context& ctx) {
    const unsigned n = body.getSize();
    if (n == 0)
        return;
    // The arrays grow before the first cursor is made and not during the join, so references into
    // them stay valid.
    if (cells.size() < n + 1)
        cells.resize(n + 1);
    // There are two more key pairs than positions. The last pair is never used by a position of
    // the join, and MatchAggregate takes it for the inner atom.
    if (keyLow.size() < n + 2) {
        keyLow.resize(n + 2, ATOM::fromIndex(0, std::vector<TERM>()));
        keyHigh.resize(n + 2, ATOM::fromIndex(0, std::vector<TERM>()));
    }
    // These three arrays follow the written order of the body, while cells follow the join order;
    // indexAt() translates from one to the other.
    aggAssigned.assign(ctx.body->size(), 0);
    aggRefused.assign(ctx.body->size(), NO_REFUSAL);
    matchedTrue.assign(ctx.body->size(), 0);
    // Only an aggregate can be refused: a body without one skips the
    // refusal check at each complete instance.
    bool mayRefuse = false;
    for (size_t j = 0; j < ctx.body->size(); ++j)
        mayRefuse = mayRefuse || (*ctx.body)[j].atom.isAggregate();
    const INTERPRET* rd = ctx.readDelta;
    // Further passes make sense for recursive rules alone; constraints and exit rules read no
    // delta and are done after one.
    const bool semiNaivePasses = ctx.kind == ItemKind::RULE && !ctx.exit && settings.semiNaive;

    // The const is cast away because matching an aggregate stores its bounds and its ground set in
    // the literal itself.
    auto literal = [&](unsigned p) -> LITERAL& { return const_cast<LITERAL&>(body.getLiteral(p)); };
    auto isNegOrdinary = [&](unsigned p) {
        const LITERAL& l = body.getLiteral(p);
        return l.negative && !l.atom.isAggregate();
    };
    // A cursor is made on entering its position, since which arguments are bound depends on the
    // matches of the positions before it.
    auto startCell = [&](unsigned p) {
        makeCell(cells[p], literal(p).atom, body.getRangeAt(p), rd, p);
    };

    // TRY looks for the next match at `p`, ADVANCE moves right, FAIL undoes `p`, BACKTRACK moves
    // left, END_PASS tries another delta literal, and STOP leaves with `status` or a refusal to be
    // handled by the caller.
    enum Step { TRY, ADVANCE, FAIL, BACKTRACK, END_PASS, STOP };
    unsigned p = 0;
    startCell(0);
    Step step = TRY;
    for (;;) {
        switch (step) {
            case TRY: {
                LITERAL& L = literal(p);
                if (L.atom.isAggregate()) {
                    // Matching only computes the bounds, and the second call compares them with
                    // the guards or assigns the value. An aggregate gives one outcome per visit,
                    // so there is no further match to try.
                    MatchAggregate(L, cells[p], body.indexAt(p));
                    const bool violated = checkViolatedAggregate(L, cells[p], body.indexAt(p));
                    if (!violated) {
                        step = status == 2 ? STOP : ADVANCE;
                    } else if (p != 0) {
                        step = FAIL;
                    } else {
                        // At the first position there is nothing to go back to, so the aggregate
                        // is reset for the next use and the pass ends.
                        RestoreAggregate(L, cells[p], body.indexAt(p));
                        step = END_PASS;
                    }
                } else if (L.negative) {
                    // Reached only at position 0, because ADVANCE tests later negative literals
                    // itself and never makes a cursor for them.
                    step = negativeLiteralIsFalse(L, rd) ? FAIL : ADVANCE;
                    if (step == FAIL && p == 0)
                        step = END_PASS;
                } else {
                    if (Match(L.atom, cells[p])) {
                        // fillGConjunction reads this to drop the literal without another lookup;
                        // a match with an undefined atom leaves 0 and keeps the literal under
                        // examination.
                        matchedTrue[body.indexAt(p)] = cells[p].lastTrue;
                        step = ADVANCE;
                    } else {
                        step = FAIL;
                    }
                }
                break;
            }
            case ADVANCE: {
                ++p;
                // Negative literals bind nothing, so a run of them that is not known to be false
                // is passed in one go.
                while (p < n && isNegOrdinary(p) && !negativeLiteralIsFalse(body.getLiteral(p), rd))
                    ++p;
                if (p == n) {
                    // A refusal is reported only for a complete instance. Had a later literal
                    // failed, the refused aggregate would not have mattered.
                    if (mayRefuse && reportRefusal(*ctx.body)) {
                        step = STOP;
                        break;
                    }
                    emit(ctx);
                    // Status 1 comes from a constraint with an empty residual body; further
                    // instances could not change the outcome.
                    step = status == 1 ? STOP : BACKTRACK;
                } else if (isNegOrdinary(p)) {
                    // The loop stopped at a negative literal that is false, so the search returns
                    // to the literal before it for another match.
                    step = BACKTRACK;
                } else {
                    startCell(p);
                    step = TRY;
                }
                break;
            }
            case FAIL:
                Restore(literal(p), cells[p], body.indexAt(p));
                step = p == 0 ? END_PASS : BACKTRACK;
                break;
            case BACKTRACK: {
                // back to the last literal that can yield another match
                --p;
                // Aggregates and negative literals have no second match, so they are passed over;
                // an aggregate is reset on the way because it may hold an assigned variable and
                // its bounds.
                while (p != 0) {
                    if (literal(p).atom.isAggregate()) {
                        Restore(literal(p), cells[p], body.indexAt(p));
                        --p;
                    } else if (isNegOrdinary(p)) {
                        --p;
                    } else {
                        break;
                    }
                }
                LITERAL& L = literal(p);
                if (p == 0 && L.atom.isAggregate()) {
                    Restore(L, cells[0], body.indexAt(0));
                    step = END_PASS;
                } else if (p == 0 && L.negative) {
                    step = END_PASS;
                } else {
                    // Unbinds what the last match bound, while the cursor stays beyond that match,
                    // so TRY continues with the next candidate.
                    Restore(L, cells[p], body.indexAt(p));
                    step = TRY;
                }
                break;
            }
            case END_PASS:
                // In the semi-naive scheme a body such as t(X,Y), t(Y,Z) needs one pass with the
                // delta at each recursive literal. The rule is finished when the last of them has
                // had its turn.
                if (!semiNaivePasses || body.failed() || body.deltaLiteral < 0 ||
                    body.deltaIsLast())
                    return;
                body.Reorder();
                while (body.noGround()) {
                    if (body.failed() || body.deltaIsLast())
                        return;
                    body.Reorder();
                }
                p = 0;
                // Assignments and refusals of the old order must not leak into the new one.
                // matchedTrue needs no reset, as each positive literal writes its entry when it
                // matches.
                aggAssigned.assign(ctx.body->size(), 0);
                aggRefused.assign(ctx.body->size(), NO_REFUSAL);
                startCell(0);
                step = TRY;
                break;
            case STOP:
                return;
        }
    }
}

// ---------------------------------------------------------------------------
// Cursors

const ATOM& GROUNDING::ground(const ATOM& atom, ATOM& scratch) const {
    // Fills `scratch` with the atom under the current substitution and returns it, so the result
    // lasts until the next call with the same scratch atom. Variables without a value are copied
    // as they are.
    scratch.pred = atom.pred;
    std::vector<TERM>& out = *scratch.params;
    const std::vector<TERM>* ps = atom.getParams();
    const size_t n = ps ? ps->size() : 0;
    out.resize(n);
    for (size_t i = 0; i < n; ++i) {
        const TERM& t = (*ps)[i];
        out[i] = t.type == TERM::VARIABLE && t.index < SLOTS && !substitution[t.index].isNull()
                     ? substitution[t.index]
                     : t;
    }
    return scratch;
}

// True in I: one probe of the hash index beside the ordered sets.
bool GROUNDING::inTrueI(const ATOM& atom) { return trueI.contains(atom, AtomHash(atom)); }

// Ends the run in either case, so nothing after a call to it is executed.
void GROUNDING::listBuiltinError(const ATOM& atom) {
    if (isListBuiltinName(atom.getPredName()))
        std::cerr << "Error: the list built-in " << atom.getPredName()
                  << " can only be evaluated in database-support mode (-DBSupport)." << std::endl;
    else
        std::cerr << "Error: " << atom.getPredName() << " is an unknown built-in." << std::endl;
    StopRun(1);
}

namespace {

// The atoms of one predicate as a cursor reads them, from an ordered set or
// from the flat true-atom storage: its size, the run [lo, hi) (or the one
// atom equal to `lo`), and all of it.
struct SetView {
    // The view borrows the set and must not outlive it.
    const ATOMSET& s;
    size_t size() const { return s.size(); }
    void range(cell::Source& src, const ATOM& lo, const ATOM& hi, bool exact) const {
        src.list = false;
        // With every argument bound, at most one atom can match, so the run is empty or holds
        // exactly that atom.
        if (exact) {
            src.it = s.find(lo);
            src.end = src.it;
            if (src.end != s.end())
                ++src.end;
        } else {
            src.it = s.lower_bound(lo);
            // `hi` sorts above every atom with the same bound prefix, so the first atom not below
            // it ends the run.
            src.end = s.lower_bound(hi);
        }
    }
    void all(cell::Source& src) const {
        src.list = false;
        src.it = s.begin();
        src.end = s.end();
    }
};

// The same operations over a sorted vector of pointers, where the run is found by binary search.
struct FlatView {
    const TrueAtoms::Order& v;
    size_t size() const { return v.size(); }
    static bool before(const ATOM* x, const ATOM& key) { return *x < key; }
    void range(cell::Source& src, const ATOM& lo, const ATOM& hi, bool exact) const {
        src.list = true;
        auto first = std::lower_bound(v.begin(), v.end(), lo, before);
        auto last = first;
        if (exact) {
            // lower_bound gives the first atom not below the key, which may be a larger one, so
            // equality still has to be tested.
            if (last != v.end() && **last == lo)
                ++last;
        } else {
            last = std::lower_bound(first, v.end(), hi, before);
        }
        // Computed from data() and an offset, because dereferencing an iterator at the end of the
        // vector to obtain a pointer would be undefined.
        src.pit = v.data() + (first - v.begin());
        src.pend = v.data() + (last - v.begin());
    }
    void all(cell::Source& src) const {
        src.list = true;
        src.pit = v.data();
        src.pend = v.data() + v.size();
    }
};

// The overloads let addSources be written once for both kinds of storage.
SetView viewOf(const VATOMSET& set, unsigned pred) { return SetView{set.getSet(pred)}; }
FlatView viewOf(TrueAtoms& set, unsigned pred) { return FlatView{set.sorted(pred)}; }

bool sourceEmpty(const cell::Source& src) { return src.done(); }

}  // namespace

// Adds one source of candidates to the cursor, chosen by which arguments are bound: a bound prefix
// gives a range or an index list, a bound later argument its index list, and otherwise the whole
// set is read. A source may hold atoms that do not match, since Match compares every argument
// again.
template <class STORE>
void GROUNDING::addSources(cell& c, const ATOM& atom, STORE& set, bool isTrue, unsigned depth) {
    const auto s = viewOf(set, atom.pred);
    if (s.size() == 0)
        return;
    // The slot counts only after `sourceCount` is raised at the end, so each early return leaves
    // the cursor without this source.
    cell::Source& src = c.sources[c.sourceCount];
    src.list = false;
    const std::vector<TERM>* ps = atom.getParams();
    const unsigned arity = ps ? unsigned(ps->size()) : 0;
    unsigned prefix = 0;
    // Counts the leading arguments that are bound already; for p(1,X,2) this gives 1, since X
    // stops it.
    while (prefix < arity && !c.bindsVariable[prefix])
        ++prefix;
    // Small sets go to the range search below instead, which needs no index.
    if (prefix == 1 && s.size() > 32) {
        // only the first argument bound: its index list is exactly that run
        const TERM& t = (*ps)[0];
        const TERM v = t.isVariable() && t.index < SLOTS ? substitution[t.index] : t;
        const IndexRegistry::List* l =
            v.isGround() ? indexes.lookup(set, atom.pred, 0, v.index) : nullptr;
        if (!l)
            return;
        src.list = true;
        src.pit = l->data();
        src.pend = l->data() + l->size();
    } else if (prefix > 0) {
        // the bound prefix is one contiguous run of the ordered set
        ATOM &lo = keyLow[depth], &hi = keyHigh[depth];
        lo.pred = hi.pred = atom.pred;
        std::vector<TERM>&lv = *lo.params, &hv = *hi.params;
        lv.resize(arity);
        hv.resize(arity);
        // For p(1,X) the keys are p(1, lowest) and p(1, highest), so the run between them holds
        // each p(1,c) and nothing else.
        for (unsigned i = 0; i < arity; ++i) {
            if (i < prefix) {
                const TERM& t = (*ps)[i];
                lv[i] = hv[i] = t.isVariable() && t.index < SLOTS ? substitution[t.index] : t;
            } else {
                lv[i] = TERM::variable(0);               // below every constant
                hv[i] = TERM::make(TERM::XVARIABLE, 0);  // above every constant
            }
        }
        s.range(src, lo, hi, prefix == arity);
        if (sourceEmpty(src))
            return;
    } else {
        // a bound argument further on: its index, the smallest list if several
        unsigned bestArg = arity;
        size_t bestCount = 0;
        unsigned bestValue = 0;
        // Compares the list lengths of the bound arguments. With p(X,3,5), 40 atoms having 3 and 2
        // atoms having 5, the list for 5 is read and Match checks the 3.
        for (unsigned i = 0; i < arity; ++i) {
            if (c.bindsVariable[i])
                continue;
            const TERM& t = (*ps)[i];
            const TERM v = t.isVariable() && t.index < SLOTS ? substitution[t.index] : t;
            if (!v.isGround())
                continue;
            const size_t cnt = indexes.countOf(set, atom.pred, i, v.index);
            if (bestArg == arity || cnt < bestCount) {
                bestArg = i;
                bestCount = cnt;
                bestValue = v.index;
            }
            // No atom has this value at this place, so the literal cannot match and the other
            // arguments need no look.
            if (cnt == 0)
                break;
        }
        if (bestArg < arity) {
            if (bestCount == 0)
                return;
            // The count was not zero, so the list exists and is used without a null test.
            const IndexRegistry::List* l = indexes.lookup(set, atom.pred, bestArg, bestValue);
            src.list = true;
            src.pit = l->data();
            src.pend = l->data() + l->size();
        } else {
            s.all(src);
        }
    }
    // Kept beside the source so that a match can tell whether its atom is true or still undefined.
    c.sourceTrue[c.sourceCount] = isTrue;
    ++c.sourceCount;
}

// Sets up the cursor of a literal for the current substitution. `range` selects old atoms, delta
// atoms or both, and `depth` the pair of key atoms used for range searches. Cells are reused, so
// every field is reset first.
void GROUNDING::makeCell(cell& c, const ATOM& atom, Range range, const INTERPRET* readDelta,
                         unsigned depth) {
    c.current = 0;
    c.sourceCount = 0;
    c.firstCounter = 0;
    c.secondCounter = 0;
    c.assigned = false;
    c.range = range;
    c.kind = atom.getKind();
    c.bindsVariable.clear();
    if (atom.isAggregate())
        return;
    if (const std::vector<TERM>* ps = atom.getParams()) {
        c.bindsVariable.resize(ps->size());
        for (size_t i = 0; i < ps->size(); ++i) {
            const TERM& t = (*ps)[i];
            // True where the argument is a variable without a value on entry. In p(X,X) both
            // places are marked, and Match settles which of them binds X.
            c.bindsVariable[i] =
                t.isVariable() && t.index < SLOTS && substitution[t.index].isNull();
        }
    }
    switch (c.kind) {
        case PREDICATE_NAMES::PRED_EDB:
            addSources(c, atom, facts, true, depth);
            break;
        case PREDICATE_NAMES::PRED_BUILTIN:
            // Built-ins have no stored atoms; their matches are produced by MatchBuiltin with the
            // counters reset above.
            break;
        case PREDICATE_NAMES::PRED_FUNCTION:
            listBuiltinError(atom);
            break;
        default:
            if (range & RANGE_OLD) {
                addSources(c, atom, trueI, true, depth);
                addSources(c, atom, decided.undefined, false, depth);
            }
            if ((range & RANGE_DELTA) && readDelta) {
                addSources(c, atom, trueOf(readDelta), true, depth);
                addSources(c, atom, readDelta->undefined, false, depth);
            }
            break;
    }
    c.skipEmpty();
}

// Moves the cursor to the next atom that fits, binds the free variables and returns true; false
// means that the candidates are used up and nothing is left bound. Before a further call the
// caller has to undo the previous bindings, as Restore does.
bool GROUNDING::Match(const ATOM& atom, cell& c) {
    if (c.kind == PREDICATE_NAMES::PRED_BUILTIN)
        return MatchBuiltin(atom, c);
    const std::vector<TERM>* ps = atom.getParams();
    const unsigned arity = ps ? unsigned(ps->size()) : 0;
    while (!c.atEnd()) {
        const ATOM& cand = c.getSubstAtom();
        unsigned i = 0;
        for (; i < arity; ++i) {
            const TERM& t = (*ps)[i];
            const TERM& v = cand.getParam(i);
            // The first occurrence of a free variable binds it, and a second one falls through to
            // the comparison. For p(X,X) and the atom p(1,2), X becomes 1, the second place
            // compares 1 with 2 and the candidate is rejected.
            if (c.bindsVariable[i] && substitution[t.index].isNull()) {
                substitution[t.index] = v;
                continue;
            }
            const TERM& mine = t.isVariable() && t.index < SLOTS ? substitution[t.index] : t;
            if (mine.index != v.index || !mine.isGround())
                break;
        }
        // Recorded before the cursor moves on, since afterwards it describes the next candidate.
        c.lastTrue = c.currentIsTrue();
        c.lastAtom = &cand;
        c.goToNextSubstAtom();
        if (i == arity)
            return true;
        // Only places before `i` can have been bound by this candidate, so undoing these is
        // enough.
        for (unsigned j = 0; j < i; ++j)
            if (c.bindsVariable[j])
                substitution[(*ps)[j].index] = TERM();
    }
    return false;
}

// Undoes the last match of a literal. Only places marked on entry are cleared, so values bound by
// earlier literals survive.
void GROUNDING::Restore(LITERAL& lit, cell& c, unsigned bodyIndex) {
    if (lit.atom.isAggregate()) {
        RestoreAggregate(lit, c, bodyIndex);
        return;
    }
    const std::vector<TERM>* ps = lit.atom.getParams();
    for (size_t i = 0; i < c.bindsVariable.size(); ++i)
        if (c.bindsVariable[i])
            substitution[(*ps)[i].index] = TERM();
}

// Tells whether the negated atom is certainly true, in which case the instance is dropped. An atom
// that is merely undefined does not count; the literal then passes, and fillGConjunction keeps it
// in the ground rule.
bool GROUNDING::negativeLiteralIsFalse(const LITERAL& lit, const INTERPRET* delta) {
    const ATOM& g = ground(lit.atom, scratchA);
    if (lit.atom.getKind() == PREDICATE_NAMES::PRED_EDB)
        return inSet(facts, g);
    const uint64_t hash = AtomHash(g);
    if (trueI.contains(g, hash))
        return true;
    return delta && trueOf(delta).contains(g, hash);
}

// ---------------------------------------------------------------------------
// Built-ins

bool GROUNDING::matchComparison(const ATOM& atom, cell& c) {
    // A comparison holds at most once per visit; the counter makes the second call fail, which
    // sends the join back.
    if (c.firstCounter != 0)
        return false;
    c.firstCounter = 1;
    const std::vector<TERM>& ps = *atom.getParams();
    auto value = [&](const TERM& t) {
        return t.isVariable() && t.index < SLOTS ? substitution[t.index] : t;
    };
    const TERM a = value(ps[0]), b = value(ps[1]);
    // a value a refused assignment left open may be any: the comparison
    // may hold
    if (isOpen(ps[0]) || isOpen(ps[1]))
        return true;
    switch (atom.pred) {
        case BUILTIN_EQUAL:
            // Kind and index together identify a term, whereas the order comparisons go through
            // compareInLanguage.
            return a.type == b.type && a.index == b.index;
        case BUILTIN_UNEQUAL:
            return !(a.type == b.type && a.index == b.index);
        case BUILTIN_LESS:
            return compareInLanguage(a, b) < 0;
        case BUILTIN_GREATER:
            return compareInLanguage(a, b) > 0;
        case BUILTIN_LESS_OR_EQUAL:
            return compareInLanguage(a, b) <= 0;
        default:
            return compareInLanguage(a, b) >= 0;
    }
}

// A sum or product above the bound has no instance: the atoms that need
// it are false, which a program written for a wider range may not expect.
// Said once per grounding (a run grounds once), with the rule and the
// bound that cut it.
void GROUNDING::warnAboveMaxint(unsigned pred, int64_t a, int64_t b) {
    // Raised before printing, and MatchBuiltin tests it, so the message appears a single time.
    warnedAboveMaxint = true;
    const bool sum = pred == unsigned(arith::PLUS);
    std::cerr << "Warning: ";
    const SourcePlace place = currentRule != nullptr ? currentRule->place : SourcePlace{};
    if (place.file != nullptr)
        std::cerr << (*place.file != '\0' ? std::string(place.file) + ": " : std::string())
                  << "line " << place.line << ": ";
    // The result is worked out in 64 bits, where the sum or product of two term integers cannot
    // overflow.
    std::cerr << a << (sum ? " + " : " * ") << b << " = " << (sum ? a + b : a * b)
              << " is above #maxint = " << maxInteger << ", so the "
              << (currentRule != nullptr ? "rule" : "constraint")
              << " has no instance with it (said once per run; "
                 "-nomaxintwarning silences it)."
              << std::endl;
}

// Yields the solutions of an arithmetic built-in one per call. The first call reads the arguments
// and starts the enumeration, and later calls, made after backtracking, continue it.
bool GROUNDING::MatchBuiltin(const ATOM& atom, cell& c) {
    if (isComparisonBuiltin(atom.pred))
        return matchComparison(atom, c);
    if (maxInteger == -1)
        InternalError("#maxint undefined");
    const std::vector<TERM>& ps = *atom.getParams();
    if (c.firstCounter == 0) {
        c.firstCounter = 1;
        arith::Position pos[3];
        const int arity = int(std::min<size_t>(ps.size(), 3));
        for (int i = 0; i < arity; ++i) {
            const TERM& t = ps[i];
            const TERM v = t.isVariable() && t.index < SLOTS ? substitution[t.index] : t;
            // An argument without a value is one to be solved for; its slot number is passed on
            // with it.
            if (v.isNull() && t.isVariable()) {
                pos[i].bound = false;
                pos[i].var = int(t.index);
            } else if (v.isInt()) {
                pos[i].bound = true;
                pos[i].value = v.getInt();
            } else {
                // The mark survives in the cell, so a repeated call fails as well instead of using
                // an enumeration that was never started.
                c.secondCounter = -1;  // a symbol: the built-in is false
                return false;
            }
        }
        c.arith.start(int(atom.pred), arity, pos, maxInteger);
        if (settings.warnAboveMaxint && !warnedAboveMaxint && c.arith.resultAboveBound())
            warnAboveMaxint(atom.pred, c.arith.value(0), c.arith.value(1));
    }
    if (c.secondCounter < 0)
        return false;
    if (!c.arith.next())
        return false;
    // Writes back only the places that were open. Restore clears them again before the next
    // solution is asked for.
    for (size_t i = 0; i < ps.size() && i < 3; ++i) {
        if (c.arith.isBound(int(i)))
            continue;
        substitution[ps[i].index] = TERM(int(c.arith.value(int(i))), 0);
    }
    return true;
}

// ---------------------------------------------------------------------------
// Aggregates

bool GROUNDING::aggregateIsAssignment(const AGGREGATEATOM& ag) const {
    // The aggregate assigns only while its variable has no value. If an earlier literal has bound
    // the variable, the same aggregate is treated as a test of that value.
    return ag.assignment && ag.lower.isVariable() && ag.lower.index < SLOTS &&
           substitution[ag.lower.index].isNull();
}

void GROUNDING::aggregateRange(const AGGREGATEATOM& ag, int64_t& lo, int64_t& hi) const {
    auto value = [&](const TERM& t) -> int64_t {
        const TERM v = t.isVariable() && t.index < SLOTS ? substitution[t.index] : t;
        return v.getInt();
    };
    // Turns the guards into a closed interval: 2 < #count{...} < 6 gives lo = 3 and hi = 5.
    // Working in 64 bits keeps the step of one from overflowing at the ends of the integer range.
    lo = value(ag.lower) + (ag.lowerInclusive ? 0 : 1);
    hi = value(ag.upper) - (ag.upperInclusive ? 0 : 1);
    // the top of the integer range (the guard of an aggregate written
    // without an upper guard) bounds no 64-bit sum or product
    if (hi == INT_MAX)
        hi = INT64_MAX;
}

// Computes the bounds of the aggregate's value by running through the matching elements in I, and
// collects the undefined ones in `groundSet`. It returns true in any case; the comparison with the
// guards is left to checkViolatedAggregate, which must follow.
bool GROUNDING::MatchAggregate(LITERAL& lit, cell& c, unsigned bodyIndex) {
    AGGREGATEATOM& ag = lit.atom.getAggregate();
    AGGREGATEFUNCTION& f = ag.getAggregateFunction();
    const ATOM& inner = f.getAtom();
    // A guard is checked also when the set is empty, which decides the
    // aggregate by the guard's value.
    if (!aggregateIsAssignment(ag) && refusalPending() && (isOpen(ag.lower) || isOpen(ag.upper))) {
        // The guard depends on an aggregate refused earlier, so there is no value to compare. The
        // instance goes on, and reportRefusal names the original cause if it completes.
        aggRefused[bodyIndex] = OPEN_GUARD;
        return true;
    }
    if (!aggregateIsAssignment(ag)) {
        const TERM* guards[2] = {&ag.lower, &ag.upper};
        const char* names[2] = {"Lower guard must be an integer in ",
                                "Upper guard must be an integer in "};
        for (int g = 0; g < 2; ++g) {
            const TERM& t = *guards[g];
            // Only a guard given by a variable can turn out to be no integer here, so constant
            // guards are passed over.
            if (!t.isVariable())
                continue;
            if (t.index < SLOTS && substitution[t.index].isInt())
                continue;
            std::cerr << names[g] << (lit.negative ? "not " : "") << lit.atom << std::endl;
            StopRun(1);
        }
    }
    if (inner.pred >= atomCount.size() || atomCount[inner.pred] == 0) {
        // no element: the bounds are the value of the empty set (a #times
        // is 1, not the 0 its bounds start from)
        f.finishBounds();
        return true;
    }
    // The last key pair, which InstantiateBody reserves, so the ranges of the surrounding join are
    // not overwritten.
    const unsigned depth = unsigned(keyLow.size() - 1);
    cell& ic = aggCell;
    // Old atoms suffice, because hasUnstratifiedAggregates has made sure that the inner predicate
    // belongs to a finished component.
    makeCell(ic, inner, RANGE_OLD, nullptr, depth);
    const std::vector<TERM>& vars = f.variables;
    auto valueOf = [&](const TERM& t) {
        return t.isVariable() && t.index < SLOTS ? substitution[t.index] : t;
    };
    while (Match(inner, ic)) {
        const TERM first = vars.empty() ? TERM() : valueOf(vars[0]);
        if (!f.takesValue(first)) {
            // Only noted, not reported yet: a later literal may still fail, and then the bad
            // element does no harm.
            aggRefused[bodyIndex] = NON_INTEGER_ELEMENT;
        } else if (aggRefused[bodyIndex] != NO_REFUSAL) {
            // the bounds are of no use any more
        } else if (ic.lastTrue) {
            // A true element is counted here and again in the general call below, while an
            // undefined one gets the general call alone.
            f.updateBounds(first, true);
        } else {
            // The tuple must be built now, since the bindings of this element are undone at the
            // end of the loop body.
            std::vector<TERM> tuple;
            tuple.reserve(vars.size());
            for (const TERM& v : vars)
                tuple.push_back(valueOf(v));
            GATOM ga(*ic.lastAtom);
            if (!f.groundSet)
                f.groundSet = std::make_unique<AGGREGATESET>();
            f.groundSet->emplace(std::move(tuple), ga);
        }
        if (aggRefused[bodyIndex] == NO_REFUSAL)
            f.updateBounds(first);
        // Frees the variables this element bound, so that the next call to Match can bind them
        // anew. Variables bound outside the aggregate are not marked and keep their values.
        for (size_t i = 0; i < ic.bindsVariable.size(); ++i)
            if (ic.bindsVariable[i])
                substitution[inner.getParam(unsigned(i)).index] = TERM();
    }
    f.finishBounds();
    (void)c;
    return true;
}

// Returns true when the literal is certainly false and the instance can be dropped. For an
// assigning aggregate it binds the variable instead and returns false.
bool GROUNDING::checkViolatedAggregate(const LITERAL& lit, cell& c, unsigned bodyIndex) {
    const AGGREGATEATOM& ag = lit.atom.getAggregate();
    const AGGREGATEFUNCTION& f = ag.getAggregateFunction();
    // The bounds mean nothing after a refusal, so the literal passes and the decision is left to
    // reportRefusal.
    if (aggRefused[bodyIndex] != NO_REFUSAL)
        return false;
    if (aggregateIsAssignment(ag)) {
        const unsigned q = innerAtom(lit.atom).pred;
        // An undefined atom among the elements would leave the value open, so there is nothing
        // definite to assign.
        if (q < allTrue.size() && !allTrue[q]) {
            aggRefused[bodyIndex] = UNDECIDED_ASSIGNMENT;
            return false;
        }
        if (!fitsTermInteger(f.lower)) {
            std::cerr << "The value of " << lit.atom << " is outside the integer range";
            // A saturated bound is not the exact value, so the number is shown only below that
            // limit.
            if (f.lower > -kAggregateSaturation && f.lower < kAggregateSaturation)
                std::cerr << " (" << f.lower << ")";
            std::cerr << "." << std::endl;
            StopRun(1);
        }
        // Marks the assignment in two places: the cell tells RestoreAggregate to clear the
        // variable, and the array tells fillGConjunction that the literal needs no residual.
        substitution[ag.lower.index] = TERM(int(f.lower), 0);
        c.assigned = true;
        aggAssigned[bodyIndex] = 1;
        return false;
    }
    int64_t lo, hi;
    aggregateRange(ag, lo, hi);
    // With guards 2..4, bounds 5..9 cannot meet them, so a positive literal fails and a negated
    // one holds; bounds 2..3 meet them for certain and give the opposite. Bounds 1..3 settle
    // nothing, and the literal passes to be kept.
    if (hi < lo || f.upper < lo || hi < f.lower)
        return !lit.negative;
    if (lo <= f.lower && f.upper <= hi)
        return lit.negative;
    return false;
}

// Brings the aggregate back to its state before matching. The bounds and the ground set live in
// the literal, so without this the next visit would add its elements to those of the last one.
void GROUNDING::RestoreAggregate(LITERAL& lit, cell& c, unsigned bodyIndex) {
    AGGREGATEATOM& ag = lit.atom.getAggregate();
    if (c.assigned) {
        substitution[ag.lower.index] = TERM();
        c.assigned = false;
        aggAssigned[bodyIndex] = 0;
    }
    AGGREGATEFUNCTION& f = ag.getAggregateFunction();
    f.initBounds();
    if (f.groundSet)
        f.groundSet->clear();
    aggRefused[bodyIndex] = NO_REFUSAL;
}

// OPEN_GUARD is not counted, since it is merely the consequence of one of the other two refusals.
bool GROUNDING::refusalPending() const {
    for (unsigned char r : aggRefused)
        if (r == NON_INTEGER_ELEMENT || r == UNDECIDED_ASSIGNMENT)
            return true;
    return false;
}

// A variable without a value where the body order guarantees one: only a
// refused assignment leaves its variable so.
bool GROUNDING::isOpen(const TERM& t) const {
    return t.isVariable() && t.index < SLOTS && substitution[t.index].isNull();
}

// An instance complete but for refused aggregates: the first refusal in
// the body's written order ends the run (the integer error at once, an
// assignment over undecided atoms through failedInstantiation, which shows
// the rule with the refused aggregate's undecided elements, the other
// aggregates' sets left empty).
bool GROUNDING::reportRefusal(const CONJUNCTION& body) {
    for (size_t i = 0; i < aggRefused.size(); ++i) {
        const unsigned char r = aggRefused[i];
        if (r == NON_INTEGER_ELEMENT) {
            AGGREGATEFUNCTION::printIntegerError();
            StopRunDirect(1);
        }
        if (r == UNDECIDED_ASSIGNMENT) {
            // The statement is printed later by failedInstantiation, and clearing these sets
            // leaves just the elements of the refused aggregate to be shown.
            for (size_t j = 0; j < body.size() && j < aggRefused.size(); ++j) {
                if (j == i || !body[j].atom.isAggregate())
                    continue;
                AGGREGATEFUNCTION& f =
                    const_cast<LITERAL&>(body[j]).atom.getAggregate().getAggregateFunction();
                if (f.groundSet)
                    f.groundSet->clear();
            }
            std::cerr
                << "Aggregate function cannot be applied on disjunctive or unstratified predicates, "
                   "if it is used in an assignment with an unbounded variable."
                << std::endl;
            // Makes the join stop and failedInstantiation print the statement and end the
            // grounding.
            status = 2;
            return true;
        }
    }
    return false;
}

}  // namespace velmor::grounding
