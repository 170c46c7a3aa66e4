// Interning tables for names: constants and predicates.
//
// How it works: a NAMESTABLE maps names to dense unsigned indexes handed out
// in order of first appearance, starting at the table's first index. The
// names live once in an ordered map (byte-wise order of the stored text);
// `items` keeps, per index, the position of its entry so index -> item is one
// vector access. PREDICATE_NAMES adds the kind and the arity of every
// predicate in two parallel vectors.
//
// Invariants: items.size() == next - first index; an index never changes and
// no entry is removed but the newest ones by forgetFrom; a predicate's kind changes at most once, from
// PRED_UNDEF to a non-zero kind. The `magic` flag of an item only prefixes
// "magic_" to the stored name: the item made from p with the flag and the
// plain name magic_p are the same entry.
#pragma once

#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace velmor {

class NAMES_ITEM {
public:
    char* name;  // owned, NUL-terminated
    bool magic;

    NAMES_ITEM(const char* text, bool magic = false);
    NAMES_ITEM(const NAMES_ITEM& other);
    NAMES_ITEM(NAMES_ITEM&& other) noexcept;
    NAMES_ITEM& operator=(const NAMES_ITEM& other);
    NAMES_ITEM& operator=(NAMES_ITEM&& other) noexcept;
    ~NAMES_ITEM();

    // The name of the strongly negated predicate: the name itself when it
    // already begins with "-", else "-" followed by the name.
    std::string getNegativeName() const;

    bool operator<(const NAMES_ITEM& o) const { return std::strcmp(name, o.name) < 0; }
    bool operator==(const NAMES_ITEM& o) const { return std::strcmp(name, o.name) == 0; }
};

// Orders items by their stored text; transparent, so a plain C string can be
// looked up without building an item (no allocation on known names).
struct NamesItemLess {
    using is_transparent = void;
    bool operator()(const NAMES_ITEM& a, const NAMES_ITEM& b) const {
        return std::strcmp(a.name, b.name) < 0;
    }
    bool operator()(const NAMES_ITEM& a, const char* b) const { return std::strcmp(a.name, b) < 0; }
    bool operator()(const char* a, const NAMES_ITEM& b) const { return std::strcmp(a, b.name) < 0; }
};

template <class ITEM>
class NAMESTABLE {
public:
    using map_type = std::map<ITEM, unsigned, NamesItemLess>;
    using const_iterator = typename map_type::const_iterator;

    map_type entries;
    std::vector<const_iterator> items;  // index - first -> entry
    unsigned first;
    unsigned next;

    explicit NAMESTABLE(unsigned firstIndex = 0) : first(firstIndex), next(firstIndex) {}
    NAMESTABLE(const NAMESTABLE&) = delete;
    NAMESTABLE& operator=(const NAMESTABLE&) = delete;

    // Interns the item; returns (index, true) for a new name, (stored index,
    // false) for a known one.
    std::pair<unsigned, bool> add(const ITEM& item) {
        auto found = entries.lower_bound(item.name);
        if (found != entries.end() && std::strcmp(found->first.name, item.name) == 0)
            return {found->second, false};
        auto pos = entries.emplace_hint(found, item, next);
        items.push_back(pos);
        return {next++, true};
    }

    // Looks an exact stored text up: (index, true), or (0, false) if absent.
    std::pair<unsigned, bool> lookup(const char* text) const {
        auto found = entries.find(text);
        if (found == entries.end())
            return {0, false};
        return {found->second, true};
    }

    // Removes the names interned at index and after (the newest ones), as if
    // they had never been interned; the next name gets index again.
    void forgetFrom(unsigned index) {
        for (; next > index && next > first; --next) {
            entries.erase(items.back());
            items.pop_back();
        }
    }

    const ITEM& getItem(unsigned index) const { return items[index - first]->first; }
    const char* getName(unsigned index) const { return items[index - first]->first.name; }
    unsigned size() const { return static_cast<unsigned>(items.size()); }

    const_iterator begin() const { return entries.begin(); }
    const_iterator end() const { return entries.end(); }
};

// The table of constants (symbols and integers, one interning for both):
// the same indexes, in the same order, as a NAMESTABLE, in far less room
// per name, since a program may hold millions of distinct constants.
//
// How it works: the texts stand back to back in blocks that never move, so
// the pointer getName returns stays valid while the table grows; an
// open-addressing hash table (linear probing, at most three quarters full)
// holds index + 1 per used slot, and the hash of every text is kept by
// index for the probes and the rehash.  forgetFrom drops the newest names
// from the slots (by backward shifting, so no probe sequence is broken) and
// gives their text room back to the blocks.
//
// Invariants: names.size() == hashes.size() == next - first; every name
// has exactly one slot; the slot count is a power of two and above 4/3 of
// the names.
class CONSTANT_NAMES {
public:
    unsigned first;
    unsigned next;

    explicit CONSTANT_NAMES(unsigned firstIndex = 0) : first(firstIndex), next(firstIndex) {}
    CONSTANT_NAMES(const CONSTANT_NAMES&) = delete;
    CONSTANT_NAMES& operator=(const CONSTANT_NAMES&) = delete;

    // Interns the text; returns (index, true) for a new name, (stored index,
    // false) for a known one.
    std::pair<unsigned, bool> add(const char* text);
    std::pair<unsigned, bool> add(const NAMES_ITEM& item) { return add(item.name); }
    // Looks an exact stored text up: (index, true), or (0, false) if absent.
    std::pair<unsigned, bool> lookup(const char* text) const;
    // Removes the names interned at index and after (the newest ones), as if
    // they had never been interned; the next name gets index again.
    void forgetFrom(unsigned index);

    const char* getName(unsigned index) const { return names[index - first]; }
    unsigned size() const { return static_cast<unsigned>(names.size()); }

private:
    struct Block {
        std::unique_ptr<char[]> text;
        size_t capacity;
    };
    std::vector<const char*> names;  // index - first -> text
    std::vector<uint32_t> hashes;    // index - first -> hash of the text
    std::vector<uint32_t> slots;     // 0 empty, else index - first + 1
    std::vector<Block> blocks;
    size_t used = 0;  // bytes used of the last block

    static uint32_t hashOf(const char* text, size_t length);
    // The slot holding the text, or the empty slot where it would go.
    size_t find(const char* text, uint32_t hash) const;
    const char* store(const char* text, size_t length);
    void grow();
    void erase(size_t slot);
};

class PREDICATE_NAMES : public NAMESTABLE<NAMES_ITEM> {
public:
    enum TYPE : uint32_t {
        PRED_UNDEF = 0,
        PRED_EDB = 1,
        PRED_IDB = 2,
        PRED_BUILTIN = 3,
        PRED_AGGREGATE = 4,
        PRED_FUNCTION = 5,
        PRED_QUERY = 7
    };

    std::vector<TYPE> kinds;        // by predicate index
    std::vector<unsigned> arities;  // by predicate index
    std::vector<uint32_t>
        nameHash;  // by predicate index: hash of the stored name (atom hash, first step)

    explicit PREDICATE_NAMES(unsigned firstIndex = 0) : NAMESTABLE<NAMES_ITEM>(firstIndex) {}

    // Interns the name ("magic_" prepended when `magic`) with its arity and
    // kind. Returns (index, ok); ok is false, and nothing changes, when the
    // arity differs from the recorded one or both kinds are non-zero and
    // different. A recorded kind 0 takes the given non-zero kind.
    std::pair<unsigned, bool> add(const char* name, unsigned arity, TYPE kind, bool magic = false);

    // Exact stored name (no "magic_" prefix added): (index, true) or (0, false).
    std::pair<unsigned, bool> find(const char* name) const { return lookup(name); }

    TYPE kindOf(unsigned pred) const { return kinds[pred]; }
    unsigned arityOf(unsigned pred) const { return arities[pred]; }

private:
    using NAMESTABLE<NAMES_ITEM>::add;
};

// True for the name of a list built-in, a function built-in the list-term
// rewriting makes: "#" followed by a name ending in "head", "tail", "pack",
// "cat", "memberNth", "packHTok", "unpack" or "packDummy".
inline bool isListBuiltinName(const char* name) {
    if (name == nullptr || name[0] != '#')
        return false;
    static const char* const suffixes[] = {"head",      "tail",     "pack",   "cat",
                                           "memberNth", "packHTok", "unpack", "packDummy"};
    size_t n = std::strlen(name);
    for (const char* s : suffixes) {
        size_t k = std::strlen(s);
        if (n >= k && std::strcmp(name + n - k, s) == 0)
            return true;
    }
    return false;
}

// Hash of a name as the atom hash starts it: h = 5*h + c over the characters,
// c taken as a signed 8-bit value, modulo 2^32.
inline uint32_t nameHashOf(const char* s) {
    uint32_t h = 0;
    for (; *s; ++s)
        h = 5u * h + static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(*s)));
    return h;
}

}  // namespace velmor
