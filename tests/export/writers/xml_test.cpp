// The XML document: the translation tables, names made valid, values escaped under any
// encoding, encodings through iconv, and two real readers accepting the file.
#include "export/writers/writers.h"
#include "export/writers/xml_text.h"
#include "tests/export/export_support.h"

namespace exporttest {
namespace {

using namespace listexport;

TEST(XmlText, TablesEscapeEveryMarkupCharacter) {
    // xmlNameTableA turns the byte 0xF1 into a plain "n" and replaces each of "/", "-", "," and
    // "%" with "_": "Nro/Tar-1,%" gives "Nro_Tar_1__".
    EXPECT_EQ(xmlNameTableA("A\xF1o"), "Ano");
    EXPECT_EQ(xmlNameTableA("Nro/Tar-1,%"), "Nro_Tar_1__");
    // With true, bytes above 127 become decimal references (0xF1 gives &#241;). An existing entity
    // is escaped again ("&amp;" gives "&amp;amp;"), and the hyphen and slash become &#45; and
    // &#47;.
    EXPECT_EQ(xmlValueTableB("Pe\xF1" "a & C\xED" "a.", true), "Pe&#241;a &amp; C&#237;a.");
    EXPECT_EQ(xmlValueTableB("ya &amp; y & <x> 'q' \"d\"", true), "ya &amp;amp; y &amp; &lt;x&gt; &apos;q&apos; &quot;d&quot;");
    EXPECT_EQ(xmlValueTableB("-5/2", true), "&#45;5&#47;2");
    // Under a configured encoding only the markup characters are escaped.
    EXPECT_EQ(xmlValueTableB("Pe\xF1" "a & -5", false), "Pe\xF1" "a &amp; -5");
    // Tab, CR and LF survive. The other bytes below 0x20 are dropped.
    EXPECT_EQ(dropXmlControls(std::string("a\x01" "b\tc\x1F" "d\r\n", 9)), "ab\tcd\r\n");
}

TEST(XmlText, NamesBecomeValid) {
    struct Case {
        std::string in, out;
    };
    // validXmlName puts "_" before a leading digit, replaces each character that is not a name
    // character with "_", and turns an empty name into "_".
    const std::vector<Case> cases = {
        {"Nro_tar_1", "Nro_tar_1"},
        {"1er_Turno", "_1er_Turno"},
        {"Hora(s):min", "Hora_s__min"},
        {"A\xF1o", "A\xF1o"},  // a letter above 127 is a name character
        {"_x", "_x"},
        {"", "_"},
        {"Total\x80", "Total_"},  // the euro sign is no name character
    };
    for (const Case& c : cases) EXPECT_EQ(validXmlName(c.in), c.out) << c.in;
}

class Xml : public ExportTest {
protected:
    void SetUp() override {
        ExportTest::SetUp();
        // The first row carries markup characters and an entity's text. The second has zeros,
        // blanks, a control byte and the byte 0x80.
        addStaff(data, {12, "Pe\xF1" "a & C\xED" "a.", 10, "ya &amp; <b>"});
        addStaff(data, {0, "   ", 0, std::string("con\x07" "trol \x80", 11)});
    }
    // exportWith sets only the encoding, writes "lista.xml" and returns its raw bytes, so
    // byte-level checks such as the byte-order mark are possible.
    std::string exportWith(const std::string& encoding) {
        ExportContext context = contextFor(data, descriptors, "1,2,3,4,");
        context.options.encodingXml = encoding;
        context.options.pathOutput = "c:\\";
        context.options.fileName = "lista.xml";
        onProgramThread([&] { Queue_XML(context); });
        return readFile(folder.path() / "lista.xml");
    }
    // xmllint and Python's parser both accept the file; Python's reading of it, as UTF-8 JSON.
    std::string readBack() {
        const fs::path file = folder.path() / "lista.xml";
        int status = -1;
        // Sending stderr into the output puts xmllint's complaint in the failure message.
        std::string out = run("xmllint --noout " + file.string() + " 2>&1", &status);
        EXPECT_EQ(status, 0) << out;
        const fs::path script = folder.path() / "read.py";
        std::ofstream(script) << "import json, sys, xml.etree.ElementTree as ET\n"
                                 "root = ET.parse(sys.argv[1]).getroot()\n"
                                 "print(json.dumps([[(e.tag, e.text or '') for e in row] for row in root], "
                                 "ensure_ascii=True))\n";
        out = run("/usr/bin/python3 " + script.string() + " " + file.string() + " 2>&1", &status);
        EXPECT_EQ(status, 0) << out;
        return out;
    }
    core::Queue data = staffQueue();
    core::Queue descriptors = staffDescriptors();
};

// A blank encoding declares UTF-8. Names go through table A, and values through table B with
// references. The zero and blank values of the second row become empty elements.
TEST_F(Xml, ABlankEncodingWritesUtf8WithTheTranslatedNamesAndValues) {
    const auto file = lines(exportWith(""));
    const std::vector<std::string> expected = {
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>",
        "<dataroot>",
        "<Row>",
        "<Nro_tar_1>00012</Nro_tar_1>",
        "<Ano_y_Nombre>Pe&#241;a &amp; C&#237;a.</Ano_y_Nombre>",
        "<Lugar>  10</Lugar>",  // formatted by "@n_4"; only trailing blanks go
        "<Nota>ya &amp;amp; &lt;b&gt;</Nota>",
        "</Row>",
        "<Row>",
        "<Nro_tar_1></Nro_tar_1>",
        "<Ano_y_Nombre></Ano_y_Nombre>",
        "<Lugar></Lugar>",
        "<Nota>control \xE2\x82\xAC</Nota>",  // the control character dropped, the euro in UTF-8
        "</Row>",
        "</dataroot>",
    };
    EXPECT_EQ(file, expected);
    // Python reads &#241; back as the character and "&amp;amp;" back as the literal "&amp;", so
    // each value returns as the list holds it.
    EXPECT_EQ(readBack(),
              "[[[\"Nro_tar_1\", \"00012\"], [\"Ano_y_Nombre\", \"Pe\\u00f1a & C\\u00eda.\"], [\"Lugar\", \"  10\"], "
              "[\"Nota\", \"ya &amp; <b>\"]], [[\"Nro_tar_1\", \"\"], [\"Ano_y_Nombre\", \"\"], [\"Lugar\", \"\"], "
              "[\"Nota\", \"control \\u20ac\"]]]\n");
}

// Under ISO-8859-1 the byte 0xF1 stays raw in both the name and the value, since validXmlName
// accepts it, and only the markup is escaped.
TEST_F(Xml, AConfiguredEncodingConvertsThroughIconvAndStillEscapes) {
    const auto file = lines(exportWith("ISO-8859-1"));
    ASSERT_EQ(file.size(), 15u);
    EXPECT_EQ(file[0], "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>");
    EXPECT_EQ(file[4], "<A\xF1o_y_Nombre>Pe\xF1" "a &amp; C\xED" "a.</A\xF1o_y_Nombre>");
    EXPECT_EQ(file[6], "<Nota>ya &amp;amp; &lt;b&gt;</Nota>");
    // With no euro in Latin-1, the sign is written as the reference &#8364; and Python still reads
    // it back as the euro.
    EXPECT_EQ(file[12], "<Nota>control &#8364;</Nota>");  // Latin-1 has no euro sign
    const std::string readWhole =
        "[[[\"Nro_tar_1\", \"00012\"], [\"A\\u00f1o_y_Nombre\", \"Pe\\u00f1a & C\\u00eda.\"], [\"Lugar\", \"  10\"], "
        "[\"Nota\", \"ya &amp; <b>\"]], [[\"Nro_tar_1\", \"\"], [\"A\\u00f1o_y_Nombre\", \"\"], [\"Lugar\", \"\"], "
        "[\"Nota\", \"control \\u20ac\"]]]\n";
    EXPECT_EQ(readBack(), readWhole);

    const auto cp1252 = lines(exportWith("windows-1252"));
    ASSERT_EQ(cp1252.size(), 15u);
    // Windows-1252 does have the sign, as the single byte 0x80.
    EXPECT_EQ(cp1252[12], "<Nota>control \x80</Nota>");
    EXPECT_NE(readBack().find("\"control \\u20ac\""), std::string::npos);

    // An encoding that opens with a byte-order mark has it once, at the very start.
    const std::string utf16 = exportWith("UTF-16");
    ASSERT_GE(utf16.size(), 2u);
    const std::string mark = utf16.substr(0, 2);
    // Either byte order is accepted. The search from offset 2 checks that no second mark appears
    // later in the file.
    EXPECT_TRUE(mark == "\xFF\xFE" || mark == "\xFE\xFF");
    EXPECT_EQ(utf16.find(mark, 2), std::string::npos);
    // All three encodings read back to the same values.
    EXPECT_EQ(readBack(), readWhole);
}

TEST_F(Xml, EveryTextReadsBackAsItWasAndOnlyNumericColumnsGiveEmptyZeros) {
    // Codes under a text picture and unformatted texts, beside a number column and a number
    // handed over unformatted: only the numbers' zeros give empty elements.
    core::Queue q({{"Codigo", FieldType::String, 10},
                   {"Texto", FieldType::String, 40},
                   {"Numero", FieldType::Long},
                   {"Crudo", FieldType::Long}});
    core::Queue d = descriptorQueue();
    addDescriptor(d, 1, "Codigo", 10, "@s5");
    addDescriptor(d, 2, "Texto", 40, "@S255");
    addDescriptor(d, 3, "Numero", 8, "@n_4");
    addDescriptor(d, 4, "Crudo", 8, "@S255");
    struct Row {
        std::string codigo, texto;
        std::int64_t numero, crudo;
        std::string read;  // what Python reads of the row
    };
    // Row one: the string "00" stays as written, while both Long columns at 0 give empty elements,
    // whether "@n_4" formats them or they go out unformatted under "@S255". The entity text is
    // escaped again, so the reader gets it back literally.
    const std::vector<Row> rows = {
        {"00", "&amp; y & sola", 0, 0, "[\"Codigo\", \"00\"], [\"Texto\", \"&amp; y & sola\"], [\"Numero\", \"\"], [\"Crudo\", \"\"]"},
        {"-0", "&lt;b&gt; &#241; &quot;", 7, 5,
         "[\"Codigo\", \"-0\"], [\"Texto\", \"&lt;b&gt; &#241; &quot;\"], [\"Numero\", \"   7\"], [\"Crudo\", \"5\"]"},
        {"0.0", "0", -3, -1, "[\"Codigo\", \"0.0\"], [\"Texto\", \"0\"], [\"Numero\", \"  -3\"], [\"Crudo\", \"-1\"]"},
    };
    for (const Row& r : rows) {
        q.clearBuffer();
        q.set(1, r.codigo);
        q.set(2, r.texto);
        // "@n_4" pads the formatted number to four places ("   7", "  -3"). The unformatted Long
        // is written as plain digits ("5", "-1").
        q.set(3, r.numero);
        q.set(4, r.crudo);
        q.add();
    }
    // The same rows must read back alike under UTF-8 and under Latin-1.
    for (const std::string encoding : {"", "ISO-8859-1"}) {
        ExportContext context = contextFor(q, d, "1,2,3,4,");
        context.options.encodingXml = encoding;
        context.options.pathOutput = "c:\\";
        context.options.fileName = "lista.xml";
        onProgramThread([&] { Queue_XML(context); });
        std::string expected = "[";
        // The rows are joined with ", " inside one outer list, as json.dumps prints them.
        for (std::size_t i = 0; i < rows.size(); ++i) expected += std::string(i ? ", " : "") + "[" + rows[i].read + "]";
        EXPECT_EQ(readBack(), expected + "]\n") << encoding;
    }
}

TEST_F(Xml, QuotesEntitiesHyphensAndAccentsReadBackExactlyUnderEveryEncoding) {
    // The characters the value table escapes, and an entity's own text, in a text column and
    // in an unformatted one: a reader gets each value back as the list holds it.
    core::Queue q({{"Texto", FieldType::String, 40}, {"Crudo", FieldType::String, 40}});
    core::Queue d = descriptorQueue();
    addDescriptor(d, 1, "Texto", 40, "@s40");
    addDescriptor(d, 2, "Crudo", 40, "@S255");
    struct Row {
        std::string value;  // Windows-1252
        std::string read;   // as Python reads it, escaped to ASCII
    };
    const std::vector<Row> rows = {
        {"O'Brien", "O'Brien"},
        {"&apos; y &apos", "&apos; y &apos"},
        {"1-2 -3", "1-2 -3"},
        {"G\xF3mez \xD3scar", "G\\u00f3mez \\u00d3scar"},
        {"dijo \"s\xED\"", "dijo \\\"s\\u00ed\\\""},
        {"'-\xF3\"&apos;", "'-\\u00f3\\\"&apos;"},
    };
    for (const Row& r : rows) {
        q.clearBuffer();
        q.set(1, r.value);
        q.set(2, r.value);
        q.add();
    }
    std::string expected = "[";
    for (std::size_t i = 0; i < rows.size(); ++i)
        expected += std::string(i ? ", " : "") + "[[\"Texto\", \"" + rows[i].read + "\"], [\"Crudo\", \"" + rows[i].read + "\"]]";
    expected += "]\n";
    // Even under US-ASCII the accented values reach the reader unchanged, and UTF-16 with its
    // byte-order mark reads back the same.
    for (const char* encoding : {"", "UTF-8", "ISO-8859-1", "ISO-8859-15", "windows-1252", "UTF-16", "US-ASCII"}) {
        ExportContext context = contextFor(q, d, "1,2,");
        context.options.encodingXml = encoding;
        context.options.pathOutput = "c:\\";
        context.options.fileName = "lista.xml";
        onProgramThread([&] { Queue_XML(context); });
        EXPECT_EQ(readBack(), expected) << encoding;
    }
    EXPECT_TRUE(shownMessages().empty());
}

// An encoding iconv does not know leaves the old file untouched and gives one message naming both
// the encoding and the file.
TEST_F(Xml, AnUnknownEncodingIsAnErrorAndNothingIsWritten) {
    std::ofstream(folder.path() / "lista.xml") << "old";
    EXPECT_EQ(exportWith("KLINGON-8"), "old");
    const auto shown = shownMessages();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0].text.find("KLINGON-8"), std::string::npos) << shown[0].text;
    EXPECT_NE(shown[0].text.find("lista.xml"), std::string::npos) << shown[0].text;
}

TEST_F(Xml, HeadingsThatAreNoNamesBecomeNames) {
    core::Queue d = descriptorQueue();
    // A heading that starts with a digit gets "_" in front, and "@n05" zero-fills 12 to "00012".
    addDescriptor(d, 1, "1er Turno", 5, "@n05");
    addDescriptor(d, 2, "Hora(s): min", 5, "@s30");
    ExportContext context = contextFor(data, d, "1,2,");
    context.options.pathOutput = "c:\\";
    context.options.fileName = "nombres.xml";
    onProgramThread([&] { Queue_XML(context); });
    const auto file = lines(readFile(folder.path() / "nombres.xml"));
    ASSERT_GE(file.size(), 5u);
    EXPECT_EQ(file[3], "<_1er_Turno>00012</_1er_Turno>");
    // "(", ")", ":" and the blank each become "_", which gives the three underscores after "s".
    EXPECT_EQ(file[4], "<Hora_s___min>Pe&#241;a &amp; C&#237;a.</Hora_s___min>");
    int status = -1;
    run("xmllint --noout " + (folder.path() / "nombres.xml").string(), &status);
    // xmllint must accept the repaired names as a well-formed document.
    EXPECT_EQ(status, 0);
}

}  // namespace
}  // namespace exporttest
