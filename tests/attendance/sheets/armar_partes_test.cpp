// The daily-sheet dialog on the demo installation, with the headless front end as the
// operator; and the program started for one place.
#include "attendance/sheets/armar_partes.h"
#include "attendance/sheets/parte_diario.h"
#include "attendance/sheets/place_sheet_dialog.h"

#include <algorithm>
#include <cstdio>

#include "attendance/common/procedures.h"
#include "attendance/shell/program.h"
#include "platform/core/picture.h"
#include "platform/ui/keys.h"
#include "platform/ui/managers/process_manager.h"
#include "tests/attendance/sheets/sheets_support.h"

namespace {

using namespace sheetstest;

constexpr const char* kCaption = "  Imprimir Parte Diario";

std::string iso(core::Date d) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", core::yearOf(d), core::monthOf(d), core::dayOf(d));
    return buf;
}

std::string cp(const char* utf8) { return core::utf8ToCp1252(utf8); }

std::vector<std::string> places(const ui::ControlView& combo) {
    std::vector<std::string> out;
    for (const auto& row : combo.rows) out.emplace_back(core::clip(row.at(0)));
    return out;
}

TEST(SheetDefaultDate, IsTheWorkingDayBefore) {
    // 5 March 2011 was a Saturday.
    struct Case {
        int day;
        int expected;
    };
    for (const Case c : {Case{7, 4} /* Monday: Friday */, Case{6, 5} /* Sunday: Saturday */,
                         Case{8, 7} /* Tuesday: Monday */, Case{5, 4} /* Saturday: Friday */}) {
        EXPECT_EQ(defaultSheetDate(core::makeDate(3, c.day, 2011)), core::makeDate(3, c.expected, 2011)) << c.day;
    }
}

using SheetDialog = SheetTest;

TEST_F(SheetDialog, OpensWithItsDefaultsAndFollowsThePlaceChosen) {
    ui::start(RelojArmarPartes);
    const ui::WindowId w = op.waitForWindow(kCaption);

    EXPECT_EQ(op.text(w, "?LOC:FECHA"), core::format(core::Value{std::int64_t{defaultSheetDate(core::today())}}, "@d17"));
    EXPECT_EQ(op.text(w, "?LOC:NCOPIAS"), "2");
    const ui::ControlView combo = op.control(w, "?LUG:LUG_DESCRIPCION");
    EXPECT_EQ(places(combo), (std::vector<std::string>{cp("Administración"), cp("Depósito"), "Recursos Humanos"}))
        << "the workstation's site's places, by description";
    EXPECT_EQ(combo.selected, 0);
    EXPECT_EQ(core::clip(combo.text), "");
    EXPECT_EQ(combo.columns.size(), 2u);
    EXPECT_TRUE(op.control(w, "?LOC:SECTOR").enabled);

    // Choosing a place from the list: its code, mail address and last read.
    core::Date lastWorkday = core::today() - 1;
    while (core::weekdayOf(lastWorkday) == 0 || core::weekdayOf(lastWorkday) == 6) --lastWorkday;
    op.pick(w, "?LUG:LUG_DESCRIPCION", 2);
    EXPECT_EQ(op.text(w, "?LOC:SECTOR"), "  7");
    EXPECT_EQ(core::clip(op.text(w, "?LOC:EMAIL")), "deposito@tarvo.example");
    EXPECT_EQ(op.text(w, "?LOC:UFECHA"), iso(lastWorkday) + " 18:05");
    EXPECT_EQ(GLO::LugarComando.load(), 7) << "the place chosen is the process's place";

    // Typing a code does the same; the last read shows as the dialogs show it.
    struct Case {
        const char* code;
        std::string email;
        std::string place;
        std::string lastRead;
    };
    const Case cases[] = {
        {"17", "quinta@tarvo.example", "Quinta", "2011-03-02 18:40"},
        {"18", "", "Sexta", ""},
        {"3", "enfermeria@tarvo.example", cp("Enfermería"), "  =Hoy=  08:15"},
        {"99", "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        op.type(w, "?LOC:SECTOR", c.code);
        EXPECT_EQ(core::clip(op.text(w, "?LOC:EMAIL")), c.email);
        EXPECT_EQ(core::clip(op.text(w, "?LUG:LUG_DESCRIPCION")), c.place);
        EXPECT_EQ(core::clip(op.text(w, "?LOC:UFECHA")), c.lastRead);
    }
    op.press(w, "?CANCEL");
    op.waitAllEnded();
    EXPECT_EQ(GLO::LugarComando.load(), 99) << "the last place stays after the dialog";
}

TEST_F(SheetDialog, TheSupervisorSiteListsEveryPlace) {
    GLO::super = 1;
    ui::start(RelojArmarPartes);
    const ui::WindowId w = op.waitForWindow(kCaption);
    const std::vector<std::string> listed = places(op.control(w, "?LUG:LUG_DESCRIPCION"));
    EXPECT_EQ(listed.size(), 19u);
    EXPECT_TRUE(std::is_sorted(listed.begin(), listed.end()));
    op.close(w);
    op.waitAllEnded();
}

TEST_F(SheetDialog, TheCalendarSetsTheDate) {
    ui::start(RelojArmarPartes);
    const ui::WindowId w = op.waitForWindow(kCaption);
    op.press(w, "?CALENDAR");
    auto calendar = op.waitForDialog();
    EXPECT_EQ(calendar->kind, ui::DialogKind::Calendar);
    EXPECT_EQ(calendar->caption, "Select a Date");
    EXPECT_EQ(calendar->date, defaultSheetDate(core::today()));
    op.answerDate(calendar, kSheetDate);
    EXPECT_EQ(op.text(w, "?LOC:FECHA"), "05/03/2011");

    op.press(w, "?CALENDAR");
    op.answerDate(op.waitForDialog(), std::nullopt);
    EXPECT_EQ(op.text(w, "?LOC:FECHA"), "05/03/2011") << "cancelling the calendar keeps the date";
    op.close(w);
    op.waitAllEnded();
}

// Copies 0: one previewed run, then the dialog closes.
TEST_F(SheetDialog, NoCopiesPreviewsOnceAndCloses) {
    ui::start(RelojArmarPartes);
    const ui::WindowId w = op.waitForWindow(kCaption);
    op.type(w, "?LOC:SECTOR", "10");
    op.press(w, "?CALENDAR");
    op.answerDate(op.waitForDialog(), kSheetDate);
    op.type(w, "?LOC:NCOPIAS", "0");
    op.press(w, "?OK");
    const ui::WindowId preview = op.waitForWindow("Vista Previa");
    EXPECT_FALSE(op.view(w).enabled) << "the dialog waits under the previewer";
    EXPECT_FALSE(op.findWindow("Imprimiendo...")) << "the progress window is gone before the pages show";
    EXPECT_EQ(op.text(preview, "?PREVIEW:PAGE"), "P\xE1gina 1 de 1");
    op.press(preview, "?PREVIEW:EXIT");
    op.waitAllEnded();
    EXPECT_FALSE(op.findWindow("Vista Previa"));
    EXPECT_FALSE(op.findWindow(kCaption));
}

// Growing the dialog (maximised, tiled) keeps every row where it was: the place combo and the
// e-mail stretch across, the buttons and the note follow the bottom, nothing slides onto
// another control.
TEST_F(SheetDialog, GrowingTheDialogKeepsItsRowsApart) {
    ui::start(RelojArmarPartes);
    const ui::WindowId w = op.waitForWindow(kCaption);
    const ui::WindowView design = op.view(w);
    auto overlaps = [](const ui::Rect& a, const ui::Rect& b) {
        return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
    };
    for (const ui::Rect size : {ui::Rect{0, 0, 640, 400}, ui::Rect{0, 0, 700, 130}, ui::Rect{0, 0, 240, 380}}) {
        SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
        op.resize(w, size.width, size.height);
        const ui::WindowView grown = op.view(w);
        ASSERT_EQ(grown.rect.width, size.width);
        for (std::size_t i = 0; i < grown.controls.size(); ++i)
            for (std::size_t j = i + 1; j < grown.controls.size(); ++j) {
                const ui::ControlView& a = grown.controls[i];
                const ui::ControlView& b = grown.controls[j];
                if (overlaps(design.controls[i].rect, design.controls[j].rect)) continue;
                EXPECT_FALSE(overlaps(a.rect, b.rect)) << a.id << " runs into " << b.id;
            }
        const ui::ControlView combo = op.control(w, "?LUG:LUG_DESCRIPCION");
        EXPECT_GT(combo.rect.y, op.control(w, "?LOC:SECTOR").rect.y) << "the combo stays under the place's code";
        EXPECT_LT(combo.rect.y, op.control(w, "?LOC:NCOPIAS").rect.y) << "and above the copies";
        EXPECT_GE(combo.rect.width, 150);
    }
    op.close(w);
    op.waitAllEnded();
}

// The calendar button shows a picture the program ships and is a tab stop after the date.
TEST_F(SheetDialog, TheCalendarButtonHasItsIconAndATabStop) {
    ui::start(RelojArmarPartes);
    const ui::WindowId w = op.waitForWindow(kCaption);
    const ui::ControlView button = op.control(w, "?CALENDAR");
    EXPECT_TRUE(fs::is_regular_file(fs::path(TARVO_ICON_DIR) / button.icon)) << button.icon;
    EXPECT_FALSE(button.skip);
    op.select(w, "?LOC:FECHA");
    op.key(w, ui::key::Tab);
    EXPECT_EQ(op.focus(w), button.number) << "Tab goes from the date to the calendar";
    op.close(w);
    op.waitAllEnded();
}

// The progress window of a sheet has its keyboard navigator, as every window of the program:
// its Cancel button moves the focus with the arrows. A place without a row keeps the window
// open under the "No Records" box long enough to look at it.
TEST_F(SheetDialog, TheSheetsProgressWindowHasItsNavigator) {
    ui::start([] { RelojArmarPartesPRT(kSheetDate, 555, 1, 0); });
    const auto box = op.waitForDialog();
    const auto progress = op.findWindow("Imprimiendo...");
    ASSERT_TRUE(progress);
    const ui::ControlView cancel = op.control(*progress, ui::kProgressCancel);
    EXPECT_TRUE(std::any_of(cancel.alerts.begin(), cancel.alerts.end(), [](auto& a) { return a.second == ui::key::Down; }))
        << "the arrows are the navigator's on a button";
    op.answer(box, 1);
    op.waitAllEnded();
}

// A place left by an earlier dialog, or given on the command line, is preset and locked.
TEST_F(SheetDialog, ThePresetPlaceCannotBeChanged) {
    GLO::LugarComando = 10;
    ui::start(RelojArmarPartes);
    const ui::WindowId w = op.waitForWindow(kCaption);
    EXPECT_EQ(op.text(w, "?LOC:SECTOR"), " 10");
    EXPECT_EQ(core::clip(op.text(w, "?LOC:EMAIL")), "cuatro@tarvo.example");
    EXPECT_EQ(core::clip(op.text(w, "?LUG:LUG_DESCRIPCION")), "Cuatro marcadas");
    for (const char* id : {"?LOC:SECTOR", "?LOC:EMAIL", "?LUG:LUG_DESCRIPCION"}) EXPECT_FALSE(op.control(w, id).enabled) << id;
    EXPECT_TRUE(op.control(w, "?LOC:FECHA").enabled);
    op.close(w);
    op.waitAllEnded();
}

// "tarvo 7": the dialog is the program's only window, opens with place 7 preset and locked,
// and the program ends with exit code 0 when it closes.
TEST_F(SheetDialog, TheSinglePlaceModeOpensOnlyTheDialog) {
    registerSheetProcedures();
    // The program's single-instance lock lives in a folder of this test's own.
    const fs::path runtime = dir / ("run-" + std::to_string(::getpid()));
    fs::create_directories(runtime);
    fs::permissions(runtime, fs::perms::owner_all, fs::perm_options::replace);
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    const fs::path before = fs::current_path();
    fs::current_path(dir);
    struct Back {
        fs::path p;
        ~Back() { fs::current_path(p); }
    } back{before};

    std::atomic<int> exitCode{-1};
    ui::start([&exitCode] { exitCode = ProgramMain({"7"}); });
    const ui::WindowId w = op.waitForWindow(kCaption);
    EXPECT_EQ(ui::windowViews().size(), 1u) << "no frame, only the dialog";
    EXPECT_EQ(op.text(w, "?LOC:SECTOR"), "  7");
    EXPECT_EQ(core::clip(op.text(w, "?LOC:EMAIL")), "deposito@tarvo.example");
    EXPECT_EQ(core::clip(op.text(w, "?LUG:LUG_DESCRIPCION")), cp("Depósito"));
    EXPECT_FALSE(core::clip(op.text(w, "?LOC:UFECHA")).empty());
    for (const char* id : {"?LOC:SECTOR", "?LOC:EMAIL", "?LUG:LUG_DESCRIPCION"}) EXPECT_FALSE(op.control(w, id).enabled) << id;
    op.press(w, "?CANCEL");
    op.waitAllEnded();
    EXPECT_EQ(exitCode.load(), 0);
    unregisterProcedure(proc::RelojArmarPartes);
}

}  // namespace
