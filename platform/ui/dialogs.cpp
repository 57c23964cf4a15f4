/*
 * Puts up the runtime's dialogs and offers the shared desktop services. Each dialog fills a fresh
 * DialogRequest, hands it to detail::runDialog and reads the answer once that returns. The
 * printer, the printer-list provider and the fallback clipboard are shared between threads under
 * servicesMutex, while waitCursors counts live WaitCursor objects. Clipboard and document opening
 * go to the installed front end when there is one, and otherwise to the local string or to
 * xdg-open, whose child process is reaped on a detached thread by spawnDetached.
 */
#include "platform/ui/dialogs.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/core/codepage.h"
#include "platform/ui/detail/state.h"
#include "platform/ui/message_box.h"
#include "platform/ui/runtime.h"

extern char** environ;

namespace ui {

namespace {

std::mutex servicesMutex;
std::string printer;        // guarded by servicesMutex
PrinterList printerList;    // guarded by servicesMutex
std::string localClipboard;  // without a front end; guarded by servicesMutex
std::atomic<int> waitCursors{0};

std::shared_ptr<DialogRequest> newRequest(DialogKind kind, std::string_view caption) {
    auto r = std::make_shared<DialogRequest>();
    r->kind = kind;
    r->caption = std::string(caption);
    return r;
}

}  // namespace

std::optional<core::Date> calendar(std::string_view caption, core::Date start) {
    auto r = newRequest(DialogKind::Calendar, caption);
    // A start of 0 (or below) means today, so calendar("", 0) opens on core::today().
    r->date = start > 0 ? start : core::today();
    detail::runDialog(r);
    return r->result().date;
}

std::optional<std::filesystem::path> saveFile(std::string_view caption, const std::filesystem::path& initial,
                                              std::vector<FileFilter> filters, std::string_view defaultExtension,
                                              const ChosenFile& toFile, std::string_view language) {
    std::filesystem::path start = initial;
    for (;;) {
        auto r = newRequest(DialogKind::SaveFile, caption);
        r->initial = start;
        // Copied, not moved: each round of the loop builds a new request and needs the filters
        // again.
        r->filters = filters;
        r->defaultExtension = std::string(defaultExtension);
        r->language = std::string(language);
        detail::runDialog(r);
        std::optional<std::filesystem::path> chosen = r->result().path;
        if (!chosen || chosen->empty()) return std::nullopt;
        // replace_extension adds the dot itself, so "report" with "pdf" becomes "report.pdf";
        // "report.txt" already has an extension and is left alone.
        if (!defaultExtension.empty() && !chosen->has_extension()) chosen->replace_extension(defaultExtension);
        // The overwrite question below is about the file toFile maps the name to, not the name as
        // typed.
        if (toFile) chosen = toFile(*chosen);
        std::error_code ec;
        // The error_code overload returns false when the status cannot be read, so such a name is
        // returned without asking.
        if (!std::filesystem::exists(*chosen, ec)) return chosen;
        // Asked in the program's language; a front end that can asks it in the toolkit's words
        // for the dialog's language, with the name as the file system has it.
        auto question = newRequest(DialogKind::Message, caption.empty() ? std::string_view("Guardar como") : caption);
        // The filename is converted to Windows-1252 because the message text is program text;
        // `replacing` keeps the file system's own name for a front end that asks the question
        // itself.
        question->text = "El archivo \"" + core::utf8ToCp1252(chosen->filename().string()) +
                         "\" ya existe.\n\xBF" "Desea reemplazarlo?";
        question->icon = Icon::Warning;
        question->buttons = {"&S\xED", "&No"};
        // No is the default, so an answer with the default button never overwrites.
        question->defaultButton = 2;
        question->replacing = *chosen;
        question->language = std::string(language);
        detail::runDialog(question);
        // Only button 1 replaces; No or closing the box (button 0) shows the save dialog again,
        // starting from the rejected name.
        if (question->result().button == 1) return chosen;
        start = *chosen;
    }
}

std::optional<std::filesystem::path> openFile(std::string_view caption, const std::filesystem::path& initial,
                                              std::vector<FileFilter> filters) {
    auto r = newRequest(DialogKind::OpenFile, caption);
    r->initial = initial;
    r->filters = std::move(filters);
    detail::runDialog(r);
    return r->result().path;
}

namespace {

// An empty list returns nothing without showing a dialog.
std::optional<int> chooseFrom(std::string_view caption, std::vector<std::string> items, int current, bool printers) {
    if (items.empty()) return std::nullopt;
    auto r = newRequest(DialogKind::Choice, caption);
    r->printers = printers;
    // Keeps current within 0..items.size(), so 7 on three items becomes 3 and -1 becomes 0 (none).
    // Clamped before items is moved.
    r->current = std::clamp(current, 0, static_cast<int>(items.size()));
    r->items = std::move(items);
    detail::runDialog(r);
    auto c = r->result().choice;
    // An answer outside 1..size is treated like a cancel.
    if (c && (*c < 1 || *c > static_cast<int>(r->items.size()))) return std::nullopt;
    return c;
}

}  // namespace

std::optional<int> choose(std::string_view caption, std::vector<std::string> items, int current) {
    return chooseFrom(caption, std::move(items), current, false);
}

int popupMenu(std::vector<std::string> items, std::vector<std::string> icons) {
    if (items.empty()) return 0;
    auto r = newRequest(DialogKind::Popup, {});
    r->items = std::move(items);
    r->icons = std::move(icons);
    detail::runDialog(r);
    const auto c = r->result().choice;
    if (!c || *c < 1 || *c > static_cast<int>(r->items.size())) return 0;
    // Choices are 1-based, so choice 1 is items[0].
    const std::string& item = r->items[*c - 1];
    // Separators and greyed items cannot be chosen.
    if (item == "-" || (!item.empty() && item[0] == '~')) return 0;
    return *c;
}

void setPrinterList(PrinterList list) {
    std::lock_guard g(servicesMutex);
    printerList = std::move(list);
}

std::vector<std::string> printerDestinations() {
    PrinterList list;
    {
        std::lock_guard g(servicesMutex);
        // Copied under the lock and called after it is released, so the provider runs without
        // holding servicesMutex.
        list = printerList;
    }
    return list ? list() : std::vector<std::string>{};
}

std::optional<std::string> printerSetup() { return printerSetup(printerDestinations()); }

std::optional<std::string> printerSetup(const std::vector<std::string>& names) {
    if (names.empty()) {
        message("No hay impresoras instaladas.", "Configurar impresora", Icon::Information);
        return std::nullopt;
    }
    const std::string now = currentPrinter();
    // When the current printer is not in the list, the first destination is preselected. With
    // {"A","B"} and "B" current, current is 2.
    int current = 1;
    for (std::size_t i = 0; i < names.size(); ++i)
        if (names[i] == now) current = static_cast<int>(i) + 1;
    auto c = chooseFrom("Print Setup", names, current, true);
    if (!c) return std::nullopt;
    // The index is valid because chooseFrom returns only choices from 1 to names.size().
    setCurrentPrinter(names[*c - 1]);
    return names[*c - 1];
}

std::string currentPrinter() {
    std::lock_guard g(servicesMutex);
    return printer;
}

void setCurrentPrinter(std::string_view destination) {
    std::lock_guard g(servicesMutex);
    printer = std::string(destination);
}

void setClipboardText(std::string_view text) {
    // With a front end the local clipboard is neither written nor read.
    if (FrontEnd* fe = frontEnd()) {
        fe->setClipboardText(std::string(text));
        return;
    }
    std::lock_guard g(servicesMutex);
    localClipboard = std::string(text);
}

std::string clipboardText() {
    if (FrontEnd* fe = frontEnd()) return fe->clipboardText();
    std::lock_guard g(servicesMutex);
    return localClipboard;
}

bool spawnDetached(const std::vector<std::string>& argv, std::function<void(int status)> ended) {
    if (argv.empty()) return false;
    std::vector<char*> args;
    // posix_spawnp takes non-const pointers; they point into argv, which outlives the call.
    for (auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    // A nonzero return means no child was started, so no reaping thread is made.
    if (posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) return false;
    // Somebody must reap the child; nobody waits for its result.
    std::thread([pid, ended = std::move(ended)] {
        int status = 0;
        // Retries only when a signal interrupts the wait.
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        if (ended) ended(status);
    }).detach();
    return true;
}

bool shellOpen(std::string_view target, std::function<void()> failed) {
    if (target.empty()) return false;
    // Target is Windows-1252 program text and is converted to UTF-8 before it becomes a path.
    return shellOpenFile(std::filesystem::path(core::cp1252ToUtf8(target)), std::move(failed));
}

bool shellOpenFile(const std::filesystem::path& file, std::function<void()> failed) {
    if (file.empty()) return false;
    if (FrontEnd* fe = frontEnd()) return fe->shellOpen(file.native(), std::move(failed));
    return openWithDesktop(file.native(), std::move(failed));
}

bool openWithDesktop(const std::string& target, std::function<void()> failed) {
    // xdg-open ends at once with a status other than 0 when the desktop has no program for the
    // file or the program refused it; when the program opens it, xdg-open may stay as long as
    // the program does, and its end says nothing more.
    std::function<void(int)> ended;
    // Without `failed`, `ended` stays empty and the reaping thread only reaps.
    if (failed)
        ended = [failed = std::move(failed)](int status) {
            // A signal-killed xdg-open (WIFEXITED false) counts as a failure, as does any nonzero
            // exit code.
            if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) failed();
        };
    return spawnDetached({"xdg-open", target}, std::move(ended));
}

WaitCursor::WaitCursor() {
    // fetch_add returns the previous count, so only the outermost of nested cursors switches it
    // on.
    if (waitCursors.fetch_add(1) == 0)
        if (FrontEnd* fe = frontEnd()) fe->setWaitCursor(true);
}

WaitCursor::~WaitCursor() {
    // Two nested cursors: the counts go 0→1 (shown), 1→2, 2→1 and 1→0 (hidden).
    if (waitCursors.fetch_sub(1) == 1)
        if (FrontEnd* fe = frontEnd()) fe->setWaitCursor(false);
}

}  // namespace ui
