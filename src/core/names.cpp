/*
 * Interns texts as dense indexes and can take the newest ones back. For constants, a text is
 * hashed and probed for; a miss copies it into a block, appends it to the parallel vectors and
 * writes its position plus one into the slot found. Forgetting runs this backwards, from the
 * newest name down, and then rewinds the block storage. Predicates go through the ordered map
 * instead, with arity and kind checked against the first registration.
 */
#include "core/names.h"

#include <cstdlib>
#include <cstring>

namespace velmor {

namespace {
char* duplicate(const char* prefix, const char* text) {
    size_t p = prefix ? std::strlen(prefix) : 0, n = std::strlen(text);
    char* s = new char[p + n + 1];
    if (p)                          // the terminator comes with the text
        std::memcpy(s, prefix, p);  // NOLINT(bugprone-not-null-terminated-result)
    std::memcpy(s + p, text, n + 1);
    return s;
}
}  // namespace

NAMES_ITEM::NAMES_ITEM(const char* text, bool isMagic)
    : name(duplicate(isMagic ? "magic_" : nullptr, text ? text : "")), magic(isMagic) {}

// No prefix is passed even for a magic item, since the stored name already carries it; passing it
// again would give magic_magic_p.
NAMES_ITEM::NAMES_ITEM(const NAMES_ITEM& other)
    : name(duplicate(nullptr, other.name)), magic(other.magic) {}

NAMES_ITEM::NAMES_ITEM(NAMES_ITEM&& other) noexcept : name(other.name), magic(other.magic) {
    // A moved-from item has a null name, so it may be destroyed or assigned to, but not compared,
    // copied or asked for its name.
    other.name = nullptr;
}

NAMES_ITEM& NAMES_ITEM::operator=(const NAMES_ITEM& other) {
    if (this != &other) {
        // The copy is made before the old name is freed, so a failed allocation leaves the item
        // unchanged.
        char* copy = duplicate(nullptr, other.name);
        delete[] name;
        name = copy;
        magic = other.magic;
    }
    return *this;
}

NAMES_ITEM& NAMES_ITEM::operator=(NAMES_ITEM&& other) noexcept {
    if (this != &other) {
        delete[] name;
        name = other.name;
        magic = other.magic;
        other.name = nullptr;
    }
    return *this;
}

NAMES_ITEM::~NAMES_ITEM() { delete[] name; }

std::string NAMES_ITEM::getNegativeName() const {
    if (name[0] == '-')
        return std::string(name);
    return std::string("-") + name;
}

uint32_t CONSTANT_NAMES::hashOf(const char* text, size_t length) {
    // FNV-1a over the bytes, folded to 32 bits
    uint64_t h = 14695981039346656037ull;
    for (size_t i = 0; i < length; ++i)
        h = (h ^ static_cast<unsigned char>(text[i])) * 1099511628211ull;
    return static_cast<uint32_t>(h ^ (h >> 32));
}

// The slot array must not be empty, as the mask would wrap around. The loop ends because add keeps
// at least a quarter of the slots free.
size_t CONSTANT_NAMES::find(const char* text, uint32_t hash) const {
    const size_t mask = slots.size() - 1;
    for (size_t at = hash & mask;; at = (at + 1) & mask) {
        const uint32_t s = slots[at];
        if (s == 0)
            return at;
        if (hashes[s - 1] == hash && std::strcmp(names[s - 1], text) == 0)
            return at;
    }
}

std::pair<unsigned, bool> CONSTANT_NAMES::lookup(const char* text) const {
    if (names.empty())
        return {0, false};
    const size_t length = std::strlen(text);
    const uint32_t s = slots[find(text, hashOf(text, length))];
    if (s == 0)
        return {0, false};
    return {first + s - 1, true};
}

std::pair<unsigned, bool> CONSTANT_NAMES::add(const char* text) {
    const size_t length = std::strlen(text);
    const uint32_t hash = hashOf(text, length);
    // Growing must come before the probe, because it moves entries and would make the slot found
    // stale. With 64 slots the 48th name still fits (192 > 192 fails), while the 49th doubles the
    // array.
    if ((names.size() + 1) * 4 > slots.size() * 3)
        grow();
    const size_t at = find(text, hash);
    if (slots[at] != 0)
        return {first + slots[at] - 1, false};
    names.push_back(store(text, length));
    hashes.push_back(hash);
    // Written after the push, so the size is already the position plus one, which leaves 0 to mean
    // empty.
    slots[at] = static_cast<uint32_t>(names.size());
    return {next++, true};
}

// Texts go into blocks of 64 KiB (a longer text gets a block of its own).
const char* CONSTANT_NAMES::store(const char* text, size_t length) {
    constexpr size_t kBlock = size_t(1) << 16;
    const size_t n = length + 1;
    if (blocks.empty() || used + n > blocks.back().capacity) {
        const size_t capacity = n > kBlock ? n : kBlock;
        blocks.push_back(Block{std::unique_ptr<char[]>(new char[capacity]), capacity});
        used = 0;
    }
    char* at = blocks.back().text.get() + used;
    std::memcpy(at, text, n);
    used += n;
    return at;
}

void CONSTANT_NAMES::grow() {
    std::vector<uint32_t> bigger(slots.empty() ? 64 : slots.size() * 2, 0);
    const size_t mask = bigger.size() - 1;
    for (uint32_t s : slots) {
        if (s == 0)
            continue;
        // The kept hashes place the entries again without reading a text, and no comparison is
        // needed because the names are distinct.
        size_t at = hashes[s - 1] & mask;
        while (bigger[at] != 0)
            at = (at + 1) & mask;
        bigger[at] = s;
    }
    slots.swap(bigger);
}

// Empties a slot, moving later entries of its probe run back so that
// every entry stays reachable from its home slot.
void CONSTANT_NAMES::erase(size_t slot) {
    const size_t mask = slots.size() - 1;
    size_t hole = slot;
    for (size_t at = (hole + 1) & mask; slots[at] != 0; at = (at + 1) & mask) {
        const size_t home = hashes[slots[at] - 1] & mask;
        // the entry stays when its home lies cyclically in (hole, at]
        const bool stays = hole <= at ? (hole < home && home <= at) : (hole < home || home <= at);
        if (stays)
            continue;
        slots[hole] = slots[at];
        hole = at;
    }
    slots[hole] = 0;
}

void CONSTANT_NAMES::forgetFrom(unsigned index) {
    if (index < first)
        index = first;
    if (index >= next)
        return;
    // Taken before the loop pops it: this is the oldest forgotten text, where free room will
    // begin.
    const char* top = names[index - first];
    for (; next > index; --next) {
        const size_t k = names.size() - 1;
        const char* text = names[k];
        // The slot goes before the vectors shrink, since both the probe and the shifting read
        // names and hashes through the slots.
        erase(find(text, hashes[k]));
        names.pop_back();
        hashes.pop_back();
    }
    // the forgotten texts were the last ones stored: their room is free
    while (!blocks.empty()) {
        const char* base = blocks.back().text.get();
        if (top >= base && top < base + blocks.back().capacity) {
            used = size_t(top - base);
            break;
        }
        blocks.pop_back();
    }
}

std::pair<unsigned, bool> PREDICATE_NAMES::add(const char* text, unsigned arity, TYPE kind,
                                               bool isMagic) {
    std::pair<unsigned, bool> r;
    if (isMagic) {
        r = NAMESTABLE<NAMES_ITEM>::add(NAMES_ITEM(text, true));
    } else {
        // A plain name is looked up first, so a known one costs no item; a magic one needs the
        // item built to get its prefixed text.
        auto known = lookup(text);
        r = known.second ? std::make_pair(known.first, false)
                         : NAMESTABLE<NAMES_ITEM>::add(NAMES_ITEM(text, false));
    }
    unsigned index = r.first;
    if (r.second) {
        arities.push_back(arity);
        kinds.push_back(kind);
        nameHash.push_back(nameHashOf(getName(index)));
        return {index, true};
    }
    unsigned slot = index - first;
    if (arities[slot] != arity)
        return {index, false};
    // An undefined kind asks for nothing and fits any recorded one. After p is added as undefined
    // and then as PRED_IDB, adding it as PRED_EDB fails.
    if (kind == PRED_UNDEF || kinds[slot] == kind)
        return {index, true};
    if (kinds[slot] == PRED_UNDEF) {
        kinds[slot] = kind;
        return {index, true};
    }
    return {index, false};
}

}  // namespace velmor
