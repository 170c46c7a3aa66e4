// Exact membership over the true atoms of I, beside their ordered sets.
//
// How it works: an open-addressing table (linear probing, power-of-two size,
// at most three entries per four slots) of pointers to the atoms held in the
// set nodes. Each slot is one word: the pointer in the low 48 bits and the
// top 16 bits of the atom's hash above it, so a probe rejects nearly every
// other atom without touching it; only an equal tag leads to a comparison.
// Should an atom ever live above 2^48, the table drops the tags for good and
// compares every atom met on the probe.
//
// Invariants: every atom of the mirrored sets has exactly one slot, and the
// atoms never move or leave their sets while the table is in use (set nodes
// are stable; atoms are only added).
#pragma once

#include <cstdint>
#include <vector>

#include "core/atom.h"
#include "grounding/atom_filter.h"

class AtomIndex {
public:
    void clear() {
        slots.clear();
        count = 0;
    }
    size_t size() const { return count; }

    // Makes room for `extra` more atoms, so a large batch grows the table once.
    void reserve(size_t extra) {
        size_t want = slots.empty() ? 1024 : slots.size();
        while ((count + extra) * 4 > want * 3) want *= 2;
        if (want != slots.size()) rebuild(want);
    }

    bool contains(const ATOM &a, uint64_t hash) const {
        if (slots.empty()) return false;
        const size_t mask = slots.size() - 1;
        const uint64_t tag = hash & kTagMask;
        for (size_t s = hash & mask;; s = (s + 1) & mask) {
            const uint64_t e = slots[s];
            if (e == 0) return false;
            if ((!tagged || (e & kTagMask) == tag) && *atomOf(e) == a) return true;
        }
    }

    // Records an atom that sits in a mirrored set and has no slot yet.
    void add(const ATOM &a, uint64_t hash) {
        if ((count + 1) * 4 > slots.size() * 3) rebuild(slots.empty() ? 1024 : slots.size() * 2);
        uint64_t p = reinterpret_cast<uintptr_t>(&a);
        if (tagged && (p & kTagMask) != 0) untag();
        place(tagged ? p | (hash & kTagMask) : p, hash);
        ++count;
    }

private:
    static constexpr uint64_t kTagMask = 0xFFFF000000000000ull;
    static_assert(sizeof(uintptr_t) == sizeof(uint64_t), "one pointer per word");

    const ATOM *atomOf(uint64_t e) const {
        return reinterpret_cast<const ATOM *>(static_cast<uintptr_t>(tagged ? e & ~kTagMask : e));
    }
    void place(uint64_t entry, uint64_t hash) {
        const size_t mask = slots.size() - 1;
        size_t s = hash & mask;
        while (slots[s] != 0) s = (s + 1) & mask;
        slots[s] = entry;
    }
    void rebuild(size_t size) {
        std::vector<uint64_t> old(size, 0);
        old.swap(slots);
        for (uint64_t e : old)
            if (e != 0) place(e, AtomFilter::hashOf(*atomOf(e)));
    }
    void untag() {
        for (uint64_t &e : slots)
            if (e != 0) e &= ~kTagMask;
        tagged = false;
    }

    std::vector<uint64_t> slots;
    size_t count = 0;
    bool tagged = true;
};
