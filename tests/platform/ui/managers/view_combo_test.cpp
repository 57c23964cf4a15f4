// The drop-down combo over a view: order by key, a filter that reads a global each time the
// list is read, a join, a shown field with its own picture, and what picking a row does.
#include "platform/ui/managers/view_combo.h"

#include <atomic>
#include <memory>
#include <string>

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
        if (e.kind == ui::EventKind::OpenWindow) log_.add("opened chosen=" + std::to_string(chosen_));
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
    EXPECT_TRUE(log.contains("opened chosen=0"));

    op.pick(w, "?ITM:ITM_NAME", 2);
    EXPECT_TRUE(log.contains("picked chosen=28 name=Item 0003 owner=Owner 2"));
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

TEST_F(ViewComboTest, SelectsTheFirstRowOnlyWhenAsked) {
    fill(30, 2);
    shownGroup = 1;
    ui::start([this] { ComboWindow(log, true).run(); });
    const ui::WindowId w = op.waitForWindow("Combo");
    const ui::ControlView c = op.control(w, "?ITM:ITM_NAME");
    EXPECT_EQ(c.selected, 1);
    EXPECT_EQ(c.text, "Item 0001");
    EXPECT_TRUE(log.contains("opened chosen=30"));
    op.close(w);
    op.waitAllEnded();
}

}  // namespace
