// Results of the database-backed evaluation: the answer read back from the
// working database, the listing of -instantiate, and the output directives.
//
// How it works: readAnswer turns the tables of the answer set's predicates
// into atoms (dbeval/db_answer.h), which the driver prints. The output
// directives (OUTPUT, DBOUTPUT, and the table of a QUERY directive) write
// that answer after the working database was cleaned up, so a target in
// the working database never meets a table of the run. When ground rules
// remain, the driver hands the atoms of the first model it prints (or the
// query answers it prints) to writeOutputs, which adds them to the decided
// atoms before the same writer runs. Every target data
// source gets one connection; the run checks every target table and
// creates the missing ones before it writes a row, then writes all rows in
// one transaction per connection and commits them together. Any failure
// rolls the writes back, drops the tables the writes created, and ends the
// run with exit code 1: all rows or none. The clean-up of the working
// database is in dbeval/work_tables.cpp.
#include <algorithm>
#include <cctype>
#include <iostream>
#include <map>
#include <memory>
#include <set>

#include "core/options.h"
#include "core/print.h"
#include "core/state.h"
#include "database/odbc.h"
#include "dbeval/remainder.h"
#include "dbeval/solver.h"

namespace velmor::dbeval {

using database::DBManager;
using database::DBStatement;
using database::ODBC_Exports;
using database::OutputDirective;
using database::RowBuffers;
using database::SourceDB;
using database::Table;
using database::TableAttribute;

namespace {

bool startsWith(const std::string &s, const char *prefix) { return s.rfind(prefix, 0) == 0; }

// The rows of a query, each handed to visit as its column texts.
template <class Visit>
void eachRow(WorkingDatabase &db, const std::string &query, unsigned columns, Visit visit) {
    if (!db.query(query, columns, visit))
        WorkingDatabase::fail("The evaluation stops: a query failed in the working database.");
}

// Whether equal values of a column of this type have equal texts: the
// text columns the run makes (the generator's column type: bytewise on
// every product, MariaDB's through its binary collation) and integers.
// A column of a user's type may compare without regard to case.
bool exactColumn(const SqlStatementGenerator &g, const std::string &type) {
    return type == g.textColumnType() || SqlStatementGenerator::isExactIntegerType(type);
}

// The rows of a table sorted by all their columns. Where every column
// compares exactly (exactColumn), equal rows are then neighbours with
// equal texts, and the reader skips a row equal to the one before it: the
// rows of SELECT DISTINCT in the same order, without the server's
// duplicate elimination (a temporary table with a key over all columns,
// several times the sort on MariaDB). Other tables keep the DISTINCT.
std::string orderedSelect(const SqlStatementGenerator &g, const Table &table, bool &distinct) {
    const unsigned columns = static_cast<unsigned>(table.attributes.size());
    distinct = columns == 0;
    for (const TableAttribute &a : table.attributes) distinct = distinct || !exactColumn(g, a.type);
    std::string q = (distinct ? "SELECT DISTINCT * FROM " : "SELECT * FROM ") + g.sqlName(table.name);
    for (unsigned k = 1; k <= columns; ++k) q += (k == 1 ? " ORDER BY " : ", ") + std::to_string(k);
    return q;
}

// Remembers the last row read, to skip its repetitions.
class LastRow {
public:
    explicit LastRow(unsigned columns) : texts(columns), nulls(columns) {}
    // Whether row repeats the row before it; remembers it otherwise.
    bool repeats(const RowBuffers &row) {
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
bool listed(const DBEvalSettings &settings, const std::string &p) {
    const std::set<std::string> &filter = settings.filter, &positive = settings.positiveFilter;
    return (filter.empty() && positive.empty()) || filter.count(p) || positive.count(p);
}

// --- writing the output directives ---------------------------------------------

// The text a value is written as into a user's table: an integer in
// decimal, a symbol as the program spells it, without enclosing quotes.
std::string outputText(const TERM &t) {
    if (t.isInt())
        return std::to_string(t.getInt());
    std::string text = t.getText();
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"')
        text = text.substr(1, text.size() - 2);
    return text;
}

// One table an output directive fills.
struct OutputWrite {
    const DBAnswerTable *rows;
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
    explicit OutputSink(const SourceDB &source) : source(source) {}
    ~OutputSink() { undo(); }
    OutputSink(const OutputSink &) = delete;
    OutputSink &operator=(const OutputSink &) = delete;

    const SourceDB source;
    std::vector<OutputWrite> writes;

    bool connect() {
        if (db.createConnection(source.dataSource.c_str(), source.userName.c_str(), source.password.c_str()))
            return true;
        std::cerr << "CONNECTION ERROR ON DB: " << source.dataSource << std::endl;
        return false;
    }

    // Checks every target table and creates the missing ones. A column of
    // the run's own text type (workingText) gets the target product's:
    // the working database's may carry words (a character set, a
    // collation) that another product refuses.
    bool prepare(const std::string &workingText) {
        const SqlDialect target = SqlDialect::forProduct(db.dbmsName());
        const std::string targetText = target.columnType + target.exactCollation;
        auto typeOf = [&](const std::string &type) { return type == workingText ? targetText : type; };
        for (OutputWrite &w : writes) {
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
    bool write(Solver &engine) {
        transaction = db.beginTransaction();
        for (const OutputWrite &w : writes) {
            const std::string name = spelled(w.table);
            if (w.existed && w.overwrite && !db.executeUpdate(("DELETE FROM " + db.quoteIdentifier(name)).c_str()))
                return false;
            if (!insert(engine, w, name))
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

    std::string spelled(const std::string &table) {
        std::string name;
        return db.findTable(table, "TABLE", name) && !name.empty() ? name : table;
    }

    bool insert(Solver &engine, const OutputWrite &w, const std::string &name) {
        const unsigned n = static_cast<unsigned>(w.rows->columns.size());
        if (n == 0 || w.rows->atoms.empty())
            return true;
        std::vector<SQLSMALLINT> types;
        if (!db.columnTypes(name, types) || types.size() != n)
            types.assign(n, SQL_VARCHAR);
        for (SQLSMALLINT &t : types) t = DBManager::parameterType(t);
        std::string text = "INSERT INTO " + db.quoteIdentifier(name) + " VALUES(";
        for (unsigned k = 0; k < n; ++k) text += k ? ", ?" : "?";
        DBStatement statement(db, text + ")", std::move(types), "---WARNING---\n\nError in output");
        if (!statement.ok())
            return false;
        for (const ATOM &a : w.rows->atoms) {
            engine.checkSignal();
            const std::vector<TERM> *params = a.getParams();
            const size_t arity = params ? params->size() : 0;
            for (unsigned k = 0; k < n; ++k) {
                if (k < arity)
                    statement.text(k, outputText((*params)[k]));
                else
                    statement.text(k, std::string(arity == 0 ? "true" : ""));  // a propositional atom's column
            }
            if (!statement.endRow())
                return false;
        }
        return statement.finish();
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

void Solver::readTable(const Table &t, DBAnswerTable &into, residue::ColumnTerms &terms) {
    const std::string &p = t.alias;
    into.predicate = p;
    // The predicate's own name for its table, not the name of a work table
    // the run moved it into.
    into.table = generator->defaultTableName(p);
    into.columns = t.attributes;
    const std::pair<unsigned, bool> known = ATOM::Predicates.find(p.c_str());
    const bool propositional = known.second && ATOM::Predicates.arityOf(known.first) == 0;
    const unsigned n = static_cast<unsigned>(t.attributes.size());
    const Table *mapping = tables.mappingOf(p);
    LastRow last(n);
    bool distinct = false;
    const std::string query = orderedSelect(*generator, t, distinct);
    eachRow(*connection, query, n, [&](const RowBuffers &row) {
        checkSignal();
        if (!distinct && last.repeats(row))
            return;
        std::vector<TERM> args;
        if (!propositional) {
            args.reserve(n);
            for (unsigned k = 0; k < n; ++k) {
                if (!mapping)
                    std::cerr << p << " not present in map" << std::endl;
                args.push_back(terms(mapping, k, row[k], row.length(k)));
            }
        }
        into.atoms.push_back(known.second ? ATOM::fromIndex(known.first, std::move(args))
                                          : residue::atomOf(p, std::move(args)));
    });
}

void Solver::readAnswer(bool remainder, bool violated, bool queryViolated, const PredicateSet *leftOut,
                        DBAnswer &answer, bool everyTable) {
    answer.clear();
    answer.decided = !remainder;
    answer.showFacts = settings.printFacts;
    answer.hasModel = !violated && !queryViolated;
    if (!answer.hasModel)
        return;
    residue::ColumnTerms terms;
    // The output directives and #export need every table of the answer;
    // with a remainder, the atoms of the first printed model complete them
    // (see writeOutputs).
    const bool outputs = everyTable || !directives->outDirectives.empty() || !queryTable.empty() || !ODBC_Exports.empty();
    if (!queryIsGround) {
        auto q = tables.IDBTables.find("#query");
        if (q != tables.IDBTables.end())
            readTable(q->second, answer.query, terms);
        // The answers of a non-ground query are all that is printed.
        if (!outputs)
            return;
    }
    if (settings.printFacts || outputs)
        for (const auto &entry : tables.EDBTables) readTable(entry.second, answer.facts.emplace_back(), terms);
    for (const auto &entry : tables.IDBTables) {
        const Table &t = entry.second;
        if (startsWith(t.name, "aux_t") || startsWith(t.name, "agr_t") || startsWith(t.name, "t_") ||
            startsWith(t.name, "u_") || startsWith(t.name, "grule") || entry.first == "#query" ||
            entry.first == "t_constr" || entry.first == "t_q_constr" || generator->isWorkPredicate(entry.first))
            continue;
        if (leftOut && leftOut->count(entry.first))
            continue;
        readTable(t, answer.derived.emplace_back(), terms);
    }
    if (outputs && !everyTable)
        addEmptyOutputTables(answer);
}

// A predicate an output directive writes may have no table: nothing
// defines it (its answer is empty), the program never mentions it (empty
// too, with one column as a propositional predicate has), or its atoms are
// found only by the model generator. It gets an empty table of its arity,
// with the columns a table of the run would have.
void Solver::addEmptyOutputTables(DBAnswer &answer) {
    PredicateSet present;
    for (const auto *tables : {&answer.facts, &answer.derived})
        for (const DBAnswerTable &t : *tables) present.insert(t.predicate);
    auto add = [&](const std::string &p, unsigned arity) {
        if (!present.insert(p).second)
            return;
        DBAnswerTable &t = answer.derived.emplace_back();
        t.predicate = p;
        t.table = generator->defaultTableName(p);
        const std::vector<std::string> types = generator->agreedTypesOf(p, std::max(1u, arity));
        generator->createDefaultTable(t.table, std::max(1u, arity), t.columns, &types);
    };
    bool everything = false;
    for (const auto &entry : directives->outDirectives) {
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
            std::isalpha(static_cast<unsigned char>(name[0])) && name.find('#') == std::string::npos &&
            !generator->isWorkPredicate(name))
            add(name, ATOM::Predicates.arityOf(i));
    }
}

void Solver::printListing(const DBAnswer &answer) {
    if (!answer.hasModel)
        return;
    bool first = true;
    auto list = [&](const std::vector<DBAnswerTable> &tables) {
        for (const DBAnswerTable &t : tables) {
            if (!listed(settings, t.predicate))
                continue;
            for (const ATOM &a : t.atoms) {
                std::cout << (first ? "" : "\n") << a << ".";
                first = false;
            }
        }
    };
    if (answer.showFacts)
        list(answer.facts);
    list(answer.derived);
    std::cout.flush();
}

// --- output directives -------------------------------------------------------------

bool Solver::outputsGiven() const {
    return (directives != nullptr && !directives->outDirectives.empty()) || !queryTable.empty();
}

bool Solver::writeOutputs(const DBAnswer &decided, const std::vector<ATOM> &found) {
    if (!decided.hasModel || !outputsGiven())
        return true;
    DBAnswer answer = decided;
    std::map<std::string, DBAnswerTable *> tables;
    std::map<std::string, std::set<ATOM>> held;
    for (auto *group : {&answer.facts, &answer.derived})
        for (DBAnswerTable &t : *group) tables.emplace(t.predicate, &t);
    if (!answer.query.columns.empty())
        tables.emplace(answer.query.predicate, &answer.query);
    for (const ATOM &a : found) {
        const auto t = tables.find(a.getPredName());
        if (t == tables.end())
            continue;  // a predicate of the rewriting, which no directive writes
        std::set<ATOM> &atoms = held[t->first];
        if (atoms.empty())
            atoms.insert(t->second->atoms.begin(), t->second->atoms.end());
        if (atoms.insert(a).second)
            t->second->atoms.push_back(a);
    }
    return writeOutputs(answer);
}

bool Solver::writeOutputs(const DBAnswer &answer) {
    if (!answer.hasModel || !outputsGiven())
        return true;
    if (writeOutputTables(answer))
        return true;
    std::cerr << "The output directives failed: no row was written." << std::endl;
    return false;
}

bool Solver::writeOutputTables(const DBAnswer &answer) {
    auto tableOf = [&](const std::string &predicate) -> const DBAnswerTable * {
        for (const auto *tables : {&answer.facts, &answer.derived})
            for (const DBAnswerTable &t : *tables)
                if (t.predicate == predicate)
                    return &t;
        return nullptr;
    };
    // One connection a data source (and user): two connections to one
    // database would wait for each other's transaction.
    std::vector<std::unique_ptr<OutputSink>> sinks;
    auto sinkFor = [&](const SourceDB &source) -> OutputSink & {
        for (auto &s : sinks)
            if (s->source.dataSource == source.dataSource && s->source.userName == source.userName)
                return *s;
        return *sinks.emplace_back(std::make_unique<OutputSink>(source));
    };
    for (const auto &entry : directives->outDirectives) {
        if (entry.first == "#ALL#") {
            for (const OutputDirective &d : entry.second)
                for (const auto *tables : {&answer.facts, &answer.derived})
                    for (const DBAnswerTable &t : *tables) sinkFor(d.sourceDB).writes.push_back({&t, t.table, true});
            continue;
        }
        const DBAnswerTable *rows = tableOf(entry.first);
        if (!rows) {
            std::cerr << "Error in table mapping for export." << std::endl;
            return false;
        }
        const bool anyArity = !ATOM::Predicates.find(entry.first.c_str()).second;
        for (const OutputDirective &d : entry.second)
            sinkFor(d.sourceDB).writes.push_back({rows, d.tableName, d.overwrite, anyArity});
    }
    if (!queryTable.empty() && !queryIsGround && !answer.query.columns.empty())
        sinkFor(directives->sourceDB).writes.push_back({&answer.query, queryTable, true});
    for (auto &s : sinks)
        if (!s->connect() || !s->prepare(workingTextType))
            return false;
    for (auto &s : sinks)
        if (!s->write(*this))
            return false;
    for (auto &s : sinks)
        if (!s->commit())
            return false;
    return true;
}

}  // namespace velmor::dbeval
