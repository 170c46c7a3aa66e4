// The rows of the USE directives' tables as facts of the program (see
// dbeval/upload/use_rows.h).
#include "dbeval/upload/use_rows.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <vector>

#include "core/state.h"
#include "database/dbmanager.h"
#include "database/evaluation_failed.h"
#include "dbeval/statements/column_text.h"
#include "dbeval/statements/sql_generator.h"

namespace velmor::dbeval {

using database::AuxiliaryDirective;
using database::DBManager;
using database::DBQuery;
using database::EvaluationFailed;
using database::Table;

namespace {

// An optional "-" and at least one digit: the integer, when it is one of
// the integer terms.
std::optional<int> integerValue(const std::string& v, bool& spelled) {
    size_t i = (!v.empty() && v[0] == '-') ? 1 : 0;
    spelled = i < v.size();
    long long magnitude = 0;
    for (size_t k = i; k < v.size() && spelled; ++k) {
        if (!std::isdigit(static_cast<unsigned char>(v[k])))
            spelled = false;
        else if (magnitude <= INT_MAX)
            magnitude = magnitude * 10 + (v[k] - '0');
    }
    if (!spelled || magnitude > INT_MAX)
        return std::nullopt;
    const int value = static_cast<int>(magnitude);
    return i ? -value : value;
}

// A value's reading (see useValueTerm): an integer, or the spelling of a
// constant; false where it has no term.
bool readValue(const std::string& v, bool& integer, int& number, std::string& spelling) {
    std::optional<int> value = integerValue(v, integer);
    if (integer) {
        number = value.value_or(0);
        return value.has_value();
    }
    if (v.empty())
        return false;
    for (char c : v)
        if (static_cast<unsigned char>(c) < 0x20)
            return false;
    const size_t quote = v.find('"');
    if (quote == std::string::npos) {
        spelling = column_text::constantName(v) ? v : "\"" + v + "\"";
        return true;
    }
    if (v.size() >= 3 && quote == 0 && v.find('"', 1) == v.size() - 1) {
        spelling = v;
        return true;
    }
    return false;
}

// A streamed directive's file of rows (Table::rows) holds, per value, its
// kind ('i' an integer, 'c' a constant), its length and its text (the
// decimal integer, the constant's stored text).
void spoolValue(std::FILE* f, char kind, const std::string& text) {
    const uint32_t length = static_cast<uint32_t>(text.size());
    if (std::fputc(kind, f) == EOF || std::fwrite(&length, sizeof length, 1, f) != 1 ||
        (length != 0 && std::fwrite(text.data(), 1, length, f) != length))
        database::FailEvaluation("EXIT: The rows of a USE table cannot be kept for the run.");
}

// The message of a value without a term.
[[noreturn]] void noTerm(const Table& t, const std::string& column, const char* value) {
    std::string shown = value ? "'" + std::string(value) + "'" : std::string("NULL");
    database::FailEvaluation("EXIT: Table " + t.name + ", column " + column + ": the value " +
                             shown + " has no term.");
}

// An atom of the directive's predicate joins the program as a fact does.
void addFact(Program& program, const std::string& predicate, std::vector<TERM>& terms) {
    ATOM atom(predicate.c_str(), &terms);
    PREDICATE_NAMES& preds = ATOM::Predicates;
    if (preds.kindOf(atom.pred) == PREDICATE_NAMES::PRED_IDB) {
        TDISJUNCTION<ATOM> head;
        head.push_back(atom);
        program.rules.emplace_back(&head, nullptr);
        return;
    }
    preds.kinds[atom.pred] = PREDICATE_NAMES::PRED_EDB;
    program.facts.add(std::move(atom));
}

bool hasRules(const std::string& predicate) {
    const auto found = ATOM::Predicates.lookup(predicate.c_str());
    return found.second && ATOM::Predicates.kinds[found.first] == PREDICATE_NAMES::PRED_IDB;
}

// The number of characters of a UTF-8 text.
size_t characters(const std::string& text) {
    size_t n = 0;
    for (char c : text)
        n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
}

// The width of a declared character type such as VARCHAR(20); 0 without.
size_t declaredWidth(const std::string& type) {
    if (!SqlStatementGenerator::isCharacterType(type))
        return 0;
    const size_t open = type.find('(');
    return open == std::string::npos ? 0 : std::strtoul(type.c_str() + open + 1, nullptr, 10);
}

bool integerColumn(SQLSMALLINT type) {
    switch (type) {
        case SQL_INTEGER:
        case SQL_SMALLINT:
        case SQL_BIGINT:
        case SQL_TINYINT:
        case SQL_NUMERIC:
        case SQL_DECIMAL:
            return true;
        default:
            return false;
    }
}

// Reads the rows of one directive into the program; a failure leaves by
// EvaluationFailed, its message printed. A table of the working database
// that the evaluation makes and fills with the directive's query gets the
// query's values in the declared types: a column of another kind, or a
// text longer than its type, stops the run here, named.
// spool: the directive whose rows go to file (then the evaluation writes
// them into a table of the run) rather than into the program.
void readTable(Program& program, const Table& t, const database::SourceDB& source, bool working,
               Table* spool, std::FILE* file) {
    auto stop = [&](const std::string& why) {
        database::FailEvaluation("EXIT: Table " + t.name + why);
    };
    DBManager db;
    db.stepThroughRows();
    db.createConnection(source);
    // The failed login is reported, with the data source tried.
    if (!db.connected)
        database::FailEvaluation("");
    unsigned n = static_cast<unsigned>(t.attributes.size());
    std::string query = t.sql;
    bool filled = false;  // the evaluation makes the table and fills it
    // A query of another data source reads from wherever it likes; a
    // table of the working database must be there, unless the directive
    // describes it, and with the arity the directive gives.
    if (query.empty() || working) {
        const int r = db.existTable(t.name.c_str(), n);
        if (r == -1)
            stop(" with different arity.");
        if (r == 0 && (!working || (t.attributes.empty() && query.empty())))
            stop(" not exist in db " + t.sourceDB.dataSource);
        if (r == 0 && query.empty())
            return;  // the evaluation makes it, empty
        filled = r == 0;
        if (query.empty())
            query = "SELECT * FROM " + db.quoteIdentifier(db.catalogueName(t.name));
    }
    DBQuery rows(db, query, 0);
    const int count = rows.ok() ? rows.columnCount() : -1;
    if (count < 0)
        stop(" cannot be read from db " + t.sourceDB.dataSource);
    if (!t.attributes.empty() && static_cast<unsigned>(count) != t.attributes.size())
        stop(" with different arity.");
    n = static_cast<unsigned>(count);
    std::vector<std::string> columns(n);
    std::vector<size_t> widths(n, 0);
    for (unsigned k = 0; k < n; ++k) {
        SQLSMALLINT type = 0, scale = 0;
        SQLULEN size = 0;
        if (!rows.describe(k + 1, columns[k], type, size, scale))
            stop(" cannot be read from db " + t.sourceDB.dataSource);
        if (!filled || t.attributes.empty())
            continue;
        const std::string& declared = t.attributes[k].type;
        if (SqlStatementGenerator::isNumericType(declared) != integerColumn(type))
            stop(", column " + columns[k] + ": the declared type " + declared +
                 " is not the query's " + DBManager::odbc2sqlType(type, size, scale) + ".");
        widths[k] = declaredWidth(declared);
    }
    std::vector<TERM> terms(n);
    std::string value, spelling;
    if (spool) {
        spool->valueKinds.assign(n, 0);
        spool->longestValue = 0;
        spool->rowCount = 0;
    }
    int fetched;
    while ((fetched = rows.fetch()) == 1) {
        for (unsigned k = 0; k < n; ++k) {
            bool null = false;
            if (!rows.text(k + 1, value, null, "---WARNING---\n\nError In SQLFetch"))
                stop(" cannot be read from db " + t.sourceDB.dataSource);
            if (null)
                noTerm(t, columns[k], nullptr);
            bool integer = false;
            int number = 0;
            if (!readValue(value, integer, number, spelling) ||
                value.find('\0') != std::string::npos)
                noTerm(t, columns[k], value.c_str());
            if (widths[k] != 0 && characters(value) > widths[k])
                stop(", column " + columns[k] + ": the value '" + value +
                     "' is longer than the declared type " + t.attributes[k].type + ".");
            if (!spool) {
                terms[k] = integer ? TERM(number, 0) : TERM(spelling.c_str());
                continue;
            }
            spool->valueKinds[k] |= integer ? 1u : 2u;
            if (integer) {
                spoolValue(file, 'i', std::to_string(number));
            } else {
                spool->longestValue = std::max(spool->longestValue, characters(spelling));
                spoolValue(file, 'c', column_text::storedConstant(spelling));
            }
        }
        if (spool)
            ++spool->rowCount;
        else
            addFact(program, t.alias, terms);
    }
    if (fetched != 0)
        stop(" cannot be read from db " + t.sourceDB.dataSource);
}

}  // namespace

std::optional<TERM> useValueTerm(const std::string& v) {
    bool integer = false;
    int number = 0;
    std::string spelling;
    if (!readValue(v, integer, number, spelling))
        return std::nullopt;
    return integer ? TERM(number, 0) : TERM(spelling.c_str());
}

void ReadStreamedRows(
    const Table& t,
    const std::function<void(const std::vector<std::string>&, const std::vector<bool>&)>& each) {
    if (!t.rows || t.rows->get() == nullptr)
        return;
    std::FILE* f = t.rows->get();
    const size_t n = t.valueKinds.size();
    std::vector<std::string> texts(n);
    std::vector<bool> integers(n);
    std::rewind(f);
    for (size_t row = 0; row < t.rowCount; ++row) {
        for (size_t k = 0; k < n; ++k) {
            const int kind = std::fgetc(f);
            uint32_t length = 0;
            if (kind == EOF || std::fread(&length, sizeof length, 1, f) != 1)
                database::FailEvaluation("EXIT: Table " + t.name + " cannot be read back.");
            texts[k].resize(length);
            if (length != 0 && std::fread(&texts[k][0], 1, length, f) != length)
                database::FailEvaluation("EXIT: Table " + t.name + " cannot be read back.");
            integers[k] = kind == 'i';
        }
        each(texts, integers);
    }
    t.rows->close();
}

bool ReadUseTables(Program& program, AuxiliaryDirective& directives) {
    const database::SourceDB& working = directives.sourceDB;
    try {
        for (auto it = directives.EDBTables.begin(); it != directives.EDBTables.end();) {
            const Table& t = it->second;
            const bool own = t.sourceDB.dataSource == working.dataSource;
            // The evaluation refuses this one: it would write the table.
            if (own && t.sql.empty() && hasRules(t.alias)) {
                ++it;
                continue;
            }
            // The rows of a predicate without rules that the program
            // names go to the evaluation's table of the predicate, not
            // into the program.
            const auto found = ATOM::Predicates.lookup(t.alias.c_str());
            Table used = t;
            std::FILE* file = found.second && !hasRules(t.alias) ? std::tmpfile() : nullptr;
            used.streamed = file != nullptr;
            if (file)
                used.rows = std::make_shared<database::RowSpool>(file);
            readTable(program, t, own ? working : t.sourceDB, own, file ? &used : nullptr, file);
            if (found.second && ATOM::Predicates.kinds[found.first] == PREDICATE_NAMES::PRED_UNDEF)
                ATOM::Predicates.kinds[found.first] = PREDICATE_NAMES::PRED_EDB;
            // Without rows there is nothing to write.
            if (file && used.rowCount == 0) {
                used.rows.reset();
                used.streamed = false;
            }
            directives.usedTables[it->first] = used;
            it = directives.EDBTables.erase(it);
        }
    } catch (const EvaluationFailed&) {
        return false;
    }
    return true;
}

}  // namespace velmor::dbeval
