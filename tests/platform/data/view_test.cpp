// Views over small tables of the tests' own: orders, ranges, filters, joins (also from a SQL
// table to a keyed file through a computed link) and positions.
#include "platform/data/view.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/codepage.h"
#include "platform/core/text.h"
#include "tests/platform/data/manager_fixture.h"

namespace data {
namespace {

// ITEMS: numbered rows in groups, each with an owner.
namespace itm {
constexpr int Id = 1, Group = 2, Name = 3, Owner = 4;
constexpr int PK = 0, IX_Group_Name = 1, IX_Name = 2;
}  // namespace itm
namespace own {
constexpr int Code = 1, Name = 2;
constexpr int PK = 0;
}  // namespace own
namespace pay {
constexpr int Code = 1, Name = 2;
constexpr int K1 = 0;
}  // namespace pay

const TableDecl& itemsDecl() {
    static const TableDecl d = [] {
        TableDecl t;
        t.label = "ITEMS";
        t.driver = DriverKind::Sql;
        t.externalName = "dbo.ITEMS";
        t.owner = OwnerRole::Personnel;
        t.database = "Personal";
        t.createWhenMissing = true;
        RecordLayout l("ITM");
        l.addLong("ITM_Id", "ITM_Id");
        l.addShort("ITM_Group", "ITM_Group");
        l.addString("ITM_Name", 20, "ITM_Name");
        l.addShort("ITM_Owner", "ITM_Owner");
        t.layout = std::move(l);
        t.addKey(KeyDecl{"PK_ITEMS", {itm::Id}, kPrimary, {}, {}});
        t.addKey(KeyDecl{"IX_Group_Name", {itm::Group, itm::Name}, kDuplicates, {}, {}});
        t.addKey(KeyDecl{"IX_Name", {itm::Name}, kDuplicates | kNoCase, {}, {}});
        return t;
    }();
    return d;
}

const TableDecl& ownersDecl() {
    static const TableDecl d = [] {
        TableDecl t;
        t.label = "OWNERS";
        t.driver = DriverKind::Sql;
        t.externalName = "dbo.OWNERS";
        t.owner = OwnerRole::Personnel;
        t.database = "Personal";
        t.createWhenMissing = true;
        RecordLayout l("OWN");
        l.addShort("OWN_Code", "OWN_Code");
        l.addString("OWN_Name", 20, "OWN_Name");
        t.layout = std::move(l);
        t.addKey(KeyDecl{"PK_OWNERS", {own::Code}, kPrimary, {}, {}});
        return t;
    }();
    return d;
}

// A payroll-style keyed file whose code is the owner's number written as four digits.
const TableDecl& payrollDecl() {
    static const TableDecl d = [] {
        TableDecl t;
        t.label = "PAYROLL";
        t.driver = DriverKind::KeyedFile;
        t.externalName = "g:\\pers\\payroll.dat";
        t.createWhenMissing = true;
        RecordLayout l("PAY");
        l.addString("PAY_Code", 4);
        l.addString("PAY_Name", 20);
        t.layout = std::move(l);
        t.addKey(KeyDecl{"K1", {pay::Code}, kPrimary | kNoCase | kOptional, "Por Codigo", {}});
        return t;
    }();
    return d;
}

const char* const kNames[] = {"Álvaro", "beatriz", "Carlos", "dolores", "Emilio", "Fátima", "Gonzalo", "hilda",
                              "Ignacio", "Julia", "Karina", "lucas", "Marta", "Néstor", "Olga", "Pablo",
                              "quique", "Rosa", "Sergio", "Tomás", "Úrsula", "Víctor", "Wanda", "Ximena"};

class Views : public testing::ManagerFixture {
protected:
    void SetUp() override {
        ManagerFixture::SetUp();
        std::filesystem::create_directories(dir_ / "g" / "pers");
        ASSERT_EQ(itemsFm.open(), Level::Benign);
        ASSERT_EQ(ownersFm.open(), Level::Benign);
        ASSERT_EQ(payrollFm.open(), Level::Benign);
        // 24 items in 4 groups; owners 1..5 exist, owner 6 does not; payroll codes for 1..3.
        Transaction tx(itemsFm);
        for (int i = 1; i <= 24; ++i) {
            Record& r = items.record();
            r.clear();
            r.setInteger(itm::Id, i);
            r.setInteger(itm::Group, (i - 1) % 4 + 1);
            r.setText(itm::Name, core::utf8ToCp1252(kNames[i - 1]));
            r.setInteger(itm::Owner, (i - 1) % 6 + 1);
            ASSERT_EQ(itemsFm.insert(), Level::Benign);
        }
        ASSERT_EQ(tx.commit(), Level::Benign);
        for (int o = 1; o <= 5; ++o) {
            owners.record().setInteger(own::Code, o);
            owners.record().setText(own::Name, core::utf8ToCp1252("Dueño ") + std::to_string(o));
            ASSERT_EQ(ownersFm.insert(), Level::Benign);
        }
        for (int o = 1; o <= 3; ++o) {
            char code[8];
            std::snprintf(code, sizeof code, "%04d", o);
            payroll.record().setText(pay::Code, code);
            payroll.record().setText(pay::Name, "Legajo " + std::string(code));
            ASSERT_EQ(payrollFm.insert(), Level::Benign);
        }
    }
    void TearDown() override {
        itemsFm.kill();
        ownersFm.kill();
        payrollFm.kill();
        ManagerFixture::TearDown();
    }

    // Reads up to `n` rows forwards (or backwards) and returns their ids.
    std::vector<int> walk(View& v, int n, bool forward = true) {
        std::vector<int> ids;
        for (int i = 0; i < n; ++i) {
            const int rc = forward ? v.next() : v.previous();
            if (rc != 0) {
                EXPECT_EQ(rc, core::errc::kRecordNotAvailable);
                break;
            }
            ids.push_back(static_cast<int>(items.record().integer(itm::Id)));
        }
        return ids;
    }

    Table items{itemsDecl()};
    Table owners{ownersDecl()};
    Table payroll{payrollDecl()};
    FileManager itemsFm{items, "ITEMS"};
    FileManager ownersFm{owners, "OWNERS"};
    FileManager payrollFm{payroll, "PAYROLL"};
};

std::vector<int> range(int from, int to, int step = 1) {
    std::vector<int> v;
    for (int i = from; step > 0 ? i <= to : i >= to; i += step) v.push_back(i);
    return v;
}

TEST_F(Views, WalksAKeyBothWaysAndStaysAtTheEnds) {
    View v(itemsFm);
    v.setOrder(itm::PK);
    ASSERT_EQ(v.open(), Level::Benign);
    ASSERT_EQ(v.reset(), 0);
    EXPECT_EQ(walk(v, 100), range(1, 24));
    EXPECT_EQ(v.next(), core::errc::kRecordNotAvailable) << "past the end it stays there";
    EXPECT_EQ(walk(v, 3, false), (std::vector<int>{24, 23, 22})) << "turning back starts from the end";
    ASSERT_EQ(v.resetEnd(), 0);
    EXPECT_EQ(walk(v, 100, false), range(24, 1, -1));
    EXPECT_EQ(walk(v, 2), (std::vector<int>{1, 2}));
    // A change of direction in the middle gives the neighbours of the row last read.
    EXPECT_EQ(walk(v, 1, false), std::vector<int>{1});
    EXPECT_EQ(walk(v, 2), (std::vector<int>{2, 3}));

    // The name key folds case in Windows-1252 and keeps its byte order otherwise: "beatriz"
    // first, "dolores" between "Carlos" and "Emilio", the accented capitals after "Z".
    v.setOrder(itm::IX_Name);
    ASSERT_EQ(v.reset(), 0);
    std::vector<std::string> names;
    while (v.next() == 0) names.emplace_back(core::clip(items.record().text(itm::Name)));
    ASSERT_EQ(names.size(), 24u);
    EXPECT_EQ(names[0], "beatriz");
    EXPECT_EQ(names[2], "dolores");
    EXPECT_EQ(names[23], core::utf8ToCp1252("Úrsula"));
    for (std::size_t i = 1; i < names.size(); ++i)
        EXPECT_LT(core::compareText(names[i - 1], names[i], true), 0) << names[i - 1] << " / " << names[i];
}

TEST_F(Views, RangeFixesTheLeadingKeyComponents) {
    // IX_Group_Name compares names as every text key of a SQL table does, without regard to
    // case (as the organisation's server compares them): "beatriz" before "Fátima".
    View v(itemsFm);
    v.setOrder(itm::IX_Group_Name);
    ASSERT_EQ(v.open(), Level::Benign);
    items.record().setInteger(itm::Group, 2);
    v.setRangeFromBuffer(1);
    ASSERT_EQ(v.reset(), 0);
    EXPECT_EQ(items.record().integer(itm::Group), 2) << "resetting keeps the caller's buffer";
    EXPECT_EQ(walk(v, 100), (std::vector<int>{2, 6, 10, 14, 18, 22}));
    ASSERT_EQ(v.resetEnd(), 0);
    EXPECT_EQ(walk(v, 100, false), (std::vector<int>{22, 18, 14, 10, 6, 2}));

    // The values are those the buffer held when the range was set.
    items.record().setInteger(itm::Group, 4);
    ASSERT_EQ(v.reset(), 0);
    EXPECT_EQ(walk(v, 2), (std::vector<int>{2, 6}));
    items.record().setInteger(itm::Group, 4);
    v.setRangeFromBuffer(1);
    ASSERT_EQ(v.reset(), 0);
    EXPECT_EQ(walk(v, 100), (std::vector<int>{4, 8, 12, 16, 20, 24}));

    // A limit taken afresh at every reset; a group without rows is empty both ways.
    int wanted = 3;
    v.setRangeLimit([&] { return std::vector<core::Value>{std::int64_t{wanted}}; });
    ASSERT_EQ(v.reset(), 0);
    EXPECT_EQ(walk(v, 2), (std::vector<int>{3, 7}));
    wanted = 9;
    ASSERT_EQ(v.reset(), 0);
    EXPECT_EQ(v.next(), core::errc::kRecordNotAvailable);
    ASSERT_EQ(v.resetEnd(), 0);
    EXPECT_EQ(v.previous(), core::errc::kRecordNotAvailable);
    v.setRange({std::int64_t{1}});
    ASSERT_EQ(v.resetEnd(), 0);
    EXPECT_EQ(walk(v, 1, false), std::vector<int>{21});
}

TEST_F(Views, FilterReadsTheCallersValuesWhenRowsAreRead) {
    int lowest = 20;
    View v(itemsFm);
    v.setOrder(itm::PK);
    v.setFilter([&] { return items.record().integer(itm::Id) >= lowest && items.record().integer(itm::Id) % 2 == 0; });
    ASSERT_EQ(v.reset(), 0);
    EXPECT_EQ(walk(v, 100), (std::vector<int>{20, 22, 24}));
    lowest = 5;
    ASSERT_EQ(v.resetEnd(), 0);
    EXPECT_EQ(walk(v, 3, false), (std::vector<int>{24, 22, 20}));
    EXPECT_EQ(walk(v, 100, false).back(), 6);
}

TEST_F(Views, JoinsFillTheRelatedBuffers) {
    struct Case {
        bool inner;
        std::vector<int> ids;
    };
    for (const Case& c : {Case{false, range(1, 12)}, Case{true, {1, 2, 3, 4, 5, 7, 8, 9, 10, 11}}}) {
        SCOPED_TRACE(c.inner ? "inner" : "outer");
        View v(itemsFm);
        v.setOrder(itm::PK);
        v.addJoin(ownersFm, own::PK, {Link{itm::Owner, own::Code, {}}}, 0, c.inner);
        // From the SQL table to the keyed file: the owner number written as four digits.
        v.addJoin(payrollFm, pay::K1, {Link{itm::Owner, pay::Code, digitsLink(4)}});
        ASSERT_EQ(v.open(), Level::Benign);
        ASSERT_EQ(v.reset(), 0);
        std::vector<int> ids;
        while (v.next() == 0 && items.record().integer(itm::Id) <= 12) {
            const auto id = items.record().integer(itm::Id);
            const auto owner = items.record().integer(itm::Owner);
            ids.push_back(static_cast<int>(id));
            if (owner <= 5)
                EXPECT_EQ(core::clip(owners.record().text(own::Name)),
                          core::utf8ToCp1252("Dueño ") + std::to_string(owner));
            else
                EXPECT_EQ(owners.record().integer(own::Code), 0) << "no owner 6: a cleared buffer";
            if (owner <= 3)
                EXPECT_EQ(core::clip(payroll.record().text(pay::Name)), "Legajo 000" + std::to_string(owner));
            else
                EXPECT_EQ(core::clip(payroll.record().text(pay::Name)), "");
        }
        EXPECT_EQ(ids, c.ids);
    }
}

TEST_F(Views, PositionsFetchRowsAgain) {
    View v(itemsFm);
    v.setOrder(itm::IX_Group_Name);
    v.addJoin(ownersFm, own::PK, {Link{itm::Owner, own::Code, {}}});
    ASSERT_EQ(v.reset(), 0);
    std::vector<std::string> positions;
    std::vector<int> ids;
    for (int i = 0; i < 8; ++i) {
        ASSERT_EQ(v.next(), 0);
        positions.push_back(v.position());
        ids.push_back(static_cast<int>(items.record().integer(itm::Id)));
    }
    // Page down from the last row shown, page up from the first.
    ASSERT_EQ(v.resetTo(positions[4]), 0);
    EXPECT_EQ(walk(v, 4), (std::vector<int>{ids[4], ids[5], ids[6], ids[7]}));
    ASSERT_EQ(v.resetTo(positions[4]), 0);
    EXPECT_EQ(walk(v, 2, false), (std::vector<int>{ids[3], ids[2]}));

    // Fetching a row again brings its joined row with it.
    items.record().clear();
    owners.record().clear();
    ASSERT_EQ(v.reget(positions[2]), 0);
    EXPECT_EQ(items.record().integer(itm::Id), ids[2]);
    EXPECT_EQ(owners.record().integer(own::Code), items.record().integer(itm::Owner));
}

TEST_F(Views, WalkGoesOnAfterOtherUseOfTheTable) {
    View v(itemsFm);
    v.setOrder(itm::PK);
    ASSERT_EQ(v.reset(), 0);
    EXPECT_EQ(walk(v, 3), (std::vector<int>{1, 2, 3}));
    // A lookup on the same instance moves its cursor and buffer.
    items.record().setInteger(itm::Id, 20);
    ASSERT_EQ(itemsFm.fetch(itm::PK), Level::Benign);
    EXPECT_EQ(walk(v, 2), (std::vector<int>{4, 5}));

    // The row last read is deleted by someone else: the walk goes on with the one after it.
    Table other(itemsDecl());
    other.record().setInteger(itm::Id, 5);
    ASSERT_EQ(other.open(), 0);
    ASSERT_EQ(other.fetch(itm::PK), 0);
    ASSERT_EQ(other.remove(), 0);
    items.record().setInteger(itm::Id, 1);
    ASSERT_EQ(itemsFm.fetch(itm::PK), Level::Benign);
    EXPECT_EQ(walk(v, 2), (std::vector<int>{6, 7}));
    other.close();
}

// A list paging on puts the view back on the row it last read: the walk goes on from there,
// unless anything used the table's instance in between.
TEST_F(Views, ResetToTheRowLastReadGoesOnOnlyWhileNobodyUsedTheTable) {
    View v(itemsFm);
    v.setOrder(itm::PK);
    ASSERT_EQ(v.reset(), 0);
    EXPECT_EQ(walk(v, 4), (std::vector<int>{1, 2, 3, 4}));
    ASSERT_EQ(v.resetTo(v.position()), 0);
    EXPECT_EQ(walk(v, 3), (std::vector<int>{4, 5, 6}));

    // A walk of someone else's on the same instance between two pages.
    const std::string sixth = v.position();
    items.record().setInteger(itm::Id, 20);
    ASSERT_EQ(items.set(itm::PK), 0);
    ASSERT_EQ(items.next(), 0);
    ASSERT_EQ(items.record().integer(itm::Id), 20);
    // ... which ends on the row the view read last.
    ASSERT_EQ(items.reget(sixth), 0);
    ASSERT_EQ(v.resetTo(sixth), 0);
    EXPECT_EQ(walk(v, 3), (std::vector<int>{6, 7, 8}));

    // The row last read rewritten through the instance: the view reads it as it is now.
    const std::string eighth = v.position();
    ASSERT_EQ(items.reget(eighth), 0);
    items.record().setText(itm::Name, "Reescrito");
    ASSERT_EQ(items.put(), 0);
    items.record().setText(itm::Name, "Otro");
    ASSERT_EQ(v.resetTo(eighth), 0);
    EXPECT_EQ(walk(v, 2), (std::vector<int>{8, 9}));
    ASSERT_EQ(v.resetTo(eighth), 0);
    ASSERT_EQ(v.next(), 0);
    EXPECT_EQ(core::clip(items.record().text(itm::Name)), "Reescrito");

    // Backwards from the row the walk stands on after reading backwards.
    ASSERT_EQ(v.resetTo(eighth), 0);
    EXPECT_EQ(walk(v, 2, false), (std::vector<int>{7, 6}));
    ASSERT_EQ(v.resetTo(v.position()), 0);
    EXPECT_EQ(walk(v, 2, false), (std::vector<int>{5, 4}));
    ASSERT_EQ(v.resetTo(v.position()), 0);
    EXPECT_EQ(walk(v, 2), (std::vector<int>{4, 5}));
}

TEST_F(Views, SeekFindsTheFirstRowNotBelowTheBuffer) {
    View v(itemsFm);
    v.setOrder(itm::IX_Name);
    items.record().setText(itm::Name, "m");
    ASSERT_EQ(v.seek(), 0);
    ASSERT_EQ(v.next(), 0);
    EXPECT_EQ(core::clip(items.record().text(itm::Name)), "Marta");
    // Accented capitals sort after "Z"; nothing sorts after "Úrsula".
    items.record().setText(itm::Name, "zzz");
    ASSERT_EQ(v.seek(), 0);
    ASSERT_EQ(v.next(), 0);
    EXPECT_EQ(core::clip(items.record().text(itm::Name)), core::utf8ToCp1252("Álvaro"));
    ASSERT_EQ(v.next(), 0);
    EXPECT_EQ(v.next(), core::errc::kRecordNotAvailable);
}

}  // namespace
}  // namespace data
