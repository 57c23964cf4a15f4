// The clock punch file's full name: the process-wide value that names the file of TMPReloj.
//
// The frame and the clock selection write it; every thread reads it when it opens the punch
// file. It holds a STRING(40): a longer name is cut, a shorter one blank-padded. Safe to read
// and write from any thread.
#pragma once

#include <string>
#include <string_view>

namespace attendance {

// The value as stored: always 40 characters (40 blanks until set).
std::string clockFileName();
void setClockFileName(std::string_view name);

}  // namespace attendance
