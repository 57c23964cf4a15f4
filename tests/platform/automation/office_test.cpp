// The office over its UNO bridge: real LibreOffice, the fixture's or one the program starts.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>

#include "platform/automation/container.h"
#include "platform/automation/office.h"
#include "platform/core/runtime_settings.h"
#include "tests/support/office_session.h"
#include "tests/support/temp_folder.h"

namespace {

using namespace automation;

struct Call {
    Status status;
    Value result;
};

Call invoke(const ObjectPtr& object, std::string_view name, Invoke how, std::vector<Value> args = {}, Value put = {}) {
    Call c;
    const Member* m = object->find(name);
    if (!m) {
        c.status = failure(officeConnectionLost() ? kDisconnected : kUnknownName, name);
        return c;
    }
    c.result = std::move(put);
    c.status = object->invoke(*m, how, args, c.result);
    return c;
}

ObjectPtr objectOf(const Call& c) { return c.result.index() == 5 ? std::get<ObjectPtr>(c.result) : nullptr; }

ValueListPtr list(std::vector<Value> items) {
    auto l = std::make_shared<ValueList>();
    l->items = std::move(items);
    return l;
}

// A new hidden spreadsheet in the office behind `manager`.
ObjectPtr newSpreadsheet(const ObjectPtr& manager) {
    ObjectPtr desktop = objectOf(invoke(manager, "createInstance", Invoke::Call, {std::string("com.sun.star.frame.Desktop")}));
    EXPECT_TRUE(desktop);
    if (!desktop) return nullptr;
    ObjectPtr hidden = objectOf(invoke(manager, "Bridge_GetStruct", Invoke::Call, {std::string("com.sun.star.beans.PropertyValue")}));
    EXPECT_TRUE(invoke(hidden, "name", Invoke::Put, {}, std::string("Hidden")).status.ok());
    EXPECT_TRUE(invoke(hidden, "Value", Invoke::Put, {}, true).status.ok());
    // Names in any case, the frame search flags as a number, the arguments as a plain list.
    Call doc = invoke(desktop, "LOADCOMPONENTFROMURL", Invoke::Call,
                      {std::string("private:factory/scalc"), std::string("_blank"), std::int64_t(0), list({hidden})});
    EXPECT_TRUE(doc.status.ok()) << doc.status.text;
    return objectOf(doc);
}

class OfficeBridge : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string connect = testsupport::fixtureOfficeConnect();
        if (connect.empty()) GTEST_SKIP() << "needs the office fixture";
        testsupport::useOfficeSettings(folder_.path(), connect);
        ASSERT_TRUE(officeServiceManager(manager_).ok());
    }
    void TearDown() override {
        if (document_) invoke(document_, "close", Invoke::Call, {true});
        endOffice();
        core::appIni().close();
    }
    testsupport::TempFolder folder_{"office"};
    ObjectPtr manager_;
    ObjectPtr document_;
};

TEST_F(OfficeBridge, CallsByNameConvertArgumentsAndReadResults) {
    document_ = newSpreadsheet(manager_);
    ASSERT_TRUE(document_);
    EXPECT_EQ(0, officeProcessId());  // the fixture's office: not ours to start or end
    ObjectPtr sheets = objectOf(invoke(document_, "getsheets", Invoke::Call));
    ASSERT_TRUE(sheets);
    ObjectPtr sheet = objectOf(invoke(sheets, "getByIndex", Invoke::Call, {std::int64_t(0)}));
    ASSERT_TRUE(sheet);
    ObjectPtr range = objectOf(invoke(sheet, "getCellRangeByPosition", Invoke::Call,
                                      {std::int64_t(0), std::int64_t(2), std::int64_t(2), std::int64_t(2)}));
    ASSERT_TRUE(range);
    // A row of a number, a text with a Windows-1252 letter, a real: one sequence of one sequence.
    Call set = invoke(range, "setDataArray", Invoke::Call,
                      {list({list({std::int64_t(12), std::string("a\xF1o"), 12.5})})});
    ASSERT_TRUE(set.status.ok()) << set.status.text;
    // A number put on an enumeration property (centred).
    EXPECT_TRUE(invoke(range, "horijustify", Invoke::Put, {}, std::int64_t(2)).status.ok());
    EXPECT_EQ(Value(std::int64_t(2)), invoke(range, "HoriJustify", Invoke::Get).result);

    Call data = invoke(range, "getDataArray", Invoke::Call);
    ASSERT_EQ(6u, data.result.index());
    const auto& row = std::get<ValueListPtr>(std::get<ValueListPtr>(data.result)->items.at(0))->items;
    ASSERT_EQ(3u, row.size());
    EXPECT_EQ(Value(12.0), row[0]);
    EXPECT_EQ(Value(std::string("a\xF1o")), row[1]);
    EXPECT_EQ(Value(12.5), row[2]);

    // A structure read back by field names.
    Call address = invoke(range, "getRangeAddress", Invoke::Call);
    ObjectPtr a = objectOf(address);
    ASSERT_TRUE(a);
    EXPECT_EQ(Value(std::int64_t(2)), invoke(a, "startrow", Invoke::Get).result);
    EXPECT_EQ(Value(std::int64_t(2)), invoke(a, "EndColumn", Invoke::Get).result);
}

TEST_F(OfficeBridge, StructuresAreFilledByNameAndConvertedToTheirFieldTypes) {
    ObjectPtr line = objectOf(invoke(manager_, "Bridge_GetStruct", Invoke::Call, {std::string("com.sun.star.table.BorderLine")}));
    ASSERT_TRUE(line);
    EXPECT_TRUE(invoke(line, "OuterLineWidth", Invoke::Put, {}, std::int64_t(2)).status.ok());
    EXPECT_EQ(Value(std::int64_t(2)), invoke(line, "outerlinewidth", Invoke::Get).result);
    ObjectPtr border = objectOf(invoke(manager_, "Bridge_GetStruct", Invoke::Call, {std::string("com.sun.star.table.TableBorder")}));
    ASSERT_TRUE(border);
    EXPECT_TRUE(invoke(border, "LeftLine", Invoke::Put, {}, line).status.ok());
    ObjectPtr back = objectOf(invoke(border, "LeftLine", Invoke::Get));
    ASSERT_TRUE(back);
    EXPECT_EQ(Value(std::int64_t(2)), invoke(back, "OuterLineWidth", Invoke::Get).result);

    EXPECT_EQ(nullptr, line->find("NoSuchField"));
    Call unknown = invoke(manager_, "Bridge_GetStruct", Invoke::Call, {std::string("com.sun.star.table.NoSuchThing")});
    EXPECT_EQ(kMemberFailed, unknown.status.code);
    EXPECT_NE(std::string::npos, unknown.status.text.find("NoSuchThing"));
}

TEST_F(OfficeBridge, TheOfficesExceptionsBecomeFailuresWithItsMessage) {
    document_ = newSpreadsheet(manager_);
    ASSERT_TRUE(document_);
    ObjectPtr sheets = objectOf(invoke(document_, "getSheets", Invoke::Call));
    Call missing = invoke(sheets, "getByName", Invoke::Call, {std::string("NoSuchSheet")});
    EXPECT_EQ(kMemberFailed, missing.status.code);
    EXPECT_EQ(nullptr, sheets->find("7"));  // no dispatch numbers in the office
    EXPECT_EQ(nullptr, sheets->find("noSuchMethod"));
    Call load = invoke(objectOf(invoke(manager_, "createInstance", Invoke::Call, {std::string("com.sun.star.frame.Desktop")})),
                       "loadComponentFromURL", Invoke::Call,
                       {std::string("file:///nonexistent/folder/x.ods"), std::string("_blank"), std::int64_t(0), list({})});
    EXPECT_FALSE(load.status.ok());
    EXPECT_FALSE(load.status.text.empty());
    // The container reaches the office by its class identifier.
    Container container(1);
    EXPECT_TRUE(container.create(kOfficeClassId).ok());
}

TEST(OfficeSettings, NoProgramAndNoAddressMeansNoOffice) {
    testsupport::TempFolder folder("office");
    testsupport::useOfficeSettings(folder.path(), "");
    ObjectPtr manager;
    Status s = officeServiceManager(manager);
    EXPECT_EQ(kClassNotRegistered, s.code);
    EXPECT_NE(std::string::npos, s.text.find("[Office] Program"));
    EXPECT_FALSE(manager);
    core::appIni().close();
}

// The program starts its own office on its own profile, reconnects after losing it, and ends
// only the office it started.
TEST(OfficeProcess, StartedOnItsOwnProfileRestartedWhenLostAndEndedByItsId) {
    testsupport::TempFolder folder("office");
    testsupport::useOfficeSettings(folder.path(), "", "soffice");
    ObjectPtr manager;
    Status s = officeServiceManager(manager);
    ASSERT_TRUE(s.ok()) << s.text;
    const int first = officeProcessId();
    ASSERT_GT(first, 0);
    EXPECT_NE(std::string::npos, officePipeName().find(std::to_string(::getpid())));
    ObjectPtr desktop = objectOf(invoke(manager, "createInstance", Invoke::Call, {std::string("com.sun.star.frame.Desktop")}));
    ASSERT_TRUE(desktop);

    ::kill(-first, SIGKILL);  // the office dies under the program
    Call after = invoke(desktop, "getComponents", Invoke::Call);
    EXPECT_EQ(kDisconnected, after.status.code) << after.status.text;
    EXPECT_TRUE(officeConnectionLost());
    EXPECT_EQ(kDisconnected, invoke(manager, "createInstance", Invoke::Call, {std::string("x")}).status.code);

    ASSERT_TRUE(officeServiceManager(manager).ok());  // a new office
    const int second = officeProcessId();
    ASSERT_GT(second, 0);
    EXPECT_NE(first, second);
    EXPECT_FALSE(officeConnectionLost());
    EXPECT_TRUE(newSpreadsheet(manager));

    endOffice();
    EXPECT_EQ(0, officeProcessId());
    EXPECT_NE(0, ::kill(-second, 0));  // the whole group is gone
    core::appIni().close();
}

// The office's folder (its profile, macro settings included, and its copies of the data) is
// made new with a name nobody can foresee and only this user may enter: folders and links
// another user planted in the shared temporary folder under the names it could expect are
// never used nor followed, and stay as they were.
namespace fs = std::filesystem;

TEST(OfficeProcess, ItsFolderIsPrivateAndNoPlantedLinkIsFollowed) {
    testsupport::TempFolder folder("office");
    testsupport::TempFolder elsewhere("office-planted");
    const fs::path scratch = folder.path() / "tmp";
    fs::create_directories(scratch);
    const char* previous = std::getenv("TMPDIR");
    const std::string kept = previous ? previous : "";
    ::setenv("TMPDIR", scratch.c_str(), 1);
    for (int n = 1; n <= 5; ++n)
        fs::create_directory_symlink(elsewhere.path(), scratch / ("tarvo-office-" + std::to_string(::getpid()) + "_" + std::to_string(n)));
    fs::create_directories(scratch / "tarvo-office-XXXXXX");

    testsupport::useOfficeSettings(folder.path(), "", "soffice");
    ObjectPtr manager;
    Status s = officeServiceManager(manager);
    ASSERT_TRUE(s.ok()) << s.text;
    EXPECT_TRUE(newSpreadsheet(manager));
    const fs::path own = officeProfileFolder();
    EXPECT_EQ(own.parent_path(), scratch);
    EXPECT_EQ(own.filename().string().rfind("tarvo-office-", 0), 0u) << own;
    EXPECT_TRUE(fs::is_directory(fs::symlink_status(own))) << own;
    EXPECT_EQ(fs::status(own).permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_TRUE(fs::is_empty(elsewhere.path()));
    EXPECT_TRUE(fs::is_empty(scratch / "tarvo-office-XXXXXX"));

    endOffice();
    EXPECT_FALSE(fs::exists(own));
    EXPECT_TRUE(officeProfileFolder().empty());
    EXPECT_TRUE(fs::is_empty(elsewhere.path()));
    std::size_t planted = 0;
    for (const auto& e : fs::directory_iterator(scratch)) planted += e.is_symlink() ? 1 : 0;
    EXPECT_EQ(planted, 5u);
    core::appIni().close();
    if (previous) ::setenv("TMPDIR", kept.c_str(), 1);
    else ::unsetenv("TMPDIR");
}

}  // namespace
