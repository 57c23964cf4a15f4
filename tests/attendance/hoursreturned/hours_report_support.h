// A demo installation for the hours-returned report's tests, built once per test process, whose
// ledger holds the demo's rows of these last days (employees 1023, 2015 and 3007 of the payroll
// file) and the tests' own:
//
//   places 21 "Taller", 22 "Oficina", 23 "Archivo" (codes in the reverse order of their names)
//   5101 PEREZ, PABLO      place 21 (at sites 1 and 2)   2021: 90 T, -30 D, -90 D
//   5102 GOMEZ, GRACIELA   places 21 and 23              2021: 60 T, 9999, -9999, -76 D
//   5103 RUIZ, ROSA        place 22                      2021: -32000 D, -29000 D
//   5104 SOSA, SILVIA      no place                      2021: 30 T
//   5105 (not in EMPLEADOS) place 22                     a row dated 99999: 15 T
//   5106 DIAZ, DORA        place 23                      2022: 183 rows of -32767 D
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "attendance/common/globals.h"
#include "attendance/dictionary/dictionary.h"
#include "attendance/hoursreturned/horasdev_report.h"
#include "attendance/shell/program.h"
#include "platform/core/codepage.h"
#include "platform/core/datetime.h"
#include "platform/core/errors.h"
#include "platform/core/runtime_settings.h"
#include "platform/core/text.h"
#include "platform/ui/headless.h"
#include "platform/ui/message_box.h"
#include "platform/ui/operator.h"
#include "platform/ui/runtime.h"
#include "tests/attendance/demo_installation.h"
#include "tests/attendance/installation_data.h"
#include "tests/platform/report/report_support.h"
#include "tests/support/temp_folder.h"

namespace hourstest {

namespace fs = std::filesystem;
using namespace attendance;

// makeDate takes month, day, year in that order.
inline core::Date day2021(int month, int day) { return core::makeDate(month, day, 2021); }

// One ledger row as written to HORADEV; minutos carries the sign itself, positive for 'T' and
// negative for 'D', whatever the times say.
struct LedgerRow {
    int legajo;
    core::Date fecha;
    // A time of {0, 0} is stored as 0 rather than through makeTime.
    int from[2];  // hh, mm; {0, 0}: no time
    int to[2];
    char tipo;
    int minutos;
    const char* observacion;
};

// The rows are built on the first call only; a function-local static is initialised once even if
// several threads call.
inline const std::vector<LedgerRow>& ledgerRows() {
    static const std::vector<LedgerRow> rows = [] {
        std::vector<LedgerRow> r = {
            {5101, day2021(3, 1), {8, 0}, {9, 30}, 'T', 90, "Inventario"},
            {5101, day2021(3, 2), {10, 0}, {10, 30}, 'D', -30, "Tramite"},
            {5101, day2021(3, 3), {14, 0}, {15, 30}, 'D', -90, "Medico"},
            {5102, day2021(3, 1), {7, 0}, {8, 0}, 'T', 60, "Guardia"},
            {5102, day2021(3, 2), {10, 0}, {8, 0}, 'T', 9999, "Al reves"},
            {5102, day2021(3, 3), {10, 0}, {8, 0}, 'D', -9999, "Al reves D"},
            {5102, day2021(3, 4), {9, 0}, {10, 16}, 'D', -76, "Banco"},
            {5103, day2021(4, 1), {0, 0}, {0, 0}, 'D', -32000, "Licencia"},
            {5103, day2021(4, 2), {0, 0}, {0, 0}, 'D', -29000, "Licencia 2"},
            {5104, day2021(5, 1), {18, 0}, {18, 30}, 'T', 30, "Cierre"},
            {5105, 99999, {9, 0}, {9, 15}, 'T', 15, "Sin fecha"},
        };
        // Each row is -32767 minutes, shown as -546:07, and 183 of them add up to -5996361
        // minutes: 5996361 / 60 = 99939 remainder 21, so the final balance prints as -99939:21.
        for (int i = 0; i < 183; ++i)
            r.push_back({5106, core::makeDate(1, 1, 2022) + i, {0, 0}, {0, 0}, 'D', -32767, "Anual"});
        return r;
    }();
    return rows;
}

// Adds the tests' own data on a thread of its own (its tables close with it).
inline std::string addLedgerData() {
    // writeTestData runs the writer on a thread of its own and returns an error text that is empty
    // on success, which installation() checks.
    return attendance::testing::writeTestData([](Dictionary& d, const attendance::testing::DataFailure& fail) {
        attendance::testing::openTestTables({&d.lugar, &d.empleados, &d.sedeRelojEmp, &d.horadev}, fail);
        data::Table& ledger = d.horadev.table();

        struct Place {
            int code;
            const char* name;
        };
        // The three places all belong to site 1.
        for (const Place p : {Place{21, "Taller"}, Place{22, "Oficina"}, Place{23, "Archivo"}}) {
            data::Record& r = d.lugar.record();
            r.clear();
            r.setInteger(LUG::LUG_Codigo, p.code);
            r.setText(LUG::LUG_Descripcion, p.name);
            r.setInteger(LUG::LUG_SEDE, 1);
            if (d.lugar.table().add() != 0) fail("place");
        }
        struct Person {
            int legajo;
            const char* name;
        };
        // 5105 is left out of the employees on purpose but still gets an assignment and a ledger
        // row, so the report meets a row with no employee record.
        for (const Person p : {Person{5101, "PEREZ, PABLO"}, Person{5102, "GOMEZ, GRACIELA"}, Person{5103, "RUIZ, ROSA"},
                               Person{5104, "SOSA, SILVIA"}, Person{5106, "DIAZ, DORA"}})
            attendance::testing::addTestEmployee(d, p.legajo, p.name, fail);
        struct Assignment {
            int site, place, legajo;
        };
        // 5101 has two assignments to the same place, at sites 1 and 2, and 5102 has assignments
        // to two places.
        for (const Assignment a : {Assignment{1, 21, 5101}, Assignment{2, 21, 5101}, Assignment{1, 23, 5102},
                                   Assignment{1, 21, 5102}, Assignment{1, 22, 5103}, Assignment{1, 22, 5105},
                                   Assignment{1, 23, 5106}})
            attendance::testing::addTestAssignment(d, a.site, a.place, a.legajo, fail);
        // The ledger rows are added between begin and commit, as one batch.
        ledger.begin();
        for (const LedgerRow& row : ledgerRows()) {
            data::Record& r = d.horadev.record();
            r.clear();
            r.setText(HSD::SERVILEG, std::to_string(row.legajo));
            r.setInteger(HSD::FECHA, row.fecha);
            // A time is built only when the hour or the minute is non-zero; otherwise the field
            // stays 0.
            r.setInteger(HSD::HDESDE, row.from[0] || row.from[1] ? core::makeTime(row.from[0], row.from[1]) : 0);
            r.setInteger(HSD::HHASTA, row.to[0] || row.to[1] ? core::makeTime(row.to[0], row.to[1]) : 0);
            r.setText(HSD::TIPO, std::string(1, row.tipo));
            r.setInteger(HSD::MINUTOS, row.minutos);
            r.setText(HSD::OBSERVACION, row.observacion);
            if (ledger.add() != 0) fail("ledger row " + std::to_string(row.legajo));
        }
        ledger.commit();
    });
}

// The installation, built once per process.
inline const fs::path& installation() {
    // The demo installation is shared by every test in the process; a failure to add the data
    // throws, so no test runs on a half-filled ledger.
    static const attendance::testing::SharedDemoInstallation shared("hours", [](const fs::path&) {
        const std::string error = addLedgerData();
        if (!error.empty()) throw std::runtime_error("test data: " + error);
    });
    return shared.folder();
}

class HoursTest : public ::testing::Test {
protected:
    // The shared folder is opened first, then the error display is installed over the
    // application's errors, then the report's procedures are registered before any test can start
    // the report.
    void SetUp() override {
        dir = installation();
        attendance::testing::openInstallation(dir);
        ui::installErrorDisplay(core::appErrors());
        registerHoursReportProcedures();
    }

    void TearDown() override {
        // The program threads get up to 60 seconds to end, and the display hook is removed only
        // after that, because the threads may still report errors.
        session.frontEnd().closeDownOrStop(std::chrono::seconds(60));
        core::appErrors().setDisplayHook(nullptr);
    }

    fs::path dir;
    // session is declared before op because members are initialised in declaration order, and op
    // takes a pointer to the session's front end.
    ui::HeadlessSession session;
    ui::Operator op{&session.frontEnd()};
};

}  // namespace hourstest
