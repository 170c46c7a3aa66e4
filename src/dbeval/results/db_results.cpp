// Results of the database-backed evaluation: the answer read back from the
// working database, the tables of the listing of -instantiate, and the
// output directives.
//
// How it works: readAnswer lists the tables of the answer set's predicates
// that are printed or written (dbeval/results/db_answer.h); the driver prints
// their atoms. When the database decided the whole program the answer is
// a view: the rows are fetched as the driver visits them, and the output
// directives (OUTPUT, DBOUTPUT, and the table of a QUERY directive) write
// it before the clean-up: into the working database's own data source by
// copying inside the database (INSERT INTO ... SELECT) where the target's
// columns take the values as they are written row by row, into any other
// data source by streaming the rows in batches of bound parameters. When
// ground rules remain, or a write targets a table of the run itself, the
// atoms are read once and held, and the outputs write them after the
// working database was cleaned up; with ground rules left the driver hands
// the atoms of the first model it prints (or the query answers it prints)
// to the answer's DBOutputs (writeCompleted), which adds them to the
// decided atoms before the same writer runs. Every target data source gets one connection (data sources
// or users that reach one SQLite file share one); the run checks every
// target table and creates the missing ones before it writes
// a row, then writes all rows in one transaction per connection and
// commits them together. Any failure rolls the writes back, drops the
// tables the writes created, and ends the run with exit code 1: all rows
// or none. The clean-up of the working database is in
// dbeval/workdb/work_tables.cpp.
#include <algorithm>
#include <cstdlib>
#include <cctype>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <set>

#include "core/options.h"
#include "core/print.h"
#include "core/state.h"
#include "database/odbc.h"
#include "dbeval/statements/column_text.h"
#include "dbeval/workdb/ordered_read.h"
#include "dbeval/remainder/remainder.h"
#include "dbeval/solver.h"

namespace velmor::dbeval {

using database::DBManager;
using database::DBStatement;
using database::HeldAtoms;
using database::OutputDirective;
using database::RowBuffers;
using database::SourceDB;
using database::Table;
using database::TableAttribute;

namespace {

bool startsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// Remembers the last row read, to skip its repetitions.
class LastRow {
public:
    explicit LastRow(unsigned columns) : texts(columns), nulls(columns) {}
    // Whether row repeats the row before it; remembers it otherwise.
    bool repeats(const RowBuffers& row) {
        bool same = seen;
        for (size_t k = 0; same && k < texts.size(); ++k)
            same = nulls[k] == row.isNull(k) && texts[k].size() == row.length(k) &&
                   texts[k].compare(0, texts[k].size(), row[k], row.length(k)) == 0;
        if (same)
            return true;
        for (size_t k = 0; k < texts.size(); ++k) {
            texts[k].assign(row[k], row.length(k));
            nulls[k] = row.isNull(k);
        }
        seen = true;
        return false;
    }

private:
    std::vector<std::string> texts;
    std::vector<bool> nulls;
    bool seen = false;
};

// Whether the listing of -instantiate shows the predicate (-filter,
// -pfilter).
bool listed(const DBEvalSettings& settings, const std::string& p) {
    const std::set<std::string>&filter = settings.filter, &positive = settings.positiveFilter;
    return (filter.empty() && positive.empty()) || filter.count(p) || positive.count(p);
}

// Whether the printing may show the predicate: the listing's test, and a
// strongly negated -p also when -filter names p, as the model printing
// has it.
bool mayBeShown(const DBEvalSettings& settings, const std::string& p) {
    return listed(settings, p) ||
           (p.size() > 1 && p[0] == '-' && settings.filter.count(p.substr(1)));
}

// Thrown by a visit that wants no more rows: the query is closed.
struct EnoughRows {};

// SQL types of a target column: exact integers and texts, the two sorts a
// copy inside the database writes as the row-by-row path does.
bool integerColumnType(SQLSMALLINT t) {
    return t == SQL_INTEGER || t == SQL_BIGINT || t == SQL_SMALLINT || t == SQL_TINYINT;
}
bool textColumnType(SQLSMALLINT t) {
    return t == SQL_CHAR || t == SQL_VARCHAR || t == SQL_LONGVARCHAR || t == SQL_WCHAR ||
           t == SQL_WVARCHAR || t == SQL_WLONGVARCHAR;
}

// --- writing the output directives ---------------------------------------------

// The text a value is written as into a user's table: an integer in
// decimal, a symbol as the program spells it, without enclosing quotes.
std::string outputText(const TERM& t) {
    if (t.isInt())
        return std::to_string(t.getInt());
    std::string text = t.getText();
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"')
        text = text.substr(1, text.size() - 2);
    return text;
}

// One table an output directive fills.
struct OutputWrite {
    const DBAnswerTable* rows;
    std::string table;  // as the directive names it
    bool overwrite;
    // A predicate the program never mentions has no arity: any table of
    // the target's name takes its (empty) answer.
    bool anyArity = false;
    bool existed = false;
};

// One target data source: its connection, the writes it takes and the
// tables those writes created. Until commit() succeeded, the destructor
// rolls back and drops the tables it created, however the run leaves.
class OutputSink {
public:
    explicit OutputSink(const SourceDB& source) : source(source) {}
    ~OutputSink() { undo(); }
    OutputSink(const OutputSink&) = delete;
    OutputSink& operator=(const OutputSink&) = delete;

    const SourceDB source;
    std::vector<OutputWrite> writes;

    bool sameFileAs(OutputSink& other) { return db.sameFileAs(other.db); }

    bool connect() {
        if (db.createConnection(source))
            return true;
        std::cerr << "CONNECTION ERROR ON DB: " << source.dataSource << std::endl;
        return false;
    }

    // Whether the target keeps every table name whole; says which it does
    // not (a name the directives give is never shortened).
    bool namesFit() {
        const size_t limit = db.maxTableNameLength();
        for (const OutputWrite& w : writes)
            if (limit != 0 && w.table.size() > limit) {
                std::cerr << "Name too long for the database: " << w.table << " (" << w.table.size()
                          << " characters, at most " << limit << ")" << std::endl;
                return false;
            }
        return true;
    }

    // Checks every target table and creates the missing ones. A column of
    // the run's own text type (workingText) gets the target product's:
    // the working database's may carry words (a character set, a
    // collation) that another product refuses, as wide as the run's (which
    // the longest constant of the program widens).
    bool prepare(const std::string& workingText) {
        const SqlDialect target = SqlDialect::forProduct(db.dbmsName());
        auto widthOf = [](const std::string& type) -> size_t {
            const std::string varchar = "VARCHAR(";
            return type.compare(0, varchar.size(), varchar) == 0
                       ? std::strtoul(type.c_str() + varchar.size(), nullptr, 10)
                       : 0;
        };
        std::string targetText = target.columnType + target.exactCollation;
        const size_t wide = widthOf(workingText), narrow = widthOf(target.columnType);
        if (narrow != 0 && wide > narrow)
            targetText = "VARCHAR(" + std::to_string(wide) + ")" + target.exactCollation;
        auto typeOf = [&](const std::string& type) {
            return type == workingText ? targetText : type;
        };
        for (OutputWrite& w : writes) {
            unsigned n = w.anyArity ? 0 : static_cast<unsigned>(w.rows->columns.size());
            const int r = db.existTable(w.table.c_str(), n);
            if (r == -1) {
                std::cerr << "Error: output table exists but with different arity." << std::endl;
                return false;
            }
            w.existed = r == 1;
            if (w.existed)
                continue;
            std::string create = "CREATE TABLE " + db.quoteIdentifier(w.table) + " ( ";
            for (size_t k = 0; k < w.rows->columns.size(); ++k)
                create += (k ? ", " : "") + db.quoteIdentifier(w.rows->columns[k].name) + " " +
                          typeOf(w.rows->columns[k].type);
            if (!db.executeUpdate((create + " )").c_str()))
                return false;
            created.push_back(w.table);
        }
        return true;
    }

    // Writes the rows in one transaction, left open for commit().
    bool write(const DBOutputs& outputs, const DBAnswer& answer) {
        transaction = db.beginTransaction();
        for (const OutputWrite& w : writes) {
            const std::string name = spelled(w.table);
            if (w.existed && w.overwrite &&
                !db.executeUpdate(("DELETE FROM " + db.quoteIdentifier(name)).c_str()))
                return false;
            if (!insert(outputs, answer, w, name))
                return false;
        }
        return true;
    }

    bool commit() {
        if (transaction && !db.commit())
            return false;
        transaction = false;
        committed = true;
        return true;
    }

private:
    DBManager db;
    std::vector<std::string> created;
    bool transaction = false;
    bool committed = false;

    std::string spelled(const std::string& table) {
        std::string name;
        return db.findTable(table, "TABLE", name) && !name.empty() ? name : table;
    }

    bool insert(const DBOutputs& outputs, const DBAnswer& answer, const OutputWrite& w,
                const std::string& name) {
        const unsigned n = static_cast<unsigned>(w.rows->columns.size());
        // A table without rows: held without atoms, or in a view a
        // predicate with no table of the run.
        if (n == 0 || (!answer.view ? w.rows->atoms.empty() : w.rows->source.empty()))
            return true;
        std::vector<SQLSMALLINT> types;
        if (!db.columnTypes(name, types) || types.size() != n)
            types.assign(n, SQL_VARCHAR);
        if (answer.view) {
            const std::string copy =
                answer.view.copyStatement(*w.rows, db, source, name, types, false);
            if (!copy.empty())
                return db.executeUpdate(copy.c_str());
        }
        for (SQLSMALLINT& t : types)
            t = DBManager::parameterType(t);
        std::string text = "INSERT INTO " + db.quoteIdentifier(name) + " VALUES(";
        for (unsigned k = 0; k < n; ++k)
            text += k ? ", ?" : "?";
        DBStatement statement(db, text + ")", std::move(types), "---WARNING---\n\nError in output");
        if (!statement.ok())
            return false;
        bool written = true;
        answer.eachAtom(*w.rows, [&](const ATOM& a) {
            if (!written)
                return;
            outputs.connection->checkSignal();
            const std::vector<TERM>* params = a.getParams();
            const size_t arity = params ? params->size() : 0;
            for (unsigned k = 0; k < n; ++k) {
                if (k < arity)
                    statement.text(k, outputText((*params)[k]));
                else
                    statement.text(
                        k, std::string(arity == 0 ? "true" : ""));  // a propositional atom's column
            }
            written = statement.endRow();
        });
        return written && statement.finish();
    }

    void undo() {
        if (committed || !db.connected)
            return;
        if (transaction)
            db.rollback();
        transaction = false;
        for (auto t = created.rbegin(); t != created.rend(); ++t)
            db.executeUpdate(("DROP TABLE " + db.quoteIdentifier(spelled(*t))).c_str());
        created.clear();
    }
};

}  // namespace

// --- the answer ------------------------------------------------------------------

void DBAnswer::eachAtom(const DBAnswerTable& table, const AtomVisit& visit) const {
    if (!view) {
        for (const ATOM& a : table.atoms)
            visit(a);
        return;
    }
    view.read(
        table,
        [&visit](const ATOM& a) {
            visit(a);
            return true;
        },
        nullptr, true);
}

void Solver::describeTable(const Table& t, DBAnswerTable& into, bool shown) {
    into.predicate = t.alias;
    // The predicate's own name for its table, whole: not the name of a
    // work table the run moved it into, nor one fitted to its limit.
    into.table = generator->predicateTableName(t.alias);
    into.columns = t.attributes;
    into.source = t.name;
    into.shown = shown;
}

DBView Solver::view() const {
    DBView v;
    v.connection = connection.get();
    v.generator = generator.get();
    v.tables = &tables;
    v.working = directives->sourceDB;
    return v;
}

void Solver::streamAtoms(const DBAnswerTable& t, const HeldAtoms::Visit& visit,
                         residue::ColumnTerms* terms, bool transient) {
    view().read(t, visit, terms, transient);
}

void DBView::read(const DBAnswerTable& t, const Visit& visit, residue::ColumnTerms* terms,
                  bool transient) const {
    if (t.source.empty())
        return;
    const std::string& p = t.predicate;
    const std::pair<unsigned, bool> known = ATOM::Predicates.find(p.c_str());
    const bool propositional = known.second && ATOM::Predicates.arityOf(known.first) == 0;
    const unsigned n = static_cast<unsigned>(t.columns.size());
    const Table* mapping = tables->mappingOf(p);
    LastRow last(n);
    const OrderedRead read = OrderedSelect(*generator, t.source, t.columns);
    std::vector<TERM> args;
    // A view's rows stream through the client as they are visited; where
    // the driver would copy a whole result into the client inside a
    // transaction (SQLite's), the read runs outside one.
    if (terms == nullptr)
        connection->pauseWork();
    try {
        ForEachOrderedRow(
            *connection, *generator, t.source, t.columns, read, [&](const RowBuffers& row) {
                connection->checkSignal();
                if (!read.distinct && last.repeats(row))
                    return;
                // A row's new constants are forgotten once it is visited.
                std::optional<TransientConstants> scope;
                if (transient)
                    scope.emplace();
                args.clear();
                if (!propositional) {
                    for (unsigned k = 0; k < n; ++k) {
                        if (!mapping)
                            std::cerr << p << " not present in map" << std::endl;
                        args.push_back(terms ? (*terms)(mapping, k, row[k], row.length(k))
                                             : residue::termOfColumn(mapping, k, row[k]));
                    }
                }
                const ATOM a = known.second ? ATOM::fromIndex(known.first, std::vector<TERM>(args))
                                            : residue::atomOf(p, std::vector<TERM>(args));
                if (!visit(a))
                    throw EnoughRows();
            });
    } catch (const EnoughRows&) {
    }
    if (terms != nullptr)
        return;
    // A read of a view ends its transaction: another connection to the
    // same database (an output, an #export) then writes without waiting
    // for the reader's locks.
    connection->resumeWork();
}

// Whether the answer needs the table of predicate p (a fact's when fact):
// its atoms may be printed (-filter, -pfilter, and for a fact -facts), or
// an output directive or an #export writes them (an #export the facts only
// when they are printed, as memory's).
bool Solver::printsTable(const std::string& p, bool fact) const {
    return (!fact || settings.printFacts) && mayBeShown(settings, p);
}

bool Solver::writesTable(const std::string& p, bool fact) const {
    if (directives->outDirectives.count("#ALL#") || directives->outDirectives.count(p))
        return true;
    if (fact && !settings.printFacts)
        return false;
    for (const auto& e : programRead->ODBC_Exports)
        if (e.predicate == p)
            return true;
    return false;
}

bool Solver::writesIntoRunTables() const {
    const std::string& working = directives->sourceDB.dataSource;
    std::vector<std::string> work, all;
    workTableNames(work, all);
    std::set<std::string> run;
    for (const auto* names : {&work, &all})
        for (const std::string& t : *names)
            run.insert(DBManager::foldCase(t));
    for (const auto* map : {&tables.EDBTables, &tables.IDBTables})
        for (const auto& entry : *map)
            run.insert(DBManager::foldCase(entry.second.name));
    auto clash = [&](const std::string& dataSource, const std::string& table) {
        const std::string t = DBManager::foldCase(table);
        return dataSource == working &&
               (run.count(t) || startsWith(t, "grule") || startsWith(t, "aux_t") ||
                startsWith(t, "agr_t") || startsWith(t, "vix"));
    };
    for (const auto& entry : directives->outDirectives)
        for (const OutputDirective& d : entry.second)
            if (entry.first == "#ALL#" ? d.sourceDB.dataSource == working
                                       : clash(d.sourceDB.dataSource, d.tableName))
                return true;
    if (!queryTable.empty() && clash(working, queryTable))
        return true;
    for (const auto& e : programRead->ODBC_Exports)
        if (clash(e.dataSource, e.table))
            return true;
    return false;
}

void Solver::readAnswer(bool remainder, bool violated, bool queryViolated,
                        const PredicateSet* leftOut, DBAnswer& answer, bool listing) {
    answer.clear();
    answer.decided = !remainder;
    answer.showFacts = settings.printFacts;
    answer.hasModel = !violated && !queryViolated;
    if (!answer.hasModel)
        return;
    // A view where nothing has to outlive the working database's tables.
    const bool hold = remainder || listing || writesIntoRunTables();
    residue::ColumnTerms terms;
    auto take = [&](const Table& t, DBAnswerTable& into, bool shown) {
        describeTable(t, into, shown);
        if (hold)
            streamAtoms(
                into,
                [&into](const ATOM& a) {
                    into.atoms.push_back(a);
                    return true;
                },
                &terms);
    };
    // The answers of a non-ground query are all that is printed.
    const bool tablesPrinted = queryIsGround || listing;
    if (!queryIsGround && !listing) {
        auto q = tables.IDBTables.find("#query");
        if (q != tables.IDBTables.end())
            take(q->second, answer.query, true);
    }
    auto wanted = [&](const std::string& p, bool fact, bool& shown) {
        shown = tablesPrinted && printsTable(p, fact);
        return shown || (!listing && writesTable(p, fact));
    };
    bool shown = false;
    for (const auto& entry : tables.EDBTables)
        if (wanted(entry.first, true, shown))
            take(entry.second, answer.facts.emplace_back(), shown);
    for (const auto& entry : tables.IDBTables) {
        const Table& t = entry.second;
        if (startsWith(t.name, "aux_t") || startsWith(t.name, "agr_t") ||
            startsWith(t.name, "t_") || startsWith(t.name, "u_") || startsWith(t.name, "grule") ||
            entry.first == "#query" || entry.first == "t_constr" || entry.first == "t_q_constr" ||
            generator->isWorkPredicate(entry.first))
            continue;
        if (leftOut && leftOut->count(entry.first))
            continue;
        if (wanted(entry.first, false, shown))
            take(t, answer.derived.emplace_back(), shown);
    }
    if (!listing && (outputsGiven() || !programRead->ODBC_Exports.empty()))
        addEmptyOutputTables(answer);
    if (!hold)
        answer.view = view();
}

// A predicate an output directive writes may have no table: nothing
// defines it (its answer is empty), the program never mentions it (empty
// too, with one column as a propositional predicate has), or its atoms are
// found only by the model generator. It gets an empty table of its arity,
// with the columns a table of the run would have.
void Solver::addEmptyOutputTables(DBAnswer& answer) {
    PredicateSet present;
    for (const auto* tables : {&answer.facts, &answer.derived})
        for (const DBAnswerTable& t : *tables)
            present.insert(t.predicate);
    auto add = [&](const std::string& p, unsigned arity) {
        if (!present.insert(p).second)
            return;
        DBAnswerTable& t = answer.derived.emplace_back();
        t.predicate = p;
        t.table = generator->predicateTableName(p);
        t.shown = false;
        const std::vector<std::string> types = generator->agreedTypesOf(p, std::max(1u, arity));
        generator->createDefaultTable(t.table, std::max(1u, arity), t.columns, &types);
    };
    bool everything = false;
    for (const auto& entry : directives->outDirectives) {
        if (entry.first == "#ALL#") {
            everything = true;
            continue;
        }
        const auto known = ATOM::Predicates.find(entry.first.c_str());
        add(entry.first, known.second ? ATOM::Predicates.arityOf(known.first) : 0);
    }
    // DBOUTPUT writes every predicate of the program: those without a
    // table too (a table of the run was read above or is a work table).
    if (!everything)
        return;
    for (unsigned i = 0; i < ATOM::Predicates.size(); ++i) {
        const std::string name = ATOM::Predicates.getName(i);
        if (ATOM::Predicates.kindOf(i) == PREDICATE_NAMES::PRED_IDB && !name.empty() &&
            !tables.IDBTables.count(name) && !tables.EDBTables.count(name) &&
            std::isalpha(static_cast<unsigned char>(name[0])) &&
            name.find('#') == std::string::npos && !generator->isWorkPredicate(name))
            add(name, ATOM::Predicates.arityOf(i));
    }
}

void Solver::checkOutputNames() {
    std::vector<std::pair<const SourceDB*, std::string>> targets;
    for (const auto& entry : directives->outDirectives)
        for (const OutputDirective& d : entry.second) {
            if (entry.first != "#ALL#") {
                targets.emplace_back(&d.sourceDB, d.tableName);
                continue;
            }
            // DBOUTPUT: a table for each predicate (addEmptyOutputTables).
            for (unsigned i = 0; i < ATOM::Predicates.size(); ++i) {
                const std::string name = ATOM::Predicates.getName(i);
                const auto kind = ATOM::Predicates.kindOf(i);
                if ((kind == PREDICATE_NAMES::PRED_IDB || kind == PREDICATE_NAMES::PRED_EDB) &&
                    !name.empty() && std::isalpha(static_cast<unsigned char>(name[0])) &&
                    name.find('#') == std::string::npos)
                    targets.emplace_back(&d.sourceDB, generator->predicateTableName(name));
            }
        }
    if (!queryTable.empty())
        targets.emplace_back(&directives->sourceDB, queryTable);
    // Another data source is asked when the outputs are written
    // (OutputSink::namesFit), before any of them writes.
    const SourceDB& working = directives->sourceDB;
    const size_t limit = connection->nameLimit();
    for (const auto& [source, table] : targets)
        if (source->dataSource == working.dataSource && source->userName == working.userName &&
            limit != 0 && table.size() > limit) {
            generator->reportLongName(table, limit);
            fail("");
        }
}

void Solver::keepListed(DBAnswer& answer) const {
    for (auto* group : {&answer.facts, &answer.derived})
        group->erase(
            std::remove_if(group->begin(), group->end(),
                           [&](const DBAnswerTable& t) { return !listed(settings, t.predicate); }),
            group->end());
}

// --- copies inside the working database -------------------------------------------

std::string DBView::copyStatement(const DBAnswerTable& t, DBManager& target, const SourceDB& where,
                                  const std::string& table, const std::vector<SQLSMALLINT>& types,
                                  bool exportForm) const {
    const size_t n = t.columns.size();
    if (t.source.empty() || n == 0 || types.size() != n || where.dataSource != working.dataSource ||
        where.userName != working.userName)
        return "";
    // A symbol's value loses the enclosing quotes its stored text keeps:
    // an OUTPUT's (outputText) when the text begins and ends with one, an
    // #export's when the text holds one.
    const std::string length =
        target.dbmsName().find("SQLite") != std::string::npos ? "LENGTH" : "CHAR_LENGTH";
    const std::string quoted = exportForm ? "'%\"%'" : "'\"%\"'";
    // A symbol stored behind the mark (column_text::kBareMark) is written
    // as the text after it, as the row-by-row writer spells it.
    const std::string mark = generator->sqlString(std::string(1, column_text::kBareMark));
    std::string values;
    for (size_t k = 0; k < n; ++k) {
        const std::string& type = t.columns[k].type;
        const std::string c = target.quoteIdentifier(t.columns[k].name);
        std::string value;
        if (SqlStatementGenerator::isExactIntegerType(type) && integerColumnType(types[k]))
            value = c;
        else if (SqlStatementGenerator::isCharacterType(type) && textColumnType(types[k]))
            value = "CASE WHEN SUBSTR(" + c + ", 1, 1) = " + mark + " THEN SUBSTR(" + c +
                    ", 2) WHEN " + length + "(" + c + ") >= 2 AND " + c + " LIKE " + quoted +
                    " THEN SUBSTR(" + c + ", 2, " + length + "(" + c + ") - 2) ELSE " + c + " END";
        else
            return "";
        values += (k ? ", " : "") + value;
    }
    // One row per atom: the distinct stored rows, each written as its values.
    // Two atoms may write the same values (p(a) and p("a") both write a),
    // and both rows are written, as the row-by-row writer does.
    return "INSERT INTO " + target.quoteIdentifier(table) + " SELECT " + values +
           " FROM (SELECT DISTINCT * FROM " + generator->sqlName(t.source) + ") AS velmor_rows";
}

namespace {

// The answer as the #export directives see it: the tables of the facts
// (when they are printed) and of the derived predicates.
class AnswerAtoms : public HeldAtoms {
public:
    explicit AnswerAtoms(const DBAnswer& answer) : answer(answer) {}

    void eachAtom(const std::string& predicate, const Visit& visit) override {
        bool more = true;
        forTables(predicate, [&](const DBAnswerTable& t) {
            if (!more)
                return;
            if (!answer.view) {
                for (const ATOM& a : t.atoms)
                    if (!(more = visit(a)))
                        return;
                return;
            }
            answer.view.read(t, [&](const ATOM& a) { return more = visit(a); });
        });
    }

    Copy copyInto(DBManager& db, const std::string& dataSource, const std::string& user,
                  const std::string& predicate, const std::string& table,
                  const std::vector<SQLSMALLINT>& columnTypes) override {
        if (!answer.view)
            return kNotHere;
        SourceDB where;
        where.dataSource = dataSource;
        where.userName = user;
        std::vector<std::string> copies;
        bool all = true;
        forTables(predicate, [&](const DBAnswerTable& t) {
            copies.push_back(answer.view.copyStatement(t, db, where, table, columnTypes, true));
            all = all && !copies.back().empty();
        });
        if (!all || copies.empty())
            return kNotHere;
        for (const std::string& c : copies)
            if (!db.executeUpdate(c.c_str()))
                return kFailed;
        return kCopied;
    }

private:
    const DBAnswer& answer;

    template <class Visit>
    void forTables(const std::string& predicate, Visit visit) {
        if (answer.showFacts)
            for (const DBAnswerTable& t : answer.facts)
                if (t.predicate == predicate)
                    visit(t);
        for (const DBAnswerTable& t : answer.derived)
            if (t.predicate == predicate)
                visit(t);
    }
};

}  // namespace

std::unique_ptr<HeldAtoms> ExportedAtoms(const DBAnswer& answer) {
    return std::make_unique<AnswerAtoms>(answer);
}

// --- output directives -------------------------------------------------------------

bool Solver::outputsGiven() const {
    return (directives != nullptr && !directives->outDirectives.empty()) || !queryTable.empty();
}

DBOutputs Solver::outputs() {
    DBOutputs given;
    given.directives = directives;
    given.queryTable = queryTable;
    given.queryIsGround = queryIsGround;
    given.workingTextType = workingTextType;
    given.connection = connection.get();
    return given;
}

bool DBOutputs::given() const {
    return (directives != nullptr && !directives->outDirectives.empty()) || !queryTable.empty();
}

bool DBOutputs::writeCompleted(const DBAnswer& decided, const std::vector<ATOM>& found) const {
    if (!decided.hasModel || !given())
        return true;
    // Called by the driver after DBGround: a failure that ends the
    // evaluation (a target's catalogue that cannot be read) fails the write.
    try {
        DBAnswer answer = decided;
        std::map<std::string, DBAnswerTable*> tables;
        std::map<std::string, std::set<ATOM>> held;
        for (auto* group : {&answer.facts, &answer.derived})
            for (DBAnswerTable& t : *group)
                tables.emplace(t.predicate, &t);
        if (!answer.query.columns.empty())
            tables.emplace(answer.query.predicate, &answer.query);
        for (const ATOM& a : found) {
            const auto t = tables.find(a.getPredName());
            if (t == tables.end())
                continue;  // a predicate of the rewriting, which no directive writes
            std::set<ATOM>& atoms = held[t->first];
            if (atoms.empty())
                atoms.insert(t->second->atoms.begin(), t->second->atoms.end());
            if (atoms.insert(a).second)
                t->second->atoms.push_back(a);
        }
        return write(answer);
    } catch (const EvaluationFailed&) {
        return false;
    }
}

bool DBOutputs::write(const DBAnswer& answer) const {
    if (!answer.hasModel || !given())
        return true;
    // The targets' connections read the run's tables (a copy) or wait for
    // no lock of the working connection (a stream).
    if (answer.view)
        connection->commitWork(true);
    if (writeTables(answer))
        return true;
    std::cerr << "The output directives failed: no row was written." << std::endl;
    return false;
}

bool DBOutputs::writeTables(const DBAnswer& answer) const {
    auto tableOf = [&](const std::string& predicate) -> const DBAnswerTable* {
        for (const auto* tables : {&answer.facts, &answer.derived})
            for (const DBAnswerTable& t : *tables)
                if (t.predicate == predicate)
                    return &t;
        return nullptr;
    };
    // One connection a data source (and user): two connections to one
    // database would wait for each other's transaction.
    std::vector<std::unique_ptr<OutputSink>> sinks;
    auto sinkFor = [&](const SourceDB& source) -> OutputSink& {
        for (auto& s : sinks)
            if (s->source.dataSource == source.dataSource && s->source.userName == source.userName)
                return *s;
        return *sinks.emplace_back(std::make_unique<OutputSink>(source));
    };
    for (const auto& entry : directives->outDirectives) {
        if (entry.first == "#ALL#") {
            for (const OutputDirective& d : entry.second)
                for (const auto* tables : {&answer.facts, &answer.derived})
                    for (const DBAnswerTable& t : *tables)
                        sinkFor(d.sourceDB).writes.push_back({&t, t.table, true});
            continue;
        }
        const DBAnswerTable* rows = tableOf(entry.first);
        if (!rows) {
            std::cerr << "Error in table mapping for export." << std::endl;
            return false;
        }
        const bool anyArity = !ATOM::Predicates.find(entry.first.c_str()).second;
        for (const OutputDirective& d : entry.second)
            sinkFor(d.sourceDB).writes.push_back({rows, d.tableName, d.overwrite, anyArity});
    }
    if (!queryTable.empty() && !queryIsGround && !answer.query.columns.empty())
        sinkFor(directives->sourceDB).writes.push_back({&answer.query, queryTable, true});
    for (auto& s : sinks)
        if (!s->connect() || !s->namesFit())
            return false;
    // Two data sources (or users) of one SQLite file share a connection:
    // two would wait for each other's transaction.
    for (size_t k = 1; k < sinks.size();) {
        size_t j = 0;
        while (j < k && !sinks[j]->sameFileAs(*sinks[k]))
            ++j;
        if (j == k) {
            ++k;
            continue;
        }
        for (OutputWrite& w : sinks[k]->writes)
            sinks[j]->writes.push_back(w);
        sinks.erase(sinks.begin() + static_cast<std::ptrdiff_t>(k));
    }
    for (auto& s : sinks)
        if (!s->prepare(workingTextType))
            return false;
    for (auto& s : sinks)
        if (!s->write(*this, answer))
            return false;
    for (auto& s : sinks)
        if (!s->commit())
            return false;
    return true;
}

}  // namespace velmor::dbeval
