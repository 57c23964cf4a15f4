/*
 * Draws one report page onto a cairo recording surface scaled to report units, and hands the
 * recording to a Page in finish(). PageText, made on first use, sets each text on its font's own
 * baseline and clips it to its field. It measures each font once into the shared DescribedFonts.
 * TextLayouts is a cache that can be shared between pages: it keeps the layout of any text seen at
 * least twice and drops the least recently used first. All Pango work runs under textLock().
 */
#include "platform/report/page_canvas.h"

#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <mutex>

#include "platform/report/render.h"

namespace report {

namespace {

// `rgb` is 0xRRGGBB: 0xFF8000 gives red 1.0, green 128/255 and blue 0.
void setColour(cairo_t* cr, std::uint32_t rgb) {
    cairo_set_source_rgb(cr, ((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0);
}

// Lays `utf8` out in `font` on `layout` and measures it.
void layOut(PangoLayout* layout, const DescribedFont& font, std::string_view utf8, TextLayouts::Laid& laid) {
    pango_layout_set_font_description(layout, font.description.get());
    pango_layout_set_text(layout, utf8.data(), static_cast<int>(utf8.size()));
    pango_layout_get_extents(layout, &laid.ink, &laid.logical);
    laid.baseline = pango_layout_get_baseline(layout);
    // The result points into `layout`, so it holds only until that layout is laid out again.
    laid.layout = layout;
}

}  // namespace

// ---- TextLayouts ----

TextLayouts::~TextLayouts() {
    std::lock_guard lock(textLock());
    for (Entry& e : kept_) g_object_unref(e.laid.layout);
    if (context_) g_object_unref(context_);
}

std::size_t TextLayouts::keyOf(const DescribedFont& font, std::string_view utf8) const {
    // A font is keyed by its address, not its value; texts that share a key are told apart in
    // find.
    return std::hash<std::string_view>()(utf8) * 31 + std::hash<const void*>()(&font);
}

const TextLayouts::Laid* TextLayouts::find(cairo_t* cr, const DescribedFont& font, std::string_view utf8) {
    const std::size_t key = keyOf(font, utf8);
    const auto [from, to] = byKey_.equal_range(key);
    for (auto it = from; it != to; ++it) {
        const auto entry = it->second;
        if (entry->font != &font || entry->text != utf8) continue;
        // splice moves the hit to the front without invalidating iterators, so the iterators
        // stored in byKey_ stay valid.
        kept_.splice(kept_.begin(), kept_, entry);
        return &entry->laid;
    }
    // The first time: the caller lays it out; the second: it is kept.
    if (seen_.insert(key).second) {
        if (seen_.size() > kMostSeen) {
            seen_.clear();
            seen_.insert(key);
        }
        return nullptr;
    }
    // The context is made once, from the first cairo context passed in, and serves every kept
    // layout.
    if (!context_) context_ = textContext(cr);
    // When the cache is full, the entry at the back (least recently used) goes: its byKey_ entry
    // is found by iterator among those with its key, then its layout is released.
    if (kept_.size() >= kMostKept) {
        Entry& last = kept_.back();
        const auto [lastFrom, lastTo] = byKey_.equal_range(keyOf(*last.font, last.text));
        for (auto it = lastFrom; it != lastTo; ++it)
            if (it->second == std::prev(kept_.end())) {
                byKey_.erase(it);
                break;
            }
        g_object_unref(last.laid.layout);
        kept_.pop_back();
    }
    PangoLayout* layout = pango_layout_new(context_);
    pango_layout_set_single_paragraph_mode(layout, TRUE);
    Entry& entry = kept_.emplace_front(Entry{&font, std::string(utf8), {}});
    layOut(layout, font, utf8, entry.laid);
    byKey_.emplace(key, kept_.begin());
    return &entry.laid;
}

// ---- PageText ----

PageText::PageText(cairo_t* cr, int width, DescribedFonts& fonts, TextLayouts* layouts)
    : cr_(cr), width_(width), fonts_(fonts), layouts_(layouts) {
    // The context comes from the page's cairo context, so the layouts made here measure at the
    // page's scale.
    context_ = textContext(cr_);
    layout_ = pango_layout_new(context_);
    pango_layout_set_single_paragraph_mode(layout_, TRUE);
}

PageText::~PageText() {
    g_object_unref(layout_);
    g_object_unref(context_);
}

const DescribedFont& PageText::described(const Font& font) {
    // A report uses a handful of fonts over and over.
    for (const DescribedFont& f : fonts_)
        if (f.font == font) return f;
    // Fonts are matched by value; a new font gets its Pango description, and its line metrics are
    // measured once.
    DescribedFont& f = fonts_.emplace_back();
    f.font = font;
    f.description = {fontDescription(font), pango_font_description_free};
    // The line of a plain letter, laid out as every text of the page is.
    pango_layout_set_font_description(layout_, f.description.get());
    pango_layout_set_text(layout_, "X", 1);
    PangoRectangle logical;
    pango_layout_get_extents(layout_, nullptr, &logical);
    // The ascent is the baseline of a capital X, and the descent is the logical bottom minus that:
    // a baseline of 9 and a logical bottom of 12 give a descent of 3.
    f.ascent = static_cast<double>(pango_layout_get_baseline(layout_)) / PANGO_SCALE;
    f.descent = static_cast<double>(logical.y + logical.height) / PANGO_SCALE - f.ascent;
    return f;
}

PageText::Placed PageText::place(const Font& font, Rect at, Align align, std::string_view utf8) {
    const double left = at.x, top = at.y, w = at.width, h = at.height;
    const DescribedFont& d = described(font);
    const TextLayouts::Laid* kept = layouts_ ? layouts_->find(cr_, d, utf8) : nullptr;
    TextLayouts::Laid own;
    // Without a cache, or the first time a text is seen, the text is laid out on this page's own
    // layout.
    if (!kept) layOut(layout_, d, utf8, own);
    const TextLayouts::Laid& laid = kept ? *kept : own;
    const PangoRectangle& ink = laid.ink;
    const PangoRectangle& logical = laid.logical;
    const double textWidth = static_cast<double>(logical.width) / PANGO_SCALE;
    // Subtracting logical.x puts the logical box's left edge at `left`. A 40-wide text centred in
    // w=100 moves 30 further right; right-aligned, it moves 60.
    double tx = left - static_cast<double>(logical.x) / PANGO_SCALE;
    if (align == Align::Center) tx += (w - textWidth) / 2;
    else if (align == Align::Right) tx += w - textWidth;
    // The baseline stands where the font puts it, whatever the glyphs of this text: a glyph
    // taller than the font's own letters must not push the line down.
    const double ty = top + d.ascent - static_cast<double>(laid.baseline) / PANGO_SCALE;
    // The field: the control's rectangle, at least as tall as the font's line.
    const double fieldHeight = std::max(h, d.ascent + d.descent);
    // ty puts the layout's baseline at top+ascent: with an ascent of 9 and a layout baseline of
    // 11, ty is top-2.
    const double inkTop = ty + static_cast<double>(ink.y) / PANGO_SCALE;
    const double inkBottom = inkTop + static_cast<double>(ink.height) / PANGO_SCALE;
    // Sides are checked only when the width is positive; ends only when the text has ink, against
    // top and the field's bottom.
    const bool cutSides = w > 0 && (tx < left || tx + textWidth > left + w);
    const bool cutEnds = ink.height > 0 && (inkTop < top || inkBottom > top + fieldHeight);
    // With no width, the clip runs across the page's width from x=0.
    Placed placed;
    placed.layout = laid.layout;
    placed.x = tx;
    placed.y = ty;
    // Cut at the control's edges, as a field of that size shows it.
    if (cutSides || cutEnds) placed.cut = Cut{w > 0 ? left : 0, top, w > 0 ? w : static_cast<double>(width_), fieldHeight};
    return placed;
}

// ---- PageCanvas ----

PageCanvas::PageCanvas(int width, int height, DescribedFonts& fonts, TextLayouts* layouts)
    : width_(width), height_(height), fonts_(fonts), layouts_(layouts) {
    // The extents are in points; the scale that follows lets every drawing call use report units.
    cairo_rectangle_t extents{0, 0, width * kPointsPerUnit, height * kPointsPerUnit};
    surface_ = cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, &extents);
    cr_ = cairo_create(surface_);
    cairo_scale(cr_, kPointsPerUnit, kPointsPerUnit);
}

PageCanvas::~PageCanvas() {
    releaseText();
    if (cr_) cairo_destroy(cr_);
    if (surface_) cairo_surface_destroy(surface_);
}

void PageCanvas::releaseText() {
    if (!text_) return;
    std::lock_guard lock(textLock());
    text_.reset();
}

Page PageCanvas::finish() {
    // The text objects go before the context they came from. The surface's reference passes to the
    // Page, and the nulled members keep the destructor from freeing either again. No drawing call
    // may follow this.
    releaseText();
    cairo_destroy(cr_);
    cr_ = nullptr;
    cairo_surface_t* s = surface_;
    surface_ = nullptr;
    return Page(width_, height_, s);
}

void PageCanvas::text(const Font& font, Rect at, Align align, std::string_view utf8) {
    std::lock_guard lock(textLock());
    // The lock stays held while drawing, since the layout may be one shared through TextLayouts.
    if (!text_) text_ = std::make_unique<PageText>(cr_, width_, fonts_, layouts_);
    const PageText::Placed placed = text_->place(font, at, align, utf8);
    cairo_save(cr_);
    if (placed.cut) {
        cairo_rectangle(cr_, placed.cut->x, placed.cut->y, placed.cut->width, placed.cut->height);
        cairo_clip(cr_);
    }
    setColour(cr_, font.color);
    cairo_move_to(cr_, placed.x, placed.y);
    pango_cairo_show_layout(cr_, placed.layout);
    cairo_restore(cr_);
}

void PageCanvas::glyphs(std::uint32_t color, double x, double y, const std::optional<PageText::Cut>& cut,
                        const std::vector<GlyphRun>& runs) {
    cairo_save(cr_);
    if (cut) {
        cairo_rectangle(cr_, cut->x, cut->y, cut->width, cut->height);
        cairo_clip(cr_);
    }
    setColour(cr_, color);
    std::lock_guard lock(textLock());
    for (const GlyphRun& run : runs) {
        // Each run is drawn from the text's own point, its offset folded into its glyphs'
        // offsets, so that every glyph lands where drawing the whole layout put it.
        PangoItem* item = pango_item_new();
        item->offset = 0;
        item->length = static_cast<int>(run.text.size());
        item->num_chars = run.characters;
        // The item holds its own reference to the font, which pango_item_free drops again.
        item->analysis.font = PANGO_FONT(g_object_ref(run.font));
        item->analysis.level = static_cast<guint8>(run.level);
        // The offsets are added into the caller's glyph strings themselves.
        for (int i = 0; i < run.glyphs->num_glyphs; ++i) {
            run.glyphs->glyphs[i].geometry.x_offset += run.dx;
            run.glyphs->glyphs[i].geometry.y_offset += run.dy;
        }
        PangoGlyphItem glyphItem{};
        glyphItem.item = item;
        glyphItem.glyphs = run.glyphs;
        // Every run starts from the same point (x, y); its place along the line comes from the
        // offsets added above.
        cairo_move_to(cr_, x, y);
        pango_cairo_show_glyph_item(cr_, run.text.data(), &glyphItem);
        pango_item_free(item);
    }
    cairo_restore(cr_);
}

void PageCanvas::box(Rect at, std::optional<std::uint32_t> fill, bool border, std::uint32_t color, int lineWidth) {
    cairo_save(cr_);
    cairo_rectangle(cr_, at.x, at.y, at.width, at.height);
    if (fill) {
        setColour(cr_, *fill);
        // fill_preserve keeps the rectangle for the stroke. cairo_restore does not reset the path,
        // so cairo_new_path clears it when no border is drawn.
        cairo_fill_preserve(cr_);
    }
    if (border) {
        setColour(cr_, color);
        // Widths below 1, including 0, are drawn 1 unit wide.
        cairo_set_line_width(cr_, std::max(lineWidth, 1));
        cairo_stroke(cr_);
    }
    cairo_new_path(cr_);
    cairo_restore(cr_);
}

void PageCanvas::line(Rect at, std::uint32_t color, int lineWidth) {
    cairo_save(cr_);
    setColour(cr_, color);
    cairo_set_line_width(cr_, std::max(lineWidth, 1));
    cairo_move_to(cr_, at.x, at.y);
    // The Rect gives a start point and a vector: width 0 draws a vertical line, height 0 a
    // horizontal one.
    cairo_line_to(cr_, at.x + at.width, at.y + at.height);
    cairo_stroke(cr_);
    cairo_restore(cr_);
}

void PageCanvas::image(const Picture& picture, Rect at, bool keepProportions, Align align) {
    // Without a size the picture shows at 96 dots to the inch.
    const double naturalWidth = picture.width * kUnitsPerInch / 96.0;
    const double naturalHeight = picture.height * kUnitsPerInch / 96.0;
    double dw = at.width > 0 ? at.width : naturalWidth;
    double dh = at.height > 0 ? at.height : naturalHeight;
    double dx = 0;
    if (keepProportions) {
        // The scale never exceeds 1, so a picture only shrinks. A natural 100x200 in a 100x100 box
        // scales by 0.5 to 50x100; centred, it moves 25 across.
        const double scale = std::min({dw / naturalWidth, dh / naturalHeight, 1.0});
        const double fw = naturalWidth * scale;
        if (align == Align::Center) dx = (dw - fw) / 2;
        else if (align == Align::Right) dx = dw - fw;
        dw = fw;
        dh = naturalHeight * scale;
    }
    cairo_save(cr_);
    cairo_translate(cr_, at.x + dx, at.y);
    // After the translation to the placed corner, the scale maps the picture's pixels onto dw by
    // dh units, so the rectangle below is given in pixels.
    cairo_scale(cr_, dw / picture.width, dh / picture.height);
    cairo_set_source_surface(cr_, picture.surface.get(), 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr_), CAIRO_FILTER_GOOD);
    cairo_rectangle(cr_, 0, 0, picture.width, picture.height);
    cairo_fill(cr_);
    cairo_restore(cr_);
}

}  // namespace report
