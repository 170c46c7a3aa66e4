#include "analysis/magic.h"

#include <cstring>
#include <deque>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "analysis/adornment.h"
#include "analysis/subsumption.h"

namespace velmor::analysis {

namespace {

using LITERAL_T = TLITERAL<ATOM>;
using BODY_T = TCONJUNCTION<LITERAL_T>;
using RULE_T = TRULE<ATOM, LITERAL_T>;
using RULE_LIST = std::vector<RULE_T>;

PREDICATE_NAMES::TYPE kindOf(const ATOM& a) { return ATOM::Predicates.kinds[a.pred]; }
bool hasArgs(const ATOM& a) { return a.getArity() != 0; }
bool isMagicPredicate(const ATOM& a) { return ATOM::Predicates.getItem(a.pred).magic; }
bool isUndefEdbOrBuiltin(const ATOM& a) {
    const PREDICATE_NAMES::TYPE k = kindOf(a);
    return k == PREDICATE_NAMES::PRED_UNDEF || k == PREDICATE_NAMES::PRED_EDB ||
           k == PREDICATE_NAMES::PRED_BUILTIN;
}

const RULE_T& ruleOf(ADORNMENT_GENERATOR g) { return *static_cast<const RULE_T*>(g); }

// The first place that produced an adorned predicate.
struct SOURCE {
    AG_TYPE type;
    ADORNMENT_GENERATOR generator;
    unsigned position;
    bool settled;
};

// What processing a worklist entry means.
enum TARGET : int {
    TARGET_ALL = 0,             // every rule at every head atom of the predicate
    TARGET_ALL_BUT_SOURCE = 1,  // the same except the head position recorded in the source
    TARGET_SOURCE = 2           // only the recorded source rule, at its recorded position
};

using ADORNED_PREDICATE = std::pair<NAMES_ITEM, TARGET>;

// One rewriting of one program: its tables live as long as the call to
// MagicRewriting, so nothing of an earlier rewriting is looked at again.
class MagicRewriter {
public:
    MagicRewriter(Program& p, bool optimize) : program(p), optimized(optimize) {}
    // False when the query gives nothing to rewrite: the rules stay.
    bool rewrite();

private:
    Program& program;
    const bool optimized;
    // Keyed by the stored name of an adorned predicate (or of a predicate
    // without arguments).
    std::unordered_map<std::string, SOURCE> sources{100};
    std::vector<ADORNED_PREDICATE> worklist;  // last in, first out
    RULE_LIST magicRules, modifiedRules;
    // The constraints adorned like queries; their addresses are generators.
    std::deque<RULE_T> constraintRules;
    unsigned constraintPredicate = ~0u;

    bool isConstraintRule(const RULE_T& r) const;
    ADORNED_PREDICATE* pendingEntry(const NAMES_ITEM& item);
    void emit(RULE_T&& rule, RULE_LIST& list) const;
    bool redundancy(const TDISJUNCTION<ATOM>& head, const ATOM& atom, const NAMES_ITEM& name);
    bool generateRedundancy(ADORNMENT_GENERATOR generator, AG_TYPE type, const ADORNED_PREDICATE& e,
                            unsigned position) const;
    RULE_T adornAndFile(const RULE_T& rule, const NAMES_ITEM& adornedName, AG_TYPE type,
                        ADORNMENT_GENERATOR generator);
    RULE_T adorn(const ADORNED_PREDICATE& e, ADORNMENT_GENERATOR generator, AG_TYPE type,
                 const ATOM& headAtom, bool& redundant);
    bool adornSource(const ADORNED_PREDICATE& e, const SOURCE& s, bool& redundant, RULE_T& out);
    void emitAdorned(RULE_T& r, const TDISJUNCTION<ATOM>& ruleHead, bool redundant);
    void processWorklist();
    void adornConstraints(RULE_LIST& seeds);
    std::vector<NAMES_ITEM> getPredicates() const;
    // Records the predicate of an adorned literal (its index) in the
    // sources and in the worklist.
    void insertPredicate(unsigned pred, unsigned position, AG_TYPE type,
                         ADORNMENT_GENERATOR generator);
    std::vector<RULE_T> generate(RULE_T& adornedRule) const;
    std::vector<RULE_T> buildMagicQueryRules(RULE_T& queryRule) const;
    bool rewriteQuery(RULE_T& queryRule, RULE_LIST& seeds);
};

bool sameTerms(const std::vector<TERM>* a, const std::vector<TERM>* b);
// A rule adorned for one head atom: the other head atoms move into the
// body as negative literals, and back into the head after the adornment.
RULE_T shiftHead(const ATOM& atom, const RULE_T& rule);
RULE_T modify(RULE_T& adornedRule, const TDISJUNCTION<ATOM>& ruleHead);
BODY_T reorderBody(const BODY_T& body);

bool MagicRewriter::isConstraintRule(const RULE_T& r) const {
    return r.head && !r.head->empty() && (*r.head)[0].pred == constraintPredicate;
}

ADORNED_PREDICATE* MagicRewriter::pendingEntry(const NAMES_ITEM& item) {
    for (ADORNED_PREDICATE& e : worklist)
        if (e.first.magic == item.magic && std::strcmp(e.first.name, item.name) == 0)
            return &e;
    return nullptr;
}

bool predIsInHead(const NAMES_ITEM& item, const TDISJUNCTION<ATOM>* head) {
    if (!head)
        return false;
    const std::string u = getUnadornedName(item);
    for (const ATOM& a : *head)
        if (u == a.getPredName())
            return true;
    return false;
}

// The atom at a 1-based place of a rule: head atoms first, then the atoms
// of the body literals.
bool getAtomByPos(ADORNMENT_GENERATOR generator, unsigned position, ATOM& out) {
    const RULE_T& r = ruleOf(generator);
    const size_t heads = r.head ? r.head->size() : 0;
    const size_t body = r.body ? r.body->size() : 0;
    if (position == 0 || position > heads + body)
        return false;
    out = position <= heads ? (*r.head)[position - 1] : (*r.body)[position - heads - 1].atom;
    return true;
}

bool isArgument(const LITERAL_T& l, const TERM& v) {
    if (const std::vector<TERM>* args = l.atom.getParams())
        for (const TERM& t : *args)
            if (t == v)
                return true;
    return false;
}

// The adornment letter of the first argument position holding v.
char letterAt(const LITERAL_T& l, const TERM& v) {
    const std::string a = getAdornment(l.atom.getPredName());
    const std::vector<TERM>& args = *l.atom.getParams();
    for (size_t i = 0; i < args.size(); ++i)
        if (args[i] == v)
            return i < a.size() ? a[i] : 'f';
    return 'f';
}

void MagicRewriter::emit(RULE_T&& rule, RULE_LIST& list) const {
    if (optimized && subsumption(rule, list, 0, list.size()))
        return;
    list.push_back(std::move(rule));
}

bool MagicRewriter::redundancy(const TDISJUNCTION<ATOM>& head, const ATOM& atom,
                               const NAMES_ITEM& name) {
    const std::string adornment = getAdornment(name.name);
    for (const ATOM& h : head) {
        if (h == atom || !hasArgs(h) || !sameTerms(h.getParams(), atom.getParams()))
            continue;
        const ATOM adorned = buildAdornedAtom(h, adornment);
        const NAMES_ITEM& item = ATOM::Predicates.getItem(adorned.pred);
        if (sources.count(item.name))
            return pendingEntry(item) == nullptr;
    }
    return false;
}

bool MagicRewriter::generateRedundancy(ADORNMENT_GENERATOR generator, AG_TYPE type,
                                       const ADORNED_PREDICATE& e, unsigned position) const {
    if (type == AG_RULE || e.second != TARGET_ALL_BUT_SOURCE)
        return false;
    const SOURCE& s = sources.at(e.first.name);
    return s.type == type && s.generator == generator && s.position == position;
}

// adornRule, then every rule-defined literal it placed goes to the sources
// and the worklist, in placement order.
RULE_T MagicRewriter::adornAndFile(const RULE_T& rule, const NAMES_ITEM& adornedName, AG_TYPE type,
                                   ADORNMENT_GENERATOR generator) {
    ADORNED_CALLS calls;
    RULE_T adorned = adornRule(rule, adornedName, type, generator, calls);
    for (const ADORNED_CALL& c : calls)
        insertPredicate(c.pred, c.position, type, generator);
    return adorned;
}

RULE_T MagicRewriter::adorn(const ADORNED_PREDICATE& e, ADORNMENT_GENERATOR generator, AG_TYPE type,
                            const ATOM& headAtom, bool& redundant) {
    const RULE_T& rule = ruleOf(generator);
    const RULE_T shifted = shiftHead(headAtom, rule);
    RULE_T r = adornAndFile(shifted, e.first, type, generator);
    if (optimized)
        redundant = redundancy(*rule.head, headAtom, e.first);
    return r;
}

// The adorned rule of a TARGET 2 entry; false when there is none.
bool MagicRewriter::adornSource(const ADORNED_PREDICATE& e, const SOURCE& s, bool& redundant,
                                RULE_T& out) {
    ATOM atom;
    if (!getAtomByPos(s.generator, s.position, atom))
        return false;
    const RULE_T& rule = ruleOf(s.generator);
    const RULE_T shifted = shiftHead(atom, rule);
    if (!predIsInHead(e.first, shifted.head.get()))
        return false;
    out = adornAndFile(shifted, e.first, s.type, s.generator);
    if (optimized)
        redundant = redundancy(*rule.head, atom, e.first);
    return true;
}

void MagicRewriter::emitAdorned(RULE_T& r, const TDISJUNCTION<ATOM>& ruleHead, bool redundant) {
    for (RULE_T& m : generate(r))
        emit(std::move(m), magicRules);
    if (!redundant)
        emit(modify(r, ruleHead), modifiedRules);
}

void MagicRewriter::processWorklist() {
    while (!worklist.empty()) {
        const ADORNED_PREDICATE e = worklist.back();
        worklist.pop_back();
        if (e.second == TARGET_SOURCE) {
            const SOURCE s = sources.at(e.first.name);
            bool redundant = false;
            RULE_T r;
            if (adornSource(e, s, redundant, r))
                emitAdorned(r, *ruleOf(s.generator).head, redundant);
            continue;
        }
        const std::string u = getUnadornedName(e.first);
        const RULE_LIST& rules = program.rules;
        for (size_t i = 0; i < rules.size(); ++i) {
            const RULE_T& R = rules[i];
            if (!R.head)
                continue;
            const AG_TYPE t = R.head->size() < 2 ? AG_RULE : AG_DISJUNCTIVE_RULE;
            for (size_t h = 0; h < R.head->size(); ++h) {
                const ATOM& head = (*R.head)[h];
                if (u != head.getPredName())
                    continue;
                const unsigned pos = getLiteralPosition(LITERAL_T(head), &R, t);
                if (generateRedundancy(&R, t, e, pos))
                    continue;
                bool redundant = false;
                RULE_T r = adorn(e, &R, t, head, redundant);
                emitAdorned(r, *R.head, redundant);
            }
        }
    }
}

// Whether every literal of the constraint is an atom of the query: such a
// constraint is the query's own and the seeds already cover it.
bool coveredByQuery(const TCONSTRAINT<LITERAL_T>& c, const BODY_T* query) {
    if (!query)
        return false;
    for (const LITERAL_T& l : c) {
        bool found = false;
        for (const LITERAL_T& q : *query)
            if (q.atom == l.atom) {
                found = true;
                break;
            }
        if (!found)
            return false;
    }
    return true;
}

// Adorns the body of every other constraint like a query body, so that the
// atoms the constraint can see are still derived; returns the seeds.
void MagicRewriter::adornConstraints(RULE_LIST& seeds) {
    for (const TCONSTRAINT<LITERAL_T>& c : program.constraints) {
        if (coveredByQuery(c, program.query))
            continue;
        bool needsRules = false;
        for (const LITERAL_T& l : c)
            if (kindOf(l.atom) == PREDICATE_NAMES::PRED_IDB)
                needsRules = true;
        if (!needsRules)
            continue;
        ATOM head("#constraint", nullptr, PREDICATE_NAMES::PRED_IDB, false);
        constraintPredicate = head.pred;
        TDISJUNCTION<ATOM> h;
        h.push_back(head);
        BODY_T body(c);
        constraintRules.emplace_back(&h, &body);
        RULE_T& pseudo = constraintRules.back();
        RULE_T adorned =
            adornAndFile(pseudo, ATOM::Predicates.getItem(head.pred), AG_QUERY, &pseudo);
        for (RULE_T& s : buildMagicQueryRules(adorned))
            seeds.push_back(std::move(s));
    }
}

void addReorderedRules(const RULE_LIST& rules, RULE_LIST& out) {
    for (const RULE_T& r : rules) {
        const BODY_T body = r.body ? reorderBody(*r.body) : BODY_T();
        out.emplace_back(r.head.get(), &body);
    }
}

std::vector<NAMES_ITEM> MagicRewriter::getPredicates() const {
    std::vector<NAMES_ITEM> names;
    names.reserve(sources.size());
    for (const auto& s : sources)
        names.emplace_back(s.first.c_str(), false);
    return names;
}

bool queryRule(const RULE_T& rule) {
    return rule.head && !rule.head->empty() &&
           std::strstr((*rule.head)[0].getPredName(), "#query") != nullptr;
}

bool sameTerms(const std::vector<TERM>* a, const std::vector<TERM>* b) {
    const size_t na = a ? a->size() : 0, nb = b ? b->size() : 0;
    if (na == 0 && nb == 0)
        return true;
    if (na != nb)
        return false;
    for (size_t i = 0; i < na; ++i)
        if ((*a)[i] != (*b)[i])
            return false;
    return true;
}

void MagicRewriter::insertPredicate(unsigned pred, unsigned position, AG_TYPE type,
                                    ADORNMENT_GENERATOR generator) {
    const NAMES_ITEM& item = ATOM::Predicates.getItem(pred);
    auto s = sources.find(item.name);
    if (s == sources.end()) {
        worklist.emplace_back(item,
                              type == AG_DISJUNCTIVE_RULE ? TARGET_ALL_BUT_SOURCE : TARGET_ALL);
        sources.emplace(item.name, SOURCE{type, generator, position, type != AG_DISJUNCTIVE_RULE});
        return;
    }
    SOURCE& source = s->second;
    if (ADORNED_PREDICATE* w = pendingEntry(item)) {
        const bool samePlace =
            type == source.type && generator == source.generator && position == source.position;
        if (w->second == TARGET_ALL_BUT_SOURCE && !samePlace) {
            w->second = TARGET_ALL;
            source.settled = true;
        }
        return;
    }
    if (source.settled)
        return;
    if (type == source.type && generator == source.generator)
        return;
    if (predIsInHead(item, ruleOf(source.generator).head.get())) {
        source.settled = true;
        worklist.emplace_back(item, TARGET_SOURCE);
    }
}

RULE_T shiftHead(const ATOM& atom, const RULE_T& rule) {
    if (rule.head && rule.head->size() == 1)
        return rule;
    TDISJUNCTION<ATOM> head;
    head.push_back(atom);
    BODY_T body = rule.body ? *rule.body : BODY_T();
    if (rule.head)
        for (const ATOM& h : *rule.head)
            if (h != atom)
                body.add(LITERAL_T(true, h));
    return RULE_T(&head, &body);
}

void shiftBackHead(RULE_T& rule, const TDISJUNCTION<ATOM>& ruleHead) {
    if (ruleHead.size() == 1 || !rule.body)
        return;
    BODY_T body;
    for (const LITERAL_T& l : *rule.body) {
        bool shifted = false;
        if (l.negative) {
            const std::string name = getUnadornedName(l.atom.getPredName());
            for (const ATOM& h : ruleHead)
                if (name == h.getPredName() && sameTerms(h.getParams(), l.atom.getParams())) {
                    shifted = true;
                    break;
                }
        }
        if (shifted)
            rule.head->push_back(l.atom);
        else
            body.add(l);
    }
    *rule.body = std::move(body);
}

std::vector<RULE_T> MagicRewriter::generate(RULE_T& adornedRule) const {
    std::vector<RULE_T> result;
    if (!adornedRule.hasHead() || !adornedRule.body)
        return result;
    const BODY_T& body = *adornedRule.body;
    const ATOM& h = (*adornedRule.head)[0];
    const bool isQuery = queryRule(adornedRule) || isConstraintRule(adornedRule);
    ATOM mh;
    if (!isQuery)
        mh = magic(h);
    for (size_t i = 0; i < body.size(); ++i) {
        const LITERAL_T& L = body[i];
        if (kindOf(L.atom) != PREDICATE_NAMES::PRED_IDB)
            continue;
        if (hasArgs(L.atom) && !isAdorned(L.atom.getPredName()))
            continue;
        if (L.atom == h)
            continue;
        BOUND_VARIABLES S;
        if (hasArgs(L.atom) && getAdornment(L.atom.getPredName()).find('b') != std::string::npos)
            getBoundVars(L.atom, S);
        ATOM m = magic(L.atom);
        if (!isQuery && m == mh)
            continue;
        BODY_T C;
        if (!isQuery)
            C.add(LITERAL_T(mh));
        for (size_t j = i; j-- > 0;) {
            const LITERAL_T& P = body[j];
            if (!hasArgs(P.atom))
                continue;
            const bool plain = isUndefEdbOrBuiltin(P.atom);
            bool found = false;
            for (auto it = S.begin(); it != S.end(); ++it) {
                const TERM v = *it;
                if (!isArgument(P, v))
                    continue;
                if (plain) {
                    found = true;
                    updateBoundVars(S, P);
                    break;
                }
                if (!isPermissible(P, S))
                    continue;
                if (isAdorned(P.atom.getPredName()) && letterAt(P, v) != 'f')
                    continue;
                found = true;
                S.erase(v);
                getBoundVars(P.atom, S);
                break;
            }
            if (found || kindOf(P.atom) == PREDICATE_NAMES::PRED_UNDEF)
                C.add(P);
        }
        TDISJUNCTION<ATOM> head;
        head.push_back(std::move(m));
        RULE_T rule(&head, C.empty() ? nullptr : &C);
        if (optimized && subsumption(rule, result, 0, result.size()))
            continue;
        result.push_back(std::move(rule));
    }
    return result;
}

RULE_T modify(RULE_T& adornedRule, const TDISJUNCTION<ATOM>& ruleHead) {
    shiftBackHead(adornedRule, ruleHead);
    if (!adornedRule.body)
        adornedRule.body = std::make_unique<BODY_T>();
    BODY_T& body = *adornedRule.body;
    for (const ATOM& x : *adornedRule.head) {
        body.insert(body.begin(), LITERAL_T(magic(x)));
        ++body.separator;
    }
    return adornedRule;
}

BODY_T reorderBody(const BODY_T& body) {
    BODY_T out;
    for (const LITERAL_T& l : body)
        out.add(l);
    return out;
}

std::vector<RULE_T> stripOffAdornments(const std::vector<NAMES_ITEM>& names,
                                       std::vector<RULE_T>& rules) {
    (void)names;  // the adorned predicates are recognised by their names
    std::vector<RULE_T> out;
    out.reserve(rules.size());
    for (const RULE_T& r : rules) {
        TDISJUNCTION<ATOM> head;
        if (r.head)
            for (const ATOM& a : *r.head) {
                if (!isMagicPredicate(a) && !isUndefEdbOrBuiltin(a) && hasArgs(a) &&
                    isAdorned(a.getPredName()))
                    head.push_back(buildUnadornedAtom(a));
                else
                    head.push_back(a);
            }
        BODY_T body;
        if (r.body)
            for (const LITERAL_T& l : *r.body) {
                if (isMagicPredicate(l.atom) || isUndefEdbOrBuiltin(l.atom) || !hasArgs(l.atom))
                    body.add(l);
                else
                    body.add(LITERAL_T(l.negative, buildUnadornedAtom(l.atom)));
            }
        out.emplace_back(r.head ? &head : nullptr, r.body ? &body : nullptr);
    }
    return out;
}

std::vector<RULE_T> MagicRewriter::buildMagicQueryRules(RULE_T& q) const {
    std::vector<RULE_T> seeds;
    if (!q.body)
        return seeds;
    bool variable = false;
    for (const LITERAL_T& l : *q.body) {
        if (kindOf(l.atom) != PREDICATE_NAMES::PRED_IDB)
            continue;
        ATOM m = magic(l.atom);
        if (m.isGround()) {
            TDISJUNCTION<ATOM> head;
            head.push_back(std::move(m));
            seeds.emplace_back(&head, nullptr);
        } else {
            variable = true;
        }
    }
    if (variable)
        for (RULE_T& r : generate(q))
            seeds.push_back(std::move(r));
    return seeds;
}

bool MagicRewriter::rewriteQuery(RULE_T& queryRuleOut, RULE_LIST& seeds) {
    const BODY_T* const query = program.query;
    if (!program.queryGround) {
        for (size_t i = program.rules.size(); i-- > 0;) {
            if (!queryRule(program.rules[i]))
                continue;
            const RULE_T& rule = program.rules[i];
            const ATOM hq = adornQueryAtom((*rule.head)[0]);
            queryRuleOut = adornAndFile(rule, ATOM::Predicates.getItem(hq.pred), AG_QUERY, &rule);
            seeds = buildMagicQueryRules(queryRuleOut);
            return true;
        }
        return false;
    }
    BODY_T body;
    if (query)
        for (size_t i = 0; i < query->size(); ++i) {
            const LITERAL_T& l = (*query)[i];
            if (kindOf(l.atom) == PREDICATE_NAMES::PRED_IDB && hasArgs(l.atom)) {
                const LITERAL_T a(adornQueryAtom(l.atom));
                body.push_back(a);
                if (!sources.count(ATOM::Predicates.getName(a.atom.pred)))
                    insertPredicate(a.atom.pred, unsigned(i), AG_QUERY, query);
            } else if (!hasArgs(l.atom) && !l.atom.isAggregate()) {
                if (!sources.count(l.atom.getPredName())) {
                    body.push_back(l);
                    insertPredicate(l.atom.pred, unsigned(i), AG_QUERY, query);
                }
            }
        }
    body.compute_separator();
    queryRuleOut = RULE_T(nullptr, &body);
    seeds = buildMagicQueryRules(queryRuleOut);
    return true;
}

bool MagicRewriter::rewrite() {
    RULE_T adornedQuery;
    RULE_LIST seeds;
    if (!rewriteQuery(adornedQuery, seeds))
        return false;
    adornConstraints(seeds);
    processWorklist();

    for (RULE_T& s : seeds)
        magicRules.push_back(std::move(s));
    RULE_LIST& rules = program.rules;
    rules.clear();
    addReorderedRules(modifiedRules, rules);
    rules.insert(rules.begin(), std::make_move_iterator(magicRules.begin()),
                 std::make_move_iterator(magicRules.end()));
    if (!program.queryGround)
        rules.push_back(std::move(adornedQuery));
    std::vector<RULE_T> stripped = stripOffAdornments(getPredicates(), rules);
    rules.swap(stripped);
    return true;
}

}  // namespace

bool HasOddCycleThroughNegation(const std::vector<RULE>& rules) {
    // the predicate graph: an edge from a body predicate to each head
    // predicate, marked negative for a negative literal
    struct Edge {
        unsigned to;
        bool negative;
    };
    std::unordered_map<unsigned, std::vector<Edge>> out;
    std::vector<unsigned> nodes;
    auto node = [&](unsigned pred) -> std::vector<Edge>& {
        auto found = out.find(pred);
        if (found == out.end()) {
            nodes.push_back(pred);
            found = out.emplace(pred, std::vector<Edge>()).first;
        }
        return found->second;
    };
    for (const RULE& rule : rules) {
        if (!rule.head || !rule.body)
            continue;
        for (const ATOM& h : *rule.head)
            node(h.getIndex());
        for (const TLITERAL<ATOM>& l : *rule.body) {
            if (l.atom.isBuiltin() || l.atom.isAggregate())
                continue;
            for (const ATOM& h : *rule.head)
                node(l.atom.getIndex()).push_back(Edge{h.getIndex(), l.negative});
        }
    }
    // strongly connected components (Tarjan's, without recursion)
    std::unordered_map<unsigned, unsigned> index, low, component;
    std::vector<unsigned> stack;
    std::unordered_map<unsigned, bool> onStack;
    unsigned counter = 0, components = 0;
    for (unsigned start : nodes) {
        if (index.count(start))
            continue;
        std::vector<std::pair<unsigned, size_t>> work{{start, 0}};
        index[start] = low[start] = counter++;
        stack.push_back(start);
        onStack[start] = true;
        while (!work.empty()) {
            auto& [v, next] = work.back();
            const std::vector<Edge>& edges = out[v];
            if (next < edges.size()) {
                const unsigned w = edges[next++].to;
                if (!index.count(w)) {
                    index[w] = low[w] = counter++;
                    stack.push_back(w);
                    onStack[w] = true;
                    work.emplace_back(w, 0);
                } else if (onStack[w]) {
                    low[v] = std::min(low[v], index[w]);
                }
                continue;
            }
            const unsigned done = v;
            work.pop_back();
            if (!work.empty())
                low[work.back().first] = std::min(low[work.back().first], low[done]);
            if (low[done] == index[done]) {
                unsigned w;
                do {
                    w = stack.back();
                    stack.pop_back();
                    onStack[w] = false;
                    component[w] = components;
                } while (w != done);
                ++components;
            }
        }
    }
    // within a component a parity of every predicate (the number of
    // negative edges from the component's first one, modulo 2) exists
    // exactly when no cycle of it has an odd number of negative edges
    std::unordered_map<unsigned, bool> parity;
    for (unsigned start : nodes) {
        if (parity.count(start))
            continue;
        parity[start] = false;
        std::vector<unsigned> todo{start};
        while (!todo.empty()) {
            const unsigned v = todo.back();
            todo.pop_back();
            for (const Edge& e : out[v]) {
                if (component[e.to] != component[v])
                    continue;
                const bool p = parity[v] != e.negative;
                auto found = parity.find(e.to);
                if (found == parity.end()) {
                    parity[e.to] = p;
                    todo.push_back(e.to);
                } else if (found->second != p) {
                    return true;
                }
            }
        }
    }
    return false;
}

RewritingStatus MagicRewriting(Program& program, const RewritingSettings& settings) {
    if (settings.optimizedMagicSets)
        SubsumptionCheckingRewriting(program.rules);
    if (MagicRewriter(program, settings.optimizedMagicSets).rewrite() &&
        settings.optimizedMagicSets)
        SubsumptionCheckingRewriting(program.rules);
    return RewritingStatus::kDone;
}

}  // namespace velmor::analysis
