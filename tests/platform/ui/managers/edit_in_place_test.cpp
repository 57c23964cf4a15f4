// The edit-in-place list on the tests' ITEMS table: an entry over each cell, its keys (Tab,
// Enter, Esc, Up, Down), per-column settings (not editable, read-only while a condition holds,
// required, upper case), the hooks, and deletes without a question. The window also has a
// stand-in for the keyboard navigator, which alerts the arrows and Enter on its controls and
// consumes every alert-key event it is offered: the cell entry's keys never reach it.
#include "platform/ui/managers/edit_in_place.h"

#include <atomic>
#include <memory>
#include <string>

#include "platform/core/text.h"
#include "platform/data/view.h"
#include "platform/ui/managers/view_combo.h"
#include "platform/ui/runtime.h"
#include "tests/platform/ui/managers/managers_support.h"

namespace {

using namespace managerstest;
using core::Level;
using ui::ControlType;
namespace key = ui::key;

// ItemsList is the window the tests drive: a list over ITEMS joined to OWNERS, three buttons, a
// plain entry and an edit-in-place list over the browse. Its hooks and the alert keys it takes
// write lines into the shared log that the tests read back.
class ItemsList : public ui::WindowManager {
public:
    // view_ is built from tables_.itemsFm, so tables_ has to stay declared before view_ in the
    // member list.
    explicit ItemsList(uitest::Log& log) : WindowManager(window_), log_(log), view_(tables_.itemsFm) {}

    Level init() override {
        WindowManager::init();
        data::Record& items = tables_.items.record();
        data::Record& owners = tables_.owners.record();
        // The join links each item's Owner to an owner's Code, which is how the fourth column gets
        // the owner's name.
        view_.addJoin(tables_.ownersFm, own::PK, {data::Link{itm::Owner, own::Code, {}}});
        // The editor takes its picture from the list's column: the insert test expects "@n_4" over
        // column 1.
        window_.add(ControlType::List, "?LIST", {4, 4, 290, 60})
            .lineHeight(10)
            .columns({{"Id", 30, "@n_4", ui::Align::Right, 1},
                      {"Name", 80, "@s20", ui::Align::Left, 2},
                      {"Owner", 20, "@n2", ui::Align::Left, 3},
                      {"Owner name", 60, "@s20", ui::Align::Left, 4}});
        window_.add(ControlType::Button, "?INSERT", {4, 70, 40, 14}, "&Agregar");
        window_.add(ControlType::Button, "?CHANGE", {50, 70, 40, 14}, "&Modificar");
        window_.add(ControlType::Button, "?DELETE", {96, 70, 40, 14}, "&Borrar");
        // ?OTHER gives the focus somewhere outside the list; the test of leaving the list selects
        // it.
        window_.add(ControlType::Entry, "?OTHER", {140, 70, 40, 10}).use(ui::use(other_));
        browse_ = std::make_unique<ui::BrowseManager>(*this, "?LIST", view_);
        // Fields are added in column order, so eip_->column(1) to column(4) mean Id, Name, Owner
        // and the owner's name.
        browse_->addField(items, itm::Id);
        browse_->addField(items, itm::Name);
        browse_->addField(items, itm::Owner);
        browse_->addField(owners, own::Name);
        browse_->addSortOrder({.key = itm::PK});
        browse_->setButtons("?INSERT", "?CHANGE", "?DELETE");
        eip_ = std::make_unique<ui::EditInPlaceList>(*browse_, tables_.itemsFm);
        // A required cell keeps the row in edit when Enter is pressed with that cell empty, as the
        // Esc test shows.
        eip_->column(1).required = true;
        eip_->column(2).upper = true;
        // The owner can be typed only while the row has no name.
        eip_->column(3).readOnlyWhen = [this] { return !core::clip(ui::toText(eip_->value(2))).empty(); };
        eip_->column(4).editable = false;
        // The prime hook sets the owner of each inserted record to 3; the insert test sees "3" in
        // the new row and stores owner 3.
        eip_->onPrime([&items] { items.setInteger(itm::Owner, 3); });
        // The accepted hook logs the column, so the tests can check which cells were accepted.
        eip_->onCellAccepted([this](int column) {
            log_.add("accepted " + std::to_string(column));
            // A name typed as "?" becomes a row of its own kind.
            if (column == 2 && core::clip(ui::toText(eip_->value(2))) == "?") eip_->setValue(2, core::Value{std::string("UNKNOWN")});
        });
        // The selected hook logs each column the editor moves to, for example "selected 3" after
        // two Tabs.
        eip_->onCellSelected([this](int column) {
            log_.add("selected " + std::to_string(column));
        });
        window_.open();
        setAlerts();
        browse_->open();
        // The navigator's stand-in alerts its keys on the controls that exist now.
        for (int n : window_.controlNumbers()) {
            // Every control present at this point gets Down, Enter and Up alerted.
            window_.control(n).alert(253, key::Down);
            window_.control(n).alert(254, key::Enter);
            window_.control(n).alert(255, key::Up);
        }
        return Level::Benign;
    }

    // Every alert-key event is consumed here and logged as "navigator <key>". Returning Notify
    // keeps it from WindowManager::takeEvent, and navigatorEvents counts these lines to prove that
    // the editor's keys never arrive.
    Level takeEvent() override {
        if (event().kind == ui::EventKind::AlertKey) {
            log_.add("navigator " + ui::key::name(event().key));
            return Level::Notify;
        }
        return WindowManager::takeEvent();
    }

private:
    uitest::Log& log_;
    Tables tables_;
    ui::Window window_{ui::WindowKind::MdiChild, "Items in place"};
    data::View view_;
    std::unique_ptr<ui::BrowseManager> browse_;
    std::unique_ptr<ui::EditInPlaceList> eip_;
    std::string other_;
};

// Stored is an item as read back from the file; found stays false when the file fails to open or
// no record has the id.
struct Stored {
    bool found = false;
    std::string name;
    int owner = 0;
};

class EditInPlaceTest : public ManagersTest {
protected:
    // openList fills the table, runs ItemsList on the UI runtime and waits for its window to
    // appear by title.
    ui::WindowId openList(int rows) {
        fill(rows);
        ui::start([this] { ItemsList(log).run(); });
        return op.waitForWindow("Items in place");
    }
    // stored opens its own Tables and reads through the file by primary key, so it sees only what
    // was written, not the window's buffers.
    Stored stored(int id) {
        Tables t;
        Stored s;
        if (t.itemsFm.open() != Level::Benign) return s;
        t.items.record().setInteger(itm::Id, id);
        if (t.itemsFm.tryFetch(itm::PK) == Level::Benign) {
            s.found = true;
            s.name = std::string(core::clip(t.items.record().text(itm::Name)));
            s.owner = static_cast<int>(t.items.record().integer(itm::Owner));
        }
        t.itemsFm.close();
        return s;
    }
    ui::ControlView editor(ui::WindowId w) { return op.control(w, "?EditInPlace"); }
    // r is 1-based, and rows.at throws for a row that is not shown. Cells are left-trimmed and
    // clipped, so a right-aligned id compares as "77".
    std::vector<std::string> row(ui::WindowId w, int r) {
        std::vector<std::string> out;
        const ui::ControlView list = op.control(w, "?LIST");
        for (auto& cell : list.rows.at(static_cast<std::size_t>(r - 1)))
            out.push_back(std::string(core::clip(core::trimLeft(cell))));
        return out;
    }
    int navigatorEvents() {
        int n = 0;
        for (auto& l : log.lines())
            if (l.rfind("navigator", 0) == 0) ++n;
        return n;
    }
};

// Row 1 is selected when the list opens, so the inserted row is row 2. Tab and Shift+Tab move one
// column, and Enter saves the row and hides the editor.
TEST_F(EditInPlaceTest, InsertEditsTheCellsOfANewRowAndEnterSavesIt) {
    const ui::WindowId w = openList(3);
    op.press(w, "?INSERT");
    ui::ControlView ed = editor(w);
    EXPECT_TRUE(ed.visible);
    EXPECT_EQ(ed.overList, op.control(w, "?LIST").number);
    EXPECT_EQ(ed.overRow, 2) << "the new row comes after the selected one";
    EXPECT_EQ(ed.overColumn, 1);
    EXPECT_EQ(ed.picture, "@n_4") << "the column's picture";
    EXPECT_EQ(op.focus(w), ed.number);
    EXPECT_EQ(row(w, 2).at(2), "3") << "primed by the list's hook";

    op.type(w, "?EditInPlace", "77", false);
    op.key(w, key::Tab);
    EXPECT_EQ(editor(w).overColumn, 2);
    op.type(w, "?EditInPlace", "new one", false);
    op.key(w, key::Tab);
    EXPECT_EQ(editor(w).overColumn, 3);
    EXPECT_TRUE(log.contains("selected 3"));
    EXPECT_TRUE(editor(w).readOnly) << "a named row's owner is read-only";
    op.key(w, key::ShiftTab);
    EXPECT_EQ(editor(w).overColumn, 2);
    op.key(w, key::Enter);

    EXPECT_FALSE(editor(w).visible);
    const Stored s = stored(77);
    EXPECT_TRUE(s.found);
    EXPECT_EQ(s.name, "NEW ONE") << "upper case";
    EXPECT_EQ(s.owner, 3);
    EXPECT_EQ(row(w, op.control(w, "?LIST").selected).at(0), "77") << "the saved row is selected";
    EXPECT_TRUE(log.contains("accepted 1"));
    EXPECT_TRUE(log.contains("accepted 2"));
    EXPECT_EQ(navigatorEvents(), 0) << "the cell entry's keys are its own";
}

// The name "no id" is typed into column 2 while column 1 stays empty, so Enter leaves the editor
// on column 1. Esc then drops the insert, and a later Esc drops the change to row 1's name.
TEST_F(EditInPlaceTest, EscLeavesTheRowUnsavedAndARequiredCellKeepsItInEdit) {
    const ui::WindowId w = openList(3);
    op.press(w, "?INSERT");
    EXPECT_FALSE(editor(w).readOnly);
    op.key(w, key::Tab);
    op.key(w, key::Tab);
    EXPECT_FALSE(editor(w).readOnly) << "an unnamed row's owner can be typed";
    op.key(w, key::ShiftTab);
    op.type(w, "?EditInPlace", "no id", false);
    op.key(w, key::Enter);
    EXPECT_TRUE(editor(w).visible) << "the id is required";
    EXPECT_EQ(editor(w).overColumn, 1);
    op.key(w, key::Esc);
    EXPECT_FALSE(editor(w).visible);
    EXPECT_EQ(op.control(w, "?LIST").rows.size(), 3u) << "nothing was added";
    EXPECT_FALSE(stored(0).found);

    op.press(w, "?CHANGE");
    op.key(w, key::Tab);
    op.type(w, "?EditInPlace", "changed", false);
    op.key(w, key::Esc);
    EXPECT_EQ(stored(1).name, "Item 0003");
    EXPECT_EQ(row(w, 1).at(1), "Item 0003");
}

// Up and Down save the row and move the editor to the same column on the neighbouring row.
TEST_F(EditInPlaceTest, UpAndDownSaveTheRowAndEditTheNeighboursSameCell) {
    const ui::WindowId w = openList(8);
    op.pick(w, "?LIST", 2);
    op.press(w, "?CHANGE");
    op.key(w, key::Tab);
    op.type(w, "?EditInPlace", "second", false);
    op.key(w, key::Down);
    EXPECT_EQ(stored(2).name, "SECOND");
    ui::ControlView ed = editor(w);
    EXPECT_TRUE(ed.visible);
    EXPECT_EQ(ed.overRow, 3);
    EXPECT_EQ(ed.overColumn, 2);
    op.type(w, "?EditInPlace", "third", false);
    op.key(w, key::Up);
    EXPECT_EQ(stored(3).name, "THIRD");
    EXPECT_EQ(editor(w).overRow, 2);
    op.type(w, "?EditInPlace", "?", false);
    op.key(w, key::Enter);
    EXPECT_EQ(stored(2).name, "UNKNOWN") << "the accepted hook changed the cell";

    // Down from the page's last row scrolls the list.
    op.pick(w, "?LIST", 5);
    op.press(w, "?CHANGE");
    op.key(w, key::Tab);
    op.type(w, "?EditInPlace", "fifth", false);
    op.key(w, key::Down);
    EXPECT_EQ(stored(5).name, "FIFTH");
    // Down on the page's last row keeps the editor on row 5 but scrolls the list by one, so row 5
    // now holds id 6.
    EXPECT_EQ(editor(w).overRow, 5);
    EXPECT_EQ(row(w, 5).at(0), "6");
    op.key(w, key::Esc);
    EXPECT_EQ(navigatorEvents(), 0);
}

// After the delete, the next row becomes the selected one, and no dialog is shown.
TEST_F(EditInPlaceTest, DeleteRemovesTheRowWithoutAQuestion) {
    const ui::WindowId w = openList(4);
    op.pick(w, "?LIST", 2);
    op.press(w, "?DELETE");
    EXPECT_FALSE(stored(2).found);
    EXPECT_EQ(op.control(w, "?LIST").rows.size(), 3u);
    EXPECT_EQ(row(w, op.control(w, "?LIST").selected).at(0), "3");
    EXPECT_TRUE(session.frontEnd().dialogs().empty());
}

// Moving the focus to another control saves the row and hides the editor.
TEST_F(EditInPlaceTest, LeavingTheListSavesTheRow) {
    const ui::WindowId w = openList(3);
    op.press(w, "?CHANGE");
    op.key(w, key::Tab);
    op.type(w, "?EditInPlace", "left", false);
    op.select(w, "?OTHER");
    EXPECT_EQ(stored(1).name, "LEFT");
    EXPECT_FALSE(editor(w).visible);
    EXPECT_EQ(op.focus(w), op.control(w, "?OTHER").number);
}

}  // namespace
