// The late-bound layer's own rules, without a server: value typing and conversion both ways,
// the vector, the argument slots, the hexadecimal texts, the error texts and the debug boxes.
#include <gtest/gtest.h>

#include "export/office/ole_automation.h"
#include "platform/ui/headless.h"
#include "platform/ui/operator.h"
#include "platform/ui/runtime.h"

namespace {

using namespace listexport;

// One table row: the input for AddToVector, the variant type it should get and the expected
// payload; only the payload field that matches vt is checked.
struct TypingCase {
    core::Value value;
    std::uint16_t vt;
    std::int32_t integer;
    double real;
    std::string text;
};

// With typing on and VT_EMPTY asked for, whole-number text within 32 bits becomes VT_I4 without
// its leading zeros, so "0012" gives 12. A decimal point, or 2147483648 (one past INT32_MAX),
// gives VT_R8. Any other text stays text, and "12abc  " shows that trailing blanks are trimmed.
TEST(OleLayer, AutomaticTypingOfVectorEntries) {
    const TypingCase cases[] = {
        {std::string("12"), VT_I4, 12, 0, ""},
        {std::string("0012"), VT_I4, 12, 0, ""},
        {std::string("12.50"), VT_R8, 0, 12.5, ""},
        {std::string("2147483648"), VT_R8, 0, 2147483648.0, ""},
        {std::string("-2147483648"), VT_I4, INT32_MIN, 0, ""},
        {std::string("abc"), VT_BSTR, 0, 0, "abc"},
        {std::string(""), VT_BSTR, 0, 0, ""},
        {std::string("12abc  "), VT_BSTR, 0, 0, "12abc"},
        {std::int64_t(7), VT_I4, 7, 0, ""},
        {2.25, VT_R8, 0, 2.25, ""},
    };
    OleVariants v;
    for (const TypingCase& c : cases) {
        // Clearing before each case keeps entry 0 the one just added, and AddToVector's returned
        // count is then 1.
        v.ClearVector();
        EXPECT_EQ(1, v.AddToVector(c.value, VT_EMPTY, true));
        const Variant& e = v.VTVECTOR.at(0);
        // A failure is labelled with its input text, or with "number" for the native integer and
        // double rows.
        SCOPED_TRACE(std::holds_alternative<std::string>(c.value) ? std::get<std::string>(c.value) : "number");
        EXPECT_EQ(c.vt, e.vt);
        if (c.vt == VT_I4) {
            EXPECT_EQ(c.integer, e.lVal);
        } else if (c.vt == VT_R8) {
            EXPECT_EQ(c.real, e.dblVal);
        } else {
            EXPECT_EQ(c.text, OleStrings().FromBstr(v.VTVECTOR[0].bstrVal, false));
        }
    }
    // As text: no typing at all.
    v.ClearVector();
    // With typing off and VT_BSTR asked for, "0012" stays text instead of becoming the number 12.
    v.AddToVector(std::string("0012"), VT_BSTR, false);
    EXPECT_EQ(VT_BSTR, v.VTVECTOR[0].vt);
    v.ClearVector();
}

TEST(OleLayer, SplittingKeepsEmptyPiecesAndTypesEachOne) {
    OleVariants v;
    // The trailing separator yields a third, empty piece, and with typing on "a" and "b" still
    // stay text.
    EXPECT_EQ(3, v.SplitToVector(",", "a,b,", true));
    OleStrings s;
    EXPECT_EQ("a", s.FromBstr(v.VTVECTOR[0].bstrVal, false));
    EXPECT_EQ("b", s.FromBstr(v.VTVECTOR[1].bstrVal, false));
    EXPECT_EQ("", s.FromBstr(v.VTVECTOR[2].bstrVal, false));
    // The counts 3, then 1, then 3 show that each split starts from an empty vector, and that an
    // empty source gives one empty piece.
    EXPECT_EQ(1, v.SplitToVector(",", "", false));
    EXPECT_EQ(VT_BSTR, v.VTVECTOR[0].vt);
    EXPECT_EQ(3, v.SplitToVector("\xA6", "T\xEDtulo\xA6" "12\xA6" "x", false));  // the broken bar of the title lines
    // Even with the last argument false, the middle piece "12" comes back as VT_I4.
    EXPECT_EQ(VT_I4, v.VTVECTOR[1].vt);
    EXPECT_EQ("T\xEDtulo", s.FromBstr(v.VTVECTOR[0].bstrVal, false));
    v.ClearVector();
    EXPECT_TRUE(v.VTVECTOR.empty());
}

TEST(OleLayer, BooleansDatesAndTextsBothWays) {
    OleVariants v;
    Variant b;
    // For VT_BOOL, the nonzero number 5 gives VARIANT_TRUE and blank text gives 0. The text "x"
    // counts as true, which VariantToValue turns into 1 in an int32, not into VARIANT_TRUE.
    v.MakeVariant(b, std::int64_t(5), VT_BOOL, false);
    EXPECT_EQ(VARIANT_TRUE, b.lVal);
    v.MakeVariant(b, std::string("  "), VT_BOOL, false);
    EXPECT_EQ(0, b.lVal);
    v.MakeVariant(b, std::string("x"), VT_BOOL, false);
    std::int32_t flag = 7;
    v.VariantToValue(b, flag, true);
    EXPECT_EQ(1, flag);

    Variant d;
    // Dates are shifted by 36161 between the two sides: 36161 is stored as 0.0, and a stored 1.5
    // reads back as 36161 + 1.5 = 36162.5.
    v.MakeVariant(d, std::int64_t(36161), VT_DATE, false);
    EXPECT_EQ(VT_DATE, d.vt);
    EXPECT_EQ(0.0, d.dblVal);
    d.dblVal = 1.5;
    core::Value day;
    v.VariantToValue(d, day, true);
    EXPECT_EQ(core::Value(36162.5), day);

    Variant t;
    v.MakeVariant(t, std::string("a\xF1o \x80  "), VT_BSTR, false);  // Windows-1252 to UTF-16, trailing blanks gone
    EXPECT_EQ(u"a\u00F1o \u20AC", t.bstrVal);
    std::string back;
    // With true as its last argument, VariantToValue releases the variant after reading it.
    v.VariantToValue(t, back, true);
    EXPECT_EQ("a\xF1o \x80", back);
    EXPECT_TRUE(t.bstrVal.empty());  // released

    Variant missing;
    // With true as the last argument, the value is ignored and the slot becomes VT_ERROR with
    // DISP_E_PARAMNOTFOUND, which marks an omitted optional parameter.
    v.MakeVariant(missing, std::int64_t(1), VT_I4, true);
    EXPECT_EQ(VT_ERROR, missing.vt);
    EXPECT_EQ(DISP_E_PARAMNOTFOUND, missing.lVal);

    Variant n;
    v.MakeVariant(n, 3.99, VT_I2, false);  // truncated toward zero
    EXPECT_EQ(3, n.lVal);
    v.MakeVariant(n, -3.99, VT_I4, false);
    EXPECT_EQ(-3, n.lVal);
}

TEST(OleLayer, ArgumentSlotsGrowAndClear) {
    OleVariants v;
    std::vector<Variant> args;
    // Slots are 1-based and the vector grows to the highest slot used, so filling slot 3 and then
    // slot 1 leaves slot 2 VT_EMPTY.
    v.SetArgument(args, 3, std::string("primero"), VT_BSTR, false);
    v.SetArgument(args, 1, std::int64_t(0), VT_I2, false);
    ASSERT_EQ(3u, args.size());
    EXPECT_EQ(VT_I2, args[0].vt);
    EXPECT_EQ(VT_EMPTY, args[1].vt);
    EXPECT_EQ(VT_BSTR, args[2].vt);
    // Clearing resets each slot to VT_EMPTY but keeps the vector's size.
    v.ClearArguments(args, 3);
    for (const Variant& a : args) EXPECT_EQ(VT_EMPTY, a.vt);
}

TEST(OleLayer, HexadecimalTexts) {
    OleNumbers h;
    EXPECT_EQ("0", h.ToHex(0));
    // ToHexPadded pads with zeros up to the width and appends "H" only when a width is given.
    EXPECT_EQ("1F", h.ToHexPadded(31, 0));
    EXPECT_EQ("0000001FH", h.ToHexPadded(31, 8));
    EXPECT_EQ("ABCDEFH", h.ToHexPadded(0xABCDEF, 2));  // never cut
    // A negative int32 is printed as its unsigned 32-bit pattern.
    EXPECT_EQ("80020006H", h.ToHexPadded(static_cast<std::int32_t>(0x80020006u), 8));
}

TEST(OleLayer, SafeArraysCopyTheirElementsAndHandlesAreCounted) {
    // These counts are compared again at the end, to show that Destroy frees the array together
    // with the text and the nested array stored in it.
    const int objects = LiveObjects(), arrays = LiveSafeArrays();
    OleSafeArrays sa;
    // The bounds are 1 to 2, and a handle of 0 would mean failure.
    const std::int32_t a = sa.CreateVector(VT_VARIANT, 1, 2);
    ASSERT_NE(0, a);
    Variant text;
    OleVariants().MakeVariant(text, std::string("x"), VT_BSTR, false);
    EXPECT_EQ(0, sa.PutElement(a, 1, text));
    EXPECT_EQ(DISP_E_BADINDEX, sa.PutElement(a, 3, text));  // past the upper bound
    EXPECT_EQ(DISP_E_BADINDEX, sa.PutElement(a, 0, text));  // under the lower bound
    Variant nested;
    nested.vt = VT_ARRAY | VT_VARIANT;
    nested.lVal = sa.CreateVector(VT_VARIANT, 1, 1);
    EXPECT_EQ(0, sa.PutElement(a, 2, nested));  // a copy of its own
    // Clearing the caller's variant leaves the stored element intact, because PutElement keeps its
    // own copy.
    VariantClear(nested);
    std::vector<Variant> items;
    // Elements returns items in index order, so items[0] holds index 1.
    ASSERT_TRUE(sa.Elements(a, items));
    EXPECT_EQ(VT_BSTR, items[0].vt);
    EXPECT_EQ(VT_ARRAY | VT_VARIANT, items[1].vt);
    EXPECT_EQ(0, sa.Destroy(a));
    EXPECT_EQ(arrays, LiveSafeArrays());
    EXPECT_EQ(objects, LiveObjects());
}

// A headless session plus an operator lets the tests await and answer message boxes without a
// screen.
class OleFailures : public ::testing::Test {
protected:
    ui::HeadlessSession session;
    ui::Operator op{&session.frontEnd()};
};

TEST_F(OleFailures, ErrorTextsAndTheDebugBoxes) {
    // Without DEBUG a failing call only answers its status; no window opens.
    ui::start([] {
        OleAutomation cc;
        cc.Construct();
        // The first argument to InitCom turns the debug boxes off here; the second run passes 1 to
        // turn them on.
        cc.InitCom(0, 0);
        std::vector<Variant> none;
        // Handle 0 names no object, so CallMember answers 254 and CallMethod answers -1.
        EXPECT_EQ(254, cc.CallMember(0, "getSheets", none, 0, nullptr, DISPATCH_METHOD));
        EXPECT_EQ(-1, cc.CallMethod(0, "getSheets", none, 0));
        // A failed CreateObject returns 0 and leaves the HRESULT in LASTHR.
        EXPECT_EQ(0, cc.CreateObject("{00000000-0000-0000-0000-000000000001}", "", true, CLSCTX_LOCAL_SERVER));
        EXPECT_EQ(automation::kClassNotRegistered, cc.LASTHR);
        // CheckResult stores any code in LASTHR, yet a code of 1 still answers 0.
        EXPECT_EQ(0, cc.CheckResult(1, "x"));
        EXPECT_EQ(1, cc.LASTHR);
        // An unrecognised code falls back to a generic text that carries the code in 8-digit
        // hexadecimal.
        EXPECT_EQ("Unknown Error! ErrorCode=8000FFFFH", cc.ErrorText(static_cast<std::int32_t>(0x8000FFFFu)));
        cc.KillCom();
        cc.Destruct();
    });
    op.waitAllEnded();
    EXPECT_TRUE(session.frontEnd().dialogs().empty());

    // With DEBUG one box per failed step, captioned by the step, with the server's text.
    ui::start([] {
        OleAutomation cc;
        cc.Construct();
        cc.InitCom(1, 0);
        std::vector<Variant> none;
        EXPECT_EQ(0, cc.CreateObject("{00000000-0000-0000-0000-000000000001}", "", true, CLSCTX_LOCAL_SERVER));
        // The numeric name "7" is used directly as the dispatch id, and the caption then shows it
        // in brackets.
        EXPECT_EQ(254, cc.CallMember(0, "7", none, 0, nullptr, DISPATCH_METHOD));  // a dispatch number: no lookup
        cc.Destruct();
    });
    // The boxes arrive in call order, and the body waits on each answer, so the second box appears
    // only after the first is answered.
    auto box = op.waitForDialog();
    EXPECT_EQ("CoCreateInstance", box->caption);
    EXPECT_NE(std::string::npos, box->text.find("Clase no registrada")) << box->text;
    op.answer(box, 1);
    box = op.waitForDialog();
    EXPECT_EQ("Invoke (7)", box->caption);
    op.answer(box, 1);
    op.waitAllEnded();
}

}  // namespace
