// Emission of ground rules, constraints and weak constraints; the merge of a
// delta into I and the simplification of the residual program.
#include <cstdint>
#include <iostream>

#include "core/aggregate.h"
#include "core/check.h"
#include "core/cost.h"
#include "core/end_of_run.h"
#include "core/print.h"
#include "core/state.h"
#include "grounding/grounding.h"

namespace velmor::grounding {

using analysis::NO_COMPONENT;

namespace {

// Compares arguments only, not predicates, so a(X,Y) and b(X,Y) count as the same. The atoms may
// hold variables, which are equal when they have the same index, so both atoms should come from
// one statement.
bool sameArguments(const ATOM& a, const ATOM& b) {
    const unsigned n = a.getArity();
    if (n != b.getArity())
        return false;
    for (unsigned i = 0; i < n; ++i) {
        const TERM &x = a.getParam(i), &y = b.getParam(i);
        if (x.type != y.type)
            return false;
        // Integers are compared by value and every other kind by index; the kinds are known to be
        // equal here.
        if (x.isInt() ? x.getInt() != y.getInt() : x.index != y.index)
            return false;
    }
    return true;
}

}  // namespace

// InstantiateBody calls this at each complete instance, while `substitution` still holds its
// values. A constraint can set `status` to 1 in here, and the join reads that right afterwards to
// stop.
void GROUNDING::emit(Context& ctx) {
    switch (ctx.kind) {
        case ItemKind::RULE:
            AddToGroundIDB(ctx);
            break;
        case ItemKind::CONSTRAINT:
            AddToGroundCONSTRAINTS(ctx);
            break;
        case ItemKind::WEAKCONSTRAINT:
            AddToGroundWEAKCONSTRAINTS(ctx);
            break;
    }
}

// Grounds each head with the current substitution and looks for it among the true atoms. One true
// head satisfies the whole instance, so the caller drops it before building a residual body.
// Either delta may be null and is then skipped.
bool GROUNDING::trueHead(const RULE& rule, const INTERPRET* readDelta,
                         const INTERPRET* writeDelta) {
    if (!rule.head)
        return false;
    for (const ATOM& h : *rule.head) {
        const ATOM& g = ground(h, scratchB);
        // Hashed once here, because the same value serves up to five probes: I, and the true and
        // pending atoms of each delta.
        const uint64_t hash = AtomHash(g);
        if (trueI.contains(g, hash))
            return true;
        // Atoms made true during the running pass sit in the pending store, since makeTrue puts
        // them there. Looking at the true atoms alone would let the same head be derived again
        // within the pass.
        auto inDelta = [&](const INTERPRET* d) {
            return trueOf(d).contains(g, hash) || pendingOf(d).contains(g, hash);
        };
        if (readDelta && inDelta(readDelta))
            return true;
        if (writeDelta && inDelta(writeDelta))
            return true;
    }
    return false;
}

// An exit rule with one head that holds every variable of its body gives
// each substitution its own head atom, and one pass of the join meets each
// substitution once; so when nothing of the head's predicate is true yet
// and no atom is waiting in either delta, no instance of the rule can find
// its head true. (Aggregates can bind variables of their own, so a body
// with one keeps the check.)
bool GROUNDING::headsAreNew(const RULE& rule, bool exit) const {
    // The answer covers one pass of one rule, and it only lets AddToGroundIDB skip trueHead.
    // Returning false costs time but changes no result, so each doubtful case ends in false.
    if (!exit || !rule.head || rule.head->size() != 1 || !rule.body)
        return false;
    const ATOM& head = (*rule.head)[0];
    if (head.isAggregate() || head.getKind() == PREDICATE_NAMES::PRED_EDB)
        return false;
    const unsigned p = head.pred;
    // The pending stores must be empty altogether, not just for this predicate, as they are tested
    // here without regard to the predicate.
    if (!facts.getSet(p).empty() || trueI.size(p) || trueA.size(p) || trueB.size(p) ||
        !pendingA.empty() || !pendingB.empty())
        return false;
    const std::vector<TERM>* hs = head.getParams();
    auto inHead = [&](const TERM& v) {
        if (hs)
            for (const TERM& t : *hs)
                if (t.isVariable() && t.index == v.index)
                    return true;
        return false;
    };
    for (const LITERAL& lit : *rule.body) {
        if (lit.atom.isAggregate())
            return false;
        // A body variable absent from the head can repeat a head: in p(X) :- e(X,Y), the atoms
        // e(1,2) and e(1,3) both give p(1), and the second instance has to find p(1) already
        // there.
        if (const std::vector<TERM>* ps = lit.atom.getParams())
            for (const TERM& t : *ps)
                if (t.isVariable() && !inHead(t))
                    return false;
    }
    return true;
}

// Holds only for a rule with exactly one head atom. AddToGroundIDB makes such a head true even
// when its body still has undecided literals, so no ground rule is stored for it.
bool GROUNDING::isMagic(const RULE& rule) const {
    if (!rule.head || rule.head->empty() || rule.head->size() >= 2)
        return false;
    return ATOM::Predicates.getItem((*rule.head)[0].pred).magic;
}

void GROUNDING::addToDelta(VATOMSET& set, const ATOM& atom) { set.setFor(atom.pred).insert(atom); }

// Adds the atom to the pending true atoms of the write delta. An atom already undefined in that
// delta moves over and is not counted again, since its count and the change flag were set when it
// became undefined. The caller must have ruled out that the atom is true already.
void GROUNDING::makeTrue(const ATOM& atom, Context& ctx) {
    INTERPRET& wd = *ctx.writeDelta;
    PendingAtoms& pending = pendingOf(&wd);
    const uint64_t hash = AtomHash(atom);
    ATOMSET& undef = wd.undefined.setFor(atom.pred);
    if (!undef.empty()) {
        auto it = undef.find(atom);
        if (it != undef.end()) {
            // The index lists point at the atoms of a set, so taking one out while the predicate
            // is indexed would leave a dangling entry.
            VELMOR_CHECK(!indexes.indexed(wd.undefined, atom.pred),
                         "an atom leaves a set only when its indexes are dropped");
            // counted when it became undefined
            pending.add(std::move(undef.extract(it).value()), hash);
            return;
        }
    }
    // Stores a copy, because the argument may be `scratchB`, which the next ground() call on it
    // overwrites.
    pending.add(ATOM(atom), hash);
    *ctx.changed = true;
    ++(*ctx.writeCounts)[atom.pred];
}

// Collects the literals of the body that are still undecided under the current substitution; an
// empty result means that the body holds for certain. It relies on what the join left behind:
// matchedTrue, aggAssigned and the bounds stored in each aggregate, looked up by position in the
// written body, not in join order.
void GROUNDING::fillGConjunction(GCONJUNCTION& out, const CONJUNCTION& body,
                                 const INTERPRET* delta) {
    for (size_t i = 0; i < body.size(); ++i) {
        const LITERAL& lit = body[i];
        const PREDICATE_NAMES::TYPE kind = lit.atom.getKind();
        // The join decides these two kinds completely, so a literal that got this far holds and
        // adds nothing to the residual body.
        if (kind == PREDICATE_NAMES::PRED_EDB || kind == PREDICATE_NAMES::PRED_BUILTIN)
            continue;
        if (lit.atom.isAggregate()) {
            const AGGREGATEATOM& ag = lit.atom.getAggregate();
            const unsigned q = innerAtom(lit.atom).pred;
            // With no undefined atom in the inner predicate the join has already settled the
            // aggregate. An assigning aggregate holds by construction, as its variable was given
            // the aggregate's value.
            if ((q < allTrue.size() && allTrue[q]) || (i < aggAssigned.size() && aggAssigned[i]))
                continue;
            const AGGREGATEFUNCTION& f = ag.getAggregateFunction();
            int64_t lo, hi;
            aggregateRange(ag, lo, hi);
            // The value lies somewhere in f.lower..f.upper and the guards allow lo..hi. With
            // guards 2..5, bounds 3..4 are certainly true, 6..8 certainly false, and 1..3
            // undecided, so only the last is kept in the ground rule.
            const bool certainlyTrue = lo <= f.lower && f.upper <= hi;
            const bool certainlyFalse = hi < lo || f.upper < lo || hi < f.lower;
            // A negated literal does not get here with a certainly true aggregate, because
            // checkViolatedAggregate has already failed it.
            if (certainlyTrue)
                continue;
            if (lit.negative && certainlyFalse)
                continue;
            // Works on a ground copy, so the literal of the rule keeps its variables for the next
            // instance.
            ATOM ga(lit.atom, substitution);
            AGGREGATEATOM& gag = ga.getAggregate();
            // decided per instance: this one compares, it does not assign
            gag.assignment = false;
            gag.internFunction();
            out.addUnique(GLITERAL(lit.negative, GATOM(std::move(ga))));
            continue;
        }
        if (!lit.negative && i < matchedTrue.size() && matchedTrue[i])
            continue;  // matched to a true atom
        const unsigned p = lit.atom.pred;
        // a negative literal over a solved predicate whose atoms are all
        // true was decided when the join passed it
        if (lit.negative && solved[p] && allTrue[p])
            continue;
        const ATOM& g = ground(lit.atom, scratchA);
        if (!lit.negative) {
            if (inTrueI(g) || (delta && inDeltaTrue(delta, g)))
                continue;
            out.addUnique(GLITERAL(false, GATOM(g)));
            continue;
        }
        // A negated atom stays while it may still hold: its predicate is
        // not solved, or the atom is undefined (so far or in the delta).
        if (!solved[p] || inSet(decided.undefined, g) || (delta && inSet(delta->undefined, g)))
            out.addUnique(GLITERAL(true, GATOM(g)));
    }
}

// Turns one complete instance into a true atom or a stored ground rule. With a decided body and a
// single distinct head it becomes a fact; otherwise the residual rule is kept and its new heads
// become undefined atoms of the write delta.
void GROUNDING::AddToGroundIDB(Context& ctx) {
    const RULE& rule = *static_cast<const RULE*>(ctx.item);
    // `freshHeads` comes from headsAreNew and means that no instance in this pass can find its
    // head true, so the probes are saved.
    if (!ctx.freshHeads && trueHead(rule, ctx.readDelta, ctx.writeDelta))
        return;
    GCONJUNCTION gbody;
    if (rule.body && !rule.body->empty())
        fillGConjunction(gbody, *rule.body, ctx.readDelta);
    // Taken before the body is moved into the ground rule further down, after which `gbody` can no
    // longer be asked.
    const bool hasBody = !gbody.empty();
    const size_t heads = rule.head ? rule.head->size() : 0;
    if (heads == 0)
        return;
    if (isMagic(rule) || (!hasBody && heads == 1)) {
        makeTrue(ground((*rule.head)[0], scratchB), ctx);
        return;
    }
    std::vector<ATOM> atoms;
    atoms.reserve(heads);
    // Builds its own atoms instead of using a scratch atom, as all heads have to exist side by
    // side. Equal heads are merged: p(X) v p(Y) v q(X) with X = Y = 1 leaves p(1) v q(1).
    for (const ATOM& h : *rule.head) {
        ATOM g(h, substitution);
        bool repeated = false;
        for (const ATOM& e : atoms)
            if (e == g)
                repeated = true;
        if (!repeated)
            atoms.push_back(std::move(g));
    }
    if (!hasBody && atoms.size() == 1) {
        // p(X) v p(Y) with X = Y and a decided body is a fact
        makeTrue(atoms[0], ctx);
        return;
    }
    GRULE gr;
    gr.head = std::make_unique<GDISJUNCTION>();
    for (const ATOM& a : atoms)
        gr.head->push_back(GATOM(a));
    if (hasBody)
        gr.body = std::make_unique<GCONJUNCTION>(std::move(gbody));
    groundRules.push_back(std::move(gr));
    INTERPRET& wd = *ctx.writeDelta;
    for (const ATOM& a : atoms) {
        if (inSet(decided.undefined, a) || (ctx.readDelta && inSet(ctx.readDelta->undefined, a)) ||
            inSet(wd.undefined, a))
            continue;
        addToDelta(wd.undefined, a);
        // From here on aggregates and negative literals over this predicate can no longer be taken
        // as decided by the join, so fillGConjunction checks and, where needed, keeps them.
        allTrue[a.pred] = false;
        ++(*ctx.writeCounts)[a.pred];
        *ctx.changed = true;
    }
}

// Passes no delta, because constraints are instantiated after every component is finished and its
// deltas have been merged into I.
void GROUNDING::AddToGroundCONSTRAINTS(Context& ctx) {
    const CONSTRAINT& c = *static_cast<const CONSTRAINT*>(ctx.item);
    GCONJUNCTION gbody;
    fillGConjunction(gbody, c, nullptr);
    // An empty residual body means that the constraint is violated in every case. Status 1 stops
    // the join, and failedInstantiation then makes the driver return false.
    if (gbody.empty()) {
        status = 1;
        if (settings.instantiateOnly) {
            std::cout << "% The following constraint will always be violated" << std::endl
                      << "% :- ";
            print_list(std::cout, c, ", ");
            std::cout << "." << std::endl
                      << "% so this program does not have any answer set." << std::endl
                      << ":- not a_Constant_Never_Occurring_In_Regular_Programs." << std::endl;
            // The program is replaced by the one unsatisfiable constraint just printed, so the
            // rules gathered so far must not be output with it.
            groundRules.clear();
            groundConstraints.clear();
        }
        return;
    }
    groundConstraints.emplace_back(std::move(gbody));
}

// Stores the residual body with its weight and level. Only a weight or level given by a variable
// is checked here, since its value is first known per instance; constants are taken over as they
// stand.
void GROUNDING::AddToGroundWEAKCONSTRAINTS(Context& ctx) {
    const WEAKCONSTRAINT& w = *static_cast<const WEAKCONSTRAINT*>(ctx.item);
    GCONJUNCTION gbody;
    fillGConjunction(gbody, w, nullptr);
    auto value = [&](const TERM& t) {
        return t.isVariable() && t.index < SLOTS ? substitution[t.index] : t;
    };
    TERM weight = w.weight;
    if (w.weight.isVariable()) {
        const TERM v = value(w.weight);
        // Tests for an integer first, because getInt() is meaningful only then. A symbol or a
        // negative number ends the run.
        if (!v.isInt() || v.getInt() < 0) {
            std::cerr << "Weight must be a non-negative integer in " << w << std::endl;
            StopRun(1);
        }
        int thousandths;
        if (!weightInThousandths(v.getInt(), 0, thousandths)) {
            std::cerr << kWeightTooLarge << " in " << w << std::endl;
            StopRun(1);
        }
        weight = TERM(thousandths, 0);
    }
    TERM level = w.level;
    if (w.level.isVariable()) {
        const TERM v = value(w.level);
        if (!v.isInt() || v.getInt() < 1) {
            std::cerr << "Level must be a positive integer in " << w << std::endl;
            StopRun(1);
        }
        // The cast to unsigned is sound because values below 1 have been refused just above.
        if (unsigned(v.getInt()) > kMaxCostLevel) {
            std::cerr << "Level must be at most " << kMaxCostLevel << " in " << w << std::endl;
            StopRun(1);
        }
        level = v;
    }
    const unsigned lv = unsigned(level.getInt());
    // A weight of zero adds no cost, so such an instance is not stored, though its level still
    // counts for the maximum below. An empty body means that the cost is due in every answer set,
    // so it goes to the list of violated ones.
    if (weight.getInt() != 0) {
        if (gbody.empty())
            violatedWeakConstraints.emplace_back(std::move(gbody), weight, level);
        else
            groundWeakConstraints.emplace_back(std::move(gbody), weight, level);
    }
    if (lv > maxWeakConstraintLevel)
        maxWeakConstraintLevel = lv;
}

// ---------------------------------------------------------------------------
// Constraints that can never be violated

bool GROUNDING::findSingleDefinition(const PROGRAM& program, const ATOM& atom,
                                     const RULE*& out) const {
    // Null until a rule with the predicate in its head turns up. A second such rule resets it and
    // fails, so on return `out` is non-null exactly when the result is true.
    out = nullptr;
    for (const RULE* r : program.rules) {
        if (!r->head)
            continue;
        bool defines = false;
        // Only predicates are compared, so p(1) and p(X) both count as definitions. A rule with
        // the predicate twice in its head is still one rule.
        for (const ATOM& h : *r->head)
            if (h.pred == atom.pred)
                defines = true;
        if (!defines)
            continue;
        if (out) {
            out = nullptr;
            return false;
        }
        out = r;
    }
    return out != nullptr;
}

// Tells whether a constraint can be skipped because its positive literals cannot hold together.
// The main case is :- a(X), b(X) where a(X) v b(X) :- n(X) is the one rule for both: answer sets
// are minimal, so an instance of that rule supports one of its heads, not both.
bool GROUNDING::ignoreConstraint(const CONSTRAINT& constraint) const {
    std::vector<const LITERAL*> lits;
    // Other literals are left out on purpose. They are further conditions of the same conjunction,
    // so if the collected ones cannot hold together the whole body cannot hold either.
    for (const LITERAL& l : constraint)
        if (!l.negative && l.atom.getKind() == PREDICATE_NAMES::PRED_IDB)
            lits.push_back(&l);
    if (lits.empty())
        return false;
    const ATOM& first = lits[0]->atom;
    // A predicate without a component in the graph is taken as one that no rule can derive, so a
    // positive literal over it can never be satisfied.
    if (!graph->isNode(first.pred) || graph->getComponentOf(first.pred) == NO_COMPONENT)
        return true;
    const PROGRAM& prog = graph->getSubprogram(graph->getComponentOf(first.pred));
    const RULE* R = nullptr;
    if (!findSingleDefinition(prog, first, R))
        return false;
    for (size_t k = 1; k < lits.size(); ++k) {
        const ATOM& a = lits[k]->atom;
        if (!graph->isNode(a.pred) || graph->getComponentOf(a.pred) == NO_COMPONENT)
            return true;
        if (!sameArguments(a, first))
            return false;
        // Gives up when the predicate occurred earlier in the constraint. For :- a(X), a(X) both
        // literals would find the same rule, yet one true atom satisfies them both.
        for (const LITERAL& earlier : constraint) {
            if (&earlier == lits[k])
                break;
            if (earlier.atom.pred == a.pred)
                return false;
        }
        const RULE* Rk = nullptr;
        // Both predicates must come from the very same rule; two separate rules can make their
        // heads true independently.
        if (!findSingleDefinition(prog, a, Rk) || Rk != R)
            return false;
    }
    // A lone positive literal excludes nothing, since the rule may well choose that head.
    if (lits.size() == 1)
        return false;
    const DISJUNCTION& head = *R->head;
    // The heads must agree in their arguments as well. With a(X) v b(Y) the instances a(1) v b(2)
    // and a(2) v b(1) could give a(1) and b(1) together, which violates :- a(X), b(X).
    for (const ATOM& h : head)
        if (!sameArguments(h, head[0]))
            return false;
    return true;
}

// ---------------------------------------------------------------------------
// I

void GROUNDING::UpdateI(INTERPRET& delta, std::vector<unsigned>& counts) {
    TrueAtoms& from = trueOf(&delta);
    // Index lists hold pointers to atoms of these sets, and the atoms are about to move, so the
    // indexes are dropped beforehand.
    indexes.dropSet(from);
    indexes.dropSet(delta.undefined);
    // The delta is emptied before it is written again, so its atoms move
    // into I without a copy, as one sorted batch.
    from.drain([&](unsigned p, ATOM&& a) {
        // Counts each arrival, also that of an atom already counted while it was undefined, so the
        // number may exceed that of the distinct atoms.
        ++atomCount[p];
        counts[p] = 0;
        if (p < decided.undefined.size() && !decided.undefined[p].empty()) {
            ATOMSET& undef = decided.undefined[p];
            auto u = undef.find(a);
            if (u != undef.end()) {
                // The index goes first, because one of its lists points at the atom erased next.
                indexes.dropPredicate(decided.undefined, p);
                undef.erase(u);
            }
        }
        indexes.added(trueI, trueI.add(std::move(a)));
    });
    trueI.endRound();
    for (unsigned p = 0; p < delta.undefined.size(); ++p) {
        ATOMSET& from = delta.undefined[p];
        if (from.empty())
            continue;
        ATOMSET& to = decided.undefined.setFor(p);
        // Both sets are sorted, so the place after the last inserted node is a good guess for the
        // next one. A wrong hint costs time but not correctness.
        auto hint = to.end();
        while (!from.empty()) {
            auto node = from.extract(from.begin());
            ++atomCount[p];
            counts[p] = 0;
            // a node handle that was not inserted stays full (and one that
            // was is empty), so node is read after the move on purpose
            auto at = to.insert(hint, std::move(node));
            if (!node)  // NOLINT(bugprone-use-after-move)
                indexes.added(decided.undefined, *at);
            // past the last node the next place is the end (no climb to the root)
            hint = at == std::prev(to.end()) ? to.end() : std::next(at);
        }
    }
}

// Removes what the final true atoms have decided. A rule with a true head or a true negated atom
// is dropped, and true positive atoms leave the remaining bodies: with c true, a v b :- c, not d
// becomes a v b :- not d. The undefined atoms are rebuilt from the heads of the rules that stay.
void GROUNDING::SimplifyGroundIDB() {
    indexes.dropSet(decided.undefined);
    for (ATOMSET& s : decided.undefined)
        s.clear();
    size_t i = 0;
    while (i < groundRules.size()) {
        GRULE& r = groundRules[i];
        bool satisfied = false;
        if (r.head)
            for (const GATOM& h : *r.head)
                if (inTrueI(h.getTheRealOne()))
                    satisfied = true;
        // Positive body literals lie before `separator` and negative ones from it onwards, so this
        // looks at the negative part only.
        if (!satisfied && r.body)
            for (size_t k = r.body->separator; k < r.body->size(); ++k)
                if (inTrueI((*r.body)[k].atom.getTheRealOne()))
                    satisfied = true;
        if (satisfied) {
            // The erased slot is filled by another rule, which has not been looked at yet, so `i`
            // must stay where it is.
            unordered_erase(groundRules, i);
            continue;
        }
        if (r.head)
            for (const GATOM& h : *r.head) {
                const ATOM& a = h.getTheRealOne();
                decided.undefined.setFor(a.pred).insert(a);
            }
        if (r.body) {
            GCONJUNCTION& b = *r.body;
            size_t k = 0;
            while (k < b.separator) {
                if (inTrueI(b[k].atom.getTheRealOne())) {
                    b.erase(b.begin() + long(k));
                    // The positive part is one literal shorter now. Without this step the loop
                    // would run on into the negative literals. `k` stays, as the next literal has
                    // moved into its place.
                    --b.separator;
                } else {
                    ++k;
                }
            }
        }
        ++i;
    }
}

}  // namespace velmor::grounding
