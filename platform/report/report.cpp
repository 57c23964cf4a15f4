/*
 * Lays out a report's bands down pages and records each finished page. print() finds the detail
 * band, and breakGroups/closeGroupsFrom print group footers and headers by comparing each group's
 * current key with the one stored in groupKeys_ when its header printed. printBand places a band
 * at cursor_, with startPage and endPage opening and closing the page sink and drawing the page
 * header and footer. Pages up to pagesInMemory_ are PageCanvas objects; later ones come from a
 * disk spool. The text helpers build Pango contexts over one font map shared by the whole program,
 * with hinting and glyph rounding off.
 */
#include "platform/report/report.h"

#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <mutex>

#include "platform/core/codepage.h"
#include "platform/core/invariant.h"
#include "platform/core/picture.h"
#include "platform/report/fonts.h"
#include "platform/report/page_canvas.h"
#include "platform/report/page_spool.h"
#include "platform/report/render.h"

namespace report {

namespace {

// A4 is 210 x 297 mm, Letter 8.5 x 11 inches.
constexpr int kA4Width = millimetres(210);
// millimetres() rounds to the nearest unit: 297 mm is 11692.9 units, so 11693; 210 mm gives 8268.
constexpr int kA4Height = millimetres(297);
// Letter sizes are exact inches times kUnitsPerInch, so 8.5 in is 8500.
constexpr int kLetterWidth = 8500;
constexpr int kLetterHeight = 11000;


// Only spaces are dropped, and only at the end. An all-blank text becomes empty, and drawControl
// then draws nothing.
std::string dropTrailingBlanks(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

}  // namespace

// ---- fonts and text ----

std::string printableText(std::string_view text) {
    std::string out(text);
    for (char& ch : out) {
        // The byte is compared as unsigned, so bytes 0x80 and above match even where char is
        // signed. The text's length never changes.
        const auto b = static_cast<unsigned char>(ch);
        if (b < 0x20 || b == 0x7F || b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D) ch = ' ';
        else if (b == 0xAD) ch = '-';
    }
    return out;
}

PangoFontDescription* fontDescription(const Font& font) {
    PangoFontDescription* desc = pango_font_description_new();
    const std::string family = freeFontFamily(font.name);
    pango_font_description_set_family(desc, family.c_str());
    // Points are scaled by PANGO_SCALE and rounded, so 10 pt gives 10240.
    pango_font_description_set_size(desc, static_cast<gint>(font.size * PANGO_SCALE + 0.5));
    pango_font_description_set_weight(desc, font.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_font_description_set_style(desc, font.italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    return desc;
}

std::mutex& textLock() {
    // A function-local static is built once, on first call, even across threads.
    static std::mutex lock;
    return lock;
}

PangoFontMap* sharedFontMap() {
    // Lives as long as the program: the recorded pages hold its fonts.
    static PangoFontMap* map = pango_cairo_font_map_new();
    // The map is never freed, because pages already recorded keep referring to its fonts.
    return map;
}

PangoContext* textContext(cairo_t* cr) {
    PangoContext* context = pango_font_map_create_context(sharedFontMap());
    pango_cairo_update_context(cr, context);
    // Points become report units: a point is 1000/72 units.
    pango_cairo_context_set_resolution(context, kUnitsPerInch);
    cairo_font_options_t* options = cairo_font_options_create();
    // Hinting, metric hinting and glyph-position rounding are off, so text widths scale linearly
    // and do not depend on the target device. Pango keeps its own copy of the options, so they can
    // be destroyed right away.
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    pango_cairo_context_set_font_options(context, options);
    cairo_font_options_destroy(options);
    pango_context_set_round_glyph_positions(context, FALSE);
    return context;
}

// ---- page set-up ----

int PageSetup::width() const {
    const int w = paper == Paper::A4 ? kA4Width : kLetterWidth;
    const int h = paper == Paper::A4 ? kA4Height : kLetterHeight;
    // Landscape swaps the sides: Letter landscape is 11000 wide and 8500 tall.
    return orientation == Orientation::Portrait ? w : h;
}

int PageSetup::height() const {
    const int w = paper == Paper::A4 ? kA4Width : kLetterWidth;
    const int h = paper == Paper::A4 ? kA4Height : kLetterHeight;
    return orientation == Orientation::Portrait ? h : w;
}

// ---- controls and bands ----

std::string Control::shownText() const {
    switch (kind) {
    case ControlKind::Text:
        return dropTrailingBlanks(text);
    case ControlKind::String: {
        // A string control without a value source shows nothing.
        if (!value) return {};
        const core::Value v = value();
        return dropTrailingBlanks(picture.empty() ? core::plainText(v) : core::format(v, picture));
    }
    default:
        return {};
    }
}

int Band::height() const {
    // An explicit height wins even when controls reach below it.
    if (height_ > 0) return height_;
    int bottom = 0;
    for (const Control& c : controls_) {
        // Negative control heights count as zero. Lines and bordered boxes add half the pen width,
        // rounded up. For example, y 100, height 200 and pen 10 reach 305.
        int reach = c.at.y + std::max(c.at.height, 0);
        if (c.kind == ControlKind::Line || (c.kind == ControlKind::Box && c.border)) reach += (c.lineWidth + 1) / 2;
        bottom = std::max(bottom, reach);
    }
    return bottom;
}

Control& Band::text(Rect at, std::string text, Align align) {
    // deque::emplace_back keeps earlier controls' references valid, so the returned reference can
    // be chained and kept.
    Control& c = controls_.emplace_back();
    c.kind = ControlKind::Text;
    c.at = at;
    c.text = std::move(text);
    c.align = align;
    return c;
}

Control& Band::string(Rect at, std::string picture, ValueFn value, Align align) {
    Control& c = controls_.emplace_back();
    c.kind = ControlKind::String;
    c.at = at;
    c.picture = std::move(picture);
    c.value = std::move(value);
    c.align = align;
    return c;
}

Control& Band::box(Rect at) {
    Control& c = controls_.emplace_back();
    c.kind = ControlKind::Box;
    c.at = at;
    return c;
}

Control& Band::line(Rect at) {
    Control& c = controls_.emplace_back();
    c.kind = ControlKind::Line;
    c.at = at;
    return c;
}

Control& Band::image(Rect at, std::string file) {
    Control& c = controls_.emplace_back();
    c.kind = ControlKind::Image;
    c.at = at;
    c.imageFile = std::move(file);
    return c;
}

Control* Band::find(std::string_view controlName) {
    for (Control& c : controls_)
        if (!c.name.empty() && c.name == controlName) return &c;
    return nullptr;
}

// ---- the report ----

Report::Report(PageSetup setup, Font font)
    : setup_(setup), font_(std::move(font)), header_("header"), footer_("footer"), fonts_(std::make_unique<DescribedFonts>()),
      layouts_(std::make_unique<TextLayouts>()) {}

Report::~Report() = default;

Group& Report::group(std::string name, ValueFn key) {
    Group& g = groups_.emplace_back();
    g.name = std::move(name);
    g.key = std::move(key);
    g.header = Band(g.name + ":header");
    g.footer = Band(g.name + ":footer");
    // groupKeys_ grows in step with groups_, which closeGroupsFrom checks. A new group starts
    // closed.
    groupKeys_.emplace_back();
    return g;
}

Band& Report::detail(std::string name, int height, std::string_view group) {
    int depth = 0;
    if (!group.empty()) {
        for (std::size_t i = 0; i < groups_.size(); ++i)
            if (groups_[i].name == group) depth = static_cast<int>(i) + 1;
        if (depth == 0) warnings_.push_back("detail " + name + ": no group named " + std::string(group));
    }
    Detail& d = details_.emplace_back();
    d.band = Band(std::move(name), height);
    d.depth = depth;
    return d.band;
}

Band* Report::band(std::string_view name) {
    for (Detail& d : details_)
        if (d.band.name() == name) return &d.band;
    return nullptr;
}

Group* Report::findGroup(std::string_view name) {
    for (Group& g : groups_)
        if (g.name == name) return &g;
    return nullptr;
}

Control* Report::control(std::string_view name) {
    if (Control* c = header_.find(name)) return c;
    if (Control* c = footer_.find(name)) return c;
    for (Detail& d : details_)
        if (Control* c = d.band.find(name)) return c;
    for (Group& g : groups_) {
        if (Control* c = g.header.find(name)) return c;
        if (Control* c = g.footer.find(name)) return c;
    }
    return nullptr;
}

// pages_ holds only finished pages. With the first page numbered 1, the second page reads 2 while
// it is laid out, because one page is finished.
int Report::pageNumber() const { return firstPageNumber_ + static_cast<int>(pages_.size()); }

ValueFn Report::pageNumberValue() const {
    // The source captures this, so it must not be read after the report is destroyed.
    return [this] { return core::Value(static_cast<std::int64_t>(pageNumber())); };
}

bool Report::print(std::string_view detailName) {
    if (closed_) {
        warnings_.push_back("print " + std::string(detailName) + ": the report is closed");
        return false;
    }
    for (Detail& d : details_) {
        if (d.band.name() != detailName) continue;
        // Groups break before the band prints, so footers and new headers come before it.
        breakGroups(d.depth);
        printBand(d.band);
        return true;
    }
    warnings_.push_back("print " + std::string(detailName) + ": no detail band of that name");
    return false;
}

void Report::newPage() {
    if (canvas_) endPage();
}

Document Report::close() {
    if (!closed_) {
        closeGroupsFrom(0);
        if (canvas_) endPage();
        closed_ = true;
    }
    // Each call builds a Document from all pages so far. A second close returns the same pages.
    return Document(pages_);
}

void Report::breakGroups(int depth) {
    // Groups the band is not inside end here.
    closeGroupsFrom(depth);
    std::vector<core::Value> keys;
    // Every key is read before any header or footer prints. A group without a key function gets an
    // empty Value.
    for (int level = 0; level < depth; ++level) {
        const Group& g = groups_[static_cast<std::size_t>(level)];
        keys.push_back(g.key ? g.key() : core::Value{});
    }
    for (int level = 0; level < depth; ++level) {
        auto& open = groupKeys_[static_cast<std::size_t>(level)];
        // The first level that is closed or has a changed key reopens, along with every level
        // below it. For depth 2 with level 0 unchanged and level 1 changed, level 1's footer
        // prints, then its header.
        if (open && *open == keys[static_cast<std::size_t>(level)]) continue;
        closeGroupsFrom(level);
        for (int l = level; l < depth; ++l) {
            groupKeys_[static_cast<std::size_t>(l)] = keys[static_cast<std::size_t>(l)];
            printBand(groups_[static_cast<std::size_t>(l)].header);
        }
        break;
    }
}

void Report::closeGroupsFrom(int level) {
    CORE_INVARIANT(groupKeys_.size() == groups_.size(), "each group has its one place for the key it was opened with");
    // The loop runs innermost first, and only open groups print a footer.
    for (int l = static_cast<int>(groups_.size()) - 1; l >= level; --l) {
        auto& open = groupKeys_[static_cast<std::size_t>(l)];
        if (!open) continue;
        open.reset();
        printBand(groups_[static_cast<std::size_t>(l)].footer);
    }
}

void Report::printBand(const Band& band) {
    if (band.hidden) return;
    const int h = band.height();
    // A band of height 0 with controls still draws, but it does not move the cursor.
    if (h <= 0 && band.controls().empty()) return;
    if (!canvas_) {
        startPage();
    } else if (cursor_ + h > pageBottom_ && cursor_ > pageTop_) {
        endPage();
        startPage();
    }
    draw(band, setup_.left, cursor_);
    cursor_ += h;
}

std::unique_ptr<PageSink> Report::newPageSink() {
    // Spooling starts when the page count reaches pagesInMemory_, so with 16 it starts at the 17th
    // page. If the spool cannot be opened, it is never tried again and one warning is added.
    if (static_cast<int>(pages_.size()) >= pagesInMemory_ && !spoolRefused_) {
        if (!spool_) spool_ = PageSpool::open();
        if (spool_) return spool_->page(setup_.width(), setup_.height(), *fonts_, layouts_.get());
        spoolRefused_ = true;
        warnings_.push_back("no file for the pages of a long report: its pages stay in memory");
    }
    return std::make_unique<PageCanvas>(setup_.width(), setup_.height(), *fonts_, layouts_.get());
}

void Report::startPage() {
    CORE_INVARIANT(!canvas_, "a page starts only once the page before it has ended");
    canvas_ = newPageSink();
    cursor_ = setup_.top;
    if (!header_.hidden) {
        draw(header_, setup_.left, setup_.top);
        cursor_ += header_.height();
    }
    pageTop_ = cursor_;
    // For example, an A4 portrait page with bottom margin 500 and a footer 300 tall gives 11693 -
    // 500 - 300 = 10893.
    pageBottom_ = setup_.height() - setup_.bottom - (footer_.hidden ? 0 : footer_.height());
}

void Report::endPage() {
    CORE_INVARIANT(canvas_, "only a page that was started ends");
    // The footer sits at pageBottom_ however far the page is filled.
    if (!footer_.hidden) draw(footer_, setup_.left, pageBottom_);
    pages_.push_back(canvas_->finish());
    // Resetting the sink lets the next startPage pass its check.
    canvas_.reset();
}

void Report::draw(const Band& band, int x, int y) {
    CORE_INVARIANT(canvas_, "a band is drawn on a page that is open");
    const Font& bandFont = band.font ? *band.font : font_;
    for (const Control& c : band.controls()) drawControl(c, bandFont, x, y);
}

void Report::drawControl(const Control& c, const Font& bandFont, int x, int y) {
    if (c.hidden) return;
    // Control positions are relative to the band's origin.
    const Rect at{x + c.at.x, y + c.at.y, c.at.width, c.at.height};
    switch (c.kind) {
    case ControlKind::String:
    case ControlKind::Text: {
        const std::string text = c.shownText();
        if (text.empty()) return;
        // The font falls back from the control's to the band's, then to the report's. Bytes are
        // made printable before conversion from Windows-1252 to UTF-8.
        canvas_->text(c.font ? *c.font : bandFont, at, c.align, core::cp1252ToUtf8(printableText(text)));
        return;
    }
    case ControlKind::Box:
        canvas_->box(at, c.fill, c.border, c.color, c.lineWidth);
        return;
    case ControlKind::Line:
        canvas_->line(at, c.color, c.lineWidth);
        return;
    case ControlKind::Image: {
        if (c.imageFile.empty()) return;
        auto it = pictures_.find(c.imageFile);
        if (it == pictures_.end()) {
            // Failed loads are stored too, so each bad file warns once and is not read again.
            it = pictures_.emplace(c.imageFile, loadPicture(c.imageFile)).first;
            if (!it->second) warnings_.push_back("image " + c.imageFile + ": " + it->second.error);
        }
        if (it->second) canvas_->image(it->second, at, c.keepProportions, c.align);
        return;
    }
    }
}

}  // namespace report
