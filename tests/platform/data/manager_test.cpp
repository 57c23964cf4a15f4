// File and relation managers over small tables of the tests' own, in real SQLite databases
// and keyed files in a fresh folder.
#include "platform/data/file_manager.h"
#include "platform/data/opened.h"
#include "platform/data/relation_manager.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <condition_variable>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/codepage.h"
#include "platform/core/dospath.h"
#include "platform/core/errors.h"
#include "platform/core/runtime_settings.h"
#include "tests/platform/data/manager_fixture.h"
#include "tests/support/unprivileged.h"

namespace data {
namespace {

namespace fs = std::filesystem;

// ---- Test tables ---------------------------------------------------------------------------

// PARENT: a code numbered by its manager, and a name.
namespace par {
// Field numbers follow the order in which makeParent adds the fields, counting from 1; key numbers
// follow the order of its addKey calls, counting from 0.
constexpr int Code = 1, Name = 2;
constexpr int PK = 0, IX_Name = 1;
}  // namespace par

// CHILD: rows that name a parent by its code (as a number and as four digits).
namespace chi {
// Same numbering as par, for the four fields and four keys that childDecl adds. Code is the
// four-character text that the by-digits relation compares with a parent's number.
constexpr int Id = 1, Parent = 2, Text = 3, Code = 4;
constexpr int PK = 0, FK_Parent = 1, IX_Text = 2, IX_Code = 3;
}  // namespace chi

// Builds one PARENT-shaped declaration. The label also forms the external name, so FIRST and
// SECOND are separate tables in the same database. Only parentAliasDecl overrides the name to
// share rows. With create false, an open must fail instead of making the table.
TableDecl makeParent(std::string label, bool create) {
    TableDecl d;
    d.label = std::move(label);
    d.driver = DriverKind::Sql;
    d.externalName = "dbo." + d.label;
    d.owner = OwnerRole::Personnel;
    d.database = "Personal";
    d.createWhenMissing = create;
    RecordLayout l("PAR");
    l.addShort("PAR_Code", "PAR_Code");
    l.addString("PAR_Name", 20, "PAR_Name");
    d.layout = std::move(l);
    // The fourth member is the name that duplicate messages show, as in "duplicate entry for the
    // key: PAR:PK_PARENT".
    d.addKey(KeyDecl{"PK_PARENT", {par::Code}, kPrimary, "PAR:PK_PARENT", {}});
    // kNoCase is why the alias test finds the row named "Luis" through this key when the buffer
    // holds "luis".
    d.addKey(KeyDecl{"IX_Name", {par::Name}, kDuplicates | kNoCase, "PAR:IX_Name", {}});
    // The manager numbers Code through the primary key. The tests expect an empty table to start
    // at 1 and later inserts to take the highest code plus one.
    d.autoNumberKey = par::PK;
    return d;
}

// A function-local static is built once per process and shared by every test. The rows themselves
// live in each test's fresh folder, so no test sees another's data.
const TableDecl& parentDecl() {
    static const TableDecl d = makeParent("PARENT", true);
    return d;
}

// The same table under a second label: a second buffer over the same rows.
const TableDecl& parentAliasDecl() {
    // The label and buffer differ but the external name is the real table's, so both Tables read
    // and write the same rows.
    static const TableDecl d = [] {
        TableDecl a = makeParent("PARENT2", true);
        a.externalName = "dbo.PARENT";
        return a;
    }();
    return d;
}

// createWhenMissing is false, so CreatesOnlyWhatMayBeCreated expects a not-found message and no
// table, even on a second open.
const TableDecl& missingDecl() {
    static const TableDecl d = makeParent("MISSING", false);
    return d;
}

const TableDecl& childDecl() {
    static const TableDecl d = [] {
        TableDecl c;
        c.label = "CHILD";
        c.driver = DriverKind::Sql;
        c.externalName = "dbo.CHILD";
        c.owner = OwnerRole::Personnel;
        c.database = "Personal";
        c.createWhenMissing = true;
        RecordLayout l("CHI");
        l.addLong("CHI_Id", "CHI_Id");
        l.addShort("CHI_Parent", "CHI_Parent");
        l.addString("CHI_Text", 10, "CHI_Text");
        // Four characters only: the stamp "modif" is stored as "modi", and digitsLink(4) compares
        // parent 23 with "0023".
        l.addString("CHI_Code", 4, "CHI_Code");
        c.layout = std::move(l);
        // IX_Text is unique, so two children with the same text clash, while FK_PARENT and IX_Code
        // allow duplicates. Every test therefore gives each child a distinct text.
        c.addKey(KeyDecl{"PK_CHILD", {chi::Id}, kPrimary, "CHI:PK_CHILD", {}});
        c.addKey(KeyDecl{"FK_PARENT", {chi::Parent}, kDuplicates, "CHI:FK_PARENT", {}});
        c.addKey(KeyDecl{"IX_Text", {chi::Text}, kUnique, "CHI:IX_Text", {}});
        c.addKey(KeyDecl{"IX_Code", {chi::Code}, kDuplicates, "CHI:IX_Code", {}});
        return c;
    }();
    return d;
}

// A keyed file in a folder that cannot exist: its creation fails.
const TableDecl& uncreatableDecl() {
    // Drive G maps to dir_/g in the fixture, so this path lies under dir_/g/blocked. The tests
    // that use it first write a regular file named "blocked", which makes the folder impossible to
    // create.
    static const TableDecl d = [] {
        TableDecl k;
        k.label = "NOWHERE";
        k.driver = DriverKind::KeyedFile;
        k.externalName = "g:\\blocked\\nowhere.dat";
        k.createWhenMissing = true;
        RecordLayout l("NOW");
        l.addString("NOW_Code", 4);
        k.layout = std::move(l);
        // Field 1 is NOW_Code, the only field of this layout. Copies of this declaration, such as
        // READONLY, keep this key.
        k.addKey(KeyDecl{"K_CODE", {1}, kPrimary, "Por Codigo", {}});
        return k;
    }();
    return d;
}

// ---- Fixture ---------------------------------------------------------------------------------

class Managers : public testing::ManagerFixture {
protected:
    // Row count of the table as it stands, taken through the table and not through its manager.
    static std::int64_t count(Table& t) { return t.records(); }
    // Whether a database file of `folder` is held by a writer: another connection cannot begin
    // writing it at once.
    static bool heldAgainstWriters(const fs::path& folder) {
        // Every file in the folder except SQLite's side files is tried as a database. The first
        // one that a new connection cannot lock for writing makes the answer true. A file that
        // fails to open also counts as held.
        for (const auto& e : fs::directory_iterator(folder)) {
            const std::string name = e.path().filename().string();
            // WAL, shared-memory and rollback-journal files are not databases of their own, so
            // they are not probed.
            if (name.ends_with("-wal") || name.ends_with("-shm") || name.ends_with("-journal")) continue;
            sqlite3* db = nullptr;
            // BEGIN IMMEDIATE takes the write lock at once, or fails if another connection holds
            // it. The && skips it when the open already failed.
            bool free = sqlite3_open_v2(e.path().c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK &&
                        sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
            // The probe releases its lock at once, so it never holds up the writer whose lock it
            // is testing.
            if (free) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
            sqlite3_close(db);
            if (!free) return true;
        }
        return false;
    }
};

// A parent's manager whose name must not be blank and must not be "X".
class CheckedParents : public FileManager {
public:
    using FileManager::FileManager;
    int checked = 0;
    // Only Name is checked; every other field passes. The first argument is the accepted list and
    // the second is the wording the message shows. Both are converted to the code page the
    // record's text uses, so "Tomás" compares byte for byte. The comparison is case-sensitive:
    // "ana" fails.
    Level validateField(int field, bool show) override {
        ++checked;
        if (field == par::Name)
            return checkInList(field, core::utf8ToCp1252("]Ana[]Luis[]Eva[]Tomás["),
                               core::utf8ToCp1252("'Ana','Luis','Eva','Tomás'"), show);
        return Level::Benign;
    }
};

// A child's manager: its parent must exist, and it stamps the text of every write.
class CheckedChildren : public FileManager {
public:
    // parents_ is a reference, so the parents' manager must outlive this one.
    CheckedChildren(Table& t, FileManager& parents) : FileManager(t, "CHILD"), parents_(parents) {}
    // With the write hooks installed, beforeAdd and beforePut run even on direct Table add and
    // put. The stamp test checks this. After kill, the test expects them gone.
    void init() override { installWriteHooks(); }
    Level validateField(int field, bool show) override {
        if (field == chi::Parent) {
            // The code is read before checkExists runs. The lambda only copies it into the parent
            // buffer's key, and the test expects that buffer and its position to be given back
            // afterwards.
            const auto code = record().integer(chi::Parent);
            return checkExists(field, parents_, par::PK, [&](Record& r) { r.setInteger(par::Code, code); }, show);
        }
        return Level::Benign;
    }
    std::string addStamp = "alta", putStamp = "modif";

protected:
    // It leaves an error status and field behind on purpose. StampsEveryWrite expects errorCode()
    // to be 0 after a successful insert and kDuplicateKey after a refused add, whatever this hook
    // set.
    void beforeAdd(Record& r) override {
        // A stamp that looks something up and fails must not change what the write reports.
        core::setError(core::errc::kRecordNotFound);
        core::threadErrors().field = "stamp";
        r.setText(chi::Code, addStamp);
    }
    // putStamp "modif" has five characters, but CHI_Code holds four, so a fetch after put reads
    // "modi".
    void beforePut(Record& r) override { r.setText(chi::Code, putStamp); }

private:
    FileManager& parents_;
};

// ---- Opening -------------------------------------------------------------------------------

TEST_F(Managers, OpensLazilyAndCountsUses) {
    Table t(parentDecl());
    FileManager fm(t, "PARENT");
    // openLazy counts a use without opening; open counts a second and opens. That gives useCount
    // 2, and it takes two closes to close the table.
    EXPECT_EQ(fm.openLazy(), Level::Benign);
    EXPECT_FALSE(t.isOpen()) << "a lazy use opens nothing until an operation needs the table";
    EXPECT_EQ(fm.open(), Level::Benign);
    EXPECT_TRUE(t.isOpen());
    EXPECT_EQ(fm.useCount(), 2);
    fm.close();
    EXPECT_TRUE(t.isOpen()) << "one use is still counted";
    fm.close();
    EXPECT_FALSE(t.isOpen());
    // With the count already at 0, another close returns Benign and the count does not go below
    // zero.
    EXPECT_EQ(fm.close(), Level::Benign) << "closing more often than opening does nothing";
    EXPECT_EQ(fm.useCount(), 0);

    // An operation on a lazily counted table opens it.
    fm.openLazy();
    // On an empty table this fetch finds nothing. tryFetch reports Notify without showing a
    // message, and the first operation opens the lazily counted table.
    t.record().setInteger(par::Code, 1);
    EXPECT_EQ(fm.tryFetch(par::PK), Level::Notify);
    EXPECT_TRUE(t.isOpen());
    EXPECT_TRUE(shown_.empty());
    // kill closes the table even though the lazy use has not been matched by a close.
    fm.kill();
    EXPECT_FALSE(t.isOpen());
}

TEST_F(Managers, CreatesOnlyWhatMayBeCreated) {
    Table created(parentDecl());
    FileManager a(created, "PARENT");
    EXPECT_EQ(a.open(), Level::Benign);
    EXPECT_TRUE(shown_.empty());
    EXPECT_EQ(count(created), 0);

    Table missing(missingDecl());
    FileManager b(missing, "MISSING");
    // missingDecl does not allow creation, so the open fails, shows only kFileNotFound naming the
    // label, and counts no use.
    EXPECT_NE(b.open(), Level::Benign);
    EXPECT_FALSE(missing.isOpen());
    ASSERT_EQ(shownIds(), std::vector<int>{core::msg::kFileNotFound});
    EXPECT_NE(shown_[0].text.find("MISSING"), std::string::npos) << shown_[0].text;
    EXPECT_EQ(b.useCount(), 0) << "a failed open counts no use";
    EXPECT_NE(b.open(), Level::Benign) << "and it was not created behind the message";
}

TEST_F(Managers, FailedCreationIsMessage12) {
    // "g:\blocked" is a file, so nothing can be created under it.
    std::ofstream(dir_ / "g" / "blocked") << "not a folder";
    Table t(uncreatableDecl());
    FileManager fm(t, "NOWHERE");
    EXPECT_NE(fm.open(), Level::Benign);
    ASSERT_FALSE(shown_.empty());
    EXPECT_EQ(shown_.back().id, core::msg::kCreateError);
    EXPECT_EQ(shown_.back().title, "File Creation Error");
    // Both the title and the text of the creation message are part of what the test expects; the
    // text names the table by its label.
    EXPECT_NE(shown_.back().text.find("creating NOWHERE."), std::string::npos) << shown_.back().text;
}

TEST_F(Managers, RefusedWriteAccessFallsBackToReadOnly) {
    // Permissions do not bind the superuser: the test runs as an ordinary user.
    if (!testsupport::runAsOrdinaryUser()) return;
    const fs::path file = dir_ / "g" / "readonly.dat";
    // A copy of the keyed-file declaration at a path that can be created, dir_/g/readonly.dat. It
    // is static, so it is built once.
    static const TableDecl decl = [] {
        TableDecl k = uncreatableDecl();
        k.label = "READONLY";
        k.externalName = "g:\\readonly.dat";
        return k;
    }();
    {
        // This inner scope creates the file and stores row "0001". Its Table and manager are
        // destroyed before the permissions change, so no open handle keeps write access.
        Table t(decl);
        FileManager fm(t, "READONLY");
        ASSERT_EQ(fm.open(), Level::Benign);
        t.record().setText(1, "0001");
        ASSERT_EQ(fm.insert(), Level::Benign);
    }
    // Read bits only, for owner, group and others: a new open can no longer get write access to
    // the file.
    fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    Table t(decl);
    FileManager fm(t, "READONLY");
    // As in each test here that expects the read-only fallback, this is set before open.
    fm.setLockRecover(10);
    EXPECT_EQ(fm.open(), Level::Benign);
    ASSERT_EQ(shownIds(), std::vector<int>{core::msg::kAccessDenied});
    EXPECT_EQ(shown_[0].text, "Could not get write access to READONLY so trying read-only.");
    EXPECT_TRUE(fm.readOnly());
    t.record().setText(1, "0001");
    // Reading still works after the fallback: the stored row is found by key 0.
    EXPECT_EQ(fm.tryFetch(0), Level::Benign);
}

// A database folder this workstation may read but not write: the SQL tables fall back to a
// read-only open with message 2, as keyed files do, and their files, journal included, are
// left exactly as they were.
TEST_F(Managers, ADatabaseFolderThatCannotBeWrittenIsReadOnly) {
    // Same early return as for the keyed file, because a superuser ignores the permissions set
    // below.
    if (!testsupport::runAsOrdinaryUser()) return;
    {
        Table t(parentDecl());
        FileManager fm(t, "PARENT");
        ASSERT_EQ(fm.open(), Level::Benign);
        // Inserted without codes into an empty table, these get 1 and 2, so code 2 below is "Dos".
        for (const char* name : {"Uno", "Dos"}) {
            t.record().clear();
            t.record().setText(par::Name, name);
            ASSERT_EQ(fm.insert(), Level::Benign);
        }
    }
    // Every connection has closed: the database lies in its file alone, in WAL mode.
    const fs::path db = dir_ / "db";
    std::vector<std::pair<std::string, std::string>> before;
    // Keeps each file's name and full contents for the comparison at the end, and takes write
    // access away from each file.
    for (const auto& e : fs::directory_iterator(db)) {
        std::ifstream in(e.path(), std::ios::binary);
        before.emplace_back(e.path().filename().string(),
                            std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
        fs::permissions(e.path(), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    }
    ASSERT_FALSE(before.empty());
    // The folder keeps read and search permission but loses write, so no journal or WAL file can
    // be created beside the database.
    fs::permissions(db, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                            fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);

    // Two rounds: the second must meet the same fallback and the same bytes, showing the first
    // read-only session left nothing behind.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        shown_.clear();
        Table t(parentDecl());
        FileManager fm(t, "PARENT");
        fm.setLockRecover(10);
        ASSERT_EQ(fm.open(), Level::Benign) << (shown_.empty() ? std::string() : shown_.back().text);
        ASSERT_EQ(shownIds(), std::vector<int>{core::msg::kAccessDenied});
        EXPECT_EQ(shown_[0].text, "Could not get write access to PARENT so trying read-only.");
        EXPECT_TRUE(fm.readOnly());
        t.record().setInteger(par::Code, 2);
        ASSERT_EQ(fm.tryFetch(par::PK), Level::Benign);
        // Name is a 20-character field whose text comes back padded, so only its first letters are
        // compared.
        EXPECT_EQ(t.record().text(par::Name).substr(0, 3), "Dos");
        // Writing is refused, with a message, and changes nothing.
        shown_.clear();
        t.record().clear();
        t.record().setText(par::Name, "Tres");
        // An insert through a read-only open is refused and shows a message. The byte comparison
        // after the loop shows it wrote nothing.
        EXPECT_NE(fm.insert(), Level::Benign);
        EXPECT_FALSE(shown_.empty());
    }
    std::vector<std::pair<std::string, std::string>> after;
    for (const auto& e : fs::directory_iterator(db)) {
        std::ifstream in(e.path(), std::ios::binary);
        after.emplace_back(e.path().filename().string(),
                           std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
    }
    // Directory iteration order is unspecified, so both lists are sorted before they are compared.
    std::sort(before.begin(), before.end());
    std::sort(after.begin(), after.end());
    EXPECT_TRUE(before == after) << "the database folder was changed";
    // Gives the folder its write permission back, so the fixture's TearDown can remove its files.
    fs::permissions(db, fs::perms::owner_all);
}

// A commit that the disk refuses (here a file-size limit of 0, as on a full disk) is reported
// as a failure of what the transaction did: adding rows, changing them or deleting them.
TEST_F(Managers, AFailedCommitNamesWhatTheTransactionDid) {
    // In the threadsafe style gtest runs the test again in a fresh process for each death test, so
    // the child starts from a clean process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case {
        const char* what;
        int id;
    };
    // Each case pairs what the transaction does with the message id the failed commit should show.
    // The child returns that id as its exit code.
    for (const Case c : {Case{"add", core::msg::kAddError}, Case{"change", core::msg::kPutError},
                         Case{"delete", core::msg::kDeleteError}}) {
        // The child stores "Uno" as code 1 outside any transaction. Inside one it then adds "Dos",
        // changes row 1, or deletes row 1. Once files may no longer grow, the commit must fail. It
        // must show exactly one message, whose id becomes the exit code; 99 means some other
        // number of messages.
        EXPECT_EXIT(
            {
                // The child's standard error cannot be written once no file may grow: it tells
                // through its exit code, the id of the one message shown (100 and up: a step
                // before the commit failed).
                const auto stop = [](int step) { std::exit(100 + step); };
                Table t(parentDecl());
                FileManager fm(t, "PARENT");
                if (fm.open() != Level::Benign) stop(0);
                t.record().clear();
                t.record().setText(par::Name, "Uno");
                if (fm.insert() != Level::Benign) stop(1);
                const std::string what = c.what;
                if (fm.begin() != Level::Benign) stop(2);
                t.record().clear();
                t.record().setText(par::Name, "Dos");
                if (what == "add" && fm.insert() != Level::Benign) stop(3);
                t.record().setInteger(par::Code, 1);
                if (what != "add" && fm.fetch(par::PK) != Level::Benign) stop(4);
                t.record().setText(par::Name, "Uno bis");
                if (what == "change" && fm.update() != Level::Benign) stop(5);
                if (what == "delete" && fm.deleteRecord() != Level::Benign) stop(6);
                // No file may grow from here on.
                std::signal(SIGXFSZ, SIG_IGN);
                const struct rlimit none{};
                ::setrlimit(RLIMIT_FSIZE, &none);
                shown_.clear();
                if (fm.commit() == Level::Benign) stop(7);
                std::exit(shown_.size() == 1 ? shown_[0].id : 99);
            },
            ::testing::ExitedWithCode(c.id), "")
            << c.what;
    }
}

TEST_F(Managers, RefusedAccessEvenReadOnlyIsReportedNotHidden) {
    // A folder where the file should be: neither writing nor reading is possible.
    static const TableDecl decl = [] {
        // A text-driver table whose path is made a folder below, so the open can get neither write
        // nor read access.
        TableDecl k;
        k.label = "LINES";
        k.driver = DriverKind::Text;
        k.externalName = "g:\\lines";
        RecordLayout l("LIN");
        l.addString("LIN_Text", 10);
        k.layout = std::move(l);
        return k;
    }();
    fs::create_directories(dir_ / "g" / "lines");
    Table t(decl);
    FileManager fm(t, "LINES");
    fm.setLockRecover(10);
    EXPECT_NE(fm.open(), Level::Benign);
    EXPECT_FALSE(t.isOpen());
    EXPECT_EQ(fm.useCount(), 0);
    // Both messages are expected, in order: first the fallback to read-only, then the open error
    // when reading fails as well. No use stays counted.
    ASSERT_EQ(shownIds(), (std::vector<int>{core::msg::kAccessDenied, core::msg::kOpenError}));
    EXPECT_EQ(shown_[0].text, "Could not get write access to LINES so trying read-only.");
    EXPECT_NE(shown_[1].text.find("LINES"), std::string::npos) << shown_[1].text;
}

// ---- Reading and writing ---------------------------------------------------------------------

TEST_F(Managers, FetchWithAndWithoutMessage) {
    Table t(parentDecl());
    FileManager fm(t, "PARENT");
    ASSERT_EQ(fm.open(), Level::Benign);
    t.record().setInteger(par::Code, 7);
    // Code 7 does not exist. tryFetch reports Notify and shows nothing, while fetch shows
    // kRetrieveError naming PARENT.
    EXPECT_EQ(fm.tryFetch(par::PK), Level::Notify);
    EXPECT_TRUE(shown_.empty());
    EXPECT_NE(fm.fetch(par::PK), Level::Benign);
    ASSERT_EQ(shownIds(), std::vector<int>{core::msg::kRetrieveError});
    EXPECT_NE(shown_[0].text.find("PARENT"), std::string::npos);
}

TEST_F(Managers, DuplicateNamesTheKeyThatRefusedIt) {
    Table t(childDecl());
    FileManager fm(t, "CHILD");
    ASSERT_EQ(fm.open(), Level::Benign);
    Record& r = t.record();
    r.clear();
    r.setInteger(chi::Id, 1);
    r.setText(chi::Text, "uno");
    ASSERT_EQ(fm.insert(), Level::Benign);
    // The buffer still holds text "uno" from row 1, so only the primary key differs, and the
    // unique IX_Text key refuses the row.
    r.setInteger(chi::Id, 2);  // a new primary key, the same text
    EXPECT_NE(fm.insert(), Level::Benign);
    ASSERT_EQ(shownIds(), std::vector<int>{core::msg::kDuplicateKey});
    EXPECT_EQ(shown_[0].text, "Adding this record creates a duplicate entry for the key: CHI:IX_Text");
    EXPECT_EQ(count(t), 1);
    // Without a message the refusal is still a refusal.
    EXPECT_EQ(fm.tryInsert(), Level::Notify);
    EXPECT_EQ(shown_.size(), 1u);
    EXPECT_EQ(core::errorCode(), core::errc::kDuplicateKey);
}

TEST_F(Managers, UpdateAndDeleteTheRowLastRead) {
    Table t(childDecl());
    FileManager fm(t, "CHILD");
    ASSERT_EQ(fm.open(), Level::Benign);
    for (int i = 1; i <= 3; ++i) {
        t.record().clear();
        t.record().setInteger(chi::Id, i);
        t.record().setText(chi::Text, "t" + std::to_string(i));
        ASSERT_EQ(fm.insert(), Level::Benign);
    }
    t.record().setInteger(chi::Id, 2);
    // The fetch makes row 2 the row last read, so update and deleteRecord below act on it.
    ASSERT_EQ(fm.fetch(chi::PK), Level::Benign);
    t.record().setText(chi::Text, "t3");
    // Row 3 already has text "t3", so the update clashes on IX_Text and uses the same duplicate
    // message as an add.
    EXPECT_NE(fm.update(), Level::Benign) << "t3 is taken";
    EXPECT_EQ(shown_.back().text, "Adding this record creates a duplicate entry for the key: CHI:IX_Text");
    t.record().setText(chi::Text, "dos");
    EXPECT_EQ(fm.update(), Level::Benign);
    // Deletes row 2, now "dos". The lookup by IX_Text then finds nothing.
    EXPECT_EQ(fm.deleteRecord(), Level::Benign);
    EXPECT_EQ(count(t), 2);
    t.record().setText(chi::Text, "dos");
    EXPECT_EQ(fm.tryFetch(chi::IX_Text), Level::Notify);
}

// ---- Auto-numbering --------------------------------------------------------------------------

TEST_F(Managers, AutoNumbersFromTheHighestCode) {
    Table t(parentDecl());
    FileManager fm(t, "PARENT");
    ASSERT_EQ(fm.open(), Level::Benign);
    // primeRecord fills Code with the next number; in an empty table that is 1.
    ASSERT_EQ(fm.primeRecord(), Level::Benign);
    EXPECT_EQ(t.record().integer(par::Code), 1) << "an empty table starts at 1";
    t.record().setText(par::Name, "Ana");
    ASSERT_EQ(fm.insert(), Level::Benign);

    // An insert without priming is numbered by the manager, whatever the buffer still holds
    // from the row before.
    t.record().setText(par::Name, "Luis");
    ASSERT_EQ(fm.insert(), Level::Benign);
    EXPECT_EQ(t.record().integer(par::Code), 2);
    // No prime came before this insert, and the test expects 40 to be replaced by 3. In
    // TypedCodeThatExists a prime comes first, and the typed codes 1 and 9 are kept.
    t.record().setInteger(par::Code, 40);
    t.record().setText(par::Name, "Eva");
    ASSERT_EQ(fm.insert(), Level::Benign);
    EXPECT_EQ(t.record().integer(par::Code), 3);

    ASSERT_EQ(fm.primeRecord(), Level::Benign);
    EXPECT_EQ(t.record().integer(par::Code), 4);
    EXPECT_TRUE(shown_.empty());
}

TEST_F(Managers, NumberingLeavesTheWalkAlone) {
    Table t(parentDecl());
    FileManager fm(t, "PARENT");
    ASSERT_EQ(fm.open(), Level::Benign);
    for (int i = 0; i < 5; ++i) {
        t.record().setText(par::Name, "n" + std::to_string(i));
        ASSERT_EQ(fm.insert(), Level::Benign);
    }
    // Table calls return 0 on success. set starts a walk in ascending PK order, and two nexts stop
    // at code 2.
    ASSERT_EQ(t.set(par::PK, true), 0);
    ASSERT_EQ(t.next(), 0);
    ASSERT_EQ(t.next(), 0);
    ASSERT_EQ(t.record().integer(par::Code), 2);
    t.record().setText(par::Name, "nuevo");
    ASSERT_EQ(fm.insert(), Level::Benign);
    // Five rows exist, so the new one is numbered 6, while the walk's position stays at 2.
    EXPECT_EQ(t.record().integer(par::Code), 6);
    std::vector<std::int64_t> rest;
    while (t.next() == 0) rest.push_back(t.record().integer(par::Code));
    // The walk continues after 2 and reaches the new row 6 at the end.
    EXPECT_EQ(rest, (std::vector<std::int64_t>{3, 4, 5, 6})) << "the walk goes on where it was";
}

TEST_F(Managers, TypedCodeThatExistsIsADuplicateNeverRenumbered) {
    Table t(parentDecl());
    FileManager fm(t, "PARENT");
    ASSERT_EQ(fm.open(), Level::Benign);
    for (const char* name : {"Ana", "Luis"}) {
        // Each insert is primed, so the two rows get codes 1 and 2, and the next prime gives 3.
        fm.primeRecord();
        t.record().setText(par::Name, name);
        ASSERT_EQ(fm.insert(), Level::Benign);
    }
    ASSERT_EQ(fm.primeRecord(), Level::Benign);
    ASSERT_EQ(t.record().integer(par::Code), 3);
    t.record().setInteger(par::Code, 1);  // the operator types a code that exists
    t.record().setText(par::Name, "Eva");
    // The typed code 1 is kept, so the primary key refuses it with the PK_PARENT duplicate message
    // instead of moving the row to a free number.
    EXPECT_NE(fm.insert(), Level::Benign);
    ASSERT_EQ(shownIds(), std::vector<int>{core::msg::kDuplicateKey});
    EXPECT_EQ(shown_[0].text, "Adding this record creates a duplicate entry for the key: PAR:PK_PARENT");
    EXPECT_EQ(count(t), 2) << "the row was not stored under another code";
    EXPECT_EQ(t.record().integer(par::Code), 1) << "the typed code stays for the operator to correct";

    // A typed code that is free is stored as typed.
    t.record().setInteger(par::Code, 9);
    EXPECT_EQ(fm.insert(), Level::Benign);
    EXPECT_EQ(t.record().integer(par::Code), 9);
}

TEST_F(Managers, NumberTakenMeanwhileIsTakenAfresh) {
    Table t(parentDecl());
    FileManager fm(t, "PARENT");
    ASSERT_EQ(fm.open(), Level::Benign);
    // The prime gives 1 while the table is empty; the thread below then takes 1 and 2 before the
    // insert.
    ASSERT_EQ(fm.primeRecord(), Level::Benign);
    ASSERT_EQ(t.record().integer(par::Code), 1);
    t.record().setText(par::Name, "Ana");

    // Another thread stores code 1 and 2 between the priming and the insert.
    std::thread other([] {
        Table o(parentDecl());
        FileManager ofm(o, "PARENT");
        ASSERT_EQ(ofm.open(), Level::Benign);
        for (int code : {1, 2}) {
            o.record().clear();
            o.record().setInteger(par::Code, code);
            o.record().setText(par::Name, "Otro");
            ASSERT_EQ(o.add(), 0);
        }
        ofm.kill();
    });
    other.join();

    // The primed code 1 is now taken. The test expects the insert to take 3 without a message.
    EXPECT_EQ(fm.insert(), Level::Benign);
    EXPECT_EQ(t.record().integer(par::Code), 3);
    EXPECT_TRUE(shown_.empty());
    EXPECT_EQ(count(t), 3);
}

TEST_F(Managers, NumbersInsideATransactionAndRollsBack) {
    Table t(parentDecl());
    FileManager fm(t, "PARENT");
    ASSERT_EQ(fm.open(), Level::Benign);
    {
        // A guard over the manager. The insert numbers follow the rows stored in this same open
        // transaction: 1 to 50.
        Transaction tx(fm);
        ASSERT_TRUE(tx.active());
        for (int i = 0; i < 50; ++i) {
            t.record().setText(par::Name, "n" + std::to_string(i));
            ASSERT_EQ(fm.insert(), Level::Benign);
            ASSERT_EQ(t.record().integer(par::Code), i + 1);
        }
        // A direct statement takes the next number behind the manager's back.
        t.record().setInteger(par::Code, 51);
        // A direct add stores 51 inside the transaction. The manager's next insert takes 52, so it
        // sees that row rather than counting on its own.
        ASSERT_EQ(t.add(), 0);
        ASSERT_EQ(fm.insert(), Level::Benign);
        EXPECT_EQ(t.record().integer(par::Code), 52);
        EXPECT_EQ(tx.commit(), Level::Benign);
    }
    EXPECT_EQ(count(t), 52);
    {
        Transaction tx(fm);
        t.record().setText(par::Name, "gone");
        ASSERT_EQ(fm.insert(), Level::Benign);
        EXPECT_EQ(count(t), 53);
    }  // not committed
    EXPECT_EQ(count(t), 52);
    ASSERT_EQ(fm.primeRecord(), Level::Benign);
    EXPECT_EQ(t.record().integer(par::Code), 53);
}

// The guard keeps what it commits and nothing else: a rollback, early or at the end of its
// scope, keeps the thread's error status (why the work stopped), and a guard made inside the
// manager's open transaction leaves that one to its maker.
TEST_F(Managers, ATransactionGuardKeepsOnlyWhatItCommits) {
    Table t(parentDecl());
    FileManager fm(t, "PARENT");
    ASSERT_EQ(fm.open(), Level::Benign);
    // Clears the buffer and inserts, so the manager numbers each row.
    const auto add = [&](const char* name) {
        t.record().clear();
        t.record().setText(par::Name, name);
        return fm.insert();
    };
    {
        // A guard over the bare table, not over the manager.
        Transaction tx(t);
        ASSERT_TRUE(tx.active());
        ASSERT_EQ(add("uno"), Level::Benign);
        core::setError(core::errc::kDuplicateKey);
        tx.rollback();
        EXPECT_FALSE(tx.active());
        // The explicit rollback keeps the error set just before it. A later commit on the
        // rolled-back guard returns Notify.
        EXPECT_EQ(core::errorCode(), core::errc::kDuplicateKey);
        EXPECT_EQ(tx.commit(), Level::Notify) << "a rolled back guard commits nothing";
    }
    EXPECT_EQ(count(t), 0);
    {
        Transaction tx(fm);
        ASSERT_EQ(add("dos"), Level::Benign);
        core::setError(core::errc::kRecordNotFound);
    }
    // Leaving the scope without a commit rolls back "dos" and keeps kRecordNotFound. The manager
    // is no longer in a transaction, and the table is still empty.
    EXPECT_EQ(core::errorCode(), core::errc::kRecordNotFound);
    EXPECT_FALSE(fm.inTransaction());
    EXPECT_EQ(count(t), 0);
    {
        Transaction outer(fm);
        ASSERT_EQ(add("tres"), Level::Benign);
        {
            // The inner guard begins inside the outer one's transaction. Its scope end does not
            // roll back "cuatro", so the outer commit stores both rows: count 2.
            Transaction inner(fm);
            EXPECT_TRUE(inner.active());
            ASSERT_EQ(add("cuatro"), Level::Benign);
        }
        EXPECT_TRUE(fm.inTransaction());
        EXPECT_EQ(outer.commit(), Level::Benign);
    }
    EXPECT_EQ(count(t), 2);
}

// Another writer's transaction is waited for, not failed on: a transaction holds the store
// from its beginning, so what it reads before it writes is what it writes over. The second
// writer begins while the first holds the store, reads, and writes once the first committed.
TEST_F(Managers, ATransactionWaitsForAnotherWritersTransaction) {
    {
        // Seeds "Uno" in its own scope, so its connection closes before the two writers start.
        Table t(parentDecl());
        FileManager fm(t, "PARENT");
        ASSERT_EQ(fm.open(), Level::Benign);
        t.record().setText(par::Name, "Uno");
        ASSERT_EQ(fm.insert(), Level::Benign);
    }
    std::mutex m;
    std::condition_variable cv;
    // Shared between the main thread and both writers, and touched only under m. first and second
    // start as Notify, so a writer whose open fails leaves a failure to assert on.
    bool firstHolds = false, secondRead = false, firstDone = false;
    Level first = Level::Notify, second = Level::Notify;
    std::int64_t secondSaw = -1;
    // Each writer runs in its own thread with its own Table and manager, and so its own
    // connection. name and work are copied; the rest is shared by reference and outlives the
    // threads because both are joined.
    const auto writer = [&](const char* name, const std::function<Level(Table&, FileManager&)>& work) {
        return std::thread([&, name, work] {
            Table t(parentDecl());
            FileManager fm(t, name);
            if (fm.open() == Level::Benign) work(t, fm);
        });
    };
    const auto add = [](Table& t, FileManager& fm, const char* name) {
        t.record().clear();
        t.record().setText(par::Name, name);
        return fm.insert();
    };
    // The first writer begins, adds "Dos", then tells the second it holds the store. It waits at
    // most 300 ms for the second's read before committing.
    std::thread a = writer("PARENT", [&](Table& t, FileManager& fm) {
        Transaction tx(fm);
        const Level added = add(t, fm, "Dos");
        std::unique_lock lock(m);
        firstHolds = true;
        cv.notify_all();
        // The second writer reads at once if it could begin beside this one; waiting for
        // it would wait in vain when it cannot.
        cv.wait_for(lock, std::chrono::milliseconds(300), [&] { return secondRead; });
        first = added == Level::Benign ? tx.commit() : added;
        firstDone = true;
        cv.notify_all();
        return first;
    });
    {
        std::unique_lock lock(m);
        // The second writer starts only once the first holds its transaction, so it always begins
        // while the first is uncommitted.
        cv.wait(lock, [&] { return firstHolds; });
    }
    // If its begin waits for the first writer, the 300 ms wait runs out, the first commits, and
    // this read sees 2 rows. A begin beside the first would read 1.
    std::thread b = writer("PARENT", [&](Table& t, FileManager& fm) {
        Transaction tx(fm);
        secondSaw = t.records();
        std::unique_lock lock(m);
        secondRead = true;
        cv.notify_all();
        cv.wait(lock, [&] { return firstDone; });
        lock.unlock();
        const Level added = add(t, fm, "Tres");
        second = added == Level::Benign ? tx.commit() : added;
        return second;
    });
    a.join();
    b.join();
    EXPECT_EQ(first, Level::Benign);
    EXPECT_EQ(second, Level::Benign);
    EXPECT_EQ(secondSaw, 2) << "the second writer read before the first had committed";
    Table t(parentDecl());
    // A fresh read-only connection confirms all three rows: Uno, Dos and Tres.
    ASSERT_EQ(t.open(OpenMode::ReadOnly), 0);
    EXPECT_EQ(count(t), 3);
}

// A commit that the disk refuses is taken back whole: the thread's next write is stored for
// good instead of joining what was left of the refused transaction, and other connections see
// it. Over a manager and over a bare table alike.
TEST_F(Managers, AFailedCommitLeavesNoTransactionOpen) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const bool overManager : {true, false}) {
        // For a guard over the manager and over the bare table, the child adds "Uno", then fails
        // to commit "Dos" with files unable to grow. It restores the limit and checks that no
        // transaction is left. "Tres" must then be stored on its own, and a new guard must hold
        // the store at once.
        EXPECT_EXIT(
            {
                // The child tells through its exit code: 0, or 100 and up for the step that went wrong.
                const auto stop = [](int step) { std::exit(100 + step); };
                Table t(parentDecl());
                FileManager fm(t, "PARENT");
                const auto add = [&](const char* name) {
                    t.record().clear();
                    t.record().setText(par::Name, name);
                    return fm.insert();
                };
                if (fm.open() != Level::Benign || add("Uno") != Level::Benign) stop(0);
                {
                    std::optional<Transaction> tx;
                    if (overManager) tx.emplace(fm);
                    else tx.emplace(t);
                    if (!tx->active() || add("Dos") != Level::Benign) stop(1);
                    // No file may grow while the commit runs.
                    std::signal(SIGXFSZ, SIG_IGN);
                    struct rlimit limit{};
                    ::getrlimit(RLIMIT_FSIZE, &limit);
                    const rlim_t was = limit.rlim_cur;
                    limit.rlim_cur = 0;
                    ::setrlimit(RLIMIT_FSIZE, &limit);
                    if (tx->commit() == Level::Benign) stop(2);
                    limit.rlim_cur = was;
                    ::setrlimit(RLIMIT_FSIZE, &limit);
                }
                if (fm.inTransaction()) stop(3);
                if (add("Tres") != Level::Benign) stop(4);
                {
                    // The next transaction begins anew and holds its store from the start.
                    std::optional<Transaction> again;
                    if (overManager) again.emplace(fm);
                    else again.emplace(t);
                    if (!again->active()) stop(5);
                    if (!heldAgainstWriters(dir_ / "db")) stop(6);
                    if (add("Cuatro") != Level::Benign || again->commit() != Level::Benign) stop(7);
                }
                std::int64_t seen = -1;
                std::thread([&seen] {
                    // Another thread gives another connection. Three rows means "Uno", "Tres" and
                    // "Cuatro"; "Dos" went with the failed commit.
                    Table other(parentDecl());
                    if (other.open(OpenMode::ReadOnly) == 0) seen = other.records();
                }).join();
                std::exit(seen == 3 ? 0 : 50 + static_cast<int>(seen));
            },
            ::testing::ExitedWithCode(0), "")
            << (overManager ? "over a manager" : "over a table");
    }
}

// ---- Validation and stamps -------------------------------------------------------------------

TEST_F(Managers, ValidatesInFieldOrderBeforeWriting) {
    Table pt(parentDecl());
    CheckedParents parents(pt, "PARENT");
    ASSERT_EQ(parents.open(), Level::Benign);

    struct Case {
        const char* name;
        bool valid;
    };
    // Converted like the accepted list, so the buffer holds "Tomás" in the same encoding.
    const std::string tomas = core::utf8ToCp1252("Tomás");
    for (const Case c : {Case{"Ana", true}, Case{tomas.c_str(), true}, Case{"ana", false},
                         Case{"", false}, Case{"An", false}, Case{"Ana Luis", false}}) {
        SCOPED_TRACE(c.name);
        shown_.clear();
        pt.record().setText(par::Name, c.name);
        int failed = -1;
        // With show false, validateRecord reports the first failing field through failed, or 0
        // when all pass, and shows nothing.
        EXPECT_EQ(parents.validateRecord(&failed, false) == Level::Benign, c.valid);
        EXPECT_EQ(failed, c.valid ? 0 : par::Name);
        EXPECT_TRUE(shown_.empty());
        if (!c.valid) {
            EXPECT_EQ(parents.validateField(par::Name, false), Level::Notify);
            // The same check with show true displays kFieldNotInList, worded with checkInList's
            // second argument.
            EXPECT_NE(parents.validateField(par::Name, true), Level::Benign);
            ASSERT_EQ(shownIds(), std::vector<int>{core::msg::kFieldNotInList});
            EXPECT_EQ(shown_[0].text, core::utf8ToCp1252("The value of PAR:PAR_Name must be in the list : "
                                                         "'Ana','Luis','Eva','Tomás'."));
        }
    }
    const auto before = count(pt);
    pt.record().setText(par::Name, "nadie");
    // insert runs the same validation first, so "nadie", which is not in the list, is refused and
    // no row is written.
    EXPECT_NE(parents.insert(), Level::Benign);
    EXPECT_EQ(count(pt), before) << "a failing field refuses the insert";
    EXPECT_EQ(shown_.back().id, core::msg::kFieldNotInList);
}

TEST_F(Managers, ExistenceCheckKeepsTheRelatedBufferAndPosition) {
    Table pt(parentDecl());
    FileManager parents(pt, "PARENT");
    Table ct(childDecl());
    CheckedChildren children(ct, parents);
    // init installs the child manager's write hooks before the child table is used.
    children.init();
    ASSERT_EQ(parents.open(), Level::Benign);
    ASSERT_EQ(children.open(), Level::Benign);
    for (const char* name : {"Ana", "Luis"}) {
        parents.primeRecord();
        pt.record().setText(par::Name, name);
        ASSERT_EQ(parents.insert(), Level::Benign);
    }
    // The parent buffer holds row 2, changed on screen and not yet written.
    pt.record().setInteger(par::Code, 2);
    ASSERT_EQ(parents.fetch(par::PK), Level::Benign);
    pt.record().setText(par::Name, "Luis editado");
    // Copies the parent buffer as it stands, with unsaved edits, so the test can compare it after
    // the child's lookup.
    const Record onScreen = pt.record();

    ct.record().clear();
    ct.record().setInteger(chi::Id, 1);
    ct.record().setInteger(chi::Parent, 1);
    ct.record().setText(chi::Text, "a");
    // Validation looks up parent 1 by primary key in the parent table. The buffer must then equal
    // onScreen again.
    EXPECT_EQ(children.insert(), Level::Benign);
    EXPECT_TRUE(pt.record() == onScreen) << "the lookup left the parent buffer as it was";
    // ... and the position: the parent's put still rewrites row 2.
    ASSERT_EQ(parents.update(), Level::Benign);
    pt.record().setInteger(par::Code, 2);
    ASSERT_EQ(parents.fetch(par::PK), Level::Benign);
    EXPECT_EQ(pt.record().text(par::Name).substr(0, 12), "Luis editado");

    ct.record().setInteger(chi::Id, 2);
    ct.record().setInteger(chi::Parent, 5);
    ct.record().setText(chi::Text, "b");
    // Parent 5 does not exist, so the insert is refused with kFieldNotInFile, its title and text
    // naming the PARENT file.
    EXPECT_NE(children.insert(), Level::Benign);
    ASSERT_EQ(shownIds(), std::vector<int>{core::msg::kFieldNotInFile});
    EXPECT_EQ(shown_[0].title, "Field contents error");
    EXPECT_EQ(shown_[0].text, "The value of CHI:CHI_Parent must be found in the PARENT file.");
    EXPECT_EQ(count(ct), 1);
    EXPECT_EQ(children.validateField(chi::Parent, false), Level::Notify);
}

TEST_F(Managers, StampsEveryWriteOfTheInstanceAndKeepsItsResult) {
    Table pt(parentDecl());
    FileManager parents(pt, "PARENT");
    Table ct(childDecl());
    CheckedChildren children(ct, parents);
    children.init();
    ASSERT_EQ(children.open(), Level::Benign);
    // The parent manager is opened before the parent is inserted; the child's validation will look
    // parent 1 up there.
    parents.open();
    parents.primeRecord();
    pt.record().setText(par::Name, "Ana");
    ASSERT_EQ(parents.insert(), Level::Benign);

    ct.record().clear();
    ct.record().setInteger(chi::Id, 1);
    ct.record().setInteger(chi::Parent, 1);
    ct.record().setText(chi::Text, "a");
    ASSERT_EQ(children.insert(), Level::Benign);
    // beforeAdd set kRecordNotFound, yet the successful insert leaves the thread's error at 0, and
    // the row carries the add stamp.
    EXPECT_EQ(core::errorCode(), 0) << "the stamp's own failure does not leak into the write's";
    EXPECT_EQ(ct.record().text(chi::Code), "alta");

    // A direct statement is stamped too.
    ct.record().setInteger(chi::Id, 2);
    ct.record().setText(chi::Text, "b");
    // Cleared before a direct add, so the "alta" read back can only come from the hook.
    ct.record().setText(chi::Code, "");
    ASSERT_EQ(ct.add(), 0);
    ct.record().setInteger(chi::Id, 2);
    ASSERT_EQ(ct.fetch(chi::PK), 0);
    EXPECT_EQ(ct.record().text(chi::Code), "alta");
    ASSERT_EQ(ct.put(), 0);
    ASSERT_EQ(ct.fetch(chi::PK), 0);
    EXPECT_EQ(ct.record().text(chi::Code), "modi");  // STRING(4)

    // A refused write still reports its refusal.
    ct.record().setInteger(chi::Id, 3);
    ct.record().setText(chi::Text, "a");
    // Text "a" belongs to row 1, so IX_Text refuses this add. The return value and the thread's
    // error stay kDuplicateKey despite the hook's own error.
    EXPECT_EQ(ct.add(), core::errc::kDuplicateKey);
    EXPECT_EQ(core::errorCode(), core::errc::kDuplicateKey);

    // Without the hooks (after kill) nothing is stamped.
    children.kill();
    ASSERT_EQ(ct.open(), 0);
    ct.record().setInteger(chi::Id, 4);
    ct.record().setText(chi::Text, "d");
    ct.record().setText(chi::Code, "none");
    ASSERT_EQ(ct.add(), 0);
    ASSERT_EQ(ct.fetch(chi::PK), 0);
    EXPECT_EQ(ct.record().text(chi::Code), "none");
}

// ---- Save and restore, alias -----------------------------------------------------------------

TEST_F(Managers, SaveAndRestoreAroundALookup) {
    Table t(childDecl());
    FileManager fm(t, "CHILD");
    ASSERT_EQ(fm.open(), Level::Benign);
    for (int i = 1; i <= 5; ++i) {
        t.record().clear();
        t.record().setInteger(chi::Id, i);
        t.record().setText(chi::Text, "t" + std::to_string(i));
        ASSERT_EQ(fm.insert(), Level::Benign);
    }
    // A walk is at row 2 and the buffer is being edited.
    ASSERT_EQ(t.set(chi::PK, true), 0);
    ASSERT_EQ(t.next(), 0);
    ASSERT_EQ(t.next(), 0);
    ASSERT_EQ(t.record().integer(chi::Id), 2);
    t.record().setText(chi::Text, "editado");
    const Record edited = t.record();

    // The test expects restoreFile to bring back both the edited buffer and row 2 as the row last
    // read, after the fetch of row 5.
    const SavedFile saved = fm.saveFile();
    t.record().setInteger(chi::Id, 5);
    ASSERT_EQ(fm.fetch(chi::PK), Level::Benign);
    fm.restoreFile(saved);
    EXPECT_TRUE(t.record() == edited);
    ASSERT_EQ(fm.update(), Level::Benign) << "the row last read is row 2 again";
    t.record().setText(chi::Text, "editado");
    // The edit was written to row 2: looking up its text finds Id 2.
    ASSERT_EQ(fm.tryFetch(chi::IX_Text), Level::Benign);
    EXPECT_EQ(t.record().integer(chi::Id), 2);
}

TEST_F(Managers, AliasHasItsOwnBufferOverTheSameRows) {
    Table real(parentDecl());
    Table alias(parentAliasDecl());
    FileManager realFm(real, "PARENT");
    FileManager aliasFm(alias, "PARENT2");
    // The alias link is set before any open, so opening the alias also gives the real manager a
    // use.
    aliasFm.setAliasOf(&realFm);

    ASSERT_EQ(aliasFm.open(), Level::Benign);
    // The use the alias gives is lazy: useCount is 1 before realFm opens. After realFm's own open
    // and close, closing the alias must leave the real table closed.
    EXPECT_EQ(realFm.useCount(), 1) << "the alias holds a lazy use of the file it aliases";
    ASSERT_EQ(realFm.open(), Level::Benign);
    for (const char* name : {"Ana", "Luis"}) {
        realFm.primeRecord();
        real.record().setText(par::Name, name);
        ASSERT_EQ(realFm.insert(), Level::Benign);
    }
    real.record().setInteger(par::Code, 1);
    ASSERT_EQ(realFm.fetch(par::PK), Level::Benign);
    const Record held = real.record();

    // Lower case: the IX_Name key ignores case and finds "Luis", code 2, in the alias buffer only.
    alias.record().setText(par::Name, "luis");
    ASSERT_EQ(aliasFm.fetch(par::IX_Name), Level::Benign);
    EXPECT_EQ(alias.record().integer(par::Code), 2);
    EXPECT_TRUE(real.record() == held) << "reading the alias leaves the real buffer alone";

    aliasFm.close();
    EXPECT_EQ(realFm.useCount(), 1);
    realFm.close();
    EXPECT_FALSE(real.isOpen());
}

// ---- Relation manager --------------------------------------------------------------------------

class ParentRelations : public RelationManager {
public:
    // The parent side of a one-to-many relation to the child's relation manager. rule_ is passed
    // for both rule arguments; with Restrict the tests expect both a delete and a change of the
    // code to be refused.
    ParentRelations(FileManager& fm, RelationManager& children, Rule rule, bool byDigits)
        : RelationManager(fm), children_(children), rule_(rule), byDigits_(byDigits) {}

protected:
    void addRelations() override {
        ++added;
        // By digits, parent code 23 is linked to a child's CHI_Code "0023" through IX_Code;
        // otherwise Code is linked to CHI_Parent through FK_PARENT.
        if (byDigits_)
            addRelation(children_, chi::IX_Code, {Link{par::Code, chi::Code, digitsLink(4)}}, rule_, rule_);
        else
            addRelation(children_, chi::FK_Parent, {Link{par::Code, chi::Parent, {}}}, rule_, rule_);
    }

public:
    // Counts calls to addRelations, so the tests can check that relations are added once, on first
    // need.
    int added = 0;

private:
    RelationManager& children_;
    Rule rule_;
    bool byDigits_;
};

class ChildRelations : public RelationManager {
public:
    // parents_ may be null; Family passes null, so the child side adds no relation of its own in
    // these tests.
    ChildRelations(FileManager& fm, RelationManager* parents) : RelationManager(fm), parents_(parents) {}

protected:
    void addRelations() override {
        if (parents_) addRelation(*parents_);  // back-reference
    }

private:
    RelationManager* parents_;
};

// Members are built in declaration order: the tables, then their managers, then childRm before
// parentRm, which refers to it. The destructor kills both relation managers before the members go.
struct Family {
    Table pt{parentDecl()};
    Table ct{childDecl()};
    FileManager parentFm{pt, "PARENT"};
    FileManager childFm{ct, "CHILD"};
    ChildRelations childRm{childFm, nullptr};
    ParentRelations parentRm;
    Family(Rule rule, bool byDigits) : parentRm(parentFm, childRm, rule, byDigits) {
        parentRm.init();
        childRm.init();
    }
    ~Family() {
        parentRm.kill();
        childRm.kill();
    }
    // A direct add: no numbering and no relation checks, so the code is stored as given.
    void addParent(int code, const char* name) {
        pt.record().clear();
        pt.record().setInteger(par::Code, code);
        pt.record().setText(par::Name, name);
        ASSERT_EQ(pt.add(), 0);
    }
    void addChild(int id, int parent, const char* digits) {
        ct.record().clear();
        ct.record().setInteger(chi::Id, id);
        ct.record().setInteger(chi::Parent, parent);
        // Each child text is "c" plus its id, which keeps the unique IX_Text key from refusing a
        // second child.
        ct.record().setText(chi::Text, "c" + std::to_string(id));
        ct.record().setText(chi::Code, digits);
        ASSERT_EQ(ct.add(), 0);
    }
    // Fetches through the parent manager, so that relation updates and deletes act on this row.
    void load(int code) {
        pt.record().setInteger(par::Code, code);
        ASSERT_EQ(parentFm.fetch(par::PK), Level::Benign);
    }
};

TEST_F(Managers, RelationsOpenTheFamilyLazilyOnFirstNeed) {
    Family f(Rule::Restrict, false);
    EXPECT_EQ(f.parentRm.added, 0) << "relations are added on first need";
    ASSERT_EQ(f.parentRm.open(), Level::Benign);
    EXPECT_EQ(f.parentRm.added, 1);
    EXPECT_TRUE(f.pt.isOpen());
    // The related table gets one use but stays closed until it is first used.
    EXPECT_EQ(f.childFm.useCount(), 1);
    EXPECT_FALSE(f.ct.isOpen()) << "related tables open when first used";
    ASSERT_EQ(f.parentRm.open(), Level::Benign);
    // A second open leaves added at 1, but counts a second use, so two closes are needed.
    EXPECT_EQ(f.parentRm.added, 1) << "once per thread";
    f.parentRm.close();
    f.parentRm.close();
    EXPECT_FALSE(f.pt.isOpen());
    // Closing the parent side releases the use it gave the child manager.
    EXPECT_EQ(f.childFm.useCount(), 0);
    ASSERT_NE(f.parentRm.relationTo(f.childRm), nullptr);
    // A relation exists only to the child's manager; asking for the parent itself gives null.
    EXPECT_EQ(f.parentRm.relationTo(f.parentRm), nullptr);
}

TEST_F(Managers, RestrictRulesRefuseAndReport) {
    struct Case {
        const char* what;
        bool byDigits;
    };
    for (const Case c : {Case{"by number", false}, Case{"by four digits", true}}) {
        SCOPED_TRACE(c.what);
        shown_.clear();
        Family f(Rule::Restrict, c.byDigits);
        ASSERT_EQ(f.parentRm.open(), Level::Benign);
        // The child table has only a lazy use here; useFile is called before the direct adds on
        // it.
        f.childFm.useFile();
        f.addParent(23, "Ana");
        f.addParent(24, "Luis");
        f.addChild(1, 23, "0023");

        // Delete: refused while the child exists, message 36 naming the related table.
        f.load(23);
        EXPECT_NE(f.parentRm.deleteRecord(), Level::Benign);
        ASSERT_EQ(shownIds(), std::vector<int>{core::msg::kRestrictDelete});
        EXPECT_EQ(shown_[0].title, "Referential Integrity Delete Error");
        EXPECT_EQ(shown_[0].text, "This record is referenced from the file CHILD. This record cannot be "
                                  "deleted while these references exist.");
        // The refused delete leaves both parents in place.
        EXPECT_EQ(count(f.pt), 2);

        // Update of the linking field: refused, the code is reset, nothing written.
        shown_.clear();
        f.load(23);
        // Code 23 has a child, so changing it to 30 is refused. The buffer's code goes back to 23,
        // while the name edit stays.
        f.pt.record().setInteger(par::Code, 30);
        f.pt.record().setText(par::Name, "Ana nueva");
        EXPECT_NE(f.parentRm.update(), Level::Benign);
        ASSERT_EQ(shownIds(), std::vector<int>{core::msg::kRestrictUpdate});
        EXPECT_EQ(shown_[0].text, "This record is referenced from the file CHILD. Linking field(s) have "
                                  "been restricted from change and have been reset to original values.");
        EXPECT_EQ(f.pt.record().integer(par::Code), 23);
        EXPECT_EQ(f.pt.record().text(par::Name).substr(0, 9), "Ana nueva") << "other edits stay on screen";
        f.load(23);
        // The name in the row is unchanged: "Ana" padded with a space, not "Ana nueva".
        EXPECT_EQ(f.pt.record().text(par::Name).substr(0, 4), "Ana ");

        // Changing other fields goes through; so do the rows without children.
        shown_.clear();
        f.pt.record().setText(par::Name, "Ana B");
        // Changing only the name is allowed. Row 24 has no child, so it may change its code to 25
        // and then be deleted.
        EXPECT_EQ(f.parentRm.update(), Level::Benign);
        f.load(24);
        f.pt.record().setInteger(par::Code, 25);
        EXPECT_EQ(f.parentRm.update(), Level::Benign);
        f.load(25);
        EXPECT_EQ(f.parentRm.deleteRecord(), Level::Benign);
        EXPECT_TRUE(shown_.empty());

        // Once the child is gone the parent can go.
        f.ct.record().setInteger(chi::Id, 1);
        ASSERT_EQ(f.childFm.fetch(chi::PK), Level::Benign);
        // The child is deleted through its relation manager, after which parent 23 may go.
        ASSERT_EQ(f.childRm.deleteRecord(), Level::Benign);
        f.load(23);
        EXPECT_EQ(f.parentRm.deleteRecord(), Level::Benign);
        EXPECT_EQ(count(f.pt), 0);
        // Both cases share the same database in this test's folder, so each must leave both tables
        // empty.
        EXPECT_EQ(count(f.ct), 0);  // the next case starts from empty tables
        f.parentRm.close();
    }
}

TEST_F(Managers, RuleNoneLeavesTheChildrenAlone) {
    Family f(Rule::None, false);
    ASSERT_EQ(f.parentRm.open(), Level::Benign);
    f.childFm.useFile();
    f.addParent(1, "Ana");
    f.addChild(1, 1, "0001");
    f.load(1);
    f.pt.record().setInteger(par::Code, 2);
    // With Rule::None, both the code change and the delete go through, and the child referring to
    // code 1 stays.
    EXPECT_EQ(f.parentRm.update(), Level::Benign);
    f.load(2);
    EXPECT_EQ(f.parentRm.deleteRecord(), Level::Benign);
    EXPECT_EQ(count(f.ct), 1);
    EXPECT_TRUE(shown_.empty());
    f.parentRm.close();
}

TEST_F(Managers, AliasRelationManagerUsesTheRealRelations) {
    Family f(Rule::Restrict, false);
    Table alias(parentAliasDecl());
    FileManager aliasFm(alias, "PARENT2");
    aliasFm.setAliasOf(&f.parentFm);
    // A plain RelationManager with no relations of its own; as an alias of parentRm it is expected
    // to apply the real parent's relations.
    RelationManager aliasRm(aliasFm);
    aliasRm.setAliasOf(&f.parentRm);
    aliasRm.init();
    // Opening the alias gives the child manager a use, as the real parent's open does.
    ASSERT_EQ(aliasRm.open(), Level::Benign);
    EXPECT_EQ(f.childFm.useCount(), 1);
    ASSERT_EQ(f.parentFm.useFile(), Level::Benign);
    f.addParent(5, "Eva");
    f.childFm.useFile();
    f.addChild(1, 5, "0005");
    alias.record().setInteger(par::Code, 5);
    ASSERT_EQ(aliasFm.fetch(par::PK), Level::Benign);
    // The delete through the alias is refused with the restrict message because child 1 refers to
    // parent 5.
    EXPECT_NE(aliasRm.deleteRecord(), Level::Benign);
    ASSERT_EQ(shownIds(), std::vector<int>{core::msg::kRestrictDelete});
    aliasRm.kill();
    // kill on the alias releases the child manager's use.
    EXPECT_EQ(f.childFm.useCount(), 0);
}

// A procedure's opened tables: what opened is closed, the last opened first; a failed open
// leaves nothing to close; a second closeAll closes nothing again.
TEST_F(Managers, OpenedTablesCloseWhatOpenedLastFirst) {
    // Makes the NOWHERE table impossible to create, so one open below fails.
    std::ofstream(dir_ / "g" / "blocked") << "not a folder";
    static const TableDecl firstDecl = makeParent("FIRST", true);
    static const TableDecl secondDecl = makeParent("SECOND", true);
    Table first(firstDecl), second(secondDecl), nowhere(uncreatableDecl());
    FileManager firstFm(first, "FIRST"), secondFm(second, "SECOND"), nowhereFm(nowhere, "NOWHERE");
    std::vector<std::string> closed;
    {
        OpenedTables opened;
        ASSERT_EQ(opened.open(firstFm), Level::Benign);
        // An open given as a pair of callbacks: the second runs at closeAll and records its name.
        ASSERT_EQ(opened.open(
                      [&] { return secondFm.open(); },
                      [&] {
                          closed.push_back("SECOND");
                          secondFm.close();
                      }),
                  Level::Benign);
        // A failed open is not recorded, so nothing for it is closed later.
        EXPECT_NE(opened.open(nowhereFm), Level::Benign);
        // An open callback that does not return Benign returns that result, and its close callback
        // never runs: "refused" is absent from the expected list.
        EXPECT_EQ(opened.open([] { return Level::Fatal; }, [&] { closed.push_back("refused"); }), Level::Fatal);
        EXPECT_EQ(firstFm.useCount(), 1);
        EXPECT_EQ(secondFm.useCount(), 1);
        EXPECT_TRUE(firstFm.isOpen());

        // Registered last, so closeAll runs it first and it records whether FIRST and SECOND were
        // still open at that moment.
        opened.open([] { return Level::Benign; }, [&] {
            // The last opened closes first: the others are still open.
            closed.push_back(firstFm.isOpen() && secondFm.isOpen() ? "LAST, before the others" : "LAST, too late");
        });
        // Closes in reverse order: the last callback, then SECOND's, then FIRST through its
        // manager, which records nothing.
        opened.closeAll();
        EXPECT_TRUE(opened.empty());
        EXPECT_EQ(firstFm.useCount(), 0);
        EXPECT_EQ(secondFm.useCount(), 0);
        EXPECT_EQ(nowhereFm.useCount(), 0);
        EXPECT_FALSE(firstFm.isOpen());
        // Nothing is left, so a second closeAll adds nothing to the closed list.
        opened.closeAll();
    }
    EXPECT_EQ(closed, (std::vector<std::string>{"LAST, before the others", "SECOND"}));
    EXPECT_EQ(firstFm.useCount(), 0);
}

// What is still open when the scope ends closes with it.
TEST_F(Managers, OpenedTablesCloseWhenTheScopeEnds) {
    // A separate static copy of PARENT's declaration; the label and external name are the same as
    // parentDecl's.
    static const TableDecl decl = makeParent("PARENT", true);
    Table t(decl);
    FileManager fm(t, "PARENT");
    {
        OpenedTables opened;
        ASSERT_EQ(opened.open(fm), Level::Benign);
        EXPECT_TRUE(fm.isOpen());
    }
    // The scope's end closes the table and releases the use it counted.
    EXPECT_FALSE(fm.isOpen());
    EXPECT_EQ(fm.useCount(), 0);
}

}  // namespace
}  // namespace data
