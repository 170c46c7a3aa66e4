// Results of the database-backed evaluation: the listing of the decided
// atoms, the export to other data sources, and the clean-up.
//
// How it works: printResults writes the decided atoms in the answer-set
// format to standard output, or, when ground rules remain for the model
// generator, into the engine's result text, which every printed model
// copies. The text stays in memory: no file of the working directory is
// written or removed. The clean-up is in dbeval/work_tables.cpp.
#include <algorithm>
#include <cctype>
#include <iostream>
#include <memory>
#include <sstream>

#include "core/options.h"
#include "core/print.h"
#include "core/state.h"
#include "dbeval/remainder.h"
#include "dbeval/solver.h"

using velmor::database::Table;

namespace {

bool startsWith(const std::string &s, const char *prefix) { return s.rfind(prefix, 0) == 0; }

// The rows of a query, each handed to visit as its column texts.
template <class Visit>
void eachRow(WorkingDatabase &db, const std::string &query, unsigned columns, Visit visit) {
    if (!db.query(query, columns, visit))
        WorkingDatabase::fail("The evaluation stops: a query failed in the working database.");
}

std::string orderedSelect(const SqlStatementGenerator &g, const std::string &table, unsigned columns, bool distinct) {
    std::string q = std::string("SELECT ") + (distinct ? "DISTINCT " : "") + "* FROM " + g.sqlName(table);
    for (unsigned k = 1; k <= columns; ++k) q += (k == 1 ? " ORDER BY " : ", ") + std::to_string(k);
    return q;
}

std::string queryLiterals() {
    std::ostringstream out;
    if (Query)
        print_list(out, *Query, ", ");
    return out.str();
}


// The rows of one output target: one prepared INSERT whose values are bound
// parameters, declared with the types of the target table's columns, in
// one transaction where the target offers one.
struct OutputTarget {
    DBManager &db;
    std::unique_ptr<DBStatement> insert;

    OutputTarget(DBManager &target, const std::string &tableName, unsigned n) : db(target) {
        std::vector<SQLSMALLINT> types;
        std::string spelled;
        if (!target.findTable(tableName, "TABLE", spelled) || spelled.empty() || !target.columnTypes(spelled, types) ||
            types.size() != n)
            types.assign(n, SQL_VARCHAR);
        for (SQLSMALLINT &t : types) t = DBManager::parameterType(t);
        // The target's own quoting: it may be another database than the
        // working one.
        std::string s = "INSERT INTO " + target.quoteIdentifier(spelled.empty() ? tableName : spelled) + " VALUES(";
        for (unsigned k = 0; k < n; ++k) s += k ? ", ?" : "?";
        target.beginTransaction();
        insert = std::make_unique<DBStatement>(target, s + ")", std::move(types), "---WARNING---\n\nError in output");
    }

    void finish() {
        if (insert->finish())
            db.commit();
        else
            db.rollback();
    }

    void add(const RowBuffers &row, unsigned n) {
        for (unsigned k = 0; k < n; ++k) {
            if (row.isNull(k))
                insert->null(k);
            else if (const size_t size = row.length(k);
                     size >= 2 && row[k][0] == '"' && row[k][size - 1] == '"')
                // A quoted constant's stored form: the user's table gets its text.
                insert->text(k, row[k] + 1, size - 2);
            else
                insert->text(k, row[k], size);
        }
        insert->endRow();
    }
};

// Copies the source table's rows into every target that is ready.
void copyRows(WorkingDatabase &source, const std::string &query, unsigned n, std::vector<std::unique_ptr<OutputTarget>> &targets) {
    eachRow(source, query, n, [&](const RowBuffers &row) {
        for (auto &t : targets)
            if (t)
                t->add(row, n);
    });
    for (auto &t : targets)
        if (t)
            t->finish();
}

}  // namespace

// --- listing -------------------------------------------------------------------

void Solver::printResults(bool listing, bool toFile, bool violated, bool queryViolated,
                          const std::set<std::string, hFunction> *leftOut) {
    const Frontend frontend = settings.frontend;
    if (queryIsGround && Query && (violated || queryViolated)) {
        if (frontend == Frontend::kCautious)
            std::cout << queryLiterals() << " is cautiously true." << std::endl;
        else if (frontend == Frontend::kBrave)
            std::cout << queryLiterals() << " is bravely false." << std::endl;
        if (IsQueryReasoning(frontend))
            return;
    }
    std::string text;
    auto finish = [&]() {
        if (toFile) {
            resultText = std::move(text);
            resultLoaded = true;
        } else {
            std::cout << text;
            std::cout.flush();
        }
    };
    if (violated) {
        finish();
        return;
    }
    if (!queryIsGround) {
        auto q = ad->IDBTables.find("#query");
        if (q != ad->IDBTables.end()) {
            const unsigned n = static_cast<unsigned>(q->second.attributes.size());
            eachRow(*connection, orderedSelect(*generator, q->second.name, n, false), n,
                    [&](const RowBuffers &row) {
                        for (unsigned k = 0; k < n; ++k) text += (k ? ", " : "") + residue::constantSpelling(row[k]);
                        text += "\n";
                    });
        }
        finish();
        return;
    }
    // A ground query that the one decided answer set does not hold is
    // cautiously false, with that answer set as the evidence.
    const bool cautiousVerdict =
        frontend == Frontend::kCautious && Query && queryIsGround && !toFile && !listing;
    if (queryViolated || (frontend == Frontend::kCautious && !cautiousVerdict)) {
        finish();
        return;
    }
    const bool brave = frontend == Frontend::kBrave && Query;
    if (!toFile && !listing)
        text += brave             ? queryLiterals() + " is bravely true, evidenced by {"
                : cautiousVerdict ? queryLiterals() + " is cautiously false, evidenced by {"
                                  : std::string("{");
    bool firstAtom = true;
    auto list = [&](const Table &t) {
        const std::string &p = t.alias;
        const std::set<std::string> &filter = settings.filter, &positive = settings.positiveFilter;
        if ((!filter.empty() || !positive.empty()) && !filter.count(p) && !positive.count(p))
            return;
        const std::pair<unsigned, bool> known = ATOM::Predicates.find(p.c_str());
        const bool propositional = known.second && ATOM::Predicates.arityOf(known.first) == 0;
        const unsigned n = static_cast<unsigned>(t.attributes.size());
        eachRow(*connection, orderedSelect(*generator, t.name, n, true), n, [&](const RowBuffers &row) {
            if (!firstAtom)
                text += listing ? "\n" : ", ";
            firstAtom = false;
            text += p;
            if (!propositional) {
                text += "(";
                for (unsigned k = 0; k < n; ++k) text += (k ? "," : "") + residue::constantSpelling(row[k]);
                text += ")";
            }
            if (listing)
                text += ".";
        });
    };
    if (settings.printFacts)
        for (const auto &entry : ad->EDBTables) list(entry.second);
    for (const auto &entry : ad->IDBTables) {
        const Table &t = entry.second;
        if (startsWith(t.name, "aux_t") || startsWith(t.name, "agr_t") || startsWith(t.name, "t_") ||
            startsWith(t.name, "u_") || startsWith(t.name, "grule") || entry.first == "#query" ||
            generator->isWorkPredicate(entry.first))
            continue;
        if (leftOut && leftOut->count(entry.first))
            continue;
        list(t);
    }
    if (!toFile && !listing)
        text += "}\n";
    finish();
}

// --- export ----------------------------------------------------------------------

void Solver::outputDirectives() {
    for (const auto &entry : ad->outDirectives) {
        if (entry.first != "#ALL#") {
            exportData(entry.first, entry.second);
            continue;
        }
        std::vector<std::unique_ptr<DBManager>> connections;
        for (const OutputDirective &d : entry.second) {
            auto &db = connections.emplace_back(std::make_unique<DBManager>());
            if (!db->createConnection(d.sourceDB.dataSource.c_str(), d.sourceDB.userName.c_str(),
                                      d.sourceDB.password.c_str()))
                std::cerr << "CONNECTION ERROR ON DB: " << d.sourceDB.dataSource << std::endl;
        }
        for (auto *map : {&ad->EDBTables, &ad->IDBTables})
            for (const auto &table : *map) exportData(table.first, entry.second, connections);
    }
}

void Solver::exportData(const std::string &predicate, const std::vector<OutputDirective> &directives) {
    const Table *source = residue::mappingOf(predicate);
    if (!source) {
        std::cerr << "Error in table mapping for export." << std::endl;
        return;
    }
    const unsigned n = static_cast<unsigned>(source->attributes.size());
    std::vector<std::unique_ptr<DBManager>> connections;
    for (const OutputDirective &d : directives) {
        auto &db = connections.emplace_back(std::make_unique<DBManager>());
        if (!db->createConnection(d.sourceDB.dataSource.c_str(), d.sourceDB.userName.c_str(),
                                  d.sourceDB.password.c_str())) {
            std::cerr << "CONNECTION ERROR ON DB: " << d.sourceDB.dataSource << std::endl;
            continue;
        }
        unsigned count = n;
        const int r = db->existTable(d.tableName.c_str(), count);
        if (r == 1 && d.overwrite)
            db->executeUpdate(("DELETE FROM " + generator->sqlName(d.tableName)).c_str());
        else if (r == -1)
            std::cerr << "Error: output table exists but with different arity." << std::endl;
        else if (r == 0)
            db->executeUpdate(generator->createTable(predicate, d.tableName).c_str());
    }
    std::vector<std::unique_ptr<OutputTarget>> targets(directives.size());
    for (size_t k = 0; k < directives.size(); ++k)
        if (connections[k]->connected)
            targets[k] = std::make_unique<OutputTarget>(*connections[k], directives[k].tableName, n);
    copyRows(*connection, "SELECT * FROM " + generator->sqlName(source->name), n, targets);
    targets.clear();  // before the connections they write to
}

void Solver::exportData(const std::string &predicate, const std::vector<OutputDirective> &directives,
                        std::vector<std::unique_ptr<DBManager>> &connections) {
    const Table *source = residue::mappingOf(predicate);
    if (!source) {
        std::cerr << "Error in table mapping for export." << std::endl;
        return;
    }
    const unsigned n = static_cast<unsigned>(source->attributes.size());
    std::vector<bool> ready(directives.size(), false);
    for (size_t k = 0; k < directives.size() && k < connections.size(); ++k) {
        DBManager &db = *connections[k];
        if (!db.connected)
            continue;
        unsigned count = n;
        const int r = db.existTable(source->name.c_str(), count);
        if (r == 1) {
            db.executeUpdate(("DELETE FROM " + generator->sqlName(source->name)).c_str());
        } else if (r == -1) {
            std::cerr << "Error: output table exists but with different arity." << std::endl;
            continue;
        } else {
            db.executeUpdate(generator->createTable(predicate, source->name).c_str());
        }
        ready[k] = true;
    }
    std::vector<std::unique_ptr<OutputTarget>> targets(directives.size());
    for (size_t k = 0; k < ready.size(); ++k)
        if (ready[k])
            targets[k] = std::make_unique<OutputTarget>(*connections[k], source->name, n);
    copyRows(*connection, "SELECT * FROM " + generator->sqlName(source->name), n, targets);
}
