// Queue_Excel and Queue_Word on the exporter frame, their files read by openpyxl and
// LibreOffice: the sheet layout, typed values kept as the list has them, dates, totals over
// sheets, wide lists, formats, failures, three exports at once, and the Word table.
#include <algorithm>
#include <thread>

#include "export/office/office.h"
#include "export/window/trace.h"
#include "export/writers/writers.h"
#include "platform/core/codepage.h"
#include "platform/automation/container.h"
#include "platform/core/datetime.h"
#include "tests/export/export_support.h"
#include "tests/support/office_readers.h"

namespace exporttest {
namespace {

using namespace listexport;
using testsupport::cellStyle;
using testsupport::cellValue;

// Legajo "@n05", codigo "@s10" (texts a spreadsheet would change), fecha "@d6", lugar "@n_4"
// totalled, nota "@S255".
core::Queue officeQueue() {
    // The field order fixes the numbers that addRow's set calls and every column list such as
    // "1,2,3,4,5," use: 1 legajo, 2 codigo, 3 fecha (a date held as a Long), 4 lugar, 5 nota.
    // Reordering the fields moves every expected cell.
    return core::Queue({{"SED2:SRL_Legajo", FieldType::Long},
                        {"LOC:Codigo", FieldType::String, 10},
                        {"LOC:Fecha", FieldType::Long},
                        {"SED2:SRL_Lugar", FieldType::Long},
                        {"LOC:Nota", FieldType::String, 40}});
}

void addRow(core::Queue& q, std::int64_t legajo, const std::string& codigo, std::int64_t fecha, std::int64_t lugar,
            const std::string& nota) {
    // Clearing first means a field this call does not set cannot keep the previous row's value.
    // add then appends the buffer as a new row.
    q.clearBuffer();
    q.set(1, legajo);
    q.set(2, codigo);
    q.set(3, fecha);
    q.set(4, lugar);
    q.set(5, nota);
    q.add();
}

// Each descriptor takes the field number, heading, width and picture. A trailing 1, given here
// only to Lugar, marks the column that gets a totals formula.
core::Queue officeDescriptors() {
    core::Queue d = descriptorQueue();
    addDescriptor(d, 1, "Legajo", 10, "@n05");
    addDescriptor(d, 2, "C\xF3" "digo", 20, "@s10");
    addDescriptor(d, 3, "Fecha", 20, "@d6");
    addDescriptor(d, 4, "Lugar", 8, "@n_4", 1);
    addDescriptor(d, 5, "Nota", 40, "@S255");
    return d;
}

// Fixture for the office exporters. SetUp fills three rows that probe what a spreadsheet would
// otherwise change: a code with leading zeros, one that looks like a date, one that starts with
// "=", a zero date, a leap day, and notes holding a tab and a CR LF.
class OfficeExport : public ExportTest {
protected:
    void SetUp() override {
        ExportTest::SetUp();
        // With the title in row 4, these rows land in sheet rows 7, 8 and 9. The headings sit in
        // row 6 and the totals in row 10.
        addRow(data, 12, "0012", core::makeDate(12, 31, 1925), 10, "uno\tdos");
        addRow(data, 345, "1-2", 0, 7, "l\xEDnea\r\notra");
        addRow(data, 6789, "=A1", core::makeDate(2, 29, 2024), 2024, "tres");
    }
    // The folder "c:\\" is the test folder: files written under it are checked at folder.path().
    // createExcel 1 asks for a new workbook. Autoformat 16 makes no AutoFormat call, as the
    // autoformat test checks.
    ExportContext givenName(const std::string& name) {
        ExportContext c = contextFor(data, descriptors, "1,2,3,4,5,");
        c.options.pathOutput = "c:\\";
        c.options.fileName = name;
        c.options.createExcel = 1;
        c.options.autoformato = 16;
        c.options.titulo = "Personal por lugar";
        return c;
    }
    // Queue_Excel over `q` into a new workbook named `file` in c:\, without an autoformat.
    void excelInto(core::Queue& q, core::Queue& d, const std::string& campos, const std::string& file) {
        // Unlike givenName, no title is set, so only the headings and data reach the sheet.
        ExportContext context = contextFor(q, d, campos);
        context.options.pathOutput = "c:\\";
        context.options.fileName = file;
        context.options.createExcel = 1;
        context.options.autoformato = 16;
        onProgramThread([&] { Queue_Excel(context); });
    }
    // The reader returns a flat map of facts. An "error" key means it could not read the file;
    // ADD_FAILURE reports this without stopping the test, which then finds its cells missing.
    std::map<std::string, std::string> xlsx(const std::string& name) {
        auto f = testsupport::readXlsx(folder.path() / name);
        if (f.count("error")) ADD_FAILURE() << f["error"];
        return f;
    }
    // Renders a document for a visual check. Headless LibreOffice converts it to PDF with a
    // profile and HOME of its own under `work`, then pdftoppm rasterises one page at 60 dpi into
    // OFFICE_OUTPUT_DIR.
    void picture(const fs::path& document, const std::string& png) {
        const fs::path work = folder.path() / ("pdf-" + png);
        fs::create_directories(work);
        run("cd '" + work.string() + "' && HOME='" + work.string() + "' soffice --headless --norestore -env:UserInstallation=file://" +
            (work / "profile").string() + " --convert-to pdf --outdir '" + work.string() + "' '" + document.string() +
            "' >/dev/null 2>&1");
        // soffice names the PDF after the document's stem. pdftoppm adds ".png" to the root it is
        // given, hence the check on png + ".png".
        const fs::path pdf = work / (document.stem().string() + ".pdf");
        run("pdftoppm -png -r 60 -singlefile '" + pdf.string() + "' '" + (fs::path(OFFICE_OUTPUT_DIR) / png).string() + "'");
        EXPECT_TRUE(fs::exists(fs::path(OFFICE_OUTPUT_DIR) / (png + ".png"))) << png;
    }
    core::Queue data = officeQueue();
    core::Queue descriptors = officeDescriptors();
};

TEST_F(OfficeExport, ExcelLaysTheListOutAndKeepsItsTexts) {
    // A file name without a folder prefix plus pathOutput means no save dialog appears.
    ExportContext context = givenName("lista");
    onProgramThread([&] { Queue_Excel(context); });
    EXPECT_TRUE(shownMessages().empty());
    // Folder and name given: no ".xls" is added.
    ASSERT_TRUE(fs::exists(folder.path() / "lista"));
    // Queue_Excel writes back the row where the title landed.
    EXPECT_EQ(context.options.excelInicio, 4);  // the title row
    EXPECT_EQ(context.options.archivo, "");
    const auto f = xlsx("lista");
    // cellValue prefixes the type the reader found: "s " text, "n " number, "d " date, "f "
    // formula; "(none)" means no cell.
    EXPECT_EQ(cellValue(f, "Sheet1!A4"), "s Personal por lugar");
    // The title is merged across the five exported columns, A to E.
    EXPECT_EQ(f.at("merges"), "Sheet1 A4:E4");
    const char* headings[] = {"Legajo", "C\xC3\xB3" "digo", "Fecha", "Lugar", "Nota"};
    for (int k = 0; k < 5; ++k) {
        // Headings are two rows under the title: row 4 + 2 = 6, in columns A to E.
        const std::string at = "Sheet1!" + columnLetters(k + 1) + "6";
        // The reader gives text as UTF-8, so the expected accented heading differs in bytes from
        // the descriptor's.
        EXPECT_EQ(cellValue(f, at), std::string("s ") + headings[k]);
        // Headings are stored as text (format "@"), bold and italic.
        EXPECT_NE(cellStyle(f, at).find("fmt=@ b=1 i=1"), std::string::npos) << cellStyle(f, at);
    }
    // "@N" columns stay numbers; text pictures keep their text as the list has it.
    EXPECT_EQ(cellValue(f, "Sheet1!A7"), "n 12");
    EXPECT_EQ(cellValue(f, "Sheet1!B7"), "s 0012");
    EXPECT_EQ(cellValue(f, "Sheet1!B8"), "s 1-2");
    EXPECT_EQ(cellValue(f, "Sheet1!B9"), "s =A1");
    // makeDate(12, 31, 1925) becomes a true date cell with a day/month/year format rather than its
    // stored number.
    EXPECT_EQ(cellValue(f, "Sheet1!C7"), "d 1925-12-31 00:00:00");
    EXPECT_NE(cellStyle(f, "Sheet1!C7").find("fmt=dd/mm/yyyy;@ "), std::string::npos);
    EXPECT_EQ(cellValue(f, "Sheet1!C8"), "n ");  // date 0: the format and no value
    EXPECT_NE(cellStyle(f, "Sheet1!C8").find("fmt=dd/mm/yyyy;@ "), std::string::npos);
    EXPECT_EQ(cellValue(f, "Sheet1!C9"), "d 2024-02-29 00:00:00");
    EXPECT_EQ(cellValue(f, "Sheet1!D9"), "n 2024");
    EXPECT_EQ(cellValue(f, "Sheet1!E7"), "s uno\tdos");
    EXPECT_NE(cellStyle(f, "Sheet1!E7").find("fmt=@ "), std::string::npos);
    // The totals row right below the data.
    EXPECT_EQ(cellValue(f, "Sheet1!D10"), "f =SUM(D7:D9)");
    EXPECT_NE(cellStyle(f, "Sheet1!D10").find("fill=FF00FFFF"), std::string::npos);
    // Untotalled columns get no cell in the totals row.
    EXPECT_EQ(cellValue(f, "Sheet1!A10"), "(none)");
    // Columns fitted: the long heading "Personal por lugar" is merged and widens nothing.
    EXPECT_GT(std::stod(f.at("width Sheet1 C")), 9.0);
    EXPECT_LT(std::stod(f.at("width Sheet1 A")), 9.0);
    // Saved as an image for inspection; the assertions above are the checks.
    picture(folder.path() / "lista", "excel-demo");
}

TEST_F(OfficeExport, ExcelTotalsSumTheNumbersOfTextColumns) {
    // Totalled columns under a text picture and unformatted: their numbers go as numbers,
    // shown as the texts were; a text that is no number stays text. Beside them, an untotalled
    // text column keeps its codes as text.
    core::Queue q({{"Horas", FieldType::String, 10}, {"Monto", FieldType::String, 10}, {"Codigo", FieldType::String, 10}});
    core::Queue d = descriptorQueue();
    // Horas sits under a five-character text picture and Monto under an unformatted one. Both are
    // totalled, so their numeric texts become numbers.
    addDescriptor(d, 1, "Horas", 10, "@s5", 1);
    addDescriptor(d, 2, "Monto", 10, "@S255", 1);
    addDescriptor(d, 3, "Codigo", 10, "@s5");
    // Traced through the checks: "0012" becomes 12 with format 0000, keeping its four digits on
    // screen. "10.50" becomes 10.5 with 0.00. "abc" stays text. Codigo keeps "0012" and "1.5" as
    // text because it has no total.
    const char* rows[][3] = {{"0012", "10.50", "0012"}, {"7", "-3", "7"}, {"abc", "2", "x"}, {"1.5", "", "1.5"}};
    for (const auto& r : rows) {
        q.clearBuffer();
        for (int k = 0; k < 3; ++k) q.set(k + 1, std::string(r[k]));
        q.add();
    }
    ExportContext context = contextFor(q, d, "1,2,3,");
    context.options.pathOutput = "c:\\";
    context.options.fileName = "totales.xlsx";
    context.options.createExcel = 1;
    context.options.autoformato = 16;
    onProgramThread([&] { Queue_Excel(context); });
    EXPECT_TRUE(shownMessages().empty());
    const auto f = xlsx("totales.xlsx");
    EXPECT_EQ(cellValue(f, "Sheet1!A7"), "n 12");
    EXPECT_NE(cellStyle(f, "Sheet1!A7").find("fmt=0000 "), std::string::npos) << cellStyle(f, "Sheet1!A7");
    EXPECT_EQ(cellValue(f, "Sheet1!A8"), "n 7");
    EXPECT_EQ(cellValue(f, "Sheet1!A9"), "s abc");
    EXPECT_EQ(cellValue(f, "Sheet1!A10"), "n 1.5");
    EXPECT_EQ(cellValue(f, "Sheet1!B7"), "n 10.5");
    EXPECT_NE(cellStyle(f, "Sheet1!B7").find("fmt=0.00 "), std::string::npos) << cellStyle(f, "Sheet1!B7");
    EXPECT_EQ(cellValue(f, "Sheet1!B8"), "n -3");
    EXPECT_EQ(cellValue(f, "Sheet1!C7"), "s 0012");
    EXPECT_EQ(cellValue(f, "Sheet1!C10"), "s 1.5");
    // Four data rows, 7 to 10, so each total sits in row 11.
    EXPECT_EQ(cellValue(f, "Sheet1!A11"), "f =SUM(A7:A10)");
    EXPECT_EQ(cellValue(f, "Sheet1!B11"), "f =SUM(B7:B10)");
    // The totals a reader shows without calculating: the values stored with the formulas.
    const fs::path script = folder.path() / "totals.py";
    // With data_only=True, openpyxl returns the cached value stored beside each formula, not the
    // formula. This checks that values were written without a spreadsheet recalculating.
    std::ofstream(script) << "import sys, openpyxl\n"
                             "ws = openpyxl.load_workbook(sys.argv[1], data_only=True).active\n"
                             "print(ws['A11'].value, ws['B11'].value)\n";
    // Column A sums 12 + 7 + 1.5 = 20.5, skipping the text "abc". Column B sums 10.5 - 3 + 2 =
    // 9.5, skipping the empty cell.
    EXPECT_EQ(run("/usr/bin/python3 " + script.string() + " " + (folder.path() / "totales.xlsx").string()), "20.5 9.5\n");
}

TEST_F(OfficeExport, ExcelHeadingLinesAndStartRow) {
    ExportContext context = givenName("h.xls");
    // The start row moves the whole layout: header lines from row 3, the title at row 8 and the
    // headings at row 10.
    context.options.excelInicio = 3;
    context.options.header1 = "Empresa 0012";
    context.options.header2 = "1-2 de enero";
    onProgramThread([&] { Queue_Excel(context); });
    const auto f = xlsx("h.xls");
    EXPECT_EQ(cellValue(f, "Sheet1!A3"), "s Empresa 0012");
    // The first heading line is written in 14-point Calibri.
    EXPECT_NE(cellStyle(f, "Sheet1!A3").find("font=Calibri/14.0"), std::string::npos);
    EXPECT_EQ(cellValue(f, "Sheet1!A4"), "s 1-2 de enero");
    EXPECT_EQ(cellValue(f, "Sheet1!A8"), "s Personal por lugar");
    EXPECT_EQ(cellValue(f, "Sheet1!A10"), "s Legajo");
    // excelInicio is overwritten with the title's row, 8, not the 3 passed in.
    EXPECT_EQ(context.options.excelInicio, 8);
}

TEST_F(OfficeExport, ExcelWideListsGoOnPastZAndPastDZ) {
    // The widths are 26 columns (ends at Z), 27 (first two-letter column) and 131 (past DZ).
    for (int columns : {26, 27, 131}) {
        std::vector<core::QueueField> fields;
        core::Queue d = descriptorQueue();
        for (int k = 1; k <= columns; ++k) {
            fields.push_back({"C" + std::to_string(k), FieldType::Long});
            // Every column is a Long under "@n_6", untotalled, so the last row holds only values.
            addDescriptor(d, k, "H" + std::to_string(k), 6, "@n_6");
        }
        core::Queue q(fields);
        q.clearBuffer();
        // Column k holds k * 10, so the value expected under any letter follows from its number.
        for (int k = 1; k <= columns; ++k) q.set(k, std::int64_t{k * 10});
        q.add();
        std::string campos;
        for (int k = 1; k <= columns; ++k) campos += std::to_string(k) + ",";
        ExportContext context = contextFor(q, d, campos);
        context.options.pathOutput = "c:\\";
        context.options.fileName = "ancho" + std::to_string(columns) + ".xls";
        context.options.createExcel = 1;
        context.options.autoformato = 16;
        onProgramThread([&] { Queue_Excel(context); });
        const auto f = xlsx("ancho" + std::to_string(columns) + ".xls");
        // For each width, the test expects the title merge to stop at column Z.
        EXPECT_EQ(f.at("merges"), columns == 26 ? "Sheet1 A4:Z4" : "Sheet1 A4:Z4");
        const std::string last = columnLetters(columns);
        EXPECT_EQ(cellValue(f, "Sheet1!" + last + "6"), "s H" + std::to_string(columns)) << columns;
        EXPECT_EQ(cellValue(f, "Sheet1!" + last + "7"), "n " + std::to_string(columns * 10)) << columns;
    }
    // 131 = 5 * 26 + 1 gives "EA". 16384 is the last column of an xlsx sheet: X=24, F=6, D=4, and
    // 24 * 676 + 6 * 26 + 4 = 16384.
    EXPECT_EQ(columnLetters(131), "EA");
    EXPECT_EQ(columnLetters(16384), "XFD");
}

// The letters of a column are read from the sheet's own naming, never from the function that
// makes them: every multiple of 26 ends in "Z" and the column after it starts the next letter.
TEST(ExcelColumnLetters, EveryMultipleOf26EndsInZ) {
    // Each case pairs a column number with its letters as spreadsheets name them.
    struct Case {
        int k;
        const char* letters;
    };
    const Case cases[] = {{1, "A"},    {25, "Y"},   {26, "Z"},     {27, "AA"},    {52, "AZ"},   {53, "BA"},
                          {78, "BZ"},  {676, "YZ"}, {677, "ZA"},   {702, "ZZ"},   {703, "AAA"}, {728, "AAZ"},
                          {729, "ABA"}, {18278, "ZZZ"}};
    // The letters count in base 26 with digits 1 to 26 and no zero. So 27 = 1 * 26 + 1 gives "AA",
    // 702 = 26 * 26 + 26 gives "ZZ", and 703 moves to three letters.
    for (const Case& c : cases) EXPECT_EQ(columnLetters(c.k), c.letters) << c.k;
}

TEST_F(OfficeExport, ExcelHeadingsAndValuesStandUnderTheLettersPastEveryZ) {
    // 131 columns (about as many as the request's column list can name): the headings and
    // values around each multiple of 26 land where a spreadsheet reader finds them by its own
    // letters.
    constexpr int columns = 131;
    std::vector<core::QueueField> fields;
    core::Queue d = descriptorQueue();
    std::string campos;
    for (int k = 1; k <= columns; ++k) {
        fields.push_back({"C" + std::to_string(k), FieldType::Long});
        addDescriptor(d, k, "H" + std::to_string(k), 6, "@n_6");
        campos += std::to_string(k) + ",";
    }
    core::Queue q(fields);
    // The single row gives column k the value k * 10, read back in row 7.
    for (int k = 1; k <= columns; ++k) q.set(k, std::int64_t{k * 10});
    q.add();
    // This goes through excelInto, so no title row; headings are still expected in row 6 and
    // values in row 7.
    excelInto(q, d, campos, "letras.xlsx");
    EXPECT_TRUE(shownMessages().empty());
    const auto f = xlsx("letras.xlsx");
    // Pairs around each multiple of 26 up to the last column, where an off-by-one in the letters
    // would show.
    const std::pair<const char*, int> expected[] = {{"Z", 26},  {"AA", 27}, {"AZ", 52},  {"BA", 53},
                                                    {"BZ", 78}, {"CZ", 104}, {"DZ", 130}, {"EA", 131}};
    for (const auto& [letters, k] : expected) {
        EXPECT_EQ(cellValue(f, std::string("Sheet1!") + letters + "6"), "s H" + std::to_string(k)) << letters;
        EXPECT_EQ(cellValue(f, std::string("Sheet1!") + letters + "7"), "n " + std::to_string(k * 10)) << letters;
    }
    // Nothing is written past the 131st column.
    EXPECT_EQ(cellValue(f, "Sheet1!EB6"), "(none)");
}

TEST_F(OfficeExport, ExcelMovesToTheWorkbooksNextSheetWithoutAddingAnEmptyOne) {
    // A new workbook has three sheets: the list goes on in the second, and the workbook keeps
    // its three, the third untouched.
    core::Queue q({{"N", FieldType::Long}});
    core::Queue d = descriptorQueue();
    addDescriptor(d, 1, "Horas", 6, "@n_6");
    // 59995 rows holding i % 5 + 1. Sheet1 rows 7 to 60000 take 59994 of them, so exactly one row
    // spills to the second sheet.
    for (std::int64_t i = 1; i <= 59995; ++i) q.set(1, i % 5 + 1), q.add();
    std::vector<std::string> sheetCalls;
    {
        // Only automation requests whose member starts with "Sheets" are recorded.
        automation::RequestHook hook([&](const automation::RecordedRequest& r) {
            if (r.member.rfind("Sheets", 0) == 0) sheetCalls.push_back(r.member);
        });
        // The hook lives only in this block, so recording stops once the export returns.
        excelInto(q, d, "1,", "hojas.xlsx");
    }
    EXPECT_TRUE(shownMessages().empty());
    // The sheet count is asked once, then the second sheet is selected, the first again, and the
    // second last. No Add call appears, which is why the workbook keeps its three sheets.
    EXPECT_EQ(sheetCalls, (std::vector<std::string>{"Sheets.Count", "Sheets(2).Select", "Sheets(1).Select", "Sheets(2).Select"}));
    const auto f = xlsx("hojas.xlsx");
    EXPECT_EQ(f.at("sheets"), "Sheet1,Sheet2,Sheet3");
    // Row 60000 of Sheet1 holds row 59994, the last one that fits.
    EXPECT_EQ(cellValue(f, "Sheet1!A60000"), "n " + std::to_string(59994 % 5 + 1));
    // On the second sheet the data starts at row 4, not after a title and headings.
    EXPECT_EQ(cellValue(f, "Sheet2!A4"), "n " + std::to_string(59995 % 5 + 1));
    EXPECT_EQ(cellValue(f, "Sheet2!A5"), "(none)");
    // No "cell Sheet3!" key in the reader's facts means the third sheet holds no cell at all.
    for (const auto& [key, value] : f) EXPECT_NE(key.rfind("cell Sheet3!", 0), 0u) << key << " " << value;
}

TEST_F(OfficeExport, ExcelGoesOnToTheNextSheetsAndTotalsThemAll) {
    core::Queue q({{"N", FieldType::Long}});
    core::Queue d = descriptorQueue();
    addDescriptor(d, 1, "Horas", 6, "@n_6", 1);
    // 60001 rows: 59994 fill Sheet1 rows 7 to 60000, and the remaining 7 go to Sheet2 rows 4 to
    // 10.
    const int rows = 60001;
    for (int i = 1; i <= rows; ++i) {
        q.clearBuffer();
        q.set(1, std::int64_t{i % 7});
        q.add();
    }
    ExportContext context = contextFor(q, d, "1,");
    context.options.pathOutput = "c:\\";
    context.options.fileName = "largo.xls";
    context.options.createExcel = 1;
    context.options.autoformato = 16;
    onProgramThread([&] { Queue_Excel(context); });
    EXPECT_TRUE(shownMessages().empty());
    const auto f = xlsx("largo.xls");
    // Rows 7 to 60000 on the first sheet, the rest from row 4 of the second.
    EXPECT_EQ(cellValue(f, "Sheet1!A60000"), "n " + std::to_string(59994 % 7));
    EXPECT_EQ(cellValue(f, "Sheet1!A60001"), "(none)");
    EXPECT_EQ(cellValue(f, "Sheet2!A4"), "n " + std::to_string(59995 % 7));
    // Row 10 of Sheet2 holds the 60001st row: 59994 + (10 - 4 + 1) = 60001.
    EXPECT_EQ(cellValue(f, "Sheet2!A10"), "n " + std::to_string(60001 % 7));
    // The total on the last sheet sums every sheet's data range. Earlier sheets are named in
    // quotes, and the current sheet's range stands bare.
    EXPECT_EQ(cellValue(f, "Sheet2!A11"), "f =SUM('Sheet1'!A7:A60000,A4:A10)");
}

TEST_F(OfficeExport, ExcelAutoFormatSendsTheLowByteUnless16) {
    // Only the exact value 16 skips AutoFormat. 272 (0x110) has a low byte of 16, yet it is still
    // sent, as AutoFormat(16,...). 1 is sent as 1.
    for (int format : {16, 272, 1}) {
        std::vector<std::string> calls;
        {
            // Records the AutoFormat requests that reach the automation container during this
            // format's export.
            automation::RequestHook hook([&](const automation::RecordedRequest& r) {
                if (r.member.rfind("Selection.AutoFormat", 0) == 0) calls.push_back(r.member);
            });
            ExportContext context = givenName("f" + std::to_string(format) + ".xls");
            context.options.autoformato = format;
            onProgramThread([&] { Queue_Excel(context); });
        }
        if (format == 16) EXPECT_TRUE(calls.empty());
        else EXPECT_EQ(calls, std::vector<std::string>{"Selection.AutoFormat(" + std::to_string(format & 0xFF) + ",1,1,1,1,1,1)"});
    }
    // Format 1 gives banded rows.
    const auto f = xlsx("f1.xls");
    // f1.xls is left by the last pass of the loop.
    EXPECT_NE(cellStyle(f, "Sheet1!B7").find("fill=FFDDEBF7"), std::string::npos) << cellStyle(f, "Sheet1!B7");
}

TEST_F(OfficeExport, ExcelReplacesAnOldFileAndAFailedSaveSaysSoOnce) {
    fs::create_directories(folder.path() / "out");
    // An old file under the target name. The export must replace it, with no question asked since
    // the name was given.
    std::ofstream(folder.path() / "out" / "lista.xls") << "viejo";
    ExportContext context = givenName("lista.xls");
    // "c:\out" maps to the test folder's "out" subfolder.
    context.options.pathOutput = "c:\\out";
    onProgramThread([&] { Queue_Excel(context); });
    EXPECT_EQ(cellValue(xlsx("out/lista.xls"), "Sheet1!A4"), "s Personal por lugar");

    // A folder under the target's name cannot be replaced: one box says in Spanish which file
    // could not be saved, named as the clerk gave it, then the technical text and the request.
    fs::create_directories(folder.path() / "dir.xls" / "dentro");
    ExportContext failing = givenName("dir.xls");
    // Preview is requested, yet a failed save must open nothing.
    failing.options.preview = 1;
    // ui::start runs the export on the UI side so that op can wait for and answer its message box.
    ui::start([&] { Queue_Excel(failing); });
    auto box = op.waitForDialog();
    EXPECT_EQ(box->caption, " MENSAJE AL OPERADOR");
    // The message names the file by the request's own path, not the local one, and continues with
    // "Detalle: " and the technical text.
    EXPECT_EQ(box->text.rfind("No se pudo guardar el archivo c:\\dir.xls.\n\nDetalle: ", 0), 0u) << box->text;
    EXPECT_NE(box->text.find("(ActiveWorkbook.SaveAs(\"c:\\dir.xls\"))"), std::string::npos) << box->text;
    // Answering the box lets the export end; waitAllEnded then waits for it.
    op.answer(box, 1);
    op.waitAllEnded();
    EXPECT_TRUE(fs::is_directory(folder.path() / "dir.xls" / "dentro"));
    EXPECT_TRUE(session.frontEnd().openedDocuments().empty());
}

TEST_F(OfficeExport, ExcelLeavesOutARefusedLogoAndColourSaysSoAndStillShowsTheWorkbook) {
    // An old workbook to replace, and a "logo" whose bytes are not an image.
    std::ofstream(folder.path() / "lista.xlsx") << "viejo";
    std::ofstream(folder.path() / "logo.png") << "no es una imagen";
    ExportContext context = givenName("lista.xlsx");
    context.options.pathImagen = "c:\\logo.png";
    // The title colour is out of range, so the title format is refused along with the logo.
    context.options.tTextColor = 60;  // past the palette's 56
    context.options.preview = 1;
    ui::start([&] { Queue_Excel(context); });
    auto box = op.waitForDialog();
    EXPECT_EQ(box->caption, " MENSAJE AL OPERADOR");
    // One box covers both refusals: the file was saved, the logo and title format were left out,
    // and the refused colour number appears in it.
    EXPECT_EQ(box->text.rfind("El archivo ", 0), 0u) << box->text;
    EXPECT_NE(box->text.find("lista.xlsx se guard\xF3, pero sin el logo ni el formato del t\xEDtulo:"), std::string::npos)
        << box->text;
    EXPECT_NE(box->text.find("60"), std::string::npos) << box->text;
    // The logo named as the request names it, never by this machine's path.
    EXPECT_EQ(box->text.rfind("El archivo c:\\lista.xlsx se guard", 0), 0u) << box->text;
    EXPECT_NE(box->text.find("la imagen c:\\logo.png no es PNG ni JPEG"), std::string::npos) << box->text;
    // The local test folder path must never appear in the message.
    EXPECT_EQ(box->text.find(folder.path().string()), std::string::npos) << box->text;
    op.answer(box, 1);
    op.waitAllEnded();
    // Written and shown: everything but the two parts.
    const auto f = xlsx("lista.xlsx");
    EXPECT_EQ(cellValue(f, "Sheet1!A4"), "s Personal por lugar");
    EXPECT_EQ(cellValue(f, "Sheet1!B7"), "s 0012");
    // No "pictures" fact: the refused logo left no image in the workbook.
    EXPECT_EQ(f.count("pictures"), 0u);
    const auto opened = session.frontEnd().openedDocuments();
    // Even with the warning, preview opens the saved workbook once.
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_NE(opened[0].find("lista.xlsx"), std::string::npos);
}

TEST_F(OfficeExport, ExcelIntoAWorkbookWithoutAnOfficeSaysSoAndKeepsTheFile) {
    std::ofstream(folder.path() / "abierto.xls") << "de otro programa";
    ExportContext context = givenName("abierto.xls");
    // With createExcel 0 the export opens an existing workbook via Workbooks.Open instead of
    // making one. Here that file is not a workbook.
    context.options.createExcel = 0;
    ui::start([&] { Queue_Excel(context); });
    auto box = op.waitForDialog();
    // The failing request appears in the box text.
    EXPECT_NE(box->text.find("Workbooks.Open(\"c:\\abierto.xls\")"), std::string::npos) << box->text;
    op.answer(box, 1);
    op.waitAllEnded();
    // The failed open leaves the other program's file byte for byte as it was.
    EXPECT_EQ(readFile(folder.path() / "abierto.xls"), "de otro programa");
}

TEST_F(OfficeExport, ExcelNamesTheProgramCompletesEndInXlsx) {
    // The dialog's filter offers xlsx; a chosen name without ".xls" gets ".xlsx"; a name that
    // holds ".xls" already is the clerk's own. The progress window is up behind the dialog.
    struct Case {
        std::string chosen, written;
    };
    // Cases: a bare name gets ".xlsx"; ".xlsx" and ".xls" names are written as chosen.
    const std::vector<Case> cases = {{"lista", "lista.xlsx"}, {"libro.xlsx", "libro.xlsx"}, {"viejo.xls", "viejo.xls"}};
    for (const Case& c : cases) {
        // No fileName or pathOutput, so Queue_Excel asks with a save dialog.
        ExportContext context = contextFor(data, descriptors, "1,2,3,4,5,");
        context.options.createExcel = 1;
        context.options.autoformato = 16;
        ui::start([&] { Queue_Excel(context); });
        auto dialog = op.waitForDialog();
        ASSERT_GE(dialog->filters.size(), 1u);
        EXPECT_EQ(dialog->filters[0].description, "Archivos de Xlsx");
        EXPECT_EQ(dialog->filters[0].patterns, "*.xlsx");
        // The progress window is already open while the dialog waits.
        EXPECT_TRUE(op.findWindow("Exportacion de Datos a EXCEL").has_value());
        op.answerFile(dialog, folder.path() / c.chosen);
        op.waitAllEnded();
        EXPECT_TRUE(shownMessages().empty());
        ASSERT_TRUE(fs::exists(folder.path() / c.written)) << c.chosen;
        EXPECT_EQ(cellValue(xlsx(c.written), "Sheet1!B7"), "s 0012") << c.written;
    }
    // Cancelled: nothing written, and the progress window closes with the export.
    ExportContext context = contextFor(data, descriptors, "1,2,");
    ui::start([&] { Queue_Excel(context); });
    auto dialog = op.waitForDialog();
    // nullopt answers the dialog as cancelled.
    op.answerFile(dialog, std::nullopt);
    op.waitAllEnded();
    EXPECT_FALSE(op.findWindow("Exportacion de Datos a EXCEL").has_value());
}

TEST_F(OfficeExport, ExcelSwitchesAnEarlierExportsTraceOff) {
    // Simulates a trace flag left on by another export; Queue_Excel must turn it off.
    setTraceOn(true);  // as an export to Calc leaves it
    ExportContext context = givenName("traza.xlsx");
    onProgramThread([&] { Queue_Excel(context); });
    EXPECT_FALSE(traceOn());
    EXPECT_TRUE(fs::exists(folder.path() / "traza.xlsx"));
}

TEST_F(OfficeExport, PreviewOpensTheSavedFileWithTheDesktopsProgram) {
    ExportContext context = givenName("ver.xls");
    context.options.preview = 1;
    // Preview hands the saved path to the front end's opener, recorded by openedDocuments.
    onProgramThread([&] { Queue_Excel(context); });
    const auto opened = session.frontEnd().openedDocuments();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_NE(opened[0].find("ver.xls"), std::string::npos);
}

// A name chosen in the save dialog is the file system's own: every output lands in the folder
// and under the name chosen, whatever characters they hold, the question whether to replace
// is asked about the file really written (the chosen name with its extension), a file whose
// name the program's code page would have made of it ("??.txt") is never touched, and the
// opener gets the file written.
TEST_F(OfficeExport, ANameOutsideTheCodePageLandsAsChosen) {
    // Each case gives an exporter, its look (name and extension), a folder and a chosen name in
    // UTF-8, and whether preview is on.
    struct Case {
        std::function<void(ExportContext&)> exporter;
        ExporterLook look;
        std::string folder;    // UTF-8, as the file system has it
        std::string chosen;
        bool preview;          // whether the desktop is asked to open the file
    };
    // Every name uses characters outside the single-byte code page, so a conversion through that
    // code page would give a different path.
    const std::vector<Case> cases = {
        {Queue_Csv, csvLook(), "\u0421\u043f\u0438\u0441\u043e\u043a", "\u4e2d\u56fd", true},
        {Queue_Html, htmlLook(), "\u0395\u03bb\u03bb\u03b7\u03bd\u03b9\u03ba\u03ac", "\u0142\u00f3d\u017a", true},
        {Queue_XML, xmlLook(), "\u0141\u00f3d\u017a", "\u4e2d\u56fd", true},
        {Queue_Excel, excelLook(), "\u4e2d\u56fd", "\u0441\u043f\u0438\u0441\u043e\u043a", true},
        {Queue_Word, wordLook(), "\u017b\u00f3\u0142\u0107", "\u03bb\u03af\u03c3\u03c4\u03b1", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.look.name);
        // The chosen folder is created under its UTF-8 name.
        const fs::path where = folder.path() / c.folder;
        fs::create_directories(where);
        // The file the exporter should write: the chosen name plus the format's extension.
        const fs::path written = where / withExtension(c.chosen, c.look.extension);
        // What the program's code page makes of the names: a file of its own, never touched.
        const fs::path lookalike = folder.path() / core::utf8ToCp1252(c.folder) /
                                   withExtension(core::utf8ToCp1252(c.chosen), c.look.extension);
        fs::create_directories(lookalike.parent_path());
        std::ofstream(lookalike) << "ajeno";
        // The real target is pre-created with "viejo", so a replace question must come, and the
        // content must change.
        std::ofstream(written) << "viejo";

        // Empty name and path force the save dialog. The rest of givenName's options apply to
        // every exporter, not only Excel.
        ExportContext context = givenName("");
        context.options.pathOutput = "";
        context.options.preview = c.preview ? 1 : 0;
        // Earlier cases' opens are counted so that only this export's opens are checked.
        const std::size_t openedBefore = session.frontEnd().openedDocuments().size();
        ui::start([&] { c.exporter(context); });
        auto dialog = op.waitForDialog();
        ASSERT_EQ(dialog->kind, ui::DialogKind::SaveFile);
        // The chosen name goes in without its extension; the exporter adds it before checking for
        // an existing file.
        op.answerFile(dialog, where / c.chosen);  // without the extension
        // The file really written exists: the question comes, and No brings the dialog back.
        auto question = op.waitForDialog();
        ASSERT_EQ(question->kind, ui::DialogKind::Message) << "no question before replacing " << written;
        // Declining brings the save dialog back; the question is then asked again for the same
        // file.
        op.answer(question, "&No");
        dialog = op.waitForDialog();
        ASSERT_EQ(dialog->kind, ui::DialogKind::SaveFile);
        op.answerFile(dialog, where / c.chosen);
        question = op.waitForDialog();
        ASSERT_EQ(question->kind, ui::DialogKind::Message);
        // The question concerns the extended path, the one actually written.
        EXPECT_EQ(question->replacing, written) << "asked about the file really written";
        // This answer accepts the replacement; the content check below confirms the file was
        // rewritten.
        op.answer(question, "&S\xED");
        op.waitAllEnded();

        EXPECT_EQ(readFile(lookalike), "ajeno");
        ASSERT_TRUE(fs::exists(written));
        EXPECT_NE(readFile(written), "viejo");
        std::vector<std::string> inFolder;
        // The folder holds just the written file: nothing under a second spelling and no leftover
        // temporary file.
        for (const auto& e : fs::directory_iterator(where)) inFolder.push_back(e.path().filename().string());
        EXPECT_EQ(inFolder, std::vector<std::string>{written.filename().string()});
        auto opened = session.frontEnd().openedDocuments();
        // Drops the opens from earlier cases.
        opened.erase(opened.begin(), opened.begin() + static_cast<std::ptrdiff_t>(openedBefore));
        if (c.preview) {
            ASSERT_EQ(opened.size(), 1u);
            EXPECT_EQ(fs::path(opened[0]), written);
            EXPECT_TRUE(fs::exists(fs::path(opened[0])));
        }
        // Read back by readers of the format.
        if (c.look.name == "Excel") {
            const auto facts = testsupport::readXlsx(written);
            EXPECT_EQ(facts.count("error"), 0u) << facts.at("error");
            bool title = false;
            for (const auto& [key, value] : facts) title = title || value.rfind("s Personal por lugar", 0) == 0;
            EXPECT_TRUE(title);
        } else if (c.look.name == "Word") {
            // The Word exporter's file starts as RTF.
            EXPECT_EQ(readFile(written).rfind("{\\rtf", 0), 0u);
        } else if (c.look.name == "Csv") {
            // The first field of the first row, read as cp1252 with ";" separators, is legajo 12
            // under "@n05": "00012".
            const std::string rows = testsupport::runCommand(
                "/usr/bin/python3 -c 'import csv,sys; print(next(csv.reader(open(sys.argv[1], encoding=\"cp1252\", newline=\"\"), delimiter=\";\"))[0])' " +
                testsupport::quoted(written));
            EXPECT_EQ(rows, "00012\n");
        } else {
            // HTML and XML must carry the third row's note text.
            EXPECT_NE(readFile(written).find("tres"), std::string::npos);
        }
    }
    EXPECT_TRUE(shownMessages().empty());
}

TEST_F(OfficeExport, ThreeExportsOnThreeThreads) {
    core::Queue data2 = officeQueue();
    // 500 rows, with dates cycling through days 1 to 28 of January 2020.
    for (int i = 0; i < 500; ++i) addRow(data2, i, "c" + std::to_string(i), core::makeDate(1, 1 + i % 28, 2020), i, "n");
    // A data queue belongs to the thread of the list that hands it over (its buffer is the
    // current row), so each export reads a queue of its own.
    core::Queue data3 = data;
    ExportContext a = givenName("a.xls"), b = contextFor(data2, descriptors, "1,2,3,4,5,"),
                  w = contextFor(data3, descriptors, "1,2,3,4,5,");
    // b and w take a's options (folder, title, autoformat) and then change only the file name.
    b.options = a.options;
    b.options.fileName = "b.xls";
    w.options = a.options;
    w.options.fileName = "w.doc";
    // All three are started before any is waited for, so they run at the same time.
    ui::start([&] { Queue_Excel(a); });
    ui::start([&] { Queue_Excel(b); });
    ui::start([&] { Queue_Word(w); });
    op.waitAllEnded();
    EXPECT_TRUE(shownMessages().empty());
    EXPECT_EQ(cellValue(xlsx("a.xls"), "Sheet1!B8"), "s 1-2");
    const auto fb = xlsx("b.xls");
    // 500 rows from row 7 end at row 506, so the total for column D sits in row 507.
    EXPECT_EQ(cellValue(fb, "Sheet1!B506"), "s c499");
    EXPECT_EQ(cellValue(fb, "Sheet1!D507"), "f =SUM(D7:D506)");
    const auto lines = testsupport::readWithLibreOffice(folder.path() / "w.doc", folder.path());
    // The Word table holds a heading row plus the three fixture rows, across five columns.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "table 0 rows 4 columns 5"), lines.end());
}

TEST_F(OfficeExport, WordMakesOneTableUnderTheShadedTitle) {
    // 3 rows, 4 chosen columns.
    core::Queue four = descriptorQueue();
    addDescriptor(four, 1, "Legajo", 10, "@n05");
    addDescriptor(four, 2, "C\xF3" "digo", 20, "@s10");
    addDescriptor(four, 4, "Lugar", 8, "@n_4", 1);
    addDescriptor(four, 5, "Nota", 40, "@S255");
    ExportContext context = contextFor(data, four, "1,2,4,5,");
    context.options.pathOutput = "c:\\";
    context.options.fileName = "lista.doc";
    // The tab in the title is read back as a space in the shaded paragraph.
    context.options.titulo = "Personal\tpor lugar";
    std::vector<std::string> stream;
    {
        // Only requests sent to container 1023 are recorded, which here is the Word session's
        // request stream.
        automation::RequestHook hook([&](const automation::RecordedRequest& r) {
            if (r.container == 1023) stream.push_back(r.member);
        });
        onProgramThread([&] { Queue_Word(context); });
    }
    EXPECT_TRUE(shownMessages().empty());
    ASSERT_GE(stream.size(), 7u);
    // The stream's tail is fixed: a MoveUp, then a MoveDown, SaveAs and Quit. The MoveUp's second
    // argument is 7 here with three rows, and 4 in the empty-list test.
    EXPECT_EQ(stream[stream.size() - 7], "Application.Selection.MoveUp(5,7,1)");
    EXPECT_EQ(stream[stream.size() - 3], "Application.Selection.MoveDown(5,1)");
    EXPECT_EQ(stream[stream.size() - 2], "Application.ActiveDocument.SaveAs(\"c:\\lista.doc\", 0, 0, \"\", 1, \"\", 0, 1)");
    EXPECT_EQ(stream.back(), "Quit");  // a caller-given name without preview
    const auto lines = testsupport::readWithLibreOffice(folder.path() / "lista.doc", folder.path());
    std::string all;
    for (const auto& l : lines) all += l + "\n";
    auto has = [&](const std::string& l) { return std::find(lines.begin(), lines.end(), l) != lines.end(); };
    EXPECT_TRUE(has("tables 1")) << all;
    EXPECT_TRUE(has("table 0 rows 4 columns 4")) << all;
    EXPECT_TRUE(has("row 0 Legajo|C\xC3\xB3" "digo|Lugar|Nota")) << all;
    // Legajo 12 under "@n05" reads "00012". Lugar 10 under "@n_4" is padded to four characters.
    // The note's tab becomes a space.
    EXPECT_TRUE(has("row 0 00012|0012|  10|uno dos")) << all;
    // The CR LF in the note is read back as two spaces.
    EXPECT_TRUE(has("row 0 00345|1-2|   7|l\xC3\xAD" "nea  otra")) << all;
    EXPECT_TRUE(has("para Personal por lugar shaded #999999")) << all;
    picture(folder.path() / "lista.doc", "word-demo");
}

// The words of a PDF page with their boxes, as poppler reads them.
struct PdfWord {
    std::string text;
    double xMin, yMin, xMax;
};
std::vector<PdfWord> pdfWords(const fs::path& pdf) {
    // pdftotext -bbox prints XHTML with one "<word ...>text</word>" element per word. Its errors
    // go to /dev/null.
    const std::string html = run("pdftotext -bbox '" + pdf.string() + "' - 2>/dev/null");
    std::vector<PdfWord> words;
    std::size_t at = 0;
    while ((at = html.find("<word ", at)) != std::string::npos) {
        // Finds the attribute after the current word's start and parses the number that follows
        // its opening quote.
        auto number = [&](const std::string& name) {
            const std::size_t p = html.find(name + "=\"", at);
            return std::stod(html.substr(p + name.size() + 2));
        };
        // The word's text lies between the tag's closing '>' and "</word>".
        const std::size_t open = html.find('>', at) + 1, close = html.find("</word>", open);
        words.push_back({html.substr(open, close - open), number("xMin"), number("yMin"), number("xMax")});
        // Moving past this word's close makes the next search find the following word.
        at = close;
    }
    return words;
}

TEST_F(OfficeExport, WordTablesFitThePageWidthAndKeepEveryColumn) {
    // A4 portrait, 2 cm margins: the text ends 595.3 - 56.7 points from the left.
    const double rightEdge = 595.3 - 56.7 + 1;
    // Nine columns still fit a two-word name on one line; twenty must squeeze every column into
    // the same width.
    for (int columns : {9, 20}) {
        std::vector<core::QueueField> fields;
        core::Queue d = descriptorQueue();
        for (int k = 1; k <= columns; ++k) {
            fields.push_back({"C" + std::to_string(k), FieldType::String, 80});
            addDescriptor(d, k, "C" + std::to_string(k), 40, "@S255");
        }
        core::Queue q(fields);
        for (int r = 1; r <= 2; ++r) {
            q.clearBuffer();
            q.set(1, std::string("PEREZ JUAN"));
            for (int k = 2; k <= columns; ++k)
                q.set(k, std::to_string(k * 10 + r) + (k % 3 == 0 ? " con un texto largo que no cabe en una sola linea" : ""));
            q.add();
        }
        std::string campos;
        for (int k = 1; k <= columns; ++k) campos += std::to_string(k) + ",";
        ExportContext context = contextFor(q, d, campos);
        context.options.pathOutput = "c:\\";
        context.options.fileName = "ancho" + std::to_string(columns) + ".doc";
        context.options.titulo = "Lista ancha";
        onProgramThread([&] { Queue_Word(context); });
        ASSERT_TRUE(shownMessages().empty());
        const fs::path work = folder.path() / ("pdf" + std::to_string(columns));
        fs::create_directories(work);
        // The same LibreOffice conversion as picture(), without the image step, so the word boxes
        // can be read from the PDF.
        run("cd '" + work.string() + "' && HOME='" + work.string() +
            "' soffice --headless --norestore -env:UserInstallation=file://" + (work / "profile").string() +
            " --convert-to pdf --outdir '" + work.string() + "' '" + (folder.path() / context.options.fileName).string() +
            "' >/dev/null 2>&1");
        const auto words = pdfWords(work / ("ancho" + std::to_string(columns) + ".pdf"));
        ASSERT_FALSE(words.empty()) << columns;
        // Every heading and every row's cells are on the page, none past the text's right edge.
        for (int k = 1; k <= columns; ++k) {
            const std::string heading = "C" + std::to_string(k);
            const auto found = std::find_if(words.begin(), words.end(), [&](const PdfWord& w) { return w.text == heading; });
            ASSERT_NE(found, words.end()) << heading << " of " << columns;
            EXPECT_LE(found->xMax, rightEdge) << heading << " of " << columns;
        }
        // Every word, cells included, stays inside the text area.
        for (const PdfWord& w : words) EXPECT_LE(w.xMax, rightEdge) << w.text << " of " << columns;
        // Nine columns leave room for a name on one line: both its words on the same line.
        if (columns == 9) {
            std::vector<PdfWord> perez, juan;
            for (const PdfWord& w : words) {
                if (w.text == "PEREZ") perez.push_back(w);
                if (w.text == "JUAN") juan.push_back(w);
            }
            ASSERT_EQ(perez.size(), 2u);
            ASSERT_EQ(juan.size(), 2u);
            for (std::size_t i = 0; i < 2; ++i) EXPECT_NEAR(perez[i].yMin, juan[i].yMin, 1.0) << i;
        }
    }
}

TEST_F(OfficeExport, WordWithoutRowsGivesTheTitleAndTheHeadingTable) {
    // An officeQueue with no rows added.
    core::Queue empty = officeQueue();
    // No file name, so Queue_Word shows its save dialog, filtered for Word files.
    ExportContext context = contextFor(empty, descriptors, "1,2,");
    std::vector<std::string> stream;
    // This hook is not scoped, so it records until the test ends.
    automation::RequestHook hook([&](const automation::RecordedRequest& r) {
        if (r.container == 1023) stream.push_back(r.member);
    });
    ui::start([&] { Queue_Word(context); });
    auto dialog = op.waitForDialog();
    EXPECT_EQ(dialog->filters.at(0).description, "Archivos de Word");
    // The chosen name has no extension; the file is read back below as "vacio.doc".
    op.answerFile(dialog, folder.path() / "vacio");
    op.waitAllEnded();
    EXPECT_NE(std::find(stream.begin(), stream.end(), "Application.Selection.MoveUp(5,4,1)"), stream.end());
    // No Quit request: a name chosen in the dialog leaves the Word session running, unlike a
    // caller-given name without preview.
    EXPECT_EQ(std::find(stream.begin(), stream.end(), "Quit"), stream.end());  // the name came from the dialog
    const auto lines = testsupport::readWithLibreOffice(folder.path() / "vacio.doc", folder.path());
    // With no rows, the table holds only the heading row for the two chosen columns.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "table 0 rows 1 columns 2"), lines.end());
}

}  // namespace
}  // namespace exporttest
