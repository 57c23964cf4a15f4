// The Calc automation class and Queue_Calc against the real office (the fixture's, or one the
// program starts), the sheets read back by the office itself.
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <thread>

#include "export/office/calc_automation.h"
#include "export/office/office.h"
#include "platform/automation/office.h"
#include "platform/core/datetime.h"
#include "platform/core/runtime_settings.h"
#include "tests/export/export_support.h"
#include "tests/support/office_session.h"

namespace exporttest {
namespace {

using namespace listexport;
using testsupport::odsCell;
using testsupport::odsStyle;

// Legajo "@n05", codigo "@s10", fecha "@d6", nota "@S255".
core::Queue calcQueue() {
    // The note field is 200 wide, so CalcExport's 154-character note fits whole.
    return core::Queue({{"SED2:SRL_Legajo", FieldType::Long},
                        {"LOC:Codigo", FieldType::String, 10},
                        {"LOC:Fecha", FieldType::Long},
                        {"LOC:Nota", FieldType::String, 200}});
}

void addRow(core::Queue& q, std::int64_t legajo, const std::string& codigo, std::int64_t fecha, const std::string& nota) {
    // Clearing first keeps no value of the previous row in the buffer.
    q.clearBuffer();
    q.set(1, legajo);
    q.set(2, codigo);
    q.set(3, fecha);
    q.set(4, nota);
    q.add();
}

core::Queue calcDescriptors() {
    core::Queue d = descriptorQueue();
    addDescriptor(d, 1, "Legajo", 10, "@n05");
    // A comma and a byte outside ASCII in the headings. Each heading must land whole in its own
    // cell and arrive in the sheet as UTF-8, with 0xF3 becoming C3 B3.
    addDescriptor(d, 2, "C\xF3" "digo, interno", 20, "@s10");
    addDescriptor(d, 3, "Fecha", 20, "@d6");
    addDescriptor(d, 4, "Nota \xA6 larga", 40, "@S255");
    return d;
}

class CalcTest : public ExportTest {
protected:
    void SetUp() override {
        ExportTest::SetUp();
        connect = testsupport::fixtureOfficeConnect();
        // GTEST_SKIP here skips the body, but TearDown still runs; hence TearDown's check of
        // connect.
        if (connect.empty()) GTEST_SKIP() << "needs the office fixture";
        testsupport::useOfficeSettings(folder.path(), connect);
    }
    void TearDown() override {
        // Only a test that found the office ends it and closes the settings.
        if (!connect.empty()) {
            automation::endOffice();
            core::appIni().close();
        }
        ExportTest::TearDown();
    }
    std::map<std::string, std::string> ods(const fs::path& file) {
        auto f = testsupport::readOds(file);
        // A failed read is reported here, and the map is still returned so the caller's checks go
        // on against it.
        if (f.count("error")) ADD_FAILURE() << f["error"];
        return f;
    }
    // Leftovers of a store: temporary files beside the target.
    std::vector<std::string> hiddenFiles(const fs::path& dir) {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir))
            if (e.path().filename().string().front() == '.') names.push_back(e.path().filename().string());
        return names;
    }
    std::string connect;
};

// ---- The automation class --------------------------------------------------------------------

TEST_F(CalcTest, RangesSheetsListsAndBordersAgainstTheOffice) {
    // ASSERTs in the lambda return from the lambda only. The sheet checks after it still run
    // against whatever was saved.
    onProgramThread([&] {
        CalcAutomation calc;
        ASSERT_EQ(0, calc.Init(false));
        ASSERT_EQ(0, calc.NewDocument(true));
        EXPECT_NE(0, calc.ISHEET);
        EXPECT_EQ(0, calc.SelectSheet("1"));
        // A name no sheet has and an index past the sheets both give -1.
        EXPECT_EQ(-1, calc.SelectSheet("NoSuchSheet"));
        EXPECT_EQ(-1, calc.SelectSheet("9"));
        std::int32_t r1 = 0, c1 = 0, r2 = 0, c2 = 0;
        // Reads back as rows 3 to 3 and columns 1 to 5.
        ASSERT_EQ(0, calc.SelectCellRange(3, 1, 3, false, 5));
        ASSERT_EQ(0, calc.GetRangeAddress(&r1, &c1, &r2, &c2));
        EXPECT_EQ(3, r1);
        EXPECT_EQ(1, c1);
        EXPECT_EQ(3, r2);
        EXPECT_EQ(5, c2);
        // An empty value vector returns 0 without a call to the office.
        EXPECT_EQ(0, calc.SetDataArray(9, 9, false));  // an empty vector: no call

        // A list split at its separator and typed; then the same list as text.
        EXPECT_EQ(0, calc.WriteList(1, 1, "0012,abc,12.50,", ",", false, false, false, false));
        // Typed, the first list turns "0012" and "12.50" into the numbers 12 and 12.5 in row 1.
        // Sent as text, this list keeps "0012" in A2.
        EXPECT_EQ(0, calc.WriteList(2, 1, "0012;x", ";", true, false, false, false));
        // The value vector is emptied after each write.
        EXPECT_TRUE(calc.CC->VARCL->VTVECTOR.empty());
        // Mask 63 shows in the sheet as LRTB on B2.
        EXPECT_EQ(0, calc.SetTableBorder(63, 0, 2, -1, 0));
        EXPECT_EQ(0, calc.SetCharStyle(-1.0, 0, -1, -1));  // puts nothing

        // Rows of a queue: only the listed fields, packed from the first column.
        core::Queue q = calcQueue();
        addRow(q, 7, "0042", core::makeDate(12, 31, 1925), "ignorada");
        addRow(q, 8, "0043", 0, "ignorada");
        // Field list "1,2,3", text fields "2", date fields "3". This gives two rows of three cells
        // from column 2: codigo keeps its zeros, the date becomes a serial, and the note never
        // arrives.
        EXPECT_EQ(0, calc.WriteQueue(5, 2, q, "1,2,3", "2", "3", ""));
        ASSERT_EQ(0, calc.GetRangeAddress(&r1, &c1, &r2, &c2));
        EXPECT_EQ(5, r1);
        EXPECT_EQ(2, c1);
        EXPECT_EQ(6, r2);
        EXPECT_EQ(4, c2);
        EXPECT_EQ(0, calc.SetNumberFormat("2"));
        // Sizes of every column or row of the current range.
        ASSERT_EQ(0, calc.SelectCellRange(1, 2, 2, false, 3));
        EXPECT_EQ(0, calc.SetColumnWidth(3000, false));
        EXPECT_EQ(0, calc.SetRowColumnSize(true, 900, false));
        core::Queue empty = calcQueue();
        // An empty queue gives -1.
        EXPECT_EQ(-1, calc.WriteQueue(8, 1, empty, "", "", "", ""));
        // Drive C maps to the test folder and ".ods" is added, so the file is clase.ods there.
        EXPECT_EQ(0, calc.SaveAs("c:\\clase", false));
        calc.CloseDocument();
        calc.Kill(0);
    });
    const auto f = ods(folder.path() / "clase.ods");
    EXPECT_EQ("n 12.0", odsCell(f, "A1"));
    EXPECT_EQ("s abc", odsCell(f, "B1"));
    EXPECT_EQ("n 12.5", odsCell(f, "C1"));
    EXPECT_EQ("s 0012", odsCell(f, "A2"));
    EXPECT_NE(std::string::npos, odsStyle(f, "B2").find("border=LRTB")) << odsStyle(f, "B2");
    EXPECT_EQ("n 7.0", odsCell(f, "B5"));
    EXPECT_EQ("s 0042", odsCell(f, "C5"));
    // The cell holds the program's date less 36161, the date DateToSerial maps to 0.
    EXPECT_EQ("n " + std::to_string(core::makeDate(12, 31, 1925) - 36161) + ".0", odsCell(f, "D5"));
    EXPECT_EQ("(none)", odsCell(f, "D6"));           // a date of 0: an empty text, no value
    EXPECT_EQ("(none)", odsCell(f, "E5"));           // the fourth field was not listed
    EXPECT_EQ("3000", f.at("width B"));
    EXPECT_EQ("3000", f.at("width C"));
    EXPECT_NE("3000", f.at("width D"));
    EXPECT_NE(std::string::npos, odsStyle(f, "D5").find("fmt=MM/DD/YY")) << odsStyle(f, "D5");
}

// Time columns (hundredths of a second since midnight) arrive as single-precision fractions of
// a day; the page style of the current sheet, and the document's page styles by name.
TEST_F(CalcTest, TimeColumnsAndPageStyles) {
    // A day holds 8,640,000 hundredths of a second. 4,320,000 is half a day, 2,880,000 a third as
    // a float, and 8,640,000 a whole day.
    EXPECT_FLOAT_EQ(0.5f, CalcAutomation::TimeToDayFraction(4320000));
    EXPECT_EQ(static_cast<float>(1.0 / 3), CalcAutomation::TimeToDayFraction(2880000));
    EXPECT_EQ(1.0f, CalcAutomation::TimeToDayFraction(8640000));
    std::string sheetStyle, byName;
    onProgramThread([&] {
        CalcAutomation calc;
        // Before Init there is no document, so both lookups return 0.
        EXPECT_EQ(0, calc.GetPageStyle("sin uso"));  // nothing to ask
        EXPECT_EQ(0, calc.PageStyleByName("Default"));
        ASSERT_EQ(0, calc.Init(false));
        ASSERT_EQ(0, calc.NewDocument(true));
        core::Queue q({{"Hora", FieldType::Long}, {"Otra", FieldType::Long}});
        for (std::int64_t t : {std::int64_t(4320000), std::int64_t(2880000), std::int64_t(0), std::int64_t(4320099)}) {
            q.clearBuffer();
            q.set(1, t);
            q.set(2, t);
            q.add();
        }
        // The empty field list writes both fields. The last list marks field 1 alone as a time, so
        // column B keeps the raw number.
        EXPECT_EQ(0, calc.WriteQueue(1, 1, q, "", "", "", "1"));

        std::vector<Variant> none;
        const std::int32_t style = calc.GetPageStyle("sin uso");
        ASSERT_NE(0, style);
        // Each style is an object handle, released once its name is read; the LiveObjects() of 0
        // below checks that none was left.
        calc.CC->GetPropertyValue(style, "Name", none, 0, &sheetStyle);
        ReleaseObject(style);
        const std::int32_t report = calc.PageStyleByName("Report");
        ASSERT_NE(0, report);
        calc.CC->GetPropertyValue(report, "Name", none, 0, &byName);
        ReleaseObject(report);
        // An unknown style gives 0 and, with no debug flag, no box.
        EXPECT_EQ(0, calc.PageStyleByName("NoSuchStyle"));
        EXPECT_EQ(0, calc.SaveAs("c:\\horas", false));
        calc.CloseDocument();
        calc.Kill(0);
    });
    EXPECT_EQ("Default", sheetStyle);
    EXPECT_EQ("Report", byName);
    EXPECT_TRUE(session.frontEnd().dialogs().empty());  // no debug flag: no box for the missing style
    EXPECT_EQ(0, LiveObjects());
    const auto f = ods(folder.path() / "horas.ods");
    EXPECT_EQ("n 0.5", odsCell(f, "A1"));
    // Single precision, as sent: a third of a day is 0.3333333432674408, not 0.3333333333333333.
    for (const auto& [cell, time] : {std::pair<std::string, double>{"A2", 2880000}, {"A4", 4320099}}) {
        const std::string got = odsCell(f, cell);
        ASSERT_EQ("n ", got.substr(0, 2)) << cell;
        // 4,320,099 is no clean fraction either, so its float rounding is compared the same way.
        EXPECT_DOUBLE_EQ(static_cast<double>(static_cast<float>(time / 8640000.0)), std::stod(got.substr(2))) << cell;
    }
    EXPECT_EQ("(none)", odsCell(f, "A3"));  // a time of 0: an empty text, no value
    EXPECT_EQ("n 4320000.0", odsCell(f, "B1"));  // not a time column: the number as it is
}

TEST_F(CalcTest, NamesUrlsAndTheRefusedOverwrite) {
    // ForceExtension trims trailing blanks and adds the extension only when the name does not
    // already end in it, in any case. "listaods" ends in "ods" and stays as it is.
    EXPECT_EQ("lista.ods", CalcAutomation::ForceExtension("lista", "ods"));
    EXPECT_EQ("lista.Ods", CalcAutomation::ForceExtension("lista.Ods  ", "ods"));
    EXPECT_EQ("LISTA.ODS", CalcAutomation::ForceExtension("LISTA.ODS", "ODS"));
    EXPECT_EQ("listaods", CalcAutomation::ForceExtension("listaods", "ods"));
    EXPECT_EQ("ab.ods", CalcAutomation::ForceExtension("ab", "ods"));
    // SwapRgb exchanges the low and third bytes and drops the top one: 255 gives 0xFF0000, and
    // 0x77123456 gives 0x563412.
    EXPECT_EQ(0xFF0000, CalcAutomation::SwapRgb(255));
    EXPECT_EQ(0x563412, CalcAutomation::SwapRgb(0x77123456));
    EXPECT_TRUE(CalcAutomation::InList(3, "1,2,3"));
    EXPECT_FALSE(CalcAutomation::InList(4, "1,2,3"));
    // "-1" matches any number; a blank list matches none.
    EXPECT_TRUE(CalcAutomation::InList(99, "-1"));
    EXPECT_FALSE(CalcAutomation::InList(1, "  "));
    EXPECT_EQ(0, CalcAutomation::DateToSerial(36161));
    EXPECT_FLOAT_EQ(0.5f, CalcAutomation::TimeToDayFraction(4320000));

    fs::create_directories(folder.path() / "dir x");
    CalcAutomation naming;
    // Through the drive map, percent-encoded: blanks, "#", "%" and accents.
    EXPECT_EQ("file://" + folder.path().string() + "/dir%20x/a%C3%B1o%23%25.ods", naming.PathToUrl("c:\\dir x\\a\xF1o#%.ods", false));
    EXPECT_EQ("", naming.PathToUrl("q:\\sin\\unidad", false));

    onProgramThread([&] {
        CalcAutomation calc;
        ASSERT_EQ(0, calc.Init(true));
        ASSERT_EQ(0, calc.NewDocument(true));
        calc.WriteList(1, 1, "nuevo", ",", true, false, false, false);
        // A name without extension gets ".ods", one ending in ".ODS" keeps its case, and the
        // accent is stored as UTF-8.
        EXPECT_EQ(0, calc.SaveAs("c:\\dir x\\lista", false));
        EXPECT_EQ(0, calc.SaveAs("c:\\dir x\\LISTA2.ODS", false));
        EXPECT_EQ(0, calc.SaveAs("c:\\dir x\\a\xF1o #1", false));
        // An existing file and no overwrite: refused, nothing called, no box.
        EXPECT_EQ(-1, calc.StoreAsUrl("c:\\dir x\\lista.ods", false));
        calc.CloseDocument();
        // After CloseDocument there is nothing to save, so SaveAs gives -2.
        EXPECT_EQ(-2, calc.SaveAs("c:\\dir x\\otra", true));  // no document any more
        calc.Kill(0);
    });
    EXPECT_TRUE(session.frontEnd().dialogs().empty());
    EXPECT_TRUE(fs::exists(folder.path() / "dir x" / "lista.ods"));
    EXPECT_TRUE(fs::exists(folder.path() / "dir x" / "LISTA2.ODS"));
    EXPECT_TRUE(fs::exists(folder.path() / "dir x" / "a\xC3\xB1o #1.ods"));
    EXPECT_FALSE(fs::exists(folder.path() / "dir x" / "otra.ods"));
    // No temporary file is left beside the three stores.
    EXPECT_TRUE(hiddenFiles(folder.path() / "dir x").empty());
    EXPECT_EQ("s nuevo", odsCell(ods(folder.path() / "dir x" / "lista.ods"), "A1"));
    EXPECT_EQ(0, LiveObjects());
}

TEST_F(ExportTest, CalcWithoutAnOfficeShowsOneBoxAndDoesNothing) {
    testsupport::useOfficeSettings(folder.path(), "");
    // ui::start rather than onProgramThread: the thread stops at the box, and waiting for it to
    // end before answering would never return.
    ui::start([&] {
        CalcAutomation calc;
        // Init shows the one box. The calls after it return -1 or -2 with no box of their own,
        // while SetTableBorder and Kill still return 0.
        EXPECT_EQ(-2, calc.Init(true));
        EXPECT_EQ(-1, calc.NewDocument(true));
        EXPECT_EQ(-1, calc.OpenDocument("c:\\x.ods", "", true));
        EXPECT_EQ(-1, calc.WriteList(1, 1, "a,b", ",", false, false, false, false));
        EXPECT_EQ(-2, calc.SelectCellRange(1, 1, 1, false, 1));
        EXPECT_EQ(-2, calc.SelectSheet("1"));
        EXPECT_EQ(-2, calc.SetFont("Arial", 10));
        EXPECT_EQ(-2, calc.SetNumberFormat("2"));
        EXPECT_EQ(0, calc.SetTableBorder(63, 0, 2, -1, 0));
        core::Queue q = calcQueue();
        addRow(q, 1, "a", 0, "b");
        EXPECT_EQ(-2, calc.WriteQueue(1, 1, q, "", "", "", ""));
        EXPECT_EQ(-2, calc.SaveAs("c:\\x", true));
        EXPECT_EQ(0, calc.Kill(0));
    });
    auto box = op.waitForDialog();
    EXPECT_EQ("CoCreateInstance", box->caption);
    EXPECT_NE(std::string::npos, box->text.find("[Office] Program")) << box->text;
    op.answer(box, 1);
    op.waitAllEnded();
    // Only Init's box over the whole run.
    EXPECT_EQ(1u, session.frontEnd().dialogs().size());
    EXPECT_EQ(0, LiveObjects());
    core::appIni().close();
}

// The progress window's texts and the save dialog of each language, the export cancelled in the
// dialog: nothing reaches the office and nothing is written.
TEST_F(ExportTest, CalcProgressAndSaveDialogInEachLanguage) {
    core::Queue data = calcQueue();
    addRow(data, 1, "a", 0, "b");
    core::Queue descriptors = calcDescriptors();
    struct Case {
        std::string lenguaje, caption, exp, wait, saveCaption;
        std::vector<std::string> filters;  // description, pattern, ...
    };
    const std::string spanishCaption = "Exportacion de Datos a Calc (Open Office)";
    const std::string spanishWait = "Espere mientras se procesa la exportacion de datos";
    const std::string englishWait = "Wait while the export of data is processed";
    // German expects the Spanish caption and wait text, and Portuguese the English wait text.
    const std::vector<Case> cases = {
        {"Holland", "Exporteren naar Calc .....", "Exporteren naar Calc ....", "Wacht tot alle gegevens verzameld zijn...",
         "Opslaan als...", {"Ods bestand", "*.ods", "Ods", "*.Ods", "Alles", "*.*"}},
        {"English", "Export To Calc.....", "Export To Calc.....", englishWait, "Save As...",
         {"Files Ods", "*.ods", "Ods", "*.Ods", "All Files", "*.*"}},
        {"Portuguese", "Exportando para Calc (Open Office)....", "Exportando para Calc (Open Office)....", englishWait,
         "Guardar como...", {"Archivos de Ods", "*.Ods", "Archivos Ods", "*.Ods", "Todos los Archivos", "*.*"}},
        {"Spanish", spanishCaption, "Exportando a Calc (Open Office)....", spanishWait, "Guardar como...",
         {"Archivos Ods (Calc - Open Office)", "*.Ods", "Archivos Ods", "*.Ods", "Todos los Archivos", "*.*"}},
        {"German", spanishCaption, "Exportando Datos", spanishWait, "Speichern unter ...",
         {"Ods-Dateien", "*.Ods", "Calc-Dokument", "*.Ods", "Alle Dateien", "*.*"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lenguaje);
        // No path or file name is set, so each export asks for one in the save dialog.
        ExportContext context = contextFor(data, descriptors, "1,2,3,4,");
        context.options.lenguaje = c.lenguaje;
        context.options.oo = 1;
        context.options.createExcel = 1;
        ui::start([&] { Queue_Calc(context); });
        auto dialog = op.waitForDialog();
        const ui::WindowId progress = op.waitForWindow(c.caption);
        EXPECT_EQ(c.exp, op.text(progress, "?STREXP"));
        EXPECT_EQ(c.wait, op.text(progress, "?STRWAIT"));
        EXPECT_EQ(c.saveCaption, dialog->caption);
        std::vector<std::string> filters;
        for (const auto& f : dialog->filters) {
            filters.push_back(f.description);
            filters.push_back(f.patterns);
        }
        EXPECT_EQ(c.filters, filters);
        // Cancelling must also close the progress window, which findWindow checks below.
        op.answerFile(dialog, std::nullopt);
        op.waitAllEnded();
        EXPECT_FALSE(op.findWindow(c.caption));
    }
    for (const auto& e : fs::recursive_directory_iterator(folder.path()))
        EXPECT_NE(".ods", core::lower(e.path().extension().string())) << e.path();
    // One save dialog per language and no error box.
    EXPECT_EQ(cases.size(), session.frontEnd().dialogs().size());  // the five dialogs, no box
    EXPECT_EQ(0, LiveObjects());
}

// ---- Queue_Calc --------------------------------------------------------------------------------

class CalcExport : public CalcTest {
protected:
    void SetUp() override {
        CalcTest::SetUp();
        // A skip in CalcTest::SetUp only returns from that call, so this one must stop too.
        if (connect.empty()) return;
        fs::create_directories(folder.path() / "out");
        // Codes that look like numbers or ranges, a date of 0 and a leap day; the note is 154
        // characters.
        addRow(data, 12, "0012", core::makeDate(12, 31, 1925), longNote);
        addRow(data, 345, "1-2", 0, "dos");
        addRow(data, 6789, "12.50", core::makeDate(2, 29, 2024), "tres");
    }
    ExportContext given(const std::string& name) {
        ExportContext c = contextFor(data, descriptors, "1,2,3,4,");
        c.options.pathOutput = "c:\\out\\";
        c.options.fileName = name;
        // createExcel 1 starts a new document; WritingIntoAnExistingSheetAndAMissingOne sets it to
        // 0 to load an existing one.
        c.options.createExcel = 1;
        c.options.oo = 1;
        c.options.lenguaje = "Spanish";
        c.options.titulo = "2024";
        return c;
    }
    const std::string longNote = std::string(150, 'x') + " fin";
    core::Queue data = calcQueue();
    core::Queue descriptors = calcDescriptors();
};

TEST_F(CalcExport, TheSheetLayoutTypesAndFormats) {
    fs::create_directories(folder.path() / "out");
    ExportContext context = given("lista");
    onProgramThread([&] { Queue_Calc(context); });
    EXPECT_TRUE(session.frontEnd().dialogs().empty());
    EXPECT_TRUE(shownMessages().empty());
    // With no heading lines, the title is on row 2, a merged row on 5 and the headings on 6.
    EXPECT_EQ(6, context.options.excelInicio);  // the heading row
    EXPECT_EQ("", context.options.archivo);
    // Folder "c:\out\" and name "lista": c:\out\lista.ods, no second "\".
    const fs::path file = folder.path() / "out" / "lista.ods";
    ASSERT_TRUE(fs::exists(file));
    EXPECT_TRUE(hiddenFiles(folder.path() / "out").empty());
    const auto f = ods(file);
    // A numeric title stays text, merged over the list's width.
    EXPECT_EQ("s 2024", odsCell(f, "A2"));
    // Four columns are chosen, so the merge ends in column D.
    EXPECT_NE(std::string::npos, odsStyle(f, "A2").find("merge=A2:D2")) << odsStyle(f, "A2");
    EXPECT_NE(std::string::npos, odsStyle(f, "A5").find("merge=A5:D5")) << odsStyle(f, "A5");
    // Headings: each in its own cell whatever it holds, bold with borders.
    EXPECT_EQ("s Legajo", odsCell(f, "A6"));
    EXPECT_EQ("s C\xC3\xB3" "digo, interno", odsCell(f, "B6"));
    EXPECT_EQ("s Nota \xC2\xA6 larga", odsCell(f, "D6"));
    EXPECT_EQ("(none)", odsCell(f, "E6"));
    EXPECT_NE(std::string::npos, odsStyle(f, "A6").find("bold=1 size=12 border=LRTB")) << odsStyle(f, "A6");
    // Data from row 7: numbers, a text picture's texts as they are, dates in the date format.
    EXPECT_EQ("n 12.0", odsCell(f, "A7"));
    EXPECT_EQ("s 0012", odsCell(f, "B7"));
    EXPECT_EQ("s 1-2", odsCell(f, "B8"));
    EXPECT_EQ("s 12.50", odsCell(f, "B9"));
    EXPECT_EQ("n " + std::to_string(core::makeDate(12, 31, 1925) - 36161) + ".0", odsCell(f, "C7"));
    EXPECT_NE(std::string::npos, odsStyle(f, "C7").find("fmt=MM/DD/YY")) << odsStyle(f, "C7");
    EXPECT_EQ("e ", odsCell(f, "C8"));  // date 0: an empty text, no value
    EXPECT_EQ("s " + longNote, odsCell(f, "D7"));  // whole, past 99 characters
    EXPECT_NE(std::string::npos, odsStyle(f, "D9").find("border=LRTB")) << odsStyle(f, "D9");
    // Three rows from row 7 over four columns end at D9.
    EXPECT_EQ("D9", f.at("used"));
    // Column D holds the 154-character note, so its fitted width exceeds column A's.
    EXPECT_GT(std::stoi(f.at("width D")), std::stoi(f.at("width A")));  // fitted
}

TEST_F(CalcExport, HeadingLinesExtraLinesAndTheStartRow) {
    ExportContext context = given("lineas");
    context.options.pathOutput = "c:\\";
    context.options.header1 = "Primera";
    context.options.header2 = "Segunda";
    context.options.tTextBack = 3;
    context.headerLines = {"Extra uno", "Extra dos"};
    onProgramThread([&] { Queue_Calc(context); });
    // Each added line moves the heading row down: headers on 5 and 6, extra lines on 8 and 10, a
    // merged row on 13, headings on 14 and data from 15.
    EXPECT_EQ(14, context.options.excelInicio);
    const auto f = ods(folder.path() / "lineas.ods");
    EXPECT_EQ("s 2024", odsCell(f, "A2"));
    // Colour index 3 arrives as background ff0000.
    EXPECT_NE(std::string::npos, odsStyle(f, "A2").find("bg=ff0000")) << odsStyle(f, "A2");
    EXPECT_EQ("s Primera", odsCell(f, "A5"));
    EXPECT_EQ("s Segunda", odsCell(f, "A6"));
    EXPECT_EQ("s Extra uno", odsCell(f, "A8"));
    EXPECT_EQ("s Extra dos", odsCell(f, "A10"));
    EXPECT_NE(std::string::npos, odsStyle(f, "A13").find("merge=A13:D13")) << odsStyle(f, "A13");
    EXPECT_EQ("s Legajo", odsCell(f, "A14"));
    EXPECT_EQ("n 12.0", odsCell(f, "A15"));
}

TEST_F(CalcExport, SixtyColumnsAllArrive) {
    std::vector<core::QueueField> fields;
    core::Queue d = descriptorQueue();
    for (int j = 1; j <= 60; ++j) {
        fields.push_back({"C" + std::to_string(j), FieldType::Long});
        addDescriptor(d, j, "T" + std::to_string(j), 8, "@n5");
    }
    core::Queue wide(fields);
    wide.clearBuffer();
    for (int j = 1; j <= 60; ++j) wide.set(j, std::int64_t(j * 10));
    wide.add();
    std::string campos;
    for (int j = 1; j <= 60; ++j) campos += std::to_string(j) + ",";
    ExportContext context = contextFor(wide, d, campos);
    context.options = given("ancha").options;
    onProgramThread([&] { Queue_Calc(context); });
    const auto f = ods(folder.path() / "out" / "ancha.ods");
    // Column 60 is BH and column 51 is AY, past the single letters; each value is ten times its
    // column.
    EXPECT_EQ("s T60", odsCell(f, "BH6"));
    EXPECT_EQ("n 510.0", odsCell(f, "AY7"));
    EXPECT_EQ("n 600.0", odsCell(f, "BH7"));
}

// A folder and a name outside the program's code page: the office stores the sheet there, as
// chosen, the question about replacing names the file really written (".ods" added), and the
// opener gets it.
TEST_F(CalcExport, ANameOutsideTheCodePageLandsAsChosen) {
    const fs::path where = folder.path() / "\u0421\u043f\u0438\u0441\u043e\u043a \u4e2d\u56fd";
    fs::create_directories(where);
    const fs::path written = where / "\u0142\u00f3d\u017a.Ods";
    std::ofstream(written) << "viejo";
    ExportContext context = given("");
    context.options.pathOutput = "";
    context.options.preview = 1;
    ui::start([&] { Queue_Calc(context); });
    auto dialog = op.waitForDialog();
    // Answered without an extension; the file written gets ".Ods", the case of the dialog's first
    // pattern.
    op.answerFile(dialog, where / "\u0142\u00f3d\u017a");
    auto question = op.waitForDialog();
    ASSERT_EQ(ui::DialogKind::Message, question->kind);
    EXPECT_EQ(question->replacing, written) << "asked about the file really written";
    // Answering yes replaces the old file, and afterwards the folder holds that file alone.
    op.answer(question, "&S\xED");
    op.waitAllEnded();
    EXPECT_EQ("s 2024", odsCell(ods(written), "A2"));
    std::vector<std::string> inFolder;
    for (const auto& e : fs::directory_iterator(where)) inFolder.push_back(e.path().filename().string());
    EXPECT_EQ(std::vector<std::string>{written.filename().string()}, inFolder);
    // With preview set, the stored file is handed to the opener once.
    const auto opened = session.frontEnd().openedDocuments();
    ASSERT_EQ(1u, opened.size());
    EXPECT_EQ(written, fs::path(opened[0]));
}

TEST_F(CalcExport, ANameFromTheDialogAndAPreview) {
    ExportContext context = given("");
    context.options.pathOutput = "";
    context.options.preview = 1;
    ui::start([&] { Queue_Calc(context); });
    auto dialog = op.waitForDialog();
    ASSERT_EQ(3u, dialog->filters.size());
    EXPECT_EQ("Archivos Ods (Calc - Open Office)", dialog->filters[0].description);
    EXPECT_EQ("Guardar como...", dialog->caption);
    op.answerFile(dialog, folder.path() / "lista");
    op.waitAllEnded();
    // The Spanish dialog's pattern "*.Ods" gives the file its extension's case.
    EXPECT_TRUE(fs::exists(folder.path() / "lista.Ods"));
    const auto opened = session.frontEnd().openedDocuments();
    ASSERT_EQ(1u, opened.size());
    EXPECT_NE(std::string::npos, opened[0].find("lista.Ods"));
}

TEST_F(CalcExport, WritingIntoAnExistingSheetAndAMissingOne) {
    ExportContext first = given("previa.ods");
    first.options.pathOutput = "c:\\";
    onProgramThread([&] { Queue_Calc(first); });
    ExportContext again = given("previa.ods");
    again.options.pathOutput = "c:\\";
    again.options.createExcel = 0;
    // A title on row 20 puts the data five rows lower, as a new sheet's title on row 2 has its
    // data on 7.
    again.options.excelInicio = 20;
    again.options.titulo = "Segunda vez";
    onProgramThread([&] { Queue_Calc(again); });
    EXPECT_TRUE(session.frontEnd().dialogs().empty());
    const auto f = ods(folder.path() / "previa.ods");
    EXPECT_EQ("s 2024", odsCell(f, "A2"));
    EXPECT_EQ("s Segunda vez", odsCell(f, "A20"));
    // The second export writes into the loaded sheet, so the first title on A2 survives.
    EXPECT_EQ("n 12.0", odsCell(f, "A25"));

    // Loading a file that is not there: one box, nothing stored.
    ExportContext missing = given("falta.ods");
    missing.options.pathOutput = "c:\\";
    missing.options.createExcel = 0;
    ui::start([&] { Queue_Calc(missing); });
    auto box = op.waitForDialog();
    // Loading fails at LoadComponentFromURL with a single box, and no file is created.
    EXPECT_EQ("Invoke (LoadComponentFromURL)", box->caption);
    op.answer(box, 1);
    op.waitAllEnded();
    EXPECT_EQ(1u, session.frontEnd().dialogs().size());
    EXPECT_FALSE(fs::exists(folder.path() / "falta.ods"));
}

TEST_F(CalcExport, AFailedStoreKeepsTheOldFileAndSaysSoOnce) {
    // A folder under the target's name cannot be replaced.
    fs::create_directories(folder.path() / "dir.ods" / "dentro");
    ExportContext context = given("dir.ods");
    context.options.pathOutput = "c:\\";
    context.options.preview = 1;
    ui::start([&] { Queue_Calc(context); });
    auto box = op.waitForDialog();
    EXPECT_EQ("storeAsURL", box->caption);
    op.answer(box, 1);
    op.waitAllEnded();
    EXPECT_EQ(1u, session.frontEnd().dialogs().size());
    EXPECT_TRUE(fs::is_directory(folder.path() / "dir.ods" / "dentro"));
    EXPECT_TRUE(hiddenFiles(folder.path()).empty());
    // Nothing is opened after the failed store, though preview is set.
    EXPECT_TRUE(session.frontEnd().openedDocuments().empty());
}

// A stored sheet gets the mode every output gets: the old file's when it replaces one, the
// usual one (what a new file of this process gets) otherwise. A store that fails on a full
// disk, stood in for by a file-size limit, keeps the old file and leaves nothing behind: no
// temporary file, no office lock file beside it, no private folder of the office's copy.
TEST_F(CalcExport, TheUsualModesAndNothingLeftByAFailedStore) {
    const fs::path out = folder.path() / "out";
    const fs::path scratch = folder.path() / "tmp";
    fs::create_directories(scratch);
    // TMPDIR points at scratch, so anything a store leaves in the temporary folder shows in the
    // final check. The old value is restored at the end.
    const char* previousTmp = std::getenv("TMPDIR");
    const std::string keptTmp = previousTmp ? previousTmp : "";
    ::setenv("TMPDIR", scratch.c_str(), 1);

    // A probe file learns the mode a new file gets under the current umask.
    std::ofstream(out / "usual.probe") << "x";
    const fs::perms usual = fs::status(out / "usual.probe").permissions();
    fs::remove(out / "usual.probe");
    std::ofstream(out / "replaced.ods") << "viejo";
    // Owner read and write plus group read: 0640.
    const fs::perms kept = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read;
    fs::permissions(out / "replaced.ods", kept);
    for (const auto& [name, mode] : std::vector<std::pair<std::string, fs::perms>>{{"new.ods", usual}, {"replaced.ods", kept}}) {
        ExportContext context = given(name);
        onProgramThread([&] { Queue_Calc(context); });
        // new.ods gets the probe's mode; replaced.ods keeps 0640 though it is written anew.
        EXPECT_EQ(fs::status(out / name).permissions(), mode) << name;
        EXPECT_EQ("s 2024", odsCell(ods(out / name), "A2")) << name;
    }

    const std::string old = readFile(out / "replaced.ods");
    ::signal(SIGXFSZ, SIG_IGN);
    rlimit before{};
    ::getrlimit(RLIMIT_FSIZE, &before);
    // A 4096-byte soft limit with the hard limit kept, so it can be raised back. SIGXFSZ is
    // ignored just above, so writes past the limit fail with "File too large" instead of ending
    // the process.
    rlimit small{4096, before.rlim_max};
    ::setrlimit(RLIMIT_FSIZE, &small);
    ExportContext context = given("replaced.ods");
    ui::start([&] { Queue_Calc(context); });
    // The box means the store has already failed, so the limit is lifted while it waits.
    auto box = op.waitForDialog();
    ::setrlimit(RLIMIT_FSIZE, &before);
    ::signal(SIGXFSZ, SIG_DFL);
    EXPECT_EQ("storeAsURL", box->caption);
    EXPECT_EQ(box->text.rfind("No se pudo guardar c:\\out\\replaced.ods.", 0), 0u) << box->text;
    EXPECT_NE(box->text.find("File too large"), std::string::npos) << box->text;
    op.answer(box, 1);
    op.waitAllEnded();
    // The old sheet byte for byte.
    EXPECT_EQ(old, readFile(out / "replaced.ods"));
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(out)) left.push_back(e.path().filename().string());
    std::sort(left.begin(), left.end());
    // Only the two sheets remain, with no temporary or lock file beside them.
    EXPECT_EQ(left, (std::vector<std::string>{"new.ods", "replaced.ods"}));
    EXPECT_TRUE(fs::is_empty(scratch));

    if (previousTmp) ::setenv("TMPDIR", keptTmp.c_str(), 1);
    else ::unsetenv("TMPDIR");
}

TEST_F(CalcExport, TwoExportsOnTwoThreads) {
    core::Queue more = calcQueue();
    for (int i = 0; i < 300; ++i) addRow(more, i, "c" + std::to_string(i), core::makeDate(1, 1 + i % 28, 2020), "n");
    // b shares a's options but has its own 300 rows and its own file.
    ExportContext a = given("a"), b = contextFor(more, descriptors, "1,2,3,4,");
    b.options = a.options;
    b.options.fileName = "b";
    ui::start([&] { Queue_Calc(a); });
    ui::start([&] { Queue_Calc(b); });
    op.waitAllEnded();
    EXPECT_TRUE(session.frontEnd().dialogs().empty());
    EXPECT_EQ("s 1-2", odsCell(ods(folder.path() / "out" / "a.ods"), "B8"));
    const auto fb = ods(folder.path() / "out" / "b.ods");
    // The 300th data row is on row 306: row 7 plus 299.
    EXPECT_EQ("s c299", odsCell(fb, "B306"));
    EXPECT_EQ("D306", fb.at("used"));
}

TEST_F(CalcExport, NoOfficeConfiguredOneBoxNothingStored) {
    testsupport::useOfficeSettings(folder.path(), "");
    ExportContext context = given("nada");
    ui::start([&] { Queue_Calc(context); });
    auto box = op.waitForDialog();
    EXPECT_EQ("CoCreateInstance", box->caption);
    op.answer(box, 1);
    op.waitAllEnded();
    EXPECT_EQ(1u, session.frontEnd().dialogs().size());
    EXPECT_FALSE(fs::exists(folder.path() / "out" / "nada.ods"));
}

// The program's own office, killed before an export over an existing sheet.
TEST_F(CalcExport, TheOfficeKilledDuringAnExport) {
    // The third argument makes the program start its own office, whose process id is read below.
    testsupport::useOfficeSettings(folder.path(), "", "soffice");
    ExportContext first = given("viejo");
    onProgramThread([&] { Queue_Calc(first); });
    const fs::path file = folder.path() / "out" / "viejo.ods";
    ASSERT_TRUE(fs::exists(file));
    const std::string old = readFile(file);
    const int office = automation::officeProcessId();
    // A negative id below sends SIGKILL to that office's whole process group.
    ASSERT_GT(office, 0);

    // The office dies between two exports: the next one finds it gone at its first call.
    ::kill(-office, SIGKILL);
    ExportContext context = given("viejo");
    ui::start([&] { Queue_Calc(context); });
    auto box = op.waitForDialog();
    op.answer(box, 1);
    op.waitAllEnded();
    // Only the kill's box; the count stays 1 through the next export.
    EXPECT_EQ(1u, session.frontEnd().dialogs().size());
    EXPECT_EQ(old, readFile(file));  // the old sheet whole
    EXPECT_TRUE(hiddenFiles(folder.path() / "out").empty());

    // The next export starts a new office and succeeds.
    ExportContext next = given("viejo");
    next.options.titulo = "Nueva";
    onProgramThread([&] { Queue_Calc(next); });
    EXPECT_EQ(1u, session.frontEnd().dialogs().size());
    const int second = automation::officeProcessId();
    EXPECT_GT(second, 0);
    EXPECT_NE(office, second);
    EXPECT_EQ("s Nueva", odsCell(ods(file), "A2"));
    automation::endOffice();
    // kill with signal 0 only tests for the group, and failing means endOffice left none of it.
    EXPECT_NE(0, ::kill(-second, 0));
}

// The program's own office killed (SIGKILL) while an export over an existing sheet is writing:
// once as the third block of rows goes out (two thousand rows written), once as the sheet goes
// out to be stored into its temporary file. The kill comes from the export's own thread, at that
// call, whatever the machine's load.
TEST_F(CalcExport, TheOfficeKilledWhileAnExportWrites) {
    testsupport::useOfficeSettings(folder.path(), "", "soffice");
    core::Queue many = calcQueue();
    for (int i = 0; i < 5000; ++i) addRow(many, i, "c" + std::to_string(i), core::makeDate(1, 1 + i % 28, 2020), "n");
    const fs::path out = folder.path() / "out";
    const fs::path file = out / "viejo.ods";
    struct Kill {
        std::string member;
        int at;  // the call of that member that the kill comes before
    };
    // The kill comes before the first storeAsURL call in one round, and before the fifth
    // setDataArray call in the other.
    for (const Kill& kill : {Kill{"storeAsURL", 1}, Kill{"setDataArray", 5}}) {
        SCOPED_TRACE(kill.member);
        ExportContext first = given("viejo");
        first.options.titulo = "Viejo " + kill.member;
        // Each round first writes a fresh viejo.ods with a title of its own, so old holds this
        // round's sheet.
        onProgramThread([&] { Queue_Calc(first); });
        ASSERT_TRUE(fs::exists(file));
        const std::string old = readFile(file);
        const int office = automation::officeProcessId();
        ASSERT_GT(office, 0);

        std::atomic<int> calls{0};
        std::atomic<bool> killed{false}, temporaryThere{false};
        const std::size_t boxesBefore = session.frontEnd().dialogs().size();
        {
            // The hook lives in this block only, so the next export runs without it.
            CallHook hook([&](std::string_view member) {
                // calls counts only calls of the chosen member: for other members the first test
                // returns before the increment.
                if (member != kill.member || ++calls != kill.at) return;
                // Checked on the export's own thread just before the call, so for storeAsURL it
                // sees the folder at the start of the store.
                temporaryThere = !hiddenFiles(out).empty();
                killed = ::kill(-office, SIGKILL) == 0;
            });
            ExportContext context = contextFor(many, descriptors, "1,2,3,4,");
            context.options = given("viejo").options;
            ui::start([&] { Queue_Calc(context); });
            auto box = op.waitForDialog();
            EXPECT_EQ("Invoke (" + kill.member + ")", box->caption) << box->text;
            // Up to 3000 waits of 100 ms follow, each answering any open box so the thread can
            // end.
            op.answer(box, 1);
            // A second box would be the fault: it is answered and counted below, not waited on.
            for (int wait = 0; !ui::waitAllEnded(std::chrono::milliseconds(100)) && wait < 3000; ++wait)
                for (const auto& d : session.frontEnd().dialogs())
                    if (!d->answered()) op.answer(d, 1);
        }
        ASSERT_TRUE(killed);
        // The office writes into a private folder of the store: nothing of it ever shows beside
        // the file, not even while it stores.
        EXPECT_FALSE(temporaryThere.load());
        // One box for the whole export, the old sheet whole, nothing left beside it.
        const auto boxes = session.frontEnd().dialogs();
        EXPECT_EQ(boxesBefore + 1, boxes.size());
        // Each box past the expected one is named in the failure.
        for (std::size_t b = boxesBefore + 1; b < boxes.size(); ++b) ADD_FAILURE() << "a second box: " << boxes[b]->caption << ": " << boxes[b]->text;
        EXPECT_EQ(old, readFile(file));
        EXPECT_TRUE(hiddenFiles(out).empty());
        EXPECT_TRUE(automation::officeConnectionLost());

        // The next export starts a new office and succeeds.
        ExportContext next = given("viejo");
        next.options.titulo = "Nueva " + kill.member;
        onProgramThread([&] { Queue_Calc(next); });
        // The round's single box still stands, and the new office succeeds without another.
        EXPECT_EQ(boxesBefore + 1, session.frontEnd().dialogs().size());
        const int second = automation::officeProcessId();
        EXPECT_GT(second, 0);
        EXPECT_NE(office, second);
        EXPECT_EQ("s Nueva " + kill.member, odsCell(ods(file), "A2"));
    }
    // The last office is ended, and its group is checked gone as in TheOfficeKilledDuringAnExport.
    const int last = automation::officeProcessId();
    automation::endOffice();
    EXPECT_NE(0, ::kill(-last, 0));
}

}  // namespace
}  // namespace exporttest
