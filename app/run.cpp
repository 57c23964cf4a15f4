#include "app/run.h"

#include <chrono>
#include <thread>

#include "app/console_front_end.h"
#include "platform/core/program_end.h"
#include "platform/ui/runtime.h"

namespace app {

void endProgram() { core::runProgramEnd(); }

int runWithoutScreen(const std::function<void()>& program, const std::function<void(ui::HeadlessFrontEnd&)>& alongside) {
    ConsoleFrontEnd console;
    ui::setFrontEnd(&console);
    ui::start([program] {
        program();
        // Whatever the main code left open closes down with it.
        ui::closeDown();
    });
    std::thread beside;
    if (alongside) beside = std::thread([&console, alongside] { alongside(console); });
    while (!ui::waitAllEnded(std::chrono::hours(24))) {
    }
    if (beside.joinable()) beside.join();
    // The office the program started ends now, while the bridge to it still stands; left to
    // the process's exit it would outlive the program, or find the bridge torn down.
    endProgram();
    ui::setFrontEnd(nullptr);
    return 0;
}

}  // namespace app
