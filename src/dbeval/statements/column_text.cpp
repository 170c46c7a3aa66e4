// The text of a constant in a table column (see column_text.h).
#include "dbeval/statements/column_text.h"

#include <cctype>

namespace velmor::dbeval {

namespace column_text {

namespace {

// The text of a list value as the list functions write it: "[" ... "]"
// with balanced brackets, e.g. "[a,[b,c]]" or "[]".
bool listText(const std::string& v) {
    if (v.size() < 2 || v.front() != '[' || v.back() != ']')
        return false;
    int depth = 0;
    for (size_t i = 0; i < v.size(); ++i) {
        depth += v[i] == '[' ? 1 : v[i] == ']' ? -1 : 0;
        if (depth == 0 && i + 1 < v.size())
            return false;
    }
    return depth == 0;
}

}  // namespace

bool constantName(const std::string& v) {
    if (v.empty() || !std::islower(static_cast<unsigned char>(v[0])))
        return false;
    for (char c : v)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_')
            return false;
    return true;
}

bool integerText(const std::string& v) {
    size_t i = (!v.empty() && v[0] == '-') ? 1 : 0;
    if (i >= v.size())
        return false;
    for (; i < v.size(); ++i)
        if (!std::isdigit(static_cast<unsigned char>(v[i])))
            return false;
    return true;
}

std::string constantSpelling(const std::string& value) {
    if (marked(value))
        return value.substr(1);
    if (constantName(value) || integerText(value) || listText(value) || value.empty() ||
        value.find('"') != std::string::npos)
        return value;
    return "\"" + value + "\"";
}

std::string storedConstant(const std::string& spelling) {
    if (spelling.size() < 2 || spelling.front() != '"' || spelling.back() != '"') {
        // Bare digits would read back as the integer, another bare text
        // with quotes around it.
        if (integerText(spelling) || constantSpelling(spelling) != spelling)
            return kBareMark + spelling;
        return spelling;
    }
    std::string bare = spelling.substr(1, spelling.size() - 2);
    return constantSpelling(bare) == spelling ? bare : spelling;
}

}  // namespace column_text

}  // namespace velmor::dbeval
