// Printing through a real CUPS scheduler. CTest starts a private scheduler before these tests
// (cups_fixture.sh) with two queues whose device is a file, names its state file in
// TARVO_CUPS_STATE, and runs them one at a time (they count the scheduler's jobs).
#include <cups/cups.h>

#include <chrono>
#include <map>
#include <thread>

#include "report_support.h"
#include "tests/support/cups_scheduler.h"

namespace {

using namespace reporttest;

// Each test skips unless ctest's fixture started the scheduler, then connects. TearDown waits for
// the queues to drain so the next test counts jobs on a quiet scheduler.
class CupsPrint : public ::testing::Test {
protected:
    void SetUp() override {
        if (!testsupport::CupsScheduler::started()) GTEST_SKIP() << "run through ctest, whose fixture starts the scheduler";
        ASSERT_TRUE(cups.connect());
    }
    void TearDown() override {
        // A skipped test never connected, so there is nothing to wait for.
        if (cups.connected()) cups.waitQueuesEmpty();
    }

    // Jobs of a queue, or of every queue when it is empty; finished ones too.
    int jobCount(const std::string& queue = {}) {
        cups_job_t* jobs = nullptr;
        // CUPS_WHICHJOBS_ALL includes completed jobs, so a job that finished before this call
        // still counts. The 0 asks for every user's jobs, not only this process's.
        const int n = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, queue.empty() ? nullptr : queue.c_str(), 0,
                                   CUPS_WHICHJOBS_ALL);
        cupsFreeJobs(n, jobs);
        return n;
    }

    // Filled from the job's IPP attributes. Any attribute the response lacks keeps its zero or
    // empty value.
    struct Job {
        int state = 0;
        int copies = 0;
        std::string name;
        std::string format;
    };

    // Waits until the scheduler has finished with the job (at most a minute).
    Job waitForJob(int id) {
        Job job;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < deadline) {
            // A new request is built on each pass because cupsDoRequest frees the request it is
            // given.
            ipp_t* request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
            const std::string uri = "ipp://localhost/jobs/" + std::to_string(id);
            ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri.c_str());
            ipp_t* response = cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");
            if (response) {
                if (ipp_attribute_t* a = ippFindAttribute(response, "job-state", IPP_TAG_ENUM)) job.state = ippGetInteger(a, 0);
                if (ipp_attribute_t* a = ippFindAttribute(response, "copies", IPP_TAG_INTEGER)) job.copies = ippGetInteger(a, 0);
                if (ipp_attribute_t* a = ippFindAttribute(response, "job-name", IPP_TAG_NAME)) job.name = ippGetString(a, 0, nullptr);
                if (ipp_attribute_t* a = ippFindAttribute(response, "document-format-supplied", IPP_TAG_MIMETYPE))
                    job.format = ippGetString(a, 0, nullptr);
                ippDelete(response);
            }
            // IPP's job states canceled, aborted and completed are the last three values, so this
            // catches every finished job. Pending or processing jobs poll again after 50 ms.
            if (job.state >= IPP_JSTATE_CANCELED) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        // Past the deadline, the last state seen is returned, and the caller's state assertion
        // then fails.
        return job;
    }

    // Two full pages plus three rows gives three pages, with the third holding three rows.
    report::Document threePages() {
        SampleReport sample;
        sample.printRows(1, 2 * sample.rowsPerPage() + 3);
        return sample.report.close();
    }

    // Connected in SetUp. state() gives the queue names and output paths that the fixture wrote to
    // its state file.
    testsupport::CupsScheduler cups;
};

// The printed document arrives at the default destination's device as the same three pages.
TEST_F(CupsPrint, PrintsOneJobToTheDefaultDestination) {
    // The queue's device is a file, so the printed PDF can be read back from this path.
    const std::string queue = cups.state("CUPS_DEFAULT_QUEUE");
    const fs::path printed = cups.state("CUPS_DEFAULT_OUTPUT");
    const int before = jobCount(queue);
    report::PrintRequest request;
    request.title = "Daily Listing";
    const report::PrintResult result = report::printDocument(threePages(), request);
    ASSERT_TRUE(result.ok()) << result.text;
    EXPECT_GT(result.jobId, 0);
    EXPECT_EQ(result.destination, queue);
    // Finished jobs count too, so the rise by one holds even if the job already completed.
    EXPECT_EQ(jobCount(queue), before + 1);

    const Job job = waitForJob(result.jobId);
    ASSERT_EQ(job.state, IPP_JSTATE_COMPLETED) << "job " << result.jobId << " did not complete";
    EXPECT_EQ(job.name, "Daily Listing");
    // The document reaches the scheduler as PDF and is written to the device file unchanged in
    // page count.
    EXPECT_EQ(job.format, "application/pdf");
    ASSERT_TRUE(fs::exists(printed));
    EXPECT_EQ(pdfInfoField(printed, "Pages"), "3");
    const std::vector<std::string> page1 = pdfLines(printed, 1);
    ASSERT_FALSE(page1.empty());
    EXPECT_EQ(page1.front(), "Sample Company - Daily Listing");
    EXPECT_NE(findLine(page1, "1 Employee 1 Mu\xC3\xB1oz"), -1);
    EXPECT_EQ(page1.back(), "P\xC3\xA1gina 01");
    EXPECT_EQ(pdfLines(printed, 3).back(), "P\xC3\xA1gina 03");
}

TEST_F(CupsPrint, PrintsCopiesToANamedDestination) {
    const std::string queue = cups.state("CUPS_SECOND_QUEUE");
    const fs::path printed = cups.state("CUPS_SECOND_OUTPUT");
    const int before = jobCount(queue);
    report::PrintRequest request;
    request.destination = queue;
    request.copies = 2;
    // The Latin-1 ñ in the document's title must arrive in the job name as UTF-8, \xC3\xB1.
    request.info.title = "Listing \xF1";  // the job takes the document's title when it has none
    const report::PrintResult result = report::printDocument(threePages(), request);
    ASSERT_TRUE(result.ok()) << result.text;
    EXPECT_EQ(result.destination, queue);
    EXPECT_EQ(jobCount(queue), before + 1);

    const Job job = waitForJob(result.jobId);
    ASSERT_EQ(job.state, IPP_JSTATE_COMPLETED);
    EXPECT_EQ(job.copies, 2);
    EXPECT_EQ(job.name, "Listing \xC3\xB1");
    EXPECT_EQ(pdfInfoField(printed, "Pages"), "3");
    const int perPage = SampleReport().rowsPerPage();
    // Page 2 opens with the row just after the last row that fits on page 1.
    EXPECT_NE(findLine(pdfLines(printed, 2), "Employee " + std::to_string(perPage + 1) + " "), -1);
    // The scheduler's page log counts the pages the printer was asked for: three, twice.
    const std::string log = readFile(cups.state("CUPS_PAGE_LOG"));
    // Page log entries start with the queue, the user and the job id. The total is pages times
    // copies: 3 × 2 = 6.
    const std::string entry = queue + " root " + std::to_string(result.jobId) + " ";
    const auto at = log.find(entry);
    ASSERT_NE(at, std::string::npos) << log;
    // If the entry has no closing newline, find returns npos and substr takes the rest of the log.
    const std::string line = log.substr(at, log.find('\n', at) - at);
    EXPECT_NE(line.find(" total 6 "), std::string::npos) << line;
}

TEST_F(CupsPrint, RefusalsAreReportedAndQueueNothing) {
    struct Case {
        const char* what;
        std::string destination;
        bool pages;
        int copies;
        int code;
    };
    // Unknown destinations and instances map to kFileNotFound. An empty document or zero copies
    // map to kNotSupported.
    const Case cases[] = {
        {"unknown destination", "no-such-printer", true, 1, core::errc::kFileNotFound},
        {"unknown instance", cups.state("CUPS_DEFAULT_QUEUE") + "/no-such-instance", true, 1, core::errc::kFileNotFound},
        {"no pages", cups.state("CUPS_DEFAULT_QUEUE"), false, 1, core::errc::kNotSupported},
        {"no copies", cups.state("CUPS_DEFAULT_QUEUE"), true, 0, core::errc::kNotSupported},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Counted across every queue, so a job that reached any destination would show.
        const int before = jobCount();
        ShownMessages messages;
        report::PrintRequest request;
        request.destination = c.destination;
        request.copies = c.copies;
        const report::PrintResult result = report::printDocument(c.pages ? threePages() : report::Document{}, request);
        EXPECT_EQ(result.code, c.code) << result.text;
        EXPECT_EQ(result.jobId, 0);
        // The destination is named in the message even when the refusal is about pages or copies.
        EXPECT_NE(result.text.find(c.destination), std::string::npos) << result.text;
        EXPECT_EQ(core::errorCode(), c.code);
        ASSERT_EQ(messages.shown.size(), 1u);
        EXPECT_EQ(messages.shown[0].title, "Print Error");
        EXPECT_NE(messages.shown[0].text.find(c.destination), std::string::npos) << messages.shown[0].text;
        EXPECT_EQ(jobCount(), before);
    }
}

}  // namespace
