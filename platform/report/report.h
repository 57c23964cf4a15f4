// The report engine: a report is a set of bands laid out down the pages of a document.
//
// Units. Everything on a report is measured in report units, thousandths of an inch (1000 to
// the inch, about 39.37 to the millimetre); font sizes are in points. Positions of controls
// are relative to the top-left corner of their band; bands start at the left margin.
//
// Bands. A report has a page header (drawn at the top margin of every page), a page footer
// (drawn at the bottom margin of every page), detail bands that the report procedure prints
// by name, and groups. Detail bands stack down the page; a band that does not fit above the
// page footer starts a new page, with the page header repeated. A band taller than a whole
// page is printed at the top of a fresh page and cut at the page's edge.
//
// Groups (breaks) nest in the order they are declared: the first is the outermost. A detail
// band declared inside a group triggers the group's break when it is printed: when the
// group's key differs from the key at its last header (or the group is not open yet), the
// footers of that group and of every group inside it print, innermost first, and then the
// headers of that group and of the groups inside it down to the detail's own, outermost
// first. A detail band outside a group first closes (prints the footers of) the groups it
// is not inside. Closing the report prints the footers of every open group. Keys and
// values are read when the band prints, so a group footer shows the values the program
// holds at the break, which already belong to the next record; footers that need the
// previous record's values take them from variables the program keeps itself.
//
// Controls. Strings show a value formatted by a picture (core::format); texts show fixed
// text; boxes (optionally filled, optionally without border) and lines; images from PNG or
// JPEG files, stretched to the control's rectangle (a rectangle of zero width and height
// shows the image at 96 dots to the inch) or, for a fitted image, as large as fits into the
// rectangle with its proportions kept and never larger than at 96 dots to the inch, at the
// rectangle's top and to its left, centre or right as the control is aligned. Texts
// are Windows-1252, as everywhere in the program. A text is aligned left, centred or right
// within the control's width; trailing blanks are dropped, leading blanks kept. A control's
// font is its own, else its band's, else the report's.
//
// Whatever its bytes, a text stays on its own line in its own field, so that no value can
// move another on the page: every byte is one character (see printableText), the text's
// baseline stands at the font's ascent below the control's top whatever glyphs it holds, and
// the text is cut at the control's sides, top and bottom (a control shorter than its font's
// line is taken as tall as the line, so that it never cuts an ordinary letter).
//
// Fonts are named as the program names them and drawn with metric-compatible free fonts
// (see fonts.h), so texts take the room the program's layout expects.
//
// Pages. The first pages of a report are kept in memory as it lays them out; the pages after
// them are kept on disk, as what was laid out on them, and drawn again whenever a target asks
// for one, so that a report of any length takes the same memory. Both kinds of page look the
// same on every target.
//
// A report is used by one thread; documents it produces may be handed to any thread.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/core/value.h"
#include "platform/report/document.h"
#include "platform/report/image.h"

typedef struct _PangoFontDescription PangoFontDescription;

namespace report {

class PageSink;
class PageSpool;
class TextLayouts;
struct DescribedFont;

constexpr int kUnitsPerInch = 1000;

// Report units of a length in millimetres or points, rounded.
constexpr int millimetres(double mm) { return static_cast<int>(mm * kUnitsPerInch / 25.4 + (mm >= 0 ? 0.5 : -0.5)); }
constexpr int points(double pt) { return static_cast<int>(pt * kUnitsPerInch / 72.0 + (pt >= 0 ? 0.5 : -0.5)); }

enum class Paper { A4, Letter };
enum class Orientation { Portrait, Landscape };
enum class Align { Left, Center, Right };

struct PageSetup {
    Paper paper = Paper::A4;
    Orientation orientation = Orientation::Portrait;
    // Margins in report units: the page header starts at `top`, the page footer ends at
    // the page's height less `bottom`, bands start at `left`.
    int left = 500;
    int top = 500;
    int right = 500;
    int bottom = 500;

    // The page's size in report units, as oriented (A4 is 8268 x 11693, Letter 8500 x 11000).
    int width() const;
    int height() const;
    // Room between the margins.
    int bodyWidth() const { return width() - left - right; }
};

struct Font {
    std::string name = "Arial";
    double size = 10;  // points
    bool bold = false;
    bool italic = false;
    std::uint32_t color = 0x000000;  // 0xRRGGBB
    bool operator==(const Font&) const = default;
};

// The width in report units that `text` (Windows-1252) takes in `font`, as a report draws it.
int textWidth(const Font& font, std::string_view text);

// The text a report draws for `text` (Windows-1252): each control byte (0x00-0x1F, 0x7F) and
// each byte that Windows-1252 leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) a blank, and a
// soft hyphen (0xAD), which fonts draw with no width, a hyphen. So every byte takes one
// character's room on one line, and a fixed-width line keeps its columns.
std::string printableText(std::string_view text);

struct Rect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// Where a string control takes its value from; read each time the band prints.
using ValueFn = std::function<core::Value()>;

// A value source over a program variable (integers, reals, std::string or char arrays),
// read when the band prints. The variable must outlive the report.
template <class T>
ValueFn use(const T& variable) {
    const T* p = &variable;
    if constexpr (std::is_same_v<T, bool>) {
        return [p] { return core::Value(static_cast<std::int64_t>(*p ? 1 : 0)); };
    } else if constexpr (std::is_integral_v<T> || std::is_enum_v<T>) {
        return [p] { return core::Value(static_cast<std::int64_t>(*p)); };
    } else if constexpr (std::is_floating_point_v<T>) {
        return [p] { return core::Value(static_cast<double>(*p)); };
    } else if constexpr (std::is_array_v<T>) {
        // A character buffer: up to its first NUL.
        return [p] {
            std::string_view all(*p, sizeof(T));
            return core::Value(std::string(all.substr(0, all.find('\0'))));
        };
    } else {
        return [p] { return core::Value(std::string(*p)); };
    }
}

enum class ControlKind { String, Text, Box, Line, Image };

// One control on a band. Its fields may be changed from code at any time; a change shows
// from the next time the band prints (re-laying out a report for landscape, hiding a
// control, putting a picture file into an image).
struct Control {
    ControlKind kind = ControlKind::Text;
    std::string name;         // to find it from code; may be empty
    Rect at;                  // within the band; a line runs from (x, y) to (x+width, y+height)
    std::string text;         // Text: the text shown (Windows-1252)
    std::string picture;      // String: the picture; empty shows the plain value
    ValueFn value;            // String: where the value comes from
    std::optional<Font> font; // empty: the band's, else the report's
    Align align = Align::Left;
    std::uint32_t color = 0x000000;      // boxes and lines: the pen
    int lineWidth = 10;                  // boxes and lines, report units
    bool border = true;                  // boxes: draw the outline
    std::optional<std::uint32_t> fill;   // boxes: fill colour
    std::string imageFile;               // Image: a PNG or JPEG file
    bool keepProportions = false;        // Image: fitted into the rectangle, not stretched
    bool hidden = false;

    // The text a string or text control shows now (Windows-1252, trailing blanks dropped).
    std::string shownText() const;
    // Chaining helpers for declarations.
    Control& named(std::string n) { name = std::move(n); return *this; }
    Control& withFont(Font f) { font = std::move(f); return *this; }
    Control& aligned(Align a) { align = a; return *this; }
    Control& filled(std::uint32_t c) { fill = c; return *this; }
    Control& noBorder() { border = false; return *this; }
    Control& pen(std::uint32_t c, int width) { color = c; lineWidth = width; return *this; }
    Control& fitted() { keepProportions = true; return *this; }
};

class Band {
public:
    explicit Band(std::string name = {}, int height = 0) : name_(std::move(name)), height_(height) {}

    const std::string& name() const { return name_; }
    // The band's height; 0 (the default) makes it as tall as its controls reach.
    int height() const;
    void setHeight(int height) { height_ = height; }
    std::optional<Font> font;
    bool hidden = false;  // a hidden band prints nothing and takes no room

    Control& text(Rect at, std::string text, Align align = Align::Left);
    Control& string(Rect at, std::string picture, ValueFn value, Align align = Align::Left);
    Control& box(Rect at);
    Control& line(Rect at);
    Control& image(Rect at, std::string file);

    Control* find(std::string_view controlName);
    std::deque<Control>& controls() { return controls_; }
    const std::deque<Control>& controls() const { return controls_; }

private:
    std::string name_;
    int height_ = 0;
    std::deque<Control> controls_;  // a deque keeps references to controls valid
};

struct Group {
    std::string name;
    ValueFn key;
    Band header;
    Band footer;
};

class Report {
public:
    explicit Report(PageSetup setup = {}, Font font = {});
    ~Report();
    Report(const Report&) = delete;
    Report& operator=(const Report&) = delete;

    // Changes to the set-up apply from the next page on (a report re-laid out for landscape
    // before its first band prints is all landscape).
    PageSetup& setup() { return setup_; }
    const PageSetup& setup() const { return setup_; }
    Font& font() { return font_; }

    Band& pageHeader() { return header_; }
    Band& pageFooter() { return footer_; }
    // Declares a group nested inside the groups declared before it.
    Group& group(std::string name, ValueFn key);
    // Declares a detail band; `group` names the innermost group it is inside (empty: none).
    Band& detail(std::string name, int height = 0, std::string_view group = {});

    Band* band(std::string_view name);       // a detail band by name
    Group* findGroup(std::string_view name);
    Control* control(std::string_view name); // a named control on any band

    // The number the first page shows (default 1).
    void setFirstPageNumber(int number) { firstPageNumber_ = number; }
    // The number of the page being laid out (the page the next band goes to).
    int pageNumber() const;
    // A value source for the page number, for a string control on the page footer.
    ValueFn pageNumberValue() const;

    // How many pages stay in memory before the next ones are kept on disk (at least 0; by
    // default kPagesInMemory). Applies to the pages started after the call.
    static constexpr int kPagesInMemory = 16;
    void setPagesInMemory(int pages) { pagesInMemory_ = pages < 0 ? 0 : pages; }

    // Prints the detail band of that name; false when there is no such band or the report
    // is closed (the reason is added to warnings()).
    bool print(std::string_view detailName);
    // Ends the current page: the next band starts a new one.
    void newPage();
    // Ends the report (group footers, the last page's footer) and returns its pages. A
    // report that printed nothing has no pages. Later prints are refused.
    Document close();
    bool closed() const { return closed_; }

    // Problems met while laying out that did not stop the report (an image file that
    // could not be read, a band name that does not exist), in the order met.
    const std::vector<std::string>& warnings() const { return warnings_; }

private:
    struct Detail {
        Band band;
        int depth = 0;  // how many groups enclose it
    };

    void printBand(const Band& band);
    void breakGroups(int depth);
    void closeGroupsFrom(int level);
    void startPage();
    void endPage();
    void draw(const Band& band, int x, int y);
    void drawControl(const Control& c, const Font& bandFont, int x, int y);
    std::unique_ptr<PageSink> newPageSink();

    PageSetup setup_;
    Font font_;
    Band header_;
    Band footer_;
    std::deque<Group> groups_;
    std::vector<std::optional<core::Value>> groupKeys_;  // key at each open group's header
    std::deque<Detail> details_;
    int firstPageNumber_ = 1;
    bool closed_ = false;
    std::unique_ptr<PageSink> canvas_;  // the page being laid out
    int cursor_ = 0;                  // where the next band goes on it
    int pageBottom_ = 0;              // where the page footer starts
    int pageTop_ = 0;                 // where the body starts, below the page header
    std::vector<Page> pages_;
    std::map<std::string, Picture> pictures_;  // image files read so far
    std::unique_ptr<std::deque<DescribedFont>> fonts_;  // fonts described so far
    std::unique_ptr<TextLayouts> layouts_;              // texts that repeat, laid out once
    int pagesInMemory_ = kPagesInMemory;
    std::shared_ptr<PageSpool> spool_;  // where the pages after the first ones go
    bool spoolRefused_ = false;         // no spool file could be made: every page stays in memory
    std::vector<std::string> warnings_;
};

}  // namespace report
