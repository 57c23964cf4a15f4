// Whether a child process's error output holds a report of one of the sanitizers the program
// may be built with (ThreadSanitizer, AddressSanitizer and its leak checker, UndefinedBehavior-
// Sanitizer). A child ended by a signal never reaches its sanitizer's exit status, so a test that
// ends it reads what it wrote instead: a report there fails the test as it fails the sanitizer
// build of a test program.
#pragma once

#include <string>
#include <string_view>

namespace testsupport {

// The line that opens the first report in `output`, or an empty text when there is none.
inline std::string sanitizerReport(std::string_view output) {
    std::size_t start = 0;
    while (start < output.size()) {
        std::size_t end = output.find('\n', start);
        if (end == std::string_view::npos) end = output.size();
        const std::string_view line = output.substr(start, end - start);
        // "WARNING: ThreadSanitizer: data race", "ERROR: AddressSanitizer: heap-use-after-free",
        // "ERROR: LeakSanitizer: detected memory leaks"; UBSan's opens with the source position:
        // "file.cpp:12:5: runtime error: signed integer overflow".
        for (std::string_view opening : {"WARNING: ", "ERROR: "}) {
            const std::size_t at = line.find(opening);
            if (at == std::string_view::npos) continue;
            const std::string_view rest = line.substr(at + opening.size());
            const std::size_t colon = rest.find(':');
            if (colon != std::string_view::npos && colon >= 9 && rest.substr(colon - 9, 9) == "Sanitizer" &&
                rest.substr(0, colon).find(' ') == std::string_view::npos)
                return std::string(line);
        }
        if (line.find(": runtime error: ") != std::string_view::npos) return std::string(line);
        start = end + 1;
    }
    return {};
}

}  // namespace testsupport
