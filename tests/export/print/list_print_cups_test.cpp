// A printed list arriving at a real CUPS scheduler. CTest starts the private scheduler of the
// report engine's tests before these cases (tests/platform/report/cups_fixture.sh), names its
// state file in TARVO_CUPS_STATE and runs them one at a time.
#include <cups/cups.h>

#include <chrono>
#include <sstream>
#include <thread>

#include "export/print/imprimir_queue.h"
#include "export/frame/frame.h"
#include "tests/export/export_support.h"
#include "tests/support/cups_scheduler.h"

namespace exporttest {
namespace {

using namespace listexport;

constexpr const char* kListTitle = "PERSONAL POR LUGAR";

class ListPrintCups : public ExportTest {
protected:
    void SetUp() override {
        ExportTest::SetUp();
        if (!testsupport::CupsScheduler::started()) GTEST_SKIP() << "run through ctest, whose fixture starts the scheduler";
        ASSERT_TRUE(cups.connect());
        printed = cups.defaultOutput();
        fs::remove(printed);
    }
    // The program threads end first: they may still be handing jobs over.
    void TearDown() override {
        ExportTest::TearDown();
        if (cups.connected()) cups.waitQueuesEmpty();
    }

    // Prints `rows` staff rows, letting `answer` act on the previewer.
    ListPrintResult printRows(int rows, const std::function<void(ui::WindowId)>& answer) {
        for (int i = 1; i <= rows; ++i) addStaff(data, {1000 + i, "EMPLEADO " + std::to_string(i), i % 7, "nota"});
        ctx = contextFor(data, descriptors, "1,2,3,4,");
        ctx.title = kListTitle;
        ctx.options.titulo = kListTitle;
        ctx.options.lenguaje = "English";
        ctx.chosen[2].icon = 2;
        ListPrintResult result;
        ui::start([&] { result = printList(ctx); });
        answer(op.waitForWindow(kListTitle));
        op.waitAllEnded();
        return result;
    }

    // The file the queue's device wrote, once the scheduler has finished the job.
    bool waitForOutput(const std::string& pages) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < deadline) {
            if (fs::exists(printed) && info("Pages") == pages) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    }

    std::string info(const std::string& field) {
        std::istringstream in(run("pdfinfo '" + printed.string() + "' 2>/dev/null"));
        for (std::string line; std::getline(in, line);)
            if (line.rfind(field + ":", 0) == 0) return std::string(trimBlanks(line.substr(field.size() + 1)));
        return {};
    }

    std::string text() { return run("pdftotext -layout '" + printed.string() + "' -"); }

    testsupport::CupsScheduler cups;
    fs::path printed;
    core::Queue data = staffQueue();
    core::Queue descriptors = staffDescriptors();
    ExportContext ctx;
};

TEST_F(ListPrintCups, TheListArrivesAsAPdfWithItsHeadingRowsInOrderAndTotals) {
    const ListPrintResult r = printRows(3, [this](ui::WindowId w) { op.press(w, "?PRINTALLBUTTON"); });
    ASSERT_TRUE(r.printed.ok()) << r.printed.text;
    ASSERT_TRUE(waitForOutput("1")) << "no printed list at " << printed;
    const std::string t = text();
    const auto heading = t.find("Nro tar 1");
    const auto first = t.find("EMPLEADO 1 "), second = t.find("EMPLEADO 2 "), third = t.find("EMPLEADO 3 ");
    ASSERT_NE(heading, std::string::npos) << t;
    EXPECT_TRUE(heading < first && first < second && second < third) << t;
    EXPECT_NE(t.find("Totaling"), std::string::npos) << t;
    EXPECT_NE(t.find("Number of Rows"), std::string::npos) << t;
    EXPECT_NE(t.find("Lugar......"), std::string::npos) << t;
}

TEST_F(ListPrintCups, PrintOneSendsPageThreeAlone) {
    int pages = 0;
    const ListPrintResult r = printRows(330, [&](ui::WindowId w) {
        pages = std::atoi(std::string(trimBlanks(op.text(w, "?OFSTRING")).substr(3)).c_str());
        op.type(w, "?OVP:CURRENTPAGE", "3");
        op.press(w, "?PRINTONEBUTTON");
    });
    ASSERT_GE(pages, 5);
    EXPECT_EQ(r.pages, pages);
    EXPECT_EQ(r.pagesSent, 1);
    ASSERT_TRUE(waitForOutput("1")) << "no printed page at " << printed;
    const std::string t = text();
    EXPECT_EQ(t.find("EMPLEADO 1 "), std::string::npos);
    EXPECT_NE(t.find("Page:"), std::string::npos);
    std::istringstream in(t);
    int lowest = 1 << 30, highest = 0;
    for (std::string line; std::getline(in, line);)
        if (const auto at = line.find("EMPLEADO "); at != std::string::npos) {
            const int n = std::atoi(line.c_str() + at + 9);
            lowest = std::min(lowest, n);
            highest = std::max(highest, n);
        }
    // Page 3 holds the third run of rows: as many rows came before it as two such pages hold.
    const int perPage = highest - lowest + 1;
    EXPECT_GT(perPage, 20);
    EXPECT_EQ(lowest - 1, 2 * perPage) << lowest << ".." << highest;
}

}  // namespace
}  // namespace exporttest
