// The clock selection and the import's progress window on program threads, with the headless
// front end as the operator, over real files and SQLite databases.
#include <atomic>
#include <chrono>
#include <memory>
#include <set>
#include <thread>
#include <tuple>

#include "attendance/punches/incorporar_marcadas.h"
#include "attendance/common/globals.h"
#include "attendance/common/procedures.h"
#include "platform/core/codepage.h"
#include "platform/ui/headless.h"
#include "platform/ui/keys.h"
#include "platform/ui/message_box.h"
#include "platform/ui/operator.h"
#include "platform/ui/managers/process_manager.h"
#include "platform/ui/runtime.h"
#include "tests/attendance/punches/punch_fixture.h"

namespace attendance {
namespace {

namespace fs = std::filesystem;
using testing::clockLine;
using testing::PunchFixture;
using namespace std::chrono_literals;

// Fixture for the dialog tests: it adds program-thread hooks and a headless front end driven by an
// operator. Its helpers write site, settings and read-log rows, creating each table on first use.
class PunchWindows : public PunchFixture {
protected:
    // Order matters: the base fixture comes first, then the globals are cleared so a site or clock
    // set by an earlier test cannot reach this one.
    void SetUp() override {
        PunchFixture::SetUp();
        GLO::resetGlobals();
        // The first lambda opens the data dictionary and the second kills it. The handle kept in
        // hooks_ lets TearDown remove them.
        hooks_ = ui::addThreadHooks(
            [] {
                DataDictionaryInit();
                DataDictionaryOpen();
            },
            [] { DataDictionaryKill(); });
        session_ = std::make_unique<ui::HeadlessSession>();
        // The operator acts on this session's front end and waits at most 120 seconds for what it
        // is told to wait for.
        op_ = std::make_unique<ui::Operator>(&session_->frontEnd(), 120s);
        ui::installErrorDisplay(core::appErrors());
    }

    // The reverse of SetUp: program threads are closed down or stopped before the operator and
    // session that watch them are destroyed. The hooks are removed only after that, and the
    // globals are cleared again for the next test.
    void TearDown() override {
        session_->frontEnd().closeDownOrStop(60s);
        op_.reset();
        session_.reset();
        ui::removeThreadHooks(hooks_);
        GLO::resetGlobals();
        PunchFixture::TearDown();
    }

    void addSite(int code, const std::string& name, int clock) {
        data::Table t(sedeRelojDecl());
        // A failed open is taken to mean the table does not exist yet, so the first row of a test
        // creates it.
        if (t.open() != 0) {
            ASSERT_EQ(t.create(), 0);
            ASSERT_EQ(t.open(), 0);
        }
        // Clearing first means no field keeps a value the record buffer already held; only the
        // three fields set below are written.
        t.record().clear();
        t.record().setInteger(SED::SED_Codigo, code);
        t.record().setText(SED::SED_Descripcion, name);
        t.record().setInteger(SED::SED_Reloj, clock);
        ASSERT_EQ(t.add(), 0);
    }

    void addSettings(int site, int clock, const std::string& folder, const std::string& file) {
        data::Table t(sedeiniDecl());
        if (t.open() != 0) {
            ASSERT_EQ(t.create(), 0);
            ASSERT_EQ(t.open(), 0);
        }
        t.record().clear();
        t.record().setInteger(SEI::SEI_Sede, site);
        t.record().setInteger(SEI::SEI_Reloj, clock);
        t.record().setText(SEI::SEI_RutaRegis, folder);
        t.record().setText(SEI::SEI_NombreRegis, file);
        // Every settings row is written with "S" here, so no test covers a site whose clock is not
        // to be read.
        t.record().setText(SEI::SEI_LeerReloj, "S");
        ASSERT_EQ(t.add(), 0);
    }

    void addRead(int clock, core::Date day, int hour, int minute) {
        data::Table t(lgrelojDecl());
        if (t.open() != 0) {
            ASSERT_EQ(t.create(), 0);
            ASSERT_EQ(t.open(), 0);
        }
        t.record().clear();
        t.record().setInteger(LGR::NRELOJ, clock);
        // The read's moment is stored as two integers, a date and a time of day built from hour
        // and minute.
        t.record().setInteger(LGR::FECHAR_DATE, day);
        t.record().setInteger(LGR::FECHAR_TIME, core::makeTime(hour, minute));
        ASSERT_EQ(t.add(), 0);
    }

    // Runs the import procedure on a program thread; its response lands in `response`.
    void startImport(std::atomic<int>& response) {
        // The lambda captures the caller's atomic by reference, so it must outlive the thread;
        // each test waits with waitAllEnded before reading it. The tests start it at -1 so a
        // response never set is told apart.
        ui::start([&response] {
            RelojIncorporarMarcadas();
            response = ui::threadValues().response;
        });
    }

    // Waits up to 120 seconds for any window with exactly this caption, then looks it up again to
    // return its id. It returns 0, after a failed expectation, when none is found.
    ui::WindowId waitForCaption(const std::string& caption) {
        EXPECT_TRUE(ui::waitForViews(
            [&](const std::vector<ui::WindowView>& views) {
                for (const auto& v : views)
                    if (v.caption == caption) return true;
                return false;
            },
            120s))
            << "no window " << caption;
        for (const auto& v : ui::windowViews())
            if (v.caption == caption) return v.id;
        return 0;
    }

    std::vector<std::string> bigFile(int lines, int card0) {
        std::vector<std::string> out;
        for (int i = 0; i < lines; ++i)
            out.push_back(clockLine(card0 + i % 500, 1 + (i / 500) % 28, 1 + i / (500 * 28) % 12, 2012,
                                    (i / 7) % 24, i % 60));
        return out;
    }

    int hooks_ = 0;
    std::unique_ptr<ui::HeadlessSession> session_;
    std::unique_ptr<ui::Operator> op_;
};

// addCard ties card 1234 on clock 2 to employee 2015, so the stored row shows which employee and
// clock the import resolved.
TEST_F(PunchWindows, ImportOfTheCurrentClock) {
    addCard(2015, 2, 1234);
    GLO::Reloj = 2;
    GLO::setArchivoReloj(writeClockFile("MARCAS2.TXT", {clockLine(1234, 5, 3, 2011, 7, 58)}));
    std::atomic<int> response{-1};
    startImport(response);
    op_->waitAllEnded();
    EXPECT_EQ(response, ui::response::Completed);
    EXPECT_TRUE(session_->frontEnd().dialogs().empty());
    const auto rows = storedPunches();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].employee, 2015);
    EXPECT_EQ(rows[0].clock, 2);
    // The payroll record read with the format used in the sort test is year 11, month 03, day 05,
    // 07:58, clock digit 2 and four-digit card 1234.
    EXPECT_EQ(payrollRecords(), std::vector<std::string>{"110305075821234"});
    EXPECT_EQ(logRows().size(), 1u);
}

TEST_F(PunchWindows, ProgressWindowCancelledHalfWayKeepsTheClockItStartedWith) {
    // 150000 lines keep the import busy long enough for the cancel to land half way.
    const int kLines = 150000;
    GLO::Reloj = 2;
    GLO::setArchivoReloj(writeClockFile("MARCAS2.TXT", bigFile(kLines, 100)));
    // This file's cards start at 5000 and the first file's stay below 600, so any card of 5000 or
    // more would show that this file was read.
    const std::string other = writeClockFile("MARCAS3.TXT", bigFile(1000, 5000));
    std::atomic<int> response{-1};
    startImport(response);

    // The progress window is found by caption only; the controls are checked after its percent
    // text is filled in.
    const ui::WindowId w = waitForCaption("Processing Records");
    // Once the process has set its texts up.
    ASSERT_TRUE(ui::waitForViews(
        [&](const std::vector<ui::WindowView>& views) {
            for (const auto& v : views) {
                if (v.id != w) continue;
                const ui::ControlView* pct = v.control(ui::kProgressPctText);
                return pct && !pct->text.empty();
            }
            return false;
        },
        120s));
    // The view is taken once the texts are set, so the percent text already holds "% Complete".
    const ui::WindowView v = op_->view(w);
    ASSERT_EQ(v.controls.size(), 4u);
    EXPECT_EQ(v.controls[0].type, ui::ControlType::Progress);
    EXPECT_EQ(v.controls[0].id, ui::kProgressThermometer);
    EXPECT_EQ(v.controls[1].id, ui::kProgressUserString);
    EXPECT_EQ(v.controls[1].text, "");
    EXPECT_EQ(v.controls[2].id, ui::kProgressPctText);
    EXPECT_NE(v.controls[2].text.find("% Complete"), std::string::npos);
    EXPECT_EQ(v.controls[3].id, ui::kProgressCancel);
    EXPECT_EQ(v.controls[3].text, "Cancelar");
    EXPECT_EQ(v.controls[3].tip, "Cancel Process");

    // Another thread picks another clock while the run goes on: this run keeps its own.
    GLO::Reloj = 3;
    // Changing both globals before the cancel checks that the running import read its clock and
    // file at start and does not read them again.
    GLO::setArchivoReloj(other);
    // The press is sent to the Cancel control's number from the view, as a front-end input rather
    // than an operator call.
    ui::Input press{ui::InputKind::Press, v.controls[3].number};
    ASSERT_TRUE(ui::input(w, press));
    op_->waitAllEnded();

    // A cancel still leaves what was stored so far: some punches, fewer than the file holds, all
    // under clock 2 and below card 5000.
    EXPECT_EQ(response, ui::response::Cancelled);
    const auto rows = storedPunches();
    EXPECT_GT(rows.size(), 0u);
    EXPECT_LT(rows.size(), static_cast<std::size_t>(kLines)) << "the run ended before the cancel";
    for (const auto& r : rows) {
        ASSERT_EQ(r.clock, 2);
        ASSERT_LT(r.card, 5000);
    }
    // Each punch stored before the cancel also has its payroll record, and the read is logged once
    // under the clock the run started with.
    EXPECT_EQ(payrollRecords().size(), rows.size());
    const auto log = logRows();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].clock, 2);
    EXPECT_TRUE(session_->frontEnd().dialogs().empty());
}

TEST_F(PunchWindows, RefusedLinesEndWithABoxThatCountsThem) {
    GLO::Reloj = 2;
    GLO::setArchivoReloj(writeClockFile(
        "MARCAS2.TXT", {clockLine(1, 5, 3, 2011, 7, 58), "TOTAL 2", clockLine(12345, 5, 3, 2011, 8, 0), ""}));
    std::atomic<int> response{-1};
    startImport(response);
    auto box = op_->waitForDialog();
    ASSERT_TRUE(box);
    EXPECT_EQ(box->caption, "Incorporar Marcadas");
    // The box text is encoded in code page 1252, so it is converted to UTF-8 before it is compared
    // with this literal.
    EXPECT_EQ(core::cp1252ToUtf8(box->text),
              "2 líneas del archivo no son marcadas válidas y no se incorporaron (líneas 2, 4).\n\n"
              "1 marcada no se grabó en el archivo de relojes de sueldos porque su tarjeta, año o reloj no "
              "caben en él (línea 3).");
    EXPECT_EQ(box->buttons, std::vector<std::string>{"&OK"});
    // The progress window has gone by then.
    for (const auto& v : ui::windowViews()) EXPECT_NE(v.caption, "Processing Records");
    op_->answer(box, 1);
    op_->waitAllEnded();
    EXPECT_EQ(response, ui::response::Completed);
    EXPECT_EQ(storedPunches().size(), 2u);
    EXPECT_EQ(payrollRecords().size(), 1u);
}

// An empty file gives a single box and a cancelled response, but the read is still logged under
// clock 3.
TEST_F(PunchWindows, EmptyFileShowsNoRecordsAndEndsCancelled) {
    GLO::Reloj = 3;
    GLO::setArchivoReloj(writeClockFile("MARCAS3.TXT", {}));
    std::atomic<int> response{-1};
    startImport(response);
    auto box = op_->waitForDialog();
    ASSERT_TRUE(box);
    EXPECT_EQ(box->caption, "No Records");
    EXPECT_EQ(box->text, "There are no records available to process.");
    op_->answer(box, 1);
    op_->waitAllEnded();
    EXPECT_EQ(session_->frontEnd().dialogs().size(), 1u);
    EXPECT_EQ(response, ui::response::Cancelled);
    ASSERT_EQ(logRows().size(), 1u);
    EXPECT_EQ(logRows()[0].clock, 3);
}

// A file that cannot be found gives the open error box alone: no other dialog, no read logged.
TEST_F(PunchWindows, MissingFileIsAnOpenErrorAndNothingElse) {
    GLO::Reloj = 3;
    GLO::setArchivoReloj("C:\\RELOJ\\MARCAS9.TXT");
    std::atomic<int> response{-1};
    startImport(response);
    auto box = op_->waitForDialog();
    ASSERT_TRUE(box);
    EXPECT_EQ(box->text, "The file C:\\RELOJ\\MARCAS9.TXT could not be found.");
    op_->answer(box, 1);
    op_->waitAllEnded();
    EXPECT_EQ(response, ui::response::Cancelled);
    EXPECT_EQ(session_->frontEnd().dialogs().size(), 1u);
    // The check on the host path shows that trying to open the file did not create it.
    EXPECT_FALSE(fs::exists(hostPath("MARCAS9.TXT")));
    EXPECT_TRUE(logRows().empty());
}

// Three sites whose site and clock numbers are equal, with settings rows only for sites 1 and 2.
class SelectClockWindow : public PunchWindows {
protected:
    void SetUp() override {
        PunchWindows::SetUp();
        addSite(1, "Sede Central", 1);
        addSite(2, "Hospital", 2);
        addSite(3, "Escuela", 3);
        addSettings(1, 1, "C:\\RELOJ\\", "MARCAS1.TXT");
        addSettings(2, 2, "C:\\RELOJ\\", "MARCAS2.TXT");
        // Site 3 has no settings row.
    }

    // The caption starts with a space and must match it exactly.
    ui::WindowId openDialog() {
        ui::start(SeleccionarReloj);
        return op_->waitForWindow(" Seleccionar Reloj a Procesar");
    }
};

// Globals set before opening must come out unchanged after a cancel.
TEST_F(SelectClockWindow, OpeningAndCancellingLeaveTheCurrentSite) {
    GLO::SEDE = 2;
    GLO::Reloj = 2;
    const ui::WindowId w = openDialog();
    // Opening the dialog does not copy the current site into it; the site entry below shows blank.
    EXPECT_EQ(GLO::SEDE.load(), 2) << "the dialog works on its own choice";
    const ui::WindowView v = op_->view(w);
    const std::vector<std::pair<ui::ControlType, std::string>> expected = {
        {ui::ControlType::Prompt, "Sede:"},   {ui::ControlType::String, ""}, {ui::ControlType::String, ""},
        {ui::ControlType::Group, ""},         {ui::ControlType::String, ""}, {ui::ControlType::Entry, ""},
        {ui::ControlType::DropCombo, ""},     {ui::ControlType::Button, "Procesar"},
        {ui::ControlType::Button, "Cancelar"},
    };
    ASSERT_EQ(v.controls.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(v.controls[i].type, expected[i].first) << i;
        if (!expected[i].second.empty()) {
            EXPECT_EQ(v.controls[i].text, expected[i].second) << i;
        }
    }
    // The string after the group is its child, found through the parent's control number.
    EXPECT_EQ(v.controls[4].parent, v.controls[3].number);
    EXPECT_EQ(op_->text(w, "?GLO:SEDE"), "  ");
    // The combo lists the sites by name and has nothing chosen.
    const ui::ControlView* combo = v.control("?SED:SED_DESCRIPCION");
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->selected, 0);
    // Rows are ordered by name, not by site code, so row 1 is Escuela (site 3) and row 3 is Sede
    // Central (site 1).
    ASSERT_EQ(combo->rows.size(), 3u);
    EXPECT_EQ(core::clip(combo->rows[0][0]), "Escuela");
    EXPECT_EQ(core::clip(combo->rows[1][0]), "Hospital");
    EXPECT_EQ(core::clip(combo->rows[2][0]), "Sede Central");
    EXPECT_EQ(combo->columns.at(0).header, "SED Descripcion");
    // Enter moves on as Tab does.
    op_->select(w, "?GLO:SEDE");
    op_->key(w, ui::key::Enter);
    EXPECT_EQ(op_->focus(w), combo->number);

    // The second button named OKBUTTON is the one tested as "Cancelar"; closing this way logs no
    // read.
    op_->press(w, "?OKBUTTON:2");
    op_->waitAllEnded();
    EXPECT_EQ(GLO::SEDE.load(), 2);
    EXPECT_EQ(GLO::Reloj.load(), 2);
    EXPECT_TRUE(logRows().empty());
}

TEST_F(SelectClockWindow, ChoosingASiteShowsItsFileAndLastRead) {
    addRead(1, core::today() - 3, 18, 5);
    addRead(2, core::today() - 1, 17, 0);
    addRead(2, core::today(), 9, 41);
    const ui::WindowId w = openDialog();

    // Row indexes start at 1, as 0 means nothing chosen.
    op_->pick(w, "?SED:SED_DESCRIPCION", 3);  // Sede Central
    EXPECT_EQ(GLO::SEDE.load(), 0) << "a choice in the list makes nothing current";
    EXPECT_EQ(GLO::Reloj.load(), 0);
    // The folder is shown padded to 15 characters.
    EXPECT_EQ(op_->text(w, "?SEI:SEI_RutaRegis"), core::padTo("C:\\RELOJ\\", 15));
    EXPECT_EQ(core::clip(op_->text(w, "?SEI:SEI_NombreRegis")), "MARCAS1.TXT");
    EXPECT_EQ(op_->text(w, "?GLO:SEDE"), " 1");
    const core::CivilDate d = core::civilFromDate(core::today() - 3);
    char shown[32];
    std::snprintf(shown, sizeof shown, "%04d-%02d-%02d 18:05", d.year, d.month, d.day);
    // Clock 1 was last read three days ago at 18:05, shown as a full date.
    EXPECT_EQ(core::clip(op_->text(w, "?LOC:UFECHA")), shown);

    op_->pick(w, "?SED:SED_DESCRIPCION", 2);  // Hospital: read today
    EXPECT_EQ(op_->text(w, "?GLO:SEDE"), " 2");
    // Clock 2 has two reads; the later one is today and shows "=Hoy=" instead of a date.
    EXPECT_EQ(core::clip(op_->text(w, "?LOC:UFECHA")), "  =Hoy=  09:41");
    EXPECT_EQ(core::clip(op_->text(w, "?SEI:SEI_NombreRegis")), "MARCAS2.TXT");

    // With no settings row and no read, the dialog shows the site number and blank file and date.
    op_->pick(w, "?SED:SED_DESCRIPCION", 1);  // Escuela: never read, no settings
    EXPECT_EQ(op_->text(w, "?GLO:SEDE"), " 3");
    EXPECT_EQ(core::clip(op_->text(w, "?LOC:UFECHA")), "");
    EXPECT_EQ(core::clip(op_->text(w, "?SEI:SEI_NombreRegis")), "");
    op_->close(w);
    op_->waitAllEnded();
    EXPECT_EQ(GLO::SEDE.load(), 0);
}

// Both files hold punches of card 1234, so only the stored clock and count show which file
// Procesar read.
TEST_F(SelectClockWindow, ProcesarImportsTheChosenSitesClockAndStaysOpen) {
    addCard(2015, 2, 1234);
    writeClockFile("MARCAS2.TXT", {clockLine(1234, 5, 3, 2011, 7, 58), clockLine(1234, 5, 3, 2011, 16, 2)});
    writeClockFile("MARCAS1.TXT", {clockLine(1234, 5, 3, 2011, 7, 59)});
    const ui::WindowId w = openDialog();
    op_->pick(w, "?SED:SED_DESCRIPCION", 2);  // Hospital
    const std::string before = op_->text(w, "?LOC:UFECHA");
    op_->press(w, "?OKBUTTON");
    op_->waitIdle();

    EXPECT_EQ(GLO::SEDE.load(), 2);
    EXPECT_EQ(GLO::Reloj.load(), 2);
    // The current file is the settings folder joined to the settings file name.
    EXPECT_EQ(core::clip(GLO::ArchivoReloj()), "C:\\RELOJ\\MARCAS2.TXT");
    const auto rows = storedPunches();
    ASSERT_EQ(rows.size(), 2u);
    for (const auto& r : rows) {
        EXPECT_EQ(r.clock, 2);
        EXPECT_EQ(r.employee, 2015);
    }
    ASSERT_EQ(logRows().size(), 1u);
    EXPECT_EQ(logRows()[0].clock, 2);
    // The dialog stays, and its last-read text is not computed again.
    ASSERT_TRUE(op_->isOpen(w));
    // The last-read text stays as it was before the import, even though a new read was logged.
    EXPECT_EQ(op_->text(w, "?LOC:UFECHA"), before);

    // A second "Procesar" adds nothing and logs the read again.
    op_->press(w, "?OKBUTTON");
    op_->waitIdle();
    EXPECT_EQ(storedPunches().size(), 2u);
    EXPECT_EQ(logRows().size(), 2u);
    op_->press(w, "?OKBUTTON:2");
    op_->waitAllEnded();
    EXPECT_TRUE(session_->frontEnd().dialogs().empty());
}

TEST_F(SelectClockWindow, ProcesarWithoutSettingsEndsTheProgramAfterItsBox) {
    // The program ends: each case runs in a child process of its own.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case {
        const char* what;
        int row;  // 0: "Procesar" before any choice, which asks for the settings of site 0
    };
    // Row 1 is Escuela, site 3, which has no settings row; row 0 presses Procesar with no choice
    // at all.
    for (const Case c : {Case{"a site without settings", 1}, Case{"no site chosen", 0}}) {
        EXPECT_EXIT(
            {
                const ui::WindowId w = openDialog();
                if (c.row) op_->pick(w, "?SED:SED_DESCRIPCION", c.row);
                std::thread([&] {
                    // The helper thread answers the box only when caption, text and buttons match.
                    // It prints the marker that EXPECT_EXIT looks for on stderr, and the program
                    // must then end with code 0.
                    auto box = op_->waitForDialog();
                    if (box && box->text == "No tiene autorizacion de uso" && box->caption.empty() &&
                        box->buttons == std::vector<std::string>{"&OK"}) {
                        std::fprintf(stderr, "box shown\n");
                        op_->answer(box, 1);
                    }
                }).detach();
                op_->press(w, "?OKBUTTON");
                std::this_thread::sleep_for(60s);
                std::fprintf(stderr, "still running\n");
            },
            ::testing::ExitedWithCode(0), "box shown")
            << c.what;
    }
}

// Sites whose code, clock and settings clock all differ, so that a dialog that takes one for
// another imports under a wrong clock and fails. The workstation's own site is 3 (clock 3,
// MARCAS3.TXT); site 4 "Hospital" has clock 6 and settings clock 7; site 5 "Escuela" has clock
// 8 and settings clock 9, with a folder and file name longer than 40 characters together.
class SelectClockApart : public PunchWindows {
protected:
    // Folder and file together are longer than 40 characters; the dialog's folder entry shows only
    // the first 15.
    static constexpr const char* kEscuelaFolder = "C:\\RELOJ\\ESCUELA NORMAL SUPERIOR\\";
    static constexpr const char* kEscuelaFile = "REGISTROS DEL RELOJ 9.TXT";

    // Card 1234 maps to employee 3000+clock on each clock, and each file's punch minute equals its
    // clock (3, 7, 9). A stored (clock, employee, minute) therefore names both the clock used and
    // the file read.
    void SetUp() override {
        PunchWindows::SetUp();
        addSite(4, "Hospital", 6);
        addSite(5, "Escuela", 8);
        addSettings(4, 7, "C:\\RELOJ\\", "MARCAS7.TXT");
        addSettings(5, 9, kEscuelaFolder, kEscuelaFile);
        // Card 1234 belongs to another employee on every clock number in play.
        for (int clock : {3, 4, 6, 7, 8, 9}) addCard(3000 + clock, clock, 1234);
        writeClockFile("MARCAS3.TXT", {clockLine(1234, 5, 3, 2011, 7, 3)});
        writeClockFile("MARCAS7.TXT", {clockLine(1234, 5, 3, 2011, 7, 7)});
        // writeClockFile writes under the host folder mapped from C:\RELOJ\, so this subfolder
        // must exist first.
        fs::create_directories(dir_ / "c" / "reloj" / "ESCUELA NORMAL SUPERIOR");
        writeClockFile(std::string("ESCUELA NORMAL SUPERIOR/") + kEscuelaFile, {clockLine(1234, 5, 3, 2011, 7, 9)});
        // The read rows are keyed 4 and 5, the site codes, and the tests expect those times shown
        // for Hospital and Escuela.
        addRead(4, core::today() - 2, 10, 4);
        addRead(5, core::today() - 2, 10, 5);
        // The workstation's own site, as the frame made it current.
        GLO::makeSiteCurrent(3, 3, "C:\\RELOJ\\MARCAS3.TXT");
    }

    ui::WindowId openDialog() {
        ui::start(SeleccionarReloj);
        return op_->waitForWindow(" Seleccionar Reloj a Procesar");
    }

    // The file global is clipped before comparing, so trailing padding does not count.
    void expectCurrent(int site, int clock, const std::string& file) {
        EXPECT_EQ(GLO::SEDE.load(), site);
        EXPECT_EQ(GLO::Reloj.load(), clock);
        EXPECT_EQ(std::string(core::clip(GLO::ArchivoReloj())), file);
    }

    // The punches stored, as (clock, employee, minute of the punch).
    static std::set<std::tuple<int, int, int>> punches() {
        std::set<std::tuple<int, int, int>> out;
        // substr(3) skips the hour and separator, so "07:09" gives minute 9.
        for (const auto& r : storedPunches()) out.insert({r.clock, r.employee, std::stoi(r.time.substr(3))});
        return out;
    }

    // The clocks of the reads logged after the two the fixture made.
    static std::vector<std::int64_t> newReads() {
        std::vector<std::int64_t> out;
        const auto rows = logRows();
        for (std::size_t i = 2; i < rows.size(); ++i) out.push_back(rows[i].clock);
        return out;
    }

    // Builds the text the dialog shows for a read two days back at 10:minute.
    static std::string lastReadOn(int minute) {
        const core::CivilDate d = core::civilFromDate(core::today() - 2);
        char shown[32];
        std::snprintf(shown, sizeof shown, "%04d-%02d-%02d 10:%02d", d.year, d.month, d.day, minute);
        return shown;
    }
};

// Picking a site and cancelling must leave the workstation's site 3, clock 3 and file current.
TEST_F(SelectClockApart, CancelledAfterAChoiceTheNextImportIsTheWorkstations) {
    const ui::WindowId w = openDialog();
    op_->pick(w, "?SED:SED_DESCRIPCION", 2);  // Hospital
    EXPECT_EQ(op_->text(w, "?GLO:SEDE"), " 4");
    EXPECT_EQ(core::clip(op_->text(w, "?SEI:SEI_NombreRegis")), "MARCAS7.TXT");
    EXPECT_EQ(core::clip(op_->text(w, "?LOC:UFECHA")), lastReadOn(4));
    expectCurrent(3, 3, "C:\\RELOJ\\MARCAS3.TXT");
    op_->press(w, "?OKBUTTON:2");
    op_->waitAllEnded();
    expectCurrent(3, 3, "C:\\RELOJ\\MARCAS3.TXT");

    // "Incorporar Marcadas": this workstation's file, under its own clock.
    std::atomic<int> response{-1};
    startImport(response);
    op_->waitAllEnded();
    EXPECT_EQ(response, ui::response::Completed);
    EXPECT_EQ(punches(), (std::set<std::tuple<int, int, int>>{{3, 3003, 3}}));
    // 11 03 05 07:03, clock digit 3, card 1234: the MARCAS3 punch under clock 3.
    EXPECT_EQ(payrollRecords(), std::vector<std::string>{"110305070331234"});
    EXPECT_EQ(newReads(), std::vector<std::int64_t>{3});
}

TEST_F(SelectClockApart, ProcesarMakesSiteClockAndFileCurrentTogether) {
    const ui::WindowId w = openDialog();
    op_->pick(w, "?SED:SED_DESCRIPCION", 2);  // Hospital
    op_->press(w, "?OKBUTTON");
    op_->waitIdle();
    // The site becomes the settings row's clock, as does the clock.
    expectCurrent(7, 7, "C:\\RELOJ\\MARCAS7.TXT");
    EXPECT_EQ(punches(), (std::set<std::tuple<int, int, int>>{{7, 3007, 7}}));
    EXPECT_EQ(payrollRecords(), std::vector<std::string>{"110305070771234"});
    EXPECT_EQ(newReads(), std::vector<std::int64_t>{7});
    op_->press(w, "?OKBUTTON:2");
    op_->waitAllEnded();
    expectCurrent(7, 7, "C:\\RELOJ\\MARCAS7.TXT");
}

// Typing in the site entry selects the matching combo row and fills the folder, file and last
// read, but never changes the globals.
TEST_F(SelectClockApart, ATypedSiteNumberMakesTheDialogFollowIt) {
    const ui::WindowId w = openDialog();
    const int combo = op_->control(w, "?SED:SED_DESCRIPCION").number;
    struct Step {
        const char* typed;
        int selected;  // the combo's row, 0 for none
        const char* description;
        const char* folder;
        const char* file;
        std::string lastRead;
    };
    const std::vector<Step> steps = {
        {"5", 1, "Escuela", kEscuelaFolder, kEscuelaFile, lastReadOn(5)},
        {"4", 2, "Hospital", "C:\\RELOJ\\", "MARCAS7.TXT", lastReadOn(4)},
        {"6", 0, "", "", "", ""},  // a clock number, no site: nothing shown
        {"5", 1, "Escuela", kEscuelaFolder, kEscuelaFile, lastReadOn(5)},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.typed);
        op_->type(w, "?GLO:SEDE", step.typed);
        const ui::WindowView v = op_->view(w);
        const ui::ControlView* c = v.control(combo);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->selected, step.selected);
        EXPECT_EQ(core::clip(c->text), step.description);
        // The expected folder is cut to 15 characters, as the entry shows no more.
        EXPECT_EQ(core::clip(op_->text(w, "?SEI:SEI_RutaRegis")), core::clip(std::string(step.folder).substr(0, 15)));
        EXPECT_EQ(core::clip(op_->text(w, "?SEI:SEI_NombreRegis")), step.file);
        EXPECT_EQ(core::clip(op_->text(w, "?LOC:UFECHA")), step.lastRead);
        expectCurrent(3, 3, "C:\\RELOJ\\MARCAS3.TXT");
    }
    // What the dialog shows is what it imports, under a clock file name longer than 40.
    op_->press(w, "?OKBUTTON");
    op_->waitIdle();
    EXPECT_TRUE(session_->frontEnd().dialogs().empty());
    // The import ran under settings clock 9 with the full folder and file name, stored as employee
    // 3009 at minute 9.
    expectCurrent(9, 9, std::string(kEscuelaFolder) + kEscuelaFile);
    EXPECT_EQ(punches(), (std::set<std::tuple<int, int, int>>{{9, 3009, 9}}));
    op_->close(w);
    op_->waitAllEnded();
}

TEST_F(SelectClockApart, AFailedSettingsReadShowsTheErrorAndChangesNothing) {
    const ui::WindowId w = openDialog();
    op_->pick(w, "?SED:SED_DESCRIPCION", 2);  // Hospital
    // The settings table goes away under the dialog: the read fails, but not for want of a row.
    sqlOn(personnelDb(), "ALTER TABLE SEDEINI RENAME TO SEDEINI_AWAY");
    std::string shownText;
    // The box is answered on another thread while this one presses the button.
    std::thread answerer([&] {
        if (auto box = op_->waitForDialog()) {
            shownText = box->text;
            op_->answer(box, 1);
        }
    });
    op_->press(w, "?OKBUTTON");
    answerer.join();
    op_->waitIdle();
    EXPECT_NE(shownText.find("SEDEINI"), std::string::npos) << shownText;
    EXPECT_NE(shownText.find("no such table"), std::string::npos) << shownText;
    // The box carries the database's own message, naming the table, and not the authorization
    // text.
    EXPECT_EQ(shownText.find("autorizacion"), std::string::npos) << shownText;
    // The dialog stays, still showing its choice; nothing became current, nothing was read.
    ASSERT_TRUE(op_->isOpen(w));
    EXPECT_EQ(op_->text(w, "?GLO:SEDE"), " 4");
    EXPECT_EQ(core::clip(op_->text(w, "?SEI:SEI_NombreRegis")), "MARCAS7.TXT");
    expectCurrent(3, 3, "C:\\RELOJ\\MARCAS3.TXT");
    EXPECT_TRUE(storedPunches().empty());
    EXPECT_TRUE(newReads().empty());
    op_->press(w, "?OKBUTTON:2");
    op_->waitAllEnded();

    // With the failed choice made current in nothing, the next import still reads MARCAS3 under
    // clock 3.
    std::atomic<int> response{-1};
    startImport(response);
    op_->waitAllEnded();
    EXPECT_EQ(punches(), (std::set<std::tuple<int, int, int>>{{3, 3003, 3}}));
}

TEST_F(SelectClockWindow, TheFrameStartsBothByName) {
    // Procedures are started by name once registered; a nonzero start result is taken as started.
    registerPunchProcedures();
    EXPECT_TRUE(procedureRegistered(proc::SeleccionarReloj));
    EXPECT_TRUE(procedureRegistered(proc::RelojIncorporarMarcadas));
    ASSERT_NE(startProcedure(proc::SeleccionarReloj), 0);
    const ui::WindowId w = op_->waitForWindow(" Seleccionar Reloj a Procesar");
    op_->close(w);
    op_->waitAllEnded();

    GLO::Reloj = 1;
    GLO::setArchivoReloj(writeClockFile("MARCAS1.TXT", {clockLine(77, 5, 3, 2011, 7, 58)}));
    ASSERT_NE(startProcedure(proc::RelojIncorporarMarcadas), 0);
    op_->waitAllEnded();
    ASSERT_EQ(storedPunches().size(), 1u);
    EXPECT_EQ(storedPunches()[0].clock, 1);
    // Unregistering keeps the names from reaching later tests in the same process.
    unregisterProcedure(proc::SeleccionarReloj);
    unregisterProcedure(proc::RelojIncorporarMarcadas);
}

}  // namespace
}  // namespace attendance
