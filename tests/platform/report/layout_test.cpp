// Laying bands out on pages: groups, page breaks, alignment, fonts, pictures.
#include <png.h>

#include <cstring>
#include <thread>

#include "platform/core/codepage.h"
#include "platform/report/fonts.h"
#include "report_support.h"

namespace {

using namespace reporttest;
using report::Align;

std::vector<std::string> linesOf(const report::Document& doc) {
    const fs::path pdf = scratchFolder() / "lines.pdf";
    const report::OutputResult r = report::writePdf(doc, pdf, {}, report::ErrorDisplay::Silent);
    EXPECT_TRUE(r.ok()) << r.text;
    return pdfLines(pdf);
}

// Breaks nest: a change of the outer key closes the inner group too; a band outside the
// groups closes them; closing the report closes what is still open.
TEST(ReportLayout, GroupBreaksPrintFootersAndHeadersInOrder) {
    struct Row {
        const char* place;
        int person;
        const char* detail;  // "entry", or "total" (outside the groups)
    };
    struct Case {
        const char* what;
        std::vector<Row> rows;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"two places, persons within",
         {{"North", 1, "entry"}, {"North", 1, "entry"}, {"North", 2, "entry"}, {"South", 3, "entry"}},
         {"Place North", "Person 1", "entry North 1", "entry North 1", "end of person", "Person 2", "entry North 2",
          "end of person", "end of place", "Place South", "Person 3", "entry South 3", "end of person",
          "end of place"}},
        {"same person number under another place still breaks",
         {{"North", 1, "entry"}, {"South", 1, "entry"}},
         {"Place North", "Person 1", "entry North 1", "end of person", "end of place", "Place South", "Person 1",
          "entry South 1", "end of person", "end of place"}},
        {"a band outside the groups closes them first",
         {{"North", 1, "entry"}, {"North", 1, "total"}},
         {"Place North", "Person 1", "entry North 1", "end of person", "end of place", "Grand total"}},
        {"a group opens again after a band outside it",
         {{"North", 1, "entry"}, {"North", 1, "total"}, {"North", 1, "entry"}},
         {"Place North", "Person 1", "entry North 1", "end of person", "end of place", "Grand total", "Place North",
          "Person 1", "entry North 1", "end of person", "end of place"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string place;
        long person = 0;
        report::Report r;
        report::Group& byPlace = r.group("place", report::use(place));
        byPlace.header.text({0, 0, 2000, 200}, "Place");
        byPlace.header.string({2000, 0, 2000, 200}, "@s20", report::use(place));
        byPlace.footer.text({0, 0, 3000, 200}, "end of place");
        report::Group& byPerson = r.group("person", report::use(person));
        byPerson.header.text({300, 0, 2000, 200}, "Person");
        byPerson.header.string({2300, 0, 1000, 200}, "@n3", report::use(person), Align::Left);
        byPerson.footer.text({300, 0, 3000, 200}, "end of person");
        report::Band& entry = r.detail("entry", 200, "person");
        entry.text({600, 0, 1000, 200}, "entry");
        entry.string({1600, 0, 2000, 200}, "@s20", report::use(place));
        entry.string({3600, 0, 1000, 200}, "@n3", report::use(person), Align::Left);
        r.detail("total", 200).text({0, 0, 3000, 200}, "Grand total");
        for (const Row& row : c.rows) {
            place = row.place;
            person = row.person;
            ASSERT_TRUE(r.print(row.detail));
        }
        EXPECT_EQ(linesOf(r.close()), c.lines);
        EXPECT_TRUE(r.warnings().empty());
    }
}

TEST(ReportLayout, PageNumbersStartWhereTheProgramSays) {
    SampleReport sample;
    sample.report.setFirstPageNumber(5);
    sample.printRows(1, sample.rowsPerPage() + 1);
    const report::Document doc = sample.report.close();
    ASSERT_EQ(doc.pageCount(), 2);
    const fs::path pdf = scratchFolder() / "numbers.pdf";
    ASSERT_TRUE(report::writePdf(doc, pdf, sampleInfo()).ok());
    EXPECT_EQ(pdfLines(pdf, 1).back(), "P\xC3\xA1gina 05");
    EXPECT_EQ(pdfLines(pdf, 2).back(), "P\xC3\xA1gina 06");
}

TEST(ReportLayout, PageBreaks) {
    struct Case {
        const char* what;
        std::function<void(SampleReport&)> print;
        int pages;
    };
    const Case cases[] = {
        {"nothing printed: no pages", [](SampleReport&) {}, 0},
        {"a full page of rows fits on one page",
         [](SampleReport& s) { s.printRows(1, s.rowsPerPage()); }, 1},
        {"one row more starts a second page",
         [](SampleReport& s) { s.printRows(1, s.rowsPerPage() + 1); }, 2},
        {"a new page asked for by the program",
         [](SampleReport& s) {
             s.printRows(1, 1);
             s.report.newPage();
             s.printRows(2, 2);
         },
         2},
        {"a new page asked for twice gives no empty page",
         [](SampleReport& s) {
             s.printRows(1, 1);
             s.report.newPage();
             s.report.newPage();
             s.printRows(2, 2);
         },
         2},
        {"bands taller than a page each take a page of their own",
         [](SampleReport& s) {
             s.report.detail("tall", 20000).box({0, 0, 1000, 20000});
             s.report.print("tall");
             s.report.print("tall");
         },
         2},
        {"a hidden band takes no room",
         [](SampleReport& s) {
             s.report.band("row")->hidden = true;
             s.printRows(1, 3 * s.rowsPerPage());
         },
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SampleReport sample;
        c.print(sample);
        EXPECT_EQ(sample.report.close().pageCount(), c.pages);
    }
}

TEST(ReportLayout, RefusesUnknownBandsAndPrintsAfterClose) {
    SampleReport sample;
    EXPECT_FALSE(sample.report.print("no such band"));
    sample.printRows(1, 1);
    EXPECT_EQ(sample.report.close().pageCount(), 1);
    EXPECT_FALSE(sample.report.print("row"));
    ASSERT_EQ(sample.report.warnings().size(), 2u);  // the unknown band, and the row after close
    EXPECT_NE(sample.report.warnings()[0].find("no such band"), std::string::npos);
    EXPECT_NE(sample.report.warnings()[1].find("closed"), std::string::npos);
    // Closing again hands out the same pages.
    EXPECT_EQ(sample.report.close().pageCount(), 1);
}

TEST(ReportLayout, PaperSizesAndOrientation) {
    struct Case {
        report::Paper paper;
        report::Orientation orientation;
        const char* pdfinfoSize;  // what pdfinfo names the page
        int width;                // report units
        int height;
    };
    const Case cases[] = {
        {report::Paper::A4, report::Orientation::Portrait, "595.296 x 841.896 pts (A4)", 8268, 11693},
        {report::Paper::A4, report::Orientation::Landscape, "841.896 x 595.296 pts (A4)", 11693, 8268},
        {report::Paper::Letter, report::Orientation::Portrait, "612 x 792 pts (letter)", 8500, 11000},
        {report::Paper::Letter, report::Orientation::Landscape, "792 x 612 pts (letter)", 11000, 8500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pdfinfoSize);
        report::PageSetup setup;
        setup.paper = c.paper;
        setup.orientation = c.orientation;
        SampleReport sample(setup);
        sample.printRows(1, 2);
        const report::Document doc = sample.report.close();
        ASSERT_EQ(doc.pageCount(), 1);
        EXPECT_EQ(doc.page(1)->width(), c.width);
        EXPECT_EQ(doc.page(1)->height(), c.height);
        const fs::path pdf = scratchFolder() / "size.pdf";
        ASSERT_TRUE(report::writePdf(doc, pdf, sampleInfo()).ok());
        EXPECT_EQ(pdfInfoField(pdf, "Page size"), c.pdfinfoSize);
    }
}

// A report re-laid out for landscape before its first band is landscape throughout; a
// change later applies from the next page on.
TEST(ReportLayout, SetUpChangesApplyFromTheNextPage) {
    SampleReport sample;
    sample.report.setup().orientation = report::Orientation::Landscape;
    sample.printRows(1, 1);
    sample.report.setup().orientation = report::Orientation::Portrait;
    sample.printRows(2, 2);
    sample.report.newPage();
    sample.printRows(3, 3);
    const report::Document doc = sample.report.close();
    ASSERT_EQ(doc.pageCount(), 2);
    EXPECT_GT(doc.page(1)->width(), doc.page(1)->height());
    EXPECT_LT(doc.page(2)->width(), doc.page(2)->height());
}

TEST(ReportFonts, NamedFontsMapToMetricCompatibleFreeFonts) {
    struct Case {
        const char* name;
        const char* family;
    };
    const Case cases[] = {
        {"Arial", "Liberation Sans"},           {"ARIAL", "Liberation Sans"},
        {"Courier New", "Liberation Mono"},     {"Times New Roman", "Liberation Serif"},
        {"MS Sans Serif", "Liberation Sans"},   {"Tahoma", "Liberation Sans"},
        {"DejaVu Sans", "DejaVu Sans"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(report::freeFontFamily(c.name), c.family);
        // And the machine really has that font.
        EXPECT_EQ(report::resolvedFontFamily(c.name), c.family);
    }
}

// The free fonts take the room of the fonts they stand in for: advance widths in thousandths
// of an em as the named fonts define them.
TEST(ReportFonts, TextsTakeTheRoomOfTheNamedFonts) {
    struct Case {
        report::Font font;
        const char* text;
        int em1000;  // advance of the text in 1/1000 em
    };
    const Case cases[] = {
        {{"Arial", 10}, "Hello", 722 + 556 + 222 + 222 + 556},
        {{"Arial", 10, true}, "Hello", 722 + 556 + 278 + 278 + 611},
        {{"Times New Roman", 10}, "Hello", 722 + 444 + 278 + 278 + 500},
        {{"Courier New", 10}, "0123456789", 10 * 600},
        {{"Courier New", 8}, "  lead", 6 * 600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.font.name + " " + c.text);
        const double expected = c.em1000 / 1000.0 * c.font.size * report::kUnitsPerInch / 72.0;
        EXPECT_NEAR(report::textWidth(c.font, c.text), expected, 1.5);
    }
}

// Pixels of a page at zoom 100 (96 to the inch).
int px(int units) { return static_cast<int>(units * 96 / 1000.0 + 0.5); }

bool dark(std::uint32_t argb) { return ((argb >> 16) & 0xFF) < 128 && ((argb >> 8) & 0xFF) < 128 && (argb & 0xFF) < 128; }

// The leftmost and rightmost dark columns between two rows of pixels; -1 when none.
std::pair<int, int> darkColumns(const report::PageImage& image, int top, int bottom) {
    int left = -1;
    int right = -1;
    for (int y = top; y < bottom; ++y)
        for (int x = 0; x < image.width; ++x)
            if (dark(image.at(x, y))) {
                if (left < 0 || x < left) left = x;
                if (x > right) right = x;
            }
    return {left, right};
}

TEST(ReportLayout, TextsAlignWithinTheirControlAndAreCutAtItsSides) {
    constexpr int kLeft = 1000;
    constexpr int kWidth = 4000;
    struct Case {
        const char* what;
        std::string text;
        Align align;
    };
    const Case cases[] = {
        {"left", "WWWW", Align::Left},
        {"centre", "WWWW", Align::Center},
        {"right", "WWWW", Align::Right},
        {"right, trailing blanks dropped", "WWWW     ", Align::Right},
        {"too long, cut", std::string(200, 'W'), Align::Left},
        {"too long, right", std::string(200, 'W'), Align::Right},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        report::PageSetup setup;
        setup.left = 0;
        setup.top = 0;
        report::Report r(setup, {"Arial", 20});
        r.detail("line", 500).text({kLeft, 0, kWidth, 400}, c.text, c.align);
        r.print("line");
        const report::PageImage image = report::renderPage(r.close(), 1, 100);
        ASSERT_FALSE(image.empty());
        const auto [left, right] = darkColumns(image, 0, px(500));
        ASSERT_GE(left, 0);
        const int width = report::textWidth({"Arial", 20}, "WWWW");
        const bool longText = c.text.size() > 100;
        // Inside the control always.
        EXPECT_GE(left, px(kLeft) - 1);
        EXPECT_LE(right, px(kLeft + kWidth) + 1);
        if (longText) {
            EXPECT_LE(left, px(kLeft) + 2);
            EXPECT_GE(right, px(kLeft + kWidth) - 3);
        } else if (c.align == Align::Left) {
            EXPECT_NEAR(left, px(kLeft), 3);
            EXPECT_NEAR(right, px(kLeft + width), 4);
        } else if (c.align == Align::Right) {
            EXPECT_NEAR(right, px(kLeft + kWidth), 4);
            EXPECT_NEAR(left, px(kLeft + kWidth - width), 4);
        } else {
            EXPECT_NEAR((left + right) / 2.0, px(kLeft + kWidth / 2), 3);
        }
    }
}

// Pictures made by poppler from a page of our own: a red square on white.
fs::path pictureOf(const fs::path& dir, const char* format) {
    report::PageSetup setup;
    setup.paper = report::Paper::Letter;
    report::Report r(setup);
    r.detail("square", 2000).box({0, 0, 2000, 2000}).filled(0xFF0000).noBorder();
    r.print("square");
    const fs::path pdf = dir / "square.pdf";
    EXPECT_TRUE(report::writePdf(r.close(), pdf, {}).ok());
    const fs::path out = dir / (std::string("square-") + format);
    // At 20 dots to the inch the square covers pixels 10 to 50: take its inside.
    EXPECT_EQ(run(std::string("pdftoppm -") + format + " -r 20 -x 15 -y 15 -W 30 -H 30 -singlefile " + quoted(pdf) +
                  " " + quoted(out))
                  .status,
              0);
    return out.string() + (std::string(format) == "png" ? ".png" : ".jpg");
}

// A 2 x 2 PNG of half-transparent red, written with libpng.
fs::path translucentPng(const fs::path& dir) {
    const fs::path file = dir / "translucent.png";
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = 2;
    image.height = 2;
    image.format = PNG_FORMAT_RGBA;
    const unsigned char pixels[16] = {255, 0, 0, 128, 255, 0, 0, 128, 255, 0, 0, 128, 255, 0, 0, 128};
    EXPECT_TRUE(png_image_write_to_file(&image, file.c_str(), 0, pixels, 0, nullptr));
    return file;
}

TEST(ReportLayout, PicturesFromPngAndJpegFiles) {
    const fs::path dir = scratchFolder();
    struct Case {
        const char* what;
        fs::path file;
        std::uint32_t colour;  // expected in the middle of the picture
        int tolerance;
        const char* pdfimagesEncoding;
    };
    const Case cases[] = {
        {"png", pictureOf(dir, "png"), 0xFF0000, 10, "image"},
        {"jpeg", pictureOf(dir, "jpeg"), 0xFF0000, 40, "jpeg"},
        {"translucent png over white", translucentPng(dir), 0xFF7F7F, 6, "image"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        report::PageSetup setup;
        setup.left = 0;
        setup.top = 0;
        report::Report r(setup);
        r.detail("picture", 3000).image({1000, 1000, 1000, 1000}, c.file.string());
        r.print("picture");
        const report::Document doc = r.close();
        EXPECT_TRUE(r.warnings().empty()) << r.warnings().front();
        const report::PageImage image = report::renderPage(doc, 1, 100);
        const std::uint32_t middle = image.at(px(1500), px(1500));
        for (int shift : {16, 8, 0}) {
            EXPECT_NEAR(static_cast<int>((middle >> shift) & 0xFF), static_cast<int>((c.colour >> shift) & 0xFF),
                        c.tolerance)
                << std::hex << middle;
        }
        EXPECT_EQ(image.at(px(500), px(500)) & 0xFFFFFF, 0xFFFFFFu);  // outside: paper
        EXPECT_EQ(image.at(px(2200), px(1500)) & 0xFFFFFF, 0xFFFFFFu);

        const fs::path pdf = dir / "picture.pdf";
        ASSERT_TRUE(report::writePdf(doc, pdf, {}).ok());
        const reporttest::CommandRun images = run("pdfimages -list " + quoted(pdf));
        EXPECT_NE(images.output.find(c.pdfimagesEncoding), std::string::npos) << images.output;
    }
}

TEST(ReportLayout, AnUnreadablePictureIsLeftOutAndNoted) {
    const fs::path dir = scratchFolder();
    writeFile(dir / "not-a-picture.png", "just text");
    writeFile(dir / "broken.jpg", std::string("\xFF\xD8\xFF\xE0", 4) + "truncated");
    for (const fs::path& file : {dir / "not-a-picture.png", dir / "broken.jpg", dir / "missing.png"}) {
        SCOPED_TRACE(file.string());
        report::Report r;
        report::Band& band = r.detail("picture", 2000);
        band.image({0, 0, 1000, 1000}, file.string());
        band.text({0, 1200, 3000, 300}, "after the picture");
        r.print("picture");
        r.print("picture");
        const report::Document doc = r.close();
        EXPECT_EQ(doc.pageCount(), 1);
        ASSERT_EQ(r.warnings().size(), 1u);  // once per file
        EXPECT_NE(r.warnings()[0].find(file.string()), std::string::npos);
        EXPECT_EQ(linesOf(doc), (std::vector<std::string>{"after the picture", "after the picture"}));
    }
}

TEST(ReportLayout, ControlsChangedFromCodeShowFromTheNextPrint) {
    report::Report r;
    report::Band& band = r.detail("line", 300);
    band.text({0, 0, 4000, 300}, "first text").named("label");
    band.text({4000, 0, 4000, 300}, "hidden later").named("other");
    r.print("line");
    ASSERT_NE(r.control("label"), nullptr);
    r.control("label")->text = "second text";
    r.control("other")->hidden = true;
    r.print("line");
    EXPECT_EQ(r.control("nothing"), nullptr);
    EXPECT_EQ(linesOf(r.close()), (std::vector<std::string>{"first text hidden later", "second text"}));
}

// Reports run on program threads that come and go, several at once; their texts share the
// program's fonts, and a page outlives the thread that laid it out.
TEST(ReportLayout, ReportsLaidOutOnSeveralThreadsAtOnceComeOutWhole) {
    constexpr int kThreads = 4;
    constexpr int kLines = 120;
    std::vector<report::Document> documents(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t, &documents] {
            report::Report r;
            report::Band& band = r.detail("line", 200);
            long n = 0;
            band.text({0, 0, 2000, 200}, "report " + std::to_string(t));
            band.string({2000, 0, 2000, 200}, "@n04", report::use(n));
            for (n = 1; n <= kLines; ++n) r.print("line");
            documents[static_cast<std::size_t>(t)] = r.close();
        });
    for (std::thread& t : threads) t.join();
    for (int t = 0; t < kThreads; ++t) {
        SCOPED_TRACE(t);
        const std::vector<std::string> lines = linesOf(documents[static_cast<std::size_t>(t)]);
        ASSERT_EQ(lines.size(), static_cast<std::size_t>(kLines));
        EXPECT_EQ(lines.front(), "report " + std::to_string(t) + " 0001");
        EXPECT_EQ(lines.back(), "report " + std::to_string(t) + " " + std::to_string(kLines).insert(0, 1, '0'));
    }
}

// A report lays a text that repeats out once and draws it again as laid out: a page of texts
// drawn many times before (in two fonts, aligned two ways, more texts than are kept, so that
// some were let go and laid out again) is the page those texts make when each is new. Pages
// kept in memory and pages kept on disk (drawn again for each target) alike.
class RepeatedTexts : public ::testing::TestWithParam<int> {};

TEST_P(RepeatedTexts, LookAsTheyDidTheFirstTime) {
    constexpr int kTexts = 700;
    constexpr int kLinesPerPage = 50;
    constexpr int kRounds = 3;
    auto textOf = [](int i) { return "Texto " + std::to_string(i % 7 == 0 ? i / 7 : i) + (i % 3 ? " ÑÁ" : " 07:15"); };
    auto sheet = [&](int from, int count) {
        report::PageSetup setup;
        setup.top = 0;
        setup.bottom = 0;
        report::Report r(setup, {"Arial", 9});
        r.setPagesInMemory(GetParam());
        std::string shown;
        report::Band& line = r.detail("line", 11693 / kLinesPerPage - 1);
        line.string({0, 0, 3000, 200}, "", report::use(shown));
        line.string({3000, 0, 3000, 200}, "", report::use(shown), Align::Right).withFont({"Arial", 9, true});
        for (int i = from; i < from + count; ++i) {
            shown = core::utf8ToCp1252(textOf(i % kTexts));
            if (!r.print("line")) ADD_FAILURE() << "line " << i;
        }
        return r.close();
    };
    const int total = kTexts * kRounds;
    const int lastPageFrom = total - kLinesPerPage;
    const report::Document again = sheet(0, total);
    const report::Document fresh = sheet(lastPageFrom, kLinesPerPage);
    ASSERT_EQ(again.pageCount(), total / kLinesPerPage);
    ASSERT_EQ(fresh.pageCount(), 1);
    // The texts are those of the lines, in order; every page drawn once for it.
    const std::vector<std::string> lines = linesOf(again);
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(total));
    EXPECT_EQ(lines.back(), textOf((total - 1) % kTexts) + " " + textOf((total - 1) % kTexts));
    const report::PageImage drawnAgain = report::renderPage(again, again.pageCount(), 100);
    const report::PageImage drawnFresh = report::renderPage(fresh, 1, 100);
    ASSERT_FALSE(drawnFresh.empty());
    EXPECT_EQ(drawnAgain.pixels, drawnFresh.pixels);
}

INSTANTIATE_TEST_SUITE_P(Pages, RepeatedTexts, ::testing::Values(1000, 0),
                         [](const ::testing::TestParamInfo<int>& p) { return p.param ? "InMemory" : "OnDisk"; });

TEST(ReportLayout, StringsShowTheirValueThroughThePicture) {
    struct Case {
        core::Value value;
        const char* picture;
        const char* shown;
    };
    const Case cases[] = {
        {std::int64_t{7}, "@n03", "007"},
        {std::int64_t{0}, "@n_5b", ""},
        {std::int64_t{12345}, "@n_5b", "12345"},
        {std::string("Mu\xF1oz   "), "@s40", "Mu\xF1oz"},
        {std::string("abcdef"), "@s3", "abc"},
        {1.5, "@n-7.2", "   1.50"},
        {std::string("plain"), "", "plain"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.picture);
        report::Control control;
        control.kind = report::ControlKind::String;
        control.picture = c.picture;
        control.value = [v = c.value] { return v; };
        EXPECT_EQ(control.shownText(), c.shown);
    }
}


// The bytes that are no letter of Windows-1252: the control bytes, the five bytes the code page
// leaves undefined, and the soft hyphen, which fonts draw without width.
std::vector<char> oddBytes() {
    std::vector<char> bytes;
    for (int b = 0x01; b <= 0x1F; ++b) bytes.push_back(static_cast<char>(b));
    for (int b : {0x7F, 0x81, 0x8D, 0x8F, 0x90, 0x9D, 0xAD}) bytes.push_back(static_cast<char>(b));
    return bytes;
}

TEST(ReportText, EveryByteIsOneCharacterOnOneLine) {
    for (char b : oddBytes()) {
        const std::string shown = report::printableText(std::string("a") + b + "z");
        EXPECT_EQ(shown, b == '\xAD' ? "a-z" : "a z") << static_cast<int>(static_cast<unsigned char>(b));
        // Measured as drawn: one character's room in a fixed-width font.
        EXPECT_EQ(report::textWidth({"Courier New", 10}, std::string("a") + b + "z"),
                  report::textWidth({"Courier New", 10}, "abz"));
    }
    // Letters stay as they are, accented or not, and so does a NUL-free text without odd bytes.
    EXPECT_EQ(report::printableText("\xC9\xD1\xE1 \x80\x9A\xA0\xFF"), "\xC9\xD1\xE1 \x80\x9A\xA0\xFF");
    EXPECT_EQ(report::printableText(std::string("a\0b", 3)), "a b");
}

// A row holding any such byte stands on its own line, in order, its later columns in place,
// and prints nothing between its line and the next: a row never moves or covers another, and
// the band after the rows stays below them. In a fixed-width and a proportional font.
TEST(ReportText, AnyByteKeepsItsRowOnItsLineAndItsColumnsInPlace) {
    constexpr int kRow = 250;       // the band
    constexpr int kField = 180;     // the controls, with a gap below them
    constexpr int kTextLeft = 800;
    for (const report::Font& font : {report::Font{"Courier New", 10}, report::Font{"Arial", 10}}) {
        SCOPED_TRACE(font.name);
        report::PageSetup setup;
        setup.left = 500;
        setup.top = 500;
        report::Report r(setup, font);
        long number = 0;
        std::string text;
        report::Band& row = r.detail("row", kRow);
        row.string({0, 0, 600, kField}, "@n3", report::use(number), Align::Right);
        row.string({kTextLeft, 0, 3000, kField}, "@s30", report::use(text));
        r.detail("total", kRow).text({0, 0, 3000, kField}, "TOTAL");
        const std::vector<char> bytes = oddBytes();
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            number = static_cast<long>(i) + 1;
            text = std::string("Q") + bytes[i] + "Z" + std::to_string(number);
            ASSERT_TRUE(r.print("row"));
        }
        r.print("total");
        const report::Document doc = r.close();
        ASSERT_EQ(doc.pageCount(), 1);

        const fs::path pdf = scratchFolder() / "bytes.pdf";
        ASSERT_TRUE(report::writePdf(doc, pdf, {}, report::ErrorDisplay::Silent).ok());
        const std::vector<PdfWord> words = pdfWords(pdf);
        const double pt = 72.0 / report::kUnitsPerInch;
        // The first row's words stand where a plain row's do.
        double firstTop = -1;
        for (const PdfWord& w : words)
            if (w.text == "1") firstTop = w.yMin;
        ASSERT_GE(firstTop, 0);
        std::size_t seen = 0;
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            const std::string n = std::to_string(i + 1);
            SCOPED_TRACE("byte " + std::to_string(static_cast<unsigned char>(bytes[i])));
            const double top = firstTop + static_cast<double>(i) * kRow * pt;
            std::vector<PdfWord> line;
            for (const PdfWord& w : words)
                if (std::abs(w.yMin - top) < 0.3) line.push_back(w);
            seen += line.size();
            const bool hyphen = bytes[i] == '\xAD';
            ASSERT_EQ(line.size(), hyphen ? 2u : 3u) << "the row's words, and nothing else, on its line";
            EXPECT_EQ(line[0].text, n);
            EXPECT_NEAR(line[0].xMax, (setup.left + 600) * pt, 0.3);
            const std::string rest = hyphen ? "Q-Z" + n : "Z" + n;
            EXPECT_EQ(line.back().text, rest);
            // What follows the byte starts where it would after any other character.
            EXPECT_NEAR(line.back().xMin,
                        (setup.left + kTextLeft + (hyphen ? 0 : report::textWidth(font, "Q "))) * pt, 0.3);
        }
        const auto total = std::find_if(words.begin(), words.end(), [](const PdfWord& w) { return w.text == "TOTAL"; });
        ASSERT_NE(total, words.end());
        EXPECT_NEAR(total->yMin, firstTop + static_cast<double>(bytes.size()) * kRow * pt, 0.3);
        EXPECT_EQ(seen + 1, words.size()) << "no stray words (the byte's number drawn in a box)";

        // Nothing of a row reaches into the gap below its controls.
        const report::PageImage image = report::renderPage(doc, 1, 100);
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            const int top = setup.top + static_cast<int>(i) * kRow;
            const auto [left, right] = darkColumns(image, px(top + kField) + 1, px(top + kRow) - 1);
            EXPECT_EQ(left, -1) << "row " << i + 1 << " draws below its line";
        }
    }
}

// A field cuts what its font draws outside it on every side, and no ordinary letter: accented
// capitals and descenders stay whole in a field as tall as the font's line.
TEST(ReportText, AFieldAsTallAsItsLineCutsNoLetter) {
    const std::string text = "\xC9\xC1\xD1\xC5\xD6 gjpqy \xC7";  // ÉÁÑÅÖ gjpqy Ç
    auto render = [&text](int fieldHeight) {
        report::PageSetup setup;
        setup.left = 0;
        setup.top = 0;
        report::Report r(setup, {"Arial", 20});
        r.detail("line", 2000).text({1000, 1000, 5000, fieldHeight}, text);
        r.print("line");
        return report::renderPage(r.close(), 1, 200);
    };
    // Arial's line at 20 points is some 320 units: a field of 1 is taken as the line.
    const report::PageImage tight = render(1);
    const report::PageImage tall = render(1500);
    ASSERT_EQ(tight.pixels.size(), tall.pixels.size());
    EXPECT_TRUE(tight.pixels == tall.pixels);
    int darkRows = 0;
    for (int y = 0; y < tight.height; ++y)
        for (int x = 0; x < tight.width; ++x)
            if (dark(tight.at(x, y))) {
                ++darkRows;
                break;
            }
    EXPECT_GT(darkRows, 20);
}

// A fitted picture keeps its proportions inside its rectangle, at its top and to the side
// the control is aligned to, never larger than at 96 dots to the inch.
TEST(ReportLayout, AFittedPictureKeepsItsProportionsInsideItsRectangle) {
    const fs::path dir = scratchFolder();
    auto redPng = [&dir](int w, int h) {
        const fs::path file = dir / ("red-" + std::to_string(w) + "x" + std::to_string(h) + ".png");
        png_image image;
        std::memset(&image, 0, sizeof image);
        image.version = PNG_IMAGE_VERSION;
        image.width = static_cast<png_uint_32>(w);
        image.height = static_cast<png_uint_32>(h);
        image.format = PNG_FORMAT_RGB;
        std::vector<unsigned char> pixels(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 3, 0);
        for (std::size_t i = 0; i < pixels.size(); i += 3) pixels[i] = 255;
        EXPECT_TRUE(png_image_write_to_file(&image, file.c_str(), 0, pixels.data(), 0, nullptr));
        return file;
    };
    struct Case {
        const char* what;
        int w, h;  // pixels
        Align align;
        report::Rect drawn;  // report units, expected
    };
    // The rectangle: 2000 x 1000 units at (1000, 1000).
    const Case cases[] = {
        {"wide, right", 960, 96, Align::Right, {1000, 1000, 2000, 200}},  // 10 x 1 inch shrunk to 2 x 0.2
        {"tall, right", 96, 960, Align::Right, {2900, 1000, 100, 1000}},
        {"tall, left", 96, 960, Align::Left, {1000, 1000, 100, 1000}},
        {"tall, centred", 96, 960, Align::Center, {1950, 1000, 100, 1000}},
        {"small keeps its size", 48, 24, Align::Right, {2500, 1000, 500, 250}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        report::PageSetup setup;
        setup.left = 0;
        setup.top = 0;
        report::Report r(setup);
        r.detail("logo", 3000).image({1000, 1000, 2000, 1000}, redPng(c.w, c.h).string()).aligned(c.align).fitted();
        r.print("logo");
        const report::PageImage image = report::renderPage(r.close(), 1, 100);
        int left = image.width, right = -1, top = image.height, bottom = -1;
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x) {
                const std::uint32_t p = image.at(x, y);
                if (((p >> 16) & 0xFF) > 200 && ((p >> 8) & 0xFF) < 60) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
            }
        EXPECT_NEAR(left, px(c.drawn.x), 1);
        EXPECT_NEAR(right + 1, px(c.drawn.x + c.drawn.width), 1);
        EXPECT_NEAR(top, px(c.drawn.y), 1);
        EXPECT_NEAR(bottom + 1, px(c.drawn.y + c.drawn.height), 1);
    }
}

}  // namespace
