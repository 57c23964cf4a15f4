// The ledger's installation: the master-data set-up with the ledger table, employees whose
// numbers, names and rows differ everywhere, and readers of what is stored.
#pragma once

#include <string>
#include <vector>

#include "attendance/hoursreturned/ledger.h"
#include "platform/core/datetime.h"
#include "platform/ui/keys.h"
#include "platform/ui/toolbar.h"
#include "tests/attendance/masterdata/masterdata_support.h"

namespace attendance::testing {

namespace key = ui::key;

// A time of day as the tables keep it.
inline std::int64_t at(int hours, int minutes) { return core::makeTime(hours, minutes); }

// One ledger row as plain values, which addRow writes to the table and stored reads back; times
// and minutes use the same int64 values that at() returns.
struct LedgerRow {
    std::string employee = {};
    core::Date date = 0;
    std::int64_t from = 0, to = 0;
    std::string type = {};
    std::int64_t minutes = 0;
    std::string observation = {};
    // The dates come before the times here, so positional brace initialisation, as in stored,
    // fills addedOn, changedOn, addedAt and changedAt in that order.
    core::Date addedOn = 0, changedOn = 0;
    std::int64_t addedAt = 0, changedAt = 0;
};

class LedgerTest : public MasterDataTest {
protected:
    void SetUp() override {
        MasterDataTest::SetUp();
        // Both tables are created after the master-data set-up; ASSERT_EQ ends SetUp at the first
        // failing create and reports the table's label and the thread's file error text.
        for (const data::TableDecl* d : {&horadevDecl(), &tmpUsosMultiplesDecl()}) {
            data::Table t(*d);
            ASSERT_EQ(t.create(), 0) << d->label << " " << core::threadErrors().fileText;
        }
    }

    // Every field of r is written, so fields left at their defaults are stored as blank text or
    // zero.
    static void addRow(const LedgerRow& r) {
        add(horadevDecl(), [&](data::Record& rec) {
            rec.setText(HSD::SERVILEG, r.employee);
            rec.setInteger(HSD::FECHA, r.date);
            rec.setInteger(HSD::HDESDE, r.from);
            rec.setInteger(HSD::HHASTA, r.to);
            rec.setText(HSD::TIPO, r.type);
            rec.setInteger(HSD::MINUTOS, r.minutes);
            rec.setText(HSD::OBSERVACION, r.observation);
            rec.setInteger(HSD::FEC_ALTA, r.addedOn);
            rec.setInteger(HSD::HOR_ALTA, r.addedAt);
            rec.setInteger(HSD::FEC_MODIF, r.changedOn);
            rec.setInteger(HSD::HOR_MODIF, r.changedAt);
        });
    }

    // Rows come in PK_HORADEV key order, and an empty employee keeps them all; type and
    // observation are clipped but the employee is compared unclipped, so stored("2045").at(0) is
    // that employee's first row by key.
    static std::vector<LedgerRow> stored(const std::string& employee = {}) {
        std::vector<LedgerRow> out;
        each(horadevDecl(), HSD::PK_HORADEV, [&](const data::Record& r) {
            LedgerRow row{r.text(HSD::SERVILEG), static_cast<core::Date>(r.integer(HSD::FECHA)), r.integer(HSD::HDESDE),
                          r.integer(HSD::HHASTA), clipped(r.text(HSD::TIPO)), r.integer(HSD::MINUTOS),
                          clipped(r.text(HSD::OBSERVACION)), static_cast<core::Date>(r.integer(HSD::FEC_ALTA)),
                          static_cast<core::Date>(r.integer(HSD::FEC_MODIF)), r.integer(HSD::HOR_ALTA),
                          r.integer(HSD::HOR_MODIF)};
            if (employee.empty() || row.employee == employee) out.push_back(row);
        });
        return out;
    }

    // Returns only after the window is idle, so its list is already filled when the caller reads
    // it.
    ui::WindowId openLedger() {
        ui::start([] { Browse_HoraDev(); });
        const ui::WindowId w = op->waitForWindow(" CONTROL HORAS DEVOLUCION");
        op->waitIdle();
        return w;
    }

    // Each cell is clipped, so tests compare texts such as "1:30" without padding.
    std::vector<std::vector<std::string>> ledgerRows(ui::WindowId w) {
        std::vector<std::vector<std::string>> out;
        for (const auto& r : op->control(w, "?BROWSE:1").rows) {
            std::vector<std::string> row;
            for (const auto& c : r) row.push_back(clipped(c));
            out.push_back(row);
        }
        return out;
    }
    std::vector<std::string> ledgerColumn(ui::WindowId w, std::size_t n) {
        std::vector<std::string> out;
        // at() throws std::out_of_range if a row has fewer than n+1 cells.
        for (const auto& r : ledgerRows(w)) out.push_back(r.at(n));
        return out;
    }

    // Chooses an employee through the "LEGAJO:" entry.
    void chooseEmployee(ui::WindowId w, const std::string& number) {
        op->type(w, "?EPD:COD1_SUE", number);
        op->waitIdle();
    }

    void toolbar(ui::WindowId w, ui::ToolbarButton b) {
        // Sends the Accepted event straight to the toolbar button's control instead of clicking,
        // then waits until idle so its effect is complete.
        ui::post(w, ui::Event{ui::EventKind::Accepted, ui::toolbarControl(b)});
        op->waitIdle();
    }

    // Types the focused cell and moves on with `leave` (Tab, Enter ...).
    void cell(ui::WindowId w, const std::string& text, int leave = key::Tab) {
        // Types into whichever control has the focus, so the caller must first put the focus on
        // the intended cell.
        op->type(w, op->focus(w), text, false);
        op->key(w, leave);
        op->waitIdle();
    }
};

}  // namespace attendance::testing
