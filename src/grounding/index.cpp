#include "grounding/index.h"

#include <algorithm>

namespace {

bool atomLess(const ATOM *a, const ATOM *b) { return *a < *b; }

}  // namespace

IndexRegistry::Index *IndexRegistry::find(const VATOMSET &set, unsigned pred, unsigned arg, bool create) {
    auto it = indexes.find(Key{&set, pred, arg});
    if (it != indexes.end()) return it->second.get();
    if (!create) return nullptr;
    return &build(set, pred, arg);
}

IndexRegistry::Index &IndexRegistry::build(const VATOMSET &set, unsigned pred, unsigned arg) {
    auto idx = std::make_unique<Index>();
    for (const ATOM &a : set.getSet(pred)) {
        if (arg >= a.getArity()) continue;
        Bucket &b = idx->buckets[a.getParam(arg).index];
        b.atoms.push_back(&a);
    }
    for (auto &kv : idx->buckets) kv.second.sorted = kv.second.atoms.size();
    Index &ref = *idx;
    indexes.emplace(Key{&set, pred, arg}, std::move(idx));
    indexedArgs[Key{&set, pred, 0}].push_back(arg);
    return ref;
}

const IndexRegistry::List *IndexRegistry::lookup(const VATOMSET &set, unsigned pred, unsigned arg, unsigned value) {
    Index *idx = find(set, pred, arg, true);
    auto it = idx->buckets.find(value);
    if (it == idx->buckets.end()) return nullptr;
    Bucket &b = it->second;
    if (b.sorted < b.atoms.size()) {
        auto mid = b.atoms.begin() + b.sorted;
        std::sort(mid, b.atoms.end(), atomLess);
        std::inplace_merge(b.atoms.begin(), mid, b.atoms.end(), atomLess);
        b.sorted = b.atoms.size();
    }
    return &b.atoms;
}

size_t IndexRegistry::countOf(const VATOMSET &set, unsigned pred, unsigned arg, unsigned value) {
    Index *idx = find(set, pred, arg, true);
    auto it = idx->buckets.find(value);
    return it == idx->buckets.end() ? 0 : it->second.atoms.size();
}

void IndexRegistry::added(const VATOMSET &set, const ATOM &atom) {
    if (indexes.empty()) return;
    auto args = indexedArgs.find(Key{&set, atom.pred, 0});
    if (args == indexedArgs.end()) return;
    for (unsigned arg : args->second) {
        if (arg >= atom.getArity()) continue;
        Index *idx = find(set, atom.pred, arg, false);
        if (idx) idx->buckets[atom.getParam(arg).index].atoms.push_back(&atom);
    }
}

void IndexRegistry::dropPredicate(const VATOMSET &set, unsigned pred) {
    auto args = indexedArgs.find(Key{&set, pred, 0});
    if (args == indexedArgs.end()) return;
    for (unsigned arg : args->second) indexes.erase(Key{&set, pred, arg});
    indexedArgs.erase(args);
}

void IndexRegistry::dropSet(const VATOMSET &set) {
    for (auto it = indexes.begin(); it != indexes.end();) {
        if (it->first.set == &set) it = indexes.erase(it);
        else ++it;
    }
    for (auto it = indexedArgs.begin(); it != indexedArgs.end();) {
        if (it->first.set == &set) it = indexedArgs.erase(it);
        else ++it;
    }
}
