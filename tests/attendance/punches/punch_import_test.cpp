// The punch import on real files: a clock file on disk, HISRELOJ and LGRELOJ in SQLite, the
// payroll punch file in its keyed store.
#include "attendance/punches/punch_import.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <future>
#include <map>
#include <thread>
#include <utility>

#include "attendance/dictionary/clock_file.h"
#include "platform/core/codepage.h"
#include "platform/core/dospath.h"
#include "platform/core/runtime_settings.h"
#include "platform/data/opened.h"
#include "tests/attendance/punches/import_walk.h"
#include "tests/attendance/punches/punch_fixture.h"

namespace attendance {
namespace {

namespace fs = std::filesystem;
using testing::clockLine;
using testing::PunchFixture;
using testing::walkImport;

class PunchImportTest : public PunchFixture {
protected:
    ImportOutcome import(const std::string& file, int clock = 2, int batch = 500, ImportCounts* counts = nullptr) {
        return import({clock, file, batch}, counts);
    }
    ImportOutcome import(ImportSettings settings, ImportCounts* counts = nullptr) {
        PunchImport run(std::move(settings));
        const ImportOutcome o = walkImport(run);
        last_ = run.counts();
        lastText_ = run.refusalText();
        lastLogged_ = run.logged();
        if (counts) *counts = run.counts();
        return o;
    }

    std::vector<int> shownIds() {
        std::vector<int> ids;
        for (const auto& m : shown()) ids.push_back(m.id);
        return ids;
    }

    ImportCounts last_;
    std::string lastText_;
    bool lastLogged_ = false;
};

TEST_F(PunchImportTest, WorkedExampleForClockTwo) {
    addCard(2015, 2, 1234);
    addCard(2016, 3, 1234);  // the same card on another clock belongs to someone else
    const std::string file = writeClockFile("MARCAS2.TXT", {clockLine(1234, 5, 3, 2011, 7, 58)});

    const core::Date before = core::today();
    EXPECT_EQ(import(file, 2), ImportOutcome::Completed);
    EXPECT_TRUE(shown().empty());

    const auto rows = storedPunches();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].id, 1);
    EXPECT_EQ(rows[0].clock, 2);
    EXPECT_EQ(rows[0].card, 1234);
    EXPECT_EQ(rows[0].date, "05/03/2011");
    EXPECT_EQ(rows[0].time, "07:58");
    EXPECT_EQ(rows[0].reloj1, "  ");
    EXPECT_EQ(rows[0].reloj2, "  ");
    EXPECT_EQ(rows[0].employee, 2015);
    EXPECT_EQ(rows[0].day, core::makeDate(3, 5, 2011));
    EXPECT_EQ(core::hourOf(rows[0].at), 7);
    EXPECT_EQ(core::minuteOf(rows[0].at), 58);

    EXPECT_EQ(payrollRecords(), std::vector<std::string>{"110305075821234"});

    const auto log = logRows();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].clock, 2);
    EXPECT_GE(log[0].day, before);
    EXPECT_LE(log[0].day, core::today());
    EXPECT_GT(log[0].at, 0);
    EXPECT_TRUE(lastLogged_);
    EXPECT_EQ(last_.stored, 1);
    EXPECT_EQ(last_.payrollStored, 1);
    EXPECT_EQ(lastText_, "");
}

TEST_F(PunchImportTest, SecondImportAddsNothingAndStillLogsTheRead) {
    std::vector<std::string> lines;
    for (int i = 0; i < 25; ++i) lines.push_back(clockLine(100 + i, 6, 3, 2011, 8, i));
    const std::string file = writeClockFile("MARCAS2.TXT", lines);
    ASSERT_EQ(import(file, 2, 7), ImportOutcome::Completed);
    const auto first = storedPunches();
    const auto firstPayroll = payrollRecords();
    ASSERT_EQ(first.size(), 25u);
    ASSERT_EQ(firstPayroll.size(), 25u);

    ASSERT_EQ(import(file, 2, 7), ImportOutcome::Completed);
    EXPECT_TRUE(shown().empty());
    EXPECT_EQ(last_.stored, 0);
    EXPECT_EQ(last_.alreadyStored, 25);
    EXPECT_EQ(last_.payrollStored, 0);
    EXPECT_EQ(last_.payrollAlreadyStored, 25);
    const auto second = storedPunches();
    ASSERT_EQ(second.size(), first.size());
    for (std::size_t i = 0; i < first.size(); ++i) EXPECT_EQ(second[i].id, first[i].id);
    EXPECT_EQ(payrollRecords(), firstPayroll);
    EXPECT_EQ(logRows().size(), 2u);
}

TEST_F(PunchImportTest, CardLookUp) {
    addCard(2015, 2, 1234);
    addCard(3001, 2, 40000);  // stored in 16 bits, as the card form stores it
    addCard(3002, 2, 4464);   // the low 16 bits of 70000
    addCard(3003, 2, 65535);
    addCard(3004, 3, 555);    // another clock's card
    addCard(3005, 2, 0);
    struct Case {
        int card;
        int employee;
    };
    const std::vector<Case> cases = {
        {1234, 2015}, {40000, 3001}, {4464, 3002}, {70000, 0}, {65535, 3003},
        {65536, 0},   {555, 0},      {777, 0},     {0, 3005},  {99999, 0},
    };
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < cases.size(); ++i)
        lines.push_back(clockLine(cases[i].card, 7, 3, 2011, 9, static_cast<int>(i)));
    ASSERT_EQ(import(writeClockFile("MARCAS2.TXT", lines), 2), ImportOutcome::Completed);

    std::map<std::int64_t, int> employeeOf;
    for (const auto& r : storedPunches()) employeeOf[r.card] = r.employee;
    ASSERT_EQ(employeeOf.size(), cases.size());
    for (const Case& c : cases) EXPECT_EQ(employeeOf[c.card], c.employee) << "card " << c.card;
    EXPECT_EQ(last_.withoutEmployee, 5);
    // A card without an employee still has its payroll record when it fits one.
    const auto payroll = payrollRecords();
    EXPECT_NE(std::find(payroll.begin(), payroll.end(), "110307090720777"), payroll.end());
    EXPECT_EQ(payroll.size(), 5u);  // 1234, 4464, 555, 777, 0
}

TEST_F(PunchImportTest, RefusedLinesAreCountedAndTheFileIsLeftAsItWas) {
    const std::vector<std::string> lines = {
        clockLine(101, 5, 3, 2011, 7, 58),   // 1
        "",                                  // 2
        "01234 31/02/2011 07:58",            // 3
        clockLine(10001, 5, 3, 2011, 8, 0),  // 4: no payroll record (card)
        "01234 05/03/2011 24:00",            // 5
        "01234 05/03/2011 07:60",            // 6
        clockLine(102, 5, 3, 2100, 8, 0),    // 7: no payroll record (year)
        "0l234 05/03/2011 07:58",            // 8
        clockLine(103, 5, 3, 2011, 9, 0),    // 9
        "TOTAL 0000009",                     // 10
    };
    const std::string file = writeClockFile("MARCAS2.TXT", lines);
    const std::string before = fileBytes(hostPath("MARCAS2.TXT"));
    const auto mtime = fs::last_write_time(hostPath("MARCAS2.TXT"));

    ASSERT_EQ(import(file, 2, 3), ImportOutcome::Completed);
    EXPECT_EQ(fileBytes(hostPath("MARCAS2.TXT")), before);
    EXPECT_EQ(fs::last_write_time(hostPath("MARCAS2.TXT")), mtime);

    EXPECT_EQ(last_.lines, 10);
    EXPECT_EQ(last_.punches, 4);
    EXPECT_EQ(last_.refused.count, 6);
    EXPECT_EQ(last_.refused.first, (std::vector<std::int64_t>{2, 3, 5, 6, 8, 10}));
    EXPECT_EQ(last_.payrollRefused.count, 2);
    EXPECT_EQ(last_.payrollRefused.first, (std::vector<std::int64_t>{4, 7}));
    std::set<std::int64_t> cards;
    for (const auto& r : storedPunches()) cards.insert(r.card);
    EXPECT_EQ(cards, (std::set<std::int64_t>{101, 102, 103, 10001}));
    EXPECT_EQ(payrollRecords().size(), 2u);
    EXPECT_EQ(core::cp1252ToUtf8(lastText_),
              "6 líneas del archivo no son marcadas válidas y no se incorporaron (líneas 2, 3, 5, 6, 8, 10).\n\n"
              "2 marcadas no se grabaron en el archivo de relojes de sueldos porque su tarjeta, año o reloj no "
              "caben en él (líneas 4, 7).");
    EXPECT_TRUE(shown().empty());
}

TEST_F(PunchImportTest, ManyRefusedLinesShowTheFirstTen) {
    std::vector<std::string> lines;
    for (int i = 1; i <= 30; ++i) lines.push_back(i % 2 ? "basura" : clockLine(i, 1, 4, 2011, 10, i));
    lines.push_back(clockLine(5, 1, 4, 2011, 11, 0));
    ASSERT_EQ(import(writeClockFile("MARCAS2.TXT", lines, "\n"), 2), ImportOutcome::Completed);
    EXPECT_EQ(last_.refused.count, 15);
    EXPECT_EQ(core::cp1252ToUtf8(lastText_),
              "15 líneas del archivo no son marcadas válidas y no se incorporaron "
              "(líneas 1, 3, 5, 7, 9, 11, 13, 15, 17, 19, ...).");
    EXPECT_EQ(storedPunches().size(), 16u);
}

TEST_F(PunchImportTest, OneRefusedLine) {
    ASSERT_EQ(import(writeClockFile("MARCAS2.TXT", {clockLine(1, 1, 4, 2011, 10, 0), "fin"}), 2),
              ImportOutcome::Completed);
    EXPECT_EQ(core::cp1252ToUtf8(lastText_),
              "1 línea del archivo no es una marcada válida y no se incorporó (línea 2).");
}

TEST_F(PunchImportTest, LeadingBlanksGiveThePunchItsOneForm) {
    // One punch written three ways: with leading zeros, and with blanks in their place.
    addCard(2015, 2, 1234);
    ASSERT_EQ(import(writeClockFile("MARCAS2.TXT", {"01234 05/03/2011 07:58", " 1234  5/03/2011  7:58",
                                                    "01234 05/ 3/2011 07:58"}),
                     2),
              ImportOutcome::Completed);
    EXPECT_TRUE(lastText_.empty()) << "blanks before digits are no refusal";
    EXPECT_EQ(last_.stored, 1);
    EXPECT_EQ(last_.alreadyStored, 2);
    const auto rows = storedPunches();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].date, "05/03/2011");
    EXPECT_EQ(rows[0].time, "07:58");
    EXPECT_EQ(payrollRecords(), std::vector<std::string>{"110305075821234"});

    // Written with blanks first, the punch is stored as the sheets look for it.
    ASSERT_EQ(import(writeClockFile("MARCAS3.TXT", {"00077  6/03/2011  8:05"}), 3), ImportOutcome::Completed);
    bool found = false;
    for (const auto& r : storedPunches())
        if (r.clock == 3) {
            found = true;
            EXPECT_EQ(r.date, "06/03/2011");
            EXPECT_EQ(r.time, "08:05");
        }
    EXPECT_TRUE(found);
    const auto payroll = payrollRecords();
    EXPECT_EQ(payroll.size(), 2u);
    EXPECT_NE(std::find(payroll.begin(), payroll.end(), "110306080530077"), payroll.end());
}

TEST_F(PunchImportTest, LineEndingsAndTheEndOfTheFile) {
    // LF alone, CR LF, a last line without an ending, a Ctrl-Z in the middle that ends only
    // its own line (a clock that appended after an old end mark), and the usual Ctrl-Z at the
    // very end, which is no line and no refusal.
    {
        std::ofstream out(hostPath("MIXTO.TXT"), std::ios::binary);
        out << clockLine(1, 2, 4, 2011, 8, 0) << "\n"
            << clockLine(2, 2, 4, 2011, 8, 0) << "\r\n"
            << "\r\n"
            << clockLine(3, 2, 4, 2011, 8, 0) << "\n"
            << clockLine(4, 2, 4, 2011, 8, 0) << "\x1a" << clockLine(5, 2, 4, 2011, 8, 0) << "\r\n"
            << "\x1a" << clockLine(6, 2, 4, 2011, 8, 0) << "\r\n"
            << clockLine(7, 2, 4, 2011, 8, 0) << "\r\n"
            << "\x1a";
    }
    ASSERT_EQ(import("C:\\RELOJ\\MIXTO.TXT", 1), ImportOutcome::Completed);
    EXPECT_EQ(last_.lines, 8);
    EXPECT_EQ(last_.refused.first, (std::vector<std::int64_t>{3}));
    EXPECT_EQ(core::cp1252ToUtf8(lastText_),
              "1 línea del archivo no es una marcada válida y no se incorporó (línea 3).");
    std::set<std::int64_t> cards;
    for (const auto& r : storedPunches()) cards.insert(r.card);
    EXPECT_EQ(cards, (std::set<std::int64_t>{1, 2, 3, 4, 5, 6, 7}));
}

TEST_F(PunchImportTest, MissingClockFileIsAnOpenErrorNamingIt) {
    // The box blames the real cause: a file missing where its path leads, a folder that does
    // not exist, a drive that the settings do not map.
    struct Case {
        const char* name;
        int id;
        std::string error;
    };
    const std::vector<Case> cases = {
        {"C:\\RELOJ\\NOESTA.TXT", core::msg::kFileNotFound, "The file C:\\RELOJ\\NOESTA.TXT could not be found."},
        {"C:\\NOEXISTE\\MARCAS.TXT", core::msg::kOpenError,
         "Error: (Path Not Found: the folder of " + (dir_ / "c" / "NOEXISTE" / "MARCAS.TXT").string() +
             " does not exist) attempting to open the file C:\\NOEXISTE\\MARCAS.TXT."},
        {"Q:\\MARCAS.TXT", core::msg::kOpenError,
         "Error: (Path Not Found: drive Q: has no entry in [Drives] of " + (dir_ / "Tarvo.INI").string() +
             ") attempting to open the file Q:\\MARCAS.TXT."},
    };
    for (const Case& c : cases) {
        clearShown();
        EXPECT_EQ(import(c.name, 2), ImportOutcome::OpenFailed) << c.name;
        const auto messages = shown();
        ASSERT_EQ(messages.size(), 1u) << c.name;
        EXPECT_EQ(messages[0].id, c.id);
        EXPECT_EQ(messages[0].text, c.error);
        EXPECT_FALSE(lastLogged_);
    }
    EXPECT_FALSE(fs::exists(hostPath("NOESTA.TXT")));
    EXPECT_FALSE(fs::exists(dir_ / "c" / "NOEXISTE"));
    EXPECT_TRUE(logRows().empty());
    EXPECT_TRUE(storedPunches().empty());
}

// Without its settings file the program knows no drive and no database: the boxes say so,
// rather than that some file could not be found.
TEST_F(PunchImportTest, WithoutTheSettingsFileTheBoxesNameIt) {
    const fs::path ini = dir_ / "Tarvo.INI";
    fs::rename(ini, dir_ / "Tarvo.INI.away");
    core::appIni().close();
    core::appIni().open(ini);
    core::driveMap().clear();
    core::applyRuntimeSettings(core::appIni());
    EXPECT_EQ(import("C:\\RELOJ\\MARCAS2.TXT", 2), ImportOutcome::OpenFailed);
    const auto messages = shown();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "Error: (Path Not Found: drive C: has no entry in [Drives] of " + ini.string() +
                                    ", which does not exist) attempting to open the file C:\\RELOJ\\MARCAS2.TXT.");
}

// A database folder that does not exist is named as such, not as a missing table.
TEST_F(PunchImportTest, AWrongDatabaseFolderIsNamed) {
    core::appIni().update("Database", "Folder", (dir_ / "nodb").string());
    core::applyRuntimeSettings(core::appIni());
    DataDictionaryKill();
    DataDictionaryInit();
    DataDictionaryOpen();
    EXPECT_EQ(import(writeClockFile("MARCAS2.TXT", {clockLine(1, 5, 3, 2011, 7, 58)}), 2), ImportOutcome::OpenFailed);
    const auto messages = shown();
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages[0].text.find("could not be found"), std::string::npos) << messages[0].text;
    EXPECT_NE(messages[0].text.find((dir_ / "nodb").string()), std::string::npos) << messages[0].text;
    EXPECT_NE(messages[0].text.find("HISRELOJ"), std::string::npos) << messages[0].text;
    EXPECT_FALSE(fs::exists(dir_ / "nodb"));
}

TEST_F(PunchImportTest, AClockFileThatIsNoRegularFileIsRefusedWithoutWaiting) {
    // A named pipe would wait in its open for a writer that never comes.
    const fs::path pipe = hostPath("PIPE.TXT");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    fs::create_directories(hostPath("CARPETA.TXT"));
    for (const char* name : {"C:\\RELOJ\\PIPE.TXT", "C:\\RELOJ\\CARPETA.TXT"}) {
        SCOPED_TRACE(name);
        clearShown();
        auto run = std::async(std::launch::async, [&] { return import(name, 2); });
        if (run.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
            // Free the waiting open before failing.
            const int fd = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK);
            run.wait();
            if (fd >= 0) ::close(fd);
            FAIL() << "the import waited in the open of the pipe";
        }
        EXPECT_EQ(run.get(), ImportOutcome::OpenFailed);
        const auto messages = shown();
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_NE(messages[0].text.find(name), std::string::npos) << messages[0].text;
        EXPECT_EQ(messages[0].text.find("could not be found"), std::string::npos) << messages[0].text;
    }
    EXPECT_TRUE(logRows().empty());
    EXPECT_TRUE(storedPunches().empty());
}

TEST_F(PunchImportTest, EmptyFileShowsNoRecordsAndLogsTheRead) {
    for (const char* content : {"", "\x1a"}) {
        clearShown();
        { std::ofstream(hostPath("VACIO.TXT"), std::ios::binary) << content; }
        EXPECT_EQ(import("C:\\RELOJ\\VACIO.TXT", 3), ImportOutcome::NoRecords);
        EXPECT_EQ(shownIds(), std::vector<int>{core::msg::kNoRecords});
        EXPECT_EQ(shown()[0].text, "There are no records available to process.");
        EXPECT_TRUE(lastLogged_);
        EXPECT_EQ(fileBytes(hostPath("VACIO.TXT")), content);
    }
    const auto log = logRows();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].clock, 3);
}

TEST_F(PunchImportTest, CancelledRunKeepsWhatItStoredAndLogsTheRead) {
    std::vector<std::string> lines;
    for (int i = 0; i < 10; ++i) lines.push_back(clockLine(200 + i, 8, 3, 2011, 7, i));
    PunchImport run({2, writeClockFile("MARCAS2.TXT", lines), 3});
    // The operator cancels once two batches are stored.
    int taken = 0;
    EXPECT_EQ(walkImport(run,
                         [&] {
                             if (++taken < 6) return true;
                             EXPECT_EQ(run.records(), 10);
                             EXPECT_EQ(run.percent(), 60);
                             return false;
                         }),
              ImportOutcome::Cancelled);
    EXPECT_EQ(taken, 6);
    EXPECT_EQ(storedPunches().size(), 6u);
    EXPECT_EQ(payrollRecords().size(), 6u);
    EXPECT_EQ(logRows().size(), 1u);
    EXPECT_TRUE(shown().empty());
    // A later run completes it.
    EXPECT_EQ(import(writeClockFile("MARCAS2.TXT", lines), 2, 3), ImportOutcome::Completed);
    EXPECT_EQ(last_.stored, 4);
    EXPECT_EQ(storedPunches().size(), 10u);
}

TEST_F(PunchImportTest, TheRunKeepsTheClockAndFileItStartedWith) {
    const std::string a = writeClockFile("A.TXT", {clockLine(1, 9, 3, 2011, 7, 0), clockLine(2, 9, 3, 2011, 7, 0)});
    const std::string b = writeClockFile("B.TXT", {clockLine(3, 9, 3, 2011, 7, 0), clockLine(4, 9, 3, 2011, 7, 0)});
    setClockFileName(a);
    PunchImport run({4, std::string(clockFileName()), 1});
    EXPECT_EQ(walkImport(run,
                         [&] {
                             setClockFileName(b);  // another thread picks another clock meanwhile
                             return true;
                         }),
              ImportOutcome::Completed);
    std::set<std::pair<int, std::int64_t>> got;
    for (const auto& r : storedPunches()) got.insert({r.clock, r.card});
    EXPECT_EQ(got, (std::set<std::pair<int, std::int64_t>>{{4, 1}, {4, 2}}));
    setClockFileName("");
}

TEST_F(PunchImportTest, AStoreRefusingARowStopsTheRun) {
    std::vector<std::string> lines;
    for (int i = 0; i < 6; ++i) lines.push_back(clockLine(i == 3 ? 777 : 300 + i, 10, 3, 2011, 7, i));
    const std::string file = writeClockFile("MARCAS2.TXT", lines);
    // The database refuses one row the way a full disk or a lost server would: not as a
    // duplicate.
    sqlOn(personnelDb(),
          "CREATE TRIGGER refuse BEFORE INSERT ON HISRELOJ WHEN NEW.HIS_Tarjeta = 777 "
          "BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END");

    EXPECT_EQ(import(file, 2, 2), ImportOutcome::Failed);
    auto messages = shown();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].id, core::msg::kAddError);
    EXPECT_EQ(messages[0].text,
              "Error: (database or disk is full) attempting to add a new record to the HISRELOJ file.");
    EXPECT_FALSE(lastLogged_);
    EXPECT_TRUE(logRows().empty());
    // The first batch stays, the batch of the refused line was stored in neither place.
    std::set<std::int64_t> cards;
    for (const auto& r : storedPunches()) cards.insert(r.card);
    EXPECT_EQ(cards, (std::set<std::int64_t>{300, 301}));
    EXPECT_EQ(payrollRecords().size(), 2u);

    // The payroll store refusing is met the same way.
    sqlOn(personnelDb(), "DROP TRIGGER refuse");
    sqlOn(payrollPunchFile(),
          "CREATE TRIGGER refuse BEFORE INSERT ON records WHEN substr(NEW.data, 12, 4) = CAST('0305' AS BLOB) "
          "BEGIN SELECT RAISE(ABORT, 'disk I/O error'); END");
    clearShown();
    EXPECT_EQ(import(file, 2, 2), ImportOutcome::Failed);
    messages = shown();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "Error: (disk I/O error) attempting to add a new record to the Reloj file.");
    EXPECT_EQ(storedPunches().size(), 6u);  // HISRELOJ took the batch before Reloj refused it
    EXPECT_EQ(payrollRecords().size(), 4u);

    // Once the stores take rows again, a run completes what is missing.
    sqlOn(payrollPunchFile(), "DROP TRIGGER refuse");
    clearShown();
    EXPECT_EQ(import(file, 2, 2), ImportOutcome::Completed);
    EXPECT_TRUE(shown().empty());
    EXPECT_EQ(storedPunches().size(), 6u);
    EXPECT_EQ(payrollRecords().size(), 6u);
    EXPECT_EQ(last_.payrollStored, 2);
    EXPECT_EQ(logRows().size(), 1u);
}

TEST_F(PunchImportTest, OnlyThePunchKeysAreSkippedAsDuplicates) {
    // A unique index the program does not know of refuses the second punch of an employee on
    // a day: that is no "punch already stored" and must not pass silently.
    addCard(4001, 2, 401);
    sqlOn(personnelDb(), "CREATE UNIQUE INDEX one_a_day ON HISRELOJ (HIS_Legajo, HIS_Fecha)");
    const std::string file = writeClockFile(
        "MARCAS2.TXT", {clockLine(401, 11, 3, 2011, 7, 0), clockLine(401, 11, 3, 2011, 15, 0)});
    EXPECT_EQ(import(file, 2, 1), ImportOutcome::Failed);
    const auto messages = shown();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].id, core::msg::kDuplicateKey);
    EXPECT_EQ(storedPunches().size(), 1u);
}

TEST_F(PunchImportTest, TablesThatCannotBeOpenedStopBeforeReading) {
    // HISRELOJ is never created by the program: without it nothing is read and no read logged.
    DataDictionaryKill();
    std::error_code ec;
    fs::remove(personnelDb(), ec);
    fs::remove(fs::path(personnelDb().string() + "-wal"), ec);
    fs::remove(fs::path(personnelDb().string() + "-shm"), ec);
    DataDictionaryInit();
    DataDictionaryOpen();
    const std::string file = writeClockFile("MARCAS2.TXT", {clockLine(1, 9, 3, 2011, 7, 0)});
    EXPECT_EQ(import(file, 2), ImportOutcome::OpenFailed);
    ASSERT_FALSE(shown().empty());
    EXPECT_NE(shown()[0].text.find("HISRELOJ"), std::string::npos) << shown()[0].text;
    EXPECT_FALSE(lastLogged_);
}

TEST_F(PunchImportTest, TwoImportsOfTheSameFileAtOnceStoreEachPunchOnce) {
    for (int card = 100; card < 150; ++card) addCard(1000 + card, 2, card);
    std::vector<std::string> lines;
    std::set<std::tuple<int, std::string, std::int64_t, std::string>> expected;
    for (int i = 0; i < 4000; ++i) {
        const int card = 100 + i % 200;
        const int minute = i / 200;
        lines.push_back(clockLine(card, 12, 3, 2011, 6 + minute / 60, minute % 60));
        expected.insert({2, lines.back().substr(6, 10), card, lines.back().substr(17, 5)});
    }
    const std::string file = writeClockFile("MARCAS2.TXT", lines);
    // The payroll punch file belongs to the payroll system and exists before any import.
    ASSERT_EQ(data::Table(relojDecl()).create(), 0);

    ImportOutcome outcomes[2];
    ImportCounts counts[2];
    std::thread runs[2];
    for (int t = 0; t < 2; ++t)
        runs[t] = std::thread([&, t] {
            ThreadDataDictionary managers;
            PunchImport run({2, file, 100});
            outcomes[t] = walkImport(run);
            counts[t] = run.counts();
        });
    for (auto& r : runs) r.join();

    for (const auto& m : shown()) ADD_FAILURE() << m.title << ": " << m.text;
    EXPECT_EQ(outcomes[0], ImportOutcome::Completed);
    EXPECT_EQ(outcomes[1], ImportOutcome::Completed);
    EXPECT_EQ(counts[0].stored + counts[1].stored, 4000);
    EXPECT_EQ(counts[0].payrollStored + counts[1].payrollStored, 4000);
    EXPECT_EQ(counts[0].stored + counts[0].alreadyStored, 4000);
    EXPECT_EQ(counts[1].stored + counts[1].alreadyStored, 4000);

    const auto rows = storedPunches();
    ASSERT_EQ(rows.size(), 4000u);
    std::set<std::tuple<int, std::string, std::int64_t, std::string>> got;
    std::set<std::int64_t> ids;
    for (const auto& r : rows) {
        got.insert(r.key());
        ids.insert(r.id);
        EXPECT_EQ(r.employee, r.card < 150 ? 1000 + r.card : 0);
    }
    EXPECT_EQ(got, expected);
    EXPECT_EQ(ids.size(), 4000u);
    const auto payroll = payrollRecords();
    EXPECT_EQ(std::set<std::string>(payroll.begin(), payroll.end()).size(), 4000u);
    EXPECT_EQ(payroll.size(), 4000u);
    EXPECT_EQ(logRows().size(), 2u);
}

TEST_F(PunchImportTest, ACardTableThatCannotBeReadStopsTheRunInsteadOfStoringNobodysPunches) {
    addCard(2015, 2, 1234);
    addCard(2016, 2, 1235);
    const std::string file = writeClockFile(
        "MARCAS2.TXT", {clockLine(1234, 5, 3, 2011, 7, 58), clockLine(1235, 5, 3, 2011, 8, 0),
                        clockLine(1234, 5, 3, 2011, 16, 0)});
    // Once the first line is stored the card table can no longer be read, as when its file is
    // damaged or another program has taken it away.
    ImportSettings settings{2, file, 1};
    bool away = false;
    settings.batchStored = [&](auto, auto) {
        if (!std::exchange(away, true)) sqlOn(personnelDb(), "ALTER TABLE TARJETA RENAME TO TARJETA_FUERA");
    };
    EXPECT_EQ(import(settings), ImportOutcome::Failed);
    auto messages = shown();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].id, core::msg::kRetrieveError);
    EXPECT_NE(messages[0].text.find("TARJETA"), std::string::npos) << messages[0].text;
    // Nothing is stored as nobody's: the lines not yet stored wait for a run that can look.
    auto rows = storedPunches();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].employee, 2015);
    EXPECT_EQ(payrollRecords().size(), 1u);
    EXPECT_FALSE(lastLogged_);

    sqlOn(personnelDb(), "ALTER TABLE TARJETA_FUERA RENAME TO TARJETA");
    clearShown();
    EXPECT_EQ(import(file, 2, 1), ImportOutcome::Completed);
    EXPECT_TRUE(shown().empty());
    std::map<std::string, int> employeeAt;
    for (const auto& r : storedPunches()) employeeAt[r.time] = r.employee;
    EXPECT_EQ(employeeAt, (std::map<std::string, int>{{"07:58", 2015}, {"08:00", 2016}, {"16:00", 2015}}));
}

// A batch that a store refuses is taken back whole at once: the store is left to other writers
// and to the thread's own later writes, also while the thread keeps the tables open for
// something else (a list on the same window), and no row of the batch stays behind.
TEST_F(PunchImportTest, ARefusedBatchLeavesNoTransactionOpenAndNothingHalfStored) {
    ASSERT_EQ(data::Table(relojDecl()).create(), 0);
    struct Case {
        const char* store;
        int clock;
        fs::path database;
        std::string trigger;
        std::size_t punchesLeft, payrollLeft;  // the first batch of three, and HISRELOJ's second
    };
    const std::vector<Case> cases = {
        {"HISRELOJ", 2, personnelDb(),
         "CREATE TRIGGER refuse BEFORE INSERT ON HISRELOJ WHEN NEW.HIS_Tarjeta = 777 "
         "BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END",
         3, 3},
        {"Reloj", 3, payrollPunchFile(),
         "CREATE TRIGGER refuse BEFORE INSERT ON records WHEN substr(NEW.data, 12, 4) = CAST('0777' AS BLOB) "
         "BEGIN SELECT RAISE(ABORT, 'disk I/O error'); END",
         6, 3},
    };
    std::int64_t before = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.store);
        std::vector<std::string> lines;
        // Each case on a day of its own: the payroll records do not tell clocks apart.
        for (int i = 0; i < 6; ++i) lines.push_back(clockLine(i == 4 ? 777 : 300 + i, 10 + c.clock, 3, 2011, 7, i));
        const std::string file = writeClockFile("MARCAS" + std::to_string(c.clock) + ".TXT", lines);
        const auto ofClock = [&c] {
            std::size_t punches = 0, payroll = 0;
            for (const auto& r : storedPunches()) punches += r.clock == c.clock;
            for (const auto& r : payrollRecords()) payroll += r[10] == '0' + c.clock;
            return std::make_pair(punches, payroll);
        };
        sqlOn(c.database, c.trigger);
        clearShown();
        // The refusal's message waits for the operator; meanwhile the store is free.
        std::vector<bool> freeWhileShown;
        core::appErrors().setDisplayHook([&](const core::ShownMessage& m) {
            freeWhileShown.push_back(freeForWriters(c.database));
            std::lock_guard lock(shownMutex_);
            shown_.push_back(m);
            return m.level;
        });
        {
            data::OpenedTables kept;
            ASSERT_EQ(kept.open(dictionary().hisreloj.relate()), core::Level::Benign);
            ASSERT_EQ(kept.open(dictionary().reloj.relate()), core::Level::Benign);
            EXPECT_EQ(import(file, c.clock, 3), ImportOutcome::Failed);
            ASSERT_EQ(shown().size(), 1u);
            EXPECT_NE(shown()[0].text.find(c.store), std::string::npos) << shown()[0].text;
            EXPECT_EQ(freeWhileShown, std::vector<bool>{true});
            EXPECT_TRUE(freeForWriters(personnelDb())) << "HISRELOJ is still held";
            EXPECT_TRUE(freeForWriters(payrollPunchFile())) << "Reloj is still held";
            EXPECT_FALSE(dictionary().hisreloj.file().inTransaction());
            EXPECT_FALSE(dictionary().reloj.file().inTransaction());
            // The thread itself sees what the stores hold, nothing of the refused batch.
            EXPECT_EQ(ofClock(), std::make_pair(c.punchesLeft, c.payrollLeft));

            // Once the store takes rows again, the thread's next run is stored for good.
            sqlOn(c.database, "DROP TRIGGER refuse");
            clearShown();
            EXPECT_EQ(import(file, c.clock, 3), ImportOutcome::Completed);
            EXPECT_TRUE(shown().empty());
        }
        EXPECT_EQ(committedPunches(), before + 6);
        EXPECT_EQ(ofClock(), std::make_pair(std::size_t{6}, std::size_t{6}));
        before = committedPunches();
    }
}

// The import stores a batch as soon as it holds the lines it is set to, punches or not, and
// the rest at the end: each batch reported is in the store, seen from another connection.
TEST_F(PunchImportTest, TheBatchesAreTheSizeTheyAreSetTo) {
    std::vector<std::string> lines;
    for (int i = 1; i <= 10; ++i) lines.push_back(i == 5 ? "TOTAL 0000009" : clockLine(500 + i, 11, 3, 2011, 9, i));
    const std::string file = writeClockFile("MARCAS2.TXT", lines);
    struct Case {
        int batch;
        std::vector<std::int64_t> storedAtEachBatch;
    };
    const std::vector<Case> cases = {
        {1, {1, 2, 3, 4, 4, 5, 6, 7, 8, 9}},
        {0, {1, 2, 3, 4, 4, 5, 6, 7, 8, 9}},  // less than one line is one line
        {3, {3, 5, 8, 9}},
        {4, {4, 7, 9}},
        {9, {8, 9}},
        {10, {9}},
        {11, {9}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.batch);
        sqlOn(personnelDb(), "DELETE FROM HISRELOJ");
        std::vector<std::int64_t> stored;
        ImportSettings settings{2, file, c.batch};
        settings.batchStored = [&](auto, auto) { stored.push_back(committedPunches()); };
        ImportCounts counts;
        EXPECT_EQ(import(settings, &counts), ImportOutcome::Completed);
        EXPECT_EQ(stored, c.storedAtEachBatch);
        EXPECT_EQ(counts.batches, static_cast<std::int64_t>(c.storedAtEachBatch.size()));
    }
    EXPECT_TRUE(shown().empty());
}

}  // namespace
}  // namespace attendance
