/*
 * Draws a page onto a target, either from its in-memory recording or by having the spool rebuild a
 * page kept on disk, and looks pages up by number.
 */
#include "platform/report/document.h"

#include <cairo.h>

#include <optional>

#include "platform/report/page_spool.h"
#include "platform/report/render.h"

namespace report {

Page::Page(int width, int height, cairo_surface_t* recording)
    : width_(width), height_(height), recording_(recording, cairo_surface_destroy) {}

Page::Page(int width, int height, std::shared_ptr<const PageSpool> spool, std::uint64_t offset, std::uint32_t size)
    : width_(width), height_(height), spool_(std::move(spool)), offset_(offset), size_(size) {}

bool Page::playBack(cairo_t* cr) const {
    // The spool rebuilds a temporary in-memory page that plays back through the branch below and
    // is freed when `drawn` goes out of scope.
    if (spool_) {
        // Drawn again for this target only: the recording goes when it has been played.
        const std::optional<Page> drawn = spool_->draw(offset_, size_, width_, height_);
        return drawn && drawn->playBack(cr);
    }
    if (!recording_) return false;
    cairo_save(cr);
    cairo_set_source_surface(cr, recording_.get(), 0, 0);
    cairo_paint(cr);
    cairo_restore(cr);
    return true;
}

const Page* Document::page(int number) const {
    // Number 1 is index 0; both 0 and pageCount()+1 give nullptr.
    if (number < 1 || number > pageCount()) return nullptr;
    return &pages_[static_cast<std::size_t>(number - 1)];
}

}  // namespace report
