#include "platform/report/document.h"

#include <cairo.h>

#include "platform/report/render.h"

namespace report {

Page::Page(int width, int height, cairo_surface_t* recording)
    : width_(width), height_(height), recording_(recording, cairo_surface_destroy) {}

void Page::playBack(cairo_t* cr) const {
    cairo_save(cr);
    cairo_set_source_surface(cr, recording_.get(), 0, 0);
    cairo_paint(cr);
    cairo_restore(cr);
}

const Page* Document::page(int number) const {
    if (number < 1 || number > pageCount()) return nullptr;
    return &pages_[static_cast<std::size_t>(number - 1)];
}

}  // namespace report
