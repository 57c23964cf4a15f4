// Shared by the report tests: a sample report, a scratch folder, and poppler's tools to read
// back what the targets wrote.
#pragma once

#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/core/errors.h"
#include "platform/report/report.h"
#include "platform/report/targets.h"
#include "tests/support/temp_folder.h"

namespace reporttest {

namespace fs = std::filesystem;

// A fresh folder for one test, under the build's scratch folder.
inline fs::path scratchFolder() {
    const fs::path root = testsupport::scratchRoot();
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    fs::path dir = root / "report" / (std::string(info->test_suite_name()) + "." + info->name() + "." +
                                      std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

struct CommandRun {
    int status = -1;
    std::string output;
};

// Runs a shell command and returns its exit status and standard output.
inline CommandRun run(const std::string& command) {
    CommandRun r;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return r;
    std::array<char, 4096> buffer;
    std::size_t n;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) r.output.append(buffer.data(), n);
    const int status = ::pclose(pipe);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

inline std::string quoted(const fs::path& p) {
    std::string out = "'";
    for (char c : p.string()) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

inline std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void writeFile(const fs::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary);
    out << bytes;
}

// The non-blank lines pdftotext -layout reads from a page (0: all pages), blanks at both
// ends trimmed and runs of blanks inside made one (how far apart two texts stand is the
// layout's business, not the line's).
inline std::vector<std::string> pdfLines(const fs::path& pdf, int page = 0) {
    std::string range = page > 0 ? " -f " + std::to_string(page) + " -l " + std::to_string(page) : "";
    CommandRun r = run("pdftotext -layout" + range + " " + quoted(pdf) + " -");
    EXPECT_EQ(r.status, 0) << "pdftotext failed on " << pdf;
    std::vector<std::string> lines;
    std::istringstream in(r.output);
    std::string line;
    while (std::getline(in, line)) {
        const auto first = line.find_first_not_of(" \f\r\t");
        if (first == std::string::npos) continue;
        const auto last = line.find_last_not_of(" \f\r\t");
        std::string collapsed;
        for (char c : line.substr(first, last - first + 1))
            if (!(c == ' ' && !collapsed.empty() && collapsed.back() == ' ')) collapsed += c;
        lines.push_back(collapsed);
    }
    return lines;
}

// A word on a page as pdftotext -bbox reads it, its box in points from the top-left corner.
struct PdfWord {
    std::string text;  // UTF-8
    double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
};

// The words of page `page` of a PDF, in pdftotext's reading order.
inline std::vector<PdfWord> pdfWords(const fs::path& pdf, int page = 1) {
    const std::string range = " -f " + std::to_string(page) + " -l " + std::to_string(page);
    CommandRun r = run("pdftotext -bbox" + range + " " + quoted(pdf) + " -");
    EXPECT_EQ(r.status, 0) << "pdftotext failed on " << pdf;
    std::vector<PdfWord> out;
    std::istringstream in(r.output);
    for (std::string line; std::getline(in, line);) {
        if (line.find("<word ") == std::string::npos) continue;
        auto attr = [&line](const char* name) {
            const std::string key = std::string(" ") + name + "=\"";
            const auto at = line.find(key);
            return at == std::string::npos ? 0.0 : std::atof(line.c_str() + at + key.size());
        };
        const auto open = line.find('>');
        const auto close = line.rfind("</word>");
        std::string text = line.substr(open + 1, close - open - 1);
        // pdftotext writes XML: its five entities stand for their characters.
        for (const auto& [entity, ch] : std::vector<std::pair<std::string, std::string>>{
                 {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&amp;", "&"}})
            for (std::size_t at = text.find(entity); at != std::string::npos; at = text.find(entity, at + ch.size()))
                text.replace(at, entity.size(), ch);
        out.push_back({text, attr("xMin"), attr("yMin"), attr("xMax"), attr("yMax")});
    }
    return out;
}

// The value pdfinfo gives a field ("Title", "Pages", ...), blanks trimmed.
inline std::string pdfInfoField(const fs::path& pdf, const std::string& field) {
    CommandRun r = run("pdfinfo " + quoted(pdf));
    std::istringstream in(r.output);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind(field + ":", 0) != 0) continue;
        std::string value = line.substr(field.size() + 1);
        const auto first = value.find_first_not_of(' ');
        return first == std::string::npos ? std::string() : value.substr(first);
    }
    return "<no " + field + ">";
}

// Index of the first line at or after `from` containing `text`; -1 when none.
inline int findLine(const std::vector<std::string>& lines, const std::string& text, int from = 0) {
    for (int i = from; i < static_cast<int>(lines.size()); ++i)
        if (lines[static_cast<std::size_t>(i)].find(text) != std::string::npos) return i;
    return -1;
}

// Collects what the error manager shows while alive.
class ShownMessages {
public:
    ShownMessages() {
        core::appErrors().setDisplayHook([this](const core::ShownMessage& m) {
            shown.push_back(m);
            return m.level;
        });
    }
    ~ShownMessages() { core::appErrors().setDisplayHook(nullptr); }
    std::vector<core::ShownMessage> shown;
};

// A 4 x 4 opaque blue PNG in `dir`, written with libpng.
inline fs::path bluePng(const fs::path& dir) {
    const fs::path file = dir / "logo.png";
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = 4;
    image.height = 4;
    image.format = PNG_FORMAT_RGB;
    unsigned char pixels[48];
    for (int i = 0; i < 16; ++i) {
        pixels[3 * i] = 0;
        pixels[3 * i + 1] = 0;
        pixels[3 * i + 2] = 255;
    }
    EXPECT_TRUE(png_image_write_to_file(&image, file.c_str(), 0, pixels, 0, nullptr));
    return file;
}

// A listing report: a heading and boxed column headings on every page, one detail line per
// row, a separator line band, and a page footer "Página" with the page number as two digits
// at the right.
struct SampleReport {
    static constexpr int kHeaderHeight = 1100;
    static constexpr int kRowHeight = 220;
    static constexpr int kFooterHeight = 300;

    report::Report report;
    long number = 0;
    std::string name;
    std::string time;

    explicit SampleReport(report::PageSetup setup = {}) : report(setup) {
        using report::Align;
        using report::Rect;
        report::Font heading{"Arial", 12, true};
        report::Font small{"Arial", 9};
        const int width = report.setup().bodyWidth();

        report::Band& header = report.pageHeader();
        header.setHeight(kHeaderHeight);
        header.text({0, 0, width, 300}, "Sample Company  -  Daily Listing", Align::Center).withFont(heading).named("title");
        header.box({0, 500, width, 400}).filled(0xE0E0E0);
        header.text({100, 580, 900, 250}, "Number").withFont(small);
        header.text({1100, 580, 3000, 250}, "Name").withFont(small);
        header.text({4300, 580, 1200, 250}, "Time").withFont(small);
        header.text({5600, 580, 1600, 250}, "Remarks").withFont(small);

        report::Band& row = report.detail("row", kRowHeight);
        row.font = small;
        row.string({100, 0, 900, 200}, "@n_5b", report::use(number), Align::Right);
        row.string({1100, 0, 3000, 200}, "@s40", report::use(name));
        row.string({4300, 0, 1200, 200}, "@s5", report::use(time));

        report::Band& separator = report.detail("separator", 60);
        separator.line({0, 30, width, 0});

        report::Band& footer = report.pageFooter();
        footer.setHeight(kFooterHeight);
        footer.line({0, 0, width, 0});
        footer.text({width - 1600, 50, 900, 220}, "P\xE1gina", Align::Right).withFont(small);
        footer.string({width - 600, 50, 600, 220}, "@n02", report.pageNumberValue(), Align::Right).withFont(small);
    }

    // Rows of the detail band that fit on one page.
    int rowsPerPage() const {
        const report::PageSetup& s = report.setup();
        return (s.height() - s.top - s.bottom - kHeaderHeight - kFooterHeight) / kRowHeight;
    }

    // The name printed on row i.
    static std::string nameOf(int i) { return "Employee " + std::to_string(i) + " Mu\xF1oz"; }

    void printRows(int first, int last) {
        for (int i = first; i <= last; ++i) {
            number = i;
            name = nameOf(i);
            time = i % 2 ? "07:58" : "17:05";
            report.print("row");
        }
    }
};

inline report::DocumentInfo sampleInfo() {
    return {"Daily Listing", "Personnel Office", "Personnel Office", "daily, listing", "Tarvo", "Tarvo"};
}

}  // namespace reporttest
