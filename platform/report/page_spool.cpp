#include "platform/report/page_spool.h"

#include <unistd.h>

#include <pango/pangocairo.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/core/nameless_file.h"
#include "platform/report/render.h"

namespace report {

namespace {

// The items of a page, one after the other: a kind byte, then its fields in the machine's own
// byte order (the file lives only as long as the process that wrote it).
// A text is written as its runs of glyphs.
enum Item : char { kText = 'G', kBox = 'B', kLine = 'L', kImage = 'I' };

template <class T>
void put(std::string& out, T value) {
    char bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));
    out.append(bytes, sizeof(T));
}

// A glyph's numbers are small, most of them: each is written in as few bytes as it needs, seven
// bits a byte, the high bit saying another byte follows (signed ones folded to unsigned first,
// small negative numbers small too). A page's glyphs then take little more room than its text.
void putCount(std::string& out, std::uint32_t value) {
    while (value >= 0x80) {
        out.push_back(static_cast<char>((value & 0x7F) | 0x80));
        value >>= 7;
    }
    out.push_back(static_cast<char>(value));
}
void putSigned(std::string& out, std::int32_t value) {
    putCount(out, (static_cast<std::uint32_t>(value) << 1) ^ static_cast<std::uint32_t>(value >> 31));
}

// What a glyph's first byte says about it.
constexpr std::uint8_t kClusterStart = 1;  // the first glyph of its cluster
constexpr std::uint8_t kShifted = 2;       // moved from its place: its offsets follow

void putRect(std::string& out, const Rect& r) {
    put<std::int32_t>(out, r.x);
    put<std::int32_t>(out, r.y);
    put<std::int32_t>(out, r.width);
    put<std::int32_t>(out, r.height);
}

// Reads the items back; any read past the end marks the whole page unreadable.
class Reader {
public:
    explicit Reader(std::string_view bytes) : bytes_(bytes) {}
    bool atEnd() const { return at_ >= bytes_.size(); }
    bool ok() const { return ok_; }
    template <class T>
    T get() {
        T value{};
        if (!ok_ || bytes_.size() - at_ < sizeof(T)) {
            ok_ = false;
            return value;
        }
        std::memcpy(&value, bytes_.data() + at_, sizeof(T));
        at_ += sizeof(T);
        return value;
    }
    Rect rect() {
        Rect r;
        r.x = get<std::int32_t>();
        r.y = get<std::int32_t>();
        r.width = get<std::int32_t>();
        r.height = get<std::int32_t>();
        return r;
    }
    std::uint32_t count() {
        std::uint32_t value = 0;
        for (int shift = 0; shift < 35; shift += 7) {
            const auto byte = get<std::uint8_t>();
            value |= static_cast<std::uint32_t>(byte & 0x7F) << shift;
            if (!(byte & 0x80)) return value;
        }
        ok_ = false;  // longer than any number written
        return 0;
    }
    std::int32_t signedCount() {
        const std::uint32_t v = count();
        return static_cast<std::int32_t>((v >> 1) ^ (0u - (v & 1)));
    }
    std::string_view text(std::uint32_t size) {
        if (!ok_ || bytes_.size() - at_ < size) {
            ok_ = false;
            return {};
        }
        const std::string_view t = bytes_.substr(at_, size);
        at_ += size;
        return t;
    }

private:
    std::string_view bytes_;
    std::size_t at_ = 0;
    bool ok_ = true;
};

Align alignOf(std::uint8_t a) { return a == 1 ? Align::Center : a == 2 ? Align::Right : Align::Left; }
std::uint8_t alignByte(Align a) { return a == Align::Center ? 1 : a == Align::Right ? 2 : 0; }

// A page whose items are written down as they come.
class SpooledPage final : public PageSink {
public:
    SpooledPage(std::shared_ptr<PageSpool> spool, int width, int height, DescribedFonts& fonts, TextLayouts* layouts)
        : spool_(std::move(spool)), width_(width), height_(height) {
        // Texts are laid out on a context like the one a page in memory draws on.
        cairo_rectangle_t extents{0, 0, width * kPointsPerUnit, height * kPointsPerUnit};
        surface_ = cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, &extents);
        cr_ = cairo_create(surface_);
        cairo_scale(cr_, kPointsPerUnit, kPointsPerUnit);
        std::lock_guard lock(textLock());
        text_ = std::make_unique<PageText>(cr_, width, fonts, layouts);
    }
    ~SpooledPage() override {
        {
            std::lock_guard lock(textLock());
            text_.reset();
        }
        cairo_destroy(cr_);
        cairo_surface_destroy(surface_);
    }
    SpooledPage(const SpooledPage&) = delete;
    SpooledPage& operator=(const SpooledPage&) = delete;

    void text(const Font& font, Rect at, Align align, std::string_view utf8) override {
        std::lock_guard lock(textLock());
        const PageText::Placed placed = text_->place(font, at, align, utf8);
        items_.push_back(kText);
        put<std::uint32_t>(items_, font.color);
        put<double>(items_, placed.x);
        put<double>(items_, placed.y);
        put<std::uint8_t>(items_, placed.cut ? 1 : 0);
        if (placed.cut) {
            put<double>(items_, placed.cut->x);
            put<double>(items_, placed.cut->y);
            put<double>(items_, placed.cut->width);
            put<double>(items_, placed.cut->height);
        }
        // The runs as drawing the whole layout places them: each line from its own left edge
        // and baseline, each run after the runs before it on the line.
        const std::size_t countAt = items_.size();
        put<std::uint32_t>(items_, 0);
        std::uint32_t count = 0;
        const char* layoutText = pango_layout_get_text(placed.layout);
        PangoLayoutIter* iter = pango_layout_get_iter(placed.layout);
        do {
            PangoLayoutLine* line = pango_layout_iter_get_line_readonly(iter);
            PangoRectangle logical;
            pango_layout_iter_get_line_extents(iter, nullptr, &logical);
            const int baseline = pango_layout_iter_get_baseline(iter);
            int x = logical.x;
            for (GSList* l = line->runs; l; l = l->next) {
                const auto* run = static_cast<const PangoGlyphItem*>(l->data);
                const PangoItem* item = run->item;
                const PangoGlyphString* glyphs = run->glyphs;
                put<std::uint32_t>(items_, spool_->fontNumber(item->analysis.font));
                put<std::int32_t>(items_, x);
                put<std::int32_t>(items_, baseline - run->y_offset);
                put<std::uint8_t>(items_, item->analysis.level);
                put<std::int32_t>(items_, item->num_chars);
                put<std::uint32_t>(items_, static_cast<std::uint32_t>(item->length));
                items_.append(layoutText + item->offset, static_cast<std::size_t>(item->length));
                put<std::uint32_t>(items_, static_cast<std::uint32_t>(glyphs->num_glyphs));
                for (int i = 0; i < glyphs->num_glyphs; ++i) {
                    const PangoGlyphInfo& g = glyphs->glyphs[i];
                    const bool shifted = g.geometry.x_offset != 0 || g.geometry.y_offset != 0;
                    put<std::uint8_t>(items_, (g.attr.is_cluster_start ? kClusterStart : 0) | (shifted ? kShifted : 0));
                    putCount(items_, g.glyph);
                    putSigned(items_, g.geometry.width);
                    if (shifted) {
                        putSigned(items_, g.geometry.x_offset);
                        putSigned(items_, g.geometry.y_offset);
                    }
                    putCount(items_, static_cast<std::uint32_t>(glyphs->log_clusters[i]));
                }
                x += pango_glyph_string_get_width(run->glyphs);
                ++count;
            }
        } while (pango_layout_iter_next_line(iter));
        pango_layout_iter_free(iter);
        std::memcpy(items_.data() + countAt, &count, sizeof count);
    }
    void box(Rect at, std::optional<std::uint32_t> fill, bool border, std::uint32_t color, int lineWidth) override {
        items_.push_back(kBox);
        putRect(items_, at);
        put<std::uint8_t>(items_, fill ? 1 : 0);
        put<std::uint32_t>(items_, fill.value_or(0));
        put<std::uint8_t>(items_, border ? 1 : 0);
        put<std::uint32_t>(items_, color);
        put<std::int32_t>(items_, lineWidth);
    }
    void line(Rect at, std::uint32_t color, int lineWidth) override {
        items_.push_back(kLine);
        putRect(items_, at);
        put<std::uint32_t>(items_, color);
        put<std::int32_t>(items_, lineWidth);
    }
    void image(const Picture& picture, Rect at, bool keepProportions, Align align) override {
        items_.push_back(kImage);
        put<std::uint32_t>(items_, spool_->pictureNumber(picture));
        putRect(items_, at);
        put<std::uint8_t>(items_, keepProportions ? 1 : 0);
        put<std::uint8_t>(items_, alignByte(align));
    }
    Page finish() override {
        std::uint64_t offset = 0;
        if (spool_->append(items_, offset))
            return Page(width_, height_, spool_, offset, static_cast<std::uint32_t>(items_.size()));
        // The disk refused the page: it stays in memory, drawn now.
        if (std::optional<Page> drawn = spool_->drawItems(items_, width_, height_)) return std::move(*drawn);
        return Page(width_, height_, nullptr);
    }

private:
    std::shared_ptr<PageSpool> spool_;
    int width_;
    int height_;
    std::string items_;
    cairo_surface_t* surface_ = nullptr;
    cairo_t* cr_ = nullptr;
    std::unique_ptr<PageText> text_;
};

}  // namespace

std::shared_ptr<PageSpool> PageSpool::open() {
    const int fd = core::openNamelessFile("pages");
    if (fd < 0) return nullptr;
    return std::shared_ptr<PageSpool>(new PageSpool(fd));
}

PageSpool::~PageSpool() {
    ::close(fd_);
    std::lock_guard lock(textLock());
    for (PangoFont* font : fonts_) g_object_unref(font);
}

std::unique_ptr<PageSink> PageSpool::page(int width, int height, DescribedFonts& fonts, TextLayouts* layouts) {
    return std::make_unique<SpooledPage>(shared_from_this(), width, height, fonts, layouts);
}

std::uint32_t PageSpool::fontNumber(PangoFont* font) {
    std::lock_guard lock(mutex_);
    for (std::size_t i = 0; i < fonts_.size(); ++i)
        if (fonts_[i] == font) return static_cast<std::uint32_t>(i);
    fonts_.push_back(PANGO_FONT(g_object_ref(font)));
    return static_cast<std::uint32_t>(fonts_.size() - 1);
}

std::uint32_t PageSpool::pictureNumber(const Picture& picture) {
    std::lock_guard lock(mutex_);
    for (std::size_t i = 0; i < pictures_.size(); ++i)
        if (pictures_[i].surface == picture.surface) return static_cast<std::uint32_t>(i);
    pictures_.push_back(picture);
    return static_cast<std::uint32_t>(pictures_.size() - 1);
}

bool PageSpool::append(std::string_view bytes, std::uint64_t& offset) {
    if (!core::writeAt(fd_, bytes.data(), bytes.size(), end_)) return false;
    offset = end_;
    end_ += bytes.size();
    return true;
}

std::optional<Page> PageSpool::draw(std::uint64_t offset, std::uint32_t size, int width, int height) const {
    std::string bytes(size, '\0');
    if (!core::readAt(fd_, bytes.data(), bytes.size(), offset)) return std::nullopt;
    return drawItems(bytes, width, height);
}

std::optional<Page> PageSpool::drawItems(std::string_view bytes, int width, int height) const {
    DescribedFonts none;  // the texts come laid out: the canvas lays none out
    PageCanvas canvas(width, height, none);
    if (!replay(bytes, canvas)) return std::nullopt;
    return canvas.finish();
}

namespace {

// Reads one glyph run of a text into `run`, its glyphs into `glyphs`, and the number of its font
// into `font`; false when the bytes are not a run's (`pageBytes`, the page's size, bounds the
// count of glyphs).
bool readGlyphRun(Reader& in, std::size_t pageBytes, PangoGlyphString* glyphs, GlyphRun& run, std::uint32_t& font) {
    font = in.get<std::uint32_t>();
    run.dx = in.get<std::int32_t>();
    run.dy = in.get<std::int32_t>();
    run.level = in.get<std::uint8_t>();
    run.characters = in.get<std::int32_t>();
    run.text = in.text(in.get<std::uint32_t>());
    const std::uint32_t n = in.get<std::uint32_t>();
    // Each glyph takes 4 bytes at least: a count beyond what is left is not a page's.
    if (!in.ok() || n > pageBytes / 4) return false;
    run.glyphs = glyphs;
    pango_glyph_string_set_size(glyphs, static_cast<int>(n));
    for (std::uint32_t i = 0; i < n; ++i) {
        PangoGlyphInfo& g = glyphs->glyphs[i];
        const std::uint8_t flags = in.get<std::uint8_t>();
        g.attr.is_cluster_start = (flags & kClusterStart) ? 1 : 0;
        g.glyph = in.count();
        g.geometry.width = in.signedCount();
        g.geometry.x_offset = (flags & kShifted) ? in.signedCount() : 0;
        g.geometry.y_offset = (flags & kShifted) ? in.signedCount() : 0;
        const std::uint32_t cluster = in.count();
        // A cluster points into the run's own text.
        if (cluster >= run.text.size()) return false;
        glyphs->log_clusters[i] = static_cast<int>(cluster);
    }
    return in.ok();
}

}  // namespace

bool PageSpool::replay(std::string_view bytes, PageCanvas& target) const {
    Reader in(bytes);
    // The glyphs of every run of a text, read into strings kept from text to text.
    std::vector<GlyphRun> runs;
    std::vector<PangoGlyphString*> glyphs;
    struct FreeGlyphs {
        std::vector<PangoGlyphString*>& glyphs;
        ~FreeGlyphs() {
            for (PangoGlyphString* g : glyphs) pango_glyph_string_free(g);
        }
    } freeGlyphs{glyphs};
    while (in.ok() && !in.atEnd()) {
        switch (in.get<char>()) {
        case kText: {
            const std::uint32_t color = in.get<std::uint32_t>();
            const double x = in.get<double>();
            const double y = in.get<double>();
            std::optional<PageText::Cut> cut;
            if (in.get<std::uint8_t>() != 0) {
                PageText::Cut c{};
                c.x = in.get<double>();
                c.y = in.get<double>();
                c.width = in.get<double>();
                c.height = in.get<double>();
                cut = c;
            }
            const std::uint32_t count = in.get<std::uint32_t>();
            runs.clear();
            for (std::uint32_t r = 0; r < count && in.ok(); ++r) {
                if (glyphs.size() <= r) glyphs.push_back(pango_glyph_string_new());
                GlyphRun run;
                std::uint32_t font = 0;
                if (!readGlyphRun(in, bytes.size(), glyphs[r], run, font)) return false;
                {
                    std::lock_guard lock(mutex_);
                    if (font >= fonts_.size()) return false;
                    run.font = fonts_[font];
                }
                runs.push_back(run);
            }
            if (!in.ok()) return false;
            target.glyphs(color, x, y, cut, runs);
            break;
        }
        case kBox: {
            const Rect at = in.rect();
            const bool filled = in.get<std::uint8_t>() != 0;
            const std::uint32_t fill = in.get<std::uint32_t>();
            const bool border = in.get<std::uint8_t>() != 0;
            const std::uint32_t color = in.get<std::uint32_t>();
            const std::int32_t lineWidth = in.get<std::int32_t>();
            if (!in.ok()) return false;
            target.box(at, filled ? std::optional<std::uint32_t>(fill) : std::nullopt, border, color, lineWidth);
            break;
        }
        case kLine: {
            const Rect at = in.rect();
            const std::uint32_t color = in.get<std::uint32_t>();
            const std::int32_t lineWidth = in.get<std::int32_t>();
            if (!in.ok()) return false;
            target.line(at, color, lineWidth);
            break;
        }
        case kImage: {
            const std::uint32_t number = in.get<std::uint32_t>();
            const Rect at = in.rect();
            const bool keep = in.get<std::uint8_t>() != 0;
            const Align align = alignOf(in.get<std::uint8_t>());
            Picture picture;
            {
                std::lock_guard lock(mutex_);
                if (!in.ok() || number >= pictures_.size()) return false;
                picture = pictures_[number];
            }
            target.image(picture, at, keep, align);
            break;
        }
        default:
            return false;
        }
    }
    return in.ok();
}

}  // namespace report
