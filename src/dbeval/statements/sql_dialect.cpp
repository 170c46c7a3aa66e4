// The records of the SQL dialects.
#include "dbeval/statements/sql_dialect.h"

#include <cctype>

namespace velmor::dbeval {

namespace {

std::string upper(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

enum class Product { Unknown, Postgres, MySql, SQLite };

Product productOf(const std::string& dbmsName) {
    const std::string p = upper(dbmsName);
    if (p.find("POSTGRES") != std::string::npos)
        return Product::Postgres;
    if (p.find("MYSQL") != std::string::npos || p.find("MARIADB") != std::string::npos)
        return Product::MySql;
    if (p.find("SQLITE") != std::string::npos)
        return Product::SQLite;
    return Product::Unknown;
}

}  // namespace

SqlDialect SqlDialect::named(const std::string& likeName) {
    SqlDialect d;
    d.name = likeName;
    d.castNullHead = likeName == "POSTGRES";
    d.narrowIntegers = likeName == "POSTGRES";
    if (likeName == "ORACLE") {
        d.setDifference = " MINUS ";
        d.noLogging = true;
        d.multiRowValues = false;
        d.castNullHead = false;
        d.numeric = Numeric::OracleRegexpLike;
    } else if (likeName == "DB2") {
        d.castNullHead = false;
        d.rename = Rename::Db2;
        d.numeric = Numeric::Db2RegexpLike;
    } else if (likeName == "SQLSERVER") {
        d.columnType = "VARCHAR(MAX)";
        d.bareInsertQuery = true;
        d.castNullHead = false;
        d.deleteByExists = true;
        d.rename = Rename::SpRename;
        d.numeric = Numeric::SqlServerLike;
        d.functionPrefix = "#dbo.";
    } else if (likeName == "MYSQL" || likeName == "SQLITE") {
        d.setDifference = " NOT EXISTS ";
        d.notExists = true;
        d.bareInsertQuery = true;
        d.castNullHead = false;
        d.numeric = Numeric::Regexp;
        d.quote = '`';
        d.backslashEscapes = true;
        if (likeName == "SQLITE")
            d.adaptTo("SQLite");
    }
    return d;
}

SqlDialect SqlDialect::forProduct(const std::string& dbmsName) {
    SqlDialect d;
    switch (productOf(dbmsName)) {
        case Product::MySql:
            d = named("MYSQL");
            break;
        case Product::SQLite:
            d = named("SQLITE");
            break;
        default:
            d = named("POSTGRES");
            break;
    }
    d.adaptTo(dbmsName);
    return d;
}

// MariaDB and MySQL keep the temporary table of a DISTINCT (every derivation
// and every read of an answer) in memory only up to the smaller of these
// two sizes, 16 MB by default, and move it to disk beyond: a derivation of
// 50,000 rows of two text columns passes that, and then takes twice as long.
static const char* const kMySqlSession =
    "SET SESSION tmp_table_size = 268435456, max_heap_table_size = 268435456";

// SQLite keeps its temporary tables (the delta tables of every round), the
// B-tree of a DISTINCT and the runs of a long sort in temporary files, which
// its page cache holds until they outgrow it: the client's memory stays
// bounded however many rows a statement derives or sorts (in memory it grew
// with them). The journal of the temporary tables stays in memory: it holds
// only the pages a transaction changes there, and the DROP, RENAME and
// CREATE of a round's delta tables then take no longer than in memory (on
// a file, twice as long). The page cache is 8 MiB instead of SQLite's
// 2 MiB: the B-tree of a DISTINCT over millions of rows (6,000,000 rows of
// two texts for a join of 10,000,000 facts) has more interior pages than
// 2 MiB hold, and then nearly every row inserted misses the cache and
// reads and writes the temporary file (that statement took 36 s there, 13 s
// with 4 MiB and more); the cache is filled only as pages are used.
static const char* const kSQLiteJournal = "PRAGMA temp.journal_mode = MEMORY";
static const char* const kSQLiteCache = "PRAGMA cache_size = -8192";

// The registry's lock: PostgreSQL's advisory lock of this number (in the
// current database), MariaDB's and MySQL's named lock of the server, named
// after the database.
static const char* const kPostgresTakeLock =
    "SELECT CASE WHEN pg_try_advisory_lock(7370443727359164418) THEN 1 ELSE 0 END";
static const char* const kPostgresGiveLock = "SELECT pg_advisory_unlock(7370443727359164418)";
static const char* const kMySqlTakeLock =
    "SELECT GET_LOCK(CONCAT('velmor_registry_', MD5(COALESCE(DATABASE(), ''))), 0)";
static const char* const kMySqlGiveLock =
    "SELECT RELEASE_LOCK(CONCAT('velmor_registry_', MD5(COALESCE(DATABASE(), ''))))";
// A run's own lock: PostgreSQL's advisory lock of two numbers, the first
// this system's, the second from the owner (the space of two-number keys
// is apart from that of the registry's one number); MariaDB's named lock,
// named after the database and the owner.
static const char* const kPostgresTakeRunLock =
    "SELECT CASE WHEN pg_try_advisory_lock(1986359148, ('x' || substr(md5(@OWNER@), 1, 8))::bit(32)::int) "
    "THEN 1 ELSE 0 END";
static const char* const kPostgresGiveRunLock =
    "SELECT pg_advisory_unlock(1986359148, ('x' || substr(md5(@OWNER@), 1, 8))::bit(32)::int)";
static const char* const kMySqlTakeRunLock =
    "SELECT GET_LOCK(CONCAT('velmor_run_', MD5(CONCAT(COALESCE(DATABASE(), ''), ':', @OWNER@))), 0)";
static const char* const kMySqlGiveRunLock =
    "SELECT RELEASE_LOCK(CONCAT('velmor_run_', MD5(CONCAT(COALESCE(DATABASE(), ''), ':', @OWNER@))))";
static const char* const kPostgresIndexes =
    "SELECT c.relname FROM pg_catalog.pg_class c JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace "
    "WHERE n.nspname = current_schema() AND c.relkind IN ('i', 'I')";
static const char* const kSQLiteIndexes = "SELECT name FROM sqlite_master WHERE type = 'index'";

void SqlDialect::adaptTo(const std::string& dbmsName) {
    // The lexical rules of each known product.
    struct Lexical {
        char quote;
        bool backslashEscapes;
        Numeric numeric;
        bool parenthesisedMembers;
        const char* exactCollation;
        const char* nullSafeEqual;
        const char* textCast;
        const char* textCollation;
        const char* sessionSetup[2];  // null: none
    };
    static const Lexical postgres{'"',       false, Numeric::PosixRegex,
                                  true,      "",    " IS NOT DISTINCT FROM ",
                                  "VARCHAR", "",    {"SET jit = off", nullptr}};
    static const Lexical mysql{'`',
                               true,
                               Numeric::Regexp,
                               true,
                               " CHARACTER SET utf8mb4 COLLATE utf8mb4_nopad_bin",
                               " <=> ",
                               "CHAR CHARACTER SET utf8mb4",
                               " COLLATE utf8mb4_nopad_bin",
                               {kMySqlSession, nullptr}};
    static const Lexical sqlite{
        '"', false, Numeric::Glob, false, "", " IS ", "TEXT", "", {kSQLiteJournal, kSQLiteCache}};
    const Lexical* rules = nullptr;
    switch (productOf(dbmsName)) {
        case Product::Postgres:
            rules = &postgres;
            break;
        case Product::MySql:
            rules = &mysql;
            break;
        case Product::SQLite:
            rules = &sqlite;
            break;
        case Product::Unknown:
            return;
    }
    quote = rules->quote;
    backslashEscapes = rules->backslashEscapes;
    numeric = rules->numeric;
    parenthesisedMembers = rules->parenthesisedMembers;
    exactCollation = rules->exactCollation;
    nullSafeEqual = rules->nullSafeEqual;
    textCast = rules->textCast;
    textCollation = rules->textCollation;
    sessionSetup.clear();
    for (const char* statement : rules->sessionSetup)
        if (statement != nullptr)
            sessionSetup.emplace_back(statement);
    narrowIntegers = rules == &postgres;
    failureAbortsTransaction = rules == &postgres;
    temporaryDeltaTables = true;
    unloggedWorkTables = rules == &postgres;
    pagedReads = rules == &mysql;
    indexAfterFill = rules != &sqlite;
    indexKeyChars = rules == &mysql ? 255 : 0;
    // The locks that keep runs apart: the registry's, and each run's own.
    struct Locks {
        const char* takeRegistry;
        const char* giveRegistry;
        const char* takeRun;
        const char* giveRun;
    };
    static const Locks postgresLocks{kPostgresTakeLock, kPostgresGiveLock, kPostgresTakeRunLock,
                                     kPostgresGiveRunLock};
    static const Locks mySqlLocks{kMySqlTakeLock, kMySqlGiveLock, kMySqlTakeRunLock,
                                  kMySqlGiveRunLock};
    static const Locks noLocks{"", "", "", ""};
    const Locks& locks = rules == &postgres ? postgresLocks
                         : rules == &mysql  ? mySqlLocks
                                            : noLocks;
    takeRegistryLock = locks.takeRegistry;
    giveRegistryLock = locks.giveRegistry;
    takeRunLock = locks.takeRun;
    giveRunLock = locks.giveRun;
    oneRunAtATime = rules == &sqlite;
    snapshotTransactions = rules == &mysql;
    tableMark = rules == &postgres ? TableMark::kCommentOn
                : rules == &mysql  ? TableMark::kTableOption
                : rules == &sqlite ? TableMark::kInDefinition
                                   : TableMark::kNone;
    indexNames = rules == &postgres ? kPostgresIndexes : rules == &sqlite ? kSQLiteIndexes : "";
}

}  // namespace velmor::dbeval
