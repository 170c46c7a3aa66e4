// Rules, constraints and weak constraints, non-ground and ground.
//
// How it works: a rule owns a head disjunction and a body conjunction, by
// unique_ptr, either of which may be absent (null): a null body is a fact, a
// null head a rule without head. Rules copy deeply and move cheaply. A
// ground rule also
// carries the counters of the unfounded-set check (the propagation keeps its
// own counters in flat arrays of the model generator), so a model generator
// needs the ground program to itself while it runs. Ground rules may still be
// released explicitly with erase() (after which they hold nothing).
//
// Counters are 32 bits wide, so a ground rule with any number of literals
// that fits in memory is counted exactly.
//
// Weak constraints: `weight` is an INTEGER term holding the written weight
// times 1000 (or a VARIABLE bound at instantiation), `level` an INTEGER of at
// least 1 (or a VARIABLE); level l is entry l-1 of a COST.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "core/conjunction.h"

namespace velmor {

// ---------------------------------------------------------------------------
// Rules

// Where a rule was written: its file (as named on the command line, "" for
// standard input) and the line of its end; no file for rules the system
// makes itself. Messages about a rule's instances name it.
struct SourcePlace {
    const char* file = nullptr;
    int line = 0;
};

template <class T, class L>
class TRULE {
public:
    std::unique_ptr<TDISJUNCTION<T>> head;
    std::unique_ptr<TCONJUNCTION<L>> body;
    SourcePlace place;

    TRULE() = default;
    TRULE(const TDISJUNCTION<T>* h, const TCONJUNCTION<L>* b) { init(h, b); }
    TRULE(std::unique_ptr<TDISJUNCTION<T>> h, std::unique_ptr<TCONJUNCTION<L>> b)
        : head(std::move(h)), body(std::move(b)) {}
    TRULE(const TRULE& o) : place(o.place) { init(o.head.get(), o.body.get()); }
    TRULE(TRULE&& o) noexcept = default;
    TRULE& operator=(const TRULE& o) {
        if (this != &o) {
            init(o.head.get(), o.body.get());
            place = o.place;
        }
        return *this;
    }
    TRULE& operator=(TRULE&& o) noexcept = default;

    // Sets head and body to deep copies of the given ones (null stays null).
    void init(const TDISJUNCTION<T>* h, const TCONJUNCTION<L>* b) {
        head = copyOf(h);
        body = copyOf(b);
    }
    // Releases head and body.
    void erase() {
        head.reset();
        body.reset();
    }

    bool hasHead() const { return head != nullptr && !head->empty(); }
    bool hasBody() const { return body != nullptr && !body->empty(); }
    bool isDisjunctive() const { return head != nullptr && head->size() > 1; }

private:
    template <class P>
    static std::unique_ptr<P> copyOf(const P* p) {
        return p ? std::make_unique<P>(*p) : nullptr;
    }
};

// Ground rule: head and body plus the unfounded-set check's counters.
template <>
class TRULE<GATOM, TLITERAL<GATOM>> {
public:
    std::unique_ptr<TDISJUNCTION<GATOM>> head;
    std::unique_ptr<TCONJUNCTION<TLITERAL<GATOM>>> body;
    uint32_t gusCounter = 0;
    bool gusActive = false;

    TRULE() = default;
    TRULE(const TDISJUNCTION<GATOM>* h, const TCONJUNCTION<TLITERAL<GATOM>>* b) { init(h, b); }
    TRULE(std::unique_ptr<TDISJUNCTION<GATOM>> h, std::unique_ptr<TCONJUNCTION<TLITERAL<GATOM>>> b)
        : head(std::move(h)), body(std::move(b)) {}
    TRULE(const TRULE& o) : gusCounter(o.gusCounter), gusActive(o.gusActive) {
        init(o.head.get(), o.body.get());
    }
    TRULE(TRULE&& o) noexcept = default;
    TRULE& operator=(const TRULE& o) {
        if (this != &o) {
            init(o.head.get(), o.body.get());
            copyCounters(o);
        }
        return *this;
    }
    TRULE& operator=(TRULE&& o) noexcept = default;

    // Deep copies of the given head and body; counters untouched.
    void init(const TDISJUNCTION<GATOM>* h, const TCONJUNCTION<TLITERAL<GATOM>>* b) {
        head = copyOf(h);
        body = copyOf(b);
    }
    // Releases head and body (the rule then holds neither).
    void erase() {
        head.reset();
        body.reset();
    }

    void copyCounters(const TRULE& o) {
        gusCounter = o.gusCounter;
        gusActive = o.gusActive;
    }

    bool hasHead() const { return head != nullptr && !head->empty(); }
    bool hasBody() const { return body != nullptr && !body->empty(); }
    bool isDisjunctive() const { return head != nullptr && head->size() > 1; }

private:
    template <class P>
    static std::unique_ptr<P> copyOf(const P* p) {
        return p ? std::make_unique<P>(*p) : nullptr;
    }
};

// ---------------------------------------------------------------------------
// Constraints

template <class L>
class TCONSTRAINT : public TCONJUNCTION<L> {
public:
    TCONSTRAINT() = default;
    explicit TCONSTRAINT(const TCONJUNCTION<L>& body) : TCONJUNCTION<L>(body) {}
    explicit TCONSTRAINT(TCONJUNCTION<L>&& body) : TCONJUNCTION<L>(std::move(body)) {}
};

template <class L>
class TWEAKCONSTRAINT : public TCONSTRAINT<L> {
public:
    TERM weight;
    TERM level;

    TWEAKCONSTRAINT() = default;
    TWEAKCONSTRAINT(const TCONJUNCTION<L>& body, const TERM& w, const TERM& l)
        : TCONSTRAINT<L>(body), weight(w), level(l) {}
    TWEAKCONSTRAINT(TCONJUNCTION<L>&& body, const TERM& w, const TERM& l)
        : TCONSTRAINT<L>(std::move(body)), weight(w), level(l) {}

    // Weight in thousandths and level as integers (INTEGER terms only).
    int getWeight() const { return weight.getInt(); }
    int getLevel() const { return level.getInt(); }
};

// ---------------------------------------------------------------------------
// One component of the dependency graph: pointers to its rules, exit rules
// before `separator`, recursive rules from it on.

template <class R>
class TPROGRAM {
public:
    std::vector<R*> rules;
    size_t separator = 0;

    // Exit rules go in at the separator, recursive rules at the end.
    void addExit(R* r) {
        rules.insert(rules.begin() + separator, r);
        ++separator;
    }
    void addRecursive(R* r) { rules.push_back(r); }
    size_t exitCount() const { return separator; }
};

using RULE = TRULE<ATOM, TLITERAL<ATOM>>;
using GRULE = TRULE<GATOM, TLITERAL<GATOM>>;
using CONSTRAINT = TCONSTRAINT<TLITERAL<ATOM>>;
using GCONSTRAINT = TCONSTRAINT<TLITERAL<GATOM>>;
using WEAKCONSTRAINT = TWEAKCONSTRAINT<TLITERAL<ATOM>>;
using GWEAKCONSTRAINT = TWEAKCONSTRAINT<TLITERAL<GATOM>>;
using RULES = std::vector<RULE>;
using GRULES = std::vector<GRULE>;
using CONSTRAINTS = std::vector<CONSTRAINT>;
using GCONSTRAINTS = std::vector<GCONSTRAINT>;
using WEAKCONSTRAINTS = std::vector<WEAKCONSTRAINT>;
using GWEAKCONSTRAINTS = std::vector<GWEAKCONSTRAINT>;
using PROGRAM = TPROGRAM<RULE>;
using GPROGRAM = TPROGRAM<GRULE>;

// ---------------------------------------------------------------------------
// Constant-time removal: the last element moves into the position and the
// vector shrinks by one (the order is not kept). Works for ground rules,
// ground constraints and any other movable element type.

template <class E>
void unordered_erase(std::vector<E>& v, size_t position) {
    if (position + 1 != v.size())
        v[position] = std::move(v.back());
    v.pop_back();
}

template <class E>
void unordered_erase(std::vector<E>& v, typename std::vector<E>::iterator position) {
    unordered_erase(v, static_cast<size_t>(position - v.begin()));
}

}  // namespace velmor
