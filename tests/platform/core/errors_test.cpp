/*
 * Checks the per-thread error status and ErrorManager. setError, setFileError and clearError fill
 * the calling thread's ErrorStatus, which also holds the file and field names. ErrorManager
 * composes numbered messages into a title, text and level by substituting %-placeholders from that
 * status and from a message argument. It hands the result to a display hook, or writes it to the
 * debug output when no hook is set. It also keeps a stack of procedure names per thread and per
 * manager, which ProcedureName pushes and pops as a scope guard.
 */
#include "platform/core/errors.h"

#include <gtest/gtest.h>

#include "tests/support/temp_folder.h"

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/debug_log.h"

namespace core {
namespace {

namespace fs = std::filesystem;

using testsupport::TempFolder;

// Each test starts from a clean status of its thread.
class ErrorsTest : public ::testing::Test {
protected:
    // threadErrors() belongs to the calling thread and outlives a single test, so it is reset on
    // entry and on exit.
    void SetUp() override { threadErrors() = ErrorStatus{}; }
    void TearDown() override { threadErrors() = ErrorStatus{}; }
};

TEST_F(ErrorsTest, CodesHaveTheirTexts) {
    // Unknown codes get "Unknown Error" followed by the number instead of an empty text.
    const std::vector<std::pair<int, std::string>> cases = {
        {errc::kNoError, ""},
        {errc::kFileNotFound, "File Not Found"},
        {errc::kAccessDenied, "Access Denied"},
        {errc::kEntryNotFound, "Entry Not Found"},
        {errc::kRecordNotAvailable, "Record Not Available"},
        {errc::kRecordNotFound, "Record Not Found"},
        {errc::kFileNotOpen, "File Not Open"},
        {errc::kDuplicateKey, "Creates Duplicate Key"},
        {errc::kInvalidRecord, "Invalid Record Declaration"},
        {errc::kFileSystemError, "File System Error"},
        {12345, "Unknown Error 12345"},
    };
    for (const auto& [code, text] : cases) {
        EXPECT_EQ(errorCodeText(code), text) << code;
        // Without an explicit text, errorText reports the code's standard text. An explicit text,
        // as used below, replaces it.
        setError(code);
        EXPECT_EQ(errorCode(), code);
        EXPECT_EQ(errorText(), text);
    }
    setError(errc::kRecordNotFound, "No such employee");
    EXPECT_EQ(errorText(), "No such employee");
    clearError();
    EXPECT_EQ(errorCode(), 0);
    EXPECT_EQ(errorText(), "");
}

TEST_F(ErrorsTest, EachThreadHasItsOwnStatus) {
    setError(errc::kRecordNotFound);
    threadErrors().file = "TARJETA";
    int otherCodeAtStart = -1;
    std::string otherFileAtStart = "x";
    // A fresh thread starts with code 0 and an empty file name, and nothing it sets reaches this
    // thread's status.
    std::thread other([&] {
        otherCodeAtStart = errorCode();
        otherFileAtStart = threadErrors().file;
        setFileError(errc::kFileSystemError, "disk I/O error", 10);
        threadErrors().file = "LUGAR";
    });
    other.join();
    EXPECT_EQ(otherCodeAtStart, 0);
    EXPECT_EQ(otherFileAtStart, "");
    EXPECT_EQ(errorCode(), errc::kRecordNotFound);
    EXPECT_EQ(threadErrors().file, "TARJETA");
    EXPECT_EQ(threadErrors().fileText, "");
}

TEST_F(ErrorsTest, SetErrorClearsTheDriverPart) {
    // setFileError also stores the driver's own code and text. A later plain setError wipes both.
    setFileError(errc::kFileSystemError, "database is locked", 5);
    EXPECT_EQ(errorCode(), errc::kFileSystemError);
    EXPECT_EQ(errorText(), "File System Error");
    EXPECT_EQ(threadErrors().fileCode, 5);
    EXPECT_EQ(threadErrors().fileText, "database is locked");
    setError(errc::kRecordNotFound);
    EXPECT_EQ(threadErrors().fileCode, 0);
    EXPECT_EQ(threadErrors().fileText, "");
}

TEST_F(ErrorsTest, StandardMessagesAfterSubstitution) {
    ErrorManager manager;
    struct Case {
        int id;
        std::string message;
        std::string title;
        std::string text;
        Level level;
    };
    ErrorStatus& status = threadErrors();
    status.file = "LUGAR";
    status.field = "TAR:TAR_Legajo";
    setError(errc::kAccessDenied);
    // %File and %Field come from the status, %ErrorText from the current code's text, and %Message
    // from compose's second argument. Each message carries its own fixed level.
    const std::vector<Case> cases = {
        {msg::kAccessDenied, "", "Access Denied",
         "Could not get write access to LUGAR so trying read-only.", Level::Notify},
        {msg::kCreateError, "", "File Creation Error",
         "Error: (Access Denied) creating LUGAR.", Level::Program},
        {msg::kOpenError, "", "File Open Error",
         "Error: (Access Denied) attempting to open the file LUGAR.", Level::Program},
        {msg::kDuplicateKey, "TAR:IX_Reloj_Tarjeta", "Duplicate Key Error",
         "Adding this record creates a duplicate entry for the key: TAR:IX_Reloj_Tarjeta",
         Level::User},
        {msg::kFieldNotInFile, "Emplea", "Field contents error",
         "The value of TAR:TAR_Legajo must be found in the Emplea file.", Level::User},
        {msg::kFieldNotInList, "'Si','No','Pasivo'", "Value Error",
         "The value of TAR:TAR_Legajo must be in the list : 'Si','No','Pasivo'.", Level::User},
        {msg::kRestrictDelete, "", "Referential Integrity Delete Error",
         "This record is referenced from the file LUGAR. This record cannot be deleted while "
         "these references exist.",
         Level::User},
        {msg::kRestrictUpdate, "", "Referential Integrity Update Error",
         "This record is referenced from the file LUGAR. Linking field(s) have been restricted "
         "from change and have been reset to original values.",
         Level::User},
        {msg::kNoRecords, "", "No Records", "There are no records available to process.",
         Level::Notify},
    };
    for (const Case& c : cases) {
        const ShownMessage shown = manager.compose(c.id, c.message);
        EXPECT_EQ(shown.id, c.id);
        EXPECT_EQ(shown.title, c.title) << c.id;
        EXPECT_EQ(shown.text, c.text) << c.id;
        EXPECT_EQ(shown.level, c.level) << c.id;
    }
    // Every message the program cites has its own entry.
    for (int id : {msg::kAbnormalClose, msg::kRetrieveError, msg::kAddError, msg::kPutError,
                   msg::kDeleteError, msg::kCloseError, msg::kFileNotFound,
                   msg::kRecordChanged, msg::kRecordHeld, msg::kFieldOutOfRange,
                   msg::kFieldNotTrue, msg::kConfirmCancel, msg::kConfirmDelete}) {
        // Any id without an entry composes with the title "Unknown Message".
        EXPECT_NE(manager.compose(id).title, "Unknown Message") << id;
    }
}

TEST_F(ErrorsTest, ErrorTextOfAFileSystemErrorIsTheDriversText) {
    ErrorManager manager;
    threadErrors().file = "HORADEV";
    // For kFileSystemError, %ErrorText is the driver's text rather than "File System Error".
    // %ErrorCode gives the number: 90 here and 35 for kRecordNotFound.
    setFileError(errc::kFileSystemError, "no such table: HORADEV", 1);
    EXPECT_EQ(manager.compose(msg::kOpenError).text,
              "Error: (no such table: HORADEV) attempting to open the file HORADEV.");
    manager.define(900, Level::User, "Codes", "%ErrorCode/%ErrorText");
    EXPECT_EQ(manager.compose(900).text, "90/no such table: HORADEV");
    setError(errc::kRecordNotFound);
    EXPECT_EQ(manager.compose(900).text, "35/Record Not Found");
}

TEST_F(ErrorsTest, SubstitutedValuesAreNotSubstitutedAgain) {
    ErrorManager manager;
    threadErrors().file = "%Field";
    threadErrors().field = "F";
    // Substitution makes one pass. Inserted values such as "%Field" and "%File" stay literal,
    // names match in any case, and "100%" and the unknown "%Other" pass through unchanged.
    manager.define(901, Level::User, "T %message", "%File|%Message|%FIELD|100%|%Other");
    const ShownMessage shown = manager.compose(901, "%File");
    EXPECT_EQ(shown.title, "T %File");
    EXPECT_EQ(shown.text, "%Field|%File|F|100%|%Other");
}

TEST_F(ErrorsTest, UnknownMessageNamesItsNumber) {
    ErrorManager manager;
    // An undefined id still yields a text naming its number and message. A later define replaces
    // it and sets its level.
    const ShownMessage shown = manager.compose(777, "detail");
    EXPECT_EQ(shown.id, 777);
    EXPECT_NE(shown.text.find("777"), std::string::npos);
    EXPECT_NE(shown.text.find("detail"), std::string::npos);
    manager.define(777, Level::Fatal, "Mine", "Now known: %Message");
    EXPECT_EQ(manager.compose(777, "yes").text, "Now known: yes");
    EXPECT_EQ(manager.compose(777).level, Level::Fatal);
}

TEST_F(ErrorsTest, TheHookShowsTheMessageAndGivesTheAnswer) {
    ErrorManager manager;
    std::vector<ShownMessage> shown;
    // The hook's return value becomes the result of throwFile and throwMessage. throwFile's name
    // fills %File, as shown[0] proves with SEDEINI.
    manager.setDisplayHook([&](const ShownMessage& m) {
        shown.push_back(m);
        return Level::Cancel;
    });
    EXPECT_EQ(manager.throwFile(msg::kAccessDenied, "SEDEINI"), Level::Cancel);
    EXPECT_EQ(manager.throwMessage(msg::kDuplicateKey, "SED:PK_SEDE_RELOJ"), Level::Cancel);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].text, "Could not get write access to SEDEINI so trying read-only.");
    EXPECT_EQ(shown[0].title, "Access Denied");
    EXPECT_EQ(shown[1].text,
              "Adding this record creates a duplicate entry for the key: SED:PK_SEDE_RELOJ");
}

TEST_F(ErrorsTest, WithoutAHookTheMessageGoesToTheDebugOutput) {
    TempFolder tmp;
    const fs::path log = tmp.path() / "debug.log";
    ASSERT_TRUE(setDebugLogFile(log));
    ErrorManager manager;
    manager.pushProcedure("BrowseLugar");
    threadErrors().file = "LUGAR";
    // With no hook, the answer is the message's own level, and the debug line carries the title,
    // the text and the current procedure name.
    const Level answer = manager.throwMessage(msg::kRestrictDelete);
    manager.popProcedure();
    ASSERT_TRUE(setDebugLogFile({}));
    EXPECT_EQ(answer, Level::User);
    std::ifstream in(log);
    std::string line;
    ASSERT_TRUE(std::getline(in, line));
    EXPECT_NE(line.find("Referential Integrity Delete Error"), std::string::npos) << line;
    EXPECT_NE(line.find("referenced from the file LUGAR"), std::string::npos) << line;
    EXPECT_NE(line.find("BrowseLugar"), std::string::npos) << line;
}

TEST_F(ErrorsTest, ProcedureNamesStackPerThread) {
    ErrorManager manager;
    EXPECT_EQ(manager.procedureName(), "");
    manager.pushProcedure("Main");
    manager.pushProcedure("BrowseSedes");
    std::string seenByOther = "x";
    // The other thread sees an empty stack on this manager, and its push never reaches this
    // thread's stack.
    std::thread other([&] {
        seenByOther = manager.procedureName();
        manager.pushProcedure("UpdateSede");
    });
    other.join();
    EXPECT_EQ(seenByOther, "");
    EXPECT_EQ(manager.procedureName(), "BrowseSedes");
    manager.popProcedure();
    EXPECT_EQ(manager.procedureName(), "Main");
    manager.popProcedure();
    manager.popProcedure();  // one pop too many does no harm
    EXPECT_EQ(manager.procedureName(), "");

    // Another manager on the same thread keeps its own stack.
    ErrorManager second;
    manager.pushProcedure("A");
    EXPECT_EQ(second.procedureName(), "");
    manager.popProcedure();
}

// The name scope pops its name on every way out: at its end, by an exception, by a reset of
// the optional a window procedure keeps it in (a second reset pops nothing more).
TEST_F(ErrorsTest, AProcedureNameScopePopsOnEveryWayOut) {
    ErrorManager manager;
    manager.pushProcedure("Main");
    {
        // The constructor pushes and the destructor pops, so the name goes away at scope end and
        // during stack unwinding alike.
        ProcedureName name("BrowseSedes", manager);
        EXPECT_EQ(manager.procedureName(), "BrowseSedes");
    }
    EXPECT_EQ(manager.procedureName(), "Main");
    try {
        ProcedureName name("UpdateSede", manager);
        throw std::runtime_error("left early");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(manager.procedureName(), "Main");
    std::optional<ProcedureName> kept;
    kept.emplace("SeleccionarReloj", manager);
    EXPECT_EQ(manager.procedureName(), "SeleccionarReloj");
    kept.reset();
    // reset on an empty optional destroys nothing, so the second reset pops nothing.
    kept.reset();
    EXPECT_EQ(manager.procedureName(), "Main");
}

TEST_F(ErrorsTest, MessagesFromManyThreadsCarryTheirOwnThreadsStatus) {
    ErrorManager& manager = appErrors();
    std::mutex seenMutex;
    std::vector<ShownMessage> seen;
    // appErrors() is one process-wide manager, so its hook runs on every thread at once and guards
    // the vector with a mutex.
    manager.setDisplayHook([&](const ShownMessage& m) {
        std::lock_guard lock(seenMutex);
        seen.push_back(m);
        return Level::Benign;
    });
    constexpr int kThreads = 8;
    constexpr int kMessages = 50;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t] {
            threadErrors().field = "F" + std::to_string(t);
            for (int i = 0; i < kMessages; ++i) {
                appErrors().throwMessage(msg::kFieldNotInFile, "T" + std::to_string(t));
            }
        });
    }
    for (auto& th : threads) th.join();
    // Clearing the hook keeps this test's vector from being reached by messages in later tests.
    manager.setDisplayHook({});
    ASSERT_EQ(seen.size(), static_cast<std::size_t>(kThreads * kMessages));
    for (const ShownMessage& m : seen) {
        // "The value of F<t> must be found in the T<t> file."
        const auto f = m.text.substr(m.text.find(" F") + 2, 1);
        const auto t = m.text.substr(m.text.find(" T") + 2, 1);
        EXPECT_EQ(f, t) << m.text;
    }
}

}  // namespace
}  // namespace core
