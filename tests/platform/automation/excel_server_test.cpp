// The spreadsheet server: typed input under 1033, text cells, pasted totals, styles, merges,
// fitted widths, the logo, several sheets, and saving that replaces a workbook whole. Files
// are read back with openpyxl.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <vector>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/core/temp_folder.h"
#include "platform/automation/container.h"
#include "platform/automation/typed_input.h"
#include "platform/core/datetime.h"
#include "platform/core/dospath.h"
#include "tests/support/office_readers.h"
#include "tests/support/temp_folder.h"

namespace {

using namespace automation;
using testsupport::cellStyle;
using testsupport::cellValue;

// Each test starts with a spreadsheet application, locale 1033 and one new workbook. Drive X is
// mapped onto a fresh temporary folder, so x: paths in member texts land there.
class ExcelServer : public ::testing::Test {
protected:
    ExcelServer() {
        core::driveMap().map('X', folder.path());
        EXPECT_TRUE(c.create("Excel.Application").ok());
        EXPECT_TRUE(c.setLocale("1033").ok());
        EXPECT_TRUE(c.call("Workbooks.Add").ok());
    }
    // Drive X is pointed at a path that does not exist once the test ends, so no later x: path
    // reaches this folder after it is removed.
    ~ExcelServer() override { core::driveMap().map('X', "/nonexistent-drive"); }
    // Selects the cell by reading its Range(...).Select, since a read of a method runs it, then
    // types the text into the active cell. A refused step ends only this helper and is reported
    // with the cell.
    void put(const std::string& cell, const std::string& text) {
        ASSERT_TRUE(c.read("Range(\"" + cell + "\").Select").ok());
        ASSERT_TRUE(c.write("ActiveCell.FormulaR1C1", text).ok()) << cell;
    }
    // Declared before the container, so the container is destroyed first and the folder after it.
    testsupport::TempFolder folder{"excel-server"};
    Container c{1020};
};

TEST_F(ExcelServer, TypedTextsBecomeWhatASpreadsheetMakesOfThem) {
    // A day and month typed without a year take the current year, so the value expected for "1-2"
    // is built from today's date.
    const int year = core::yearOf(core::today());
    struct Case {
        const char* typed;
        std::string value;  // as openpyxl reads it
        std::string format;
    } cases[] = {
        {"0012", "n 12", "General"},
        {"1-2", "d " + std::to_string(year) + "-01-02 00:00:00", "d-mmm"},
        {"12/31/1925", "d 1925-12-31 00:00:00", "m/d/yyyy"},
        {"12/31/25", "d 2025-12-31 00:00:00", "m/d/yyyy"},
        {"2/29/1900", "s 2/29/1900", "General"},
        {"-3.25", "n -3.25", "General"},
        {"1,234", "n 1234", "#,##0"},
        {"12,34", "s 12,34", "General"},
        {"50%", "n 0.5", "0%"},
        {"(7)", "n -7", "General"},
        {"true", "b True", "General"},
        {"13:45", "d 1900-01-01 13:45:00", "h:mm"},  // as openpyxl reads a time of day,
        {"abc", "s abc", "General"},
        {"'0012", "s 0012", "General"},
        {"=SUM(A1:A2)", "s =SUM(A1:A2)", "General"},  // no written text becomes a formula
        {"  42 ", "n 42", "General"},
    };
    // The cases fill A1, A2 and onward in table order. Among them: "12/31/25" becomes 2025,
    // "2/29/1900" stays text, and "1,234" groups thousands while "12,34" stays text. A leading
    // quote keeps the text as typed, and "=SUM(A1:A2)" is stored as text, not as a formula.
    int row = 1;
    for (const Case& k : cases) put("A" + std::to_string(row++), k.typed);
    // A cell formatted "@" keeps every text as typed.
    ASSERT_TRUE(c.read("Range(\"B1\").Select").ok());
    ASSERT_TRUE(c.writeText("Selection.NumberFormat", "@").ok());
    ASSERT_TRUE(c.write("ActiveCell.FormulaR1C1", "0012").ok());
    // A date typed into a cell that has a date format keeps that format.
    ASSERT_TRUE(c.read("Range(\"B2\").Select").ok());
    // Here the number format is set through an assignment inside the member text rather than
    // through a write.
    ASSERT_TRUE(c.call("Selection.NumberFormat = \"dd/mm/yyyy;@\"").ok());
    ASSERT_TRUE(c.write("ActiveCell.FormulaR1C1", "01/02/1999").ok());
    ASSERT_TRUE(c.call("ActiveWorkbook.SaveAs(\"x:\\Lista.xls\")").ok());

    // readXlsx gives facts keyed by name, and a key "error" holds the reader's failure.
    const auto facts = testsupport::readXlsx(folder.path() / "Lista.xls");
    ASSERT_EQ(facts.count("error"), 0u) << facts.at("error");
    // The check walks the cells in the same order they were filled, starting again from row 1.
    row = 1;
    for (const Case& k : cases) {
        const std::string cell = "Sheet1!A" + std::to_string(row++);
        EXPECT_EQ(cellValue(facts, cell), k.value) << k.typed;
        // The trailing space keeps a format from matching only the start of a longer one.
        EXPECT_NE(cellStyle(facts, cell).find("fmt=" + k.format + " "), std::string::npos) << k.typed << ": " << cellStyle(facts, cell);
    }
    EXPECT_EQ(cellValue(facts, "Sheet1!B1"), "s 0012");
    EXPECT_EQ(cellValue(facts, "Sheet1!B2"), "d 1999-01-02 00:00:00");
    EXPECT_NE(cellStyle(facts, "Sheet1!B2").find("fmt=dd/mm/yyyy;@ "), std::string::npos);
}

TEST_F(ExcelServer, StylesMergesTotalsWidthsAndTheLogo) {
    // The logo is made as logo.png while the member text names LOGO.PNG. The insert is still
    // expected to succeed and to land at A1, the first cell of the selection.
    ASSERT_TRUE(testsupport::makePng(folder.path() / "logo.png", 40, 20, 96));
    // Writing to a method calls it, so this write selects A1:B1.
    ASSERT_TRUE(c.write("Range(\"A1:B1\").Select", "1").ok());
    ASSERT_TRUE(c.call("ActiveSheet.Pictures.Insert(\"x:\\LOGO.PNG\")").ok());
    ASSERT_TRUE(c.call("Selection.Merge").ok());
    // The title, merged across A:D, bold, 14 points, red on yellow.
    put("A4", "Listado de Personal");
    ASSERT_TRUE(c.write("Selection.Font.Bold", "1").ok());
    ASSERT_TRUE(c.writeInteger("Selection.Font.Size", 16, 14).ok());
    // Color indexes go through writeInteger at different widths. The readback expects index 3 as a
    // red font and index 6 as a yellow fill.
    ASSERT_TRUE(c.writeInteger("Selection.Font.ColorIndex", 16, 3).ok());
    ASSERT_TRUE(c.writeInteger("Selection.Interior.ColorIndex", 32, 6).ok());
    ASSERT_TRUE(c.write("Range(\"A4:D4\").Select", "1").ok());
    ASSERT_TRUE(c.call("Selection.Merge").ok());
    put("A6", "Legajo");
    ASSERT_TRUE(c.write("Selection.Font.Italic", "1").ok());
    put("B6", "Nombre");
    put("C6", "Horas");
    put("A7", "1");
    put("B7", "Un nombre bastante largo");
    put("C7", "10.5");
    // 10066329 is 0x999999, which is read back as the fill FF999999 on C7.
    ASSERT_TRUE(c.write("Selection.Interior.Color", "10066329").ok());
    put("A8", "2");
    put("B8", "Corto");
    put("C8", "4");
    ASSERT_TRUE(c.read("Range(\"C9\").Select").ok());
    ASSERT_TRUE(c.write("Selection.Interior.ColorIndex", "28").ok());
    // The pasted text starts with @ and is read back as the formula =SUM(C7:C8), unlike a typed
    // "=..." text, which stays text.
    c.setPasteBuffer("@SUM(C7:C8)");
    ASSERT_TRUE(c.call("ActiveSheet.Paste").ok());
    // The fitted range starts at row 6, below the merged title in A4.
    ASSERT_TRUE(c.read("Range(\"A6:C9\").Select").ok());
    ASSERT_TRUE(c.call("Selection.Columns.AutoFit").ok());
    // Selecting sheet 2 moves the selection there, so the next put writes Sheet2!A4.
    ASSERT_TRUE(c.call("Sheets(2).Select").ok());
    put("A4", "segunda hoja");
    ASSERT_TRUE(c.call("ActiveWorkbook.SaveAs(\"x:\\lista.xlsx\", 0, 0, \"\", 1, \"\", 0, 1)").ok());

    const auto f = testsupport::readXlsx(folder.path() / "lista.xlsx");
    ASSERT_EQ(f.count("error"), 0u) << f.at("error");
    std::string all;
    // Every fact is joined into one text and attached to each failure below through SCOPED_TRACE.
    for (const auto& [k, v] : f) all += k + " = " + v + "\n";
    SCOPED_TRACE(all);
    for (const char* key : {"sheets", "merges", "pictures", "width Sheet1 A", "width Sheet1 B"})
        ASSERT_EQ(f.count(key), 1u) << key;
    EXPECT_EQ(f.at("sheets"), "Sheet1,Sheet2,Sheet3");
    EXPECT_EQ(f.at("merges"), "Sheet1 A1:B1; Sheet1 A4:D4");
    EXPECT_EQ(f.at("pictures"), "Sheet1 A1");
    EXPECT_EQ(cellValue(f, "Sheet1!A4"), "s Listado de Personal");
    EXPECT_NE(cellStyle(f, "Sheet1!A4").find("b=1 i=0 font=Calibri/14.0 color=FFFF0000 fill=FFFFFF00"), std::string::npos)
        << cellStyle(f, "Sheet1!A4");
    EXPECT_NE(cellStyle(f, "Sheet1!A6").find("b=0 i=1"), std::string::npos);
    EXPECT_NE(cellStyle(f, "Sheet1!C7").find("fill=FF999999"), std::string::npos);
    EXPECT_EQ(cellValue(f, "Sheet1!C9"), "f =SUM(C7:C8)");
    EXPECT_NE(cellStyle(f, "Sheet1!C9").find("fill=FF00FFFF"), std::string::npos);
    EXPECT_EQ(cellValue(f, "Sheet2!A4"), "s segunda hoja");
    // Each column fitted to its longest text; the merged title does not widen column A.
    const double a = std::stod(f.at("width Sheet1 A")), b = std::stod(f.at("width Sheet1 B"));
    EXPECT_GT(b, 24.0);
    EXPECT_LT(a, 8.0);
    EXPECT_GT(a, 6.0);
}

TEST_F(ExcelServer, RepeatedStyleChangesLeaveEachCellItsOwnStyle) {
    // The same few changes over and over, from different styles and with different values, as
    // a list sends them: each cell ends with just what was set on it.
    struct Change {
        const char* member;
        const char* value;
    };
    struct Case {
        const char* cell;
        std::vector<Change> changes;
        const char* style;  // what openpyxl reads
    } cases[] = {
        {"A1", {{"Selection.Font.Bold", "1"}, {"Selection.Font.Italic", "1"}}, "fmt=General b=1 i=1 font=Calibri/11.0"},
        {"A2", {{"Selection.Font.Italic", "1"}, {"Selection.Font.Bold", "1"}}, "fmt=General b=1 i=1 font=Calibri/11.0"},
        {"A3", {{"Selection.Font.Bold", "1"}, {"Selection.Font.Bold", "0"}}, "fmt=General b=0 i=0 font=Calibri/11.0"},
        {"A4", {{"Selection.Font.Size", "14"}, {"Selection.Font.Bold", "1"}}, "fmt=General b=1 i=0 font=Calibri/14.0"},
        {"A5", {{"Selection.Font.Bold", "1"}, {"Selection.Font.Size", "12"}}, "fmt=General b=1 i=0 font=Calibri/12.0"},
        {"A6", {{"Selection.NumberFormat", "@"}}, "fmt=@ b=0 i=0"},
        {"A7", {{"Selection.NumberFormat", "0.00"}}, "fmt=0.00 b=0 i=0"},
        {"A8", {{"Selection.Font.Bold", "1"}, {"Selection.NumberFormat", "@"}}, "fmt=@ b=1 i=0"},
        {"A9", {{"Selection.Interior.ColorIndex", "6"}}, "b=0 i=0 font=Calibri/11.0 color=- fill=FFFFFF00"},
        {"A10", {{"Selection.Interior.ColorIndex", "3"}, {"Selection.Font.Bold", "1"}}, "b=1 i=0 font=Calibri/11.0 color=- fill=FFFF0000"},
        {"A11", {{"Selection.Font.Size", "14"}, {"Selection.Font.Size", "11"}}, "fmt=General b=0 i=0 font=Calibri/11.0"},
    };
    // Each cell first gets the text x and then its own changes in order. The checks use find, so
    // each expected style names only the parts that matter for that cell.
    for (const Case& k : cases) {
        put(k.cell, "x");
        for (const Change& change : k.changes) ASSERT_TRUE(c.write(change.member, change.value).ok()) << k.cell;
    }
    // One change over a range whose cells have different styles.
    put("B1", "x");
    ASSERT_TRUE(c.write("Selection.Font.Bold", "1").ok());
    put("B3", "x");
    ASSERT_TRUE(c.write("Selection.Font.Bold", "1").ok());
    ASSERT_TRUE(c.read("Range(\"B1:B4\").Select").ok());
    ASSERT_TRUE(c.writeText("Selection.NumberFormat", "@").ok());
    ASSERT_TRUE(c.call("ActiveWorkbook.SaveAs(\"x:\\estilos.xlsx\")").ok());

    const auto f = testsupport::readXlsx(folder.path() / "estilos.xlsx");
    ASSERT_EQ(f.count("error"), 0u) << f.at("error");
    for (const Case& k : cases) {
        const std::string cell = std::string("Sheet1!") + k.cell;
        EXPECT_NE(cellStyle(f, cell).find(k.style), std::string::npos) << cell << ": " << cellStyle(f, cell);
    }
    for (const char* cell : {"B1", "B3"})
        EXPECT_NE(cellStyle(f, std::string("Sheet1!") + cell).find("fmt=@ b=1 i=0"), std::string::npos) << cell;
    for (const char* cell : {"B2", "B4"})
        EXPECT_NE(cellStyle(f, std::string("Sheet1!") + cell).find("fmt=@ b=0 i=0"), std::string::npos) << cell;
}

TEST_F(ExcelServer, OpeningAWorkbookNeedsTheOfficeAndLeavesTheFileAlone) {
    // The office reads and writes an opened workbook; without one configured, opening says so.
    put("A1", "viejo");
    // The workbook is saved first, so the open has a file to find. The unchanged write time shows
    // that the refused open left it alone.
    ASSERT_TRUE(c.call("ActiveWorkbook.SaveAs(\"x:\\l.xls\")").ok());
    const auto before = std::filesystem::last_write_time(folder.path() / "l.xls");
    const Status s = c.call("Workbooks.Open(\"x:\\l.xls\")");
    EXPECT_EQ(s.code, kClassNotRegistered);
    EXPECT_NE(s.text.find("oficina"), std::string::npos) << s.text;
    EXPECT_EQ(std::filesystem::last_write_time(folder.path() / "l.xls"), before);
    // A workbook that does not exist fails as kMemberFailed, with its own message, rather than as
    // kClassNotRegistered.
    const Status missing = c.call("Workbooks.Open(\"x:\\falta.xls\")");
    EXPECT_EQ(missing.code, kMemberFailed);
    EXPECT_NE(missing.text.find("no existe el libro"), std::string::npos) << missing.text;
}

TEST_F(ExcelServer, AFailedSaveKeepsTheOldFileAndIsReported) {
    put("A1", "viejo");
    ASSERT_TRUE(c.call("ActiveWorkbook.SaveAs(\"x:\\l.xls\")").ok());
    put("A1", "nuevo");
    // The target's folder refuses new files (checked in a child without root's rights).
    std::filesystem::permissions(folder.path(), std::filesystem::perms::owner_all | std::filesystem::perms::others_read |
                                                   std::filesystem::perms::others_exec);
    // The save runs in a child that switches to another user and group, because root would pass
    // the folder's permissions. _exit keeps the child from running the test framework's exit
    // steps.
    const pid_t child = fork();
    if (child == 0) {
        // Exit code 3 marks that the child could not switch user, as happens when the test does
        // not run as root.
        if (setgid(65534) != 0 || setuid(65534) != 0) _exit(3);
        _exit(c.call("ActiveWorkbook.SaveAs(\"x:\\l.xls\")").code == kMemberFailed ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // The rights are restored before any check, so the folder can still be read and later removed.
    std::filesystem::permissions(folder.path(), std::filesystem::perms::owner_all);
    // Only a root parent lets the child switch user, so only then does its exit code mean
    // anything.
    if (geteuid() == 0) {
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
    EXPECT_EQ(cellValue(testsupport::readXlsx(folder.path() / "l.xls"), "Sheet1!A1"), "s viejo");
}

TEST_F(ExcelServer, AKillWhileSavingKeepsTheOldWorkbookWhole) {
    // The save's own folder lies in a temporary folder of the test's.
    testsupport::TempFolder scratch("excel-save");
    const char* previous = std::getenv("TMPDIR");
    // The old TMPDIR text is copied, because the pointer from getenv may not survive the setenv
    // call.
    const std::string kept = previous ? previous : "";
    ::setenv("TMPDIR", scratch.path().c_str(), 1);
    put("A1", "viejo");
    ASSERT_TRUE(c.call("ActiveWorkbook.SaveAs(\"x:\\l.xls\")").ok());
    // 150000 rows make the saved files large enough to pass the 256 KB limit. They are written
    // before fork, so the child inherits them.
    for (int r = 1; r <= 150000; ++r) put("B" + std::to_string(r), "fila " + std::to_string(r));
    // The child kills itself (SIGKILL) at the write that takes a file of the save past 256 KB:
    // the file size limit raises SIGXFSZ there, in the middle of the save whatever the
    // machine's load, where a watcher polling from outside could kill it after its end.
    const pid_t child = fork();
    if (child == 0) {
        ::signal(SIGXFSZ, [](int) { ::kill(::getpid(), SIGKILL); });
        // 256 << 10 is 262144 bytes. The limit and the signal handler apply only to the child
        // process.
        rlimit limit{256 << 10, 256 << 10};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        c.call("ActiveWorkbook.SaveAs(\"x:\\l.xls\")");
        // The child only reaches this line if the save finished under the limit, which the
        // WIFSIGNALED check then reports.
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the save ended before it was killed";
    EXPECT_EQ(WTERMSIG(status), SIGKILL);
    // Nothing of the killed save lies beside the workbook; its own folder, with what it had
    // written, goes at the next start of the program.
    std::vector<std::string> beside;
    // Only l.xls may lie beside the workbook, since the save keeps its partial files in its own
    // folder under TMPDIR.
    for (const auto& e : std::filesystem::directory_iterator(folder.path())) beside.push_back(e.path().filename().string());
    EXPECT_EQ(beside, std::vector<std::string>{"l.xls"});
    EXPECT_FALSE(std::filesystem::is_empty(scratch.path()));
    // The killed save's folder counts as stale and is the one folder removed.
    EXPECT_EQ(core::removeStaleFolders(scratch.path()), 1);
    EXPECT_TRUE(std::filesystem::is_empty(scratch.path()));
    const auto f = testsupport::readXlsx(folder.path() / "l.xls");
    ASSERT_EQ(f.count("error"), 0u) << f.at("error");
    EXPECT_EQ(cellValue(f, "Sheet1!A1"), "s viejo");
    // The workbook is still the one saved before the rows were added, so B1 has no value.
    EXPECT_EQ(cellValue(f, "Sheet1!B1"), "(none)");
    // The next save writes the whole workbook.
    ASSERT_TRUE(c.call("ActiveWorkbook.SaveAs(\"x:\\l.xls\")").ok());
    EXPECT_EQ(cellValue(testsupport::readXlsx(folder.path() / "l.xls"), "Sheet1!B150000"), "s fila 150000");
    // A save that completes leaves nothing behind in the scratch folder.
    EXPECT_TRUE(std::filesystem::is_empty(scratch.path()));
    if (previous) ::setenv("TMPDIR", kept.c_str(), 1);
    else ::unsetenv("TMPDIR");
}

TEST(TypedInput, SerialDaysFollowTheNineteenHundredSystem) {
    EXPECT_EQ(serialDay(1900, 1, 1), 1);
    // Serial 60 is skipped: 28 February 1900 is 59 and 1 March is 61. dateOfSerial maps 61 back to
    // 1 March.
    EXPECT_EQ(serialDay(1900, 2, 28), 59);
    EXPECT_EQ(serialDay(1900, 3, 1), 61);
    EXPECT_EQ(serialDay(2025, 12, 31), 46022);
    int y, m, d;
    dateOfSerial(61, y, m, d);
    // Year, month and day are packed as yyyymmdd, so one comparison checks all three.
    EXPECT_EQ(y * 10000 + m * 100 + d, 19000301);
    dateOfSerial(46022, y, m, d);
    EXPECT_EQ(y * 10000 + m * 100 + d, 20251231);
}

}  // namespace
