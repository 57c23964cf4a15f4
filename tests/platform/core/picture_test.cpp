#include "platform/core/picture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/datetime.h"

namespace core {
namespace {

using I = std::int64_t;

std::string show(const PictureValue& v) {
    if (std::holds_alternative<I>(v)) return "int " + std::to_string(std::get<I>(v));
    if (std::holds_alternative<double>(v)) return "real " + plainText(v);
    return "text \"" + std::get<std::string>(v) + "\"";
}

// Reals read back from a text are compared to a fixed precision; the type must match exactly.
bool sameValue(const PictureValue& a, const PictureValue& b) {
    if (a.index() != b.index()) return false;
    if (std::holds_alternative<double>(a)) {
        const double x = std::get<double>(a), y = std::get<double>(b);
        return x == y || (x - y < 1e-9 && y - x < 1e-9);
    }
    return a == b;
}

// The short forms are process-wide; every test that changes them puts the defaults back.
class ShortFormsGuard {
public:
    ~ShortFormsGuard() { setShortForms("dd/mm/yyyy", "hh:mm"); }
};

struct RoundTrip {
    const char* picture;
    PictureValue value;
    const char* text;       // what format gives
    PictureValue readBack;  // what deformat of `text` gives
};

// 31 January 2024 and 13:45:30.
const Date kDay = 81483;
const Time kTime = 13 * 360000 + 45 * 6000 + 30 * 100 + 1;
const Time kTimeMinutes = 13 * 360000 + 45 * 6000 + 1;

// Formats each case's value with its picture, compares the text (when the case gives one)
// and reads the text back, under the default short forms.
void expectRoundTrips(const std::vector<RoundTrip>& cases) {
    ShortFormsGuard guard;
    setShortForms("dd/mm/yyyy", "hh:mm");
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.picture) + " " + show(c.value));
        const std::string text = format(c.value, c.picture);
        if (c.text) {
            EXPECT_EQ(text, c.text);
        }
        const PictureValue back = deformat(text, c.picture);
        EXPECT_TRUE(sameValue(back, c.readBack)) << show(back) << " instead of " << show(c.readBack);
    }
}

// Numbers with leading zeros.
TEST(PictureTest, NumbersWithLeadingZerosFormatAndReadBack) {
    expectRoundTrips({
        {"@n04", I{7}, "0007", I{7}},
        {"@n04", I{0}, "0000", I{0}},
        {"@n04", I{-5}, "-005", I{-5}},       // the minus takes a digit's place
        {"@n04", I{12345}, "####", I{0}},     // too wide
        {"@N05", I{42}, "00042", I{42}},
        {"@n011", I{12345678901}, "12345678901", I{12345678901}},
        {"@n011", I{5}, "00000000005", I{5}},
        {"@n01", I{7}, "7", I{7}},
        {"@n02", I{7}, "07", I{7}},
        {"@n03", I{7}, "007", I{7}},
        {"@n05", I{99999}, "99999", I{99999}},
        {"@n06", I{123456}, "123456", I{123456}},
        {"@n07", I{1}, "0000001", I{1}},
        {"@n08", I{20240131}, "20240131", I{20240131}},
    });
}

// Numbers without fill: blanks and comma grouping.
TEST(PictureTest, NumbersWithoutFillFormatAndReadBack) {
    expectRoundTrips({
        {"@n1", I{5}, "5", I{5}},
        {"@n1", I{-5}, "#", I{0}},
        {"@n3", I{7}, "  7", I{7}},
        {"@n3", I{1234}, "###", I{0}},
        {"@n9", I{4550000}, "4,550,000", I{4550000}},
        {"@n-7", I{1234}, "  1,234", I{1234}},
        {"@n-7", I{-1234}, " -1,234", I{-1234}},
        {"@n-7", I{1234567}, "#######", I{0}},
    });
}

// Blank fill: no grouping.
TEST(PictureTest, NumbersWithBlankFillFormatAndReadBack) {
    expectRoundTrips({
        {"@n_2", I{5}, " 5", I{5}},
        {"@n_3", I{-12}, "-12", I{-12}},
        {"@n_4", I{1234}, "1234", I{1234}},
        {"@n_5", I{0}, "    0", I{0}},
        {"@n_6", I{123456}, "123456", I{123456}},
    });
}

// Places.
TEST(PictureTest, NumbersWithPlacesFormatAndReadBack) {
    expectRoundTrips({
        {"@n-15.`2", -1234.5, "      -1.234,50", -1234.5},
        {"@n-15.`2", 0.0, "           0,00", 0.0},
        {"@n8.1", 1234.5, " 1,234.5", 1234.5},
        {"@n8.1", 2.25, "     2.3", 2.3},     // half away from zero
        {"@n8.1", -0.05, "    -0.1", -0.1},
        {"@n05v2", 12.34, "01234", 12.34},
        {"@n05v2", 0.5, "00050", 0.5},
        {"@n05v2", -1.5, "-0150", -1.5},
    });
}

// Blank for zero.
TEST(PictureTest, BlankForZeroFormatsAndReadsBack) {
    expectRoundTrips({
        {"@n_3b", I{0}, "   ", I{0}},
        {"@n_3b", I{5}, "  5", I{5}},
        {"@n_2B", I{0}, "  ", I{0}},
        {"@n_02B", I{0}, "  ", I{0}},
        {"@n_02B", I{7}, " 7", I{7}},
        {"@n_4b", I{0}, "    ", I{0}},
        {"@n04b", I{0}, "    ", I{0}},
        {"@n04b", I{12}, "0012", I{12}},
    });
}

// Texts: cut or blank-padded; reading back drops the padding.
TEST(PictureTest, TextsFormatAndReadBack) {
    const std::string long300(300, 'x');
    expectRoundTrips({
        {"@s1", std::string("Hola"), "H", std::string("H")},
        {"@s5", std::string("ab"), "ab   ", std::string("ab")},
        {"@s30", std::string("Garc\xED" "a L\xF3" "pez"), "Garc\xED" "a L\xF3" "pez                  ",
         std::string("Garc\xED" "a L\xF3" "pez")},
        {"@s4", I{42}, "42  ", std::string("42")},
        {"@s255", long300, nullptr, std::string(255, 'x')},
    });
}

// Dates.
TEST(PictureTest, DatesFormatAndReadBack) {
    expectRoundTrips({
        {"@d1", I{kDay}, "01/31/24", I{kDay}},
        {"@d2", I{kDay}, "01/31/2024", I{kDay}},
        {"@d5", I{kDay}, "31/01/24", I{kDay}},
        {"@d05", I{kDay}, "31/01/24", I{kDay}},
        {"@d6", I{kDay}, "31/01/2024", I{kDay}},
        {"@D06", I{kDay}, "31/01/2024", I{kDay}},
        {"@d6-", I{kDay}, "31-01-2024", I{kDay}},
        {"@d6.", I{kDay}, "31.01.2024", I{kDay}},
        {"@d6_", I{kDay}, "31 01 2024", I{kDay}},
        {"@d11", I{kDay}, "240131", I{kDay}},
        {"@d12", I{kDay}, "20240131", I{kDay}},
        {"@d17", I{kDay}, "31/01/2024", I{kDay}},
        {"@d17b", I{0}, "          ", I{0}},
        {"@d6", I{0}, "00/00/0000", I{0}},
        {"@d6", I{-3}, "00/00/0000", I{0}},
        {"@d6b", I{3}, "          ", I{0}},
        {"@d06b", I{0}, "          ", I{0}},
        {"@d11", I{0}, "000000", I{0}},
        {"@d12", I{4}, "18010101", I{4}},
        {"@d6", I{kLastDate}, "31/12/9999", I{kLastDate}},
        {"@d6", I{kLastDate + 1}, "##########", I{0}},
    });
}

// Times: format truncates to the picture's precision.
TEST(PictureTest, TimesFormatAndReadBack) {
    expectRoundTrips({
        {"@t1", I{kTime}, "13:45", I{kTimeMinutes}},
        {"@t01", I{kTime}, "13:45", I{kTimeMinutes}},
        {"@T2.", I{kTime}, "1345", I{kTimeMinutes}},
        {"@t02", I{kTime}, "1345", I{kTimeMinutes}},
        {"@t4", I{kTime}, "13:45:30", I{kTime}},
        {"@t5", I{kTime}, "134530", I{kTime}},
        {"@t7", I{kTime}, "13:45", I{kTimeMinutes}},
        {"@t1", I{0}, "00:00", I{1}},          // no time shows as midnight, which reads back as midnight
        {"@t1b", I{0}, "     ", I{0}},
        {"@t4", I{kEndOfDay}, "24:00:00", I{kEndOfDay}},
        {"@t1", I{1}, "00:00", I{1}},
    });
}

// Patterns.
TEST(PictureTest, PatternsFormatAndReadBack) {
    expectRoundTrips({
        {"@P##-##P", I{1234}, "12-34", std::string("1234")},
        {"@P##-##P", I{7}, "00-07", std::string("0007")},
        {"@p###.###p", I{123456}, "123.456", std::string("123456")},
        {"@P<<#P", I{5}, "  5", std::string("5")},
        {"@P<<#P", I{0}, "  0", std::string("0")},
        {"@P<<#P", I{105}, "105", std::string("105")},
        {"@P<<#P", I{1234}, "###", std::string()},
        {"@P<<#P", I{-5}, "###", std::string()},
        {"@P<<#Pb", I{0}, "   ", std::string()},
    });
}

TEST(PictureTest, TwoDigitYearsReadBackThroughTheDateWindow) {
    // Whatever the current year, deformat places a two-digit year where DATE() would.
    const struct {
        const char* picture;
        const char* text;
        int month, day, year;
    } cases[] = {
        {"@d5", "01/02/45", 2, 1, 45},
        {"@d5", "01/02/00", 2, 1, 0},
        {"@d1", "12/31/99", 12, 31, 99},
        {"@d11", "450102", 1, 2, 45},
        {"@d6", "01/02/45", 2, 1, 45},  // a two-digit year typed into a four-digit field
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.picture) + " " + c.text);
        const Date expected = makeDate(c.month, c.day, c.year);
        ASSERT_NE(expected, 0);
        EXPECT_TRUE(sameValue(deformat(c.text, c.picture), I{expected}));
    }
}

TEST(PictureTest, DeformatAcceptsWhatAPersonTypes) {
    const struct {
        const char* picture;
        const char* text;
        PictureValue expected;
    } cases[] = {
        {"@d6", "1/2/2024", I{makeDate(2, 1, 2024)}},
        {"@d6", "  31/01/2024  ", I{kDay}},
        {"@d5", "31/01/2024", I{kDay}},
        {"@d6", "29/02/2000", I{makeDate(2, 29, 2000)}},
        {"@d6", "", I{0}},
        {"@d6", "          ", I{0}},
        {"@n-7", "1234", I{1234}},              // grouping is optional
        {"@n-7", " -1,234", I{-1234}},
        {"@n-15.`2", "1234,5", 1234.5},
        {"@n-15.`2", ",5", 0.5},
        {"@n-15.`2", "-1.234", -1234.0},
        {"@n10_", " 1 234 567", I{1234567}},
        {"@n-30", "  12,345,678", I{12345678}},
        {"@n_3", "  -5", I{-5}},
        {"@n_3", "- 5", I{-5}},
        {"@n04", "  42  ", I{42}},
        {"@n04", "", I{0}},
        {"@n8.1", "", 0.0},
        {"@n011", "99999999999", I{99999999999}},
        {"@t1", "9:05", I{makeTime(9, 5)}},
        {"@t1", "24:00", I{kEndOfDay}},
        {"@t4", " 07:08:09 ", I{makeTime(7, 8, 9)}},
        {"@P##-##P", "12-34   ", std::string("1234")},
        {"@s3", "abcdef", std::string("abc")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.picture) + " \"" + c.text + "\"");
        const PictureValue back = deformat(c.text, c.picture);
        EXPECT_TRUE(sameValue(back, c.expected)) << show(back) << " instead of " << show(c.expected);
    }
}

TEST(PictureTest, DeformatOfInvalidTextGivesZeroOrEmpty) {
    const struct {
        const char* picture;
        const char* text;
        PictureValue expected;
    } cases[] = {
        {"@n04", "12a4", I{0}},
        {"@n04", "####", I{0}},
        {"@n04", "-", I{0}},
        {"@n04", "5-", I{0}},
        {"@n_3", "1.5", I{0}},                        // no places in the picture
        {"@n_4", "1,234", I{0}},                      // no grouping in the picture
        {"@n-7", "1,2x", I{0}},
        {"@n-15.`2", "1234.5", 0.0},                  // '.' groups thousands in this picture
        {"@n-15.`2", "1.2345", 0.0},
        {"@n-7", "12,34", I{0}},
        {"@n-7", "1234,567", I{0}},
        {"@n-30", "1,23,456", I{0}},
        {"@n8.1", "abc", 0.0},
        {"@n05v2", "12.34", 0.0},                     // implied decimals are never written
        {"@n-30", "99999999999999999999", I{0}},      // beyond 64 bits
        {"@d6", "31/02/2024", I{0}},
        {"@d6", "29/02/1900", I{0}},
        {"@d6", "32/01/2024", I{0}},
        {"@d6", "13/13/2024", I{0}},
        {"@d6", "31/01", I{0}},
        {"@d6", "31/01/2024x", I{0}},
        {"@d6", "31-01-2024", I{0}},                  // not this picture's separator
        {"@d6", "31/01/202", I{0}},
        {"@d6", "31/12/1800", I{0}},
        {"@d11", "2401", I{0}},
        {"@d11", "2401311", I{0}},
        {"@d12", "2024131", I{0}},
        {"@t1", "25:00", I{0}},
        {"@t1", "12:60", I{0}},
        {"@t1", "24:01", I{0}},
        {"@t1", "ab:cd", I{0}},
        {"@t2", "12:3O", I{0}},
        {"@t2", "1:2:3", I{0}},                       // seconds where the picture has none
        {"@P##-##P", "12/34", std::string()},
        {"@P##-##P", "1a-34", std::string()},
        {"@P##-##P", "12-345", std::string()},
        {"@P<<#P", "1 5", std::string()},              // a blank after a digit
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.picture) + " \"" + c.text + "\"");
        const PictureValue back = deformat(c.text, c.picture);
        EXPECT_TRUE(sameValue(back, c.expected)) << show(back) << " instead of " << show(c.expected);
    }
}

// A time is read the same under every time picture, however its separators were typed: a
// clerk who types "0800" where the picture writes "08:00" (or the other way round) is taken
// at his word, in a form and in a list's cell alike.
TEST(PictureTest, TimesReadTheSameUnderEveryTimePicture) {
    const struct {
        const char* text;
        Time minutes;  // what every picture without seconds reads; 0: refused by all
    } cases[] = {
        {"08:00", makeTime(8, 0)}, {"0800", makeTime(8, 0)}, {"8:00", makeTime(8, 0)},
        {"800", makeTime(8, 0)},   {"8", makeTime(8, 0)},    {"08.00", makeTime(8, 0)},
        {"2359", makeTime(23, 59)}, {"9:5", makeTime(9, 5)}, {"24:00", kEndOfDay},
        {"2400", kEndOfDay},       {"2401", 0},              {"0860", 0},
        {"08::00", 0},             {":0800", 0},             {"0800:", 0},
        {"8h00", 0},               {"08000", 0},             {"123:00", 0},
        {"08:00:00", 0},           {"8 00", 0},
    };
    for (const char* picture : {"@t1", "@t01", "@t2", "@T02", "@t7", "@t1b", "@t2-"}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(picture) + " \"" + c.text + "\"");
            const PictureValue back = deformat(c.text, picture);
            EXPECT_TRUE(sameValue(back, I{c.minutes})) << show(back);
        }
    }
    // A picture with seconds takes them too, typed either way, and a time without them.
    for (const char* picture : {"@t4", "@t5"}) {
        SCOPED_TRACE(picture);
        EXPECT_TRUE(sameValue(deformat("08:00:15", picture), I{makeTime(8, 0, 15)}));
        EXPECT_TRUE(sameValue(deformat("080015", picture), I{makeTime(8, 0, 15)}));
        EXPECT_TRUE(sameValue(deformat("80015", picture), I{makeTime(8, 0, 15)}));
        EXPECT_TRUE(sameValue(deformat("08:00", picture), I{makeTime(8, 0)}));
        EXPECT_TRUE(sameValue(deformat("08:00:60", picture), I{0}));
    }
}

TEST(PictureTest, NumbersRoundAsWrittenAndConvertEveryValueKind) {
    const struct {
        const char* picture;
        PictureValue value;
        const char* text;
    } cases[] = {
        {"@n6.2", 2.675, "  2.68"},     // 2.675 is not exact in binary; rounded as written
        {"@n6.2", 1.005, "  1.01"},
        {"@n6.2", -1.005, " -1.01"},
        {"@n3", 2.5, "  3"},
        {"@n3", -2.5, " -3"},
        {"@n3", 2.4, "  2"},
        {"@n6.2", I{12}, " 12.00"},
        {"@n8.1", std::string(" 1234.5 "), " 1,234.5"},
        {"@n8.1", std::string("not a number"), "     0.0"},
        {"@n9`2", 1234.5, " 1.234,50"},  // decimal comma groups with periods
        {"@n*6", I{42}, "****42"},
        {"@n*6", I{-42}, "***-42"},
        {"@n_9.", I{1234567}, "1.234.567"},
        {"@n10_", I{1234567}, " 1 234 567"},
        {"@n10-", I{1234567}, " 1-234-567"},
        {"@n-30", I{std::numeric_limits<I>::max()}, "     9,223,372,036,854,775,807"},
        {"@n-30", I{std::numeric_limits<I>::min()}, "    -9,223,372,036,854,775,808"},
        {"@n25", 1e19, "#########################"},  // beyond 64 bits
        {"@n6.2", std::numeric_limits<double>::quiet_NaN(), "######"},
        {"@n5.2", I{std::numeric_limits<I>::max()}, "#####"},
        // Whole numbers held as text: signs, blanks, zeros, places and the 64-bit edge.
        {"@n6", std::string(" 0012 "), "    12"},
        {"@n6", std::string("-7"), "    -7"},
        {"@n6", std::string("+3"), "     3"},
        {"@n6", std::string("-0"), "     0"},
        {"@n6", std::string("-"), "     0"},
        {"@n6", std::string("12a"), "     0"},
        {"@n6.2", std::string("-12"), "-12.00"},
        {"@n-30", std::string("9223372036854775807"), "     9,223,372,036,854,775,807"},
        {"@n30", std::string("9223372036854775808"), "##############################"},
        {"@n30.2", std::string("92233720368547758"), "     92,233,720,368,547,758.00"},
        {"@n30.2", std::string("92233720368547759"), "##############################"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.picture) + " " + show(c.value));
        EXPECT_EQ(format(c.value, c.picture), c.text);
    }
}

TEST(PictureTest, ParsesPicturesAndRejectsOtherText) {
    const auto p = parsePicture("@n-15.`2");
    ASSERT_TRUE(p);
    EXPECT_EQ(p->kind, PictureKind::Number);
    EXPECT_TRUE(p->leadingMinus);
    EXPECT_EQ(p->size, 15);
    EXPECT_TRUE(p->grouped);
    EXPECT_EQ(p->groupChar, '.');
    EXPECT_EQ(p->decimalChar, ',');
    EXPECT_EQ(p->places, 2);

    const auto implied = parsePicture("@n05v2");
    ASSERT_TRUE(implied);
    EXPECT_EQ(implied->fill, '0');
    EXPECT_FALSE(implied->grouped);
    EXPECT_EQ(implied->decimalChar, 0);
    EXPECT_EQ(implied->places, 2);

    const auto pattern = parsePicture("@P##-##P");
    ASSERT_TRUE(pattern);
    EXPECT_EQ(pattern->kind, PictureKind::Pattern);
    EXPECT_EQ(pattern->pattern, "##-##");

    // Pictures kept in fixed-width fields carry trailing blanks.
    EXPECT_EQ(format(I{7}, "@n04      "), "0007");

    for (const char* bad : {"", "n04", "@", "@n", "@n-", "@n0", "@nx", "@n4q", "@x5", "@s", "@s0", "@s5b",
                            "@d", "@d3", "@d6x", "@t3", "@t", "@P##", "@P", "@PP", "@n9..2",
                            "@n99999999999", "@n5.99"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(parsePicture(bad));
    }
    // Text that is no picture formats the value as its plain text and reads back unchanged.
    EXPECT_EQ(format(12.5, "abc"), "12.5");
    EXPECT_EQ(format(I{-3}, ""), "-3");
    EXPECT_TRUE(sameValue(deformat(" x ", "nonsense"), std::string(" x ")));
}

TEST(PictureTest, PlainText) {
    const struct {
        PictureValue value;
        const char* text;
    } cases[] = {
        {I{-42}, "-42"},   {0.1, "0.1"},   {12.5, "12.5"}, {-3.0, "-3"},          {-0.0, "0"},
        {1e20, "100000000000000000000"}, {1e-7, "0.0000001"}, {std::string(" a "), " a "},
    };
    for (const auto& c : cases) EXPECT_EQ(plainText(c.value), c.text) << show(c.value);
}

// The room of a picture's widest value: every digit place a "0", separators as they stand,
// also where a zero would show blank; texts have none of their own.
TEST(PictureTest, TheWidestValueOfEachKindOfPicture) {
    ShortFormsGuard guard;
    const struct {
        const char* picture;
        const char* widest;  // nullptr: none
    } cases[] = {
        {"@n_4", "0000"},         {"@n-7", "0000000"},    {"@n04b", "0000"},       {"@n13.`2", "0000000000000"},
        {"@d6", "00/00/0000"},    {"@d5", "00/00/00"},    {"@d06b", "00/00/0000"}, {"@d11", "000000"},
        {"@d6-", "00-00-0000"},   {"@t1", "00:00"},       {"@t4", "00:00:00"},     {"@t2", "0000"},
        {"@p##-###p", "00-000"},  {"@p<#.##p", "00.00"},  {"@s30", nullptr},       {"@s4", nullptr},
    };
    for (const auto& c : cases) {
        const auto p = parsePicture(c.picture);
        ASSERT_TRUE(p) << c.picture;
        const auto w = widestText(*p);
        if (c.widest) {
            ASSERT_TRUE(w) << c.picture;
            EXPECT_EQ(*w, c.widest) << c.picture;
        } else {
            EXPECT_FALSE(w) << c.picture;
        }
    }
    // The short forms give their own shape.
    setShortForms("d.m.yyyy", "hh:mm:ss");
    EXPECT_EQ(widestText(*parsePicture("@d17")), "00.00.0000");
    EXPECT_EQ(widestText(*parsePicture("@t7")), "00:00:00");
}

// Appending writes after what the text already holds: the same text format gives, whatever
// the picture's kind, and a text picture pads or cuts only its own part.
TEST(PictureTest, AppendingKeepsWhatTheTextHeld) {
    const struct {
        const char* picture;
        PictureValue value;
    } cases[] = {
        {"@n-15.`2", -1234567.891}, {"@n_6", I{-42}}, {"@n05", I{123456}}, {"@n9.2b", I{0}}, {"@n05v2", 1.5},
        {"@s3", std::string("abcdef")}, {"@s8", I{77}}, {"@d6", I{kDay}}, {"@t4", I{kTime}}, {"@p<#-##p", I{1234}},
    };
    for (const auto& c : cases) {
        const auto picture = parsePicture(c.picture);
        ASSERT_TRUE(picture) << c.picture;
        std::string out = "held;";
        appendFormatted(out, c.value, *picture);
        EXPECT_EQ(out, "held;" + format(c.value, c.picture)) << c.picture;
    }
    std::string out = "x";
    appendPlainText(out, 2.5);
    appendPlainText(out, I{-7});
    EXPECT_EQ(out, "x2.5-7");
}

// A one-letter field drops only the leading zero: a day, month or hour of 10 and above keeps
// both of its digits.
TEST(PictureTest, OneLetterFieldsWriteTwoDigitValuesWhole) {
    ShortFormsGuard guard;
    setShortForms("d/m/yyyy", "h:mm");
    const struct {
        Date date;
        const char* text;
    } dates[] = {
        {makeDate(10, 10, 2024), "10/10/2024"}, {makeDate(10, 1, 2024), "1/10/2024"},
        {makeDate(1, 10, 2024), "10/1/2024"},   {makeDate(12, 31, 2024), "31/12/2024"},
        {makeDate(9, 9, 2024), "9/9/2024"},     {makeDate(11, 20, 2024), "20/11/2024"},
    };
    for (const auto& c : dates) {
        EXPECT_EQ(format(I{c.date}, "@d17"), c.text);
        EXPECT_TRUE(sameValue(deformat(c.text, "@d17"), I{c.date})) << c.text;
    }
    const struct {
        Time time;
        const char* text;
    } times[] = {{makeTime(10, 5), "10:05"}, {makeTime(9, 10), "9:10"}, {makeTime(23, 59), "23:59"}};
    for (const auto& c : times) EXPECT_EQ(format(I{c.time}, "@t7"), c.text);
}

TEST(PictureTest, ShortFormsSetTheShortDateAndTime) {
    ShortFormsGuard guard;
    setShortForms("yyyy-mm-dd", "hh.mm.ss");
    EXPECT_EQ(format(I{kDay}, "@d17"), "2024-01-31");
    EXPECT_TRUE(sameValue(deformat("2024-01-31", "@d17"), I{kDay}));
    EXPECT_EQ(format(I{kTime}, "@t7"), "13.45.30");
    EXPECT_TRUE(sameValue(deformat("13.45.30", "@t7"), I{kTime}));
    EXPECT_EQ(format(I{0}, "@d17b"), "          ");

    // Forms as the workstation writes them: capital letters, single-letter fields.
    setShortForms("d/M/yyyy", "H:mm");
    EXPECT_EQ(format(I{makeDate(2, 5, 2024)}, "@d17"), "5/2/2024");
    EXPECT_TRUE(sameValue(deformat("5/2/2024", "@d17"), I{makeDate(2, 5, 2024)}));
    EXPECT_TRUE(sameValue(deformat("05/02/2024", "@d17"), I{makeDate(2, 5, 2024)}));
    EXPECT_EQ(format(I{makeTime(7, 5)}, "@t7"), "7:05");

    setShortForms("dd.mm.yy", "hh:mm");
    EXPECT_EQ(format(I{kDay}, "@d17"), "31.01.24");
    EXPECT_TRUE(sameValue(deformat("31.01.45", "@d17"), I{makeDate(1, 31, 45)}));

    // A form longer than the text a date usually makes is written whole.
    const std::string dots(70, '.');
    setShortForms("[" + dots + "] dd-mm-yyyy " + dots + " yy", "hh:mm");
    EXPECT_EQ(format(I{kDay}, "@d17"), "[" + dots + "] 31-01-2024 " + dots + " 24");

    // A form that cannot hold a whole date or time leaves the default in place.
    setShortForms("dd/mm", "ss");
    EXPECT_EQ(format(I{kDay}, "@d17"), "31/01/2024");
    EXPECT_EQ(format(I{kTime}, "@t7"), "13:45");
}

TEST(PictureTest, ShortFormsChangeSafelyWhileOtherThreadsFormat) {
    ShortFormsGuard guard;
    std::atomic<bool> stop{false};
    std::atomic<int> bad{0};
    std::vector<std::thread> readers;
    for (int r = 0; r < 4; ++r) {
        readers.emplace_back([&] {
            while (!stop.load()) {
                const std::string text = format(I{kDay}, "@d17");
                if (text != "31/01/2024" && text != "2024-01-31") bad.fetch_add(1);
            }
        });
    }
    for (int i = 0; i < 2000; ++i) {
        if (i % 2 == 0) {
            setShortForms("yyyy-mm-dd", "hh:mm");
        } else {
            setShortForms("dd/mm/yyyy", "hh:mm");
        }
    }
    stop = true;
    for (auto& t : readers) t.join();
    EXPECT_EQ(bad.load(), 0);
}

}  // namespace
}  // namespace core
