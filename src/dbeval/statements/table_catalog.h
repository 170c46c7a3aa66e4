// The engine's table map: which table or view stands for which predicate,
// and which database function for which "#" function, during one run.
//
// How it works: the run starts from the tables and functions the directives
// name (TableCatalog(directives), made by Solver::DBGround); the evaluation
// then adds what it builds: the tables of fact and rule predicates that no
// directive maps, the "u_" tables of undecided atoms, the ground-rule and
// aggregate tables, the work copies of user tables, the functions called
// without a USEFUNCTION directive. The engine owns the one map of a run;
// the SQL statement generator holds a reference to it. The directives
// record itself is never written.
//
// Invariants: a table is stored under its alias (the predicate), an entry
// given again replaces the old one in place; nothing is removed but the
// QUERY table, which the run takes out before it starts. Every map orders
// its keys byte-wise (hFunction).
#pragma once

#include <map>
#include <string>

#include "database/directives.h"

namespace velmor::dbeval {

using database::AuxiliaryDirective;
using database::hFunction;

class TableCatalog {
public:
    using Tables = std::map<std::string, velmor::database::Table, hFunction>;

    // IDB predicates (CREATE, QUERY, and the tables of the run's rules).
    Tables IDBTables;
    // EDB predicates (USE, and the tables of the facts).
    Tables EDBTables;
    std::map<std::string, velmor::database::Function, hFunction> functions;

    TableCatalog() = default;
    explicit TableCatalog(const AuxiliaryDirective& directives)
        : IDBTables(directives.IDBTables),
          EDBTables(directives.EDBTables),
          functions(directives.functions) {}

    void setIDBTablesValue(const velmor::database::Table& t) { IDBTables[t.alias] = t; }
    void setEDBTablesValue(const velmor::database::Table& t) { EDBTables[t.alias] = t; }

    // The mapping of a predicate: the EDB map first, then the IDB map; null
    // when neither has one.
    const velmor::database::Table* mappingOf(const std::string& predicate) const {
        auto e = EDBTables.find(predicate);
        if (e != EDBTables.end())
            return &e->second;
        auto i = IDBTables.find(predicate);
        return i != IDBTables.end() ? &i->second : nullptr;
    }
    // The mapping of an IDB predicate; null when it has none.
    const velmor::database::Table* idbMapping(const std::string& predicate) const {
        auto i = IDBTables.find(predicate);
        return i != IDBTables.end() ? &i->second : nullptr;
    }
    // Whether either map has the predicate.
    bool maps(const std::string& predicate) const {
        return IDBTables.count(predicate) != 0 || EDBTables.count(predicate) != 0;
    }
};

}  // namespace velmor::dbeval
