/*
 * Turns a character the scanner could not place into an error text: a single byte goes through
 * ShownByte, while a longer UTF-8 sequence is decoded and shown with its code point.
 */
#include "language/characters.h"

#include <cstdio>

#include "core/check.h"

namespace velmor::language {

namespace {

std::string ShownByte(unsigned char c) {
    if (c == '\r')
        return "\\r";
    if (c >= 0x20 && c < 0x7f)
        return std::string(1, static_cast<char>(c));
    char code[8];
    std::snprintf(code, sizeof code, "\\x%02X", static_cast<unsigned>(c));
    return code;
}

}  // namespace

std::string UnknownCharacterMessage(const char* text, int length) {
    VELMOR_CHECK(length >= 1 && length <= 4, "one byte or one UTF-8 character");
    if (length == 1)
        return "syntax error (" + ShownByte(static_cast<unsigned char>(text[0])) + ")";
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    // The lead byte loses its length marker, then each following byte adds six bits: C3 A9 gives
    // 3, then 3 << 6 | 0x29 = 0xE9, shown as U+00E9.
    unsigned point = bytes[0] & (length == 2 ? 0x1fu : length == 3 ? 0x0fu : 0x07u);
    for (int i = 1; i < length; ++i)
        point = (point << 6) | (bytes[i] & 0x3fu);
    char code[16];
    std::snprintf(code, sizeof code, "U+%04X", point);
    return "syntax error (" + std::string(text, static_cast<std::size_t>(length)) + ", " + code +
           "): outside a quoted string only ASCII is read";
}

}  // namespace velmor::language
