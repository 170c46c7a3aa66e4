#include "analysis/inheritance.h"

#include <set>
#include <string>

#include "analysis/depgraph.h"
#include "core/aggregate.h"

namespace velmor::analysis {

namespace {

using LITERAL_T = TLITERAL<ATOM>;
using BODY_T = TCONJUNCTION<LITERAL_T>;
using RULE_T = TRULE<ATOM, LITERAL_T>;

// One rewriting of one program's objects; the steps below work on it.
class InheritanceRewriter {
public:
    explicit InheritanceRewriter(Program& program) : target(program) {}
    void rewrite();

private:
    Program& target;
    // The override rules made so far (each names its blocking predicate
    // "__ovr<n>").
    unsigned overrideRules = 0;

    VATOMSET& facts() { return target.facts; }
    std::vector<RULE_T>& rules() { return target.rules; }

    unsigned& arityOf(unsigned pred) { return ATOM::Predicates.arities[pred]; }

    std::string complementName(const char* name) {
        if (name[0] == '-')
            return std::string(name + 1);
        return std::string("-") + name;
    }

    std::vector<TERM> variables(unsigned from, unsigned count) {
        std::vector<TERM> v;
        for (unsigned i = 0; i < count; ++i)
            v.push_back(TERM::variable(from + i));
        return v;
    }

    // 1 + the largest variable number of a body; 0 when it has none.
    unsigned firstFreeVariable(const BODY_T* body) {
        unsigned next = 0;
        auto see = [&](const TERM& t) {
            if (t.isVariable() && t.index + 1 > next)
                next = t.index + 1;
        };
        if (!body)
            return 0;
        for (const LITERAL_T& l : *body) {
            if (l.atom.isAggregate()) {
                see(l.atom.getAggregate().lower);
                see(l.atom.getAggregate().upper);
                if (const std::vector<TERM>* args = aggregateInnerAtom(l.atom).getParams())
                    for (const TERM& t : *args)
                        see(t);
                continue;
            }
            if (const std::vector<TERM>* args = l.atom.getParams())
                for (const TERM& t : *args)
                    see(t);
        }
        return next;
    }

    bool isDefaultObject(const OID& o) { return o.facts == &target.facts; }

    // The atom "@p" with the arguments of an atom of p: p holds in some object.
    ATOM projectedAtom(const ATOM& atom) {
        const std::string name = std::string("@") + atom.getPredName();
        if (!ATOM::Predicates.find(name.c_str()).second)
            generateObjectProjectionRule(atom);
        // "@p" is rule-defined (its projection rule came first); interning it
        // with p's kind would clash when p is a predicate of facts only.
        std::vector<TERM> args;
        if (const std::vector<TERM>* a = atom.getParams())
            args = *a;
        return ATOM(name.c_str(), &args, PREDICATE_NAMES::PRED_UNDEF, false);
    }

    // A predicate of facts only that must become rule-defined: its facts move
    // into the rules as rules without body.
    void promoteToRules(unsigned pred) {
        PREDICATE_NAMES::TYPE& kind = ATOM::Predicates.kinds[pred];
        if (kind == PREDICATE_NAMES::PRED_IDB)
            return;
        kind = PREDICATE_NAMES::PRED_IDB;
        if (pred >= facts().size())
            return;
        ATOMSET& predFacts = facts()[pred];
        for (const ATOM& f : predFacts) {
            TDISJUNCTION<ATOM> head;
            head.push_back(f);
            rules().emplace_back(&head, nullptr);
        }
        predFacts.clear();
    }

    // Adds a rewritten fact of a declared object to the program.
    void addFact(ATOM&& fact) {
        if (ATOM::Predicates.kinds[fact.pred] == PREDICATE_NAMES::PRED_IDB) {
            TDISJUNCTION<ATOM> head;
            head.push_back(std::move(fact));
            rules().emplace_back(&head, nullptr);
            return;
        }
        facts().add(std::move(fact));
    }

    // Object arguments, and for an overridable rule the blocking literal and
    // the override rule.  Appends the override rule to the rules.
    void rewriteRule(const OID& o, RULE_T& rule) {
        bool defeasible = o.defeasible != nullptr && rule.head != nullptr && !rule.head->empty();
        if (defeasible)
            for (const ATOM& h : *rule.head)
                if (!o.defeasible->count(h)) {
                    defeasible = false;
                    break;
                }
        addOIDParamInRule(o, rule);
        if (defeasible) {
            const std::string name = "__ovr" + std::to_string(overrideRules);
            ++overrideRules;
            addOverrideToDefeasibleRule(o, rule, name.c_str());
            addOverrideRule(o, rule, name.c_str());
        }
    }

    // The facts of the default object are the program's facts themselves: the atoms of complemented
    // predicates get the default object as first argument, in place.
    void rewriteDefaultFacts(const OID& o) {
        for (unsigned p = 0; p < facts().size(); ++p) {
            ATOMSET& set = facts()[p];
            if (set.empty() || !set.begin()->occursComplementary())
                continue;
            ATOMSET rewritten;
            for (const ATOM& f : set) {
                ATOM copy(f);
                addOIDParam(copy, o.id);
                rewritten.insert(std::move(copy));
            }
            set.swap(rewritten);
        }
    }

    void rewriteDeclaredFacts(const OID& o) {
        for (unsigned p = 0; p < o.facts->size(); ++p)
            for (const ATOM& f : (*o.facts)[p]) {
                if (o.defeasible && o.defeasible->count(f)) {
                    // An overridable fact: a rule without body of this object,
                    // blocked like the object's overridable rules.
                    promoteToRules(f.pred);
                    TDISJUNCTION<ATOM> head;
                    head.push_back(f);
                    RULE_T rule(&head, nullptr);
                    rewriteRule(o, rule);
                    rules().push_back(std::move(rule));
                    continue;
                }
                ATOM copy(f);
                if (copy.occursComplementary())
                    addOIDParam(copy, o.id);
                addFact(std::move(copy));
            }
    }

    void addOIDParam(ATOM& atom, const TERM& id) {
        std::vector<TERM>* args = atom.getParams();
        const unsigned count = args ? unsigned(args->size()) : 0;
        if (arityOf(atom.pred) == count)
            ++arityOf(atom.pred);
        if (!args) {
            std::vector<TERM> one{id};
            atom.setParams(&one);
            return;
        }
        args->insert(args->begin(), id);
    }

    void addOIDParamInRule(const OID& o, RULE_T& rule) {
        if (rule.head)
            for (ATOM& h : *rule.head)
                if (h.occursComplementary())
                    addOIDParam(h, o.id);
        addOIDParamInBody(rule.body.get(), firstFreeVariable(rule.body.get()));
    }

    void addOIDParamInBody(BODY_T* body, unsigned firstFreshVariable) {
        if (!body)
            return;
        unsigned fresh = firstFreshVariable;
        for (size_t i = 0; i < body->separator; ++i) {
            ATOM& a = (*body)[i].atom;
            if (!a.isAggregate() && a.occursComplementary())
                addOIDParam(a, TERM::variable(fresh++));
        }
        for (size_t i = body->separator; i < body->size(); ++i) {
            ATOM& a = (*body)[i].atom;
            if (!a.isAggregate() && a.occursComplementary())
                a = projectedAtom(a);
        }
    }

    void generateObjectProjectionRule(const ATOM& atom) {
        const unsigned n = atom.getArity();
        const std::string name = std::string("@") + atom.getPredName();
        std::vector<TERM> headArgs = variables(0, n);
        TDISJUNCTION<ATOM> head;
        head.push_back(ATOM(name.c_str(), &headArgs, PREDICATE_NAMES::PRED_IDB, false));
        if (arityOf(atom.pred) == n)
            ++arityOf(atom.pred);
        std::vector<TERM> bodyArgs{TERM::variable(n)};
        for (const TERM& t : headArgs)
            bodyArgs.push_back(t);
        BODY_T body;
        body.add(
            LITERAL_T(ATOM(atom.getPredName(), &bodyArgs, PREDICATE_NAMES::PRED_UNDEF, false)));
        rules().emplace_back(&head, &body);
    }

    void generateOIDPrecedence(const OID& o, const std::vector<unsigned>* parents,
                               const std::vector<OID>& objects) {
        // Every ancestor once (the facts form a set anyway); a parent list that
        // leads back to an object already visited cannot loop.
        std::set<unsigned> visited;
        // Depth first in declaration order.
        struct WALK {
            static void go(const OID& o, const std::vector<unsigned>* parents,
                           const std::vector<OID>& objects, std::set<unsigned>& visited,
                           VATOMSET& facts) {
                if (!parents)
                    return;
                for (unsigned q : *parents) {
                    if (q >= objects.size())
                        continue;
                    std::vector<TERM> args{o.id, objects[q].id};
                    facts.add(ATOM("__prec", &args, PREDICATE_NAMES::PRED_EDB, false));
                    if (visited.insert(q).second)
                        go(o, objects[q].parents, objects, visited, facts);
                }
            }
        };
        WALK::go(o, parents, objects, visited, facts());
    }

    void generateDefeasibility(const OID& o) {
        if (!o.defeasible)
            return;
        for (const ATOM& a : *o.defeasible) {
            const unsigned n = a.getArity();
            std::vector<TERM> headArgs{o.id};
            for (const TERM& t : variables(0, n))
                headArgs.push_back(t);
            TDISJUNCTION<ATOM> head;
            const std::string defeated = std::string("^") + a.getPredName();
            head.push_back(ATOM(defeated.c_str(), &headArgs, PREDICATE_NAMES::PRED_IDB, false));

            const std::string complement = complementName(a.getPredName());
            const auto found = ATOM::Predicates.find(complement.c_str());
            if (found.second && arityOf(found.first) < n + 1)
                arityOf(found.first) = n + 1;
            std::vector<TERM> complementArgs{TERM::variable(n)};
            for (const TERM& t : variables(0, n))
                complementArgs.push_back(t);
            std::vector<TERM> precArgs{TERM::variable(n), o.id};
            BODY_T body;
            body.add(LITERAL_T(
                ATOM(complement.c_str(), &complementArgs, PREDICATE_NAMES::PRED_UNDEF, false)));
            body.add(LITERAL_T(ATOM("__prec", &precArgs, PREDICATE_NAMES::PRED_EDB, false)));
            rules().emplace_back(&head, &body);
        }
    }

    void InheritanceRewritingRules(const OID& o) {
        if (isDefaultObject(o)) {
            rewriteDefaultFacts(o);
            // Only the rules present now; the rules appended meanwhile (projection
            // and override rules) are already in their final form.  The rule is
            // taken out while it is rewritten, because appending may move the rules.
            const size_t n = rules().size();
            for (size_t i = 0; i < n; ++i) {
                RULE_T rule(std::move(rules()[i]));
                rewriteRule(o, rule);
                rules()[i] = std::move(rule);
            }
            return;
        }
        if (o.facts)
            rewriteDeclaredFacts(o);
        if (o.rules)
            for (RULE_T& r : *o.rules) {
                rewriteRule(o, r);
                rules().push_back(r);
            }
    }

    void addHeadParamsWithoutOIDs(std::vector<TERM>* out, const TDISJUNCTION<ATOM>& head) {
        for (const ATOM& h : head) {
            const std::vector<TERM>* args = h.getParams();
            if (!args)
                continue;
            const size_t from = h.occursComplementary() ? 1 : 0;
            for (size_t i = from; i < args->size(); ++i)
                out->push_back((*args)[i]);
        }
    }

    void addOverrideToDefeasibleRule(const OID& o, RULE_T& rule, const char* name) {
        std::vector<TERM> args{o.id};
        addHeadParamsWithoutOIDs(&args, *rule.head);
        if (!rule.body)
            rule.body = std::make_unique<BODY_T>();
        rule.body->add(LITERAL_T(true, ATOM(name, &args, PREDICATE_NAMES::PRED_UNDEF, false)));
    }

    void addOverrideRule(const OID& o, RULE_T& rule, const char* name) {
        std::vector<TERM> args{o.id};
        addHeadParamsWithoutOIDs(&args, *rule.head);
        TDISJUNCTION<ATOM> head;
        head.push_back(ATOM(name, &args, PREDICATE_NAMES::PRED_IDB, false));
        BODY_T body;
        for (const ATOM& h : *rule.head) {
            const std::string defeated = std::string("^") + h.getPredName();
            body.add(
                LITERAL_T(ATOM(defeated.c_str(), h.getParams(), PREDICATE_NAMES::PRED_IDB, false)));
        }
        rules().emplace_back(&head, &body);
    }
};

void InheritanceRewriter::rewrite() {
    Program& program = target;
    const std::vector<OID>& objects = program.objects;
    for (const OID& o : objects) {
        generateOIDPrecedence(o, o.parents, objects);
        generateDefeasibility(o);
        InheritanceRewritingRules(o);
    }
    for (TCONSTRAINT<LITERAL_T>& c : program.constraints)
        addOIDParamInBody(&c, firstFreeVariable(&c));
    // Weak constraints and the query name the same atoms: without the object
    // arguments they would never match.
    for (TWEAKCONSTRAINT<LITERAL_T>& w : program.weakConstraints)
        addOIDParamInBody(&w, firstFreeVariable(&w));
    if (program.query)
        addOIDParamInBody(program.query, firstFreeVariable(program.query));
}

}  // namespace

RewritingStatus InheritanceRewriting(Program& program, const RewritingSettings&) {
    InheritanceRewriter(program).rewrite();
    return RewritingStatus::kDone;
}

}  // namespace velmor::analysis
