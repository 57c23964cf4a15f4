// Page files: a report's pages written each as a one-page PDF, many at once on the page
// threads, and read back; the first page that cannot be written is the one told.
#include "platform/report/page_files.h"

#include "tests/platform/report/report_support.h"

namespace reporttest {
namespace {

// The sample listing over `pages` full pages, a picture in every page's heading.
report::Document listing(const fs::path& dir, int pages, int& rowsPerPage) {
    SampleReport sample;
    sample.report.pageHeader().image({0, 0, 400, 400}, bluePng(dir).string());
    rowsPerPage = sample.rowsPerPage();
    sample.printRows(1, rowsPerPage * pages);
    return sample.report.close();
}

std::vector<fs::path> pageFileNames(const fs::path& dir, int pages) {
    std::vector<fs::path> files;
    for (int i = 1; i <= pages; ++i) files.push_back(dir / ("page-" + std::to_string(i) + ".pdf"));
    return files;
}

std::string twoDigits(int n) { return (n < 10 ? "0" : "") + std::to_string(n); }

TEST(PageFiles, ManyPagesAtOnceEachInItsOwnFile) {
    const fs::path dir = scratchFolder();
    int rowsPerPage = 0;
    const report::Document doc = listing(dir, 24, rowsPerPage);
    ASSERT_EQ(doc.pageCount(), 24);
    const std::vector<fs::path> files = pageFileNames(dir, doc.pageCount());
    core::clearError();
    const report::OutputResult result = report::writePageFiles(doc, files);
    ASSERT_TRUE(result.ok()) << result.text;
    EXPECT_EQ(core::errorCode(), 0);
    for (int i = 1; i <= doc.pageCount(); ++i) {
        SCOPED_TRACE("page " + std::to_string(i));
        const fs::path& file = files[static_cast<std::size_t>(i) - 1];
        EXPECT_EQ(pdfInfoField(file, "Pages"), "1");
        // The page's own rows, first to last, and its own number in the footer.
        const std::vector<std::string> lines = pdfLines(file);
        const int first = (i - 1) * rowsPerPage + 1, last = i * rowsPerPage;
        EXPECT_GE(findLine(lines, "Employee " + std::to_string(first) + " Mu"), 0);
        EXPECT_GE(findLine(lines, "Employee " + std::to_string(last) + " Mu"), 0);
        EXPECT_EQ(findLine(lines, "Employee " + std::to_string(last + 1) + " Mu"), -1);
        EXPECT_GE(findLine(lines, "P\xC3\xA1gina " + twoDigits(i)), 0);
        // Its picture, and its size when read back.
        const CommandRun images = run("pdfimages -list " + quoted(file));
        EXPECT_EQ(std::count(images.output.begin(), images.output.end(), '\n'), 3) << images.output;
        const std::optional<report::Page> back = report::readPageFile(file);
        ASSERT_TRUE(back.has_value());
        EXPECT_NEAR(back->width(), doc.page(i)->width(), 1);
        EXPECT_NEAR(back->height(), doc.page(i)->height(), 1);
    }
    for (const auto& e : fs::directory_iterator(dir))
        EXPECT_TRUE(e.path().extension() == ".pdf" || e.path().extension() == ".png") << "left behind: " << e.path();
}

TEST(PageFiles, TheFirstPageThatFailsIsToldOnTheCallersThread) {
    const fs::path dir = scratchFolder();
    int rowsPerPage = 0;
    const report::Document doc = listing(dir, 12, rowsPerPage);
    std::vector<fs::path> files = pageFileNames(dir, doc.pageCount());
    // Pages 4 and 9 go to a folder that does not exist; whichever thread meets which first,
    // page 4 is the one told.
    files[3] = dir / "missing" / "page-4.pdf";
    files[8] = dir / "missing" / "page-9.pdf";
    for (report::ErrorDisplay display : {report::ErrorDisplay::Silent, report::ErrorDisplay::Show}) {
        const bool shows = display == report::ErrorDisplay::Show;
        SCOPED_TRACE(shows ? "shown" : "silent");
        ShownMessages messages;
        core::clearError();
        const report::OutputResult result = report::writePageFiles(doc, files, display);
        EXPECT_EQ(result.code, core::errc::kPathNotFound) << result.text;
        EXPECT_NE(result.text.find(files[3].string()), std::string::npos) << result.text;
        EXPECT_EQ(core::errorCode(), core::errc::kPathNotFound);
        ASSERT_EQ(messages.shown.size(), shows ? 1u : 0u);
        if (shows) {
            EXPECT_NE(messages.shown[0].text.find(files[3].string()), std::string::npos) << messages.shown[0].text;
        }
        for (int i = 0; i < 3; ++i) EXPECT_TRUE(fs::exists(files[static_cast<std::size_t>(i)])) << "the pages before it are written";
    }

    // A list of names that does not match the pages writes nothing.
    files.pop_back();
    const fs::path other = scratchFolder();
    for (fs::path& f : files) f = other / f.filename();
    core::clearError();
    const report::OutputResult result = report::writePageFiles(doc, files);
    EXPECT_EQ(result.code, core::errc::kNotSupported);
    EXPECT_EQ(core::errorCode(), core::errc::kNotSupported);
    EXPECT_TRUE(fs::is_empty(other));
}

}  // namespace
}  // namespace reporttest
