/*
 * Finds the atoms that hold a given constant at a given argument, without a scan of the whole
 * storage. Lookups and counts both get their index from indexOf, which builds it in one pass on
 * first use, and a lookup then has listOf restore the order of what addedTo appended. indexes and
 * indexedArgs must change together: addedTo and dropPredicate reach an index only through the
 * argument positions noted in indexedArgs.
 */
#include "grounding/index.h"

#include <algorithm>

#include "core/check.h"

namespace velmor::grounding {

namespace {

bool atomLess(const ATOM* a, const ATOM* b) { return *a < *b; }
const ATOM& deref(const ATOM& a) { return a; }
const ATOM& deref(const ATOM* a) { return *a; }

}  // namespace

// An empty storage still gets an index, so atoms that arrive later reach it through addedTo
// instead of a second scan.
template <class ATOMS>
IndexRegistry::Index& IndexRegistry::indexOf(const void* owner, unsigned pred, unsigned arg,
                                             const ATOMS& atoms) {
    auto it = indexes.find(Key{owner, pred, arg});
    if (it != indexes.end())
        return *it->second;
    auto idx = std::make_unique<Index>();
    idx->pred = pred;
    idx->arg = arg;
    for (const auto& x : atoms) {
        const ATOM& a = deref(x);
        VELMOR_CHECK(a.pred == pred, "an index is built from atoms of its predicate");
        if (arg >= a.getArity())
            continue;
        List& list = idx->buckets[a.getParam(arg).index].atoms;
        // Strict order rules out duplicates as well, which lets each bucket count as fully sorted
        // below.
        VELMOR_CHECK(list.empty() || *list.back() < a, "an index is built in set order");
        list.push_back(&a);
    }
    for (auto& kv : idx->buckets)
        kv.second.sorted = kv.second.atoms.size();
    // The Index lives on the heap, so this reference survives the move and any later rehash of the
    // map.
    Index& ref = *idx;
    indexes.emplace(Key{owner, pred, arg}, std::move(idx));
    // The 0 only fills the key, as this map is per owner and predicate. Each position is noted
    // once, because a found index returned above.
    indexedArgs[Key{owner, pred, 0}].push_back(arg);
    return ref;
}

// With sorted at 3 and 5 atoms in the list, the last 2 are sorted and then merged into the first
// 3.
const IndexRegistry::List* IndexRegistry::listOf(Index& idx, unsigned value) {
    auto it = idx.buckets.find(value);
    if (it == idx.buckets.end())
        return nullptr;
    Bucket& b = it->second;
    if (b.sorted < b.atoms.size()) {
        auto mid = b.atoms.begin() + long(b.sorted);
        std::sort(mid, b.atoms.end(), atomLess);
        std::inplace_merge(b.atoms.begin(), mid, b.atoms.end(), atomLess);
        b.sorted = b.atoms.size();
        // the sort and merge have touched the whole list already
        VELMOR_CHECK(mergedHolds(idx, value, b.atoms),
                     "an index list holds atoms of its key, each once, in set order");
    }
    return &b.atoms;
}

bool IndexRegistry::mergedHolds(const Index& idx, unsigned value, const List& atoms) {
    for (size_t i = 0; i < atoms.size(); ++i) {
        const ATOM& a = *atoms[i];
        if (a.pred != idx.pred || idx.arg >= a.getArity() || a.getParam(idx.arg).index != value)
            return false;
        if (i > 0 && !(*atoms[i - 1] < a))
            return false;
    }
    return true;
}

size_t IndexRegistry::countIn(const Index& idx, unsigned value) {
    auto it = idx.buckets.find(value);
    return it == idx.buckets.end() ? 0 : it->second.atoms.size();
}

const IndexRegistry::List* IndexRegistry::lookup(const VATOMSET& set, unsigned pred, unsigned arg,
                                                 unsigned value) {
    return listOf(indexOf(&set, pred, arg, set.getSet(pred)), value);
}

const IndexRegistry::List* IndexRegistry::lookup(TrueAtoms& set, unsigned pred, unsigned arg,
                                                 unsigned value) {
    return listOf(indexOf(&set, pred, arg, set.sorted(pred)), value);
}

size_t IndexRegistry::countOf(const VATOMSET& set, unsigned pred, unsigned arg, unsigned value) {
    return countIn(indexOf(&set, pred, arg, set.getSet(pred)), value);
}

size_t IndexRegistry::countOf(TrueAtoms& set, unsigned pred, unsigned arg, unsigned value) {
    return countIn(indexOf(&set, pred, arg, set.sorted(pred)), value);
}

void IndexRegistry::addedTo(const void* owner, const ATOM& atom) {
    if (indexes.empty())
        return;
    auto args = indexedArgs.find(Key{owner, atom.pred, 0});
    if (args == indexedArgs.end())
        return;
    for (unsigned arg : args->second) {
        if (arg >= atom.getArity())
            continue;
        auto it = indexes.find(Key{owner, atom.pred, arg});
        if (it == indexes.end())
            continue;
        // A value not met before gets a new bucket with sorted at 0, so its next lookup sorts it
        // whole.
        List& list = it->second->buckets[atom.getParam(arg).index].atoms;
        VELMOR_CHECK(list.empty() || list.back() != &atom, "an atom is added to an index once");
        list.push_back(&atom);
    }
}

void IndexRegistry::dropPredicate(const VATOMSET& set, unsigned pred) {
    auto args = indexedArgs.find(Key{&set, pred, 0});
    if (args == indexedArgs.end())
        return;
    // The positions are read from args, so its entry goes last.
    for (unsigned arg : args->second)
        indexes.erase(Key{&set, pred, arg});
    indexedArgs.erase(args);
}

// The hash covers predicate and argument too, so an owner alone can't be looked up and both maps
// are walked in full.
void IndexRegistry::dropOwner(const void* owner) {
    for (auto it = indexes.begin(); it != indexes.end();) {
        if (it->first.set == owner)
            it = indexes.erase(it);
        else
            ++it;
    }
    for (auto it = indexedArgs.begin(); it != indexedArgs.end();) {
        if (it->first.set == owner)
            it = indexedArgs.erase(it);
        else
            ++it;
    }
}

}  // namespace velmor::grounding
