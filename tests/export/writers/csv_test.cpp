// Delimited text: the Part's lines, RFC 4180 quoting only where a value needs it, whole lines,
// and Python's csv reader reading back what was written.
#include "export/writers/writers.h"
#include "tests/export/export_support.h"

namespace exporttest {
namespace {

using namespace listexport;

// A value is quoted only when it holds the separator, a quote or a line break. "a;b" is quoted
// with ';' but not with a tab, and inner quotes are doubled. Blanks at either end are trimmed, and
// the high byte passes through unchanged.
TEST(DelimitedLine, QuotesOnlyValuesThatWouldBreakTheLine) {
    struct Case {
        std::vector<std::string> cells;
        char separator;
        std::string line;
    };
    const std::vector<Case> cases = {
        {{"012", "PEREZ JUAN ", "3"}, ';', "012;PEREZ JUAN;3"},
        {{"  12", "", "x"}, ';', "12;;x"},
        {{"a;b", "c"}, ';', "\"a;b\";c"},
        {{"a;b", "c"}, '\t', "a;b\tc"},
        {{"dijo \"hola\"", "1"}, ';', "\"dijo \"\"hola\"\"\";1"},
        {{"linea\r\notra", "2"}, ';', "\"linea\r\notra\";2"},
        {{"P\xE9rez"}, ';', "P\xE9rez"},
    };
    for (const Case& c : cases) EXPECT_EQ(delimitedLine(c.cells, c.separator), c.line);
}

// Runs Queue_Csv on the program thread and returns the text of lista.txt from the test folder.
class Csv : public ExportTest {
protected:
    std::string exportWith(core::Queue& data, core::Queue& descriptors, const std::string& campos,
                           const std::string& separator) {
        ExportContext context = contextFor(data, descriptors, campos);
        context.options.separator = separator;
        context.options.pathOutput = "c:\\";
        context.options.fileName = "lista";
        onProgramThread([&] { Queue_Csv(context); });
        return readFile(folder.path() / "lista.txt");
    }
};

// @n03 pads 12 to "012" and 7 to "007", while @n01 leaves 3 as "3". Blanks are trimmed from both
// ends of names, and every line ends in CRLF. The empty separator produces the same ';' line as an
// explicit ';' would.
TEST_F(Csv, WritesTheChosenColumnsByTheirPictures) {
    core::Queue data({{"Q:Legajo", FieldType::Long}, {"Q:Nombre", FieldType::String, 30}, {"Q:Lugar", FieldType::Long}});
    data.set(1, std::int64_t{12});
    data.set(2, std::string("PEREZ JUAN "));
    data.set(3, std::int64_t{3});
    data.add();
    data.set(1, std::int64_t{7});
    data.set(2, std::string("   GOMEZ"));
    data.set(3, std::int64_t{0});
    data.add();
    core::Queue d = descriptorQueue();
    addDescriptor(d, 1, "Legajo", 5, "@n03");
    addDescriptor(d, 2, "Nombre", 30, "@s30");
    addDescriptor(d, 3, "Lugar", 2, "@n01");
    EXPECT_EQ(exportWith(data, d, "1,2,3,", ""), "012;PEREZ JUAN;3\r\n007;GOMEZ;0\r\n");
    EXPECT_EQ(exportWith(data, d, "1,2,3,", "\t"), "012\tPEREZ JUAN\t3\r\n007\tGOMEZ\t0\r\n");
}

// The line holds 9000 + 1 + 3000 = 12001 characters before CRLF. Neither the 10-character
// descriptor width nor the @S255 picture shortens either value.
TEST_F(Csv, ALineLongerThanTenThousandCharactersIsWrittenWhole) {
    core::Queue data({{"Q:A", FieldType::CString}, {"Q:B", FieldType::CString}});
    data.set(1, std::string(9000, 'a'));
    data.set(2, std::string(3000, 'b'));
    data.add();
    core::Queue d = descriptorQueue();
    addDescriptor(d, 1, "A", 10, "@S255");
    addDescriptor(d, 2, "B", 10, "@S255");
    EXPECT_EQ(exportWith(data, d, "1,2,", ";"), std::string(9000, 'a') + ";" + std::string(3000, 'b') + "\r\n");
}

// Python's csv module, reading the file as Windows-1252, gets every value back whole.
TEST_F(Csv, PythonsCsvReaderReadsTheValuesBack) {
    // The values hold the separator, quotes, an embedded CRLF and high bytes. Legajo is padded to
    // five digits, as the expected "00012" shows.
    core::Queue data = staffQueue();
    const std::vector<StaffRow> rows = {
        {12, "PEREZ JUAN", 10, "uno; dos"},
        {345, "GOMEZ \"LA NEGRA\" ANA", 7, "l\xEDnea\r\notra"},
        {6789, "NU\xD1" "EZ", 2024, "sin nada"},
    };
    for (const auto& r : rows) addStaff(data, r);
    core::Queue d = staffDescriptors();
    exportWith(data, d, "1,2,3,4,", ";");
    const std::string script =
        "import csv, json, sys\n"
        "with open(sys.argv[1], newline='', encoding='cp1252') as f:\n"
        "    print(json.dumps(list(csv.reader(f, delimiter=';'))))\n";
    const fs::path scriptFile = folder.path() / "read.py";
    std::ofstream(scriptFile) << script;
    int status = -1;
    // The script must exit with status 0; otherwise its output is shown and the comparison is
    // skipped.
    const std::string out = run("/usr/bin/python3 " + scriptFile.string() + " " + (folder.path() / "lista.txt").string(), &status);
    ASSERT_EQ(status, 0) << out;
    EXPECT_EQ(out,
              "[[\"00012\", \"PEREZ JUAN\", \"10\", \"uno; dos\"], "
              "[\"00345\", \"GOMEZ \\\"LA NEGRA\\\" ANA\", \"7\", \"l\\u00ednea\\r\\notra\"], "
              "[\"06789\", \"NU\\u00d1EZ\", \"2024\", \"sin nada\"]]\n");
}

}  // namespace
}  // namespace exporttest
