/*
 * Tests for the queue while every row stays in memory: how `set` converts a value to each field
 * type, reading by position or by name, the row operations and the current-row pointer, the rows
 * version, whole-row `append` and `takeRows`, `getByValue`, and sorting by key text or by
 * positions. Reading a queue means calling `get`, which loads the buffer and moves the pointer, so
 * the `ids` and `allTexts` helpers walk a copy and leave the caller's queue as it was.
 * `sortSample` builds the six rows that every sort test starts from, fresh for each case, since a
 * sort reorders them.
 */
#include "platform/core/queue.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace core {
namespace {

using namespace std::string_literals;

// Nine fields whose sizes force cuts and padding: Name pads or cuts to 6, the CString Note keeps
// at most 4 characters of its 5, Money is held at two decimal places, and Code and CodeText are
// later given the same numbers so numeric and text order can be compared.
std::vector<QueueField> sampleFields() {
    return {
        {"Q:Id", FieldType::Long},
        {"Q:Name", FieldType::String, 6},
        {"Q:Code", FieldType::Short},
        {"Q:CodeText", FieldType::String, 4},
        {"Q:Amount", FieldType::Real},
        {"Q:Money", FieldType::Decimal, 9, 2},
        {"Q:Note", FieldType::CString, 5},
        {"Q:Flag", FieldType::Byte},
        {"Q:Day", FieldType::Date},
    };
}

// The Q:Id of each row from 1 to records(), in row order, which is how the tests check both
// inserts and sort results.
std::vector<std::int64_t> ids(const Queue& constQ) {
    Queue q = constQ;
    std::vector<std::int64_t> out;
    for (std::size_t i = 1; i <= q.records(); ++i) {
        EXPECT_EQ(q.get(i), 0);
        out.push_back(q.integer(1));
    }
    return out;
}

// Every field of every row as text, so whole queues can be compared row by row and field by field.
std::vector<std::vector<std::string>> allTexts(const Queue& constQ) {
    Queue q = constQ;
    std::vector<std::vector<std::string>> out;
    for (std::size_t i = 1; i <= q.records(); ++i) {
        q.get(i);
        std::vector<std::string> row;
        for (std::size_t f = 1; f <= q.fields().size(); ++f) row.push_back(q.text(static_cast<int>(f)));
        out.push_back(row);
    }
    return out;
}

TEST(Queue, StoresFollowTheFieldType) {
    struct Case {
        std::string field;
        Value stored;
        Value expected;
    };
    // Worked conversions: 65543 in a SHORT is 65543 - 65536 = 7; -1 in a BYTE is 255; 4294967296 +
    // 9 in a LONG is 9; "12.9" truncates to 12; "4x" gives 0; Money rounds to two places (2.675
    // gives 2.68); Name pads "abc" to six and cuts at six; Note keeps four.
    const std::vector<Case> cases = {
        {"Q:Code", std::int64_t{65543}, std::int64_t{7}},
        {"Q:Code", "65543"s, std::int64_t{7}},
        {"Q:Code", 65543.9, std::int64_t{7}},
        {"Q:Flag", std::int64_t{-1}, std::int64_t{255}},
        {"Q:Id", " 42 "s, std::int64_t{42}},
        {"Q:Id", "12.9"s, std::int64_t{12}},
        {"Q:Id", "4x"s, std::int64_t{0}},
        {"Q:Id", std::int64_t{4294967296LL + 9}, std::int64_t{9}},
        {"Q:Day", std::int64_t{80000}, std::int64_t{80000}},
        {"Q:Amount", "2.5"s, 2.5},
        {"Q:Amount", std::int64_t{3}, 3.0},
        {"Q:Money", 2.675, 2.68},
        {"Q:Money", "1.005"s, 1.01},
        {"Q:Money", std::int64_t{7}, 7.0},
        {"Q:Name", "abc"s, "abc   "s},
        {"Q:Name", "abcdefghij"s, "abcdef"s},
        {"Q:Name", std::int64_t{12}, "12    "s},
        {"Q:Name", -2.5, "-2.5  "s},
        {"Q:Note", "abcdefg"s, "abcd"s},
        {"Q:Note", "ab"s, "ab"s},
        {"Q:Note", std::int64_t{123456}, "1234"s},
    };
    // A fresh queue per case, so no earlier set can leave a value behind in the field being
    // checked.
    for (const Case& c : cases) {
        Queue q(sampleFields());
        q.set(c.field, c.stored);
        EXPECT_EQ(q.value(c.field), c.expected) << c.field << " " << q.text(q.position(c.field));
    }
}

TEST(Queue, ReadsByPositionOrNameAndIgnoresFieldsPastTheRecord) {
    Queue q(sampleFields());
    // Names match without regard to case but must be given in full; the bare "Name" is not found
    // and gives 0.
    EXPECT_EQ(q.position("q:name"), 2);
    EXPECT_EQ(q.position("Q:NAME"), 2);
    EXPECT_EQ(q.position("Name"), 0);
    EXPECT_EQ(q.value("Q:Name"), Value("      "s));  // a fresh buffer is blank and zero
    EXPECT_EQ(q.value(5), Value(0.0));

    q.set(2, "Ana"s);
    q.set(5, std::int64_t{4});
    EXPECT_EQ(q.text(2), "Ana   ");
    EXPECT_EQ(q.field(2), Value("Ana   "s));
    EXPECT_EQ(q.integer(5), 4);
    EXPECT_DOUBLE_EQ(q.real(5), 4.0);
    EXPECT_EQ(q.text(5), "4");
    q.set(5, 0.25);
    EXPECT_EQ(q.text(5), "0.25");

    // Positions outside 1..9 are ignored by `set` and read as integer 0, real 0.0 and empty text,
    // whichever reader is used.
    for (int position : {0, -1, 10, 1000}) {
        q.set(position, "x"s);  // does nothing
        EXPECT_EQ(q.value(position), Value(std::int64_t{0}));
        EXPECT_EQ(q.field(position), Value(std::int64_t{0}));
        EXPECT_EQ(q.integer(position), 0);
        EXPECT_EQ(q.real(position), 0.0);
        EXPECT_EQ(q.text(position), "");
    }
    // An unknown name behaves like a bad position, and the text set earlier in field 2 is still
    // there afterwards.
    q.set("Q:Missing", "x"s);
    EXPECT_EQ(q.value("Q:Missing"), Value(std::int64_t{0}));
    EXPECT_EQ(q.text(2), "Ana   ");

    q.clearBuffer();
    EXPECT_EQ(q.text(2), "      ");
    EXPECT_EQ(q.integer(5), 0);
}

TEST(Queue, RowOperations) {
    Queue q(sampleFields());
    // With no current row, put and remove both return kQueueEntryNotFound.
    EXPECT_EQ(q.pointer(), 0u);
    EXPECT_EQ(q.put(), kQueueEntryNotFound);
    EXPECT_EQ(q.remove(), kQueueEntryNotFound);

    for (std::int64_t id : {1, 2, 3}) {
        q.set(1, id);
        q.add();
        EXPECT_EQ(q.pointer(), static_cast<std::size_t>(id));
    }
    EXPECT_EQ(q.records(), 3u);

    // add(n) inserts before row n and makes the new row current. Trace: [1,2,3], then add(1) gives
    // [10,1,2,3], add(3) gives [10,1,20,2,3], add(99) appends at 6, and add(0) is refused.
    q.set(1, std::int64_t{10});
    EXPECT_EQ(q.add(1), 0);  // insert in front
    EXPECT_EQ(q.pointer(), 1u);
    q.set(1, std::int64_t{20});
    EXPECT_EQ(q.add(3), 0);
    EXPECT_EQ(q.pointer(), 3u);
    q.set(1, std::int64_t{30});
    EXPECT_EQ(q.add(99), 0);  // past the end appends
    EXPECT_EQ(q.pointer(), 6u);
    EXPECT_EQ(q.add(0), kQueueEntryNotFound);
    EXPECT_EQ(ids(q), (std::vector<std::int64_t>{10, 1, 20, 2, 3, 30}));

    // A failed get leaves the buffer and the current row alone.
    ASSERT_EQ(q.get(4), 0);
    EXPECT_EQ(q.get(0), kQueueEntryNotFound);
    EXPECT_EQ(q.get(7), kQueueEntryNotFound);
    EXPECT_EQ(q.integer(1), 2);
    EXPECT_EQ(q.pointer(), 4u);

    q.set(2, "Luis"s);
    EXPECT_EQ(q.put(), 0);
    ASSERT_EQ(q.get(4), 0);
    EXPECT_EQ(q.text(2), "Luis  ");

    ASSERT_EQ(q.get(2), 0);
    // Removing row 2 (id 1) leaves no current row, so the following remove and put fail instead of
    // reaching the row that moved up.
    EXPECT_EQ(q.remove(), 0);
    EXPECT_EQ(q.pointer(), 0u);
    EXPECT_EQ(q.remove(), kQueueEntryNotFound);  // not the neighbour
    EXPECT_EQ(q.put(), kQueueEntryNotFound);
    EXPECT_EQ(ids(q), (std::vector<std::int64_t>{10, 20, 2, 3, 30}));

    q.free();
    EXPECT_EQ(q.records(), 0u);
    EXPECT_EQ(q.pointer(), 0u);
    EXPECT_EQ(q.get(1), kQueueEntryNotFound);
}

// A list shows a queue's rows again only when its rows version moved.
TEST(Queue, RowsVersionMovesWithEveryChangeOfTheRowsOnly) {
    Queue q(sampleFields());
    const Queue other(sampleFields());
    // A fresh queue already has a nonzero version, and two fresh queues get different ones.
    EXPECT_NE(q.rowsVersion(), 0u);
    EXPECT_NE(q.rowsVersion(), other.rowsVersion());
    for (std::int64_t id : {3, 1, 2}) {
        q.set(1, id);
        q.add();
    }
    struct Step {
        const char* what;
        std::function<void(Queue&)> act;
        bool changesRows;
    };
    // Steps that touch only the buffer or the pointer keep the version, and every step that
    // changes rows moves it. The put and remove steps use the comma operator to call get(1) first.
    const std::vector<Step> steps = {
        {"set", [](Queue& x) { x.set(1, std::int64_t{9}); }, false},
        {"get", [](Queue& x) { x.get(2); }, false},
        {"getByValue", [](Queue& x) { x.getByValue(1, std::int64_t{3}); }, false},
        {"clearBuffer", [](Queue& x) { x.clearBuffer(); }, false},
        {"add", [](Queue& x) { x.add(); }, true},
        {"add at", [](Queue& x) { x.add(1); }, true},
        {"append", [](Queue& x) { x.append({std::int64_t{4}}); }, true},
        {"put", [](Queue& x) { x.get(1), x.put(); }, true},
        {"sort", [](Queue& x) { x.sort("+Q:Id"); }, true},
        {"remove", [](Queue& x) { x.get(1), x.remove(); }, true},
        {"free", [](Queue& x) { x.free(); }, true},
        {"takeRows", [](Queue& x) { x.takeRows(); }, true},
    };
    for (const Step& step : steps) {
        const std::uint64_t before = q.rowsVersion();
        // A copy starts with the original's version, then keeps it while the original changes.
        Queue copy = q;
        EXPECT_EQ(copy.rowsVersion(), before) << step.what;
        step.act(q);
        EXPECT_EQ(q.rowsVersion() != before, step.changesRows) << step.what;
        // The copy keeps the rows it was taken with, and its own number for them.
        EXPECT_EQ(copy.rowsVersion(), before) << step.what;
        // Doing the same change to the copy still gives it a version unlike the original's, so
        // equal rows in two queues do not share a version.
        if (step.changesRows) {
            step.act(copy);
            EXPECT_NE(copy.rowsVersion(), q.rowsVersion()) << step.what;
        }
    }
}

// A row appended whole is stored as the same values set into the buffer and added would be,
// and reads in place as `get` would read it; the buffer stays as the program left it.
TEST(Queue, AppendStoresARowAsSetAndAddDoAndLeavesTheBufferAlone) {
    // Rows that need converting, a short row whose missing fields count as cleared, a row with a
    // tenth value past the record, and rows exactly at and just past the limits of each field
    // type.
    const std::vector<std::vector<Value>> rows = {
        {std::int64_t{7}, "Ana"s, "65543"s, std::int64_t{12}, 1.5, 3.456, "abcdefgh"s, std::int64_t{300}, std::int64_t{80000}},
        {"12"s, "Bartolomeo"s, 65543.9, "9"s, "2.25"s, "1.005"s, std::int64_t{42}, 1.0, "81000"s},
        {std::int64_t{3}, "Eva"s},  // the rest empty, as a cleared buffer has them
        {std::int64_t{4}, "Ivo"s, std::int64_t{1}, "1"s, 0.0, 0.0, ""s, std::int64_t{0}, std::int64_t{0}, "extra"s},
        // Held as they are: a text of the field's size, a CSTRING one short of it, numbers in
        // range, a decimal at its places.
        {std::int64_t{-2147483648}, "Abcdef"s, std::int64_t{-32768}, "Wxyz"s, 2.5, 1.25, "abcd"s, std::int64_t{255},
         std::int64_t{2147483647}},
        // Just past them.
        {std::int64_t{2147483648}, "Abcdefg"s, std::int64_t{32768}, "Wxy"s, std::int64_t{2}, 1.255, "ab\0cd"s,
         std::int64_t{256}, -1.0},
    };
    Queue appended(sampleFields());
    Queue added(sampleFields());
    Queue lent(sampleFields());
    appended.set(2, "keep"s);
    for (const std::vector<Value>& row : rows) {
        // Clearing first makes fields a short row leaves out blank and zero, as append stores
        // them.
        added.clearBuffer();
        for (std::size_t f = 0; f < row.size(); ++f) added.set(static_cast<int>(f) + 1, row[f]);
        added.add();
        appended.append(row);
        EXPECT_EQ(appended.pointer(), appended.records());
        // The values stored other than as given come back as given, and only those.
        std::vector<std::pair<std::size_t, Value>> given;
        // This overload reports, as (0-based index, given value), each value stored differently
        // from how it was given. The loop below derives the same list by comparing what was stored
        // against the row.
        lent.append(row, given);
        std::vector<std::pair<std::size_t, Value>> changed;
        for (std::size_t f = 0; f < row.size() && f < sampleFields().size(); ++f)
            if (lent.rowField(lent.records(), static_cast<int>(f) + 1) != row[f]) changed.emplace_back(f, row[f]);
        EXPECT_EQ(given, changed) << "row " << lent.records();
    }
    EXPECT_EQ(allTexts(appended), allTexts(added));
    EXPECT_EQ(allTexts(lent), allTexts(added));
    for (std::size_t r = 1; r <= appended.records(); ++r) {
        ASSERT_EQ(added.get(r), 0);
        for (int f = 1; f <= static_cast<int>(sampleFields().size()); ++f)
            EXPECT_EQ(appended.rowField(r, f), added.field(f)) << "row " << r << " field " << f;
    }
    // The buffer was set before any append and still holds its own value.
    EXPECT_EQ(appended.text(2), "keep  ") << "the buffer is the program's";
    // Taken back whole: the rows as stored, and the queue without rows.
    const auto before = allTexts(appended);
    // takeRows hands back the stored rows and empties the queue. Appending them again must rebuild
    // the same texts.
    const std::vector<std::vector<Value>> taken = appended.takeRows();
    EXPECT_EQ(appended.records(), 0u);
    EXPECT_EQ(appended.pointer(), 0u);
    ASSERT_EQ(taken.size(), before.size());
    for (std::size_t r = 0; r < taken.size(); ++r) {
        ASSERT_EQ(added.get(r + 1), 0);
        for (int f = 1; f <= static_cast<int>(sampleFields().size()); ++f)
            EXPECT_EQ(taken[r][static_cast<std::size_t>(f) - 1], added.field(f)) << "row " << r + 1 << " field " << f;
    }
    for (const auto& row : taken) appended.append(row);
    EXPECT_EQ(allTexts(appended), before);
    // Outside the rows or the record: 0.
    EXPECT_EQ(appended.rowField(0, 1), Value{std::int64_t{0}});
    EXPECT_EQ(appended.rowField(7, 1), Value{std::int64_t{0}});
    EXPECT_EQ(appended.rowField(1, 10), Value{std::int64_t{0}});
}

TEST(Queue, GetByValueConvertsToTheFieldTypeFirst) {
    Queue q(sampleFields());
    // Code is id * 100, so the rows have codes 100, 200 and 300.
    const std::vector<std::pair<std::int64_t, std::string>> rows = {{1, "ana"}, {2, "luis"}, {3, "ana"}};
    for (const auto& [id, name] : rows) {
        q.set(1, id);
        q.set(2, name);
        q.set(3, id * 100);
        q.add();
    }
    struct Case {
        int position;
        Value wanted;
        int rc;
        std::int64_t id;
    };
    // The wanted value is converted to the field's type before comparing: "ana" matches the padded
    // "ana   ", " 200 " becomes 200, and 65536 + 100 as a SHORT is 100, which is row 1's code.
    // Text matches are case-sensitive, and the first matching row wins.
    const std::vector<Case> cases = {
        {2, "ana"s, 0, 1},            // first match; the padded field equals the short text
        {2, "luis  "s, 0, 2},
        {2, "Luis"s, kQueueEntryNotFound, 0},
        {3, std::int64_t{300}, 0, 3},
        {3, " 200 "s, 0, 2},
        {3, std::int64_t{65536 + 100}, 0, 1},  // stored as a SHORT it is 100
        {3, std::int64_t{400}, kQueueEntryNotFound, 0},
        {42, std::int64_t{0}, kQueueEntryNotFound, 0},
    };
    for (const Case& c : cases) {
        // Clearing first means a found row shows in integer(1) only because getByValue loaded it.
        q.clearBuffer();
        EXPECT_EQ(q.getByValue(c.position, c.wanted), c.rc) << c.position;
        if (c.rc == 0) {
            EXPECT_EQ(q.integer(1), c.id);
            EXPECT_EQ(q.pointer(), static_cast<std::size_t>(c.id));
        }
    }
}

// Six rows chosen so that every ordering rule shows: equal names for stability, capitals and
// ñ for byte order, codes whose numeric and text orders differ, and notes (not blank-padded)
// where the first of two equal texts has trailing blanks.
Queue sortSample() {
    // Code and CodeText get the same number, and Money gets the amount, so one set of rows serves
    // both numeric and text ordering.
    Queue q(sampleFields());
    struct Row {
        std::int64_t id;
        std::string name;
        std::int64_t code;
        double amount;
        std::string note;
    };
    const std::vector<Row> rows = {
        {1, "b", 10, 2.5, "b  "},
        {2, "a", 2, 10, "a"},
        {3, "b  ", 10, -1, "b"},
        {4, "B", 1, 2.5, "B"},
        {5, "a", 10, 2.5, "a"},
        {6, "\xF1", 3, 0, "\xF1"},  // ñ
    };
    for (const Row& r : rows) {
        q.set("Q:Id", r.id);
        q.set("Q:Name", r.name);
        q.set("Q:Code", r.code);
        q.set("Q:CodeText", r.code);
        q.set("Q:Amount", r.amount);
        q.set("Q:Money", r.amount);
        q.set("Q:Note", r.note);
        q.add();
    }
    return q;
}

TEST(Queue, SortByKeys) {
    struct Case {
        std::string keys;
        std::vector<std::int64_t> order;
    };
    // Trace of "+Q:Name": byte order puts "B"(4) before "a"(2,5), then "b" and the padded "b
    // "(1,3), then ñ(6), with equal names kept in insertion order. "+Q:Code" sorts 1,2,3,10 while
    // "+Q:CodeText" sorts "1","10","2","3". "+q:amount,-q:id" puts the three 2.5 rows as ids
    // 5,4,1.
    const std::vector<Case> cases = {
        {"+Q:Name", {4, 2, 5, 1, 3, 6}},
        {"Q:Name", {4, 2, 5, 1, 3, 6}},
        {"-Q:Name", {6, 1, 3, 2, 5, 4}},  // equal rows keep their order when descending too
        {"+Q:Note", {4, 2, 5, 1, 3, 6}},  // "b  " equals "b"
        {"-Q:Note", {6, 1, 3, 2, 5, 4}},
        {"+Q:Code", {4, 2, 6, 1, 3, 5}},  // numeric: 1 2 3 10
        {"+Q:CodeText", {4, 1, 3, 5, 2, 6}},  // the same numbers as text: "1" "10" "2" "3"
        {"-Q:Code,+Q:Name", {5, 1, 3, 6, 2, 4}},
        {"+q:amount,-q:id", {3, 6, 5, 4, 1, 2}},
        {"-Q:Money,Q:Name", {2, 4, 5, 1, 6, 3}},
        {"  +  Q:Name , - Q:Id ", {4, 5, 2, 3, 1, 6}},
        {"Q:Flag", {1, 2, 3, 4, 5, 6}},  // all equal: nothing moves
        {"Q:Name,Q:Name,Q:Name,Q:Name,Q:Name,Q:Name,Q:Name,Q:Name,"
         "Q:Name,Q:Name,Q:Name,Q:Name,Q:Name,Q:Name,Q:Name,-Q:Id",
         {4, 5, 2, 3, 1, 6}},  // sixteen keys are allowed
    };
    for (const Case& c : cases) {
        Queue q = sortSample();
        EXPECT_EQ(q.sort(c.keys), 0) << c.keys;
        EXPECT_EQ(ids(q), c.order) << c.keys;
    }
}

TEST(Queue, SortIsStableOverManyRows) {
    Queue q(sampleFields());
    for (std::int64_t id = 1; id <= 300; ++id) {
        q.set("Q:Id", id);
        q.set("Q:Code", (id * 7) % 5);
        q.add();
    }
    // The codes (id * 7) % 5 run 0..4, so each code is shared by 60 rows and stability can be
    // checked.
    ASSERT_EQ(q.sort("-Q:Code"), 0);
    // Starting above every code with id 0 lets the first row pass both checks.
    std::int64_t lastCode = 5;
    std::int64_t lastId = 0;
    for (std::size_t i = 1; i <= q.records(); ++i) {
        ASSERT_EQ(q.get(i), 0);
        const std::int64_t code = q.integer(3);
        const std::int64_t id = q.integer(1);
        ASSERT_LE(code, lastCode);
        if (code == lastCode) {
            EXPECT_GT(id, lastId) << "row " << i;
        }
        lastCode = code;
        lastId = id;
    }
}

TEST(Queue, BadSortKeysLeaveTheQueueUnchanged) {
    std::string seventeen;
    // Seventeen "-Q:Id" keys joined by commas, one more than a key text may hold.
    for (int i = 0; i < 17; ++i) seventeen += i ? ",-Q:Id" : "-Q:Id";
    // Unknown names, a name without its prefix, empty or blank text, a leading or trailing comma,
    // a lone sign, a semicolon separator and too many keys must all be refused.
    const std::vector<std::string> cases = {
        "Q:Nope", "+Q:Name,-Q:Nope", "-Q:Id,Name", "", " ", "Q:Name,", ",Q:Name", "+", "Q:Name;-Q:Id", seventeen,
    };
    for (const std::string& keys : cases) {
        Queue q = sortSample();
        ASSERT_EQ(q.get(3), 0);
        const auto before = allTexts(q);
        // A refused key text must change neither the rows nor the current row.
        EXPECT_EQ(q.sort(keys), kQueueBadSortKey) << keys;
        EXPECT_EQ(allTexts(q), before) << keys;
        EXPECT_EQ(q.pointer(), 3u) << keys;
    }
}

TEST(Queue, SortByPositionsHasNoCapOnKeys) {
    Queue q = sortSample();
    const int name = q.position("Q:Name");
    const int id = q.position("Q:Id");
    // Seventeen keys are more than a key text may hold; by positions they are fine.
    std::vector<QueueSortKey> keys(16, QueueSortKey{name, false});
    keys.push_back({id, true});
    ASSERT_EQ(q.sort(keys), 0);
    EXPECT_EQ(ids(q), (std::vector<std::int64_t>{4, 5, 2, 3, 1, 6}));
    q = sortSample();
    ASSERT_EQ(q.sort({{q.position("Q:Code"), true}, {name, false}}), 0);
    EXPECT_EQ(ids(q), (std::vector<std::int64_t>{5, 1, 3, 6, 2, 4}));

    // An empty key list, position 0 and position 99 are refused and leave the rows alone.
    for (const auto& bad : std::vector<std::vector<QueueSortKey>>{{}, {{0, false}}, {{name, false}, {99, true}}}) {
        Queue r = sortSample();
        const auto before = allTexts(r);
        EXPECT_EQ(r.sort(bad), kQueueBadSortKey);
        EXPECT_EQ(allTexts(r), before);
    }
}

TEST(Queue, TheCurrentRowFollowsTheSort) {
    Queue q = sortSample();
    ASSERT_EQ(q.get(1), 0);  // id 1, "b"
    // Row 1 (id 1, "b") becomes row 4 in name order, so the pointer moves with it and the later
    // put writes to that row.
    ASSERT_EQ(q.sort("+Q:Name"), 0);
    EXPECT_EQ(q.pointer(), 4u);
    q.set("Q:Note", "seen"s);
    ASSERT_EQ(q.put(), 0);
    ASSERT_EQ(q.get(4), 0);
    EXPECT_EQ(q.integer(1), 1);
    EXPECT_EQ(q.text(q.position("Q:Note")), "seen");
}

}  // namespace
}  // namespace core
