#include "database/odbc.h"

#include <cctype>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <sstream>

#include "core/atom.h"
#include "core/interpret.h"
#include "core/options.h"
#include "core/program.h"
#include "core/rule.h"
#include "core/state.h"
#include "core/term.h"
#include "database/dbmanager.h"
#include "database/signal_guard.h"

namespace velmor::database {

void odbcAddImport(std::vector<ODBC_IMPORT>& imports, const char* dataSource, const char* user,
                   const char* password, const char* query, const char* predicate,
                   const char* typeList, const std::string& place) {
    ODBC_IMPORT rec{dataSource, user, password, query, predicate, typeList ? typeList : "", place};
    auto pos = imports.begin();
    while (pos != imports.end() && pos->dataSource != rec.dataSource)
        ++pos;
    imports.insert(pos, std::move(rec));
}

namespace {

// The driver's diagnostic that the connection last read.
void PrintDiagnostic(const DBManager& db) {
    std::cerr << " DBMessage(" << db.diagnostic() << ") DBError(" << db.diagnosticCode() << ")\n\n"
              << std::endl;
}

// Connects db; a failure is reported with the step that failed, the
// driver's diagnostic (never the password) and the data source tried, with
// the place of the directive that named it.
bool Connect(DBManager& db, const std::string& dataSource, const std::string& user,
             const std::string& password, const std::string& place) {
    const char* step = "";
    if (db.connect(dataSource.c_str(), user.c_str(), password.c_str(), &step))
        return true;
    std::cerr << "ODBC error (" << step << ", " << db.lastReturn() << ")" << std::endl;
    std::cerr << " DBMessage(" << db.diagnostic() << ") DBError(" << db.diagnosticCode() << ")\n"
              << db.triedLogin(place) << "\n\n"
              << std::endl;
    return false;
}

// A failed step of #import or #export, in their own form: "ODBC error
// (<step>, <code>)" and the driver's diagnostic of the statement (or of
// the connection).
void Report(DBQuery& query, const char* what) {
    std::cerr << "ODBC error (" << what << ", " << query.lastReturn() << ")" << std::endl;
    query.diagnose();
    PrintDiagnostic(query.connection());
}

// Whether query ran; a failure is reported.
bool Executed(DBQuery& query) {
    if (query.ok())
        return true;
    Report(query, "Insert");
    return false;
}

// Runs a statement that returns no rows; false after a failure (reported).
bool Execute(DBManager& db, const std::string& text) {
    DBQuery statement(db, text, 0, DBQuery::kQuiet);
    return Executed(statement);
}

std::string Upper(std::string text) {
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

size_t SkipBlanks(const std::string& text, size_t from = 0) {
    while (from < text.size() && std::isspace(static_cast<unsigned char>(text[from])))
        ++from;
    return from;
}

// --- the row builder ------------------------------------------------------

// The row being turned into an atom, its columns added one by one: one
// for each import (RunImport).
struct ImportRow {
    // The arguments of the row being converted.
    std::vector<TERM> current_idents;
    // A row has been started and not yet turned into an atom.
    bool row_open = false;
};

void rdbms_rowcheck(ImportRow& row, const char*) {
    if (!row.row_open) {
        row.current_idents.clear();
        row.row_open = true;
    }
}

void rdbms_sendInt(ImportRow& row, int value, const char* predicate) {
    rdbms_rowcheck(row, predicate);
    row.current_idents.push_back(TERM(value, 0));
}

void rdbms_sendString(ImportRow& row, const char* text, size_t length, const char* predicate) {
    rdbms_rowcheck(row, predicate);
    std::string value(text, std::min(length, std::strlen(text)));
    size_t end = value.size();
    while (end > 1 && value[end - 1] == ' ')
        --end;
    value.resize(end);
    row.current_idents.push_back(TERM(("\"" + value + "\"").c_str()));
}

void rdbms_sendRowEnd(ImportRow& row, const char* predicate, Program& program) {
    if (!row.row_open)
        return;
    row.row_open = false;
    ATOM atom(predicate, &row.current_idents);
    PREDICATE_NAMES& preds = ATOM::Predicates;
    const PREDICATE_NAMES::TYPE kind = preds.kindOf(atom.pred);
    if (kind == PREDICATE_NAMES::PRED_UNDEF || kind == PREDICATE_NAMES::PRED_EDB) {
        preds.kinds[atom.pred] = PREDICATE_NAMES::PRED_EDB;
        program.facts.add(std::move(atom));
    } else {
        preds.kinds[atom.pred] = PREDICATE_NAMES::PRED_IDB;
        TDISJUNCTION<ATOM> head;
        head.push_back(atom);
        program.rules.emplace_back(&head, nullptr);
    }
}

// --- one import -------------------------------------------------------------

enum class Conversion { Automatic, UInt, URInt, Const, QConst };
enum class ColumnClass { Integer, Numeric, Text, Unsupported };

ColumnClass ClassOf(SQLSMALLINT type) {
    switch (type) {
        case SQL_INTEGER:
        case SQL_SMALLINT:
        case SQL_BIGINT:
        case SQL_TINYINT:
        case -15:
        case -16:
        case -17:
        case -18:
            return ColumnClass::Integer;
        case SQL_NUMERIC:
        case SQL_DECIMAL:
        case SQL_FLOAT:
        case SQL_REAL:
        case SQL_DOUBLE:
            return ColumnClass::Numeric;
        case SQL_CHAR:
        case SQL_VARCHAR:
        case SQL_LONGVARCHAR:
        case SQL_TYPE_DATE:
        case SQL_TYPE_TIMESTAMP:
        case SQL_BINARY:
            return ColumnClass::Text;
        default:
            return ColumnClass::Unsupported;
    }
}

bool ParseTypeList(const std::string& list, std::vector<Conversion>& conversions) {
    static const std::pair<const char*, Conversion> keywords[] = {{"UT_INT", Conversion::UInt},
                                                                  {"CONST", Conversion::Const},
                                                                  {"Q_CONST", Conversion::QConst},
                                                                  {"UR_INT", Conversion::URInt},
                                                                  {"U_INT", Conversion::UInt}};
    std::stringstream entries(list);
    std::string entry;
    while (std::getline(entries, entry, ',')) {
        const std::string word = Upper(entry.substr(SkipBlanks(entry)));
        bool known = false;
        for (const auto& k : keywords) {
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
bool IntegerValue(long double magnitude, const std::string& written, int& value) {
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

// The text of a REAL value as it was read: every digit that tells it from
// its neighbours, so that a value out of range is reported as it is.
std::string RealText(double value) {
    char text[64];
    const auto written = std::to_chars(text, text + sizeof text, value);
    return std::string(text, written.ptr);
}

// Converts the current row's column to an argument of the row; false on
// failure (reported).
bool ConvertColumn(DBQuery& query, SQLUSMALLINT number, const Column& col, const char* predicate,
                   ImportRow& row) {
    std::string text;
    bool null = false;
    int64_t whole = 0;
    double real = 0;
    const bool read = col.asText                         ? query.text(number, text, null, "")
                      : col.kind == ColumnClass::Integer ? query.integer(number, whole, null, "")
                                                         : query.real(number, real, null, "");
    if (!read) {
        Report(query, "type column");
        return false;
    }
    if (null) {
        rdbms_sendString(row, "null", 4, predicate);
        return true;
    }
    int value = 0;
    switch (col.conversion) {
        case Conversion::Const: {
            size_t end = text.size();
            while (end > 0 && text[end - 1] == ' ')
                --end;
            text.resize(end);
            rdbms_rowcheck(row, predicate);
            row.current_idents.push_back(TERM(text.c_str()));
            return true;
        }
        case Conversion::QConst:
            rdbms_sendString(row, text.c_str(), text.size(), predicate);
            return true;
        case Conversion::UInt:
        case Conversion::URInt:
            if (col.kind == ColumnClass::Integer) {
                const long double magnitude = std::fabs(static_cast<long double>(whole));
                if (!IntegerValue(magnitude, std::to_string(whole), value))
                    return false;
            } else if (col.kind == ColumnClass::Numeric) {
                long double magnitude =
                    col.conversion == Conversion::URInt
                        ? std::trunc(std::fabs(static_cast<long double>(real)) + 0.5L)
                        : std::fabs(std::floor(static_cast<long double>(real)));
                if (!IntegerValue(magnitude, RealText(real), value))
                    return false;
            } else if (col.type == SQL_CHAR || col.type == SQL_VARCHAR ||
                       col.type == SQL_LONGVARCHAR) {
                errno = 0;
                const long long read = std::strtoll(text.c_str(), nullptr, 10);
                const long double magnitude = errno == ERANGE
                                                  ? static_cast<long double>(LLONG_MAX) * 2
                                                  : std::fabs(static_cast<long double>(read));
                if (!IntegerValue(magnitude, text, value))
                    return false;
            } else {
                std::cerr << "Error in conversion type." << std::endl;
                return false;
            }
            rdbms_sendInt(row, value, predicate);
            return true;
        case Conversion::Automatic:
            break;
    }
    return false;
}

bool RunImport(DBManager& db, const ODBC_IMPORT& import, Program& program) {
    const size_t start = SkipBlanks(import.query);
    const bool select = Upper(import.query.substr(start, 6)) == "SELECT";
    if (!select || !singleStatement(import.query)) {
        std::cerr << "ODBC: error in the writing of SELECT." << std::endl;
        std::cerr << (select ? "ODBC: the query of #import holds more than one statement."
                             : "ODBC: the query of #import does not begin with SELECT.")
                  << std::endl;
        return false;
    }
    DBQuery query(db, import.query, 0, DBQuery::kQuiet);
    if (!query.ok()) {
        Report(query, "Select");
        return false;
    }
    const int count = query.columnCount();
    if (count < 0) {
        Report(query, "getNumberOfColumns");
        return false;
    }
    std::vector<Column> columns(static_cast<size_t>(count));
    if (!import.typeList.empty()) {
        std::vector<Conversion> conversions;
        if (!ParseTypeList(import.typeList, conversions)) {
            std::cerr << "ODBC error in type statement." << std::endl;
            return false;
        }
        if (conversions.size() != columns.size()) {
            std::cerr << "ODBC: the type list has " << conversions.size()
                      << (conversions.size() == 1 ? " entry" : " entries") << ", the SELECT "
                      << columns.size() << (columns.size() == 1 ? " column." : " columns.")
                      << std::endl;
            return false;
        }
        for (size_t i = 0; i < columns.size(); ++i)
            columns[i].conversion = conversions[i];
    }
    for (size_t i = 0; i < columns.size(); ++i) {
        Column& col = columns[i];
        std::string name;
        SQLSMALLINT scale = 0;
        SQLULEN size = 0;
        if (!query.describe(static_cast<unsigned>(i + 1), name, col.type, size, scale)) {
            Report(query, "SQLDescribeCol");
            return false;
        }
        col.kind = ClassOf(col.type);
        if (col.kind == ColumnClass::Unsupported) {
            std::cerr << "Type not supported (" << col.type << ")" << std::endl;
            return false;
        }
        if (col.conversion == Conversion::Automatic)
            col.conversion = col.kind == ColumnClass::Integer   ? Conversion::UInt
                             : col.kind == ColumnClass::Numeric ? Conversion::URInt
                                                                : Conversion::QConst;
        col.asText = col.kind == ColumnClass::Text || col.conversion == Conversion::Const ||
                     col.conversion == Conversion::QConst;
    }
    const char* predicate = import.predicate.c_str();
    ImportRow row;
    for (;;) {
        const int fetched = query.fetch();
        if (fetched == 0)
            break;
        if (fetched < 0) {
            Report(query, "SQLFetch");
            return false;
        }
        for (size_t i = 0; i < columns.size(); ++i) {
            if (!ConvertColumn(query, static_cast<SQLUSMALLINT>(i + 1), columns[i], predicate, row))
                return false;
        }
        if (columns.empty())
            rdbms_rowcheck(row, predicate);
        rdbms_sendRowEnd(row, predicate, program);
    }
    return true;
}

// --- one export -------------------------------------------------------------

bool NumericColumn(SQLSMALLINT type) {
    const ColumnClass c = ClassOf(type);
    return c == ColumnClass::Integer || c == ColumnClass::Numeric;
}

// A constant's value as a parameter: an integer in decimal, a quoted
// constant without its quotes, any other constant as it is spelled.
void AddValue(DBStatement& insert, unsigned column, const TERM& term) {
    if (term.isInt()) {
        char digits[24];
        const auto written = std::to_chars(digits, digits + sizeof digits, term.getInt());
        insert.text(column, digits, static_cast<size_t>(written.ptr - digits));
        return;
    }
    const std::string text = term.getText();
    if (text.find('"') != std::string::npos && text.size() >= 2)
        insert.text(column, text.data() + 1, text.size() - 2);
    else
        insert.text(column, text);
}

// The true atoms of the predicate: of the model (by ground atom), the facts
// when they are printed with models (withFacts), and the true atoms of the
// interpretation decided during grounding.
std::vector<const ATOM*> AtomsOf(const std::string& predicate, const GINTERPRET* model,
                                 const INTERPRET* interpretation, const VATOMSET* facts,
                                 unsigned& arity) {
    const std::pair<unsigned, bool> pred = ATOM::Predicates.find(predicate.c_str());
    arity = pred.second ? ATOM::Predicates.arityOf(pred.first) : 0;
    std::vector<const ATOM*> atoms;
    if (!pred.second)
        return atoms;
    if (model != nullptr) {
        const unsigned count = static_cast<unsigned>(model->values.size());
        for (unsigned i = 0; i < count; ++i) {
            if (!isTrueValue(model->values[i]))
                continue;
            const ATOM& atom = GATOM::fromIndex(i).getTheRealOne();
            if (atom.pred == pred.first)
                atoms.push_back(&atom);
        }
    }
    if (facts != nullptr)
        for (const ATOM& atom : facts->getSet(pred.first))
            atoms.push_back(&atom);
    if (interpretation != nullptr)
        for (const ATOM& atom : interpretation->positive.getSet(pred.first))
            atoms.push_back(&atom);
    return atoms;
}

// The atoms one directive writes: those collected from the interpretations,
// then the held ones (the answer of the database-backed evaluation), each
// visited as it is reached.
struct ExportAtoms {
    const std::string& predicate;
    const std::vector<const ATOM*>& collected;
    HeldAtoms* held;

    void each(const HeldAtoms::Visit& visit) const {
        for (const ATOM* a : collected)
            if (!visit(*a))
                return;
        if (held != nullptr)
            held->eachAtom(predicate, visit);
    }
    // The first atom (its arguments give the columns of a new table), or
    // null when there is none.
    std::unique_ptr<ATOM> first() const {
        std::unique_ptr<ATOM> found;
        each([&found](const ATOM& a) {
            found = std::make_unique<ATOM>(a);
            return false;
        });
        return found;
    }
};

// Writes the atoms into the table in one transaction where the driver
// offers one: the deletion of a REPLACE condition and every row, or
// nothing. The table is checked and, when missing, created first, inside
// the transaction (*created tells it was). Held atoms that live in the
// database being written are copied there without being read. Returns the
// closing message of a failure, or nullptr.
const char* WriteAtoms(DBManager& db, const ODBC_EXPORT& e, const ExportAtoms& atoms,
                       const ATOM* first, unsigned arity, const std::string* deletion,
                       bool* created) {
    const char* const failed = "Error during ODBC export.";
    std::string spelled;
    if (!db.findTable(e.table, "TABLE", spelled))
        return failed;
    std::vector<SQLSMALLINT> columnTypes;
    if (!spelled.empty() && first != nullptr) {
        if (!db.columnTypes(spelled, columnTypes))
            return failed;
        if (columnTypes.size() != arity) {
            std::cerr << "\nWARNING: table " << e.table << " exists but with different arity."
                      << std::endl;
            return failed;
        }
    }
    const std::string target = db.quoteIdentifier(spelled.empty() ? e.table : spelled);
    db.beginTransaction();
    if (spelled.empty() && first != nullptr) {
        std::string create = "CREATE TABLE " + target + " (";
        const std::vector<TERM>& args = *first->getParams();
        for (unsigned i = 0; i < arity; ++i) {
            const bool integer = args[i].isInt();
            create += (i ? "," : "") + std::string("a") + std::to_string(i + 1) +
                      (integer ? " INTEGER" : " VARCHAR(255)");
            columnTypes.push_back(integer ? SQL_INTEGER : SQL_VARCHAR);
        }
        create += ")";
        if (!Execute(db, create))
            return failed;
        *created = true;
    }
    // A table that does not exist yet has no rows to delete.
    if (deletion != nullptr && !spelled.empty()) {
        if (!Execute(db, "DELETE FROM " + db.quoteIdentifier(spelled) + *deletion)) {
            return "Error during ODBC deletion.";  // the wrapper rolls back
        }
    }
    HeldAtoms::Copy copied = HeldAtoms::kNotHere;
    if (first != nullptr && atoms.collected.empty() && atoms.held != nullptr)
        copied = atoms.held->copyInto(db, e.dataSource, e.user, e.predicate,
                                      spelled.empty() ? e.table : spelled, columnTypes);
    if (copied == HeldAtoms::kFailed)
        return failed;
    if (first != nullptr && copied == HeldAtoms::kNotHere) {
        std::string insert = "INSERT INTO " + target + " VALUES( ";
        for (unsigned i = 0; i < arity; ++i)
            insert += i + 1 < arity ? "?, " : "?)";
        std::vector<SQLSMALLINT> parameters;
        parameters.reserve(columnTypes.size());
        for (SQLSMALLINT type : columnTypes)
            parameters.push_back(NumericColumn(type) ? SQL_BIGINT : DBManager::parameterType(type));
        DBStatement rows(db, insert, parameters, "ODBC error (Insert)");
        atoms.each([&](const ATOM& a) {
            if (!rows.ok() || PendingSignal() != 0)
                return false;
            const std::vector<TERM>& args = *a.getParams();
            for (unsigned i = 0; i < arity; ++i)
                AddValue(rows, i, args[i]);
            rows.endRow();
            return true;
        });
        if (!rows.finish())
            return failed;
    }
    // A signal noted while the rows went in undoes the export.
    return PendingSignal() == 0 && db.commit() ? nullptr : failed;
}

// WriteAtoms, all or nothing also for the table: one the export created is
// gone after a failure. The rollback removes it where the server takes
// CREATE into the transaction; where the server commits it at once
// (MariaDB, MySQL), it is dropped.
const char* ExportAtomsInto(DBManager& db, const ODBC_EXPORT& e, const ExportAtoms& atoms,
                            const ATOM* first, unsigned arity, const std::string* deletion) {
    bool created = false;
    const char* failure = WriteAtoms(db, e, atoms, first, arity, deletion, &created);
    if (failure == nullptr || !created)
        return failure;
    db.rollback();
    std::string left;
    if (db.findTable(e.table, "TABLE", left) && !left.empty())
        Execute(db, "DROP TABLE " + db.quoteIdentifier(left));
    return failure;
}

// Runs one directive; false when it failed (reported).
bool RunExport(const ODBC_EXPORT& e, const ExportSettings& settings, const VATOMSET& facts,
               const INTERPRET* interpretation, const GINTERPRET* model, HeldAtoms* held) {
    if (!plainIdentifier(e.table)) {
        std::cerr << "ODBC: " << e.table << " is no table name." << std::endl;
        std::cerr << "Error during ODBC export." << std::endl;
        return false;
    }
    std::string deletion;
    const bool replace = !e.deleteCondition.empty();
    if (replace) {
        const std::string condition = e.deleteCondition.substr(SkipBlanks(e.deleteCondition));
        deletion = condition.size() >= 7 ? condition.substr(7) : std::string();
        if (condition.compare(0, 7, "REPLACE") != 0 ||
            (!deletion.empty() && deletion[0] != ' ' && deletion[0] != '\t') ||
            !singleStatement(deletion)) {
            std::cerr << "ODBC: error in the writing of REPLACE." << std::endl;
            return false;
        }
    }
    DBManager db;
    if (!Connect(db, e.dataSource, e.user, e.password, e.place)) {
        std::cerr << "Error during ODBC connect." << std::endl;
        return false;
    }
    // The server would cut a longer name, or refuse it.
    if (const size_t limit = db.maxTableNameLength(); limit != 0 && e.table.size() > limit) {
        std::cerr << "ODBC: the table name " << e.table << " is longer than the database keeps ("
                  << e.table.size() << " characters, at most " << limit << ")." << std::endl;
        std::cerr << "Error during ODBC export." << std::endl;
        return false;
    }
    unsigned arity = 0;
    const std::vector<const ATOM*> collected =
        AtomsOf(e.predicate, model, interpretation, settings.printFacts ? &facts : nullptr, arity);
    const ExportAtoms atoms{e.predicate, collected, held};
    const std::unique_ptr<ATOM> first = atoms.first();
    // No true atom: the table stays as it is (emptied by REPLACE), which is
    // the answer.
    if (first != nullptr && arity == 0) {
        std::cerr << "ODBC: " << e.predicate
                  << " has no arguments and cannot be written into a table." << std::endl;
        std::cerr << "Error during ODBC export." << std::endl;
        return false;
    }
    if (const char* failure =
            ExportAtomsInto(db, e, atoms, first.get(), arity, replace ? &deletion : nullptr)) {
        if (PendingSignal() == 0)
            std::cerr << failure << std::endl;
        return false;
    }
    return true;
}

}  // namespace

namespace {

// Whether text holds a ";" outside quoted texts and names, other than at the
// end, reading a backslash inside a quoted text as an escape or not.
bool SecondStatement(const std::string& text, bool backslashEscapes) {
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
bool singleStatement(const std::string& text) {
    return !SecondStatement(text, true) && !SecondStatement(text, false);
}

bool plainIdentifier(const std::string& name) {
    if (name.empty() || std::isdigit(static_cast<unsigned char>(name[0])))
        return false;
    for (char c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_')
            return false;
    return true;
}

bool odbcImport(Program& program) {
    DBManager db;
    const ODBC_IMPORT* previous = nullptr;
    for (const ODBC_IMPORT& import : program.ODBC_Imports) {
        // One connection serves consecutive imports of one data source with
        // the same credentials; other credentials get a connection of their
        // own.
        if (previous == nullptr || previous->dataSource != import.dataSource ||
            previous->user != import.user || previous->password != import.password) {
            if (!Connect(db, import.dataSource, import.user, import.password, import.place)) {
                std::cerr << "Error during ODBC connect." << std::endl;
                db.close();
                return false;
            }
        }
        previous = &import;
        if (!RunImport(db, import, program)) {
            std::cerr << "Error during ODBC Import." << std::endl;
            db.close();
            return false;
        }
    }
    return true;
}

ExportEnd odbcExport(const std::vector<ODBC_EXPORT>& exports, const ExportSettings& settings,
                     const VATOMSET& facts, const INTERPRET* interpretation,
                     const GINTERPRET* model, HeldAtoms* held) {
    // A signal during an export waits until its rows and the table it
    // created are gone (on MariaDB and MySQL a CREATE TABLE is committed at
    // once), then ends the exports; the exports before it stay written.
    SignalGuard guard;
    ExportEnd end;
    for (const ODBC_EXPORT& e : exports) {
        if (!RunExport(e, settings, facts, interpretation, model, held))
            end.failed = true;
        if (const int sig = PendingSignal()) {
            ClearPendingSignal();
            end.signal = sig;
            break;
        }
    }
    return end;
}

}  // namespace velmor::database
