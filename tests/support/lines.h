// Test support: a sequence as text, one item a line.
//
// Lines(items) streams each item with its operator<< and ends it with a
// newline, so an empty sequence gives the empty text and a test compares
// rules, constraints, statements or answer sets with one expected string.
#pragma once

#include <sstream>
#include <string>

template <class Items>
std::string Lines(const Items& items) {
    std::ostringstream out;
    for (const auto& item : items)
        out << item << '\n';
    return out.str();
}
