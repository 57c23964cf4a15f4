// Pairing the punches of a daily sheet into its lines.
//
// The rows come ordered by date, place, employee and time: the employees without a punch on
// the day (no date) first, then each employee's punches in time order. Each employee's block
// starts with a separator; its first line carries the number and the name, later lines only
// times; the punches pair into entry and exit, and an entry without its exit closes with exit
// "00:00". An employee without a punch (the outer join found none) prints one line with blank
// times and "AUSENTE". A punch is paired whatever its card code: a card coded 0 is still a
// punch of the employee who holds it.
//
// An absence that arrives while an entry waits for its exit (a database that sorts the rows
// without a punch last) first prints the waiting entry, so that it is printed once, under its
// own employee, and the absence's line shows no times of anybody else's.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace attendance {

// One row of the sheet's statement.
struct SheetRow {
    std::int32_t legajo = 0;  // employee number
    std::string hora;         // punch time hh:mm; empty without a punch
    std::string nombre;       // employee name
    std::int64_t tarjeta = 0; // card of the punch (0 without a punch, or a card coded 0)
    bool punched = true;      // false: the employee has no punch on the day
};

// What one printed line shows.
struct SheetLine {
    std::int16_t legajo = 0;     // 0: printed blank
    std::string nombre;
    std::string hora1;
    std::string hora2;
    std::string observaciones;
};

class SheetPairing {
public:
    using LineFn = std::function<void(const SheetLine&)>;
    using SeparatorFn = std::function<void()>;

    SheetPairing(LineFn printLine, SeparatorFn printSeparator);

    // Handles the next row.
    void take(const SheetRow& row);
    // No more rows: prints a waiting entry, then the closing separator.
    void finish();

private:
    void line() { printLine_(current_); }

    LineFn printLine_;
    SeparatorFn printSeparator_;
    SheetLine current_;
    enum class State {
        Idle,           // nothing waits
        EntryWaits,     // an entry waits for its exit
        PairPrinted,    // an entry and its exit were printed
    };
    State state_ = State::Idle;
    std::int32_t previous_ = 0;
};

}  // namespace attendance
