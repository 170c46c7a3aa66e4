#include "database/odbc.h"
#include "database/odbc_connection.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <sstream>

#include "core/end_of_run.h"
#include "core/atom.h"
#include "core/interpret.h"
#include "core/options.h"
#include "core/rule.h"
#include "core/state.h"
#include "core/term.h"

SQLHENV V_OD_Env = nullptr;
SQLHDBC V_OD_hdbc = nullptr;
SQLHSTMT V_OD_hstmt = nullptr;

std::vector<ODBC_IMPORT> &odbcImports() {
    static auto *const imports = (programState(), new std::vector<ODBC_IMPORT>());
    return *imports;
}

std::vector<ODBC_EXPORT> &odbcExports() {
    static auto *const exports = (programState(), new std::vector<ODBC_EXPORT>());
    return *exports;
}

void odbcAddImport(const char *dataSource, const char *user, const char *password, const char *query,
                   const char *predicate, const char *typeList) {
    ODBC_IMPORT rec{dataSource, user, password, query, predicate, typeList ? typeList : ""};
    auto &list = ODBC_Imports;
    auto pos = list.begin();
    while (pos != list.end() && pos->dataSource != rec.dataSource)
        ++pos;
    list.insert(pos, std::move(rec));
}

namespace {

SQLCHAR *Text(const char *text) { return reinterpret_cast<SQLCHAR *>(const_cast<char *>(text)); }

bool Ok(SQLRETURN rc) { return rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO; }

void Report(const char *what, SQLRETURN rc) {
    std::cerr << "ODBC error (" << what << ", " << rc << ")" << std::endl;
}

void ReportDiagnostics(SQLHSTMT statement) {
    SQLCHAR state[6] = {0};
    SQLCHAR message[201] = {0};
    SQLINTEGER native = 0;
    SQLSMALLINT length = 0;
    SQLError(V_OD_Env, V_OD_hdbc, statement, state, &native, message, 200, &length);
    std::cerr << " DBMessage(" << message << ") DBError(" << native << ")\n\n" << std::endl;
}

void FreeStatement(SQLHSTMT &statement) {
    if (statement != nullptr)
        SQLFreeHandle(SQL_HANDLE_STMT, statement);
    statement = nullptr;
}

std::string Upper(std::string text) {
    for (char &c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

size_t SkipBlanks(const std::string &text, size_t from = 0) {
    while (from < text.size() && std::isspace(static_cast<unsigned char>(text[from])))
        ++from;
    return from;
}

// Reads one column of the fetched row as text, whole: a value longer than
// the buffer arrives in pieces. null tells NULL apart.
SQLRETURN ReadText(SQLHSTMT statement, SQLUSMALLINT column, std::string &value, bool &null) {
    value.clear();
    null = false;
    char piece[1024];
    for (;;) {
        SQLLEN ind = 0;
        const SQLRETURN rc = SQLGetData(statement, column, SQL_C_CHAR, piece, sizeof piece, &ind);
        if (rc == SQL_NO_DATA)
            return SQL_SUCCESS;
        if (!Ok(rc))
            return rc;
        if (ind == SQL_NULL_DATA) {
            null = true;
            return SQL_SUCCESS;
        }
        if (ind != SQL_NO_TOTAL && ind < static_cast<SQLLEN>(sizeof piece)) {
            value.append(piece, static_cast<size_t>(ind));
            return SQL_SUCCESS;
        }
        value.append(piece, sizeof piece - 1);
    }
}

// --- the row builder ------------------------------------------------------

std::vector<TERM> current_idents;
bool row_open = false;

void rdbms_rowcheck(const char *) {
    if (!row_open) {
        current_idents.clear();
        row_open = true;
    }
}

void rdbms_sendInt(int value, const char *predicate) {
    rdbms_rowcheck(predicate);
    current_idents.push_back(TERM(value, 0));
}

void rdbms_sendString(const char *text, size_t length, const char *predicate) {
    rdbms_rowcheck(predicate);
    std::string value(text, std::min(length, std::strlen(text)));
    size_t end = value.size();
    while (end > 1 && value[end - 1] == ' ')
        --end;
    value.resize(end);
    current_idents.push_back(TERM(("\"" + value + "\"").c_str()));
}

void rdbms_sendRowEnd(const char *predicate) {
    if (!row_open)
        return;
    row_open = false;
    ATOM atom(predicate, &current_idents);
    PREDICATE_NAMES &preds = ATOM::Predicates;
    const PREDICATE_NAMES::TYPE kind = preds.kindOf(atom.pred);
    if (kind == PREDICATE_NAMES::PRED_UNDEF || kind == PREDICATE_NAMES::PRED_EDB) {
        preds.kinds[atom.pred] = PREDICATE_NAMES::PRED_EDB;
        EDB.add(std::move(atom));
    } else {
        preds.kinds[atom.pred] = PREDICATE_NAMES::PRED_IDB;
        TDISJUNCTION<ATOM> head;
        head.push_back(atom);
        IDB.emplace_back(&head, nullptr);
    }
}

// --- one import -------------------------------------------------------------

enum class Conversion { Automatic, UInt, URInt, Const, QConst };
enum class ColumnClass { Integer, Numeric, Text, Unsupported };

ColumnClass ClassOf(SQLSMALLINT type) {
    switch (type) {
    case SQL_INTEGER: case SQL_SMALLINT: case SQL_BIGINT: case SQL_TINYINT:
    case -15: case -16: case -17: case -18:
        return ColumnClass::Integer;
    case SQL_NUMERIC: case SQL_DECIMAL: case SQL_FLOAT: case SQL_REAL: case SQL_DOUBLE:
        return ColumnClass::Numeric;
    case SQL_CHAR: case SQL_VARCHAR: case SQL_LONGVARCHAR: case SQL_TYPE_DATE: case SQL_TYPE_TIMESTAMP: case SQL_BINARY:
        return ColumnClass::Text;
    default:
        return ColumnClass::Unsupported;
    }
}

bool ParseTypeList(const std::string &list, std::vector<Conversion> &conversions) {
    static const std::pair<const char *, Conversion> keywords[] = {
        {"UT_INT", Conversion::UInt}, {"CONST", Conversion::Const}, {"Q_CONST", Conversion::QConst},
        {"UR_INT", Conversion::URInt}, {"U_INT", Conversion::UInt}};
    std::stringstream entries(list);
    std::string entry;
    while (std::getline(entries, entry, ',')) {
        const std::string word = Upper(entry.substr(SkipBlanks(entry)));
        bool known = false;
        for (const auto &k : keywords) {
            if (!word.empty() && word.compare(0, std::strlen(k.first), k.first) == 0) {
                conversions.push_back(k.second);
                known = true;
                break;
            }
        }
        if (!known)
            return false;
    }
    if (!list.empty() && list.back() == ',')
        return false;  // a last, empty entry
    return true;
}

// An integer term value from a 64-bit magnitude; false, reported, when it
// is outside the range of integer terms.
bool IntegerValue(long double magnitude, const std::string &written, int &value) {
    if (!(magnitude <= static_cast<long double>(INT_MAX))) {
        std::cerr << "ODBC: value " << written << " is outside the range of integers." << std::endl;
        return false;
    }
    value = static_cast<int>(magnitude);
    return true;
}

struct Column {
    SQLSMALLINT type = 0;
    ColumnClass kind = ColumnClass::Text;
    Conversion conversion = Conversion::Automatic;
    bool asText = true;
};

// Converts the current row's column to an argument of the row; false on
// failure (reported).
bool ConvertColumn(SQLUSMALLINT number, const Column &col, const char *predicate) {
    std::string text;
    bool null = false;
    SQLRETURN rc = SQL_SUCCESS;
    int64_t whole = 0;
    double real = 0;
    SQLLEN ind = 0;
    if (col.asText)
        rc = ReadText(V_OD_hstmt, number, text, null);
    else if (col.kind == ColumnClass::Integer)
        rc = SQLGetData(V_OD_hstmt, number, SQL_C_SBIGINT, &whole, 0, &ind);
    else
        rc = SQLGetData(V_OD_hstmt, number, SQL_C_DOUBLE, &real, 0, &ind);
    if (!Ok(rc)) {
        Report("type column", rc);
        ReportDiagnostics(V_OD_hstmt);
        return false;
    }
    if (!col.asText && ind == SQL_NULL_DATA)
        null = true;
    if (null) {
        rdbms_sendString("null", 4, predicate);
        return true;
    }
    int value = 0;
    switch (col.conversion) {
    case Conversion::Const: {
        size_t end = text.size();
        while (end > 0 && text[end - 1] == ' ')
            --end;
        text.resize(end);
        rdbms_rowcheck(predicate);
        current_idents.push_back(TERM(text.c_str()));
        return true;
    }
    case Conversion::QConst:
        rdbms_sendString(text.c_str(), text.size(), predicate);
        return true;
    case Conversion::UInt:
    case Conversion::URInt:
        if (col.kind == ColumnClass::Integer) {
            const long double magnitude = std::fabs(static_cast<long double>(whole));
            if (!IntegerValue(magnitude, std::to_string(whole), value))
                return false;
        } else if (col.kind == ColumnClass::Numeric) {
            long double magnitude = col.conversion == Conversion::URInt
                                        ? std::trunc(std::fabs(static_cast<long double>(real)) + 0.5L)
                                        : std::fabs(std::floor(static_cast<long double>(real)));
            std::ostringstream written;
            written << real;
            if (!IntegerValue(magnitude, written.str(), value))
                return false;
        } else if (col.type == SQL_CHAR || col.type == SQL_VARCHAR || col.type == SQL_LONGVARCHAR) {
            errno = 0;
            const long long read = std::strtoll(text.c_str(), nullptr, 10);
            const long double magnitude = errno == ERANGE ? static_cast<long double>(LLONG_MAX) * 2
                                                          : std::fabs(static_cast<long double>(read));
            if (!IntegerValue(magnitude, text, value))
                return false;
        } else {
            std::cerr << "Error in conversion type." << std::endl;
            return false;
        }
        rdbms_sendInt(value, predicate);
        return true;
    case Conversion::Automatic:
        break;
    }
    return false;
}

bool RunImport(const ODBC_IMPORT &import) {
    const size_t start = SkipBlanks(import.query);
    if (Upper(import.query.substr(start, 6)) != "SELECT" || !singleStatement(import.query)) {
        std::cerr << "ODBC: error in the writing of SELECT." << std::endl;
        odbcDisconnect();
        return false;
    }
    if (!insertString(import.query.c_str(), V_OD_hstmt))
        return false;
    SQLSMALLINT count = 0;
    SQLRETURN rc = SQLNumResultCols(V_OD_hstmt, &count);
    if (!Ok(rc)) {
        Report("getNumberOfColumns", rc);
        odbcDisconnect();
        return false;
    }
    std::vector<Column> columns(static_cast<size_t>(count));
    if (!import.typeList.empty()) {
        std::vector<Conversion> conversions;
        if (!ParseTypeList(import.typeList, conversions)) {
            std::cerr << "ODBC error in type statement." << std::endl;
            odbcDisconnect();
            return false;
        }
        if (conversions.size() != columns.size()) {
            odbcDisconnect();
            return false;
        }
        for (size_t i = 0; i < columns.size(); ++i) columns[i].conversion = conversions[i];
    }
    for (size_t i = 0; i < columns.size(); ++i) {
        Column &col = columns[i];
        SQLCHAR name[1001] = {0};
        SQLSMALLINT nameLength = 0, scale = 0, nullable = 0;
        SQLULEN size = 0;
        SQLDescribeCol(V_OD_hstmt, static_cast<SQLUSMALLINT>(i + 1), name, sizeof name, &nameLength, &col.type, &size,
                       &scale, &nullable);
        col.kind = ClassOf(col.type);
        if (col.kind == ColumnClass::Unsupported) {
            std::cerr << "Type not supported (" << col.type << ")" << std::endl;
            odbcDisconnect();
            return false;
        }
        if (col.conversion == Conversion::Automatic)
            col.conversion = col.kind == ColumnClass::Integer   ? Conversion::UInt
                             : col.kind == ColumnClass::Numeric ? Conversion::URInt
                                                                : Conversion::QConst;
        col.asText = col.kind == ColumnClass::Text || col.conversion == Conversion::Const ||
                     col.conversion == Conversion::QConst;
    }
    const char *predicate = import.predicate.c_str();
    for (;;) {
        rc = SQLFetch(V_OD_hstmt);
        if (rc == SQL_NO_DATA)
            break;
        if (!Ok(rc)) {
            Report("SQLFetch", rc);
            ReportDiagnostics(V_OD_hstmt);
            odbcDisconnect();
            return false;
        }
        for (size_t i = 0; i < columns.size(); ++i) {
            if (!ConvertColumn(static_cast<SQLUSMALLINT>(i + 1), columns[i], predicate)) {
                row_open = false;
                odbcDisconnect();
                return false;
            }
        }
        if (columns.empty())
            rdbms_rowcheck(predicate);
        rdbms_sendRowEnd(predicate);
    }
    FreeStatement(V_OD_hstmt);
    return true;
}

// --- one export -------------------------------------------------------------

std::string QuotedName(const std::string &name) {
    SQLCHAR quote[8] = {0};
    SQLSMALLINT length = 0;
    char q = '"';
    if (Ok(SQLGetInfo(V_OD_hdbc, SQL_IDENTIFIER_QUOTE_CHAR, quote, sizeof quote, &length)) && length == 1 &&
        quote[0] != ' ')
        q = static_cast<char>(quote[0]);
    std::string quoted(1, q);
    for (char c : name) {
        if (c == q)
            quoted += c;
        quoted += c;
    }
    return quoted + q;
}

// The catalogue's spelling of a table that equals name apart from letter
// case ("" when there is none); false after an ODBC failure (reported, the
// connection closed).
bool FindTable(const std::string &name, std::string &spelled) {
    spelled.clear();
    SQLHSTMT statement = nullptr;
    SQLRETURN rc = SQLAllocHandle(SQL_HANDLE_STMT, V_OD_hdbc, &statement);
    if (!Ok(rc)) {
        Report("AllocHandle", rc);
        odbcDisconnect();
        return false;
    }
    // MySQL and MariaDB list the tables of every database without a
    // catalogue: name the connection's own.
    SQLCHAR dbms[64] = {0};
    SQLSMALLINT dbmsLength = 0;
    std::string catalog;
    if (Ok(SQLGetInfo(V_OD_hdbc, SQL_DBMS_NAME, dbms, sizeof dbms, &dbmsLength))) {
        const std::string product = Upper(reinterpret_cast<char *>(dbms));
        if (product.find("MYSQL") != std::string::npos || product.find("MARIADB") != std::string::npos) {
            SQLCHAR current[256] = {0};
            SQLINTEGER currentLength = 0;
            if (Ok(SQLGetConnectAttr(V_OD_hdbc, SQL_ATTR_CURRENT_CATALOG, current, sizeof current - 1, &currentLength)))
                catalog = reinterpret_cast<char *>(current);
        }
    }
    rc = SQLTables(statement, catalog.empty() ? nullptr : Text(catalog.c_str()), catalog.empty() ? 0 : SQL_NTS,
                   nullptr, 0, nullptr, 0, Text("TABLE"), SQL_NTS);
    if (!Ok(rc)) {
        Report("SQLTables", rc);
        FreeStatement(statement);
        odbcDisconnect();
        return false;
    }
    const std::string wanted = Upper(name);
    while (Ok(SQLFetch(statement))) {
        std::string found;
        bool null = false;
        if (Ok(ReadText(statement, 3, found, null)) && !null && Upper(found) == wanted) {
            spelled = found;
            break;
        }
    }
    FreeStatement(statement);
    return true;
}

// result: 1 the table exists with arity columns (their SQL types in
// columnTypes), -1 it exists with another count, 0 it does not exist.
bool existsTable(const std::string &spelled, unsigned arity, int &result, std::vector<SQLSMALLINT> &columnTypes) {
    result = 0;
    if (spelled.empty())
        return true;
    SQLHSTMT statement = nullptr;
    const std::string query = "SELECT * FROM " + QuotedName(spelled) + " WHERE 1 = 0";
    if (!insertString(query.c_str(), statement))
        return false;
    SQLSMALLINT count = 0;
    const SQLRETURN rc = SQLNumResultCols(statement, &count);
    if (!Ok(rc)) {
        Report("getNumberOfColumns", rc);
        FreeStatement(statement);
        odbcDisconnect();
        return false;
    }
    result = 1;
    if (static_cast<unsigned>(count) != arity) {
        result = -1;
    } else {
        columnTypes.assign(arity, SQL_VARCHAR);
        for (unsigned i = 0; i < arity; ++i) {
            SQLCHAR name[1001] = {0};
            SQLSMALLINT nameLength = 0, scale = 0, nullable = 0;
            SQLULEN size = 0;
            SQLDescribeCol(statement, static_cast<SQLUSMALLINT>(i + 1), name, sizeof name, &nameLength,
                           &columnTypes[i], &size, &scale, &nullable);
        }
    }
    FreeStatement(statement);
    return true;
}

bool NumericColumn(SQLSMALLINT type) {
    switch (type) {
    case SQL_INTEGER: case SQL_NUMERIC: case SQL_DECIMAL: case SQL_SMALLINT: case SQL_FLOAT: case SQL_REAL:
    case SQL_DOUBLE: case SQL_BIGINT: case SQL_TINYINT: case -15: case -16: case -17: case -18:
        return true;
    default:
        return false;
    }
}

// A constant's value as text: without its quotes when it is a quoted one.
std::string ValueText(const TERM &term) {
    if (term.isInt())
        return std::to_string(term.getInt());
    std::string text = term.getText();
    if (text.find('"') != std::string::npos && text.size() >= 2)
        text = text.substr(1, text.size() - 2);
    return text;
}

// Writes the atoms of one predicate into the table over the open
// connection, and closes it.
bool ExportAtoms(const std::string &predicate, const GINTERPRET *model, const INTERPRET *interpretation,
                 const std::string &table, const std::string &spelled) {
    const std::pair<unsigned, bool> pred = ATOM::Predicates.find(predicate.c_str());
    const unsigned arity = pred.second ? ATOM::Predicates.arityOf(pred.first) : 0;
    std::vector<const ATOM *> atoms;
    if (pred.second) {
        if (model != nullptr) {
            const unsigned count = static_cast<unsigned>(model->values.size());
            for (unsigned i = 0; i < count; ++i) {
                if (model->values[i] <= 3)
                    continue;
                const ATOM &atom = GATOM::fromIndex(i).getTheRealOne();
                if (atom.pred == pred.first)
                    atoms.push_back(&atom);
            }
        }
        if (OptionPrintFacts)
            for (const ATOM &atom : EDB.getSet(pred.first)) atoms.push_back(&atom);
        if (interpretation != nullptr)
            for (const ATOM &atom : interpretation->positive.getSet(pred.first)) atoms.push_back(&atom);
    }
    // No true atom: the table stays as it is (emptied by REPLACE), which is
    // the answer.
    if (atoms.empty()) {
        odbcDisconnect();
        return true;
    }
    if (arity == 0) {
        std::cerr << "ODBC: " << predicate << " has no arguments and cannot be written into a table." << std::endl;
        odbcDisconnect();
        return false;
    }
    int exists = 0;
    std::vector<SQLSMALLINT> columnTypes;
    if (!existsTable(spelled, arity, exists, columnTypes))
        return false;
    if (exists == -1) {
        std::cerr << "\nWARNING: table " << table << " exists but with different arity." << std::endl;
        odbcDisconnect();
        return false;
    }
    const std::string target = QuotedName(exists == 1 ? spelled : table);
    if (exists == 0) {
        std::string create = "CREATE TABLE " + target + " (";
        const std::vector<TERM> &first = *atoms.front()->getParams();
        for (unsigned i = 0; i < arity; ++i) {
            const bool integer = first[i].isInt();
            create += (i ? "," : "") + std::string("a") + std::to_string(i + 1) + (integer ? " INTEGER" : " VARCHAR(255)");
            columnTypes.push_back(integer ? SQL_INTEGER : SQL_VARCHAR);
        }
        create += ")";
        SQLHSTMT statement = nullptr;
        if (!insertString(create.c_str(), statement))
            return false;
        FreeStatement(statement);
    }
    std::string insert = "INSERT INTO " + target + " VALUES( ";
    for (unsigned i = 0; i < arity; ++i) insert += i + 1 < arity ? "?, " : "?)";
    SQLHSTMT statement = nullptr;
    SQLRETURN rc = SQLAllocHandle(SQL_HANDLE_STMT, V_OD_hdbc, &statement);
    if (!Ok(rc)) {
        Report("AllocHandle", rc);
        odbcDisconnect();
        return false;
    }
    rc = SQLPrepare(statement, Text(insert.c_str()), SQL_NTS);
    std::vector<std::string> texts(arity);
    std::vector<SQLINTEGER> integers(arity);
    std::vector<SQLLEN> lengths(arity);
    for (size_t a = 0; Ok(rc) && a < atoms.size(); ++a) {
        const std::vector<TERM> &args = *atoms[a]->getParams();
        for (unsigned i = 0; Ok(rc) && i < arity; ++i) {
            const SQLUSMALLINT number = static_cast<SQLUSMALLINT>(i + 1);
            if (NumericColumn(columnTypes[i]) && args[i].isInt()) {
                integers[i] = args[i].getInt();
                lengths[i] = 0;
                rc = SQLBindParameter(statement, number, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &integers[i],
                                      0, &lengths[i]);
            } else {
                texts[i] = ValueText(args[i]);
                lengths[i] = static_cast<SQLLEN>(texts[i].size());
                rc = SQLBindParameter(statement, number, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR,
                                      std::max<SQLULEN>(texts[i].size(), 1), 0, const_cast<char *>(texts[i].c_str()),
                                      lengths[i], &lengths[i]);
            }
        }
        if (Ok(rc))
            rc = SQLExecute(statement);
        if (rc == SQL_NO_DATA)
            rc = SQL_SUCCESS;
    }
    if (!Ok(rc)) {
        Report("Insert", rc);
        ReportDiagnostics(statement);
        FreeStatement(statement);
        odbcDisconnect();
        return false;
    }
    FreeStatement(statement);
    odbcDisconnect();
    return true;
}

void RunExport(const ODBC_EXPORT &e, const INTERPRET *interpretation, const GINTERPRET *model) {
    if (!plainIdentifier(e.table)) {
        std::cerr << "ODBC: " << e.table << " is no table name." << std::endl;
        std::cerr << "Error during ODBC export." << std::endl;
        return;
    }
    if (!odbcConnect(e.dataSource.c_str(), e.user.c_str(), e.password.c_str())) {
        std::cerr << "Error during ODBC connect." << std::endl;
        return;
    }
    std::string spelled;
    if (!FindTable(e.table, spelled)) {
        std::cerr << "Error during ODBC export." << std::endl;
        return;
    }
    if (!e.deleteCondition.empty()) {
        const std::string condition = e.deleteCondition.substr(SkipBlanks(e.deleteCondition));
        const std::string rest = condition.size() >= 7 ? condition.substr(7) : std::string();
        const bool replace = condition.compare(0, 7, "REPLACE") == 0 &&
                             (rest.empty() || rest[0] == ' ' || rest[0] == '\t') && singleStatement(rest);
        if (!replace) {
            std::cerr << "ODBC: error in the writing of REPLACE." << std::endl;
            odbcDisconnect();
            return;
        }
        // A table that does not exist yet has no rows to delete.
        if (!spelled.empty()) {
            const std::string deletion = "DELETE FROM " + QuotedName(spelled) + rest;
            SQLHSTMT statement = nullptr;
            if (!insertString(deletion.c_str(), statement)) {
                std::cerr << "Error during ODBC deletion." << std::endl;
                return;
            }
            FreeStatement(statement);
        }
    }
    if (!ExportAtoms(e.predicate, model, interpretation, e.table, spelled))
        std::cerr << "Error during ODBC export." << std::endl;
}

}  // namespace

namespace {

// Whether text holds a ";" outside quoted texts and names, other than at the
// end, reading a backslash inside a quoted text as an escape or not.
bool SecondStatement(const std::string &text, bool backslashEscapes) {
    char quote = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quote != 0) {
            if (c == quote)
                quote = 0;  // a doubled quote closes and reopens
            else if (backslashEscapes && c == '\\' && quote == '\'')
                ++i;
            continue;
        }
        if (c == '\'' || c == '"' || c == '`')
            quote = c;
        else if (c == ';')
            return SkipBlanks(text, i + 1) != text.size();
    }
    return false;
}

}  // namespace

// MySQL reads a backslash in a quoted text as an escape, the others do not:
// the text must be one statement under both readings.
bool singleStatement(const std::string &text) {
    return !SecondStatement(text, true) && !SecondStatement(text, false);
}

bool plainIdentifier(const std::string &name) {
    if (name.empty() || std::isdigit(static_cast<unsigned char>(name[0])))
        return false;
    for (char c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_')
            return false;
    return true;
}

bool odbcConnect(const char *dataSource, const char *user, const char *password) {
    SQLRETURN rc = SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &V_OD_Env);
    if (!Ok(rc)) {
        Report("SQL_HANDLE_ENV", rc);
        V_OD_Env = nullptr;
        return false;
    }
    rc = SQLSetEnvAttr(V_OD_Env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    if (!Ok(rc)) {
        Report("SetEnvAttr", rc);
        SQLFreeHandle(SQL_HANDLE_ENV, V_OD_Env);
        V_OD_Env = nullptr;
        return false;
    }
    rc = SQLAllocHandle(SQL_HANDLE_DBC, V_OD_Env, &V_OD_hdbc);
    if (!Ok(rc)) {
        Report("SQL_HANDLE_DBC", rc);
        SQLFreeHandle(SQL_HANDLE_ENV, V_OD_Env);
        V_OD_Env = nullptr;
        V_OD_hdbc = nullptr;
        return false;
    }
    SQLSetConnectAttr(V_OD_hdbc, SQL_LOGIN_TIMEOUT, reinterpret_cast<SQLPOINTER>(5), 0);
    rc = SQLConnect(V_OD_hdbc, Text(dataSource), SQL_NTS, Text(user), SQL_NTS, Text(password), SQL_NTS);
    if (!Ok(rc)) {
        Report("SQLConnect", rc);
        SQLFreeHandle(SQL_HANDLE_DBC, V_OD_hdbc);
        SQLFreeHandle(SQL_HANDLE_ENV, V_OD_Env);
        V_OD_hdbc = nullptr;
        V_OD_Env = nullptr;
        return false;
    }
    return true;
}

void odbcDisconnect() {
    FreeStatement(V_OD_hstmt);
    if (V_OD_hdbc != nullptr) {
        SQLDisconnect(V_OD_hdbc);
        SQLFreeHandle(SQL_HANDLE_DBC, V_OD_hdbc);
    }
    if (V_OD_Env != nullptr)
        SQLFreeHandle(SQL_HANDLE_ENV, V_OD_Env);
    V_OD_hdbc = nullptr;
    V_OD_Env = nullptr;
}

bool insertString(const char *text, SQLHSTMT &statement) {
    SQLRETURN rc = SQLAllocHandle(SQL_HANDLE_STMT, V_OD_hdbc, &statement);
    if (!Ok(rc)) {
        Report("AllocHandle", rc);
        statement = nullptr;
        odbcDisconnect();
        return false;
    }
    rc = SQLExecDirect(statement, Text(text), SQL_NTS);
    if (!Ok(rc) && rc != SQL_NO_DATA) {
        Report("Insert", rc);
        ReportDiagnostics(statement);
        FreeStatement(statement);
        odbcDisconnect();
        return false;
    }
    return true;
}

void odbcImport() {
    const ODBC_IMPORT *previous = nullptr;
    for (const ODBC_IMPORT &import : ODBC_Imports) {
        // One connection serves consecutive imports of one data source with
        // the same credentials; other credentials get a connection of their
        // own.
        if (previous == nullptr || previous->dataSource != import.dataSource || previous->user != import.user ||
            previous->password != import.password) {
            if (previous != nullptr)
                odbcDisconnect();
            if (!odbcConnect(import.dataSource.c_str(), import.user.c_str(), import.password.c_str())) {
                std::cerr << "Error during ODBC connect." << std::endl;
                SafeExit(1);
            }
        }
        previous = &import;
        if (!RunImport(import)) {
            std::cerr << "Error during ODBC Import." << std::endl;
            SafeExit(1);
        }
    }
    odbcDisconnect();
}

void odbcExport(const INTERPRET *interpretation, const GINTERPRET *model) {
    for (const ODBC_EXPORT &e : ODBC_Exports) RunExport(e, interpretation, model);
}
