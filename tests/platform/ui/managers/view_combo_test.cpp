// The drop-down combo over a view: order by key, a filter that reads a global each time the
// list is read, a join, a shown field with its own picture, and what picking a row does.
#include "platform/ui/managers/view_combo.h"

#include <atomic>
#include <memory>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/text.h"
#include "platform/data/view.h"
#include "platform/ui/runtime.h"
#include "tests/platform/ui/managers/managers_support.h"

namespace {

using namespace managerstest;
using core::Level;
using ui::ControlType;

// The global the filter reads, as a procedure's filter reads the program's globals.
std::atomic<int> shownGroup{1};

std::string clipped(const std::string& s) { return std::string(core::clip(s)); }

class ComboWindow : public ui::WindowManager {
public:
    ComboWindow(uitest::Log& log, bool defaultSelection)
        : WindowManager(window_), log_(log), defaultSelection_(defaultSelection), view_(tables_.itemsFm) {}

    Level init() override {
        WindowManager::init();
        data::Record& items = tables_.items.record();
        data::Record& owners = tables_.owners.record();
        // The procedure holds item 7 in its buffer; reading the list must not lose it.
        tables_.itemsFm.open();
        items.setInteger(itm::Id, 7);
        tables_.itemsFm.fetch(itm::PK);

        view_.setOrder(itm::IX_Name);
        view_.setFilter([&items] { return items.integer(itm::Group) == shownGroup.load(); });
        view_.addJoin(tables_.ownersFm, own::PK, {data::Link{itm::Owner, own::Code, {}}});

        window_.add(ControlType::Entry, "?OTHER", {4, 4, 40, 10}).use(ui::use(other_));
        window_.add(ControlType::DropCombo, "?ITM:ITM_NAME", {4, 20, 100, 10})
            .picture("@s9")
            .use(ui::useField(items, itm::Name))
            .columns({{"Nombre", 60, "@s9", ui::Align::Left, 1},
                      {"Id", 20, "@n_4", ui::Align::Right, 2},
                      {"Owner", 60, "@s20", ui::Align::Left, 3}});
        combo_ = std::make_unique<ui::ViewCombo>(window_, "?ITM:ITM_NAME", view_);
        combo_->addField(ui::useField(items, itm::Name));
        const int id = combo_->addField(ui::useField(items, itm::Id));
        combo_->addField(ui::useField(owners, own::Name));
        combo_->keep(tables_.ownersFm);
        combo_->addUpdate(id, ui::use(chosen_));
        combo_->setDefaultSelection(defaultSelection_);
        addItem(*combo_);
        window_.open();
        log_.add("open buffer=" + clipped(items.text(itm::Name)) + " id=" + std::to_string(items.integer(itm::Id)));
        return Level::Benign;
    }

    Level takeEvent() override {
        const Level level = WindowManager::takeEvent();
        const ui::Event& e = event();
        if (e.kind == ui::EventKind::OpenWindow)
            log_.add("opened chosen=" + std::to_string(chosen_) + " buffer=" + clipped(tables_.items.record().text(itm::Name)));
        if (e.kind == ui::EventKind::NewSelection && e.control == combo_->control())
            log_.add("picked chosen=" + std::to_string(chosen_) + " name=" +
                     clipped(tables_.items.record().text(itm::Name)) + " owner=" +
                     clipped(tables_.owners.record().text(own::Name)));
        return level;
    }

    Level kill() override {
        const Level level = WindowManager::kill();
        tables_.itemsFm.close();
        return level;
    }

private:
    uitest::Log& log_;
    bool defaultSelection_;
    Tables tables_;
    ui::Window window_{ui::WindowKind::Dialog, "Combo"};
    data::View view_;
    std::unique_ptr<ui::ViewCombo> combo_;
    std::string other_;
    std::int32_t chosen_ = 0;
};

std::vector<std::string> column(const ui::ControlView& c, std::size_t n) {
    std::vector<std::string> out;
    for (const auto& row : c.rows) out.push_back(row.at(n));
    return out;
}

using ViewComboTest = ManagersTest;

// Even ids form group 1, odd ids group 2; the names run opposite to the ids (item 30 is
// "Item 0001"), and the owner of item i is i % 3 + 1.
TEST_F(ViewComboTest, ListsTheFilteredRowsInKeyOrderAndCopiesThePickedRow) {
    fill(30, 2);
    shownGroup = 1;
    ui::start([this] { ComboWindow(log, false).run(); });
    const ui::WindowId w = op.waitForWindow("Combo");

    ui::ControlView c = op.control(w, "?ITM:ITM_NAME");
    ASSERT_EQ(c.rows.size(), 15u);
    EXPECT_EQ(column(c, 0).front(), "Item 0001");
    EXPECT_EQ(column(c, 0).back(), "Item 0029");
    EXPECT_EQ(c.rows[0], (std::vector<std::string>{"Item 0001", "  30", core::padTo("Owner 1", 20)})) << "joined and pictured";
    EXPECT_EQ(c.rows[1], (std::vector<std::string>{"Item 0003", "  28", core::padTo("Owner 2", 20)}));
    EXPECT_EQ(c.selected, 0) << "nothing chosen until the operator picks";
    EXPECT_EQ(c.text, "Item 0024") << "the entry shows the buffer the procedure holds";
    EXPECT_TRUE(log.contains("open buffer=Item 0024 id=7")) << "reading the list keeps the procedure's record";
    EXPECT_TRUE(log.contains("opened chosen=0 buffer=Item 0024"));

    op.pick(w, "?ITM:ITM_NAME", 2);
    EXPECT_TRUE(log.contains("picked chosen=28 name=Item 0003 owner=Owner 2")) << ::testing::PrintToString(log.lines());
    EXPECT_EQ(op.text(w, "?ITM:ITM_NAME"), "Item 0003");

    // The filter reads the global again when the operator comes back to the combo.
    shownGroup = 2;
    op.select(w, "?OTHER");
    op.select(w, "?ITM:ITM_NAME");
    c = op.control(w, "?ITM:ITM_NAME");
    ASSERT_EQ(c.rows.size(), 15u);
    EXPECT_EQ(c.rows[0], (std::vector<std::string>{"Item 0002", "  29", core::padTo("Owner 3", 20)}));
    op.pick(w, "?ITM:ITM_NAME", 1);
    EXPECT_TRUE(log.contains("picked chosen=29 name=Item 0002 owner=Owner 3"));

    op.close(w);
    op.waitAllEnded();
}

// The rows read again give a new version (the list formats and copies them all again) only
// when they differ: a changed row, another filter, another field.
TEST_F(ViewComboTest, RowsReadAgainAsTheyWereKeepTheirVersion) {
    fill(30, 2);
    shownGroup = 1;
    Tables t;
    data::Record& items = t.items.record();
    data::View view(t.itemsFm);
    view.setOrder(itm::IX_Name);
    view.setFilter([&items] { return items.integer(itm::Group) == shownGroup.load(); });
    ASSERT_EQ(view.open(), Level::Benign);
    ui::ViewRows rows(view);
    rows.addField(ui::useField(items, itm::Name));
    rows.addField(ui::useField(items, itm::Id));
    auto names = [&rows] {
        std::vector<std::string> out;
        for (std::size_t r = 1; r <= rows.rows(); ++r) out.push_back(clipped(ui::toText(rows.cell(r, 1))));
        return out;
    };

    rows.refresh();
    ASSERT_EQ(rows.rows(), 15u);
    const std::uint64_t first = rows.version();
    ASSERT_NE(rows.heldCell(1, 1), nullptr);
    EXPECT_EQ(clipped(ui::toText(*rows.heldCell(1, 1))), "Item 0001");
    EXPECT_EQ(rows.heldCell(1, 3), nullptr) << "no third field";
    EXPECT_EQ(rows.heldCell(16, 1), nullptr) << "no sixteenth row";

    rows.invalidate();
    rows.refresh();
    EXPECT_EQ(rows.version(), first) << "nothing changed";
    EXPECT_EQ(names().front(), "Item 0001");

    // Item 30 ("Item 0001") renamed: it moves to the end of the name order.
    items.setInteger(itm::Id, 30);
    ASSERT_EQ(t.itemsFm.fetch(itm::PK), Level::Benign);
    items.setText(itm::Name, "Item 9999");
    ASSERT_EQ(t.itemsFm.update(), Level::Benign);
    rows.invalidate();
    rows.refresh();
    const std::uint64_t renamed = rows.version();
    EXPECT_GT(renamed, first);
    ASSERT_EQ(rows.rows(), 15u);
    EXPECT_EQ(names().front(), "Item 0003");
    EXPECT_EQ(names().back(), "Item 9999");

    // The filter's global selects other rows.
    shownGroup = 2;
    rows.invalidate();
    rows.refresh();
    EXPECT_GT(rows.version(), renamed);
    EXPECT_EQ(names().front(), "Item 0002");

    // A field added: every row has it.
    const std::uint64_t twoFields = rows.version();
    rows.addField(ui::useField(items, itm::Owner));
    rows.refresh();
    EXPECT_GT(rows.version(), twoFields);
    ASSERT_NE(rows.heldCell(1, 3), nullptr);
    EXPECT_EQ(ui::toInteger(*rows.heldCell(1, 3)), 29 % 3 + 1) << "item 29 is \"Item 0002\"";
    view.close();
}

TEST_F(ViewComboTest, SelectsTheFirstRowOnlyWhenAsked) {
    fill(30, 2);
    shownGroup = 1;
    ui::start([this] { ComboWindow(log, true).run(); });
    const ui::WindowId w = op.waitForWindow("Combo");
    const ui::ControlView c = op.control(w, "?ITM:ITM_NAME");
    EXPECT_EQ(c.selected, 1);
    EXPECT_EQ(c.text, "Item 0001");
    EXPECT_TRUE(log.contains("opened chosen=30 buffer=Item 0001"));
    op.close(w);
    op.waitAllEnded();
}

}  // namespace

namespace {

// A form over item 7 whose owner is chosen in a combo of the owners: the combo carries the
// owner's code into ITM:ITM_Owner, and the code can also be typed beside it.
class OwnerForm : public ui::WindowManager {
public:
    explicit OwnerForm(uitest::Log& log) : WindowManager(window_), log_(log), owners_(tables_.ownersFm) {}

    Level init() override {
        WindowManager::init();
        data::Record& items = tables_.items.record();
        data::Record& owners = tables_.owners.record();
        tables_.itemsFm.open();
        items.setInteger(itm::Id, 7);
        tables_.itemsFm.fetch(itm::PK);
        owners_.setOrder(own::PK);
        window_.add(ControlType::Entry, "?ITM:ITM_OWNER", {4, 4, 30, 10}).picture("@n-7").use(ui::useField(items, itm::Owner));
        window_.add(ControlType::DropCombo, "?OWN:OWN_NAME", {40, 4, 100, 10})
            .picture("@s20")
            .use(ui::useField(owners, own::Name))
            .columns({{"Owner", 80, "@s20", ui::Align::Left, 1}});
        combo_ = std::make_unique<ui::ViewCombo>(window_, "?OWN:OWN_NAME", owners_);
        combo_->addField(ui::useField(owners, own::Name));
        const int code = combo_->addField(ui::useField(owners, own::Code));
        combo_->addUpdate(code, ui::useField(items, itm::Owner));
        combo_->setFollowTarget(true);
        addItem(*combo_);
        window_.open();
        return Level::Benign;
    }

    Level takeEvent() override {
        const Level level = WindowManager::takeEvent();
        const ui::Event& e = event();
        if (e.kind == ui::EventKind::Accepted && e.control == window_.number("?ITM:ITM_OWNER")) combo_->reset();
        if (e.kind == ui::EventKind::Accepted)
            log_.add("owner=" + std::to_string(tables_.items.record().integer(itm::Owner)) +
                     " buffer=" + clipped(tables_.owners.record().text(own::Name)));
        return level;
    }

    Level kill() override {
        const Level level = WindowManager::kill();
        tables_.itemsFm.close();
        return level;
    }

private:
    uitest::Log& log_;
    Tables tables_;
    ui::Window window_{ui::WindowKind::Dialog, "Owner"};
    data::View owners_;
    std::unique_ptr<ui::ViewCombo> combo_;
};

// Item 7's owner is 7 % 3 + 1 = 2.
TEST_F(ViewComboTest, ShowsTheTargetsRowCompletesTypedTextAndAddsNothing) {
    fill(30, 2);
    ui::start([this] { OwnerForm(log).run(); });
    const ui::WindowId w = op.waitForWindow("Owner");
    ui::ControlView c = op.control(w, "?OWN:OWN_NAME");
    EXPECT_EQ(clipped(c.text), "Owner 2") << "the row whose code is the item's owner";
    EXPECT_EQ(c.selected, 2);

    // Completion without regard to case: "owner 3" is the first row that begins with it.
    op.type(w, "?OWN:OWN_NAME", "oWnEr 3");
    c = op.control(w, "?OWN:OWN_NAME");
    EXPECT_EQ(clipped(c.text), "Owner 3");
    EXPECT_EQ(c.selected, 3);
    EXPECT_TRUE(log.contains("owner=3 buffer=Owner 3")) << ::testing::PrintToString(log.lines());
    // A prefix completes to the first row that has it.
    op.type(w, "?OWN:OWN_NAME", "own");
    EXPECT_EQ(clipped(op.text(w, "?OWN:OWN_NAME")), "Owner 1");
    EXPECT_EQ(clipped(std::string(core::trimLeft(op.text(w, "?ITM:ITM_OWNER")))), "1");

    // Text that begins no row: the target stays, the combo shows its row again, and the typed
    // text reaches no buffer.
    log.clear();
    op.type(w, "?OWN:OWN_NAME", "Nobody");
    EXPECT_EQ(clipped(op.text(w, "?OWN:OWN_NAME")), "Owner 1");
    EXPECT_EQ(clipped(std::string(core::trimLeft(op.text(w, "?ITM:ITM_OWNER")))), "1");
    EXPECT_TRUE(log.contains("owner=1 buffer=Owner 1")) << ::testing::PrintToString(log.lines());
    EXPECT_EQ(op.control(w, "?OWN:OWN_NAME").rows.size(), 3u) << "nothing added";

    // A code typed beside the combo: the form resets the combo, which follows it or shows
    // nothing.
    op.type(w, "?ITM:ITM_OWNER", "3");
    EXPECT_EQ(clipped(op.text(w, "?OWN:OWN_NAME")), "Owner 3");
    op.type(w, "?ITM:ITM_OWNER", "9");
    c = op.control(w, "?OWN:OWN_NAME");
    EXPECT_EQ(clipped(c.text), "");
    EXPECT_EQ(c.selected, 0);
    EXPECT_TRUE(log.contains("owner=9 buffer=Owner 3")) << "showing nothing writes no buffer";

    op.close(w);
    op.waitAllEnded();
}

}  // namespace
