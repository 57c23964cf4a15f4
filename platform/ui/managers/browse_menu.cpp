/*
 * Builds the menu's item texts alongside a parallel list of commands, shows them with popupMenu,
 * and maps the chosen item back to its command, so both vectors must grow together.
 */
#include "platform/ui/managers/browse_menu.h"

#include <string>
#include <vector>

#include "platform/ui/dialogs.h"

namespace ui {

BrowseCommand browseMenu(const UpdateButtons& b, bool any) {
    std::vector<std::string> items;
    std::vector<BrowseCommand> commands;
    auto add = [&](std::string text, bool enabled, BrowseCommand command) {
        // A disabled item keeps its place but gets a leading "~"; its command is still pushed so
        // positions stay aligned.
        items.push_back(enabled ? std::move(text) : "~" + text);
        commands.push_back(command);
    };
    const bool viewing = b.viewing();
    if (b.selecting() && b.select()) add("&Select", any, BrowseCommand::Select);
    if (!viewing && b.insert()) add("&Insert", true, BrowseCommand::Insert);
    if (!viewing && b.change()) add("&Change", any, BrowseCommand::Change);
    if (!viewing && b.remove()) add("&Delete", any, BrowseCommand::Delete);
    // The separator appears only after at least one update item, and maps to None so choosing it
    // does nothing.
    if (!items.empty()) {
        items.push_back("-");
        commands.push_back(BrowseCommand::None);
    }
    add("&First", any, BrowseCommand::First);
    add("&Prior Page", any, BrowseCommand::PriorPage);
    add("&Next Page", any, BrowseCommand::NextPage);
    add("&Last", any, BrowseCommand::Last);
    const int chosen = popupMenu(items);
    // The choice is 1-based; any number outside 1..count, such as 0, yields None.
    return chosen >= 1 && chosen <= static_cast<int>(commands.size()) ? commands[static_cast<std::size_t>(chosen - 1)]
                                                                      : BrowseCommand::None;
}

}  // namespace ui
