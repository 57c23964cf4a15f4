// bench_calc: a large list written as a Calc sheet through the office, against the same office
// turning the same rows from a CSV file into a sheet.
//
//     bench_calc [FOLDER] [--rows N] [--runs N]
//
// The program starts its own office (soffice on the PATH) before the clock.
// (a) Export001 with a direct "Excel" request and the Calc flag (folder and name given),
//     headless: N rows of 10 columns under "@n05", "@n_4", "@s30" and "@S255".
// (b) The same office loads the same rows from a CSV file (written before the clock) with its
//     CSV filter and stores them as .ods.
// The two run in turn over the rounds, each round starting with the other and each sheet
// removed before its run. Prints each time, the rows per second of each at the median and the
// round-by-round (a)/(b) as minimum, median and maximum beside its target (at most 3).
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "export/office/calc_automation.h"
#include "platform/automation/office.h"
#include "platform/core/dospath.h"
#include "platform/core/runtime_settings.h"
#include "platform/ui/headless.h"
#include "platform/ui/runtime.h"
#include "tools/bench_support/command_line.h"
#include "tools/bench_support/compare.h"
#include "tools/bench_support/export_list.h"
#include "tools/bench_support/measure.h"

namespace fs = std::filesystem;

namespace {

std::int64_t number(std::size_t row, int column) {
    return static_cast<std::int64_t>((row * 7 + static_cast<std::size_t>(column) * 131) % 10000);
}

void writeCsv(const fs::path& file, std::size_t rows) {
    std::ofstream out(file, std::ios::binary);
    for (int c = 0; c < 10; ++c) out << (c ? "," : "") << "Columna " << (c + 1);
    out << "\n";
    for (std::size_t r = 0; r < rows; ++r) {
        for (int c = 0; c < 10; ++c) {
            if (c) out << ',';
            if (bench::isNumberColumn(c)) out << number(r, c);
            else out << '"' << bench::listName(r, c) << '"';
        }
        out << "\n";
    }
}

// (a): through the export library.
void exported(core::Queue& data) {
    // Rows left out are written empty.
    bench::exportList(data, {.campos = "1,2,3,4,5,6,7,8,9,10,", .lenguaje = "Spanish", .pathOutput = "c:\\",
                             .preview = 0, .fileName = "calc_a", .salidaFiles = "EXCEL|", .salidaDirecta = "Excel",
                             .createExcel = 1, .oo = 1});
}

// (b): the office's own CSV import and store.
void converted() {
    ui::start([] {
        listexport::CalcAutomation calc;
        calc.Init(true);
        calc.AddNamedArgument("FilterOptions", std::string("44,34,76,1"), listexport::VT_BSTR, false, false);
        calc.OpenDocument("c:\\calc_b.csv", "Text - txt - csv (StarCalc)", true);
        calc.SaveAs("c:\\calc_b.ods", true);
        calc.CloseDocument();
        calc.Kill(0);
    });
    ui::waitAllEnded(std::chrono::minutes(10));
}

}  // namespace

int main(int argc, char** argv) {
    int rowsOption = 100000;
    int runs = 3;
    const fs::path folder = bench::readCommandLine(argc, argv, "bench_calc", {{"--rows", &rowsOption}, {"--runs", &runs}});
    if (runs < 1) runs = 1;
    const std::size_t rows = static_cast<std::size_t>(rowsOption);
    core::driveMap().map('C', folder);
    {
        std::ofstream ini(folder / "Tarvo.INI");
        ini << "[Office]\nProgram=soffice\n";
    }
    core::appIni().open(folder / "Tarvo.INI");
    ui::HeadlessSession session;

    std::printf("bench_calc: %zu rows x 10 columns, in %s\n", rows, folder.c_str());
    core::Queue data = bench::makeList(rows, number, false);
    writeCsv(folder / "calc_b.csv", rows);
    automation::ObjectPtr manager;
    const automation::Status started = automation::officeServiceManager(manager);
    if (!started.ok()) {
        std::printf("the office did not start: %s\n", started.text.c_str());
        return 1;
    }

    const auto times = bench::alternate(runs, {[&] {
                                                   fs::remove(folder / "calc_a.ods");
                                                   const auto t0 = bench::Clock::now();
                                                   exported(data);
                                                   return bench::seconds(bench::Clock::now() - t0);
                                               },
                                               [&] {
                                                   fs::remove(folder / "calc_b.ods");
                                                   const auto t0 = bench::Clock::now();
                                                   converted();
                                                   return bench::seconds(bench::Clock::now() - t0);
                                               }});
    automation::endOffice();
    if (!fs::exists(folder / "calc_a.ods") || !fs::exists(folder / "calc_b.ods")) {
        std::printf("a sheet is missing\n");
        return 1;
    }
    const double a = bench::spread(times[0]).median, b = bench::spread(times[1]).median;
    std::printf("%d rounds, the two in turn\n", runs);
    bench::printTimes("(a) Export001 direct Excel with Calc", times[0], 1, "s", 3);
    std::printf("      at the median %.0f rows/s, %ju bytes\n", static_cast<double>(rows) / a,
                static_cast<std::uintmax_t>(fs::file_size(folder / "calc_a.ods")));
    bench::printTimes("(b) office CSV load and store", times[1], 1, "s", 3);
    std::printf("      at the median %.0f rows/s, %ju bytes\n", static_cast<double>(rows) / b,
                static_cast<std::uintmax_t>(fs::file_size(folder / "calc_b.ods")));
    bench::printFigure("(a)/(b)", bench::ratios(times[0], times[1]), 3);
    return 0;
}
