// Pages kept on disk while a report is long (internal to the library): each page's items,
// resolved as the report laid them out, are written down in a file of the report's own, and
// drawn again onto a recording whenever a target asks for that page. A text is written down as
// its layout came out (its glyphs, where they go, and the text they were shaped from), so that
// drawing a page again never lays a text out again: laying out costs many times what drawing
// does, and every page is drawn once for each target. What stays in memory is
// a page's place in the file and the few fonts and pictures the report uses, so a report of
// any length costs the same memory.
//
// The file has no name (it goes when the last page that points into it goes, also when the
// program ends unexpectedly) and only its owner may read it.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/report/page_canvas.h"

namespace report {

class PageSpool : public std::enable_shared_from_this<PageSpool> {
public:
    // A new spool file in the system's temporary folder; null when none can be made.
    static std::shared_ptr<PageSpool> open();
    ~PageSpool();
    PageSpool(const PageSpool&) = delete;
    PageSpool& operator=(const PageSpool&) = delete;

    // A sink that lays the page's texts out (with the report's `fonts` and `layouts`, as a page
    // kept in memory does) and writes its items down; its finish() stores them at the end of
    // the file, or, when the file refuses them, draws the page into memory as a report's pages
    // always were (no page is ever lost to a full disk).
    std::unique_ptr<PageSink> page(int width, int height, DescribedFonts& fonts, TextLayouts* layouts);

    // Draws the stored page at `offset` (`size` bytes) onto a fresh recording; nothing when
    // it cannot be read back. Safe on any thread, one page per thread.
    std::optional<Page> draw(std::uint64_t offset, std::uint32_t size, int width, int height) const;
    // The same for items held in memory.
    std::optional<Page> drawItems(std::string_view bytes, int width, int height) const;

    // The numbers the file's items name fonts and pictures by. The caller holds textLock().
    std::uint32_t fontNumber(PangoFont* font);
    std::uint32_t pictureNumber(const Picture& picture);

    // Stores a page's items at the end of the file and says where; false when the file refuses.
    bool append(std::string_view bytes, std::uint64_t& offset);

private:
    explicit PageSpool(int fd) : fd_(fd) {}
    // Draws the items of `bytes` onto `target`; false when they are not a whole page's items.
    bool replay(std::string_view bytes, PageCanvas& target) const;

    int fd_;
    std::uint64_t end_ = 0;        // where the next page goes; written by the report's thread only
    mutable std::mutex mutex_;     // guards fonts_ and pictures_
    std::vector<PangoFont*> fonts_;  // one reference each, released under textLock()
    std::vector<Picture> pictures_;
};

}  // namespace report
