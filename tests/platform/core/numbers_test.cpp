/*
 * Pins down core's number conversions. Stores into byte, short and long keep the low bits of a
 * value's integer part. Text becomes a number under stricter or looser rules, and realOf and
 * integerOf apply a rule to a Value. Decimal keeps a 64-bit scaled integer with a count of places,
 * rounds half away from zero, and holds results at the ends of the range instead of wrapping. Each
 * test is a table, and the input is streamed into any failure message.
 */
#include "platform/core/numbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace core {
namespace {

// The ends of int64_t serve both as inputs and as the values that results are held at when a
// conversion goes beyond the range.
constexpr std::int64_t kMax64 = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin64 = std::numeric_limits<std::int64_t>::min();

TEST(Numbers, IntegerStoresKeepTheLowBits) {
    struct Case {
        std::int64_t v;
        int byte;
        int shortValue;
        // The long store keeps only the low 32 bits, read as signed; the field is int64_t so that
        // both 65543 and -2147483648 can be written as they stand.
        std::int64_t longValue;
    };
    // Worked cases: 65543 is 0x10007, so its low byte and its low 16 bits are both 7. 32768 is
    // 0x8000, which reads as -32768 in a signed short, and 2^31 reads as -2147483648 in 32 bits.
    // 4294967296+5 keeps only the 5. The byte is unsigned, so -1 gives 255 while short and long
    // give -1.
    const std::vector<Case> cases = {
        {0, 0, 0, 0},
        {7, 7, 7, 7},
        {-1, 255, -1, -1},
        {256, 0, 256, 256},
        {65543, 7, 7, 65543},
        {32768, 0, -32768, 32768},
        {-32769, 255, 32767, -32769},
        {2147483648LL, 0, 0, -2147483648LL},
        {4294967296LL + 5, 5, 5, 5},
        {kMin64, 0, 0, 0},
        {kMax64, 255, -1, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(toByte(c.v), c.byte) << c.v;
        EXPECT_EQ(toShort(c.v), c.shortValue) << c.v;
        EXPECT_EQ(toLong(c.v), c.longValue) << c.v;
    }
}

TEST(Numbers, RealStoresDropTheFractionThenKeepTheLowBits) {
    struct Case {
        double v;
        int byte;
        int shortValue;
        std::int64_t longValue;
    };
    const double inf = std::numeric_limits<double>::infinity();
    // The fraction is cut toward zero first, so -1.9 becomes -1 (byte 255) and -0.5 becomes 0.
    // 3*2^32+65543 keeps 65543 in 32 bits. 1e20 has no 64-bit integer, yet the result is still its
    // low bits, which are zero in the low 16. Infinities and NaN give 0 in every store.
    const std::vector<Case> cases = {
        {65543.9, 7, 7, 65543},
        {-1.9, 255, -1, -1},
        {-0.5, 0, 0, 0},
        {255.999, 255, 255, 255},
        {3.0 * 4294967296.0 + 65543.0, 7, 7, 65543},
        {1e20, 0, 0, 1661992960},   // far beyond 64 bits: still the low bits, no overflow
        {-1e20, 0, 0, -1661992960},
        {inf, 0, 0, 0},
        {-inf, 0, 0, 0},
        {std::nan(""), 0, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(toByte(c.v), c.byte) << c.v;
        EXPECT_EQ(toShort(c.v), c.shortValue) << c.v;
        EXPECT_EQ(toLong(c.v), c.longValue) << c.v;
    }
}

TEST(Numbers, TextToNumber) {
    struct Case {
        std::string text;
        bool numeric;
        double real;
        std::int64_t integer;
    };
    // A text is numeric with spaces around it, one sign directly before the digits and at most one
    // point, with digits on at least one side of that point. Exponents, hex, commas, tabs and
    // inner spaces make every reading 0. textToInteger cuts toward zero and holds
    // 99999999999999999999 at kMax64, while textToNumber gives 1e20.
    const std::vector<Case> cases = {
        {"", false, 0, 0},
        {"    ", false, 0, 0},
        {"12", true, 12, 12},
        {"  12  ", true, 12, 12},
        {"-3.75", true, -3.75, -3},
        {" +7 ", true, 7, 7},
        {"12.", true, 12, 12},
        {".5", true, 0.5, 0},
        {"-.5", true, -0.5, 0},
        {"007", true, 7, 7},
        {"12.9", true, 12.9, 12},
        {"-12.9", true, -12.9, -12},
        {"9223372036854775807", true, 9223372036854775807.0, kMax64},
        {"99999999999999999999", true, 1e20, kMax64},
        {"-99999999999999999999", true, -1e20, kMin64},
        // Not numbers.
        {".", false, 0, 0},
        {"-", false, 0, 0},
        {"0,5", false, 0, 0},
        {"1.2.3", false, 0, 0},
        {"12a", false, 0, 0},
        {"a12", false, 0, 0},
        {"1e3", false, 0, 0},
        {"- 5", false, 0, 0},
        {"--5", false, 0, 0},
        {"1 2", false, 0, 0},
        {"\t5", false, 0, 0},
        {"0x1A", false, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isNumeric(c.text), c.numeric) << '"' << c.text << '"';
        EXPECT_DOUBLE_EQ(textToNumber(c.text), c.real) << '"' << c.text << '"';
        EXPECT_EQ(textToInteger(c.text), c.integer) << '"' << c.text << '"';
    }
}

TEST(Numbers, TextToNumberOutsideTheRangeOfAReal) {
    // A 401-digit text exceeds the largest double, so the real reading is infinity with the text's
    // sign, while the integer reading is held at kMax64. A fraction whose first nonzero digit is
    // at place 401 underflows to 0.
    const std::string huge = "1" + std::string(400, '0');
    EXPECT_EQ(textToNumber(huge), std::numeric_limits<double>::infinity());
    EXPECT_EQ(textToNumber("-" + huge), -std::numeric_limits<double>::infinity());
    EXPECT_EQ(textToInteger(huge), kMax64);
    EXPECT_EQ(textToNumber("0." + std::string(400, '0') + "1"), 0.0);
}

// The texts on which the program's readers of a number used to disagree, each read by every
// rule; none where the text holds no number by that rule.
TEST(Numbers, EachRuleReadsTheTextsReadersDisagreedOn) {
    // An empty optional marks a rule that finds no number in the text.
    const std::optional<double> none;
    struct Case {
        std::string text;
        std::optional<double> whole, bare, leading;
        std::optional<std::int64_t> leadingInteger;
    };
    // Whole accepts spaces around the number but nothing else, and Bare refuses even the spaces.
    // Leading reads the number that begins the text after its spaces and ignores the rest, so
    // "12.5.3" gives 12.5 and "1e3" gives 1. No rule reads a tab, inf, nan, a lone sign or point,
    // or a sign parted from its digits.
    const std::vector<Case> cases = {
        {"12abc", none, none, 12, 12},
        {"12", 12, 12, 12, 12},
        {" 12", 12, none, 12, 12},
        {"12 ", 12, none, 12, 12},
        {"  -7.25  ", -7.25, none, -7.25, -7},
        {"+5", 5, 5, 5, 5},
        {"-.5", -0.5, -0.5, -0.5, 0},
        {"7.", 7, 7, 7, 7},
        {"12.7kg", none, none, 12.7, 12},
        {"12.5.3", none, none, 12.5, 12},
        {"1e3", none, none, 1, 1},
        {"1,5", none, none, 1, 1},
        {"0x10", none, none, 0, 0},
        {"12 3", none, none, 12, 12},
        {"\t12", none, none, none, none},
        {"inf", none, none, none, none},
        {"nan", none, none, none, none},
        {"abc", none, none, none, none},
        {"", none, none, none, none},
        {" ", none, none, none, none},
        {".", none, none, none, none},
        {"-", none, none, none, none},
        {"- 5", none, none, none, none},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(readNumber(c.text, NumberRule::Whole), c.whole) << '"' << c.text << '"';
        EXPECT_EQ(readNumber(c.text, NumberRule::Bare), c.bare) << '"' << c.text << '"';
        EXPECT_EQ(readNumber(c.text, NumberRule::Leading), c.leading) << '"' << c.text << '"';
        // The Leading integer drops the fraction toward zero, so "-.5" gives 0 and "  -7.25  "
        // gives -7.
        EXPECT_EQ(readInteger(c.text, NumberRule::Leading), c.leadingInteger) << '"' << c.text << '"';
        // The integer of each rule is its number with the fraction dropped.
        for (NumberRule rule : {NumberRule::Whole, NumberRule::Bare}) {
            const auto real = readNumber(c.text, rule);
            const auto integer = readInteger(c.text, rule);
            // ASSERT stops at the first text whose two readings disagree about holding a number,
            // because *integer below would otherwise read an empty optional.
            ASSERT_EQ(real.has_value(), integer.has_value()) << '"' << c.text << '"';
            if (real) {
                EXPECT_EQ(*integer, static_cast<std::int64_t>(*real)) << '"' << c.text << '"';
            }
        }
        // What a value holding the text gives: its number, or 0 when it holds none.
        EXPECT_EQ(realOf(Value{c.text}, NumberRule::Leading), c.leading.value_or(0)) << '"' << c.text << '"';
        // A text Value gives 0 where its rule finds no number, so "12abc" gives 12 under Leading
        // but 0 under Whole.
        EXPECT_EQ(integerOf(Value{c.text}, NumberRule::Leading), c.leadingInteger.value_or(0)) << '"' << c.text << '"';
        EXPECT_EQ(realOf(Value{c.text}, NumberRule::Whole), c.whole.value_or(0)) << '"' << c.text << '"';
    }
}

TEST(Numbers, ValuesThatAreNumbersKeepTheirNumberUnderEveryRule) {
    const double nan = std::nan("");
    struct Case {
        Value value;
        double real;
        std::int64_t integer;
    };
    // A Value that already holds a number gives the same result under every rule. integerOf holds
    // reals beyond int64 at kMax64 or kMin64 and cuts the rest toward zero, as -12.75 to -12
    // shows.
    const std::vector<Case> cases = {
        {Value{std::int64_t{-42}}, -42, -42},
        {Value{12.75}, 12.75, 12},
        {Value{-12.75}, -12.75, -12},
        {Value{1e30}, 1e30, kMax64},
        {Value{-1e30}, -1e30, kMin64},
    };
    for (NumberRule rule : {NumberRule::Whole, NumberRule::Bare, NumberRule::Leading}) {
        for (const Case& c : cases) {
            EXPECT_EQ(realOf(c.value, rule), c.real);
            EXPECT_EQ(integerOf(c.value, rule), c.integer);
        }
        // NaN never compares equal, so the real is checked with isnan; as an integer it gives 0.
        EXPECT_TRUE(std::isnan(realOf(Value{nan}, rule)));
        EXPECT_EQ(integerOf(Value{nan}, rule), 0);
    }
}

TEST(Decimal, TextIsRoundedHalfAwayFromZero) {
    struct Case {
        std::string text;
        int places;
        std::string expected;
    };
    // Rounding works on the decimal digits and the magnitude: 2.675 at 2 places sees a third digit
    // of 5 and becomes 2.68, and -2.675 becomes -2.68. 0.0049 stays 0.00. Spaces around the text
    // are accepted. Text that is not a number, such as "0,5", "abc" or "", gives zero written out
    // with all its places.
    const std::vector<Case> cases = {
        {"2.675", 2, "2.68"},
        {"-2.675", 2, "-2.68"},
        {"2.674999", 2, "2.67"},
        {"0.005", 2, "0.01"},
        {"-0.005", 2, "-0.01"},
        {"0.0049", 2, "0.00"},
        {"12", 2, "12.00"},
        {" -1234.5 ", 0, "-1235"},
        {"1.5", 0, "2"},
        {"-0.4", 0, "0"},
        {".5", 1, "0.5"},
        {"0,5", 1, "0.0"},
        {"abc", 2, "0.00"},
        {"", 3, "0.000"},
        {"123456789012.123456", 6, "123456789012.123456"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Decimal::fromText(c.text, c.places).toText(), c.expected) << c.text;
    }
}

TEST(Decimal, RealsRoundByTheirDecimalText) {
    struct Case {
        double v;
        int places;
        std::string expected;
    };
    // A double is rounded by its decimal text, not its binary value, so 2.675 and 1.005 round up
    // and 0.1+0.2 gives 0.30. NaN and infinity give zero, and 1e30 is held at kMax64 scaled.
    const std::vector<Case> cases = {
        {2.675, 2, "2.68"},  // the binary value is 2.67499999...
        {1.005, 2, "1.01"},
        {0.1 + 0.2, 2, "0.30"},
        {-2.5, 0, "-3"},
        {2.5, 0, "3"},
        {1e-300, 2, "0.00"},
        {std::nan(""), 2, "0.00"},
        {std::numeric_limits<double>::infinity(), 1, "0.0"},
        {1e30, 0, "9223372036854775807"},  // held at the end of the range
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Decimal::fromDouble(c.v, c.places).toText(), c.expected) << c.v;
    }
}

TEST(Decimal, TextAndRealForms) {
    struct Case {
        std::int64_t scaled;
        int places;
        std::string text;
        double real;
    };
    // The scaled integer is the value times 10^places, so -1250 at 2 places is -12.50 and -5 at 2
    // places is -0.05, with both the leading zero and the sign kept. kMin64 is the one value whose
    // magnitude has no positive int64.
    const std::vector<Case> cases = {
        {-1250, 2, "-12.50", -12.5},
        {-5, 2, "-0.05", -0.05},
        {123, 3, "0.123", 0.123},
        {5, 0, "5", 5},
        {0, 4, "0.0000", 0},
        {kMin64, 0, "-9223372036854775808", -9223372036854775808.0},
    };
    for (const Case& c : cases) {
        const Decimal d = Decimal::fromScaled(c.scaled, c.places);
        EXPECT_EQ(d.toText(), c.text);
        EXPECT_DOUBLE_EQ(d.toDouble(), c.real);
    }
}

TEST(Decimal, SumsAreExact) {
    Decimal total = Decimal::fromScaled(0, 2);
    double approximate = 0;
    for (int i = 0; i < 1000; ++i) {
        // Each step adds 10 to the scaled integer, so a thousand steps reach exactly 10000 at 2
        // places, while the double sum drifts away from 100.
        total += Decimal::fromText("0.10", 2);
        approximate += 0.1;
    }
    EXPECT_EQ(total.toText(), "100.00");
    EXPECT_NE(approximate, 100.0);  // what the same sum in reals gives instead

    // The result takes the larger count of places: 1.5 becomes 150 hundredths, and 150 + 25 = 175
    // is written 1.75.
    EXPECT_EQ((Decimal::fromText("1.5", 1) + Decimal::fromText("0.25", 2)).toText(), "1.75");
    EXPECT_EQ((Decimal::fromText("1.5", 1) - Decimal::fromText("0.25", 2)).toText(), "1.25");
    EXPECT_EQ((-Decimal::fromText("3.10", 2)).toText(), "-3.10");
    Decimal d = Decimal::fromText("10", 0);
    // 10 minus 12.5 is taken in tenths, 100 - 125 = -25, which is written -2.5.
    d -= Decimal::fromText("12.5", 1);
    EXPECT_EQ(d.toText(), "-2.5");
}

TEST(Decimal, ProductsAndPlaceChangesRoundHalfAwayFromZero) {
    struct Case {
        Decimal result;
        std::string expected;
    };
    // A product keeps its left operand's places: 1.15 × 0.5 is exactly 0.575, which rounds half
    // away from zero to 0.58, and 3 × 0.5 = 1.5 rounds to 2 at 0 places. withPlaces rounds the
    // same way when it drops places and pads zeros when it adds them.
    const std::vector<Case> cases = {
        {Decimal::fromText("2.50", 2) * Decimal::fromText("1.5", 1), "3.75"},
        {Decimal::fromText("1.15", 2) * Decimal::fromText("0.5", 1), "0.58"},
        {Decimal::fromText("-1.15", 2) * Decimal::fromText("0.5", 1), "-0.58"},
        {Decimal::fromText("10.00", 2) * Decimal::fromText("3", 0), "30.00"},
        {Decimal::fromText("3", 0) * Decimal::fromText("0.5", 1), "2"},
        {Decimal::fromText("1.235", 3).withPlaces(2), "1.24"},
        {Decimal::fromText("-1.235", 3).withPlaces(2), "-1.24"},
        {Decimal::fromText("1.234", 3).withPlaces(2), "1.23"},
        {Decimal::fromText("1.2", 1).withPlaces(3), "1.200"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.result.toText(), c.expected);
}

TEST(Decimal, ResultsBeyondTheRangeAreHeldNotWrapped) {
    // Every result that overflows, negation and place changes included, is held at kMax64 or
    // kMin64 in scaled units. Negating kMin64 gives kMax64, and max.withPlaces(2) would need max
    // times 100.
    const Decimal max = Decimal::fromScaled(kMax64, 0);
    const Decimal min = Decimal::fromScaled(kMin64, 0);
    const Decimal one = Decimal::fromScaled(1, 0);
    EXPECT_EQ((max + one).scaled(), kMax64);
    EXPECT_EQ((min - one).scaled(), kMin64);
    EXPECT_EQ((-min).scaled(), kMax64);
    EXPECT_EQ((max * max).scaled(), kMax64);
    EXPECT_EQ((min * max).scaled(), kMin64);
    EXPECT_EQ(max.withPlaces(2).scaled(), kMax64);
    EXPECT_EQ(Decimal::fromText("99999999999999999999", 0).scaled(), kMax64);
}

TEST(Decimal, ComparesByValue) {
    // Comparison is by value rather than by scaled integer, so 1.5 equals 1.50. kMax64 at 18
    // places is about 9.22, which is far below kMax64 at 0 places.
    EXPECT_EQ(Decimal::fromText("1.5", 1), Decimal::fromText("1.50", 2));
    EXPECT_LT(Decimal::fromText("1.49", 2), Decimal::fromText("1.5", 1));
    EXPECT_GT(Decimal::fromText("-1", 0), Decimal::fromText("-1.01", 2));
    EXPECT_LT(Decimal::fromScaled(kMax64, 18), Decimal::fromScaled(kMax64, 0));
    // Places above 18 are cut to 18, since 10^18 is the largest power of ten an int64 holds.
    EXPECT_EQ(Decimal::fromScaled(5, 40).places(), 18);  // places beyond what 64 bits hold
}

}  // namespace
}  // namespace core
