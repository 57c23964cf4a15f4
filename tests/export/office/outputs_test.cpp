// Every output of one list read back by readers of its own format (Python's csv and HTML
// parser, xmllint, openpyxl, LibreOffice): accented names arrive whole, and texts made of the
// member-text syntax (quotes, parentheses, dots, equal signs) arrive exactly as they were,
// also in the title, the headings and the file's name.
#include <algorithm>

#include "export/office/office.h"
#include "export/writers/writers.h"
#include "platform/automation/office.h"
#include "platform/core/codepage.h"
#include "platform/core/runtime_settings.h"
#include "tests/export/export_support.h"
#include "tests/support/office_session.h"

namespace exporttest {
namespace {

using namespace listexport;
using testsupport::cellValue;
using testsupport::odsCell;

// Every reader in this file reports text as UTF-8, so each expected text, which is kept in the
// program's code page, passes through this before it is compared.
std::string utf8(const std::string& cp1252) { return core::cp1252ToUtf8(cp1252); }

// Two text columns and a number, each text under a text picture and unformatted.
core::Queue textQueue() {
    // addRows and the "1,2,3," column choice both address these columns by position 1 to 3, so
    // their order here is the column order of every output.
    return core::Queue({{"SED2:SRL_Legajo", FieldType::Long},
                        {"EPD:NOMBRE_SUE", FieldType::String, 40},
                        {"EPD:DOMICILIO", FieldType::String, 40}});
}

// The two text headings are parameters so that the syntax test can put quotes, parentheses and
// equal signs into the column headings too. The number column's heading stays "Legajo" in every
// case.
core::Queue textDescriptors(const std::string& nameHeading = "Nombre", const std::string& streetHeading = "Domicilio") {
    core::Queue d = descriptorQueue();
    // Under this picture the delimited, XML and Word checks expect the number padded to five
    // digits, so 1045 arrives as "01045". The HTML check expects the bare number.
    addDescriptor(d, 1, "Legajo", 10, "@n05");
    addDescriptor(d, 2, nameHeading, 40, "@s40");
    addDescriptor(d, 3, streetHeading, 40, "@S255");
    return d;
}

// One list row. legajo fills the Long column, and the tests format it themselves when they build
// the expected texts. name and street are raw code-page bytes.
struct TextRow {
    std::int64_t legajo;
    std::string name;
    std::string street;
};

void addRows(core::Queue& q, const std::vector<TextRow>& rows) {
    for (const TextRow& r : rows) {
        // Clearing first keeps a value of the previous row from riding along with this one.
        q.clearBuffer();
        q.set(1, r.legajo);
        q.set(2, r.name);
        q.set(3, r.street);
        // add appends the buffer as a new record. The queue therefore keeps the vector's order,
        // which every check below relies on when it indexes rows by position.
        q.add();
    }
}

// The payroll's names, in the program's code page: É and Ü are the bytes that the payroll's
// own code page puts among the control characters of this one.
const std::vector<TextRow> kNames = {
    {1045, "\xC1LVAREZ, I\xD1IGO", "Av. San Mart\xEDn 1200"},
    {2005, "N\xDA\xD1" "EZ, ANDR\xC9S", "M\xDCLLER 45"},
    {1001, "G\xD3MEZ, MAR\xCD" "A JOS\xC9", "Av. San Mart\xEDn"},
    {1023, "PEREZ, JUAN CARLOS", "Belgrano 10"},
};

// Texts a member text is made of: quotes, parentheses, dots, commas and equal signs.
const std::vector<TextRow> kSyntax = {
    {1, "ver (anexo \"B\").", "\")"},
    {2, "\").", "a\")=b"},
    {3, "c.xls\",1,\"", "y.doc\")z"},
    {4, "\"\"", "(\"x\", 1)"},
};

// Every test here needs an office reachable through the fixture. Without one, each test of this
// fixture is skipped, and so is each test of ExcelIntoWorkbook, which derives from it.
class EveryOutput : public ExportTest {
protected:
    void SetUp() override {
        ExportTest::SetUp();
        connect = testsupport::fixtureOfficeConnect();
        // GTEST_SKIP returns from SetUp, so the office settings are never applied and connect
        // stays empty for TearDown.
        if (connect.empty()) GTEST_SKIP() << "needs the office fixture";
        testsupport::useOfficeSettings(folder.path(), connect);
    }
    void TearDown() override {
        // A skipped test left connect empty, so it neither ends the office nor closes a settings
        // file it never set up.
        if (!connect.empty()) {
            automation::endOffice();
            core::appIni().close();
        }
        ExportTest::TearDown();
    }
    ExportContext given(core::Queue& data, core::Queue& descriptors, const std::string& name, const std::string& title) {
        ExportContext c = contextFor(data, descriptors, "1,2,3,");
        // Every check reads the written file from folder.path(), so this output path stands for
        // the test folder.
        c.options.pathOutput = "c:\\";
        c.options.fileName = name;
        // With 1 the Excel output writes a new workbook. The ExcelIntoWorkbook tests set 0 to
        // write into an existing file, and a missing file is then reported in a message box.
        c.options.createExcel = 1;
        c.options.autoformato = 16;
        c.options.lenguaje = "Spanish";
        c.options.titulo = title;
        return c;
    }
    // Python's reading of a file, printed as JSON with every character escaped.
    std::string python(const std::string& program, const fs::path& file) {
        // The script is rewritten for every reading, so each call runs only its own program after
        // the shared imports.
        const fs::path script = folder.path() / "read.py";
        std::ofstream(script) << "import csv, html.parser, json, sys\n" << program;
        int status = -1;
        // The shell gets the file name in single quotes. The names used here hold double quotes,
        // commas and parentheses but no single quote, so they pass through unchanged. stderr is
        // folded into the output so that a Python traceback shows in the failure message.
        const std::string out = run("/usr/bin/python3 " + script.string() + " '" + file.string() + "' 2>&1", &status);
        EXPECT_EQ(status, 0) << out;
        return out;
    }
    // The same texts as Python writes them: JSON strings with \uXXXX escapes.
    static std::string json(const std::string& cp1252) {
        std::string out = "\"";
        for (unsigned char c : cp1252) {
            if (c == '"' || c == '\\') {
                out += '\\';
                out += static_cast<char>(c);
            } else if (c < 0x80) {
                out += static_cast<char>(c);
            } else {
                const std::string u = utf8(std::string(1, static_cast<char>(c)));
                unsigned cp = u.size() == 2 ? ((u[0] & 0x1Fu) << 6) | (u[1] & 0x3Fu)
                                            : ((u[0] & 0x0Fu) << 12) | ((u[1] & 0x3Fu) << 6) | (u[2] & 0x3Fu);
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", cp);
                out += buf;
            }
        }
        return out + "\"";
    }
    // What one run of every output writes: the rows, the title, the two text headings and the
    // file's name (an extension per output).
    struct Texts {
        // Holds a reference, so the rows vector must outlive the Texts. That holds for the one
        // built in everyOutputReadsBack from its own parameter.
        const std::vector<TextRow>& rows;
        std::string title, nameHeading, streetHeading, name;
    };
    // Every output of the rows, each read back, checked against the texts. The title and the
    // two text headings too where the output holds them.
    void everyOutputReadsBack(const std::vector<TextRow>& rows, const std::string& title, const std::string& nameHeading,
                              const std::string& streetHeading, const std::string& name) {
        // One data queue and one descriptor queue feed all six outputs. Each output names its file
        // with its own extension, so no output overwrites another's file before it is read.
        core::Queue data = textQueue();
        addRows(data, rows);
        core::Queue descriptors = textDescriptors(nameHeading, streetHeading);
        const Texts t{rows, title, nameHeading, streetHeading, name};
        delimitedTextReadsBack(data, descriptors, t);
        htmlReadsBack(data, descriptors, t);
        xmlReadsBack(data, descriptors, t);
        excelReadsBack(data, descriptors, t);
        wordReadsBack(data, descriptors, t);
        calcReadsBack(data, descriptors, t);
    }
    // The rows as Python lists them: the number with its five digits, the name, the street.
    static std::string rowsAsJson(const std::vector<TextRow>& rows) {
        std::string out = "[";
        // Adding 100000 and dropping the first digit pads a number under 100000 to five digits:
        // 1045 gives 101045, then "01045".
        for (std::size_t i = 0; i < rows.size(); ++i)
            out += std::string(i ? ", " : "") + "[" + json(std::to_string(rows[i].legajo + 100000).substr(1)) + ", " +
                   json(rows[i].name) + ", " + json(rows[i].street) + "]";
        // Ends with the newline that Python's print adds, so a whole reading compares in one
        // EXPECT_EQ. The ", " between items is the default separator of json.dumps.
        return out + "]\n";
    }
    // Delimited text (Windows-1252, ";").
    void delimitedTextReadsBack(core::Queue& data, core::Queue& descriptors, const Texts& t) {
        ExportContext csv = given(data, descriptors, t.name + ".txt", t.title);
        onProgramThread([&] { Queue_Csv(csv); });
        // The file is opened in cp1252 with newline='' so that the csv module handles the line
        // ends itself. Quoted fields that hold the delimiter or quotes then come back whole.
        EXPECT_EQ(python("rows = [r for r in csv.reader(open(sys.argv[1], encoding='cp1252', newline=''), delimiter=';')]\n"
                         "print(json.dumps(rows))\n",
                         folder.path() / (t.name + ".txt")),
                  rowsAsJson(t.rows));
    }
    // HTML: every cell's text, the title among the page's strong texts.
    void htmlReadsBack(core::Queue& data, core::Queue& descriptors, const Texts& t) {
        ExportContext page = given(data, descriptors, t.name + ".html", t.title);
        onProgramThread([&] { Queue_Html(page); });
        // The parser collects text inside td and strong only, and th contents are dropped. The
        // expected list puts the headings right after the title, so the page must hold them in td
        // cells. The title is taken as the last strong text, stripped.
        const std::string cells = python(
            "class P(html.parser.HTMLParser):\n"
            "    def __init__(s):\n"
            "        super().__init__(); s.cells = []; s.strong = []; s.where = None\n"
            "    def handle_starttag(s, tag, a):\n"
            "        if tag in ('td', 'strong'): s.where = tag; (s.cells if tag == 'td' else s.strong).append('')\n"
            "    def handle_endtag(s, tag):\n"
            "        if tag in ('td', 'strong', 'th'): s.where = None\n"
            "    def handle_data(s, d):\n"
            "        if s.where == 'td': s.cells[-1] += d\n"
            "        if s.where == 'strong': s.strong[-1] += d\n"
            "p = P(); p.feed(open(sys.argv[1], 'rb').read().decode('cp1252'))\n"
            "print(json.dumps([p.strong[-1].strip()] + [c.strip() for c in p.cells]))\n",
            folder.path() / (t.name + ".html"));
        // The number is expected here as written, unpadded, unlike in the delimited and XML
        // outputs.
        std::string htmlExpected =
            "[" + json(t.title) + ", \"Legajo\", " + json(t.nameHeading) + ", " + json(t.streetHeading);
        for (const TextRow& r : t.rows)
            htmlExpected += ", " + json(std::to_string(r.legajo)) + ", " + json(r.name) + ", " + json(r.street);
        EXPECT_EQ(cells, htmlExpected + "]\n");
    }
    // XML: xmllint accepts it and reads each element.
    void xmlReadsBack(core::Queue& data, core::Queue& descriptors, const Texts& t) {
        ExportContext xml = given(data, descriptors, t.name + ".xml", t.title);
        onProgramThread([&] { Queue_XML(xml); });
        const fs::path xmlFile = folder.path() / (t.name + ".xml");
        int status = -1;
        // xmllint --noout prints nothing and exits 0 for a well-formed file. Its messages are kept
        // for the failure.
        const std::string lint = run("xmllint --noout '" + xmlFile.string() + "' 2>&1", &status);
        EXPECT_EQ(status, 0) << lint;
        // Each child of the root is read as a row and each grandchild's text as a cell, with ''
        // for an empty element. This gives the same nested list as the delimited reader.
        const std::string python3 =
            python("import xml.etree.ElementTree as ET\n"
                   "print(json.dumps([[e.text or '' for e in row] for row in ET.parse(sys.argv[1]).getroot()]))\n",
                   xmlFile);
        EXPECT_EQ(python3, rowsAsJson(t.rows));
        for (std::size_t i = 0; i < t.rows.size(); ++i) {
            // A second reading, by XPath: the second child of each Row, which holds the name.
            // string() yields UTF-8 with a trailing newline, which is stripped next.
            std::string second =
                run("xmllint --xpath 'string(/dataroot/Row[" + std::to_string(i + 1) + "]/*[2])' '" + xmlFile.string() + "'");
            if (!second.empty() && second.back() == '\n') second.pop_back();
            EXPECT_EQ(second, utf8(t.rows[i].name)) << i;
        }
    }
    // Excel, read by openpyxl.
    void excelReadsBack(core::Queue& data, core::Queue& descriptors, const Texts& t) {
        ExportContext excel = given(data, descriptors, t.name + ".xlsx", t.title);
        onProgramThread([&] { Queue_Excel(excel); });
        // No message box was shown during the export.
        EXPECT_TRUE(shownMessages().empty());
        const auto book = testsupport::readXlsx(folder.path() / (t.name + ".xlsx"));
        // readXlsx reports a failure under the "error" key. Asserting here stops the test before
        // any cell lookup on a book that was not read.
        ASSERT_EQ(book.count("error"), 0u) << book.at("error");
        // cellValue prefixes a string cell's text with "s ". The title is expected at A4, the
        // headings in row 6 and the rows from row 7. Column A's values are not checked.
        EXPECT_EQ(cellValue(book, "Sheet1!A4"), "s " + utf8(t.title));
        EXPECT_EQ(cellValue(book, "Sheet1!B6"), "s " + utf8(t.nameHeading));
        EXPECT_EQ(cellValue(book, "Sheet1!C6"), "s " + utf8(t.streetHeading));
        for (std::size_t i = 0; i < t.rows.size(); ++i) {
            const std::string row = std::to_string(7 + i);
            EXPECT_EQ(cellValue(book, "Sheet1!B" + row), "s " + utf8(t.rows[i].name)) << row;
            EXPECT_EQ(cellValue(book, "Sheet1!C" + row), "s " + utf8(t.rows[i].street)) << row;
        }
    }
    // Word, read by LibreOffice.
    void wordReadsBack(core::Queue& data, core::Queue& descriptors, const Texts& t) {
        ExportContext word = given(data, descriptors, t.name + ".doc", t.title);
        onProgramThread([&] { Queue_Word(word); });
        EXPECT_TRUE(shownMessages().empty());
        const auto doc = testsupport::readWithLibreOffice(folder.path() / (t.name + ".doc"), folder.path() / "word");
        std::string all;
        for (const auto& l : doc) all += l + "\n";
        // has needs a whole line equal to the text, so any extra text on that line fails the
        // check. all is printed on failure to show what was read.
        auto has = [&](const std::string& l) { return std::find(doc.begin(), doc.end(), l) != doc.end(); };
        EXPECT_TRUE(has("para " + utf8(t.title) + " shaded #999999")) << all;
        EXPECT_TRUE(has("row 0 Legajo|" + utf8(t.nameHeading) + "|" + utf8(t.streetHeading))) << all;
        for (const TextRow& r : t.rows)
            EXPECT_TRUE(has("row 0 " + std::to_string(r.legajo + 100000).substr(1) + "|" + utf8(r.name) + "|" + utf8(r.street)))
                << all;
    }
    // Calc, read by the office.
    void calcReadsBack(core::Queue& data, core::Queue& descriptors, const Texts& t) {
        ExportContext calc = given(data, descriptors, t.name + ".ods", t.title);
        calc.options.oo = 1;
        onProgramThread([&] { Queue_Calc(calc); });
        EXPECT_TRUE(shownMessages().empty());
        const auto sheet = testsupport::readOds(folder.path() / (t.name + ".ods"));
        ASSERT_EQ(sheet.count("error"), 0u) << sheet.at("error");
        // The Calc layout puts the title at A2, while Excel puts it at A4. The headings are in row
        // 6 and the rows start at row 7, as in Excel.
        EXPECT_EQ(odsCell(sheet, "A2"), "s " + utf8(t.title));
        EXPECT_EQ(odsCell(sheet, "B6"), "s " + utf8(t.nameHeading));
        EXPECT_EQ(odsCell(sheet, "C6"), "s " + utf8(t.streetHeading));
        for (std::size_t i = 0; i < t.rows.size(); ++i) {
            const std::string row = std::to_string(7 + i);
            EXPECT_EQ(odsCell(sheet, "B" + row), "s " + utf8(t.rows[i].name)) << row;
            EXPECT_EQ(odsCell(sheet, "C" + row), "s " + utf8(t.rows[i].street)) << row;
        }
    }
    // Files a store left beside the workbook (temporary names start with a dot).
    std::vector<std::string> hiddenLeftovers() {
        // Only entries whose name starts with a dot count. The workbook itself and the test's
        // scripts do not.
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(folder.path()))
            if (e.path().filename().string().front() == '.') names.push_back(e.path().filename().string());
        return names;
    }
    // Empty when the office fixture is missing. SetUp then skips the test, and TearDown skips its
    // cleanup.
    std::string connect;
};

TEST_F(EveryOutput, AccentedNamesArriveWhole) {
    everyOutputReadsBack(kNames, "Asignaci\xF3n de personal \xD1U\xD1OA", "Apellido y nombre", "Direcci\xF3n", "nombres");
}

TEST_F(EveryOutput, TextsOfTheCallSyntaxArriveExactlyAndNameTheFile) {
    // The file name holds a quote and commas and names another extension of its own. Each output
    // appends its extension after it, so one of the files checked is c.xls",1,".txt.
    everyOutputReadsBack(kSyntax, "Informe (version \"final\").", "ver (anexo \"B\").", "x\")=y", "c.xls\",1,\"");
}

}  // namespace
}  // namespace exporttest

namespace exporttest {
namespace {

// Writing into a workbook the clerk already has: the office reads and writes it.
class ExcelIntoWorkbook : public EveryOutput {};

// The workbook exists before the export, so createExcel is 0. The list is expected in the active
// sheet, with every other cell, style, merge and sheet kept as Python wrote them.
TEST_F(ExcelIntoWorkbook, TheListGoesIntoTheActiveSheetAndEverythingElseStays) {
    // A workbook of three sheets that opens on the second, with texts, numbers, a formula, a
    // format and a merged range of its own.
    const fs::path book = folder.path() / "planilla.xlsx";
    const fs::path maker = folder.path() / "make.py";
    // wb.active = 1 is the zero-based index of Datos, so the export must take Datos as the sheet
    // to write into.
    std::ofstream(maker) << "import sys, openpyxl\n"
                            "from openpyxl.styles import Font\n"
                            "wb = openpyxl.Workbook()\n"
                            "r = wb.active; r.title = 'Resumen'; r['A1'] = 'Resumen anual'; r['B2'] = 7.25\n"
                            "d = wb.create_sheet('Datos'); d['A1'] = 'Planilla de horas'; d['A1'].font = Font(bold=True)\n"
                            "d['Z1'] = 'no tocar'; d['B30'] = 123; d['C30'] = '=B30*2'; d.merge_cells('D1:F1')\n"
                            "n = wb.create_sheet('Notas'); n['A1'] = 'nota'; n['A2'] = 42\n"
                            "wb.active = 1\n"
                            "wb.save(sys.argv[1])\n";
    int status = -1;
    const std::string made = run("/usr/bin/python3 " + maker.string() + " " + book.string() + " 2>&1", &status);
    ASSERT_EQ(status, 0) << made;

    // The names, and texts a spreadsheet would take for a formula or a number.
    std::vector<TextRow> rows = kNames;
    // A formula and a zero-padded number, which a spreadsheet would parse. They are checked below
    // to arrive as string cells, "s =A1" and "s 0012".
    rows.push_back({7, "=A1", "0012"});
    core::Queue data = textQueue();
    addRows(data, rows);
    core::Queue totalled = descriptorQueue();
    // The trailing 1 marks Legajo as totalled. The five rows fill rows 10 to 14, so the total
    // lands in A15 as =SUM(A10:A14).
    addDescriptor(totalled, 1, "Legajo", 10, "@n05", 1);
    addDescriptor(totalled, 2, "Nombre", 40, "@s40");
    addDescriptor(totalled, 3, "Domicilio", 40, "@S255");
    ExportContext context = given(data, totalled, "planilla.xlsx", "Personal");
    context.options.createExcel = 0;
    context.options.excelInicio = 5;
    context.options.tTextBack = 6;
    // pathImagen reaches the 40 by 20 PNG through c:\, which is the test folder. The logo is
    // expected anchored at Datos A1.
    ASSERT_TRUE(testsupport::makePng(folder.path() / "logo.png", 40, 20, 96));
    context.options.pathImagen = "c:\\logo.png";
    onProgramThread([&] { Queue_Excel(context); });
    EXPECT_TRUE(shownMessages().empty());
    // Neither the program's message boxes nor the office front end's dialogs appeared, so nothing
    // waited for an answer.
    EXPECT_TRUE(session.frontEnd().dialogs().empty());

    const auto f = testsupport::readXlsx(book);
    ASSERT_EQ(f.count("error"), 0u) << f.at("error");
    // The sheet list and its order are unchanged, so no sheet was added for the list.
    EXPECT_EQ(f.at("sheets"), "Resumen,Datos,Notas");
    // The other sheets as they were.
    EXPECT_EQ(cellValue(f, "Resumen!A1"), "s Resumen anual");
    EXPECT_EQ(cellValue(f, "Resumen!B2"), "n 7.25");
    EXPECT_EQ(cellValue(f, "Notas!A1"), "s nota");
    EXPECT_EQ(cellValue(f, "Notas!A2"), "n 42");
    // A7 of the first sheet stays empty: the list went into the active sheet only.
    EXPECT_EQ(cellValue(f, "Resumen!A7"), "(none)");
    // The active sheet keeps its own cells and gets the list from the start row on: the title
    // in row 7, the headings in row 9, the rows from 10 and their total.
    EXPECT_EQ(cellValue(f, "Datos!A1"), "s Planilla de horas");
    EXPECT_NE(testsupport::cellStyle(f, "Datos!A1").find("b=1"), std::string::npos);
    EXPECT_EQ(cellValue(f, "Datos!Z1"), "s no tocar");
    EXPECT_EQ(cellValue(f, "Datos!B30"), "n 123");
    EXPECT_EQ(cellValue(f, "Datos!C30"), "f =B30*2");
    EXPECT_NE(f.at("merges").find("Datos D1:F1"), std::string::npos) << f.at("merges");
    EXPECT_EQ(cellValue(f, "Datos!A7"), "s Personal");
    EXPECT_NE(f.at("merges").find("Datos A7:C7"), std::string::npos) << f.at("merges");
    EXPECT_NE(testsupport::cellStyle(f, "Datos!A7").find("fill=FFFFFF00"), std::string::npos) << testsupport::cellStyle(f, "Datos!A7");
    EXPECT_EQ(cellValue(f, "Datos!A9"), "s Legajo");
    EXPECT_NE(testsupport::cellStyle(f, "Datos!A9").find("b=1 i=1"), std::string::npos);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const std::string row = std::to_string(10 + i);
        // Legajo is expected as a number cell holding the plain value, not as padded text.
        EXPECT_EQ(cellValue(f, "Datos!A" + row), "n " + std::to_string(rows[i].legajo)) << row;
        EXPECT_EQ(cellValue(f, "Datos!B" + row), "s " + utf8(rows[i].name)) << row;
        EXPECT_EQ(cellValue(f, "Datos!C" + row), "s " + utf8(rows[i].street)) << row;
    }
    EXPECT_EQ(cellValue(f, "Datos!A15"), "f =SUM(A10:A14)");
    EXPECT_EQ(f.at("pictures"), "Datos A1");
    // A temporary file of the store would start with a dot, and none may remain beside the
    // workbook.
    EXPECT_TRUE(hiddenLeftovers().empty());
}

// The first sheet's name holds an apostrophe, so the total's reference must double it, as in
// 'O''Brien'!A7:A60000.
TEST_F(ExcelIntoWorkbook, AListPastASheetGoesOnInTheNextAndItsTotalNamesTheFirst) {
    // The list starts in a sheet whose name holds a quote, and goes on in the workbook's next.
    const fs::path book = folder.path() / "largo.xlsx";
    const fs::path maker = folder.path() / "make.py";
    std::ofstream(maker) << "import sys, openpyxl\n"
                            "wb = openpyxl.Workbook(); wb.active.title = \"O'Brien\"\n"
                            "h = wb.create_sheet('Hoja 2'); h['C1'] = 'propia'\n"
                            "wb.save(sys.argv[1])\n";
    int status = -1;
    const std::string made = run("/usr/bin/python3 " + maker.string() + " " + book.string() + " 2>&1", &status);
    ASSERT_EQ(status, 0) << made;
    core::Queue q({{"N", FieldType::Long}});
    core::Queue d = descriptorQueue();
    addDescriptor(d, 1, "Horas", 6, "@n_6", 1);
    // The first sheet takes rows 7 to 60000, which is 59994 values, and the remaining 7 values go
    // on in Hoja 2. Each value is i % 7, so the values cycle 1 to 6, then 0.
    for (int i = 1; i <= 60001; ++i) {
        q.clearBuffer();
        q.set(1, std::int64_t{i % 7});
        q.add();
    }
    // Built without given, so no title text and no language are set here. The first sheet's rows
    // still start at A7.
    ExportContext context = contextFor(q, d, "1,");
    context.options.pathOutput = "c:\\";
    context.options.fileName = "largo.xlsx";
    context.options.createExcel = 0;
    context.options.autoformato = 16;
    onProgramThread([&] { Queue_Excel(context); });
    EXPECT_TRUE(shownMessages().empty());
    const fs::path script = folder.path() / "read.py";
    std::ofstream(script) << "import sys, openpyxl\n"
                             "f = openpyxl.load_workbook(sys.argv[1]); v = openpyxl.load_workbook(sys.argv[1], data_only=True)\n"
                             "a = f[\"O'Brien\"]; b = f['Hoja 2']\n"
                             "print(f.sheetnames, a['A7'].value, a['A60000'].value, a['A60001'].value, b['C1'].value,\n"
                             "      b['A4'].value, b['A10'].value, b['A11'].value, v['Hoja 2']['A11'].value)\n";
    // 8571 full cycles of 21 cover i up to 59997, and 59998 to 60001 add 1+2+3+4, so the total is
    // 180001. The data_only load reads this as the total cell's cached value.
    long total = 0;
    for (int i = 1; i <= 60001; ++i) total += i % 7;
    // A7 holds 1 and A60000 holds 59994 % 7 = 4, while A60001 is empty. Hoja 2 keeps its own C1.
    // Rows 59995 to 60001 fill its A4 to A10, and A11 holds a total summing both ranges.
    EXPECT_EQ(run("/usr/bin/python3 " + script.string() + " " + book.string() + " 2>&1"),
              "[\"O'Brien\", 'Hoja 2'] 1 " + std::to_string(59994 % 7) + " None propia " + std::to_string(59995 % 7) + " " +
                  std::to_string(60001 % 7) + " =SUM('O''Brien'!A7:A60000,A4:A10) " + std::to_string(total) + "\n");
}

// The maker saves an openpyxl workbook under a .xls name. After the export the file must be the
// binary kind, yet still hold the B2 that Python wrote.
TEST_F(ExcelIntoWorkbook, AWorkbookKeepsTheFormatItsNameSays) {
    // Named ".xls": saved as the older binary workbook, whatever the file held before.
    const fs::path book = folder.path() / "viejo.xls";
    const fs::path maker = folder.path() / "make.py";
    std::ofstream(maker) << "import sys, openpyxl\nwb = openpyxl.Workbook(); wb.active['B2'] = 'propia'; wb.save(sys.argv[1])\n";
    int status = -1;
    // stderr is not folded in here, so a failing maker shows only its status.
    run("/usr/bin/python3 " + maker.string() + " " + book.string(), &status);
    ASSERT_EQ(status, 0);
    core::Queue data = textQueue();
    addRows(data, kNames);
    core::Queue descriptors = textDescriptors();
    ExportContext context = given(data, descriptors, "viejo.xls", "Personal");
    context.options.createExcel = 0;
    onProgramThread([&] { Queue_Excel(context); });
    EXPECT_TRUE(shownMessages().empty());
    EXPECT_EQ(readFile(book).substr(0, 4), "\xD0\xCF\x11\xE0");  // the binary workbook's compound file
    // readOds opens the file through the office, which reads the binary workbook as well.
    const auto sheet = testsupport::readOds(book);
    ASSERT_EQ(sheet.count("error"), 0u) << sheet.at("error");
    EXPECT_EQ(odsCell(sheet, "B2"), "s propia");
    // The title at A4 and the first row at B7 are the same places a new workbook from given uses.
    EXPECT_EQ(odsCell(sheet, "A4"), "s Personal");
    EXPECT_EQ(odsCell(sheet, "B7"), "s " + utf8(kNames[0].name));
}

TEST_F(ExcelIntoWorkbook, AWorkbookThatIsNotThereIsSaidAndNothingIsWritten) {
    core::Queue data = textQueue();
    addRows(data, kNames);
    core::Queue descriptors = textDescriptors();
    ExportContext context = given(data, descriptors, "falta.xlsx", "Personal");
    context.options.createExcel = 0;
    // ui::start lets this thread wait for the message box and answer it while the export runs.
    ui::start([&] { Queue_Excel(context); });
    auto box = op.waitForDialog();
    // The message names the missing file.
    EXPECT_NE(box->text.find("falta.xlsx"), std::string::npos) << box->text;
    op.answer(box, 1);
    op.waitAllEnded();
    // After the answer, the export has ended without creating the workbook.
    EXPECT_FALSE(fs::exists(folder.path() / "falta.xlsx"));
}

}  // namespace
}  // namespace exporttest
