// The pages of a finished report, each kept as a vector recording (a cairo recording
// surface) that the targets play back: into a PDF file, to the printer, or onto an image
// for the previewer. The pages of a long report are kept on disk instead, as what was laid
// out on them, and drawn again onto a recording each time a target plays one back.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

namespace report {

class PageSpool;

// One page: its size in report units and what was drawn on it.
class Page {
public:
    Page(int width, int height, cairo_surface_t* recording);  // takes the reference
    // A page kept on disk: `size` bytes at `offset` of `spool`.
    Page(int width, int height, std::shared_ptr<const PageSpool> spool, std::uint64_t offset, std::uint32_t size);
    int width() const { return width_; }
    int height() const { return height_; }
    // Draws the page onto `cr`, whose user space is in points (1/72 inch) with the page's
    // top-left corner at the origin; false when a page kept on disk could not be read back
    // (nothing is drawn then).
    bool playBack(cairo_t* cr) const;
    // Whether the page is kept on disk rather than in memory.
    bool onDisk() const { return spool_ != nullptr; }

private:
    int width_;
    int height_;
    std::shared_ptr<cairo_surface_t> recording_;
    std::shared_ptr<const PageSpool> spool_;
    std::uint64_t offset_ = 0;
    std::uint32_t size_ = 0;
};

// Copies share the recordings: a document may be handed to another thread, and its pages may
// be drawn on several threads at once, but each page by one thread at a time (drawing a
// recording changes its bookkeeping).
class Document {
public:
    Document() = default;
    explicit Document(std::vector<Page> pages) : pages_(std::move(pages)) {}
    int pageCount() const { return static_cast<int>(pages_.size()); }
    bool empty() const { return pages_.empty(); }
    // Pages count from 1; nothing for a number out of range.
    const Page* page(int number) const;
    const std::vector<Page>& pages() const { return pages_; }

private:
    std::vector<Page> pages_;
};

}  // namespace report
