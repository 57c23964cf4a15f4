// Shared by the tests of the process manager, the combo over a view and the report manager:
// a fresh folder with SQLite databases, two small tables of the tests' own (ITEMS, each with
// a group and an owner, and OWNERS), and the error manager's messages shown as boxes.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/core/errors.h"
#include "platform/core/runtime_settings.h"
#include "platform/data/file_manager.h"
#include "platform/data/table.h"
#include "platform/ui/message_box.h"
#include "tests/platform/ui/ui_test_support.h"

namespace managerstest {

namespace fs = std::filesystem;

namespace itm {
constexpr int Id = 1, Group = 2, Name = 3, Owner = 4;
constexpr int PK = 0, IX_Name = 1, IX_Group = 2, IX_Owner = 3;
}  // namespace itm
namespace own {
constexpr int Code = 1, Name = 2;
constexpr int PK = 0;
}  // namespace own

inline const data::TableDecl& itemsDecl() {
    static const data::TableDecl d = [] {
        data::TableDecl t;
        t.label = "ITEMS";
        t.driver = data::DriverKind::Sql;
        t.externalName = "dbo.ITEMS";
        t.owner = data::OwnerRole::Personnel;
        t.database = "Personal";
        t.createWhenMissing = true;
        data::RecordLayout l("ITM");
        l.addLong("ITM_Id", "ITM_Id");
        l.addShort("ITM_Group", "ITM_Group");
        l.addString("ITM_Name", 20, "ITM_Name");
        l.addShort("ITM_Owner", "ITM_Owner");
        t.layout = std::move(l);
        t.addKey(data::KeyDecl{"PK_ITEMS", {itm::Id}, data::kPrimary, {}, {}});
        t.addKey(data::KeyDecl{"IX_Name", {itm::Name}, data::kDuplicates | data::kNoCase, {}, {}});
        t.addKey(data::KeyDecl{"IX_Group", {itm::Group, itm::Id}, data::kDuplicates, {}, {}});
        t.addKey(data::KeyDecl{"IX_Owner", {itm::Owner}, data::kDuplicates, {}, {}});
        return t;
    }();
    return d;
}

inline const data::TableDecl& ownersDecl() {
    static const data::TableDecl d = [] {
        data::TableDecl t;
        t.label = "OWNERS";
        t.driver = data::DriverKind::Sql;
        t.externalName = "dbo.OWNERS";
        t.owner = data::OwnerRole::Personnel;
        t.database = "Personal";
        t.createWhenMissing = true;
        data::RecordLayout l("OWN");
        l.addShort("OWN_Code", "OWN_Code");
        l.addString("OWN_Name", 20, "OWN_Name");
        t.layout = std::move(l);
        t.addKey(data::KeyDecl{"PK_OWNERS", {own::Code}, data::kPrimary, {}, {}});
        return t;
    }();
    return d;
}

// One thread's instance of ITEMS and OWNERS with their managers.
struct Tables {
    data::Table items{itemsDecl()};
    data::Table owners{ownersDecl()};
    data::FileManager itemsFm{items, "ITEMS"};
    data::FileManager ownersFm{owners, "OWNERS"};
    Tables() {
        itemsFm.init();
        ownersFm.init();
    }
    ~Tables() {
        itemsFm.kill();
        ownersFm.kill();
    }
};

// The name of item `id`: "Item 0007".
inline std::string itemName(int id) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "Item %04d", id);
    return buf;
}

class ManagersTest : public uitest::UiTest {
protected:
    void SetUp() override {
        folder_ = std::make_unique<uitest::TempFolder>();
        dir = folder_->path();
        fs::create_directories(dir / "db");
        fs::create_directories(dir / "c");
        core::appIni().open(dir / "Tarvo.INI");
        core::appIni().update("Database", "Driver", "sqlite");
        core::appIni().update("Database", "Folder", (dir / "db").string());
        core::appIni().update("Drives", "C", (dir / "c").string());
        core::applyRuntimeSettings(core::appIni());
        core::clearError();
        ui::installErrorDisplay(core::appErrors());
    }

    void TearDown() override {
        // Whatever a failed test left running ends before the settings go.
        session.frontEnd().closeDownOrStop(std::chrono::seconds(60));
        core::appErrors().setDisplayHook(nullptr);
        core::appIni().close();
        folder_.reset();
    }

    // Fills ITEMS with ids 1..n: group id % groups + 1, owner id % 3 + 1, names in reverse
    // order of the ids so that the name key and the primary key differ; and three owners.
    void fill(int n, int groups = 1) {
        Tables t;
        ASSERT_EQ(t.itemsFm.open(), core::Level::Benign);
        ASSERT_EQ(t.ownersFm.open(), core::Level::Benign);
        data::Transaction tx(t.itemsFm);
        for (int id = 1; id <= n; ++id) {
            data::Record& r = t.items.record();
            r.clear();
            r.setInteger(itm::Id, id);
            r.setInteger(itm::Group, id % groups + 1);
            r.setText(itm::Name, itemName(n + 1 - id));
            r.setInteger(itm::Owner, id % 3 + 1);
            ASSERT_EQ(t.itemsFm.insert(), core::Level::Benign);
        }
        ASSERT_EQ(tx.commit(), core::Level::Benign);
        for (int o = 1; o <= 3; ++o) {
            data::Record& r = t.owners.record();
            r.clear();
            r.setInteger(own::Code, o);
            r.setText(own::Name, "Owner " + std::to_string(o));
            ASSERT_EQ(t.ownersFm.insert(), core::Level::Benign);
        }
        t.itemsFm.close();
        t.ownersFm.close();
    }

    // Waits until a window with this caption is open, without waiting for the program to
    // settle (a process at work never does); its id.
    ui::WindowId waitForOpen(const std::string& caption) {
        std::vector<ui::WindowView> last;
        const bool ok = ui::waitForViews(
            [&](const std::vector<ui::WindowView>& views) {
                for (const auto& v : views)
                    if (v.caption == caption) return true;
                return false;
            },
            std::chrono::seconds(30));
        if (!ok) throw std::runtime_error("no window " + caption);
        for (const auto& v : ui::windowViews())
            if (v.caption == caption) return v.id;
        throw std::runtime_error("no window " + caption);
    }

    fs::path dir;

private:
    std::unique_ptr<uitest::TempFolder> folder_;
};

}  // namespace managerstest
