// bench_calc: a large list written as a Calc sheet through the office, against the same office
// turning the same rows from a CSV file into a sheet.
//
//     bench_calc [FOLDER] [--rows N]
//
// The program starts its own office (soffice on the PATH) before the clock.
// (a) Export001 with a direct "Excel" request and the Calc flag (folder and name given),
//     headless: N rows of 10 columns under "@n05", "@n_4", "@s30" and "@S255".
// (b) The same office loads the same rows from a CSV file (written before the clock) with its
//     CSV filter and stores them as .ods.
// Prints the rows per second of each and (a)/(b); the target is at most 3.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "export/office/calc_automation.h"
#include "export/window/context.h"
#include "export/window/export001.h"
#include "platform/automation/office.h"
#include "platform/core/dospath.h"
#include "platform/core/runtime_settings.h"
#include "platform/ui/headless.h"
#include "platform/ui/runtime.h"
#include "tools/bench_support/command_line.h"
#include "tools/bench_support/measure.h"

namespace fs = std::filesystem;

namespace {

const char* const kPictures[10] = {"@n05", "@n_4", "@s30", "@S255", "@n05", "@n_4", "@s30", "@n05", "@n_4", "@s30"};

bool isNumber(int column) { return kPictures[column][1] == 'n'; }

std::string name(std::size_t row, int column) {
    static const char* const first[] = {"PEREZ", "GOMEZ", "ALVAREZ", "FERNANDEZ", "RODRIGUEZ", "LOPEZ", "DIAZ"};
    static const char* const second[] = {"JUAN", "ANA", "LUIS", "MARIA", "CARLOS", "LUCIA"};
    return std::string(first[(row + static_cast<std::size_t>(column)) % 7]) + " " + second[row % 6] + " " +
           std::to_string(row % 1000);
}

std::int64_t number(std::size_t row, int column) {
    return static_cast<std::int64_t>((row * 7 + static_cast<std::size_t>(column) * 131) % 10000);
}

core::Queue makeData(std::size_t rows) {
    std::vector<core::QueueField> fields;
    for (int c = 0; c < 10; ++c) {
        const std::string n = "Q:C" + std::to_string(c + 1);
        if (isNumber(c)) fields.push_back({n, core::FieldType::Long});
        else fields.push_back({n, core::FieldType::String, 30});
    }
    core::Queue q(fields);
    for (std::size_t r = 0; r < rows; ++r) {
        for (int c = 0; c < 10; ++c) {
            if (isNumber(c)) q.set(c + 1, number(r, c));
            else q.set(c + 1, name(r, c));
        }
        q.add();
    }
    return q;
}

void writeCsv(const fs::path& file, std::size_t rows) {
    std::ofstream out(file, std::ios::binary);
    for (int c = 0; c < 10; ++c) out << (c ? "," : "") << "Columna " << (c + 1);
    out << "\n";
    for (std::size_t r = 0; r < rows; ++r) {
        for (int c = 0; c < 10; ++c) {
            if (c) out << ',';
            if (isNumber(c)) out << number(r, c);
            else out << '"' << name(r, c) << '"';
        }
        out << "\n";
    }
}

// (a): through the export library.
void exported(core::Queue& data) {
    core::Queue descriptors({{"D:ID", core::FieldType::Short},
                             {"D:NOMBRE", core::FieldType::String, 100},
                             {"D:LONGITUD", core::FieldType::Short},
                             {"D:PICT", core::FieldType::String, 50},
                             {"D:TOT", core::FieldType::Byte}});
    for (int c = 0; c < 10; ++c) {
        descriptors.set(1, std::int64_t{c + 1});
        descriptors.set(2, "Columna " + std::to_string(c + 1));
        descriptors.set(3, std::int64_t{15});
        descriptors.set(4, std::string(kPictures[c]));
        descriptors.set(5, std::int64_t{0});
        descriptors.add();
    }
    core::Queue parameters = listexport::makeParameterQueue();
    std::vector<std::string> rows(24);
    rows[0] = "1,2,3,4,5,6,7,8,9,10,";
    rows[2] = "Spanish";
    rows[3] = "c:\\";
    rows[4] = "0";
    rows[5] = "calc_a";
    rows[7] = "EXCEL|";
    rows[8] = "Excel";
    rows[11] = "1";
    rows[23] = "1";
    for (const auto& p : rows) listexport::addParameter(parameters, p);
    ui::start([&] {
        listexport::ExportRequest request{"Benchmark", &descriptors, &data, &parameters, 0, nullptr};
        listexport::Export001(request);
    });
    ui::waitAllEnded(std::chrono::minutes(10));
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
    const fs::path folder = bench::readCommandLine(argc, argv, "bench_calc", {{"--rows", &rowsOption}});
    const std::size_t rows = static_cast<std::size_t>(rowsOption);
    core::driveMap().map('C', folder);
    {
        std::ofstream ini(folder / "Tarvo.INI");
        ini << "[Office]\nProgram=soffice\n";
    }
    core::appIni().open(folder / "Tarvo.INI");
    ui::HeadlessSession session;

    std::printf("bench_calc: %zu rows x 10 columns, in %s\n", rows, folder.c_str());
    core::Queue data = makeData(rows);
    writeCsv(folder / "calc_b.csv", rows);
    automation::ObjectPtr manager;
    const automation::Status started = automation::officeServiceManager(manager);
    if (!started.ok()) {
        std::printf("the office did not start: %s\n", started.text.c_str());
        return 1;
    }

    auto t0 = bench::Clock::now();
    exported(data);
    const double a = bench::seconds(bench::Clock::now() - t0);
    t0 = bench::Clock::now();
    converted();
    const double b = bench::seconds(bench::Clock::now() - t0);
    automation::endOffice();
    if (!fs::exists(folder / "calc_a.ods") || !fs::exists(folder / "calc_b.ods")) {
        std::printf("a sheet is missing\n");
        return 1;
    }
    std::printf("(a) Export001 direct Excel with Calc: %.3f s, %.0f rows/s, %ju bytes\n", a, static_cast<double>(rows) / a,
                static_cast<std::uintmax_t>(fs::file_size(folder / "calc_a.ods")));
    std::printf("(b) office CSV load and store:        %.3f s, %.0f rows/s, %ju bytes\n", b, static_cast<double>(rows) / b,
                static_cast<std::uintmax_t>(fs::file_size(folder / "calc_b.ods")));
    std::printf("(a)/(b) = %.2f (target at most 3)\n", a / b);
    return 0;
}
