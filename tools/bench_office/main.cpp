// bench_office: 100,000 rows x 10 columns (numbers, names, a date) through Queue_Excel and
// Queue_Word by direct output under the headless front end, each against a bare C program
// writing the same cells with libxlsxwriter or the same RTF table with buffered writes, in
// the same run. Every job runs in a child process of its own, so that its peak memory is its
// own. Prints the times, the ratios and the peak memory; the processor time of each side too,
// whose ratio a busy shared machine disturbs less than the elapsed one. With several runs the
// two sides take turns and each figure is the median of its runs.
//
//     bench_office [FOLDER] [--rows N] [--word-small N] [--runs N] [--word 0]
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "export/office/office.h"
#include "export/window/request_reader.h"
#include "platform/core/dospath.h"
#include "platform/ui/headless.h"
#include "platform/ui/runtime.h"
#include "tools/bench_support/command_line.h"
#include "tools/bench_support/measure.h"

extern "C" {
#include "tools/bench_office/bench_data.h"
}

namespace {

namespace fs = std::filesystem;
using core::FieldType;

struct Result {
    double seconds = 0;
    double cpuSeconds = 0;  // user and system time of every thread of the job
    long peakKb = 0;
};

// Elapsed and processor time of one job.
struct Timing {
    double seconds = -1;
    double cpuSeconds = 0;
};

double processCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

double cpuOf(const rusage& u) {
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Runs `job` in a child; its time comes back through a pipe, its peak memory from the system.
Result inChild(const std::function<Timing()>& job) {
    int fds[2];
    if (pipe(fds) != 0) bench::die("pipe");
    const pid_t pid = fork();
    if (pid < 0) bench::die("fork");
    if (pid == 0) {
        close(fds[0]);
        const Timing t = job();
        if (write(fds[1], &t, sizeof t) != sizeof t) _exit(3);
        _exit(t.seconds < 0 ? 1 : 0);
    }
    close(fds[1]);
    Result r;
    Timing t;
    if (read(fds[0], &t, sizeof t) != sizeof t) t.seconds = -1;
    close(fds[0]);
    r.seconds = t.seconds;
    r.cpuSeconds = t.cpuSeconds;
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) bench::die("a benchmark job failed");
    r.peakKb = usage.ru_maxrss;
    return r;
}

Timing bare(const fs::path& program, const fs::path& file, int rows) {
    const auto start = bench::Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        execl(program.c_str(), program.c_str(), file.c_str(), std::to_string(rows).c_str(), nullptr);
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return {};
    return {bench::seconds(bench::Clock::now() - start), cpuOf(usage)};
}

void addDescriptor(core::Queue& d, int id, const char* title, const char* pict, int tot = 0) {
    d.clearBuffer();
    d.set(1, std::int64_t{id});
    d.set(2, std::string(title));
    d.set(3, std::int64_t{20});
    d.set(4, std::string(pict));
    d.set(5, std::int64_t{tot});
    d.add();
}

// The list through an exporter by direct output, timed from the call to its return.
Timing program(const fs::path& folder, const std::string& file, int rows, bool word) {
    core::driveMap().map('B', folder);
    ui::HeadlessSession session;
    core::Queue data({{"Legajo", FieldType::Long}, {"Apellido", FieldType::String, 30}, {"Nombre", FieldType::String, 30},
                      {"Ingreso", FieldType::Long}, {"Lugar", FieldType::Long}, {"Sector", FieldType::String, 20},
                      {"Horas", FieldType::Long}, {"Categoria", FieldType::Long}, {"Documento", FieldType::String, 12},
                      {"Sueldo", FieldType::Long}});
    core::Queue descriptors({{"QHL2:ID", FieldType::Short}, {"QHL2:NOMBRE", FieldType::String, 100},
                             {"QHL2:LONGITUD", FieldType::Short}, {"QHL2:PICT", FieldType::String, 50},
                             {"QHL2:TOT", FieldType::Byte}});
    const char* pictures[BENCH_COLUMNS] = {"@n06", "@s30", "@s30", "@d6", "@n_4", "@s20", "@n_6", "@n_3", "@s12", "@n_8"};
    for (int c = 0; c < BENCH_COLUMNS; ++c) addDescriptor(descriptors, c + 1, bench_headings[c], pictures[c], c == 6 ? 1 : 0);
    char buf[64];
    for (int i = 1; i <= rows; ++i) {
        data.clearBuffer();
        for (int c = 0; c < BENCH_COLUMNS; ++c) {
            if (bench_kinds[c] == 'n') data.set(c + 1, std::int64_t{bench_number(i, c)});
            else if (bench_kinds[c] == 'd') data.set(c + 1, std::int64_t{bench_day(i)});
            else {
                bench_text(i, c, buf, sizeof buf);
                data.set(c + 1, std::string(buf));
            }
        }
        data.add();
    }
    listexport::ExportContext context;
    context.data = &data;
    context.descriptors = &descriptors;
    context.campos = "1,2,3,4,5,6,7,8,9,10,";
    listexport::buildColumns(context);
    context.options.titulo = "Personal por lugar";
    context.options.pathOutput = "b:\\";
    context.options.fileName = file;
    context.options.createExcel = 1;
    context.options.autoformato = 16;
    const auto start = bench::Clock::now();
    const double cpuStart = processCpuSeconds();
    ui::start([&] {
        if (word) listexport::Queue_Word(context);
        else listexport::Queue_Excel(context);
    });
    if (!ui::waitAllEnded(std::chrono::minutes(30))) return {};
    const Timing t{bench::seconds(bench::Clock::now() - start), processCpuSeconds() - cpuStart};
    return fs::exists(folder / file) ? t : Timing{};
}

// Runs both sides `runs` times, taking turns, and keeps the median of each figure.
std::pair<Result, Result> medians(int runs, const std::function<Result()>& ours, const std::function<Result()>& theirs) {
    std::vector<double> s[2], cpu[2], peak[2];
    for (int i = 0; i < runs; ++i) {
        for (int side = 0; side < 2; ++side) {
            const Result r = side == 0 ? ours() : theirs();
            s[side].push_back(r.seconds);
            cpu[side].push_back(r.cpuSeconds);
            peak[side].push_back(static_cast<double>(r.peakKb));
        }
    }
    auto median = [&](int side) {
        return Result{bench::median(s[side]), bench::median(cpu[side]), static_cast<long>(bench::median(peak[side]))};
    };
    return {median(0), median(1)};
}

void compare(const char* what, const Result& ours, const Result& theirs, double limit) {
    const double ratio = ours.seconds / theirs.seconds;
    const double cpuRatio = ours.cpuSeconds / theirs.cpuSeconds;
    std::printf("%-28s program %7.3f s  %7ld KB peak | bare %7.3f s  %7ld KB peak | ratio %.2f (target at most %.1f)%s\n", what,
                ours.seconds, ours.peakKb, theirs.seconds, theirs.peakKb, ratio, limit, ratio <= limit ? "" : "  missed");
    std::printf("%-28s processor time: program %7.3f s | bare %7.3f s | ratio %.2f\n", "", ours.cpuSeconds,
                theirs.cpuSeconds, cpuRatio);
}

}  // namespace

int main(int argc, char** argv) {
    int rows = 100000;
    int smallRows = 10000;
    int runs = 5;
    int word = 1;
    const fs::path folder = bench::readCommandLine(argc, argv, "bench_office",
                                                   {{"--rows", &rows}, {"--word-small", &smallRows}, {"--runs", &runs}, {"--word", &word}});
    runs = std::max(runs, 1);
    fs::create_directories(folder);
    const fs::path here = fs::canonical("/proc/self/exe").parent_path();
    const fs::path bareXlsx = here / "bench_office_bare_xlsx";
    const fs::path bareRtf = here / "bench_office_bare_rtf";
    std::printf("bench_office: %d rows x %d columns in %s, median of %d run%s\n", rows, BENCH_COLUMNS, folder.c_str(), runs,
                runs == 1 ? "" : "s");

    const auto [excel, excelBare] =
        medians(runs, [&] { return inChild([&] { return program(folder, "lista.xls", rows, false); }); },
                [&] { return inChild([&] { return bare(bareXlsx, folder / "bare.xlsx", rows); }); });
    compare("Queue_Excel", excel, excelBare, 1.5);
    if (word == 0) return 0;

    for (int n : {rows, smallRows}) {
        const std::string doc = "lista" + std::to_string(n) + ".doc";
        const fs::path rtf = folder / ("bare" + std::to_string(n) + ".rtf");
        const auto [ours, theirs] = medians(runs, [&] { return inChild([&] { return program(folder, doc, n, true); }); },
                                            [&] { return inChild([&] { return bare(bareRtf, rtf, n); }); });
        compare(("Queue_Word " + std::to_string(n) + " rows").c_str(), ours, theirs, 3.0);
    }
    return 0;
}
