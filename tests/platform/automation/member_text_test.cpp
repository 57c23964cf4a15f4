// Member texts and their parse: names, arguments of every kind, assignments, and quoted texts
// that hold quotes (doubled), commas, parentheses, tabs and line breaks without changing the call.
#include <gtest/gtest.h>

#include "platform/automation/member_text.h"

namespace {

using automation::Value;

// Names each alternative of Value by its index: 0 is omitted, 1 bool, 2 a 64-bit integer, 3 a real
// shown through textOf, 4 text in brackets, and anything later an object. The cases follow the
// order of the variant's alternatives.
std::string describe(const Value& v) {
    switch (v.index()) {
        case 0: return "omitted";
        case 1: return std::get<bool>(v) ? "bool:True" : "bool:False";
        case 2: return "int:" + std::to_string(std::get<std::int64_t>(v));
        case 3: return "real:" + automation::textOf(v);
        case 4: return "text:[" + std::get<std::string>(v) + "]";
        default: return "object";
    }
}

// Every segment as name(args described, joined by ", "), joined by " . ", and "= value".
std::string parse(std::string_view text, int lastMaxArgs) {
    // A failure of parseMemberText yields "error" and a failure of parseArguments yields "error in
    // arguments", so the expected strings can tell the two apart.
    automation::MemberText mt;
    std::string error;
    if (!automation::parseMemberText(text, mt, error)) return "error";
    std::string out;
    for (std::size_t i = 0; i < mt.segments.size(); ++i) {
        const auto& s = mt.segments[i];
        if (i) out += " . ";
        out += std::string(s.name);
        // A segment without parentheses adds only its name.
        if (!s.hasArguments) continue;
        std::vector<Value> args;
        // Only the last segment gets the case's argument limit. Earlier ones, such as
        // Range("A1:B1") or Sheets(2), get 2.
        const int maxArgs = i + 1 == mt.segments.size() ? lastMaxArgs : 2;
        if (!automation::parseArguments(s.arguments, maxArgs, args, error)) return "error in arguments";
        out += "(";
        for (std::size_t a = 0; a < args.size(); ++a) out += (a ? ", " : "") + describe(args[a]);
        out += ")";
    }
    // The assigned text is parsed as a literal, so 28 gives int:28 and a quoted text gives text.
    if (mt.assigns) out += " = " + describe(automation::parseLiteral(mt.assigned));
    return out;
}

struct Case {
    const char* text;
    int lastMaxArgs;
    const char* parsed;
};

TEST(MemberText, ParsesNamesArgumentsAndAssignments) {
    // Unquoted arguments become integers, reals, booleans or, as the picture path with its space
    // shows, plain text. Empty places between commas become omitted arguments.
    const Case cases[] = {
        {"Workbooks.Add", 1, "Workbooks . Add"},
        {"  application.selection.movedown(5,3,1)", 3, "application . selection . movedown(int:5, int:3, int:1)"},
        {"Range(\"A1:B1\").Select", 1, "Range(text:[A1:B1]) . Select"},
        {"Application.Selection.ConvertToTable(1,,,,1)", 16,
         "Application . Selection . ConvertToTable(int:1, omitted, omitted, omitted, int:1)"},
        {"Selection.InlineShapes.AddPicture(c:\\fotos\\logo 1.png, False, True)", 4,
         "Selection . InlineShapes . AddPicture(text:[c:\\fotos\\logo 1.png], bool:False, bool:True)"},
        {"Selection.NumberFormat = \"dd/mm/yyyy;@\"", 0, "Selection . NumberFormat = text:[dd/mm/yyyy;@]"},
        {"Selection.Interior.ColorIndex = 28", 0, "Selection . Interior . ColorIndex = int:28"},
        {"ActiveWorkbook.SaveAs(\"c:\\out\\lista.xls\", 0, 0, \"\", 1, \"\", 0, 1)", 12,
         "ActiveWorkbook . SaveAs(text:[c:\\out\\lista.xls], int:0, int:0, text:[], int:1, text:[], int:0, int:1)"},
        {"ActiveWindow.Close(1)", 3, "ActiveWindow . Close(int:1)"},
        {"Sheets(2).Select", 1, "Sheets(int:2) . Select"},
        {"Selection.AutoFormat(16,1,1,1,1,1,1)", 7,
         "Selection . AutoFormat(int:16, int:1, int:1, int:1, int:1, int:1, int:1)"},
        {"X.Y(-1.5, TRUE)", 2, "X . Y(real:-1.5, bool:True)"},
        // A quoted text: every character as it stands, a doubled quote read as one.
        {"Selection.TypeText(\"say \"\"hi\"\", (twice)\")", 1, "Selection . TypeText(text:[say \"hi\", (twice)])"},
        {"Selection.TypeText(\"ver (anexo \"\"B\"\").\")", 1, "Selection . TypeText(text:[ver (anexo \"B\").])"},
        {"Selection.TypeText(\"Informe (version \"\"final\"\").=\")", 1,
         "Selection . TypeText(text:[Informe (version \"final\").=])"},
        {"ActiveWorkbook.SaveAs(\"c.xls\"\",1,\"\"\", 0)", 2, "ActiveWorkbook . SaveAs(text:[c.xls\",1,\"], int:0)"},
        {"Selection.TypeText(\"\"\"\")", 1, "Selection . TypeText(text:[\"])"},
        {"Selection.NumberFormat = \"a\"\"b\"", 0, "Selection . NumberFormat = text:[a\"b]"},
        {"Selection.TypeText(\"a\tb\")", 1, "Selection . TypeText(text:[a\tb])"},
        {"Selection.TypeText(\"\r\")", 1, "Selection . TypeText(text:[\r])"},
        {"Selection.TypeText(\"\")", 1, "Selection . TypeText(text:[])"},
        {"Selection.TypeText(\"x\"\") y\")", 1, "Selection . TypeText(text:[x\") y])"},
        {"Selection.TypeText(\"1, 2\")", 1, "Selection . TypeText(text:[1, 2])"},
        {"Selection.TypeText(\"a.b = c\")", 1, "Selection . TypeText(text:[a.b = c])"},
        // Errors.
        {"", 0, "error"},
        {"Range(\"A1\".Select", 1, "error"},
        {"Selection..Font", 0, "error"},
        {"Selection Font", 0, "error"},
        {"Sheets(2) x", 1, "error"},
        // A single quote inside a text ends it: what follows cannot pass for more of the call.
        {"Selection.TypeText(\"x\") y\")", 1, "error"},
        {"Selection.TypeText(\"y.doc\")z\")", 1, "error"},
        {"Selection.TypeText(\"abierto", 1, "error"},
    };
    // Each member text must give exactly the described string, or "error".
    for (const Case& c : cases) EXPECT_EQ(parse(c.text, c.lastMaxArgs), c.parsed) << c.text;
}

TEST(MemberText, QuotedTextsEndAtTheirOwnQuote) {
    std::vector<Value> args;
    std::string error;
    // A doubled quote inside the text stands for one quote, and the comma after the closing quote
    // separates the arguments.
    ASSERT_TRUE(automation::parseArguments("\"a\"\"b\", \"c\"", 2, args, error));
    ASSERT_EQ(args.size(), 2u);
    EXPECT_EQ(std::get<std::string>(args[0]), "a\"b");
    EXPECT_EQ(std::get<std::string>(args[1]), "c");
    // An unclosed quote fails, and so does a single quote inside a text, since the b" left after
    // it is no argument.
    EXPECT_FALSE(automation::parseArguments("\"open, 1", 2, args, error));
    EXPECT_FALSE(automation::parseArguments("\"a\"b\", 1", 2, args, error));
}

TEST(MemberText, AnyTextQuotedReadsBackWhole) {
    // Every byte, quotes and the characters of the syntax among them, in texts of every shape.
    std::string all;
    // Every byte value except 0, so the text holds quotes, commas, parentheses, dots and equals
    // signs.
    for (int c = 1; c < 256; ++c) all += static_cast<char>(c);
    const std::string texts[] = {"", "\"", "\"\"", "\")", "\").", "\")=", "ver (anexo \"B\").", "c.xls\",1,\"",
                                 "y.doc\")z", ",,,", "(", ")", all};
    for (const std::string& text : texts) {
        // quoted wraps the text so that it parses back whole. Exactly two segments shows that
        // nothing of the text leaked into a further segment.
        const std::string member = "Selection.TypeText(" + automation::quoted(text) + ")";
        automation::MemberText mt;
        std::string error;
        ASSERT_TRUE(automation::parseMemberText(member, mt, error)) << error << " " << member;
        ASSERT_EQ(mt.segments.size(), 2u) << member;
        std::vector<Value> args;
        ASSERT_TRUE(automation::parseArguments(mt.segments[1].arguments, 1, args, error)) << error;
        ASSERT_EQ(args.size(), 1u) << member;
        EXPECT_EQ(std::get<std::string>(args[0]), text);
        // The same text as the first of several arguments, and as an assigned value.
        const std::string two = "ActiveWorkbook.SaveAs(" + automation::quoted(text) + ", 0)";
        ASSERT_TRUE(automation::parseMemberText(two, mt, error)) << two;
        ASSERT_TRUE(automation::parseArguments(mt.segments[1].arguments, 2, args, error)) << two;
        ASSERT_EQ(args.size(), 2u) << two;
        EXPECT_EQ(std::get<std::string>(args[0]), text);
        const std::string assign = "Selection.NumberFormat = " + automation::quoted(text);
        ASSERT_TRUE(automation::parseMemberText(assign, mt, error)) << assign;
        EXPECT_EQ(automation::textOf(automation::parseLiteral(mt.assigned)), text);
    }
}

}  // namespace
