// Pictures: the display and conversion formats of values.
//
//   numbers   @n[-][0|_|*]<size>[grouping][.|`|v<places>][b]   e.g. @n04 @n_3 @n-7 @n-15.`2 @n05v2 @n8.1
//             fill '0' leading zeros, '_' leading blanks and no grouping, '*' asterisks; without a
//             fill the number is right-aligned with blanks and grouped with commas. The grouping
//             symbol may be '.', '-' or '_' (a blank). Places follow '.' (decimal point), '`'
//             (decimal comma) or 'v' (implied: no separator is written). A value too wide for
//             the size formats as all '#'.
//   texts     @s<n>                                    n characters, cut or blank-padded
//   dates     @d<n>[separator][b]  1 mm/dd/yy  2 mm/dd/yyyy  5 dd/mm/yy  6 dd/mm/yyyy
//                                   11 yymmdd  12 yyyymmdd  17 the short date form
//             (a leading zero, @d06, means the same); separator '.', '-', '_' (blank) or '`'
//             (comma) instead of '/'.
//   times     @t<n>[separator][b]  1 hh:mm  2 hhmm  4 hh:mm:ss  5 hhmmss  7 the short time form
//   patterns  @p<pattern>p         '#' a digit, '<' a digit shown as blank while only zeros
//                                   precede it, anything else literal.
// A trailing 'b' gives blanks for a zero value. Letters are not case-sensitive.
//
// Deformat reads a text back through the picture, removing what format added.
//
// Choices where the notation leaves room:
//   - A negative number always shows its minus, also in a picture without '-' (@n04 of -5 is
//     "-005"); when the minus does not fit the value is too wide and shows as '#'. With '0'
//     fill the minus comes first, with blanks or asterisks it stands just before the digits.
//   - With a decimal comma and no grouping symbol, the default grouping is the period.
//   - Numbers are rounded half away from zero as their shortest decimal text reads (2.675 to
//     two places is 2.68). Values beyond 64 bits once scaled format as '#'.
//   - A date outside 1 January 1801 .. 31 December 9999 formats as zeros (no date, or blanks
//     with 'b') below and as '#' above. No time (0) shows as "00:00", which reads back as
//     midnight (1); blank reads back as 0.
//   - Deformat checks what it reads: an impossible date (31/02), a time past 24:00, grouping
//     that does not mark thousands, or a character the picture cannot produce give 0 / empty.
//     Fields of dates and times may be typed with one digit where a separator follows, and a
//     year with two or four digits. A time reads the same under every time picture, with
//     or without its separators: "08:00", "8:00", "8.00", "0800", "800" and "8" are all eight
//     o'clock (digits alone are hours, minutes and seconds in twos from the right; seconds
//     only where the picture shows them).
//   - Pattern pictures show no sign: a negative value formats as '#'.
//   - Short forms: runs of d, m, y (dates) or h, m, s (times) in either case are fields, one
//     letter meaning no leading zero; a form without day, month and year (hour and minute)
//     leaves the default in place.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "platform/core/value.h"

namespace core {

// What a picture formats and what deformat returns: integers (also dates and times), reals
// (numbers with places) and texts.
using PictureValue = Value;

enum class PictureKind { Number, Text, Date, Time, Pattern };

struct Picture {
    PictureKind kind = PictureKind::Text;
    // Numbers.
    bool leadingMinus = false;
    char fill = ' ';          // '0', ' ' (from '_'), '*', or ' ' for none
    bool grouped = false;     // thousands grouping
    char groupChar = ',';
    int places = 0;
    char decimalChar = '.';   // '.', ',' or 0 for implied decimals
    // All kinds.
    int size = 0;             // characters (numbers, texts); format number (dates, times)
    char separator = 0;       // dates and times: 0 for the form's own
    bool blankWhenZero = false;
    std::string pattern;      // patterns: the text between @p and p
};

// Parses a picture text; nothing for a text that is no picture.
std::optional<Picture> parsePicture(std::string_view text);

// Formats `value` by `picture`. A picture text that does not parse formats the value as its
// plain text. Numbers accept int64 or double; texts any value (numbers as plain text).
std::string format(const PictureValue& value, std::string_view picture);
std::string format(const PictureValue& value, const Picture& picture);
// The same text appended to `out`; numbers and texts build no string on the way, for callers
// that format many values (a list export formats every cell).
void appendFormatted(std::string& out, const PictureValue& value, const Picture& picture);

// The room a value of `picture` takes: a text as long as its widest value, each of its digit
// places written "0" (a number's every place, a date's and a time's fields, a pattern's digits)
// and its separators as they are. Nothing for a text picture, whose values are as wide as they
// are.
std::optional<std::string> widestText(const Picture& picture);

// Reads `text` back through `picture`: number pictures return int64 when they have no places
// and double otherwise, dates and times int64, texts and patterns the text (patterns: the
// digits only). A text that does not read as the picture's kind gives 0 (or empty text).
PictureValue deformat(std::string_view text, std::string_view picture);
PictureValue deformat(std::string_view text, const Picture& picture);

// The plain text of a value: integers in decimal, reals without trailing zeros, texts as
// they are.
std::string plainText(const PictureValue& value);
void appendPlainText(std::string& out, const PictureValue& value);

// The forms of the short date (@d17) and short time (@t7), from the settings file; the
// defaults are "dd/mm/yyyy" and "hh:mm". Forms use dd, mm, yy, yyyy for dates and hh, mm, ss
// for times; every other character is literal. Process-wide, safe to change from any thread.
void setShortForms(std::string_view dateForm, std::string_view timeForm);

}  // namespace core
