#include "platform/report/page_spool.h"

#include <unistd.h>

#include <cstring>
#include <string>

#include "platform/core/nameless_file.h"

namespace report {

namespace {

// The items of a page, one after the other: a kind byte, then its fields in the machine's own
// byte order (the file lives only as long as the process that wrote it).
enum Item : char { kText = 'T', kBox = 'B', kLine = 'L', kImage = 'I' };

template <class T>
void put(std::string& out, T value) {
    char bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));
    out.append(bytes, sizeof(T));
}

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
    SpooledPage(std::shared_ptr<PageSpool> spool, int width, int height)
        : spool_(std::move(spool)), width_(width), height_(height) {}

    void text(const Font& font, Rect at, Align align, std::string_view utf8) override {
        items_.push_back(kText);
        put<std::uint32_t>(items_, spool_->fontNumber(font));
        putRect(items_, at);
        put<std::uint8_t>(items_, alignByte(align));
        put<std::uint32_t>(items_, static_cast<std::uint32_t>(utf8.size()));
        items_.append(utf8);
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
};

}  // namespace

std::shared_ptr<PageSpool> PageSpool::open() {
    const int fd = core::openNamelessFile("pages");
    if (fd < 0) return nullptr;
    return std::shared_ptr<PageSpool>(new PageSpool(fd));
}

PageSpool::~PageSpool() { ::close(fd_); }

std::unique_ptr<PageSink> PageSpool::page(int width, int height) {
    return std::make_unique<SpooledPage>(shared_from_this(), width, height);
}

std::uint32_t PageSpool::fontNumber(const Font& font) {
    std::lock_guard lock(mutex_);
    for (std::size_t i = 0; i < fonts_.size(); ++i)
        if (fonts_[i] == font) return static_cast<std::uint32_t>(i);
    fonts_.push_back(font);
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
    PageCanvas canvas(width, height, described_, &layouts_);
    if (!replay(bytes, canvas)) return std::nullopt;
    return canvas.finish();
}

bool PageSpool::replay(std::string_view bytes, PageSink& target) const {
    Reader in(bytes);
    while (in.ok() && !in.atEnd()) {
        switch (in.get<char>()) {
        case kText: {
            const std::uint32_t font = in.get<std::uint32_t>();
            const Rect at = in.rect();
            const Align align = alignOf(in.get<std::uint8_t>());
            const std::string_view text = in.text(in.get<std::uint32_t>());
            Font f;
            {
                std::lock_guard lock(mutex_);
                if (!in.ok() || font >= fonts_.size()) return false;
                f = fonts_[font];
            }
            target.text(f, at, align, text);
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
