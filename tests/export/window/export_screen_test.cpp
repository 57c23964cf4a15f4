// The export window drawn by the Qt front end on an X server of the test's own (Xvfb): in
// Spanish, in German with the order panel open, and with the Calc product. The screenshots stay
// in the build folder (screenshots/export_*.png).
#include <gtest/gtest.h>

#include <QImage>
#include <QTreeWidget>
#include <QWidget>

#include <string>
#include <thread>

#include "export/window/export001.h"
#include "export/window/outputs.h"
#include "platform/qt/qt_front_end.h"
#include "platform/qt/qt_support.h"
#include "platform/ui/operator.h"
#include "platform/ui/runtime.h"
#include "tests/export/export_support.h"
#include "tests/export/window/output_instead.h"
#include "tests/support/qt_screen.h"

namespace exporttest {
namespace {

using namespace listexport;

// Settings for one screenshot. lenguaje and oo go unchanged into the parameter rows of the same
// name, and orderPanel makes the operator fill the order panel before shooting.
struct Shot {
    std::string file;
    std::string lenguaje;
    int oo;
    bool orderPanel;
};

// Two threads take part. fe.exec runs the program side, which calls Export001 once per shot, while
// the operator thread finds each window by its title, drives it, takes the screenshot and presses
// ?SALIR.
TEST(ExportWindowScreen, DrawnInSpanishInGermanWithTheOrderPanelAndWithCalc) {
    testsupport::QtScreen qt("export_screen_test");
    // Three windows one after another: the program goes on between them.
    qt.app().setQuitOnLastWindowClosed(false);
    qtui::setIconFolder(EXPORT_ICONS_DIR);
    qtui::QtFrontEnd fe;
    ui::Operator op;
    // Resets the carried options before the first window, as the reader tests do around each of
    // theirs.
    resetCarriedOptions();
    // The spreadsheet button shows only with a spreadsheet exporter behind it.
    const OutputInstead calc(Output::Calc, [](ExportContext&) {});
    const std::vector<Shot> shots = {{"export_spanish.png", "Spanish", 0, false},
                                     {"export_german_order.png", "German", 0, true},
                                     {"export_calc.png", "Spanish", 1, false}};
    // The same title is written into each request and used by the operator to find the window.
    const char* title = "LEGAJOS ASIGNADOS A LA SEDE RELOJ";

    // The thread captures shots, op, fe and title by reference, and all of them outlive it because
    // join comes last.
    std::thread operatorThread([&] {
        // Holds the id of the window just closed, so the wait loop below does not take it while it
        // is still closing.
        ui::WindowId last = 0;
        for (const Shot& shot : shots) {
            ui::WindowId w = 0;
            try {
                // The next call's window, not the one closing.
                for (int i = 0; i < 3000 && (w == 0 || w == last); ++i) {
                    w = op.waitForWindow(title);
                    if (w == last) std::this_thread::sleep_for(std::chrono::milliseconds(10));
                }
                last = w;
                // Presses ?L:YES_ORDER, adds rows 2 and 1 of ?SELECTED to the order, then presses
                // ?ASC_DESC.
                if (shot.orderPanel) {
                    op.press(w, "?L:YES_ORDER");
                    op.pick(w, "?SELECTED", 2);
                    op.press(w, "?ADDORDER");
                    op.pick(w, "?SELECTED", 1);
                    op.press(w, "?ADDORDER");
                    op.press(w, "?ASC_DESC");
                }
                // Row 3 is picked in every shot, and waitIdle lets the window settle before the
                // screenshot.
                op.pick(w, "?SELECTED", 3);
                op.waitIdle();
                const QImage image = testsupport::shoot(
                    fe, w, shot.file,
                    [](QWidget& window) {
                        // Counts the top-level rows of every tree in the window. campos "1,2,3,4,"
                        // chooses four columns, which is why exactly four icons are expected.
                        const auto lists = window.findChildren<QTreeWidget*>();
                        int rows = 0;
                        int icons = 0;
                        for (QTreeWidget* t : lists)
                            for (int i = 0; i < t->topLevelItemCount(); ++i) {
                                ++rows;
                                if (!t->topLevelItem(i)->icon(0).isNull()) ++icons;
                            }
                        EXPECT_GE(rows, 4);
                        EXPECT_EQ(icons, 4) << "every chosen column shows its icon";
                    },
                    20);
                if (shot.orderPanel) {
                    EXPECT_GT(image.width(), 500) << "the order panel widens the window";
                }
            } catch (const std::exception& e) {
                ADD_FAILURE() << e.what();
            }
            // The window is closed only if one was found.
            if (w) op.press(w, "?SALIR");
        }
    });
    // Each iteration builds new queues with two staff rows and new parameters, and its Export001
    // call opens the window the operator thread is waiting for.
    const int result = fe.exec([&] {
        for (const Shot& shot : shots) {
            core::Queue data = staffQueue();
            addStaff(data, {345, "GOMEZ ANA", 7, "dos"});
            addStaff(data, {12, "PEREZ JUAN", 10, "uno"});
            core::Queue descriptors = staffDescriptors();
            core::Queue parameters = makeParameterQueue();
            // The trailing comma in campos keeps column 4, as the reader tests show for lists that
            // lack it.
            writeParameters({.campos = "1,2,3,4,", .separator = ";", .lenguaje = shot.lenguaje, .pathOutput = "",
                             .preview = 1, .fileName = "", .ignored7 = 1, .salidaFiles = "HTML|EXCEL|WORD|ASCII|XML|PRT|",
                             .salidaDirecta = "All", .conOrden = RowNumber(1, 2), .excelInicio = 0, .createExcel = 1,
                             .pathImagen = "", .header1 = "", .header2 = "", .autoformato = 16, .tTextColor = 1,
                             .tTextBack = 2, .tTextFont = "2", .tTextFontSize = 12, .ignored21 = 0, .nroPagina = 0,
                             .encodingXml = "", .oo = shot.oo},
                            parameters);
            ExportRequest request{title, &descriptors, &data, &parameters, 0, nullptr};
            Export001(request);
        }
    });
    EXPECT_EQ(result, 0);
    // The join comes after exec, so the operator thread has finished its presses before the test
    // ends.
    operatorThread.join();
}

}  // namespace
}  // namespace exporttest
