// What the program would send to the organisation's SQL Server, read by a T-SQL parser: every
// statement the ODBC driver builds for each SQL table of the dictionary, and the pass-through
// statements of the daily sheet, the last clock read, the hours-returned report, the ledger's
// total and its transfer. No server is reachable here; a syntax slip in any of them fails.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "attendance/dictionary/tables.h"
#include "attendance/hoursreturned/horasdev_report.h"
#include "attendance/hoursreturned/ledger.h"
#include "attendance/punches/ultima_lectura.h"
#include "attendance/sheets/parte_diario.h"
#include "platform/core/codepage.h"
#include "platform/core/datetime.h"
#include "platform/data/drivers.h"
#include "platform/data/sql_dialect.h"
#include "tests/support/office_readers.h"
#include "tests/support/temp_folder.h"

namespace {

// The parser's complaints, one line per statement that does not parse; "" when all do.
std::string parseErrors(const std::vector<std::string>& statements, int& status) {
    testsupport::TempFolder folder("tsql");
    const std::filesystem::path file = folder.path() / "statements.sql";
    {
        std::ofstream out(file);
        for (std::string s : statements) {
            for (char& c : s)
                if (c == '\n' || c == '\r') c = ' ';
            out << s << '\n';
        }
    }
    return testsupport::runCommand("/usr/bin/python3 " + testsupport::quoted(std::filesystem::path(TARVO_TEST_SUPPORT_DIR) /
                                                                          "parse_tsql.py") +
                                       " " + testsupport::quoted(file) + " 2>&1",
                                   &status);
}

TEST(ServerStatements, EveryStatementForTheServerParsesAsTSql) {
    std::vector<std::string> all;
    int tables = 0;
    for (const data::TableDecl* decl : attendance::tableDecls()) {
        if (decl->driver != data::DriverKind::Sql) continue;
        const std::vector<std::string> forms = data::sqlServerStatements(*decl);
        EXPECT_FALSE(forms.empty()) << decl->label;
        all.insert(all.end(), forms.begin(), forms.end());
        ++tables;
    }
    EXPECT_EQ(tables, 11);

    // The pass-through statements, as the SQL Server driver sends them, with values that need
    // every digit they have (a place of five digits, a clock of three).
    const core::Date date = core::makeDate(3, 5, 2011);
    const std::vector<std::string> passThrough = {
        attendance::parteStatement(date, 12345, 150),
        attendance::lastReadStatement(150, 0),
        attendance::lastReadStatement(0, 12345),
        attendance::horasDevStatement(12, 1234, date - 30, date),
        attendance::transferKeysStatement("1234"),
        attendance::ledgerTotalStatement("2015"),
    };
    for (const std::string& s : passThrough) all.push_back(core::cp1252ToUtf8(data::translateForSqlServer(s)));

    int status = 0;
    const std::string errors = parseErrors(all, status);
    EXPECT_EQ(status, 0) << errors;
    EXPECT_EQ(errors, "");
}

// The check itself refuses what the server would: a statement cut short, a filtered index
// whose condition has an OR or compares two columns, an escape that is no procedure call.
TEST(ServerStatements, TheParserRefusesWhatTheServerWould) {
    const std::vector<std::string> bad = {
        "SELECT TOP 1 [a] FROM [dbo].[T] WHERE [a] = ? AND",
        "SELECT TOP 32 [a] FROM [dbo].[T] ORDER BY [a] DESC,",
        "CREATE UNIQUE INDEX [IX_present] ON [dbo].[T] ([a], [b]) WHERE [a] <> 0 OR [b] <> 0",
        "CREATE UNIQUE INDEX [IX_present] ON [dbo].[T] ([a], [b]) WHERE [a] <> [b]",
        "{fn NOW()}",
    };
    for (const std::string& s : bad) {
        int status = 0;
        const std::string errors = parseErrors({s}, status);
        EXPECT_NE(status, 0) << s;
        EXPECT_NE(errors.find("line 1:"), std::string::npos) << s << "\n" << errors;
    }
    int status = 0;
    const std::string ok = parseErrors({"CREATE UNIQUE INDEX [IX_present2] ON [dbo].[T] ([a], [b]) WHERE [a] IN (0) AND [b] <> 0",
                                        "{CALL PERSONAL..HORASDEV(0012,1234,00001,00030)}"},
                                       status);
    EXPECT_EQ(status, 0) << ok;
}

}  // namespace
