// The SQL forms that differ between databases, as one record.
//
// How it works: a run chooses its record once, before any statement is
// written. A LIKE clause of the directives file names the forms (POSTGRES,
// ORACLE, DB2, SQLSERVER, MYSQL) and the record of that name is kept as the
// user wrote it; without one, the connected database's own product name
// (SQL_DBMS_NAME) picks the record: PostgreSQL the POSTGRES forms,
// MariaDB and MySQL the MYSQL forms, SQLite the SQLITE forms (the MYSQL
// statement shapes with SQLite's own lexical rules). Once the product is
// known, the lexical rules that belong to the server and not to the
// statement shapes (identifier quotes, backslashes in string literals, how
// a text is tested for being a number, whether a member of a compound
// query may stand in parentheses) follow the product also under a LIKE.
//
// Invariants: every field is fixed by `named`/`forProduct`/`adaptTo`;
// nothing compares dialect names elsewhere.
#pragma once

#include <string>
#include <vector>

namespace velmor::dbeval {

struct SqlDialect {
    enum class Rename { AlterTable, Db2, SpRename };
    enum class Numeric { PosixRegex, Regexp, SqlServerLike, OracleRegexpLike, Db2RegexpLike, Glob };

    // The name of the forms: POSTGRES, ORACLE, DB2, SQLSERVER, MYSQL or
    // SQLITE.
    std::string name = "POSTGRES";
    // The set-difference operator; " NOT EXISTS " marks the correlated
    // forms (negation, the filter of present rows, ground heads over the
    // constant table, bare head constants, views without parentheses).
    std::string setDifference = " EXCEPT ";
    bool notExists = false;
    std::string columnType = "VARCHAR(255)";
    // CREATE TABLE texts end with " ) NOLOGGING" instead of " ) ".
    bool noLogging = false;
    // INSERT INTO t q instead of INSERT INTO t (q).
    bool bareInsertQuery = false;
    // The constant NULL in a head is cast to the column type.
    bool castNullHead = false;
    // DELETE ... WHERE EXISTS with the alias w_t instead of IN.
    bool deleteByExists = false;
    Rename rename = Rename::AlterTable;
    Numeric numeric = Numeric::PosixRegex;
    // One INSERT may carry many rows (VALUES (...), (...)).
    bool multiRowValues = true;
    // Prefix of the database functions standing for "#" functions.
    std::string functionPrefix = "#";
    // Delimiter of identifiers.
    char quote = '"';
    // A backslash in a string literal is an escape and is doubled.
    bool backslashEscapes = false;
    // A member of UNION/EXCEPT may stand in parentheses.
    bool parenthesisedMembers = true;
    // The comparison of text columns is exact only with a binary collation
    // written after the column type.
    std::string exactCollation;
    // The equality that holds also between two NULLs, for the correlated
    // filter of present rows (a remainder row holds NULL for a term that no
    // literal binds, and plain "=" would never find it again).
    std::string nullSafeEqual = " = ";
    // An integer as the text a text column holds for it: "CAST(" x " AS "
    // textCast ")" and then textCollation.
    std::string textCast = "VARCHAR(255)";
    std::string textCollation;
    // Statements run once after connecting, before any other, in order.
    // PostgreSQL's just-in-time compilation is switched off: the run's
    // tables are never analysed, so the planner takes their cross joins
    // with the integer table for huge ones and compiles statements that
    // then read a handful of rows, a second or more each.
    std::vector<std::string> sessionSetup;
    // The server's INTEGER arithmetic is 32-bit and fails beyond it
    // (PostgreSQL): the operands of arithmetic are cast to 64 bits.
    bool narrowIntegers = false;
    // Costs of the server, not forms: a failed statement spoils the open
    // transaction (PostgreSQL), so an optional one runs in a savepoint;
    // the delta tables of a fixpoint, made and renamed every round, are
    // temporary tables on every known product, since each DDL statement on
    // a table of the database syncs files (MariaDB's InnoDB) or writes the
    // log (PostgreSQL, whose temporary tables and their indexes are neither
    // logged nor shared).
    bool failureAbortsTransaction = false;
    bool temporaryDeltaTables = false;
    // The other tables the run makes and drops again (not one a directive
    // keeps) are written without the server's log (PostgreSQL's UNLOGGED):
    // each round's copy of its rows into the predicate's table then writes
    // them once, not twice. Such a table is emptied by a crash of the
    // server, which ends the run anyway.
    bool unloggedWorkTables = false;
    // The driver holds a query's whole result in the client before its
    // first row, whatever the data source says (MariaDB's Connector/ODBC
    // 3.1): a long ordered read is numbered into a temporary table of the
    // server and read from there in pages of pageRows rows, so the client
    // holds one page at a time (dbeval/workdb/ordered_read.h).
    bool pagedReads = false;
    unsigned pageRows = 10000;
    // A derived predicate's table gets its index once its first rows are
    // in (one sort, not an insertion into the index per row; a quarter off
    // a run of a million facts on PostgreSQL): WorkingDatabase::deferIndex.
    // Not on SQLite, whose page cache keeps a growing index at hand: there
    // the sort after the fill costs more than the upkeep it saves.
    bool indexAfterFill = false;
    // A text column wider than this many characters is keyed by its first
    // ones in an index (three such fit MariaDB's key of 3072 bytes of
    // utf8mb4); 0: every column whole.
    unsigned indexKeyChars = 0;
    // Runs beside each other in one working database (the server's, not
    // forms): a query that takes the lock of the registry of runs and
    // answers 1, or 0 while another session holds it, and the query that
    // gives it back (both empty: no such lock is known, as on SQLite,
    // where a run holds the whole database: oneRunAtATime); and a query
    // of the names of the indexes of the schema, where they share the
    // namespace of tables (PostgreSQL, SQLite; empty where an index
    // belongs to its table, as on MariaDB).
    std::string takeRegistryLock;
    std::string giveRegistryLock;
    // The lock a run's session holds from its start to its end, one per
    // run owner ("host:pid"): the same two queries, each with kOwnerSlot
    // where the owner's quoted text goes. A killed process's session lives
    // on in the server until the statement it was running ends (a CREATE
    // of MariaDB commits on its own, so a table may appear after its run
    // has died): the next run takes this lock of a dead owner, and so
    // waits for that session to end, before it looks at the owner's tables.
    // Empty where the statements run inside the process (SQLite).
    std::string takeRunLock;
    std::string giveRunLock;
    static constexpr const char* kOwnerSlot = "@OWNER@";
    bool oneRunAtATime = false;
    std::string indexNames;
    // A transaction reads the rows committed before its first read, and an
    // UPDATE locks every row it reads to the end of its transaction
    // (MariaDB's and MySQL's REPEATABLE READ).
    bool snapshotTransactions = false;
    // Where a run writes its mark on each table and view it makes, by which
    // a later run knows a killed run's table from one made since under the
    // same name: inside the text of the CREATE statement, which the
    // catalogue keeps (SQLite), as the table's comment option (MariaDB,
    // MySQL; a view has none), or by COMMENT ON after the CREATE
    // (PostgreSQL); kNone: nowhere, and no killed run's table is dropped.
    enum class TableMark { kNone, kInDefinition, kTableOption, kCommentOn };
    TableMark tableMark = TableMark::kNone;

    // The forms of a LIKE name; an unknown name takes the POSTGRES forms
    // under its own name.
    static SqlDialect named(const std::string& likeName);
    // The forms of a connected product (SQL_DBMS_NAME); unknown products
    // take the POSTGRES forms.
    static SqlDialect forProduct(const std::string& dbmsName);
    // Takes the lexical rules of the connected product (see above).
    void adaptTo(const std::string& dbmsName);
};

}  // namespace velmor::dbeval
