// The transfer killed half-way: another process moves 5,000 rows and is killed (SIGKILL) in
// the middle; every row must then be under one number, the old one, and a run to the end
// moves them all.
#include <cstdio>
#include <map>
#include <string>

#include "tests/attendance/hoursreturned/ledger_support.h"
#include "tests/support/killed_child.h"

namespace attendance::testing {
namespace {

class TransferCrash : public LedgerTest {
protected:
    // Runs the transfer in a child; kills it once it has written `killAt` rows (0: never). The
    // child waits there, so the kill cannot come after its commit. Returns whether it was killed.
    bool transferAndKill(int killAt) {
        const std::optional<int> status = testsupport::runChildUntil(
            {LEDGER_TRANSFER_CHILD, dir_.string(), "1045", "2045", std::to_string(killAt)}, [&](const char* line) {
                int n = 0;
                return killAt && std::sscanf(line, "rows %d", &n) == 1 && n >= killAt;
            });
        if (!status) return false;
        if (!killAt) {
            EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
        }
        return testsupport::killedByTest(*status);
    }

    static std::map<std::string, int> rowsByEmployee() {
        std::map<std::string, int> out;
        for (const auto& r : stored()) ++out[r.employee];
        return out;
    }
};

TEST_F(TransferCrash, AKilledTransferLeavesEveryRowUnderOneNumber) {
    constexpr int kRows = 5000;
    {
        data::Table t(horadevDecl());
        ASSERT_EQ(t.open(), 0);
        ASSERT_EQ(t.begin(), 0);
        for (int i = 0; i < kRows; ++i) {
            data::Record& r = t.record();
            r.clear();
            r.setText(HSD::SERVILEG, "1045");
            r.setInteger(HSD::FECHA, core::makeDate(1, 1, 2020) + i / 10);
            r.setInteger(HSD::HDESDE, at(8 + i % 10, 0));
            r.setText(HSD::TIPO, "T");
            r.setInteger(HSD::MINUTOS, 60);
            ASSERT_EQ(t.add(), 0);
        }
        ASSERT_EQ(t.commit(), 0);
    }
    for (int killAt : {1, 2500, kRows - 1}) {
        SCOPED_TRACE(killAt);
        ASSERT_TRUE(transferAndKill(killAt));
        EXPECT_EQ(rowsByEmployee(), (std::map<std::string, int>{{"1045", kRows}})) << "nothing moved";
    }
    EXPECT_FALSE(transferAndKill(0));
    EXPECT_EQ(rowsByEmployee(), (std::map<std::string, int>{{"2045", kRows}})) << "everything moved";
}

}  // namespace
}  // namespace attendance::testing
