#include "platform/automation/word_document.h"

#include <algorithm>
#include <cstdio>
#include <map>

#include "platform/automation/palette.h"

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

void writeRun(std::string& out, const Document& doc, const Run& r, const Tables& t) {
    if (r.picture >= 0) {
        writePicture(out, doc.pictures[static_cast<std::size_t>(r.picture)]);
        return;
    }
    if (r.text.empty()) return;
    const CharFormat& f = r.format;
    out += "{\\f" + std::to_string(t.fonts.at(f.font)) + "\\fs" + std::to_string(static_cast<int>(f.size * 2 + 0.5));
    if (f.colorIndex > 0) out += "\\cf" + std::to_string(f.colorIndex);
    if (f.bold) out += "\\b";
    if (f.italic) out += "\\i";
    out += ' ';
    escape(out, r.text);
    out += '}';
}

void paragraphFormat(std::string& out, const Paragraph& p, const Tables& t) {
    static const char* align[] = {"\\ql", "\\qc", "\\qr", "\\qj"};
    out += align[std::clamp(p.alignment, 0, 3)];
    if (p.shadingBackground >= 0) out += "\\cbpat" + std::to_string(t.extraColors.at(rgbOfColorValue(p.shadingBackground)));
    if (p.shadingForeground >= 0) out += "\\cfpat" + std::to_string(t.extraColors.at(rgbOfColorValue(p.shadingForeground)));
    out += ' ';
}

// The cells of a table paragraph: its runs cut at tabs.
std::vector<std::vector<Run>> cellsOf(const Paragraph& p) {
    std::vector<std::vector<Run>> cells(1);
    for (const Run& r : p.runs) {
        if (r.picture >= 0) {
            cells.back().push_back(r);
            continue;
        }
        std::size_t start = 0;
        for (;;) {
            const std::size_t tab = r.text.find('\t', start);
            Run piece = r;
            piece.text = r.text.substr(start, tab == std::string::npos ? std::string::npos : tab - start);
            if (!piece.text.empty()) cells.back().push_back(std::move(piece));
            if (tab == std::string::npos) break;
            cells.emplace_back();
            start = tab + 1;
        }
    }
    return cells;
}

void writeTable(std::string& out, const Document& doc, const std::vector<const Paragraph*>& rows, const Table& table,
                const Tables& t) {
    std::vector<std::vector<std::vector<Run>>> cells;
    std::size_t columns = 1;
    for (const Paragraph* p : rows) {
        cells.push_back(cellsOf(*p));
        columns = std::max(columns, cells.back().size());
    }
    const int textWidth = kPageWidth - 2 * kMargin;
    std::vector<int> widths(columns, textWidth / static_cast<int>(columns));
    if (table.autofit) {
        for (std::size_t c = 0; c < columns; ++c) {
            double w = 0;
            for (const auto& row : cells) {
                if (c >= row.size()) continue;
                double cw = 0;
                for (const Run& r : row[c]) {
                    if (r.picture >= 0) {
                        const PictureFile& pic = doc.pictures[static_cast<std::size_t>(r.picture)];
                        cw += pic.width * 1440.0 / pic.dpiX;
                    } else {
                        cw += static_cast<double>(r.text.size()) * r.format.size * 20 * 0.55 * (r.format.bold ? 1.1 : 1.0);
                    }
                }
                w = std::max(w, cw);
            }
            widths[c] = std::max(360, static_cast<int>(w) + 216);
        }
    }
    const char* border = table.format == 1
                             ? "\\clbrdrt\\brdrs\\brdrw10\\clbrdrl\\brdrs\\brdrw10\\clbrdrb\\brdrs\\brdrw10\\clbrdrr\\brdrs\\brdrw10"
                             : "";
    for (std::size_t r = 0; r < rows.size(); ++r) {
        out += "\\trowd\\trgaph108\\trleft0";
        if (table.autofit) out += "\\trautofit1";
        int right = 0;
        for (std::size_t c = 0; c < columns; ++c) {
            right += widths[c];
            out += border;
            out += "\\cellx" + std::to_string(right);
        }
        out += "\n\\pard\\plain\\intbl";
        paragraphFormat(out, *rows[r], t);
        for (std::size_t c = 0; c < columns; ++c) {
            if (c < cells[r].size())
                for (const Run& run : cells[r][c]) writeRun(out, doc, run, t);
            out += "\\cell ";
        }
        out += "\\row\n";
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
    for (const Paragraph& p : doc.paragraphs) {
        color(p.shadingBackground);
        color(p.shadingForeground);
        for (const Run& r : p.runs) font(r.format.font);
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

    std::string out = std::move(header);
    out.reserve(out.size() + doc.paragraphs.size() * 96);
    for (std::size_t i = 0; i < doc.paragraphs.size();) {
        const Paragraph& p = doc.paragraphs[i];
        if (p.table >= 0) {
            std::vector<const Paragraph*> rows;
            const int table = p.table;
            while (i < doc.paragraphs.size() && doc.paragraphs[i].table == table) rows.push_back(&doc.paragraphs[i++]);
            writeTable(out, doc, rows, doc.tables[static_cast<std::size_t>(table)], t);
            continue;
        }
        out += "\\pard\\plain";
        paragraphFormat(out, p, t);
        for (const Run& r : p.runs) writeRun(out, doc, r, t);
        // The document's last paragraph mark is implicit.
        out += i + 1 < doc.paragraphs.size() ? "\\par\n" : "\n";
        ++i;
    }
    out += "}\n";
    std::FILE* f = std::fopen(file.c_str(), "wb");
    if (!f) {
        error = "no se puede crear " + file.string();
        return false;
    }
    const bool ok = std::fwrite(out.data(), 1, out.size(), f) == out.size();
    if (std::fclose(f) != 0 || !ok) {
        error = "no se pudo escribir " + file.string();
        return false;
    }
    return true;
}

}  // namespace automation::word
