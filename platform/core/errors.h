// The error manager and each thread's error status.
//
// Every table operation sets the thread's current error; procedures test it. The error
// manager turns a message number into the text of its message table, substitutes %File,
// %Field, %Message, %ErrorText and %ErrorCode from the thread's status, and hands the result
// to a display hook (the window runtime shows it as a message box; tests capture it).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace core {

// The runtime's error codes that the program meets, with their texts.
namespace errc {
constexpr int kNoError = 0;
constexpr int kFileNotFound = 2;
constexpr int kPathNotFound = 3;
constexpr int kTooManyOpenFiles = 4;
constexpr int kAccessDenied = 5;
constexpr int kEntryNotFound = 30;
constexpr int kFileLocked = 32;
constexpr int kRecordNotAvailable = 33;
constexpr int kRecordNotFound = 35;
constexpr int kFileNotOpen = 37;
constexpr int kDuplicateKey = 40;
constexpr int kRecordHeld = 43;
constexpr int kInvalidRecord = 47;
constexpr int kFileAlreadyOpen = 52;
constexpr int kNotSupported = 80;
// PUT or DELETE refused: the stored row is no longer the one this instance read (another
// window, thread or workstation changed it since).
constexpr int kRecordChanged = 89;
constexpr int kFileSystemError = 90;
}  // namespace errc

// The text the runtime gives an error code ("Creates Duplicate Key" for 40).
std::string errorCodeText(int code);

// Severity of a message, and the answer the manager returns.
enum class Level { Benign = 0, User = 1, Program = 2, Fatal = 3, Cancel = 4, Notify = 5 };

// The error status of the calling thread: each thread has its own.
struct ErrorStatus {
    int code = 0;
    std::string text;           // empty: errorCodeText(code)
    int fileCode = 0;           // the driver's own code, for code 90
    std::string fileText;       // the driver's own text
    std::string file;           // %File
    std::string field;          // %Field
    std::string keyName;        // which key refused a duplicate
};
ErrorStatus& threadErrors();
// Sets the thread's current error (and clears the driver's part).
void setError(int code, std::string_view text = {});
void setFileError(int code, std::string_view driverText, int driverCode = 0);
void clearError();
int errorCode();
std::string errorText();

// A message as it reaches the operator.
struct ShownMessage {
    int id = 0;
    std::string title;
    std::string text;
    Level level = Level::Notify;
};

class ErrorManager {
public:
    using DisplayHook = std::function<Level(const ShownMessage&)>;

    ErrorManager();

    // Replaces how messages reach the operator; without a hook they are written to the debug
    // output and answered with their level.
    void setDisplayHook(DisplayHook hook);

    // Message `id` with %Message replaced by `message`; returns the operator's answer or the
    // message's level. An unknown id shows a generic message naming it.
    Level throwMessage(int id, std::string_view message = {});
    // Message `id` about the file named `file` (%File).
    Level throwFile(int id, std::string_view file);
    // The message text after substitution, without showing it.
    ShownMessage compose(int id, std::string_view message = {}) const;

    // Adds or replaces an entry of the message table.
    void define(int id, Level level, std::string title, std::string text);

    // The calling thread's stack of procedure names.
    void pushProcedure(std::string_view name);
    void popProcedure();
    std::string procedureName() const;

private:
    struct Entry {
        Level level;
        std::string title;
        std::string text;
    };
    mutable std::mutex mutex_;
    std::map<int, Entry> table_;
    DisplayHook hook_;
    std::uint64_t id_;  // tells this manager's procedure stacks from another's
};

// Message numbers of the standard table that the program cites.
namespace msg {
constexpr int kAccessDenied = 2;
constexpr int kAbnormalClose = 3;
constexpr int kOpenError = 4;
constexpr int kRetrieveError = 5;
constexpr int kAddError = 6;
constexpr int kPutError = 7;
constexpr int kDeleteError = 8;
constexpr int kCloseError = 9;
constexpr int kFileNotFound = 11;
constexpr int kCreateError = 12;
constexpr int kRecordChanged = 13;
constexpr int kRecordHeld = 14;
constexpr int kDuplicateKey = 15;
constexpr int kFieldOutOfRange = 17;
constexpr int kFieldNotInFile = 18;
constexpr int kFieldNotInList = 19;
constexpr int kFieldNotTrue = 20;
constexpr int kRestrictDelete = 36;
constexpr int kRestrictUpdate = 37;
constexpr int kConfirmCancel = 40;
constexpr int kConfirmDelete = 41;
constexpr int kNoRecords = 45;
}  // namespace msg

// The process-wide error manager.
ErrorManager& appErrors();

// A procedure's name on the calling thread's stack of names while the scope lives: pushed when
// it is made, popped when it ends, whichever way the procedure leaves. A window procedure keeps
// one in a std::optional member, emplaced at entry and reset at its way out (a second reset
// does nothing).
class ProcedureName {
public:
    explicit ProcedureName(std::string_view name, ErrorManager& manager = appErrors()) : manager_(manager) {
        manager_.pushProcedure(name);
    }
    ~ProcedureName() { manager_.popProcedure(); }
    ProcedureName(const ProcedureName&) = delete;
    ProcedureName& operator=(const ProcedureName&) = delete;

private:
    ErrorManager& manager_;
};

}  // namespace core
