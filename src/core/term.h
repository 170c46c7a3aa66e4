// Terms: the values the engine manipulates.
//
// How it works: a TERM is two 32-bit words, a kind and an index. Texts never
// live in terms: a symbolic constant is the index of "s<text>" in the global
// constants table TERM::Constants, an integer the index of "i<decimal>", a
// variable its number within its rule. Integer values are cached per
// constant index, so comparing two integers reads no text.
//
// Two orders. The interning order (compare(), operator<, the containers):
// kinds first (variables < symbols < integers < null < list placeholders),
// then integers by value and the other kinds by index (symbols therefore by
// first appearance); it reads no text. The language's order
// (compareInLanguage), which the comparison built-ins decide by: kinds
// first as well (every symbol below every integer), but symbols by their
// texts.
// Both are three-way and never subtract, so far-apart values cannot
// overflow.
//
// Invariants: the default term is NULLTERM with index 0 (an unbound slot of a
// substitution, an absent guard). Two integer terms with equal values have
// equal indexes.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

#include "core/names.h"

namespace velmor {

class TERM {
public:
    enum TYPE : uint32_t { VARIABLE = 0, CONSTANT = 1, INTEGER = 2, NULLTERM = 3, XVARIABLE = 4 };

    TYPE type;
    unsigned index;

    // The global constants table (first index 0). Bound to the program
    // state's table before any dynamic initialisation that includes this
    // header can use it.
    static CONSTANT_NAMES& Constants;

    constexpr TERM() : type(NULLTERM), index(0) {}
    // A symbolic constant; interns "s" followed by the text.
    explicit TERM(const char* text);
    // An integer; interns "i" followed by the decimal value. The second
    // argument is accepted and ignored.
    TERM(int value, int);

    // A term of a given kind and index (variables, placeholders, or a
    // constant whose index is already known).
    static constexpr TERM make(TYPE t, unsigned idx) {
        TERM r;
        r.type = t;
        r.index = idx;
        return r;
    }
    static constexpr TERM variable(unsigned n) { return make(VARIABLE, n); }

    // The decimal value of the stored text after its prefix (meaningful for
    // INTEGER terms; other constants read as their leading digits, or 0).
    int getInt() const { return index < IntValues.size() ? IntValues[index] : getIntSlow(); }
    // The constant's text without its one-character prefix (CONSTANT and
    // INTEGER terms only).
    const char* getText() const;

    bool isVariable() const { return type == VARIABLE; }
    bool isConstant() const { return type == CONSTANT; }
    bool isInt() const { return type == INTEGER; }
    bool isNull() const { return type == NULLTERM; }
    bool isXVariable() const { return type == XVARIABLE; }
    // Constant or integer: a value that needs no substitution.
    bool isGround() const { return type == CONSTANT || type == INTEGER; }

    int getIntSlow() const;

    // Three-way comparison: negative, zero or positive.
    static inline int compare(const TERM& a, const TERM& b);

    // Integer value of every constant by index, filled on demand.
    static std::vector<int>& IntValues;

    bool operator==(const TERM& o) const {
        return type == o.type && (index == o.index || type == NULLTERM || type > XVARIABLE);
    }
    bool operator!=(const TERM& o) const { return !(*this == o); }
    // The interning order (symbols by index), not the language's order of
    // the comparison built-ins: see compareInLanguage.
    bool operator<(const TERM& o) const { return compare(*this, o) < 0; }
    bool operator>(const TERM& o) const { return compare(*this, o) > 0; }
    bool operator<=(const TERM& o) const { return compare(*this, o) <= 0; }
    bool operator>=(const TERM& o) const { return compare(*this, o) >= 0; }
};

static_assert(sizeof(TERM) == 8, "TERM is two 32-bit words");

inline int TERM::compare(const TERM& a, const TERM& b) {
    if (a.type != b.type)
        return a.type < b.type ? -1 : 1;
    if (a.index == b.index)
        return 0;
    if (a.type == INTEGER) {
        int x = a.getInt(), y = b.getInt();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    if (a.type == NULLTERM || a.type > XVARIABLE)
        return 0;
    return a.index < b.index ? -1 : 1;
}

// Constants interned while one lives are forgotten when it ends (the table
// and the integer caches), as if they had never been interned: for values
// made only to be looked at and dropped, such as a row of a database answer
// printed as it is fetched, so that the table does not grow with them.
// Invariant: no term made during its life outlives it.
class TransientConstants {
public:
    TransientConstants() : mark(TERM::Constants.next) {}
    ~TransientConstants() {
        if (TERM::Constants.next > mark)
            forget();
    }
    TransientConstants(const TransientConstants&) = delete;
    TransientConstants& operator=(const TransientConstants&) = delete;

private:
    unsigned mark;
    void forget();
};

// Three-way comparison of term vectors: lexicographic, then by length.
int compareTerms(const std::vector<TERM>& a, const std::vector<TERM>& b);

// Three-way comparison in the language's order, the one of the comparison
// built-ins (<, <=, >, >=): kinds as in compare(), symbols by their texts
// (byte order), integers by value. The database engine's SQL renders the
// same order (SqlStatementGenerator::orderTest).
inline int compareInLanguage(const TERM& a, const TERM& b) {
    if (a.type != b.type)
        return a.type < b.type ? -1 : 1;
    switch (a.type) {
        case TERM::CONSTANT: {
            const int r = std::strcmp(a.getText(), b.getText());
            return r < 0 ? -1 : (r > 0 ? 1 : 0);
        }
        case TERM::INTEGER: {
            const int x = a.getInt(), y = b.getInt();
            return x < y ? -1 : (x > y ? 1 : 0);
        }
        case TERM::NULLTERM:
            return 0;
        default:
            return a.index < b.index ? -1 : (a.index > b.index ? 1 : 0);
    }
}

}  // namespace velmor

namespace std {
template <>
struct hash<velmor::TERM> {
    size_t operator()(const velmor::TERM& t) const noexcept {
        return (static_cast<size_t>(t.type) << 32) ^ t.index;
    }
};
}  // namespace std

namespace velmor {

// The ten built-in predicates; the value is the predicate index (the driver
// registers them first, in this order, with kind PRED_BUILTIN).
enum BUILTIN : unsigned {
    BUILTIN_EQUAL = 0,             // ==
    BUILTIN_UNEQUAL = 1,           // !=
    BUILTIN_LESS = 2,              // <
    BUILTIN_GREATER = 3,           // >
    BUILTIN_LESS_OR_EQUAL = 4,     // <=
    BUILTIN_GREATER_OR_EQUAL = 5,  // >=
    BUILTIN_INT = 6,               // #int
    BUILTIN_SUCC = 7,              // #succ
    BUILTIN_ADDITION = 8,          // +
    BUILTIN_MULTIPLICATION = 9,    // *
    BUILTIN_COUNT = 10
};

// ==, !=, <, >, <=, >=: the first six built-in indices.
constexpr bool isComparisonBuiltin(unsigned pred) { return pred <= BUILTIN_GREATER_OR_EQUAL; }

extern const char* const builtin_name[BUILTIN_COUNT];
extern const unsigned builtin_arity[BUILTIN_COUNT];

// Registers the ten built-ins in ATOM::Predicates (kind 3, indices 0..9).
// Called by the driver before anything else is interned.
void registerBuiltins();

// The constants table lives in the program state (core/state.h); this
// accessor constructs that state on first use.
CONSTANT_NAMES& constantsTable();
std::vector<int>& constantIntValues();
inline CONSTANT_NAMES& TERM::Constants = constantsTable();
inline std::vector<int>& TERM::IntValues = constantIntValues();

}  // namespace velmor
