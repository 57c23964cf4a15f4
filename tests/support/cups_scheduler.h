// The private CUPS scheduler that CTest starts before the printing tests and stops after them
// (tests/platform/report/cups_fixture.sh). Its state file, named in TARVO_CUPS_STATE, holds
// lines KEY=value: the scheduler's address (CUPS_SERVER), its default queue
// (CUPS_DEFAULT_QUEUE) and the file that queue's device writes each job to
// (CUPS_DEFAULT_OUTPUT), among others.
//
//     void SetUp() override {
//         if (!testsupport::CupsScheduler::started()) GTEST_SKIP() << "run through ctest, whose fixture starts the scheduler";
//         ASSERT_TRUE(cups.connect());
//     }
//     ...
//     const int done = cups.finishedJobs();
//     ... print ...
//     ASSERT_TRUE(cups.waitFinished(done + 1));
//     read back cups.defaultOutput()
//     ...
//     void TearDown() override {
//         ... end the program threads that print ...
//         if (cups.connected()) cups.waitQueuesEmpty();
//     }
#pragma once

#include <cups/cups.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>

namespace testsupport {

class CupsScheduler {
public:
    // Whether the test runs with the fixture's scheduler (through ctest).
    static bool started() { return std::getenv("TARVO_CUPS_STATE") != nullptr; }

    // Reads the state file and makes the scheduler the server of this process and of the
    // programs it starts. False, with the test failed, when the file names no server.
    bool connect() {
        const char* stateFile = std::getenv("TARVO_CUPS_STATE");
        if (!stateFile) {
            ADD_FAILURE() << "TARVO_CUPS_STATE names no scheduler state";
            return false;
        }
        std::ifstream in(stateFile);
        std::string line;
        while (std::getline(in, line))
            if (const auto eq = line.find('='); eq != std::string::npos) state_[line.substr(0, eq)] = line.substr(eq + 1);
        if (!state_.count("CUPS_SERVER")) {
            ADD_FAILURE() << "no scheduler state in " << stateFile;
            return false;
        }
        // The program uses the default server; here that is the private one.
        ::setenv("CUPS_SERVER", state_["CUPS_SERVER"].c_str(), 1);
        cupsSetServer(state_["CUPS_SERVER"].c_str());
        connected_ = true;
        return true;
    }
    bool connected() const { return connected_; }

    // A value of the state file; empty when it has none.
    std::string state(const std::string& key) const {
        const auto found = state_.find(key);
        return found == state_.end() ? std::string() : found->second;
    }

    std::string defaultQueue() const { return state("CUPS_DEFAULT_QUEUE"); }
    // Where the default queue's device writes the job it printed last.
    std::filesystem::path defaultOutput() const { return state("CUPS_DEFAULT_OUTPUT"); }

    // Jobs of the default queue: all of them, or those that have finished (completed, or
    // stopped otherwise).
    int allJobs() const { return jobs(CUPS_WHICHJOBS_ALL); }
    int finishedJobs() const { return jobs(CUPS_WHICHJOBS_COMPLETED); }

    // Waits until `count` jobs of the default queue have finished (at most a minute).
    bool waitFinished(int count) const {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < deadline) {
            if (finishedJobs() >= count) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

    // Jobs of any queue that have not finished yet: pending, held or being printed.
    int unfinishedJobs() const {
        cups_job_t* list = nullptr;
        const int n = cupsGetJobs2(CUPS_HTTP_DEFAULT, &list, nullptr, 0, CUPS_WHICHJOBS_ACTIVE);
        cupsFreeJobs(n, list);
        return n;
    }

    // Waits until no queue holds an unfinished job (at most a minute). A test's TearDown calls
    // it: the jobs a test printed are done with before the next test counts the finished jobs
    // or reads what a queue's device wrote. False, with the test failed, when jobs remain.
    bool waitQueuesEmpty() const {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        int left = unfinishedJobs();
        while (left > 0 && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            left = unfinishedJobs();
        }
        EXPECT_EQ(left, 0) << "print jobs still unfinished a minute after the test";
        return left == 0;
    }

private:
    int jobs(int which) const {
        cups_job_t* list = nullptr;
        const std::string queue = defaultQueue();
        const int n = cupsGetJobs2(CUPS_HTTP_DEFAULT, &list, queue.c_str(), 0, which);
        cupsFreeJobs(n, list);
        return n;
    }

    std::map<std::string, std::string> state_;
    bool connected_ = false;
};

}  // namespace testsupport
