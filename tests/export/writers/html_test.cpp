// The HTML page line by line, its escaping and charset, and libxml2's HTML reader reading the
// cells back as the values.
#include "export/writers/writers.h"
#include "tests/export/export_support.h"

namespace exporttest {
namespace {

using namespace listexport;

// exportPage writes "pagina.html" into the test folder and returns the page split into lines.
class Html : public ExportTest {
protected:
    std::vector<std::string> exportPage(ExportContext& context) {
        context.options.pathOutput = "c:\\";
        context.options.fileName = "pagina.html";
        onProgramThread([&] { Queue_Html(context); });
        return lines(readFile(folder.path() / "pagina.html"));
    }
};

TEST_F(Html, TheTwoByTwoPageLineByLine) {
    core::Queue data = staffQueue();
    addStaff(data, {12, "PEREZ JUAN", 10, "uno"});
    addStaff(data, {345, "GOMEZ ANA", 7, "dos"});
    core::Queue d = staffDescriptors();
    // "1,2," exports only the first two staff columns.
    ExportContext context = contextFor(data, d, "1,2,");
    context.options.lenguaje = "German";
    // chosen[1] is the second chosen column. Its edited heading is the one that appears on the
    // page, not the descriptor's.
    context.chosen[1].heading = "Apellido";  // edited by the operator
    const std::vector<std::string> expected = {
        "<HTML>",
        "<HEAD>",
        "<META http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1252\">",
        "<TITLE>",
        "Prueba HTML",
        "</TITLE>",
        "</HEAD>",
        "<BODY background=\"FFFFFF\">",
        "<p>&nbsp;</p>",
        "<hr>",
        "<p align=\"center\"><font color=\"#0000A0\" size=\"2\" face=\"MS Sans Serif\"><strong>Legajos</strong></font></p>",
        "<TABLE width=100% align=\"center\" BORDER=0 CELLSPACING=3 CELLPADDING=0>",
        "<div align=\"center\">",
        "<center>",
        "<tr>",
        "<td colspan=\"1\"  align=\"center\" bgcolor=\"#0099FF\"><b><font face=\"MS Sans Serif\" color=\"#FFFFFF\"><font size=\"2\">Nro tar 1</font></b></th>",
        "</TD>",
        "<td colspan=\"2\"  align=\"center\" bgcolor=\"#0099FF\"><b><font face=\"MS Sans Serif\" color=\"#FFFFFF\"><font size=\"2\">Apellido</font></b></th>",
        "</TD>",
        "</TR>",
        // Numbers are written unformatted and to the right; row 1 has a blank before the text.
        "<td colspan=\"1\" align=\"Right\" bgcolor=\"#E8E8E8\"> <font face=\"MS Sans Serif\"><font size=\"1\"> 12</font></b></td>",
        "</TD>",
        "<td colspan=\"2\" align=\"Left\" bgcolor=\"#E8E8E8\"> <font face=\"MS Sans Serif\"><font size=\"1\"> PEREZ JUAN</font></b></td>",
        "</TD>",
        "</TR>",
        "<td colspan=\"1\" align=\"Right\" bgcolor=\"#F5F5F5\"> <font face=\"MS Sans Serif\"><font size=\"1\">345</font></b></td>",
        "</TD>",
        "<td colspan=\"2\" align=\"Left\" bgcolor=\"#F5F5F5\"> <font face=\"MS Sans Serif\"><font size=\"1\">GOMEZ ANA</font></b></td>",
        "</TD>",
        "</TR>",
        "</TABLE>",
        "<hr>",
        // German: no footer.
        "</BODY>",
        "</HTML>",
    };
    // Comparing whole vectors reports every line that differs.
    EXPECT_EQ(exportPage(context), expected);
}

// The title, header1, every cell and the image path all pass through escaping. The English footer
// gives "Date:" and "Time:".
TEST_F(Html, EveryInsertedTextIsEscapedAndTheFooterSpeaksTheLanguage) {
    core::Queue data = staffQueue();
    addStaff(data, {1, "<b>NEGRITA</b>", 2, "Pe\xF1" "a & C\xED" "a \"SA\""});
    core::Queue d = staffDescriptors();
    ExportContext context = contextFor(data, d, "1,2,3,4,");
    context.options.lenguaje = "English";
    context.options.titulo = "Lista <1> & \"2\"";
    context.options.header1 = "Sede <Norte>";
    context.options.pathImagen = "c:\\logos\\a&b.png";
    const auto page = exportPage(context);
    const std::string text = readFile(folder.path() / "pagina.html");
    EXPECT_NE(text.find("<strong>Lista &lt;1&gt; &amp; &quot;2&quot;</strong>"), std::string::npos);
    EXPECT_NE(text.find("<strong>Sede &lt;Norte&gt;</strong>"), std::string::npos);
    EXPECT_NE(text.find("&lt;b&gt;NEGRITA&lt;/b&gt;"), std::string::npos);
    EXPECT_NE(text.find("Pe\xF1" "a &amp; C\xED" "a &quot;SA&quot;"), std::string::npos);
    // The image path is resolved through the drive map into a file URL, with forward slashes and
    // the '&' written as %26.
    EXPECT_NE(text.find("src=\"file://" + folder.path().string() + "/logos/a%26b.png\""), std::string::npos) << text;
    ASSERT_GE(page.size(), 3u);
    // The footer is the third line from the end, just before "</BODY>" and "</HTML>". Ten &nbsp;
    // separate the date from "Time:".
    EXPECT_EQ(page[page.size() - 3].rfind("<p><font size=\"1\" face=\"MS Sans Serif\" align=\"Left\"> Date:", 0), 0u);
    EXPECT_NE(page[page.size() - 3].find("&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;Time:"),
              std::string::npos);
}

// libxml2's HTML reader gets the cell texts back as the values, "<b>" included, in the
// characters the page declares.
TEST_F(Html, XmllintReadsTheCellsAsTheValues) {
    core::Queue data = staffQueue();
    addStaff(data, {1, "<b>NEGRITA</b>", 2, "Pe\xF1" "a & C\xED" "a"});
    addStaff(data, {3, "O'HARA \"JR\"", 4, "a < b > c"});
    core::Queue d = staffDescriptors();
    ExportContext context = contextFor(data, d, "1,2,3,4,");
    context.options.lenguaje = "Spanish";
    exportPage(context);
    // One string() per cell: xmllint prints it unescaped, in UTF-8.
    std::vector<std::string> cells;
    // Headings sit under td/b/font/font, so (//td/font/font)[i] only reaches data cells: two rows
    // of four columns make eight.
    for (int i = 1; i <= 8; ++i) {
        int status = -1;
        // iconv turns xmllint's UTF-8 back into Windows-1252 bytes, so the text compares directly
        // with the list's values.
        std::string out = run("xmllint --html --xpath 'string((//td/font/font)[" + std::to_string(i) + "])' " +
                                  (folder.path() / "pagina.html").string() + " | iconv -f UTF-8 -t WINDOWS-1252",
                              &status);
        ASSERT_EQ(status, 0) << out;
        // The trailing newline is removed before comparing.
        if (!out.empty() && out.back() == '\n') out.pop_back();
        cells.push_back(out);
    }
    // The first row's cells begin with a blank and the second row's do not, as the page writes
    // them.
    EXPECT_EQ(cells, (std::vector<std::string>{" 1", " <b>NEGRITA</b>", " 2", " Pe\xF1" "a & C\xED" "a", "3",
                                               "O'HARA \"JR\"", "4", "a < b > c"}));
}

}  // namespace
}  // namespace exporttest
