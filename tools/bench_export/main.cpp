// bench_export: the delimited-text export of a large list against a bare program that writes
// the same bytes.
//
//     bench_export [FOLDER] [--rows N] [--runs N]
//
// (a) Export001 with a direct "Csv" request (folder and name given), headless: 100,000 rows of
//     10 columns under "@n05", "@n_4", "@s30" and one "@S255".
// (b) Plain C++ formats the same values into the same bytes and writes them through one
//     buffered stream, with the same temporary file, flush and rename. Its values (numbers and
//     texts, as the list holds them) are made before the clock, as (a)'s list is.
// The two run in turn over the rounds, each round starting with the other. Checks that both
// files are identical and prints each time and the round-by-round (a)/(b) as minimum, median
// and maximum, beside its target (at most 1.5), and the rows per second of each.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/core/dospath.h"
#include "platform/ui/headless.h"
#include "platform/ui/runtime.h"
#include "tools/bench_support/command_line.h"
#include "tools/bench_support/compare.h"
#include "tools/bench_support/export_list.h"
#include "tools/bench_support/measure.h"

namespace fs = std::filesystem;

namespace {

std::int64_t number(std::size_t row, int column) {
    return static_cast<std::int64_t>((row * 7 + static_cast<std::size_t>(column) * 131) %
                                     (bench::kListPictures[column][2] == '_' ? 10000 : 100000));
}

// (b)'s values, made before its clock as (a)'s list is: each cell's number or text, the texts
// already cut to their column's width as the list holds them.
struct BareValues {
    std::vector<std::int64_t> numbers;  // row by row, ten a row (0 where the cell is text)
    std::vector<std::string> texts;     // row by row, ten a row (empty where the cell is a number)
};

BareValues bareValues(std::size_t rows) {
    BareValues v;
    v.numbers.reserve(rows * bench::kListColumns);
    v.texts.reserve(rows * bench::kListColumns);
    for (std::size_t r = 0; r < rows; ++r)
        for (int c = 0; c < bench::kListColumns; ++c) {
            if (bench::isNumberColumn(c)) {
                v.numbers.push_back(number(r, c));
                v.texts.emplace_back();
            } else {
                std::string text = bench::listName(r, c);
                if (c != 3 && text.size() > 30) text.resize(30);
                v.numbers.push_back(0);
                v.texts.push_back(std::move(text));
            }
        }
    return v;
}

// (b): the same bytes by hand.
void bare(const fs::path& target, const BareValues& values, std::size_t rows) {
    const fs::path temporary = target.parent_path() / ("." + target.filename().string() + ".bare.tmp");
    std::FILE* f = std::fopen(temporary.c_str(), "wb");
    if (!f) std::exit(1);
    static char buffer[1 << 16];
    std::setvbuf(f, buffer, _IOFBF, sizeof buffer);
    std::string line;
    char digits[32];
    std::size_t cell = 0;
    for (std::size_t r = 0; r < rows; ++r) {
        line.clear();
        for (int c = 0; c < 10; ++c, ++cell) {
            if (c) line += ';';
            if (bench::isNumberColumn(c)) {
                const bool zeros = bench::kListPictures[c][2] == '0';
                const long long n = static_cast<long long>(values.numbers[cell]);
                const int k = zeros ? std::snprintf(digits, sizeof digits, "%05lld", n)
                                    : std::snprintf(digits, sizeof digits, "%lld", n);
                line.append(digits, static_cast<std::size_t>(k));
            } else {
                line += values.texts[cell];
            }
        }
        line += "\r\n";
        std::fwrite(line.data(), 1, line.size(), f);
    }
    std::fflush(f);
    ::fsync(::fileno(f));
    std::fclose(f);
    fs::rename(temporary, target);
}

// (a): through the export library.
void exported(core::Queue& data) {
    bench::exportList(data, {.campos = "1,2,3,4,5,6,7,8,9,10,", .separator = ";", .lenguaje = "Spanish",
                             .pathOutput = "c:\\", .preview = 0, .fileName = "export_a", .ignored7 = 1,
                             .salidaFiles = "ASCII|", .salidaDirecta = "Csv"});
}

std::string readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace

int main(int argc, char** argv) {
    int rowsOption = 100000;
    int runs = 5;
    const fs::path folder = bench::readCommandLine(argc, argv, "bench_export", {{"--rows", &rowsOption}, {"--runs", &runs}});
    const std::size_t rows = static_cast<std::size_t>(rowsOption);
    core::driveMap().map('C', folder);
    ui::HeadlessSession session;

    std::printf("bench_export: %zu rows x 10 columns, %d runs, in %s\n", rows, runs, folder.c_str());
    core::Queue data = bench::makeList(rows, number, true);
    const BareValues values = bareValues(rows);
    const auto times = bench::alternate(runs, {[&] {
                                                   const auto t0 = bench::Clock::now();
                                                   exported(data);
                                                   return bench::seconds(bench::Clock::now() - t0);
                                               },
                                               [&] {
                                                   const auto t0 = bench::Clock::now();
                                                   bare(folder / "export_b.txt", values, rows);
                                                   return bench::seconds(bench::Clock::now() - t0);
                                               }});
    const std::string fileA = readAll(folder / "export_a.txt");
    const std::string fileB = readAll(folder / "export_b.txt");
    if (fileA != fileB) {
        std::printf("FILES DIFFER: (a) %zu bytes, (b) %zu bytes\n", fileA.size(), fileB.size());
        return 1;
    }
    const double ma = bench::spread(times[0]).median;
    const double mb = bench::spread(times[1]).median;
    std::printf("files identical: %zu bytes\n", fileA.size());
    bench::printTimes("(a) Export001 direct Csv", times[0], 1, "s", 3);
    bench::printTimes("(b) bare C++ stream, values made before", times[1], 1, "s", 3);
    std::printf("  rows/s at the median: (a) %.0f, (b) %.0f\n", static_cast<double>(rows) / ma,
                static_cast<double>(rows) / mb);
    bench::printFigure("(a)/(b)", bench::ratios(times[0], times[1]), 1.5);
    return 0;
}
