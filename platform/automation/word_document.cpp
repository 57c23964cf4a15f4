#include "platform/automation/word_document.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <map>

#include "platform/automation/palette.h"
#include "platform/automation/text_measure.h"

namespace automation::word {

std::size_t Paragraph::length() const {
    std::size_t n = 0;
    for (const Run& r : runs) n += r.picture >= 0 ? 1 : r.text.size();
    return n;
}

namespace {

constexpr int kPageWidth = 11906, kPageHeight = 16838, kMargin = 1134;  // A4, 2 cm margins

void escape(std::string& out, std::string_view text) {
    static const char hex[] = "0123456789abcdef";
    for (unsigned char c : text) {
        if (c == '\\' || c == '{' || c == '}') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c == '\t') {
            out += "\\tab ";
        } else if (c < 0x20) {
            // other control characters have no place in the text
        } else if (c >= 0x80) {
            out += "\\'";
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
}

struct Tables {
    std::map<std::string, int> fonts;
    std::map<std::int32_t, int> extraColors;  // rgb -> colour table index
    // Runs mostly share their font: the last one looked up is kept.
    mutable const std::string* lastFont = nullptr;
    mutable int lastFontNumber = 0;
    int fontOf(const std::string& name) const {
        if (lastFont && *lastFont == name) return lastFontNumber;
        lastFontNumber = fonts.at(name);
        lastFont = &name;
        return lastFontNumber;
    }
};

void writePicture(std::string& out, const PictureFile& p) {
    static const char hex[] = "0123456789abcdef";
    const int wGoal = static_cast<int>(p.width * 1440.0 / p.dpiX + 0.5);
    const int hGoal = static_cast<int>(p.height * 1440.0 / p.dpiY + 0.5);
    out += "{\\pict";
    out += p.kind == PictureFile::Png ? "\\pngblip" : "\\jpegblip";
    out += "\\picw" + std::to_string(p.width) + "\\pich" + std::to_string(p.height);
    out += "\\picwgoal" + std::to_string(wGoal) + "\\pichgoal" + std::to_string(hGoal) + "\n";
    std::size_t n = 0;
    for (unsigned char c : p.bytes) {
        out += hex[c >> 4];
        out += hex[c & 15];
        if (++n % 64 == 0) out += '\n';
    }
    out += "}";
}

void appendNumber(std::string& out, long long n) {
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, n);
    out.append(buf, r.ptr);
}

// A text run, or the part `text` of it between tabs.
void writeRun(std::string& out, const Run& r, std::string_view text, const Tables& t) {
    if (text.empty()) return;
    const CharFormat& f = r.format;
    out += "{\\f";
    appendNumber(out, t.fontOf(f.font));
    out += "\\fs";
    appendNumber(out, static_cast<int>(f.size * 2 + 0.5));
    if (f.colorIndex > 0) {
        out += "\\cf";
        appendNumber(out, f.colorIndex);
    }
    if (f.bold) out += "\\b";
    if (f.italic) out += "\\i";
    out += ' ';
    escape(out, text);
    out += '}';
}

void writeRun(std::string& out, const Document& doc, const Run& r, const Tables& t) {
    if (r.picture >= 0) writePicture(out, doc.pictures[static_cast<std::size_t>(r.picture)]);
    else writeRun(out, r, r.text, t);
}

void paragraphFormat(std::string& out, const Paragraph& p, const Tables& t) {
    static const char* align[] = {"\\ql", "\\qc", "\\qr", "\\qj"};
    out += align[std::clamp(p.alignment, 0, 3)];
    if (p.shadingBackground >= 0) {
        out += "\\cbpat";
        appendNumber(out, t.extraColors.at(rgbOfColorValue(p.shadingBackground)));
    }
    if (p.shadingForeground >= 0) {
        out += "\\cfpat";
        appendNumber(out, t.extraColors.at(rgbOfColorValue(p.shadingForeground)));
    }
    out += ' ';
}

// The cells of a table paragraph are its runs cut at tabs: calls `f(cell, run, text)` for each
// piece in order, a picture with empty text, a text run for each non-empty part between tabs.
template <class F>
void forEachPiece(const Paragraph& p, F f) {
    std::size_t cell = 0;
    for (const Run& r : p.runs) {
        if (r.picture >= 0) {
            f(cell, r, std::string_view{});
            continue;
        }
        const std::string_view text = r.text;
        std::size_t start = 0;
        for (;;) {
            const std::size_t tab = text.find('\t', start);
            const std::string_view piece = text.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start);
            if (!piece.empty()) f(cell, r, piece);
            if (tab == std::string_view::npos) break;
            ++cell;
            start = tab + 1;
        }
    }
}

std::size_t cellCount(const Paragraph& p) {
    std::size_t cells = 1;
    for (const Run& r : p.runs)
        if (r.picture < 0) cells += static_cast<std::size_t>(std::count(r.text.begin(), r.text.end(), '\t'));
    return cells;
}

// The widths of a table's columns, in twips, that fill at most the page's text width, fitted to
// their texts. When every column's widest line fits, each gets that. Otherwise the columns
// whose widest line takes no more than an even share of what is left keep it whole, again and
// again; the others each get at least their longest word and share the rest in proportion to
// how much more their lines need, so that long texts wrap; when not even their words fit,
// they share the width in proportion to their words, which then break. Unfitted, the columns
// share the width evenly.
// `gap` is the room each cell keeps on either side of its text: the usual 108 twips, or 30
// when the table would not fit with those, so that a wide list keeps its width for its texts.
std::vector<int> fittedWidths(const Document& doc, const Paragraph* const* rows, std::size_t count, std::size_t columns,
                              bool autofit, int& gap) {
    constexpr int textWidth = kPageWidth - 2 * kMargin;
    std::vector<int> widths(columns, textWidth / static_cast<int>(columns));
    if (!autofit) return widths;
    std::vector<double> widest(columns, 0), word(columns, 0), here(columns, 0);
    for (std::size_t r = 0; r < count; ++r) {
        std::fill(here.begin(), here.end(), 0.0);
        forEachPiece(*rows[r], [&](std::size_t c, const Run& run, std::string_view text) {
            if (run.picture >= 0) {
                const PictureFile& pic = doc.pictures[static_cast<std::size_t>(run.picture)];
                const double w = pic.width * 1440.0 / pic.dpiX;
                here[c] += w;
                word[c] = std::max(word[c], w);
                return;
            }
            const FontFace face{run.format.font, run.format.size, run.format.bold, run.format.italic};
            here[c] += textWidthTwips(face, text);
            std::size_t start = 0;
            while (start < text.size()) {
                std::size_t end = text.find(' ', start);
                if (end == std::string_view::npos) end = text.size();
                if (end > start) word[c] = std::max(word[c], textWidthTwips(face, text.substr(start, end - start)));
                start = end + 1;
            }
        });
        for (std::size_t c = 0; c < columns; ++c) widest[c] = std::max(widest[c], here[c]);
    }
    std::vector<double> most(columns), least(columns);
    double mostSum = 0;
    for (int tried : {108, 30}) {
        gap = tried;
        // The gaps on both sides, the cell's borders, and room for what a reader's layout adds
        // to the glyphs' own widths (kerning, rounding to its units).
        const double padding = 2 * gap + 2 * 10 + 60;
        mostSum = 0;
        for (std::size_t c = 0; c < columns; ++c) {
            most[c] = std::max(360.0, widest[c] * 1.02 + padding);
            least[c] = std::min(most[c], std::max(360.0, word[c] * 1.02 + padding));
            mostSum += most[c];
        }
        if (mostSum <= textWidth) break;
    }
    std::vector<double> fit(columns);
    if (mostSum <= textWidth) {
        fit = most;
    } else {
        std::vector<bool> whole(columns, false);
        double left = textWidth;
        std::size_t open = columns;
        for (bool changed = true; changed && open > 0;) {
            changed = false;
            for (std::size_t c = 0; c < columns; ++c) {
                if (whole[c] || most[c] > left / static_cast<double>(open)) continue;
                whole[c] = true;
                fit[c] = most[c];
                left -= most[c];
                --open;
                changed = true;
            }
        }
        double openLeast = 0, openMost = 0;
        for (std::size_t c = 0; c < columns; ++c)
            if (!whole[c]) {
                openLeast += least[c];
                openMost += most[c];
            }
        for (std::size_t c = 0; c < columns; ++c) {
            if (whole[c]) continue;
            if (openLeast <= left)
                fit[c] = least[c] + (left - openLeast) * (most[c] - least[c]) / std::max(1.0, openMost - openLeast);
            else
                fit[c] = least[c] * left / openLeast;
        }
    }
    for (std::size_t c = 0; c < columns; ++c) widths[c] = static_cast<int>(fit[c]);  // down: never past the page
    return widths;
}

// The rows of a table are written one by one into `out`, which `flush` empties as it grows.
template <class Flush>
void writeTable(std::string& out, const Document& doc, const Paragraph* const* rows, std::size_t count, const Table& table,
                const Tables& t, Flush& flush) {
    std::size_t columns = 1;
    for (std::size_t r = 0; r < count; ++r) columns = std::max(columns, cellCount(*rows[r]));
    int gap = 108;
    const std::vector<int> widths = fittedWidths(doc, rows, count, columns, table.autofit, gap);
    const char* border = table.format == 1
                             ? "\\clbrdrt\\brdrs\\brdrw10\\clbrdrl\\brdrs\\brdrw10\\clbrdrb\\brdrs\\brdrw10\\clbrdrr\\brdrs\\brdrw10"
                             : "";
    // Every row of the table starts with the same definition.
    // The widths are the fit: no autofit flag, which would let a reader widen the table past
    // the page again.
    std::string rowStart = "\\trowd\\trgaph" + std::to_string(gap) + "\\trleft0";
    int right = 0;
    for (std::size_t c = 0; c < columns; ++c) {
        right += widths[c];
        rowStart += border;
        rowStart += "\\cellx";
        appendNumber(rowStart, right);
    }
    rowStart += "\n\\pard\\plain\\intbl";
    for (std::size_t r = 0; r < count; ++r) {
        out += rowStart;
        paragraphFormat(out, *rows[r], t);
        std::size_t cell = 0;
        forEachPiece(*rows[r], [&](std::size_t c, const Run& run, std::string_view text) {
            for (; cell < c; ++cell) out += "\\cell ";
            if (run.picture >= 0) writeRun(out, doc, run, t);
            else writeRun(out, run, text, t);
        });
        for (; cell < columns; ++cell) out += "\\cell ";
        out += "\\row\n";
        flush();
    }
}

}  // namespace

bool writeRtf(const Document& doc, const std::filesystem::path& file, std::string& error) {
    Tables t;
    std::string header = "{\\rtf1\\ansi\\ansicpg1252\\deff0\n{\\fonttbl";
    auto font = [&](const std::string& name) {
        if (t.fonts.count(name)) return;
        const int n = static_cast<int>(t.fonts.size());
        t.fonts[name] = n;
        header += "{\\f" + std::to_string(n) + "\\fnil\\fcharset0 ";
        escape(header, name);
        header += ";}";
    };
    font("Times New Roman");
    std::vector<std::int32_t> extra;
    auto color = [&](std::int64_t value) {
        if (value < 0) return;
        const std::int32_t rgb = rgbOfColorValue(value);
        if (t.extraColors.count(rgb)) return;
        t.extraColors[rgb] = 17 + static_cast<int>(extra.size());
        extra.push_back(rgb);
    };
    const std::string* lastFont = nullptr;
    for (const Paragraph& p : doc.paragraphs) {
        color(p.shadingBackground);
        color(p.shadingForeground);
        for (const Run& r : p.runs) {
            if (lastFont && *lastFont == r.format.font) continue;
            font(r.format.font);
            lastFont = &r.format.font;
        }
    }
    header += "}\n{\\colortbl;";
    auto rgbText = [](std::int32_t rgb) {
        return "\\red" + std::to_string((rgb >> 16) & 0xFF) + "\\green" + std::to_string((rgb >> 8) & 0xFF) + "\\blue" +
               std::to_string(rgb & 0xFF) + ";";
    };
    for (int i = 1; i <= 16; ++i) header += rgbText(wordPaletteColor(i));
    for (std::int32_t rgb : extra) header += rgbText(rgb);
    header += "}\n\\paperw" + std::to_string(kPageWidth) + "\\paperh" + std::to_string(kPageHeight) + "\\margl" +
              std::to_string(kMargin) + "\\margr" + std::to_string(kMargin) + "\\margt" + std::to_string(kMargin) +
              "\\margb" + std::to_string(kMargin) + "\n";

    std::FILE* f = std::fopen(file.c_str(), "wb");
    if (!f) {
        error = "no se puede crear " + file.string();
        return false;
    }
    // The text goes out in pieces of about a megabyte: a long table never sits whole in memory.
    constexpr std::size_t kPiece = 1 << 20;
    std::string out = std::move(header);
    out.reserve(kPiece + 4096);
    bool ok = true;
    auto flush = [&](bool always = false) {
        if (!always && out.size() < kPiece) return;
        if (ok && std::fwrite(out.data(), 1, out.size(), f) != out.size()) ok = false;
        out.clear();
    };
    std::vector<const Paragraph*> rows;
    for (std::size_t i = 0; i < doc.paragraphs.size();) {
        const Paragraph& p = doc.paragraphs[i];
        if (p.table >= 0) {
            rows.clear();
            const int table = p.table;
            while (i < doc.paragraphs.size() && doc.paragraphs[i].table == table) rows.push_back(&doc.paragraphs[i++]);
            auto flushSome = [&] { flush(); };
            writeTable(out, doc, rows.data(), rows.size(), doc.tables[static_cast<std::size_t>(table)], t, flushSome);
            continue;
        }
        out += "\\pard\\plain";
        paragraphFormat(out, p, t);
        for (const Run& r : p.runs) writeRun(out, doc, r, t);
        // The document's last paragraph mark is implicit.
        out += i + 1 < doc.paragraphs.size() ? "\\par\n" : "\n";
        flush();
        ++i;
    }
    out += "}\n";
    flush(true);
    if (std::fclose(f) != 0 || !ok) {
        error = "no se pudo escribir " + file.string();
        return false;
    }
    return true;
}

}  // namespace automation::word
