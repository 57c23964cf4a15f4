// Record layouts (placement of fields, groups and overlays, look-up by name) and record
// buffers (typed access under the runtime's assignment rules, byte forms of numbers).
#include "platform/data/layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "tests/platform/data/data_fixture.h"

namespace data {
namespace {

// Expected placement of one field. Field numbers start at 1, so 0 in group or overlays means the
// field is in no group or lies over no field; otherwise it holds the number of the enclosing group
// or of the field shared with.
struct Placed {
    const char* name;
    std::size_t offset;
    std::size_t size;
    int group;
    int overlays;
};

// The count is checked first, so an extra or missing field fails even when every listed name is
// found. Fields are looked up by name, so the order of want does not matter. A failed ASSERT
// returns from this helper, skipping the remaining checks.
void expectPlacement(const RecordLayout& l, const std::vector<Placed>& want, std::size_t size) {
    ASSERT_EQ(l.fieldCount(), want.size());
    for (const Placed& p : want) {
        SCOPED_TRACE(p.name);
        const int n = l.find(p.name);
        ASSERT_GT(n, 0);
        EXPECT_EQ(l.field(n).offset, p.offset);
        EXPECT_EQ(l.field(n).size, p.size);
        EXPECT_EQ(l.field(n).group, p.group);
        EXPECT_EQ(l.field(n).overlays, p.overlays);
    }
    EXPECT_EQ(l.size(), size);
}

// Each byte becomes two uppercase hex digits, separated by single spaces; an empty span gives "".
// The cast to unsigned char keeps bytes such as '\xAB' from indexing d with a negative value.
std::string hex(std::span<const char> b) {
    static const char* d = "0123456789ABCDEF";
    std::string s;
    for (char c : b) {
        if (!s.empty()) s += ' ';
        s += d[static_cast<unsigned char>(c) >> 4];
        s += d[static_cast<unsigned char>(c) & 15];
    }
    return s;
}

// Sequential numbers and texts.
TEST(RecordLayout, PlacesNumbersAndTextsOneAfterTheOther) {
    // The expected sizes follow from the kinds: a BYTE takes 1, a SHORT 2, a LONG, DATE or TIME 4,
    // a STRING or CSTRING its declared size. DECIMAL(7,2) takes 4, so the record is 31 bytes.
    RecordLayout l("TST");
    l.addByte("B");
    l.addShort("S");
    l.addLong("L");
    l.addString("T", 7);
    l.addCString("C", 5);
    l.addDecimal("D", 7, 2);
    l.addDate("DA");
    l.addTime("TI");
    expectPlacement(l, {{"B", 0, 1, 0, 0}, {"S", 1, 2, 0, 0}, {"L", 3, 4, 0, 0}, {"T", 7, 7, 0, 0},
                        {"C", 14, 5, 0, 0}, {"D", 19, 4, 0, 0}, {"DA", 23, 4, 0, 0}, {"TI", 27, 4, 0, 0}},
                    31);
}

// Datetime: a text, a group over it, a DATE and a TIME.
TEST(RecordLayout, PlacesADateTimeAsATextWithAGroupOfADateAndATimeOverIt) {
    // The 8-byte text LUG_Hora at offset 2 is field 2. The group (field 3) overlays it, and the
    // DATE and TIME are members of group 3 at offsets 2 and 6. The overlay adds no length, so
    // LUG_SEDE starts at 10.
    RecordLayout l("LUG");
    l.addShort("LUG_Codigo", "LUG_Codigo");
    const int dt = l.addDateTime("LUG_Hora", "LUG_HORA_GROUP", "LUG_HORA_DATE", "LUG_HORA_TIME", "LUG_Hora");
    l.addShort("LUG_SEDE", "LUG_SEDE");
    EXPECT_EQ(dt, 2);
    EXPECT_TRUE(l.field(2).datetime);
    EXPECT_EQ(l.field(2).column, "LUG_Hora");
    // Only the text carries the column name; the group over it has none.
    EXPECT_TRUE(l.field(3).column.empty());
    expectPlacement(l, {{"LUG_Codigo", 0, 2, 0, 0}, {"LUG_Hora", 2, 8, 0, 0}, {"LUG_HORA_GROUP", 2, 8, 0, 2},
                        {"LUG_HORA_DATE", 2, 4, 3, 0}, {"LUG_HORA_TIME", 6, 4, 3, 0}, {"LUG_SEDE", 10, 2, 0, 0}},
                    12);
}

// A group of two texts over a text, then a number after the text.
TEST(RecordLayout, PlacesAGroupOfTwoTextsOverATextAndANumberAfterIt) {
    RecordLayout l("HSD");
    // Passing the text's field number to beginGroup makes the group overlay it, so its members
    // start at the text's offset 0. FECHA then follows the 4-byte text at offset 4, not the group.
    const int s = l.addString("SERVILEG", 4, "SERVILEG");
    l.beginGroup("RSERVILEG", s);
    l.addString("SERVICIO", 1);
    l.addString("LEGAJO", 3);
    l.endGroup();
    l.addLong("FECHA", "FECHA");
    expectPlacement(l, {{"SERVILEG", 0, 4, 0, 0}, {"RSERVILEG", 0, 4, 0, 1}, {"SERVICIO", 0, 1, 2, 0},
                        {"LEGAJO", 1, 3, 2, 0}, {"FECHA", 4, 4, 0, 0}},
                    8);
}

// Nested groups with a text over an inner group.
TEST(RecordLayout, PlacesNestedGroupsWithATextOverAnInnerGroup) {
    // Field numbers run KGENERAL 1, FECHOTA 2, FECHA 3, HORA_GROUP 4, HH 5, MM 6, HORA 7, so HORA
    // overlays 4. Sizes add up: FECHOTA is 6 + 4 = 10 and KGENERAL is 10 + 1 + 4 = 15.
    RecordLayout l("REL");
    l.beginGroup("KGENERAL");
    l.beginGroup("FECHOTA");
    l.addString("FECHA", 6);
    const int hg = l.beginGroup("HORA_GROUP");
    l.addString("HH", 2);
    l.addString("MM", 2);
    l.endGroup();
    // overlayNext applies to the next added field only. HORA takes offset 6 of HORA_GROUP and does
    // not advance the position; NRO_RELOJ still lands at 10.
    l.overlayNext(hg);
    l.addString("HORA", 4);
    l.endGroup();
    l.addString("NRO_RELOJ", 1);
    l.addString("NRO_TARJETA", 4);
    l.endGroup();
    expectPlacement(l, {{"KGENERAL", 0, 15, 0, 0}, {"FECHOTA", 0, 10, 1, 0}, {"FECHA", 0, 6, 2, 0},
                        {"HORA_GROUP", 6, 4, 2, 0}, {"HH", 6, 2, 4, 0}, {"MM", 8, 2, 4, 0}, {"HORA", 6, 4, 2, 4},
                        {"NRO_RELOJ", 10, 1, 1, 0}, {"NRO_TARJETA", 11, 4, 1, 0}},
                    15);
}

// Explicit placement of a foreign format.
TEST(RecordLayout, PlacesTheFieldsOfAForeignFormatWhereTheyAreDeclared) {
    // With addAt, each field keeps the offset, group and overlay it is declared with, and
    // defaulted members place it at offset 0. The record size is the end of the furthest field,
    // 250 + 1 = 251. Bytes 4 through 249 belong to no field.
    RecordLayout l("EPD");
    FieldDecl g;
    g.label = "COD1";
    g.kind = FieldKind::Group;
    g.size = 4;
    l.addAt(g);
    FieldDecl a;
    a.label = "SERVIC";
    a.kind = FieldKind::String;
    a.size = 1;
    a.group = 1;
    l.addAt(a);
    FieldDecl b = a;
    b.label = "LEGAJO";
    b.offset = 1;
    b.size = 3;
    l.addAt(b);
    FieldDecl r;
    r.label = "RCOD1";
    r.kind = FieldKind::String;
    r.size = 4;
    r.overlays = 1;
    l.addAt(r);
    FieldDecl tail;
    tail.label = "AUTOEX";
    tail.kind = FieldKind::String;
    tail.offset = 250;
    tail.size = 1;
    l.addAt(tail);
    expectPlacement(l, {{"COD1", 0, 4, 0, 0}, {"SERVIC", 0, 1, 1, 0}, {"LEGAJO", 1, 3, 1, 0}, {"RCOD1", 0, 4, 0, 1},
                        {"AUTOEX", 250, 1, 0, 0}},
                    251);
}

TEST(RecordLayout, FindsNamesWithoutRegardToCaseWithOrWithoutPrefix) {
    // find ignores case and accepts the table's own prefix or none. A wrong prefix, an empty name
    // after the prefix or an unknown name gives 0. findKey signals a miss with -1 instead.
    const TableDecl d = testing::cardTable();
    const RecordLayout& l = d.layout;
    struct Case {
        const char* name;
        int number;
    };
    for (const Case& c : std::vector<Case>{{"CRD:CRD_Person", 1},
                                           {"crd:crd_person", 1},
                                           {"CRD_CLOCK", 2},
                                           {"crd_remark", 4},
                                           {"TAR:CRD_Person", 0},
                                           {"CRD:", 0},
                                           {"nothing", 0}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(l.find(c.name), c.number);
    }
    // qualifiedName prefixes the table label, keeping the stored case of both parts.
    EXPECT_EQ(l.qualifiedName(3), "CRD:CRD_Code");
    EXPECT_EQ(d.findKey("crd:ix_clock_code"), testing::crd::IX_Clock_Code);
    EXPECT_EQ(d.findKey("IX_Person"), testing::crd::IX_Person);
    EXPECT_EQ(d.findKey("XX:IX_Person"), -1);
    EXPECT_EQ(d.keys[0].description, "CRD:PK_CARD");
}

// Fields are filled with non-empty values first, so clear must overwrite each of them. The
// expected forms are spaces for the name text and zero bytes for the other fields checked.
TEST(Record, ClearsEachKindToItsEmptyForm) {
    const TableDecl d = testing::personTable();
    Record r(&d.layout);
    r.setInteger(testing::per::Id, 77);
    r.setText(testing::per::Name, "x");
    r.setInteger(testing::per::BornDate, 80000);
    r.setText(testing::per::Note, "note");
    r.setText(testing::per::Salary, "12.5");
    r.clear();
    EXPECT_EQ(r.integer(testing::per::Id), 0);
    EXPECT_EQ(r.text(testing::per::Name), std::string(30, ' '));
    EXPECT_EQ(hex(r.fieldBytes(testing::per::Born)), "00 00 00 00 00 00 00 00");
    EXPECT_EQ(hex(r.fieldBytes(testing::per::Note)), hex(std::string(21, '\0')));
    EXPECT_EQ(hex(r.fieldBytes(testing::per::Salary)), "00 00 00 00 00");
}

// Where fields share storage, the field declared later leaves its empty form; bytes of no
// field are zero. A record made before its layout grew clears the fields it holds.
TEST(Record, ClearsSharedStorageToTheLaterFieldsEmptyForm) {
    // Each case gives the expected byte dump of the whole record after clear, where fields
    // overlap.
    struct Case {
        const char* name;
        std::function<void(RecordLayout&)> declare;
        std::string cleared;
    };
    const std::vector<Case> cases = {
        {"a number over a text",
         [](RecordLayout& l) {
             l.addString("T", 4);
             // N overlays field 1, so both share bytes 0 to 3; N is declared later, so they clear
             // to zeros.
             l.overlayNext(1);
             l.addLong("N");
             l.addString("AFTER", 2);
         },
         "00 00 00 00 20 20"},
        {"a text over a number",
         [](RecordLayout& l) {
             l.addLong("N");
             l.overlayNext(1);
             l.addString("T", 4);
             l.addDecimal("D", 5, 2);
         },
         "20 20 20 20 00 00 00"},
        {"a group of a text and a number over a text",
         [](RecordLayout& l) {
             const int s = l.addString("S", 4);
             // G overlays S but covers only bytes 0 and 1 (S1 then B). Bytes 2 and 3 stay S's and
             // clear to spaces, giving "20 00 20 20" before C's three zeros.
             l.beginGroup("G", s);
             l.addString("S1", 1);
             l.addByte("B");
             l.endGroup();
             l.addCString("C", 3);
         },
         "20 00 20 20 00 00 00"},
        {"a datetime",
         [](RecordLayout& l) {
             l.addString("BEFORE", 1);
             l.addDateTime("DT", "DT_GROUP", "DT_DATE", "DT_TIME");
         },
         "20 00 00 00 00 00 00 00 00"},
        {"a foreign format with a gap",
         [](RecordLayout& l) {
             FieldDecl g;
             g.label = "G";
             g.kind = FieldKind::Group;
             g.size = 2;
             l.addAt(g);
             FieldDecl t;
             t.label = "T";
             t.kind = FieldKind::String;
             t.size = 2;
             t.overlays = 1;
             l.addAt(t);
             FieldDecl tail;
             tail.label = "TAIL";
             tail.kind = FieldKind::String;
             tail.offset = 5;
             tail.size = 1;
             l.addAt(tail);
         },
         "20 20 00 00 00 20"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordLayout l("X");
        c.declare(l);
        Record r(&l);
        // Filling with 0xAB first makes sure every byte in the expected dump was written by clear,
        // not left from construction.
        std::fill(r.bytes().begin(), r.bytes().end(), '\xAB');
        r.clear();
        EXPECT_EQ(hex(r.bytes()), c.cleared);
    }

    // The early record is made when the layout is 6 bytes (T then N), so its buffer stays 6 bytes.
    // OVER, added later, overlays T at bytes 0 and 1, and clearing the early record then zeroes
    // those bytes as OVER's empty form.
    RecordLayout grown("Y");
    grown.addString("T", 2);
    grown.addLong("N");
    Record early(&grown);
    grown.overlayNext(1);
    grown.addShort("OVER");
    grown.addString("LATER", 3);
    std::fill(early.bytes().begin(), early.bytes().end(), '\xAB');
    early.clear();
    EXPECT_EQ(hex(early.bytes()), "00 00 00 00 00 00");
    // A record made after the growth has 9 bytes, and LATER's three bytes at offset 6 start as
    // spaces.
    Record late(&grown);
    EXPECT_EQ(hex(late.bytes()), "00 00 00 00 00 00 20 20 20");
}

// Each case stores into a fresh cleared record and reads the field back as text. For example,
// 65543 = 65536 + 7 leaves 7 in a SHORT, and -1 in a BYTE reads 255. Text is trimmed and read up
// to its fraction, so "1.9" gives 1, and text that is no number gives 0. A CSTRING of size 5 keeps
// 4 characters.
TEST(Record, FollowsTheAssignmentRules) {
    RecordLayout l("T");
    const int b = l.addByte("B");
    const int s = l.addShort("S");
    const int lg = l.addLong("L");
    const int t = l.addString("T", 5);
    const int c = l.addCString("C", 5);
    const int dec = l.addDecimal("D", 5, 2);
    const int g = l.beginGroup("G");
    const int g1 = l.addString("G1", 1);
    const int g2 = l.addString("G2", 3);
    l.endGroup();
    Record r(&l);

    struct Case {
        const char* what;
        std::function<void()> store;
        int field;
        std::string text;
    };
    const std::vector<Case> cases = {
        {"65543 into a SHORT keeps the low 16 bits", [&] { r.setInteger(s, 65543); }, s, "7"},
        {"-1 into a BYTE is 255", [&] { r.setInteger(b, -1); }, b, "255"},
        {"2^32+5 into a LONG is 5", [&] { r.setInteger(lg, (std::int64_t{1} << 32) + 5); }, lg, "5"},
        {"a real into a LONG drops the fraction", [&] { r.setReal(lg, -3.99); }, lg, "-3"},
        {"a text into a SHORT", [&] { r.setText(s, "  42 "); }, s, "42"},
        {"a text with a fraction into a LONG", [&] { r.setText(lg, "1.9"); }, lg, "1"},
        {"a text that is no number into a LONG", [&] { r.setText(lg, "abc"); }, lg, "0"},
        {"a long text into a STRING is cut", [&] { r.setText(t, "abcdefg"); }, t, "abcde"},
        {"a short text into a STRING is padded", [&] { r.setText(t, "ab"); }, t, "ab   "},
        {"a number into a STRING", [&] { r.setInteger(t, 42); }, t, "42   "},
        {"a real into a STRING", [&] { r.setReal(t, 1.5); }, t, "1.5  "},
        {"a CSTRING keeps size-1 characters", [&] { r.setText(c, "abcdefg"); }, c, "abcd"},
        {"a DECIMAL rounds half away from zero", [&] { r.setText(dec, "123.455"); }, dec, "123.46"},
        {"a negative DECIMAL", [&] { r.setReal(dec, -1.5); }, dec, "-1.50"},
        {"an integer into a DECIMAL", [&] { r.setInteger(dec, 7); }, dec, "7.00"},
        {"a text into a group fills its members", [&] { r.setText(g, "X12"); }, g2, "12 "},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // Clearing before each store keeps the cases independent of the order they run in.
        r.clear();
        k.store();
        EXPECT_EQ(r.text(k.field), k.text);
    }
    r.clear();
    // Text stored into a group is spread over its members in order: G1 takes "X", and G2 takes
    // "12" padded to "12 ".
    r.setText(g, "X12");
    EXPECT_EQ(r.text(g1), "X");
    r.setText(dec, "12.99");
    // Reading a DECIMAL as an integer drops the fraction; scaled gives the digits as a whole
    // number, 12.99 × 10^2 = 1299.
    EXPECT_EQ(r.integer(dec), 12);
    EXPECT_DOUBLE_EQ(r.real(dec), 12.99);
    EXPECT_EQ(r.decimal(dec).scaled(), 1299);
    r.setText(t, " 3.25");
    EXPECT_EQ(r.decimal(t).toText(), "3.25");
    // value returns the raw STRING text with its leading space, an int64 for a SHORT and a double
    // for a DECIMAL.
    EXPECT_EQ(std::get<std::string>(r.value(t)), " 3.25");
    EXPECT_EQ(std::get<std::int64_t>(r.value(s)), r.integer(s));
    EXPECT_DOUBLE_EQ(std::get<double>(r.value(dec)), 12.99);

    // Unknown names read empty and write nothing.
    const std::vector<char> before(r.bytes().begin(), r.bytes().end());
    // Both a plain unknown name and one with a prefix must leave every byte unchanged.
    r.setText("NOPE", "x");
    r.setInteger("T:NOPE", 5);
    EXPECT_EQ(std::vector<char>(r.bytes().begin(), r.bytes().end()), before);
    EXPECT_EQ(r.text("NOPE"), "");
    EXPECT_EQ(r.integer("NOPE"), 0);
}

// Each case stores a text and checks both the raw bytes and the text read back.
TEST(Record, StoresNumbersInTheirByteForms) {
    RecordLayout l("T");
    const int s = l.addShort("S");
    const int lg = l.addLong("L");
    const int d52 = l.addDecimal("D52", 5, 2);
    const int d41 = l.addDecimal("D41", 4, 1);
    Record r(&l);
    struct Case {
        const char* what;
        int field;
        std::string value;
        const char* bytes;
        const char* text;
    };
    // 4660 is 0x1234, stored low byte first as "34 12", and -2 is FE FF FF FF in two's complement.
    // A DECIMAL(5,2) takes three bytes, a sign nibble and then five digit nibbles. 123.45 becomes
    // 0 then 12345, and -1.5 becomes F then 00150. For 12345.67 only the low five digits 34567
    // fit, so it reads back as 345.67.
    for (const Case& c : std::vector<Case>{
             {"SHORT little-endian", s, "4660", "34 12", "4660"},
             {"LONG -2", lg, "-2", "FE FF FF FF", "-2"},
             {"DECIMAL(5,2) 123.45", d52, "123.45", "01 23 45", "123.45"},
             {"DECIMAL(5,2) -1.5, sign in the first nibble", d52, "-1.5", "F0 01 50", "-1.50"},
             {"DECIMAL(4,1) 12.3", d41, "12.3", "00 01 23", "12.3"},
             {"DECIMAL(5,2) keeps its low digits", d52, "12345.67", "03 45 67", "345.67"},
             {"DECIMAL(5,2) zero", d52, "0", "00 00 00", "0.00"},
         }) {
        SCOPED_TRACE(c.what);
        r.setText(c.field, c.value);
        EXPECT_EQ(hex(r.fieldBytes(c.field)), c.bytes);
        EXPECT_EQ(r.text(c.field), c.text);
    }
}

}  // namespace
}  // namespace data
