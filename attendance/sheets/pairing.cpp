/*
 * Turns the sorted rows of a daily sheet into printed lines and separators through a three-state
 * machine. take reads one row at a time and holds an entry in current_ until its exit arrives or
 * the employee changes; finish prints any entry still waiting. previous_ holds the last employee
 * seen with a punch and decides when a new block starts. The callbacks given at construction do
 * all the printing, so the pairing itself holds no report.
 */
#include "attendance/sheets/pairing.h"

#include <utility>

#include "platform/core/invariant.h"
#include "platform/core/text.h"

namespace attendance {

SheetPairing::SheetPairing(LineFn printLine, SeparatorFn printSeparator)
    : printLine_(std::move(printLine)), printSeparator_(std::move(printSeparator)) {}

void SheetPairing::take(const SheetRow& row) {
    // What each state stands for: a waiting entry has no exit yet, and once a pair is printed
    // nothing waits to be printed.
    CORE_INVARIANT(state_ != State::EntryWaits || current_.hora2 == "00:00", "an entry waits without its exit");
    CORE_INVARIANT(state_ != State::PairPrinted || current_.hora1.empty(), "after a pair nothing waits");
    const std::string nombre(core::clip(row.nombre));
    if (!row.punched) {
        if (state_ == State::EntryWaits && previous_ != 0 && !core::clip(current_.hora1).empty()) line();
        state_ = State::Idle;
        current_.hora1.clear();
        current_.hora2.clear();
        current_.legajo = static_cast<std::int16_t>(row.legajo);
        current_.nombre = nombre;
        current_.observaciones = "AUSENTE";
        printSeparator_();
        line();
        current_.observaciones.clear();
        return;
    }
    if (row.legajo != previous_) {
        // The employee before may still wait for an exit.
        if (previous_ != 0 && !core::clip(current_.hora1).empty()) line();
        printSeparator_();
        previous_ = row.legajo;
        current_.legajo = static_cast<std::int16_t>(row.legajo);
        current_.nombre = nombre;
        current_.hora1 = row.hora;
        current_.hora2 = "00:00";
        current_.observaciones.clear();
        state_ = State::EntryWaits;
    } else if (state_ == State::EntryWaits) {
        current_.hora2 = row.hora;
        current_.observaciones.clear();
        line();
        current_.legajo = 0;
        current_.nombre.clear();
        current_.hora1.clear();
        current_.hora2 = "00:00";
        state_ = State::PairPrinted;
    } else {
        // A third punch opens a new entry, with 00:00 as its exit until another punch or finish
        // prints it.
        current_.hora1 = row.hora;
        current_.hora2 = "00:00";
        state_ = State::EntryWaits;
    }
}

void SheetPairing::finish() {
    if (state_ == State::EntryWaits) line();
    printSeparator_();
}

}  // namespace attendance
