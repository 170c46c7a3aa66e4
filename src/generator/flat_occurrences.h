// Flat occurrence lists and counters of the propagation loop.
//
// How it works: the counters the propagation updates on every atom change
// live in three flat arrays, one entry per ground rule, constraint and weak
// constraint, indexed by the item's position in its ground vector.  The
// occurrences of all atoms stand in one array of such item numbers: the
// block of atom a holds, one after the other, the rules with a in the head,
// then for each sign s (0 positive, 1 negative) the rules, constraints and
// weak constraints whose body holds the literal (a, s).  Slices and body
// counters are chosen by the sign, so one handler serves an atom becoming
// false (its positive literal fails, its negative one holds) and true (the
// mirror).
// The propagation reaches a counter in two loads from contiguous memory:
// the slice bounds of the atom, then the item's counter, instead of a
// pointer into a large rule object.
//
// The atoms of rules and constraints stand in the same kind of array, so
// deriving a value from an item reads no rule object either.
//
// Invariants: built once per run, after the pointer lists it mirrors (same
// items, same order, so the propagation visits them as before) and never
// changed while the run lasts; the counter arrays have one entry per item
// of the ground vectors the generator was built over, and every change to a
// counter is saved on an undo stack first.
#ifndef VELMOR_GENERATOR_FLAT_OCCURRENCES_H
#define VELMOR_GENERATOR_FLAT_OCCURRENCES_H

#include <cstdint>
#include <vector>

// Counters of one ground rule.  Body counters are indexed by sign.
struct RuleState {
    uint32_t undefHead = 0;
    uint32_t undefBody[2] = {0, 0}; // undefined positive / negative body literals
    uint32_t mbtHead = 0;
    uint32_t mbtPosBody = 0;
    uint32_t trueHeadPosition = 0;  // 1-based, 0 for none
    uint16_t satisfaction = 0;      // SAT_BODY_FALSE | SAT_HEAD_TRUE

    enum : uint16_t { SAT_BODY_FALSE = 1, SAT_HEAD_TRUE = 2 };

    uint32_t undefPosBody() const { return undefBody[0]; }
    uint32_t undefNegBody() const { return undefBody[1]; }
    // Head atoms and body literals neither true nor false (a must-be-true
    // positive body literal counts as decided).
    uint32_t openLiterals() const {
        return undefHead + undefBody[0] + undefBody[1] - mbtPosBody;
    }
};

// Counters of one ground constraint or weak constraint.
struct ConjunctionState {
    uint32_t undefBody[2] = {0, 0}; // undefined positive / negative literals
    uint16_t satisfied = 0;

    uint32_t undefPosBody() const { return undefBody[0]; }
    uint32_t undefNegBody() const { return undefBody[1]; }
    uint32_t open() const { return undefBody[0] + undefBody[1]; }
};

// Numbers in one array, cut into a fixed number of parts per owner: part p
// of owner i is one slice.  Owners and parts are added in order.
class FlatLists {
public:
    struct Slice {
        uint32_t const* first;
        uint32_t const* last;
        uint32_t const* begin() const { return first; }
        uint32_t const* end() const { return last; }
        bool empty() const { return first == last; }
        uint32_t operator[](size_t i) const { return first[i]; }
    };

    explicit FlatLists(unsigned partsPerOwner) : parts(partsPerOwner) {}

    void clear() {
        bounds.clear();
        items.clear();
    }
    // Building: add the numbers of the next part, then close it.
    void add(uint32_t item) { items.push_back(item); }
    void closePart() {
        if (bounds.empty())
            bounds.push_back(0);
        bounds.push_back(uint32_t(items.size()));
    }

    Slice of(unsigned owner, unsigned part) const {
        uint32_t const* b = bounds.data() + size_t(owner) * parts + part;
        return Slice{items.data() + b[0], items.data() + b[1]};
    }
    // Every part of one owner from one read of its bounds: part p is
    // [at[p], at[p + 1]).
    struct Parts {
        uint32_t const* items;
        uint32_t const* at;
        Slice operator[](unsigned p) const { return Slice{items + at[p], items + at[p + 1]}; }
    };
    Parts all(unsigned owner) const {
        return Parts{items.data(), bounds.data() + size_t(owner) * parts};
    }

private:
    unsigned parts;
    std::vector<uint32_t> bounds; // `parts` per owner, plus the end
    std::vector<uint32_t> items;
};

// Item numbers of every atom's occurrences.
class FlatOccurrences : public FlatLists {
public:
    // The parts of one atom, in storage order.
    enum Kind : unsigned {
        kHead = 0,
        kBodyRules = 1,       // + sign
        kConstraints = 3,     // + sign
        kWeakConstraints = 5, // + sign
        kKinds = 7
    };

    FlatOccurrences() : FlatLists(kKinds) {}
    Slice head(unsigned atom) const { return of(atom, kHead); }
    Slice bodyRules(unsigned atom, unsigned sign) const { return of(atom, kBodyRules + sign); }
    Slice constraints(unsigned atom, unsigned sign) const {
        return of(atom, kConstraints + sign);
    }
    Slice weakConstraints(unsigned atom, unsigned sign) const {
        return of(atom, kWeakConstraints + sign);
    }
};

// The atoms of every rule (head, positive body, negative body) or every
// constraint (positive, negative literals), in the item's own order.
class FlatAtoms : public FlatLists {
public:
    enum : unsigned { kHead = 0 };
    // Rules have a head part before the body parts; constraints do not.
    explicit FlatAtoms(bool withHead) : FlatLists(withHead ? 3 : 2), bodyPart(withHead ? 1 : 0) {}
    Slice head(unsigned item) const { return of(item, kHead); }
    Slice body(unsigned item, unsigned sign) const { return of(item, bodyPart + sign); }

private:
    unsigned bodyPart;
};

#endif
