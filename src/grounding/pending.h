// The atoms derived true during one iteration, before they enter the write
// delta's storage.
//
// How it works: derivations arrive in join order, which is rarely atom order,
// and inserting each one into a large ordered storage costs a search. The
// iteration only ever asks whether an atom was derived already, so the atoms
// are kept in a vector with an open-addressing hash table of their positions.
// When the iteration ends, flush() sorts them into atom order and hands them
// to the write delta's flat storage as one sorted batch, which costs constant
// time per atom.
//
// Invariants: no atom is held twice; after flush() the buffer is empty and
// every atom it held is in the target storage.
#pragma once

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <vector>

#include "core/atomset.h"
#include "grounding/atom_filter.h"
#include "grounding/atom_key.h"
#include "grounding/true_atoms.h"

class PendingAtoms {
public:
    bool empty() const { return atoms.empty(); }
    size_t size() const { return atoms.size(); }

    bool contains(const ATOM &a, uint64_t hash) const {
        if (table.empty()) return false;
        const size_t mask = table.size() - 1;
        for (size_t s = hash & mask;; s = (s + 1) & mask) {
            const uint32_t e = table[s];
            if (e == 0) return false;
            if (hashes[e - 1] == hash && atoms[e - 1] == a) return true;
        }
    }

    // Adds an atom known not to be held yet.
    void add(ATOM &&a, uint64_t hash) {
        if ((atoms.size() + 1) * 2 > table.size()) grow();
        atoms.push_back(std::move(a));
        hashes.push_back(hash);
        place(uint32_t(atoms.size()), hash);
    }

    // Moves every atom into `set` in atom order, as one batch.
    void flush(TrueAtoms &set) {
        if (atoms.empty()) return;
        std::vector<uint32_t> order(atoms.size());
        std::iota(order.begin(), order.end(), 0u);
        sortByAtomOrder(order);
        for (uint32_t i : order) set.add(std::move(atoms[i]));
        set.endRound();
        clear();
    }

    void clear() {
        atoms.clear();
        hashes.clear();
        std::fill(table.begin(), table.end(), 0u);
    }

private:
    // Sorting compares flat keys of the atoms (atom_key.h): two words per
    // atom when it packs, else one word per field.
    static uint64_t termKey(const TERM &t) { return atomkey::termKey(t); }
    // Atoms of at most two arguments (the common case) sort as fixed-size
    // records, compared and moved without any indirection.
    struct ShortKey {
        uint64_t k[3];
        uint32_t at;
        bool operator<(const ShortKey &o) const {
            if (k[0] != o.k[0]) return k[0] < o.k[0];
            if (k[1] != o.k[1]) return k[1] < o.k[1];
            return k[2] < o.k[2];
        }
    };
    bool sortPacked(std::vector<uint32_t> &order) const {
        if (atoms.size() >= atomkey::kMaxPositions) return false;
        std::vector<atomkey::Packed> keys(atoms.size());
        for (size_t i = 0; i < atoms.size(); ++i)
            if (!atomkey::pack(atoms[i], i, keys[i])) return false;
        if (!std::is_sorted(keys.begin(), keys.end())) std::sort(keys.begin(), keys.end());
        for (size_t i = 0; i < keys.size(); ++i) order[i] = keys[i].position();
        return true;
    }
    bool sortShort(std::vector<uint32_t> &order) const {
        std::vector<ShortKey> keys(atoms.size());
        for (size_t i = 0; i < atoms.size(); ++i) {
            const ATOM &a = atoms[i];
            if (a.isAggregate()) return false;
            const std::vector<TERM> *ps = a.getParams();
            const size_t n = ps ? ps->size() : 0;
            if (n > 2) return false;
            // equal first words mean equal arity, so the unused words never decide
            ShortKey &k = keys[i];
            k.k[0] = (uint64_t(a.pred) << 32) | a.getArity();
            k.k[1] = n > 0 ? termKey((*ps)[0]) : 0;
            k.k[2] = n > 1 ? termKey((*ps)[1]) : 0;
            k.at = uint32_t(i);
        }
        // derivations often come in atom order already (a join over sorted
        // sources): one pass tells, and saves the sort
        if (!std::is_sorted(keys.begin(), keys.end())) std::sort(keys.begin(), keys.end());
        for (size_t i = 0; i < keys.size(); ++i) order[i] = keys[i].at;
        return true;
    }
    void sortByAtomOrder(std::vector<uint32_t> &order) const {
        if (sortPacked(order) || sortShort(order)) return;
        std::vector<uint64_t> keys;
        std::vector<uint32_t> offset(atoms.size() + 1);
        for (size_t i = 0; i < atoms.size(); ++i) {
            const ATOM &a = atoms[i];
            if (a.isAggregate()) {
                std::sort(order.begin(), order.end(), [&](uint32_t x, uint32_t y) { return atoms[x] < atoms[y]; });
                return;
            }
            offset[i] = uint32_t(keys.size());
            keys.push_back((uint64_t(a.pred) << 32) | a.getArity());
            if (const std::vector<TERM> *ps = a.getParams())
                for (const TERM &t : *ps) keys.push_back(termKey(t));
        }
        offset[atoms.size()] = uint32_t(keys.size());
        std::sort(order.begin(), order.end(), [&](uint32_t x, uint32_t y) {
            const uint64_t *a = keys.data() + offset[x], *ae = keys.data() + offset[x + 1];
            const uint64_t *b = keys.data() + offset[y], *be = keys.data() + offset[y + 1];
            return std::lexicographical_compare(a, ae, b, be);
        });
    }

    void place(uint32_t entry, uint64_t hash) {
        const size_t mask = table.size() - 1;
        size_t s = hash & mask;
        while (table[s] != 0) s = (s + 1) & mask;
        table[s] = entry;
    }
    void grow() {
        table.assign(std::max<size_t>(64, table.size() * 2), 0u);
        for (uint32_t i = 0; i < atoms.size(); ++i) place(i + 1, hashes[i]);
    }

    std::vector<ATOM> atoms;
    std::vector<uint64_t> hashes;
    std::vector<uint32_t> table;   // entry + 1, 0 free
};
