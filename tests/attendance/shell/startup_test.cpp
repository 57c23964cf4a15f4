// The program's start: one copy per workstation, the role given by argument 1, the settings
// file's launch code, the single-place mode, and each thread's own tables. Refused starts end
// the process, so they run as real `tarvo` processes; the rest runs the main code here.
#include <gtest/gtest.h>

#include <csignal>
#include <signal.h>

#include <atomic>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "attendance/dictionary/dictionary.h"
#include "attendance/common/globals.h"
#include "attendance/common/procedures.h"
#include "attendance/shell/program.h"
#include "platform/core/runtime_settings.h"
#include "platform/core/settings.h"
#include "platform/ui/runtime.h"
#include "platform/ui/window.h"
#include "tests/attendance/shell/shell_test_support.h"

namespace attendance {
namespace {

using namespace shelltest;

const std::string kFrameOpened = std::string(kWindowOpened) + "VELMARO - Control Horario del Personal";
const std::string kAlreadyRunning = "tarvo: message: Halt: " + utf8("El programa TARVO ya est\xE1 en ejecuci\xF3n");
const std::string kAccessRefused =
    "tarvo: message:  CONTROL HORARIO DEL PERSONAL: " + utf8("Acceso no permitido o configuraci\xF3n incorrecta del sistema.");

TEST(Startup, SecondCopyIsRefusedWhileTheFirstRuns) {
    DemoInstallation inst;
    TarvoProcess first(inst.path(), {});
    ASSERT_TRUE(first.waitForOutput(kFrameOpened)) << first.output();

    TarvoProcess second(inst.path(), {});
    EXPECT_EQ(second.waitExit(), 0);
    EXPECT_NE(second.output().find(kAlreadyRunning), std::string::npos) << second.output();
    EXPECT_EQ(second.output().find("window opened"), std::string::npos) << "the second copy shows nothing else";

    // The first copy goes on undisturbed, and its lock holds a third start off too.
    EXPECT_TRUE(first.running());
    TarvoProcess third(inst.path(), {std::to_string(inst.launchCode())});
    EXPECT_EQ(third.waitExit(), 0);
    EXPECT_NE(third.output().find(kAlreadyRunning), std::string::npos) << third.output();
    EXPECT_TRUE(first.running());
}

// A settings file with a NUL byte would lose every entry after it without a word: the program
// refuses it and says why, before it reads anything from it.
TEST(Startup, ASettingsFileWithANulByteIsRefused) {
    DemoInstallation inst;
    const fs::path ini = inst.path() / "Tarvo.INI";
    { std::ofstream(ini, std::ios::binary | std::ios::app) << '\0' << "\r\n[Debug]\r\n"; }
    TarvoProcess p(inst.path(), {std::to_string(inst.launchCode())});
    EXPECT_EQ(p.waitExit(), 0);
    EXPECT_NE(p.output().find("tarvo: message: Halt: " + utf8("El archivo de configuraci\xF3n ") +
                              fs::canonical(ini).string() + " no se puede usar: it holds a NUL byte"),
              std::string::npos)
        << p.output();
    EXPECT_EQ(p.output().find("window opened"), std::string::npos) << p.output();
}

TEST(Startup, CopyWhosePredecessorDiedStartsNormally) {
    DemoInstallation inst;
    {
        TarvoProcess crashed(inst.path(), {});
        ASSERT_TRUE(crashed.waitForOutput(kFrameOpened)) << crashed.output();
        crashed.kill(SIGKILL);  // dies holding the lock
    }
    TarvoProcess next(inst.path(), {});
    EXPECT_TRUE(next.waitForOutput(kFrameOpened)) << next.output();
    EXPECT_EQ(next.output().find("Halt"), std::string::npos) << next.output();
}

// Argument 1 against "Tarvo.app" and the launch code of the settings file, in real processes.
TEST(Startup, RoleOfTheFirstArgument) {
    enum Outcome { Frame, Refused, SinglePlace };
    struct Case {
        const char* name;
        std::vector<std::string> arguments;  // "{code}": the installation's launch code
        bool tarvoApp;
        bool launchCodeInIni;
        Outcome outcome;
    };
    const Case cases[] = {
        {"no argument, no Tarvo.app", {}, false, true, Refused},
        {"no argument, Tarvo.app", {}, true, true, Frame},
        {"0, no Tarvo.app", {"0"}, false, true, Refused},
        {"empty argument, no Tarvo.app", {""}, false, true, Refused},
        {"a text that is no number reads as 0", {"abc"}, false, true, Refused},
        {"65536 keeps 0 in its low 16 bits", {"65536"}, false, true, Refused},
        {"launch code, no Tarvo.app", {"{code}"}, false, true, Frame},
        {"launch code with Tarvo.app", {"{code}"}, true, true, Frame},
        {"launch code but none in the settings", {"{code}"}, false, false, SinglePlace},
        {"launch code plus 65536 is not the launch code", {"{code+65536}"}, false, true, SinglePlace},
        {"place 7", {"7"}, false, true, SinglePlace},
        {"65543 is place 7", {"65543"}, true, true, SinglePlace},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DemoInstallation inst;
        inst.setTarvoApp(c.tarvoApp);
        std::vector<std::string> args;
        for (const std::string& a : c.arguments) {
            if (a == "{code}") args.push_back(std::to_string(inst.launchCode()));
            else if (a == "{code+65536}") args.push_back(std::to_string(inst.launchCode() + 65536));
            else args.push_back(a);
        }
        if (!c.launchCodeInIni) {
            core::Settings ini;
            ini.open(inst.path() / "Tarvo.INI");
            ASSERT_TRUE(ini.remove("Program", "LaunchCode"));
        }
        TarvoProcess p(inst.path(), args);
        switch (c.outcome) {
            case Frame:
                EXPECT_TRUE(p.waitForOutput(kFrameOpened)) << p.output();
                EXPECT_EQ(p.output().find("message"), std::string::npos) << p.output();
                break;
            case Refused:
                EXPECT_EQ(p.waitExit(), 0);
                EXPECT_NE(p.output().find(kAccessRefused), std::string::npos) << p.output();
                EXPECT_EQ(p.output().find("window opened"), std::string::npos) << p.output();
                break;
            case SinglePlace:
                // Only the daily-sheet dialog opens, never the frame; closing that dialog ends
                // the process (tested with the dialog itself), so here the process is ended.
                EXPECT_TRUE(p.waitForOutput("Imprimir Parte Diario")) << p.output();
                EXPECT_EQ(p.output().find(kFrameOpened), std::string::npos) << p.output();
                EXPECT_EQ(p.output().find("message"), std::string::npos) << p.output();
                p.kill(SIGKILL);
                break;
        }
    }
}

// ---- The main code in this process ----------------------------------------------------------

// A stand-in daily-sheet dialog that notes what it found when it ran.
struct DialogProbe {
    std::mutex mutex;
    int calls = 0;
    int thread = 0;
    int lugar = 0;
    std::size_t windows = 0;
};

class MainCode : public ::testing::Test {
protected:
    void TearDown() override {
        for (auto name : frameProcedureNames()) unregisterProcedure(name);
    }
};

TEST_F(MainCode, LaunchCodeGivesTheFullProgramWithoutTarvoApp) {
    DemoInstallation inst;
    inst.setTarvoApp(false);
    ProgramRun run;
    run.start(inst.path(), {std::to_string(inst.launchCode())});
    const ui::WindowId frame = run.frame();
    EXPECT_EQ(GLO::LugarComando.load(), 0);
    EXPECT_EQ(run.op.view(frame).thread, run.mainThread()) << "the frame runs on the main thread";
    EXPECT_EQ(run.closeFrame(), 0);
    EXPECT_TRUE(run.frontEnd.dialogs().empty());
}

TEST_F(MainCode, SinglePlaceModeCallsOnlyTheDailySheetDialog) {
    struct Case {
        const char* argument;
        int place;
    };
    for (const Case c : {Case{"7", 7}, Case{"65543", 7}, Case{"-2", -2}}) {
        SCOPED_TRACE(c.argument);
        DemoInstallation inst;
        // A site whose settings could not even be read: the frame must not try.
        inst.setWorkstationSite("5");
        inst.breakDatabase();
        DialogProbe probe;
        registerProcedure(proc::RelojArmarPartes, [&probe] {
            std::lock_guard g(probe.mutex);
            ++probe.calls;
            probe.thread = ui::threadNumber();
            probe.lugar = GLO::LugarComando;
            probe.windows = ui::windowViews().size();
        });
        ProgramRun run;
        run.start(inst.path(), {c.argument});
        EXPECT_EQ(run.waitEnded(), 0);
        std::lock_guard g(probe.mutex);
        EXPECT_EQ(probe.calls, 1);
        EXPECT_EQ(probe.thread, run.mainThread()) << "called directly on the main thread";
        EXPECT_EQ(probe.lugar, c.place);
        EXPECT_EQ(probe.windows, 0u);
        EXPECT_TRUE(run.frontEnd.openedCaptions().empty()) << "the frame never shows";
        EXPECT_TRUE(run.frontEnd.dialogs().empty()) << "SEDEINI is not read";
        EXPECT_EQ(GLO::SEDE.load(), 0);
        EXPECT_EQ(GLO::ArchivoReloj(), std::string(40, ' '));
    }
}

TEST_F(MainCode, SettingsManagerIsOpenWhileTheFrameRunsAndClosedAfter) {
    DemoInstallation inst;
    ProgramRun run;
    run.start(inst.path(), {});
    run.frame();
    EXPECT_TRUE(core::appIni().isOpen());
    EXPECT_EQ(core::appIni().file().filename(), "Tarvo.INI");
    EXPECT_EQ(run.closeFrame(), 0);
    EXPECT_FALSE(core::appIni().isOpen());
    // The lock is free again: the next copy starts.
    TarvoProcess next(inst.path(), {});
    EXPECT_TRUE(next.waitForOutput(kFrameOpened)) << next.output();
}

// Each started procedure has its own tables: a row read on one thread never shows in the
// record buffer of another.
TEST_F(MainCode, EveryStartedThreadHasItsOwnTables) {
    DemoInstallation inst;
    struct Seen {
        std::mutex mutex;
        std::vector<std::string> lines;
        void add(std::string s) {
            std::lock_guard g(mutex);
            lines.push_back(std::move(s));
        }
    } seen;
    // Reads the settings row of its site, waits in a window of its own, then reads its
    // buffer again.
    auto reader = [&seen](int site, const char* caption) {
        return [&seen, site, caption] {
            Dictionary& d = dictionary();
            seen.add(std::string(caption) + " ready=" + (dataDictionaryReady() ? "1" : "0"));
            d.sedeini.relate().open();
            d.sedeini.record().setInteger(SEI::SEI_Sede, site);
            d.sedeini.table().fetch(SEI::PK_SEDEINI);
            ui::Window w(ui::WindowKind::MdiChild, caption);
            w.open();
            ui::Event e;
            while (w.accept(e)) {
            }
            seen.add(std::string(caption) + " still " + std::to_string(d.sedeini.record().integer(SEI::SEI_Sede)) +
                     " " + std::string(core::clip(d.sedeini.record().text(SEI::SEI_NombreRegis))));
            d.sedeini.relate().close();
        };
    };
    registerProcedure(proc::PersonalSedes, reader(2, "A"));
    registerProcedure(proc::PersonalLugar, reader(3, "B"));
    ProgramRun run;
    run.start(inst.path(), {});
    const ui::WindowId frame = run.frame();
    run.op.press(frame, "?RSEDE");
    const ui::WindowId a = run.op.waitForWindow("A");
    run.op.press(frame, "?RLUGAR");
    const ui::WindowId b = run.op.waitForWindow("B");
    run.op.close(b);
    run.op.close(a);
    run.op.waitIdle();
    EXPECT_EQ(run.closeFrame(), 0);
    std::lock_guard g(seen.mutex);
    EXPECT_EQ(seen.lines, (std::vector<std::string>{"A ready=1", "B ready=1", "B still 3 MARCAS3.TXT",
                                                    "A still 2 MARCAS2.TXT"}));
}

}  // namespace
}  // namespace attendance
