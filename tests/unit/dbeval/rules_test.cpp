// Table mappings, pre and post statements, built-ins and aggregates of
// translated rules, and the generator's loud failures.
#include <sstream>

#include "../../support/lines.h"
#include "generator_fixture.h"

using namespace velmor;
using velmor::database::Function;
using velmor::database::Table;

namespace {

// Adds nothing to the fixture but a suite name. The cases share its gen, db, tableMap, exits and
// recursives. Most bodies run inside Isolated and return the joined texts of Differ, so one run
// reports each mismatch of a case and an empty string means success.
class Rules : public GeneratorTest {};

TEST_F(Rules, BodyPredicatesGetDefaultTables) {
    Isolated([&]() -> std::string {
        std::string e = readProgram("p(a, b). r(X) :- p(X, Y), not q, not -s(Y).");
        // The fact p(a, b) is not among the rules, so index 0 is the rule for r. Only its body
        // predicates are created here. The table of a head comes with the pre statements of the
        // translated rule, as the Aggregates case shows for c.
        gen->checkIDBType(TestProgram().rules[0], false);
        const Table& p = tableMap.EDBTables.at("p");
        e += Differ("p", p.name + (p.keep ? " kept" : " dropped"), "p dropped");
        // A negated propositional predicate is asked with one column; a
        // strongly negated one lands in its "tn" table.
        e += Differ("created", Lines(db.executed),
                    "CREATE TABLE \"p\" ( a1 VARCHAR(255), a2 VARCHAR(255) ) \n"
                    "CREATE TABLE \"q\" ( a1 VARCHAR(255) ) \n"
                    "CREATE TABLE \"tns\" ( a1 VARCHAR(255) ) \n");
        // The map is keyed by the predicate as written, sign included, while the table has the
        // name tns. Look tables up by predicate, not by table name.
        e += Differ("-s", tableMap.IDBTables.at("-s").name, "tns");
        return e;
    });
}

// A table found in the database wins over the default layout: its column names and types are taken
// over, and keep marks it as one that is not dropped with the tables made for the run.
TEST_F(Rules, ExistingTableKeepsItsColumns) {
    Isolated([&]() -> std::string {
        // Must be set before checkIDBType. The names and types differ on purpose from the defaults
        // a1, a2 and VARCHAR(255), so a default layout put in their place would show up below.
        db.tables["p"] = {{"who", "VARCHAR(9)"}, {"n", "INTEGER"}};
        std::string e = readProgram("p(a, 1). r(X) :- p(X, Y).");
        gen->checkIDBType(TestProgram().rules[0], false);
        const Table& p = tableMap.EDBTables.at("p");
        e += Differ("keep", p.keep ? "kept" : "dropped", "kept");
        e += Differ(
            "columns",
            p.attributes.size() == 2 ? p.attributes[1].name + " " + p.attributes[1].type : "?",
            "n INTEGER");
        e += Differ("none created", Lines(db.executed), "");
        // X of r(X) is bound by the first column of p, so r takes VARCHAR(9). The default length
        // 255 here would mean that the type was not carried over from the body.
        e += Differ("head typed from the body", tableMap.IDBTables.at("r").attributes.at(0).type,
                    "VARCHAR(9)");
        return e;
    });
}

// The evaluation ends with code 1 (for DBGround to clean up and return),
// not the process.
TEST_F(Rules, TableOfAnotherArityEndsTheEvaluationWithCode1) {
    // Three columns against the two arguments of p(X, Y). The table is set outside Isolated, which
    // works because the case starts from the state of the fixture.
    db.tables["p"] = {{"a1", "INTEGER"}, {"a2", "INTEGER"}, {"a3", "INTEGER"}};
    Isolated([&]() -> std::string {
        readProgram("p(a, b). r(X) :- p(X, Y).");
        // FailureOf turns the ended evaluation into a value with a code and a message, so both can
        // be compared instead of ending the test. The message says EDB because p is given by a
        // fact.
        const Failure f = FailureOf([&] { gen->checkIDBType(TestProgram().rules[0], false); });
        return Differ("code", std::to_string(f.code), "1") +
               Differ("message", f.message, "EDB atom is present on DB with different arity: p\n");
    });
}

TEST_F(Rules, NegatedIDBMappedOnlyForConstraints) {
    Isolated([&]() -> std::string {
        std::string e = readProgram("q(X) :- r(X). p(X) :- r(X), not q(X).");
        // The call with false has to come first. Once the call with true has mapped q, the entry
        // stays in tableMap and the first check could no longer tell the two modes apart.
        gen->defineMapping(TestProgram().rules[1], false);
        e += Differ("rule", tableMap.IDBTables.count("q") ? "mapped" : "not mapped", "not mapped");
        gen->defineMapping(TestProgram().rules[1], true);
        e +=
            Differ("constraint", tableMap.IDBTables.count("q") ? "mapped" : "not mapped", "mapped");
        return e;
    });
}

TEST_F(Rules, HeadColumnsTypedFromTheBody) {
    Isolated([&]() -> std::string {
        db.tables["q"] = {{"a1", "INTEGER"}};
        // The second argument is the upper integer bound, which #int needs. The three heads cover
        // the sources of a column type: a body column, an integer constant and a symbol in p, the
        // built-in #int in s, and an aggregate's result in c.
        std::string e =
            readProgram("p(X, 3, a) :- q(X). s(X) :- #int(X). c(N) :- N = #count{X : q(X)}.", 10);
        for (size_t i = 0; i < TestProgram().rules.size(); ++i)
            gen->checkIDBType(TestProgram().rules[i], false);
        auto types = [&](const char* p) {
            std::string out;
            for (const TableAttribute& a : tableMap.IDBTables.at(p).attributes)
                out += a.name + " " + a.type + ";";
            return out;
        };
        e += Differ("p", types("p"), "a1 INTEGER;a2 INTEGER;a3 VARCHAR(255);");
        e += Differ("s", types("s"), "a1 INTEGER;");
        // The variable an aggregate assigns holds an integer.
        e += Differ("c", types("c"), "a1 INTEGER;");
        return e;
    });
}

// Rotation prepares the loop for a recursive predicate: p, filled by the exit rule, is renamed to
// d1_p, so those rows count as the newest. Then an empty d_p for the next round's rows and an
// empty p for the older ones are created.
TEST_F(Rules, RecursiveRuleAfterAnExitRuleRotatesTheTable) {
    const char* rename[] = {"ALTER TABLE \"p\" RENAME TO \"d1_p\"",
                            "ALTER TABLE \"p\" RENAME TO \"d1_p\"", "RENAME \"p\" TO \"d1_p\"",
                            "EXEC sp_rename 'p',  'd1_p'", "ALTER TABLE `p` RENAME TO `d1_p`"};
    for (int d = 0; d < 5; ++d)
        Isolated([&]() -> std::string {
            fresh(Dialects[d]);
            std::string e = readProgram(
                "p(X, Y) :- e(X, Y). p(X, Y) :- p(X, Z), e(Z, Y). p(X, Y) :- e(X, Z), p(Z, Y).");
            // The exit rule is translated and filed before the recursive one. The rename in the
            // recursive rule's pre statements needs a table p that already exists.
            exits.push_back(translate(0));
            StmSQL first = translate(1, true);
            // What varies by dialect besides the rename: index 3 has its own text type, and index
            // 1 ends CREATE TABLE with NOLOGGING and no trailing blank. The quote sign, a
            // backquote at index 4, is chosen by q below.
            std::string t = d == 3 ? "VARCHAR(MAX)" : "VARCHAR(255)",
                        end = d == 1 ? " ) NOLOGGING" : " ) ";
            auto q = [d](const std::string& n) { return d == 4 ? "`" + n + "`" : "\"" + n + "\""; };
            e += Differ(std::string("pre on ") + Dialects[d], Lines(first.pre),
                        std::string(rename[d]) + "\nCREATE TABLE " + q("d_p") + " ( " + q("a1") +
                            " " + t + ", " + q("a2") + " " + t + end + "\nCREATE TABLE " + q("p") +
                            " ( " + q("a1") + " " + t + ", " + q("a2") + " " + t + end + "\n");
            // Filing the first recursive rule lets the second one see that p was rotated already.
            // A second rotation would rename the new, empty p, so the expected pre and post of the
            // second rule are empty.
            recursives.push_back(first);
            StmSQL second = translate(2, true);
            e += Differ("second rule pre", Lines(second.pre), "");
            e += Differ("second rule post", Lines(second.post), "");
            // Only the two work tables go. The table p is left out of the cleanup, since it holds
            // the result.
            e += Differ("cleanup", Lines(gen->cleanUpStatements()),
                        "DROP TABLE " + q("d1_p") + "\nDROP TABLE " + q("d_p") + "\n");
            return e;
        });
}

// A view cannot take the rows of a recursion, so p has to turn into a table before it is rotated.
// The view's entry is put into tableMap by hand, before any rule is translated.
TEST_F(Rules, ViewFilledByAnExitRuleBecomesATable) {
    Isolated([&]() -> std::string {
        std::string e = readProgram("p(X, Y) :- e(X, Y). p(X, Y) :- p(X, Z), e(Z, Y).");
        Table v;
        v.name = v.alias = "p";
        v.isView = true;
        tableMap.setIDBTablesValue(v);
        gen->cleanStatement("p", true);
        exits.push_back(translate(0));
        StmSQL r = translate(1, true);
        // The order matters: the view goes first to free the name p, then the table is created and
        // filled by the exit rule, and only then renamed. Filling it after the rename would put
        // the exit rows into the new p and leave d1_p empty. The INSERT needs no EXCEPT, as the
        // table is new.
        e += Differ(
            "pre", Lines(r.pre),
            "DROP VIEW \"p\"\n"
            "CREATE TABLE \"p\" ( \"a1\" VARCHAR(255), \"a2\" VARCHAR(255) ) \n"
            "INSERT INTO \"p\" (SELECT DISTINCT \"e_p1\".\"a1\", \"e_p1\".\"a2\" FROM \"e\" \"e_p1\") \n"
            "ALTER TABLE \"p\" RENAME TO \"d1_p\"\n"
            "CREATE TABLE \"d_p\" ( \"a1\" VARCHAR(255), \"a2\" VARCHAR(255) ) \n"
            "CREATE TABLE \"p\" ( \"a1\" VARCHAR(255), \"a2\" VARCHAR(255) ) \n");
        // There is no DROP VIEW here, because the pre statements have dropped the view already.
        e += Differ("cleanup", Lines(gen->cleanUpStatements()),
                    "DROP TABLE \"d1_p\"\nDROP TABLE \"d_p\"\n");
        e += Differ("no longer a view", tableMap.IDBTables.at("p").isView ? "view" : "table",
                    "table");
        return e;
    });
}

// A view known only to tableMap, with its SQL text, has to exist in the database before a
// statement reads it. It is therefore created during translation, seen in db.executed, and not
// left to the pre statements.
TEST_F(Rules, BodyViewIsCreatedAtOnce) {
    Isolated([&]() -> std::string {
        std::string e = readProgram("p(X) :- w(X).");
        Table w;
        w.name = w.alias = "w";
        w.isView = true;
        w.sql = "SELECT a1 FROM base";
        w.attributes = {{"a1", "VARCHAR(255)"}};
        tableMap.setIDBTablesValue(w);
        translate(0);
        e += Differ("executed", Lines(db.executed),
                    "CREATE VIEW \"w\" ( \"a1\" ) AS ( SELECT a1 FROM base )\n");
        // The list is asked for twice, so asking must not empty it. The test for empty() guards
        // front(), which is undefined on an empty list.
        e += Differ("cleanup",
                    gen->cleanUpStatements().empty() ? "" : gen->cleanUpStatements().front(),
                    "DROP VIEW \"w\"");
        return e;
    });
}

// Each recursive literal reads either the newest rows, d1_p, or the older ones, p. Two literals
// give 2 * 2 = 4 combinations. The one with p in both places is left out, as it joins older rows
// alone and can derive nothing new, so three variants remain.
TEST_F(Rules, TwoRecursiveLiteralsUniteThreeVariants) {
    Isolated([&]() -> std::string {
        std::string e = readProgram("p(X, Z) :- p(X, Y), q(Y, W), p(W, Z).");
        StmSQL s = translate(0, true);
        // Aliases follow the position in the body, not the table read: p_p1 stands for d1_p in one
        // variant and for p in another, so the conditions are the same in all three. The EXCEPT
        // parts keep out rows already in d1_p, p or d_p; without them a cyclic relation would
        // yield the same rows in each round.
        e += Differ(
            "stmt", s.stmt,
            "INSERT INTO \"d_p\" (SELECT DISTINCT \"p_p1\".\"a1\", \"p_p3\".\"a2\" FROM \"d1_p\" \"p_p1\", \"q\" \"q_p2\", \"p\" \"p_p3\" WHERE (\"p_p1\".\"a2\"=\"q_p2\".\"a1\") AND (\"q_p2\".\"a2\"=\"p_p3\".\"a1\") UNION SELECT DISTINCT \"p_p1\".\"a1\", \"p_p3\".\"a2\" FROM \"p\" \"p_p1\", \"q\" \"q_p2\", \"d1_p\" \"p_p3\" WHERE (\"p_p1\".\"a2\"=\"q_p2\".\"a1\") AND (\"q_p2\".\"a2\"=\"p_p3\".\"a1\") UNION SELECT DISTINCT \"p_p1\".\"a1\", \"p_p3\".\"a2\" FROM \"d1_p\" \"p_p1\", \"q\" \"q_p2\", \"d1_p\" \"p_p3\" WHERE (\"p_p1\".\"a2\"=\"q_p2\".\"a1\") AND (\"q_p2\".\"a2\"=\"p_p3\".\"a1\") EXCEPT (SELECT * FROM \"d1_p\") EXCEPT (SELECT * FROM \"p\") EXCEPT (SELECT * FROM \"d_p\")) ");
        return e;
    });
}

// NOT EXISTS binds to one select: on MYSQL every variant carries the
// negated literals and the filter of present rows.
TEST_F(Rules, MySQLVariantsEachCarryTheirFilter) {
    Isolated([&]() -> std::string {
        fresh("MYSQL");
        std::string e = readProgram("p(X, Z) :- p(X, Y), p(Y, Z), not b(X).");
        StmSQL s = translate(0, true);
        // One text serves the three variants, because the aliases p_p1 and p_p2 do not change with
        // the table behind them. The negated literal is numbered on its own, as b_n1.
        const std::string tail =
            " WHERE (`p_p1`.`a2`=`p_p2`.`a1`) AND NOT EXISTS (SELECT * FROM `b` `b_n1` WHERE (`b_n1`.`a1`=`p_p1`.`a1`))"
            " AND NOT EXISTS (SELECT * FROM `d1_p` WHERE (`a1` = `p_p1`.`a1`) AND (`a2` = `p_p2`.`a2`))"
            " AND NOT EXISTS (SELECT * FROM `p` WHERE (`a1` = `p_p1`.`a1`) AND (`a2` = `p_p2`.`a2`))"
            " AND NOT EXISTS (SELECT * FROM `d_p` WHERE (`a1` = `p_p1`.`a1`) AND (`a2` = `p_p2`.`a2`))";
        e += Differ(
            "stmt", s.stmt,
            "INSERT INTO `d_p` SELECT DISTINCT `p_p1`.`a1`, `p_p2`.`a2` FROM `d1_p` `p_p1`, `p` `p_p2`" +
                tail +
                " UNION SELECT DISTINCT `p_p1`.`a1`, `p_p2`.`a2` FROM `p` `p_p1`, `d1_p` `p_p2`" +
                tail +
                " UNION SELECT DISTINCT `p_p1`.`a1`, `p_p2`.`a2` FROM `d1_p` `p_p1`, `d1_p` `p_p2`" +
                tail + " ");
        return e;
    });
}

TEST_F(Rules, NegatedLiteralConditions) {
    Isolated([&]() -> std::string {
        std::string e = readProgram("p(X) :- q(X), not r(X, a), not s(5), not t.");
        StmSQL s = translate(0);
        // Each negated literal subtracts a select that repeats the positive FROM. Those for s and
        // t have no join with q: a single row '5' in s, or any row in t, subtracts all rows of q.
        // That is the meaning of a ground negated literal.
        e += Differ(
            "stmt", s.stmt,
            "INSERT INTO \"p\" (SELECT DISTINCT \"q_p1\".\"a1\" FROM \"q\" \"q_p1\" EXCEPT (SELECT DISTINCT \"q_p1\".\"a1\" FROM \"q\" \"q_p1\", \"r\" \"r_n1\" WHERE (\"r_n1\".\"a1\"=\"q_p1\".\"a1\") AND (\"r_n1\".\"a2\"='a')) EXCEPT (SELECT DISTINCT \"q_p1\".\"a1\" FROM \"q\" \"q_p1\", \"s\" \"s_n2\" WHERE (\"s_n2\".\"a1\"='5')) EXCEPT (SELECT DISTINCT \"q_p1\".\"a1\" FROM \"q\" \"q_p1\", \"t\" \"t_n3\") EXCEPT (SELECT * FROM \"p\")) ");
        // Starts over with the other dialect, so the program has to be read again. Here the same
        // literals become NOT EXISTS conditions within one select.
        fresh("MYSQL");
        e += readProgram("p(X) :- q(X), not r(X, a), not s(5), not t.");
        s = translate(0);
        e += Differ(
            "mysql", s.stmt,
            "INSERT INTO `p` SELECT DISTINCT `q_p1`.`a1` FROM `q` `q_p1` WHERE NOT EXISTS (SELECT * FROM `r` `r_n1` WHERE (`r_n1`.`a1`=`q_p1`.`a1`) AND (`r_n1`.`a2`='a')) AND NOT EXISTS (SELECT * FROM `s` `s_n2` WHERE (`s_n2`.`a1`='5')) AND NOT EXISTS (SELECT * FROM `t` `t_n3`) AND NOT EXISTS (SELECT * FROM `p` WHERE (`a1` = `q_p1`.`a1`)) ");
        return e;
    });
}

TEST_F(Rules, ArithmeticBuiltIns) {
    // Pairs of a program and its statement. The limits 0 and 7 around computed values come from
    // the bound passed to readProgram. Positive literals are numbered by body position with
    // built-ins counted, hence s_p4 after the sum. A comparison of equal constants such as a == a
    // is left out of WHERE, while a == b stays as a condition that no row meets.
    const std::pair<const char*, const char*> cases[] = {
        // The sum is not computed when it does not reach the head.
        {"p(X) :- q(X), r(Y), +(X, Y, Z), s(W), Z < 5.",
         "INSERT INTO \"p\" (SELECT DISTINCT \"q_p1\".\"a1\" FROM \"b_integer\" builtInAlias3_3, \"q\" \"q_p1\", \"r\" \"r_p2\", \"s\" \"s_p4\" WHERE (CAST(\"q_p1\".\"a1\" AS BIGINT) + CAST(\"r_p2\".\"a1\" AS BIGINT) = builtInAlias3_3.a1) AND (builtInAlias3_3.a1 < 5) EXCEPT (SELECT * FROM \"p\")) "},
        // A product is never computed: it ranges over the integer table.
        {"p(Z) :- q(X), r(Y), *(X, Y, Z).",
         "INSERT INTO \"p\" (SELECT DISTINCT builtInAlias3_3.a1 FROM \"b_integer\" builtInAlias3_3, \"q\" \"q_p1\", \"r\" \"r_p2\" WHERE (CAST(\"q_p1\".\"a1\" AS BIGINT) * CAST(\"r_p2\".\"a1\" AS BIGINT) = builtInAlias3_3.a1) EXCEPT (SELECT * FROM \"p\")) "},
        {"p(Z) :- q(X), r(Y), +(X, Y, Z).",
         "INSERT INTO \"p\" (SELECT DISTINCT (CAST(\"q_p1\".\"a1\" AS BIGINT) + CAST(\"r_p2\".\"a1\" AS BIGINT)) FROM \"q\" \"q_p1\", \"r\" \"r_p2\" WHERE ((CAST(\"q_p1\".\"a1\" AS BIGINT) + CAST(\"r_p2\".\"a1\" AS BIGINT)) >= 0 AND (CAST(\"q_p1\".\"a1\" AS BIGINT) + CAST(\"r_p2\".\"a1\" AS BIGINT)) <= 7) EXCEPT (SELECT * FROM \"p\")) "},
        // The negated literal compares with the successor's expression.
        {"p(Y) :- q(X), #succ(X, Y), not r(Y).",
         "INSERT INTO \"p\" (SELECT DISTINCT (CAST(\"q_p1\".\"a1\" AS BIGINT) + 1) FROM \"q\" \"q_p1\" WHERE ((CAST(\"q_p1\".\"a1\" AS BIGINT) + 1) >= 0 AND (CAST(\"q_p1\".\"a1\" AS BIGINT) + 1) <= 7) EXCEPT (SELECT DISTINCT (CAST(\"q_p1\".\"a1\" AS BIGINT) + 1) FROM \"q\" \"q_p1\", \"r\" \"r_n1\" WHERE ((CAST(\"q_p1\".\"a1\" AS BIGINT) + 1) >= 0 AND (CAST(\"q_p1\".\"a1\" AS BIGINT) + 1) <= 7) AND (\"r_n1\".\"a1\"=(CAST(\"q_p1\".\"a1\" AS BIGINT) + 1))) EXCEPT (SELECT * FROM \"p\")) "},
        // On a database of 32-bit integers arithmetic is 64-bit: a value
        // computed already is, a literal takes the other operand's type.
        {"p(Y, Z) :- q(X), Y = X + 1, Z = Y + 2.",
         "INSERT INTO \"p\" (SELECT DISTINCT (CAST(\"q_p1\".\"a1\" AS BIGINT) + 1), ((CAST(\"q_p1\".\"a1\" AS BIGINT) + 1) + 2) FROM \"q\" \"q_p1\" WHERE ((CAST(\"q_p1\".\"a1\" AS BIGINT) + 1) >= 0 AND (CAST(\"q_p1\".\"a1\" AS BIGINT) + 1) <= 7) AND (((CAST(\"q_p1\".\"a1\" AS BIGINT) + 1) + 2) >= 0 AND ((CAST(\"q_p1\".\"a1\" AS BIGINT) + 1) + 2) <= 7) EXCEPT (SELECT * FROM \"p\")) "},
        {"p(X) :- q(X), 5 = 2 * 3.",
         "INSERT INTO \"p\" (SELECT DISTINCT \"q_p1\".\"a1\" FROM \"q\" \"q_p1\" WHERE (CAST(2 AS BIGINT) * 3 = 5) EXCEPT (SELECT * FROM \"p\")) "},
        {"p(X) :- q(X), a == b.",
         "INSERT INTO \"p\" (SELECT DISTINCT \"q_p1\".\"a1\" FROM \"q\" \"q_p1\" WHERE ('a' = 'b') EXCEPT (SELECT * FROM \"p\")) "},
        {"p(X) :- q(X), a == a, X != \"x y\".",
         "INSERT INTO \"p\" (SELECT DISTINCT \"q_p1\".\"a1\" FROM \"q\" \"q_p1\" WHERE (\"q_p1\".\"a1\" <> 'x y') EXCEPT (SELECT * FROM \"p\")) "},
    };
    // Each pair runs in its own Isolated call, so the tables and mappings of one program cannot
    // change the types seen by the next.
    for (const auto& c : cases)
        Isolated([&]() -> std::string {
            fresh("POSTGRES");
            // Columns that hold integers only, where the rule computes.
            if (std::string(c.first).find("==") == std::string::npos)
                for (const char* t : {"q", "r", "s"})
                    db.tables[t] = {{"a1", "INTEGER"}};
            // The bound 7 is given at reading time. A reader error is returned at once, since
            // translate(0) would have no proper rule to work on.
            std::string e = readProgram(c.first, 7);
            if (!e.empty())
                return e;
            return Differ(c.first, translate(0).stmt, c.second);
        });
}

// A column of text may hold symbols beside integers: arithmetic reads it
// through the guarded cast, comparisons follow the order of terms (symbols
// below integers) and equality meets an integer as its text.
TEST_F(Rules, BuiltInsOverTextColumns) {
    // The guarded cast: text of 1 to 18 digits with an optional minus becomes a number, and other
    // text gives NULL, as the CASE has no ELSE. So '12' gives 12 and 'abc' gives NULL. Eighteen
    // digits always fit a BIGINT, so the cast cannot overflow.
    const std::string n =
        "CASE WHEN \"q_p1\".\"a1\" ~ '^-?[0-9]{1,18}$' THEN CAST(\"q_p1\".\"a1\" AS BIGINT) END";
    // How NULL is used: for X > 2 the test 2 < NULL is not true, which drops symbols as wanted.
    // For X < 2 symbols must pass, so IS NULL is asked explicitly. X != 2 compares texts, with 2
    // cast to VARCHAR, and a < 2 is decided without the database and written as 1 = 1.
    const std::pair<const char*, std::string> cases[] = {
        {"p(Y) :- q(X), #succ(X, Y).", "INSERT INTO \"p\" (SELECT DISTINCT CAST((" + n +
                                           " + 1) AS VARCHAR) FROM \"q\" \"q_p1\" WHERE ((" + n +
                                           " + 1) >= 0 AND (" + n +
                                           " + 1) <= 7) EXCEPT (SELECT * FROM \"p\")) "},
        {"p(X) :- q(X), X > 2.",
         "INSERT INTO \"p\" (SELECT DISTINCT \"q_p1\".\"a1\" FROM \"q\" \"q_p1\" WHERE (2 < " + n +
             ") EXCEPT (SELECT * FROM \"p\")) "},
        {"p(X) :- q(X), X < 2.",
         "INSERT INTO \"p\" (SELECT DISTINCT \"q_p1\".\"a1\" FROM \"q\" \"q_p1\" WHERE (((" + n +
             ") IS NULL) OR (" + n + " < 2)) EXCEPT (SELECT * FROM \"p\")) "},
        {"p(X) :- q(X), X != 2.",
         "INSERT INTO \"p\" (SELECT DISTINCT \"q_p1\".\"a1\" FROM \"q\" \"q_p1\" WHERE (\"q_p1\".\"a1\" <> CAST(2 AS "
         "VARCHAR)) EXCEPT (SELECT * FROM \"p\")) "},
        {"p(X) :- q(X), a < 2.",
         "INSERT INTO \"p\" (SELECT DISTINCT \"q_p1\".\"a1\" FROM \"q\" \"q_p1\" WHERE (1 = 1) EXCEPT (SELECT * FROM "
         "\"p\")) "},
    };
    for (const auto& c : cases)
        Isolated([&]() -> std::string {
            fresh("POSTGRES");
            SqlDialect forms = SqlDialect::named("POSTGRES");
            forms.adaptTo("PostgreSQL");
            gen->setDialect(forms);
            // Both columns are text: q makes the body use the guarded cast, and p makes the
            // successor be cast back to VARCHAR before it is stored.
            db.tables["q"] = {{"a1", "VARCHAR(255)"}};
            db.tables["p"] = {{"a1", "VARCHAR(255)"}};
            std::string e = readProgram(c.first, 7);
            if (!e.empty())
                return e;
            return Differ(c.first, translate(0).stmt, c.second);
        });
}

TEST_F(Rules, ExternalAndListFunctions) {
    Isolated([&]() -> std::string {
        std::list<std::string> functions{"f"};
        // The generator gets the address of the local list, so the list has to live until the last
        // translation of the case.
        gen->useExternalFunctions(&functions);
        // The key is the name used in the program, and the first field gives the name called in
        // SQL, without its mark: #f(X, R) becomes dbf(...). The last argument of the atom is the
        // result and lands in the head. For #l_packDummy the call is l_pack with '[]' as the
        // closing list.
        tableMap.functions["#f"] = Function{"#dbf", "#f", {}, {}};
        tableMap.functions["#l_packDummy"] = Function{"#l_packDummy", "#l_packDummy", {}, {}};
        std::string e = readProgram(
            "p(R) :- q(X), #f(X, R). s(L) :- q(X), #l_packDummy(X, L). u(R) :- q(X), #m_head(X, R).");
        e += Differ(
            "external", translate(0).stmt,
            "INSERT INTO \"p\" (SELECT DISTINCT dbf(\"q_p1\".\"a1\") FROM \"q\" \"q_p1\" EXCEPT (SELECT * FROM \"p\")) ");
        e += Differ(
            "list", translate(1).stmt,
            "INSERT INTO \"s\" (SELECT DISTINCT l_pack(\"q_p1\".\"a1\", '[]') FROM \"q\" \"q_p1\" EXCEPT (SELECT * FROM \"s\")) ");
        // Capturing starts here because only the third rule uses a function that was not
        // registered. The translation reports it and returns, so its statement is ignored and just
        // the message is checked.
        testing::internal::CaptureStderr();
        translate(2);
        e += Differ("unknown", testing::internal::GetCapturedStderr(),
                    "Error1: #m_head not exists\n");
        return e;
    });
}

TEST_F(Rules, Aggregates) {
    Isolated([&]() -> std::string {
        std::string e = readProgram(
            "c(N) :- N = #count{X : r(X)}.\n"
            "s :- 2 < #sum{X : r(X)} < 5.\n"
            "g(Y) :- q(Y), #max{X : w(X, Y)} > 1.\n");
        // The work tables are numbered in the order of translation: agr_t0 for c, agr_t1 for s,
        // agr_t2 for g. Changing the order of these calls changes the names expected below.
        StmSQL c = translate(0);
        // The aggregate is computed ahead of the rule: its work table is created and filled in the
        // pre statements, and the rule then reads it like a body predicate. DISTINCT counts each X
        // once.
        e += Differ(
            "count", Lines(c.pre),
            "CREATE TABLE \"agr_t0\" ( \"a1\" INTEGER ) \n"
            "INSERT INTO \"agr_t0\" (SELECT COALESCE(COUNT(*), 0) FROM (SELECT DISTINCT t.\"a1\" AS e1 FROM \"r\" t) x) \n"
            "CREATE TABLE \"c\" ( \"a1\" INTEGER ) \n");
        e += Differ(
            "assignment: no guard", c.stmt,
            "INSERT INTO \"c\" (SELECT DISTINCT \"agr_t0_p1\".\"a1\" FROM \"agr_t0\" \"agr_t0_p1\" EXCEPT (SELECT * FROM \"c\")) ");
        StmSQL s = translate(1);
        // A text column is summed as numbers; an empty set sums to 0.
        e += Differ(
            "sum", s.pre.at(1),
            "INSERT INTO \"agr_t1\" (SELECT COALESCE(SUM(x.e1), 0) FROM (SELECT DISTINCT CASE WHEN t.\"a1\" ~ '^-?[0-9]{1,18}$' THEN CAST(t.\"a1\" AS BIGINT) END AS e1 FROM \"r\" t) x) ");
        // Strict guards are turned into inclusive ones over integers: 2 < v becomes 3 <= v, and v
        // < 5 becomes v <= 4, so the sums 3 and 4 pass. A head without arguments stores the single
        // value 'true'.
        e += Differ(
            "guards", s.stmt,
            "INSERT INTO \"s\" (SELECT DISTINCT 'true' FROM \"tmp_const\" WHERE ( SELECT COUNT (*) FROM ( SELECT DISTINCT \"agr_t1_p1\".\"a1\" AS a0 FROM \"agr_t1\" \"agr_t1_p1\" WHERE (3 <= \"agr_t1_p1\".\"a1\") AND (\"agr_t1_p1\".\"a1\" <= 4)) dummy ) > 0 EXCEPT (SELECT * FROM \"s\")) ");
        // g's aggregate reads the auxiliary table made by its first rule.
        size_t aux = TestProgram().rules.size() - 2;
        // The auxiliary rule stands just before the rule for g, the last one. It is translated
        // first so that aux_t0 is known when the aggregate of g reads it.
        translate(aux);
        StmSQL g = translate(aux + 1);
        // Work tables hold the aggregate's value in a1 and the group in the columns after it. Here
        // a2 is Y, which the rule for g later joins with q.
        e += Differ(
            "grouped", g.pre.at(1),
            "INSERT INTO \"agr_t2\" (SELECT MAX(x.e1), x.g1 FROM (SELECT DISTINCT CASE WHEN t.\"a1\" ~ '^-?[0-9]{1,18}$' THEN CAST(t.\"a1\" AS BIGINT) END AS e1, t.\"a2\" AS g1 FROM \"aux_t0\" t) x GROUP BY x.g1) ");
        // The groups q binds without an element get the empty value.
        e += Differ(
            "empty groups", g.pre.at(2),
            "INSERT INTO \"agr_t2\" (SELECT DISTINCT -2147483648, t0.\"a1\" FROM \"q\" t0 WHERE NOT EXISTS (SELECT 1 FROM \"agr_t2\" y WHERE y.\"a2\" = t0.\"a1\")) ");
        // The guard > 1 becomes 2 <= a1. A group without elements carries -2147483648 and fails
        // it, so a Y for which w has no rows does not reach g.
        e += Differ(
            "grouped statement", g.stmt,
            "INSERT INTO \"g\" (SELECT DISTINCT \"q_p1\".\"a1\" FROM \"q\" \"q_p1\", \"agr_t2\" \"agr_t2_p2\" WHERE (\"q_p1\".\"a1\"=\"agr_t2_p2\".\"a2\") AND (2 <= \"agr_t2_p2\".\"a1\") EXCEPT (SELECT * FROM \"g\")) ");
        // The work tables' predicates are out of any program's reach.
        e += Differ(
            "key",
            tableMap.IDBTables.count("#agr_t2") ? tableMap.IDBTables.at("#agr_t2").name : "?",
            "agr_t2");
        return e;
    });
}

TEST_F(Rules, MissingIntegerBoundIsReported) {
    Isolated([&]() -> std::string {
        std::string e = readProgram("p(X) :- q(X), #int(X). r(X) :- #int(X).", 5);
        // The bound is taken away only after reading, so the program itself is read with a valid
        // bound of 5 and the error arises in the generator alone.
        gen->setIntegerBound(-1);
        testing::internal::CaptureStderr();
        // The declarations are evaluated from left to right. Both rules use #int without a bound,
        // yet the message is expected once and the error count is 1.
        StmSQL a = translate(0), b = translate(1);
        e += Differ("message", testing::internal::GetCapturedStderr(),
                    "Arithmetic built-ins used but no upper integer bound (option -N) given\n");
        e += Differ("errors", std::to_string(gen->errorCount()), "1");
        // The integer table is still created, but no INSERT follows. The statement for r thus has
        // a table to read and finds no rows in it.
        e += Differ(
            "no rows", Lines(b.pre),
            "CREATE TABLE \"r\" ( \"a1\" INTEGER ) \nCREATE TABLE \"b_integer\" ( a1 INTEGER ) \n");
        return e;
    });
}

// A rule that already uses the variable number FreshVariable would clash with the variables the
// generator makes itself. Such a variable is put by hand into both head and body, and
// createStatement has to stop instead of mixing them up.
TEST_F(Rules, FreshVariableRangeFailsLoudly) {
    // The block runs in a child process that must end with code 99 and print "internal error". The
    // exit with 5 is reached only if createStatement returns, and then the test fails by its exit
    // code.
    EXPECT_EXIT(
        {
            readProgram("p(X) :- q(X).");
            SqlStatementGenerator::Rule r = TestProgram().rules[0];
            (*r.head)[0] = ATOM::fromIndex(
                (*r.head)[0].pred,
                std::vector<TERM>{TERM::variable(SqlStatementGenerator::FreshVariable)});
            (*r.body)[0] = TLITERAL<ATOM>(ATOM::fromIndex(
                (*r.body)[0].atom.pred,
                std::vector<TERM>{TERM::variable(SqlStatementGenerator::FreshVariable)}));
            gen->createStatement(r, false);
            std::exit(5);
        },
        ::testing::ExitedWithCode(99), "internal error");
}

}  // namespace
