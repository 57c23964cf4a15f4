// bench_export: the delimited-text export of a large list against a bare program that writes
// the same bytes.
//
//     bench_export [FOLDER] [--rows N] [--runs N]
//
// (a) Export001 with a direct "Csv" request (folder and name given), headless: 100,000 rows of
//     10 columns under "@n05", "@n_4", "@s30" and one "@S255".
// (b) Plain C++ formats the same values into the same bytes and writes them through one
//     buffered stream, with the same temporary file, flush and rename.
// Checks that both files are identical and prints (a)/(b) as the median of the runs, and the
// rows per second of each.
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
#include "tools/bench_support/export_list.h"
#include "tools/bench_support/measure.h"

namespace fs = std::filesystem;

namespace {

std::int64_t number(std::size_t row, int column) {
    return static_cast<std::int64_t>((row * 7 + static_cast<std::size_t>(column) * 131) %
                                     (bench::kListPictures[column][2] == '_' ? 10000 : 100000));
}

// (b): the same bytes by hand.
void bare(const fs::path& target, std::size_t rows) {
    const fs::path temporary = target.parent_path() / ("." + target.filename().string() + ".bare.tmp");
    std::FILE* f = std::fopen(temporary.c_str(), "wb");
    if (!f) std::exit(1);
    static char buffer[1 << 16];
    std::setvbuf(f, buffer, _IOFBF, sizeof buffer);
    std::string line;
    char digits[32];
    for (std::size_t r = 0; r < rows; ++r) {
        line.clear();
        for (int c = 0; c < 10; ++c) {
            if (c) line += ';';
            if (bench::isNumberColumn(c)) {
                const bool zeros = bench::kListPictures[c][2] == '0';
                const int n = zeros ? std::snprintf(digits, sizeof digits, "%05lld", static_cast<long long>(number(r, c)))
                                    : std::snprintf(digits, sizeof digits, "%lld", static_cast<long long>(number(r, c)));
                line.append(digits, static_cast<std::size_t>(n));
            } else {
                std::string text = bench::listName(r, c);
                if (c != 3 && text.size() > 30) text.resize(30);
                line += text;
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
    bench::exportList(data, {"1,2,3,4,5,6,7,8,9,10,", ";", "Spanish", "c:\\", "0", "export_a", "1", "ASCII|", "Csv"});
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
    std::vector<double> a;
    std::vector<double> b;
    for (int run = 0; run < runs; ++run) {
        auto t0 = bench::Clock::now();
        exported(data);
        a.push_back(bench::seconds(bench::Clock::now() - t0));
        t0 = bench::Clock::now();
        bare(folder / "export_b.txt", rows);
        b.push_back(bench::seconds(bench::Clock::now() - t0));
    }
    const std::string fileA = readAll(folder / "export_a.txt");
    const std::string fileB = readAll(folder / "export_b.txt");
    if (fileA != fileB) {
        std::printf("FILES DIFFER: (a) %zu bytes, (b) %zu bytes\n", fileA.size(), fileB.size());
        return 1;
    }
    const double ma = bench::median(a);
    const double mb = bench::median(b);
    std::printf("files identical: %zu bytes\n", fileA.size());
    std::printf("(a) Export001 direct Csv: median %.3f s, %.0f rows/s\n", ma, static_cast<double>(rows) / ma);
    std::printf("(b) bare C++ stream:      median %.3f s, %.0f rows/s\n", mb, static_cast<double>(rows) / mb);
    std::printf("(a)/(b) = %.2f (target at most 1.5)\n", ma / mb);
    return 0;
}
