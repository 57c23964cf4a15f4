// The four master-data browses and their forms drawn by the Qt front end on an X server of the
// test's own (Xvfb), in a demo installation. The screenshots stay in the build folder
// (screenshots/masterdata_*.png); the sites' browse is shot sorted by its "Descripcion" header.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QApplication>
#include <QImage>
#include <QSet>
#include <QWidget>

#include <filesystem>
#include <string>
#include <thread>

#include "attendance/common/globals.h"
#include "attendance/masterdata/masterdata.h"
#include "attendance/shell/program.h"
#include "platform/core/runtime_settings.h"
#include "platform/core/settings.h"
#include "platform/qt/qt_front_end.h"
#include "platform/qt/qt_support.h"
#include "platform/ui/operator.h"
#include "platform/ui/runtime.h"
#include "tests/support/temp_folder.h"
#include "tests/support/xvfb.h"
#include "tools/demo_env/demo_env.h"

// Under LeakSanitizer: Qt's platform plugin talks to D-Bus, whose library keeps a buffer it
// never frees, and the font configuration library drops caches at exit without freeing them.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\nleak:libfontconfig.so\n"; }

namespace {

namespace fs = std::filesystem;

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

// The open window with this caption that has (has not) an OK button.
ui::WindowId find(const char* caption, bool form) {
    ui::WindowId found = 0;
    ui::waitForViews(
        [&](const std::vector<ui::WindowView>& views) {
            for (const auto& v : views)
                if (v.caption == caption && (v.control("?OK") != nullptr) == form) {
                    found = v.id;
                    return true;
                }
            return false;
        },
        std::chrono::seconds(60));
    if (!found) throw std::runtime_error(std::string("no window ") + caption);
    return found;
}

void shoot(qtui::QtFrontEnd& fe, ui::WindowId w, const std::string& file) {
    fe.onGui([] {}, true);
    fe.onGui(
        [&] {
            QWidget* window = fe.windowWidget(w);
            ASSERT_NE(window, nullptr) << file;
            QApplication::processEvents();
            const QImage shot = window->grab().toImage();
            const fs::path folder = TARVO_SCREENSHOT_DIR;
            fs::create_directories(folder);
            EXPECT_TRUE(shot.save(QString::fromStdString((folder / file).string()), "PNG")) << file;
            EXPECT_GT(shot.width(), 200) << file;
            EXPECT_GT(shot.height(), 80) << file;
            QSet<QRgb> colours;
            for (int y = 0; y < shot.height(); y += 2)
                for (int x = 0; x < shot.width(); x += 2) colours.insert(shot.pixel(x, y));
            EXPECT_GT(colours.size(), 10) << file << ": texts and controls, not an empty window";
        },
        true);
}

TEST(MasterDataScreen, EachBrowseAndFormIsDrawnOnDemoData) {
    testsupport::Xvfb x;
    ::setenv("DISPLAY", x.display().c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    testsupport::TempFolder dir("masterdata-screen");
    demo::Options o;
    o.folder = dir.path();
    o.force = true;
    demo::Summary s;
    std::string error;
    ASSERT_TRUE(demo::build(o, s, error)) << error;
    core::appIni().close();
    core::appIni().open(dir.path() / "Tarvo.INI");
    core::applyRuntimeSettings(core::appIni());
    attendance::installThreadHooks();
    attendance::GLO::resetGlobals();
    attendance::GLO::SEDE = 1;

    int argc = 1;
    char name[] = "masterdata_screen_test";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    // Eight windows one after another: the program goes on between them.
    app.setQuitOnLastWindowClosed(false);
    qtui::setIconFolder(TARVO_MASTERDATA_ICONS);
    qtui::QtFrontEnd fe;
    ui::Operator op;

    std::thread operatorThread([&] {
        try {
            for (const Pair& p : kPairs) {
                const ui::WindowId w = find(p.browse, false);
                op.waitIdle();
                if (std::string(p.name) == "sedes") {
                    op.clickHeader(w, "?BROWSE:5", 2);
                    const ui::ControlView list = op.control(w, "?BROWSE:5");
                    EXPECT_EQ(op.control(w, "?BROWSE:5").rows.empty(), false);
                    shoot(fe, w, std::string("masterdata_") + p.name + "_sorted.png");
                } else {
                    shoot(fe, w, std::string("masterdata_") + p.name + ".png");
                }
                op.press(w, "?CHANGE:6");
                const ui::WindowId f = find(p.form, true);
                op.waitIdle();
                shoot(fe, f, std::string("masterdata_up_") + p.name + ".png");
                op.press(f, "?CANCEL");
                op.waitIdle();
                op.press(w, "?CLOSE");
            }
        } catch (const std::exception& e) {
            ADD_FAILURE() << e.what();
            ui::closeDown(std::chrono::seconds(30));
        }
    });
    EXPECT_EQ(fe.exec([] {
                  attendance::PersonalSedes();
                  attendance::PersonalLugar();
                  attendance::PersonalUbicacionPersonal();
                  attendance::PersonalTarjetas();
              }),
              0);
    operatorThread.join();
}

}  // namespace
