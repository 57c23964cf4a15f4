// The demo installation agrees with the program: its payroll file holds what the program itself
// writes there (texts in code page 850, card slots of clock digit and code), and its ledger rows
// are ones the ledger itself would have computed.
#include "attendance/payroll/payroll.h"
#include "platform/core/codepage.h"
#include "tests/attendance/demo_installation.h"
#include "tests/attendance/masterdata/masterdata_support.h"

namespace attendance::testing {
namespace {

class DemoPayroll : public MasterDataTest {
protected:
    // A fresh demo installation instead of a bare one; the rest as for every master-data test.
    void SetUp() override {
        dir_ = testsupport::makeTempFolder("demo-payroll");
        buildDemoInstallation(dir_);
        GLO::resetGlobals();
        GLO::SEDE = 1;
        hooks_ = ui::addThreadHooks([] { DataDictionaryInit(), DataDictionaryOpen(); }, [] { DataDictionaryKill(); });
        session_ = std::make_unique<ui::HeadlessSession>();
        op = std::make_unique<ui::Operator>(&session_->frontEnd(), 60s);
        ui::installErrorDisplay(core::appErrors());
    }
};

TEST_F(DemoPayroll, AFirstCardSynchronisationFindsNothingToChange) {
    const std::vector<std::string> before = payrollRecords();
    ASSERT_FALSE(before.empty());
    // The names as the payroll system writes them.
    bool nunez = false;
    for (const std::string& r : before) nunez = nunez || r.substr(44, 13) == "N\xE9\xA5" "EZ, ANDR\x90S";
    EXPECT_TRUE(nunez) << "NÚÑEZ, ANDRÉS in code page 850";

    ui::start(Exportar_Datos_Tarjetas);
    std::vector<std::string> boxes;
    for (;;) {
        if (auto d = session_->frontEnd().waitForDialog(100ms)) {
            boxes.push_back(d->caption + ": " + d->text);
            op->answer(d, 1);
            continue;
        }
        if (ui::liveThreads() == 0) break;
    }
    op->waitAllEnded();
    EXPECT_TRUE(boxes.empty()) << boxes.front();
    EXPECT_EQ(payrollRecords(), before);
}

// Each row as the ledger computes it from its span: worked positive, returned negative, an end
// after its start (a start without an end would count to midnight).
TEST_F(DemoPayroll, TheLedgerRowsAreOnesAClerkWouldEnter) {
    int rows = 0;
    each(horadevDecl(), HSD::PK_HORADEV, [&](const data::Record& r) {
        ++rows;
        const std::int64_t from = r.integer(HSD::HDESDE), to = r.integer(HSD::HHASTA);
        const std::string remark = core::cp1252ToUtf8(core::clip(r.text(HSD::OBSERVACION)));
        EXPECT_GT(from, 0) << remark;
        EXPECT_GT(to, from) << remark;
        const std::int64_t minutes = (to - from) / 6000;
        EXPECT_EQ(r.integer(HSD::MINUTOS), r.text(HSD::TIPO) == "D" ? -minutes : minutes) << remark;
    });
    EXPECT_GT(rows, 0);
}

}  // namespace
}  // namespace attendance::testing
