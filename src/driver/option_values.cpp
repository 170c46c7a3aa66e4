/*
 * Turns the text of option arguments into numbers, name sets and lists, and reports bad text on a
 * stream the caller passes. The readers that take a single target assign it only when the whole
 * value is good, so a bad option leaves the earlier setting in place. The list parsers append as
 * they go and keep what they read before a fault. Several of them share one digit reader, which
 * moves a pointer forward and saturates instead of wrapping.
 */
#include "driver/option_values.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace velmor::driver {

namespace {

// Compares characters directly, so the locale plays no part and a negative char is simply no
// digit.
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Reads the digits at *p as an unsigned number, saturating at 32 bits, and
// moves *p past them.
unsigned ReadDigits(const char*& p) {
    std::uint64_t value = 0;
    while (IsDigit(*p)) {
        // Cannot wrap: value is at most 4294967296 here, and ten times that plus 9 fits easily in
        // 64 bits. "42949672960" reaches 4294967296 after ten digits, is clamped back to it after
        // the last one, and returns as 4294967295.
        value = value * 10 + static_cast<unsigned>(*p - '0');
        if (value > 0xFFFFFFFFull)
            value = 0xFFFFFFFFull + 1;  // keeps saturating
        ++p;
    }
    return value > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<unsigned>(value);
}

}  // namespace

namespace {

void WarnNumberOption(const char* name, long long min, long long max, std::ostream& warnings) {
    warnings << "Argument to " << name << "<n> must be an integer between " << min << " and " << max
             << " (inclusive) - ignored." << std::endl;
}

}  // namespace

// The result says whether the argument belongs to this option, not whether its value was good: a
// bad value warns, leaves target alone and still returns true. Only the prefix is compared, so a
// longer option that begins with the same characters matches too.
bool readNumberOption(const char* name, const char* argument, int& target, int min, int max,
                      std::ostream& warnings) {
    const std::size_t length = std::strlen(name);
    if (std::strncmp(argument, name, length) != 0)
        return false;
    const char* rest = argument + length;
    bool ok = true;
    long long value = 0;
    // An empty value counts as 0 and is accepted if 0 lies in the range.
    if (*rest != '\0') {
        char* end = nullptr;
        // strtoll sets errno on overflow but does not clear it, so an old ERANGE would reject a
        // good value.
        errno = 0;
        value = std::strtoll(rest, &end, 10);
        // strtoll accepts leading blanks; a value must start with a sign or a digit.
        if (*end != '\0' || errno == ERANGE || !(IsDigit(*rest) || *rest == '-' || *rest == '+'))
            ok = false;
    }
    // Compared as long long before the cast, so 3000000000 is refused and not narrowed into some
    // other int.
    if (ok && value >= min && value <= max) {
        target = static_cast<int>(value);
    } else {
        WarnNumberOption(name, min, max, warnings);
    }
    return true;
}

void readCountOption(const char* name, const char* value, unsigned& target, unsigned max,
                     std::ostream& warnings) {
    const char* p = value;
    unsigned long long number = 0;
    // Stops as soon as number exceeds max, which also keeps it from overflowing. With max 100,
    // "1234" goes 1, 12, 123 and stops before the 4, and the test below refuses it.
    while (IsDigit(*p) && number <= max) {
        number = number * 10 + static_cast<unsigned>(*p - '0');
        ++p;
    }
    // An empty value is refused here, whereas readNumberOption takes it as 0.
    if (p != value && *p == '\0' && number <= max)
        target = static_cast<unsigned>(number);
    else
        WarnNumberOption(name, 0, max, warnings);
}

// Text without a leading digit gives 0, and whatever follows the digits is ignored: "12ab" gives
// 12.
unsigned readLeadingUnsigned(const char* text) { return ReadDigits(text); }

void readModelCheckMode(const char* text, unsigned& target, std::ostream& warnings) {
    const char* p = text;
    const unsigned value = ReadDigits(p);
    // Without the first test an empty value would pass as mode 0; without the second "5x" would
    // pass as 5.
    const bool whole = p != text && *p == '\0';
    if (whole && (value == 0 || value == 1 || value == 5 || value == 9)) {
        target = value;
        return;
    }
    warnings << "Argument to -OMm=<n> must be one of 0, 1, 5 and 9 - ignored." << std::endl;
}

// Every piece before a comma is a name, also an empty one (which matches no
// predicate, so "-filter=," hides everything); the piece after the last
// comma counts only when it is not empty.
void ParseFilteredPredicates(const char* text, std::set<std::string>& names) {
    const char* start = text;
    for (const char* p = text;; ++p) {
        // "a,,b" yields "a", the empty name and "b", while "a," yields only "a".
        if (*p == ',') {
            names.emplace(start, p);
            start = p + 1;
        } else if (*p == '\0') {
            if (p != start)
                names.emplace(start, p);
            return;
        }
    }
}

void ParseCostBoundSpecification(const char* text, unsigned offset, std::vector<unsigned>& entries,
                                 std::ostream& warnings) {
    // offset must not exceed the length of text. "3,_,7" appends 3, kUnboundedCostEntry and 7.
    const char* p = text + offset;
    while (*p != '\0') {
        if (*p == '_') {
            entries.push_back(kUnboundedCostEntry);
            ++p;
        } else if (IsDigit(*p)) {
            entries.push_back(ReadDigits(p));
        } else {
            warnings << "Warning: costbound specification is bad: '" << p << "'" << std::endl;
            break;
        }
        if (*p == '\0')
            break;
        if (*p == ',') {
            // Looked at before stepping over the comma, since the loop would otherwise end there
            // without a warning.
            if (p[1] == '\0') {
                warnings << "Warning: costbound specification terminated by comma." << std::endl;
                break;
            }
            ++p;
            continue;
        }
        warnings << "Warning: costbound specification contains a bad delimiter: '" << *p << "'"
                 << std::endl;
        break;
    }
    // The vector is not cleared on entry, so this warning appears only if it was empty before and
    // nothing was read.
    if (entries.empty())
        warnings << "Warning: Empty costbound specification. Using default costbound." << std::endl;
}

void ParseHeuristicSpecification(const char* text, unsigned offset, std::vector<unsigned>& sequence,
                                 std::ostream& warnings) {
    const char* p = text + offset;
    while (*p != '\0') {
        // Same grammar as the cost bound but without "_": "2,x" keeps the 2, warns about "x" and
        // stops.
        if (!IsDigit(*p)) {
            warnings << "Warning: Heuristic specification is bad: '" << p << "'" << std::endl;
            break;
        }
        sequence.push_back(ReadDigits(p));
        if (*p == '\0')
            break;
        if (*p == ',') {
            if (p[1] == '\0') {
                warnings << "Warning: Heuristic specification terminated by comma." << std::endl;
                break;
            }
            ++p;
            continue;
        }
        warnings << "Warning: Heuristic specification contains a bad delimiter: '" << *p << "'"
                 << std::endl;
        break;
    }
    if (sequence.empty())
        warnings << "Warning: Empty heuristic specification. Using default heuristic." << std::endl;
}

CostWeight CostBoundLevelValue(unsigned entry) {
    // Tested first, or the marker would be scaled like an ordinary number. An entry of 3 becomes
    // 3000; the cast comes before the product so that it is computed in CostWeight if that type is
    // wider than unsigned.
    if (entry == kUnboundedCostEntry)
        return kCostUnbounded;
    return static_cast<CostWeight>(entry) * 1000u;
}

}  // namespace velmor::driver
