/*
 * Recognises list built-ins by a leading "#" and a known ending, so "#xhead" matches while "head"
 * and a null pointer do not.
 */
#include "dbeval/sql_generator.h"

#include <cstring>

bool SqlStatementGenerator::isListBuiltIn(const char *name) {
    if (!name || name[0] != '#')
        return false;
    static const char *const suffixes[] = {"head", "tail", "pack", "cat", "memberNth", "packHTok", "unpack",
                                           "packDummy"};
    size_t n = std::strlen(name);
    for (const char *s : suffixes) {
        size_t k = std::strlen(s);
        // The length test comes first, as name + n - k would otherwise point before a short name.
        if (n >= k && std::strcmp(name + n - k, s) == 0)
            return true;
    }
    return false;
}
