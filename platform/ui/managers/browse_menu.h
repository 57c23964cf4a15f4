// A browse's right-click menu: the updates its buttons offer (Select when selecting; Insert,
// Change and Delete unless viewing), then the paging items. Items that act on a row are greyed
// while the page has none.
#pragma once

#include "platform/ui/managers/update_buttons.h"

namespace ui {

enum class BrowseCommand { None, Select, Insert, Change, Delete, First, PriorPage, NextPage, Last };

// Shows the menu and returns what the operator chose.
BrowseCommand browseMenu(const UpdateButtons& buttons, bool anyRow);

}  // namespace ui
