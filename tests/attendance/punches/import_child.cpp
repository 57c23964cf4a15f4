// punch_import_child FOLDER CLOCK FILE BATCH
//
// Runs the punch import of FILE for CLOCK in the installation at FOLDER, in batches of BATCH
// lines, and writes "lines N" after every batch, so that a test can kill it half-way.
// Exits 0 when the run completed.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "attendance/dictionary/dictionary.h"
#include "attendance/punches/punch_import.h"
#include "platform/core/runtime_settings.h"

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: punch_import_child FOLDER CLOCK FILE BATCH\n");
        return 2;
    }
    core::appIni().open(std::string(argv[1]) + "/Tarvo.INI");
    core::applyRuntimeSettings(core::appIni());
    attendance::ThreadDataDictionary managers;
    attendance::PunchImport run({std::atoi(argv[2]), argv[3], std::atoi(argv[4])});
    if (run.open()) {
        while (run.step()) {
            std::printf("lines %lld\n", static_cast<long long>(run.counts().lines));
            std::fflush(stdout);
        }
    }
    const attendance::ImportOutcome outcome = run.finish();
    std::printf("done %s\n", attendance::outcomeName(outcome).c_str());
    return outcome == attendance::ImportOutcome::Completed ? 0 : 1;
}
