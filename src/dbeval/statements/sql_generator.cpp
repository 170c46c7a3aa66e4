// Naming of tables, columns and aliases, the dialect forms, and the small
// text operations of the SQL statement generator.
#include "dbeval/statements/sql_generator.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <iostream>

#include "core/check.h"
#include "dbeval/statements/column_text.h"

namespace velmor::dbeval {

using database::Table;
using database::TableAttribute;

// The search goes on behind the inserted value, so a value that holds the key is not replaced
// again: "a" by "aa" in "aba" gives "aabaa" and the count 2.
unsigned replaceAll(std::string& text, const std::string& key, const std::string& value) {
    // An empty key is found at every position, and the loop below would never end.
    if (key.empty())
        return 0;
    unsigned n = 0;
    for (size_t at = text.find(key); at != std::string::npos;
         at = text.find(key, at + value.size())) {
        text.replace(at, key.size(), value);
        ++n;
    }
    return n;
}

bool SqlStatementGenerator::isListBuiltIn(const char* name) { return isListBuiltinName(name); }

// The order matters: setDialect overwrites columnType, so the type given by the run is applied
// after it, and runTableName reads runTag, so the tag is set before the two table names are built.
void SqlStatementGenerator::setUp(const SqlRunSetup& setup) {
    setDialect(setup.dialect);
    semiNaive = setup.semiNaive;
    groundingReorder = setup.groundingReorder;
    runTag = setup.runTag;
    integerTable = runTableName(setup.integerTable);
    constTable = runTableName(setup.constTable);
    // A type given here replaces the whole column type, with the collation that setDialect
    // appended; an empty one leaves the dialect's type in force.
    if (!setup.columnType.empty())
        columnType = setup.columnType;
}

void SqlStatementGenerator::setDialect(const SqlDialect& forms) {
    dialect = forms;
    columnType = forms.columnType + forms.exactCollation;
}

namespace {

// A string shorter than the prefix compares unequal, so no length test is needed. Letter case
// counts here.
bool startsWith(const std::string& s, const char* prefix) {
    return s.compare(0, std::strlen(prefix), prefix) == 0;
}

// Only the characters of s are folded, so the prefix itself must be written in small letters or it
// can never match.
bool startsWithNoCase(const std::string& s, const char* prefix) {
    size_t n = std::strlen(prefix);
    if (s.size() < n)
        return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(s[i])) != prefix[i])
            return false;
    return true;
}

std::string upper(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// name cut to `length` characters, the last 17 of them "~" and the hash of
// `whole` (FNV-1a, 64 bits, in hexadecimal).
std::string cutWithHash(std::string name, const std::string& whole, size_t length) {
    std::uint64_t h = 1469598103934665603ull;
    for (unsigned char c : whole)
        h = (h ^ c) * 1099511628211ull;
    static const char digits[] = "0123456789abcdef";
    std::string hash(16, '0');
    // Filled from the last digit backwards, four bits at a time; small hashes keep their leading
    // zeros, so the length is the same for every name.
    for (int k = 15; k >= 0; --k, h >>= 4)
        hash[static_cast<size_t>(k)] = digits[h & 15];
    // The name must be longer than what is kept of it, since resize would otherwise pad it with
    // null characters. Both callers cut only names longer than `length`.
    name.resize(length - hash.size() - 1);
    return name + "~" + hash;
}

// The names the rewriting makes (they hold "#", which no predicate of a
// program does) grow with the rule they come from. A longer one than this
// is cut and given the hash of the whole predicate name (the table name
// has lost the "#" characters, so two predicates could give one name).
constexpr size_t InternalNameLength = 40;

std::string fittedTableName(const std::string& predicate, const std::string& name) {
    // A name without "#" in its predicate has only the general limit of fitName. An internal name
    // of 40 characters stays whole; one of 41 keeps its first 23, followed by "~" and 16 digits,
    // 40 in all.
    if (predicate.find('#') == std::string::npos || name.size() <= InternalNameLength)
        return SqlStatementGenerator::fitName(name);
    return cutWithHash(name, predicate, InternalNameLength);
}

}  // namespace

// The result depends on the name alone, so every place that builds the same long name gets the
// same short one, and long names with a common beginning still differ by their hash.
std::string SqlStatementGenerator::fitName(const std::string& name) {
    return name.size() <= MaxNameLength ? name : cutWithHash(name, name, MaxNameLength);
}

void SqlStatementGenerator::reportLongName(const std::string& name, size_t limit) const {
    // The database would cut it, and two names could become one.
    if (!reportedNames.insert(name).second)
        return;
    // Counts distinct names: a name met again has left the method above. Nothing is thrown, so the
    // caller goes on and the count tells of the failure.
    ++errors;
    std::cerr << "Name too long for the database: " << name << " (" << name.size()
              << " characters, at most " << limit << ")" << std::endl;
}

// A dot separates the parts of a qualified name, and each part is delimited by itself: with double
// quotes, s.t becomes "s"."t". Delimiting the whole would make it one identifier with a dot in it.
// The parts hold no dot, so the recursion is one level deep.
std::string SqlStatementGenerator::sqlName(const std::string& name) const {
    if (name.find('.') != std::string::npos) {
        std::string out;
        size_t from = 0;
        for (;;) {
            size_t dot = name.find('.', from);
            out += sqlName(
                name.substr(from, dot == std::string::npos ? std::string::npos : dot - from));
            if (dot == std::string::npos)
                return out;
            out += '.';
            from = dot + 1;
        }
    }
    // Always delimited: no server's list of reserved words can then take
    // a predicate's name from it.
    const char q = dialect.quote;
    std::string out(1, q);
    // A delimiter inside the name is doubled, or it would end the identifier early: a"b becomes
    // "a""b".
    for (char c : name) {
        out += c;
        if (c == q)
            out += q;
    }
    out += q;
    return out;
}

// A single quote is doubled under every dialect: it's becomes 'it''s'. A backslash is doubled only
// where the server reads it as an escape; elsewhere the second one would become part of the value.
std::string SqlStatementGenerator::sqlString(const std::string& value) const {
    std::string out = "'";
    for (char c : value) {
        out += c;
        if (c == '\'')
            out += '\'';
        else if (c == '\\' && dialect.backslashEscapes)
            out += '\\';
    }
    out += '\'';
    return out;
}

std::string SqlStatementGenerator::constantText(const TERM& t) {
    return column_text::storedConstant(t.getText());
}

// Integers are written bare and everything else as a quoted string in the form constantText gives,
// so the integer 5 becomes 5 and not '5'.
std::string SqlStatementGenerator::valueLiteral(const TERM& t) const {
    if (t.isInt())
        return std::to_string(t.getInt());
    return sqlString(constantText(t));
}

// Tests the beginning of the type in any letter case, so that lengths and longer spellings pass
// too: decimal(10,2) matches DECIMAL, and INTEGER matches INT.
bool SqlStatementGenerator::isNumericType(const std::string& type) {
    std::string t = upper(type);
    static const char* const numeric[] = {"INT",     "BIGINT",  "SMALLINT", "TINYINT", "MEDIUMINT",
                                          "NUMERIC", "DECIMAL", "FLOAT",    "REAL",    "DOUBLE",
                                          "NUMBER",  "SERIAL",  "BIGSERIAL"};
    for (const char* n : numeric)
        if (startsWith(t, n))
            return true;
    return false;
}

// Compares the whole type, unlike isNumericType: INT(11) is numeric there but not an exact integer
// type here.
bool SqlStatementGenerator::isExactIntegerType(const std::string& type) {
    const std::string t = upper(type);
    return t == "INTEGER" || t == "INT" || t == "BIGINT" || t == "SMALLINT";
}

// Only the beginning counts, so a length or a collation written after the type, as setDialect
// does, changes nothing.
bool SqlStatementGenerator::isCharacterType(const std::string& type) {
    const std::string t = upper(type);
    for (const char* kind : {"VARCHAR", "CHAR", "NVARCHAR", "NCHAR", "TEXT", "CHARACTER", "STRING"})
        if (startsWith(t, kind))
            return true;
    return false;
}

// An integer in a text column: digits (at most 18), with a minus sign for
// the negative values an empty #min or #max gives; anything else is a symbol
// and gives NULL.
std::string SqlStatementGenerator::numeric(const std::string& x) const {
    // x is the text of an SQL expression and is pasted several times into the result. In each form
    // the CASE guards the CAST, which may fail on some servers for a text that is no number, and
    // having no ELSE it gives NULL. Eighteen digits are fewer than the 19 of the largest 64-bit
    // integer, so the CAST cannot overflow.
    switch (dialect.numeric) {
        case SqlDialect::Numeric::Regexp:
            return "CASE WHEN " + x + " REGEXP '^-?[0-9]{1,18}$' THEN CAST(" + x +
                   " AS SIGNED) END";
        case SqlDialect::Numeric::SqlServerLike:
            // LIKE cannot repeat a character class, so the test is turned round: no character may
            // be a non-digit. The empty text passes that, hence the lower bound on the length. The
            // minus sign is not counted: "-42" has length 3 - 1 = 2 and passes, a lone "-" has 0
            // and gives NULL.
            return "CASE WHEN (" + x + " NOT LIKE '%[^0-9]%' OR (" + x +
                   " LIKE '-%' AND SUBSTRING(" + x + ", 2, 19) NOT LIKE '%[^0-9]%')) AND LEN(" + x +
                   ") - CASE WHEN " + x +
                   " LIKE '-%' THEN 1 ELSE 0 END BETWEEN 1 AND 18 THEN CAST(" + x +
                   " AS BIGINT) END";
        case SqlDialect::Numeric::OracleRegexpLike:
        case SqlDialect::Numeric::Db2RegexpLike:
            return "CASE WHEN REGEXP_LIKE(" + x + ", '^-?[0-9]{1,18}$') THEN CAST(" + x + " AS " +
                   (dialect.numeric == SqlDialect::Numeric::OracleRegexpLike ? "NUMBER(19)"
                                                                             : "BIGINT") +
                   ") END";
        case SqlDialect::Numeric::Glob:
            // SQLite has no regular expressions: a digit or a minus and a digit
            // first, only digits after the first character, 1 to 18 digits.
            return "CASE WHEN (" + x + " GLOB '[0-9]*' OR " + x + " GLOB '-[0-9]*') AND SUBSTR(" +
                   x + ", 2) NOT GLOB '*[^0-9]*' AND LENGTH(" + x + ") - (" + x +
                   " GLOB '-*') <= 18 THEN CAST(" + x + " AS INTEGER) END";
        case SqlDialect::Numeric::PosixRegex:
            break;
    }
    return "CASE WHEN " + x + " ~ '^-?[0-9]{1,18}$' THEN CAST(" + x + " AS BIGINT) END";
}

std::string SqlStatementGenerator::spelling(const std::string& x) const {
    // A symbol's stored text is its spelling, or (for a quoted constant
    // that reads back with its quotes restored) the spelling without them.
    std::string plain;
    std::string quoted;
    // `plain` is the condition under which the stored text is already the spelling: an identifier
    // that begins with a small letter, or a text that begins with a double quote or "[". So abc
    // stays abc, while Hello World gets its quotes back. In the CASE built below, the test for the
    // mark comes first, so the mark is cut off before the other tests can see the text.
    switch (dialect.numeric) {
        case SqlDialect::Numeric::Regexp:
            // BINARY makes the match depend on letter case; without it a text such as Abc could
            // pass for an identifier and lose its quotes.
            plain = x + " REGEXP BINARY '^([a-z][A-Za-z0-9_]*|\".*|[[].*)$'";
            // CONCAT, because || is by default a logical OR in MySQL and MariaDB.
            quoted = "CONCAT('\"', " + x + ", '\"')";
            break;
        case SqlDialect::Numeric::Glob:
            // GLOB has no repetition of a class, so an identifier takes two tests: the first
            // character is a small letter, and no character lies outside the permitted set.
            plain = "((" + x + " GLOB '[a-z]*' AND " + x + " NOT GLOB '*[^A-Za-z0-9_]*') OR " + x +
                    " GLOB '[\"[]*')";
            quoted = "'\"' || " + x + " || '\"'";
            break;
        case SqlDialect::Numeric::PosixRegex:
            plain = x + " ~ '^([a-z][A-Za-z0-9_]*|\".*|[[].*)$'";
            quoted = "'\"' || " + x + " || '\"'";
            break;
        // The other forms give the stored text as it is, without restoring quotes.
        default:
            return x;
    }
    // A symbol behind the mark (column_text::kBareMark) is spelled as the
    // text after it.
    std::string out =
        "CASE WHEN SUBSTR(" + x + ", 1, 1) = " + sqlString(std::string(1, column_text::kBareMark)) +
        " THEN SUBSTR(" + x + ", 2) WHEN " + plain + " THEN " + x + " ELSE " + quoted + " END";
    // The "C" collation compares and sorts by byte values, not by the locale of the database. The
    // parentheses make it apply to the whole CASE expression.
    if (dialect.numeric == SqlDialect::Numeric::PosixRegex)
        out = "(" + out + ") COLLATE \"C\"";
    return out;
}

namespace {

// Prefixes of the work tables of the run (compared ignoring letter case, as
// the catalogue compares names).
const char* const reservedPrefixes[] = {"u_",    "t_",        "d_",        "d1_",
                                        "grule", "aux_t",     "agr_t",     "tn",
                                        "v_",    "b_integer", "tmp_const", "query_results"};

bool hasReservedPrefix(const std::string& name) {
    // startsWithNoCase folds only the name, so a prefix added to the list must be in small
    // letters.
    for (const char* p : reservedPrefixes)
        if (startsWithNoCase(name, p))
            return true;
    return false;
}

std::string withoutHash(std::string s) {
    s.erase(std::remove(s.begin(), s.end(), '#'), s.end());
    return s;
}

// Predicate names are case-sensitive; table names are not on every
// database (SQLite, and every catalogue look-up here, folds them). A name
// without capitals or "$" stays as it is; in any other name each capital
// becomes "$" and its small letter, and each "$" becomes "$$". The map is
// one-to-one (only its results hold "$" where the names had none, and they
// read back uniquely), and no result holds a capital, so two results that
// differ also differ once folded.
std::string foldSafe(const std::string& name) {
    bool plain = true;
    for (char c : name)
        if (std::isupper(static_cast<unsigned char>(c)) || c == '$')
            plain = false;
    if (plain)
        return name;
    // For example Edge becomes $edge and stays apart from edge, and a$B becomes a$$$b.
    std::string out;
    out.reserve(name.size() + 4);
    for (char c : name) {
        if (std::isupper(static_cast<unsigned char>(c)))
            out += '$', out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        else if (c == '$')
            out += "$$";
        else
            out += c;
    }
    return out;
}

}  // namespace

// The tag stands at the end, where fitName may cut it off a long name; the hash covers the whole
// text with the tag, so names of different runs still differ.
std::string SqlStatementGenerator::runTableName(const std::string& base) const {
    return runTag.empty() ? base : fitName(base + "_" + runTag);
}

// These predicates have the same names in every run, so defaultTableName adds the run's tag to
// their tables. A name that begins with "grule" counts only when it is a work predicate; otherwise
// it is treated like any ordinary predicate.
bool SqlStatementGenerator::isRunOwnPredicate(const std::string& predicate) const {
    return predicate == "t_constr" || predicate == "t_q_constr" ||
           startsWith(predicate, "#query") ||
           (isWorkPredicate(predicate) && startsWith(predicate, "grule"));
}

std::string SqlStatementGenerator::predicateTableName(const std::string& predicate) const {
    // A temporary record, used only for the conversion that setName makes.
    Table t;
    t.setName(predicate);
    // "-p" gives "tn" + p and "#query..." gives "query_results": both are
    // names no other predicate reaches, since those are moved below.
    if (isWorkPredicate(predicate) || startsWith(predicate, "-") || startsWith(predicate, "#query"))
        return foldSafe(withoutHash(t.name));
    std::string name = withoutHash(t.name);
    // Moves the name out of the range of the work tables: t_x becomes v_t_x. Since "v_" is itself
    // reserved, v_t_x becomes v_v_t_x and the two do not meet. The prefix is added before folding,
    // so T_a becomes v_$t_a.
    if (hasReservedPrefix(name))
        return foldSafe("v_" + name);
    return foldSafe(name);
}

// The run's own predicates get the tag and the general length limit; all others go through
// fittedTableName, with its shorter limit for names made by the rewriting.
std::string SqlStatementGenerator::defaultTableName(const std::string& predicate) const {
    if (isRunOwnPredicate(predicate))
        return runTableName(predicateTableName(predicate));
    return fittedTableName(predicate, predicateTableName(predicate));
}

// An entry in EDBTables wins over one in IDBTables. The pointer leads into the map and is not
// owned by the caller; null means the predicate has no mapping.
const Table* SqlStatementGenerator::mappingOf(const std::string& predicate) const {
    auto e = tables.EDBTables.find(predicate);
    if (e != tables.EDBTables.end())
        return &e->second;
    auto i = tables.IDBTables.find(predicate);
    if (i != tables.IDBTables.end())
        return &i->second;
    return nullptr;
}

// A mapped name is used as registered, except for "#": it is not folded, prefixed or cut. Only a
// predicate without a mapping gets a name derived by defaultTableName.
std::string SqlStatementGenerator::getTableName(const std::string& predicate) const {
    if (const Table* t = mappingOf(predicate))
        return withoutHash(t->name);
    return defaultTableName(predicate);
}

// Columns count from 1. Without a mapping, or with i outside its attributes, the name is "a" and
// the number, such as a2.
std::string SqlStatementGenerator::attributeName(const std::string& predicate, unsigned i) const {
    std::string result = "a" + std::to_string(i);
    auto e = tables.EDBTables.find(predicate);
    const std::vector<TableAttribute>* attributes = nullptr;
    if (e != tables.EDBTables.end()) {
        attributes = &e->second.attributes;
    } else {
        auto d = tables.IDBTables.find(predicate);
        if (d != tables.IDBTables.end())
            attributes = &d->second.attributes;
    }
    // The test i >= 1 comes before the access because i is unsigned and 0 - 1 would wrap to a huge
    // index.
    if (attributes && i >= 1 && i <= attributes->size())
        return (*attributes)[i - 1].name;
    return result;
}

std::string SqlStatementGenerator::attributeType(const std::string& predicate, unsigned i) const {
    // An EDBTables entry without attributes is passed over here and IDBTables is asked, whereas
    // attributeName stops at the entry. Once the entry has attributes it decides alone, and a
    // column outside them gets the default type.
    auto e = tables.EDBTables.find(predicate);
    if (e != tables.EDBTables.end() && !e->second.attributes.empty()) {
        if (i >= 1 && i <= e->second.attributes.size())
            return e->second.attributes[i - 1].type;
        return columnType;
    }
    auto d = tables.IDBTables.find(predicate);
    if (d != tables.IDBTables.end() && !d->second.attributes.empty() && i >= 1 &&
        i <= d->second.attributes.size())
        return d->second.attributes[i - 1].type;
    return columnType;
}

// The number i keeps several uses of one table in a statement apart: edge with i = 2 gives edge_p2
// as a positive literal and edge_n2 as a negative one. Only these two hold the table name and may
// need cutting; j counts only for the built-in and external kinds.
std::string SqlStatementGenerator::alias(const std::string& tableName, unsigned i, unsigned kind,
                                         unsigned j) const {
    switch (kind) {
        case ALIAS_POSITIVE:
            return fitName(tableName + "_p" + std::to_string(i));
        case ALIAS_NEGATIVE:
            return fitName(tableName + "_n" + std::to_string(i));
        case ALIAS_BUILTIN:
            return "builtInAlias" + std::to_string(i) + "_" + std::to_string(j);
        case ALIAS_EXTERNAL:
            return "externalBuiltInAlias" + std::to_string(i) + "_" + std::to_string(j);
        default:
            // An unknown kind is reported and gives an empty alias, not an exception.
            std::cerr << "Wrong predicate type." << std::endl;
            return "";
    }
}

// The result has at least one piece: an empty text gives one empty piece, and a separator at the
// end gives an empty last one.
std::vector<std::string> SqlStatementGenerator::split(const std::string& text,
                                                      const std::string& separator) {
    std::vector<std::string> pieces;
    if (separator.empty())
        return {text};
    size_t from = 0;
    for (size_t at = text.find(separator); at != std::string::npos;
         at = text.find(separator, at + 1)) {
        // The search moves on by one character, so it also finds matches that overlap the
        // separator just used; these are skipped. "aaa" split at "aa" gives "" and "a".
        if (at < from)
            continue;
        pieces.push_back(text.substr(from, at - from));
        from = at + separator.size();
    }
    pieces.push_back(text.substr(from));
    return pieces;
}

// Splits at the commas outside parentheses by joining again what split has cut too finely.
// "a,f(b,c),d" is first cut into a, f(b, c) and d; "f(b" opens a group with depth 1, "c)" brings
// it back to 0, and the result is a, f(b,c) and d. The parentheses in the text must balance.
std::vector<std::string> SqlStatementGenerator::split2(const std::string& text) {
    std::vector<std::string> pieces = split(text, ",");
    if (pieces.size() == 1)
        return pieces;
    std::vector<std::string> out;
    std::string accumulator;
    int depth = 0;
    bool open = false;
    for (const std::string& piece : pieces) {
        // The surplus of opening over closing parentheses in this piece; a balanced piece such as
        // g(x) has 0 and stands alone.
        int s = 0;
        for (char c : piece)
            s += c == '(' ? 1 : (c == ')' ? -1 : 0);
        if (open) {
            if (depth + s != 0) {
                // Puts back the comma that split removed, since it belongs to the group.
                accumulator += piece + ",";
                depth += s;
            } else {
                accumulator += piece;
                out.push_back(accumulator);
                accumulator.clear();
                open = false;
                depth = 0;
            }
        } else if (s != 0) {
            accumulator += piece + ",";
            depth += s;
            open = true;
        } else {
            out.push_back(piece);
        }
    }
    return out;
}

// Repairs the list after an item was left empty. The first case that fits is handled and ends the
// call, so a text with two gaps needs two calls.
void SqlStatementGenerator::normalizeFrom(std::string& from) {
    // Six characters are just " FROM " with no table behind it; the clause is dropped altogether.
    if (from.size() == 6) {
        from.clear();
        return;
    }
    // The gap is at the front: "FROM , t" becomes "FROM t".
    size_t at = from.find("FROM , ");
    if (at != std::string::npos) {
        from.replace(at, 7, "FROM ");
        return;
    }
    if (from.size() >= 2 && from.compare(from.size() - 2, 2, ", ") == 0) {
        from.erase(from.size() - 2);
        return;
    }
    // The gap is in the middle: "a, , b" becomes "a, b".
    at = from.find(", , ");
    if (at != std::string::npos)
        from.replace(at, 4, ", ");
}

// Only records the statement for the clean-up and returns its text; nothing is run here.
std::string SqlStatementGenerator::cleanStatement(const std::string& name, bool isView) {
    if (isView) {
        std::string s = "DROP VIEW " + sqlName(name);
        // Views go to the front, since a server such as PostgreSQL refuses to drop a table that a
        // view still reads. The newest view comes first, so one built on an earlier view is
        // dropped before it.
        dropStatements.insert(dropStatements.begin(), s);
        return s;
    }
    std::string s = "DROP TABLE " + sqlName(name);
    dropStatements.push_back(s);
    VELMOR_CHECK(dropsOrdered(),
                 "the clean-up statements hold every DROP VIEW before every DROP TABLE");
    return s;
}

bool SqlRunNames::dropsOrdered() const {
    // Views are recognised by the first ten characters of the statement, so this text must agree
    // with what cleanStatement writes.
    const auto isView = [](const std::string& s) { return s.compare(0, 10, "DROP VIEW ") == 0; };
    return std::is_partitioned(dropStatements.begin(), dropStatements.end(), isView);
}

// Only t is delimited here; a, c and d go into the statement as given. a and d are column lists
// separated by ", " that match by position.
std::string SqlStatementGenerator::deleteSQL(const std::string& t, const std::string& a,
                                             const std::string& c, const std::string& d) const {
    if (!dialect.deleteByExists)
        return "DELETE FROM " + sqlName(t) + " WHERE ( " + a + " ) IN ( SELECT " + d + " FROM " +
               c + " )";
    // The columns are paired one by one: "a1, a2" and "b1, b2" give WHERE a1 = w_t.b1 AND a2 =
    // w_t.b2. The alias follows c directly, so c must be a single table.
    std::vector<std::string> as = split(a, ", "), ds = split(d, ", ");
    std::string condition;
    for (size_t k = 0; k < as.size() && k < ds.size(); ++k)
        condition += (k == 0 ? " WHERE " : " AND ") + as[k] + " = w_t." + ds[k];
    return "DELETE FROM " + sqlName(t) + " WHERE EXISTS ( SELECT " + d + " FROM " + c + " w_t" +
           condition + " )";
}

std::string SqlStatementGenerator::frameQuery(const std::string& query) const {
    if (dialect.bareInsertQuery)
        return " " + query + " ";
    return " (" + query + ") ";
}

std::string SqlStatementGenerator::insertSQL(const std::string& t, const std::string& q) const {
    return "INSERT INTO " + sqlName(t) + frameQuery(q);
}

// Gives the rows of p1's table that are not in p2's, each table name prefixed with x. w1 and w2
// are either empty or a complete WHERE clause with its leading space.
std::string SqlStatementGenerator::sqlExcept(const std::string& x, const std::string& p1,
                                             const std::string& w1, const std::string& p2,
                                             const std::string& w2) const {
    std::string t1 = sqlName(x + getTableName(p1)), t2 = sqlName(x + getTableName(p2));
    std::string first = "SELECT DISTINCT * FROM " + t1 + w1;
    std::string second = "SELECT DISTINCT * FROM " + t2 + w2;
    if (!isMySQL())
        return first + setDifference + "( " + second + " )";
    // The columns of the first table; a work table registered before its
    // predicate's table shares that table's columns.
    const Table* m = mappingOf(p1);
    // Either mapping will do for the column names, as both tables have the same columns.
    if (!m || m->attributes.empty())
        m = mappingOf(p2);
    // A WHERE clause already in w1 is continued with AND, since a second WHERE would be a syntax
    // error.
    const std::string and_ = w1.empty() ? " WHERE " : " AND ";
    // Without columns there is nothing to compare: the rows of the first table stay only if the
    // second query finds no row.
    if (!m || m->attributes.empty())  // no columns known: a propositional table
        return first + and_ + "NOT EXISTS ( " + second + " )";
    std::string columns;
    for (size_t i = 0; i < m->attributes.size(); ++i)
        columns += (i ? ", " : "") + sqlName(m->attributes[i].name);
    // The row is compared by position with SELECT *, so the second table must have as many
    // columns, in the same order.
    return first + and_ + "( " + columns + " ) NOT IN ( " + second + " )";
}

std::string SqlStatementGenerator::tableEnd() const {
    return dialect.noLogging ? " ) NOLOGGING" : " ) ";
}

std::string SqlStatementGenerator::renameTable(const std::string& a, const std::string& b) const {
    if (dialect.rename == SqlDialect::Rename::Db2)
        return "RENAME " + sqlName(a) + " TO " + sqlName(b);
    // sp_rename takes its names as string arguments; delimiters around the new name would become
    // part of it, so sqlString is used and not sqlName.
    if (dialect.rename == SqlDialect::Rename::SpRename)
        return "EXEC sp_rename " + sqlString(a) + ",  " + sqlString(b);
    return "ALTER TABLE " + sqlName(a) + " RENAME TO " + sqlName(b);
}

// A catalogue that was set from outside comes first. Otherwise one is made around dbManager at the
// first call and kept for later ones. The generator owns that one, so callers must not delete it,
// and they get null when there is neither a catalogue nor a dbManager.
SqlCatalog* SqlStatementGenerator::catalogue() {
    if (catalog)
        return catalog;
    if (!dbManager)
        return nullptr;
    if (!ownCatalog)
        ownCatalog = std::make_unique<DBManagerCatalog>(dbManager);
    return ownCatalog.get();
}

}  // namespace velmor::dbeval
