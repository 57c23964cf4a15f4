// The clock punch file's full name: the process-wide value that names the file of TMPReloj.
//
// The frame and the clock selection write it; every thread reads it when it opens the punch
// file. A shorter name than 40 characters is blank-padded to 40; a longer one is kept whole
// (the site settings allow a folder and a file name of 50 characters each). Safe to read and
// write from any thread.
#pragma once

#include <string>
#include <string_view>

namespace attendance {

// The value as stored: at least 40 characters (40 blanks until set).
std::string clockFileName();
void setClockFileName(std::string_view name);

}  // namespace attendance
