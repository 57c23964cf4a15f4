// The punch import killed half-way: another process runs it over a large clock file and is
// killed (SIGKILL) at different points; a last run must leave every valid line in HISRELOJ
// exactly once, every line that fits a payroll record in Reloj exactly once, and nothing else.
#include <cstdio>
#include <set>
#include <string>

#include "attendance/punches/punch_import.h"
#include "tests/attendance/punches/import_walk.h"
#include "tests/attendance/punches/punch_fixture.h"
#include "tests/support/killed_child.h"

namespace attendance {
namespace {

using testing::clockLine;
using testing::PunchFixture;

using PunchKey = std::tuple<int, std::string, std::int64_t, std::string>;

class PunchCrash : public PunchFixture {
protected:
    // Starts the import in a child process and kills it once it has read `killAt` lines. The
    // kill lands wherever the child has got to by then, inside a batch or between the two
    // stores' commits, but never past `stopAt` lines: the child waits there. Returns whether
    // the child was killed (rather than having ended by itself).
    bool importAndKill(const std::string& file, std::int64_t killAt, std::int64_t stopAt) {
        const std::optional<int> status = testsupport::runChildUntil(
            {PUNCH_IMPORT_CHILD, dir_.string(), "2", file, "250", std::to_string(stopAt)}, [&](const char* line) {
                long long n = 0;
                return std::sscanf(line, "lines %lld", &n) == 1 && n >= killAt;
            });
        return status && testsupport::killedByTest(*status);
    }

    // What is stored must be part of what is expected, each once.
    void expectNoStrayRows(const std::set<PunchKey>& punches, const std::set<std::string>& payroll) {
        const auto rows = storedPunches();
        std::set<PunchKey> keys;
        std::set<std::int64_t> ids;
        for (const auto& r : rows) {
            EXPECT_TRUE(punches.count(r.key())) << r.card << " " << r.date << " " << r.time;
            keys.insert(r.key());
            ids.insert(r.id);
        }
        EXPECT_EQ(keys.size(), rows.size()) << "a punch stored twice";
        EXPECT_EQ(ids.size(), rows.size());
        const auto records = payrollRecords();
        for (const auto& r : records) EXPECT_TRUE(payroll.count(r)) << r;
        EXPECT_EQ(std::set<std::string>(records.begin(), records.end()).size(), records.size());
    }
};

TEST_F(PunchCrash, KilledMidwayThenRunAgain) {
    constexpr int kLines = 30000;
    for (int card = 100; card < 300; ++card) addCard(1000 + card, 2, card);
    const char* bad[] = {"", "FIN DE ARCHIVO", "01234 31/02/2011 07:58", "01234 05/03/2011 24:00", "0x234 05/03/2011 07:58"};

    std::vector<std::string> lines;
    std::set<PunchKey> punches;
    std::set<std::string> payroll;
    for (int i = 0; i < kLines; ++i) {
        const int slot = i / 400;
        const int day = 1 + slot % 28;
        const int hour = slot / 28;
        const int minute = i % 60;
        int card = 100 + i % 400;
        int year = 2011;
        if (i % 97 == 13) {
            lines.push_back(bad[i % 5]);
            continue;
        }
        if (i % 89 == 5) card += 10000;
        if (i % 113 == 7) year = 2100;
        lines.push_back(clockLine(card, day, 3, year, hour, minute));
        punches.insert({2, lines.back().substr(6, 10), card, lines.back().substr(17, 5)});
        if (card <= 9999 && year < 2100) {
            char rec[32];
            std::snprintf(rec, sizeof rec, "%02d03%02d%02d%02d2%04d", year - 2000, day, hour, minute, card);
            payroll.insert(rec);
        }
    }
    const std::string file = writeClockFile("MARCAS2.TXT", lines);
    const std::string original = fileBytes(hostPath("MARCAS2.TXT"));

    bool first = true;
    for (const double at : {0.15, 0.45, 0.75}) {
        const auto killAt = static_cast<std::int64_t>(at * kLines);
        ASSERT_TRUE(importAndKill(file, killAt, killAt + kLines / 10)) << "killed at " << at;
        expectNoStrayRows(punches, payroll);
        if (first) {
            EXPECT_LT(storedPunches().size(), punches.size()) << "the kill came after the end";
        }
        first = false;
    }
    EXPECT_TRUE(logRows().empty()) << "a killed run logged a read";

    PunchImport last({2, file, 250});
    EXPECT_EQ(testing::walkImport(last), ImportOutcome::Completed);
    for (const auto& m : shown()) ADD_FAILURE() << m.title << ": " << m.text;

    const auto rows = storedPunches();
    std::set<PunchKey> stored;
    for (const auto& r : rows) {
        stored.insert(r.key());
        EXPECT_EQ(r.employee, r.card < 300 ? 1000 + r.card : 0) << r.card;
    }
    EXPECT_EQ(rows.size(), punches.size());
    EXPECT_EQ(stored, punches);
    expectNoStrayRows(punches, payroll);
    const auto records = payrollRecords();
    EXPECT_EQ(records.size(), payroll.size());
    EXPECT_EQ(std::set<std::string>(records.begin(), records.end()), payroll);
    EXPECT_EQ(logRows().size(), 1u);
    EXPECT_EQ(last.counts().stored + last.counts().alreadyStored, static_cast<std::int64_t>(punches.size()));
    EXPECT_EQ(fileBytes(hostPath("MARCAS2.TXT")), original);
}

}  // namespace
}  // namespace attendance
