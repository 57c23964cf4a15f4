// The list previewer drawn by the Qt front end on an X server of the test's own (Xvfb), over a
// printed demo list: with the page list shown and hidden. The screenshots stay in the build
// folder (screenshots/list_preview_*.png).
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QWidget>

#include <string>

#include "export/print/imprimir_queue.h"
#include "platform/qt/qt_front_end.h"
#include "platform/qt/qt_support.h"
#include "platform/ui/operator.h"
#include "platform/ui/runtime.h"
#include "tests/export/export_support.h"
#include "tests/support/qt_screen.h"

namespace exporttest {
namespace {

TEST(ListPreviewScreen, ThePreviewerWithItsPageListShownAndHidden) {
    testsupport::QtScreen qt("preview_screen_test");
    // The progress window closes before the previewer opens: the program goes on.
    qt.app().setQuitOnLastWindowClosed(false);
    qtui::setIconFolder(EXPORT_PRINT_ICONS);
    qtui::QtFrontEnd fe;
    ui::Operator op;
    core::Queue data = staffRows(160, 1000, "EMPLEADO DE PRUEBA", 9, 2);
    core::Queue descriptors = staffDescriptors();
    listexport::ExportContext context = staffPrintContext(data, descriptors, "LEGAJOS ASIGNADOS A LA SEDE RELOJ");
    context.options.header1 = "Sede Central";
    context.chosen[2].icon = 2;

    const auto operate = [&] {
        const ui::WindowId w = op.waitForWindow(context.title);
        op.press(w, "?JUMPNEXTBUTTON");
        op.doubleClick(w, "?LIST2", 2);
        op.waitIdle();
        testsupport::shoot(fe, w, "list_preview_pagelist.png");
        op.press(w, "?OVP:SHOWPAGELIST");
        op.press(w, "?ZOOMTOPAGEWIDTH");
        op.waitIdle();
        testsupport::shoot(fe, w, "list_preview_nolist.png");
        // Its File menu is on screen, and its Exit leaves the previewer as Cancel does.
        testsupport::onWindow(fe, w, [](QWidget& window) {
            auto* bar = window.findChild<QMenuBar*>();
            ASSERT_NE(bar, nullptr);
            EXPECT_TRUE(bar->isVisible());
            ASSERT_EQ(bar->actions().size(), 1);
            EXPECT_EQ(bar->actions()[0]->text(), "&File");
            QStringList items;
            for (QAction* a : bar->actions()[0]->menu()->actions()) items << a->text();
            EXPECT_EQ(items, (QStringList{"&Print", "E&xit"}));
            QAction* exit = window.findChild<QAction*>("?EXIT");
            ASSERT_NE(exit, nullptr);
            EXPECT_EQ(exit->toolTip(), "Exit without printing the report");
            exit->trigger();
        });
        op.waitForWindowClosed(context.title);
    };
    listexport::ListPrintResult result;
    EXPECT_EQ(testsupport::runOperated(fe, [&] { result = listexport::printList(context); }, operate), 0);
    EXPECT_EQ(result.answer, 2) << "Exit does not print";
    EXPECT_EQ(result.pagesSent, 0);
}

}  // namespace
}  // namespace exporttest
