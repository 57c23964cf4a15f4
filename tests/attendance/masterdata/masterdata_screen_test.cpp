// The four master-data browses and their forms drawn by the Qt front end on an X server of the
// test's own (Xvfb), in a demo installation. The screenshots stay in the build folder
// (screenshots/masterdata_*.png); the sites' browse is shot sorted by its "Descripcion" header.
#include <gtest/gtest.h>

#include <string>

#include "attendance/masterdata/masterdata.h"
#include "platform/qt/qt_front_end.h"
#include "platform/qt/qt_support.h"
#include "platform/ui/operator.h"
#include "platform/ui/runtime.h"
#include "tests/attendance/demo_installation.h"
#include "tests/attendance/masterdata/master_window.h"
#include "tests/support/qt_screen.h"

namespace {

struct Pair {
    const char* browse;
    const char* form;
    const char* name;
};

constexpr Pair kPairs[] = {
    {"Sedes de los Relojes", "Sede del Reloj", "sedes"},
    {"Lugar del Personal", "Lugar del Personal", "lugar"},
    {" Asignacion de Legajos - Lugares", "Asignacion - Legajo-Lugar", "ubicacion"},
    {"Asignaci\xF3n de Tarjetas a Legajos", "Asignaci\xF3n C\xF3" "digo Tarjeta", "tarjetas"},
};

TEST(MasterDataScreen, EachBrowseAndFormIsDrawnOnDemoData) {
    testsupport::QtScreen qt("masterdata_screen_test");
    const attendance::testing::DemoInstallation demo("masterdata-screen");
    // Eight windows one after another: the program goes on between them.
    qt.app().setQuitOnLastWindowClosed(false);
    qtui::setIconFolder(TARVO_MASTERDATA_ICONS);
    qtui::QtFrontEnd fe;
    ui::Operator op;

    const auto operate = [&] {
        for (const Pair& p : kPairs) {
            const ui::WindowId w = attendance::testing::findMasterWindow(p.browse, false);
            op.waitIdle();
            if (std::string(p.name) == "sedes") {
                op.clickHeader(w, "?BROWSE:5", 2);
                const ui::ControlView list = op.control(w, "?BROWSE:5");
                EXPECT_EQ(op.control(w, "?BROWSE:5").rows.empty(), false);
                testsupport::shoot(fe, w, std::string("masterdata_") + p.name + "_sorted.png");
            } else {
                testsupport::shoot(fe, w, std::string("masterdata_") + p.name + ".png");
            }
            op.press(w, "?CHANGE:6");
            const ui::WindowId f = attendance::testing::findMasterWindow(p.form, true);
            op.waitIdle();
            testsupport::shoot(fe, f, std::string("masterdata_up_") + p.name + ".png");
            op.press(f, "?CANCEL");
            op.waitIdle();
            op.press(w, "?CLOSE");
        }
    };
    const auto program = [] {
        attendance::PersonalSedes();
        attendance::PersonalLugar();
        attendance::PersonalUbicacionPersonal();
        attendance::PersonalTarjetas();
    };
    EXPECT_EQ(testsupport::runOperated(fe, program, operate), 0);
}

}  // namespace
