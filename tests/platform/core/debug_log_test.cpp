/*
 * Checks that debugOutput writes each text as exactly one whole line to the target set by
 * setDebugLogFile. This holds under long lines written by many threads, through a FIFO, and from
 * forked processes appending to one file. lineOf builds lines that identify their writer and
 * number, and expectWholeLines rebuilds each one to detect splicing and counts them per writer.
 * Other tests check that line breaks inside a text are escaped, that a failed open keeps the old
 * target, and that reopening appends.
 */
#include "platform/core/debug_log.h"

#include <gtest/gtest.h>

#include "tests/support/temp_folder.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace core {
namespace {

namespace fs = std::filesystem;

using testsupport::TempFolder;

// Each test sends the output back to standard error when it ends.
class DebugLogTest : public ::testing::Test {
protected:
    // This runs even after a failed ASSERT, so no test leaves its temporary file as the target for
    // the next.
    void TearDown() override { setDebugLogFile({}); }
};

std::vector<std::string> readLines(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::vector<std::string> lines;
    // getline strips only the '\n'. Binary mode keeps any '\r' visible in the compared text.
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// A line that names its writer and its number and repeats one letter, long enough that a
// split or interleaved write would show.
std::string lineOf(int writer, int number, std::size_t length) {
    // The "writer:number:" head lets the checker rebuild the exact expected line. The fill letter
    // cycles by writer mod 26.
    std::string head = std::to_string(writer) + ":" + std::to_string(number) + ":";
    return head + std::string(length, static_cast<char>('a' + writer % 26));
}

// Checks that every line is one whole line of lineOf and that each writer's lines all came.
void expectWholeLines(const std::vector<std::string>& lines, int writers, int perWriter,
                      std::size_t length) {
    // A spliced line fails the equality below. A lost line leaves its writer's count short of
    // perWriter.
    std::map<int, int> counts;
    for (const std::string& line : lines) {
        const auto first = line.find(':');
        const auto second = line.find(':', first + 1);
        // A fragment without two colons fails here, before stoi could throw on it.
        ASSERT_NE(second, std::string::npos) << line.substr(0, 80);
        const int writer = std::stoi(line.substr(0, first));
        const int number = std::stoi(line.substr(first + 1, second - first - 1));
        ASSERT_EQ(line, lineOf(writer, number, length)) << "writer " << writer;
        ++counts[writer];
    }
    ASSERT_EQ(counts.size(), static_cast<std::size_t>(writers));
    for (const auto& [writer, count] : counts) EXPECT_EQ(count, perWriter) << writer;
}

TEST_F(DebugLogTest, LinesFromManyThreadsNeverInterleave) {
    TempFolder tmp;
    const fs::path log = tmp.path() / "debug.log";
    ASSERT_TRUE(setDebugLogFile(log));
    constexpr int kThreads = 12;
    constexpr int kLines = 200;
    constexpr std::size_t kLength = 20000;  // far beyond what a pipe or buffer writes at once
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < kLines; ++i) debugOutput(lineOf(t, i, kLength));
        });
    }
    for (auto& th : threads) th.join();
    // The writers are joined first, so every line has been handed to debugOutput before the target
    // changes.
    ASSERT_TRUE(setDebugLogFile({}));
    expectWholeLines(readLines(log), kThreads, kLines, kLength);
}

TEST_F(DebugLogTest, LinesStayWholeThroughAPipe) {
    // A pipe takes long writes in pieces and mixes the pieces of concurrent writers; standard
    // error is often a pipe.
    TempFolder tmp;
    const fs::path fifo = tmp.path() / "pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Opening a FIFO for reading without O_NONBLOCK waits for a writer, and the log's open for
    // writing would wait for a reader. Opening the reader non-blocking first breaks that deadlock.
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    ASSERT_TRUE(setDebugLogFile(fifo));
    ::fcntl(reader, F_SETFL, 0);  // blocking reads from here on
    std::string received;
    // The pipe buffer is bounded, so draining has to run concurrently or the writers would block.
    // read returns 0 once the write end closes.
    std::thread drain([&] {
        char buffer[65536];
        for (;;) {
            const ssize_t n = ::read(reader, buffer, sizeof buffer);
            if (n <= 0) break;
            received.append(buffer, static_cast<std::size_t>(n));
        }
    });
    constexpr int kThreads = 8;
    constexpr int kLines = 100;
    constexpr std::size_t kLength = 20000;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < kLines; ++i) debugOutput(lineOf(t, i, kLength));
        });
    }
    for (auto& th : threads) th.join();
    ASSERT_TRUE(setDebugLogFile({}));  // closes the writing end: the reader sees the end
    drain.join();
    ::close(reader);
    std::vector<std::string> lines;
    // Text after the last '\n' would be a torn line and fails the ASSERT.
    for (std::size_t pos = 0; pos < received.size();) {
        const auto eol = received.find('\n', pos);
        ASSERT_NE(eol, std::string::npos);
        lines.push_back(received.substr(pos, eol - pos));
        pos = eol + 1;
    }
    expectWholeLines(lines, kThreads, kLines, kLength);
}

TEST_F(DebugLogTest, LinesFromSeveralProcessesSharingTheFileNeverInterleave) {
    TempFolder tmp;
    const fs::path log = tmp.path() / "shared.log";
    constexpr int kProcesses = 4;
    constexpr int kLines = 200;
    constexpr std::size_t kLength = 8000;
    std::vector<pid_t> children;
    for (int p = 0; p < kProcesses; ++p) {
        // Each child opens the same file on its own. Whole lines therefore require every line to
        // be written as one append.
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // _exit skips the parent's exit handlers and test teardown in the child. A failed open
            // shows up as exit status 1.
            if (!setDebugLogFile(log)) ::_exit(1);
            for (int i = 0; i < kLines; ++i) debugOutput(lineOf(p, i, kLength));
            ::_exit(0);
        }
        children.push_back(pid);
    }
    for (pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    expectWholeLines(readLines(log), kProcesses, kLines, kLength);
}

TEST_F(DebugLogTest, ALineBreakInsideTheTextStaysInItsLine) {
    TempFolder tmp;
    const fs::path log = tmp.path() / "breaks.log";
    ASSERT_TRUE(setDebugLogFile(log));
    // Embedded '\n' and '\r' come out as backslash escapes, so one call never forges a second
    // line. An empty text still yields an empty line.
    debugOutput("first\nforged line\r\n");
    debugOutput("");
    debugOutput("third");
    ASSERT_TRUE(setDebugLogFile({}));
    EXPECT_EQ(readLines(log),
              (std::vector<std::string>{"first\\nforged line\\r\\n", "", "third"}));
}

TEST_F(DebugLogTest, AFileThatCannotBeOpenedLeavesTheOutputWhereItWas) {
    TempFolder tmp;
    const fs::path log = tmp.path() / "a.log";
    ASSERT_TRUE(setDebugLogFile(log));
    debugOutput("one");
    // The failed call returns false, and "two" still lands in a.log.
    EXPECT_FALSE(setDebugLogFile(tmp.path() / "no-such-folder" / "b.log"));
    debugOutput("two");
    // Appending: a second opening keeps what is there.
    ASSERT_TRUE(setDebugLogFile(log));
    debugOutput("three");
    ASSERT_TRUE(setDebugLogFile({}));
    EXPECT_EQ(readLines(log), (std::vector<std::string>{"one", "two", "three"}));
}

}  // namespace
}  // namespace core
