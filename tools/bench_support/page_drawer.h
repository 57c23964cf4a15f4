// A report's page drawn by hand with cairo and pango, in report units (thousandths of an inch),
// as the benchmarks' bare programs draw what the report engine draws.
#pragma once

#include <cairo.h>
#include <pango/pangocairo.h>

#include <cstdio>
#include <string>

namespace bench {

// Points in a report unit.
inline constexpr double kPointsPerUnit = 72.0 / 1000.0;

struct PageDrawer {
    enum class Align { Left, Right, Centre };

    cairo_t* cr = nullptr;
    PangoLayout* layout = nullptr;
    PangoFontDescription* regular = nullptr;
    PangoFontDescription* bold = nullptr;
    PangoFontDescription* heading = nullptr;

    // The fonts of the reports' details, their titles and their heading.
    void makeFonts() {
        regular = pango_font_description_from_string("Liberation Sans 9");
        bold = pango_font_description_from_string("Liberation Sans Bold 9");
        heading = pango_font_description_from_string("Liberation Sans Bold 10");
    }
    void freeFonts() {
        for (auto* f : {regular, bold, heading}) pango_font_description_free(f);
    }

    // `utf8` in a box `w` wide at (x, y), aligned in it.
    void text(int x, int y, int w, const std::string& utf8, PangoFontDescription* font, Align align = Align::Left) {
        constexpr double kPt = kPointsPerUnit;
        pango_layout_set_font_description(layout, font);
        pango_layout_set_text(layout, utf8.c_str(), -1);
        double dx = x;
        if (align != Align::Left) {
            int pw = 0, ph = 0;
            pango_layout_get_size(layout, &pw, &ph);
            const double tw = pw / static_cast<double>(PANGO_SCALE) / kPt;
            dx = align == Align::Right ? x + w - tw : x + (w - tw) / 2;
        }
        cairo_move_to(cr, dx * kPt, y * kPt);
        pango_cairo_show_layout(cr, layout);
    }
    // The reports' page footer: "Página" and the page's number in two digits, from (x, y).
    void pageNumber(int x, int y, int page) {
        char number[8];
        std::snprintf(number, sizeof number, "%02d", page);
        text(x, y, 700, "Página", regular);
        text(x + 750, y, 400, number, regular);
    }
    void line(int x1, int y1, int x2, int y2) {
        constexpr double kPt = kPointsPerUnit;
        cairo_set_line_width(cr, 10 * kPt);
        cairo_move_to(cr, x1 * kPt, y1 * kPt);
        cairo_line_to(cr, x2 * kPt, y2 * kPt);
        cairo_stroke(cr);
    }
    void box(int x, int y, int w, int h) {
        constexpr double kPt = kPointsPerUnit;
        cairo_set_line_width(cr, 10 * kPt);
        cairo_rectangle(cr, x * kPt, y * kPt, w * kPt, h * kPt);
        cairo_stroke(cr);
    }
};

}  // namespace bench
