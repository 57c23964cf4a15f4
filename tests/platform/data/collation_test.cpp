// The texts of the SQL tables' keys compare as the organisation's SQL Server compares them
// (case ignored, accents kept), on every driver, and in a database made by an earlier build
// whose indexes compared them byte by byte.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <string>
#include <vector>

#include "platform/core/codepage.h"
#include "platform/core/text.h"
#include "platform/data/sqlite_functions.h"
#include "tests/platform/data/data_fixture.h"

namespace data {
namespace {

using testing::Backend;
using testing::openOrCreate;

// PLACE: a code, a name under a key that allows repeats, a tag under a unique key.
constexpr int Code = 1, Name = 2, Tag = 3;
constexpr int PK = 0, IX_Name = 1, UX_Tag = 2;

TableDecl placeTable() {
    TableDecl d;
    d.label = "PLACE";
    d.driver = DriverKind::Sql;
    d.externalName = "dbo.PLACE";
    d.owner = OwnerRole::Personnel;
    d.database = "Personal";
    d.createWhenMissing = true;
    RecordLayout l("PLA");
    l.addShort("PLA_Code", "PLA_Code");
    l.addString("PLA_Name", 20, "PLA_Name");
    l.addString("PLA_Tag", 10, "PLA_Tag");
    d.layout = std::move(l);
    d.addKey({"PK_PLACE", {Code}, kPrimary, {}, {}});
    d.addKey({"IX_Name", {Name}, kDuplicates, {}, {}});
    d.addKey({"UX_Tag", {Tag}, kUnique, {}, {}});
    return d;
}

// The names along IX_Name from the first row not below `from` ("" from the start).
std::vector<std::string> namesFrom(Table& t, const std::string& from, bool forward = true) {
    t.record().clear();
    t.record().setText(Name, core::utf8ToCp1252(from));
    if (from.empty()) {
        if (forward) t.set(IX_Name, true);
        else t.setEnd(IX_Name);
    } else {
        t.set(IX_Name);
    }
    std::vector<std::string> out;
    while ((forward ? t.next() : t.previous()) == 0) out.push_back(core::cp1252ToUtf8(core::clip(t.record().text(Name))));
    return out;
}

void addPlace(Table& t, int code, const std::string& name, const std::string& tag) {
    t.record().clear();
    t.record().setInteger(Code, code);
    t.record().setText(Name, core::utf8ToCp1252(name));
    t.record().setText(Tag, tag);
    ASSERT_EQ(t.add(), 0) << name << ": " << core::threadErrors().fileText;
}

class Collation : public testing::DataFixture, public ::testing::WithParamInterface<Backend> {
protected:
    void SetUp() override {
        DataFixture::SetUp();
        useBackend(GetParam());
    }
};

// Order and locator agree without regard to case; accents are kept apart (a Windows-1252
// accented capital sorts after the plain letters, as the list's header order sorts it).
TEST_P(Collation, KeyOrderAndLocatorIgnoreCase) {
    const TableDecl places = placeTable();
    Table t(places);
    ASSERT_EQ(openOrCreate(t), 0) << core::threadErrors().fileText;
    addPlace(t, 1, "Gama", "g");
    addPlace(t, 2, "beta", "b1");
    addPlace(t, 3, "Alfa", "a");
    addPlace(t, 4, "Beta", "b2");
    addPlace(t, 5, "Ábaco", "x");
    addPlace(t, 6, "Ñandú", "n");
    EXPECT_EQ(namesFrom(t, ""), (std::vector<std::string>{"Alfa", "beta", "Beta", "Gama", "Ábaco", "Ñandú"}))
        << "equal names in the order they were added";
    struct Case {
        std::string typed;
        std::string first;
    };
    for (const Case& c : std::vector<Case>{{"b", "beta"}, {"B", "beta"}, {"BETA", "beta"}, {"g", "Gama"}, {"gz", "Ábaco"},
                                           {"a", "Alfa"}, {"á", "Ábaco"}, {"ñ", "Ñandú"}}) {
        const std::vector<std::string> got = namesFrom(t, c.typed);
        ASSERT_FALSE(got.empty()) << c.typed;
        EXPECT_EQ(got.front(), c.first) << "typed " << c.typed;
    }
    // A unique text key refuses the same text in another case.
    t.record().clear();
    t.record().setInteger(Code, 7);
    t.record().setText(Name, "Otra");
    t.record().setText(Tag, "B1");
    EXPECT_EQ(t.add(), core::errc::kDuplicateKey);
}

INSTANTIATE_TEST_SUITE_P(Drivers, Collation, ::testing::Values(Backend::Sqlite, Backend::Odbc), testing::backendName);

int sign(int v) { return (v > 0) - (v < 0); }

// The collation SQLite calls for every key comparison orders two UTF-8 texts as their
// Windows-1252 forms compare without regard to case, the shorter blank-padded: whatever
// beginning they share, and also where a byte breaks the UTF-8 after it.
TEST(NoCaseCollation, ComparesAsTheWindowsTextsCompare) {
    const std::vector<std::string> texts = {"",
                                            " ",
                                            "05/03/2011",
                                            "05/03/2011  ",
                                            "05/03/2012",
                                            "05/03/201",
                                            "04/12/2010",
                                            "abc",
                                            "ABC",
                                            "abd",
                                            "ABc ",
                                            "ab",
                                            "ab\t",
                                            "ab\x7F",
                                            "ab?",
                                            "ab\xC3",
                                            "ab\xC3" "A",
                                            "\xC3\x81" "bc",
                                            "\xC3\xA1" "bc",
                                            "ab\xC3\x81",
                                            "ab\xC3\xA1",
                                            "ab\xC3\x82",
                                            "ab\xE2\x82\xAC",
                                            "Ab\xC3\x81",
                                            "aB\xC3\xA1",
                                            "ab  \xC3\x81",
                                            "a{",
                                            "A[",
                                            "_x",
                                            "ax",
                                            "AB\xE2\x82\xAC "};
    for (const std::string& a : texts) {
        for (const std::string& b : texts) {
            const int expected = sign(core::compareText(core::utf8ToCp1252(a), core::utf8ToCp1252(b), true));
            EXPECT_EQ(sign(sqlitefn::compareNoCase(a, b)), expected) << "'" << a << "' against '" << b << "'";
        }
    }
}

class EarlierBuild : public testing::DataFixture {
protected:
    // PLACE as an earlier build made it: texts compared byte by byte in the columns and in
    // every index, the unique tag among them.
    void makeEarlierDatabase(const std::vector<std::string>& inserts) {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open((dir_ / "db" / "personal.sqlite").c_str(), &db), SQLITE_OK);
        std::string sql =
            "PRAGMA journal_mode=WAL;"
            "CREATE TABLE \"PLACE\" (\"PLA_Code\" INTEGER, \"PLA_Name\" TEXT, \"PLA_Tag\" TEXT);"
            "CREATE UNIQUE INDEX \"PLACE_PK_PLACE\" ON \"PLACE\" (\"PLA_Code\");"
            "CREATE INDEX \"PLACE_IX_Name\" ON \"PLACE\" (\"PLA_Name\");"
            "CREATE UNIQUE INDEX \"PLACE_UX_Tag\" ON \"PLACE\" (\"PLA_Tag\");";
        for (const std::string& i : inserts) sql += i + ";";
        char* msg = nullptr;
        const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &msg);
        const std::string text = msg ? msg : "";
        sqlite3_free(msg);
        sqlite3_close(db);
        ASSERT_EQ(rc, SQLITE_OK) << text;
    }

    std::string indexSql(const std::string& name) {
        sqlite3* db = nullptr;
        EXPECT_EQ(sqlite3_open((dir_ / "db" / "personal.sqlite").c_str(), &db), SQLITE_OK);
        sqlite3_stmt* s = nullptr;
        std::string out;
        if (sqlite3_prepare_v2(db, "SELECT sql FROM sqlite_master WHERE name = ?", -1, &s, nullptr) == SQLITE_OK) {
            sqlite3_bind_text(s, 1, name.c_str(), -1, SQLITE_TRANSIENT);
            if (sqlite3_step(s) == SQLITE_ROW) out = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
        }
        sqlite3_finalize(s);
        sqlite3_close(db);
        return out;
    }
};

// The program brings the indexes of an earlier build's database up to date when it opens the
// table to write, once, and every row stays.
TEST_F(EarlierBuild, IndexesAreBroughtUpToDateWithoutLosingARow) {
    makeEarlierDatabase({"INSERT INTO PLACE VALUES (1, 'Gama', 'g')", "INSERT INTO PLACE VALUES (2, 'beta', 'b1')",
                         "INSERT INTO PLACE VALUES (3, 'Alfa', 'a')", "INSERT INTO PLACE VALUES (4, 'Beta', 'b2')"});
    EXPECT_EQ(indexSql("PLACE_IX_Name").find("TARVO_NOCASE"), std::string::npos);
    const TableDecl places = placeTable();
    {
        Table t(places);
        ASSERT_EQ(t.open(), 0) << core::threadErrors().fileText;
        EXPECT_EQ(t.records(), 4);
        EXPECT_EQ(namesFrom(t, ""), (std::vector<std::string>{"Alfa", "beta", "Beta", "Gama"}));
        EXPECT_EQ(namesFrom(t, "b").front(), "beta");
        EXPECT_EQ(namesFrom(t, "", false), (std::vector<std::string>{"Gama", "Beta", "beta", "Alfa"}));
    }
    EXPECT_NE(indexSql("PLACE_IX_Name").find("COLLATE TARVO_NOCASE"), std::string::npos) << indexSql("PLACE_IX_Name");
    EXPECT_NE(indexSql("PLACE_UX_Tag").find("COLLATE TARVO_NOCASE"), std::string::npos) << indexSql("PLACE_UX_Tag");
    // The unique tag now refuses the same text in another case, from any connection.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((dir_ / "db" / "personal.sqlite").c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlitefn::registerAll(db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, "INSERT INTO PLACE VALUES (5, 'Delta', 'B1')", nullptr, nullptr, nullptr), SQLITE_CONSTRAINT);
    sqlite3_close(db);
}

// Rows an earlier build let in that the new comparison would refuse (two tags equal but for
// case under a unique key) keep their old index: nothing is lost, and the order of the other
// keys still ignores case.
TEST_F(EarlierBuild, AUniqueIndexTheStoredRowsWouldBreakIsKept) {
    makeEarlierDatabase({"INSERT INTO PLACE VALUES (1, 'Gama', 'x')", "INSERT INTO PLACE VALUES (2, 'beta', 'X')",
                         "INSERT INTO PLACE VALUES (3, 'Alfa', 'a')"});
    const TableDecl places = placeTable();
    Table t(places);
    ASSERT_EQ(t.open(), 0) << core::threadErrors().fileText;
    EXPECT_EQ(t.records(), 3);
    EXPECT_EQ(namesFrom(t, ""), (std::vector<std::string>{"Alfa", "beta", "Gama"}));
    EXPECT_EQ(indexSql("PLACE_UX_Tag").find("TARVO_NOCASE"), std::string::npos) << "kept as it was";
    EXPECT_NE(indexSql("PLACE_IX_Name").find("COLLATE TARVO_NOCASE"), std::string::npos);
}

}  // namespace
}  // namespace data
