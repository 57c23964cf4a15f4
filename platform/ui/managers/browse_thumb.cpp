/*
 * Maps a browse's rows onto a 0 to 100 thumb scale between two measures, low and high, and maps a
 * thumb position back to a locator value. A text is measured as a base-256 number of its first
 * three upper-cased characters, and a number by its value. measureRange takes the measures of the
 * view's first and last rows.
 */
#include "platform/ui/managers/browse_thumb.h"

#include <algorithm>

#include "platform/core/numbers.h"
#include "platform/core/text.h"
#include "platform/data/file_manager.h"
#include "platform/data/view.h"

namespace ui {

namespace {

// A number for the thumb from the leading characters of a text.
double textMeasure(const std::string& text) {
    const std::string u = core::upper(text);
    double v = 0;
    // Short texts are padded with spaces, so "A" and "A  " measure the same.
    for (int i = 0; i < 3; ++i) v = v * 256 + static_cast<unsigned char>(i < static_cast<int>(u.size()) ? u[i] : ' ');
    return v;
}

std::string measureText(double v) {
    std::string s(3, ' ');
    auto n = static_cast<long long>(std::max(0.0, v));
    for (int i = 2; i >= 0; --i) {
        // The reverse of textMeasure: the lowest base-256 digit fills the last character, and the
        // result is clipped.
        s[static_cast<std::size_t>(i)] = static_cast<char>(n % 256);
        n /= 256;
    }
    return std::string(core::clip(s));
}

double numberOf(const core::Value& v) { return core::realOf(v, core::NumberRule::Whole); }

}  // namespace

double BrowseThumb::measure(const data::Record& record, int field, StepKind step) {
    return step == StepKind::Text ? textMeasure(record.text(field)) : numberOf(record.value(field));
}

void BrowseThumb::measureRange(data::View& view, int field, StepKind step) {
    low = high = 0;
    if (!field) return;
    data::Record& r = view.primary().record();
    // Each end stays 0 unless its row can be read.
    if (view.reset() == 0 && view.next() == 0) low = measure(r, field, step);
    if (view.resetEnd() == 0 && view.previous() == 0) high = measure(r, field, step);
}

int BrowseThumb::place(double v) const {
    const double span = high - low;
    // With low 100 and high 300, a measure of 250 gives 75; equal ends give 0.
    return span <= 0 ? 0 : static_cast<int>(std::clamp((v - low) * 100.0 / span, 0.0, 100.0));
}

core::Value BrowseThumb::valueAt(int position, StepKind step) const {
    // Position 50 between 100 and 300 gives 200.
    const double v = low + (high - low) * position / 100.0;
    if (step == StepKind::Text) return core::Value{measureText(v)};
    return core::Value{static_cast<std::int64_t>(v)};
}

}  // namespace ui
