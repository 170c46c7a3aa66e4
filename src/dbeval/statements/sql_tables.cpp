// Tables, views and fact rows of the SQL statement generator, and the table
// mappings that every predicate of a rule gets before the rule is
// translated.
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <sstream>

#include "core/aggregate.h"
#include "core/print.h"
#include "database/evaluation_failed.h"
#include "dbeval/statements/sql_generator.h"
#include "dbeval/statements/sql_text.h"

namespace velmor::dbeval {

using database::Table;
using database::TableAttribute;

namespace {

// Joins the columns as "name type" pairs with ", " between them. Names go through sqlName, while
// types are copied unchanged, so a type must already be valid SQL text.
std::string columnList(const SqlStatementGenerator& g, const std::vector<TableAttribute>& columns) {
    std::string out;
    for (size_t k = 0; k < columns.size(); ++k)
        out += (k ? ", " : "") + g.sqlName(columns[k].name) + " " + columns[k].type;
    return out;
}

// compare limits the count to the characters s has, so a string shorter than the prefix compares
// unequal: "u" does not start with "u_".
bool startsWith(const std::string& s, const char* prefix) {
    return s.compare(0, std::strlen(prefix), prefix) == 0;
}

// The rule in the rule language's text form, without the final ".".
std::string ruleText(const SqlStatementGenerator::Rule& rule) {
    // Head atoms are joined with " v " and body literals with ", ". A rule without a head starts
    // directly with " :- ", and a rule without a body has no arrow.
    std::ostringstream out;
    if (rule.head)
        for (size_t k = 0; k < rule.head->size(); ++k)
            out << (k ? " v " : "") << (*rule.head)[k];
    if (rule.hasBody()) {
        out << " :- ";
        for (size_t k = 0; k < rule.body->size(); ++k)
            out << (k ? ", " : "") << (*rule.body)[k];
    }
    return out.str();
}

}  // namespace

std::string SqlStatementGenerator::createTable(const std::string& predicate,
                                               const std::string& tableName) {
    const Table* m = mappingOf(predicate);
    if (!m)
        std::cerr << "Predicate doesn't exist:" << predicate << std::endl;
    return tableStart(m, false) + sqlName(tableName) + " ( " +
           (m ? columnList(*this, m->attributes) : "") + tableEnd();
}

// Chooses the opening keywords in order of precedence: a delta table is temporary where the
// dialect asks for it, and otherwise a table may be unlogged. A mapping marked keep never becomes
// unlogged; a null mapping counts as not kept.
std::string SqlStatementGenerator::tableStart(const Table* m, bool delta) const {
    if (delta && dialect.temporaryDeltaTables)
        return "CREATE TEMPORARY TABLE ";
    if (dialect.unloggedWorkTables && !(m && m->keep))
        return "CREATE UNLOGGED TABLE ";
    return "CREATE TABLE ";
}

// createTable and createIndex with a prefix both take the table name from here, so the index
// statement names the same table as the create statement. A predicate without a mapping falls back
// to its default name.
std::string SqlStatementGenerator::predicateTable(const std::string& prefix,
                                                  const std::string& predicate) const {
    const Table* m = mappingOf(predicate);
    return workTableName(prefix, m ? m->name : defaultTableName(predicate));
}

std::string SqlStatementGenerator::createTable(const std::string& prefix,
                                               const std::string& predicate, unsigned arity) {
    const Table* m = mappingOf(predicate);
    const std::string name = predicateTable(prefix, predicate);
    std::string columns;
    // Mapped columns take precedence over the arity argument. Without them the columns are
    // numbered by position, so arity 2 gives a1 and a2, both of columnType.
    if (m && !m->attributes.empty()) {
        columns = columnList(*this, m->attributes);
    } else {
        for (unsigned i = 1; i <= arity; ++i)
            columns +=
                (i > 1 ? ", " : "") + std::string("a") + std::to_string(i) + " " + columnType;
    }
    return tableStart(m, prefix == deltaPrefix) + sqlName(name) + " ( " + columns + tableEnd();
}

// Bypasses tableStart, so the table is a plain one whatever the dialect says about temporary or
// unlogged tables.
std::string SqlStatementGenerator::createTableOf(const Table& t) const {
    return "CREATE TABLE " + sqlName(t.name) + " ( " + columnList(*this, t.attributes) + tableEnd();
}

// Returns the mapping of the predicate's "u_" table, creating it on first use as a copy of the
// predicate's own mapping, so both tables have the same columns. Later calls find the stored entry
// and change nothing in it. Registration comes first and so happens on every call; mapPositive
// relies on it when it asks isWorkPredicate.
const Table& SqlStatementGenerator::mapUndecided(const std::string& predicate) {
    const std::string u = "u_" + predicate;
    registerWorkPredicate(u);
    auto own = tables.IDBTables.find(u);
    if (own != tables.IDBTables.end())
        return own->second;
    Table t;
    auto base = tables.IDBTables.find(predicate);
    if (base != tables.IDBTables.end())
        t = base->second;
    // The work table's name is built from the mapped table's name, not from the predicate, because
    // the two can differ. Without a base entry, t has no attributes and the name comes from
    // getTableName.
    t.name = workTableName(
        "u_", base != tables.IDBTables.end() ? base->second.name : getTableName(predicate));
    // The copied alias still names the base predicate. It has to be replaced before storing, since
    // the entry is looked up again under u below.
    t.alias = u;
    // The copy may have inherited keep from the base table, but the work table is not one to be
    // kept.
    t.keep = false;
    tables.setIDBTablesValue(t);
    return tables.IDBTables.find(u)->second;
}

// Gives the column as it appears inside CREATE INDEX, with a length prefix when a character column
// is wider than the dialect's key limit. With a limit of 100, VARCHAR(255) column c becomes
// c(100), while VARCHAR(40) is indexed whole. A limit of 0 means the dialect sets none.
std::string SqlStatementGenerator::indexColumn(const std::string& column,
                                               const std::string& type) const {
    const unsigned most = dialect.indexKeyChars;
    if (most == 0 || !isCharacterType(type))
        return sqlName(column);
    const size_t open = type.find('(');
    // strtoul stops at the first character that is not a digit, so for "VARCHAR(255)" it reads 255
    // and ignores the closing parenthesis.
    const size_t width =
        open == std::string::npos ? 0 : std::strtoul(type.c_str() + open + 1, nullptr, 10);
    if (width <= most)
        return sqlName(column);
    return sqlName(column) + "(" + std::to_string(most) + ")";
}

std::string SqlStatementGenerator::createIndex(const std::string& tableName,
                                               const std::string& firstColumn,
                                               const std::string& type) {
    // An empty string means there is nothing to index, as for a predicate of arity 0 without
    // mapped columns. Callers have to test for it before running the statement. The counter is not
    // advanced in this case.
    if (firstColumn.empty())
        return "";
    // The table name is reduced to lower-case letters, digits and underscores for use within the
    // index name: "Edge-List" becomes "edge_list". The cast to unsigned char is required, because
    // isalnum and tolower are undefined for negative char values.
    std::string base;
    for (char c : tableName)
        base += std::isalnum(static_cast<unsigned char>(c))
                    ? static_cast<char>(std::tolower(static_cast<unsigned char>(c)))
                    : '_';
    // The counter keeps index names apart even when two table names agree in their first 40
    // characters or differ just in characters that were replaced by underscores.
    const std::string name =
        runTableName("vix" + std::to_string(++indexCounter)) + "_" + base.substr(0, 40);
    return "CREATE INDEX " + sqlName(name) + " ON " + sqlName(tableName) + " (" +
           indexColumn(firstColumn, type) + ")";
}

std::string SqlStatementGenerator::createIndex(const std::string& prefix,
                                               const std::string& predicate, unsigned arity) {
    const Table* m = mappingOf(predicate);
    const std::string name = predicateTable(prefix, predicate);
    if (m && !m->attributes.empty())
        return createIndex(name, m->attributes.front().name, m->attributes.front().type);
    return createIndex(name, arity > 0 ? "a1" : "", columnType);
}

// Builds the statement and also appends the same columns to the caller's vector, so that the
// mapping and the table agree. The types are optional and may be shorter than the arity: with
// arity 3 and types {INTEGER, ""}, a1 is INTEGER while a2 and a3 get columnType.
std::string SqlStatementGenerator::createDefaultTable(const std::string& tableName, unsigned arity,
                                                      std::vector<TableAttribute>& columns,
                                                      const std::vector<std::string>* types) {
    std::string list;
    for (unsigned i = 1; i <= arity; ++i) {
        std::string type =
            types && i <= types->size() && !(*types)[i - 1].empty() ? (*types)[i - 1] : columnType;
        TableAttribute a("a" + std::to_string(i), type);
        list += (i > 1 ? ", " : "") + a.name + " " + a.type;
        columns.push_back(a);
    }
    return "CREATE TABLE " + sqlName(tableName) + " ( " + list + tableEnd();
}

// A column is INTEGER when at least one row has a value for it and all those values are integers.
// For arity 3 and rows (1, abc) and (2, 5), the result is INTEGER, columnType, columnType: abc
// rules out the second, and the third has no value. Null rows are skipped, and short rows count
// for the positions they have.
std::vector<std::string> SqlStatementGenerator::valueColumnTypes(
    unsigned arity, const std::vector<const std::vector<TERM>*>& rows) const {
    std::vector<std::string> types(arity, "INTEGER");
    std::vector<bool> seen(arity, false);
    for (const std::vector<TERM>* row : rows) {
        if (!row)
            continue;
        for (unsigned k = 0; k < arity && k < row->size(); ++k) {
            seen[k] = true;
            if (!(*row)[k].isInt())
                types[k] = columnType;
        }
    }
    // Columns start out as INTEGER, so one that no row reached would keep that type without any
    // evidence; it falls back to columnType here.
    for (unsigned k = 0; k < arity; ++k)
        if (!seen[k])
            types[k] = columnType;
    return types;
}

std::string SqlStatementGenerator::createView(Table* mapping, unsigned arity) {
    std::string list;
    if (!mapping->attributes.empty()) {
        for (size_t k = 0; k < mapping->attributes.size(); ++k)
            list += (k ? ", " : "") + sqlName(mapping->attributes[k].name);
    } else {
        for (unsigned i = 1; i <= arity; ++i)
            list += (i > 1 ? ", " : "") + std::string("a") + std::to_string(i);
    }
    // MySQL gets the mapping's query bare, the other databases get it in parentheses.
    std::string query = isMySQL() ? mapping->sql : "( " + mapping->sql + " )";
    return "CREATE VIEW " + sqlName(mapping->name) + " ( " + list + " ) AS " + query;
}

// Finds a column type for a term by looking up where the same term stands in originRule: head
// atoms first, then the whole body, negated literals included. The first non-empty type wins. An
// empty result means no origin rule is set or no atom gives a type, and the caller then uses its
// own choice.
std::string SqlStatementGenerator::originType(const TERM& t) const {
    if (!originRule)
        return "";
    auto at = [&](const ATOM& a) -> std::string {
        if (a.isAggregate() || isBuiltIn(a.getPredName()) != BI_NONE)
            return "";
        const unsigned k = sqltext::positionOf(a, t);
        if (!k)
            return "";
        // A type agreed for the predicate's column goes before the mapped one. attributeType is
        // asked just for predicates that have a mapping.
        if (std::string agreed = agreedType(a.getPredName(), k); !agreed.empty())
            return agreed;
        return mappingOf(a.getPredName()) ? attributeType(a.getPredName(), k) : "";
    };
    if (originRule->head)
        for (const ATOM& h : *originRule->head)
            if (std::string type = at(h); !type.empty())
                return type;
    if (originRule->body)
        for (const Literal& l : *originRule->body)
            if (std::string type = at(l.atom); !type.empty())
                return type;
    return "";
}

// Gives every head predicate a mapping with column types. The origin rule is a side input for
// originType, reached through searchAttributes, and is valid during this call alone.
void SqlStatementGenerator::checkIDBType(const Rule& rule, bool alsoNegatedIDB, const Rule* origin,
                                         unsigned columns) {
    // The initializer assigns originRule and binds slot to that member. The destructor then clears
    // it on each way out, the early return and exceptions included, so no later call sees a
    // pointer to a rule that may be gone. originColumns keeps its value, but originType gives ""
    // once originRule is null.
    struct Origin {
        const Rule*& slot;
        ~Origin() { slot = nullptr; }
    } scope{originRule = origin};
    originColumns = columns;
    // Body predicates must be mapped before the heads, because searchAttributes derives head
    // column types from the types of body columns.
    defineMapping(rule, alsoNegatedIDB);
    if (!rule.head)
        return;
    for (const ATOM& h : *rule.head) {
        std::string p = h.getPredName();
        auto m = tables.IDBTables.find(p);
        // An existing entry keeps its name and flags; its columns are filled in if it has none.
        // This also means an "aux#" predicate takes a number from auxCounter once, when it is
        // first mapped.
        if (m != tables.IDBTables.end()) {
            if (m->second.attributes.empty())
                m->second.attributes = searchAttributes(h, rule);
            continue;
        }
        Table t;
        if (startsWith(p, "aux#"))
            t.name = runTableName(auxTablePrefix + std::to_string(auxCounter++));
        else
            t.name = defaultTableName(p);
        t.alias = p;
        t.attributes = searchAttributes(h, rule);
        tables.setIDBTablesValue(t);
    }
}

std::string SqlStatementGenerator::insertValues(const std::string& table,
                                                const std::vector<TERM>* arguments) const {
    std::string out = "INSERT INTO " + sqlName(table) + " VALUES(";
    // A flag decides on the comma instead of the index, because skipped terms would otherwise
    // leave a leading comma: when the first term is skipped, the second is written without one.
    bool first = true;
    if (arguments)
        for (const TERM& t : *arguments) {
            if (!t.isConstant() && !t.isInt()) {
                std::cerr << "Wrong terms type." << std::endl;
                continue;
            }
            out += (first ? "" : ", ") + valueLiteral(t);
            first = false;
        }
    return out + ")";
}

// A null pointer in the list becomes the SQL keyword NULL, unquoted; other values are written
// through sqlString.
std::string SqlStatementGenerator::insertValues(const std::string& table,
                                                const std::vector<const char*>& values) const {
    std::string out = "INSERT INTO " + sqlName(table) + " VALUES(";
    for (size_t k = 0; k < values.size(); ++k)
        out += (k ? ", " : "") + (values[k] ? sqlString(values[k]) : std::string("NULL"));
    return out + ")";
}

// --- table mapping ----------------------------------------------------------

namespace {

using Generator = SqlStatementGenerator;

// The table a body atom's predicate gets when no entry maps it: its
// default name, and the columns of a table of that name in the database
// (rc 1) or of a new table of the agreed types (rc 0, made when db is
// given); rc -1: a table of that name with another column count. A
// propositional predicate has one column, as its facts are stored.
int defaultMapping(Generator& g, SqlCatalog* db, const ATOM& a, Table& t) {
    const std::string n = a.getPredName();
    unsigned arity = a.getArity();
    if (arity == 0 && !a.isAggregate())
        arity = 1;
    t.name = g.defaultTableName(n);
    t.alias = n;
    unsigned found = arity;
    // Without a catalogue the table is treated as missing: the mapping still gets its default
    // columns below, but no statement is run.
    const int rc = db ? db->existTable(t.name, found) : 0;
    if (rc == 1) {
        t.attributes = db->getColumns(t.name, found);
    } else if (rc == 0) {
        const std::vector<std::string> types = g.agreedTypesOf(n, arity);
        // This call fills t.attributes as well as returning the statement, so it is needed even
        // when db is null.
        const std::string create = g.createDefaultTable(t.name, arity, t.attributes, &types);
        if (db)
            db->executeUpdate(create);
        t.keep = false;
    }
    return rc;
}

// Fact predicates go to EDBTables, and every other kind, undefined ones included, to IDBTables.
// mapped() splits the kinds the same way; if the two differed, a stored mapping would not be found
// again.
void storeMapping(Generator& g, PREDICATE_NAMES::TYPE kind, const Table& t) {
    if (kind == PREDICATE_NAMES::PRED_EDB)
        g.tables.setEDBTablesValue(t);
    else
        g.tables.setIDBTablesValue(t);
}

bool mapped(const Generator& g, PREDICATE_NAMES::TYPE kind, const std::string& n) {
    const auto& map = kind == PREDICATE_NAMES::PRED_EDB ? g.tables.EDBTables : g.tables.IDBTables;
    return map.count(n) != 0;
}

// A positive literal over a fact or undefined predicate: the table of the
// database it names is kept, one made for it is not.
void mapPositiveTable(Generator& g, SqlCatalog* db, const ATOM& a) {
    const auto kind = a.getKind();
    // A predicate is mapped at its first occurrence, so later literals neither query the catalogue
    // nor create the table again.
    if (mapped(g, kind, a.getPredName()))
        return;
    Table t;
    const int rc = defaultMapping(g, db, a, t);
    if (rc == -1) {
        database::FailEvaluation("EDB atom is present on DB with different arity: " +
                                 std::string(a.getPredName()));
    }
    if (rc == 1)
        t.keep = true;
    storeMapping(g, kind, t);
}

// A positive literal over the "u_" table of an unsolved predicate: its
// mapping follows the predicate's own table, and the table is made when
// missing.
void mapUndecidedTable(Generator& g, SqlCatalog* db, const std::string& n) {
    if (!g.tables.IDBTables.count(n) && !g.tables.IDBTables.count(n.substr(2)))
        return;  // the unsolved part maps every such table first
    // substr(2) drops the "u_" prefix, since mapUndecided expects the plain predicate and adds the
    // prefix itself.
    const Table& mapping = g.mapUndecided(n.substr(2));
    unsigned count = static_cast<unsigned>(mapping.attributes.size());
    if (db && db->existTable(mapping.name, count) == 0)
        db->executeUpdate(g.createTable("", n, static_cast<unsigned>(mapping.attributes.size())));
}

// Rule predicates get no mapping here, apart from registered "u_" work predicates. Theirs comes
// from checkIDBType when they stand in a head.
void mapPositive(Generator& g, SqlCatalog* db, const ATOM& a) {
    const auto kind = a.getKind();
    if (kind == PREDICATE_NAMES::PRED_EDB || kind == PREDICATE_NAMES::PRED_UNDEF)
        mapPositiveTable(g, db, a);
    else if (startsWith(a.getPredName(), "u_") && g.isWorkPredicate(a.getPredName()))
        mapUndecidedTable(g, db, a.getPredName());
}

// A negated literal over a fact or undefined predicate (or, with
// alsoNegatedIDB, a rule predicate): a table of the database it names is
// kept only for a fact predicate.
void mapNegated(Generator& g, SqlCatalog* db, const ATOM& a, bool alsoNegatedIDB) {
    // Rule predicates count just when the caller asks for it. Unlike in the positive case, an
    // undefined predicate's existing table is mapped with keep set to false.
    const auto kind = a.getKind();
    const bool considered = kind == PREDICATE_NAMES::PRED_EDB ||
                            kind == PREDICATE_NAMES::PRED_UNDEF ||
                            (kind == PREDICATE_NAMES::PRED_IDB && alsoNegatedIDB);
    if (!considered || mapped(g, kind, a.getPredName()))
        return;
    Table t;
    const int rc = defaultMapping(g, db, a, t);
    if (rc == -1) {
        const char* what = kind == PREDICATE_NAMES::PRED_EDB   ? "EDB"
                           : kind == PREDICATE_NAMES::PRED_IDB ? "IDB"
                                                               : "Undef atom";
        database::FailEvaluation(std::string(what) +
                                 " atom is present on DB with different arity: " + a.getPredName());
    }
    if (rc == 1)
        t.keep = kind == PREDICATE_NAMES::PRED_EDB;
    else if (rc != 0)
        return;
    storeMapping(g, kind, t);
}

}  // namespace

// Positive literals occupy the body positions below separator and negated ones the rest, and the
// two groups follow different rules for keeping tables.
void SqlStatementGenerator::defineMapping(const Rule& rule, bool alsoNegatedIDB) {
    if (!rule.hasBody())
        return;
    SqlCatalog* db = catalogue();
    const Body& body = *rule.body;
    for (size_t k = 0; k < body.separator; ++k) {
        const ATOM& a = body[k].atom;
        // The predicate an aggregate reads needs its table as much as a
        // literal of the body.
        if (a.isAggregate()) {
            // The conjunction is tested for being empty before getAtom is called for the atom the
            // aggregate reads.
            const AGGREGATEATOM& g = a.getAggregate();
            if (g.hasFunction() && !g.getAggregateFunction().conjunction.empty())
                mapPositive(*this, db, g.getAggregateFunction().getAtom());
            continue;
        }
        mapPositive(*this, db, a);
    }
    for (size_t k = body.separator; k < body.size(); ++k)
        mapNegated(*this, db, body[k].atom, alsoNegatedIDB);
}

// Determines the head predicate's columns. A table already in the database decides them outright;
// otherwise each column is typed from the head term, the origin rule or the body, and a type
// agreed for the predicate's column overrides the result at the end.
std::vector<TableAttribute> SqlStatementGenerator::searchAttributes(const ATOM& head,
                                                                    const Rule& rule) {
    std::string h = head.getPredName();
    unsigned n = head.getArity();
    std::string table = getTableName(h);
    SqlCatalog* db = catalogue();
    unsigned found = n;
    if (db && db->existTable(table, found) != 0)
        return db->getColumns(table, found);
    // A propositional head gets one column, matching the single column defaultMapping gives such a
    // predicate.
    if (n == 0)
        return {TableAttribute("a1", columnType)};
    std::vector<TableAttribute> columns;
    for (unsigned k = 1; k <= n; ++k) {
        const TERM& t = head.getParam(k - 1);
        std::string type;
        // A constant of a rule's ground-rule row, or a value a built-in
        // computes, is compared with the rule's own columns that hold it.
        const std::string origin = k <= originColumns ? originType(t) : std::string();
        if (!t.isVariable() && !origin.empty()) {
            type = origin;
        } else if (t.isInt()) {
            type = "INTEGER";
        } else if (!t.isVariable()) {
            type = columnType;
        } else {
            // settled means an ordinary body literal supplied the type, which ends the search.
            // found alone marks a provisional type from an aggregate or built-in. If X occurs
            // first in an arithmetic built-in and then as the first argument of p, it is INTEGER
            // at first and then takes the type of p's first column.
            bool settled = false, found = false;
            if (rule.body)
                for (size_t b = 0; b < rule.body->separator && !settled; ++b) {
                    const ATOM& a = (*rule.body)[b].atom;
                    if (a.isAggregate()) {
                        // The variable an aggregate assigns or bounds holds
                        // its value.
                        const AGGREGATEATOM& g = a.getAggregate();
                        // The value of an average is held as text, other aggregate values as
                        // INTEGER. An INTEGER already found for the variable is not changed by a
                        // later average.
                        if (g.lower == t || g.upper == t) {
                            if (!found || type != "INTEGER")
                                type = g.getKind() == AGGR_AVG ? "VARCHAR(40)" : "INTEGER";
                            found = true;
                        }
                        continue;
                    }
                    const std::vector<TERM>* params = a.getParams();
                    if (!params)
                        continue;
                    T_BUILTIN kind = isBuiltIn(a.getPredName());
                    for (unsigned p = 0; p < params->size(); ++p) {
                        if ((*params)[p] != t)
                            continue;
                        if (kind == BI_NONE) {
                            // Positions in attributeType count from 1, while p counts from 0.
                            type = attributeType(a.getPredName(), p + 1);
                            settled = true;
                        } else if (kind == BI_LIST) {
                            // A list built-in supplies a type just when nothing was found before,
                            // whereas the other built-ins overwrite a provisional type with
                            // INTEGER.
                            if (!found)
                                type = "VARCHAR(255)";
                        } else {
                            type = "INTEGER";
                        }
                        found = true;
                        break;
                    }
                }
            if (!found)
                std::cerr << "Matching not found: unsafe rule! -> " << ruleText(rule) << "."
                          << std::endl;
            else if (!settled && !origin.empty())
                type = origin;
        }
        // Applied last so that it overrides all the choices above, including the type of a
        // constant.
        if (std::string agreed = agreedType(h, k); !agreed.empty())
            type = agreed;
        columns.emplace_back("a" + std::to_string(k), type);
    }
    return columns;
}

}  // namespace velmor::dbeval
