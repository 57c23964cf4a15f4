// The frame: the workstation's site and its settings row, the rights, the developer word, the
// menu and toolbar, the procedures it starts, the standard buttons it hands to the active
// child, and the about box.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <algorithm>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "attendance/shell/about_window.h"
#include "attendance/common/globals.h"
#include "attendance/shell/main_frame.h"
#include "attendance/common/procedures.h"
#include "attendance/masterdata/masterdata.h"
#include "attendance/shell/program.h"
#include "platform/core/text.h"
#include "platform/ui/keys.h"
#include "platform/core/runtime_settings.h"
#include "platform/core/settings.h"
#include "platform/data/sql_value.h"
#include "platform/ui/runtime.h"
#include "platform/ui/toolbar.h"
#include "platform/ui/window_manager.h"
#include "platform/data/sqlite_functions.h"
#include "tests/attendance/shell/shell_test_support.h"

namespace attendance {
namespace {

using namespace shelltest;

const char* const kMaintenance[] = {"?RSEDE", "?RUBICACION", "?RLUGAR", "?RTARJETA", "?SRELOJ"};

class Frame : public ::testing::Test {
protected:
    // Every procedure the frame can start is unregistered after each test, so a recording stub
    // that one test registers under a frame procedure's name is not still registered when the next
    // test starts the frame.
    void TearDown() override {
        for (auto name : frameProcedureNames()) unregisterProcedure(name);
    }
};

// What the frame makes of the workstation's site and its settings row.
TEST_F(Frame, SiteRowRightsAndClockFile) {
    // One workstation set-up (its Reloj.ini, its SEDEINI row and its arguments) and the globals,
    // toolbar text and button states the frame must derive from it.
    struct Case {
        const char* name;
        std::optional<std::string> reloj_ini;  // [General] Sede; nullopt: no Reloj.ini
        std::optional<SiteRow> row;            // a row added or replaced in SEDEINI
        bool developerWord;                    // the installation's developer word as argument 2
        int sede;                              // GLO:SEDE, also on the toolbar
        int reloj;
        int super;
        std::string clockFile;                 // without its trailing blanks
        std::string rights;                    // LeerReloj, Modificar_Datos, Sacar_Partes, Armar_Partes
        bool maintenance;                      // the five master-data buttons enabled
    };
    // Worked cases. For "site 5 whose row says clock 1", the row's clock (1) becomes GLO:SEDE,
    // GLO:Reloj and GLO:super, not the Reloj.ini site. For "path without a trailing backslash",
    // the two parts are joined with nothing between them, so "C:\RELOJ" and "MARCAS.TXT" give
    // "C:\RELOJMARCAS.TXT". The second rights letter decides maintenance, and only an upper-case S
    // enables it. The developer word on an unknown workstation gives site 1, clock 0, a blank
    // clock file, four blank rights and the maintenance buttons enabled.
    const Case cases[] = {
        {"supervisor site, changes allowed", "1", std::nullopt, false, 1, 1, 1, "C:\\RELOJ\\MARCAS1.TXT", "SSSS", true},
        {"site 2, no changes", "2", std::nullopt, false, 2, 2, 0, "C:\\RELOJ\\MARCAS2.TXT", "SNSS", false},
        {"lower-case s allows no changes", "4", SiteRow{4, 4, "C:\\RELOJ\\", "M4.TXT", "SsSS"}, false, 4, 4, 0,
         "C:\\RELOJ\\M4.TXT", "SsSS", false},
        {"blank allows no changes", "4", SiteRow{4, 4, "C:\\RELOJ\\", "M4.TXT", "S SS"}, false, 4, 4, 0,
         "C:\\RELOJ\\M4.TXT", "S SS", false},
        {"upper-case S allows changes", "4", SiteRow{4, 4, "C:\\RELOJ\\", "M4.TXT", "NSNN"}, false, 4, 4, 0,
         "C:\\RELOJ\\M4.TXT", "NSNN", true},
        {"site 5 whose row says clock 1", "5", SiteRow{5, 1, "C:\\RELOJ\\", "MARCAS.TXT", "SNSS"}, false, 1, 1, 1,
         "C:\\RELOJ\\MARCAS.TXT", "SNSS", false},
        {"path without a trailing backslash", "6", SiteRow{6, 6, "C:\\RELOJ", "MARCAS.TXT", "SSSS"}, false, 6, 6, 0,
         "C:\\RELOJMARCAS.TXT", "SSSS", true},
        {"a clock file name longer than 40 is kept whole", "7",
         SiteRow{7, 7, "C:\\RELOJES\\SEDE CENTRAL\\ARCHIVOS DEL RELOJ\\", "MARCAS.TXT", "SSSS"}, false, 7, 7, 0,
         "C:\\RELOJES\\SEDE CENTRAL\\ARCHIVOS DEL RELOJ\\MARCAS.TXT", "SSSS", true},
        {"developer word with site 0", "0", std::nullopt, true, 1, 0, 0, "", "    ", true},
        {"developer word without Reloj.ini", std::nullopt, std::nullopt, true, 1, 0, 0, "", "    ", true},
        {"developer word on a workstation with a site is not needed", "2", std::nullopt, true, 2, 2, 0,
         "C:\\RELOJ\\MARCAS2.TXT", "SNSS", false},
    };
    // Each case gets a fresh installation, so a SEDEINI row put by one case cannot leak into the
    // next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DemoInstallation inst;
        inst.setWorkstationSite(c.reloj_ini);
        if (c.row) inst.putSiteRow(*c.row);
        // The first argument is the installation's launch code. The developer word, when the case
        // asks for it, follows as the second argument.
        std::vector<std::string> args = {std::to_string(inst.launchCode())};
        if (c.developerWord) args.push_back(inst.developerWord());

        ProgramRun run;
        run.start(inst.path(), args);
        const ui::WindowId frame = run.frame();
        EXPECT_EQ(GLO::SEDE.load(), c.sede);
        EXPECT_EQ(run.op.text(frame, "?GLO:SEDE"), std::to_string(c.sede));
        EXPECT_EQ(GLO::Reloj.load(), c.reloj);
        EXPECT_EQ(GLO::super.load(), c.super);
        // ArchivoReloj is held padded to at least 40 characters. "C:\RELOJ\MARCAS1.TXT" therefore
        // has size 40, while the long path of case 7 keeps its own, greater length instead of
        // being cut to 40. clip strips the padding before the text is compared.
        EXPECT_EQ(GLO::ArchivoReloj().size(), std::max<std::size_t>(40, c.clockFile.size()));
        EXPECT_EQ(std::string(core::clip(GLO::ArchivoReloj())), c.clockFile);
        // The four rights letters are read into one string in the order LeerReloj,
        // Modificar_Datos, Sacar_Partes, Armar_Partes, so a case's "SNSS" lines up letter by
        // letter.
        EXPECT_EQ(std::string({GLO::LeerReloj.load(), GLO::Modificar_Datos.load(), GLO::Sacar_Partes.load(),
                               GLO::Armar_Partes.load()}),
                  c.rights);
        // A fresh start leaves no place chosen for the daily-sheet command.
        EXPECT_EQ(GLO::LugarComando.load(), 0);
        for (const char* id : kMaintenance) EXPECT_EQ(run.op.control(frame, id).enabled, c.maintenance) << id;
        // These three toolbar buttons stay enabled in every case, whatever the rights letters say.
        for (const char* id : {"?BUTTON13:2", "?ENVIARMAILS", "?BUTTON13:3"})
            EXPECT_TRUE(run.op.control(frame, id).enabled) << id;
        // Start-up raised no message dialog in any of these cases.
        EXPECT_TRUE(run.frontEnd.dialogs().empty());
        // Closing the frame must end the program with exit code 0.
        EXPECT_EQ(run.closeFrame(), 0);
    }
}

// A workstation the program does not know is told so and the process ends with 0.
TEST_F(Frame, WorkstationWithoutAuthorisation) {
    // Workstations the program must refuse: each case expects the authorisation message and exit
    // code 0.
    struct Case {
        const char* name;
        std::optional<std::string> site;
        const char* argument2;  // "{word}": the developer word
    };
    const Case cases[] = {
        {"site 0 without the developer word", "0", nullptr},
        {"site 0 with another word", "0", "{other}"},
        {"no Reloj.ini", std::nullopt, nullptr},
        {"no row for the site", "9", nullptr},
    };
    // Unlike the cases above, the first argument here is "0" rather than the installation's launch
    // code.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DemoInstallation inst;
        inst.setWorkstationSite(c.site);
        std::vector<std::string> args = {"0"};
        // Only whether argument2 is null matters here. When it is not null, the test passes the
        // real developer word with "x" appended, which is a word that cannot match.
        if (c.argument2) args.push_back(inst.developerWord() + "x");
        // The program runs as a separate process. Its printed output is searched for the message
        // line in the front end's "tarvo: message:" form.
        TarvoProcess p(inst.path(), args);
        EXPECT_EQ(p.waitExit(), 0);
        const std::string out = p.output();
        EXPECT_NE(out.find("tarvo: message: No tiene autorizacion de uso\n"), std::string::npos) << out;
    }
}

// Site settings that cannot be read (a database out of reach, a column missing from the
// table) are reported as what they are, never as a workstation without authorisation: the
// program ends with 0 after the failure's message.
TEST_F(Frame, SettingsThatCannotBeReadAreReportedAsSuch) {
    // Each case damages a working installation (site 1) so that only the reading of the site
    // settings can fail. reported is the name the failure message must contain.
    struct Case {
        const char* name;
        std::function<void(DemoInstallation&)> damage;
        const char* reported;
    };
    const Case cases[] = {
        {"the database folder is gone", [](DemoInstallation& inst) { inst.breakDatabase(); }, "SEDEINI"},
        {"the site's column is missing",
         [](DemoInstallation& inst) {
             sqlite3* db = nullptr;
             ASSERT_EQ(sqlite3_open((inst.path() / "db" / "personal.sqlite").c_str(), &db), SQLITE_OK);
             // Renaming a column makes SQLite re-read the schema, so the collation that other
             // tables' keys name must be registered on this connection first.
             ASSERT_EQ(data::sqlitefn::registerAll(db), SQLITE_OK);  // the collation of other tables' keys
             // SEDEINI stays present but loses SEI_Sede. The expected report therefore names the
             // column rather than the table.
             EXPECT_EQ(sqlite3_exec(db, "ALTER TABLE SEDEINI RENAME COLUMN SEI_Sede TO SEI_Sitio", nullptr, nullptr,
                                    nullptr),
                       SQLITE_OK)
                 << sqlite3_errmsg(db);
             sqlite3_close(db);
         },
         "SEI_Sede"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DemoInstallation inst;
        // Site 1 has a row and full rights in the demo data, so without the damage this launch
        // would succeed.
        inst.setWorkstationSite("1");
        c.damage(inst);
        TarvoProcess p(inst.path(), {std::to_string(inst.launchCode())});
        EXPECT_EQ(p.waitExit(), 0);
        const std::string out = p.output();
        // The failure must not be turned into the authorisation refusal, and the table's or
        // column's name must appear in the output.
        EXPECT_EQ(out.find("No tiene autorizacion de uso"), std::string::npos) << out;
        EXPECT_NE(out.find(c.reported), std::string::npos) << out;
    }
}

// An installation without a developer word accepts none.
TEST_F(Frame, AbsentDeveloperWordMatchesNothing) {
    // Site 0 makes the start depend on the developer word alone.
    DemoInstallation inst;
    inst.setWorkstationSite("0");
    {
        // The braces end ini's scope before the program is launched, so the launched process sees
        // the installation without the key.
        core::Settings ini;
        ini.open(inst.path() / "Tarvo.INI");
        ASSERT_TRUE(ini.remove("Program", "DeveloperWord"));
    }
    // An empty second argument must not match an installation that has no developer word at all.
    TarvoProcess p(inst.path(), {"0", ""});
    EXPECT_EQ(p.waitExit(), 0);
    EXPECT_NE(p.output().find("tarvo: message: No tiene autorizacion de uso\n"), std::string::npos) << p.output();
}

// Checks the frame's window as the front end describes it: caption, font, menus with their items,
// and the two toolbar rows.
TEST_F(Frame, MenuItemsAndToolbarRows) {
    DemoInstallation inst;
    ProgramRun run;
    run.start(inst.path(), {});
    const ui::WindowId frame = run.frame();
    const ui::WindowView v = run.op.view(frame);
    EXPECT_EQ(v.kind, ui::WindowKind::MdiFrame);
    EXPECT_EQ(v.caption, "VELMARO - Control Horario del Personal");
    EXPECT_EQ(v.font.name, "MS Sans Serif");
    EXPECT_FALSE(v.mdiTabs);

    // Menus, in order, with their items: text, status message, standard action.
    std::vector<std::string> menus;
    // Items are grouped by their parent menu's text. Each becomes one line holding its id, its
    // text, its status message in brackets, its key name and "std" for a standard action. For
    // example "?ABORT E&xit std" is an item with no message or key but with a standard action.
    std::map<std::string, std::vector<std::string>> items;
    for (const ui::ControlView& c : v.controls) {
        if (c.type == ui::ControlType::Menu) menus.push_back(c.text);
        if (c.type != ui::ControlType::Item) continue;
        // Every item must have its parent menu among the frame's controls.
        const ui::ControlView* menu = v.control(c.parent);
        ASSERT_NE(menu, nullptr);
        std::string line = c.id + " " + c.text;
        if (!c.msg.empty()) line += " [" + c.msg + "]";
        if (c.key) line += " " + ui::key::name(c.key);
        if (c.std != ui::StdAction::None) line += " std";
        items[menu->text].push_back(line);
    }
    EXPECT_EQ(menus, (std::vector<std::string>{"&Archivo", "&Edicion", "Reloj", "&Window", "&Help"}));
    EXPECT_EQ(items["&Archivo"],
              (std::vector<std::string>{"?PRINTSETUP &Print Setup ... [Setup printer] std", "?ABORT E&xit std"}));
    EXPECT_EQ(items["&Edicion"], (std::vector<std::string>{"?CUT C&ortar std",
                                                           "?COPY &Copiar [Copy item to Windows Clipboard] std",
                                                           "?PASTE &Pegar [Paste contents of Windows Clipboard] std"}));
    EXPECT_EQ(items["Reloj"], (std::vector<std::string>{"?RELOJINCORPORARMARCADAS Incorporar Marcadas",
                                                        "?RELOJVERMARCADAS Ver Marcadas", "?RELOJARMARPARTES ArmarPartes",
                                                        "?RELOJVEREMPLEADAT Ver Datos Empleados",
                                                        "?RELOJHORASDEVOLUCION Horas Devolucion Ctrl+H",
                                                        "?RELOJINFORMESHORASDEVOLUCI\xD3N Informes Horas Devoluci\xF3n"}));
    EXPECT_EQ(items["&Window"], (std::vector<std::string>{"?CASCADE &Cascade [Stack all open windows] std",
                                                          "?TILEHORIZONTAL Tile &Horizontal [Make all open windows visible] std",
                                                          "?TILEVERTICAL Tile &Vertical [Make all open windows visible] std",
                                                          "?ARRANGE &Arrange Icons [Align all window icons] std"}));
    EXPECT_EQ(items["&Help"], (std::vector<std::string>{"?HELPINDEX &Contents [View the contents of the help file] std",
                                                        "?HELPSEARCH &Search for Help On... [Search for help on a subject] std",
                                                        "?HELPONHELP &How to Use Help [How to use Windows Help] std",
                                                        "?ABOUT &About..."}));
    // The Window menu carries the list of open MDI children.
    EXPECT_TRUE(v.control("?MENUWINDOW")->windowList);

    // Two toolbar rows: the twelve standard buttons, then the frame's own.
    std::vector<const ui::ControlView*> rows;
    for (const ui::ControlView& c : v.controls)
        if (c.type == ui::ControlType::Toolbar) rows.push_back(&c);
    // Exactly two toolbar rows are expected. rows keeps them in control order, so rows[0] is the
    // standard row.
    ASSERT_EQ(rows.size(), 2u);
    std::vector<int> standard;
    std::vector<std::string> second;
    for (const ui::ControlView& c : v.controls) {
        // A control's toolbar row is told by its parent number. The standard row's children must
        // be the kToolbarButtons consecutive numbers from kToolbarFirstControl, in order.
        if (c.parent == rows[0]->number) standard.push_back(c.number);
        // Second-row entries are written as id, then the tip in braces, then the text in quotes
        // for string controls. The site field therefore reads "?GLO:SEDE '1'".
        if (c.parent == rows[1]->number) second.push_back(c.id + (c.tip.empty() ? "" : " {" + c.tip + "}") +
                                                          (c.type == ui::ControlType::String ? " '" + c.text + "'" : ""));
    }
    std::vector<int> expected;
    for (int i = 0; i < ui::kToolbarButtons; ++i) expected.push_back(ui::kToolbarFirstControl + i);
    EXPECT_EQ(standard, expected);
    EXPECT_EQ(second, (std::vector<std::string>{
                          "?RSEDE {Sedes Donde Estan los Relojes}",
                          "?RLUGAR {Lugares asociados a las sedes de los Relojes Para impresion de Partes}",
                          "?RUBICACION {Ubicacion del Personal}", "?RTARJETA {Numeros de Tarjetas}", "?GLO:SEDE '1'",
                          "?STRING1 'Incorporar Marcadas -->'", "?SRELOJ {Seleccionar Reloj}",
                          "?STRING2 'Imprimir Partes -->'", "?BUTTON13:2", "?STRING3 'Enviar eMails -->'",
                          "?ENVIARMAILS", "?STRING4 'Salir -->'", "?BUTTON13:3"}));
    EXPECT_EQ(v.control("?RSEDE")->msg, "Sedes Donde Estan los Relojes");
    // The site field shows the current site through its picture "@n1".
    EXPECT_EQ(v.control("?GLO:SEDE")->picture, "@n1");
    EXPECT_EQ(v.control("?BUTTON13:3")->std, ui::StdAction::Close);

    // The keyboard navigator is in place: a toolbar button takes the arrows.
    EXPECT_EQ(v.control("?RSEDE")->alerts, (std::map<int, int>{{252, ui::key::Up}, {253, ui::key::Down},
                                                                {254, ui::key::Right}, {255, ui::key::Left}}));

    // The toolbar's exit closes the frame, and the program ends.
    run.op.press(frame, "?BUTTON13:3");
    // Pressing the standard Close button on the toolbar ends the whole program, with exit code 0.
    EXPECT_EQ(run.waitEnded(), 0);
}

// Which procedure each menu item and button starts, and on which thread.
TEST_F(Frame, EachStartRunsOnANewThread) {
    // What each stub records when it starts: its procedure name, the thread it runs on, and
    // GLO::LugarComando at that moment.
    struct Start {
        std::string name;
        int thread;
        int lugar;
    };
    // The stubs run on the threads the frame starts, so starts is shared and every access goes
    // through mutex.
    std::mutex mutex;
    std::vector<Start> starts;
    for (auto name : frameProcedureNames()) {
        // name is copied into an owned string, so each lambda keeps its procedure name for as long
        // as it stays registered.
        registerProcedure(name, [&, n = std::string(name)] {
            std::lock_guard g(mutex);
            starts.push_back({n, ui::threadNumber(), GLO::LugarComando});
        });
    }
    DemoInstallation inst;
    ProgramRun run;
    run.start(inst.path(), {});
    const ui::WindowId frame = run.frame();

    // Each control is paired with the procedure name its press must start. The menu item and the
    // second-row button for daily sheets both lead to RelojArmarPartes.
    const std::pair<const char*, std::string_view> controls[] = {
        {"?RELOJINCORPORARMARCADAS", proc::RelojIncorporarMarcadas},
        {"?RELOJVERMARCADAS", proc::VerMarcadas},
        {"?RELOJARMARPARTES", proc::RelojArmarPartes},
        {"?RELOJVEREMPLEADAT", proc::Browse_Emplea},
        {"?RELOJHORASDEVOLUCION", proc::Browse_HoraDev},
        {"?RELOJINFORMESHORASDEVOLUCI\xD3N", proc::Informes_HorasDev},
        {"?RSEDE", proc::PersonalSedes},
        {"?RLUGAR", proc::PersonalLugar},
        {"?RUBICACION", proc::PersonalUbicacionPersonal},
        {"?RTARJETA", proc::PersonalTarjetas},
        {"?SRELOJ", proc::SeleccionarReloj},
        {"?BUTTON13:2", proc::RelojArmarPartes},
        {"?ENVIARMAILS", proc::RelojEnviarEmails},
    };
    std::set<int> threads;
    for (auto [id, name] : controls) {
        SCOPED_TRACE(id);
        run.op.press(frame, id);
        // Without waiting for idle, the stub might not have run yet and starts could be empty.
        run.op.waitIdle();  // the started procedure has run and ended
        std::lock_guard g(mutex);
        // Exactly one start per press. A second entry would mean the press started two procedures.
        ASSERT_EQ(starts.size(), 1u);
        EXPECT_EQ(starts[0].name, name);
        EXPECT_NE(starts[0].thread, run.mainThread());
        // insert reports false for a thread number already seen, which would mean a thread was
        // reused.
        EXPECT_TRUE(threads.insert(starts[0].thread).second) << "a new thread for every start";
        starts.clear();
    }

    // Ctrl+H is the ledger's shortcut.
    run.op.key(frame, ui::key::ctrl('H'));
    {
        std::lock_guard g(mutex);
        ASSERT_EQ(starts.size(), 1u);
        EXPECT_EQ(starts[0].name, proc::Browse_HoraDev);
        starts.clear();
    }

    // The menu keeps the place another daily-sheet dialog chose; the toolbar starts afresh.
    GLO::LugarComando = 4;
    run.op.press(frame, "?RELOJARMARPARTES");
    GLO::LugarComando = 4;
    run.op.press(frame, "?BUTTON13:2");
    {
        std::lock_guard g(mutex);
        ASSERT_EQ(starts.size(), 2u);
        EXPECT_EQ(starts[0].lugar, 4);
        EXPECT_EQ(starts[1].lugar, 0);
        starts.clear();
    }

    // A procedure that is not part of the program yet starts nothing.
    unregisterProcedure(proc::PersonalSedes);
    run.op.press(frame, "?RSEDE");
    EXPECT_EQ(ui::liveThreads(), 1);
    {
        std::lock_guard g(mutex);
        EXPECT_TRUE(starts.empty());
    }
    EXPECT_EQ(run.closeFrame(), 0);
}

// A clock selection on its own thread makes another site current: the toolbar shows it.
TEST_F(Frame, TheToolbarShowsTheSiteAClockSelectionMadeCurrent) {
    // The stub makes site 3 current from the started thread. The toolbar's site field must follow
    // it, from "1" to "3", without the frame being asked.
    registerProcedure(proc::SeleccionarReloj, [] { GLO::makeSiteCurrent(3, 3, "C:\\RELOJ\\MARCAS3.TXT"); });
    DemoInstallation inst;
    ProgramRun run;
    run.start(inst.path(), {std::to_string(inst.launchCode())});
    const ui::WindowId frame = run.frame();
    EXPECT_EQ(run.op.text(frame, "?GLO:SEDE"), "1");
    run.op.press(frame, "?SRELOJ");
    run.op.waitIdle();
    EXPECT_EQ(GLO::SEDE.load(), 3);
    EXPECT_EQ(run.op.text(frame, "?GLO:SEDE"), "3");
    EXPECT_EQ(run.closeFrame(), 0);
    // The closed frame is told nothing more.
    GLO::makeSiteCurrent(2, 2, "C:\\RELOJ\\MARCAS2.TXT");
}

// Master-data buttons disabled by site 2's rights must not start anything even when pressed.
// started is atomic because a start would increment it on another thread.
TEST_F(Frame, DisabledMaintenanceButtonsStartNothing) {
    std::atomic<int> started{0};
    registerProcedure(proc::PersonalSedes, [&] { ++started; });
    DemoInstallation inst(2);  // site 2 may not change master data
    ProgramRun run;
    run.start(inst.path(), {});
    const ui::WindowId frame = run.frame();
    run.op.press(frame, "?RSEDE");
    run.op.waitIdle();
    EXPECT_EQ(started.load(), 0);
    EXPECT_EQ(run.closeFrame(), 0);
}

// A child window with the standard buttons' manager, as browses and forms have.
class ChildList : public ui::WindowManager, public ui::ToolbarTarget {
public:
    // Lines are logged from the child's thread and read from the test's thread. get returns a
    // copy, so the caller reads without holding the lock.
    struct Log {
        std::mutex mutex;
        std::vector<std::string> lines;
        void add(std::string s) {
            std::lock_guard g(mutex);
            lines.push_back(std::move(s));
        }
        std::vector<std::string> get() {
            std::lock_guard g(mutex);
            return lines;
        }
    };
    // The manager is given the window it manages. window_ and the toolbar manager are set up in
    // init, not here.
    explicit ChildList(Log& log) : WindowManager(window_), log_(log) {}
    // The base init runs first. Then the window gets its place and its list, and the toolbar
    // manager is added as an item with this object as its target, before the window is opened.
    core::Level init() override {
        WindowManager::init();
        window_.at({10, 10, 200, 100});
        window_.add(ui::ControlType::List, "?List", {4, 4, 150, 80});
        addItem(toolbar_);
        toolbar_.addTarget(*this);
        window_.open();
        return core::Level::Benign;
    }
    // Logs which standard button arrived and the thread it arrived on, so the test can check that
    // it came to the child's own thread.
    bool takeToolbar(ui::ToolbarButton b) override {
        log_.add("button " + std::to_string(static_cast<int>(b)) + " on thread " + std::to_string(ui::threadNumber()));
        return true;
    }
    // Only CloseDown events are logged, with their thread. The event is then handed to the base
    // manager to do the closing.
    core::Level takeCloseEvent() override {
        if (event().kind == ui::EventKind::CloseDown) log_.add("close-down on thread " + std::to_string(ui::threadNumber()));
        return WindowManager::takeCloseEvent();
    }

private:
    ui::Window window_{ui::WindowKind::MdiChild, "Lista de prueba"};
    ui::ToolbarManager toolbar_;
    Log& log_;
};

TEST_F(Frame, StandardButtonsActInTheActiveChildsThread) {
    ChildList::Log log;
    // Written on the child's thread when the procedure starts, and read by the test after the
    // child window appears.
    std::atomic<int> childThread{0};
    registerProcedure(proc::PersonalSedes, [&] {
        childThread = ui::threadNumber();
        // The child's manager runs on the procedure's own thread until its window closes.
        ChildList(log).run();
    });
    DemoInstallation inst;
    ProgramRun run;
    run.start(inst.path(), {});
    const ui::WindowId frame = run.frame();

    // With no child open the buttons do nothing.
    run.op.press(frame, "?Toolbar:Change");
    run.op.waitIdle();
    EXPECT_TRUE(log.get().empty());

    run.op.press(frame, "?RSEDE");
    const ui::WindowId child = run.op.waitForWindow("Lista de prueba");
    const std::string on = " on thread " + std::to_string(childThread.load());
    ASSERT_NE(childThread.load(), run.mainThread());
    run.op.press(frame, "?Toolbar:Change");
    run.op.waitIdle();
    // The toolbar's Bottom button reaches the child as ToolbarButton::Last, as the expected second
    // log line shows.
    run.op.press(frame, "?Toolbar:Bottom");
    run.op.waitIdle();
    EXPECT_EQ(log.get(), (std::vector<std::string>{
                             "button " + std::to_string(static_cast<int>(ui::ToolbarButton::Change)) + on,
                             "button " + std::to_string(static_cast<int>(ui::ToolbarButton::Last)) + on}));

    // The frame itself active: the button goes nowhere.
    run.op.activate(frame);
    run.op.press(frame, "?Toolbar:Change");
    run.op.waitIdle();
    EXPECT_EQ(log.get().size(), 2u);

    // Closing the frame closes the child first, on the child's own thread.
    EXPECT_TRUE(run.op.isOpen(child));
    EXPECT_EQ(run.closeFrame(), 0);
    EXPECT_EQ(log.get().back(), "close-down" + on);
}

// Closing the program while a change form holds typed edits asks as closing that form does:
// Cancel keeps the program, the browse and the form open with the edits; Yes saves them and the
// program ends.
TEST_F(Frame, ClosingTheProgramAsksEveryFormThatHoldsEdits) {
    // The real master-data procedures are registered, so the Sede browse and its change form run
    // as in the program.
    registerMasterDataProcedures();
    DemoInstallation inst;
    ProgramRun run;
    run.start(inst.path(), {});
    const ui::WindowId frame = run.frame();
    run.op.press(frame, "?RSEDE");
    const ui::WindowId browse = run.op.waitForWindow("Sedes de los Relojes");
    run.op.waitIdle();
    // pick counts rows from 1, and row 2 is rows.at(1). The code is taken from the row's first
    // column with its padding trimmed on both sides.
    run.op.pick(browse, "?BROWSE:5", 2);
    const std::string code = std::string(core::clip(core::trimLeft(run.op.control(browse, "?BROWSE:5").rows.at(1).at(0))));
    run.op.press(browse, "?CHANGE:6");
    const ui::WindowId form = run.op.waitForWindow("Sede del Reloj");
    run.op.waitIdle();
    run.op.type(form, "?SED:SED_DESCRIPCION", "Sede Renombrada");

    // Closing the frame while the form holds the typed description must raise the form's save
    // question before anything closes.
    run.op.close(frame);
    auto ask = run.op.waitForDialog();
    EXPECT_EQ(ask->caption, "Save Record");
    EXPECT_EQ(ask->text, "Do you want to save the changes to this record?");
    // Cancel aborts the whole close: frame, browse and form stay open, and the typed text is still
    // in the field.
    run.op.answer(ask, "Cancel");
    run.op.waitIdle();
    EXPECT_TRUE(run.op.isOpen(frame)) << "Cancel keeps the program open";
    EXPECT_TRUE(run.op.isOpen(browse));
    ASSERT_TRUE(run.op.isOpen(form));
    EXPECT_EQ(std::string(core::clip(run.op.text(form, "?SED:SED_DESCRIPCION"))), "Sede Renombrada");

    run.op.close(frame);
    // Yes saves the record and lets the close go on until the program ends with 0.
    run.op.answer(run.op.waitForDialog(), "Yes");
    EXPECT_EQ(run.waitEnded(), 0);

    // What the database holds now.
    sqlite3* db = nullptr;
    // The database is opened read-only after the program has ended, to check that the saved
    // description reached SEDE_RELOJ under the picked code.
    ASSERT_EQ(sqlite3_open_v2(data::sqliteDatabaseFile(inst.path() / "db", "Personal").c_str(), &db, SQLITE_OPEN_READONLY,
                              nullptr),
              SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, ("SELECT SED_Descripcion FROM SEDE_RELOJ WHERE SED_Codigo = " + code).c_str(), -1, &st,
                                 nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    // The stored text is compared after clip removes its trailing blanks.
    EXPECT_EQ(std::string(core::clip(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)))), "Sede Renombrada");
    sqlite3_finalize(st);
    sqlite3_close(db);
}

// The about box is modal on the frame's own thread: the frame stays disabled until the box is
// closed.
TEST_F(Frame, AboutBoxRunsOnTheFramesThread) {
    DemoInstallation inst;
    ProgramRun run;
    run.start(inst.path(), {});
    const ui::WindowId frame = run.frame();
    run.op.press(frame, "?ABOUT");
    const ui::WindowId about = run.op.waitForWindow("About...");
    const ui::WindowView v = run.op.view(about);
    EXPECT_EQ(v.thread, run.mainThread());
    EXPECT_EQ(v.kind, ui::WindowKind::Dialog);
    EXPECT_FALSE(run.op.view(frame).enabled) << "the frame waits for its about box";
    EXPECT_EQ(v.control("?Close")->text, "&Close");
    // Every picture the about box names is one the program ships (none for its button).
    for (const ui::ControlView& c : v.controls) {
        if (!c.icon.empty()) {
            // Every icon the about box names must exist as a file in the shipped icon folder.
            EXPECT_TRUE(fs::is_regular_file(fs::path(TARVO_ICON_DIR) / c.icon)) << c.id << " " << c.icon;
        }
    }
    EXPECT_EQ(v.control("?Close")->icon, "");
    // Its picture behind the texts, one the program ships.
    ASSERT_FALSE(v.background.empty());
    EXPECT_TRUE(fs::is_regular_file(fs::path(TARVO_ICON_DIR) / v.background)) << v.background;
    // Its navigator: Down on the button (the only one) comes back to it.
    EXPECT_EQ(v.control("?Close")->alerts.at(253), ui::key::Down);
    run.op.press(about, "?Close");
    run.op.waitForWindowClosed("About...");
    EXPECT_TRUE(run.op.view(frame).enabled);
    EXPECT_EQ(run.closeFrame(), 0);
}

// The response the about box leaves, by the request it was called with, and its going away
// when the operator turns to another window.
TEST(AboutWindow, ResponseAndLosingTheFocus) {
    ProgramRun run;
    struct Case {
        int request;
        int response;
    };
    // Request to response: None gives Completed, Select gives Cancelled, and Change gives
    // Completed.
    for (const Case c : {Case{ui::request::None, ui::response::Completed}, Case{ui::request::Select, ui::response::Cancelled},
                         Case{ui::request::Change, ui::response::Completed}}) {
        std::atomic<int> response{-1};
        // The request is set in the new thread's own values before AboutWindow runs there. The
        // response is read back from those same values after it returns.
        ui::start([&] {
            ui::threadValues().request = c.request;
            AboutWindow();
            response = ui::threadValues().response;
        });
        const ui::WindowId about = run.op.waitForWindow("About...");
        run.op.press(about, "?Close");
        // Waiting for all threads to end ensures the response has been stored before it is
        // checked.
        run.op.waitAllEnded();
        EXPECT_EQ(response.load(), c.response) << "request " << c.request;
    }

    // A second dialog on its own thread that keeps taking events until it is closed.
    ui::start([] {
        ui::Window other(ui::WindowKind::Dialog, "Otra ventana");
        other.open();
        ui::Event e;
        while (other.accept(e)) {
        }
    });
    const ui::WindowId other = run.op.waitForWindow("Otra ventana");
    ui::start([] { AboutWindow(); });
    run.op.waitForWindow("About...");
    // Activating the other window takes the focus from the about box, which must then close by
    // itself.
    run.op.activate(other);
    run.op.waitForWindowClosed("About...");
    run.op.close(other);
    // Closing the other dialog ends its thread, so every started thread has ended when the test
    // finishes.
    run.op.waitAllEnded();
}

}  // namespace
}  // namespace attendance
