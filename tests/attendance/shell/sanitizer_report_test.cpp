// The reading of a child's error output that fails a test when the child's sanitizer reported
// something: each sanitizer's opening line is found wherever it stands, and the program's own
// messages, the toolkit's warnings and the sanitizer's closing count alone are not reports.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/sanitizer_report.h"

namespace {

struct Case {
    const char* output;
    const char* report;  // the line expected, "" for none
};

TEST(SanitizerReport, EachSanitizersOpeningLineIsFoundAndNothingElse) {
    const Case cases[] = {
        {"", ""},
        {"tarvo: window opened: VELMARO - Control Horario del Personal\n", ""},
        {"QStandardPaths: XDG_RUNTIME_DIR not set, defaulting to '/tmp/runtime-root'\n", ""},
        {"ERROR: cannot open g:\\pers\\emplea.dat\nWARNING: the office did not answer\n", ""},
        {"ThreadSanitizer: reported 1 warnings\n", ""},
        {"tarvo: window opened: A\n==================\nWARNING: ThreadSanitizer: data race (pid=12)\n"
         "  Write of size 8 at 0x7b14 by main thread:\n",
         "WARNING: ThreadSanitizer: data race (pid=12)"},
        {"==7==ERROR: AddressSanitizer: heap-use-after-free on address 0x6020",
         "==7==ERROR: AddressSanitizer: heap-use-after-free on address 0x6020"},
        {"\n==9==ERROR: LeakSanitizer: detected memory leaks\n", "==9==ERROR: LeakSanitizer: detected memory leaks"},
        {"platform/core/number.cpp:12:5: runtime error: signed integer overflow\nmore\n",
         "platform/core/number.cpp:12:5: runtime error: signed integer overflow"},
        // The first of two reports.
        {"WARNING: ThreadSanitizer: lock-order-inversion (potential deadlock) (pid=3)\n"
         "WARNING: ThreadSanitizer: data race (pid=3)\n",
         "WARNING: ThreadSanitizer: lock-order-inversion (potential deadlock) (pid=3)"},
    };
    for (const Case& c : cases) EXPECT_EQ(testsupport::sanitizerReport(c.output), c.report) << c.output;
}

}  // namespace
