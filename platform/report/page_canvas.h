// Where the items of a page go (internal to the library): drawn at once onto a recording that
// stays in memory, or written down to be drawn again when a target asks for the page. Every
// item arrives resolved: positions on the page in report units, texts as they show (UTF-8),
// fonts and pictures chosen.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string_view>

#include "platform/report/document.h"
#include "platform/report/image.h"
#include "platform/report/report.h"

typedef struct _PangoContext PangoContext;
typedef struct _PangoLayout PangoLayout;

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

// A page drawn as its items come, onto a cairo recording in points.
class PageCanvas final : public PageSink {
public:
    PageCanvas(int width, int height, DescribedFonts& fonts);
    ~PageCanvas() override;
    PageCanvas(const PageCanvas&) = delete;
    PageCanvas& operator=(const PageCanvas&) = delete;

    void text(const Font& font, Rect at, Align align, std::string_view utf8) override;
    void box(Rect at, std::optional<std::uint32_t> fill, bool border, std::uint32_t color, int lineWidth) override;
    void line(Rect at, std::uint32_t color, int lineWidth) override;
    void image(const Picture& picture, Rect at, bool keepProportions, Align align) override;
    Page finish() override;

private:
    const DescribedFont& described(const Font& font);  // the caller holds textLock()
    void releaseText();

    int width_;
    int height_;
    DescribedFonts& fonts_;
    cairo_surface_t* surface_ = nullptr;
    cairo_t* cr_ = nullptr;
    PangoContext* context_ = nullptr;
    PangoLayout* layout_ = nullptr;  // one for every text of the page
};

}  // namespace report
