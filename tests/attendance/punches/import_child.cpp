// punch_import_child FOLDER CLOCK FILE BATCH [STOP_AT]
//
// Runs the punch import of FILE for CLOCK in the installation at FOLDER, in batches of BATCH
// lines, and writes "lines N" after every batch, so that a test can kill it half-way. With
// STOP_AT it stops after the batch that reaches that many lines and waits to be killed, so a
// kill the test sends earlier lands before then however fast the import runs, and never after
// the run's end. Exits 0 when the run completed.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "attendance/dictionary/dictionary.h"
#include "attendance/punches/punch_import.h"
#include "platform/core/runtime_settings.h"
#include "tests/attendance/punches/import_walk.h"

int main(int argc, char** argv) {
    if (argc != 5 && argc != 6) {
        std::fprintf(stderr, "usage: punch_import_child FOLDER CLOCK FILE BATCH [STOP_AT]\n");
        return 2;
    }
    const long long stopAt = argc == 6 ? std::atoll(argv[5]) : 0;
    core::appIni().open(std::string(argv[1]) + "/Tarvo.INI");
    core::applyRuntimeSettings(core::appIni());
    attendance::ThreadDataDictionary managers;
    attendance::PunchImport* running = nullptr;
    attendance::ImportSettings settings{std::atoi(argv[2]), argv[3], std::atoi(argv[4])};
    settings.batchStored = [&](auto, auto) {
        const long long lines = running->counts().lines;
        std::printf("lines %lld\n", lines);
        std::fflush(stdout);
        while (stopAt && lines >= stopAt) ::pause();
    };
    attendance::PunchImport run(settings);
    running = &run;
    const attendance::ImportOutcome outcome = attendance::testing::walkImport(run);
    std::printf("done %s\n", attendance::outcomeName(outcome).c_str());
    return outcome == attendance::ImportOutcome::Completed ? 0 : 1;
}
