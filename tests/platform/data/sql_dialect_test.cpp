// The dialect layer between statements written for SQL Server and SQLite.
#include "platform/data/sql_dialect.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace data {
namespace {

TEST(SqlDialect, TranslatesForSqlite) {
    struct Case {
        const char* sql;
        const char* home;
        const char* expected;
        std::vector<std::string> databases;
    };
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
        EXPECT_EQ(translateForSqlite(c.sql, &dbs, c.home), c.expected);
        EXPECT_EQ(dbs, c.databases);
    }
}

TEST(SqlDialect, RecognisesProcedureCalls) {
    struct Case {
        const char* sql;
        bool isCall;
        const char* database;
        const char* name;
        std::vector<std::string> arguments;
    };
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

TEST(SqlDialect, SendsTheServerItsOwnStatements) {
    EXPECT_EQ(translateForSqlServer("CALL PERSONAL..HORASDEV(0000,1234,00000,77000)"),
              "{CALL PERSONAL..HORASDEV(0000,1234,00000,77000)}");
    EXPECT_EQ(translateForSqlServer("{CALL X(1)}"), "{CALL X(1)}");
    EXPECT_EQ(translateForSqlServer("SELECT ISNULL(a,'') FROM personal..T"), "SELECT ISNULL(a,'') FROM personal..T");
    EXPECT_EQ(translateForSqlServer("EXEC dbo.P 1"), "EXEC dbo.P 1");
}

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
