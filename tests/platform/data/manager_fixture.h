// A fresh folder with a settings file for the manager and view tests: SQLite databases in
// "db", drive G mapped to "g", every message the error manager shows kept in shown_.
#pragma once

#include <gtest/gtest.h>

#include "tests/support/temp_folder.h"

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/core/errors.h"
#include "platform/core/runtime_settings.h"

namespace data::testing {

class ManagerFixture : public ::testing::Test {
protected:
    void SetUp() override {
        namespace fs = std::filesystem;
        dir_ = testsupport::makeTempFolder("managers");
        fs::create_directories(dir_ / "db");
        fs::create_directories(dir_ / "g");
        core::appIni().open(dir_ / "Tarvo.INI");
        core::appIni().update("Database", "Driver", "sqlite");
        core::appIni().update("Database", "Folder", (dir_ / "db").string());
        core::appIni().update("Drives", "G", (dir_ / "g").string());
        core::applyRuntimeSettings(core::appIni());
        core::clearError();
        core::appErrors().setDisplayHook([this](const core::ShownMessage& m) {
            shown_.push_back(m);
            return m.level;
        });
    }
    void TearDown() override {
        core::appErrors().setDisplayHook(nullptr);
        core::appIni().close();
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

    std::vector<int> shownIds() const {
        std::vector<int> ids;
        for (const auto& m : shown_) ids.push_back(m.id);
        return ids;
    }

    std::filesystem::path dir_;
    std::vector<core::ShownMessage> shown_;
};

}  // namespace data::testing
