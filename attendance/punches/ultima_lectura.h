// The last time a clock was read, from the clock-read log that the punch import writes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/core/datetime.h"

namespace attendance {

// The latest read of a clock as the database renders it (yyyy-mm-dd hh:mm:ss with fractions):
// with `place` not 0, of the clock whose number is that place's site; otherwise of `clock`.
// Blank when the log has no row for the clock, and also when the statement fails.
std::string RelojUltimaLectura(std::int16_t clock, std::int16_t place);
// The statement it sends: by the place's site when `place` is not 0, else by `clock`.
std::string lastReadStatement(std::int16_t clock, std::int16_t place);

// The text the dialogs show for a last read: "  =Hoy=  " and the time hh:mm when the read was
// on `today`, otherwise its first 16 characters (yyyy-mm-dd hh:mm).
std::string lastReadText(std::string_view lastRead, core::Date today = core::today());

}  // namespace attendance
