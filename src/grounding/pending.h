// The atoms derived true during one iteration, before they enter the write
// delta's storage.
//
// How it works: derivations arrive in join order, which is rarely atom order,
// and inserting each one into a large ordered storage costs a search. The
// iteration only ever asks whether an atom was derived already, so the atoms
// are kept in a vector with an open-addressing hash table of their positions.
// When the iteration ends, flush() sorts them into atom order and hands them
// to the write delta's flat storage as one sorted batch, which costs constant
// time per atom. The hash table is brought up to date only when a probe
// comes, so the atoms of a rule nobody asks about (an exit rule whose heads
// are new by construction) are never hashed.
//
// Invariants: no atom is held twice; hashes[i] is AtomHash(atoms[i]);
// atoms[0, indexed) are in the table; flush() hands the atoms over in atom
// order, and after it the buffer is empty and every atom it held is in the
// target storage.
#pragma once

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <vector>

#include "core/atomset.h"
#include "core/check.h"
#include "grounding/atom_hash.h"
#include "grounding/atom_key.h"
#include "grounding/true_atoms.h"

namespace velmor::grounding {

class PendingAtoms {
public:
    bool empty() const { return atoms.empty(); }
    size_t size() const { return atoms.size(); }

    bool contains(const ATOM& a, uint64_t hash) {
        if (atoms.empty())
            return false;
        if (indexed < atoms.size())
            catchUp();
        if (table.empty())
            return false;
        const size_t mask = table.size() - 1;
        for (size_t s = hash & mask;; s = (s + 1) & mask) {
            const uint32_t e = table[s];
            if (e == 0)
                return false;
            if (hashes[e - 1] == hash && atoms[e - 1] == a)
                return true;
        }
    }

    // Adds an atom known not to be held yet.
    void add(ATOM&& a, uint64_t hash) {
        // the caller has just hashed the atom, so hashing it again is no dearer
        VELMOR_CHECK(hash == AtomHash(a), "a pending atom is queued with its own hash");
        atoms.push_back(std::move(a));
        hashes.push_back(hash);
    }

    // Moves every atom into `set` in atom order, as one batch.
    void flush(TrueAtoms& set) {
        if (atoms.empty())
            return;
        std::vector<uint32_t> order(atoms.size());
        std::iota(order.begin(), order.end(), 0u);
        sortByAtomOrder(order);
        // one comparison per atom, next to the sort
        VELMOR_CHECK(strictlyOrdered(order),
                     "a pending batch is flushed in atom order, each atom once");
        for (uint32_t i : order)
            set.add(std::move(atoms[i]));
        set.endRound();
        clear();
        // a batch far beyond the usual (an exit rule over a large join)
        // gives its storage back instead of holding it to the end
        if (atoms.capacity() > kKeptCapacity) {
            std::vector<ATOM>().swap(atoms);
            std::vector<uint64_t>().swap(hashes);
            std::vector<uint32_t>().swap(table);
        }
    }

    void clear() {
        atoms.clear();
        hashes.clear();
        if (indexed != 0)
            std::fill(table.begin(), table.end(), 0u);
        indexed = 0;
    }

private:
    static constexpr size_t kKeptCapacity = size_t(1) << 18;
    // Sorting compares flat keys of the atoms (atom_key.h): two words per
    // atom when it packs, else one word per field.
    static uint64_t termKey(const TERM& t) { return atomkey::termKey(t); }
    // Atoms of at most two arguments (the common case) sort as fixed-size
    // records, compared and moved without any indirection.
    struct ShortKey {
        uint64_t k[3];
        uint32_t at;
        bool operator<(const ShortKey& o) const {
            if (k[0] != o.k[0])
                return k[0] < o.k[0];
            if (k[1] != o.k[1])
                return k[1] < o.k[1];
            return k[2] < o.k[2];
        }
    };
    bool sortPacked(std::vector<uint32_t>& order) const {
        if (atoms.size() >= atomkey::kMaxPositions)
            return false;
        std::vector<atomkey::Packed> keys(atoms.size());
        for (size_t i = 0; i < atoms.size(); ++i)
            if (!atomkey::pack(atoms[i], i, keys[i]))
                return false;
        if (std::is_sorted(keys.begin(), keys.end())) {
            for (size_t i = 0; i < keys.size(); ++i)
                order[i] = keys[i].position();
            return true;
        }
        if (keys.size() < kRadixMin || !radixSort(keys, order)) {
            std::sort(keys.begin(), keys.end());
            for (size_t i = 0; i < keys.size(); ++i)
                order[i] = keys[i].position();
        }
        return true;
    }
    // A large batch whose keys differ in few bits (the arguments of one or a
    // few predicates over a modest set of constants) sorts by radix: the
    // keys, less their minimum, are laid side by side above the position in
    // one word, sorted digit by digit from the lowest. The atoms are all
    // different, so this is the order of the packed keys. False when the
    // differing bits do not fit.
    static constexpr size_t kRadixMin = 2048;
    static unsigned width(uint64_t v) { return v == 0 ? 0 : unsigned(64 - __builtin_clzll(v)); }
    static bool radixSort(const std::vector<atomkey::Packed>& keys, std::vector<uint32_t>& order) {
        constexpr unsigned kPosition = 28, kDigit = 11;
        uint64_t hiMin = ~uint64_t(0), hiMax = 0, loMin = ~uint64_t(0), loMax = 0;
        for (const atomkey::Packed& k : keys) {
            hiMin = std::min(hiMin, k.hi);
            hiMax = std::max(hiMax, k.hi);
            loMin = std::min(loMin, k.lo >> kPosition);
            loMax = std::max(loMax, k.lo >> kPosition);
        }
        const unsigned loBits = width(loMax - loMin), bits = width(hiMax - hiMin) + loBits;
        if (bits > 64 - kPosition)
            return false;
        std::vector<uint64_t> a(keys.size()), b(keys.size());
        for (size_t i = 0; i < keys.size(); ++i) {
            const atomkey::Packed& k = keys[i];
            a[i] = ((((k.hi - hiMin) << loBits) | ((k.lo >> kPosition) - loMin)) << kPosition) |
                   k.position();
        }
        for (unsigned shift = kPosition; shift < kPosition + bits; shift += kDigit) {
            size_t at[size_t(1) << kDigit] = {};
            const uint64_t mask = (uint64_t(1) << kDigit) - 1;
            for (uint64_t x : a)
                ++at[(x >> shift) & mask];
            size_t sum = 0;
            for (size_t& c : at) {
                const size_t n = c;
                c = sum;
                sum += n;
            }
            for (uint64_t x : a)
                b[at[(x >> shift) & mask]++] = x;
            a.swap(b);
        }
        for (size_t i = 0; i < a.size(); ++i)
            order[i] = uint32_t(a[i] & atomkey::Packed::kPositionMask);
        return true;
    }
    bool sortShort(std::vector<uint32_t>& order) const {
        std::vector<ShortKey> keys(atoms.size());
        for (size_t i = 0; i < atoms.size(); ++i) {
            const ATOM& a = atoms[i];
            if (a.isAggregate())
                return false;
            const std::vector<TERM>* ps = a.getParams();
            const size_t n = ps ? ps->size() : 0;
            if (n > 2)
                return false;
            // equal first words mean equal arity, so the unused words never decide
            ShortKey& k = keys[i];
            k.k[0] = (uint64_t(a.pred) << 32) | a.getArity();
            k.k[1] = n > 0 ? termKey((*ps)[0]) : 0;
            k.k[2] = n > 1 ? termKey((*ps)[1]) : 0;
            k.at = uint32_t(i);
        }
        // derivations often come in atom order already (a join over sorted
        // sources): one pass tells, and saves the sort
        if (!std::is_sorted(keys.begin(), keys.end()))
            std::sort(keys.begin(), keys.end());
        for (size_t i = 0; i < keys.size(); ++i)
            order[i] = keys[i].at;
        return true;
    }
    void sortByAtomOrder(std::vector<uint32_t>& order) const {
        if (sortPacked(order) || sortShort(order))
            return;
        std::vector<uint64_t> keys;
        std::vector<uint32_t> offset(atoms.size() + 1);
        for (size_t i = 0; i < atoms.size(); ++i) {
            const ATOM& a = atoms[i];
            if (a.isAggregate()) {
                std::sort(order.begin(), order.end(),
                          [&](uint32_t x, uint32_t y) { return atoms[x] < atoms[y]; });
                return;
            }
            offset[i] = uint32_t(keys.size());
            keys.push_back((uint64_t(a.pred) << 32) | a.getArity());
            if (const std::vector<TERM>* ps = a.getParams())
                for (const TERM& t : *ps)
                    keys.push_back(termKey(t));
        }
        offset[atoms.size()] = uint32_t(keys.size());
        std::sort(order.begin(), order.end(), [&](uint32_t x, uint32_t y) {
            const uint64_t *a = keys.data() + offset[x], *ae = keys.data() + offset[x + 1];
            const uint64_t *b = keys.data() + offset[y], *be = keys.data() + offset[y + 1];
            return std::lexicographical_compare(a, ae, b, be);
        });
    }

    bool strictlyOrdered(const std::vector<uint32_t>& order) const {
        for (size_t i = 1; i < order.size(); ++i)
            if (!(atoms[order[i - 1]] < atoms[order[i]]))
                return false;
        return true;
    }
    void place(uint32_t entry, uint64_t hash) {
        const size_t mask = table.size() - 1;
        size_t s = hash & mask;
        while (table[s] != 0) {
            // an equal atom would sit on this probe chain
            VELMOR_CHECK(hashes[table[s] - 1] != hash || !(atoms[table[s] - 1] == atoms[entry - 1]),
                         "no atom is pending twice");
            s = (s + 1) & mask;
        }
        table[s] = entry;
    }
    void catchUp() {
        if (atoms.size() * 2 > table.size()) {
            size_t size = std::max<size_t>(64, table.size());
            while (atoms.size() * 2 > size)
                size *= 2;
            table.assign(size, 0u);
            indexed = 0;
        }
        for (; indexed < atoms.size(); ++indexed)
            place(uint32_t(indexed + 1), hashes[indexed]);
    }

    std::vector<ATOM> atoms;
    std::vector<uint64_t> hashes;
    std::vector<uint32_t> table;  // entry + 1, 0 free
    size_t indexed = 0;
};

}  // namespace velmor::grounding
