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

NAMES_ITEM::NAMES_ITEM(const NAMES_ITEM& other)
    : name(duplicate(nullptr, other.name)), magic(other.magic) {}

NAMES_ITEM::NAMES_ITEM(NAMES_ITEM&& other) noexcept : name(other.name), magic(other.magic) {
    other.name = nullptr;
}

NAMES_ITEM& NAMES_ITEM::operator=(const NAMES_ITEM& other) {
    if (this != &other) {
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

std::pair<unsigned, bool> PREDICATE_NAMES::add(const char* text, unsigned arity, TYPE kind,
                                               bool isMagic) {
    std::pair<unsigned, bool> r;
    if (isMagic) {
        r = NAMESTABLE<NAMES_ITEM>::add(NAMES_ITEM(text, true));
    } else {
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
    if (kind == PRED_UNDEF || kinds[slot] == kind)
        return {index, true};
    if (kinds[slot] == PRED_UNDEF) {
        kinds[slot] = kind;
        return {index, true};
    }
    return {index, false};
}

}  // namespace velmor
