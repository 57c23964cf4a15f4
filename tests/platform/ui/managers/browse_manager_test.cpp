// The browse manager on a table of the tests' own: paging by key position, the tabs' orders
// and locators, the header order, the range with its reset field, the update form with the
// veto and the reget of a row gone meanwhile, select mode, the right-click menu and the thumb.
#include "platform/ui/managers/browse_manager.h"

#include <atomic>
#include <memory>
#include <string>

#include "platform/core/text.h"
#include "platform/data/view.h"
#include "platform/ui/runtime.h"
#include "platform/ui/toolbar.h"
#include "platform/ui/managers/view_combo.h"
#include "platform/ui/resizer.h"
#include "tests/platform/ui/managers/managers_support.h"

namespace {

using namespace managerstest;
using core::Level;
using ui::ControlType;
namespace key = ui::key;

struct BrowseSetup {
    int request = 0;
    bool byGroup = false;  // one order over IX_Group with the range Group = ?GROUP
    bool step = false;     // the "Id" tab's locator is a step locator
    bool fileOrder = false;  // one order: the table's own order, no locator
    std::atomic<bool> refuse{false};
    std::atomic<int> formCalls{0};
    std::atomic<int> captures{0};  // rows the browse read into its fields
    bool tag = false;  // a STRING(8) field of the procedure's own that logs what it is given
    int newId = 500;
    bool resizer = false;  // the list grows and shrinks with the window
};

// A browse of ITEMS: tab "Id" (entry locator ?LOC:ID on the primary key), tab "Name"
// (incremental locator ?LOC:NAME on the name key), columns Id, Name and the joined owner's
// name; the list shows five rows. Its form acts on the record without a window of its own.
class ItemsBrowse : public ui::WindowManager {
public:
    ItemsBrowse(uitest::Log& log, BrowseSetup& setup) : WindowManager(window_), log_(log), setup_(setup), view_(tables_.itemsFm) {}

    Level init() override {
        WindowManager::init();
        request = setup_.request;
        data::Record& items = tables_.items.record();
        data::Record& owners = tables_.owners.record();
        view_.addJoin(tables_.ownersFm, own::PK, {data::Link{itm::Owner, own::Code, {}}});
        window_.at({0, 0, 300, 200});
        const int sheet = window_.add(ControlType::Sheet, "?CURRENTTAB", {4, 4, 290, 30}).number();
        const int tab1 = window_.add(ControlType::Tab, "?TAB1", {}, setup_.byGroup ? "Group" : "Id", sheet).number();
        int tab2 = 0;
        if (!setup_.byGroup) tab2 = window_.add(ControlType::Tab, "?TAB2", {}, "Name", sheet).number();
        if (setup_.byGroup) {
            window_.add(ControlType::Entry, "?GROUP", {10, 16, 20, 10}, {}, tab1).picture("@n_2").use(ui::use(group_));
        } else {
            window_.add(ControlType::Entry, "?LOC:ID", {10, 16, 40, 10}, {}, tab1).picture("@n_4b").use(ui::use(locId_));
            window_.add(ControlType::Entry, "?LOC:NAME", {10, 16, 80, 10}, {}, tab2).picture("@s20");
        }
        window_.add(ControlType::List, "?BROWSE", {4, 40, 290, 60})
            .lineHeight(10)
            .columns({{"Id", 30, "@n_4", ui::Align::Right, 1},
                      {"Name", 80, "@s20", ui::Align::Left, 2},
                      {"Owner", 60, "@s20", ui::Align::Left, 3}});
        window_.add(ControlType::Button, "?INSERT", {4, 110, 40, 14}, "&Insert");
        window_.add(ControlType::Button, "?CHANGE", {50, 110, 40, 14}, "&Change");
        window_.add(ControlType::Button, "?DELETE", {96, 110, 40, 14}, "&Delete");
        window_.add(ControlType::Button, "?SELECT", {142, 110, 40, 14}, "&Select");
        cancelControl = window_.add(ControlType::Button, "?CLOSE", {190, 110, 40, 14}, "&Close").number();

        if (setup_.resizer) {
            // Before the browse, as a window procedure adds it: the list has its new size when
            // the browse reads the rows it shows.
            resizer_ = std::make_unique<ui::Resizer>(window_, ui::ResizeStrategy::Fixed, true);
            resizer_->setAnchor("?BROWSE", ui::Anchor::Stretch, ui::Anchor::Stretch);
            addItem(*resizer_);
        }
        browse_ = std::make_unique<ui::BrowseManager>(*this, "?BROWSE", view_);
        browse_->addField(items, itm::Id);
        browse_->addField(items, itm::Name);
        browse_->addField(owners, own::Name);
        // A field of the procedure's own that counts the rows read.
        browse_->addField({"Reads", core::FieldType::Long, 0, 0},
                          ui::Use([this] { return core::Value{std::int64_t{++setup_.captures}}; },
                                  [](const core::Value&) {}));
        // Shorter than its queue field: the queue holds it padded.
        if (setup_.tag)
            browse_->addField({"Tag", core::FieldType::String, 8, 0},
                              ui::Use([this] { return core::Value{"#" + std::to_string(tables_.items.record().integer(itm::Id))}; },
                                      [this](const core::Value& v) { log_.add("tag [" + ui::toText(v) + "]"); }));
        browse_->setSheet("?CURRENTTAB");
        if (setup_.fileOrder) {
            browse_->addSortOrder({.key = -1});
        } else if (setup_.byGroup) {
            browse_->addSortOrder({.key = itm::IX_Group,
                                   .range = [this] { return std::vector<core::Value>{core::Value{std::int64_t{group_}}}; },
                                   .resetFields = {ui::use(group_)}});
        } else {
            if (setup_.step)
                browse_->addSortOrder({.key = itm::PK, .locator = ui::LocatorKind::Step, .locatorControl = "?LOC:ID"});
            else
                browse_->addSortOrder({.key = itm::PK,
                                       .locator = ui::LocatorKind::Entry,
                                       .locatorControl = "?LOC:ID",
                                       .locatorValue = ui::use(locId_)});
            browse_->addSortOrder({.key = itm::IX_Name,
                                   .step = ui::StepKind::Text,
                                   .locator = ui::LocatorKind::Incremental,
                                   .locatorControl = "?LOC:NAME"});
        }
        browse_->setButtons("?INSERT", "?CHANGE", "?DELETE", "?SELECT");
        browse_->setUpdateForm([this] { form(); });
        browse_->setVeto([this](int req) {
            log_.add("veto " + std::to_string(req));
            return !setup_.refuse.load();
        });
        browse_->setHeaderSort(true, {3});
        browse_->setRequest(request);
        toolbar_.addTarget(*browse_);
        addItem(toolbar_);
        window_.open();
        setAlerts();
        browse_->open();
        return Level::Benign;
    }

    Level takeAccepted() override {
        if (event().control == window_.number("?CLOSE"))
            setResponse(request == ui::request::Select ? ui::response::Cancelled : ui::response::Completed);
        return WindowManager::takeAccepted();
    }

    // Posted by the test: 1 loads the list fully, 2 pages it again, 3 sorts the list's queue
    // by its first field downwards (as an export of the list may).
    Level takeWindowEvent() override {
        if (event().kind == ui::EventKind::User && event().code == 3) {
            browse_->queue().sort("-" + browse_->queue().fields().at(0).name);
            window_.control("?BROWSE").display();
        } else if (event().kind == ui::EventKind::User) {
            browse_->setFullyLoaded(event().code == 1);
            browse_->refresh();
            log_.add("rows " + std::to_string(browse_->queue().records()));
        }
        return WindowManager::takeWindowEvent();
    }

    Level kill() override {
        log_.add("closed response=" + std::to_string(response()) + " id=" +
                 std::to_string(tables_.items.record().integer(itm::Id)));
        return WindowManager::kill();
    }

private:
    // The update form: what it was asked, on the record the browse read again.
    void form() {
        ++setup_.formCalls;
        ui::ThreadValues& tv = ui::threadValues();
        data::Record& r = tables_.items.record();
        log_.add("form " + std::to_string(tv.request) + " id=" + std::to_string(r.integer(itm::Id)));
        Level level = Level::Benign;
        switch (tv.request) {
            case ui::request::Insert:
                tables_.itemsFm.primeRecord();
                r.setInteger(itm::Id, setup_.newId);
                r.setText(itm::Name, "New item");
                r.setInteger(itm::Owner, 1);
                level = tables_.itemsFm.insert();
                break;
            case ui::request::Change:
                r.setText(itm::Name, std::string(core::clip(r.text(itm::Name))) + "*");
                level = tables_.itemsFm.update();
                break;
            case ui::request::Delete:
                level = tables_.itemsFm.deleteRecord();
                break;
        }
        tv.response = level == Level::Benign ? ui::response::Completed : ui::response::Cancelled;
    }

    uitest::Log& log_;
    BrowseSetup& setup_;
    Tables tables_;
    ui::Window window_{ui::WindowKind::MdiChild, "Items"};
    data::View view_;
    std::unique_ptr<ui::Resizer> resizer_;
    std::unique_ptr<ui::BrowseManager> browse_;
    ui::ToolbarManager toolbar_;
    std::int32_t locId_ = 0;
    std::int16_t group_ = 1;
};

std::vector<int> ids(const ui::ControlView& list) {
    std::vector<int> out;
    for (const auto& row : list.rows) out.push_back(std::stoi(std::string(core::clip(core::trimLeft(row.at(0))))));
    return out;
}

std::string selectedName(const ui::ControlView& list) {
    if (list.selected < 1) return {};
    return std::string(core::clip(list.rows.at(static_cast<std::size_t>(list.selected - 1)).at(1)));
}

class BrowseManagerTest : public ManagersTest {
protected:
    ui::WindowId openBrowse(int rows, int groups = 1) {
        fill(rows, groups);
        ui::start([this] { ItemsBrowse(log, setup).run(); });
        return op.waitForWindow("Items");
    }
    std::vector<int> shown(ui::WindowId w) { return ids(op.control(w, "?BROWSE")); }
    int selectedId(ui::WindowId w) {
        const ui::ControlView l = op.control(w, "?BROWSE");
        return l.selected ? ids(l).at(static_cast<std::size_t>(l.selected - 1)) : 0;
    }

    BrowseSetup setup;
};

TEST_F(BrowseManagerTest, PagesByKeyPositionReadingOnlyWhatItShows) {
    const ui::WindowId w = openBrowse(1000);
    EXPECT_EQ(shown(w), (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(selectedId(w), 1);
    EXPECT_LE(setup.captures.load(), 5) << "the first page reads its five rows, not the table";
    EXPECT_EQ(op.control(w, "?BROWSE").rows.at(0).at(2), core::padTo("Owner 2", 20)) << "joined";

    op.select(w, "?BROWSE");
    for (int i = 0; i < 4; ++i) op.key(w, key::Down);
    EXPECT_EQ(shown(w), (std::vector<int>{1, 2, 3, 4, 5})) << "moves inside the page read nothing";
    op.key(w, key::Down);
    EXPECT_EQ(shown(w), (std::vector<int>{2, 3, 4, 5, 6}));
    EXPECT_EQ(selectedId(w), 6);
    op.key(w, key::PgDn);
    EXPECT_EQ(shown(w), (std::vector<int>{7, 8, 9, 10, 11}));
    EXPECT_EQ(selectedId(w), 11) << "the selection keeps its line";
    op.key(w, key::End);
    EXPECT_EQ(shown(w), (std::vector<int>{996, 997, 998, 999, 1000}));
    EXPECT_EQ(selectedId(w), 1000);
    EXPECT_EQ(op.control(w, "?BROWSE").thumb, 100);
    op.key(w, key::Down);
    EXPECT_EQ(shown(w), (std::vector<int>{996, 997, 998, 999, 1000})) << "nothing after the last row";
    op.key(w, key::PgUp);
    EXPECT_EQ(shown(w), (std::vector<int>{991, 992, 993, 994, 995}));
    op.key(w, key::Home);
    EXPECT_EQ(shown(w), (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(op.control(w, "?BROWSE").thumb, 0);
    op.clickScrollBar(w, "?BROWSE", 1);
    EXPECT_EQ(shown(w), (std::vector<int>{2, 3, 4, 5, 6})) << "the scroll bar's arrow scrolls a row";
    op.clickScrollBar(w, "?BROWSE", 2);
    EXPECT_EQ(shown(w), (std::vector<int>{7, 8, 9, 10, 11}));
    op.clickScrollBar(w, "?BROWSE", -1);
    EXPECT_EQ(shown(w), (std::vector<int>{6, 7, 8, 9, 10}));
    op.key(w, key::Home);
    EXPECT_LT(setup.captures.load(), 70) << "every move read a page at most";

    op.dragThumb(w, "?BROWSE", 50);
    EXPECT_NEAR(selectedId(w), 500, 2) << "the thumb's drag moves by the key's numbers";
    EXPECT_NEAR(op.control(w, "?BROWSE").thumb, 50, 1);

    // The frame's toolbar buttons reach the browse.
    ASSERT_TRUE(ui::post(ui::Event{ui::EventKind::Accepted, ui::toolbarControl(ui::ToolbarButton::Last)},
                         op.view(w).thread));
    op.waitIdle();
    EXPECT_EQ(shown(w), (std::vector<int>{996, 997, 998, 999, 1000}));
    ASSERT_TRUE(ui::post(ui::Event{ui::EventKind::Accepted, ui::toolbarControl(ui::ToolbarButton::PageUp)},
                         op.view(w).thread));
    op.waitIdle();
    EXPECT_EQ(shown(w), (std::vector<int>{991, 992, 993, 994, 995}));
}

// A list its window's resizer makes taller shows as many more rows as now fit, read around the
// selected row, which keeps its line; made shorter again, it pages as before, the selected row
// on the last line that is left.
TEST_F(BrowseManagerTest, AListMadeTallerReadsTheRowsItNowShows) {
    setup.resizer = true;
    const ui::WindowId w = openBrowse(1000);
    op.select(w, "?BROWSE");
    op.key(w, key::Down);
    op.key(w, key::Down);
    EXPECT_EQ(shown(w), (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(selectedId(w), 3);

    op.resize(w, 300, 250);
    EXPECT_EQ(op.control(w, "?BROWSE").rect.height, 110);
    EXPECT_EQ(shown(w), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10})) << "ten rows in the taller list";
    EXPECT_EQ(op.control(w, "?BROWSE").selected, 3);
    op.key(w, key::PgDn);
    EXPECT_EQ(shown(w), (std::vector<int>{11, 12, 13, 14, 15, 16, 17, 18, 19, 20})) << "a page is the ten rows";
    op.key(w, key::End);
    EXPECT_EQ(selectedId(w), 1000);

    op.resize(w, 300, 200);
    EXPECT_EQ(shown(w), (std::vector<int>{996, 997, 998, 999, 1000})) << "five rows again";
    EXPECT_EQ(selectedId(w), 1000);
    op.key(w, key::PgUp);
    EXPECT_EQ(shown(w), (std::vector<int>{991, 992, 993, 994, 995}));
}

// The table's own order has no value to place the thumb by: the thumb stands by the selected
// row's rank among the rows, the bar's arrows and trough page, and a drag goes to the row at
// that share of them (walked to from the nearest of the ends and the page).
TEST_F(BrowseManagerTest, TheFileOrderHasAThumbByCountAndADragByRank) {
    setup.fileOrder = true;
    setup.newId = 1001;
    const ui::WindowId w = openBrowse(1000);
    EXPECT_EQ(shown(w), (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(op.control(w, "?BROWSE").thumb, 0) << "a thumb, not left to the rows shown";
    EXPECT_LE(setup.captures.load(), 5);
    op.select(w, "?BROWSE");
    op.clickScrollBar(w, "?BROWSE", 1);
    EXPECT_EQ(shown(w), (std::vector<int>{2, 3, 4, 5, 6}));
    op.clickScrollBar(w, "?BROWSE", 2);
    EXPECT_EQ(shown(w), (std::vector<int>{7, 8, 9, 10, 11}));
    op.key(w, key::End);
    EXPECT_EQ(shown(w), (std::vector<int>{996, 997, 998, 999, 1000}));
    EXPECT_EQ(op.control(w, "?BROWSE").thumb, 100);
    op.key(w, key::PgUp);
    EXPECT_EQ(shown(w), (std::vector<int>{991, 992, 993, 994, 995}));
    EXPECT_EQ(selectedId(w), 995);
    EXPECT_EQ(op.control(w, "?BROWSE").thumb, 99);

    const int before = setup.captures.load();
    // Each drag from another side: the first row, the last row, the page backwards and
    // forwards.
    const struct {
        int position;
        int id;
    } drags[] = {{25, 250}, {80, 800}, {75, 750}, {78, 780}, {50, 500}};
    for (const auto& d : drags) {
        op.dragThumb(w, "?BROWSE", d.position);
        EXPECT_EQ(selectedId(w), d.id) << "drag to " << d.position;
        EXPECT_EQ(shown(w).front(), d.id) << "the row heads the page";
        EXPECT_NEAR(op.control(w, "?BROWSE").thumb, d.position, 1);
    }
    EXPECT_LE(setup.captures.load() - before, 5 * 5) << "a drag reads its page into the list, no more";
    op.key(w, key::Down);
    EXPECT_EQ(selectedId(w), 501);
    op.key(w, key::Home);
    EXPECT_EQ(shown(w), (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(op.control(w, "?BROWSE").thumb, 0);

    // A row added lands at the end of the file: the page goes there, its thumb at the end.
    op.press(w, "?INSERT");
    EXPECT_EQ(shown(w), (std::vector<int>{997, 998, 999, 1000, 1001}));
    EXPECT_EQ(selectedId(w), 1001);
    EXPECT_EQ(op.control(w, "?BROWSE").thumb, 100);
    // A row changed in the middle keeps its place and its thumb.
    op.dragThumb(w, "?BROWSE", 40);
    const int middle = selectedId(w);
    const int thumb = op.control(w, "?BROWSE").thumb;
    op.press(w, "?CHANGE");
    EXPECT_EQ(selectedId(w), middle);
    EXPECT_EQ(op.control(w, "?BROWSE").thumb, thumb);
    EXPECT_EQ(shown(w).front(), middle);
}

TEST_F(BrowseManagerTest, TabsChooseTheOrderAndItsLocator) {
    const ui::WindowId w = openBrowse(30);
    // Tab "Id": its entry locator moves when the entry is accepted.
    op.type(w, "?LOC:ID", "15");
    EXPECT_EQ(selectedId(w), 15);
    EXPECT_EQ(shown(w).front(), 15);
    op.type(w, "?LOC:ID", "29");
    EXPECT_EQ(shown(w), (std::vector<int>{26, 27, 28, 29, 30})) << "near the end the page fills from before";
    EXPECT_EQ(selectedId(w), 29);

    // Tab "Name": names run opposite to the ids; typing on the list locates incrementally.
    op.pick(w, "?CURRENTTAB", 2);
    EXPECT_EQ(shown(w), (std::vector<int>{30, 29, 28, 27, 26}));
    op.select(w, "?BROWSE");
    for (char c : std::string("item 002")) op.key(w, c == ' ' ? key::Space : key::letter(c));
    EXPECT_EQ(op.text(w, "?LOC:NAME"), "item 002") << "the typed text shows in the tab's entry";
    EXPECT_EQ(selectedName(op.control(w, "?BROWSE")), "Item 0020");
    op.key(w, key::letter('5'));
    EXPECT_EQ(selectedName(op.control(w, "?BROWSE")), "Item 0025");
    op.key(w, key::Backspace);
    EXPECT_EQ(op.text(w, "?LOC:NAME"), "item 002");
    EXPECT_EQ(selectedName(op.control(w, "?BROWSE")), "Item 0020");

    // Back on tab "Id" the list is in id order again.
    op.pick(w, "?CURRENTTAB", 1);
    EXPECT_EQ(shown(w), (std::vector<int>{1, 2, 3, 4, 5}));
}

TEST_F(BrowseManagerTest, HeaderClicksSortReverseAndDropTheOrder) {
    const ui::WindowId w = openBrowse(30, 3);
    op.clickHeader(w, "?BROWSE", 2);
    EXPECT_EQ(shown(w), (std::vector<int>{30, 29, 28, 27, 26})) << "by name";
    op.clickHeader(w, "?BROWSE", 2);
    EXPECT_EQ(shown(w), (std::vector<int>{1, 2, 3, 4, 5})) << "again: reversed";
    op.select(w, "?BROWSE");
    op.key(w, key::End);
    EXPECT_EQ(shown(w), (std::vector<int>{26, 27, 28, 29, 30}));
    op.clickHeader(w, "?BROWSE", 2);
    EXPECT_EQ(shown(w), (std::vector<int>{1, 2, 3, 4, 5})) << "a third time: the tab's own order";
    op.clickHeader(w, "?BROWSE", 3);
    EXPECT_EQ(shown(w), (std::vector<int>{1, 2, 3, 4, 5})) << "an excluded column does nothing";

    // Owner (excluded) cannot; Id descending, then Ctrl adds Name.
    op.clickHeader(w, "?BROWSE", 1);
    op.clickHeader(w, "?BROWSE", 1);
    EXPECT_EQ(shown(w), (std::vector<int>{30, 29, 28, 27, 26}));
    op.select(w, "?BROWSE");
    op.key(w, key::PgDn);
    EXPECT_EQ(shown(w), (std::vector<int>{25, 24, 23, 22, 21})) << "pages along the header order";
    op.dragThumb(w, "?BROWSE", 50);
    EXPECT_EQ(selectedId(w), 16);

    // The tab's entry locator now moves by the name and reads as the name's column does.
    op.clickHeader(w, "?BROWSE", 2);
    EXPECT_EQ(op.control(w, "?LOC:ID").picture, "@s20");
    op.type(w, "?LOC:ID", "Item 0010");
    EXPECT_EQ(selectedName(op.control(w, "?BROWSE")), "Item 0010");
    EXPECT_EQ(selectedId(w), 21);

    // A change of tab drops the header order; the locator has its own picture again.
    op.pick(w, "?CURRENTTAB", 2);
    op.pick(w, "?CURRENTTAB", 1);
    EXPECT_EQ(shown(w), (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(op.control(w, "?LOC:ID").picture, "@n_4b");
    op.type(w, "?LOC:ID", "7");
    EXPECT_EQ(selectedId(w), 7);
}

TEST_F(BrowseManagerTest, CtrlAddsAColumnToTheHeaderOrder) {
    // Groups 1..3; within a group, Ctrl+click on Name orders by name.
    fill(12, 3);
    ui::start([this] { ItemsBrowse(log, setup).run(); });
    const ui::WindowId w = op.waitForWindow("Items");
    op.clickHeader(w, "?BROWSE", 3);  // excluded
    op.clickHeader(w, "?BROWSE", 2);
    op.clickHeader(w, "?BROWSE", 1, key::Ctrl);
    EXPECT_EQ(shown(w), (std::vector<int>{12, 11, 10, 9, 8}));
    op.clickHeader(w, "?BROWSE", 2, key::Shift);
    op.clickHeader(w, "?BROWSE", 2, key::Shift);
    // Name taken off: only Id remains.
    EXPECT_EQ(shown(w), (std::vector<int>{1, 2, 3, 4, 5}));
}

TEST_F(BrowseManagerTest, AStepLocatorMovesByOneCharacter) {
    setup.step = true;
    const ui::WindowId w = openBrowse(30);
    op.select(w, "?BROWSE");
    op.key(w, key::letter('7'));
    EXPECT_EQ(selectedId(w), 7);
    op.key(w, key::letter('2'));
    EXPECT_EQ(selectedId(w), 2) << "the new character replaces the old";
    EXPECT_EQ(op.text(w, "?LOC:ID"), "   2");
}

TEST_F(BrowseManagerTest, FullyLoadedTheQueueHoldsTheWholeRange) {
    const ui::WindowId w = openBrowse(30);
    op.select(w, "?BROWSE");
    op.key(w, key::PgDn);
    ASSERT_EQ(selectedId(w), 6);
    const int thread = op.view(w).thread;
    ASSERT_TRUE(ui::post(ui::Event{ui::EventKind::User, 0, 0, 1}, thread));
    op.waitIdle();
    EXPECT_TRUE(log.contains("rows 30"));
    EXPECT_EQ(shown(w).size(), 30u);
    EXPECT_EQ(selectedId(w), 6) << "the selected row stays selected";
    EXPECT_FALSE(op.control(w, "?BROWSE").immediate);
    op.key(w, key::End);
    EXPECT_EQ(selectedId(w), 30);
    ASSERT_TRUE(ui::post(ui::Event{ui::EventKind::User, 0, 0, 2}, thread));
    op.waitIdle();
    EXPECT_TRUE(log.contains("rows 5"));
    EXPECT_EQ(shown(w), (std::vector<int>{26, 27, 28, 29, 30}));
    EXPECT_TRUE(op.control(w, "?BROWSE").immediate);
}

TEST_F(BrowseManagerTest, ASelectedRowGivesBackItsValuesAsReadAlsoAfterItsQueueWasSorted) {
    setup.tag = true;
    const ui::WindowId w = openBrowse(40);
    op.select(w, "?BROWSE");
    op.key(w, key::PgDn);
    for (int i = 0; i < 4; ++i) op.key(w, key::Down);
    ASSERT_EQ(shown(w), (std::vector<int>{6, 7, 8, 9, 10}));
    EXPECT_TRUE(log.contains("tag [#10]")) << "as read, not padded as the queue holds it";
    op.key(w, key::Down);
    ASSERT_EQ(shown(w), (std::vector<int>{7, 8, 9, 10, 11}));
    EXPECT_TRUE(log.contains("tag [#11]"));
    log.clear();
    op.key(w, key::Up);
    EXPECT_TRUE(log.contains("tag [#10]")) << "a row kept on the page when it scrolled";

    // Sorted behind the browse's back, the queue's rows are no longer the page's: a row
    // selected gives back the page row's own values, read again.
    ASSERT_TRUE(ui::post(ui::Event{ui::EventKind::User, 0, 0, 3}, op.view(w).thread));
    op.waitIdle();
    ASSERT_EQ(shown(w), (std::vector<int>{11, 10, 9, 8, 7}));
    log.clear();
    op.key(w, key::Up);
    op.key(w, key::Up);
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"tag [#9]", "tag [#8]"})) << "the queue's second row is 10";
    op.key(w, key::PgDn);
    EXPECT_EQ(shown(w), (std::vector<int>{12, 13, 14, 15, 16})) << "pages on from the page's own last row";
}

TEST_F(BrowseManagerTest, TheRangeFollowsItsResetField) {
    setup.byGroup = true;
    const ui::WindowId w = openBrowse(30, 3);
    // Group of id i is i % 3 + 1: group 1 holds 3, 6, 9, ...
    EXPECT_EQ(shown(w), (std::vector<int>{3, 6, 9, 12, 15}));
    op.type(w, "?GROUP", "2");
    EXPECT_EQ(shown(w), (std::vector<int>{1, 4, 7, 10, 13}));
    op.type(w, "?GROUP", "9");
    EXPECT_TRUE(shown(w).empty());
    EXPECT_FALSE(op.control(w, "?CHANGE").enabled);
    EXPECT_FALSE(op.control(w, "?DELETE").enabled);
}

TEST_F(BrowseManagerTest, UpdatesRefillOnTheSavedRowAndTheNeighbourAfterADelete) {
    const ui::WindowId w = openBrowse(30);
    op.select(w, "?BROWSE");
    op.key(w, key::Down);
    op.key(w, key::Down);
    op.press(w, "?CHANGE");
    EXPECT_TRUE(log.contains("form 2 id=3")) << "the form gets the row read again";
    EXPECT_EQ(selectedId(w), 3);
    EXPECT_EQ(selectedName(op.control(w, "?BROWSE")), "Item 0028*");
    EXPECT_EQ(op.control(w, "?BROWSE").selected, 3) << "on the same line";

    op.press(w, "?DELETE");
    EXPECT_TRUE(log.contains("form 3 id=3"));
    EXPECT_EQ(shown(w), (std::vector<int>{1, 2, 4, 5, 6}));
    EXPECT_EQ(selectedId(w), 4) << "the deleted row's neighbour";

    setup.newId = 500;
    op.press(w, "?INSERT");
    EXPECT_EQ(selectedId(w), 500) << "the new row is selected";
    EXPECT_EQ(shown(w).back(), 500);

    // Delete the last row: the one before it is selected.
    op.press(w, "?DELETE");
    EXPECT_EQ(selectedId(w), 30);
}

TEST_F(BrowseManagerTest, EveryInsertAndDeletePassesTheVeto) {
    const ui::WindowId w = openBrowse(10);
    setup.refuse = true;
    op.press(w, "?INSERT");
    op.select(w, "?BROWSE");
    op.key(w, key::Insert);
    op.key(w, key::Delete);
    ASSERT_TRUE(ui::post(ui::Event{ui::EventKind::Accepted, ui::toolbarControl(ui::ToolbarButton::Delete)},
                         op.view(w).thread));
    op.waitIdle();
    op.rightClick(w, "?BROWSE", 2);
    auto menu = op.waitForDialog();
    ASSERT_EQ(menu->kind, ui::DialogKind::Popup);
    EXPECT_EQ(menu->items, (std::vector<std::string>{"&Insert", "&Change", "&Delete", "-", "&First", "&Prior Page",
                                                     "&Next Page", "&Last"}));
    op.answerChoice(menu, 3);
    EXPECT_EQ(setup.formCalls.load(), 0) << "refused every time";
    int vetoes = 0;
    for (const auto& l : log.lines())
        if (l.rfind("veto ", 0) == 0) ++vetoes;
    EXPECT_EQ(vetoes, 5);

    setup.refuse = false;
    op.rightClick(w, "?BROWSE", 2);
    menu = op.waitForDialog();
    op.answerChoice(menu, 3);
    EXPECT_TRUE(log.contains("form 3 id=2")) << "the menu acts on the row clicked";
    EXPECT_EQ(shown(w), (std::vector<int>{1, 3, 4, 5, 6}));
}

TEST_F(BrowseManagerTest, ARowGoneMeanwhileIsReportedAndNotEdited) {
    const ui::WindowId w = openBrowse(10);
    op.select(w, "?BROWSE");
    op.key(w, key::Down);
    {
        // Another station deletes row 2.
        Tables other;
        ASSERT_EQ(other.itemsFm.open(), Level::Benign);
        other.items.record().setInteger(itm::Id, 2);
        ASSERT_EQ(other.itemsFm.fetch(itm::PK), Level::Benign);
        ASSERT_EQ(other.itemsFm.deleteRecord(), Level::Benign);
        other.itemsFm.close();
    }
    op.press(w, "?CHANGE");
    auto box = op.waitForDialog();
    EXPECT_EQ(box->caption, "Record Retrieval Error");
    EXPECT_NE(box->text.find("ITEMS"), std::string::npos) << box->text;
    op.answer(box, 1);
    EXPECT_EQ(setup.formCalls.load(), 0);
    EXPECT_EQ(shown(w), (std::vector<int>{1, 3, 4, 5, 6}));
    EXPECT_EQ(selectedId(w), 3);
}

TEST_F(BrowseManagerTest, SelectModeSelectsByDoubleClickAndHidesTheUpdateButtons) {
    setup.request = ui::request::Select;
    const ui::WindowId w = openBrowse(10);
    EXPECT_FALSE(op.control(w, "?SELECT").hidden);
    op.doubleClick(w, "?BROWSE", 4);
    op.waitAllEnded();
    EXPECT_TRUE(log.contains("closed response=1 id=4")) << "the buffer holds the row chosen";
    EXPECT_EQ(setup.formCalls.load(), 0);
}

TEST_F(BrowseManagerTest, ViewModeOffersNoUpdatesAndColumnsKeepTheirWidths) {
    setup.request = ui::request::View;
    const ui::WindowId w = openBrowse(10);
    EXPECT_TRUE(op.control(w, "?INSERT").hidden);
    EXPECT_TRUE(op.control(w, "?SELECT").hidden);
    op.doubleClick(w, "?BROWSE", 2);
    op.select(w, "?BROWSE");
    op.key(w, key::Insert);
    EXPECT_EQ(setup.formCalls.load(), 0);
    op.resizeColumn(w, "?BROWSE", 2, 120);
    EXPECT_EQ(op.control(w, "?BROWSE").columns.at(1).width, 120);
}

}  // namespace
