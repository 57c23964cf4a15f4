// ledger_transfer_child FOLDER FROM TO [STOP_AT]
//
// Moves the ledger rows of employee FROM to TO in the installation at FOLDER and writes
// "rows N" after every row written, so that a test can kill it half-way. With STOP_AT it stops
// after writing that row and waits to be killed, so the kill lands inside the transaction
// however fast the rest would have gone. Exits 0 when the transfer was committed.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "attendance/dictionary/dictionary.h"
#include "attendance/hoursreturned/ledger.h"
#include "platform/core/runtime_settings.h"

int main(int argc, char** argv) {
    if (argc != 4 && argc != 5) {
        std::fprintf(stderr, "usage: ledger_transfer_child FOLDER FROM TO [STOP_AT]\n");
        return 2;
    }
    const int stopAt = argc == 5 ? std::atoi(argv[4]) : 0;
    core::appIni().open(std::string(argv[1]) + "/Tarvo.INI");
    core::applyRuntimeSettings(core::appIni());
    attendance::ThreadDataDictionary managers;
    if (attendance::dictionary().horadev.relate().open() != core::Level::Benign) return 1;
    const attendance::TransferOutcome done = attendance::transferHoursReturned(argv[2], argv[3], [stopAt](int rows) {
        std::printf("rows %d\n", rows);
        std::fflush(stdout);
        while (rows == stopAt) ::pause();
    });
    attendance::dictionary().horadev.relate().close();
    std::printf("done %d %d %s\n", done.moved, done.refused, done.error.c_str());
    return done.failed ? 1 : 0;
}
