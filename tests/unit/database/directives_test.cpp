// The directives file: what each directive stores, every message of the
// scanner, the grammar's error productions and the consistency checks.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>

#include "core/options.h"
#include "core/state.h"
#include "database/directives.h"

using namespace velmor::database;
using namespace velmor;

namespace {

// Feeds directive texts to the reader through an in-memory file and checks three results: the
// record it fills, the number of errors it returns and the exact text it prints. Parse resets the
// shared record before each run, so checks on it must come before the next Parse. Describe
// flattens a table into one line, which lets a single comparison cover all its fields. The later
// tests are tables of cases, first for syntax and then for rules between directives.
struct Parsed {
    std::string messages;
    int errors = 0;
};

// The record the last Parse filled.
AuxiliaryDirective parsed;

// Assigning a new object brings back the defaults as well as emptying the tables, so a file
// without a valid USEDB is seen with the default source.
void ResetStore() { parsed = AuxiliaryDirective(); }

Parsed Parse(const std::string& text) {
    ResetStore();
    ReadStatus status;
    // The stream reads the string's own bytes, so text must live until fclose. The const_cast is
    // sound because mode "r" never writes to the buffer.
    FILE* file = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
    testing::internal::CaptureStderr();
    const int errors = readDirectivesFile(file, "t.typ", status, parsed);
    Parsed p;
    p.messages = testing::internal::GetCapturedStderr();
    p.errors = errors;
    std::fclose(file);
    return p;
}

std::string Describe(const Table& t) {
    std::ostringstream s;
    // Flags print as 0 or 1 and each attribute ends in a semicolon. A table with no source of its
    // own ends in "from ::", the two colons standing between three empty fields.
    s << t.name << "/" << t.alias << " sql=" << t.sql << " view=" << t.isView << " keep=" << t.keep
      << " (";
    for (const TableAttribute& a : t.attributes)
        s << a.name << ":" << a.type << ";";
    s << ") from " << t.sourceDB.dataSource << ":" << t.sourceDB.userName << ":"
      << t.sourceDB.password;
    return s.str();
}

const char* kUseDB = "USEDB db:u:p.\n";

TEST(Directives, DefaultsWithoutAFile) {
    // Other tests in the same process fill this record, so the defaults are visible only after a
    // reset.
    ResetStore();
    EXPECT_EQ(parsed.sourceDB.dataSource, "dbsupport");
    EXPECT_EQ(parsed.sourceDB.userName, "velmordb");
    EXPECT_STREQ(DefaultPassword, "kruph");
    EXPECT_EQ(parsed.dialect, "POSTGRES");
    EXPECT_TRUE(parsed.IDBTables.empty() && parsed.EDBTables.empty() && parsed.functions.empty() &&
                parsed.outDirectives.empty());
}

TEST(Directives, SetNameAndSetters) {
    // A leading minus is replaced by tn, so "-p" becomes "tnp" and a lone "-" becomes "tn", while
    // a minus inside a name stays. Names built on #query all become query_results, whatever their
    // number.
    const std::pair<const char*, const char*> names[] = {{"-p", "tnp"},
                                                         {"#query", "query_results"},
                                                         {"#query_1", "query_results"},
                                                         {"p-q", "p-q"},
                                                         {"-", "tn"}};
    for (const auto& n : names) {
        Table t;
        t.setName(n.first);
        EXPECT_EQ(t.name, n.second) << n.first;
    }
    AuxiliaryDirective store;
    OutputDirective d;
    d.predName = "#ALL#";
    d.tableName = "x";
    store.setOutDirective(d);
    d.tableName = "y";
    store.setOutDirective(d);
    // Directives for one predicate are appended in the order given; the second call does not
    // replace the first.
    ASSERT_EQ(store.outDirectives["#ALL#"].size(), 2u);
    EXPECT_EQ(store.outDirectives["#ALL#"][1].tableName, "y");
}

TEST(Directives, AcceptedFilesFillTheStore) {
    // The order of the directives matters: USEDB opens the file and USEFUNCTION stands before the
    // first USE, as the other way round is a syntax error. The quoted SQL of q runs over a line
    // break, which must survive in the stored text.
    Parsed p = Parse(
        "% working database\nUSEDB \"src\":\"me\":\"pw\" LIKE ORACLE.\n"
        "USEFUNCTION #dbf MAPTO #f.\n"
        "USE emp (id, name) MAPTO employee (INTEGER, VARCHAR ( 40 )).\n"
        "USE dept FROM other:u2:p2 MAPTO d.\n"
        "USE plain.\n"
        "USE q AS (\"select 1\nfrom x\") MAPTO qq.\n"
        "CREATE VIEW v (a) AS (\"select a from t\") MAPTO pv (INTEGER).\n"
        "CREATE k MAPTO pk KEEP_AFTER_EXECUTION.\n"
        "QUERY answers.\n"
        "OUTPUT p IN o:u:p.\nOUTPUT APPEND p AS t IN o:u:p.\nDBOUTPUT o2:u:p.\n");
    EXPECT_EQ(p.errors, 0) << p.messages;
    EXPECT_EQ(p.messages, "");
    EXPECT_EQ(parsed.sourceDB.dataSource, "src");
    EXPECT_EQ(parsed.sourceDB.userName, "me");
    EXPECT_EQ(parsed.sourceDB.password, "pw");
    EXPECT_EQ(parsed.dialect, "ORACLE");
    // Functions are found by the name after MAPTO, and the entry holds the database's name for it.
    EXPECT_EQ(parsed.functions["#f"].dbName, "#dbf");
    // USE tables are stored under their alias. Without FROM they take the USEDB source and keep=1,
    // while dept, taken from another source, has keep=0. The spaces in VARCHAR ( 40 ) are gone
    // from the stored type.
    EXPECT_EQ(Describe(parsed.EDBTables["employee"]),
              "emp/employee sql= view=0 keep=1 (id:INTEGER;name:VARCHAR(40);) from src:me:pw");
    EXPECT_EQ(Describe(parsed.EDBTables["d"]), "dept/d sql= view=0 keep=0 () from other:u2:p2");
    EXPECT_EQ(Describe(parsed.EDBTables["plain"]),
              "plain/plain sql= view=0 keep=1 () from src:me:pw");
    EXPECT_EQ(parsed.EDBTables["qq"].sql, "select 1\nfrom x");
    // CREATE fills the other map and records no source. Here keep follows the KEEP_AFTER_EXECUTION
    // keyword: 0 for pv, 1 for pk.
    EXPECT_EQ(Describe(parsed.IDBTables["pv"]),
              "v/pv sql=select a from t view=1 keep=0 (a:INTEGER;) from ::");
    EXPECT_EQ(Describe(parsed.IDBTables["pk"]), "k/pk sql= view=0 keep=1 () from ::");
    // QUERY has no MAPTO, so its table gets the fixed alias #query, and it is kept without any
    // keyword.
    EXPECT_EQ(Describe(parsed.IDBTables["#query"]), "answers/#query sql= view=0 keep=1 () from ::");
    ASSERT_EQ(parsed.outDirectives["p"].size(), 2u);
    // Without AS the table takes the predicate's name. Overwriting is the default, and APPEND
    // turns it off for the second entry.
    EXPECT_EQ(parsed.outDirectives["p"][0].tableName, "p");
    EXPECT_TRUE(parsed.outDirectives["p"][0].overwrite);
    EXPECT_EQ(parsed.outDirectives["p"][1].tableName, "t");
    EXPECT_FALSE(parsed.outDirectives["p"][1].overwrite);
    // DBOUTPUT names no predicate, so it is filed under the key #ALL#.
    ASSERT_EQ(parsed.outDirectives["#ALL#"].size(), 1u);
    EXPECT_EQ(parsed.outDirectives["#ALL#"][0].sourceDB.dataSource, "o2");

    p = Parse("USEDB a:b:c.");
    EXPECT_EQ(p.errors, 0);
    // The run before had set ORACLE; without LIKE the default is back, so nothing carries over
    // between files.
    EXPECT_EQ(parsed.dialect, "POSTGRES");
    p = Parse("USEDB a:b:c LIKE MYSQL. USE t AS (x) MAPTO p.");
    EXPECT_EQ(p.errors, 0) << p.messages;
    EXPECT_EQ(parsed.dialect, "MYSQL");
    EXPECT_EQ(parsed.EDBTables["p"].sql, "");
}

// Messages, counts and what stays stored, one file per case.
TEST(Directives, Errors) {
    const std::string usageUse =
        "line 2: - Directive is defined as: \n\tUSE TableName [( AttributeList )] \n\t\t[AS ( \"SQL-stm\" )] "
        "[FROM DataSourceName:UserName:Password] \n\t\tMAPTO EdbPredName [( TypeList )]. -\n";
    // The number of errors is not the number of messages. A syntax error followed by its usage
    // text counts once, an unknown character adds one of its own, so "USE t $." gives 2, and the
    // type definition message counts as 0.
    struct Case {
        std::string file;
        int errors;
        std::string messages;
    };
    const Case cases[] = {
        {"USE t.", 1, "t.typ: line 1: - syntax error -\n"},
        {"usedb a:b:c.", 1, "t.typ: line 1: - syntax error -\n"},
        {"USEDBX a:b:c.", 1, "t.typ: line 1: - syntax error -\n"},
        {"USEDB a:b.", 1,
         "t.typ: line 1: - syntax error -\nt.typ: line 1: - Directive is defined as: \n\tUSEDB "
         "DataSourceName:UserName:Password \n\t\t[LIKE {POSTGRES | ORACLE | DB2 | SQLSERVER | MYSQL}]. -\n"},
        {std::string(kUseDB) + "USE t $.\n", 2,
         "t.typ: line 2: - pattern doesn't match ($) -\nt.typ: line 2: - syntax error -\nt.typ: " +
             usageUse},
        {std::string(kUseDB) + "USE (.\n", 1,
         "t.typ: line 2: - syntax error -\nt.typ: " + usageUse},
        {std::string(kUseDB) + "CREATE .\n", 1,
         "t.typ: line 2: - syntax error -\nt.typ: line 2: - Directive is defined as: \n\tCREATE [VIEW] TableName "
         "[( AttributeList )] [AS ( \"SQL-stm\" )] \n\t\tMAPTO IdbPredName [( TypeList )] [KEEP_AFTER_EXECUTION]. -\n"},
        {std::string(kUseDB) + "QUERY .\n", 1,
         "t.typ: line 2: - syntax error -\nt.typ: line 2: - Directive is defined as: \n\tQUERY TableName. -\n"},
        {std::string(kUseDB) + "DBOUTPUT x.\n", 1,
         "t.typ: line 2: - syntax error -\nt.typ: line 2: - Directive is defined as: \n\tDBOUTPUT "
         "DataSourceName:UserName:Password. -\n"},
        {std::string(kUseDB) + "OUTPUT p.\n", 1,
         "t.typ: line 2: - syntax error -\nt.typ: line 2: - Directive is defined as: \n\tOUTPUT [{APPEND | "
         "OVERWRITE}] PredName \n\t\t[AS TableName] IN DataSourceName:UserName:Password. -\n"},
        {std::string(kUseDB) + "USE t.\nUSEFUNCTION #a MAPTO #b.\n", 1,
         "t.typ: line 3: - syntax error -\n"},
        {std::string(kUseDB) + "USEDB a:b:c.\n", 1, "t.typ: line 2: - syntax error -\n"},
        {std::string(kUseDB) + "USE t (a) AS (\"a\nb\nc\") MAPTO p (x, y).\n", 0,
         "t.typ: line 2: - Type definition error\n -\n"},
        {std::string(kUseDB) + "\"open\n", 2,
         "t.typ: line 2: - pattern doesn't match (\") -\n"
         "t.typ: line 2: - syntax error -\n"},
        {std::string(kUseDB) + "USE t PRIMARY KEY.\n", 1,
         "t.typ: line 2: - syntax error -\nt.typ: " + usageUse},
        // A directive that the end of the file cuts off is counted too.
        {std::string(kUseDB) + "USE t MAPTO", 1,
         "t.typ: line 2: - syntax error -\nt.typ: " + usageUse},
        {"USEDB x", 1,
         "t.typ: line 1: - syntax error -\nt.typ: line 1: - Directive is defined as: \n\tUSEDB "
         "DataSourceName:UserName:Password \n\t\t[LIKE {POSTGRES | ORACLE | DB2 | SQLSERVER | MYSQL}]. -\n"},
        {std::string(kUseDB) + "USEFUNCTION #a MAPTO\n", 1, "t.typ: line 3: - syntax error -\n"},
    };
    for (const Case& c : cases) {
        const Parsed p = Parse(c.file);
        EXPECT_EQ(p.errors, c.errors) << c.file << "\n" << p.messages;
        EXPECT_EQ(p.messages, c.messages) << c.file;
    }
    // A USE after a syntax error elsewhere is still stored; a bad first
    // directive keeps the defaults.
    Parsed p = Parse(std::string(kUseDB) + "USE (.\nUSE t2 MAPTO p2.\n");
    EXPECT_EQ(p.errors, 1);
    // Reading resumes after the full stop of the bad directive, which is why the count stays at 1
    // and the next USE is complete.
    EXPECT_EQ(parsed.EDBTables.count("p2"), 1u);
    p = Parse("QUERY x.\nUSEDB a:b:c.\n");
    // The USEDB on the second line is neither stored nor counted as a second error: once the
    // opening directive fails, the source stays at its default.
    EXPECT_EQ(parsed.sourceDB.dataSource, "dbsupport");
    EXPECT_EQ(p.errors, 1);
}

TEST(Directives, ConsistencyChecks) {
    const std::string l = "t.typ: line 3: - ";
    struct Case {
        std::string second;
        int errors;
        std::string messages;
    };
    // A failed check counts once and the closing "Error in" message once more, hence 2; the view
    // that breaks two rules gets 3, so checking goes on after the first failure. Alias conflicts
    // concern USE only: CREATE t2 MAPTO p passes because CREATE has a map of its own. Sources are
    // compared by data source name, so FROM db:x:y counts as the working database, and two outputs
    // to o clash even with different users.
    const Case cases[] = {
        {"USE t (a, b) MAPTO p (INTEGER).", 2,
         l +
             "Table definition error Wrong definition of table/view: attribute number=2 and type number=1 don't "
             "matches. -\n" +
             l + "Error in USE directive -\n"},
        {"USE q AS (\"select 1\") FROM other:u:p MAPTO p.", 2,
         l + "Table definition error SQL-statement and FROM can only used with complete definition of table. -\n" +
             l + "Error in USE directive -\n"},
        {"USE q AS (\"select 1\") FROM db:x:y MAPTO p3.", 0, ""},
        {"CREATE c AS (\"select 1\") MAPTO p.", 2,
         l + "Table definition error SQL-statement and FROM can only used with complete definition of table. -\n" +
             l + "Error in CREATE directive -\n"},
        {"USE t MAPTO other.", 2,
         l + "Table redefinitionTwo Table with same Alias name conflict with t_name:t-and with a_name:p -\n" +
             l + "Error in USE directive -\n"},
        {"USE t FROM elsewhere:u:p MAPTO p.", 0, ""},
        {"USE t2 MAPTO p.", 2,
         l + "Two Table with same Alias name conflict with t_name:t-and with a_name:p -\n" + l +
             "Error in USE directive -\n"},
        {"CREATE t2 MAPTO p.", 0, ""},
        {"CREATE VIEW v MAPTO q KEEP_AFTER_EXECUTION.", 2,
         l + "Wrong IDB mapping: KEEP_AFTER_EXECUTION not allowed with CREATE VIEW -\n" + l +
             "Error in CREATE directive -\n"},
        {"CREATE VIEW v (a) MAPTO q KEEP_AFTER_EXECUTION.", 3,
         l +
             "Table definition error Wrong definition of table/view: attribute number=1 and type number=0 don't "
             "matches. -\n" +
             l + "Wrong IDB mapping: KEEP_AFTER_EXECUTION not allowed with CREATE VIEW -\n" + l +
             "Error in CREATE directive -\n"},
        {"CREATE v MAPTO q KEEP_AFTER_EXECUTION.", 0, ""},
        {"OUTPUT p IN o:u:p.\nOUTPUT p IN o:v:w.", 2,
         "t.typ: line 4: - Two Equivalent Output Directive\n -\nt.typ: line 4: - About Predicate: -\nt.typ: line 4: - "
         "p -\nt.typ: line 4: - Error in OUTPUT directive -\n"},
        {"OUTPUT p IN o:u:p.\nOUTPUT p AS x IN o:u:p.\nOUTPUT p IN o2:u:p.", 0, ""},
        {"DBOUTPUT o:u:p.\nDBOUTPUT o:u2:p2.", 2,
         "t.typ: line 4: - Two Equivalent Output Directive\n -\nt.typ: line 4: - About Predicate: -\nt.typ: line 4: - "
         "#ALL# -\nt.typ: line 4: - Error in DBOUTPUT directive -\n"},
    };
    // Every case is parsed after the same valid USE t MAPTO p, the entry that the alias and
    // redefinition rows collide with.
    for (const Case& c : cases) {
        const Parsed p = Parse("USEDB db:u:p.\nUSE t MAPTO p.\n" + c.second + "\n");
        EXPECT_EQ(p.errors, c.errors) << c.second << "\n" << p.messages;
        EXPECT_EQ(p.messages, c.messages) << c.second;
    }
    // The same table from a second source replaces the entry of its alias.
    Parse("USEDB db:u:p.\nUSE t MAPTO p.\nUSE t FROM elsewhere:u:p MAPTO p.\n");
    EXPECT_EQ(parsed.EDBTables["p"].sourceDB.dataSource, "elsewhere");
    // The first USE had keep=1 from the working database; the replacement comes from another
    // source, so the flag changes along with it.
    EXPECT_FALSE(parsed.EDBTables["p"].keep);
}

}  // namespace
