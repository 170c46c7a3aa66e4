// The SQL statement generator of the database-support mode.
//
// How it works: the evaluation engine hands the generator the rules of each
// component in turn; for every rule it writes one StmSQL: the main INSERT
// (or CREATE VIEW), the statements to run before it, the statements to run
// after every semi-naive iteration, and the table it fills. Over the whole
// run it collects the statements that drop its work tables.
#pragma once

#include <list>
#include <string>
#include <vector>

#include "core/rule.h"

class DBManager;

struct StmSQL {
    std::string stmt;
    std::vector<std::string> pre;
    std::vector<std::string> post;
    uint32_t lastCount = 0;
    std::string targetTable;
};

class SqlStatementGenerator {
public:
    enum ALIAS_TYPE { ALIAS_POSITIVE = 0, ALIAS_NEGATIVE = 1, ALIAS_BUILTIN = 2, ALIAS_EXTERNAL = 3 };

    std::string selectText;
    std::string fromText;
    std::string whereText;
    std::string integerTable = "b_integer";
    std::string auxTablePrefix = "aux_t";
    std::string aggregateTablePrefix = "agr_t";
    std::string constTable = "tmp_const";
    std::string dialect = "POSTGRES";
    bool integerTableCreated = false;
    bool constTableCreated = false;
    unsigned aggregateCounter = 0;
    unsigned auxCounter = 0;
    TPROGRAM<TRULE<ATOM, TLITERAL<ATOM>>> *currentComponent = nullptr;
    std::vector<StmSQL> *exitStatements = nullptr;
    std::vector<StmSQL> *recursiveStatements = nullptr;
    std::vector<std::string> dropStatements;
    DBManager *dbManager = nullptr;
    std::list<std::string> *externalFunctions = nullptr;
    bool semiNaive = true;
    std::string deltaPrefix = "d_";
    std::string previousDeltaPrefix = "d1_";
    std::string columnType = "VARCHAR(40)";
    std::string setDifference;

    SqlStatementGenerator(std::vector<StmSQL> *exitRuleStatements, std::vector<StmSQL> *recursiveRuleStatements,
                          DBManager *connection)
        : exitStatements(exitRuleStatements), recursiveStatements(recursiveRuleStatements), dbManager(connection) {}

    // True for a list built-in name: begins with "#" and ends with "head",
    // "tail", "pack", "cat", "memberNth", "packHTok", "unpack" or
    // "packDummy" (the atoms the list-term rewriting makes).
    static bool isListBuiltIn(const char *name);
};
