// A demo installation for the daily-sheet tests, built once per test process, with a site of
// the tests' own whose places hold the punch patterns of the sheet's cases, clock reads for the
// last-read texts, and a headless front end with an operator.
//
//   site 4 "Sede de Pruebas", places 10 to 16, on 5 March 2011:
//     10 "Cuatro marcadas"   4001 07:58 12:01 13:02 17:05 (and a punch of the day before)
//     11 "Una marcada"       4002 07:58; 4003 08:00 16:00
//     12 "Tres marcadas"     4004 07:58 12:01 13:02
//     13 "Ausentes primero"  4005 08:00 16:00; 4006 and 4007 without punches; 4014 09:00
//                            (4014 has no row in EMPLEADOS)
//     14 "Sin personal"      nobody assigned
//     15 "Sin marcadas"      4008 and 4009 without punches
//     16 "Tarjeta cero"      4010 07:58; 4011 only a punch with card 0 at 10:00; 4012 08:00 16:00
//     19 "Nombres raros"     4020 to 4032 without punches, whose names hold between them
//                            every byte that is no letter (see oddNameEmployees)
//   place 1000 "Mil" of site 4: 4013 08:00 16:00
//   place 7 "Depósito" of site 1 (the single-place mode's place), mail deposito@tarvo.example
//   site 5 (places 17 and 12345) last read 2 March 2011 18:40; site 6 (place 18) never read;
//   site 2's clock read today at 08:15; clock 150 (no site) read 1 March 2011 07:05.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "attendance/dictionary/dictionary.h"
#include "attendance/common/globals.h"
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

namespace sheetstest {

namespace fs = std::filesystem;
using namespace attendance;

inline const core::Date kSheetDate = core::makeDate(3, 5, 2011);

struct TestEmployee {
    int legajo;
    const char* name;  // nullptr: no row in EMPLEADOS
    int place;
    std::vector<const char*> punches;  // on the sheet's date
};

inline const std::vector<TestEmployee>& testEmployees() {
    static const std::vector<TestEmployee> staff = {
        {4001, "ALFA, ANA", 10, {"07:58", "12:01", "13:02", "17:05"}},
        {4002, "BETA, BRUNO", 11, {"07:58"}},
        {4003, "GAMMA, GABRIELA", 11, {"08:00", "16:00"}},
        {4004, "DELTA, DIEGO", 12, {"07:58", "12:01", "13:02"}},
        {4005, "ÉPSILON, ELENA", 13, {"08:00", "16:00"}},
        {4006, "ZETA, ZULEMA", 13, {}},
        {4007, "ETA, EMILIO", 13, {}},
        {4014, nullptr, 13, {"09:00"}},
        {4008, "IOTA, IRENE", 15, {}},
        {4009, "KAPPA, KEVIN", 15, {}},
        {4010, "LAMBDA, LUIS", 16, {"07:58"}},
        {4011, "MU, MARTA", 16, {}},
        {4012, "NU, NÉSTOR", 16, {"08:00", "16:00"}},
        {4013, "OMICRON, OSCAR", 1000, {"08:00", "16:00"}},
    };
    return staff;
}

// The bytes that are no letter of the program's code page: the control bytes, the five it
// leaves undefined, and the soft hyphen.
inline std::vector<char> oddBytes() {
    std::vector<char> bytes;
    for (int b = 0x01; b <= 0x1F; ++b) bytes.push_back(static_cast<char>(b));
    for (int b : {0x7F, 0x81, 0x8D, 0x8F, 0x90, 0x9D, 0xAD}) bytes.push_back(static_cast<char>(b));
    return bytes;
}

struct OddNameEmployee {
    int legajo;
    std::string name;  // Windows-1252
};

// Place 19's staff: three of the odd bytes in each name, between letters.
inline const std::vector<OddNameEmployee>& oddNameEmployees() {
    static const std::vector<OddNameEmployee> staff = [] {
        std::vector<OddNameEmployee> out;
        const std::vector<char> bytes = oddBytes();
        for (std::size_t i = 0; i < bytes.size(); i += 3) {
            std::string name = "RARO";
            for (std::size_t k = i; k < std::min(i + 3, bytes.size()); ++k)
                name += std::string(1, bytes[k]) + static_cast<char>('A' + (k - i));
            name += " " + std::string(1, static_cast<char>('M' + i / 3));
            out.push_back({4020 + static_cast<int>(i / 3), name});
        }
        return out;
    }();
    return staff;
}

// Adds the tests' own data on a thread of its own (its tables close with it). Sites, places,
// employees and assignments are written as they stand (explicit codes, an assignment whose
// employee is missing), so they go in with the file statements rather than the managers.
inline std::string addTestData() {
    return attendance::testing::writeTestData([](Dictionary& d, const attendance::testing::DataFailure& fail) {
        attendance::testing::openTestTables(
            {&d.sedeReloj, &d.lugar, &d.empleados, &d.sedeRelojEmp, &d.hisreloj, &d.lgreloj}, fail);

        struct Site {
            int code;
            const char* name;
        };
        for (const Site s : {Site{4, "Sede de Pruebas"}, Site{5, "Sede Cinco"}, Site{6, "Sede Seis"}}) {
            data::Record& r = d.sedeReloj.record();
            r.clear();
            r.setInteger(SED::SED_Codigo, s.code);
            r.setText(SED::SED_Descripcion, s.name);
            r.setInteger(SED::SED_Reloj, s.code);
            if (d.sedeReloj.table().add() != 0) fail("site");
        }
        struct Place {
            int code;
            const char* name;
            int site;
            const char* email;
        };
        const Place places[] = {
            {7, "Depósito", 1, "deposito@tarvo.example"},
            {10, "Cuatro marcadas", 4, "cuatro@tarvo.example"},
            {11, "Una marcada", 4, ""},
            {12, "Tres marcadas", 4, ""},
            {13, "Ausentes primero", 4, ""},
            {14, "Sin personal", 4, ""},
            {15, "Sin marcadas", 4, ""},
            {16, "Tarjeta cero", 4, ""},
            {19, "Nombres raros", 4, ""},
            {1000, "Mil", 4, ""},
            {17, "Quinta", 5, "quinta@tarvo.example"},
            {18, "Sexta", 6, ""},
            {12345, "Lejana", 5, ""},
        };
        for (const Place& p : places) {
            data::Record& r = d.lugar.record();
            r.clear();
            r.setInteger(LUG::LUG_Codigo, p.code);
            r.setText(LUG::LUG_Descripcion, core::utf8ToCp1252(p.name));
            r.setInteger(LUG::LUG_SEDE, p.site);
            r.setText(LUG::LUG_EMAIL, p.email);
            if (d.lugar.table().add() != 0) fail("place");
        }
        auto punch = [&](int legajo, std::int64_t card, core::Date day, const char* time) {
            data::Record& h = d.hisreloj.record();
            h.clear();
            h.setInteger(HIS::HIS_Reloj, 4);
            h.setInteger(HIS::HIS_Tarjeta, card);
            char date[16];
            std::snprintf(date, sizeof date, "%02d/%02d/%04d", core::dayOf(day), core::monthOf(day), core::yearOf(day));
            h.setText(HIS::HIS_Fecha, date);
            h.setText(HIS::HIS_Hora, time);
            h.setInteger(HIS::HIS_Legajo, legajo);
            h.setInteger(HIS::HIS_FECHA_DATE_DATE, day);
            h.setInteger(HIS::HIS_FECHA_DATE_TIME, core::makeTime(std::atoi(time), std::atoi(time + 3)));
            if (d.hisreloj.file().insert() != core::Level::Benign) fail("punch");
        };
        for (const TestEmployee& e : testEmployees()) {
            if (e.name) attendance::testing::addTestEmployee(d, e.legajo, core::utf8ToCp1252(e.name), fail);
            attendance::testing::addTestAssignment(d, 4, e.place, e.legajo, fail);
            for (const char* t : e.punches) punch(e.legajo, e.legajo, kSheetDate, t);
        }
        for (const OddNameEmployee& e : oddNameEmployees()) {
            attendance::testing::addTestEmployee(d, e.legajo, e.name, fail);
            attendance::testing::addTestAssignment(d, 4, 19, e.legajo, fail);
        }
        punch(4001, 4001, kSheetDate - 1, "07:30");  // another day: not on the sheet
        punch(4011, 0, kSheetDate, "10:00");          // a punch whose card reads 0

        auto read = [&](int clock, core::Date day, core::Time at) {
            data::Record& l = d.lgreloj.record();
            l.clear();
            l.setInteger(LGR::NRELOJ, clock);
            l.setInteger(LGR::FECHAR_DATE, day);
            l.setInteger(LGR::FECHAR_TIME, at);
            if (d.lgreloj.file().insert() != core::Level::Benign) fail("clock read");
        };
        read(2, core::today(), core::makeTime(8, 15));
        read(5, core::makeDate(3, 2, 2011), core::makeTime(18, 40));
        read(5, core::makeDate(2, 27, 2011), core::makeTime(9, 0));
        read(150, core::makeDate(3, 1, 2011), core::makeTime(7, 5));
    });
}

// The installation, built once per process.
inline const fs::path& installation() {
    static const attendance::testing::SharedDemoInstallation shared("sheets", [](const fs::path& folder) {
        const std::string error = addTestData();
        if (!error.empty()) throw std::runtime_error("test data: " + error);
        fs::create_directories(folder / "c" / "pdf");
    });
    return shared.folder();
}

class SheetTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = installation();
        attendance::testing::openInstallation(dir);
        ui::installErrorDisplay(core::appErrors());
        fs::create_directories(dir / "c" / "pdf");
    }

    void TearDown() override {
        session.frontEnd().closeDownOrStop(std::chrono::seconds(60));
        core::appErrors().setDisplayHook(nullptr);
    }

    // The host path of "c:\pdf\parteNNN.pdf".
    fs::path pdfOf(int place) const {
        char name[32];
        std::snprintf(name, sizeof name, "parte%03d.pdf", place);
        return dir / "c" / "pdf" / name;
    }

    // The lines of a sheet between its place block and its page footer, blanks collapsed, in
    // UTF-8.
    static std::vector<std::string> bodyLines(const fs::path& pdf) {
        const std::vector<std::string> all = reporttest::pdfLines(pdf);
        std::vector<std::string> body;
        bool in = false;
        for (const std::string& l : all) {
            if (l.rfind("Sector ", 0) == 0) {
                in = true;
                continue;
            }
            if (l.rfind("Página", 0) == 0) {
                in = false;
                continue;
            }
            if (in) body.push_back(l);
        }
        return body;
    }

    fs::path dir;
    ui::HeadlessSession session;
    ui::Operator op{&session.frontEnd()};
};

}  // namespace sheetstest
