// The evaluation engine of the database-support mode.
//
// How it works: one engine (`solver`) exists for the whole run. It owns the
// connection wrapper of the working data source and the SQL statement
// generator, the statement lists of the component being evaluated, the maps
// that tell which predicates are unsolved and which ground-rule tables
// exist, and the cache of the result file "MODEL.OUTPUT.TXT" that the model
// printing fills and reads. The engine is built on first use, after the
// program state; DBGround evaluates the program inside the database.
#pragma once

#include <list>
#include <map>
#include <string>
#include <vector>

#include "analysis/depgraph.h"
#include "core/atomset.h"
#include "core/rule.h"
#include "database/dbmanager.h"
#include "database/directives.h"
#include "dbeval/grule_node.h"
#include "dbeval/sql_generator.h"

class Solver {
public:
    bool queryIsGround = false;
    unsigned groundRuleCounter = 0;
    DBManager *connection = nullptr;
    std::map<std::string, unsigned, hFunction> componentMap;
    std::map<std::string, std::string, hFunction> unsolvedMap;
    std::map<std::string, GRuleNode, hFunction> templateMap;
    SqlStatementGenerator *generator = nullptr;
    std::vector<StmSQL> exitStatements;
    std::vector<StmSQL> recursiveStatements;
    std::vector<StmSQL> constraintStatements;
    const DEPGRAPH<ATOM> *graph = nullptr;  // not owned; the graph given to DBGround
    std::list<std::string> externalFunctions;

    // Cache of the result file.
    char *resultBuffer = nullptr;
    unsigned resultSize = 0;
    bool resultLoaded = false;

    Solver();

    // Evaluates the program inside the working database in place of the
    // grounder. Fills GroundIDB and GroundConstraints with the unsolved
    // remainder; when none remains it has printed the result itself.
    void DBGround(DEPGRAPH<ATOM> &graph, VATOMSET *facts,
                  std::vector<TWEAKCONSTRAINT<TLITERAL<ATOM>>> &weakConstraints, bool instantiateOnly,
                  bool queryIsGround);

    Solver(const Solver &) = delete;
    Solver &operator=(const Solver &) = delete;
    ~Solver();
};

// The single engine, built on first use (after the program state and the
// directives store).
Solver &theSolver();
inline Solver &solver = theSolver();
