/*
 * Maps the font names that reports use to free families, asks Pango which family a name really
 * loads as, and measures text as a page draws it. The Pango calls run under textLock(), which
 * serializes use of the shared text state.
 */
#include "platform/report/fonts.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <memory>
#include <mutex>

#include "platform/core/codepage.h"
#include "platform/report/render.h"

namespace report {

namespace {

std::string lower(std::string_view s) {
    std::string out(s);
    // The cast to unsigned char keeps std::tolower away from negative char values, which it does
    // not accept.
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

struct Mapping {
    std::string_view from;
    std::string_view to;
};

// The fonts the program's windows and reports name, and the free fonts whose letters take
// the same room.
constexpr std::array kMappings{
    Mapping{"arial", "Liberation Sans"},
    Mapping{"courier new", "Liberation Mono"},
    Mapping{"courier", "Liberation Mono"},
    Mapping{"times new roman", "Liberation Serif"},
    Mapping{"times", "Liberation Serif"},
    Mapping{"ms sans serif", "Liberation Sans"},
    Mapping{"microsoft sans serif", "Liberation Sans"},
    Mapping{"tahoma", "Liberation Sans"},
};

}  // namespace

std::string freeFontFamily(std::string_view name) {
    std::string key = lower(name);
    while (!key.empty() && key.back() == ' ') key.pop_back();
    while (!key.empty() && key.front() == ' ') key.erase(key.begin());
    // Example: "  Times " trims to "times" and gives Liberation Serif; an unmatched name comes
    // back untouched, spaces and case included.
    for (const Mapping& m : kMappings)
        if (key == m.from) return std::string(m.to);
    return std::string(name);
}

std::string resolvedFontFamily(std::string_view name) {
    std::lock_guard lock(textLock());
    std::unique_ptr<PangoContext, decltype(&g_object_unref)> context(
        pango_font_map_create_context(sharedFontMap()), g_object_unref);
    Font font;
    font.name = std::string(name);
    std::unique_ptr<PangoFontDescription, decltype(&pango_font_description_free)> desc(
        fontDescription(font), pango_font_description_free);
    PangoFont* loaded = pango_context_load_font(context.get(), desc.get());
    // A null result means no font could be loaded, and the caller gets an empty family.
    if (!loaded) return {};
    std::unique_ptr<PangoFontDescription, decltype(&pango_font_description_free)> got(
        pango_font_describe(loaded), pango_font_description_free);
    // Only the description is needed, so the font is released at once; `got` lives until the
    // family has been copied into the returned string.
    g_object_unref(loaded);
    const char* family = pango_font_description_get_family(got.get());
    return family ? family : "";
}

int textWidth(const Font& font, std::string_view text) {
    // Measured as a page draws it: same context settings, same scale.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
    cairo_t* cr = cairo_create(surface);
    cairo_scale(cr, kPointsPerUnit, kPointsPerUnit);
    std::unique_lock lock(textLock());
    PangoContext* context = textContext(cr);
    PangoLayout* layout = pango_layout_new(context);
    PangoFontDescription* desc = fontDescription(font);
    pango_layout_set_font_description(layout, desc);
    pango_font_description_free(desc);
    pango_layout_set_single_paragraph_mode(layout, TRUE);
    const std::string utf8 = core::cp1252ToUtf8(printableText(text));
    pango_layout_set_text(layout, utf8.c_str(), static_cast<int>(utf8.size()));
    PangoRectangle logical;
    pango_layout_get_extents(layout, nullptr, &logical);
    g_object_unref(layout);
    g_object_unref(context);
    // The lock covers just the Pango work; the cairo objects here belong to this call alone.
    lock.unlock();
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    // Pango units are 1/1024 of a user unit, rounded to nearest: a width of 10752 is 10.5, which
    // becomes 11.
    return static_cast<int>(static_cast<double>(logical.width) / PANGO_SCALE + 0.5);
}

}  // namespace report
