/*
 * Deletes rules that another rule of the same vector makes redundant. The rewriting hands the rule
 * at its current position and the range behind it to subsumption, which asks subsumes in both
 * directions. subsumes keeps the unmatched literals of r1 in a working copy and grows one
 * substitution: each round counts candidates through Match, commits to one binding and removes the
 * matched literal. Bindings are never taken back, so candidates are counted anew under the current
 * substitution in every round.
 */
#include "analysis/subsumption.h"

namespace velmor::analysis {

namespace {

using LITERAL_T = TLITERAL<ATOM>;
using LITERALS = std::vector<LITERAL_T>;
using RULE_T = TRULE<ATOM, LITERAL_T>;

// Match may exchange the first two arguments of these predicates, so a predicate belongs here only
// if it holds for the same values in both orders. Further arguments keep their place.
bool isSymmetricBuiltin(unsigned pred) {
    return pred == BUILTIN_EQUAL || pred == BUILTIN_UNEQUAL || pred == BUILTIN_ADDITION ||
           pred == BUILTIN_MULTIPLICATION;
}

bool bound(const TERM& v, const SUBSTITUTION& s) {
    for (const auto& p : s)
        if (p.first == v)
            return true;
    return false;
}

// Counts distinct variables: p(X,Y,X) gives 2 under an empty substitution and 1 once X is bound. A
// repeated variable is counted at its first position only.
unsigned unboundVariables(const LITERAL_T& l, const SUBSTITUTION& s) {
    const std::vector<TERM>* args = l.atom.getParams();
    if (!args)
        return 0;
    unsigned count = 0;
    for (size_t i = 0; i < args->size(); ++i) {
        const TERM& t = (*args)[i];
        if (!t.isVariable() || bound(t, s))
            continue;
        bool seen = false;
        for (size_t j = 0; j < i && !seen; ++j)
            seen = ((*args)[j] == t);
        if (!seen)
            ++count;
    }
    return count;
}

// Number of ways `literal` matches the literals of `others`; `partner` is
// the last one that matched (others.size() when none did).
size_t countCandidates(const LITERAL_T& literal, const LITERALS& others, size_t& partner,
                       const SUBSTITUTION& substitution) {
    size_t count = 0;
    partner = others.size();
    for (size_t i = 0; i < others.size(); ++i) {
        // Counts substitutions, not partner literals: X == Y against 1 == 2 adds 2, for X=1,Y=2
        // and for X=2,Y=1.
        const size_t m = Match(literal, others[i], substitution).size();
        if (m) {
            count += m;
            partner = i;
        }
    }
    return count;
}

// The fewest partners over `mine` (0 as soon as one literal has none), the
// literal that has them and its partner.
size_t calculateMinCandidates(const LITERALS& mine, const LITERALS& others, size_t& best,
                              size_t& partner, const SUBSTITUTION& substitution) {
    // `mine` must not be empty, because mine[0] is read at once; bestMatchingLiteral tests that
    // before calling.
    best = 0;
    size_t bestCount = countCandidates(mine[0], others, partner, substitution);
    for (size_t i = 1; i < mine.size(); ++i) {
        size_t p;
        const size_t c = countCandidates(mine[i], others, p, substitution);
        if (c == 0)
            return 0;
        // When literal 0 has no candidate, bestCount is 0 and neither test can hold for a c of 1
        // or more, so 0 is still returned.
        if (c < bestCount ||
            (c == bestCount && moreNotYetInstantiatedVars(mine[i], mine[best], substitution))) {
            best = i;
            bestCount = c;
            partner = p;
        }
    }
    return bestCount;
}

// The literals of r1 that still need a partner. subsumes succeeds once both lists are empty.
struct WORKING_COPY {
    LITERALS head;
    LITERALS body;
    bool empty() const { return head.empty() && body.empty(); }
};

// One matching step of the greedy test.
bool bestMatchingLiteral(WORKING_COPY& copy, const LITERALS& head2, const LITERALS& body2,
                         bool r2HasHead, bool r2HasBody, SUBSTITUTION& substitution) {
    size_t a = 0, b = 0, bestH = 0, bestB = 0, partnerH = 0, partnerB = 0;
    if (!copy.head.empty()) {
        if (!r2HasHead)
            return false;
        a = calculateMinCandidates(copy.head, head2, bestH, partnerH, substitution);
        if (a == 0)
            return false;
    }
    if (!copy.body.empty()) {
        if (!r2HasBody)
            return false;
        b = calculateMinCandidates(copy.body, body2, bestB, partnerB, substitution);
        if (b == 0)
            return false;
    }
    if (a == 0 && b == 0)
        return false;
    // A zero count now means that side has no literals left, as a side without a match has already
    // returned. On a tie the head goes first only if its literal has more unbound variables: for
    // a(X) :- b(X,Y) against a(1) :- b(1,2), both counts are 1, b has two unbound variables to a's
    // one, and the body literal is matched first.
    const bool takeHead =
        a != 0 &&
        (b == 0 || a < b ||
         (a == b && moreNotYetInstantiatedVars(copy.head[bestH], copy.body[bestB], substitution)));
    LITERALS& part = takeHead ? copy.head : copy.body;
    const size_t chosen = takeHead ? bestH : bestB;
    const LITERAL_T& partner = takeHead ? head2[partnerH] : body2[partnerB];
    // The partner was counted under this same substitution, so Match returns at least one entry.
    // The front entry is the direct argument order if that matches, otherwise the exchanged one.
    substitution = Match(part[chosen], partner, substitution).front();
    // Erased only after Match has read the literal. The partner stays available in r2, so p(X) and
    // p(Y) may both map onto p(1).
    part.erase(part.begin() + chosen);
    return true;
}

// Wraps head atoms as literals so that one matching routine serves head and body. A rule without a
// head gives an empty list.
LITERALS headLiterals(const RULE_T& r) {
    LITERALS out;
    if (r.head)
        for (const ATOM& a : *r.head)
            out.emplace_back(a);
    return out;
}

// A necessary condition, checked without building anything: every head atom
// of r1 needs a head atom of r2 over its predicate, every body literal of r1
// a body literal of r2 over its predicate with its sign.
bool partnersExist(const RULE_T& r1, const RULE_T& r2) {
    if (r1.head)
        for (const ATOM& a : *r1.head) {
            bool found = false;
            if (r2.head)
                for (const ATOM& b : *r2.head)
                    if (a.pred == b.pred) {
                        found = true;
                        break;
                    }
            if (!found)
                return false;
        }
    if (r1.body)
        for (const LITERAL_T& l : *r1.body) {
            // existsMatching rejects aggregates, so a rule with one in its body cannot subsume any
            // rule, not even an identical one.
            if (l.atom.isAggregate())
                return false;
            bool found = false;
            if (r2.body)
                for (const LITERAL_T& m : *r2.body)
                    if (l.atom.pred == m.atom.pred && l.negative == m.negative) {
                        found = true;
                        break;
                    }
            if (!found)
                return false;
        }
    return true;
}

}  // namespace

// Tells whether s may map to t: a constant only to an equal constant, a variable to anything
// unless it is already bound to a different term.
bool isPermissibleSubstitutions(const std::pair<TERM, TERM>& pair,
                                const SUBSTITUTION& substitution) {
    const TERM& s = pair.first;
    const TERM& t = pair.second;
    if (!s.isVariable())
        return !t.isVariable() && t == s;
    if (substitution.empty())
        return true;
    for (const auto& p : substitution)
        if (p.first == s && p.second == t)
            return true;
    for (const auto& p : substitution)
        if (p.first == s && p.second != t)
            return false;
    return true;
}

// Adds the pair without looking for a conflicting binding; callers have to establish first that
// the pair is permissible.
void updateSubstitution(const std::pair<TERM, TERM>& pair, SUBSTITUTION& substitution) {
    for (const auto& p : substitution)
        if (p.first == pair.first && p.second == pair.second)
            return;
    substitution.push_back(pair);
}

// Meant to follow a successful existsMatching on the same literals, which rules out conflicts.
// Constants of l1 need no binding and are passed over.
void updateSubstitution(SUBSTITUTION& substitution, const LITERAL_T& l1, const LITERAL_T& l2) {
    const std::vector<TERM>* a1 = l1.atom.getParams();
    const std::vector<TERM>* a2 = l2.atom.getParams();
    if (!a1 || !a2)
        return;
    for (size_t i = 0; i < a1->size() && i < a2->size(); ++i)
        if ((*a1)[i].isVariable())
            updateSubstitution({(*a1)[i], (*a2)[i]}, substitution);
}

bool existsMatching(const LITERAL_T& l1, const LITERAL_T& l2, const SUBSTITUTION& substitution) {
    if (l1.atom.isAggregate() || l2.atom.isAggregate())
        return false;
    if (l1.atom.pred != l2.atom.pred || l1.negative != l2.negative)
        return false;
    const std::vector<TERM>* a1 = l1.atom.getParams();
    const std::vector<TERM>* a2 = l2.atom.getParams();
    const size_t n1 = a1 ? a1->size() : 0, n2 = a2 ? a2->size() : 0;
    if (n1 == 0 && n2 == 0)
        return true;
    if (n1 != n2)
        return false;
    // Bindings made by earlier arguments must constrain later ones: p(X,X) against p(1,2) binds X
    // to 1 and then refuses 2. The copy leaves the caller's substitution untouched whatever the
    // outcome.
    SUBSTITUTION copy(substitution);
    for (size_t i = 0; i < n1; ++i) {
        const std::pair<TERM, TERM> pair((*a1)[i], (*a2)[i]);
        if (!isPermissibleSubstitutions(pair, copy))
            return false;
        updateSubstitution(pair, copy);
    }
    return true;
}

TLITERAL<ATOM> swapSymmetricTerms(const LITERAL_T& literal) {
    LITERAL_T out(literal);
    std::vector<TERM>* args = out.atom.getParams();
    if (isSymmetricBuiltin(out.atom.pred) && args && args->size() >= 2)
        std::swap((*args)[0], (*args)[1]);
    return out;
}

std::vector<SUBSTITUTION> Match(const LITERAL_T& l1, const LITERAL_T& l2,
                                const SUBSTITUTION& substitution) {
    std::vector<SUBSTITUTION> out;
    if (existsMatching(l1, l2, substitution)) {
        out.push_back(substitution);
        updateSubstitution(out.back(), l1, l2);
    }
    if (l1.atom.pred == l2.atom.pred && isSymmetricBuiltin(l1.atom.pred) &&
        !l1.atom.isAggregate()) {
        // Exchanging the arguments of l2 alone covers both orders. Both attempts start from the
        // original substitution, so bindings of the direct one do not leak into this one.
        const LITERAL_T swapped = swapSymmetricTerms(l2);
        if (existsMatching(l1, swapped, substitution)) {
            out.push_back(substitution);
            updateSubstitution(out.back(), l1, swapped);
        }
    }
    return out;
}

// Serves only to break ties between equal candidate counts, so it influences which literal is
// matched first, not whether a given match is valid.
bool moreNotYetInstantiatedVars(const LITERAL_T& l1, const LITERAL_T& l2,
                                const SUBSTITUTION& substitution) {
    if (l1.atom.getArity() == 0)
        return false;
    if (l2.atom.getArity() == 0)
        return true;
    return unboundVariables(l1, substitution) > unboundVariables(l2, substitution);
}

// A rule r1 with neither head nor body subsumes every r2, as nothing is left to match.
bool subsumes(const RULE_T& r1, const RULE_T& r2) {
    if (!partnersExist(r1, r2))
        return false;
    WORKING_COPY copy;
    copy.head = headLiterals(r1);
    if (r1.body)
        copy.body.assign(r1.body->begin(), r1.body->end());
    const LITERALS head2 = headLiterals(r2);
    LITERALS body2;
    if (r2.body)
        body2.assign(r2.body->begin(), r2.body->end());
    const bool r2HasHead = !head2.empty(), r2HasBody = !body2.empty();
    SUBSTITUTION substitution;
    // Each successful step removes exactly one literal from the copy, so the loop ends after at
    // most as many rounds as r1 has literals.
    while (!copy.empty())
        if (!bestMatchingLiteral(copy, head2, body2, r2HasHead, r2HasBody, substitution))
            return false;
    return true;
}

bool subsumption(const RULE_T& rule, std::vector<RULE_T>& rules, size_t first, size_t last) {
    size_t x = first;
    while (x < last && x < rules.size()) {
        if (subsumes(rules[x], rule))
            return true;
        if (subsumes(rule, rules[x])) {
            // The next rule moves into position x, so x stays and the end of the range moves down
            // by one.
            rules.erase(rules.begin() + x);
            --last;
            continue;
        }
        ++x;
    }
    return false;
}

void SubsumptionCheckingRewriting(std::vector<RULE_T>& rules) {
    for (size_t r = 0; r < rules.size();) {
        // The reference to rules[r] survives the erasures inside subsumption, because they happen
        // only at positions behind r, and erasing from a vector leaves earlier elements in place.
        if (subsumption(rules[r], rules, r + 1, rules.size()))
            rules.erase(rules.begin() + r);
        else
            ++r;
    }
}

RewritingStatus SubsumptionCheckingRewriting(Program& program, const RewritingSettings&) {
    SubsumptionCheckingRewriting(program.rules);
    return RewritingStatus::kDone;
}

}  // namespace velmor::analysis
