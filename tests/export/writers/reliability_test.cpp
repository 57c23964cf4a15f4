// The export survives what the machine does to it: a kill in the middle of writing and a full
// disk keep the old file whole; two exports on two threads each write their own file.
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "export/window/export001.h"
#include "export/writers/writers.h"
#include "platform/core/atomic_file.h"
#include "tests/export/export_support.h"

namespace exporttest {
namespace {

using namespace listexport;

constexpr const char* kOldFile = "ayer;todo;bien\r\n";

core::Queue bigList(std::size_t rows) {
    core::Queue q = staffQueue();
    for (std::size_t i = 0; i < rows; ++i)
        addStaff(q, {static_cast<std::int64_t>(i), "NOMBRE " + std::to_string(i), static_cast<std::int64_t>(i % 999),
                     "nota larga de la fila numero " + std::to_string(i)});
    return q;
}

// In a child: exports `rows` rows to c:\lista.txt on a program thread, then exits with
// `exitCode(messages)`.
template <typename Check>
pid_t exportInChild(const fs::path& folder, std::size_t rows, std::function<void()> prepare, Check check) {
    const pid_t child = ::fork();
    if (child != 0) return child;
    prepare();
    core::driveMap().map('C', folder);
    std::vector<std::string> shown;
    core::appErrors().setDisplayHook([&shown](const core::ShownMessage& m) {
        shown.push_back(m.text);
        return m.level;
    });
    core::Queue data = bigList(rows);
    core::Queue descriptors = staffDescriptors();
    ExportContext context;
    context.data = &data;
    context.descriptors = &descriptors;
    context.campos = "1,2,3,4,";
    buildColumns(context);
    context.options.pathOutput = "c:\\";
    context.options.fileName = "lista";
    ui::start([&] { Queue_Csv(context); });
    ui::waitAllEnded(std::chrono::minutes(5));
    ::_exit(check(shown) ? 0 : 1);
}

TEST(ExportReliability, AKillInTheMiddleOfWritingKeepsTheOldFile) {
    testsupport::TempFolder folder("export-kill");
    std::ofstream(folder.path() / "lista.txt", std::ios::binary) << kOldFile;
    // The child kills itself (SIGKILL) at the write that takes its temporary file past a
    // megabyte: the file size limit raises SIGXFSZ there, whatever the machine's load, where a
    // watcher polling from outside could miss a fast export.
    const pid_t child = exportInChild(
        folder.path(), 600000,
        [] {
            ::signal(SIGXFSZ, [](int) { ::kill(::getpid(), SIGKILL); });
            rlimit limit{1 << 20, 1 << 20};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        },
        [](const auto&) { return true; });
    ASSERT_GT(child, 0);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the export ended before it was killed";
    EXPECT_EQ(WTERMSIG(status), SIGKILL);
    EXPECT_EQ(readFile(folder.path() / "lista.txt"), kOldFile);
    // The kill came past the first megabyte of the new file (the size limit raised it), and
    // the killed writer left nothing beside the old file.
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder.path())) names.push_back(e.path().filename().string());
    // (A scratch probe: it removes no leftovers.)
    const bool unnamed = core::AtomicFile(folder.path() / "probe", core::Durability::Scratch).temporary().empty();
    if (unnamed) {
        EXPECT_EQ(names, std::vector<std::string>{"lista.txt"});
    }
    // Where the folder's file system has no unnamed files, the next export removes what the
    // killed one left.
    const pid_t again = exportInChild(folder.path(), 10, [] {}, [](const auto&) { return true; });
    ASSERT_GT(again, 0);
    ::waitpid(again, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    names.clear();
    for (const auto& e : fs::directory_iterator(folder.path())) names.push_back(e.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"lista.txt"});
    EXPECT_EQ(lines(readFile(folder.path() / "lista.txt")).size(), 10u);
}

TEST(ExportReliability, AFullDiskKeepsTheOldFileAndSaysSo) {
    testsupport::TempFolder folder("export-full");
    std::ofstream(folder.path() / "lista.txt", std::ios::binary) << kOldFile;
    const pid_t child = exportInChild(
        folder.path(), 100000,
        [] {
            ::signal(SIGXFSZ, SIG_IGN);
            rlimit limit{1 << 20, 1 << 20};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        },
        [](const std::vector<std::string>& shown) {
            return shown.size() == 1 && shown[0].find("lista.txt") != std::string::npos &&
                   shown[0].find("File too large") != std::string::npos;
        });
    ASSERT_GT(child, 0);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the message names the file and the cause";
    EXPECT_EQ(readFile(folder.path() / "lista.txt"), kOldFile);
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(folder.path())) ++files;
    EXPECT_EQ(files, 1u) << "no temporary file is left";
}

class TwoThreads : public ExportTest {};

TEST_F(TwoThreads, TwoExportsAtOnceWriteTheirOwnFiles) {
    core::Queue dataA = staffQueue();
    core::Queue dataB = staffQueue();
    for (int i = 0; i < 200; ++i) {
        addStaff(dataA, {i, "A" + std::to_string(i), i * 2, "a"});
        addStaff(dataB, {1000 + i, "B" + std::to_string(i), i * 3, "b"});
    }
    auto exportLoop = [this](core::Queue& data, const std::string& campos, const std::string& separator,
                             const std::string& lenguaje, const std::string& file) {
        return [=, this, &data] {
            core::Queue descriptors = staffDescriptors();
            for (int round = 0; round < 20; ++round) {
                core::Queue p = makeParameterQueue();
                writeParameters({.campos = campos, .separator = separator, .lenguaje = lenguaje, .pathOutput = "c:\\",
                                 .preview = 0, .fileName = file + std::to_string(round), .ignored7 = 1,
                                 .salidaFiles = "ASCII|", .salidaDirecta = "Csv"},
                                p);
                ExportRequest r{"Lista", &descriptors, &data, &p, 0, nullptr};
                Export001(r);
            }
        };
    };
    ui::start(exportLoop(dataA, "1,2,", "|", "English", "a"));
    ui::start(exportLoop(dataB, "1,2,3,4,", ",", "German", "b"));
    op.waitAllEnded();
    for (int round = 0; round < 20; ++round) {
        const auto a = lines(readFile(folder.path() / ("a" + std::to_string(round) + ".txt")));
        const auto b = lines(readFile(folder.path() / ("b" + std::to_string(round) + ".txt")));
        ASSERT_EQ(a.size(), 200u);
        ASSERT_EQ(b.size(), 200u);
        EXPECT_EQ(a[7], "00007|A7");
        EXPECT_EQ(b[7], "01007,B7,21,b");
    }
    EXPECT_TRUE(shownMessages().empty());
}

}  // namespace
}  // namespace exporttest
