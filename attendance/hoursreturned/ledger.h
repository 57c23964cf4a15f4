// The hours-returned ledger: the browse of one employee's rows edited in place, the hours and
// minutes entry it calls for a row's length, and the transfer of the rows kept under an
// employee's previous service number.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace attendance {

// The ledger window, started by the frame on a thread of its own.
void Browse_HoraDev();

// A length of time as hours and minutes, returned as minutes. Leaves completed in the
// thread's response when the operator accepted it, cancelled otherwise (the result is then 0).
std::int16_t IngresoHHMM();

// Moves the rows kept under the previous service digit of the employee `servicio`/`legajo`
// (the current service digit and the number within the service) to the current number.
void Transferir_HDLegajo(std::int16_t servicio, std::int16_t legajo);

// The rows of HORADEV under employee `from` rewritten under `to` (both four digits), on this
// thread's instance of the table, which must be open: all in one transaction, each row by its
// key, the modification stamp set on every row moved. A row whose date and start time `to`
// already has stays under `from` and is counted as refused; any other failure undoes the
// whole transfer and leaves its text in `error`. `afterRow` (when given) hears how many rows
// have been written so far, inside the transaction.
struct TransferOutcome {
    int moved = 0;
    int refused = 0;
    bool failed = false;
    std::string error;
};
TransferOutcome transferHoursReturned(std::string_view from, std::string_view to,
                                      const std::function<void(int)>& afterRow = {});

// The statements of the transfer (the keys of the rows under `from`, in key order) and of the
// ledger's total (the sum of the employee's minutes, markers counted as nothing); the numbers
// are four digits the callers have checked.
std::string transferKeysStatement(std::string_view from);
std::string ledgerTotalStatement(std::string_view employee);

// Registers the ledger under the name the frame starts it by.
void registerLedgerProcedures();

}  // namespace attendance
