#include "platform/report/report.h"

#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <mutex>

#include "platform/core/codepage.h"
#include "platform/core/invariant.h"
#include "platform/core/picture.h"
#include "platform/report/fonts.h"
#include "platform/report/render.h"

namespace report {

namespace {

// A4 is 210 x 297 mm, Letter 8.5 x 11 inches.
constexpr int kA4Width = millimetres(210);
constexpr int kA4Height = millimetres(297);
constexpr int kLetterWidth = 8500;
constexpr int kLetterHeight = 11000;

void setColour(cairo_t* cr, std::uint32_t rgb) {
    cairo_set_source_rgb(cr, ((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0);
}

std::string dropTrailingBlanks(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

}  // namespace

// ---- fonts and text ----

std::string printableText(std::string_view text) {
    std::string out(text);
    for (char& ch : out) {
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
    pango_font_description_set_size(desc, static_cast<gint>(font.size * PANGO_SCALE + 0.5));
    pango_font_description_set_weight(desc, font.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_font_description_set_style(desc, font.italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    return desc;
}

std::mutex& textLock() {
    static std::mutex lock;
    return lock;
}

PangoFontMap* sharedFontMap() {
    // Lives as long as the program: the recorded pages hold its fonts.
    static PangoFontMap* map = pango_cairo_font_map_new();
    return map;
}

PangoContext* textContext(cairo_t* cr) {
    PangoContext* context = pango_font_map_create_context(sharedFontMap());
    pango_cairo_update_context(cr, context);
    // Points become report units: a point is 1000/72 units.
    pango_cairo_context_set_resolution(context, kUnitsPerInch);
    cairo_font_options_t* options = cairo_font_options_create();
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
        if (!value) return {};
        const core::Value v = value();
        return dropTrailingBlanks(picture.empty() ? core::plainText(v) : core::format(v, picture));
    }
    default:
        return {};
    }
}

int Band::height() const {
    if (height_ > 0) return height_;
    int bottom = 0;
    for (const Control& c : controls_) {
        int reach = c.at.y + std::max(c.at.height, 0);
        if (c.kind == ControlKind::Line || (c.kind == ControlKind::Box && c.border)) reach += (c.lineWidth + 1) / 2;
        bottom = std::max(bottom, reach);
    }
    return bottom;
}

Control& Band::text(Rect at, std::string text, Align align) {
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

struct Report::Canvas {
    int width = 0;   // report units
    int height = 0;
    cairo_surface_t* surface = nullptr;
    cairo_t* cr = nullptr;
    PangoContext* text = nullptr;

    PangoLayout* layout = nullptr;  // one for every text of the page

    Canvas(int w, int h) : width(w), height(h) {
        cairo_rectangle_t extents{0, 0, w * kPointsPerUnit, h * kPointsPerUnit};
        surface = cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, &extents);
        cr = cairo_create(surface);
        cairo_scale(cr, kPointsPerUnit, kPointsPerUnit);
        std::lock_guard lock(textLock());
        text = textContext(cr);
        layout = pango_layout_new(text);
        pango_layout_set_single_paragraph_mode(layout, TRUE);
    }
    ~Canvas() {
        releaseText();
        if (cr) cairo_destroy(cr);
        if (surface) cairo_surface_destroy(surface);
    }
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    void releaseText() {
        if (!text) return;
        std::lock_guard lock(textLock());
        g_object_unref(layout);
        layout = nullptr;
        g_object_unref(text);
        text = nullptr;
    }

    // Hands the recording over as a page.
    Page release() {
        releaseText();
        cairo_destroy(cr);
        cr = nullptr;
        cairo_surface_t* s = surface;
        surface = nullptr;
        return Page(width, height, s);
    }
};

Report::Report(PageSetup setup, Font font)
    : setup_(setup), font_(std::move(font)), header_("header"), footer_("footer") {}

Report::~Report() = default;

Group& Report::group(std::string name, ValueFn key) {
    Group& g = groups_.emplace_back();
    g.name = std::move(name);
    g.key = std::move(key);
    g.header = Band(g.name + ":header");
    g.footer = Band(g.name + ":footer");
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

int Report::pageNumber() const { return firstPageNumber_ + static_cast<int>(pages_.size()); }

ValueFn Report::pageNumberValue() const {
    return [this] { return core::Value(static_cast<std::int64_t>(pageNumber())); };
}

bool Report::print(std::string_view detailName) {
    if (closed_) {
        warnings_.push_back("print " + std::string(detailName) + ": the report is closed");
        return false;
    }
    for (Detail& d : details_) {
        if (d.band.name() != detailName) continue;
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
    return Document(pages_);
}

void Report::breakGroups(int depth) {
    // Groups the band is not inside end here.
    closeGroupsFrom(depth);
    std::vector<core::Value> keys;
    for (int level = 0; level < depth; ++level) {
        const Group& g = groups_[static_cast<std::size_t>(level)];
        keys.push_back(g.key ? g.key() : core::Value{});
    }
    for (int level = 0; level < depth; ++level) {
        auto& open = groupKeys_[static_cast<std::size_t>(level)];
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

void Report::startPage() {
    CORE_INVARIANT(!canvas_, "a page starts only once the page before it has ended");
    canvas_ = std::make_unique<Canvas>(setup_.width(), setup_.height());
    cursor_ = setup_.top;
    if (!header_.hidden) {
        draw(header_, setup_.left, setup_.top);
        cursor_ += header_.height();
    }
    pageTop_ = cursor_;
    pageBottom_ = canvas_->height - setup_.bottom - (footer_.hidden ? 0 : footer_.height());
}

void Report::endPage() {
    CORE_INVARIANT(canvas_, "only a page that was started ends");
    if (!footer_.hidden) draw(footer_, setup_.left, pageBottom_);
    pages_.push_back(canvas_->release());
    canvas_.reset();
}

// A font as the page's texts use it: its description, and the line its own letters take
// (report units), which places and cuts every text in that font whatever glyphs it holds.
struct Report::DescribedFont {
    Font font;
    std::unique_ptr<PangoFontDescription, void (*)(PangoFontDescription*)> description{nullptr, pango_font_description_free};
    double ascent = 0;
    double descent = 0;
};

const Report::DescribedFont& Report::describedFont(const Font& font) {
    // A report uses a handful of fonts over and over. The caller holds textLock().
    for (const DescribedFont& f : fontDescriptions_)
        if (f.font == font) return f;
    DescribedFont& f = fontDescriptions_.emplace_back();
    f.font = font;
    f.description.reset(fontDescription(font));
    // The line of a plain letter, laid out as every text of the page is.
    PangoLayout* layout = canvas_->layout;
    pango_layout_set_font_description(layout, f.description.get());
    pango_layout_set_text(layout, "X", 1);
    PangoRectangle logical;
    pango_layout_get_extents(layout, nullptr, &logical);
    f.ascent = static_cast<double>(pango_layout_get_baseline(layout)) / PANGO_SCALE;
    f.descent = static_cast<double>(logical.y + logical.height) / PANGO_SCALE - f.ascent;
    return f;
}

void Report::draw(const Band& band, int x, int y) {
    CORE_INVARIANT(canvas_, "a band is drawn on a page that is open");
    const Font& bandFont = band.font ? *band.font : font_;
    for (const Control& c : band.controls()) drawControl(c, bandFont, x, y);
}

namespace {

void drawBox(cairo_t* cr, const Control& c, double left, double top, double w, double h) {
    cairo_save(cr);
    cairo_rectangle(cr, left, top, w, h);
    if (c.fill) {
        setColour(cr, *c.fill);
        cairo_fill_preserve(cr);
    }
    if (c.border) {
        setColour(cr, c.color);
        cairo_set_line_width(cr, std::max(c.lineWidth, 1));
        cairo_stroke(cr);
    }
    cairo_new_path(cr);
    cairo_restore(cr);
}

void drawLine(cairo_t* cr, const Control& c, double left, double top, double w, double h) {
    cairo_save(cr);
    setColour(cr, c.color);
    cairo_set_line_width(cr, std::max(c.lineWidth, 1));
    cairo_move_to(cr, left, top);
    cairo_line_to(cr, left + w, top + h);
    cairo_stroke(cr);
    cairo_restore(cr);
}

}  // namespace

void Report::drawControl(const Control& c, const Font& bandFont, int x, int y) {
    if (c.hidden) return;
    const double left = x + c.at.x;
    const double top = y + c.at.y;
    const double w = c.at.width;
    const double h = c.at.height;
    switch (c.kind) {
    case ControlKind::String:
    case ControlKind::Text: drawText(c, bandFont, left, top, w, h); return;
    case ControlKind::Box: drawBox(canvas_->cr, c, left, top, w, h); return;
    case ControlKind::Line: drawLine(canvas_->cr, c, left, top, w, h); return;
    case ControlKind::Image: drawImage(c, left, top, w, h); return;
    }
}

void Report::drawText(const Control& c, const Font& bandFont, double left, double top, double w, double h) {
    const std::string text = c.shownText();
    if (text.empty()) return;
    cairo_t* cr = canvas_->cr;
    const Font& font = c.font ? *c.font : bandFont;
    const std::string utf8 = core::cp1252ToUtf8(printableText(text));
    std::lock_guard lock(textLock());
    const DescribedFont& described = describedFont(font);
    PangoLayout* layout = canvas_->layout;
    pango_layout_set_font_description(layout, described.description.get());
    pango_layout_set_text(layout, utf8.c_str(), static_cast<int>(utf8.size()));
    PangoRectangle ink;
    PangoRectangle logical;
    pango_layout_get_extents(layout, &ink, &logical);
    const double textWidth = static_cast<double>(logical.width) / PANGO_SCALE;
    double tx = left - static_cast<double>(logical.x) / PANGO_SCALE;
    if (c.align == Align::Center) tx += (w - textWidth) / 2;
    else if (c.align == Align::Right) tx += w - textWidth;
    // The baseline stands where the font puts it, whatever the glyphs of this text: a
    // glyph taller than the font's own letters must not push the line down.
    const double ty = top + described.ascent - static_cast<double>(pango_layout_get_baseline(layout)) / PANGO_SCALE;
    // The field: the control's rectangle, at least as tall as the font's line.
    const double fieldHeight = std::max(h, described.ascent + described.descent);
    const double inkTop = ty + static_cast<double>(ink.y) / PANGO_SCALE;
    const double inkBottom = inkTop + static_cast<double>(ink.height) / PANGO_SCALE;
    const bool cutSides = w > 0 && (tx < left || tx + textWidth > left + w);
    const bool cutEnds = ink.height > 0 && (inkTop < top || inkBottom > top + fieldHeight);
    cairo_save(cr);
    if (cutSides || cutEnds) {
        // Cut at the control's edges, as a field of that size shows it.
        cairo_rectangle(cr, w > 0 ? left : 0, top, w > 0 ? w : canvas_->width, fieldHeight);
        cairo_clip(cr);
    }
    setColour(cr, font.color);
    cairo_move_to(cr, tx, ty);
    pango_cairo_show_layout(cr, layout);
    cairo_restore(cr);
}

void Report::drawImage(const Control& c, double left, double top, double w, double h) {
    if (c.imageFile.empty()) return;
    auto it = pictures_.find(c.imageFile);
    if (it == pictures_.end()) {
        it = pictures_.emplace(c.imageFile, loadPicture(c.imageFile)).first;
        if (!it->second) warnings_.push_back("image " + c.imageFile + ": " + it->second.error);
    }
    const Picture& picture = it->second;
    if (!picture) return;
    // Without a size the picture shows at 96 dots to the inch.
    const double naturalWidth = picture.width * kUnitsPerInch / 96.0;
    const double naturalHeight = picture.height * kUnitsPerInch / 96.0;
    double dw = w > 0 ? w : naturalWidth;
    double dh = h > 0 ? h : naturalHeight;
    double dx = 0;
    if (c.keepProportions) {
        const double scale = std::min({dw / naturalWidth, dh / naturalHeight, 1.0});
        const double fw = naturalWidth * scale;
        if (c.align == Align::Center) dx = (dw - fw) / 2;
        else if (c.align == Align::Right) dx = dw - fw;
        dw = fw;
        dh = naturalHeight * scale;
    }
    cairo_t* cr = canvas_->cr;
    cairo_save(cr);
    cairo_translate(cr, left + dx, top);
    cairo_scale(cr, dw / picture.width, dh / picture.height);
    cairo_set_source_surface(cr, picture.surface.get(), 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    cairo_rectangle(cr, 0, 0, picture.width, picture.height);
    cairo_fill(cr);
    cairo_restore(cr);
}

}  // namespace report
