/*
 * Measures how wide Windows-1252 text is in twips by laying out each character alone with Pango
 * and adding up cached per-character widths. textWidthTwips creates one Measurer per thread the
 * first time it is called. The Measurer owns a font map and a 72-dpi context. Its advances() fills
 * a 256-entry table for each family, size, weight and slant the first time that face is asked for,
 * and later calls for the same face only index that table.
 */
#include "platform/automation/text_measure.h"

#include <pango/pangocairo.h>

#include <array>
#include <map>
#include <memory>
#include <string>
#include <tuple>

#include "platform/core/codepage.h"

namespace automation {
namespace {

using Advances = std::array<double, 256>;  // twips per character

struct Measurer {
    PangoFontMap* map = nullptr;
    PangoContext* context = nullptr;
    // The key is the family text, the size and the two style flags. Entries are never removed, and
    // std::map nodes do not move, so a reference returned by advances() stays valid as more faces
    // are added.
    std::map<std::tuple<std::string, double, bool, bool>, Advances> faces;

    Measurer() {
        map = pango_cairo_font_map_new();
        context = pango_font_map_create_context(map);
        // Sizes in points: one unit is one point.
        pango_cairo_context_set_resolution(context, 72.0);
    }
    ~Measurer() {
        g_object_unref(context);
        g_object_unref(map);
    }
    Measurer(const Measurer&) = delete;
    Measurer& operator=(const Measurer&) = delete;

    const Advances& advances(const FontFace& face) {
        auto key = std::make_tuple(std::string(face.family), face.points, face.bold, face.italic);
        auto it = faces.find(key);
        if (it != faces.end()) return it->second;
        Advances a{};
        PangoFontDescription* d = pango_font_description_new();
        pango_font_description_set_family(d, std::string(face.family).c_str());
        // Pango sizes are in 1/PANGO_SCALE of a point, and adding 0.5 rounds to the nearest unit:
        // 10.5 points becomes 10752 units.
        pango_font_description_set_size(d, static_cast<gint>(face.points * PANGO_SCALE + 0.5));
        pango_font_description_set_weight(d, face.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
        pango_font_description_set_style(d, face.italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
        PangoLayout* layout = pango_layout_new(context);
        pango_layout_set_font_description(layout, d);
        // Codes below 0x20 are never measured and keep a width of 0, except tab, which is set
        // afterwards.
        for (int c = 0x20; c < 256; ++c) {
            const char ch = static_cast<char>(c);
            const std::string utf8 = core::cp1252ToUtf8(std::string_view(&ch, 1));
            // A byte that the code-page conversion turns into an empty string keeps a width of 0.
            if (utf8.empty()) continue;
            pango_layout_set_text(layout, utf8.c_str(), static_cast<int>(utf8.size()));
            PangoRectangle logical;
            pango_layout_get_extents(layout, nullptr, &logical);
            // At 72 dpi one point is PANGO_SCALE Pango units, so dividing gives points and
            // multiplying by 20 gives twips: a glyph 6 points wide becomes 120.
            a[static_cast<std::size_t>(c)] = logical.width * 20.0 / PANGO_SCALE;
        }
        a[static_cast<std::size_t>('\t')] = a[static_cast<std::size_t>(' ')];
        g_object_unref(layout);
        pango_font_description_free(d);
        return faces.emplace(std::move(key), a).first->second;
    }
};

}  // namespace

double textWidthTwips(const FontFace& face, std::string_view text) {
    // Each thread builds its own Measurer, so its cache and Pango objects are never shared between
    // threads.
    thread_local std::unique_ptr<Measurer> measurer;
    if (!measurer) measurer = std::make_unique<Measurer>();
    const Advances& a = measurer->advances(face);
    double width = 0;
    // Each byte is read as unsigned, so bytes above 0x7F index their own entries and not a
    // negative position.
    for (unsigned char c : text) width += a[c];
    return width;
}

}  // namespace automation
