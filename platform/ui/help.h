// The program's help: pages compiled at build time into a help collection of the toolkit's
// help framework, shown by a help window of the window model with its contents, its index and
// its full-text search.
//
// The runtime knows no page of its own: the program names the collection, the page the
// contents open on, the page that explains the help window, and how a window's procedure maps
// to its page. The help window runs on a program thread of its own; there is one at a time,
// and a later request shows its page in the open one.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "platform/ui/types.h"

namespace ui {

// What the help window shows beside its page (the help control's `choice`).
enum class HelpPane { Contents = 1, Index = 2, Search = 3 };

struct HelpSetup {
    std::filesystem::path collection;  // the help collection file; empty: the program has no help
    std::string caption = "Help";      // the help window's caption (Windows-1252)
    std::string contentsPage;          // the page shown with the contents (a file name of the pages)
    std::string helpOnHelpPage;        // the page that explains the help window
    // The page of the windows that `procedure` opens; "" when it has none (the contents page
    // is shown then).
    std::function<std::string(std::string_view procedure)> pageOf;
};

void setHelp(HelpSetup setup);
std::filesystem::path helpCollection();
std::string helpOnHelpPage();
// The page for the windows of `procedure`: its own, else the contents page.
std::string helpPageOf(std::string_view procedure);

// Opens the help window on `pane` with `page` ("" the contents page), or shows them in the
// help window already open and makes it the active window. False when the program has no help.
bool showHelp(HelpPane pane, std::string_view page = {});
// The page of window `window` (its procedure's page), as F1 in it shows it; the frame's
// toolbar help button shows the active window's.
bool showWindowHelp(WindowId window);

// The open help window, 0 when none.
WindowId helpWindow();

}  // namespace ui
