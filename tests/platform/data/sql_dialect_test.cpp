// The dialect layer between statements written for SQL Server and SQLite.
#include "platform/data/sql_dialect.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>
#include <vector>

namespace data {
namespace {

// Each case gives translateForSqlite a statement, a home database name and the lowercase database
// names it must report. A "db.." qualifier becomes "db.", the home database becomes "main" and is
// not reported, and ISNULL becomes IFNULL only as a whole word outside quotes.
TEST(SqlDialect, TranslatesForSqlite) {
    struct Case {
        const char* sql;
        // Compared without regard to case: "Personal" as home turns "PERSONAL..LGRELOJ" into
        // "main.LGRELOJ".
        const char* home;
        const char* expected;
        // Reported in order of first appearance, e.g. {"contable", "personal"} for Contable.dbo.T
        // followed by personal..U.
        std::vector<std::string> databases;
    };
    // Bare "dbo." and the "dbo" of "Contable.dbo.T" are dropped, but the bracketed "[dbo].[U]"
    // stays. A decimal like 1.5 and an alias like a.b are left alone.
    const std::vector<Case> cases = {
        {"select * from personal..SEDE_RELOJ_EMP", "", "select * from personal.SEDE_RELOJ_EMP", {"personal"}},
        {"SELECT ISNULL(EMP_NOMBRE,'') FROM PERSONAL..EMPLEADOS LEFT OUTER JOIN PERSONAL..HISRELOJ ON 1=1", "",
         "SELECT IFNULL(EMP_NOMBRE,'') FROM PERSONAL.EMPLEADOS LEFT OUTER JOIN PERSONAL.HISRELOJ ON 1=1",
         {"personal"}},
        {"select isnull (a, 0) from t", "", "select IFNULL (a, 0) from t", {}},
        {"SELECT 'personal..x', 'ISNULL(', 'it''s..' FROM t", "", "SELECT 'personal..x', 'ISNULL(', 'it''s..' FROM t",
         {}},
        {"SELECT MYISNULL(x), x.ISNULL_FLAG FROM t", "", "SELECT MYISNULL(x), x.ISNULL_FLAG FROM t", {}},
        {"select * from Contable.dbo.T join personal..U on 1=1", "",
         "select * from Contable.T join personal.U on 1=1", {"contable", "personal"}},
        {"select * from dbo.T, [dbo].[U]", "", "select * from T, [dbo].[U]", {}},
        {"select * from [Personal]..[SEDE RELOJ]", "", "select * from [Personal].[SEDE RELOJ]", {"personal"}},
        {"select * from \"Personal\"..\"T\"", "", "select * from \"Personal\".\"T\"", {"personal"}},
        {"SELECT MAX(FECHAR) FROM PERSONAL..LGRELOJ", "Personal", "SELECT MAX(FECHAR) FROM main.LGRELOJ", {}},
        {"SELECT * FROM PERSONAL..A, CONTABLE..B", "personal", "SELECT * FROM main.A, CONTABLE.B", {"contable"}},
        {"select a.b, 1.5 from t a", "", "select a.b, 1.5 from t a", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        std::vector<std::string> dbs;
        // The names are collected through the pointer argument, so dbs starts empty for every
        // case.
        EXPECT_EQ(translateForSqlite(c.sql, &dbs, c.home), c.expected);
        EXPECT_EQ(dbs, c.databases);
    }
}

// When a whole condition compares a parenthesised sum or product with a bare column by "=", a
// second comparison against "+column" is joined with AND and the pair is wrapped in parentheses.
// The unary plus strips the column's affinity in SQLite, and the first comparison keeps the
// original meaning.
TEST(SqlDialect, ComparisonsWithAComputedNumberAlsoComeWithoutAffinity) {
    struct Case {
        const char* sql;
        const char* expected;
    };
    // Not rewritten: a lone column in parentheses, a function or a multiplied sum on the left, a
    // right side that is computed, a literal, a call or a COLLATE, the operators >=, <> and ==,
    // text inside quotes, and a string inside the sum.
    const std::vector<Case> cases = {
        {"select * from s left join e on (e_a * 1000 + e_b) = s_n where s_x = 1",
         "select * from s left join e on ((e_a * 1000 + e_b) = s_n AND (e_a * 1000 + e_b) = +s_n) where s_x = 1"},
        {"SELECT * FROM S JOIN E ON S.N=(E.A*1000+E.B) AND E.C = 2",
         "SELECT * FROM S JOIN E ON (S.N=(E.A*1000+E.B) AND (E.A*1000+E.B) = +S.N) AND E.C = 2"},
        {"select 1 from t where ((a+b)=c)", "select 1 from t where (((a+b)=c AND (a+b) = +c))"},
        // Not a comparison of a column with a computed number, or not a whole condition.
        {"select 1 from t where (a) = c", "select 1 from t where (a) = c"},
        {"select 1 from t where abs(a-b) = c", "select 1 from t where abs(a-b) = c"},
        {"select 1 from t where x * (a+b) = c", "select 1 from t where x * (a+b) = c"},
        {"select 1 from t where (a+b) = c * 2", "select 1 from t where (a+b) = c * 2"},
        {"select 1 from t where (a+b) = f(c)", "select 1 from t where (a+b) = f(c)"},
        {"select 1 from t where (a+b) = c collate nocase", "select 1 from t where (a+b) = c collate nocase"},
        {"select 1 from t where (a+b) = 5 or (a+b) = NULL", "select 1 from t where (a+b) = 5 or (a+b) = NULL"},
        {"select 1 from t where (a+b) >= c and (a+b) <> c and (a+b) == c",
         "select 1 from t where (a+b) >= c and (a+b) <> c and (a+b) == c"},
        {"select '(a+b) = c' from t", "select '(a+b) = c' from t"},
        {"select 1 from t where ('a'+b) = c", "select 1 from t where ('a'+b) = c"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        // The one-argument form is used here, so no database names are collected and no home is
        // given.
        EXPECT_EQ(translateForSqlite(c.sql), c.expected);
    }
}

// The point of the second comparison: SQLite joins through an index on the expression, and
// the rows are the same as without it.
TEST(SqlDialect, AJoinOnAComputedNumberUsesTheExpressionIndex) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
    // e holds service 5 with numbers 1 to 2000, so its indexed expression runs from 5001 to 7000.
    // ANALYZE gives the planner statistics for choosing e_full.
    const char* schema =
        "CREATE TABLE s (s_place INTEGER, s_number INTEGER);"
        "CREATE INDEX s_place ON s (s_place);"
        "CREATE TABLE e (e_service INTEGER, e_number INTEGER, e_name TEXT);"
        "CREATE INDEX e_full ON e (e_service * 1000 + e_number);"
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) "
        "INSERT INTO e SELECT 5, i, 'name ' || i FROM n;"
        "INSERT INTO s VALUES (1, 5003), (1, 5005), (1, 1), (2, 5004), (1, 5006);"
        "ANALYZE;";
    ASSERT_EQ(sqlite3_exec(db, schema, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    const std::string statement =
        "select s_number, e_name from s left outer join e on (e_service * 1000 + e_number) = s_number "
        "where s_place = 1 order by s_number";
    // Runs a statement and returns its rows as text: columns joined by "|", each row ending in a
    // newline, and a null column written as NULL.
    auto run = [&](const std::string& sql) {
        std::string out;
        sqlite3_stmt* st = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        while (sqlite3_step(st) == SQLITE_ROW) {
            for (int c = 0; c < sqlite3_column_count(st); ++c) {
                const unsigned char* t = sqlite3_column_text(st, c);
                out += t ? reinterpret_cast<const char*>(t) : "NULL";
                out += c + 1 < sqlite3_column_count(st) ? "|" : "\n";
            }
        }
        sqlite3_finalize(st);
        return out;
    };
    const std::string translated = translateForSqlite(statement);
    // The added comparison must not change which rows match.
    EXPECT_EQ(run(translated), run(statement));
    // s_number 5003 matches service 5, number 3, hence "name 3". Row (1, 1) finds no e row and
    // gives NULL. (2, 5004) is dropped because its s_place is 2.
    EXPECT_EQ(run(translated), "1|NULL\n5003|name 3\n5005|name 5\n5006|name 6\n");
    const std::string plan = run("EXPLAIN QUERY PLAN " + translated);
    // The plan's detail column must name the expression index, so the join is looked up rather
    // than scanned.
    EXPECT_NE(plan.find("USING INDEX e_full"), std::string::npos) << plan;
    sqlite3_close(db);
}

// Both CALL and EXEC are accepted, with or without braces and surrounding blanks. "db..name" and
// "db.dbo.name" give the database, and a bare "dbo." gives none. Arguments split on commas outside
// quotes and parentheses, lose their quotes and have doubled quotes undone.
TEST(SqlDialect, RecognisesProcedureCalls) {
    struct Case {
        const char* sql;
        bool isCall;
        const char* database;
        const char* name;
        std::vector<std::string> arguments;
    };
    // "CALLX", a bare "CALL" and an unclosed argument list are not calls.
    const std::vector<Case> cases = {
        {"CALL PERSONAL..HORASDEV(0000,1234,00000,77000)", true, "PERSONAL", "HORASDEV",
         {"0000", "1234", "00000", "77000"}},
        {"  {call personal..horasdev('a,b', 'it''s', f(1,2))}  ", true, "personal", "horasdev", {"a,b", "it's", "f(1,2)"}},
        {"CALL db.dbo.P()", true, "db", "P", {}},
        {"EXEC dbo.Proc 1, 'x'", true, "", "Proc", {"1", "x"}},
        {"call P", true, "", "P", {}},
        {"SELECT 1", false, "", "", {}},
        {"CALLX foo()", false, "", "", {}},
        {"CALL", false, "", "", {}},
        {"CALL P(1", false, "", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        const auto call = parseProcedureCall(c.sql);
        ASSERT_EQ(call.has_value(), c.isCall);
        if (!call) continue;
        EXPECT_EQ(call->database, c.database);
        EXPECT_EQ(call->name, c.name);
        EXPECT_EQ(call->arguments, c.arguments);
    }
}

// A bare CALL is wrapped in ODBC escape braces. A call already in braces, EXEC and other
// statements go to the server unchanged, "..", ISNULL and all.
TEST(SqlDialect, SendsTheServerItsOwnStatements) {
    EXPECT_EQ(translateForSqlServer("CALL PERSONAL..HORASDEV(0000,1234,00000,77000)"),
              "{CALL PERSONAL..HORASDEV(0000,1234,00000,77000)}");
    EXPECT_EQ(translateForSqlServer("{CALL X(1)}"), "{CALL X(1)}");
    EXPECT_EQ(translateForSqlServer("SELECT ISNULL(a,'') FROM personal..T"), "SELECT ISNULL(a,'') FROM personal..T");
    EXPECT_EQ(translateForSqlServer("EXEC dbo.P 1"), "EXEC dbo.P 1");
}

// The name is registered in mixed case and found in upper and lower case. Unregistering by another
// casing removes it, so the registry no longer holds it once the test ends.
TEST(SqlDialect, ProceduresAreFoundWithoutRegardToCase) {
    registerProcedure("HorasDev", [](SqlSession&, const std::vector<std::string>&, std::vector<SqlRow>& rows,
                                     std::string&) {
        rows.push_back({std::string("1")});
        return 0;
    });
    EXPECT_TRUE(findProcedure("HORASDEV"));
    EXPECT_TRUE(findProcedure("horasdev"));
    EXPECT_FALSE(findProcedure("OTHER"));
    unregisterProcedure("HORASDEV");
    EXPECT_FALSE(findProcedure("HorasDev"));
}

}  // namespace
}  // namespace data
