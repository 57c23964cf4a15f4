// Pages drawn for the previewer.
#include "report_support.h"

namespace {

using namespace reporttest;

// Both margins are set to zero so band coordinates measure from the paper's corner. The square's
// 1000-unit offset and side therefore land at one inch and span to two inches in the drawn
// picture, which DrawsThePageAtTheZoom relies on.
report::Document squareReport(report::PageSetup setup) {
    setup.left = 0;
    setup.top = 0;
    report::Report r(setup);
    // A black square one inch from the top-left corner, one inch wide.
    r.detail("square", 2000).box({1000, 1000, 1000, 1000}).filled(0x000000);
    r.print("square");
    return r.close();
}

// The expected sizes come from the paper at 96 pixels per inch times zoom/100, rounded. A4 at 50%
// gives 8.27 in × 48 ≈ 396.9 → 397 and 11.69 in × 48 ≈ 561.3 → 561, not half of 1123. Landscape
// swaps width and height.
TEST(Preview, PageSizeInPixelsFollowsPaperOrientationAndZoom) {
    struct Case {
        report::Paper paper;
        report::Orientation orientation;
        int zoom;
        int width;
        int height;
    };
    const Case cases[] = {
        {report::Paper::A4, report::Orientation::Portrait, 100, 794, 1123},
        {report::Paper::A4, report::Orientation::Portrait, 50, 397, 561},
        {report::Paper::A4, report::Orientation::Portrait, 300, 2381, 3368},
        {report::Paper::A4, report::Orientation::Landscape, 100, 1123, 794},
        {report::Paper::Letter, report::Orientation::Portrait, 100, 816, 1056},
        {report::Paper::Letter, report::Orientation::Portrait, 25, 204, 264},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.zoom) + "%");
        report::PageSetup setup;
        setup.paper = c.paper;
        setup.orientation = c.orientation;
        const report::Document doc = squareReport(setup);
        const report::PixelSize size = report::pagePixels(doc, 1, c.zoom);
        EXPECT_EQ(size.width, c.width);
        EXPECT_EQ(size.height, c.height);
        const report::PageImage image = report::renderPage(doc, 1, c.zoom);
        EXPECT_EQ(image.width, c.width);
        EXPECT_EQ(image.height, c.height);
        // A row may be padded past 4 bytes per pixel, so the buffer size is checked against
        // stride, not width.
        EXPECT_GE(image.stride, 4 * c.width);
        EXPECT_EQ(image.pixels.size(), static_cast<std::size_t>(image.stride) * c.height);
    }
}

TEST(Preview, DrawsThePageAtTheZoom) {
    const report::Document doc = squareReport({});
    for (int zoom : {50, 100, 200}) {
        SCOPED_TRACE(zoom);
        const report::PageImage image = report::renderPage(doc, 1, zoom);
        // At 100% one inch is 96 pixels. At zoom 50, inch = 48, so the point (1.5, 1.5) inches is
        // pixel (72, 72), in the middle of the square.
        const double inch = 96 * zoom / 100.0;
        auto at = [&](double x, double y) { return image.at(static_cast<int>(x), static_cast<int>(y)); };
        EXPECT_EQ(at(1.5 * inch, 1.5 * inch), 0xFF000000u);  // inside the square
        // This point sits 0.1 inch inside the square's left and lower edges, so the square is
        // neither shifted nor shrunk.
        EXPECT_EQ(at(1.1 * inch, 1.9 * inch), 0xFF000000u);
        EXPECT_EQ(at(0.5 * inch, 0.5 * inch), 0xFFFFFFFFu);  // paper
        // This point and the next are 0.2 inch past the square's right and lower edges.
        EXPECT_EQ(at(2.2 * inch, 1.5 * inch), 0xFFFFFFFFu);
        EXPECT_EQ(at(1.5 * inch, 2.2 * inch), 0xFFFFFFFFu);
    }
}

TEST(Preview, PagesOutOfRangeGiveNothing) {
    SampleReport sample;
    sample.printRows(1, 2 * sample.rowsPerPage() + 1);
    const report::Document doc = sample.report.close();
    ASSERT_EQ(doc.pageCount(), 3);
    struct Case {
        int page;
        int zoom;
        bool drawn;
    };
    // Pages count from 1, and this document has 3. Zoom 0 and zoom 1001 are both refused, while
    // 100 is drawn.
    const Case cases[] = {{1, 100, true}, {3, 100, true}, {0, 100, false}, {4, 100, false},
                          {1, 0, false},  {1, 1001, false}, {-1, 100, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.page) + " at " + std::to_string(c.zoom));
        // An empty image and a zero width must agree with each other for every case.
        EXPECT_EQ(!report::renderPage(doc, c.page, c.zoom).empty(), c.drawn);
        EXPECT_EQ(report::pagePixels(doc, c.page, c.zoom).width > 0, c.drawn);
    }
}

TEST(Preview, WritesAPageAsPng) {
    const fs::path dir = scratchFolder();
    SampleReport sample;
    // One page of rows plus three more makes two pages, so page 2 exists and page 3 does not.
    sample.printRows(1, sample.rowsPerPage() + 3);
    const report::Document doc = sample.report.close();
    const fs::path png = dir / "page2.png";
    ASSERT_TRUE(report::writePagePng(doc, 2, 100, png).ok());
    const std::string bytes = readFile(png);
    ASSERT_GT(bytes.size(), 8u);
    EXPECT_EQ(bytes.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    // Width and height stand big-endian in the IHDR chunk that follows the signature.
    ASSERT_GT(bytes.size(), 24u);
    // Reads four bytes as a big-endian unsigned number. IHDR's length sits at byte 8, its type at
    // 12, the width at 16 and the height at 20.
    auto word = [&](std::size_t at) {
        return (static_cast<unsigned char>(bytes[at]) << 24) | (static_cast<unsigned char>(bytes[at + 1]) << 16) |
               (static_cast<unsigned char>(bytes[at + 2]) << 8) | static_cast<unsigned char>(bytes[at + 3]);
    };
    EXPECT_EQ(bytes.substr(12, 4), "IHDR");
    // 794 × 1123 is the default A4 portrait page at 100%, as in the size test.
    EXPECT_EQ(word(16), 794);
    EXPECT_EQ(word(20), 1123);

    // Asking for a page past the last fails and leaves no file behind.
    EXPECT_FALSE(report::writePagePng(doc, 3, 100, dir / "page3.png").ok());
    EXPECT_FALSE(fs::exists(dir / "page3.png"));
}

}  // namespace
