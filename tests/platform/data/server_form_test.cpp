// The statements the ODBC driver builds for SQL Server, where a SQLite engine can run them:
// the unique keys that skip blank values, and the datetime values that identify rows.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <string>
#include <vector>

#include "platform/data/drivers.h"
#include "platform/data/sql_value.h"
#include "platform/data/sqlite_functions.h"
#include "tests/platform/data/data_fixture.h"

namespace data {
namespace {

using testing::openOrCreate;

// Rows of CARD (person, clock, code) in order, each refused or not by the unique key over
// clock and code that skips rows whose clock and code are both blank.
struct CardCase {
    int person, clock, code;
    bool refused;
};
const std::vector<CardCase> kCardCases = {
    {1, 5, 17, false},
    {2, 0, 0, false},   // not in the key
    {3, 0, 0, false},   // not in the key either: blanks repeat
    {4, 5, 17, true},   // another person, the same card on the same clock
    {5, 0, 17, false},  // clock blank, card not: in the key
    {6, 0, 17, true},
    {7, 5, 0, false},   // card blank, clock not: in the key
    {8, 5, 0, true},
    {9, 6, 17, false},
};

void expectCardCases(sqlite3* db, const std::string& table) {
    for (const CardCase& c : kCardCases) {
        const std::string sql = "INSERT INTO " + table + " VALUES (" + std::to_string(c.person) + ", " +
                                std::to_string(c.clock) + ", " + std::to_string(c.code) + ", 'x')";
        const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
        EXPECT_EQ(rc, c.refused ? SQLITE_CONSTRAINT : SQLITE_OK) << sql << ": " << sqlite3_errmsg(db);
    }
}

class ServerForm : public testing::DataFixture {};

// The SQLite form: the table as the SQLite driver creates it.
TEST_F(ServerForm, UniqueKeySkippingBlanksRefusesDuplicatesInTheSqliteForm) {
    const TableDecl cards = testing::cardTable();
    {
        Table c(cards);
        ASSERT_EQ(openOrCreate(c), 0);
    }
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((dir_ / "db" / "personal.sqlite").c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlitefn::registerAll(db), SQLITE_OK);
    expectCardCases(db, "CARD");
    sqlite3_close(db);
}

// The server form: the statements the driver sends to SQL Server to create the table, run
// where the owner "dbo" is no schema of SQLite's. A filtered index of SQL Server and a partial
// index of SQLite keep the same rows.
TEST_F(ServerForm, UniqueKeySkippingBlanksRefusesDuplicatesInTheServerForm) {
    const std::vector<std::string> statements = sqlServerStatements(testing::cardTable());
    ASSERT_FALSE(statements.empty());
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
    ASSERT_EQ(sqlitefn::registerAll(db), SQLITE_OK);
    int filtered = 0;
    for (std::string sql : statements) {
        if (sql.rfind("CREATE ", 0) != 0) continue;
        for (std::size_t at; (at = sql.find("[dbo].")) != std::string::npos;) sql.erase(at, 6);
        if (sql.find(" WHERE ") != std::string::npos) {
            ++filtered;
            EXPECT_EQ(sql.find(" OR "), std::string::npos) << "a filtered index takes AND only: " << sql;
        }
        ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sql << ": " << sqlite3_errmsg(db);
    }
    EXPECT_EQ(filtered, 2) << "one filtered index per component of the clock and card key";
    expectCardCases(db, "CARD");
    sqlite3_close(db);
}

// SQL Server reads "yyyy-mm-dd hh:mm:ss" by the session's date format; the driver sends every
// datetime it binds (the values of keys, of rows and of the columns that identify a row) in
// ISO 8601 with its 'T'.
TEST(ServerDateTime, IsSentInIso8601) {
    struct Case {
        core::Date date;
        core::Time time;
        std::string sent;
    };
    const Case cases[] = {
        {core::makeDate(3, 5, 2011), core::makeTime(8, 15), "2011-03-05T08:15:00.000"},
        {core::makeDate(12, 31, 1999), core::makeTime(23, 59, 59), "1999-12-31T23:59:59.000"},
        {0, core::makeTime(7, 0), "1900-01-01T07:00:00.000"},
    };
    for (const Case& c : cases) {
        const std::optional<std::string> text = dateTimeText(c.date, c.time);
        ASSERT_TRUE(text);
        EXPECT_EQ(serverDateTimeText(*text), c.sent);
        core::Date d = 0;
        core::Time t = 0;
        ASSERT_TRUE(parseDateTime(serverDateTimeText(*text), d, t));
        EXPECT_EQ(d, c.date);
        EXPECT_EQ(t, c.time);
    }
    // The rows of a table without a primary key are told apart by every column, its datetime
    // among them.
    bool identified = false;
    for (const std::string& sql : sqlServerStatements(testing::readLogTable()))
        if (sql.rfind("DELETE ", 0) == 0) identified = sql.find("[FECHAR] = ?") != std::string::npos;
    EXPECT_TRUE(identified);
}

// The text a datetime column is written as: the date, a blank and the time to the millisecond,
// each part zero-padded to its width; a time alone goes with the first day of 1900, a date
// alone with midnight, and the end of the day is hour 24.
TEST(ColumnDateTime, IsWrittenWithEachPartAtItsWidth) {
    struct Case {
        core::Date date;
        core::Time time;
        std::optional<std::string> text;
    };
    const Case cases[] = {
        {core::makeDate(1, 2, 2024), core::makeTime(7, 5), "2024-01-02 07:05:00.000"},
        {core::makeDate(11, 30, 1999), core::makeTime(13, 2, 3) + 45, "1999-11-30 13:02:03.450"},
        {core::makeDate(2, 9, 2031), 1, "2031-02-09 00:00:00.000"},
        {core::makeDate(2, 9, 2031), 0, "2031-02-09 00:00:00.000"},
        {core::makeDate(12, 31, 2099), 8640001, "2099-12-31 24:00:00.000"},
        {0, core::makeTime(23, 59, 59) + 99, "1900-01-01 23:59:59.990"},
        {0, 0, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(dateTimeText(c.date, c.time), c.text) << c.date << " " << c.time;
}

}  // namespace
}  // namespace data
