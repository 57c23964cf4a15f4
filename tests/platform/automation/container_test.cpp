// The container: program ids, result codes and their texts, value conversion, the first
// failure, the request hook, one thread per container and release with its window.
#include <gtest/gtest.h>

#include <thread>

#include "platform/automation/container.h"
#include "platform/ui/window.h"

namespace {

using namespace automation;

class ContainerTest : public ::testing::Test {
protected:
    // The window is opened in the constructor so that every test hands createContainer an open
    // window. The thread test closes this window itself to release its container.
    ContainerTest() : window(ui::WindowKind::Dialog, "Progreso") { window.open(); }
    ui::Window window;
};

TEST_F(ContainerTest, RequestsAnswerTheStandardCodes) {
    // No object exists before create, so this call fails with kNoObject. The end of the test
    // checks that it is kept as the first failure.
    Container& c = createContainer(window, 1020);
    EXPECT_EQ(c.call("Workbooks.Add").code, kNoObject);  // nothing created yet
    EXPECT_EQ(c.create("Nada.Application").code, kUnknownProgram);
    // Program ids match without regard to case, and so do member names, as "workbooks.add" below
    // shows.
    ASSERT_TRUE(c.create("eXcEl.aPPlication").ok());
    // A well-formed locale number that is refused gives kBadLocale, and text that is no number
    // gives kTypeMismatch. Of the three tried, only 1033 is accepted.
    EXPECT_EQ(c.setLocale("3082").code, kBadLocale);
    EXPECT_EQ(c.setLocale("abc").code, kTypeMismatch);
    EXPECT_TRUE(c.setLocale("1033").ok());
    EXPECT_TRUE(c.call("workbooks.add").ok());

    struct Case {
        const char* member;
        const char* value;  // nullptr: a call
        int code;
    } cases[] = {
        {"Selection.Font.Bolder", "1", kUnknownName},
        {"Sheets(1,2).Select", nullptr, kBadArgumentCount},
        {"Selection.Merge(1,2)", nullptr, kBadArgumentCount},
        {"Selection.Font.Size", "grande", kTypeMismatch},
        {"Selection.Font.Size", "14.5", kOk},
        {"Selection.Font.ColorIndex", "57", kMemberFailed},
        {"Range(\"ZZZZ1\").Select", nullptr, kMemberFailed},
        {"Selection.Font.Size.Name", "x", kTypeMismatch},  // a value is no object
        {"Range(\"A1\".Select", nullptr, kBadSyntax},
        {"Workbooks.Open(\"c:\\lista.xls\")", nullptr, kMemberFailed},
        {"Range(\"A1:B1\").Select", "1", kOk},  // a write to a method calls it
        {"ActiveSheet.Paste", nullptr, kMemberFailed},  // nothing to paste
        {"Selection.Font.Name = \"Arial\"", nullptr, kOk},
        {"ActiveWorkbook.SaveAs(\"q:\\sin\\mapa.xls\")", nullptr, kMemberFailed},  // drive not mapped
    };
    // Cases with a value go through write and the rest through call. All run in order against one
    // selection, so the 14.5 font size written here is what a read returns at the end.
    for (const Case& k : cases) {
        const Status s = k.value ? c.write(k.member, k.value) : c.call(k.member);
        EXPECT_EQ(s.code, k.code) << k.member << ": " << s.text;
        // The status text is empty exactly when the code is kOk, so each failing case must carry a
        // message.
        EXPECT_EQ(s.text.empty(), k.code == kOk) << k.member;
    }
    // Many cases above fail too, yet the first failure is still the Workbooks.Add made before any
    // object existed: the later failures do not replace it.
    ASSERT_TRUE(c.firstFailure());
    EXPECT_EQ(c.firstFailure()->member, "Workbooks.Add");
    EXPECT_EQ(c.firstFailure()->status.code, kNoObject);
    // Reads give back what the writes left. The size stays as written, and the name is the one
    // assigned inside the member text. A read of a method runs it and yields True.
    EXPECT_EQ(c.read("Selection.Font.Size").result, "14.5");
    EXPECT_EQ(c.read("Selection.Font.Name").result, "Arial");
    EXPECT_EQ(c.read("Range(\"B1\").Select").result, "True");
}

TEST_F(ContainerTest, TypedWritesKeepTheirWidth) {
    Container& c = createContainer(window, 7);
    ASSERT_TRUE(c.create("Excel.Application").ok());
    c.call("Workbooks.Add");
    c.read("Range(\"C3\").Select");
    // Only the low bits of the given width are kept: 0x1000C in 16 bits is 0x000C, which is 12,
    // and 0x103 in 8 bits is 0x03, which is 3.
    EXPECT_TRUE(c.writeInteger("Selection.Font.Size", 16, 0x1000C).ok());  // 16 bits: 12
    EXPECT_EQ(c.read("Selection.Font.Size").result, "12");
    EXPECT_TRUE(c.writeInteger("Selection.HorizontalAlignment", 8, 0x103).ok());  // 8 bits: 3
    EXPECT_EQ(c.read("Selection.HorizontalAlignment").result, "3");
    // The trailing spaces of the written text are dropped, so the font name reads back as plain
    // Arial.
    EXPECT_TRUE(c.writeText("Selection.Font.Name", "Arial               ").ok());
    EXPECT_EQ(c.read("Selection.Font.Name").result, "Arial");
    EXPECT_TRUE(c.write("Selection.Font.Bold", "1").ok());
    EXPECT_EQ(c.read("Selection.Font.Bold").result, "1");
    // Italic was never written, so it reads 0, while Bold reads back the 1 written to it.
    EXPECT_EQ(c.read("Selection.Font.Italic").result, "0");
}

TEST_F(ContainerTest, TheHookSeesEveryRequestInOrder) {
    std::vector<std::string> seen;
    // The hook receives each request as its kind, member, value type, value, result code and
    // container number, and turns it into one line of text.
    RequestHook hook([&](const RecordedRequest& r) {
        // These tables are indexed by the numeric values of r.kind and r.type, so their order has
        // to follow those enumerations.
        static const char* kinds[] = {"create", "locale", "read", "write", "call", "paste"};
        static const char* types[] = {"text", "8", "16", "32", "typed text"};
        seen.push_back(std::string(kinds[static_cast<int>(r.kind)]) + " " + r.member + " [" + types[static_cast<int>(r.type)] +
                       " " + r.value + "] " + std::to_string(r.code) + " #" + std::to_string(r.container));
    });
    Container& c = createContainer(window, 1023);
    c.create("Word.Application");
    c.setLocale("1033");
    c.call("Documents.Add");
    c.writeInteger("Selection.Font.Size", 16, 15);
    c.write("Selection.Nada", "1");
    // setLocale is recorded under the member Locale, and a call carries an empty text value.
    // writeInteger records its bit width as the type. The failing write to Selection.Nada is still
    // recorded, with kUnknownName.
    const std::vector<std::string> expected = {
        "create Word.Application [text Word.Application] 0 #1023",
        "locale Locale [text 1033] 0 #1023",
        "call Documents.Add [text ] 0 #1023",
        "write Selection.Font.Size [16 15] 0 #1023",
        "write Selection.Nada [text 1] " + std::to_string(kUnknownName) + " #1023",
    };
    EXPECT_EQ(seen, expected);
}

TEST_F(ContainerTest, AContainerBelongsToItsThreadAndGoesWithItsWindow) {
    const int before = liveContainers();
    Container& c = createContainer(window, 1020);
    ASSERT_TRUE(c.create("Excel.Application").ok());
    Status other;
    // A call made from another thread is refused with kWrongThread.
    std::thread([&] { other = c.call("Workbooks.Add"); }).join();
    EXPECT_EQ(other.code, kWrongThread);

    // A null window means the most recently opened one of the thread that has the number.
    ui::Window later(ui::WindowKind::Dialog, "Otro");
    later.open();
    // A second window on this thread, with a container under the same number 1020.
    Container& c2 = createContainer(later, 1020);
    // With a null window the newer window's container is found, while naming a window picks that
    // window's own container. A number that was never created finds nothing.
    EXPECT_EQ(findContainer(nullptr, 1020).get(), &c2);
    EXPECT_EQ(findContainer(&window, 1020).get(), &c);
    EXPECT_EQ(findContainer(nullptr, 99), nullptr);
    std::shared_ptr<Container> fromOtherThread;
    // Containers are looked up per thread, so the same number from a fresh thread finds nothing.
    std::thread([&] { fromOtherThread = findContainer(nullptr, 1020); }).join();
    EXPECT_EQ(fromOtherThread, nullptr);

    EXPECT_EQ(liveContainers(), before + 2);
    // Closing a window releases its container: the count drops by one, and a null-window lookup
    // falls back to the older window's container.
    later.close();
    EXPECT_EQ(liveContainers(), before + 1);
    EXPECT_EQ(findContainer(nullptr, 1020).get(), &c);
    // Once the fixture's window closes as well, no container numbered 1020 is left on this thread.
    window.close();
    EXPECT_EQ(liveContainers(), before);
    EXPECT_EQ(findContainer(nullptr, 1020), nullptr);
}

// convert turns a value into the target kind under US English rules and tells whether it could.
// Integers round half to even (2.5 gives 2, 3.5 gives 4), and true as an integer is -1.
TEST(ValueConversion, TextsConvertToTheMembersTypesUnderUsEnglish) {
    struct Case {
        Value in;
        ValueKind kind;
        bool ok;
        std::string out;
    } cases[] = {
        {std::string("12.5"), ValueKind::Number, true, "12.5"},
        {std::string("12,5"), ValueKind::Number, false, ""},  // a decimal comma is no number in 1033
        {std::string("2.5"), ValueKind::Integer, true, "2"},  // rounds half to even
        {std::string("3.5"), ValueKind::Integer, true, "4"},
        {std::string("true"), ValueKind::Bool, true, "True"},
        {std::string("0"), ValueKind::Bool, true, "False"},
        {std::string("x"), ValueKind::Bool, false, ""},
        {std::int64_t(-5), ValueKind::Text, true, "-5"},
        {true, ValueKind::Integer, true, "-1"},
        {std::string("9999998"), ValueKind::Integer, true, "9999998"},
    };
    for (const Case& c : cases) {
        Value out;
        const bool ok = convert(c.in, c.kind, out);
        EXPECT_EQ(ok, c.ok) << textOf(c.in);
        // The output is only compared when the conversion succeeded.
        if (ok) {
            EXPECT_EQ(textOf(out), c.out) << textOf(c.in);
        }
    }
}

}  // namespace
