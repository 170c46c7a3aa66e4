/*
 * Builds, copies, compares, prints and hashes atoms, and interns ground atoms under dense indexes.
 * An atom is a predicate index plus one owned pointer, to an argument vector or to an aggregate,
 * and the aggr flag tells which, so both must change together. Predicate indexes come from the
 * shared Predicates table, where a name must be registered before fromIndex can use its index. A
 * GATOM holds only an index into the intern tables, which grow until they are frozen.
 */
#include "core/atom.h"

#include <cstring>
#include <iostream>
#include <string>

#include "core/aggregate.h"
#include "core/end_of_run.h"
#include "core/internal_error.h"
#include "core/print.h"
#include "core/read_status.h"
#include "core/state.h"

namespace velmor {

// ---------------------------------------------------------------------------
// Construction, copy, release

ATOM::ATOM(const char* name, const std::vector<TERM>* args, PREDICATE_NAMES::TYPE kind, bool magic)
    : pred(0), aggr(false), params(nullptr) {
    unsigned arity = args ? static_cast<unsigned>(args->size()) : 0u;
    auto r = Predicates.add(name, arity, kind, magic);
    // A refused add is accepted for functions and queries, which then use the index in r.first.
    // For other kinds an arity clash is a user error, while a refusal with equal arities is
    // reported as internal.
    if (!r.second && kind != PREDICATE_NAMES::PRED_FUNCTION &&
        kind != PREDICATE_NAMES::PRED_QUERY) {
        unsigned recorded = Predicates.arities[r.first];
        if (recorded == arity)
            InternalError("ATOM constructor");
        std::cerr << name << ", first used with arity " << recorded << ", now seen with arity "
                  << arity << ".";
        if (const std::string where =
                gReadPlace != nullptr ? PlaceText(*gReadPlace, gReadPlace->line) : std::string();
            !where.empty())
            std::cerr << " At " << where << ".";
        std::cerr << std::endl;
        StopRunDirect(1);
    }
    pred = r.first;
    if (args)
        params = new std::vector<TERM>(*args);
}

ATOM ATOM::fromIndex(unsigned p, const std::vector<TERM>* args) {
    ATOM a;
    a.pred = p;
    if (args)
        a.params = new std::vector<TERM>(*args);
    return a;
}

// Takes over the caller's vector and allocates params even when it is empty, whereas a null
// pointer in the overload above leaves params null.
ATOM ATOM::fromIndex(unsigned p, std::vector<TERM>&& args) {
    ATOM a;
    a.pred = p;
    a.params = new std::vector<TERM>(std::move(args));
    return a;
}

// Owns the adopted aggregate from the call on, hence the delete when the name is refused.
ATOM ATOM::makeAggregate(const char* name, AGGREGATEATOM* adopted) {
    ATOM a;
    auto r = Predicates.add(name, 0, PREDICATE_NAMES::PRED_AGGREGATE, false);
    if (!r.second) {
        delete adopted;
        InternalError("ATOM constructor");
    }
    a.pred = r.first;
    a.aggregate = adopted;
    a.aggr = true;
    return a;
}

// Overwrites the pointer without freeing it, so it may be called only on an atom that owns nothing
// yet.
void ATOM::copyPayload(const ATOM& other) {
    aggr = other.aggr;
    if (other.aggr)
        aggregate = other.aggregate ? new AGGREGATEATOM(*other.aggregate) : nullptr;
    else
        params = other.params ? new std::vector<TERM>(*other.params) : nullptr;
}

// Leaves a plain atom without arguments; pred is kept, so setParams can refill it.
void ATOM::release() {
    if (aggr)
        delete aggregate;
    else
        delete params;
    params = nullptr;
    aggr = false;
}

ATOM::ATOM(const ATOM& other) : pred(other.pred), aggr(false), params(nullptr) {
    copyPayload(other);
}

ATOM::ATOM(ATOM&& other) noexcept : pred(other.pred), aggr(other.aggr), params(other.params) {
    other.params = nullptr;
    other.aggr = false;
}

ATOM::ATOM(const ATOM& other, const TERM* substitution)
    : pred(other.pred), aggr(other.aggr), params(nullptr) {
    if (other.aggr) {
        aggregate = other.aggregate ? new AGGREGATEATOM(*other.aggregate, substitution) : nullptr;
        return;
    }
    if (!other.params)
        return;
    params = new std::vector<TERM>(*other.params);
    // The array is indexed by variable number and must cover each VARIABLE here. An unbound one
    // (NULLTERM) stays as it is, so partial substitutions work: p(X,Y) with only X bound to 3
    // gives p(3,Y).
    for (TERM& t : *params)
        if (t.type == TERM::VARIABLE && substitution[t.index].type != TERM::NULLTERM)
            t = substitution[t.index];
}

ATOM& ATOM::operator=(const ATOM& other) {
    if (this == &other)
        return *this;
    // Copying first keeps the old value if an allocation throws, and also allows a source nested
    // inside this atom's own aggregate.
    ATOM copy(other);
    return *this = std::move(copy);
}

ATOM& ATOM::operator=(ATOM&& other) noexcept {
    if (this == &other)
        return *this;
    release();
    pred = other.pred;
    // params and aggregate share their storage: this takes either pointer
    // (the analyser follows an aggregate copied in as lost here)
    params = other.params;  // NOLINT(clang-analyzer-cplusplus.NewDeleteLeaks)
    aggr = other.aggr;
    other.params = nullptr;
    other.aggr = false;
    return *this;
}

ATOM::~ATOM() { release(); }

// The old payload is freed before args is read, so args must not point to this atom's own vector.
void ATOM::setParams(const std::vector<TERM>* args) {
    release();
    if (args)
        params = new std::vector<TERM>(*args);
}

// Looks up by name alone without comparing arities, and leaves result untouched when the name is
// unknown.
bool ATOM::getAtomByPredName(const char* name, const std::vector<TERM>* args, ATOM& result) {
    auto r = Predicates.find(name);
    if (!r.second)
        return false;
    result = fromIndex(r.first, args);
    return true;
}

bool ATOM::isGround() const {
    // An aggregate counts as ground without a look at its guards or elements.
    if (aggr || !params)
        return true;
    for (const TERM& t : *params)
        if (t.type == TERM::VARIABLE || t.type == TERM::XVARIABLE)
            return false;
    return true;
}

namespace {
// The complementary predicate name: without the leading "-", or with it.
bool complementExists(const char* name) {
    if (name[0] == '-')
        return ATOM::Predicates.find(name + 1).second;
    std::string neg = std::string("-") + name;
    return ATOM::Predicates.find(neg.c_str()).second;
}
}  // namespace

bool ATOM::occursComplementary() const { return complementExists(getPredName()); }

void ATOM::printWithoutObjectID(std::ostream& out) const {
    out << getPredName();
    if (aggr || !params || params->empty())
        return;
    // The first argument is dropped when the complementary predicate is registered: with both p
    // and -p known, p(7,a) prints as p(a), and p(7) as plain p.
    size_t from = complementExists(getPredName()) ? 1 : 0;
    if (from >= params->size())
        return;
    out << "(";
    print_list(out, params->begin() + from, params->end(), ",");
    out << ")";
}

// ---------------------------------------------------------------------------
// Comparison and hash

int operator!=(const ATOM& a, const ATOM& b) {
    // Despite the operator's name the result is an int, zero for equal. Different predicates give
    // a sign usable for ordering, but aggregates give just 0 or 1; compareAggregatePayload orders
    // those.
    if (a.pred != b.pred)
        return a.pred < b.pred ? -1 : 1;
    if (a.isAggregate() || b.isAggregate()) {
        if (a.isAggregate() != b.isAggregate())
            return 1;
        if (!a.aggregate || !b.aggregate)
            return a.aggregate == b.aggregate ? 0 : 1;
        return AGGREGATEATOM::differs(*a.aggregate, *b.aggregate);
    }
    return ATOM::compareArguments(a, b);
}

// At least one atom must be an aggregate, since for two plain atoms the shared pointer would be
// read as the wrong type. Plain atoms sort before aggregates, and a null aggregate before a
// present one.
int compareAggregatePayload(const ATOM& a, const ATOM& b) {
    if (a.isAggregate() != b.isAggregate())
        return a.isAggregate() ? 1 : -1;
    if (!a.aggregate || !b.aggregate)
        return (a.aggregate != nullptr) - (b.aggregate != nullptr);
    return AGGREGATEATOM::order(*a.aggregate, *b.aggregate);
}

uint32_t atomHash(const ATOM& a) {
    const PREDICATE_NAMES& preds = ATOM::Predicates;
    // The subtraction is unsigned, so an index below first wraps to a large number and also falls
    // back to hashing the name.
    uint32_t h = a.pred - preds.first < preds.nameHash.size() ? preds.nameHash[a.pred - preds.first]
                                                              : nameHashOf(a.getPredName());
    if (a.isAggregate() || !a.params)
        return h;
    // Other term types are skipped, so atoms differing only there collide and equality must
    // separate them. From a name hash of 10, the integers 2 and 3 give 52, then 263.
    for (const TERM& t : *a.params) {
        if (t.type == TERM::CONSTANT)
            h = 5u * h + t.index;
        else if (t.type == TERM::INTEGER)
            h = 5u * h + static_cast<uint32_t>(t.getInt());
    }
    return h;
}

// ---------------------------------------------------------------------------
// Ground atoms

namespace {
template <class A>
unsigned intern(A&& atom) {
    GATOM::H2I& table = GATOM::h2iTable;
    // The size before insertion becomes the new atom's index, which matches its position in
    // i2hTable as long as both tables grow together here.
    unsigned next = static_cast<unsigned>(table.size());
    auto r = table.try_emplace(std::forward<A>(atom), next);
    if (r.second) {
        // Stores a pointer to the table's own entry, so entries must stay in place while the table
        // grows.
        GATOM::i2hTable.push_back(&*r.first);
        // Only a new atom violates the freeze; looking up a known one is still allowed.
        if (GATOM::frozen)
            InternalError("freeze violation");
    }
    return r.first->second;
}
}  // namespace

GATOM::GATOM(const ATOM& atom) : index(intern(atom)) {}

GATOM::GATOM(ATOM&& atom) : index(intern(std::move(atom))) {}

// Never inserts, so it can be used after freezing; when the flag is false the returned GATOM is
// just a default one.
std::pair<GATOM, bool> GATOM::find(const ATOM& atom) {
    auto found = h2iTable.find(atom);
    if (found == h2iTable.end())
        return {GATOM(), false};
    return {fromIndex(found->second), true};
}

}  // namespace velmor
