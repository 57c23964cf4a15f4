// A fresh installation for the master-data windows: settings file, drive map, SQLite databases
// and the payroll employee file; rows written with the tables' own statements; the procedures
// run on program threads with the headless front end as the operator.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "attendance/common/globals.h"
#include "attendance/dictionary/dictionary.h"
#include "attendance/dictionary/tables.h"
#include "platform/core/errors.h"
#include "platform/core/runtime_settings.h"
#include "platform/core/settings.h"
#include "platform/core/text.h"
#include "platform/data/table.h"
#include "platform/ui/headless.h"
#include "platform/ui/message_box.h"
#include "platform/ui/operator.h"
#include "platform/ui/runtime.h"
#include "tests/support/temp_folder.h"
#include "tools/demo_env/bare_installation.h"

namespace attendance::testing {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

inline std::string clipped(const std::string& s) { return std::string(core::clip(core::trimLeft(s))); }

inline std::string digits(int n, int width) {
    std::string s = std::to_string(n);
    return s.size() < static_cast<std::size_t>(width) ? std::string(static_cast<std::size_t>(width) - s.size(), '0') + s : s;
}

// The payroll employee file as the payroll system writes it: the same file, records and keys,
// its texts taken as the bytes they are (code page 850), unconverted. Fixtures write the
// payroll's own bytes through it, and tests compare byte for byte what the file holds.
inline const data::TableDecl& payrollBytesDecl() {
    static const data::TableDecl decl = [] {
        data::TableDecl d = empleaDecl();
        for (int f = 1; f <= static_cast<int>(d.layout.fieldCount()); ++f) d.layout.setCodePage(f, 0);
        return d;
    }();
    return decl;
}

class MasterDataTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = testsupport::makeTempFolder("masterdata");
        demo::openBareInstallation(dir_);
        GLO::resetGlobals();
        hooks_ = ui::addThreadHooks([] { DataDictionaryInit(), DataDictionaryOpen(); }, [] { DataDictionaryKill(); });
        session_ = std::make_unique<ui::HeadlessSession>();
        op = std::make_unique<ui::Operator>(&session_->frontEnd(), 60s);
        ui::installErrorDisplay(core::appErrors());
        // Every table the windows open exists, empty.
        for (const data::TableDecl* d : {&sedeRelojDecl(), &sedeiniDecl(), &lugarDecl(), &sedeRelojEmpDecl(), &tarjetaDecl(),
                                         &empleaDecl(), &empleadosDecl()}) {
            data::Table t(*d);
            ASSERT_EQ(t.create(), 0) << d->label << " " << core::threadErrors().fileText;
        }
    }

    void TearDown() override {
        session_->frontEnd().closeDownOrStop(60s);
        op.reset();
        session_.reset();
        ui::removeThreadHooks(hooks_);
        core::appErrors().setDisplayHook(nullptr);
        core::appIni().close();
        std::error_code ec;
        if (!HasFailure()) fs::remove_all(dir_, ec);
    }

    // Writes one row with the table's own statement (no checks).
    template <typename Fill>
    static void add(const data::TableDecl& decl, Fill fill) {
        data::Table t(decl);
        ASSERT_EQ(t.open(), 0) << decl.label;
        t.record().clear();
        fill(t.record());
        ASSERT_EQ(t.add(), 0) << decl.label << " " << core::threadErrors().fileText;
    }
    static void addSite(int code, const std::string& name, int clock) {
        add(sedeRelojDecl(), [&](data::Record& r) {
            r.setInteger(SED::SED_Codigo, code);
            r.setText(SED::SED_Descripcion, name);
            r.setInteger(SED::SED_Reloj, clock);
        });
    }
    static void addPlace(int code, const std::string& name, int site) {
        add(lugarDecl(), [&](data::Record& r) {
            r.setInteger(LUG::LUG_Codigo, code);
            r.setText(LUG::LUG_Descripcion, name);
            r.setInteger(LUG::LUG_SEDE, site);
        });
    }
    // `name` in the program's code page; addStoredEmployee: as the payroll file holds it.
    static void addEmployee(int number, const std::string& name, bool active = true) {
        addEmployeeTo(empleaDecl(), number, name, active);
    }
    static void addStoredEmployee(int number, const std::string& name, bool active = true) {
        addEmployeeTo(payrollBytesDecl(), number, name, active);
    }
    static void addEmployeeTo(const data::TableDecl& decl, int number, const std::string& name, bool active) {
        add(decl, [&](data::Record& r) {
            r.setText(EPD::COD1_SUE, digits(number, 4));
            r.setText(EPD::RCOD1_SUE, digits(number, 4));
            r.setText(EPD::NOMBRE_SUE, name);
            r.setText(EPD::ACTIVO_SUE, active ? "S" : "N");
            r.setText(EPD::NROTAR1_SUE, "00000");
            r.setText(EPD::NROTAR2_SUE, "00000");
            r.setText(EPD::NROTAR3_SUE, "00000");
        });
    }
    static void addCard(int employee, int site, int code) {
        add(tarjetaDecl(), [&](data::Record& r) {
            r.setInteger(TAR::TAR_Legajo, employee);
            r.setInteger(TAR::TAR_Reloj, site);
            r.setInteger(TAR::TAR_Codigo, code);
        });
    }
    static void addAssignment(int site, int place, int employee) {
        add(sedeRelojEmpDecl(), [&](data::Record& r) {
            r.setInteger(SED2::SRL_Sede, site);
            r.setInteger(SED2::SRL_Lugar, place);
            r.setInteger(SED2::SRL_Legajo, employee);
        });
    }

    // Every row of a table, in the order of `key`, as the records' bytes read by a callback.
    template <typename Read>
    static void each(const data::TableDecl& decl, int key, Read read) {
        data::Table t(decl);
        ASSERT_EQ(t.open(data::OpenMode::ReadOnly), 0);
        ASSERT_EQ(t.set(key, true), 0);
        while (t.next() == 0) read(t.record());
    }
    // Every payroll record's bytes as the file holds them, in number order.
    static std::vector<std::string> payrollRecords() {
        std::vector<std::string> out;
        each(payrollBytesDecl(), EPD::KEY1_SUE, [&](const data::Record& r) { out.emplace_back(r.bytes().data(), r.bytes().size()); });
        return out;
    }
    static int count(const data::TableDecl& decl) {
        int n = 0;
        each(decl, -1, [&n](const data::Record&) { ++n; });
        return n;
    }

    // The window with this caption that has (or has not) an OK button: forms and browses of
    // one table may share a caption. `besides`: another window of that caption already open.
    ui::WindowId waitForForm(const std::string& caption, ui::WindowId besides = 0) {
        ui::WindowId found = 0;
        const bool ok = ui::waitForViews(
            [&](const std::vector<ui::WindowView>& views) {
                for (const auto& v : views)
                    if (v.caption == caption && v.control("?OK") && v.id != besides) {
                        found = v.id;
                        return true;
                    }
                return false;
            },
            60s);
        if (!ok) throw std::runtime_error("no form " + caption);
        op->waitIdle();
        return found;
    }
    ui::WindowId waitForBrowse(const std::string& caption, ui::WindowId besides = 0) {
        ui::WindowId found = 0;
        const bool ok = ui::waitForViews(
            [&](const std::vector<ui::WindowView>& views) {
                for (const auto& v : views)
                    if (v.caption == caption && v.control("?BROWSE:5") && v.id != besides) {
                        found = v.id;
                        return true;
                    }
                return false;
            },
            60s);
        if (!ok) throw std::runtime_error("no browse " + caption);
        op->waitIdle();
        return found;
    }

    // The list's rows, each cell without its blanks.
    std::vector<std::vector<std::string>> rows(ui::WindowId w) {
        std::vector<std::vector<std::string>> out;
        for (const auto& r : op->control(w, "?BROWSE:5").rows) {
            std::vector<std::string> row;
            for (const auto& c : r) row.push_back(clipped(c));
            out.push_back(row);
        }
        return out;
    }
    std::vector<std::string> column(ui::WindowId w, std::size_t n) {
        std::vector<std::string> out;
        for (const auto& r : rows(w)) out.push_back(r.at(n));
        return out;
    }

    std::shared_ptr<ui::DialogRequest> box(const std::string& caption) {
        auto d = op->waitForDialog();
        EXPECT_EQ(d->caption, caption) << d->text;
        return d;
    }
    std::vector<std::shared_ptr<ui::DialogRequest>> dialogs() { return session_->frontEnd().dialogs(); }

    fs::path dir_;
    int hooks_ = 0;
    std::unique_ptr<ui::HeadlessSession> session_;
    std::unique_ptr<ui::Operator> op;
};

}  // namespace attendance::testing
