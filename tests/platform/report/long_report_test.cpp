// Long reports: the pages after the first ones are kept on disk and drawn again for each
// target, and look on every target exactly as pages kept in memory do.
#include <sys/resource.h>

#include <csignal>
#include <cstdint>
#include <string>

#include "tests/platform/report/report_support.h"

namespace reporttest {
namespace {

constexpr int kPages = 6;

// The sample listing over kPages pages with a picture, a filled box, lines, texts centred,
// right-aligned and cut at a narrow field in an italic blue serif font; the first
// `pagesInMemory` pages kept in memory.
report::Document listing(const fs::path& dir, int pagesInMemory, const std::string& extraFooter = {},
                         const report::Font& extraFont = {}) {
    SampleReport sample;
    if (!extraFooter.empty())
        sample.report.pageFooter().text({0, 40, 3600, 240}, extraFooter).withFont(extraFont);
    sample.report.setPagesInMemory(pagesInMemory);
    sample.report.pageHeader().image({0, 0, 400, 400}, bluePng(dir).string());
    sample.report.pageHeader()
        .text({5000, 320, 700, 160}, "A remark far too long for its narrow field")
        .withFont(report::Font{"Times New Roman", 11, false, true, 0x0000C0});
    sample.printRows(1, sample.rowsPerPage() * (kPages - 1) + 3);
    return sample.report.close();
}

// The plain letters of row i's name, as pdftotext reads them.
std::string employee(int i) { return "Employee " + std::to_string(i) + " Mu"; }

bool samePixels(const report::PageImage& a, const report::PageImage& b) {
    return a.width == b.width && a.height == b.height && a.stride == b.stride && a.pixels == b.pixels;
}

TEST(LongReport, PagesKeptOnDiskShowPrintAndWriteAsPagesInMemory) {
    const fs::path dir = scratchFolder();
    const report::Document inMemory = listing(dir, 100);
    const report::Document onDisk = listing(dir, 2);
    ASSERT_EQ(inMemory.pageCount(), kPages);
    ASSERT_EQ(onDisk.pageCount(), kPages);
    for (int p = 1; p <= kPages; ++p) {
        EXPECT_FALSE(inMemory.page(p)->onDisk()) << "page " << p;
        EXPECT_EQ(onDisk.page(p)->onDisk(), p > 2) << "page " << p;
    }
    // The previewer's pictures, at two zooms, pixel for pixel; a page drawn twice stays the same.
    for (int p = 1; p <= kPages; ++p)
        for (int zoom : {100, 50}) {
            const report::PageImage shown = report::renderPage(onDisk, p, zoom);
            ASSERT_FALSE(shown.empty()) << "page " << p;
            EXPECT_TRUE(samePixels(shown, report::renderPage(inMemory, p, zoom))) << "page " << p << " at " << zoom;
            EXPECT_TRUE(samePixels(shown, report::renderPage(onDisk, p, zoom))) << "page " << p << " drawn again";
        }
    // The PDF (what the printer is sent, too): every page with its own rows and number.
    const fs::path a = dir / "in-memory.pdf", b = dir / "on-disk.pdf";
    ASSERT_TRUE(report::writePdf(inMemory, a, sampleInfo()).ok());
    ASSERT_TRUE(report::writePdf(onDisk, b, sampleInfo()).ok());
    EXPECT_EQ(pdfInfoField(b, "Pages"), std::to_string(kPages));
    for (int p = 1; p <= kPages; ++p) {
        const std::vector<std::string> lines = pdfLines(b, p);
        EXPECT_EQ(lines, pdfLines(a, p)) << "page " << p;
        EXPECT_GE(findLine(lines, "P\xC3\xA1gina 0" + std::to_string(p)), 0) << "page " << p;
    }
    const int lastRow = SampleReport().rowsPerPage() * (kPages - 1) + 3;
    EXPECT_GE(findLine(pdfLines(b, kPages), employee(lastRow)), 0);
    EXPECT_EQ(findLine(pdfLines(b, kPages), employee(lastRow - 3)), -1);
}

// A text whose letters its font lacks is drawn in several runs, each in the font that has its
// glyphs (a symbol font keeps the digits, signs and blanks, another font the letters); the runs
// of a page on disk land where those of the same page in memory do, on the screen and in the
// PDF, where each word keeps its text and its place.
TEST(LongReport, TextsOfSeveralFontsOnDiskLandWhereTheyDoInMemory) {
    const fs::path dir = scratchFolder();
    const std::string footer = "Total 12 + 7,5 = 19,5 \xB1 0,25 \xB0" "C \xB5s Mu\xF1oz";
    const report::Font symbols{"OpenSymbol", 11, true, false, 0x008040};
    const report::Document inMemory = listing(dir, 100, footer, symbols);
    const report::Document onDisk = listing(dir, 1, footer, symbols);
    ASSERT_EQ(onDisk.pageCount(), kPages);
    for (int p : {1, 2, kPages}) {
        EXPECT_EQ(onDisk.page(p)->onDisk(), p > 1) << "page " << p;
        for (int zoom : {100, 75})
            EXPECT_TRUE(samePixels(report::renderPage(onDisk, p, zoom), report::renderPage(inMemory, p, zoom)))
                << "page " << p << " at " << zoom;
    }
    const fs::path a = dir / "in-memory.pdf", b = dir / "on-disk.pdf";
    ASSERT_TRUE(report::writePdf(inMemory, a, sampleInfo()).ok());
    ASSERT_TRUE(report::writePdf(onDisk, b, sampleInfo()).ok());
    for (int p : {2, kPages}) {
        const std::vector<PdfWord> got = pdfWords(b, p), want = pdfWords(a, p);
        ASSERT_EQ(got.size(), want.size()) << "page " << p;
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].text, want[i].text) << "page " << p << " word " << i;
            EXPECT_NEAR(got[i].xMin, want[i].xMin, 0.01) << got[i].text;
            EXPECT_NEAR(got[i].xMax, want[i].xMax, 0.01) << got[i].text;
            EXPECT_NEAR(got[i].yMin, want[i].yMin, 0.01) << got[i].text;
        }
        const std::vector<std::string> lines = pdfLines(b, p);
        EXPECT_GE(findLine(lines, "\xC2\xB1 0,25 \xC2\xB0" "C \xC2\xB5s Mu\xC3\xB1oz"), 0) << "page " << p;
    }
}

// A disk that refuses a page leaves that page in memory, drawn there from what the report
// laid out: the pages written before it stay on disk, and every page shows as it would have.
TEST(LongReport, APageTheDiskRefusesStaysInMemoryAndShowsTheSame) {
    const fs::path dir = scratchFolder();
    const report::Document inMemory = listing(dir, 100);
    // The file system lets a file grow to room for a page or two of glyphs, no more.
    const auto oldHandler = ::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    ::getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    small.rlim_cur = 40000;
    ::setrlimit(RLIMIT_FSIZE, &small);
    const report::Document refused = listing(dir, 1);
    ::setrlimit(RLIMIT_FSIZE, &old);
    ::signal(SIGXFSZ, oldHandler);
    ASSERT_EQ(refused.pageCount(), kPages);
    int onDisk = 0, keptBack = 0;
    for (int p = 2; p <= kPages; ++p) (refused.page(p)->onDisk() ? onDisk : keptBack) += 1;
    EXPECT_GT(onDisk, 0);
    EXPECT_GT(keptBack, 0);
    for (int p = 1; p <= kPages; ++p)
        EXPECT_TRUE(samePixels(report::renderPage(refused, p, 100), report::renderPage(inMemory, p, 100))) << "page " << p;
    const fs::path a = dir / "in-memory.pdf", b = dir / "refused.pdf";
    ASSERT_TRUE(report::writePdf(inMemory, a, sampleInfo()).ok());
    ASSERT_TRUE(report::writePdf(refused, b, sampleInfo()).ok());
    for (int p = 1; p <= kPages; ++p) EXPECT_EQ(pdfLines(b, p), pdfLines(a, p)) << "page " << p;
}

// The report is gone long before its pages are shown: the pages on disk go with the last copy
// of the document, not with the report.
report::Document reportOfPages(int pages, int& rowsPerPage) {
    SampleReport sample;
    rowsPerPage = sample.rowsPerPage();
    sample.printRows(1, rowsPerPage * pages);
    return sample.report.close();
}

TEST(LongReport, PagesOnDiskOutliveTheReportAndOnlyTheFirstStayInMemory) {
    int rowsPerPage = 0;
    report::Document copy;
    {
        const report::Document doc = reportOfPages(40, rowsPerPage);
        copy = doc;
    }
    ASSERT_EQ(copy.pageCount(), 40);
    int inMemory = 0;
    for (const report::Page& p : copy.pages()) inMemory += p.onDisk() ? 0 : 1;
    EXPECT_EQ(inMemory, report::Report::kPagesInMemory);
    EXPECT_FALSE(copy.page(report::Report::kPagesInMemory)->onDisk());
    EXPECT_TRUE(copy.page(report::Report::kPagesInMemory + 1)->onDisk());
    const fs::path pdf = scratchFolder() / "forty.pdf";
    ASSERT_TRUE(report::writePdf(copy, pdf, sampleInfo()).ok());
    const std::vector<std::string> last = pdfLines(pdf, 40);
    EXPECT_GE(findLine(last, "P\xC3\xA1gina 40"), 0);
    EXPECT_GE(findLine(last, employee(rowsPerPage * 39 + 1)), 0);
    EXPECT_GE(findLine(last, employee(rowsPerPage * 40)), 0);
    EXPECT_EQ(findLine(last, employee(rowsPerPage * 39)), -1);
}

}  // namespace
}  // namespace reporttest
