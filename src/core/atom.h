// Atoms and ground atoms.
//
// How it works: an ATOM is a predicate index into ATOM::Predicates plus one
// owned pointer: the argument vector (null or empty for no arguments), or,
// for a predicate of kind PRED_AGGREGATE, the AGGREGATEATOM. Atoms copy
// deeply. Which of the two the pointer holds is fixed when the atom is made
// and remembered in the atom itself, so copying and releasing never depend on
// the predicate table.
//
// Comparison: `a != b` is the atom comparison of the system: three-way for
// ordinary atoms (predicate index, argument count, arguments in term order);
// for two aggregate atoms of one predicate it only tells equal (0) from
// different (1). Containers order atoms with operator< (std::less<ATOM>),
// which is the same order on ordinary atoms and a real total order on
// aggregate atoms as well, so ordered sets never merge two different
// aggregate atoms. operator== holds exactly when `!=` gives 0.
//
// A GATOM is a ground atom reduced to a dense index into the ground-atom
// tables: GATOM::h2iTable maps an atom to its index (hash map), i2hTable
// maps an index back to its entry. Once GATOM::frozen is set (after
// grounding) creating a new ground atom is the internal error
// "freeze violation"; looking an existing one up is still allowed.
#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/names.h"
#include "core/term.h"

namespace velmor {

class AGGREGATEATOM;

class ATOM {
public:
    unsigned pred;

private:
    bool aggr;  // the pointer holds an AGGREGATEATOM (placed here to keep ATOM at 16 bytes)

public:
    union {
        std::vector<TERM>* params;  // ordinary atoms: owned, may be null
        AGGREGATEATOM* aggregate;   // aggregate atoms: owned
    };

    // The global predicate table (first index 0).
    static PREDICATE_NAMES& Predicates;

    // An atom of predicate 0 without arguments (a placeholder to assign to).
    ATOM() : pred(0), aggr(false), params(nullptr) {}

    // The checking constructor: interns the name ("magic_" prepended when
    // `magic`) with the arity of `args` and `kind`. An arity conflict prints
    // "<name>, first used with arity <a>, now seen with arity <b>." (then
    // " At FILE: line N." while a file is read, core/read_status.h) and ends
    // the run with exit code 1; a kind conflict at equal arity is the
    // internal error "ATOM constructor". With kind PRED_FUNCTION or
    // PRED_QUERY a conflict is ignored. The vector is copied.
    ATOM(const char* name, const std::vector<TERM>* args,
         PREDICATE_NAMES::TYPE kind = PREDICATE_NAMES::PRED_UNDEF, bool magic = false);

    // An atom of a known predicate index, without any check (built-ins and
    // fast paths of the grounder). The arguments are copied / moved in.
    static ATOM fromIndex(unsigned pred, const std::vector<TERM>* args);
    static ATOM fromIndex(unsigned pred, std::vector<TERM>&& args);

    // An aggregate atom of the aggregate function `name` (interned with
    // arity 0 and kind PRED_AGGREGATE). Takes ownership of `adopted`.
    static ATOM makeAggregate(const char* name, AGGREGATEATOM* adopted);

    ATOM(const ATOM& other);
    ATOM(ATOM&& other) noexcept;
    // Instantiation: variables replaced by their substitution slot unless the
    // slot holds a null term; aggregate atoms instantiate their aggregate.
    ATOM(const ATOM& other, const TERM* substitution);
    ATOM& operator=(const ATOM& other);
    ATOM& operator=(ATOM&& other) noexcept;
    ~ATOM();

    // Gives an atom that holds no argument vector yet a copy of `args`.
    void setParams(const std::vector<TERM>* args);

    // Looks the exact stored name up; absent: false and `result` unchanged;
    // present: `result` becomes an atom of it with a copy of the arguments.
    static bool getAtomByPredName(const char* name, const std::vector<TERM>* args, ATOM& result);

    const char* getPredName() const { return Predicates.getName(pred); }
    PREDICATE_NAMES::TYPE getKind() const { return Predicates.kinds[pred]; }
    unsigned getIndex() const { return pred; }
    bool isAggregate() const { return aggr; }
    bool isBuiltin() const { return getKind() == PREDICATE_NAMES::PRED_BUILTIN; }
    bool isPropositional() const { return !aggr && (params == nullptr || params->empty()); }
    // Number of arguments (0 for aggregate atoms).
    unsigned getArity() const {
        return (aggr || params == nullptr) ? 0u : static_cast<unsigned>(params->size());
    }
    // The argument vector, null for none and for aggregate atoms.
    const std::vector<TERM>* getParams() const { return aggr ? nullptr : params; }
    std::vector<TERM>* getParams() { return aggr ? nullptr : params; }
    const TERM& getParam(unsigned i) const { return (*params)[i]; }
    const AGGREGATEATOM& getAggregate() const { return *aggregate; }
    AGGREGATEATOM& getAggregate() { return *aggregate; }
    // No variable among the arguments (aggregate atoms: guards are not
    // variables).
    bool isGround() const;

    // The complementary predicate name exists: without the leading "-" for a
    // strongly negated predicate, with "-" prefixed otherwise.
    bool occursComplementary() const;
    // Prints the atom leaving out the object identifier (the first argument)
    // when the complementary predicate exists.
    void printWithoutObjectID(std::ostream& out) const;

    // Three-way total order used by containers (see the note at the top).
    static inline int order(const ATOM& a, const ATOM& b);
    // Argument count, then arguments in term order (ordinary atoms).
    static inline int compareArguments(const ATOM& a, const ATOM& b);

private:
    void release();
    void copyPayload(const ATOM& other);
};

inline int ATOM::compareArguments(const ATOM& a, const ATOM& b) {
    unsigned na = a.getArity(), nb = b.getArity();
    if (na != nb)
        return na < nb ? -1 : 1;
    const TERM *x = na ? a.params->data() : nullptr, *y = na ? b.params->data() : nullptr;
    for (unsigned i = 0; i < na; ++i)
        if (int c = TERM::compare(x[i], y[i]))
            return c;
    return 0;
}

// Total order of aggregate atoms of one predicate.
int compareAggregatePayload(const ATOM& a, const ATOM& b);

inline int ATOM::order(const ATOM& a, const ATOM& b) {
    if (a.pred != b.pred)
        return a.pred < b.pred ? -1 : 1;
    if (a.aggr || b.aggr)
        return compareAggregatePayload(a, b);
    return compareArguments(a, b);
}

// The atom comparison: negative (a precedes), 0 (equal), positive; for
// aggregate atoms 0 or 1.
int operator!=(const ATOM& a, const ATOM& b);
inline bool operator==(const ATOM& a, const ATOM& b) { return ATOM::order(a, b) == 0; }
inline bool operator<(const ATOM& a, const ATOM& b) { return ATOM::order(a, b) < 0; }

// The atom hash: the predicate name's hash (h = 5*h + c), then every CONSTANT
// argument adds its index and every INTEGER its value (h = 5*h + x); other
// terms add nothing; aggregate atoms hash as their name alone. Modulo 2^32.
uint32_t atomHash(const ATOM& a);

}  // namespace velmor

namespace std {
template <>
struct hash<velmor::ATOM> {
    size_t operator()(const velmor::ATOM& a) const noexcept { return velmor::atomHash(a); }
};
}  // namespace std

namespace velmor {

class GATOM {
public:
    using H2I = std::unordered_map<ATOM, unsigned>;
    using Entry = H2I::value_type;

    unsigned index;

    static H2I& h2iTable;
    static std::vector<const Entry*>& i2hTable;
    static inline bool frozen = false;

    GATOM() : index(0) {}
    // Interning constructor: the atom must be ground. A new atom while the
    // tables are frozen is the internal error "freeze violation".
    explicit GATOM(const ATOM& atom);
    explicit GATOM(ATOM&& atom);
    // A ground atom by its index (no interning).
    static GATOM fromIndex(unsigned i) {
        GATOM g;
        g.index = i;
        return g;
    }
    // Looks an atom up without interning: (ground atom, true) or (0, false).
    static std::pair<GATOM, bool> find(const ATOM& atom);
    // Number of ground atoms interned so far.
    static unsigned count() { return static_cast<unsigned>(i2hTable.size()); }

    const ATOM& getTheRealOne() const { return i2hTable[index]->first; }
    unsigned getIndex() const { return index; }
    bool isAggregate() const { return getTheRealOne().isAggregate(); }

    bool operator==(const GATOM& o) const { return index == o.index; }
    bool operator!=(const GATOM& o) const { return index != o.index; }
    bool operator<(const GATOM& o) const { return index < o.index; }
    bool operator>(const GATOM& o) const { return index > o.index; }
};

}  // namespace velmor

namespace std {
template <>
struct hash<velmor::GATOM> {
    size_t operator()(const velmor::GATOM& g) const noexcept { return g.index; }
};
}  // namespace std

namespace velmor {

// The tables live in the program state (core/state.h); these accessors
// construct that state on first use, so the references are bound before any
// dynamic initialiser of a file that includes this header runs.
PREDICATE_NAMES& predicateTable();
GATOM::H2I& groundAtomH2I();
std::vector<const GATOM::Entry*>& groundAtomI2H();
inline PREDICATE_NAMES& ATOM::Predicates = predicateTable();
inline GATOM::H2I& GATOM::h2iTable = groundAtomH2I();
inline std::vector<const GATOM::Entry*>& GATOM::i2hTable = groundAtomI2H();

static_assert(sizeof(ATOM) == 16, "ATOM is a predicate index plus one pointer");

}  // namespace velmor
