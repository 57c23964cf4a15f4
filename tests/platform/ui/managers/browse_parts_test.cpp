// The browse's parts that decide without a window or a table: the header order's clicks, the
// character a locator key types, where the selection goes in a fully loaded list, and the
// thumb's scale. The browse manager's own tests drive them through a real window and table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/keys.h"
#include "platform/ui/managers/browse_locators.h"
#include "platform/ui/managers/browse_pager.h"
#include "platform/ui/managers/browse_thumb.h"
#include "platform/ui/managers/header_order.h"

namespace {

namespace key = ui::key;

TEST(HeaderOrderClicks, ReplaceReverseDropAndAddWithCtrlOrShift) {
    ui::HeaderOrder order;
    order.enable(true, {3});
    struct Step {
        int column;
        int modifiers;
        bool taken;
        std::vector<int> after;
    };
    const Step steps[] = {
        {2, 0, true, {2}},
        {2, 0, true, {-2}},                   // again: descending
        {1, key::Ctrl, true, {-2, 1}},        // Ctrl adds
        {1, key::Ctrl, true, {-2, -1}},       // ... and turns a column within the order
        {4, 0, true, {4}},                    // a plain click on another column replaces
        {2, key::Shift, true, {4, 2}},        // Shift adds as Ctrl does
        {2, 0, true, {-2}},                   // a plain click on a column of the order keeps it alone
        {3, 0, false, {-2}},                  // excluded
        {5, 0, false, {-2}},                  // beyond the list's columns
        {0, 0, false, {-2}},
        {2, 0, true, {}},                     // a third time: no header order
        {4, key::Ctrl, true, {4}},
        {4, key::Ctrl, true, {-4}},
        {4, key::Ctrl, true, {}},
    };
    int n = 0;
    for (const Step& s : steps) {
        ++n;
        EXPECT_EQ(order.click(s.column, s.modifiers, 4), s.taken) << "step " << n;
        EXPECT_EQ(order.columns(), s.after) << "step " << n;
        EXPECT_EQ(order.empty(), s.after.empty()) << "step " << n;
    }
    order.enable(false, {});
    EXPECT_FALSE(order.click(1, 0, 4)) << "header sorting off";
    EXPECT_TRUE(order.empty());
}

TEST(LocatorKeys, TheCharacterAKeyTypes) {
    const struct {
        int code;
        char typed;
    } cases[] = {
        {key::letter('a'), 'a'},
        {key::shift(key::letter('a')), 'A'},
        {'7', '7'},
        {key::shift('7'), 0},
        {key::ctrl(key::letter('b')), 0},
        {key::Alt | key::letter('b'), 0},
        {key::Space, ' '},
        {key::shift(key::Space), 0},
        {key::character(0xE9), '\xE9'},  // é, a letter typed as its character
        {key::character(0xC9), '\xC9'},  // É
        {key::character(0xD7), 0},       // ×, no letter
        {key::Backspace, 0},
        {key::Down, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(ui::typedChar(c.code), c.typed) << "key code " << c.code;
}

TEST(FullyLoadedScrolling, OnlyTheSelectionMovesWithinTheRows) {
    using K = ui::EventKind;
    const struct {
        K kind;
        int selected, rows;
        ui::PageMove::Kind move;
        int row;
    } cases[] = {
        {K::ScrollUp, 7, 20, ui::PageMove::Kind::Select, 6},
        {K::ScrollDown, 7, 20, ui::PageMove::Kind::Select, 8},
        {K::PageUp, 7, 20, ui::PageMove::Kind::Select, 2},
        {K::PageDown, 7, 20, ui::PageMove::Kind::Select, 12},
        {K::ScrollTop, 7, 20, ui::PageMove::Kind::Select, 1},
        {K::ScrollBottom, 7, 20, ui::PageMove::Kind::Select, 20},
        {K::PageUp, 2, 20, ui::PageMove::Kind::Select, 1},     // not above the first row
        {K::PageDown, 18, 20, ui::PageMove::Kind::Select, 20},  // nor below the last
        {K::ScrollUp, 1, 20, ui::PageMove::Kind::Select, 1},
        {K::ScrollDown, 3, 0, ui::PageMove::Kind::Nothing, 0},  // no rows
        {K::HeaderPressed, 3, 20, ui::PageMove::Kind::Nothing, 0},
    };
    for (const auto& c : cases) {
        const ui::PageMove m = ui::BrowsePager::scrollWhole(c.kind, c.selected, c.rows, 5);
        EXPECT_EQ(m.kind, c.move) << static_cast<int>(c.kind) << " from " << c.selected;
        EXPECT_EQ(m.row, c.row) << static_cast<int>(c.kind) << " from " << c.selected;
    }
}

TEST(BrowseThumbScale, PlacesAndValuesAlongTheScale) {
    ui::BrowseThumb thumb;
    thumb.low = 100;
    thumb.high = 300;
    EXPECT_EQ(thumb.place(200), 50);
    EXPECT_EQ(thumb.place(150), 25);
    EXPECT_EQ(thumb.place(50), 0) << "below the first row";
    EXPECT_EQ(thumb.place(400), 100) << "beyond the last";
    EXPECT_EQ(thumb.valueAt(50, ui::StepKind::Numeric), core::Value{std::int64_t{200}});
    EXPECT_EQ(thumb.valueAt(25, ui::StepKind::Numeric), core::Value{std::int64_t{150}});

    // Texts by their three leading characters: halfway from "A" to "C" is "B".
    auto measure = [](char c) { return (static_cast<double>(c) * 256 + ' ') * 256 + ' '; };
    thumb.low = measure('A');
    thumb.high = measure('C');
    EXPECT_EQ(thumb.valueAt(50, ui::StepKind::Text), core::Value{std::string("B")});

    thumb.ranks(40);
    EXPECT_EQ(thumb.low, 0);
    EXPECT_EQ(thumb.high, 40);
    thumb.low = thumb.high = 7;
    EXPECT_EQ(thumb.place(7), 0) << "one row: no span";
}

}  // namespace
