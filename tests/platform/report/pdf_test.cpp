// The PDF target, read back with poppler's tools.
#include <signal.h>
#include <sys/resource.h>

#include "report_support.h"

namespace {

using namespace reporttest;

// The sample listing on three pages: every page has the heading and the column headings
// above its rows and the page number in its footer; the rows run on across the pages.
TEST(PdfFile, ListingOverflowsToThreePagesWithHeaderAndFooterOnEach) {
    SampleReport sample;
    const int perPage = sample.rowsPerPage();
    ASSERT_GT(perPage, 10);
    const int rows = 2 * perPage + 5;
    sample.printRows(1, rows);
    sample.report.print("separator");
    const report::Document doc = sample.report.close();
    ASSERT_EQ(doc.pageCount(), 3);

    // Kept in the build folder for a person to look at.
    const fs::path pdf = fs::path(REPORT_OUTPUT_DIR) / "sample-listing.pdf";
    const report::OutputResult written = report::writePdf(doc, pdf, sampleInfo());
    ASSERT_TRUE(written.ok()) << written.text;
    EXPECT_EQ(pdfInfoField(pdf, "Pages"), "3");

    for (int page = 1; page <= 3; ++page) {
        SCOPED_TRACE("page " + std::to_string(page));
        const std::vector<std::string> lines = pdfLines(pdf, page);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.front(), "Sample Company - Daily Listing");
        const int headings = findLine(lines, "Number");
        ASSERT_EQ(headings, 1);
        EXPECT_NE(lines[1].find("Name"), std::string::npos);
        EXPECT_NE(lines[1].find("Remarks"), std::string::npos);
        // The rows of this page, each on its own line, in order.
        const int first = (page - 1) * perPage + 1;
        const int last = std::min(page * perPage, rows);
        int at = headings;
        for (int i = first; i <= last; ++i) {
            const std::string expected = std::to_string(i) + " Employee " + std::to_string(i) + " Mu\xC3\xB1oz";
            const int line = findLine(lines, expected, at + 1);
            ASSERT_EQ(line, at + 1) << "row " << i;
            EXPECT_NE(lines[static_cast<std::size_t>(line)].find(i % 2 ? "07:58" : "17:05"), std::string::npos);
            at = line;
        }
        // Nothing of another page's rows.
        EXPECT_EQ(findLine(lines, " Employee " + std::to_string(last + 1) + " "), -1);
        // The footer closes the page, page number right.
        const char two[] = {static_cast<char>('0' + page / 10), static_cast<char>('0' + page % 10), 0};
        EXPECT_EQ(lines.back(), std::string("P\xC3\xA1gina ") + two);
    }

    // A picture of the first page next to the PDF, made by poppler.
    const fs::path png = fs::path(REPORT_OUTPUT_DIR) / "sample-listing-page1";
    ASSERT_EQ(run("pdftoppm -png -r 110 -f 1 -l 1 -singlefile " + quoted(pdf) + " " + quoted(png)).status, 0);
    EXPECT_TRUE(fs::exists(png.string() + ".png"));
}

TEST(PdfFile, CarriesTheDocumentInformation) {
    struct Case {
        report::DocumentInfo info;
        const char* title;  // as pdfinfo shows it, in UTF-8
        const char* subject;
        const char* keywords;
        const char* producer;
    };
    const Case cases[] = {
        {{"Parte Diario Personal", "Oficina Personal", "Oficina Personal", "", "Tarvo", "Tarvo"},
         "Parte Diario Personal", "Oficina Personal", "<no Keywords>", "Tarvo"},
        {{"Informe Devoluci\xF3n", "Se\xF1" "ales", "Oficina Personal", "horas, devoluci\xF3n", "Tarvo", "Tarvo"},
         "Informe Devoluci\xC3\xB3n", "Se\xC3\xB1" "ales", "horas, devoluci\xC3\xB3n", "Tarvo"},
        {{"Resumen", "Horas", "Oficina Personal", "", "Tarvo", "Tarvo (Administraci\xF3n) \\ 2"},
         "Resumen", "Horas", "<no Keywords>", "Tarvo (Administraci\xC3\xB3n) \\ 2"},
        {{"Resumen", "Horas", "Oficina Personal", "", "Tarvo", "Tarvo (versi\xF3n) \\ 2)("},
         "Resumen", "Horas", "<no Keywords>", "Tarvo (versi\xC3\xB3n) \\ 2)("},
        {{"Resumen", "Horas", "Oficina Personal", "", "Tarvo", "Tarvo (1) \\ 2)("},
         "Resumen", "Horas", "<no Keywords>", "Tarvo (1) \\ 2)("},
    };
    const fs::path dir = scratchFolder();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        SampleReport sample;
        sample.printRows(1, 3);
        const fs::path pdf = dir / "info.pdf";
        ASSERT_TRUE(report::writePdf(sample.report.close(), pdf, c.info).ok());
        EXPECT_EQ(pdfInfoField(pdf, "Title"), c.title);
        EXPECT_EQ(pdfInfoField(pdf, "Subject"), c.subject);
        EXPECT_EQ(pdfInfoField(pdf, "Author"), "Oficina Personal");
        EXPECT_EQ(pdfInfoField(pdf, "Keywords"), c.keywords);
        EXPECT_EQ(pdfInfoField(pdf, "Creator"), "Tarvo");
        EXPECT_EQ(pdfInfoField(pdf, "Producer"), c.producer);
        EXPECT_EQ(pdfInfoField(pdf, "Pages"), "1");
        EXPECT_NE(pdfInfoField(pdf, "Page size").find("(A4)"), std::string::npos);
    }
}

// Text stays text: the fonts are embedded free fonts standing in for the named ones, and the
// page contents are compressed (no row text can be read in the file's bytes).
TEST(PdfFile, EmbedsTheMappedFontsAndCompressesItsStreams) {
    SampleReport sample;
    report::Band& mono = sample.report.detail("mono", 200);
    mono.text({0, 0, 6000, 200}, "Courier line 0123456789").withFont({"Courier New", 9});
    report::Band& serif = sample.report.detail("serif", 200);
    serif.text({0, 0, 6000, 200}, "Times line").withFont({"Times New Roman", 9, false, true});
    sample.printRows(1, 4);
    sample.report.print("mono");
    sample.report.print("serif");
    const fs::path pdf = scratchFolder() / "fonts.pdf";
    ASSERT_TRUE(report::writePdf(sample.report.close(), pdf, sampleInfo()).ok());

    const reporttest::CommandRun fonts = run("pdffonts " + quoted(pdf));
    ASSERT_EQ(fonts.status, 0);
    for (const char* font : {"LiberationSans-Bold", "LiberationSans", "LiberationMono", "LiberationSerif-Italic"}) {
        SCOPED_TRACE(font);
        std::istringstream in(fonts.output);
        std::string line;
        bool found = false;
        while (std::getline(in, line)) {
            if (line.find("+" + std::string(font) + " ") == std::string::npos) continue;
            found = true;
            // Columns: name type encoding emb sub uni object ID.
            EXPECT_NE(line.find(" yes yes yes "), std::string::npos) << line;
        }
        EXPECT_TRUE(found) << fonts.output;
    }
    EXPECT_NE(findLine(pdfLines(pdf), "Courier line 0123456789"), -1);

    const std::string bytes = readFile(pdf);
    EXPECT_NE(bytes.find("/FlateDecode"), std::string::npos);
    EXPECT_EQ(bytes.find("Employee"), std::string::npos);
    EXPECT_EQ(bytes.find("Courier line"), std::string::npos);
}

// A file that cannot be written is reported, and no older file of that name survives to
// pass for this report; no temporary file is left behind either.
TEST(PdfFile, FailureIsReportedAndRemovesTheOlderFile) {
    enum class Make { MissingFolder, DiskFull, NoPages, FolderInTheWay };
    struct Case {
        const char* what;
        Make make;
        int code;
    };
    const Case cases[] = {
        {"missing folder", Make::MissingFolder, core::errc::kPathNotFound},
        {"disk full", Make::DiskFull, core::errc::kFileSystemError},
        {"no pages", Make::NoPages, core::errc::kNotSupported},
        {"a folder of that name", Make::FolderInTheWay, core::errc::kFileSystemError},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path dir = scratchFolder();
        fs::path target = dir / "parte007.pdf";
        SampleReport sample;
        if (c.make != Make::NoPages) sample.printRows(1, 40);
        const report::Document doc = sample.report.close();
        switch (c.make) {
        case Make::MissingFolder: target = dir / "pdf" / "parte007.pdf"; break;
        case Make::FolderInTheWay: fs::create_directory(target); break;
        default: writeFile(target, "%PDF-1.4 yesterday's sheet"); break;
        }

        ShownMessages messages;
        core::clearError();
        report::OutputResult result;
        if (c.make == Make::DiskFull) {
            // The file system refuses to let the file grow past a few bytes.
            ::signal(SIGXFSZ, SIG_IGN);
            rlimit old{};
            ::getrlimit(RLIMIT_FSIZE, &old);
            rlimit small = old;
            small.rlim_cur = 2000;
            ::setrlimit(RLIMIT_FSIZE, &small);
            result = report::writePdf(doc, target, sampleInfo());
            ::setrlimit(RLIMIT_FSIZE, &old);
        } else {
            result = report::writePdf(doc, target, sampleInfo());
        }

        EXPECT_FALSE(result.ok());
        EXPECT_EQ(result.code, c.code) << result.text;
        EXPECT_NE(result.text.find(target.string()), std::string::npos) << result.text;
        EXPECT_EQ(core::errorCode(), c.code);
        if (c.make == Make::FolderInTheWay) EXPECT_TRUE(fs::is_directory(target));
        else EXPECT_FALSE(fs::exists(target));
        if (fs::exists(dir)) {
            for (const auto& entry : fs::directory_iterator(dir))
                EXPECT_EQ(entry.path(), target) << "left behind: " << entry.path();
        }
        ASSERT_EQ(messages.shown.size(), 1u);
        EXPECT_EQ(messages.shown[0].title, "File Creation Error");
        EXPECT_NE(messages.shown[0].text.find(target.string()), std::string::npos) << messages.shown[0].text;
    }
}

TEST(PdfFile, SilentFailureLeavesTheMessageToTheCaller) {
    const fs::path dir = scratchFolder();
    SampleReport sample;
    sample.printRows(1, 2);
    ShownMessages messages;
    const report::OutputResult result =
        report::writePdf(sample.report.close(), dir / "no" / "such.pdf", sampleInfo(), report::ErrorDisplay::Silent);
    EXPECT_EQ(result.code, core::errc::kPathNotFound);
    EXPECT_EQ(core::errorCode(), core::errc::kPathNotFound);
    EXPECT_TRUE(messages.shown.empty());
}

TEST(PdfFile, ReplacesAnOlderFileWholeAndLeavesNoTemporaryFile) {
    const fs::path dir = scratchFolder();
    const fs::path target = dir / "sheet.pdf";
    writeFile(target, "%PDF-1.4 yesterday's sheet");
    SampleReport sample;
    sample.printRows(1, 5);
    ASSERT_TRUE(report::writePdf(sample.report.close(), target, sampleInfo()).ok());
    EXPECT_EQ(pdfInfoField(target, "Pages"), "1");
    EXPECT_NE(findLine(pdfLines(target), "Employee 5"), -1);
    int files = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir)) ++files;
    EXPECT_EQ(files, 1);
    // Created like any new file: readable by others unless the umask says otherwise.
    const mode_t mask = ::umask(022);
    ::umask(mask);
    EXPECT_EQ(static_cast<unsigned>(fs::status(target).permissions() & fs::perms::all), 0666u & ~mask);
}

}  // namespace
