// The table semantics of the SQL drivers, run twice: on the SQLite driver and through ODBC
// (the SQLite ODBC driver over the same database files).
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/codepage.h"
#include "platform/core/datetime.h"
#include "platform/core/errors.h"
#include "platform/core/text.h"
#include "platform/data/sql_dialect.h"
#include "platform/data/sql_value.h"
#include "tests/platform/data/data_fixture.h"

namespace data {
namespace {

namespace fs = std::filesystem;
using testing::Backend;
using testing::openOrCreate;
namespace crd = testing::crd;
namespace per = testing::per;
namespace rlg = testing::rlg;

// Fixture for the table tests that take a driver as their parameter. Each TEST_P below runs once
// per backend given to INSTANTIATE_TEST_SUITE_P at the end of the suite, so every expectation must
// hold on the SQLite driver and through ODBC alike.
class TableSuite : public testing::DataFixture, public ::testing::WithParamInterface<Backend> {
protected:
    // The base fixture is set up before the parameter's backend is chosen, so each test body
    // starts on the driver named by GetParam().
    void SetUp() override {
        DataFixture::SetUp();
        useBackend(GetParam());
    }

    // Clears the buffer first, so no field left by an earlier row or lookup reaches the new row;
    // fields not named here go in cleared. The ASSERT inside this void helper ends only the helper
    // on failure; the calling test goes on and fails on its own later checks.
    static void addCard(Table& t, int person, int clock, int code, std::string_view remark = {}) {
        Record& r = t.record();
        r.clear();
        r.setInteger(crd::Person, person);
        r.setInteger(crd::Clock, clock);
        r.setInteger(crd::Code, code);
        r.setText(crd::Remark, remark);
        ASSERT_EQ(t.add(), 0) << core::threadErrors().fileText;
    }

    // Collects the Person field of each row that next() or previous() reaches, stopping at the
    // first non-zero return or at `limit` rows. The cursor stays on the last row read, so a walk
    // in the other direction turns back from there. Example: after a SET at 50, a limit of 3 gives
    // {50, 51, 52}.
    static std::vector<int> walkPersons(Table& t, bool forward, int limit = 1000) {
        std::vector<int> out;
        while (static_cast<int>(out.size()) < limit && (forward ? t.next() : t.previous()) == 0)
            out.push_back(static_cast<int>(t.record().integer(crd::Person)));
        return out;
    }

    // The first column of each row of a pass-through statement.
    static std::vector<std::string> passFirst(Table& pass, std::string_view sql) {
        // The result of setSql is only EXPECTed, so a refused statement still falls through.
        // next() then fails at once and the list comes back empty, which the callers compare
        // against.
        std::vector<std::string> out;
        EXPECT_EQ(pass.setSql(sql), 0) << core::threadErrors().fileText;
        while (pass.next() == 0) out.push_back(pass.record().text(1));
        return out;
    }
};

// Checks that a table that does not exist yet can be created and opened, and that both declared
// tables land in one lowercase database file.
TEST_P(TableSuite, MissingTableIsCreatedWithItsKeysAndOwnerNamesShareADatabase) {
    const TableDecl cards = testing::cardTable();
    const TableDecl persons = testing::personTable();
    Table c(cards);
    // Before create(), open() fails with kFileNotFound and leaves the same code as the thread's
    // error; next() on the closed table reports kFileNotOpen instead.
    EXPECT_EQ(c.open(), core::errc::kFileNotFound);
    EXPECT_EQ(core::errorCode(), core::errc::kFileNotFound);
    EXPECT_FALSE(c.isOpen());
    EXPECT_EQ(c.next(), core::errc::kFileNotOpen);
    ASSERT_EQ(c.create(), 0) << core::threadErrors().fileText;
    ASSERT_EQ(c.open(), 0) << core::threadErrors().fileText;
    // A second open() on an open table is refused, not treated as a no-op.
    EXPECT_EQ(c.open(), core::errc::kFileAlreadyOpen);
    EXPECT_EQ(c.records(), 0);

    // "Personal" and "personal" are one database file.
    Table p(persons);
    ASSERT_EQ(openOrCreate(p), 0) << core::threadErrors().fileText;
    // Only the .sqlite files of the database folder are counted; exactly one is expected, named in
    // lower case, holding both the CARD and PERSON tables.
    std::vector<std::string> files;
    for (const auto& e : fs::directory_iterator(dir_ / "db"))
        if (e.path().extension() == ".sqlite") files.push_back(e.path().filename().string());
    EXPECT_EQ(files, std::vector<std::string>{"personal.sqlite"});

    // The keys are indexes of the database: a unique one refuses from any connection, an OPT
    // one only among the values that are in the key.
    sqlite3* db = nullptr;
    // A plain sqlite3 connection of its own, apart from the driver's, so the indexes are shown to
    // act on any writer of the file.
    ASSERT_EQ(sqlite3_open((dir_ / "db" / "personal.sqlite").c_str(), &db), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master WHERE type = 'index' AND tbl_name = 'CARD' ORDER BY name",
                                 -1, &st, nullptr),
              SQLITE_OK);
    std::vector<std::string> indexes;
    while (sqlite3_step(st) == SQLITE_ROW) indexes.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    // Index names are the table name, an underscore and the key name. The OPT key IX_Clock_Code
    // shows as two indexes, one with a "_present" suffix.
    EXPECT_EQ(indexes, (std::vector<std::string>{"CARD_IX_Clock_Code", "CARD_IX_Clock_Code_present", "CARD_IX_Person",
                                                 "CARD_PK_CARD"}));
    // Rows 2 and 3 both have clock 0 and code 0 and are accepted, since absent values are outside
    // the OPT key. Row 4 repeats clock 5 and code 17 under another person and is refused. The last
    // repeats row 1 whole and is refused as well.
    for (const char* sql : {"INSERT INTO CARD VALUES (1, 5, 17, 'a')", "INSERT INTO CARD VALUES (2, 0, 0, 'b')",
                            "INSERT INTO CARD VALUES (3, 0, 0, 'c')"})
        EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sql;
    EXPECT_EQ(sqlite3_exec(db, "INSERT INTO CARD VALUES (4, 5, 17, 'd')", nullptr, nullptr, nullptr), SQLITE_CONSTRAINT);
    EXPECT_EQ(sqlite3_exec(db, "INSERT INTO CARD VALUES (1, 5, 17, 'e')", nullptr, nullptr, nullptr), SQLITE_CONSTRAINT);
    sqlite3_close(db);
    // The table's own instance counts the three rows written by the other connection.
    EXPECT_EQ(c.records(), 3);
}

TEST_P(TableSuite, ReadsWritesAndFindsRowsAgainByPosition) {
    const TableDecl cards = testing::cardTable();
    Table t(cards);
    ASSERT_EQ(openOrCreate(t), 0);
    addCard(t, 1001, 5, 17, "primera");
    addCard(t, 1002, 5, 18, "segunda");
    // position() is an opaque text naming the current row; it is kept here to reach this row again
    // with reget().
    const std::string added = t.position();
    EXPECT_FALSE(added.empty());
    EXPECT_EQ(t.records(), 2);

    t.record().clear();
    t.record().setInteger(crd::Person, 1001);
    t.record().setInteger(crd::Clock, 5);
    t.record().setInteger(crd::Code, 17);
    // fetch() looks the row up by the PK fields already set in the buffer and loads the whole row,
    // remark included.
    ASSERT_EQ(t.fetch(crd::PK), 0);
    EXPECT_EQ(core::clip(t.record().text(crd::Remark)), "primera");
    const std::string first = t.position();

    t.record().setText(crd::Remark, "cambiada");
    ASSERT_EQ(t.put(), 0);
    t.record().clear();
    // reget() brings the row back from its remembered position into a cleared buffer, showing that
    // the put stored the changed remark.
    ASSERT_EQ(t.reget(first), 0);
    EXPECT_EQ(core::clip(t.record().text(crd::Remark)), "cambiada");
    EXPECT_EQ(t.record().integer(crd::Person), 1001);

    // Not found leaves the buffer as it was.
    t.record().setInteger(crd::Code, 99);
    // The failed lookup leaves the buffer alone: Code still holds 99, not the value of any stored
    // row.
    EXPECT_EQ(t.fetch(crd::PK), core::errc::kRecordNotFound);
    EXPECT_EQ(t.record().integer(crd::Code), 99);

    // After remove() the position no longer names a row, and since nothing is current, a second
    // remove() is kRecordNotAvailable rather than not-found.
    ASSERT_EQ(t.reget(added), 0);
    ASSERT_EQ(t.remove(), 0);
    EXPECT_EQ(t.records(), 1);
    EXPECT_EQ(t.reget(added), core::errc::kRecordNotFound);
    EXPECT_EQ(t.remove(), core::errc::kRecordNotAvailable) << "nothing is current after a delete";
}

TEST_P(TableSuite, DuplicatesNameTheKeyThatRefusedThem) {
    const TableDecl cards = testing::cardTable();
    Table t(cards);
    ASSERT_EQ(openOrCreate(t), 0);
    // The second row has clock 0 and code 0, the absent values the OPT key leaves out.
    addCard(t, 1001, 5, 17);
    addCard(t, 1001, 0, 0);

    struct Case {
        const char* what;
        int person, clock, code;
        int rc;
        const char* key;
    };
    // Each case gives its expected return and the key the refusal must name; an empty name means
    // the add goes through.
    for (const Case& c : std::vector<Case>{
             {"same primary key", 1001, 5, 17, core::errc::kDuplicateKey, "PK_CARD"},
             {"same clock and card, another person", 2002, 5, 17, core::errc::kDuplicateKey, "IX_Clock_Code"},
             {"an absent clock and card do not count (OPT)", 2002, 0, 0, 0, ""},
             {"same card on another clock", 3003, 6, 17, 0, ""},
         }) {
        SCOPED_TRACE(c.what);
        t.record().clear();
        t.record().setInteger(crd::Person, c.person);
        t.record().setInteger(crd::Clock, c.clock);
        t.record().setInteger(crd::Code, c.code);
        // The return value, the thread's error code and the recorded key name must agree. On
        // success the key name is empty, so an earlier refusal's name does not linger.
        EXPECT_EQ(t.add(), c.rc);
        EXPECT_EQ(core::errorCode(), c.rc);
        EXPECT_EQ(core::threadErrors().keyName, c.key);
        // A named key must be one the declaration can find, and an empty name none: `*c.key != 0`
        // is true only for a non-empty name.
        EXPECT_EQ(cards.findKey(core::threadErrors().keyName) >= 0, *c.key != 0);
    }
    // A rewrite onto another row's card is refused by that key too.
    t.record().setInteger(crd::Person, 3003);
    // Reads back person 3003 (clock 6, code 17), then moves it to clock 5, where person 1001
    // already holds clock 5 and code 17.
    t.record().setInteger(crd::Clock, 6);
    t.record().setInteger(crd::Code, 17);
    ASSERT_EQ(t.fetch(crd::PK), 0);
    t.record().setInteger(crd::Clock, 5);
    EXPECT_EQ(t.put(), core::errc::kDuplicateKey);
    EXPECT_EQ(core::threadErrors().keyName, "IX_Clock_Code");
    // Four rows: 1001/5/17, 1001/0/0, 2002/0/0 and 3003/6/17; the refused put added and removed
    // nothing.
    EXPECT_EQ(t.records(), 4);
}

// Checks that a no-case key folds Windows-1252 text: duplicates differ only in case, lookups
// ignore case, and walks follow the folded bytes.
TEST_P(TableSuite, NoCaseKeysFoldWindows1252) {
    const TableDecl persons = testing::personTable();
    Table t(persons);
    ASSERT_EQ(openOrCreate(t), 0);
    // The names are written as UTF-8 here and converted to Windows-1252 before they are stored, so
    // the key sees single-byte accented letters.
    const std::vector<std::string> names = {"Zapata", "Peña", "ábalos", "Ñandú", "Oviedo", "pérez"};
    for (std::size_t i = 0; i < names.size(); ++i) {
        t.record().clear();
        t.record().setInteger(per::Id, static_cast<std::int64_t>(i + 1));
        t.record().setText(per::Name, core::utf8ToCp1252(names[i]));
        ASSERT_EQ(t.add(), 0) << core::threadErrors().fileText;
    }
    t.record().clear();
    t.record().setInteger(per::Id, 99);
    t.record().setText(per::Name, core::utf8ToCp1252("PEÑA"));
    // "PEÑA" differs from the stored "Peña" only in case, so the no-case key refuses it and names
    // IX_Name.
    EXPECT_EQ(t.add(), core::errc::kDuplicateKey);
    EXPECT_EQ(core::threadErrors().keyName, "IX_Name");

    t.record().setText(per::Name, core::utf8ToCp1252("pEñA"));
    // The mixed-case lookup finds "Peña", the second name, so its Id is 2, and the stored text
    // comes back in its original case.
    ASSERT_EQ(t.fetch(per::IX_Name), 0);
    EXPECT_EQ(t.record().integer(per::Id), 2);
    EXPECT_EQ(core::clip(t.record().text(per::Name)), core::utf8ToCp1252("Peña"));

    // Folded to capitals, in Windows-1252 byte order: the accented capitals after 'Z'.
    ASSERT_EQ(t.set(per::IX_Name, true), 0);
    std::vector<std::string> order;
    while (t.next() == 0) order.push_back(core::cp1252ToUtf8(core::clip(t.record().text(per::Name))));
    EXPECT_EQ(order, (std::vector<std::string>{"Oviedo", "Peña", "pérez", "Zapata", "ábalos", "Ñandú"}));

    // SET at a value folds it too.
    t.record().setText(per::Name, "PE");
    // SET without the flag positions at the value in the buffer: the first row not below "PE" is
    // "Peña".
    ASSERT_EQ(t.set(per::IX_Name), 0);
    ASSERT_EQ(t.next(), 0);
    EXPECT_EQ(core::clip(t.record().text(per::Name)), core::utf8ToCp1252("Peña"));
}

// Checks that date and time fields are stored together as ISO text in one column and read back
// into separate fields.
TEST_P(TableSuite, DatetimeColumnsHoldIsoTextAndComeBack) {
    const TableDecl persons = testing::personTable();
    const TableDecl pass = testing::passTable();
    Table t(persons);
    Table p(pass);
    ASSERT_EQ(openOrCreate(t), 0);
    ASSERT_EQ(openOrCreate(p), 0);
    struct Case {
        core::Date date;
        core::Time time;
        const char* stored;  // "" for NULL
        core::Date dateBack;
        core::Time timeBack;
    };
    // makeDate takes month, day, year: this is 3 May 2024, stored as 2024-05-03.
    const core::Date d = core::makeDate(5, 3, 2024);
    // The fourth makeTime argument is hundredths: 15 s and 25 hundredths is stored as "15.250",
    // and 99 hundredths as ".990". A zero date with a time takes 1900-01-01 as its date. Zero in
    // both fields stores NULL, which the pass-through reads as empty text. A date before 1900
    // survives the round trip.
    const std::vector<Case> cases = {
        {d, core::makeTime(8, 30, 15, 25), "2024-05-03 08:30:15.250", d, core::makeTime(8, 30, 15, 25)},
        {d, 0, "2024-05-03 00:00:00.000", d, 0},
        {0, core::makeTime(7, 45), "1900-01-01 07:45:00.000", 0, core::makeTime(7, 45)},
        {0, 0, "", 0, 0},
        {core::makeDate(12, 31, 1899), core::makeTime(23, 59, 59, 99), "1899-12-31 23:59:59.990",
         core::makeDate(12, 31, 1899), core::makeTime(23, 59, 59, 99)},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.stored);
        t.record().clear();
        t.record().setInteger(per::Id, static_cast<std::int64_t>(i + 1));
        t.record().setText(per::Name, "n" + std::to_string(i));
        t.record().setInteger(per::BornDate, c.date);
        t.record().setInteger(per::BornTime, c.time);
        ASSERT_EQ(t.add(), 0) << core::threadErrors().fileText;
        // The pass-through statement reads the stored column directly, as text, through the
        // db..table form.
        EXPECT_EQ(passFirst(p, "SELECT PER_Born FROM personal..PERSON WHERE PER_Id = " + std::to_string(i + 1)),
                  std::vector<std::string>{c.stored});
        t.record().clear();
        t.record().setInteger(per::Id, static_cast<std::int64_t>(i + 1));
        // Only the Id is set before the lookup, so the date and time fields that come back are
        // those read from the stored text.
        ASSERT_EQ(t.fetch(per::PK), 0);
        EXPECT_EQ(t.record().integer(per::BornDate), c.dateBack);
        EXPECT_EQ(t.record().integer(per::BornTime), c.timeBack);
    }
    // The other columns come back as they went.
    t.record().clear();
    t.record().setInteger(per::Id, 40);
    t.record().setText(per::Name, "decimal");
    // The salary is given as text and must come back as exactly the same text.
    t.record().setText(per::Salary, "-1234.56");
    t.record().setText(per::Note, core::utf8ToCp1252("ñandú €"));
    t.record().setInteger(per::Hired, core::makeDate(2, 29, 2000));
    t.record().setInteger(per::Shift, core::makeTime(22, 15, 30));
    ASSERT_EQ(t.add(), 0);
    // The concatenation yields this only if Hired holds the date part alone and Shift the time
    // part alone, each in ISO form.
    EXPECT_EQ(passFirst(p, "SELECT PER_Hired || ' ' || PER_Shift FROM PERSONAL..PERSON WHERE PER_Id = 40"),
              std::vector<std::string>{"2000-02-29 22:15:30.000"});
    t.record().clear();
    t.record().setInteger(per::Id, 40);
    ASSERT_EQ(t.fetch(per::PK), 0);
    EXPECT_EQ(t.record().text(per::Salary), "-1234.56");
    EXPECT_EQ(t.record().text(per::Note), core::utf8ToCp1252("ñandú €"));
    EXPECT_EQ(t.record().integer(per::Hired), core::makeDate(2, 29, 2000));
    EXPECT_EQ(t.record().integer(per::Shift), core::makeTime(22, 15, 30));

    // The latest read of a clock, as the program later cuts it: characters 1-10 and 12-16.
    const TableDecl log = testing::readLogTable();
    Table l(log);
    ASSERT_EQ(openOrCreate(l), 0) << core::threadErrors().fileText;
    // Days 3, 9 and 5 are added in that order so the latest reading is not the last row added. Day
    // 9 gets time 10+9, so 19:05.
    for (int day : {3, 9, 5}) {
        l.record().clear();
        l.record().setInteger(rlg::Clock, 7);
        l.record().setInteger(rlg::WhenDate, core::makeDate(6, day, 2024));
        l.record().setInteger(rlg::WhenTime, core::makeTime(10 + day, 5));
        ASSERT_EQ(l.add(), 0);
    }
    // MAX over ISO text picks the latest moment, since the text order of that form is the time
    // order.
    const std::vector<std::string> latest = passFirst(p, "SELECT MAX(FECHAR) FROM CONTABLE..READLOG WHERE NRELOJ = 7");
    ASSERT_EQ(latest.size(), 1u);
    // core::sub takes a 1-based start and a length: (1, 10) is the date "2024-06-09" and (12, 5)
    // is "19:05".
    EXPECT_EQ(core::sub(latest[0], 1, 10), "2024-06-09");
    EXPECT_EQ(core::sub(latest[0], 12, 5), "19:05");
}

// Another program may store plain numbers in any column; each reads into its field as the
// record's own number would: a whole salary with its places, a number in a date-and-time
// column as no moment.
TEST_P(TableSuite, NumbersStoredByAnotherProgramReadIntoEveryKindOfField) {
    const TableDecl persons = testing::personTable();
    const TableDecl pass = testing::passTable();
    Table t(persons);
    Table p(pass);
    ASSERT_EQ(openOrCreate(t), 0);
    ASSERT_EQ(openOrCreate(p), 0);
    // An INSERT returns no rows. PER_Born gets the plain numbers 5 and 20240503, neither of which
    // is ISO text.
    EXPECT_EQ(passFirst(p, "INSERT INTO PERSONAL..PERSON (PER_Id, PER_Name, PER_Born, PER_Salary, PER_Note) "
                           "VALUES (7, 123, 5, 1234, 77), (8, -4, 20240503, -1234, 0)"),
              std::vector<std::string>{});
    std::vector<std::int64_t> ids;
    ASSERT_EQ(t.set(per::PK), 0);
    while (t.next() == 0) {
        const Record& r = t.record();
        SCOPED_TRACE(r.integer(per::Id));
        // A plain number in the date-and-time column reads as no moment: both fields are 0.
        EXPECT_EQ(r.integer(per::BornDate), 0);
        EXPECT_EQ(r.integer(per::BornTime), 0);
        ids.push_back(r.integer(per::Id));
        const std::string name(core::clip(r.text(per::Name))), salary = r.text(per::Salary), note = r.text(per::Note);
        if (ids.back() == 7) {
            EXPECT_EQ(name, "123");
            // A whole number in the salary column reads back with two decimal places, the sign
            // kept.
            EXPECT_EQ(salary, "1234.00");
            EXPECT_EQ(note, "77");
        } else {
            EXPECT_EQ(name, "-4");
            EXPECT_EQ(salary, "-1234.00");
            EXPECT_EQ(note, "0");
        }
    }
    // Exactly the two rows the pass-through inserted, in PK order.
    EXPECT_EQ(ids, (std::vector<std::int64_t>{7, 8}));
}

// Checks walks in both directions by key and in file order, and that a walk keeps its place across
// writes, lookups and a resume.
TEST_P(TableSuite, WalksByKeyPositionBothWays) {
    const TableDecl cards = testing::cardTable();
    Table t(cards);
    ASSERT_EQ(openOrCreate(t), 0);
    // More rows than a page, with equal key values spread over the table.
    ASSERT_EQ(t.begin(), 0);
    // Because 37 and 100 share no factor, (i*37)%100+1 gives each person from 1 to 100 once. Every
    // third row has clock 0 and code 0. For example, i=1 gives person 38 (clock 2, code 1), i=2
    // gives 75 and i=3 gives 12 (both absent). The transaction holds the hundred adds.
    for (int i = 1; i <= 100; ++i) addCard(t, (i * 37) % 100 + 1, i % 3 == 0 ? 0 : 1 + i % 7, i % 3 == 0 ? 0 : i);
    ASSERT_EQ(t.commit(), 0);
    std::vector<int> all(100);
    for (int i = 0; i < 100; ++i) all[i] = i + 1;
    // The same persons in descending order, which the walks towards the start must give.
    std::vector<int> back(all.rbegin(), all.rend());

    ASSERT_EQ(t.set(crd::IX_Person, true), 0);
    EXPECT_EQ(walkPersons(t, true), all);
    // Once a walk has passed the last row, next() keeps failing; it does not wrap around.
    EXPECT_EQ(t.next(), core::errc::kRecordNotAvailable);
    ASSERT_EQ(t.setEnd(crd::IX_Person), 0);
    // setEnd() positions past the last row, so next() finds nothing and previous() starts from the
    // last row.
    EXPECT_EQ(t.next(), core::errc::kRecordNotAvailable);
    EXPECT_EQ(walkPersons(t, false), back);
    ASSERT_EQ(t.set(crd::IX_Person, true), 0);
    EXPECT_EQ(walkPersons(t, false), back) << "PREVIOUS after SET from the start begins at the end";

    // SET at a value: NEXT from the first row not below it, PREVIOUS from the last not above.
    t.record().setInteger(crd::Person, 50);
    ASSERT_EQ(t.set(crd::IX_Person), 0);
    EXPECT_EQ(walkPersons(t, true, 3), (std::vector<int>{50, 51, 52}));
    // From 52, turning back gives 51 and then 50: previous() moves before the row last read, not
    // back to where the SET started.
    EXPECT_EQ(walkPersons(t, false, 2), (std::vector<int>{51, 50})) << "turning back gives the neighbours";
    t.record().setInteger(crd::Person, 50);
    ASSERT_EQ(t.set(crd::IX_Person), 0);
    // A fresh SET at 50 followed by previous() starts with the last row not above 50, which is 50
    // itself.
    EXPECT_EQ(walkPersons(t, false, 2), (std::vector<int>{50, 49}));

    // The walk goes on by key position across writes.
    t.record().setInteger(crd::Person, 10);
    ASSERT_EQ(t.set(crd::IX_Person), 0);
    EXPECT_EQ(walkPersons(t, true, 2), (std::vector<int>{10, 11}));
    // Deletes person 11, the current row. The add and the PK lookup that follow load other rows
    // into the buffer, but the walk still resumes after 11's key position, giving 12 (the old
    // row), 12 (the new one) and 13.
    ASSERT_EQ(t.remove(), 0);  // person 11
    addCard(t, 12, 9, 1000);   // another 12 ahead of the walk
    t.record().setInteger(crd::Person, 90);
    ASSERT_EQ(t.fetch(crd::IX_Person), 0) << "a lookup on the same instance";
    EXPECT_EQ(walkPersons(t, true, 3), (std::vector<int>{12, 12, 13}));

    // A resumed walk starts at the remembered row, in either direction.
    const std::string at13 = t.position();
    // resetTo() starts the walk again at the row named by the position, and that row is the first
    // one returned in either direction.
    ASSERT_EQ(t.resetTo(crd::IX_Person, at13), 0);
    EXPECT_EQ(walkPersons(t, true, 2), (std::vector<int>{13, 14}));
    ASSERT_EQ(t.resetTo(crd::IX_Person, at13), 0);
    EXPECT_EQ(walkPersons(t, false, 2), (std::vector<int>{13, 12}));

    // File order: the order rows were added in.
    ASSERT_EQ(t.set(-1, true), 0);
    std::vector<int> physical = walkPersons(t, true, 3);
    EXPECT_EQ(physical, (std::vector<int>{38, 75, 12}));
    ASSERT_EQ(t.setEnd(-1), 0);
    EXPECT_EQ(walkPersons(t, false, 1), std::vector<int>{12}) << "the row added last";

    // An OPT key leaves out the rows whose clock and card are both absent.
    ASSERT_EQ(t.set(crd::IX_Clock_Code, true), 0);
    int inKey = 0;
    while (t.next() == 0) {
        EXPECT_FALSE(t.record().integer(crd::Clock) == 0 && t.record().integer(crd::Code) == 0);
        ++inKey;
    }
    // The 33 rows with i divisible by 3 (3 through 99) are outside the key. Person 11 came from
    // i=30, one of them, so deleting it changes nothing in the key, and the added (12, 9) joins:
    // 67 + 1 = 68.
    EXPECT_EQ(inKey, 100 - 33 + 1) << "every third row has neither; person 11 was one, (12, 9) came";
    t.record().setInteger(crd::Clock, 0);
    t.record().setInteger(crd::Code, 0);
    // A lookup for clock 0 and code 0 on the OPT key fails, although 32 stored rows have those
    // values.
    EXPECT_EQ(t.fetch(crd::IX_Clock_Code), core::errc::kRecordNotFound);
}

TEST_P(TableSuite, TransactionsCommitOrLeaveNothing) {
    const TableDecl cards = testing::cardTable();
    Table t(cards);
    ASSERT_EQ(openOrCreate(t), 0);
    // commit() without begin() is refused with kFileSystemError.
    EXPECT_EQ(t.commit(), core::errc::kFileSystemError) << "no transaction to commit";
    ASSERT_EQ(t.begin(), 0);
    addCard(t, 1, 1, 1);
    addCard(t, 2, 1, 2);
    EXPECT_EQ(t.records(), 2);
    // The rollback takes away both adds, although records() counted them inside the transaction.
    ASSERT_EQ(t.rollback(), 0);
    EXPECT_EQ(t.records(), 0);
    ASSERT_EQ(t.begin(), 0);
    addCard(t, 1, 1, 1);
    ASSERT_EQ(t.commit(), 0);
    // Closing and reopening shows the committed row was stored, not just held by the instance.
    t.close();
    ASSERT_EQ(t.open(), 0);
    EXPECT_EQ(t.records(), 1);
}

// Two threads open the same table, step by step. A begins and adds a row without committing; B
// counts rows and reads a row; A commits; B counts again. Each thread's error code stays its own.
TEST_P(TableSuite, EachThreadHasItsOwnInstance) {
    const TableDecl cards = testing::cardTable();
    {
        Table t(cards);
        ASSERT_EQ(openOrCreate(t), 0);
        addCard(t, 1, 1, 1, "base");
    }
    std::mutex m;
    std::condition_variable cv;
    int stage = 0;
    // Each thread waits until `stage` has reached a number; since the check is `>=`, a stage
    // already passed does not block.
    auto waitFor = [&](int s) {
        std::unique_lock lock(m);
        cv.wait(lock, [&] { return stage >= s; });
    };
    auto advance = [&](int s) {
        std::lock_guard lock(m);
        stage = s;
        cv.notify_all();
    };
    std::atomic<std::int64_t> seenByB{-1}, seenByBAfter{-1};
    std::atomic<int> errorsA{-1}, errorsB{-1};
    std::string remarkB;

    std::thread a([&] {
        Table t(cards);
        if (t.open() != 0) return;
        t.record().setInteger(crd::Person, 1);
        t.record().setInteger(crd::Clock, 1);
        t.record().setInteger(crd::Code, 1);
        t.fetch(crd::PK);
        t.begin();
        t.record().clear();
        t.record().setInteger(crd::Person, 2);
        t.record().setText(crd::Remark, "de A");
        t.add();
        // B runs its calls after this point; A still reading 77 afterwards shows B's calls did not
        // touch A's error status.
        core::setError(77);  // each thread's error status is its own
        advance(1);
        waitFor(2);
        errorsA = core::errorCode();
        t.commit();
        advance(3);
        waitFor(4);
    });
    std::thread b([&] {
        Table t(cards);
        if (t.open() != 0) return;
        waitFor(1);
        // A has added its row but not committed it, so B still counts only the base row.
        seenByB = t.records();  // A's row is not committed yet
        t.record().setInteger(crd::Person, 1);
        t.record().setInteger(crd::Clock, 1);
        t.record().setInteger(crd::Code, 1);
        t.fetch(crd::PK);
        // B's buffer holds the row B fetched, whatever A's buffer held at that moment.
        remarkB = std::string(core::clip(t.record().text(crd::Remark)));
        advance(2);
        waitFor(3);
        // After A's commit at stage 3, B sees both rows.
        seenByBAfter = t.records();
        errorsB = core::errorCode();
        advance(4);
    });
    a.join();
    b.join();
    EXPECT_EQ(seenByB, 1);
    EXPECT_EQ(remarkB, "base") << "B's buffer holds what B read";
    EXPECT_EQ(seenByBAfter, 2);
    EXPECT_EQ(errorsA, 77);
    EXPECT_EQ(errorsB, 0);
}

// Two connections on one database file, as two windows or two workstations have them: a write
// goes through only over the row as this instance read it; a row another connection changed or
// deleted meanwhile is refused and left as the other left it.
TEST_P(TableSuite, AWriteOverARowAnotherConnectionChangedIsRefused) {
    // Checks that a write over a row another connection changed or deleted after this one read it
    // is refused, and that the row is left as the other connection left it.
    const TableDecl cards = testing::cardTable();
    {
        Table t(cards);
        ASSERT_EQ(openOrCreate(t), 0);
        addCard(t, 11, 3, 301, "once");
        addCard(t, 12, 4, 402, "twice");
    }
    // The other connection: a table of its own on a thread of its own.
    auto onOtherConnection = [&](int person, const std::function<void(Table&)>& act) {
        std::thread other([&] {
            Table o(cards);
            ASSERT_EQ(o.open(), 0);
            o.record().setInteger(crd::Person, person);
            o.record().setInteger(crd::Clock, person == 11 ? 3 : 4);
            o.record().setInteger(crd::Code, person == 11 ? 301 : 402);
            ASSERT_EQ(o.fetch(crd::PK), 0);
            act(o);
        });
        other.join();
    };
    // Makes the row of `person` current in this table by a SET on IX_Person and one next(), so a
    // following write checks against this read.
    auto read = [&](Table& t, int person) {
        t.record().clear();
        t.record().setInteger(crd::Person, person);
        ASSERT_EQ(t.set(crd::IX_Person), 0);
        ASSERT_EQ(t.next(), 0);
        ASSERT_EQ(t.record().integer(crd::Person), person);
    };
    // Reads through a table of its own, returning "(gone)" when the first row not below `person`
    // belongs to someone else or there is none.
    auto remarkOf = [&](int person) {
        Table r(cards);
        EXPECT_EQ(r.open(), 0);
        r.record().setInteger(crd::Person, person);
        EXPECT_EQ(r.set(crd::IX_Person), 0);
        return r.next() == 0 && r.record().integer(crd::Person) == person ? std::string(core::clip(r.record().text(crd::Remark)))
                                                                           : std::string("(gone)");
    };

    // For each case: what the other connection did after this one read the row, whether this one
    // deletes or changes, the expected return, and the remark left stored.
    const struct {
        const char* other;  // what the other connection did after this one read the row
        bool deletes;       // this one deletes instead of changing
        int code;
        const char* stored;
    } cases[] = {
        {"changed", false, core::errc::kRecordChanged, "theirs"},
        {"changed", true, core::errc::kRecordChanged, "theirs"},
        {"deleted", false, core::errc::kRecordNotFound, "(gone)"},
        {"deleted", true, core::errc::kRecordNotFound, "(gone)"},
        {"nothing", false, 0, "mine"},
    };
    // The persons take turns, 11, 12, 11, 12, 11. A row the other connection deleted in an earlier
    // case is added again with remark "again" before it is read.
    int person = 11;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.other) + (c.deletes ? " / delete" : " / change"));
        {
            Table t(cards);
            ASSERT_EQ(openOrCreate(t), 0);
            t.record().clear();
            t.record().setInteger(crd::Person, person);
            if (t.set(crd::IX_Person) != 0 || t.next() != 0 || t.record().integer(crd::Person) != person)
                addCard(t, person, person == 11 ? 3 : 4, person == 11 ? 301 : 402, "again");
            read(t, person);
            // The other connection works between this table's read and its write, on a thread of
            // its own.
            if (std::string_view(c.other) == "changed")
                onOtherConnection(person, [](Table& o) {
                    o.record().setText(crd::Remark, "theirs");
                    EXPECT_EQ(o.put(), 0) << core::threadErrors().fileText;
                });
            else if (std::string_view(c.other) == "deleted")
                onOtherConnection(person, [](Table& o) { EXPECT_EQ(o.remove(), 0); });
            t.record().setText(crd::Remark, "mine");
            // A changed row gives kRecordChanged and keeps "theirs". A deleted row gives
            // kRecordNotFound and stays gone. With no other write, "mine" is stored.
            EXPECT_EQ(c.deletes ? t.remove() : t.put(), c.code) << core::threadErrors().fileText;
            EXPECT_EQ(core::errorCode(), c.code);
            EXPECT_EQ(remarkOf(person), c.stored);
            // Only the changed row can be written once it has been read again; the deleted row has
            // nothing to read.
            if (c.code == core::errc::kRecordChanged) {
                // The refusal holds until the row is read again; then the change goes through.
                EXPECT_EQ(t.put(), core::errc::kRecordChanged);
                // reget() at the current position loads the row as stored now, which resets what
                // the next put checks against.
                ASSERT_EQ(t.reget(t.position()), 0);
                EXPECT_EQ(core::clip(t.record().text(crd::Remark)), "theirs") << "the row as it is stored now";
                t.record().setText(crd::Remark, "redone");
                EXPECT_EQ(t.put(), 0) << core::threadErrors().fileText;
                EXPECT_EQ(remarkOf(person), "redone");
                t.record().setText(crd::Remark, "and again");
                // A second put after its own put is accepted, since the instance now knows the row
                // as it wrote it.
                EXPECT_EQ(t.put(), 0) << "a row this instance wrote is still the one it knows";
            }
        }
        person = person == 11 ? 12 : 11;
    }
}

// A refused write inside a transaction leaves the transaction whole; rows written by this
// instance, of every column type, compare as their own when written again.
TEST_P(TableSuite, ARefusedWriteLeavesTheCallersTransactionAndOwnRowsStayWritable) {
    // Checks that a refused write leaves an open transaction usable, and that rows this instance
    // wrote stay writable for every column type.
    const TableDecl cards = testing::cardTable();
    const TableDecl persons = testing::personTable();
    Table t(cards);
    ASSERT_EQ(openOrCreate(t), 0);
    addCard(t, 21, 2, 5, "first");
    t.record().clear();
    t.record().setInteger(crd::Person, 21);
    ASSERT_EQ(t.set(crd::IX_Person), 0);
    ASSERT_EQ(t.next(), 0);
    // Between t's read of person 21 and t's put, another thread changes the row, so t's put will
    // be refused.
    std::thread other([&] {
        Table o(cards);
        ASSERT_EQ(o.open(), 0);
        ASSERT_EQ(o.set(crd::IX_Person, true), 0);
        ASSERT_EQ(o.next(), 0);
        o.record().setText(crd::Remark, "other");
        EXPECT_EQ(o.put(), 0);
    });
    other.join();
    ASSERT_EQ(t.begin(), 0);
    // A second table on the same thread adds person 22 after t.begin(); the count after the commit
    // shows this row survived t's refusal.
    Table added(cards);
    ASSERT_EQ(added.open(), 0);
    added.record().clear();
    added.record().setInteger(crd::Person, 22);
    added.record().setInteger(crd::Clock, 7);
    added.record().setInteger(crd::Code, 8);
    ASSERT_EQ(added.add(), 0);
    t.record().setText(crd::Remark, "lost?");
    EXPECT_EQ(t.put(), core::errc::kRecordChanged);
    // The refusal did not end the transaction: the commit still succeeds.
    ASSERT_EQ(t.commit(), 0) << core::threadErrors().fileText;
    EXPECT_EQ(t.records(), 2) << "the row added in the transaction stayed";

    Table p(persons);
    ASSERT_EQ(openOrCreate(p), 0);
    // `r` refers to p's buffer, so each setter below changes what the next put writes.
    data::Record& r = p.record();
    r.clear();
    r.setInteger(per::Id, 5);
    r.setText(per::Name, "Zoe");
    r.setInteger(per::BornDate, core::makeDate(7, 4, 1991));
    r.setInteger(per::BornTime, core::makeTime(6, 30));
    r.setReal(per::Salary, 1234.5);
    r.setText(per::Note, "nota");
    r.setInteger(per::Hired, core::makeDate(2, 1, 2020));
    r.setInteger(per::Shift, core::makeTime(22, 0));
    // One row with every field kind set: text, date, time, real, date-and-time. Each put must
    // match the row as this instance wrote it last.
    ASSERT_EQ(p.add(), 0) << core::threadErrors().fileText;
    r.setReal(per::Salary, 99.25);
    EXPECT_EQ(p.put(), 0) << "right after its add: " << core::threadErrors().fileText;
    r.setText(per::Note, "otra");
    EXPECT_EQ(p.put(), 0) << "right after its put: " << core::threadErrors().fileText;
    // The delete after two own puts is checked against the last of them and goes through.
    EXPECT_EQ(p.remove(), 0) << core::threadErrors().fileText;
}

// A change or a delete right after an add acts on the row added last, checked against it as
// it was written: an add the table refused in between leaves that row the one the next write
// checks, and another connection's change to it is still seen.
TEST_P(TableSuite, TheWriteAfterAnAddChecksTheRowAddedLast) {
    // Checks that a change or delete right after an add acts on the row added last, compared with
    // that row as it was written.
    const TableDecl cards = testing::cardTable();
    Table t(cards);
    ASSERT_EQ(openOrCreate(t), 0);
    // The buffer still holds person 41's clock 1 and code 1, so the add of person 42 collides on
    // IX_Clock_Code.
    Record& r = t.record();
    addCard(t, 41, 1, 1, "first");
    r.setInteger(crd::Person, 42);
    r.setText(crd::Remark, "refused");
    ASSERT_EQ(t.add(), core::errc::kDuplicateKey) << "clock 1 and code 1 are taken";
    // After the refused add, put() writes the row added last (person 41), not a row for 42.
    r.setInteger(crd::Person, 41);
    r.setText(crd::Remark, "changed after the refusal");
    EXPECT_EQ(t.put(), 0) << core::threadErrors().fileText;

    addCard(t, 43, 2, 2, "second");
    // Another connection changes person 43 between t's add and t's next write.
    std::thread other([&] {
        Table o(cards);
        ASSERT_EQ(o.open(), 0);
        o.record().setInteger(crd::Person, 43);
        o.record().setInteger(crd::Clock, 2);
        o.record().setInteger(crd::Code, 2);
        ASSERT_EQ(o.fetch(crd::PK), 0);
        o.record().setText(crd::Remark, "theirs");
        EXPECT_EQ(o.put(), 0) << core::threadErrors().fileText;
    });
    other.join();
    r.setText(crd::Remark, "mine");
    // Both the change and the delete check the row added last as it was written, so both see the
    // other connection's change.
    EXPECT_EQ(t.put(), core::errc::kRecordChanged);
    EXPECT_EQ(t.remove(), core::errc::kRecordChanged);

    addCard(t, 44, 3, 3, "third");
    // With no other write in between, deleting the row just added goes through.
    EXPECT_EQ(t.remove(), 0) << core::threadErrors().fileText;

    std::vector<std::string> stored;
    ASSERT_EQ(t.set(crd::PK, true), 0);
    while (t.next() == 0)
        stored.push_back(std::to_string(r.integer(crd::Person)) + " " + std::string(core::clip(r.text(crd::Remark))));
    // 42 was never added and 44 was deleted; 41 keeps the change made after the refusal, and 43
    // keeps the other connection's remark.
    EXPECT_EQ(stored, (std::vector<std::string>{"41 changed after the refusal", "43 theirs"}));
}

TEST_P(TableSuite, ReadOnlyRefusesWrites) {
    const TableDecl cards = testing::cardTable();
    Table t(cards);
    ASSERT_EQ(openOrCreate(t), 0);
    addCard(t, 1, 1, 1);
    t.close();
    // Reopened read-only, the table refuses every write with kAccessDenied and still reads and
    // counts rows.
    ASSERT_EQ(t.open(OpenMode::ReadOnly), 0);
    t.record().setInteger(crd::Person, 2);
    EXPECT_EQ(t.add(), core::errc::kAccessDenied);
    ASSERT_EQ(t.set(crd::PK, true), 0);
    ASSERT_EQ(t.next(), 0);
    EXPECT_EQ(t.put(), core::errc::kAccessDenied);
    EXPECT_EQ(t.remove(), core::errc::kAccessDenied);
    EXPECT_EQ(t.records(), 1);
}

// ---- Pass-through ---------------------------------------------------------------------------

// Each row of a pass-through statement starts from a cleared record: what the row before or the
// program left in a field is gone, where the column is shorter, NULL or not in the statement.
TEST_P(TableSuite, PassThroughRowsStartFromAClearedRecord) {
    // Checks that each pass-through row starts from a cleared record, so nothing from the row
    // before or from the program remains.
    const TableDecl cards = testing::cardTable();
    const TableDecl pass = testing::passTable();
    Table c(cards), p(pass);
    ASSERT_EQ(openOrCreate(c), 0);
    ASSERT_EQ(openOrCreate(p), 0);
    addCard(c, 1001, 5, 17);
    addCard(c, 1002, 5, 18);
    // Ordered by code: the row with code 17 first ('diecisiete', 'primera'), then code 18 ('x' and
    // a NULL).
    ASSERT_EQ(p.setSql("SELECT CASE WHEN CRD_CODE = 17 THEN 'diecisiete' ELSE 'x' END, "
                       "CASE WHEN CRD_CODE = 17 THEN 'primera' END FROM PERSONAL..CARD ORDER BY CRD_CODE"),
              0)
        << core::threadErrors().fileText;
    ASSERT_EQ(p.next(), 0);
    EXPECT_EQ(p.record().text(1), "diecisiete");
    EXPECT_EQ(p.record().text(2), "primera");
    // Field 3 is not in the statement; text the program puts there must not survive the next row.
    p.record().setText(3, "left by the program");
    ASSERT_EQ(p.next(), 0);
    EXPECT_EQ(p.record().text(1), "x");
    // The NULL of the second CASE reads as empty text, not as the 'primera' of the row before.
    EXPECT_EQ(p.record().text(2), "");
    EXPECT_EQ(p.record().text(3), "");
    // After the two rows, next() reports kRecordNotAvailable.
    EXPECT_EQ(p.next(), core::errc::kRecordNotAvailable);
}

TEST_P(TableSuite, PassThroughStatementsWrittenForTheServer) {
    const TableDecl cards = testing::cardTable();
    const TableDecl persons = testing::personTable();
    const TableDecl pass = testing::passTable();
    Table c(cards), ps(persons), p(pass);
    ASSERT_EQ(openOrCreate(c), 0);
    ASSERT_EQ(openOrCreate(ps), 0);
    ASSERT_EQ(openOrCreate(p), 0);
    addCard(c, 1001, 5, 17);
    addCard(c, 1002, 5, 18);
    addCard(c, 1003, 6, 19);
    for (int id : {1001, 1002}) {
        ps.record().clear();
        ps.record().setInteger(per::Id, id);
        ps.record().setText(per::Name, id == 1001 ? core::utf8ToCp1252("Muñoz") : std::string("Lopez"));
        ASSERT_EQ(ps.add(), 0);
    }

    // CARDSOF receives its arguments as text, parses both with stoll and fills `rows` through one
    // query. With the wrong number of arguments it returns kFileSystemError with text, which
    // setSql passes on.
    registerProcedure("CARDSOF", [](SqlSession& s, const std::vector<std::string>& args, std::vector<SqlRow>& rows,
                                    std::string& error) {
        if (args.size() != 2) {
            error = "CARDSOF takes two arguments";
            return core::errc::kFileSystemError;
        }
        return s.query("SELECT CRD_Person, CRD_Code FROM PERSONAL..CARD WHERE CRD_Clock = ? AND CRD_Code >= ? "
                       "ORDER BY CRD_Person",
                       {std::int64_t{std::stoll(args[0])}, std::int64_t{std::stoll(args[1])}}, rows, error);
    });
    // A row of its own first, then a statement it leaves for the caller to read as it goes.
    registerProcedure("CARDSFROM", [](SqlSession& s, const std::vector<std::string>& args, std::vector<SqlRow>& rows,
                                      std::string& error) {
        // CARDSFROM puts a row of its own first, then streams a statement whose rows follow it:
        // CARDSFROM(18) gives 999, then 1002 (code 18) and 1003 (code 19).
        rows.push_back({std::string("999"), std::string("0")});
        return s.stream("SELECT CRD_Person, CRD_Code FROM PERSONAL..CARD WHERE CRD_Code >= ? ORDER BY CRD_Person",
                        {std::int64_t{std::stoll(args.at(0))}}, rows, error);
    });

    struct Case {
        const char* what;
        std::string sql;
        std::vector<std::vector<std::string>> rows;
    };
    // CARDSOF(5,18) selects clock 5 and code at least 18: only 1002. The first statement ends in
    // spaces, as the program sends it.
    const std::vector<Case> cases = {
        {"db..table and ISNULL, in upper case as the program sends it",
         "SELECT CRD_PERSON, ISNULL(PER_NAME,'') AS N, CRD_CODE FROM PERSONAL..CARD LEFT OUTER JOIN "
         "PERSONAL..PERSON ON PER_ID = CRD_PERSON WHERE CRD_CLOCK = 5 ORDER BY CRD_PERSON    ",
         {{"1001", core::utf8ToCp1252("Muñoz"), "17"}, {"1002", "Lopez", "18"}}},
        {"NULL arrives as empty text",
         "select crd_person, per_name from personal..card left join personal..person on per_id = crd_person "
         "where crd_person = 1003",
         {{"1003", ""}}},
        {"db.dbo.table", "SELECT COUNT(*) FROM personal.dbo.CARD", {{"3"}}},
        {"a text with two dots stays", "SELECT 'a..b', 'isnull(' FROM PERSONAL..CARD WHERE CRD_PERSON = 1001",
         {{"a..b", "isnull("}}},
        {"a registered procedure", "CALL PERSONAL..CARDSOF(5,18)", {{"1002", "18"}}},
        {"a procedure's own rows, then those of the statement it streams",
         "CALL PERSONAL..CARDSFROM(18)",
         {{"999", "0"}, {"1002", "18"}, {"1003", "19"}}},
        {"reals as their plain numbers, columns past the record's land nowhere",
         "SELECT 2.5, -0.125, 'c3', 'c4', 'c5', 'c6', 'c7' FROM PERSONAL..CARD WHERE CRD_PERSON = 1001",
         {{"2.5", "-0.125", "c3", "c4", "c5", "c6"}}},
        {"a statement without rows", "UPDATE PERSONAL..CARD SET CRD_REMARK = 'x' WHERE CRD_PERSON = 1003", {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        ASSERT_EQ(p.setSql(k.sql), 0) << core::threadErrors().fileText;
        std::vector<std::vector<std::string>> rows;
        while (p.next() == 0) {
            std::vector<std::string> row;
            // Reads as many fields as the expected first row has, or none when no rows are
            // expected, so an expected empty result still counts any row that arrives.
            for (std::size_t i = 0; i < (k.rows.empty() ? 0 : k.rows[0].size()); ++i)
                row.push_back(p.record().text(static_cast<int>(i + 1)));
            rows.push_back(row);
        }
        EXPECT_EQ(rows, k.rows);
        // Reading to the end leaves kRecordNotAvailable as the thread's error code.
        EXPECT_EQ(core::errorCode(), core::errc::kRecordNotAvailable);
    }
    c.record().setInteger(crd::Person, 1003);
    c.record().setInteger(crd::Clock, 6);
    c.record().setInteger(crd::Code, 19);
    // The UPDATE sent through the pass-through reached the stored row: 1003's remark is 'x'.
    ASSERT_EQ(c.fetch(crd::PK), 0);
    EXPECT_EQ(core::clip(c.record().text(crd::Remark)), "x");

    // An unknown column, a syntax error, an unknown procedure and a wrong argument count each fail
    // in setSql with text, and next() then has no row to give.
    for (const char* bad : {"SELECT NOPE FROM PERSONAL..CARD", "SELEC 1", "CALL PERSONAL..NOSUCHPROC(1)",
                            "CALL PERSONAL..CARDSOF(1)"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(p.setSql(bad), core::errc::kFileSystemError);
        EXPECT_EQ(core::errorCode(), core::errc::kFileSystemError);
        EXPECT_FALSE(core::threadErrors().fileText.empty());
        EXPECT_EQ(p.next(), core::errc::kRecordNotAvailable);
    }
    // The procedures are removed so they do not outlive this test.
    unregisterProcedure("CARDSOF");
    unregisterProcedure("CARDSFROM");
}

// A column missing from a table (a damaged or mismatched database) is an error that names it,
// never read as its own name: the table does not open, and a statement that names it in
// double quotes fails instead of reading the name as a text.
TEST_P(TableSuite, AMissingColumnIsAnErrorNamingIt) {
    // Checks that a column missing from the stored table is an error naming it, both when the
    // table opens and in a pass-through statement.
    const TableDecl cards = testing::cardTable();
    const TableDecl pass = testing::passTable();
    {
        Table c(cards);
        ASSERT_EQ(openOrCreate(c), 0);
        addCard(c, 1001, 5, 17, "primera");
    }
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((dir_ / "db" / "personal.sqlite").c_str(), &db), SQLITE_OK);
    // The rename happens through a separate sqlite3 connection, so the stored table no longer has
    // the column the declaration names.
    ASSERT_EQ(sqlite3_exec(db, "ALTER TABLE CARD RENAME COLUMN CRD_Remark TO CRD_Nota", nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);

    Table c(cards);
    EXPECT_NE(c.open(), 0);
    EXPECT_FALSE(c.isOpen());
    // The table refuses to open, and its error text names the declared column it could not find.
    EXPECT_NE(core::threadErrors().fileText.find("CRD_Remark"), std::string::npos) << core::threadErrors().fileText;

    Table p(pass);
    ASSERT_EQ(openOrCreate(p), 0);
    // SQLite can read a double-quoted name it cannot resolve as a string literal. These statements
    // must fail and name the column, whether it is selected or compared in WHERE.
    for (const char* sql : {"SELECT \"CRD_Remark\" FROM personal..CARD", "SELECT CRD_Person FROM personal..CARD WHERE \"CRD_Remark\" = 'primera'"}) {
        SCOPED_TRACE(sql);
        EXPECT_EQ(p.setSql(sql), core::errc::kFileSystemError);
        EXPECT_NE(core::threadErrors().fileText.find("CRD_Remark"), std::string::npos) << core::threadErrors().fileText;
        EXPECT_EQ(p.next(), core::errc::kRecordNotAvailable);
    }
    // The renamed column itself reads as ever.
    ASSERT_EQ(p.setSql("SELECT \"CRD_Nota\" FROM personal..CARD"), 0) << core::threadErrors().fileText;
    ASSERT_EQ(p.next(), 0);
    EXPECT_EQ(core::clip(p.record().text(1)), "primera");
}

// Runs every TableSuite test once on the SQLite driver and once through ODBC; backendName names
// each run.
INSTANTIATE_TEST_SUITE_P(Drivers, TableSuite, ::testing::Values(Backend::Sqlite, Backend::Odbc), testing::backendName);

// ---- Settings -------------------------------------------------------------------------------

class DatabaseSettings : public testing::DataFixture {};

// Checks that each missing or wrong setting makes both open() and create() fail with a text naming
// what is missing.
TEST_F(DatabaseSettings, AMissingEntryIsAClearError) {
    const TableDecl cards = testing::cardTable();
    const TableDecl log = testing::readLogTable();
    struct Case {
        const char* what;
        std::function<void()> prepare;
        const TableDecl* decl;
        int rc;
        const char* names;  // what the driver's text must name
    };
    // The last case names nothing: find("") is always 0, so only the non-empty check applies to
    // the driver's own text.
    const std::vector<Case> cases = {
        {"no SQLite folder", [] { core::appIni().remove("Database", "Folder"); }, &cards, core::errc::kFileSystemError,
         "[Database] Folder"},
        {"a folder that is not there", [this] { ini("Database", "Folder", (dir_ / "nowhere").string()); }, &cards,
         core::errc::kPathNotFound, "nowhere"},
        {"no general database", [] { core::appIni().remove("Database.General", "Database"); }, &log,
         core::errc::kFileSystemError, "[Database.General] Database"},
        {"an unknown driver", [] { ini("Database", "Driver", "oracle"); }, &cards, core::errc::kFileSystemError,
         "Driver"},
        {"ODBC without a password",
         [this] {
             useOdbc();
             core::appIni().remove("Database.Personnel", "Password");
         },
         &cards, core::errc::kFileSystemError, "[Database.Personnel] needs User= and Password="},
        {"ODBC without a driver",
         [this] {
             useOdbc();
             core::appIni().remove("Database", "OdbcDriver");
         },
         &cards, core::errc::kFileSystemError, "OdbcDriver"},
        {"ODBC with a driver that is not installed",
         [this] {
             useOdbc();
             ini("Database", "OdbcDriver", "No Such Driver");
         },
         &cards, core::errc::kFileSystemError, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from a new settings file: the file is closed and deleted, and SetUp()
        // builds the fixture again before the case removes or changes one entry. TearDown() at the
        // end of the loop undoes it.
        core::appIni().close();
        fs::remove(dir_ / "Tarvo.INI");
        SetUp();
        c.prepare();
        Table t(*c.decl);
        // open() and create() must fail in the same way; create() does not get past a setting
        // open() lacks.
        EXPECT_EQ(t.open(), c.rc);
        EXPECT_EQ(t.create(), c.rc);
        EXPECT_NE(core::threadErrors().fileText.find(c.names), std::string::npos) << core::threadErrors().fileText;
        EXPECT_FALSE(core::threadErrors().fileText.empty());
        TearDown();
    }
}

// The one reader of [Database]: how Driver= may be written, the lock wait when BusyTimeout= is
// missing, and an unknown driver refused with its value named.
TEST_F(DatabaseSettings, TheDatabaseSectionHasOneReader) {
    struct Case {
        const char* driver;  // nullptr: no Driver= entry
        const char* busy;    // nullptr: no BusyTimeout= entry
        bool ok;
        SqlBackend backend;
        int busyMs;
        const char* names;  // what the error must name
    };
    // "  ODBC" shows that leading spaces and letter case are accepted. A missing Driver= means
    // SQLite, and a missing BusyTimeout= means kLockWaitMs.
    const Case cases[] = {
        {"sqlite", nullptr, true, SqlBackend::Sqlite, kLockWaitMs, ""},
        {nullptr, "2500", true, SqlBackend::Sqlite, 2500, ""},
        {"  ODBC", nullptr, true, SqlBackend::Odbc, kLockWaitMs, ""},
        {"oracle", nullptr, false, SqlBackend::Sqlite, kLockWaitMs, "Driver=oracle"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.driver ? c.driver : "(none)");
        // Both entries are removed first so a value from the case before cannot carry over.
        core::appIni().remove("Database", "Driver");
        core::appIni().remove("Database", "BusyTimeout");
        if (c.driver) ini("Database", "Driver", c.driver);
        if (c.busy) ini("Database", "BusyTimeout", c.busy);
        data::DatabaseSettings read;
        std::string error;
        // On success the folder read must be the fixture's db folder. On failure the error must
        // name the rejected value, as in "Driver=oracle".
        EXPECT_EQ(readDatabaseSettings(core::appIni(), read, error), c.ok);
        if (c.ok) {
            EXPECT_EQ(read.backend, c.backend);
            EXPECT_EQ(read.busyTimeoutMs, c.busyMs);
            EXPECT_EQ(read.folder, (dir_ / "db").string());
        } else {
            EXPECT_NE(error.find(c.names), std::string::npos) << error;
        }
    }
}

}  // namespace
}  // namespace data
