// The upload of the facts and of the tables of USE directives (see
// dbeval/upload/fact_upload.h).
#include "dbeval/upload/fact_upload.h"

#include <string>
#include <vector>

#include "core/state.h"
#include "dbeval/solver.h"
#include "dbeval/upload/use_rows.h"

namespace velmor::dbeval {

using database::AuxiliaryDirective;
using database::DBManager;
using database::DBQuery;
using database::Table;

void Solver::uploadEDB(VATOMSET* facts) {
    std::vector<Table> entries;
    for (const auto& entry : tables.EDBTables)
        entries.push_back(entry.second);
    for (const Table& t : entries)
        prepareWorkingTable(t);
    fillUsedTables();
    for (const auto& entry : directives->usedTables)
        if (entry.second.streamed)
            uploadUseRows(entry.second, *facts);
    for (const ATOMSET& atoms : *facts)
        if (!atoms.empty())
            uploadFacts(atoms);
}

void Solver::prepareWorkingTable(Table t) {
    const std::string name = t.name;
    unsigned n = static_cast<unsigned>(t.attributes.size());
    int r = connection->existTable(name.c_str(), n);
    if (t.attributes.empty()) {
        if (r == 0)
            fail("EXIT: Table " + name + " not exist in db " + t.sourceDB.dataSource);
        if (r == -1)
            fail("EXIT: Table " + name + " with different arity.");
        t.attributes = connection->getColumns(name.c_str(), n);
        tables.setEDBTablesValue(t);
    } else if (r == 0) {
        makePredicateTable(t.alias, n);
    } else if (r == -1) {
        fail("EXIT: Table " + name + " with different arity.");
    }
}

void Solver::fillUsedTables() {
    for (const auto& entry : directives->usedTables) {
        const Table& t = entry.second;
        if (t.sourceDB.dataSource != directives->sourceDB.dataSource)
            continue;
        unsigned n = static_cast<unsigned>(t.attributes.size());
        if (connection->existTable(t.name.c_str(), n) != 0)
            continue;
        // Without columns the query gives the table its own.
        if (t.attributes.empty()) {
            if (!t.sql.empty())
                run("CREATE TABLE " + generator->sqlName(t.name) + " AS " + t.sql);
            continue;
        }
        run(generator->createTableOf(t));
        if (!t.sql.empty())
            run(generator->insertSQL(t.name, t.sql));
    }
}

void Solver::uploadUseRows(const Table& used, const VATOMSET& facts) {
    const std::string& p = used.alias;
    const unsigned n = static_cast<unsigned>(used.valueKinds.size());
    // The program's own facts of the predicate share the table's types.
    std::vector<const std::vector<TERM>*> own;
    for (const ATOMSET& atoms : facts)
        if (!atoms.empty() && atoms.begin()->getPredName() == p)
            for (const ATOM& a : atoms)
                own.push_back(a.getParams());
    std::vector<std::string> types = generator->valueColumnTypes(n, own);
    for (unsigned k = 0; k < n; ++k) {
        if (used.valueKinds[k] & 2u)
            types[k] = generator->textColumnType();
        else if (own.empty())
            types[k] = "INTEGER";
        if (std::string agreed = generator->agreedType(p, k + 1); !agreed.empty())
            types[k] = agreed;
    }
    Table t;
    t.name = generator->defaultTableName(p);
    t.alias = p;
    t.sourceDB = directives->sourceDB;
    unsigned found = n;
    if (connection->existTable(t.name.c_str(), found) != 0)
        t.name = freeTableName("v_" + t.name);
    run(generator->createDefaultTable(t.name, n, t.attributes, &types));
    tables.setEDBTablesValue(t);

    // Bound where every column is numeric or text and no text goes into a
    // numeric one (as boundTypes decides for facts), else as literals.
    const std::string prefix = generator->insertValues(t.name, nullptr);
    const std::string head = prefix.substr(0, prefix.size() - 2);
    std::vector<SQLSMALLINT> bound(n, SQL_VARCHAR);
    bool bind = generator->dialectForms().multiRowValues && t.attributes.size() == n;
    for (unsigned k = 0; k < n && bind; ++k) {
        const std::string& type = t.attributes[k].type;
        if (SqlStatementGenerator::isNumericType(type))
            bound[k] = SQL_BIGINT, bind = !(used.valueKinds[k] & 2u);
        else
            bind = SqlStatementGenerator::isCharacterType(type);
    }
    if (bind) {
        WorkingDatabase::RowInsert rows(*connection, head, std::move(bound), used.rowCount);
        ReadStreamedRows(used,
                         [&](const std::vector<std::string>& texts, const std::vector<bool>&) {
                             for (unsigned k = 0; k < n; ++k)
                                 rows.text(k, texts[k]);
                             rows.endRow();
                         });
    } else {
        RowBatch batch(*connection, head, !generator->dialectForms().multiRowValues);
        std::string row;
        ReadStreamedRows(used, [&](const std::vector<std::string>& texts,
                                   const std::vector<bool>& integers) {
            row = "(";
            for (unsigned k = 0; k < n; ++k)
                row += (k ? ", " : "") + (integers[k] ? texts[k] : generator->sqlString(texts[k]));
            batch.add(row + ")");
        });
        batch.flush();
    }
    run(generator->createIndex(t.name,
                               t.attributes.empty() ? std::string("a1") : t.attributes.front().name,
                               t.attributes.empty() ? std::string() : t.attributes.front().type));
}

void MarkTablePredicatesDefined(const AuxiliaryDirective& directives) {
    for (const auto& entry : directives.EDBTables) {
        const auto found = ATOM::Predicates.lookup(entry.first.c_str());
        if (found.second && ATOM::Predicates.kinds[found.first] == PREDICATE_NAMES::PRED_UNDEF)
            ATOM::Predicates.kinds[found.first] = PREDICATE_NAMES::PRED_EDB;
    }
}

// The SQL types with which the facts of a predicate are bound, one per
// column: an integer into a numeric column, text into a character column.
// False where the values must go as literals: a dialect without multi-row
// VALUES, a column of another type (the server converts a literal of a
// date, say, but not a parameter declared as text), a value that is
// neither an integer nor a constant, or text for a numeric column.
bool Solver::boundTypes(const Table& table, const ATOMSET& atoms, bool propositional, unsigned n,
                        std::vector<SQLSMALLINT>& types) const {
    if (!generator->dialectForms().multiRowValues || table.attributes.size() != n)
        return false;
    types.assign(n, SQL_VARCHAR);
    std::vector<bool> numeric(n);
    for (unsigned k = 0; k < n; ++k) {
        const std::string& type = table.attributes[k].type;
        numeric[k] = SqlStatementGenerator::isNumericType(type);
        if (numeric[k])
            types[k] = SQL_BIGINT;
        else if (!SqlStatementGenerator::isCharacterType(type))
            return false;
    }
    if (propositional)
        return !numeric[0];
    for (const ATOM& a : atoms) {
        const std::vector<TERM>* terms = a.getParams();
        if (!terms || terms->size() != n)
            return false;
        for (unsigned k = 0; k < n; ++k) {
            const TERM& t = (*terms)[k];
            if (t.isInt())
                continue;
            if (numeric[k] || !t.isConstant())
                return false;
        }
    }
    return true;
}

// The facts of one predicate. Only the first fact of a predicate creates
// or inspects its table; the rows go in as multi-row INSERT statements,
// their values bound where the columns allow it. A
// table that existed before the run is never written: its rows are copied
// into a work table of the run, which also takes the facts.
void Solver::uploadFacts(const ATOMSET& atoms) {
    const ATOM& first = *atoms.begin();
    const std::string p = first.getPredName();
    const bool propositional = !first.isAggregate() && first.getArity() == 0;
    unsigned n = propositional ? 1 : first.getArity();
    auto entry = tables.EDBTables.find(p);
    // Negated fact predicates are looked up row by row: their tables get
    // an index (see SqlStatementGenerator::createIndex), made once the
    // rows are in (one sort, not an insertion per row).
    std::string indexName, indexColumn, indexType;
    auto index = [&](const Table& t) {
        indexName = t.name;
        indexColumn = t.attributes.empty() ? std::string("a1") : t.attributes.front().name;
        indexType = t.attributes.empty() ? std::string() : t.attributes.front().type;
    };

    // The rows of the user's table `user` go into a work table of the run,
    // which then stands for the predicate and also takes the facts.
    auto copyIntoWorkTable = [&](Table t, const std::string& user) {
        t.name = freeTableName("v_" + generator->defaultTableName(p));
        tables.setEDBTablesValue(t);
        run(generator->createTable(p, t.name));
        index(t);
        run("INSERT INTO " + generator->sqlName(t.name) + " SELECT * FROM " +
            connection->quoteIdentifier(user));
    };
    if (entry == tables.EDBTables.end()) {
        Table t;
        t.name = generator->defaultTableName(p);
        t.alias = p;
        t.sourceDB = directives->sourceDB;
        unsigned found = first.getArity();
        int r = connection->existTable(t.name.c_str(), found);
        // The rows of a USE directive are facts of the program: a table of
        // the predicate's name (the USE'd one itself, say) adds nothing.
        if (r != 0 && directives->usedTables.count(p)) {
            t.name = freeTableName("v_" + t.name);
            r = 0;
        }
        if (r == -1 || (r == 1 && found != n))
            fail("EXIT: Table with different arity.");
        if (r == 1) {
            const std::string user = connection->catalogueName(t.name);
            t.attributes = connection->getColumns(t.name.c_str(), n);
            copyIntoWorkTable(t, user);
        } else {
            std::vector<const std::vector<TERM>*> rows;
            if (!propositional)
                for (const ATOM& a : atoms)
                    rows.push_back(a.getParams());
            std::vector<std::string> types = generator->valueColumnTypes(n, rows);
            for (unsigned k = 0; k < n; ++k)
                if (std::string agreed = generator->agreedType(p, k + 1); !agreed.empty())
                    types[k] = agreed;
            run(generator->createDefaultTable(t.name, n, t.attributes, &types));
            index(t);
            tables.setEDBTablesValue(t);
        }
        entry = tables.EDBTables.find(p);
    } else if (existedBefore(entry->second.name) &&
               entry->second.sourceDB.dataSource == directives->sourceDB.dataSource) {
        // A table a USE directive names: the run works on a copy.
        Table t = entry->second;
        const std::string user = connection->catalogueName(t.name);
        t.keep = false;
        copyIntoWorkTable(t, user);
        entry = tables.EDBTables.find(p);
    }
    insertFacts(entry->second, atoms, propositional, n);
    if (!indexName.empty())
        run(generator->createIndex(indexName, indexColumn, indexType));
}

void Solver::insertFacts(const Table& target, const ATOMSET& atoms, bool propositional,
                         unsigned n) {
    const std::string& table = target.name;
    const std::string prefix = generator->insertValues(table, nullptr);
    const size_t cut = prefix.size() - 2;
    std::vector<SQLSMALLINT> types;
    if (boundTypes(target, atoms, propositional, n, types)) {
        WorkingDatabase::RowInsert rows(*connection, prefix.substr(0, cut), std::move(types),
                                        atoms.size());
        for (const ATOM& a : atoms) {
            if (propositional) {
                rows.text(0, "true");
            } else {
                const std::vector<TERM>& terms = *a.getParams();
                for (unsigned k = 0; k < n; ++k)
                    rows.text(k, terms[k].isInt() ? std::to_string(terms[k].getInt())
                                                  : SqlStatementGenerator::constantText(terms[k]));
            }
            rows.endRow();
        }
        return;
    }
    RowBatch batch(*connection, prefix.substr(0, cut), !generator->dialectForms().multiRowValues);
    for (const ATOM& a : atoms) {
        if (propositional)
            batch.add("('true')");
        else
            batch.add(valuesPart(generator->insertValues(table, a.getParams()), cut));
    }
    batch.flush();
}

}  // namespace velmor::dbeval
