// Where the items of a page go (internal to the library): drawn at once onto a recording that
// stays in memory, or written down to be drawn again when a target asks for the page. Every
// item arrives resolved: positions on the page in report units, texts as they show (UTF-8),
// fonts and pictures chosen.
#pragma once

#include <cairo.h>
#include <pango/pango.h>

#include <cstdint>
#include <deque>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/report/document.h"
#include "platform/report/image.h"
#include "platform/report/report.h"

namespace report {

class PageSink {
public:
    virtual ~PageSink() = default;
    virtual void text(const Font& font, Rect at, Align align, std::string_view utf8) = 0;
    virtual void box(Rect at, std::optional<std::uint32_t> fill, bool border, std::uint32_t color, int lineWidth) = 0;
    virtual void line(Rect at, std::uint32_t color, int lineWidth) = 0;
    virtual void image(const Picture& picture, Rect at, bool keepProportions, Align align) = 0;
    // The finished page; nothing is drawn on the sink after it.
    virtual Page finish() = 0;
};

// A font as the page's texts use it: its description, and the line its own letters take
// (report units), which places and cuts every text in that font whatever glyphs it holds.
struct DescribedFont {
    Font font;
    std::unique_ptr<PangoFontDescription, void (*)(PangoFontDescription*)> description{nullptr, nullptr};
    double ascent = 0;
    double descent = 0;
};

// The fonts described so far; used under textLock() only, so several pages drawn on several
// threads may share one.
using DescribedFonts = std::deque<DescribedFont>;

// Texts laid out once for all the pages of a report. A report draws the same few texts again
// and again (its page header and footer on every page, hours, dates, codes, marks), and laying
// a text out (shaping its glyphs, measuring its ink) costs many times what drawing it does. A
// text is kept from the second time it is drawn, so that texts seen once (names) do not crowd
// out those that repeat; the least recently drawn go first. Used under textLock() only.
class TextLayouts {
public:
    // What a page needs of a text laid out: the layout to draw and its measures (Pango units).
    struct Laid {
        PangoLayout* layout = nullptr;
        PangoRectangle ink{};
        PangoRectangle logical{};
        int baseline = 0;
    };

    TextLayouts() = default;
    ~TextLayouts();  // takes textLock()
    TextLayouts(const TextLayouts&) = delete;
    TextLayouts& operator=(const TextLayouts&) = delete;

    // The text in `font`, laid out on a context set up as `cr`'s (every page of a report is drawn
    // at the same scale); null the first time the text is met, when the caller lays it out itself.
    const Laid* find(cairo_t* cr, const DescribedFont& font, std::string_view utf8);

private:
    struct Entry {
        const DescribedFont* font;
        std::string text;
        Laid laid;
    };
    static constexpr std::size_t kMostKept = 512;
    static constexpr std::size_t kMostSeen = 8192;

    std::size_t keyOf(const DescribedFont& font, std::string_view utf8) const;

    PangoContext* context_ = nullptr;
    std::list<Entry> kept_;  // the most recently drawn first
    std::unordered_multimap<std::size_t, std::list<Entry>::iterator> byKey_;
    std::unordered_set<std::size_t> seen_;  // texts met once, by key
};

// The texts of one page laid out where they go: the layout that draws a text, the point its
// layout is drawn from and, when the text overflows its control, the rectangle that cuts it.
// Made and used under textLock() only.
class PageText {
public:
    // `cr` is the page's context in report units; `width` the page's.
    PageText(cairo_t* cr, int width, DescribedFonts& fonts, TextLayouts* layouts);
    ~PageText();
    PageText(const PageText&) = delete;
    PageText& operator=(const PageText&) = delete;

    struct Cut {
        double x, y, width, height;  // report units
    };
    struct Placed {
        PangoLayout* layout = nullptr;  // valid until the next text is placed
        double x = 0;
        double y = 0;
        std::optional<Cut> cut;
    };
    Placed place(const Font& font, Rect at, Align align, std::string_view utf8);

private:
    const DescribedFont& described(const Font& font);

    cairo_t* cr_;
    int width_;
    DescribedFonts& fonts_;
    TextLayouts* layouts_;
    PangoContext* context_ = nullptr;
    PangoLayout* layout_ = nullptr;  // one for every text of the page not kept in `layouts_`
};

// One run of a text as it was laid out: its glyphs in one font, shaped from `text` (which the
// glyphs' clusters point into, so that a PDF keeps the text searchable), drawn `dx`, `dy`
// (Pango units) from the point the text is drawn from.
struct GlyphRun {
    PangoFont* font = nullptr;
    int dx = 0;
    int dy = 0;
    int level = 0;      // bidirectional level: odd runs go right to left
    int characters = 0;
    std::string_view text;
    PangoGlyphString* glyphs = nullptr;
};

// A page drawn as its items come, onto a cairo recording in points; or a page kept on disk
// drawn again, its texts as their runs of glyphs.
class PageCanvas final : public PageSink {
public:
    // `layouts`, when given, keeps the texts that repeat laid out for every page that shares it.
    PageCanvas(int width, int height, DescribedFonts& fonts, TextLayouts* layouts = nullptr);
    ~PageCanvas() override;
    PageCanvas(const PageCanvas&) = delete;
    PageCanvas& operator=(const PageCanvas&) = delete;

    void text(const Font& font, Rect at, Align align, std::string_view utf8) override;
    void box(Rect at, std::optional<std::uint32_t> fill, bool border, std::uint32_t color, int lineWidth) override;
    void line(Rect at, std::uint32_t color, int lineWidth) override;
    void image(const Picture& picture, Rect at, bool keepProportions, Align align) override;
    Page finish() override;

    // A text laid out before, drawn from its runs without laying it out again: in `color`,
    // from (`x`, `y`), cut to `cut` when given. Each run's offset is added to its glyphs' own.
    void glyphs(std::uint32_t color, double x, double y, const std::optional<PageText::Cut>& cut,
                const std::vector<GlyphRun>& runs);

private:
    void releaseText();

    int width_;
    int height_;
    DescribedFonts& fonts_;
    TextLayouts* layouts_;
    cairo_surface_t* surface_ = nullptr;
    cairo_t* cr_ = nullptr;
    std::unique_ptr<PageText> text_;  // made with the page's first text laid out here
};

}  // namespace report
