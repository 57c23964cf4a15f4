// The word-processor server: typed paragraphs, line moves, the table made of tab-separated
// lines, shading, pictures at their physical size, saving as RTF. LibreOffice reads the files.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "platform/automation/container.h"
#include "platform/automation/member_text.h"
#include "platform/core/dospath.h"
#include "tests/support/office_readers.h"
#include "tests/support/temp_folder.h"

namespace {

using namespace automation;

class WordServer : public ::testing::Test {
protected:
    WordServer() {
        core::driveMap().map('W', folder.path());
        EXPECT_TRUE(c.create("Word.Application").ok());
        EXPECT_TRUE(c.setLocale("1033").ok());
        EXPECT_TRUE(c.call("Documents.Add").ok());
    }
    ~WordServer() override { core::driveMap().map('W', "/nonexistent-drive"); }
    // Uses EXPECT rather than ASSERT, so a failed step is reported with its label and the server's
    // text and the test goes on.
    void ok(const Status& s, const std::string& what) { EXPECT_TRUE(s.ok()) << what << ": " << s.text; }
    void call(const std::string& m) { ok(c.call(m), m); }
    // The text goes through quoted() so quotes, commas and tabs in it stay one argument, as the
    // title typed below needs.
    void type(const std::string& t) { call("Selection.TypeText(" + automation::quoted(t) + ")"); }
    bool has(const std::vector<std::string>& lines, const std::string& line) {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
    testsupport::TempFolder folder{"word-server"};
    Container c{1023};
};

TEST_F(WordServer, TitleHeadingsAndRowsBecomeOneTableUnderAShadedTitle) {
    ok(c.writeInteger("Selection.Font.Bold", 32, 1), "bold");
    ok(c.writeInteger("Selection.Font.Size", 16, 15), "size");
    ok(c.writeInteger("Selection.ParagraphFormat.Alignment", 8, 1), "centre");
    ok(c.writeInteger("Selection.Font.ColorIndex", 32, 7), "yellow");
    type("Lista de \"Personal\", (a\xF1o 2026)");
    call("Selection.TypeParagraph");
    // Goes one line up, back onto the title, so the shading written next falls on the title's
    // paragraph.
    call("Selection.MoveUp(5,1,1)");
    ok(c.write("Selection.ParagraphFormat.Shading.ForegroundPatternColor", "-16777216"), "fore");
    // 10066329 is 0x999999 (153·65536 + 153·256 + 153), which the reader reports below as "shaded
    // #999999".
    ok(c.write("Selection.ParagraphFormat.Shading.BackgroundPatternColor", "10066329"), "back");
    // Two lines down: past the title and onto the paragraph where the body starts.
    call("Application.Selection.MoveDown(5,2)");
    ok(c.writeInteger("Selection.Font.Size", 16, 11), "size");
    ok(c.writeInteger("Selection.ParagraphFormat.Alignment", 8, 3), "justify");
    call("Selection.TypeParagraph");
    call("Selection.TypeParagraph");
    ok(c.writeInteger("Selection.Font.ColorIndex", 32, 1), "black");
    ok(c.writeInteger("Selection.Font.Bold", 32, 1), "bold");
    // Cells hold Windows-1252 accents. The loop separates cells with a tab and ends each row with
    // "\r"; bold is switched off after the heading row, so only that row stays bold.
    const char* rows[4][4] = {{"Legajo", "Nombre", "Sector", "Horas"},
                              {"1", "P\xE9rez, Ana", "Caja", "8"},
                              {"22", "G\xF3mez", "Dep\xF3sito", "7.5"},
                              {"333", "L\xF3pez", "Ventas", "0"}};
    for (int r = 0; r < 4; ++r) {
        for (int k = 0; k < 4; ++k) {
            if (k) type("\t");
            type(rows[r][k]);
        }
        type("\r");
        if (r == 0) ok(c.writeInteger("Selection.Font.Bold", 32, 0), "bold off");
    }
    // Selects the lines holding the four typed rows; ConvertToTable fails when nothing is
    // selected, as the last test checks.
    call("Application.Selection.MoveUp(5,7,1)");
    call("Application.Selection.MoveDown(5,3,1)");
    call("Application.Selection.ConvertToTable(1,,,,1)");
    call("Application.Selection.Cells.AutoFit");
    call("Application.Selection.MoveDown(5,1)");
    type("Fin");
    // Whatever the name, the saved file is RTF. Its header and the \'e9 escape of a Windows-1252
    // byte are checked on the raw bytes.
    call("Application.ActiveDocument.SaveAs(\"w:\\Lista.doc\", 0, 0, \"\", 1, \"\", 0, 1)");

    std::ifstream in(folder.path() / "Lista.doc", std::ios::binary);
    std::string rtf((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(rtf.rfind("{\\rtf1\\ansi\\ansicpg1252", 0), 0u);
    EXPECT_NE(rtf.find("P\\'e9rez, Ana"), std::string::npos);  // Windows-1252, escaped

    // The reader returns UTF-8, so each accent typed as one Windows-1252 byte comes back as two
    // bytes, for example E9 as C3 A9.
    const auto lines = testsupport::readWithLibreOffice(folder.path() / "Lista.doc", folder.path());
    std::string all;
    for (const auto& l : lines) all += l + "\n";
    EXPECT_TRUE(has(lines, "tables 1")) << all;
    EXPECT_TRUE(has(lines, "table 0 rows 4 columns 4")) << all;
    EXPECT_TRUE(has(lines, "row 0 Legajo|Nombre|Sector|Horas")) << all;
    EXPECT_TRUE(has(lines, "row 0 1|P\xC3\xA9rez, Ana|Caja|8")) << all;
    EXPECT_TRUE(has(lines, "row 0 333|L\xC3\xB3pez|Ventas|0")) << all;
    EXPECT_TRUE(has(lines, "para Lista de \"Personal\", (a\xC3\xB1o 2026) shaded #999999")) << all;
    EXPECT_TRUE(has(lines, "para Fin")) << all;
}

TEST_F(WordServer, PicturesKeepTheirPhysicalSizeWhateverTheirName) {
    // 192 x 96 pixels at 96 dpi: 2 x 1 inches (5.08 x 2.54 cm); a JPEG-looking name on a PNG.
    ASSERT_TRUE(testsupport::makePng(folder.path() / "page1.jpg", 192, 96, 96));
    call("Selection.InlineShapes.AddPicture(w:\\page1.jpg, False, True)");
    call("Application.ActiveDocument.SaveAs(\"w:\\paginas.docx\", 0, 0, \"\", 1, \"\", 0, 1)");
    const auto lines = testsupport::readWithLibreOffice(folder.path() / "paginas.docx", folder.path());
    std::string all;
    for (const auto& l : lines) all += l + "\n";
    // The reader may report the same size in any of these three spellings, so any one of them
    // passes.
    EXPECT_TRUE(has(lines, "image 5.08cm 2.54cm") || has(lines, "image 2in 1in") || has(lines, "image 2.0000in 1.0000in"))
        << all;
}

// A known request that cannot be served fails with kMemberFailed; a name the server lacks fails
// with kUnknownName. Colour index 17 is refused as a value the server does not accept.
TEST_F(WordServer, RequestsItCannotServeAreErrors) {
    EXPECT_EQ(c.call("Selection.MoveDown(4,1)").code, kMemberFailed);  // only lines
    EXPECT_EQ(c.call("Selection.ConvertToTable(1,,,,1)").code, kMemberFailed);  // nothing selected
    EXPECT_EQ(c.call("Selection.Cells.AutoFit").code, kMemberFailed);  // no table
    EXPECT_EQ(c.call("Selection.InlineShapes.AddPicture(w:\\nada.png, False, True)").code, kMemberFailed);
    EXPECT_EQ(c.call("Selection.Paste").code, kUnknownName);
    EXPECT_EQ(c.writeInteger("Selection.Font.ColorIndex", 32, 17).code, kMemberFailed);
    // The italic toggle inverts, twice leaves it as it was.
    c.write("Selection.Font.Italic", "9999998");
    // A reading of "-1" means on and "0" means off.
    EXPECT_EQ(c.read("Selection.Font.Italic").result, "-1");
    c.write("Selection.Font.Italic", "9999998");
    EXPECT_EQ(c.read("Selection.Font.Italic").result, "0");
}

}  // namespace
