// Platform dialogs and desktop services: calendar, file dialogs, choosing from a list, printer
// set-up, clipboard, opening documents, the wait cursor.
//
// Every dialog blocks the calling thread until the operator answers it; texts are
// Windows-1252.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/datetime.h"
#include "platform/ui/front_end.h"

namespace ui {

// A calendar captioned `caption` ("Seleccione Fecha") that starts at `start` (today when 0);
// the chosen date, or nothing when the operator cancelled.
std::optional<core::Date> calendar(std::string_view caption, core::Date start);

// The file a name chosen in the save dialog stands for, when the caller adds to the name
// (an extension): the overwrite question is asked about that file.
using ChosenFile = std::function<std::filesystem::path(const std::filesystem::path& chosen)>;

// The save-file dialog. Adds `defaultExtension` (without the dot) to a name without one, then
// makes the chosen name the file `toFile` names; when that file exists, asks whether to
// replace it and shows the dialog again on No. The path is the file system's own, as the
// operator chose it (never converted to the program's code page). `language` names the
// toolkit's language for the dialog ("nl", "de"); empty: the program's.
std::optional<std::filesystem::path> saveFile(std::string_view caption, const std::filesystem::path& initial,
                                              std::vector<FileFilter> filters = {},
                                              std::string_view defaultExtension = {}, const ChosenFile& toFile = {},
                                              std::string_view language = {});
std::optional<std::filesystem::path> openFile(std::string_view caption, const std::filesystem::path& initial,
                                              std::vector<FileFilter> filters = {});

// Lets the operator choose one of `items`; the 1-based choice, or nothing.
std::optional<int> choose(std::string_view caption, std::vector<std::string> items, int current = 0);

// A popup menu of `items` at the mouse ("-" a separator, a leading "~" an item greyed out),
// each item with the icon file of the same place in `icons` ("" or none: no icon); the
// 1-based number of the chosen item, 0 when the operator chose none.
int popupMenu(std::vector<std::string> items, std::vector<std::string> icons = {});

// Where the print destinations come from: the report engine knows the printers, the window
// runtime does not, so the program hands it the list when it starts (report::printerDestinations).
using PrinterList = std::function<std::vector<std::string>()>;
void setPrinterList(PrinterList list);
// The print destinations of that list, the default destination first; none without a list.
std::vector<std::string> printerDestinations();
// The printer set-up: lets the operator choose a destination, which becomes the current
// printer. Nothing when cancelled or when no destination exists (the operator is told).
std::optional<std::string> printerSetup();
// The same over a given list of destinations.
std::optional<std::string> printerSetup(const std::vector<std::string>& destinations);
// The destination reports print to; empty for CUPS's default.
std::string currentPrinter();
void setCurrentPrinter(std::string_view destination);

void setClipboardText(std::string_view text);
std::string clipboardText();

// Opens a document or address with the desktop's program for it (xdg-open); `target` is
// program text. False when that cannot be started; `failed`, when given, runs on a thread of
// its own if the desktop finds no program for it or the program cannot open it.
bool shellOpen(std::string_view target, std::function<void()> failed = {});
// The same for a file of this machine, named as the file system names it.
bool shellOpenFile(const std::filesystem::path& file, std::function<void()> failed = {});
// What shellOpen does without a front end, and the front ends for it: xdg-open with `target`
// as the operating system takes it.
bool openWithDesktop(const std::string& target, std::function<void()> failed);
// Starts a program without waiting for it; false when it cannot be started. `ended`, when
// given, receives its exit status (as waitpid gives it) on a thread of its own.
bool spawnDetached(const std::vector<std::string>& argv, std::function<void(int status)> ended = {});

// Shows the wait cursor while it lives; nests.
class WaitCursor {
public:
    WaitCursor();
    ~WaitCursor();
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

}  // namespace ui
