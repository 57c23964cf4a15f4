// The update-form manager on a program thread, called as a browse calls it: priming, the
// accept-all pass, saving, the unsaved-changes question, delete without a window under the
// delete rules, the history key, a failed write offered again, and the caller's buffer kept.
#include "platform/ui/managers/form_manager.h"

#include <memory>
#include <string>

#include "platform/core/text.h"
#include "platform/data/relation_manager.h"
#include "platform/ui/keys.h"
#include "platform/ui/runtime.h"
#include "platform/ui/managers/view_combo.h"
#include "tests/platform/ui/managers/managers_support.h"

namespace {

using namespace managerstest;
using core::Level;
using ui::ControlType;

std::string clipped(const std::string& s) { return std::string(core::clip(core::trimLeft(s))); }

// OWNERS may not lose an owner that items still name.
class OwnersRelations : public data::RelationManager {
public:
    OwnersRelations(data::FileManager& file, data::RelationManager& items) : RelationManager(file), items_(items) {}

protected:
    void addRelations() override {
        addRelation(items_, itm::IX_Owner, {data::Link{own::Code, itm::Owner, {}}}, data::Rule::Restrict,
                    data::Rule::Restrict);
    }

private:
    data::RelationManager& items_;
};

// One program thread's tables and relation managers.
struct FormTables {
    Tables t;
    data::RelationManager items{t.itemsFm};
    OwnersRelations owners{t.ownersFm, items};
    FormTables() {
        items.init();
        owners.init();
    }
    ~FormTables() {
        owners.kill();
        items.kill();
    }
};

// The form of one item: its id, name and owner; the owner must be 1 to 3.
class ItemForm : public ui::FormManager {
public:
    explicit ItemForm(FormTables& t) : FormManager(window_, t.items, "ItemForm"), t_(t) {}

protected:
    void primeFields() override { t_.t.items.record().setInteger(itm::Group, 5); }

    void describe() override {
        data::Record& r = t_.t.items.record();
        window_.at({0, 0, 200, 80});
        window_.add(ControlType::Entry, "?ITM:ITM_ID", {40, 4, 40, 10}).picture("@n-7").use(ui::useField(r, itm::Id));
        window_.add(ControlType::Entry, "?ITM:ITM_NAME", {40, 18, 100, 10}).picture("@s20").use(ui::useField(r, itm::Name));
        window_.add(ControlType::Entry, "?ITM:ITM_OWNER", {40, 32, 40, 10}).picture("@n-7").use(ui::useField(r, itm::Owner));
        okControl = window_.add(ControlType::Button, "?OK", {100, 60, 40, 14}, "&OK").number();
        cancelControl = window_.add(ControlType::Button, "?CANCEL", {150, 60, 40, 14}, "&Cancel").number();
        firstField = window_.number("?ITM:ITM_ID");
        addHistoryField("?ITM:ITM_NAME", itm::Name);
        addHistoryField("?ITM:ITM_OWNER", itm::Owner);
    }

    Level validateControl(int control) override {
        if (control != window_.number("?ITM:ITM_OWNER")) return Level::Benign;
        const auto owner = t_.t.items.record().integer(itm::Owner);
        if (owner >= 1 && owner <= 3) return Level::Benign;
        core::threadErrors().field = "ITM:ITM_Owner";
        return core::appErrors().throwMessage(core::msg::kFieldOutOfRange, "1 to 3");
    }

private:
    FormTables& t_;
    ui::Window window_{ui::WindowKind::MdiChild, "Item"};
};

// A form of an owner that only deletes.
class OwnerForm : public ui::FormManager {
public:
    explicit OwnerForm(FormTables& t) : FormManager(window_, t.owners, "OwnerForm") {}

protected:
    void describe() override {
        okControl = window_.add(ControlType::Button, "?OK", {}, "&OK").number();
        cancelControl = window_.add(ControlType::Button, "?CANCEL", {}, "&Cancel").number();
    }

private:
    ui::Window window_{ui::WindowKind::MdiChild, "Owner"};
};

class FormManagerTest : public ManagersTest {
protected:
    // As a browse does: holds the table open, loads the row (or marks its buffer), sets the
    // request, calls the form on its own thread and logs the response and its buffer after.
    // `again` calls the form a second time on the same thread with a change of item `again`.
    void call(int request, int id, int again = 0, int againRequest = ui::request::Change) {
        ui::start([this, request, id, again, againRequest] {
            FormTables t;
            t.items.open();
            auto once = [&](int req, int row) {
                data::Record& r = t.t.items.record();
                r.clear();
                if (row) {
                    r.setInteger(itm::Id, row);
                    t.t.itemsFm.fetch(itm::PK);
                } else {
                    r.setText(itm::Name, "caller");
                }
                ui::threadValues().request = req;
                ItemForm(t).run();
                log.add("response=" + std::to_string(ui::threadValues().response) + " buffer=" + clipped(r.text(itm::Name)));
            };
            once(request, id);
            if (again) once(againRequest, again);
            t.items.close();
        });
    }

    struct Item {
        bool found = false;
        std::string name;
        int group = 0;
        int owner = 0;
    };
    Item stored(int id) {
        Tables t;
        Item out;
        if (t.itemsFm.open() != Level::Benign) return out;
        t.items.record().setInteger(itm::Id, id);
        if (t.itemsFm.tryFetch(itm::PK) == Level::Benign) {
            out.found = true;
            out.name = clipped(t.items.record().text(itm::Name));
            out.group = static_cast<int>(t.items.record().integer(itm::Group));
            out.owner = static_cast<int>(t.items.record().integer(itm::Owner));
        }
        t.itemsFm.close();
        return out;
    }

    void waitForLog(const std::string& line) {
        for (int i = 0; i < 3000 && !log.contains(line); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_TRUE(log.contains(line)) << ::testing::PrintToString(log.lines());
    }

    std::shared_ptr<ui::DialogRequest> box(const std::string& caption) {
        auto d = op.waitForDialog();
        EXPECT_EQ(d->caption, caption) << d->text;
        return d;
    }
};

TEST_F(FormManagerTest, InsertPrimesChecksEveryFieldOnOkAndKeepsTheCallersBuffer) {
    fill(3);
    call(ui::request::Insert, 0);
    const ui::WindowId w = op.waitForWindow("Item");
    EXPECT_EQ(clipped(op.text(w, "?ITM:ITM_NAME")), "") << "primed: a clean record";
    op.type(w, "?ITM:ITM_ID", "40");
    op.type(w, "?ITM:ITM_NAME", "Nuevo");
    // The owner was never visited: the accept-all pass runs its check, selects it, saves nothing.
    op.press(w, "?OK");
    op.answer(box("Range Error"), "&OK");
    EXPECT_EQ(op.focus(w), op.control(w, "?ITM:ITM_OWNER").number);
    EXPECT_FALSE(stored(40).found);
    op.type(w, "?ITM:ITM_OWNER", "2");
    op.press(w, "?OK");
    op.waitAllEnded();
    EXPECT_TRUE(log.contains("response=1 buffer=caller")) << ::testing::PrintToString(log.lines());
    const Item item = stored(40);
    EXPECT_TRUE(item.found);
    EXPECT_EQ(item.name, "Nuevo");
    EXPECT_EQ(item.group, 5) << "the form's own priming";
    EXPECT_EQ(item.owner, 2);
}

// "OK" pressed twice before the form took the first press (a double click): the row is
// inserted once and the form closes, without a second insert refused as a duplicate.
TEST_F(FormManagerTest, ADoublePressOnOkSavesOnce) {
    fill(3);
    call(ui::request::Insert, 0);
    const ui::WindowId w = op.waitForWindow("Item");
    op.type(w, "?ITM:ITM_ID", "41");
    op.type(w, "?ITM:ITM_NAME", "Una vez");
    op.type(w, "?ITM:ITM_OWNER", "3");
    op.press(w, "?OK", 2);
    op.waitAllEnded();
    EXPECT_TRUE(log.contains("response=1 buffer=caller")) << ::testing::PrintToString(log.lines());
    EXPECT_TRUE(session.frontEnd().dialogs().empty()) << session.frontEnd().dialogs().front()->text;
    EXPECT_EQ(stored(41).name, "Una vez");
}

TEST_F(FormManagerTest, ChangeWritesTheRowBack) {
    fill(10);
    call(ui::request::Change, 7);
    const ui::WindowId w = op.waitForWindow("Item");
    EXPECT_EQ(clipped(op.text(w, "?ITM:ITM_NAME")), "Item 0004");
    op.type(w, "?ITM:ITM_NAME", "Cambiado");
    op.press(w, "?OK");
    op.waitAllEnded();
    EXPECT_TRUE(log.contains("response=1 buffer=Item 0004"));
    EXPECT_EQ(stored(7).name, "Cambiado");
    EXPECT_EQ(stored(7).owner, 7 % 3 + 1);
}

// Cancel with changes asks; its three answers.
TEST_F(FormManagerTest, CancelWithChangesAsksWhetherToSave) {
    fill(10);
    call(ui::request::Change, 7);
    const ui::WindowId w = op.waitForWindow("Item");
    op.type(w, "?ITM:ITM_NAME", "Quizas");
    op.press(w, "?CANCEL");
    auto q = box("Save Record");
    EXPECT_EQ(q->text, "Do you want to save the changes to this record?");
    op.answer(q, "Cancel");
    EXPECT_TRUE(op.isOpen(w)) << "Cancel goes back to the form";
    // Closing the window asks too; No closes without saving.
    op.close(w);
    op.answer(box("Save Record"), "No");
    op.waitAllEnded();
    EXPECT_TRUE(log.contains("response=2 buffer=Item 0004"));
    EXPECT_EQ(stored(7).name, "Item 0004");

    log.clear();
    call(ui::request::Change, 7);
    const ui::WindowId w2 = op.waitForWindow("Item");
    op.type(w2, "?ITM:ITM_NAME", "Guardado");
    op.press(w2, "?CANCEL");
    op.answer(box("Save Record"), "Yes");
    op.waitAllEnded();
    EXPECT_TRUE(log.contains("response=1 buffer=Item 0004"));
    EXPECT_EQ(stored(7).name, "Guardado");

    // Without changes Cancel just closes.
    log.clear();
    call(ui::request::Change, 7);
    const ui::WindowId w3 = op.waitForWindow("Item");
    op.press(w3, "?CANCEL");
    op.waitAllEnded();
    EXPECT_TRUE(log.contains("response=2 buffer=Guardado"));
}

// Escape leaves the form as Cancel does: with changes it asks first, without them it closes.
TEST_F(FormManagerTest, EscapeLeavesTheFormAsCancelDoes) {
    fill(10);
    call(ui::request::Change, 7);
    const ui::WindowId w = op.waitForWindow("Item");
    op.type(w, "?ITM:ITM_NAME", "Quizas", false);
    op.key(w, ui::key::Esc);
    auto q = box("Save Record");
    op.answer(q, "Cancel");
    EXPECT_TRUE(op.isOpen(w)) << "Cancel goes back to the form";
    op.key(w, ui::key::Esc);
    op.answer(box("Save Record"), "No");
    op.waitAllEnded();
    EXPECT_TRUE(log.contains("response=2 buffer=Item 0004")) << ::testing::PrintToString(log.lines());
    EXPECT_EQ(stored(7).name, "Item 0004");

    log.clear();
    call(ui::request::Change, 7);
    const ui::WindowId w2 = op.waitForWindow("Item");
    op.key(w2, ui::key::Esc);
    op.waitAllEnded();
    EXPECT_TRUE(log.contains("response=2 buffer=Item 0004")) << ::testing::PrintToString(log.lines());
}

TEST_F(FormManagerTest, DeleteAsksAndOpensNoWindow) {
    fill(10);
    call(ui::request::Delete, 7);
    auto q = box("Confirm Delete");
    EXPECT_EQ(q->text, "Are you sure you want to delete the highlighted record?");
    op.answer(q, "No");
    op.waitAllEnded();
    EXPECT_TRUE(log.contains("response=2 buffer=Item 0004"));
    EXPECT_TRUE(stored(7).found);
    EXPECT_FALSE(op.findWindow("Item"));

    log.clear();
    call(ui::request::Delete, 7);
    op.answer(box("Confirm Delete"), "Yes");
    op.waitAllEnded();
    EXPECT_TRUE(log.contains("response=1 buffer=Item 0004"));
    EXPECT_FALSE(stored(7).found);
}

TEST_F(FormManagerTest, DeleteRefusedByARestrictRuleAnswersCancelled) {
    fill(10);
    std::atomic<int> response{-1};
    ui::start([&response] {
        FormTables t;
        t.owners.open();
        t.t.owners.record().setInteger(own::Code, 2);
        t.t.ownersFm.fetch(own::PK);
        ui::threadValues().request = ui::request::Delete;
        OwnerForm(t).run();
        response = ui::threadValues().response;
        t.owners.close();
    });
    op.answer(box("Confirm Delete"), "Yes");
    auto refused = box("Referential Integrity Delete Error");
    EXPECT_NE(refused->text.find("ITEMS"), std::string::npos) << refused->text;
    op.answer(refused, "&OK");
    op.waitAllEnded();
    EXPECT_EQ(response, ui::response::Cancelled);
}

// Ctrl+' restores the focused field from the last record the form saved on this thread, also
// after the form was closed and opened again; the History button does the same.
TEST_F(FormManagerTest, HistoryKeyRestoresAFieldFromTheLastSavedRecord) {
    fill(10);
    call(ui::request::Change, 3, 8);
    const ui::WindowId w = op.waitForWindow("Item");
    op.select(w, "?ITM:ITM_NAME");
    op.key(w, ui::kHistoryKey);
    EXPECT_EQ(clipped(op.text(w, "?ITM:ITM_NAME")), "") << "nothing saved yet on this thread";
    op.type(w, "?ITM:ITM_NAME", "Historia");
    op.press(w, "?OK");
    waitForLog("response=1 buffer=Item 0008");
    const ui::WindowId w2 = op.waitForWindow("Item");
    EXPECT_EQ(clipped(op.text(w2, "?ITM:ITM_NAME")), "Item 0003");
    op.select(w2, "?ITM:ITM_NAME");
    op.key(w2, ui::kHistoryKey);
    EXPECT_EQ(clipped(op.text(w2, "?ITM:ITM_NAME")), "Historia");
    op.select(w2, "?ITM:ITM_OWNER");
    // The frame forwards its History button to the active child's thread.
    ui::post(w2, ui::Event{ui::EventKind::Accepted, ui::toolbarControl(ui::ToolbarButton::History)});
    op.waitIdle();
    EXPECT_EQ(clipped(op.text(w2, "?ITM:ITM_OWNER")), std::to_string(3 % 3 + 1)) << "the History button";
    op.press(w2, "?OK");
    op.waitAllEnded();
    EXPECT_EQ(stored(8).name, "Historia");
    EXPECT_EQ(stored(8).owner, 1);
}

// A write the table refuses keeps the form open with the operator's values; corrected, it saves.
TEST_F(FormManagerTest, FailedWriteIsOfferedAgain) {
    fill(3);
    call(ui::request::Insert, 0);
    const ui::WindowId w = op.waitForWindow("Item");
    op.type(w, "?ITM:ITM_ID", "2");
    op.type(w, "?ITM:ITM_NAME", "Repetido");
    op.type(w, "?ITM:ITM_OWNER", "1");
    op.press(w, "?OK");
    op.answer(box("Duplicate Key Error"), "&OK");
    EXPECT_TRUE(op.isOpen(w));
    EXPECT_EQ(clipped(op.text(w, "?ITM:ITM_NAME")), "Repetido");
    EXPECT_EQ(op.focus(w), op.control(w, "?ITM:ITM_ID").number);
    op.type(w, "?ITM:ITM_ID", "4");
    op.press(w, "?OK");
    op.waitAllEnded();
    EXPECT_TRUE(log.contains("response=1 buffer=caller"));
    EXPECT_EQ(stored(4).name, "Repetido");
    EXPECT_EQ(stored(2).name, "Item 0002");
}

}  // namespace
