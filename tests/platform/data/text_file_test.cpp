// Fixed-width text files: the line forms a clock's punch file comes in, appending, and the
// file name taken when the file is opened.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/errors.h"
#include "platform/core/text.h"
#include "tests/platform/data/data_fixture.h"

namespace data {
namespace {

namespace fs = std::filesystem;
namespace clk = testing::clk;

// Fixture for each test below: it points a clock-file table declaration at a DOS-style name that
// can be changed between opens, and provides helpers to build paths and collect the records of a
// walk.
class TextFile : public testing::DataFixture {
protected:
    void SetUp() override {
        DataFixture::SetUp();
        name_ = "G:\\PERS\\REG0001.TXT";
        // The lambda reads name_ through this, so a name assigned later in a test is the one the
        // table sees when it next opens.
        decl_ = testing::clockFileTable([this] { return name_; });
    }

    // The tests map the drive-style name onto dir_/g/pers; TheNameIsTakenWhenTheFileOpens checks
    // this through openedName(), and a lower-case name reaches the same folder.
    fs::path file(const char* n = "REG0001.TXT") const { return dir_ / "g" / "pers" / n; }

    // Steps with next() or previous() from the current position until a call returns non-zero, for
    // example kRecordNotAvailable past either end, and keeps each record's raw bytes. An empty
    // result means the first step already failed.
    static std::vector<std::string> lines(Table& t, bool forward = true) {
        std::vector<std::string> out;
        while ((forward ? t.next() : t.previous()) == 0) out.emplace_back(t.record().bytes().begin(), t.record().bytes().end());
        return out;
    }

    std::string name_;
    TableDecl decl_;
};

// Pads text with blanks to 28 characters, the width of a whole line: a is 5+1+10+1+5+1+5 = 28
// characters, so a short line reads back as rec(text).
std::string rec(std::string_view s) { return core::padTo(s, 28); }

TEST_F(TextFile, ReadsEveryLineForm) {
    const std::string a = "00123 01/02/2024 08:30 00000";
    const std::string b = "00456 01/02/2024 17:05 00000";
    struct Case {
        const char* what;
        std::string bytes;
        std::vector<std::string> records;
    };
    const std::vector<Case> cases = {
        {"CR LF", a + "\r\n" + b + "\r\n", {a, b}},
        {"LF", a + "\n" + b + "\n", {a, b}},
        {"no line end after the last line", a + "\r\n" + b, {a, b}},
        {"a short line is blank-padded", "00789 01/02\r\n", {rec("00789 01/02")}},
        {"a long line is cut", a + "EXTRA TEXT\r\n", {a}},
        {"an empty line is a blank record", a + "\r\n\r\n" + b + "\r\n", {a, rec(""), b}},
        // Ctrl-Z, the old end mark, ends only its own line: lines appended after it are read.
        {"Ctrl-Z at the end is no line", a + "\r\n" + b + "\r\n\x1A", {a, b}},
        {"Ctrl-Z ending the last line", a + "\r\n" + b + "\x1A", {a, b}},
        {"Ctrl-Z with its line end", a + "\x1A\r\n" + b + "\x1A\n", {a, b}},
        {"lines after an old end mark", a + "\r\n\x1A" + b + "\r\n", {a, b}},
        {"an old mark on a line of its own", a + "\r\n\x1A\r\n" + b + "\r\n", {a, b}},
        {"Ctrl-Z in the middle of a line", a + "\r\n00999 01\x1A" "garbage\r\n", {a, rec("00999 01"), rec("garbage")}},
        {"an empty line after a mark stays a line", a + "\x1A\n\n" + b, {a, rec(""), b}},
        {"only marks", "\x1A\x1A\r\n\x1A", {}},
        {"mixed line ends", a + "\n" + b + "\r\n", {a, b}},
        {"an empty file", "", {}},
    };
    // Each case overwrites the same file and opens a new table, so no position or record from the
    // last case carries over.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeFile(file(), c.bytes);
        Table t(decl_);
        ASSERT_EQ(t.open(OpenMode::ReadOnly), 0);
        // Positions the table before the first record, so the first next() returns line one.
        ASSERT_EQ(t.set(-1, true), 0);
        EXPECT_EQ(lines(t), c.records);
        // At the end, next() keeps failing with the same code and does not wrap around.
        EXPECT_EQ(t.next(), core::errc::kRecordNotAvailable);
        // Positions past the last record, so the backward walk must give the same records in
        // reverse order.
        ASSERT_EQ(t.setEnd(-1), 0);
        EXPECT_EQ(lines(t, false), std::vector<std::string>(c.records.rbegin(), c.records.rend()));
        // records() counts only the lines that are read; in the "only marks" case the lines made
        // only of Ctrl-Z marks count for nothing and the result is 0.
        EXPECT_EQ(t.records(), static_cast<std::int64_t>(c.records.size()));
    }
}

TEST_F(TextFile, FieldsOfALine) {
    writeFile(file(), "00123 01/02/2024 08:30 00000\r\n");
    Table t(decl_);
    ASSERT_EQ(t.open(), 0);
    ASSERT_EQ(t.set(-1, true), 0);
    ASSERT_EQ(t.next(), 0);
    EXPECT_EQ(t.record().text(clk::Card), "00123");
    // The Card field is the first five characters, and as an integer "00123" gives 123.
    EXPECT_EQ(t.record().integer(clk::Card), 123);
    EXPECT_EQ(t.record().text(clk::Date), "01/02/2024");
    EXPECT_EQ(t.record().text(clk::Time), "08:30");
    // position() returns a token for the current record; reget() reloads that record even after
    // the walk has run off the end and the buffer was cleared.
    const std::string pos = t.position();
    EXPECT_EQ(t.next(), core::errc::kRecordNotAvailable);
    t.record().clear();
    ASSERT_EQ(t.reget(pos), 0);
    EXPECT_EQ(t.record().text(clk::Time), "08:30");
    EXPECT_EQ(t.send("QUICKSCAN=ON"), "ON");
    // The file can be extended only through add(); fetch and put in place return kNotSupported.
    EXPECT_EQ(t.fetch(0), core::errc::kNotSupported);
    EXPECT_EQ(t.put(), core::errc::kNotSupported);
}

TEST_F(TextFile, AMissingFileIsCreatedEmptyAndAddAppendsLines) {
    Table t(decl_);
    // Opening a missing file fails, and create() makes it as an empty file.
    EXPECT_EQ(t.open(), core::errc::kFileNotFound);
    ASSERT_EQ(t.create(), 0);
    EXPECT_TRUE(fs::exists(file()));
    EXPECT_EQ(readFile(file()), "");
    ASSERT_EQ(t.open(), 0);
    EXPECT_EQ(t.records(), 0);
    t.record().setText(clk::Card, "00001");
    t.record().setText(clk::Time, "07:00");
    ASSERT_EQ(t.add(), 0);
    t.record().setText(clk::Card, "00002");
    ASSERT_EQ(t.add(), 0);
    // The date field plus its separator is 11 blanks. The second line still has 07:00 because the
    // record buffer is not cleared between the two add() calls.
    EXPECT_EQ(readFile(file()), rec("00001 " + std::string(11, ' ') + "07:00") + "\r\n" +
                                    rec("00002 " + std::string(11, ' ') + "07:00") + "\r\n")
        << "a new file gets CR LF";

    // An existing file keeps its own line end; a last line without one gets it first; a Ctrl-Z
    // that ends the file is replaced, one inside it stays with the lines after it.
    struct Case {
        const char* what;
        std::string before;
        std::string after;
    };
    const std::string x = rec("X");
    for (const Case& c : std::vector<Case>{
             {"LF file", "A\n", "A\n" + x + "\n"},
             {"no end on the last line", "A\r\nB", "A\r\nB\r\n" + x + "\r\n"},
             {"Ctrl-Z at the end", "A\r\n\x1A", "A\r\n" + x + "\r\n"},
             {"Ctrl-Z before more lines", "A\n\x1A" "B", "A\n\x1A" "B\n" + x + "\n"},
         }) {
        SCOPED_TRACE(c.what);
        writeFile(file("OTHER.TXT"), c.before);
        name_ = "g:\\pers\\other.txt";
        Table o(decl_);
        ASSERT_EQ(o.open(), 0);
        // Clearing first means only Card is set, so the appended line is x.
        o.record().clear();
        o.record().setText(clk::Card, "X");
        ASSERT_EQ(o.add(), 0);
        EXPECT_EQ(readFile(file("OTHER.TXT")), c.after);
        ASSERT_EQ(o.set(-1, true), 0);
        // The appended line is read back as the last record.
        EXPECT_EQ(lines(o).back(), x);
    }
    // A missing folder is a missing path.
    name_ = "g:\\nofolder\\reg.txt";
    Table n(decl_);
    // A missing folder gives kPathNotFound from both open() and create(), not kFileNotFound.
    EXPECT_EQ(n.open(), core::errc::kPathNotFound);
    EXPECT_EQ(n.create(), core::errc::kPathNotFound);
}

TEST_F(TextFile, TheNameIsTakenWhenTheFileOpens) {
    writeFile(file("REG0001.TXT"), "00001\r\n00002\r\n");
    writeFile(file("REG0002.TXT"), "00009\r\n");
    Table t(decl_);
    ASSERT_EQ(t.open(), 0);
    // Renaming while open does not change the table: it still reads REG0001 until close() and a
    // new open().
    name_ = "G:\\PERS\\REG0002.TXT";
    ASSERT_EQ(t.set(-1, true), 0);
    EXPECT_EQ(lines(t), (std::vector<std::string>{rec("00001"), rec("00002")}));
    t.close();
    ASSERT_EQ(t.open(), 0);
    ASSERT_EQ(t.set(-1, true), 0);
    EXPECT_EQ(lines(t), std::vector<std::string>{rec("00009")});
    EXPECT_EQ(t.openedName(), file("REG0002.TXT").string());
}

TEST_F(TextFile, WalksTurnAroundAndResumeAtAPosition) {
    writeFile(file(), "L1\r\nL2\r\nL3\r\nL4\r\n");
    Table t(decl_);
    ASSERT_EQ(t.open(), 0);
    ASSERT_EQ(t.set(-1, true), 0);
    ASSERT_EQ(t.next(), 0);
    ASSERT_EQ(t.next(), 0);
    ASSERT_EQ(t.next(), 0);
    const std::string at3 = t.position();
    ASSERT_EQ(t.previous(), 0);
    EXPECT_EQ(core::clip(t.record().text(clk::Card)), "L2");
    // resetTo() goes back to the saved record, so the next step in either direction returns L3
    // first.
    ASSERT_EQ(t.resetTo(-1, at3), 0);
    EXPECT_EQ(lines(t), (std::vector<std::string>{rec("L3"), rec("L4")}));
    ASSERT_EQ(t.resetTo(-1, at3), 0);
    EXPECT_EQ(lines(t, false), (std::vector<std::string>{rec("L3"), rec("L2"), rec("L1")}));
}

}  // namespace
}  // namespace data
