// Flat occurrence lists and counters of the propagation loop.
//
// How it works: the counters the propagation updates on every atom change
// live in three flat arrays, one entry per ground rule, constraint and weak
// constraint, indexed by the item's position in its ground vector.  The
// occurrences of all atoms stand in one array of such item numbers: the
// block of atom a holds, one after the other, the rules with a in the head,
// then for each sign s (0 positive, 1 negative) the rules, constraints and
// weak constraints whose body holds the literal (a, s) (the parts of weak
// constraints only when the program has some, those of constraints only
// when it has constraints or weak constraints).  Slices and body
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
// The occurrence lists are built by counting: one pass over the ground
// vectors counts each atom's occurrences, the next places them, in the
// order of the ground vectors (a front item goes after the front items of
// its list placed so far, swapping with the first item behind them), so
// each list takes exactly its room and no atom owns a container of its own.
//
// Invariants: built once per run and never changed while the run lasts; the counter arrays have one entry per item
// of the ground vectors the generator was built over, and every change to a
// counter is saved on an undo stack first.
#pragma once

#include <cstdint>
#include <vector>

namespace velmor::generator {

// Counters of one ground rule.  Body counters are indexed by sign.
struct RuleState {
    uint32_t undefHead = 0;
    uint32_t undefBody[2] = {0, 0};  // undefined positive / negative body literals
    uint32_t mbtHead = 0;
    uint32_t mbtPosBody = 0;
    uint32_t trueHeadPosition = 0;  // 1-based, 0 for none
    uint16_t satisfaction = 0;      // SAT_BODY_FALSE | SAT_HEAD_TRUE
    // Which changes of this rule the unfounded-set check must hear of
    // (wellfounded.cpp; 0 without checked components); set once per run.
    uint8_t gusWatch = 0;

    enum : uint16_t { SAT_BODY_FALSE = 1, SAT_HEAD_TRUE = 2 };

    uint32_t undefPosBody() const { return undefBody[0]; }
    uint32_t undefNegBody() const { return undefBody[1]; }
    // Head atoms and body literals neither true nor false (a must-be-true
    // positive body literal counts as decided).
    uint32_t openLiterals() const { return undefHead + undefBody[0] + undefBody[1] - mbtPosBody; }
};

// Counters of one ground constraint or weak constraint.
struct ConjunctionState {
    uint32_t undefBody[2] = {0, 0};  // undefined positive / negative literals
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
        const uint32_t* first;
        const uint32_t* last;
        const uint32_t* begin() const { return first; }
        const uint32_t* end() const { return last; }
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

    // Building by counting (any owner order): startCounting, count once per
    // item, layOut, then place every item in its final order, and
    // finishPlacing.  Items counted but never placed leave no gap.
    void startCounting(size_t owners) {
        items.clear();
        bounds.assign(owners * parts + 1, 0);
    }
    void count(unsigned owner, unsigned part) { ++bounds[size_t(owner) * parts + part + 1]; }
    void layOut() {
        for (size_t k = 1; k < bounds.size(); ++k)
            bounds[k] += bounds[k - 1];
        items.assign(bounds.back(), 0);
        cursor.assign(bounds.begin(), bounds.end() - 1);
        placed = 0;
    }
    void place(unsigned owner, unsigned part, uint32_t item) {
        items[cursor[size_t(owner) * parts + part]++] = item;
        ++placed;
    }
    // Places an item among the first `front` of its list (then one more).
    void placeFront(unsigned owner, unsigned part, uint32_t item, uint32_t& front) {
        size_t k = size_t(owner) * parts + part;
        uint32_t at = cursor[k]++;
        items[at] = items[bounds[k] + front];
        items[bounds[k] + front] = item;
        ++front;
        ++placed;
    }
    void finishPlacing() {
        if (placed != items.size()) {
            // a build that stopped early: close the gaps
            uint32_t to = 0;
            for (size_t k = 0; k + 1 < bounds.size(); ++k) {
                uint32_t from = bounds[k], end = cursor[k];
                bounds[k] = to;
                while (from < end)
                    items[to++] = items[from++];
            }
            bounds.back() = to;
            items.resize(to);
            items.shrink_to_fit();
        }
        std::vector<uint32_t>().swap(cursor);
    }

    Slice of(unsigned owner, unsigned part) const {
        const uint32_t* b = bounds.data() + size_t(owner) * parts + part;
        return Slice{items.data() + b[0], items.data() + b[1]};
    }
    // Every part of one owner from one read of its bounds: part p is
    // [at[p], at[p + 1]).
    struct Parts {
        const uint32_t* items;
        const uint32_t* at;
        Slice operator[](unsigned p) const { return Slice{items + at[p], items + at[p + 1]}; }
    };
    Parts all(unsigned owner) const {
        return Parts{items.data(), bounds.data() + size_t(owner) * parts};
    }

    // The storage itself, for readers of the same layout elsewhere.
    const uint32_t* itemData() const { return items.data(); }
    const uint32_t* boundData() const { return bounds.data(); }
    size_t itemCount() const { return items.size(); }
    unsigned partsPerOwner() const { return parts; }
    size_t owners() const { return bounds.empty() ? 0 : (bounds.size() - 1) / parts; }

protected:
    // Before building: the number of parts per owner.
    void setPartsPerOwner(unsigned partsPerOwner) { parts = partsPerOwner; }

private:
    unsigned parts;
    std::vector<uint32_t> bounds;  // `parts` per owner, plus the end
    std::vector<uint32_t> items;
    // While placing: the next free position of every part.
    std::vector<uint32_t> cursor;
    size_t placed = 0;
};

// Item numbers of every atom's occurrences.
class FlatOccurrences : public FlatLists {
public:
    // The parts of one atom, in storage order.
    enum Kind : unsigned {
        kHead = 0,
        kBodyRules = 1,        // + sign
        kConstraints = 3,      // + sign
        kWeakConstraints = 5,  // + sign
        kKinds = 7
    };

    FlatOccurrences() : FlatLists(kKinds) {}
    // Before building: without weak constraints an atom has no parts for
    // them (kWeakConstraints parts per atom), and without constraints
    // either none for those (kConstraints parts).
    void keepParts(bool constraints, bool weakConstraints) {
        setPartsPerOwner(weakConstraints ? kKinds : constraints ? kWeakConstraints : kConstraints);
    }
    Slice head(unsigned atom) const { return of(atom, kHead); }
    Slice bodyRules(unsigned atom, unsigned sign) const { return of(atom, kBodyRules + sign); }
    Slice constraints(unsigned atom, unsigned sign) const {
        if (partsPerOwner() == kConstraints)
            return Slice{nullptr, nullptr};
        return of(atom, kConstraints + sign);
    }
    Slice weakConstraints(unsigned atom, unsigned sign) const {
        if (partsPerOwner() != kKinds)
            return Slice{nullptr, nullptr};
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

}  // namespace velmor::generator
