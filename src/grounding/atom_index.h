// Exact membership over the true atoms of I, beside their ordered sets.
//
// How it works: one table per predicate. While every atom of the predicate
// has at most two arguments, each a constant or an integer of an index below
// 2^31, an atom packs into one word (kind bit and index + 1 per argument, one
// 32-bit half each), so a probe decides without touching any atom. Packed
// keys live in one of two forms:
// - dense: a bitmap over a window of the two halves' values, one bit per
//   possible key, used while the window is small next to the number of atoms
//   (at most kDenseBitsPerKey bits an atom, so it never takes more memory
//   than the hash form); a probe is one bit test, and the bitmap of a
//   predicate over a few thousand constants stays in the cache. A key outside
//   the window widens it (with some slack, so a growing range is rebuilt a
//   logarithmic number of times), or, once the window would be too sparse,
//   turns the table into the hash form;
// - hashed: open addressing (linear probing, power-of-two size, at most
//   three entries per four slots), one key per slot; when the hash form grows
//   and the keys' window has become dense enough, it turns into a bitmap.
// A predicate that meets an atom that does not pack switches for good to
// pointers to the atoms in their storage, with the top 16 bits of the atom's
// hash above the pointer's 48 bits, so a probe compares only atoms whose tag
// matches (should an atom ever live above 2^48, that table drops the tags and
// compares every atom met).
//
// Invariants: the table of a predicate holds exactly the atoms recorded for
// it (those of the mirrored set); those atoms never move or leave their
// storage while the index is in use (set nodes and the arena of TrueAtoms
// are stable; atoms are only added). In packed form, lo/hi bound the halves
// of every key held, and in dense form every key lies in the window.
#pragma once

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <vector>

#include "core/atom.h"
#include "core/atomset.h"
#include "grounding/atom_hash.h"

namespace velmor::grounding {

class AtomIndex {
public:
    void clear() { tables.clear(); }

    // Makes room for `extra` more atoms of `pred`, so a large batch grows the
    // table once.
    void reserve(unsigned pred, size_t extra) {
        Table& t = tableFor(pred);
        if (t.mode == PACKED && (t.dense || t.toDense(t.count + extra)))
            return;
        size_t want = t.slots.empty() ? 64 : t.slots.size();
        while ((t.count + extra) * 4 > want * 3)
            want *= 2;
        if (want != t.slots.size())
            t.rebuild(want);
    }

    bool contains(const ATOM& a, uint64_t hash) const {
        if (a.pred >= tables.size())
            return false;
        const Table& t = tables[a.pred];
        if (t.count == 0)
            return false;
        if (t.mode == PACKED) {
            uint64_t key;
            return pack(a, key) && (t.dense ? t.findDense(key) : t.find(key));
        }
        return t.findAtom(a, hash);
    }

    // The predicate's keys are in the bitmap form (for the tests).
    bool dense(unsigned pred) const {
        return pred < tables.size() && tables[pred].mode == PACKED && tables[pred].dense &&
               tables[pred].count > 0;
    }

    // Records the atoms [from, end) of `atoms` (all of `pred`) at once when
    // the predicate's keys are packed and every one of them packs: the form
    // is chosen once for the whole batch. False (nothing recorded) otherwise.
    template <class ATOMS>
    bool addPacked(unsigned pred, const ATOMS& atoms, size_t from) {
        Table& t = tableFor(pred);
        if (t.mode != PACKED)
            return false;
        batch.clear();
        for (size_t i = from; i < atoms.size(); ++i) {
            uint64_t key;
            if (!pack(atoms[i], key))
                return false;
            batch.push_back(key);
        }
        t.insertKeys(batch);
        return true;
    }

    // Records an atom just inserted into `set` (the VATOMSET mirrored).
    void add(const ATOM& a, uint64_t hash, const VATOMSET& set) {
        add(a, hash, set.getSet(a.pred));
    }
    // Records an atom of a predicate whose indexed atoms, `a` included, are
    // `atoms` (atoms or pointers to them; read only when the table switches
    // to pointers).
    template <class ATOMS>
    void add(const ATOM& a, uint64_t hash, const ATOMS& atoms) {
        Table& t = tableFor(a.pred);
        if (t.mode == PACKED) {
            uint64_t key;
            if (pack(a, key)) {
                t.insertKey(key);
                return;
            }
            t.toPointers(atoms);
            return;
        }
        t.insertAtom(a, hash);
    }

private:
    enum Mode : unsigned char { PACKED, TAGGED, POINTERS };
    // The most bits a dense table spends per key held (a hashed key takes
    // 85 to 171 bits), and the bitmap any table may have.
    static constexpr uint64_t kDenseBitsPerKey = 64;
    static constexpr uint64_t kDenseMinBits = 4096;
    static constexpr uint64_t kTagMask = 0xFFFF000000000000ull;
    static_assert(sizeof(uintptr_t) == sizeof(uint64_t), "one pointer per word");

    // Never 0 (the free slot): arity 0 is 1, one argument fills the high
    // half only, two arguments both halves with a non-zero low half.
    static bool pack(const ATOM& a, uint64_t& key) {
        if (a.isAggregate())
            return false;
        const std::vector<TERM>* ps = a.getParams();
        const size_t n = ps ? ps->size() : 0;
        if (n == 0) {
            key = 1;
            return true;
        }
        if (n > 2)
            return false;
        uint64_t half[2] = {0, 0};
        for (size_t i = 0; i < n; ++i) {
            const TERM& t = (*ps)[i];
            if ((t.type != TERM::CONSTANT && t.type != TERM::INTEGER) || t.index >= 0x7FFFFFFFu)
                return false;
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
        bool dense = true;  // PACKED: the keys are in `bits`, not in `slots`
        // PACKED: bounds of each half over the keys held; dense: the window
        uint32_t lo[2] = {~0u, ~0u}, hi[2] = {0, 0};
        uint32_t base[2] = {0, 0}, span[2] = {0, 0};
        std::vector<uint64_t> bits;

        const ATOM* atomOf(uint64_t e) const {
            return reinterpret_cast<const ATOM*>(
                static_cast<uintptr_t>(mode == TAGGED ? e & ~kTagMask : e));
        }
        uint64_t hashOfEntry(uint64_t e) const {
            return mode == PACKED ? mix(e) : AtomHash(*atomOf(e));
        }

        static uint32_t half(uint64_t key, int i) {
            return i == 0 ? uint32_t(key >> 32) : uint32_t(key);
        }
        // The bit of a key, or false when the key is outside the window.
        bool bitOf(uint64_t key, uint64_t& bit) const {
            const uint32_t d0 = half(key, 0) - base[0], d1 = half(key, 1) - base[1];
            if (d0 >= span[0] || d1 >= span[1])
                return false;
            bit = uint64_t(d0) * span[1] + d1;
            return true;
        }
        bool findDense(uint64_t key) const {
            uint64_t b = 0;
            return bitOf(key, b) && ((bits[b >> 6] >> (b & 63)) & 1u);
        }
        void setBit(uint64_t b) { bits[b >> 6] |= uint64_t(1) << (b & 63); }
        // Calls f(key) for every key of the bitmap.
        template <class F>
        void forEachDenseKey(F&& f) const {
            for (size_t w = 0; w < bits.size(); ++w)
                for (uint64_t m = bits[w]; m != 0; m &= m - 1) {
                    const uint64_t b = uint64_t(w) * 64 + uint64_t(__builtin_ctzll(m));
                    f((uint64_t(base[0] + uint32_t(b / span[1])) << 32) |
                      (base[1] + uint32_t(b % span[1])));
                }
        }
        // A window over lo/hi with room to grow (more above: new constants
        // get higher indexes); false when its bitmap would exceed the bits
        // allowed for `keys` keys.
        bool window(size_t keys, uint32_t (&b)[2], uint32_t (&n)[2]) const {
            const uint64_t limit = std::max<uint64_t>(kDenseMinBits, kDenseBitsPerKey * keys);
            for (int i = 0; i < 2; ++i) {
                // a half that never varied (the second of a one-argument
                // atom) gets no slack
                const uint64_t range = uint64_t(hi[i]) - lo[i] + 1;
                const uint64_t first = lo[i] - std::min<uint64_t>(lo[i], range / 8);
                const uint64_t above = range > 1 ? range / 4 + 8 : 0;
                const uint64_t end =
                    std::min<uint64_t>(uint64_t(hi[i]) + 1 + above, uint64_t(1) << 32);
                if (end - first > limit || end - first >= uint64_t(1) << 32)
                    return false;
                b[i] = uint32_t(first);
                n[i] = uint32_t(end - first);
            }
            return uint64_t(n[0]) * n[1] <= limit;
        }
        std::vector<uint64_t> keys() const {
            std::vector<uint64_t> out;
            out.reserve(count);
            if (dense)
                forEachDenseKey([&](uint64_t k) { out.push_back(k); });
            else
                for (uint64_t e : slots)
                    if (e != 0)
                        out.push_back(e);
            return out;
        }
        // Lays the keys out in the bitmap of a new window; false (nothing
        // changed) when that window would be too sparse for `expected` keys.
        bool makeDense(size_t expected) {
            uint32_t b[2], n[2];
            if (!window(expected, b, n))
                return false;
            const std::vector<uint64_t> held = keys();
            bits.assign(size_t((uint64_t(n[0]) * n[1] + 63) / 64), 0);
            base[0] = b[0], base[1] = b[1], span[0] = n[0], span[1] = n[1];
            slots = std::vector<uint64_t>();
            dense = true;
            for (uint64_t k : held) {
                uint64_t bit = 0;
                bitOf(k, bit);
                setBit(bit);
            }
            return true;
        }
        void makeHashed() {
            const std::vector<uint64_t> held = keys();
            bits = std::vector<uint64_t>();
            dense = false;
            size_t size = 64;
            while ((held.size() + 1) * 4 > size * 3)
                size *= 2;
            slots.assign(size, 0);
            for (uint64_t k : held)
                place(k, mix(k));
        }
        void insertKey(uint64_t key) {
            for (int i = 0; i < 2; ++i) {
                lo[i] = std::min(lo[i], half(key, i));
                hi[i] = std::max(hi[i], half(key, i));
            }
            if (dense) {
                uint64_t b = 0;
                if (!bitOf(key, b) && !(makeDense(count + 1) && bitOf(key, b))) {
                    makeHashed();
                    insert(key, mix(key));
                    return;
                }
                setBit(b);
                ++count;
                return;
            }
            insert(key, mix(key));
        }
        // A batch of new keys: the bounds take all of them first, so a dense
        // table is laid out at most once for the batch.
        void insertKeys(const std::vector<uint64_t>& keys) {
            for (uint64_t key : keys)
                for (int i = 0; i < 2; ++i) {
                    lo[i] = std::min(lo[i], half(key, i));
                    hi[i] = std::max(hi[i], half(key, i));
                }
            const size_t after = count + keys.size();
            if (dense) {
                bool inside = true;
                for (int i = 0; i < 2; ++i)
                    inside = inside && lo[i] >= base[i] && hi[i] - base[i] < span[i];
                if (inside || makeDense(after)) {
                    for (uint64_t key : keys) {
                        uint64_t b = 0;
                        bitOf(key, b);
                        setBit(b);
                    }
                    count = after;
                    return;
                }
                makeHashed();
            }
            if (after * 4 > slots.size() * 3) {
                if (toDense(after)) {
                    insertKeys(keys);
                    return;
                }
                size_t size = slots.empty() ? 64 : slots.size();
                while (after * 4 > size * 3)
                    size *= 2;
                rebuild(size);
            }
            for (uint64_t key : keys)
                place(key, mix(key));
            count = after;
        }
        // Turns the hash form into a bitmap when the keys' window is dense
        // enough for `expected` keys.
        bool toDense(size_t expected) { return count != 0 && makeDense(expected); }

        bool find(uint64_t key) const {
            const size_t mask = slots.size() - 1;
            for (size_t s = mix(key) & mask;; s = (s + 1) & mask) {
                const uint64_t e = slots[s];
                if (e == key)
                    return true;
                if (e == 0)
                    return false;
            }
        }
        bool findAtom(const ATOM& a, uint64_t hash) const {
            const size_t mask = slots.size() - 1;
            const uint64_t tag = hash & kTagMask;
            for (size_t s = hash & mask;; s = (s + 1) & mask) {
                const uint64_t e = slots[s];
                if (e == 0)
                    return false;
                if ((mode != TAGGED || (e & kTagMask) == tag) && *atomOf(e) == a)
                    return true;
            }
        }
        void insert(uint64_t entry, uint64_t hash) {
            if ((count + 1) * 4 > slots.size() * 3) {
                if (mode == PACKED && toDense(count + 1)) {
                    uint64_t b = 0;
                    bitOf(entry, b);
                    setBit(b);
                    ++count;
                    return;
                }
                rebuild(slots.empty() ? 64 : slots.size() * 2);
            }
            place(entry, hash);
            ++count;
        }
        void insertAtom(const ATOM& a, uint64_t hash) {
            const uint64_t p = reinterpret_cast<uintptr_t>(&a);
            if (mode == TAGGED && (p & kTagMask) != 0) {
                for (uint64_t& e : slots)
                    if (e != 0)
                        e &= ~kTagMask;
                mode = POINTERS;
            }
            insert(mode == TAGGED ? p | (hash & kTagMask) : p, hash);
        }
        void place(uint64_t entry, uint64_t hash) {
            const size_t mask = slots.size() - 1;
            size_t s = hash & mask;
            while (slots[s] != 0)
                s = (s + 1) & mask;
            slots[s] = entry;
        }
        void rebuild(size_t size) {
            std::vector<uint64_t> old(size, 0);
            old.swap(slots);
            for (uint64_t e : old)
                if (e != 0)
                    place(e, hashOfEntry(e));
        }
        static const ATOM& deref(const ATOM& x) { return x; }
        static const ATOM& deref(const ATOM* x) { return *x; }
        // Re-fills the table with pointers to every atom of `atoms`.
        template <class ATOMS>
        void toPointers(const ATOMS& atoms) {
            size_t size = 64;
            while (size_t(std::distance(atoms.begin(), atoms.end())) * 4 > size * 3)
                size *= 2;
            slots.assign(size, 0);
            bits = std::vector<uint64_t>();
            dense = false;
            count = 0;
            mode = TAGGED;
            for (const auto& x : atoms)
                insertAtom(deref(x), AtomHash(deref(x)));
        }
    };

    Table& tableFor(unsigned pred) {
        if (pred >= tables.size())
            tables.resize(std::max<size_t>(pred + 1, ATOM::Predicates.size()));
        return tables[pred];
    }

    std::vector<Table> tables;    // by predicate
    std::vector<uint64_t> batch;  // the keys of addPacked, reused
};

}  // namespace velmor::grounding
