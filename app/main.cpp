// The program: tarvo [LAUNCH-CODE | PLACE] [DEVELOPER-WORD]
//
// Runs the main code with the Qt front end; with TARVO_FRONT_END=headless in the environment it
// runs without a screen (see console_front_end.h), as the tests start it. The exit code is 0.
// The pictures of the windows are taken from the "icons" folder next to the executable, and the
// help from the help collection in the "help" folder there, where the build puts them.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "app/procedures.h"
#include "app/run.h"
#include "attendance/help/help_pages.h"
#include "attendance/hoursreturned/horasdev_report.h"
#include "attendance/hoursreturned/ledger.h"
#include "attendance/masterdata/masterdata.h"
#include "attendance/payroll/payroll.h"
#include "attendance/punches/incorporar_marcadas.h"
#include "attendance/sheets/armar_partes.h"
#include "attendance/shell/program.h"
#include "platform/core/codepage.h"
#include "platform/mail/mapi_session.h"
#include "platform/qt/qt_front_end.h"
#include "platform/report/targets.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/runtime.h"

int main(int argc, char** argv) {
    // The printer set-up offers the report engine's printers.
    ui::setPrinterList(report::printerDestinations);

    // libcurl's global set-up must come before any program thread.
    mail::initialiseMailLibraries();

    // The procedures the frame's menu and toolbar start by name.
    app::registerProgramProcedures();

    // The help lies next to the executable, found without the working folder or a network.
    {
        std::error_code ec;
        const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
        if (!ec) attendance::setUpHelp(exe.parent_path() / "help" / "tarvo.qhc");
    }

    // The program keeps its texts in Windows-1252; the command line arrives in UTF-8.
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) arguments.push_back(core::utf8ToCp1252(argv[i]));
    auto program = [arguments] { attendance::ProgramMain(arguments); };

    const char* frontEnd = std::getenv("TARVO_FRONT_END");
    if (frontEnd && std::string_view(frontEnd) == "headless") return app::runWithoutScreen(program);
    // The pictures of the program's windows lie next to the executable.
    std::error_code ec;
    std::filesystem::path icons = std::filesystem::read_symlink("/proc/self/exe", ec).parent_path() / "icons";
    if (ec || !std::filesystem::is_directory(icons, ec)) icons.clear();
    // The program speaks Spanish, and so do the toolkit's own buttons and dialogs.
    const int code = qtui::run(argc, argv, program, icons, "tarvo.png", "es");
    app::endProgram();
    return code;
}
