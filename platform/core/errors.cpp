/*
 * Keeps a per-thread error status and turns message numbers into operator messages. setError and
 * setFileError each fill one half of the status and clear the other, while file, field and keyName
 * stay until set again. ErrorManager holds a locked table: compose copies an entry and substitutes
 * placeholders from the calling thread's status in one pass, and throwMessage hands the result to
 * the display hook or to the debug output. Procedure-name stacks are kept per thread and per
 * manager, keyed by an id no other manager shares.
 */
#include "platform/core/errors.h"

#include <atomic>
#include <unordered_map>

#include "platform/core/debug_log.h"
#include "platform/core/text.h"

namespace core {

std::string errorCodeText(int code) {
    switch (code) {
    case errc::kNoError: return {};
    case errc::kFileNotFound: return "File Not Found";
    case errc::kPathNotFound: return "Path Not Found";
    case errc::kTooManyOpenFiles: return "Too Many Open Files";
    case errc::kAccessDenied: return "Access Denied";
    case errc::kEntryNotFound: return "Entry Not Found";
    case errc::kFileLocked: return "File Is Locked";
    case errc::kRecordNotAvailable: return "Record Not Available";
    case errc::kRecordNotFound: return "Record Not Found";
    case errc::kFileNotOpen: return "File Not Open";
    case errc::kDuplicateKey: return "Creates Duplicate Key";
    case errc::kRecordHeld: return "Record Is Already Held";
    case errc::kInvalidRecord: return "Invalid Record Declaration";
    case errc::kFileAlreadyOpen: return "File Already Open";
    case errc::kNotSupported: return "Function Not Supported";
    case errc::kRecordChanged: return "Record Changed By Another Station";
    case errc::kFileSystemError: return "File System Error";
    // Codes outside the table keep their number in the text: 77 gives "Unknown Error 77".
    default: return "Unknown Error " + std::to_string(code);
    }
}

ErrorStatus& threadErrors() {
    // Each thread gets its own status on first use, so a failure on one thread never changes what
    // another thread reads.
    thread_local ErrorStatus status;
    return status;
}

void setError(int code, std::string_view text) {
    ErrorStatus& s = threadErrors();
    s.code = code;
    s.text.assign(text);
    // Clears the driver's code and text so that an earlier driver message cannot reach %ErrorText;
    // file, field and keyName are left as they were.
    s.fileCode = 0;
    s.fileText.clear();
}

void setFileError(int code, std::string_view driverText, int driverCode) {
    ErrorStatus& s = threadErrors();
    s.code = code;
    // Clears the caller's text so that errorText() falls back to the code's own text.
    s.text.clear();
    s.fileCode = driverCode;
    s.fileText.assign(driverText);
}

void clearError() { setError(errc::kNoError); }

int errorCode() { return threadErrors().code; }

std::string errorText() {
    const ErrorStatus& s = threadErrors();
    // Unlike %ErrorText, this ignores fileText: after setFileError(90, ...) it gives "File System
    // Error".
    return s.text.empty() ? errorCodeText(s.code) : s.text;
}

namespace {

// What %ErrorText stands for: for a failure of the file system or database underneath, the
// driver's own words say more than the general "File System Error".
std::string substitutedErrorText(const ErrorStatus& s) {
    // For code 90, the driver's text wins even over an explicit text; for other codes, the
    // explicit text comes first.
    if (s.code == errc::kFileSystemError && !s.fileText.empty()) return s.fileText;
    if (!s.text.empty()) return s.text;
    // The driver's words say which path, drive or folder: "Path Not Found: drive Q: has no
    // entry in [Drives] of ...".
    if (!s.fileText.empty()) return errorCodeText(s.code) + ": " + s.fileText;
    return errorCodeText(s.code);
}

bool startsWithNoCase(std::string_view text, std::size_t at, std::string_view token) {
    // Called only with `at` inside text, so the subtraction cannot wrap; case is folded on both
    // sides, so "%FILE" matches "%File".
    if (text.size() - at < token.size()) return false;
    return upper(text.substr(at, token.size())) == upper(token);
}

// Replaces the placeholders in one pass, so that a substituted value that itself contains
// "%File" or the like is shown as it is.
std::string substitute(std::string_view text, std::string_view message, const ErrorStatus& s) {
    struct Token {
        std::string_view name;
        std::string value;
    };
    // Each value is computed once before the scan, from the status as it stands now.
    const Token tokens[] = {
        {"%ErrorText", substitutedErrorText(s)},
        {"%ErrorCode", std::to_string(s.code)},
        {"%Message", std::string(message)},
        {"%Field", s.field},
        {"%File", s.file},
    };
    std::string out;
    out.reserve(text.size() + 64);
    for (std::size_t i = 0; i < text.size();) {
        bool replaced = false;
        if (text[i] == '%') {
            for (const Token& t : tokens) {
                // A token matches as a prefix, so "%Filename" becomes the file name followed by
                // "name"; a '%' that starts no token is copied as it is.
                if (startsWithNoCase(text, i, t.name)) {
                    out += t.value;
                    i += t.name.size();
                    replaced = true;
                    break;
                }
            }
        }
        if (!replaced) out.push_back(text[i++]);
    }
    return out;
}

// The counter starts at 1 and never hands out an id twice, so a manager made later never sees
// stacks left by an earlier one.
std::atomic<std::uint64_t> nextManagerId{1};

// Each thread's procedure-name stacks, one per error manager.
std::vector<std::string>& procedureStack(std::uint64_t managerId) {
    thread_local std::unordered_map<std::uint64_t, std::vector<std::string>> stacks;
    // operator[] creates an empty stack the first time this thread uses a manager.
    return stacks[managerId];
}

}  // namespace

// The id is taken before the table is filled; define locks for each entry, so the constructor
// needs no lock of its own.
ErrorManager::ErrorManager() : id_(nextManagerId.fetch_add(1)) {
    // The standard table. Failures of a table operation are program-level: the procedure that
    // met them gives up its work. Refusals that the operator can correct are user-level.
    // Confirmations answer Cancel when nobody is there to answer them.
    define(msg::kAccessDenied, Level::Notify, "Access Denied",
           "Could not get write access to %File so trying read-only.");
    define(msg::kAbnormalClose, Level::Program, "Abnormal Close",
           "Error: (%ErrorText) %File was not closed properly. Its keys may need rebuilding.");
    define(msg::kOpenError, Level::Program, "File Open Error",
           "Error: (%ErrorText) attempting to open the file %File.");
    define(msg::kRetrieveError, Level::Program, "Record Retrieval Error",
           "Error: (%ErrorText) attempting to access a record from the %File file.");
    define(msg::kAddError, Level::Program, "Record Insert Error",
           "Error: (%ErrorText) attempting to add a new record to the %File file.");
    define(msg::kPutError, Level::Program, "Record Update Error",
           "Error: (%ErrorText) attempting to change a record in the %File file.");
    define(msg::kDeleteError, Level::Program, "Record Delete Error",
           "Error: (%ErrorText) attempting to delete a record from the %File file.");
    define(msg::kCloseError, Level::Program, "File Close Error",
           "Error: (%ErrorText) attempting to close the file %File.");
    define(msg::kFileNotFound, Level::Program, "File Not Found",
           "The file %File could not be found.");
    define(msg::kCreateError, Level::Program, "File Creation Error",
           "Error: (%ErrorText) creating %File.");
    define(msg::kRecordChanged, Level::User, "Record Changed",
           "Another window or workstation changed this record in %File after you read it, so "
           "nothing was saved over it. The record is shown again as it is stored now: make "
           "your changes again.");
    define(msg::kRecordHeld, Level::User, "Record In Use",
           "This record is held by another station. Try again later.");
    define(msg::kDuplicateKey, Level::User, "Duplicate Key Error",
           "Adding this record creates a duplicate entry for the key: %Message");
    define(msg::kFieldOutOfRange, Level::User, "Range Error",
           "The value of %Field must be in the range %Message.");
    define(msg::kFieldNotInFile, Level::User, "Field contents error",
           "The value of %Field must be found in the %Message file.");
    define(msg::kFieldNotInList, Level::User, "Value Error",
           "The value of %Field must be in the list : %Message.");
    define(msg::kFieldNotTrue, Level::User, "Value Error",
           "The value of %Field must be true.");
    define(msg::kRestrictDelete, Level::User, "Referential Integrity Delete Error",
           "This record is referenced from the file %File. "
           "This record cannot be deleted while these references exist.");
    define(msg::kRestrictUpdate, Level::User, "Referential Integrity Update Error",
           "This record is referenced from the file %File. Linking field(s) have been "
           "restricted from change and have been reset to original values.");
    define(msg::kConfirmCancel, Level::Cancel, "Confirm Cancel",
           "Are you sure you want to cancel the changes?");
    define(msg::kConfirmDelete, Level::Cancel, "Confirm Delete",
           "Are you sure you want to delete the highlighted record?");
    define(msg::kNoRecords, Level::Notify, "No Records",
           "There are no records available to process.");
}

void ErrorManager::setDisplayHook(DisplayHook hook) {
    std::lock_guard lock(mutex_);
    hook_ = std::move(hook);
}

void ErrorManager::define(int id, Level level, std::string title, std::string text) {
    std::lock_guard lock(mutex_);
    // An existing id is overwritten, so a caller can change a standard message's level, title or
    // text.
    table_[id] = Entry{level, std::move(title), std::move(text)};
}

ShownMessage ErrorManager::compose(int id, std::string_view message) const {
    // An unknown id counts as Program level; if the caller passed a message, " %Message" is
    // appended so that the caller's words still appear.
    Entry entry{Level::Program, "Unknown Message",
                "Message " + std::to_string(id) + " is not in the message table."};
    {
        std::lock_guard lock(mutex_);
        auto it = table_.find(id);
        // The entry is copied so that substitution runs outside the lock while define may change
        // the table.
        if (it != table_.end()) entry = it->second;
        else if (!message.empty()) entry.text += " %Message";
    }
    // Placeholders come from the calling thread's status, not from the thread that defined the
    // message.
    const ErrorStatus& status = threadErrors();
    ShownMessage shown;
    shown.id = id;
    shown.level = entry.level;
    shown.title = substitute(entry.title, message, status);
    shown.text = substitute(entry.text, message, status);
    return shown;
}

Level ErrorManager::throwMessage(int id, std::string_view message) {
    const ShownMessage shown = compose(id, message);
    DisplayHook hook;
    {
        std::lock_guard lock(mutex_);
        // The hook is copied under the lock so that a concurrent setDisplayHook cannot replace the
        // function while it runs.
        hook = hook_;
    }
    // The hook may wait for the operator for a long time; other threads must be able to
    // report their own errors meanwhile, so it runs outside the lock.
    if (hook) return hook(shown);
    // Without a hook, the line reads, for example, "File Not Found: The file x could not be found.
    // [SaveForm]", and the answer is the message's own level.
    std::string line = shown.title + ": " + shown.text;
    const std::string procedure = procedureName();
    if (!procedure.empty()) line += " [" + procedure + "]";
    debugOutput(line);
    return shown.level;
}

Level ErrorManager::throwFile(int id, std::string_view file) {
    // The name stays in the thread's status after the message, so later messages on this thread
    // show it for %File until it is set again.
    threadErrors().file.assign(file);
    return throwMessage(id);
}

void ErrorManager::pushProcedure(std::string_view name) {
    procedureStack(id_).emplace_back(name);
}

void ErrorManager::popProcedure() {
    auto& stack = procedureStack(id_);
    // A pop with nothing pushed does nothing.
    if (!stack.empty()) stack.pop_back();
}

std::string ErrorManager::procedureName() const {
    const auto& stack = procedureStack(id_);
    // Returns a copy, which is empty when this thread has pushed no name on this manager.
    return stack.empty() ? std::string() : stack.back();
}

ErrorManager& appErrors() {
    // Built on the first call; C++ makes the initialization of a static local thread-safe.
    static ErrorManager manager;
    return manager;
}

}  // namespace core
