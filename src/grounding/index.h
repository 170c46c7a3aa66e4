// Per-argument indexes over the grounder's atom sets.
//
// How it works: for an atom set of one predicate (identified by the VATOMSET
// that holds it, the predicate and an argument position) the index maps the
// constant index of that argument to the atoms holding it, as pointers into
// the set, in the set's own order. A cursor that has this argument bound reads
// the list instead of the whole set and meets the matching atoms in exactly
// the order a scan of the set would. The same holds over the flat true-atom
// storage of the grounder (TrueAtoms). Indexes are built on the first lookup.
// Atoms added to an indexed set are appended to their lists, which are put
// back into set order (sort of the new tail and a merge) on the next lookup.
//
// Invariants: every atom pointer is a node of a std::set or an atom of a
// TrueAtoms arena, valid until the atom leaves it; whoever removes atoms from
// an indexed set or clears it drops that set's indexes first (dropSet). The
// list of (set, pred, arg, value) holds atoms of `pred` whose argument `arg`
// is `value`, each once; its first `sorted` entries are in set order, and
// after a lookup all of them are. Lists are only reordered by lookup, and no
// list is reordered while a cursor walks it: lists grow only between
// iterations, when no cursor is alive.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "core/atomset.h"
#include "grounding/true_atoms.h"

namespace velmor::grounding {

class IndexRegistry {
public:
    using List = std::vector<const ATOM*>;

    // The atoms of `set` for predicate `pred` whose argument `arg` is the
    // constant of index `value`, in set order; null when there is none.
    const List* lookup(const VATOMSET& set, unsigned pred, unsigned arg, unsigned value);
    const List* lookup(TrueAtoms& set, unsigned pred, unsigned arg, unsigned value);
    // Number of atoms the lookup would return (0 when none), without sorting.
    size_t countOf(const VATOMSET& set, unsigned pred, unsigned arg, unsigned value);
    size_t countOf(TrueAtoms& set, unsigned pred, unsigned arg, unsigned value);
    // An atom was inserted into `set` (at a place that stays valid).
    void added(const VATOMSET& set, const ATOM& atom) { addedTo(&set, atom); }
    void added(const TrueAtoms& set, const ATOM& atom) { addedTo(&set, atom); }
    // Forgets every index over `set`, or over one predicate of it.
    void dropSet(const VATOMSET& set) { dropOwner(&set); }
    void dropSet(const TrueAtoms& set) { dropOwner(&set); }
    void dropPredicate(const VATOMSET& set, unsigned pred);
    // Whether some argument of `pred` in `set` is indexed (for checks of the
    // drop-before-remove rule).
    bool indexed(const VATOMSET& set, unsigned pred) const {
        return indexedArgs.count(Key{&set, pred, 0}) != 0;
    }
    void clear() {
        indexes.clear();
        indexedArgs.clear();
    }

private:
    struct Bucket {
        List atoms;
        size_t sorted = 0;  // atoms[0, sorted) are in set order
    };
    struct Index {
        unsigned pred, arg;  // what the lists are keyed by, for the checks
        std::unordered_map<unsigned, Bucket> buckets;
    };
    // the storage indexed (a VATOMSET or a TrueAtoms), predicate, argument
    struct Key {
        const void* set;
        unsigned pred;
        unsigned arg;
        bool operator==(const Key& o) const {
            return set == o.set && pred == o.pred && arg == o.arg;
        }
    };
    struct KeyHash {
        size_t operator()(const Key& k) const noexcept {
            return (reinterpret_cast<uintptr_t>(k.set) >> 4) * 1000003u ^ (size_t(k.pred) << 8) ^
                   k.arg;
        }
    };

    // The index of (owner, pred, arg), built from `atoms` (in set order,
    // each an ATOM or a pointer to one) when it does not exist yet.
    template <class ATOMS>
    Index& indexOf(const void* owner, unsigned pred, unsigned arg, const ATOMS& atoms);
    const List* listOf(Index& idx, unsigned value);
    static size_t countIn(const Index& idx, unsigned value);
    static bool mergedHolds(const Index& idx, unsigned value, const List& atoms);
    void addedTo(const void* owner, const ATOM& atom);
    void dropOwner(const void* owner);

    std::unordered_map<Key, std::unique_ptr<Index>, KeyHash> indexes;
    // which argument positions are indexed, per (set, predicate)
    std::unordered_map<Key, std::vector<unsigned>, KeyHash> indexedArgs;
};

}  // namespace velmor::grounding
