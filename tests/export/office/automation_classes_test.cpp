// The Excel and Word automation classes on the recorded request stream: member texts, kinds,
// value types and order, and the read-then-write rules.
#include <gtest/gtest.h>

#include "export/office/excel_automation.h"
#include "export/office/word_automation.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/window.h"

namespace {

using Lines = std::vector<std::string>;

class Recorder {
public:
    Recorder()
        : hook_([this](const automation::RecordedRequest& r) {
              // kinds is indexed by RequestKind in this order and types by the value type plus
              // one, so a type of -1 prints no suffix. Member and value come as recorded, which
              // gives the double blank of a paste with an empty member.
              static const char* kinds[] = {"create", "locale", "read", "write", "call", "paste"};
              static const char* types[] = {"", " text", " i8", " i16", " i32", " typed"};
              std::string line = std::string(kinds[static_cast<int>(r.kind)]) + " " + r.member;
              if (r.kind == automation::RequestKind::Write || r.kind == automation::RequestKind::Paste)
                  line += std::string(" =") + types[static_cast<int>(r.type) + 1] + " [" + r.value + "]";
              lines.push_back(line);
          }) {}
    // Returns what was recorded and empties the list, so each check sees only the requests made
    // since the previous take.
    Lines take() { return std::exchange(lines, {}); }
    Lines lines;

private:
    // Declared after lines, so lines exists before the hook that pushes into it and outlives it.
    automation::RequestHook hook_;
};

class ExcelClass : public ::testing::Test {
protected:
    ExcelClass() {
        window.open();
        automation::createContainer(window, 1020);
        xl.WOLE = 1020;
        xl.Start();
        xl.AddWorkbook();
        // The constructor body runs after rec is built, so the start-up requests were recorded;
        // dropping them leaves each test only its own.
        rec.take();
    }
    ui::Window window{ui::WindowKind::Dialog, "Exportacion de Datos a EXCEL"};
    listexport::ExcelAutomation xl;
    Recorder rec;
};

TEST_F(ExcelClass, StartCreatesTheApplicationUnderUsEnglish) {
    ui::Window w(ui::WindowKind::Dialog, "otra");
    w.open();
    automation::createContainer(w, 5);
    listexport::ExcelAutomation other;
    other.WOLE = 5;
    other.DONDE = &w;
    other.Start();
    other.AddWorkbook();
    other.SetVisible(1);
    // rec belongs to the fixture yet records other's requests too, so the hook sees every
    // automation object. The creation comes first, then the locale, then the workbook.
    EXPECT_EQ(rec.take(), (Lines{"create Excel.Application", "locale Locale", "call Workbooks.Add", "write Visible = i8 [1]"}));
    EXPECT_FALSE(other.firstFailure());
}

TEST_F(ExcelClass, BoldAndItalicAreWrittenOnlyWhenTheyDiffer) {
    // The trailing blanks of the range text do not reach the member name.
    xl.SelectRange("A1   ");
    xl.SetBold(1);     // reads 0: writes 1
    xl.SetBold(1);     // reads 1: the read only
    xl.SetItalic(0);   // reads 0: the read only
    // 2 is neither on nor off, so there is no read and no write.
    xl.SetBold(2);     // nothing
    xl.SetBold(0);     // reads 1: writes 0
    EXPECT_EQ(rec.take(), (Lines{"read Range(\"A1\").Select",
                                 "read Selection.Font.Bold", "write Selection.Font.Bold = text [1]",
                                 "read Selection.Font.Bold",
                                 "read Selection.Font.Italic",
                                 "read Selection.Font.Bold", "write Selection.Font.Bold = text [0]"}));
    // OBJETO keeps the last read's result: the bold that was on before the last write.
    EXPECT_EQ(xl.OBJETO, "True");
}

TEST_F(ExcelClass, WindowStateFormulasFormatsAndFonts) {
    xl.SetWindowState();
    // The second call finds the state already 2 and writes nothing.
    xl.SetWindowState();
    xl.SetFontName("Arial               ");
    xl.SetFontSize(14);
    xl.SetFontColorIndex(3);
    xl.SetInteriorColorIndex(28);
    xl.SetHorizontalAlignment(3);
    xl.SetScreenUpdating(0);
    xl.SetNumberFormat("@");
    // Trailing blanks are cut from the formula, unlike the font name above, which is sent with its
    // blanks. An empty formula is still written.
    xl.SetFormula("0012   ");
    xl.SetFormula("");
    xl.AutoFormat(16);
    EXPECT_EQ(rec.take(), (Lines{"read Application.WindowState", "write Application.WindowState = text [2]",
                                 "read Application.WindowState",
                                 "write Selection.Font.Name = typed [Arial               ]",
                                 "write Selection.Font.Size = i16 [14]",
                                 "write Selection.Font.ColorIndex = i16 [3]",
                                 "write Selection.Interior.ColorIndex = i32 [28]",
                                 "write Selection.HorizontalAlignment = i8 [3]",
                                 "write Application.ScreenUpdating = i32 [0]",
                                 "write Selection.NumberFormat = typed [@]",
                                 "write ActiveCell.FormulaR1C1 = text [0012]",
                                 "write ActiveCell.FormulaR1C1 = text []",
                                 "call Selection.AutoFormat(16,1,1,1,1,1,1)"}));
    // gtest evaluates the streamed message only when the check fails, so firstFailure() is
    // dereferenced only when it holds a failure.
    EXPECT_FALSE(xl.firstFailure()) << xl.firstFailure()->status.text << " " << xl.firstFailure()->member;
}

TEST_F(ExcelClass, PasteTextUsesTheContainersBufferNotTheClipboard) {
    ui::setClipboardText("lo del operador");
    xl.SelectRange("C9");
    xl.PasteText("@SUM(C7:C8)");
    // The text goes through the container's paste buffer, which is emptied again after
    // ActiveSheet.Paste. The operator's clipboard keeps its text, and the cell reads back with "="
    // where "@" was sent.
    EXPECT_EQ(rec.take(), (Lines{"read Range(\"C9\").Select", "paste  = typed [@SUM(C7:C8)]", "call ActiveSheet.Paste",
                                 "paste  = typed []"}));
    EXPECT_EQ(ui::clipboardText(), "lo del operador");
    EXPECT_EQ(automation::findContainer(nullptr, 1020)->read("Range(\"C9\").FormulaR1C1").result, "=SUM(C7:C8)");
}

TEST_F(ExcelClass, TheFirstFailureIsKept) {
    xl.SelectRange("A0");
    xl.SetFormula("x");
    // The failing select came first; firstFailure still names it after the later formula request.
    ASSERT_TRUE(xl.firstFailure());
    EXPECT_EQ(xl.firstFailure()->member, "Range(\"A0\").Select");
    EXPECT_EQ(xl.firstFailure()->status.code, automation::kMemberFailed);
    listexport::ExcelAutomation nowhere;
    // No container has id 4444, so the first request finds no object.
    nowhere.WOLE = 4444;
    nowhere.AddWorkbook();
    ASSERT_TRUE(nowhere.firstFailure());
    EXPECT_EQ(nowhere.firstFailure()->status.code, automation::kNoObject);
}

TEST_F(ExcelClass, ARefusalInASidePartIsLeftOutOnceAndIsNoFailure) {
    xl.SelectRange("A1");
    {
        listexport::ExcelAutomation::SidePart side(xl, "el formato del t\xEDtulo");
        xl.SetFontColorIndex(60);   // past the palette
        // Refusals inside a part are recorded once per part and are not failures. 60 makes the
        // outer entry, 61 adds nothing, the inner part adds the logo, and 99, back in the outer
        // part, adds nothing: two entries in all.
        xl.SetFontColorIndex(61);   // the same part: said once
        xl.SetInteriorColorIndex(3);
        {
            listexport::ExcelAutomation::SidePart inner(xl, "el logo");
            xl.Call("ActiveSheet.Pictures.Insert(\"c:\\no\\hay.png\")");
        }
        xl.SetFontColorIndex(99);  // back in the outer part
    }
    EXPECT_FALSE(xl.firstFailure());
    ASSERT_EQ(xl.leftOut().size(), 2u);
    EXPECT_EQ(xl.leftOut()[0].what, "el formato del t\xEDtulo");
    EXPECT_NE(xl.leftOut()[0].why.find("60"), std::string::npos) << xl.leftOut()[0].why;
    EXPECT_EQ(xl.leftOut()[1].what, "el logo");
    // Outside a side part a refusal is the export's failure again.
    xl.SetFontColorIndex(70);
    ASSERT_TRUE(xl.firstFailure());
    EXPECT_EQ(xl.firstFailure()->member, "Selection.Font.ColorIndex");
    // The message names the file, joins the parts with "ni", then gives a line per part with its
    // reason.
    EXPECT_EQ(listexport::leftOutMessage("c:\\lista.xlsx", xl.leftOut()).rfind(
                  "El archivo c:\\lista.xlsx se guard\xF3, pero sin el formato del t\xEDtulo ni el logo:\n- el formato del t\xEDtulo: ", 0),
              0u);
}

class WordClass : public ::testing::Test {
protected:
    WordClass() {
        window.open();
        automation::createContainer(window, 1023);
        wd.WOLE = 1023;
        wd.Start();
        wd.AddDocument();
        rec.take();
    }
    ui::Window window{ui::WindowKind::Dialog, "Exportacion de Datos a WORD"};
    listexport::WordAutomation wd;
    Recorder rec;
};

TEST_F(WordClass, TypeTextSendsItsTextQuotedWhole) {
    // Trailing blanks are cut, so a blank text sends an empty string, but a lone tab or carriage
    // return is kept. Quotes inside the text are doubled.
    wd.TypeText("Legajo   ");
    wd.TypeText("    ");
    wd.TypeText("\t");
    wd.TypeText("\r");
    wd.TypeText("dice \"hola\", (y) chau");
    EXPECT_EQ(rec.take(), (Lines{"call Selection.TypeText(\"Legajo\")", "call Selection.TypeText(\"\")",
                                 "call Selection.TypeText(\"\t\")", "call Selection.TypeText(\"\r\")",
                                 "call Selection.TypeText(\"dice \"\"hola\"\", (y) chau\")"}));
    EXPECT_FALSE(wd.firstFailure());
}

TEST_F(WordClass, MakeTableAndTheFormats) {
    // MakeTable(7, 1, 1) sends five requests; with its last argument 0, one of them is left out.
    wd.MakeTable(7, 1, 1);
    EXPECT_EQ(rec.take(), (Lines{"call Application.Selection.MoveUp(5,7,1)", "call Application.Selection.MoveDown(5,3,1)",
                                 "call Application.Selection.ConvertToTable(1,,,,1)", "call Application.Selection.Cells.AutoFit",
                                 "call Application.Selection.MoveDown(5,1)"}));
    wd.MakeTable(4, 1, 0);
    EXPECT_EQ(rec.take().size(), 4u);
    wd.ToggleItalic();
    // Each toggle sends the same value, and two toggles leave the container's italic at 0.
    wd.ToggleItalic();
    wd.SetFontName("Arial               ");
    wd.SetWindowState();
    wd.SetVisible(1);
    // Only bold and colour are written: the blank name and the zero arguments send no request.
    wd.ApplyFormat("     ", 0, 1, 0, 7, 0);
    wd.AddPicture("c:\\tmp\\pag1.png   ");
    // Trailing blanks are cut from the picture and file paths before they are quoted.
    wd.SaveAs("c:\\out\\lista.doc  ");
    EXPECT_EQ(rec.take(), (Lines{"write Selection.Font.Italic = text [9999998]", "write Selection.Font.Italic = text [9999998]",
                                 "write Application.ActiveDocument.Selection.Font.Name = typed [Arial               ]",
                                 "write Application.WindowState = text [2]", "write Visible = i8 [1]",
                                 "write Selection.Font.Bold = i32 [1]", "write Selection.Font.ColorIndex = i32 [7]",
                                 "call Selection.InlineShapes.AddPicture(\"c:\\tmp\\pag1.png\", False, True)",
                                 "call Application.ActiveDocument.SaveAs(\"c:\\out\\lista.doc\", 0, 0, \"\", 1, \"\", 0, 1)"}));
    EXPECT_EQ(automation::findContainer(nullptr, 1023)->read("Selection.Font.Italic").result, "0");
}

}  // namespace
