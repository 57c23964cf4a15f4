// The program's help: which page of the help explains the windows of each procedure.
//
// The pages lie in pages/ beside this file; the build compiles them into the help collection
// "tarvo.qhc" (with "tarvo.qch"), which goes into the folder "help" next to the executable.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace attendance {

// The page the contents open on (the morning routine) and the one that explains the help.
inline constexpr std::string_view kHelpContentsPage = "rutina.html";
inline constexpr std::string_view kHelpOnHelpPage = "ayuda.html";

// Every procedure that opens a window, with the page of its windows.
const std::vector<std::pair<std::string_view, std::string_view>>& helpPages();
// The page of `procedure`'s windows (without regard to case); "" when it has none.
std::string helpPageOf(std::string_view procedure);

// Hands the help collection `collection` and the pages above to the window runtime; the Help
// menu, F1 and the toolbar's help button show them from then on.
void setUpHelp(const std::filesystem::path& collection);

}  // namespace attendance
