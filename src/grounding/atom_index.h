// Exact membership over the true atoms of I, beside their ordered sets.
//
// How it works: one open-addressing table per predicate (linear probing,
// power-of-two size, at most three entries per four slots), one word per
// slot. While every atom of the predicate has at most two arguments, each a
// constant or an integer of an index below 2^31, the word is the atom itself
// packed (kind bit and index + 1 per argument), so a probe decides without
// touching any atom. A predicate that meets another atom switches for good
// to pointers to the atoms in the set nodes, with the top 16 bits of the
// atom's hash above the pointer's 48 bits, so a probe compares only atoms
// whose tag matches (should an atom ever live above 2^48, that table drops
// the tags and compares every atom met).
//
// Invariants: the table of a predicate holds exactly the atoms recorded for
// it (those of the mirrored set); those atoms never move or leave their
// storage while the index is in use (set nodes and the arena of TrueAtoms
// are stable; atoms are only added).
#pragma once

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <vector>

#include "core/atom.h"
#include "core/atomset.h"
#include "grounding/atom_filter.h"

class AtomIndex {
public:
    void clear() { tables.clear(); }

    // Makes room for `extra` more atoms of `pred`, so a large batch grows the
    // table once.
    void reserve(unsigned pred, size_t extra) {
        Table &t = tableFor(pred);
        size_t want = t.slots.empty() ? 64 : t.slots.size();
        while ((t.count + extra) * 4 > want * 3) want *= 2;
        if (want != t.slots.size()) t.rebuild(want);
    }

    bool contains(const ATOM &a, uint64_t hash) const {
        if (a.pred >= tables.size()) return false;
        const Table &t = tables[a.pred];
        if (t.slots.empty()) return false;
        if (t.mode == PACKED) {
            uint64_t key;
            return pack(a, key) && t.find(key);
        }
        return t.findAtom(a, hash);
    }

    // Records an atom just inserted into `set` (the VATOMSET mirrored).
    void add(const ATOM &a, uint64_t hash, const VATOMSET &set) { add(a, hash, set.getSet(a.pred)); }
    // Records an atom of a predicate whose indexed atoms, `a` included, are
    // `atoms` (atoms or pointers to them; read only when the table switches
    // to pointers).
    template <class ATOMS>
    void add(const ATOM &a, uint64_t hash, const ATOMS &atoms) {
        Table &t = tableFor(a.pred);
        if (t.mode == PACKED) {
            uint64_t key;
            if (pack(a, key)) {
                t.insert(key, mix(key));
                return;
            }
            t.toPointers(atoms);
            return;
        }
        t.insertAtom(a, hash);
    }

private:
    enum Mode : unsigned char { PACKED, TAGGED, POINTERS };
    static constexpr uint64_t kTagMask = 0xFFFF000000000000ull;
    static_assert(sizeof(uintptr_t) == sizeof(uint64_t), "one pointer per word");

    // Never 0 (the free slot): arity 0 is 1, one argument fills the high
    // half only, two arguments both halves with a non-zero low half.
    static bool pack(const ATOM &a, uint64_t &key) {
        if (a.isAggregate()) return false;
        const std::vector<TERM> *ps = a.getParams();
        const size_t n = ps ? ps->size() : 0;
        if (n == 0) {
            key = 1;
            return true;
        }
        if (n > 2) return false;
        uint64_t half[2] = {0, 0};
        for (size_t i = 0; i < n; ++i) {
            const TERM &t = (*ps)[i];
            if ((t.type != TERM::CONSTANT && t.type != TERM::INTEGER) || t.index >= 0x7FFFFFFFu) return false;
            half[i] = (uint64_t(t.index) + 1) | (t.type == TERM::INTEGER ? 0x80000000ull : 0);
        }
        key = (half[0] << 32) | half[1];
        return true;
    }
    static uint64_t mix(uint64_t k) {
        k ^= k >> 33;
        k *= 0xFF51AFD7ED558CCDull;
        k ^= k >> 33;
        k *= 0xC4CEB9FE1A85EC53ull;
        k ^= k >> 33;
        return k;
    }

    struct Table {
        std::vector<uint64_t> slots;
        size_t count = 0;
        Mode mode = PACKED;

        const ATOM *atomOf(uint64_t e) const {
            return reinterpret_cast<const ATOM *>(static_cast<uintptr_t>(mode == TAGGED ? e & ~kTagMask : e));
        }
        uint64_t hashOfEntry(uint64_t e) const { return mode == PACKED ? mix(e) : AtomFilter::hashOf(*atomOf(e)); }

        bool find(uint64_t key) const {
            const size_t mask = slots.size() - 1;
            for (size_t s = mix(key) & mask;; s = (s + 1) & mask) {
                const uint64_t e = slots[s];
                if (e == key) return true;
                if (e == 0) return false;
            }
        }
        bool findAtom(const ATOM &a, uint64_t hash) const {
            const size_t mask = slots.size() - 1;
            const uint64_t tag = hash & kTagMask;
            for (size_t s = hash & mask;; s = (s + 1) & mask) {
                const uint64_t e = slots[s];
                if (e == 0) return false;
                if ((mode != TAGGED || (e & kTagMask) == tag) && *atomOf(e) == a) return true;
            }
        }
        void insert(uint64_t entry, uint64_t hash) {
            if ((count + 1) * 4 > slots.size() * 3) rebuild(slots.empty() ? 64 : slots.size() * 2);
            place(entry, hash);
            ++count;
        }
        void insertAtom(const ATOM &a, uint64_t hash) {
            const uint64_t p = reinterpret_cast<uintptr_t>(&a);
            if (mode == TAGGED && (p & kTagMask) != 0) {
                for (uint64_t &e : slots)
                    if (e != 0) e &= ~kTagMask;
                mode = POINTERS;
            }
            insert(mode == TAGGED ? p | (hash & kTagMask) : p, hash);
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
                if (e != 0) place(e, hashOfEntry(e));
        }
        static const ATOM &deref(const ATOM &x) { return x; }
        static const ATOM &deref(const ATOM *x) { return *x; }
        // Re-fills the table with pointers to every atom of `atoms`.
        template <class ATOMS>
        void toPointers(const ATOMS &atoms) {
            size_t size = 64;
            while (size_t(std::distance(atoms.begin(), atoms.end())) * 4 > size * 3) size *= 2;
            slots.assign(size, 0);
            count = 0;
            mode = TAGGED;
            for (const auto &x : atoms) insertAtom(deref(x), AtomFilter::hashOf(deref(x)));
        }
    };

    Table &tableFor(unsigned pred) {
        if (pred >= tables.size()) tables.resize(std::max<size_t>(pred + 1, ATOM::Predicates.size()));
        return tables[pred];
    }

    std::vector<Table> tables;   // by predicate
};
