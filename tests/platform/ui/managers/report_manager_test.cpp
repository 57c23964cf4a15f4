// The report manager and the previewer: a report over a real table whose pages go to a PDF
// file, straight or through the previewer, read back with poppler.
#include "platform/ui/managers/report_manager.h"

#include <memory>
#include <string>

#include "platform/core/queue.h"
#include "platform/data/view.h"
#include "platform/ui/managers/report_previewer.h"
#include "platform/ui/runtime.h"
#include "tests/platform/report/report_support.h"
#include "tests/platform/ui/managers/managers_support.h"

namespace {

using namespace managerstest;
using core::Level;

// The report writes to this Windows-style path; SetUp makes dir/c/out and the tests find the
// written file at dir/c/out/items.pdf.
constexpr const char* kPdf = "c:\\out\\items.pdf";

// Set by the report on its UI thread and read only after waitAllEnded(); the defaults show a step
// that never ran.
struct Outcome {
    ui::ReportOutcome outcome = ui::ReportOutcome::None;
    int response = -1;
    int pages = 0;
};

// One band per item, in primary-key order, with a page header and a numbered footer.
class ItemsReport : public ui::ReportManager {
public:
    // view_ can be built from tables_.itemsFm because tables_ is declared, and so constructed,
    // before it; preview is the base class's flag choosing the previewer over straight writing.
    ItemsReport(Outcome& out, bool preview, std::string pdf)
        : ReportManager(progress_, view_, report_), out_(out), pdf_(std::move(pdf)), view_(tables_.itemsFm) {
        this->preview = preview;
    }

    Level init() override {
        view_.setOrder(itm::PK);
        report_.pageHeader().text({0, 0, 6000, 250}, "Items");
        report::Band& row = report_.detail("row", 400);
        data::Record& r = tables_.items.record();
        // Both cells capture the item record by reference, so each print of the band reads the
        // item the view fetched last, not the one current at init.
        row.string({0, 0, 1000, 250}, "@n04", [&r] { return core::Value{r.integer(itm::Id)}; });
        row.string({1200, 0, 3000, 250}, "@s20", [&r] { return core::Value{r.text(itm::Name)}; });
        report_.pageFooter().string({0, 0, 1000, 250}, "@n02", report_.pageNumberValue());
        report::DocumentInfo info;
        info.title = "Items";
        // Target and progress controls are set before the base init(), which runs last with the
        // bands and the order already in place.
        setPdfTarget(pdf_, info);
        ui::addProgressControls(progress_);
        return ReportManager::init();
    }

    // The base moves to the next record first, so the row band prints that record and not the
    // previous one.
    Level takeRecord() override {
        const Level level = ReportManager::takeRecord();
        report_.print("row");
        return level;
    }

    // Copied out here because the report object is gone once run() returns, before the test reads
    // them.
    Level kill() override {
        out_.outcome = outcome();
        out_.pages = document().pageCount();
        return ReportManager::kill();
    }

private:
    Outcome& out_;
    std::string pdf_;
    Tables tables_;
    ui::Window progress_{ui::WindowKind::Dialog, "Imprimiendo..."};
    data::View view_;
    report::Report report_;
};

class ReportManagerTest : public ManagersTest {
protected:
    void SetUp() override {
        ManagersTest::SetUp();
        fs::create_directories(dir / "c" / "out");
        pdf = dir / "c" / "out" / "items.pdf";
    }

    // file is copied into the lambda, which runs on another thread; out is held by reference, so
    // the test must wait for the run to end before reading it.
    void start(Outcome& out, bool preview, std::string file = kPdf) {
        ui::start([&out, preview, file] {
            ItemsReport r(out, preview, file);
            out.response = r.run();
        });
    }

    // Width and height of a PNG file, from its header.
    static std::pair<int, int> pngSize(const fs::path& file) {
        const std::string bytes = reporttest::readFile(file);
        if (bytes.size() < 24) return {0, 0};
        auto be = [&](std::size_t at) {
            return (static_cast<unsigned char>(bytes[at]) << 24) | (static_cast<unsigned char>(bytes[at + 1]) << 16) |
                   (static_cast<unsigned char>(bytes[at + 2]) << 8) | static_cast<unsigned char>(bytes[at + 3]);
        };
        return {be(16), be(20)};
    }

    fs::path pdf;
};

TEST_F(ReportManagerTest, WritesThePagesStraightToThePdfFile) {
    fill(60);
    Outcome out;
    start(out, false);
    op.waitAllEnded();
    EXPECT_EQ(out.response, ui::response::Completed);
    EXPECT_EQ(out.outcome, ui::ReportOutcome::Written);
    ASSERT_TRUE(fs::exists(pdf));
    const auto lines = reporttest::pdfLines(pdf);
    int at = 0;
    for (int id = 1; id <= 60; ++id) {
        // @n04 pads the id to four digits (7 gives 0007, 42 gives 0042), and item id is named
        // itemName(61 - id), so item 1 carries the last name.
        const std::string want = (id < 10 ? "000" : "00") + std::to_string(id) + " " + itemName(61 - id);
        // Each search starts at the previous hit, so a line printed out of order is not found.
        at = reporttest::findLine(lines, want, at);
        ASSERT_GE(at, 0) << "line of item " << id << " missing or out of order";
    }
    EXPECT_EQ(reporttest::pdfInfoField(pdf, "Pages"), std::to_string(out.pages));
    EXPECT_GT(out.pages, 1);
}

// The previewer opens maximised at zoom 100, pages and zooms; discarding sends nothing,
// printing sends the pages to the target; its position is kept in the settings file and the
// zoom is not.
TEST_F(ReportManagerTest, PreviewPagesZoomsAndDiscardsOrPrints) {
    fill(60);
    Outcome first;
    start(first, true);
    ui::WindowId w = op.waitForWindow("Vista Previa");
    const ui::WindowView opened = op.view(w);
    EXPECT_EQ(op.text(w, "?PREVIEW:ZOOM"), "100%");
    const std::string pageText = op.text(w, "?PREVIEW:PAGE");
    // rfind from position 0 only matches at the start, so this checks the label's prefix.
    EXPECT_EQ(pageText.rfind("P\xE1gina 1 de ", 0), 0u) << pageText;
    fs::path image = op.text(w, "?PREVIEW:IMAGE");
    ASSERT_TRUE(fs::exists(image)) << image;
    // 210 mm / 25.4 * 96 = 793.7 rounds to 794, and 297 mm gives 1122.5, rounding to 1123.
    EXPECT_EQ(pngSize(image), (std::pair<int, int>{794, 1123})) << "an A4 page at 96 dots to the inch";
    EXPECT_FALSE(op.control(w, "?PREVIEW:PREVIOUS").enabled);

    op.press(w, "?PREVIEW:ZOOMIN");
    EXPECT_EQ(op.text(w, "?PREVIEW:ZOOM"), "150%");
    // Zooming renders a new image, so the path is read again: 794 * 1.5 = 1191 and 1123 * 1.5 =
    // 1684.5, kept as 1684.
    image = op.text(w, "?PREVIEW:IMAGE");
    EXPECT_EQ(pngSize(image), (std::pair<int, int>{1191, 1684}));
    op.press(w, "?PREVIEW:NEXT");
    EXPECT_EQ(op.text(w, "?PREVIEW:PAGE").substr(0, 9), "P\xE1gina 2 ");
    op.press(w, "?PREVIEW:LAST");
    EXPECT_FALSE(op.control(w, "?PREVIEW:NEXT").enabled);

    // The operator moves the window, then discards the pages.
    ui::Input move;
    move.kind = ui::InputKind::Move;
    move.rect = {37, 21, 0, 0};
    ASSERT_TRUE(ui::input(w, move));
    // Waiting for idle lets the move be handled before EXIT closes the window, so the kept
    // position is the new one.
    op.waitIdle();
    op.press(w, "?PREVIEW:EXIT");
    op.waitAllEnded();
    EXPECT_EQ(first.outcome, ui::ReportOutcome::Discarded);
    EXPECT_EQ(first.response, ui::response::Completed) << "the run itself completed";
    EXPECT_FALSE(fs::exists(pdf));
    EXPECT_EQ(core::appIni().fetch("Preview", "X"), "37");
    EXPECT_EQ(core::appIni().fetch("Preview", "Y"), "21");

    Outcome second;
    start(second, true);
    w = op.waitForWindow("Vista Previa");
    const ui::WindowView again = op.view(w);
    EXPECT_EQ(again.rect.x, 37);
    EXPECT_EQ(again.rect.y, 21);
    // The second run opens at the kept position while its size and zoom match what the first run
    // opened with.
    EXPECT_EQ(again.rect.width, opened.rect.width) << "maximised every time";
    EXPECT_EQ(again.rect.height, opened.rect.height);
    EXPECT_EQ(op.text(w, "?PREVIEW:ZOOM"), "100%") << "zoom 100 every time";
    op.press(w, "?PREVIEW:PRINT");
    op.waitAllEnded();
    EXPECT_EQ(second.outcome, ui::ReportOutcome::Written);
    EXPECT_TRUE(fs::exists(pdf));
    // image still names the first run's 150% page; its folder must be gone once a previewer has
    // closed.
    EXPECT_FALSE(fs::exists(image.parent_path())) << "the page images go with the window";
}

TEST_F(ReportManagerTest, AFileThatCannotBeWrittenIsReportedAndNothingIsLeft) {
    fill(5);
    Outcome out;
    // c/missing is never made, so the file cannot be opened: the box names it, the run ends Failed
    // and no folder is left behind.
    start(out, false, "c:\\missing\\items.pdf");
    auto box = op.waitForDialog();
    EXPECT_NE(box->text.find("items.pdf"), std::string::npos) << box->text;
    op.answer(box, 1);
    op.waitAllEnded();
    EXPECT_EQ(out.outcome, ui::ReportOutcome::Failed);
    EXPECT_FALSE(fs::exists(dir / "c" / "missing"));
}

TEST_F(ReportManagerTest, NoRecordsSendsNothing) {
    // No fill(): with an empty table the base shows No Records, run() answers Cancelled and no
    // outcome is set.
    Outcome out;
    start(out, false);
    auto box = op.waitForDialog();
    EXPECT_EQ(box->caption, "No Records");
    op.answer(box, 1);
    op.waitAllEnded();
    EXPECT_EQ(out.outcome, ui::ReportOutcome::None);
    EXPECT_EQ(out.response, ui::response::Cancelled);
    EXPECT_FALSE(fs::exists(pdf));
}

// A report over a queue it fills from the table in init(), in its own order (by name,
// the reverse of the table's key order): the bands follow the queue, not the table, and the pages reach the file.
class QueuedItemsReport : public ui::ReportManager {
public:
    // The base reads its records from queue_ instead of a view, and with preview off the pages go
    // straight to kPdf.
    explicit QueuedItemsReport(Outcome& out) : ReportManager(progress_, queue_, report_), out_(out) { preview = false; }

    Level init() override {
        data::View all(tables_.itemsFm);
        all.setOrder(itm::PK);
        if (all.open() != Level::Benign) return Level::Fatal;
        all.reset();
        // next() returns 0 while it has read another item in key order; each one is copied into
        // queue fields 1 and 2 and appended.
        while (all.next() == 0) {
            queue_.set(1, tables_.items.record().integer(itm::Id));
            queue_.set(2, tables_.items.record().text(itm::Name));
            queue_.add();
        }
        all.close();
        // Ascending by name puts Item 0001, id 60, first and Item 0060, id 1, last.
        queue_.sort("+Q:NAME");
        report::Band& row = report_.detail("row", 400);
        // These cells capture this and read queue_'s current row, which the base takeRecord()
        // moves along.
        row.string({0, 0, 1000, 250}, "@n04", [this] { return core::Value{queue_.integer(1)}; });
        row.string({1200, 0, 3000, 250}, "@s20", [this] { return core::Value{queue_.text(2)}; });
        setPdfTarget(kPdf, report::DocumentInfo{});
        ui::addProgressControls(progress_);
        return ReportManager::init();
    }

    Level takeRecord() override {
        const Level level = ReportManager::takeRecord();
        report_.print("row");
        return level;
    }

    Level kill() override {
        out_.outcome = outcome();
        out_.pages = document().pageCount();
        return ReportManager::kill();
    }

private:
    Outcome& out_;
    Tables tables_;
    // Field 1 is Q:ID, a long, and field 2 is Q:NAME, 20 characters, matching the positions set(1,
    // ...) and set(2, ...) fill.
    core::Queue queue_{{{"Q:ID", core::FieldType::Long}, {"Q:NAME", core::FieldType::String, 20}}};
    ui::Window progress_{ui::WindowKind::Dialog, "Imprimiendo..."};
    report::Report report_;
};

TEST_F(ReportManagerTest, PrintsTheRowsOfAQueueInQueueOrder) {
    fill(60);
    Outcome out;
    ui::start([&out] {
        QueuedItemsReport r(out);
        out.response = r.run();
    });
    op.waitAllEnded();
    EXPECT_EQ(out.response, ui::response::Completed);
    EXPECT_EQ(out.outcome, ui::ReportOutcome::Written);
    const auto lines = reporttest::pdfLines(pdf);
    int at = 0;
    // fill() names item id "Item (61 - id)": ascending names are descending ids.
    for (int id = 60; id >= 1; --id) {
        const std::string want = (id < 10 ? "000" : "00") + std::to_string(id) + " " + itemName(61 - id);
        at = reporttest::findLine(lines, want, at);
        ASSERT_GE(at, 0) << "line of item " << id << " missing or out of order";
    }
    EXPECT_GT(out.pages, 1);
}

}  // namespace
