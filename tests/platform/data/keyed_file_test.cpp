// Keyed record files: our store of the payroll system's files, in real files reached through
// the drive map.
#include <gtest/gtest.h>

#include <thread>

#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/codepage.h"
#include "platform/core/errors.h"
#include "platform/core/text.h"
#include "platform/data/sqlite_functions.h"
#include "tests/platform/data/data_fixture.h"
#include "tests/support/sql_beside.h"
#include "tests/support/unprivileged.h"

namespace data {
namespace {

namespace fs = std::filesystem;
using testing::openOrCreate;
namespace pay = testing::pay;
namespace pun = testing::pun;

class KeyedFile : public testing::DataFixture {
protected:
    fs::path payrollFile() const { return dir_ / "g" / "pers" / "payroll.dat"; }

    static int addEmployee(Table& t, std::string_view code, std::string_view card1, std::string_view card2,
                           std::string_view name) {
        Record& r = t.record();
        r.clear();
        r.setText(pay::RCode, code);
        r.setText(pay::Card1, card1);
        r.setText(pay::Card2, card2);
        r.setText(pay::Name, core::utf8ToCp1252(name));
        r.setText(pay::Active, "S");
        return t.add();
    }

    // The employee codes of the rows of `index`, read back from the file in rank order.
    static std::vector<std::string> codesInRankOrder(Table& t, RankedIndex& index) {
        std::vector<std::string> out;
        std::int64_t rank = 0;
        while (auto e = index.after(rank)) {
            rank = e->rank;
            EXPECT_EQ(t.reget(e->position), 0);
            out.emplace_back(core::clip(t.record().text(pay::RCode)));
        }
        return out;
    }

    static std::vector<std::string> walk(Table& t, int field, bool forward = true) {
        std::vector<std::string> out;
        while ((forward ? t.next() : t.previous()) == 0)
            out.emplace_back(core::cp1252ToUtf8(core::clip(t.record().text(field))));
        return out;
    }
};

TEST_F(KeyedFile, OpensOnlyWhatExistsAndCreatesNothingBehindTheCaller) {
    const TableDecl d = testing::payrollTable();
    Table t(d);
    EXPECT_EQ(t.open(), core::errc::kFileNotFound);
    EXPECT_FALSE(fs::exists(payrollFile()));

    TableDecl elsewhere = testing::payrollTable();
    elsewhere.externalName = "q:\\pers\\payroll.dat";
    Table unmapped(elsewhere);
    EXPECT_EQ(unmapped.open(), core::errc::kPathNotFound) << "a drive without a mapping";
    EXPECT_EQ(unmapped.create(), core::errc::kPathNotFound);

    ASSERT_EQ(t.create(), 0) << core::threadErrors().fileText;
    ASSERT_EQ(t.open(), 0);
    EXPECT_EQ(t.openedName(), payrollFile().string());
    ASSERT_EQ(addEmployee(t, "1001", "00011", "00000", "Ana"), 0);
    t.close();
    // Creating again keeps what the file holds.
    ASSERT_EQ(t.create(), 0);
    ASSERT_EQ(t.open(), 0);
    EXPECT_EQ(t.records(), 1);
    t.close();

    // A declaration whose record differs from the file's is refused; so is a file that is no
    // keyed file of ours.
    TableDecl shorter = testing::payrollTable();
    shorter.layout.addString("EXTRA", 3);
    Table s(shorter);
    EXPECT_EQ(s.open(), core::errc::kInvalidRecord);
    EXPECT_NE(core::threadErrors().fileText.find("35 bytes"), std::string::npos) << core::threadErrors().fileText;
    writeFile(dir_ / "g" / "pers" / "PUNCHES.DAT", std::string(4096, 'x'));
    const TableDecl pd = testing::punchTable();
    Table p(pd);
    EXPECT_EQ(p.open(), core::errc::kFileSystemError);
    EXPECT_EQ(p.create(), core::errc::kFileSystemError);
    EXPECT_EQ(readFile(dir_ / "g" / "pers" / "PUNCHES.DAT"), std::string(4096, 'x')) << "left as it was";
}

TEST_F(KeyedFile, CardKeysAreUniqueButEmptySlotsAreNotInTheKey) {
    const TableDecl d = testing::payrollTable();
    Table t(d);
    ASSERT_EQ(openOrCreate(t), 0);
    struct Case {
        const char* what;
        const char* code;
        const char* card1;
        const char* card2;
        int rc;
        const char* key;
    };
    for (const Case& c : std::vector<Case>{
             {"first employee", "1001", "00011", "00000", 0, ""},
             {"an empty second slot as zeros again", "1002", "00012", "00000", 0, ""},
             {"an empty second slot as blanks", "1003", "00013", "     ", 0, ""},
             {"a third with zeros", "1004", "00014", "00000", 0, ""},
             {"a card in another employee's first slot", "1005", "00011", "00000", core::errc::kDuplicateKey,
              "KEY_Card1"},
             {"the same card in different slots", "1006", "00021", "00011", 0, ""},
             {"a card in another employee's second slot", "1007", "00022", "00011", core::errc::kDuplicateKey,
              "KEY_Card2"},
             {"the same employee code", "1001", "00031", "00000", core::errc::kDuplicateKey, "KEY_Code"},
             {"an empty code is not in its key either", "    ", "00041", "00000", 0, ""},
             {"nor twice", "    ", "00042", "00000", 0, ""},
         }) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(addEmployee(t, c.code, c.card1, c.card2, c.what), c.rc);
        EXPECT_EQ(core::threadErrors().keyName, c.key);
    }
    EXPECT_EQ(t.records(), 7);

    // Walking the second card key shows only the slots that hold a card.
    ASSERT_EQ(t.set(pay::KEY_Card2, true), 0);
    EXPECT_EQ(walk(t, pay::Card2), std::vector<std::string>{"00011"});
    t.record().setText(pay::Card2, "00000");
    EXPECT_EQ(t.fetch(pay::KEY_Card2), core::errc::kRecordNotFound);
    t.record().setText(pay::Card1, "00013");
    ASSERT_EQ(t.fetch(pay::KEY_Card1), 0);
    EXPECT_EQ(t.record().text(pay::RCode), "1003");

    // A rewrite that takes another employee's card is refused too.
    t.record().setText(pay::Card2, "00011");
    EXPECT_EQ(t.put(), core::errc::kDuplicateKey);
    EXPECT_EQ(core::threadErrors().keyName, "KEY_Card2");
    t.record().setText(pay::Card2, "00000");
    EXPECT_EQ(t.put(), 0);
}

TEST_F(KeyedFile, KeysFoldCaseKeepByteOrderAndNumbersSortAsNumbers) {
    const TableDecl d = testing::payrollTable();
    Table t(d);
    ASSERT_EQ(openOrCreate(t), 0);
    int code = 2000;
    for (const char* name : {"PEÑA", "zapata", "Ávila", "perez", "Oliva", ""})
        ASSERT_EQ(addEmployee(t, std::to_string(++code), "", "", name), 0);
    ASSERT_EQ(t.set(pay::KEY_Name, true), 0);
    EXPECT_EQ(walk(t, pay::Name), (std::vector<std::string>{"Oliva", "perez", "PEÑA", "zapata", "Ávila"}))
        << "folded in Windows-1252 and in its byte order; the blank name is not in the key";
    t.record().setText(pay::Name, core::utf8ToCp1252("peña"));
    ASSERT_EQ(t.fetch(pay::KEY_Name), 0);
    EXPECT_EQ(t.record().text(pay::RCode), "2001");
    ASSERT_EQ(t.setEnd(pay::KEY_Name), 0);
    EXPECT_EQ(walk(t, pay::Name, false), (std::vector<std::string>{"Ávila", "zapata", "PEÑA", "perez", "Oliva"}));

    const TableDecl pd = testing::punchTable();
    Table p(pd);
    ASSERT_EQ(openOrCreate(p), 0);
    for (int when : {300, -5, 70000, 256, 0, -70000}) {
        p.record().clear();
        p.record().setInteger(pun::When, when);
        p.record().setText(pun::Card, "0001");
        p.record().setInteger(pun::Clock, when % 3);
        ASSERT_EQ(p.add(), 0);
    }
    ASSERT_EQ(p.set(pun::K_When, true), 0);
    std::vector<int> order;
    while (p.next() == 0) order.push_back(static_cast<int>(p.record().integer(pun::When)));
    EXPECT_EQ(order, (std::vector<int>{-70000, -5, 0, 256, 300, 70000}));
    p.record().setInteger(pun::When, 256);
    p.record().setText(pun::Card, "0001");
    EXPECT_EQ(p.add(), core::errc::kDuplicateKey);
    EXPECT_EQ(core::threadErrors().keyName, "K_When");
}

TEST_F(KeyedFile, FileOrderIsTheOrderOfAdding) {
    const TableDecl d = testing::payrollTable();
    Table t(d);
    ASSERT_EQ(openOrCreate(t), 0);
    for (const char* c : {"3000", "1000", "2000"}) ASSERT_EQ(addEmployee(t, c, "", "", c), 0);
    t.record().setText(pay::RCode, "3000");
    ASSERT_EQ(t.fetch(pay::KEY_Code), 0);
    ASSERT_EQ(t.remove(), 0);
    ASSERT_EQ(addEmployee(t, "0500", "", "", "x"), 0);
    ASSERT_EQ(t.set(-1, true), 0);
    EXPECT_EQ(walk(t, pay::RCode), (std::vector<std::string>{"1000", "2000", "0500"}));
    ASSERT_EQ(t.setEnd(-1), 0);
    EXPECT_EQ(walk(t, pay::RCode, false), (std::vector<std::string>{"0500", "2000", "1000"}));
}

// A walk of many pages, each read into the buffers of rows already handed out: every record
// comes whole, whatever the record read before it held, forwards, backwards and turning.
TEST_F(KeyedFile, AWalkOfManyPagesReadsEveryRecordWhole) {
    const TableDecl d = testing::payrollTable();
    Table t(d);
    ASSERT_EQ(openOrCreate(t), 0);
    constexpr int kEmployees = 700;
    auto code = [](int i) {
        char b[8];
        std::snprintf(b, sizeof b, "%04d", i);
        return std::string(b);
    };
    // Names of every length, so that a record left partly from an earlier one would show.
    auto name = [](int i) { return std::string(static_cast<std::size_t>(i % 19 + 1), static_cast<char>('A' + i % 26)); };
    ASSERT_EQ(t.begin(), 0);
    for (int i = kEmployees; i >= 1; --i) ASSERT_EQ(addEmployee(t, code(i), "", "", name(i)), 0);
    ASSERT_EQ(t.commit(), 0);
    auto expectRecord = [&](int i) {
        EXPECT_EQ(t.record().text(pay::RCode), code(i));
        EXPECT_EQ(core::clip(t.record().text(pay::Name)), name(i)) << "employee " << i;
        EXPECT_EQ(t.record().text(pay::Active), "S") << "employee " << i;
    };

    ASSERT_EQ(t.set(pay::KEY_Code, true), 0);
    for (int i = 1; i <= kEmployees; ++i) {
        ASSERT_EQ(t.next(), 0) << "employee " << i;
        expectRecord(i);
    }
    EXPECT_EQ(t.next(), core::errc::kRecordNotAvailable);
    ASSERT_EQ(t.setEnd(pay::KEY_Code), 0);
    for (int i = kEmployees; i >= 1; --i) {
        ASSERT_EQ(t.previous(), 0) << "employee " << i;
        expectRecord(i);
    }
    // Forwards past a few pages, back over some, forwards again to the end.
    ASSERT_EQ(t.set(pay::KEY_Code, true), 0);
    for (int i = 1; i <= 300; ++i) ASSERT_EQ(t.next(), 0);
    expectRecord(300);
    for (int i = 299; i >= 150; --i) {
        ASSERT_EQ(t.previous(), 0);
        expectRecord(i);
    }
    for (int i = 151; i <= kEmployees; ++i) {
        ASSERT_EQ(t.next(), 0);
        expectRecord(i);
    }
}

// A file made before its key was declared unique holds repeated values and has no unique
// index until a read-write open makes one, which the repeats refuse. A read-only open must
// still walk every record, whatever page the repeats fall on.
TEST_F(KeyedFile, AFileWithRepeatsOfAKeyDeclaredUniqueSinceIsWalkedWhole) {
    TableDecl older = testing::payrollTable();
    older.keys[pay::KEY_Code].attributes &= ~kPrimary;
    constexpr int kCodes = 200;
    constexpr int kRepeats = 3;
    auto code = [](int i) {
        char b[8];
        std::snprintf(b, sizeof b, "%04d", i);
        return std::string(b);
    };
    {
        Table t(older);
        ASSERT_EQ(openOrCreate(t), 0);
        ASSERT_EQ(t.begin(), 0);
        for (int i = 1; i <= kCodes; ++i)
            for (int n = 0; n < kRepeats; ++n) ASSERT_EQ(addEmployee(t, code(i), "", "", code(i) + "-" + std::to_string(n)), 0);
        ASSERT_EQ(t.commit(), 0);
    }
    std::vector<std::string> expected;
    for (int i = 1; i <= kCodes; ++i)
        for (int n = 0; n < kRepeats; ++n) expected.push_back(code(i) + "-" + std::to_string(n));

    const TableDecl now = testing::payrollTable();
    Table t(now);
    EXPECT_NE(t.open(), 0) << "the unique index cannot be made over the repeats";
    ASSERT_EQ(t.open(OpenMode::ReadOnly), 0);
    ASSERT_EQ(t.set(pay::KEY_Code, true), 0);
    EXPECT_EQ(walk(t, pay::Name), expected);
    ASSERT_EQ(t.setEnd(pay::KEY_Code), 0);
    std::vector<std::string> backwards = walk(t, pay::Name, false);
    std::reverse(backwards.begin(), backwards.end());
    EXPECT_EQ(backwards, expected);
    t.record().setText(pay::RCode, code(7));
    ASSERT_EQ(t.fetch(pay::KEY_Code), 0);
    EXPECT_EQ(core::clip(t.record().text(pay::Name)), "0007-0") << "the first of the repeats, in file order";
}

TEST_F(KeyedFile, TwoDeclarationsOfOneFileKeepTheirOwnBuffers) {
    const TableDecl a = testing::payrollTable();
    const TableDecl b = testing::payrollTable("PAYROLL2", "PY2");
    Table ta(a), tb(b);
    ASSERT_EQ(openOrCreate(ta), 0);
    ASSERT_EQ(tb.open(), 0);
    ASSERT_EQ(addEmployee(ta, "1001", "00011", "", "Ana"), 0);
    ASSERT_EQ(addEmployee(ta, "1002", "00012", "", "Bruno"), 0);
    ta.record().setText(pay::RCode, "1001");
    ASSERT_EQ(ta.fetch(pay::KEY_Code), 0);

    ASSERT_EQ(tb.set(pay::KEY_Name, true), 0);
    ASSERT_EQ(tb.previous(), 0);
    EXPECT_EQ(core::clip(tb.record().text("PY2:NAME")), "Bruno");
    EXPECT_EQ(core::clip(ta.record().text(pay::Name)), "Ana") << "the first buffer is untouched";
    // A card taken through one declaration is taken for the other.
    tb.record().setText("PY2:CARD1", "00011");
    tb.record().setText("PY2:RCODE", "1003");
    EXPECT_EQ(tb.add(), core::errc::kDuplicateKey);
    EXPECT_EQ(core::threadErrors().keyName, "KEY_Card1");
}

TEST_F(KeyedFile, RecordsAreStoredAsTheirBytes) {
    const TableDecl d = testing::payrollTable();
    Table t(d);
    ASSERT_EQ(openOrCreate(t), 0);
    ASSERT_EQ(addEmployee(t, "1234", "00007", "00000", "Muñoz"), 0);
    const std::string expected = "1234" "00007" "00000" + core::utf8ToCp1252("Muñoz") + std::string(15, ' ') + "S";
    t.close();
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(payrollFile().c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT data FROM records", -1, &st, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    const std::string blob(static_cast<const char*>(sqlite3_column_blob(st, 0)),
                           static_cast<std::size_t>(sqlite3_column_bytes(st, 0)));
    sqlite3_finalize(st);
    sqlite3_close(db);
    EXPECT_EQ(blob, expected);
}

// A process that dies in the middle of its writes leaves each record written or not.
// Threads that find the file missing at the same moment each create it: every one of them
// must end with the same complete store, never with a half-made file.
TEST_F(KeyedFile, CreatorsAtTheSameMomentEndWithOneStore) {
    const TableDecl d = testing::payrollTable();
    for (int round = 0; round < 20; ++round) {
        std::filesystem::remove(payrollFile());
        std::vector<int> results(6, -1);
        std::vector<std::thread> threads;
        for (std::size_t i = 0; i < results.size(); ++i)
            threads.emplace_back([&, i] {
                Table t(d);
                results[i] = openOrCreate(t);
                if (results[i] == 0) results[i] = addEmployee(t, std::to_string(1000 + i), "", "", "Ana");
            });
        for (auto& th : threads) th.join();
        for (std::size_t i = 0; i < results.size(); ++i) EXPECT_EQ(results[i], 0) << "round " << round << " thread " << i;
        Table t(d);
        ASSERT_EQ(t.open(), 0);
        EXPECT_EQ(t.records(), static_cast<std::int64_t>(results.size()));
    }
}

TEST_F(KeyedFile, ACrashLeavesEachRecordWrittenOrNot) {
    const TableDecl d = testing::payrollTable();
    {
        Table t(d);
        ASSERT_EQ(openOrCreate(t), 0);
        ASSERT_EQ(addEmployee(t, "0001", "", "", "before"), 0);
    }
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        Table t(d);
        if (t.open() != 0) ::_exit(2);
        if (addEmployee(t, "0002", "", "", "written") != 0) ::_exit(3);
        if (t.begin() != 0) ::_exit(4);
        for (int i = 10; i < 60; ++i)
            if (addEmployee(t, std::to_string(i) + "00", "", "", "half") != 0) ::_exit(5);
        t.record().setText(pay::RCode, "0001");
        if (t.fetch(pay::KEY_Code) != 0) ::_exit(6);
        t.record().setText(pay::Name, "changed");
        if (t.put() != 0) ::_exit(7);
        ::_exit(0);  // dies without committing or closing anything
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);
    Table t(d);
    ASSERT_EQ(t.open(), 0);
    ASSERT_EQ(t.set(-1, true), 0);
    EXPECT_EQ(walk(t, pay::Name), (std::vector<std::string>{"before", "written"}));
}

TEST_F(KeyedFile, AReadOnlyFileOpensOnlyForReading) {
    // Permissions do not bind the superuser: the test runs as an ordinary user.
    if (!testsupport::runAsOrdinaryUser()) return;
    const TableDecl d = testing::payrollTable();
    {
        Table t(d);
        ASSERT_EQ(openOrCreate(t), 0);
        ASSERT_EQ(addEmployee(t, "0001", "", "", "x"), 0);
    }
    fs::permissions(payrollFile(), fs::perms::owner_read | fs::perms::group_read);
    Table t(d);
    EXPECT_EQ(t.open(), core::errc::kAccessDenied);
    ASSERT_EQ(t.open(OpenMode::ReadOnly), 0);
    EXPECT_EQ(t.records(), 1);
    EXPECT_EQ(addEmployee(t, "0002", "", "", "y"), core::errc::kAccessDenied);
}

// The file keeps the count of its records, so that telling it reads no record: every writer
// keeps it (this program, another connection, a transaction rolled back), and a file made
// before it was kept is counted when read and gets its count from a read-write open.
TEST_F(KeyedFile, TheRecordCountFollowsEveryWriterAndOlderFilesGetIt) {
    const TableDecl d = testing::payrollTable();
    Table t(d);
    ASSERT_EQ(t.create(), 0);
    ASSERT_EQ(t.open(), 0);
    auto walked = [&] {
        std::int64_t n = 0;
        EXPECT_EQ(t.set(-1, true), 0);
        while (t.next() == 0) ++n;
        return n;
    };
    // Beside the program: a connection of its own, with the key functions its indexes use.
    auto onFile = [&](const std::string& sql) { ASSERT_EQ(testsupport::sqlBeside(payrollFile(), sql), "") << sql; };
    // A copy of the last record under another code, added beside the program.
    auto copyLast = [](char code) {
        return std::string("INSERT INTO records (data) SELECT CAST('") + code +
               "' AS BLOB) || substr(data, 2) FROM records WHERE rowid = (SELECT max(rowid) FROM records)";
    };
    struct Step {
        const char* what;
        std::function<void()> write;
        std::int64_t count;
    };
    const std::vector<Step> steps = {
        {"three added by the program", [&] {
             for (const char* code : {"1001", "1002", "1003"}) ASSERT_EQ(addEmployee(t, code, "00000", "00000", code), 0);
         }, 3},
        {"one deleted by the program", [&] {
             t.record().setText(pay::RCode, "1002");
             ASSERT_EQ(t.fetch(pay::KEY_Code), 0);
             ASSERT_EQ(t.remove(), 0);
         }, 2},
        {"two added in a transaction rolled back", [&] {
             ASSERT_EQ(t.begin(), 0);
             for (const char* code : {"1004", "1005"}) ASSERT_EQ(addEmployee(t, code, "00000", "00000", code), 0);
             ASSERT_EQ(t.rollback(), 0);
         }, 2},
        {"added and deleted beside the program", [&] {
             onFile(copyLast('7') + "; " + copyLast('8') + "; DELETE FROM records WHERE rowid = (SELECT min(rowid) FROM records)");
         }, 3},
        {"a file made before the count was kept, read only", [&] {
             t.close();
             onFile("DROP TRIGGER record_count_add; DROP TRIGGER record_count_remove; DROP TABLE record_count; " + copyLast('6'));
             ASSERT_EQ(t.open(OpenMode::ReadOnly), 0);
         }, 4},
        {"the same file after a read-write open, written beside the program", [&] {
             t.close();
             ASSERT_EQ(t.open(), 0);
             onFile(copyLast('5'));
         }, 5},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.write();
        EXPECT_EQ(t.records(), step.count);
        EXPECT_EQ(walked(), step.count);
    }
    t.close();
    // The read-write open made the count again: the file keeps it as a new file does.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(payrollFile().c_str(), &db), SQLITE_OK);
    sqlite3_stmt* s = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT n FROM record_count", -1, &s, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int64(s, 0), 5);
    sqlite3_finalize(s);
    sqlite3_close(db);
}

// A header order built inside the store: ranks by the stored bytes without case, ties in
// file order, either direction; located and found again by position; a row added after the
// index is built is not in it.
TEST_F(KeyedFile, ASortIndexRanksTheStoredBytesTiesInFileOrder) {
    const TableDecl d = testing::payrollTable();
    Table t(d);
    ASSERT_EQ(t.create(), 0);
    ASSERT_EQ(t.open(), 0);
    struct Row {
        const char* code;
        const char* name;
    };
    const Row rows[] = {{"1001", "perez"}, {"1002", "ACOSTA"}, {"1003", "Perez"}, {"1004", "gomez"}, {"1005", "PEREZ"}};
    std::vector<std::string> positions;
    for (const Row& r : rows) {
        ASSERT_EQ(addEmployee(t, r.code, "00000", "00000", r.name), 0);
        positions.push_back(t.position());
    }
    auto codes = [&](RankedIndex& index) { return codesInRankOrder(t, index); };
    auto up = t.sortIndex({{pay::Name, false}});
    ASSERT_NE(up, nullptr);
    EXPECT_EQ(up->count(), 5);
    EXPECT_EQ(codes(*up), (std::vector<std::string>{"1002", "1004", "1001", "1003", "1005"}));
    EXPECT_EQ(up->rankOf(positions[2]), 4);
    EXPECT_EQ(up->rankOf("999"), 0);
    EXPECT_EQ(up->locate(core::Value{std::string("h")}), 3) << "the first name not below h";
    EXPECT_EQ(up->locate(core::Value{std::string("z")}), 0);
    auto last = up->atOrBefore(5);
    ASSERT_TRUE(last);
    EXPECT_EQ(last->position, positions[4]);

    auto down = t.sortIndex({{pay::Name, true}, {pay::RCode, true}});
    ASSERT_NE(down, nullptr);
    EXPECT_EQ(codes(*down), (std::vector<std::string>{"1005", "1003", "1001", "1004", "1002"}));
    EXPECT_EQ(down->locate(core::Value{std::string("h")}), 4) << "the first name not above h";

    ASSERT_EQ(addEmployee(t, "1006", "00000", "00000", "BENITEZ"), 0);
    EXPECT_EQ(up->count(), 5) << "built once: later rows join at the next build";
    EXPECT_EQ(t.sortIndex({{pay::Name, false}})->count(), 6);
    up.reset();
    down.reset();
    // Nothing of the index stays in the file.
    EXPECT_EQ(t.records(), 6);
    t.close();
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(payrollFile().c_str(), &db), SQLITE_OK);
    sqlite3_stmt* s = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master WHERE name NOT LIKE 'key_%' AND type = 'table' ORDER BY name", -1, &s, nullptr), SQLITE_OK);
    std::vector<std::string> tables;
    while (sqlite3_step(s) == SQLITE_ROW) tables.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)));
    EXPECT_EQ(tables, (std::vector<std::string>{"meta", "record_count", "records", "sqlite_sequence"}));
    sqlite3_finalize(s);
    sqlite3_close(db);
}

// Texts rank by their stored bytes once folded, letters above the first 128 after the others
// (as the file's own keys order them), and a located text is folded the same way.
TEST_F(KeyedFile, ASortIndexRanksTextsByTheirBytesBeyondTheFirst128Too) {
    const TableDecl d = testing::payrollTable();
    Table t(d);
    ASSERT_EQ(t.create(), 0);
    ASSERT_EQ(t.open(), 0);
    for (const auto& [code, name] : {std::pair{"3001", "Ñandu"}, {"3002", "zarate"}, {"3003", "ábaco"}, {"3004", "abel"}})
        ASSERT_EQ(addEmployee(t, code, "00000", "00000", name), 0);
    auto codes = [&](RankedIndex& index) { return codesInRankOrder(t, index); };
    auto up = t.sortIndex({{pay::Name, false}});
    ASSERT_NE(up, nullptr);
    EXPECT_EQ(codes(*up), (std::vector<std::string>{"3004", "3002", "3003", "3001"}));
    EXPECT_EQ(up->locate(core::Value{core::utf8ToCp1252("á")}), 3);
    EXPECT_EQ(up->locate(core::Value{core::utf8ToCp1252("ñ")}), 4);
    auto down = t.sortIndex({{pay::Name, true}});
    ASSERT_NE(down, nullptr);
    EXPECT_EQ(codes(*down), (std::vector<std::string>{"3001", "3003", "3002", "3004"}));
    EXPECT_EQ(down->locate(core::Value{std::string("b")}), 4) << "the first name not above b";
}

// The index hands each entry over with its row's bytes as they are when its page is read:
// a row changed after the build shows its change, a row deleted since comes without bytes
// (and cannot be read by position either). A row taken over from its bytes is the row last
// read, so a write goes to it.
TEST_F(KeyedFile, ASortIndexHandsOverEachRowAsStoredWithItsEntry) {
    const TableDecl d = testing::payrollTable();
    Table t(d);
    ASSERT_EQ(t.create(), 0);
    ASSERT_EQ(t.open(), 0);
    std::vector<std::string> positions;
    for (const auto& [code, name] : {std::pair{"1001", "perez"}, {"1002", "ACOSTA"}, {"1003", "gomez"}, {"1004", "BENITEZ"}}) {
        ASSERT_EQ(addEmployee(t, code, "00000", "00000", name), 0);
        positions.push_back(t.position());
    }
    auto index = t.sortIndex({{pay::Name, false}});
    ASSERT_NE(index, nullptr);
    ASSERT_EQ(t.reget(positions[0]), 0);
    t.record().setText(pay::Active, "N");
    ASSERT_EQ(t.put(), 0);
    ASSERT_EQ(t.reget(positions[3]), 0);
    ASSERT_EQ(t.remove(), 0);

    std::vector<std::string> seen;
    std::int64_t rank = 0;
    while (auto e = index->after(rank)) {
        rank = e->rank;
        if (!e->record) {
            EXPECT_EQ(e->position, positions[3]);
            EXPECT_EQ(t.reget(e->position), core::errc::kRecordNotFound);
            seen.emplace_back("gone");
            continue;
        }
        ASSERT_EQ(t.adopt(e->position, *e->record), 0);
        EXPECT_EQ(t.position(), e->position);
        seen.push_back(std::string(core::clip(t.record().text(pay::RCode))) + t.record().text(pay::Active));
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"1002S", "gone", "1003S", "1001N"}));

    // The last row taken over (1001) is the one a write changes.
    t.record().setText(pay::Card1, "10042");
    ASSERT_EQ(t.put(), 0);
    ASSERT_EQ(t.reget(positions[0]), 0);
    EXPECT_EQ(t.record().text(pay::Card1), "10042");
    ASSERT_EQ(t.reget(positions[1]), 0);
    EXPECT_EQ(t.record().text(pay::Card1), "00000");
}

// The same holds when another connection writes the file after the build (another thread has
// its own): the entries come with the rows as that writer left them, and without a row it
// deleted. An index over a file nobody wrote since hands over the rows as they were built.
TEST_F(KeyedFile, ASortIndexSeesWhatAnotherConnectionWroteAfterItsBuild) {
    const TableDecl d = testing::payrollTable();
    Table t(d);
    ASSERT_EQ(t.create(), 0);
    ASSERT_EQ(t.open(), 0);
    std::vector<std::string> positions;
    for (const auto& [code, name] : {std::pair{"2001", "SOSA"}, {"2002", "ARIAS"}, {"2003", "MOLINA"}, {"2004", "DIAZ"}}) {
        ASSERT_EQ(addEmployee(t, code, "00000", "00000", name), 0);
        positions.push_back(t.position());
    }
    auto read = [&](RankedIndex& index) {
        std::vector<std::string> seen;
        std::int64_t rank = 0;
        while (auto e = index.after(rank)) {
            rank = e->rank;
            if (!e->record) {
                seen.emplace_back("gone");
                continue;
            }
            EXPECT_EQ(t.adopt(e->position, *e->record), 0);
            seen.push_back(std::string(core::clip(t.record().text(pay::RCode))) + t.record().text(pay::Active));
        }
        return seen;
    };
    auto untouched = t.sortIndex({{pay::Name, false}});
    ASSERT_NE(untouched, nullptr);
    EXPECT_EQ(read(*untouched), (std::vector<std::string>{"2002S", "2004S", "2003S", "2001S"}));

    auto index = t.sortIndex({{pay::Name, false}});
    ASSERT_NE(index, nullptr);
    std::thread writer([&] {
        Table other(d);
        ASSERT_EQ(other.open(), 0);
        ASSERT_EQ(other.reget(positions[2]), 0);
        other.record().setText(pay::Active, "N");
        ASSERT_EQ(other.put(), 0);
        ASSERT_EQ(other.reget(positions[1]), 0);
        ASSERT_EQ(other.remove(), 0);
        other.close();
    });
    writer.join();
    EXPECT_EQ(read(*index), (std::vector<std::string>{"gone", "2004S", "2003N", "2001S"}));
}

}  // namespace
}  // namespace data

namespace data {
namespace {

// A file whose texts are in code page 850: the program reads and writes them in its own code
// page, the file keeps the bytes the other system wrote wherever the program changed nothing.
class KeyedFileCodePage : public KeyedFile {
protected:
    // The same file as the other system sees it (its own bytes) and as the program declares it.
    const TableDecl bytes_ = testing::payrollTable();
    const TableDecl texts_ = [] {
        TableDecl d = testing::payrollTable();
        for (int f = 1; f <= static_cast<int>(d.layout.fieldCount()); ++f)
            if (d.layout.field(f).kind == FieldKind::String) d.layout.setCodePage(f, 850);
        return d;
    }();

    struct Stored {
        const char* code;
        std::string name;     // as the file holds it (code page 850)
        const char* shown;    // as the program reads it (UTF-8 here)
    };
    // É (0x90) and Ü (0x9A) are control bytes in Windows-1252; "│" (0xB3) and "░" (0xB0) have no
    // Windows-1252 form at all; PEREZ is the same in both.
    const std::vector<Stored> rows_ = {
        {"1001", "N\xE9\xA5" "EZ, ANDR\x90S", "NÚÑEZ, ANDRÉS"},
        {"1002", "\xB5LVAREZ, I\xA5IGO", "ÁLVAREZ, IÑIGO"},
        {"1003", "G\xE0MEZ, MAR\xD6" "A JOS\x90", "GÓMEZ, MARÍA JOSÉ"},
        {"1004", "PEREZ", "PEREZ"},
        {"1005", "M\x9A" "LLER \xB3 \xB0", "MÜLLER ? ?"},
    };

    void SetUp() override {
        KeyedFile::SetUp();
        Table raw(bytes_);
        ASSERT_EQ(openOrCreate(raw), 0);
        for (const Stored& s : rows_) {
            raw.record().clear();
            raw.record().setText(pay::RCode, s.code);
            raw.record().setText(pay::Card1, "00000");
            raw.record().setText(pay::Card2, "00000");
            raw.record().setText(pay::Name, s.name);
            raw.record().setText(pay::Active, "S");
            ASSERT_EQ(raw.add(), 0);
        }
    }

    // Every record's bytes as the file holds them, in file order.
    std::vector<std::string> fileBytes() {
        Table raw(bytes_);
        EXPECT_EQ(raw.open(OpenMode::ReadOnly), 0);
        std::vector<std::string> out;
        EXPECT_EQ(raw.set(-1, true), 0);
        while (raw.next() == 0) out.emplace_back(raw.record().bytes().data(), raw.record().bytes().size());
        return out;
    }
    static std::string name(const Table& t) { return core::cp1252ToUtf8(core::clip(t.record().text(pay::Name))); }
};

TEST_F(KeyedFileCodePage, ReadsConvertOnceAndWritesKeepWhatTheProgramDidNotChange) {
    const std::vector<std::string> before = fileBytes();
    Table t(texts_);
    ASSERT_EQ(t.open(), 0);
    ASSERT_EQ(t.set(-1, true), 0);
    std::vector<std::string> shown;
    while (t.next() == 0) shown.push_back(name(t));
    std::vector<std::string> expected;
    for (const Stored& s : rows_) expected.emplace_back(s.shown);
    EXPECT_EQ(shown, expected);

    // A card written into each record: only its five bytes change, even in the name that reads
    // with '?' for the characters the program's code page lacks.
    struct Write {
        const char* code;
        const char* card;
        const char* name;     // nullptr: the name stays as read; else typed (UTF-8 here)
        std::string stored;   // the name's bytes afterwards
    };
    const std::vector<Write> writes = {
        {"1005", "10042", nullptr, rows_[4].name},
        {"1003", "10043", nullptr, rows_[2].name},
        {"1004", "10044", "PÉREZ, ÑANDÚ", "P\x90REZ, \xA5" "AND\xE9"},
        {"1002", "10045", "ÁLVAREZ € IÑIGO", "\xB5LVAREZ ? I\xA5IGO"},
    };
    for (const Write& w : writes) {
        t.record().setText(pay::RCode, w.code);
        ASSERT_EQ(t.fetch(pay::KEY_Code), 0) << w.code;
        t.record().setText(pay::Card1, w.card);
        if (w.name) t.record().setText(pay::Name, core::utf8ToCp1252(w.name));
        ASSERT_EQ(t.put(), 0) << w.code << " " << core::threadErrors().fileText;
    }
    t.close();
    std::vector<std::string> after = fileBytes();
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t i = 0; i < before.size(); ++i) {
        std::string want = before[i];
        for (const Write& w : writes)
            if (want.substr(0, 4) == w.code) {
                want.replace(4, 5, w.card);
                std::string n = w.stored;
                n.resize(20, ' ');
                want.replace(14, 20, n);
            }
        EXPECT_EQ(after[i], want) << "record " << i + 1;
    }

    // A new record's texts are written in the file's code page.
    ASSERT_EQ(t.open(), 0);
    ASSERT_EQ(addEmployee(t, "1006", "00000", "00000", "IBÁÑEZ, ÜRSULA"), 0);
    t.close();
    EXPECT_EQ(core::clip(fileBytes().back().substr(14, 20)), "IB\xB5\xA5" "EZ, \x9ARSULA");
}

// Looking up by a name and walking the name key from a typed text use the program's text; the
// key keeps the file's own order of its bytes (accented capitals after Z).
TEST_F(KeyedFileCodePage, KeyLookupsTakeTheProgramsTextAndTheKeyKeepsTheFilesOrder) {
    Table t(texts_);
    ASSERT_EQ(t.open(OpenMode::ReadOnly), 0);
    ASSERT_EQ(t.set(pay::KEY_Name, true), 0);
    EXPECT_EQ(walk(t, pay::Name),
              (std::vector<std::string>{"GÓMEZ, MARÍA JOSÉ", "MÜLLER ? ?", "NÚÑEZ, ANDRÉS", "PEREZ", "ÁLVAREZ, IÑIGO"}));
    struct Case {
        const char* typed;
        const char* found;  // the first name the walk reads from there; "" none
    } cases[] = {
        {"Á", "ÁLVAREZ, IÑIGO"}, {"álv", "ÁLVAREZ, IÑIGO"}, {"NÚÑ", "NÚÑEZ, ANDRÉS"}, {"nú", "NÚÑEZ, ANDRÉS"},
        {"mü", "MÜLLER ? ?"},    {"P", "PEREZ"},           {"GÓMEZ, MARÍA", "GÓMEZ, MARÍA JOSÉ"},
    };
    for (const Case& c : cases) {
        t.record().clear();
        t.record().setText(pay::Name, core::utf8ToCp1252(c.typed));
        ASSERT_EQ(t.set(pay::KEY_Name), 0);
        ASSERT_EQ(t.next(), 0) << c.typed;
        EXPECT_EQ(name(t), c.found) << c.typed;
    }
    t.record().clear();
    t.record().setText(pay::Name, core::utf8ToCp1252("núñez, andrés"));
    ASSERT_EQ(t.fetch(pay::KEY_Name), 0);
    EXPECT_EQ(t.record().text(pay::RCode), "1001");

    // A header order over the name ranks the stored bytes and locates typed text.
    auto index = t.sortIndex({{pay::Name, false}});
    ASSERT_NE(index, nullptr);
    EXPECT_EQ(index->locate(core::Value{core::utf8ToCp1252("á")}), 5);
    EXPECT_EQ(index->locate(core::Value{core::utf8ToCp1252("Nú")}), 3);
    EXPECT_EQ(index->locate(core::Value{core::utf8ToCp1252("mü")}), 2);
    EXPECT_EQ(index->locate(core::Value{std::string("z")}), 5) << "the accented capitals lie after Z";
    auto e = index->after(4);
    ASSERT_TRUE(e && e->record);
    ASSERT_EQ(t.adopt(e->position, *e->record), 0);
    EXPECT_EQ(name(t), "ÁLVAREZ, IÑIGO");
}

TEST_F(KeyedFileCodePage, AnUnknownCodePageIsRefusedAtOpen) {
    TableDecl d = testing::payrollTable();
    d.layout.setCodePage(pay::Name, 437);
    Table t(d);
    EXPECT_EQ(t.open(), core::errc::kInvalidRecord);
    EXPECT_NE(core::threadErrors().fileText.find("437"), std::string::npos) << core::threadErrors().fileText;
}

}  // namespace
}  // namespace data
