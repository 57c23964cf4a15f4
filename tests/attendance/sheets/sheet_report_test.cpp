// The daily sheet written as PDF and previewed, on the demo installation: the lines of each
// punch pattern, the file's name and document information, the clipboard copy, the preview,
// and the ways a run fails.
#include <sqlite3.h>

#include "attendance/sheets/armar_partes.h"
#include "attendance/sheets/parte_diario.h"
#include "platform/core/text.h"
#include "platform/data/sql_dialect.h"
#include "platform/data/sqlite_functions.h"
#include "tests/attendance/sheets/sheets_support.h"

namespace {

using namespace sheetstest;

using SheetReport = SheetTest;

void runPdf(core::Date date, int place, int site, int fourth) {
    ui::start([=] {
        RelojArmarPartesPDF(date, static_cast<std::int16_t>(place), static_cast<std::int16_t>(site),
                            static_cast<std::uint8_t>(fourth));
    });
}

TEST_F(SheetReport, PrintsEachPunchPatternInOrder) {
    struct Case {
        int place;
        std::vector<std::string> lines;  // UTF-8, as pdftotext reads them
    };
    const Case cases[] = {
        {10, {"4001 ALFA, ANA 07:58 12:01", "13:02 17:05"}},
        {11, {"4002 BETA, BRUNO 07:58 00:00", "4003 GAMMA, GABRIELA 08:00 16:00"}},
        {12, {"4004 DELTA, DIEGO 07:58 12:01", "13:02 00:00"}},
        {13,
         {"4006 ZETA, ZULEMA AUSENTE", "4007 ETA, EMILIO AUSENTE", "4005 ÉPSILON, ELENA 08:00 16:00",
          "4014 09:00 00:00"}},
        {14, {}},
        {15, {"4008 IOTA, IRENE AUSENTE", "4009 KAPPA, KEVIN AUSENTE"}},
        // 4011's only punch carries card code 0: a punch, paired, not an absence.
        {16, {"4010 LAMBDA, LUIS 07:58 00:00", "4011 MU, MARTA 10:00 00:00", "4012 NU, NÉSTOR 08:00 16:00"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("place " + std::to_string(c.place));
        runPdf(kSheetDate, c.place, 4, 1);
        op.waitAllEnded();
        const fs::path pdf = pdfOf(c.place);
        ASSERT_TRUE(fs::exists(pdf));
        EXPECT_EQ(bodyLines(pdf), c.lines);
        const std::vector<std::string> all = reporttest::pdfLines(pdf);
        ASSERT_GE(all.size(), 4u);
        // The heading's letters stand one blank apart, which the layout reading takes for a
        // word; the raw reading keeps them.
        EXPECT_EQ(all[0], "VELMARO - Parte Diario de Entradas y Salidas del Personal");
        const auto raw = reporttest::run("pdftotext -raw -l 1 " + reporttest::quoted(pdf) + " -");
        EXPECT_EQ(raw.output.substr(0, raw.output.find('\n')),
                  "V E L M A R O - P a r t e D i a r i o d e E n t r a d a s y S a l i d a s d e l P e r s o n a l");
        EXPECT_EQ(all[1], "Legajo Nombre Marcada Nº 1 Marcada Nº 2 Observaciones");
        EXPECT_EQ(all[2], "Sede Sede de Pruebas 004 Fecha: 05/03/2011");
        EXPECT_EQ(all[3].rfind("Sector ", 0), 0u);
        EXPECT_NE(all[3].find(" 0" + std::to_string(c.place)), std::string::npos) << all[3];
        EXPECT_EQ(all.back(), "Página 01");
    }
}

// Names holding every byte that is no letter: each employee's line on its own line, in order,
// a blank for each such byte (a hyphen for the soft hyphen) and the columns after the name in
// their place; nothing sinks onto the lines of the employees after it.
TEST_F(SheetReport, NoByteInANameMovesALine) {
    runPdf(kSheetDate, 19, 4, 1);
    op.waitAllEnded();
    const fs::path pdf = pdfOf(19);
    ASSERT_TRUE(fs::exists(pdf));
    fs::copy_file(pdf, fs::path(SHEETS_OUTPUT_DIR) / "odd-names-sheet.pdf", fs::copy_options::overwrite_existing);
    const std::vector<reporttest::PdfWord> words = reporttest::pdfWords(pdf);
    auto onLine = [&words](double top) {
        std::vector<reporttest::PdfWord> line;
        for (const auto& w : words)
            if (std::abs(w.yMin - top) < 0.3) line.push_back(w);
        std::sort(line.begin(), line.end(), [](const auto& a, const auto& b) { return a.xMin < b.xMin; });
        return line;
    };
    auto find = [&words](const std::string& text) {
        for (const auto& w : words)
            if (w.text == text) return w;
        ADD_FAILURE() << "no word " << text;
        return reporttest::PdfWord{};
    };
    const double first = find("4020").yMin;
    const double pitch = 250 * 72.0 / 1000;  // a separator and a line
    const double nameLeft = find("RARO").xMin;
    const double remarks = find("Observaciones").xMin;
    for (std::size_t i = 0; i < oddNameEmployees().size(); ++i) {
        const OddNameEmployee& e = oddNameEmployees()[i];
        SCOPED_TRACE(e.legajo);
        std::vector<std::string> expected{std::to_string(e.legajo)};
        std::string word;
        for (char ch : e.name) {
            const auto b = static_cast<unsigned char>(ch);
            if (b < 0x20 || b == 0x7F || b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D || ch == ' ') {
                if (!word.empty()) expected.push_back(word);
                word.clear();
            } else {
                word += b == 0xAD ? '-' : ch;
            }
        }
        expected.push_back(word);
        expected.push_back("AUSENTE");
        const auto line = onLine(first + static_cast<double>(i) * pitch);
        std::vector<std::string> texts;
        for (const auto& w : line) texts.push_back(w.text);
        ASSERT_EQ(texts, expected);
        EXPECT_NEAR(line[1].xMin, nameLeft, 0.3);
        EXPECT_NEAR(line.back().xMin, remarks, 1.5);
    }
    EXPECT_GT(find("P\xC3\xA1gina").yMin, first + static_cast<double>(oddNameEmployees().size()) * pitch);
}

// A place above 999 writes a file of its own, named with every digit of its code, and its
// sheet names the place whole.
TEST_F(SheetReport, APlaceAbove999HasAFileOfItsOwn) {
    runPdf(kSheetDate, 1000, 4, 1);
    op.waitAllEnded();
    EXPECT_TRUE(session.frontEnd().dialogs().empty());
    const fs::path pdf = dir / "c" / "pdf" / "parte1000.pdf";
    ASSERT_TRUE(fs::exists(pdf));
    EXPECT_FALSE(fs::exists(dir / "c" / "pdf" / "parte###.pdf"));
    EXPECT_EQ(bodyLines(pdf), (std::vector<std::string>{"4013 OMICRON, OSCAR 08:00 16:00"}));
    const std::vector<std::string> all = reporttest::pdfLines(pdf);
    ASSERT_GE(all.size(), 4u);
    EXPECT_EQ(all[3], "Sector Mil 1000");
}

// The file name, the document information, the clipboard copy of the statement and the
// picture of a demo sheet (kept in the build folder to be looked at).
TEST_F(SheetReport, WritesTheNamedFileWithItsInformation) {
    EXPECT_EQ(parteFileName(7), "c:\\pdf\\parte007.pdf");
    EXPECT_EQ(parteFileName(12), "c:\\pdf\\parte012.pdf");
    EXPECT_EQ(parteFileName(999), "c:\\pdf\\parte999.pdf");
    EXPECT_EQ(parteFileName(1000), "c:\\pdf\\parte1000.pdf");
    EXPECT_EQ(parteFileName(32767), "c:\\pdf\\parte32767.pdf");
    EXPECT_EQ(parteStatement(kSheetDate, 12, 4),
              " select srl_legajo,his_hora, isnull(emp_nombre,'') as emp_nombre, HIS_TARJETA from "
              "personal..SEDE_RELOJ_EMP  left outer join personal..empleados on (emp_servicio * 1000 + emp_legajo) = "
              "srl_legajo  left outer join personal..hisreloj on his_legajo = srl_legajo and his_fecha = '05/03/2011' "
              "where srl_lugar = 12 and srl_sede =  4  ORDER BY HIS_Fecha, SRL_Lugar, SRL_Legajo, HIS_Hora ");

    runPdf(kSheetDate, 12, 4, 1);
    op.waitAllEnded();
    const fs::path pdf = pdfOf(12);
    ASSERT_TRUE(fs::exists(pdf));
    EXPECT_EQ(reporttest::pdfInfoField(pdf, "Title"), "Parte Diario Personal");
    EXPECT_EQ(reporttest::pdfInfoField(pdf, "Subject"), "Oficina Personal");
    EXPECT_EQ(reporttest::pdfInfoField(pdf, "Author"), "Oficina Personal");
    EXPECT_EQ(reporttest::pdfInfoField(pdf, "Creator"), "Tarvo");
    EXPECT_EQ(reporttest::pdfInfoField(pdf, "Producer"), "Tarvo");
    const std::string keywords = reporttest::pdfInfoField(pdf, "Keywords");
    EXPECT_TRUE(keywords.empty() || keywords == "<no Keywords>") << keywords;
    EXPECT_EQ(reporttest::pdfInfoField(pdf, "Pages"), "1");
    EXPECT_EQ(session.frontEnd().clipboardText(), core::padTo(parteStatement(kSheetDate, 12, 4), 4000))
        << "the statement as built, before the upper-casing, in its whole buffer";

    // A demo place's sheet of the last working day, as a picture.
    core::Date day = core::today() - 1;
    while (core::weekdayOf(day) == 0 || core::weekdayOf(day) == 6) --day;
    runPdf(day, 1, 1, 1);
    op.waitAllEnded();
    const fs::path demo = fs::path(SHEETS_OUTPUT_DIR) / "demo-sheet.pdf";
    fs::copy_file(pdfOf(1), demo, fs::copy_options::overwrite_existing);
    const fs::path png = fs::path(SHEETS_OUTPUT_DIR) / "demo-sheet";
    fs::remove(png.string() + ".png");
    const auto r = reporttest::run("pdftoppm -png -r 100 -singlefile " + reporttest::quoted(demo) + " " +
                                   reporttest::quoted(png));
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(fs::exists(png.string() + ".png"));
    const std::vector<std::string> body = bodyLines(demo);
    ASSERT_EQ(body.size(), 2u) << "two employees, each with an entry and an exit or a missing exit";
    EXPECT_EQ(body[0].rfind("1001 GÓMEZ, MARÍA JOSÉ ", 0), 0u) << body[0];
    EXPECT_EQ(body[1].rfind("1002 PÉREZ, JUAN CARLOS ", 0), 0u) << body[1];
}

// Copies 0 previews: the previewer shows the sheet, and the pages reach the target only when
// the operator prints them there.
TEST_F(SheetReport, PreviewsFirstWhenAsked) {
    const fs::path pdf = pdfOf(10);
    fs::remove(pdf);
    runPdf(kSheetDate, 10, 4, 0);
    ui::WindowId w = op.waitForWindow("Vista Previa");
    EXPECT_EQ(op.text(w, "?PREVIEW:ZOOM"), "100%");
    EXPECT_EQ(op.text(w, "?PREVIEW:PAGE"), "P\xE1gina 1 de 1");
    EXPECT_TRUE(fs::exists(op.text(w, "?PREVIEW:IMAGE")));
    EXPECT_FALSE(fs::exists(pdf)) << "nothing is written before the operator prints";
    op.press(w, "?PREVIEW:PRINT");
    op.waitAllEnded();
    EXPECT_TRUE(fs::exists(pdf));
    EXPECT_EQ(bodyLines(pdf), (std::vector<std::string>{"4001 ALFA, ANA 07:58 12:01", "13:02 17:05"}));

    // The paper sheet with copies 0 is previewed too; discarding it prints nothing.
    ui::start([] { RelojArmarPartesPRT(kSheetDate, 10, 4, 0); });
    w = op.waitForWindow("Vista Previa");
    op.press(w, "?PREVIEW:EXIT");
    op.waitAllEnded();
    EXPECT_EQ(ui::threadValues().response, 0) << "the test's own thread is untouched";
}

TEST_F(SheetReport, APlaceWithoutRowShowsNoRecordsAndWritesNothing) {
    runPdf(kSheetDate, 99, 4, 1);
    auto box = op.waitForDialog();
    EXPECT_EQ(box->caption, "No Records");
    EXPECT_EQ(box->text, "There are no records available to process.");
    op.answer(box, 1);
    op.waitAllEnded();
    EXPECT_FALSE(fs::exists(pdfOf(99)));
}

// The sheet's statement reaches every table through an index: the place's assignments by
// site and place, each employee by the full number it is joined on, the punches by date and
// employee. A scan here costs a pass over a whole table for each line of the sheet.
TEST_F(SheetReport, TheStatementReadsEveryTableThroughAnIndex) {
    const fs::path db = dir / "db" / "personal.sqlite";
    sqlite3* c = nullptr;
    ASSERT_EQ(sqlite3_open_v2(db.c_str(), &c, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    ASSERT_EQ(data::sqlitefn::registerAll(c), SQLITE_OK);
    const std::string statement = core::upper(parteStatement(kSheetDate, 10, 4));
    const std::string sql = "EXPLAIN QUERY PLAN " + data::translateForSqlite(statement, nullptr, "personal");
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(c, sql.c_str(), -1, &st, nullptr), SQLITE_OK) << sqlite3_errmsg(c);
    std::vector<std::string> steps;
    while (sqlite3_step(st) == SQLITE_ROW) steps.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 3)));
    sqlite3_finalize(st);
    sqlite3_close(c);
    std::string plan;
    for (const std::string& s : steps) plan += s + "\n";
    int searches = 0;
    for (const std::string& s : steps) {
        EXPECT_NE(s.rfind("SCAN ", 0), 0u) << plan;
        if (s.rfind("SEARCH ", 0) == 0) ++searches;
    }
    EXPECT_EQ(searches, 3) << plan;
    EXPECT_NE(plan.find("EMPLEADOS_IX_EMPLEADOS_NUMERO"), std::string::npos) << plan;
}

// A statement the database refuses: "Stop" with the driver's words; Ignore goes on with no
// rows, so the sheet holds the place block and one separator.
TEST_F(SheetReport, ARefusedStatementStopsWithTheDriversText) {
    const fs::path db = dir / "db" / "personal.sqlite";
    auto exec = [&db](const char* sql) {
        sqlite3* c = nullptr;
        ASSERT_EQ(sqlite3_open(db.c_str(), &c), SQLITE_OK);
        // The schema names the program's own collation.
        ASSERT_EQ(data::sqlitefn::registerAll(c), SQLITE_OK);
        sqlite3_busy_timeout(c, 10000);
        char* err = nullptr;
        EXPECT_EQ(sqlite3_exec(c, sql, nullptr, nullptr, &err), SQLITE_OK) << (err ? err : "");
        sqlite3_free(err);
        sqlite3_close(c);
    };
    exec("ALTER TABLE HISRELOJ RENAME TO HISRELOJ_AWAY");
    struct Restore {
        std::function<void()> f;
        ~Restore() { f(); }
    } restore{[&] { exec("ALTER TABLE HISRELOJ_AWAY RENAME TO HISRELOJ"); }};

    fs::remove(pdfOf(10));
    runPdf(kSheetDate, 10, 4, 1);
    auto box = op.waitForDialog();
    EXPECT_EQ(box->caption, "Stop");
    EXPECT_NE(core::lower(box->text).find("hisreloj"), std::string::npos) << box->text;
    EXPECT_EQ(box->buttons, (std::vector<std::string>{"&Abort", "&Ignore"}));
    op.answer(box, "Ignore");
    op.waitAllEnded();
    ASSERT_TRUE(fs::exists(pdfOf(10)));
    EXPECT_TRUE(bodyLines(pdfOf(10)).empty());
    EXPECT_EQ(reporttest::pdfLines(pdfOf(10)).back(), "Página 01");
}

// A missing folder: the error manager tells the operator, and no file of that name is left.
TEST_F(SheetReport, AFileThatCannotBeWrittenIsReported) {
    fs::remove_all(dir / "c" / "pdf");
    runPdf(kSheetDate, 10, 4, 1);
    auto box = op.waitForDialog();
    EXPECT_NE(box->text.find("parte010.pdf"), std::string::npos) << box->text;
    op.answer(box, 1);
    op.waitAllEnded();
    EXPECT_FALSE(fs::exists(pdfOf(10)));
}

}  // namespace
