// Golden SQL texts of the generator in the five dialects, one row per case
// and one column per dialect.
#include <functional>

#include "generator_fixture.h"

using namespace velmor;
using velmor::database::Table;

namespace {

// Chooses which piece of the StmSQL returned by the last translate call a row is compared with.
// STMT takes the single statement text. PRE and POST take lists of statements, which Joined first
// flattens so that one literal per dialect can hold them. A rule that needs both its statement and
// its helper statements checked takes two rows, as the propositional head and the semi-naive
// recursive rule do.
enum Part { STMT, PRE, POST };

// One row of the table. It is an aggregate filled by position, so a field that is added, removed
// or moved here changes the meaning of the initialisers in Cases; put them in the same order. The
// text members are plain pointers to string literals, which live as long as the process, so copies
// of a row stay valid.
struct Golden {
    // Used three ways: as the title in a failure report, as the source of the test's name, and as
    // a switch, because a name that contains "view" makes the test declare a view. Rewording a
    // name can therefore change what its row tests.
    const char* name;
    const char* program;
    // A zero-based index. The view row gives 1: rule 0 is translated and its result dropped, then
    // the statement of rule 1 is the one compared.
    size_t rule;  // the rule of IDB translated last (earlier ones first)
    // Holds for every rule the row translates, not just the last. When set, translate puts the
    // rule into the current component before the table check, and the expected insert goes to
    // "d_p" and reads "d1_p" where the body names p.
    bool recursive;
    Part part;
    // The integer bound given to the reader and then to the generator; rows without #int or #succ
    // pass -1, the default of readProgram. The bound shows up in the SQL. With 3, "b_integer" is
    // filled by doubling: it starts with 0, adding 1 where a1 <= 2 gives 0 and 1, and adding 2
    // where a1 <= 1 gives 0 to 3. Each limit is the bound minus the step, so no value passes 3.
    int maxInteger;
    // Fills the catalogue with tables that exist before the program is read; nullptr leaves it
    // empty. It takes the FakeCatalog itself because the tables map is not part of the SqlCatalog
    // interface.
    std::function<void(FakeCatalog&)> setup;
    // Read with the same index as Dialects, so both orders must agree. All five texts are needed:
    // a shorter list would leave null pointers, and building a std::string from one is undefined.
    const char* expected[5];  // POSTGRES, ORACLE, DB2, SQLSERVER, MYSQL
};

// Puts " ; " between statements and nothing at either end: A, B and C give "A ; B ; C", one
// statement stays as it is, and an empty list gives "". A statement that ends in a blank shows two
// blanks before the semicolon, which is why the expected lists contain ")  ; CREATE TABLE".
std::string Joined(const std::vector<std::string>& v) {
    std::string out;
    // The separator goes in front of each element except the first, so no trailing one has to be
    // cut off.
    for (size_t k = 0; k < v.size(); ++k)
        out += (k ? " ; " : "") + v[k];
    return out;
}

// In the expected texts an alias is the predicate, then p or n for a positive or negated literal,
// then its place. In the join row q(X, Z) is "q_p1" and r(Z, Y) is "r_p2"; the shared Z becomes
// "q_p1"."a2"="r_p2"."a1", and X and Y select "q_p1"."a1" and "r_p2"."a2". Rows already in the
// target are removed with EXCEPT, with MINUS on ORACLE, and with NOT EXISTS on MYSQL, which
// compares column by column. SQLSERVER and MYSQL have no parentheses around the inserted SELECT.
const Golden
    Cases
        [] =
            {
                {"join",
                 "p(X, Y) :- q(X, Z), r(Z, Y).",
                 0,
                 false,
                 STMT,
                 -1,
                 nullptr,
                 {"INSERT INTO \"p\" (SELECT DISTINCT \"q_p1\".\"a1\", \"r_p2\".\"a2\" FROM \"q\" \"q_p1\", \"r\" \"r_p2\" WHERE (\"q_p1\".\"a2\"=\"r_p2\".\"a1\") EXCEPT (SELECT * FROM \"p\")) ",
                  "INSERT INTO \"p\" (SELECT DISTINCT \"q_p1\".\"a1\", \"r_p2\".\"a2\" FROM \"q\" \"q_p1\", \"r\" \"r_p2\" WHERE (\"q_p1\".\"a2\"=\"r_p2\".\"a1\") MINUS (SELECT * FROM \"p\")) ",
                  "INSERT INTO \"p\" (SELECT DISTINCT \"q_p1\".\"a1\", \"r_p2\".\"a2\" FROM \"q\" \"q_p1\", \"r\" \"r_p2\" WHERE (\"q_p1\".\"a2\"=\"r_p2\".\"a1\") EXCEPT (SELECT * FROM \"p\")) ",
                  "INSERT INTO \"p\" SELECT DISTINCT \"q_p1\".\"a1\", \"r_p2\".\"a2\" FROM \"q\" \"q_p1\", \"r\" \"r_p2\" WHERE (\"q_p1\".\"a2\"=\"r_p2\".\"a1\") EXCEPT (SELECT * FROM \"p\") ",
                  "INSERT INTO `p` SELECT DISTINCT `q_p1`.`a1`, `r_p2`.`a2` FROM `q` `q_p1`, `r` `r_p2` WHERE (`q_p1`.`a2`=`r_p2`.`a1`) AND NOT EXISTS (SELECT * FROM `p` WHERE (`a1` = `q_p1`.`a1`) AND (`a2` = `r_p2`.`a2`)) "}},
                // q exists with an integer third column: the integer is compared bare.
                {"constants in the body",
                 "p(X) :- q(X, a, 5).",
                 0,
                 false,
                 STMT,
                 -1,
                 [](FakeCatalog& db) {
                     // The key is lower case because existTable lowers the name before it looks it
                     // up. Three columns match q(X, a, 5); with another number existTable would
                     // answer -1 for arity 3. The VARCHAR type of a2 goes with the quoted 'a' in
                     // the expected text, next to the bare 5 for a3.
                     db.tables["q"] = {
                         {"a1", "VARCHAR(255)"}, {"a2", "VARCHAR(255)"}, {"a3", "INTEGER"}};
                 },
                 {"INSERT INTO \"p\" (SELECT DISTINCT \"q_p1\".\"a1\" FROM \"q\" \"q_p1\" WHERE (\"q_p1\".\"a2\"='a') AND (\"q_p1\".\"a3\"=5) EXCEPT (SELECT * FROM \"p\")) ",
                  "INSERT INTO \"p\" (SELECT DISTINCT \"q_p1\".\"a1\" FROM \"q\" \"q_p1\" WHERE (\"q_p1\".\"a2\"='a') AND (\"q_p1\".\"a3\"=5) MINUS (SELECT * FROM \"p\")) ",
                  "INSERT INTO \"p\" (SELECT DISTINCT \"q_p1\".\"a1\" FROM \"q\" \"q_p1\" WHERE (\"q_p1\".\"a2\"='a') AND (\"q_p1\".\"a3\"=5) EXCEPT (SELECT * FROM \"p\")) ",
                  "INSERT INTO \"p\" SELECT DISTINCT \"q_p1\".\"a1\" FROM \"q\" \"q_p1\" WHERE (\"q_p1\".\"a2\"='a') AND (\"q_p1\".\"a3\"=5) EXCEPT (SELECT * FROM \"p\") ",
                  "INSERT INTO `p` SELECT DISTINCT `q_p1`.`a1` FROM `q` `q_p1` WHERE (`q_p1`.`a2`='a') AND (`q_p1`.`a3`=5) AND NOT EXISTS (SELECT * FROM `p` WHERE (`a1` = `q_p1`.`a1`)) "}},
                {"repeated variable",
                 "p(X) :- q(X, X).",
                 0,
                 false,
                 STMT,
                 -1,
                 nullptr,
                 {"INSERT INTO \"p\" (SELECT DISTINCT \"q_p1\".\"a1\" FROM \"q\" \"q_p1\" WHERE (\"q_p1\".\"a1\"=\"q_p1\".\"a2\") EXCEPT (SELECT * FROM \"p\")) ",
                  "INSERT INTO \"p\" (SELECT DISTINCT \"q_p1\".\"a1\" FROM \"q\" \"q_p1\" WHERE (\"q_p1\".\"a1\"=\"q_p1\".\"a2\") MINUS (SELECT * FROM \"p\")) ",
                  "INSERT INTO \"p\" (SELECT DISTINCT \"q_p1\".\"a1\" FROM \"q\" \"q_p1\" WHERE (\"q_p1\".\"a1\"=\"q_p1\".\"a2\") EXCEPT (SELECT * FROM \"p\")) ",
                  "INSERT INTO \"p\" SELECT DISTINCT \"q_p1\".\"a1\" FROM \"q\" \"q_p1\" WHERE (\"q_p1\".\"a1\"=\"q_p1\".\"a2\") EXCEPT (SELECT * FROM \"p\") ",
                  "INSERT INTO `p` SELECT DISTINCT `q_p1`.`a1` FROM `q` `q_p1` WHERE (`q_p1`.`a1`=`q_p1`.`a2`) AND NOT EXISTS (SELECT * FROM `p` WHERE (`a1` = `q_p1`.`a1`)) "}},
                {"propositional head",
                 "p :- q(X).",
                 0,
                 false,
                 STMT,
                 -1,
                 nullptr,
                 {"INSERT INTO \"p\" (SELECT DISTINCT 'true' FROM \"tmp_const\" WHERE ( SELECT COUNT (*) FROM ( SELECT DISTINCT \"q_p1\".\"a1\" AS a0 FROM \"q\" \"q_p1\") dummy ) > 0 EXCEPT (SELECT * FROM \"p\")) ", "INSERT INTO \"p\" (SELECT DISTINCT 'true' FROM \"tmp_const\" WHERE ( SELECT COUNT (*) FROM ( SELECT DISTINCT \"q_p1\".\"a1\" AS a0 FROM \"q\" \"q_p1\") dummy ) > 0 MINUS (SELECT * FROM \"p\")) ", "INSERT INTO \"p\" (SELECT DISTINCT 'true' FROM \"tmp_const\" WHERE ( SELECT COUNT (*) FROM ( SELECT DISTINCT \"q_p1\".\"a1\" AS a0 FROM \"q\" \"q_p1\") dummy ) > 0 EXCEPT (SELECT * FROM \"p\")) ", "INSERT INTO \"p\" SELECT DISTINCT 'true' FROM \"tmp_const\" WHERE ( SELECT COUNT (*) FROM ( SELECT DISTINCT \"q_p1\".\"a1\" AS a0 FROM \"q\" \"q_p1\") dummy ) > 0 EXCEPT (SELECT * FROM \"p\") ",
                  "INSERT INTO `p` SELECT DISTINCT 'true' FROM `tmp_const`, `q` `q_p1` WHERE NOT EXISTS (SELECT * FROM `p` WHERE (`a1` = 'true')) "}},
                {"propositional head: pre statements",
                 "p :- q(X).",
                 0,
                 false,
                 PRE,
                 -1,
                 nullptr,
                 {"CREATE TABLE \"p\" ( \"a1\" VARCHAR(255) )  ; CREATE TABLE \"tmp_const\" ( a1 VARCHAR(255) )  ; INSERT INTO \"tmp_const\" VALUES('1')",
                  "CREATE TABLE \"p\" ( \"a1\" VARCHAR(255) ) NOLOGGING ; CREATE TABLE \"tmp_const\" ( a1 VARCHAR(255) ) NOLOGGING ; INSERT INTO \"tmp_const\" VALUES('1')",
                  "CREATE TABLE \"p\" ( \"a1\" VARCHAR(255) )  ; CREATE TABLE \"tmp_const\" ( a1 VARCHAR(255) )  ; INSERT INTO \"tmp_const\" VALUES('1')",
                  "CREATE TABLE \"p\" ( \"a1\" VARCHAR(MAX) )  ; CREATE TABLE \"tmp_const\" ( a1 VARCHAR(MAX) )  ; INSERT INTO \"tmp_const\" VALUES('1')",
                  "CREATE TABLE `p` ( `a1` VARCHAR(255) )  ; CREATE TABLE `tmp_const` ( a1 VARCHAR(255) )  ; INSERT INTO `tmp_const` VALUES('1')"}},
                {"constant head",
                 "p(a, 1) :- q(X).",
                 0,
                 false,
                 STMT,
                 -1,
                 nullptr,
                 {"INSERT INTO \"p\" (SELECT DISTINCT CAST('a' AS VARCHAR(255)), CAST('1' AS INTEGER) FROM \"tmp_const\" WHERE ( SELECT COUNT (*) FROM ( SELECT DISTINCT \"q_p1\".\"a1\" AS a0 FROM \"q\" \"q_p1\") dummy ) > 0 EXCEPT (SELECT * FROM \"p\")) ", "INSERT INTO \"p\" (SELECT DISTINCT CAST('a' AS VARCHAR(255)), CAST('1' AS INTEGER) FROM \"tmp_const\" WHERE ( SELECT COUNT (*) FROM ( SELECT DISTINCT \"q_p1\".\"a1\" AS a0 FROM \"q\" \"q_p1\") dummy ) > 0 MINUS (SELECT * FROM \"p\")) ", "INSERT INTO \"p\" (SELECT DISTINCT CAST('a' AS VARCHAR(255)), CAST('1' AS INTEGER) FROM \"tmp_const\" WHERE ( SELECT COUNT (*) FROM ( SELECT DISTINCT \"q_p1\".\"a1\" AS a0 FROM \"q\" \"q_p1\") dummy ) > 0 EXCEPT (SELECT * FROM \"p\")) ", "INSERT INTO \"p\" SELECT DISTINCT CAST('a' AS VARCHAR(MAX)), CAST('1' AS INTEGER) FROM \"tmp_const\" WHERE ( SELECT COUNT (*) FROM ( SELECT DISTINCT \"q_p1\".\"a1\" AS a0 FROM \"q\" \"q_p1\") dummy ) > 0 EXCEPT (SELECT * FROM \"p\") ",
                  "INSERT INTO `p` SELECT DISTINCT 'a', '1' FROM `tmp_const`, `q` `q_p1` WHERE NOT EXISTS (SELECT * FROM `p` WHERE (`a1` = 'a') AND (`a2` = '1')) "}},
                {"semi-naive recursive rule", "p(X, Y) :- p(X, Z), e(Z, Y).", 0, true, STMT, -1, nullptr, {"INSERT INTO \"d_p\" (SELECT DISTINCT \"p_p1\".\"a1\", \"e_p2\".\"a2\" FROM \"d1_p\" \"p_p1\", \"e\" \"e_p2\" WHERE (\"p_p1\".\"a2\"=\"e_p2\".\"a1\") EXCEPT (SELECT * FROM \"d1_p\") EXCEPT (SELECT * FROM \"p\") EXCEPT (SELECT * FROM \"d_p\")) ", "INSERT INTO \"d_p\" (SELECT DISTINCT \"p_p1\".\"a1\", \"e_p2\".\"a2\" FROM \"d1_p\" \"p_p1\", \"e\" \"e_p2\" WHERE (\"p_p1\".\"a2\"=\"e_p2\".\"a1\") MINUS (SELECT * FROM \"d1_p\") MINUS (SELECT * FROM \"p\") MINUS (SELECT * FROM \"d_p\")) ", "INSERT INTO \"d_p\" (SELECT DISTINCT \"p_p1\".\"a1\", \"e_p2\".\"a2\" FROM \"d1_p\" \"p_p1\", \"e\" \"e_p2\" WHERE (\"p_p1\".\"a2\"=\"e_p2\".\"a1\") EXCEPT (SELECT * FROM \"d1_p\") EXCEPT (SELECT * FROM \"p\") EXCEPT (SELECT * FROM \"d_p\")) ", "INSERT INTO \"d_p\" SELECT DISTINCT \"p_p1\".\"a1\", \"e_p2\".\"a2\" FROM \"d1_p\" \"p_p1\", \"e\" \"e_p2\" WHERE (\"p_p1\".\"a2\"=\"e_p2\".\"a1\") EXCEPT (SELECT * FROM \"d1_p\") EXCEPT (SELECT * FROM \"p\") EXCEPT (SELECT * FROM \"d_p\") ", "INSERT INTO `d_p` SELECT DISTINCT `p_p1`.`a1`, `e_p2`.`a2` FROM `d1_p` `p_p1`, `e` `e_p2` WHERE (`p_p1`.`a2`=`e_p2`.`a1`) AND NOT EXISTS (SELECT * FROM `d1_p` WHERE (`a1` = `p_p1`.`a1`) AND (`a2` = `e_p2`.`a2`)) AND NOT EXISTS (SELECT * FROM `p` WHERE (`a1` = `p_p1`.`a1`) AND (`a2` = `e_p2`.`a2`)) AND NOT EXISTS (SELECT * FROM `d_p` WHERE (`a1` = `p_p1`.`a1`) AND (`a2` = `e_p2`.`a2`)) "}},
                {"semi-naive recursive rule: post statements",
                 "p(X, Y) :- p(X, Z), e(Z, Y).",
                 0,
                 true,
                 POST,
                 -1,
                 nullptr,
                 {"INSERT INTO \"p\" (SELECT * FROM \"d1_p\")  ; DROP TABLE \"d1_p\" ; ALTER TABLE \"d_p\" RENAME TO \"d1_p\" ; CREATE TABLE \"d_p\" ( \"a1\" VARCHAR(255), \"a2\" VARCHAR(255) ) ",
                  "INSERT INTO \"p\" (SELECT * FROM \"d1_p\")  ; DROP TABLE \"d1_p\" ; ALTER TABLE \"d_p\" RENAME TO \"d1_p\" ; CREATE TABLE \"d_p\" ( \"a1\" VARCHAR(255), \"a2\" VARCHAR(255) ) NOLOGGING",
                  "INSERT INTO \"p\" (SELECT * FROM \"d1_p\")  ; DROP TABLE \"d1_p\" ; RENAME \"d_p\" TO \"d1_p\" ; CREATE TABLE \"d_p\" ( \"a1\" VARCHAR(255), \"a2\" VARCHAR(255) ) ",
                  "INSERT INTO \"p\" SELECT * FROM \"d1_p\"  ; DROP TABLE \"d1_p\" ; EXEC sp_rename 'd_p',  'd1_p' ; CREATE TABLE \"d_p\" ( \"a1\" VARCHAR(MAX), \"a2\" VARCHAR(MAX) ) ",
                  "INSERT INTO `p` SELECT * FROM `d1_p`  ; DROP TABLE `d1_p` ; ALTER TABLE `d_p` RENAME TO `d1_p` ; CREATE TABLE `d_p` ( `a1` VARCHAR(255), `a2` VARCHAR(255) ) "}},
                {"negated literal",
                 "p(X) :- q(X), not r(X).",
                 0,
                 false,
                 STMT,
                 -1,
                 nullptr,
                 {"INSERT INTO \"p\" (SELECT DISTINCT \"q_p1\".\"a1\" FROM \"q\" \"q_p1\" EXCEPT (SELECT DISTINCT \"q_p1\".\"a1\" FROM \"q\" \"q_p1\", \"r\" \"r_n1\" WHERE (\"r_n1\".\"a1\"=\"q_p1\".\"a1\")) EXCEPT (SELECT * FROM \"p\")) ",
                  "INSERT INTO \"p\" (SELECT DISTINCT \"q_p1\".\"a1\" FROM \"q\" \"q_p1\" MINUS (SELECT DISTINCT \"q_p1\".\"a1\" FROM \"q\" \"q_p1\", \"r\" \"r_n1\" WHERE (\"r_n1\".\"a1\"=\"q_p1\".\"a1\")) MINUS (SELECT * FROM \"p\")) ",
                  "INSERT INTO \"p\" (SELECT DISTINCT \"q_p1\".\"a1\" FROM \"q\" \"q_p1\" EXCEPT (SELECT DISTINCT \"q_p1\".\"a1\" FROM \"q\" \"q_p1\", \"r\" \"r_n1\" WHERE (\"r_n1\".\"a1\"=\"q_p1\".\"a1\")) EXCEPT (SELECT * FROM \"p\")) ",
                  "INSERT INTO \"p\" SELECT DISTINCT \"q_p1\".\"a1\" FROM \"q\" \"q_p1\" EXCEPT (SELECT DISTINCT \"q_p1\".\"a1\" FROM \"q\" \"q_p1\", \"r\" \"r_n1\" WHERE (\"r_n1\".\"a1\"=\"q_p1\".\"a1\")) EXCEPT (SELECT * FROM \"p\") ",
                  "INSERT INTO `p` SELECT DISTINCT `q_p1`.`a1` FROM `q` `q_p1` WHERE NOT EXISTS (SELECT * FROM `r` `r_n1` WHERE (`r_n1`.`a1`=`q_p1`.`a1`)) AND NOT EXISTS (SELECT * FROM `p` WHERE (`a1` = `q_p1`.`a1`)) "}},
                {"successor computes the head",
                 "p(Y) :- q(X), #succ(X, Y).",
                 0,
                 false,
                 STMT,
                 10,
                 [](FakeCatalog& db) {
                     // With an INTEGER column the successor is plain arithmetic on "a1", without
                     // the guarded cast seen in the row for #int over a text column. The bound of
                     // 10 limits the computed value: 9 gives 10 and is kept, 10 gives 11 and is
                     // filtered out. The POSTGRES text widens to BIGINT before adding, so the
                     // largest INTEGER plus 1 is filtered instead of ending in an overflow error.
                     db.tables["q"] = {{"a1", "INTEGER"}};
                 },
                 {"INSERT INTO \"p\" (SELECT DISTINCT (CAST(\"q_p1\".\"a1\" AS BIGINT) + 1) FROM \"q\" \"q_p1\" WHERE ((CAST(\"q_p1\".\"a1\" AS BIGINT) + 1) >= 0 AND (CAST(\"q_p1\".\"a1\" AS BIGINT) + 1) <= 10) EXCEPT (SELECT * FROM \"p\")) ", "INSERT INTO \"p\" (SELECT DISTINCT (\"q_p1\".\"a1\" + 1) FROM \"q\" \"q_p1\" WHERE ((\"q_p1\".\"a1\" + 1) >= 0 AND (\"q_p1\".\"a1\" + 1) <= 10) MINUS (SELECT * FROM \"p\")) ", "INSERT INTO \"p\" (SELECT DISTINCT (\"q_p1\".\"a1\" + 1) FROM \"q\" \"q_p1\" WHERE ((\"q_p1\".\"a1\" + 1) >= 0 AND (\"q_p1\".\"a1\" + 1) <= 10) EXCEPT (SELECT * FROM \"p\")) ", "INSERT INTO \"p\" SELECT DISTINCT (\"q_p1\".\"a1\" + 1) FROM \"q\" \"q_p1\" WHERE ((\"q_p1\".\"a1\" + 1) >= 0 AND (\"q_p1\".\"a1\" + 1) <= 10) EXCEPT (SELECT * FROM \"p\") ",
                  "INSERT INTO `p` SELECT DISTINCT (`q_p1`.`a1` + 1) FROM `q` `q_p1` WHERE ((`q_p1`.`a1` + 1) >= 0 AND (`q_p1`.`a1` + 1) <= 10) AND NOT EXISTS (SELECT * FROM `p` WHERE (`a1` = (`q_p1`.`a1` + 1))) "}},
                {"#int over the integer table: pre statements",
                 "p(X) :- #int(X).",
                 0,
                 false,
                 PRE,
                 3,
                 nullptr,
                 {"CREATE TABLE \"p\" ( \"a1\" INTEGER )  ; CREATE TABLE \"b_integer\" ( a1 INTEGER )  ; INSERT INTO \"b_integer\" VALUES(0) ; INSERT INTO \"b_integer\" (SELECT a1 + 1 FROM \"b_integer\" WHERE a1 <= 2)  ; INSERT INTO \"b_integer\" (SELECT a1 + 2 FROM \"b_integer\" WHERE a1 <= 1) ",
                  "CREATE TABLE \"p\" ( \"a1\" INTEGER ) NOLOGGING ; CREATE TABLE \"b_integer\" ( a1 INTEGER ) NOLOGGING ; INSERT INTO \"b_integer\" VALUES(0) ; INSERT INTO \"b_integer\" (SELECT a1 + 1 FROM \"b_integer\" WHERE a1 <= 2)  ; INSERT INTO \"b_integer\" (SELECT a1 + 2 FROM \"b_integer\" WHERE a1 <= 1) ", "CREATE TABLE \"p\" ( \"a1\" INTEGER )  ; CREATE TABLE \"b_integer\" ( a1 INTEGER )  ; INSERT INTO \"b_integer\" VALUES(0) ; INSERT INTO \"b_integer\" (SELECT a1 + 1 FROM \"b_integer\" WHERE a1 <= 2)  ; INSERT INTO \"b_integer\" (SELECT a1 + 2 FROM \"b_integer\" WHERE a1 <= 1) ",
                  "CREATE TABLE \"p\" ( \"a1\" INTEGER )  ; CREATE TABLE \"b_integer\" ( a1 INTEGER )  ; INSERT INTO \"b_integer\" VALUES(0) ; INSERT INTO \"b_integer\" SELECT a1 + 1 FROM \"b_integer\" WHERE a1 <= 2  ; INSERT INTO \"b_integer\" SELECT a1 + 2 FROM \"b_integer\" WHERE a1 <= 1 ",
                  "CREATE TABLE `p` ( `a1` INTEGER )  ; CREATE TABLE `b_integer` ( a1 INTEGER )  ; INSERT INTO `b_integer` VALUES(0) ; INSERT INTO `b_integer` SELECT a1 + 1 FROM `b_integer` WHERE a1 <= 2  ; INSERT INTO `b_integer` SELECT a1 + 2 FROM `b_integer` WHERE a1 <= 1 "}},
                // A text column under #int is read as a number through a guarded cast.
                {"#int over a text column",
                 "p(X) :- q(X), #int(X).",
                 0,
                 false,
                 STMT,
                 20,
                 nullptr,
                 {"INSERT INTO \"p\" (SELECT DISTINCT \"q_p1\".\"a1\" FROM \"q\" \"q_p1\" WHERE (CASE WHEN \"q_p1\".\"a1\" ~ '^-?[0-9]{1,18}$' THEN CAST(\"q_p1\".\"a1\" AS BIGINT) END >= 0 AND CASE WHEN \"q_p1\".\"a1\" ~ '^-?[0-9]{1,18}$' THEN CAST(\"q_p1\".\"a1\" AS BIGINT) END <= 20) EXCEPT (SELECT * FROM \"p\")) ",
                  "INSERT INTO \"p\" (SELECT DISTINCT \"q_p1\".\"a1\" FROM \"q\" \"q_p1\" WHERE (CASE WHEN REGEXP_LIKE(\"q_p1\".\"a1\", '^-?[0-9]{1,18}$') THEN CAST(\"q_p1\".\"a1\" AS NUMBER(19)) END >= 0 AND CASE WHEN REGEXP_LIKE(\"q_p1\".\"a1\", '^-?[0-9]{1,18}$') THEN CAST(\"q_p1\".\"a1\" AS NUMBER(19)) END <= 20) MINUS (SELECT * FROM \"p\")) ", "INSERT INTO \"p\" (SELECT DISTINCT \"q_p1\".\"a1\" FROM \"q\" \"q_p1\" WHERE (CASE WHEN REGEXP_LIKE(\"q_p1\".\"a1\", '^-?[0-9]{1,18}$') THEN CAST(\"q_p1\".\"a1\" AS BIGINT) END >= 0 AND CASE WHEN REGEXP_LIKE(\"q_p1\".\"a1\", '^-?[0-9]{1,18}$') THEN CAST(\"q_p1\".\"a1\" AS BIGINT) END <= 20) EXCEPT (SELECT * FROM \"p\")) ", "INSERT INTO \"p\" SELECT DISTINCT \"q_p1\".\"a1\" FROM \"q\" \"q_p1\" WHERE (CASE WHEN (\"q_p1\".\"a1\" NOT LIKE '%[^0-9]%' OR (\"q_p1\".\"a1\" LIKE '-%' AND SUBSTRING(\"q_p1\".\"a1\", 2, 19) NOT LIKE '%[^0-9]%')) AND LEN(\"q_p1\".\"a1\") - CASE WHEN \"q_p1\".\"a1\" LIKE '-%' THEN 1 ELSE 0 END BETWEEN 1 AND 18 THEN CAST(\"q_p1\".\"a1\" AS BIGINT) END >= 0 AND CASE WHEN (\"q_p1\".\"a1\" NOT LIKE '%[^0-9]%' OR (\"q_p1\".\"a1\" LIKE '-%' AND SUBSTRING(\"q_p1\".\"a1\", 2, 19) NOT LIKE '%[^0-9]%')) AND LEN(\"q_p1\".\"a1\") - CASE WHEN \"q_p1\".\"a1\" LIKE '-%' THEN 1 ELSE 0 END BETWEEN 1 AND 18 THEN CAST(\"q_p1\".\"a1\" AS BIGINT) END <= 20) EXCEPT (SELECT * FROM \"p\") ",
                  "INSERT INTO `p` SELECT DISTINCT `q_p1`.`a1` FROM `q` `q_p1` WHERE (CASE WHEN `q_p1`.`a1` REGEXP '^-?[0-9]{1,18}$' THEN CAST(`q_p1`.`a1` AS SIGNED) END >= 0 AND CASE WHEN `q_p1`.`a1` REGEXP '^-?[0-9]{1,18}$' THEN CAST(`q_p1`.`a1` AS SIGNED) END <= 20) AND NOT EXISTS (SELECT * FROM `p` WHERE (`a1` = `q_p1`.`a1`)) "}},
                {"a view over the union of its rules",
                 "v(X) :- q(X). v(X) :- r(X).",
                 1,
                 false,
                 STMT,
                 -1,
                 nullptr,
                 {"CREATE VIEW \"v\" ( \"a1\" ) AS ( SELECT DISTINCT \"q_p1\".\"a1\" FROM \"q\" \"q_p1\" UNION SELECT DISTINCT \"r_p1\".\"a1\" FROM \"r\" \"r_p1\" )",
                  "CREATE VIEW \"v\" ( \"a1\" ) AS ( SELECT DISTINCT \"q_p1\".\"a1\" FROM \"q\" \"q_p1\" UNION SELECT DISTINCT \"r_p1\".\"a1\" FROM \"r\" \"r_p1\" )",
                  "CREATE VIEW \"v\" ( \"a1\" ) AS ( SELECT DISTINCT \"q_p1\".\"a1\" FROM \"q\" \"q_p1\" UNION SELECT DISTINCT \"r_p1\".\"a1\" FROM \"r\" \"r_p1\" )",
                  "CREATE VIEW \"v\" ( \"a1\" ) AS ( SELECT DISTINCT \"q_p1\".\"a1\" FROM \"q\" \"q_p1\" UNION SELECT DISTINCT \"r_p1\".\"a1\" FROM \"r\" \"r_p1\" )",
                  "CREATE VIEW `v` ( `a1` ) AS SELECT DISTINCT `q_p1`.`a1` FROM `q` `q_p1` UNION SELECT DISTINCT `r_p1`.`a1` FROM `r` `r_p1`"}},
};

// GeneratorTest already derives from ::testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would bring in a second Test base. The class name is also the
// suite name that TEST_P and the instantiation below must share.
class Golden5 : public GeneratorTest, public ::testing::WithParamInterface<Golden> {};

// Runs once per row and checks the row in each dialect. The rows use p with no, one and two
// arguments and q with one to three, which a single process could not read one after another,
// since its predicate table keeps the first arity of a name.
TEST_P(Golden5, EveryDialect) {
    const Golden& c = GetParam();
    // Each dialect gets a child of its own, and Isolated reports a mismatch or a crash without
    // ending this loop, so one failing dialect does not hide the others. Capturing by reference
    // works because Isolated waits for the child before it returns. What the lambda changes in the
    // fixture stays in the child.
    for (int d = 0; d < 5; ++d)
        Isolated([&]() -> std::string {
            // Must come first: it empties the catalogue and the table map and replaces the
            // generator, so tables, a view or an integer bound set earlier would be lost. It also
            // keeps the dialects apart when VELMOR_TEST_NO_FORK runs them all in one process.
            fresh(Dialects[d]);
            // Calling an empty std::function throws std::bad_function_call, so rows with nullptr
            // have to skip this.
            if (c.setup)
                c.setup(db);
            // Leaves the rules where translate finds them by index and hands the integer bound to
            // the generator that fresh has just made.
            std::string e = readProgram(c.program, c.maxInteger);
            // Stops before translate indexes a rule list that a failed read may have left short.
            // The text goes back through Isolated and becomes the failure message.
            if (!e.empty())
                return e;
            // A case-sensitive search for a substring, so "view" inside a longer word matches as
            // well. The program text has no mark for a view, so without this step nothing in the
            // row would ask for one.
            if (std::string(c.name).find("view") != std::string::npos) {
                Table v;
                // The name is fixed, so a view row has to define its view as predicate v.
                v.name = v.alias = "v";
                // This flag is what the CREATE VIEW text of the row depends on; the other rows,
                // which register no table here, expect an INSERT for their rule.
                v.isView = true;
                // Goes into the map that the generator was built over, after fresh has emptied it
                // and before the first rule is translated.
                tableMap.setIDBTablesValue(v);
            }
            // Overwritten on each round, so just the result for c.rule is left after the loop.
            StmSQL s;
            // The bound is inclusive because rule is an index. The order matters for the view: its
            // final text unites the SELECT over q from rule 0 with the one over r from rule 1, so
            // rule 0 must have passed through the same generator first. The index must exist in
            // the program, as translate does not check it.
            for (size_t r = 0; r <= c.rule; ++r)
                s = translate(r, c.recursive);
            // The last branch takes whatever is neither STMT nor PRE, so a new value of Part would
            // be compared with the post statements until it gets a branch here.
            std::string got = c.part == STMT  ? s.stmt
                              : c.part == PRE ? Joined(s.pre)
                                              : Joined(s.post);
            // The comparison is exact, down to the blank that ends many of the statements. Equal
            // texts give "", which Isolated turns into exit code 0; otherwise the report names the
            // row and the dialect.
            return Differ(std::string(c.name) + " on " + Dialects[d], got, c.expected[d]);
        });
}

// Makes one test per row, named after the row instead of its index, for example
// Generator/Golden5.EveryDialect/join, so a single case can be picked with a filter.
INSTANTIATE_TEST_SUITE_P(Generator, Golden5, ::testing::ValuesIn(Cases), [](const auto& info) {
    std::string n;
    // GoogleTest accepts just letters, digits and underscores here, so each other character
    // becomes an underscore: "#int over a text column" gives "_int_over_a_text_column". The cast
    // is needed because std::isalnum is undefined for negative values, which a plain char may
    // hold.
    for (const char* p = info.param.name; *p; ++p)
        n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    // The names must be unique within the suite. Two rows whose names differ in punctuation alone
    // would collapse into one name, and GoogleTest refuses to register duplicates.
    return n;
});

}  // namespace
