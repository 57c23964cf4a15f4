/*
 * Tests traceLine and DebugTrace. traceLine trims the message's trailing blanks, appends " - ",
 * the time and CRLF, and cuts the whole line to 499 characters. DebugTrace writes such a line to
 * the core debug log file only while setTraceOn(true) is in effect.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "export/window/trace.h"
#include "platform/core/debug_log.h"
#include "tests/support/temp_folder.h"

namespace listexport {
namespace {

// 486 characters, plus " - " (3), the 8-character time and CRLF (2), make exactly 499. One more
// character pushes the line to 500, so it loses the final '\n'. At 600 characters, the cut keeps
// only the message.
TEST(DebugTrace, LineEndsWithTheTimeAndIsCutAt499Characters) {
    EXPECT_EQ(traceLine("Parametro Campos= 1,2,   ", "12:34:56"), "Parametro Campos= 1,2, - 12:34:56\r\n");
    // 486 characters leave room for everything; one more loses the line end first, and a much
    // longer message loses the time too.
    EXPECT_EQ(traceLine(std::string(486, 'x'), "12:34:56").substr(486), " - 12:34:56\r\n");
    EXPECT_EQ(traceLine(std::string(487, 'x'), "12:34:56").substr(487), " - 12:34:56\r");
    EXPECT_EQ(traceLine(std::string(600, 'x'), "12:34:56"), std::string(499, 'x'));
}

// The log goes to a temporary folder and is detached before the file is read. rfind with position
// 0 checks that the text starts with "spoken - ", which shows the blanks were trimmed.
TEST(DebugTrace, WritesOnlyWhileSwitchedOn) {
    testsupport::TempFolder folder("trace");
    const auto log = folder.path() / "debug.log";
    ASSERT_TRUE(core::setDebugLogFile(log));
    setTraceOn(false);
    DebugTrace("silent");
    setTraceOn(true);
    DebugTrace("spoken   ");
    setTraceOn(false);
    core::setDebugLogFile({});
    std::ifstream in(log);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str().find("silent"), std::string::npos);
    EXPECT_EQ(text.str().rfind("spoken - ", 0), 0u) << text.str();
    EXPECT_EQ(text.str().back(), '\n');
}

}  // namespace
}  // namespace listexport
