#include "checker/unfounded.h"

#include <algorithm>

#include "checker/rule_memo.h"
#include "checker/satz.h"
#include "core/check.h"

namespace velmor::checker {

namespace {

// Working storage of the fixpoint and of the variable numbering, kept across
// calls.  The per-atom arrays are sized to the ground atoms once and are
// left all "empty" after every call, so a call costs what it touches.
struct Scratch {
    std::vector<int> occHead;       // per atom: first occurrence, -1 for none
    std::vector<int> occNext;       // per occurrence: next one of the same atom
    std::vector<unsigned> occRule;  // per occurrence: the waiting rule
    std::vector<unsigned> touched;  // atoms whose occHead was set
    std::vector<unsigned> pending;  // per waiting rule: positive body atoms still in X
    std::vector<unsigned> support;  // per waiting rule: its only true head atom
    std::vector<unsigned> queue;    // atoms found supported
    std::vector<unsigned> waiting;  // flat fixpoint, per rule: as pending, 0 when not waiting
    std::vector<int> varNumber;     // per atom: variable number (from 1), 0 for none
    RecentModels recent;            // unfounded sets the search found lately
    RuleMemo memo;                  // the flat rules' records between checks

    // Between two fixpoints no atom has an occurrence and no rule waits:
    // each call resets only the entries it set.
    bool clean() const {
        return std::all_of(occHead.begin(), occHead.end(), [](int o) { return o == -1; }) &&
               std::all_of(waiting.begin(), waiting.end(), [](unsigned w) { return w == 0; });
    }
};

Scratch& scratch() {
    static Scratch s;
    return s;
}

const GRULE& ruleAt(const GRULES& rules, size_t i) { return rules[i]; }
const GRULE& ruleAt(const TPROGRAM<GRULE>& rules, size_t i) { return *rules.rules[i]; }
size_t ruleCount(const GRULES& rules) { return rules.size(); }
size_t ruleCount(const TPROGRAM<GRULE>& rules) { return rules.rules.size(); }
// one rule read as a program of its own
const GRULE& ruleAt(const GRULE& rule, size_t) { return rule; }

inline unsigned atomIndex(unsigned a) { return a; }
inline unsigned atomIndex(const GATOM& a) { return a.index; }
inline unsigned atomIndex(const TLITERAL<GATOM>& l) { return l.atom.index; }

inline bool trueAt(const TruthValue* values, unsigned a) {
    const TruthValue v = values[a];
    return v == MUST_BE_TRUE || isTrueValue(v);
}
inline bool falseAt(const TruthValue* values, unsigned a) { return values[a] == FALSE; }

template <class T>
struct Span {
    const T* first = nullptr;
    const T* last = nullptr;
    const T* begin() const { return first; }
    const T* end() const { return last; }
    bool empty() const { return first == last; }
};

// The rules as objects, read through the same calls as FlatRules: a rule
// without a head has an empty head, the positive body literals are those
// before the separator.
template <class RULES>
struct ObjectRules {
    const RULES& rules;
    size_t size() const { return ruleCount(rules); }
    Span<GATOM> head(size_t i) const {
        const GRULE& r = ruleAt(rules, i);
        if (r.head == nullptr)
            return {};
        return {r.head->data(), r.head->data() + r.head->size()};
    }
    Span<TLITERAL<GATOM> > positive(size_t i) const {
        const GRULE& r = ruleAt(rules, i);
        if (r.body == nullptr)
            return {};
        return {r.body->data(), r.body->data() + r.body->separator};
    }
    Span<TLITERAL<GATOM> > negative(size_t i) const {
        const GRULE& r = ruleAt(rules, i);
        if (r.body == nullptr)
            return {};
        return {r.body->data() + r.body->separator, r.body->data() + r.body->size()};
    }
    bool selfSupporting(size_t i) const {
        const Span<GATOM> h = head(i);
        for (const TLITERAL<GATOM>& l : positive(i))
            for (const GATOM& a : h)
                if (a == l.atom)
                    return true;
        return false;
    }
};

template <class VIEW>
void fixpoint(const VIEW& rules, const GINTERPRET& I, GATOMSET& X, unsigned& count) {
    if (count == 0)
        return;
    Scratch& s = scratch();
    if (s.occHead.size() < X.flags.size())
        s.occHead.resize(X.flags.size(), -1);
    s.occNext.clear();
    s.occRule.clear();
    s.touched.clear();
    s.pending.clear();
    s.support.clear();
    s.queue.clear();

    const TruthValue* values = I.values.data();
    uint8_t* inX = X.flags.data();
    const size_t n = rules.size();
    for (size_t i = 0; i < n; ++i) {
        // The rule can only support h when h is its one true head atom.
        unsigned trueHeads = 0, h = 0;
        for (const auto& a : rules.head(i)) {
            if (trueAt(values, atomIndex(a))) {
                ++trueHeads;
                h = atomIndex(a);
            }
        }
        if (trueHeads != 1 || !inX[h])
            continue;
        unsigned waiting = 0;
        bool bodyTrue = true;
        for (const auto& l : rules.negative(i))
            if (trueAt(values, atomIndex(l))) {
                bodyTrue = false;
                break;
            }
        if (!bodyTrue)
            continue;
        for (const auto& l : rules.positive(i)) {
            const unsigned a = atomIndex(l);
            if (falseAt(values, a)) {
                bodyTrue = false;
                break;
            }
            waiting += inX[a];
        }
        if (!bodyTrue)
            continue;
        if (waiting == 0) {
            s.queue.push_back(h);
            continue;
        }
        const unsigned id = (unsigned)s.pending.size();
        s.pending.push_back(waiting);
        s.support.push_back(h);
        for (const auto& l : rules.positive(i)) {
            const unsigned a = atomIndex(l);
            if (!inX[a])
                continue;
            if (s.occHead[a] == -1)
                s.touched.push_back(a);
            s.occNext.push_back(s.occHead[a]);
            s.occRule.push_back(id);
            s.occHead[a] = (int)s.occNext.size() - 1;
        }
    }

    for (size_t q = 0; q < s.queue.size(); ++q) {
        const unsigned h = s.queue[q];
        if (!inX[h])
            continue;
        inX[h] = 0;
        --count;
        for (int o = s.occHead[h]; o != -1; o = s.occNext[o]) {
            const unsigned id = s.occRule[o];
            if (--s.pending[id] == 0)
                s.queue.push_back(s.support[id]);
        }
    }
    for (unsigned a : s.touched)
        s.occHead[a] = -1;
    VELMOR_CHECK(s.clean(), "the fixpoint leaves its scratch tables clean");
    VELMOR_CHECK(count == X.count(), "a candidate set's count is its number of members");
}

// Whether rule i constrains the unfounded subsets of X (see
// constrainsUnfoundedSets), in one walk over the rule that hands the
// positive body atoms in X to onBody and then the true head atoms to
// onHead, in rule order.  The callbacks may already have been called when
// the answer is false.
template <class VIEW, class OnBody, class OnHead>
bool walkConstrainingRule(const VIEW& rules, size_t i, const GINTERPRET& I, const GATOMSET& X,
                          OnBody onBody, OnHead onHead) {
    const auto head = rules.head(i);
    if (head.empty())
        return false;
    const TruthValue* values = I.values.data();
    const uint8_t* inX = X.flags.data();
    for (const auto& l : rules.negative(i))
        if (trueAt(values, atomIndex(l)))
            return false;  // the body is false
    for (const auto& l : rules.positive(i))
        if (falseAt(values, atomIndex(l)))
            return false;  // the body is false
    if (rules.selfSupporting(i))
        return false;  // never supports its head
    for (const auto& l : rules.positive(i))
        if (inX[atomIndex(l)])
            onBody(atomIndex(l));
    // A true head atom outside X satisfies the rule for every subset of X;
    // without a true head atom no head atom can be unfounded.
    bool someTrue = false;
    for (const auto& a : head) {
        const unsigned h = atomIndex(a);
        if (!trueAt(values, h))
            continue;
        if (!inX[h])
            return false;
        someTrue = true;
        onHead(h);
    }
    return someTrue;
}

}  // namespace

bool constrainsUnfoundedSets(const GRULE& rule, const GINTERPRET& I, const GATOMSET& X) {
    return walkConstrainingRule(
        ObjectRules<GRULE>{rule}, 0, I, X, [](unsigned) {}, [](unsigned) {});
}

namespace {

// The disjunctive fact of the atoms in both X and S, in ascending order.
void addDisjunctiveFact(const GATOMSET& S, const GATOMSET& X, GRULES& outRules,
                        const std::vector<unsigned>* domain) {
    TDISJUNCTION<GATOM> head;
    if (domain) {
        for (unsigned a : *domain)
            if (X.flags[a] && S.flags[a])
                head.push_back(GATOM::fromIndex(a));
    } else {
        const unsigned n = (unsigned)X.flags.size();
        for (unsigned a = 0; a < n; ++a)
            if (X.flags[a] && S.flags[a])
                head.push_back(GATOM::fromIndex(a));
    }
    outRules.emplace_back(&head, nullptr);
}

template <class RULES>
unsigned transformAll(const RULES& rules, const GINTERPRET& I, const GATOMSET& S, const GATOMSET& X,
                      GRULES& outRules, GCONSTRAINTS& outConstraints,
                      const std::vector<unsigned>* domain) {
    addDisjunctiveFact(S, X, outRules, domain);
    unsigned produced = 0;
    const size_t n = ruleCount(rules);
    for (size_t i = 0; i < n; ++i) {
        RULE_FACTORY<GRULE> factory(&outRules, &outConstraints);
        if (addTransformedRule(ruleAt(rules, i), I, X, factory, true))
            ++produced;
    }
    return produced;
}

}  // namespace

void FixpointR(const GRULES& rules, const GINTERPRET& I, GATOMSET& X, unsigned& count) {
    fixpoint(ObjectRules<GRULES>{rules}, I, X, count);
}

void FixpointR(const TPROGRAM<GRULE>& rules, const GINTERPRET& I, GATOMSET& X, unsigned& count) {
    fixpoint(ObjectRules<TPROGRAM<GRULE> >{rules}, I, X, count);
}

namespace {

// The fixpoint over the flat rules from each rule's support record, as
// supportOf(i) gives it: the positive body occurrences are the flat form's
// own, so the counts are kept per rule (0 for a rule not waiting, the table
// only as long as the last rule that waited) and no occurrence list is
// built; a rule whose count reaches 0 supports its one true head atom,
// headOf(r).  A rule enters the queue at most once (at the start or when
// its count reaches 0) and waits at most once, so with `presized` the two
// lists get room for every rule first (the records' checks, which repeat);
// otherwise they grow as needed.
template <bool presized, class SupportOf, class HeadOf>
void fixpointFrom(const FlatRules& rules, GATOMSET& X, unsigned& count, SupportOf supportOf,
                  HeadOf headOf) {
    Scratch& s = scratch();
    const size_t n = rules.size();
    if (presized) {
        if (s.queue.size() < n)
            s.queue.resize(n);
        if (s.touched.size() < n)
            s.touched.resize(n);
        if (s.waiting.size() < n)
            s.waiting.resize(n, 0);
    }
    // the lists through local pointers, taken again after a list grew
    unsigned* queue = s.queue.data();
    unsigned* touched = s.touched.data();
    size_t queued = 0, waits = 0;
    auto push = [](std::vector<unsigned>& list, unsigned*& data, size_t& used, unsigned x) {
        if (!presized && used == list.size()) {
            list.resize(2 * used + 64);
            data = list.data();
        }
        data[used++] = x;
    };
    for (size_t i = 0; i < n; ++i) {
        const RuleMemo::Support r = supportOf(i);
        if (r.head == 0)
            continue;
        if (r.inside == 0) {
            push(s.queue, queue, queued, r.head - 1);
            continue;
        }
        if (!presized && s.waiting.size() <= i)
            s.waiting.resize(i + 1 > 2 * s.waiting.size() ? i + 1 : 2 * s.waiting.size(), 0);
        s.waiting[i] = r.inside;
        push(s.touched, touched, waits, (unsigned)i);
    }
    unsigned* waiting = s.waiting.data();
    const size_t waitingSize = s.waiting.size();
    uint8_t* inX = X.flags.data();
    for (size_t q = 0; q < queued; ++q) {
        const unsigned h = queue[q];
        if (!inX[h])
            continue;
        inX[h] = 0;
        --count;
        for (unsigned r : rules.positiveOccurrences(h)) {
            if (r >= waitingSize || waiting[r] == 0 || --waiting[r] != 0)
                continue;
            push(s.queue, queue, queued, headOf(r));
        }
    }
    for (size_t k = 0; k < waits; ++k)
        waiting[touched[k]] = 0;
    VELMOR_CHECK(s.clean(), "the fixpoint leaves its scratch tables clean");
    VELMOR_CHECK(count == X.count(), "a candidate set's count is its number of members");
}

}  // namespace

// From the rules' support records (checker/rule_memo.h) when they are kept,
// otherwise from a walk over each rule.
void FixpointR(const FlatRules& rules, const GINTERPRET& I, GATOMSET& X, unsigned& count) {
    if (count == 0)
        return;
    RuleMemo& memo = scratch().memo;
    if (!memo.keepsSupport(rules)) {
        const TruthValue* values = I.values.data();
        const uint8_t* inX = X.flags.data();
        fixpointFrom<false>(
            rules, X, count, [&](size_t i) { return RuleMemo::supportOf(rules, i, values, inX); },
            [&](unsigned r) {
                for (unsigned a : rules.head(r))
                    if (trueAt(values, a))
                        return a;
                return 0u;  // not reached: a waiting rule has a true head atom
            });
        return;
    }
    memo.refreshSupport(rules, I, X);
    const RuleMemo::Support* support = memo.supports();
    fixpointFrom<true>(
        rules, X, count, [support](size_t i) { return support[i]; },
        [support](unsigned r) { return support[r].head - 1; });
}

bool addTransformedRule(const GRULE& rule, const GINTERPRET& I, const GATOMSET& X,
                        RULE_FACTORY<GRULE>& factory, bool guess) {
    if (!constrainsUnfoundedSets(rule, I, X))
        return false;
    if (rule.body != nullptr) {
        const GCONJUNCTION& b = *rule.body;
        for (size_t k = 0; k < b.separator; ++k) {
            if (!X.flags[b[k].atom.index])
                continue;
            if (guess) {
                factory.head.push_back(b[k].atom);
                factory.headEmpty = false;
            } else {
                factory.body.add(b[k]);
                factory.bodyEmpty = false;
            }
        }
    }
    for (const GATOM& h : *rule.head) {
        if (!mcIsTrue(I, h))
            continue;
        if (guess) {
            factory.body.add(TLITERAL<GATOM>(h));
            factory.bodyEmpty = false;
        } else {
            factory.head.push_back(h);
            factory.headEmpty = false;
        }
    }

    if (!factory.headEmpty) {
        factory.rules->emplace_back(&factory.head, factory.bodyEmpty ? nullptr : &factory.body);
    } else if (!factory.bodyEmpty) {
        factory.constraints->emplace_back(factory.body);
    }
    return true;
}

unsigned TransformAllRules(const GRULES& rules, const GINTERPRET& I, const GATOMSET& S,
                           const GATOMSET& X, GRULES& outRules, GCONSTRAINTS& outConstraints,
                           const std::vector<unsigned>* domain) {
    return transformAll(rules, I, S, X, outRules, outConstraints, domain);
}

unsigned TransformAllRules(const TPROGRAM<GRULE>& rules, const GINTERPRET& I, const GATOMSET& S,
                           const GATOMSET& X, GRULES& outRules, GCONSTRAINTS& outConstraints,
                           const std::vector<unsigned>* domain) {
    return transformAll(rules, I, S, X, outRules, outConstraints, domain);
}

bool run_satz(const GRULES& rules, const GCONSTRAINTS& constraints, const GATOMSET& X,
              GATOMSET* out, const std::vector<unsigned>* domain) {
    Scratch& s = scratch();
    const unsigned size = (unsigned)X.flags.size();
    if (s.varNumber.size() < size)
        s.varNumber.resize(size, 0);

    // Variables: the atoms of X in ascending order, numbered from 1.
    std::vector<unsigned> atomOf;
    if (domain) {
        for (unsigned a : *domain)
            if (X.flags[a])
                atomOf.push_back(a);
    } else {
        for (unsigned a = 0; a < size; ++a)
            if (X.flags[a])
                atomOf.push_back(a);
    }
    for (size_t k = 0; k < atomOf.size(); ++k)
        s.varNumber[atomOf[k]] = (int)k + 1;

    std::vector<std::vector<int> > clauses;
    clauses.reserve(rules.size() + constraints.size());
    std::vector<int> clause;
    auto addNegated = [&](const GCONJUNCTION& body) -> bool {
        for (const TLITERAL<GATOM>& l : body) {
            const int v = s.varNumber[l.atom.index];
            if (v == 0)
                return false;  // an atom outside X is false: clause satisfied
            clause.push_back(-v);
        }
        return true;
    };
    for (const GRULE& r : rules) {
        clause.clear();
        if (r.head != nullptr)
            for (const GATOM& h : *r.head) {
                const int v = s.varNumber[h.index];
                if (v != 0)
                    clause.push_back(v);
            }
        if (r.body != nullptr && !addNegated(*r.body))
            continue;
        clauses.push_back(clause);
    }
    for (const GCONSTRAINT& c : constraints) {
        clause.clear();
        if (!addNegated(c))
            continue;
        clauses.push_back(clause);
    }

    std::vector<char> model;
    const bool sat = satz::solve((int)atomOf.size(), clauses, out ? &model : nullptr);
    if (sat && out) {
        out->clear();
        for (size_t k = 0; k < atomOf.size(); ++k)
            if (model[k + 1])
                out->flags[atomOf[k]] = 1;
    }
    for (unsigned a : atomOf)
        s.varNumber[a] = 0;
    return sat;
}

namespace {

// Numbers the atoms of X (ascending, from 1) into the scratch table.
void numberVariables(const GATOMSET& X, const std::vector<unsigned>* domain,
                     std::vector<unsigned>& atomOf) {
    Scratch& s = scratch();
    const unsigned size = (unsigned)X.flags.size();
    if (s.varNumber.size() < size)
        s.varNumber.resize(size, 0);
    atomOf.clear();
    if (domain) {
        for (unsigned a : *domain)
            if (a < size && X.flags[a])
                atomOf.push_back(a);
    } else {
        for (unsigned a = 0; a < size; ++a)
            if (X.flags[a])
                atomOf.push_back(a);
    }
    for (size_t k = 0; k < atomOf.size(); ++k)
        s.varNumber[atomOf[k]] = (int)k + 1;
}

bool decideGuess(const std::vector<unsigned>& atomOf, const std::vector<int>& lits,
                 const std::vector<int>& start, bool clean, GATOMSET* out);

template <class VIEW>
bool searchGuess(const VIEW& rules, const GINTERPRET& I, const GATOMSET& S, const GATOMSET& X,
                 GATOMSET* out, const std::vector<unsigned>* domain) {
    static std::vector<unsigned> atomOf;
    static std::vector<int> lits, start;
    Scratch& s = scratch();
    numberVariables(X, domain, atomOf);
    lits.clear();
    start.assign(1, 0);
    // the disjunctive fact: the unfounded set meets S
    for (size_t k = 0; k < atomOf.size(); ++k)
        if (S.flags[atomOf[k]])
            lits.push_back((int)k + 1);
    start.push_back((int)lits.size());
    // one clause per constraining rule: if all its true head atoms are in
    // the set, so is one of its positive body atoms in X
    // written through a cursor into storage grown ahead of each rule (a
    // clause never holds more literals than its rule has atoms)
    const size_t n = rules.size();
    const int* varNumber = s.varNumber.data();
    size_t used = lits.size();
    for (size_t i = 0; i < n; ++i) {
        const size_t room = (size_t)(rules.head(i).end() - rules.head(i).begin()) +
                            (size_t)(rules.positive(i).end() - rules.positive(i).begin());
        if (lits.size() < used + room)
            lits.resize(2 * (used + room) + 64);
        int* lit = lits.data();
        size_t k = used;
        const bool constrains = walkConstrainingRule(
            rules, i, I, X,
            [&](unsigned a) {
                if (varNumber[a] != 0)
                    lit[k++] = varNumber[a];
            },
            [&](unsigned a) { lit[k++] = -varNumber[a]; });
        if (constrains) {
            used = k;
            start.push_back((int)used);
        }
    }
    lits.resize(used);
    return decideGuess(atomOf, lits, start, false, out);
}

// The verdict on the guess clauses over the variables of atomOf (numbered in
// the scratch table, cleared on return): a recent unfounded set, else the
// search; `clean` as satz::solve takes it.
bool decideGuess(const std::vector<unsigned>& atomOf, const std::vector<int>& lits,
                 const std::vector<int>& start, bool clean, GATOMSET* out) {
    Scratch& s = scratch();
    static std::vector<char> model;
    const int nbVar = (int)atomOf.size();
    bool sat = s.recent.find(atomOf, lits, start, model);
    if (!sat) {
        sat = satz::solve(nbVar, lits, start, &model, clean);
        if (sat)
            s.recent.remember(atomOf, model);
    }
    if (sat && out) {
        out->clear();
        for (size_t k = 0; k < atomOf.size(); ++k)
            if (model[k + 1])
                out->flags[atomOf[k]] = 1;
    }
    for (unsigned a : atomOf)
        s.varNumber[a] = 0;
    return sat;
}

}  // namespace

RecentModels& RecentUnfoundedSets() { return scratch().recent; }

bool SearchUnfoundedSet(const GRULES& rules, const GINTERPRET& I, const GATOMSET& S,
                        const GATOMSET& X, GATOMSET* out, const std::vector<unsigned>* domain) {
    return searchGuess(ObjectRules<GRULES>{rules}, I, S, X, out, domain);
}

bool SearchUnfoundedSet(const TPROGRAM<GRULE>& rules, const GINTERPRET& I, const GATOMSET& S,
                        const GATOMSET& X, GATOMSET* out, const std::vector<unsigned>* domain) {
    return searchGuess(ObjectRules<TPROGRAM<GRULE> >{rules}, I, S, X, out, domain);
}

bool SearchUnfoundedSet(const FlatRules& rules, const GINTERPRET& I, const GATOMSET& S,
                        const GATOMSET& X, GATOMSET* out, const std::vector<unsigned>* domain) {
    if (domain != nullptr || !scratch().memo.keepsClauses(rules))
        return searchGuess(rules, I, S, X, out, domain);
    // The clauses of searchGuess, in its order, read from the rules' clause
    // records: every atom of X has a variable, so each record's atoms do,
    // and a record holds no atom twice and no complementary pair.
    static std::vector<unsigned> atomOf;
    static std::vector<int> lits, start;
    Scratch& s = scratch();
    s.memo.refreshClauses(rules, I, X);
    numberVariables(X, nullptr, atomOf);
    // sized for the disjunctive fact at its longest and the clauses; cut to
    // size at the end (a vector only fills what it grows by)
    lits.resize(atomOf.size() + s.memo.clauseLiterals());
    start.resize(s.memo.clauseCount() + 2);
    int* lit = lits.data();
    int* bound = start.data();
    size_t used = 0;
    for (size_t k = 0; k < atomOf.size(); ++k)
        if (S.flags[atomOf[k]])
            lit[used++] = (int)k + 1;
    bound[0] = 0;
    bound[1] = (int)used;
    size_t clauses = 1;
    // the numbering of this check: a new name when the atoms of X differ
    // from the last check's
    static std::vector<unsigned> lastAtomOf;
    static uint64_t numbering = 0;
    if (numbering == 0 || atomOf != lastAtomOf) {
        ++numbering;
        lastAtomOf = atomOf;
    }
    const size_t n = rules.size();
    const int* varNumber = s.varNumber.data();
    const int* lengths = s.memo.clauseLengths();
    for (size_t i = 0; i < n; ++i) {
        const int length = lengths[i];
        if (length < 0)
            continue;
        const int* c = s.memo.numberedClause(i, varNumber, numbering);
        int* to = lit + used;
        for (int k = 0; k < length; ++k)
            to[k] = c[k];
        used += (size_t)length;
        bound[++clauses] = (int)used;
    }
    lits.resize(used);
    return decideGuess(atomOf, lits, start, true, out);
}

}  // namespace velmor::checker
