// A report's page drawn by hand with cairo and pango, in report units (thousandths of an inch),
// as the benchmarks' bare programs draw what the report engine draws.
#pragma once

#include <cairo.h>
#include <pango/pangocairo.h>

#include <cstdio>
#include <string>
#include <unordered_map>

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
    // Whether each text laid out is kept and drawn again wherever the same text comes back in
    // the same font (dates, hours, types, employees' numbers), as the report engine does,
    // instead of laying every text out afresh; dropLayouts() lets them go.
    bool reuseLayouts = false;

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
        PangoLayout* shown = layout;
        double tw = 0;  // in report units
        if (reuseLayouts) {
            std::string key(reinterpret_cast<const char*>(&font), sizeof font);
            key += utf8;
            auto found = laidOut.find(key);
            if (found == laidOut.end()) {
                PangoLayout* l = pango_cairo_create_layout(cr);
                pango_layout_set_font_description(l, font);
                pango_layout_set_text(l, utf8.c_str(), -1);
                found = laidOut.emplace(std::move(key), Laid{l, widthOf(l)}).first;
            }
            shown = found->second.layout;
            tw = found->second.width;
        } else {
            pango_layout_set_font_description(layout, font);
            pango_layout_set_text(layout, utf8.c_str(), -1);
            if (align != Align::Left) tw = widthOf(layout);
        }
        const double dx = align == Align::Left ? x : align == Align::Right ? x + w - tw : x + (w - tw) / 2;
        cairo_move_to(cr, dx * kPt, y * kPt);
        pango_cairo_show_layout(cr, shown);
    }
    void dropLayouts() {
        for (auto& [key, laid] : laidOut) g_object_unref(laid.layout);
        laidOut.clear();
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

    // The texts kept when reuseLayouts is set, by font and text.
    struct Laid {
        PangoLayout* layout;
        double width;  // in report units
    };
    static double widthOf(PangoLayout* l) {
        int pw = 0, ph = 0;
        pango_layout_get_size(l, &pw, &ph);
        return pw / static_cast<double>(PANGO_SCALE) / kPointsPerUnit;
    }
    std::unordered_map<std::string, Laid> laidOut;
};

}  // namespace bench
