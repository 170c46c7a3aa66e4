// A membership filter over the true atoms of I.
//
// How it works: one bit per slot of a power-of-two table, set for the hash of
// every atom inserted; an atom whose bit is clear is certainly not in the
// set, so most failed lookups in the (large, ordered) set of true atoms are
// answered without a single atom comparison. A set bit says nothing: the
// caller then looks in the set itself. The table doubles when it holds more
// than one atom per eight bits, re-adding the atoms of the set it mirrors.
//
// Invariants: every atom of the mirrored set has its bit set (atoms are only
// ever added to that set, never removed, while the filter is in use).
#pragma once

#include <cstdint>
#include <vector>

#include "core/atomset.h"

namespace velmor::grounding {

class AtomFilter {
public:
    void clear() {
        bits.assign(size_t(1) << 14, 0);
        count = 0;
    }
    bool mayContain(const ATOM& a) const { return mayContainHash(hashOf(a)); }
    bool mayContainHash(uint64_t hash) const {
        if (bits.empty())
            return false;
        const uint64_t h = hash & mask();
        return (bits[h >> 6] >> (h & 63)) & 1u;
    }
    // Makes room for `extra` more atoms at once, so a large batch does not
    // rebuild the table at every doubling; `set` is what the filter mirrors.
    void reserve(size_t extra, const VATOMSET& set) {
        if (bits.empty())
            clear();
        size_t words = bits.size();
        while ((count + extra) * 8 > words * 64)
            words *= 4;
        if (words == bits.size())
            return;
        bits.assign(words, 0);
        for (const ATOMSET& s : set)
            for (const ATOM& x : s)
                put(x);
    }
    // Records an atom just inserted into `set`; `set` is what the filter
    // mirrors (used when the table grows).
    void add(const ATOM& a, const VATOMSET& set) {
        if (bits.empty())
            clear();
        if (++count * 8 > bits.size() * 64)
            grow(set);
        put(a);
    }

    static uint64_t hashOf(const ATOM& a) {
        uint64_t h = 0x9E3779B97F4A7C15ull * (a.pred + 1);
        if (const std::vector<TERM>* ps = a.getParams())
            for (const TERM& t : *ps) {
                h ^= (uint64_t(t.type) << 32) | t.index;
                h *= 0xFF51AFD7ED558CCDull;
                h ^= h >> 29;
            }
        h ^= h >> 32;
        return h;
    }

private:
    uint64_t mask() const { return uint64_t(bits.size()) * 64 - 1; }
    void put(const ATOM& a) {
        const uint64_t h = hashOf(a) & mask();
        bits[h >> 6] |= uint64_t(1) << (h & 63);
    }
    void grow(const VATOMSET& set) {
        bits.assign(bits.size() * 4, 0);
        for (const ATOMSET& s : set)
            for (const ATOM& x : s)
                put(x);
    }

    std::vector<uint64_t> bits;
    size_t count = 0;
};

}  // namespace velmor::grounding
