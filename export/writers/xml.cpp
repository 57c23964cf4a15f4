// The XML document: a declaration, the root element "dataroot", one "Row" per data row and in
// it one element per chosen column, named after the column's heading.
//
// A blank encoding writes real UTF-8 and translates names and values by the two tables below;
// a configured encoding converts through iconv, a character the encoding lacks becoming a
// numeric reference in a value and "_" in a name. Whatever the encoding, values are escaped,
// names are made valid and characters XML cannot carry are dropped, so readers accept the file.
#include <iconv.h>

#include <cerrno>
#include <cstdint>
#include <string>
#include <vector>

#include "export/window/trace.h"
#include "export/writers/writers.h"
#include "export/writers/xml_text.h"
#include "platform/core/codepage.h"
#include "platform/core/errors.h"
#include "platform/core/numbers.h"
#include "platform/core/text.h"

namespace listexport {

ExporterLook xmlLook() {
    return {.name = "XML", .extension = ".xml", .barColour = {0, 128, 255}, .caption = "Exportacion Xml....",
            .icon = "xml.png", .strExp = "Exportacion a xml",
            .captionAndExp = {"Exportando a XML....", "Exporteren naar XML...", "", "Export To XML.....",
                              "Exportando para XML...."},
            .filters = {"Archivos de Xml|*.xml|Archivos XML|*.XML", "Xml bestand|*.xml|XML|*.XML",
                        "XML-Dateien|*.xml|XML-Datei|*.XML", "Files Xml|*.xml|File XML|*.XML", ""},
            .strWait = kWriterWait};
}

namespace {

struct Replacement {
    char from;
    const char* to;
};

// Table A, element names.
constexpr Replacement kNameTable[] = {
    {'&', "_"}, {'>', "_"}, {'<', "_"}, {'"', "_"}, {'%', "_"}, {',', "_"}, {'-', "_"}, {'\\', "_"}, {'/', "_"},
    {'\xD1', "N"}, {'\xF1', "n"}, {'\xE1', "a"}, {'\xE9', "e"}, {'\xED', "i"}, {'\xF3', "o"}, {'\xFA', "u"},
};

// Table B, values.
constexpr Replacement kValueTable[] = {
    {'&', "&amp;"},   {'>', "&gt;"},    {'<', "&lt;"},    {'\'', "&apos;"}, {'"', "&quot;"}, {'\xD1', "&#209;"},
    {'\xF1', "&#241;"}, {'\xE1', "&#225;"}, {'\xE9', "&#233;"}, {'\xED', "&#237;"}, {'\xF3', "&#243;"},
    {'\xFA', "&#250;"}, {'%', "&#37;"},   {',', "&#44;"},   {'-', "&#45;"},   {'\\', "&#92;"},  {'/', "&#47;"},
};

// One pass over the text in which every character of the table is replaced at once. Every "&"
// is escaped, also one that looks like the start of an entity: a value that holds "&amp;" as
// its text reads back as that text.
template <std::size_t N>
std::string translate(std::string_view text, const Replacement (&table)[N], std::size_t entries = N) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char ch = text[i];
        const char* to = nullptr;
        for (std::size_t e = 0; e < entries; ++e)
            if (table[e].from == ch) {
                to = table[e].to;
                break;
            }
        if (to) out += to;
        else out += ch;
    }
    return out;
}

}  // namespace

std::string xmlNameTableA(std::string_view name) { return translate(name, kNameTable); }

std::string xmlValueTableB(std::string_view value, bool full) {
    // Under a configured encoding only the five markup characters are escaped.
    return translate(value, kValueTable, full ? std::size(kValueTable) : 5);
}

std::string dropXmlControls(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') continue;
        out += ch;
    }
    return out;
}

namespace {

// The Unicode code point of a Windows-1252 character.
std::uint32_t codePoint(char ch) {
    const std::string utf8 = core::cp1252ToUtf8(std::string_view(&ch, 1));
    const auto* b = reinterpret_cast<const unsigned char*>(utf8.data());
    if (utf8.size() == 1) return b[0];
    if (utf8.size() == 2) return ((b[0] & 0x1Fu) << 6) | (b[1] & 0x3Fu);
    if (utf8.size() == 3) return ((b[0] & 0x0Fu) << 12) | ((b[1] & 0x3Fu) << 6) | (b[2] & 0x3Fu);
    return '?';
}

bool isNameStart(std::uint32_t c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || (c >= 0xC0 && c <= 0xD6) ||
           (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) || (c >= 0x370 && c <= 0x37D) ||
           (c >= 0x37F && c <= 0x1FFF);
}

bool isNameChar(std::uint32_t c) {
    return isNameStart(c) || c == '-' || c == '.' || (c >= '0' && c <= '9') || c == 0xB7;
}

}  // namespace

std::string validXmlName(std::string_view name) {
    std::string out;
    out.reserve(name.size() + 1);
    for (char ch : name) out += isNameChar(codePoint(ch)) ? ch : '_';
    if (out.empty() || !isNameStart(codePoint(out[0]))) out.insert(out.begin(), '_');
    return out;
}

namespace {

// Whether `encoding` writes printable ASCII, tab, CR and LF as the same bytes. Asked of a
// converter of its own, so that the document's converter starts fresh (a byte-order mark, a
// shift state).
bool keepsAscii(const std::string& encoding) {
    const iconv_t cd = ::iconv_open(encoding.c_str(), "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1)) return false;
    std::string ascii = "\t\r\n";
    for (char ch = ' '; ch < 0x7F; ++ch) ascii += ch;
    char converted[256];
    char* in = ascii.data();
    std::size_t inLeft = ascii.size();
    char* out = converted;
    std::size_t outLeft = sizeof converted;
    const bool whole = ::iconv(cd, &in, &inLeft, &out, &outLeft) != static_cast<std::size_t>(-1) && inLeft == 0 &&
                       ::iconv(cd, nullptr, nullptr, &out, &outLeft) != static_cast<std::size_t>(-1);
    ::iconv_close(cd);
    return whole && std::string_view(converted, static_cast<std::size_t>(out - converted)) == ascii;
}

}  // namespace

XmlEncoder::XmlEncoder(std::string_view encoding) : encoding_(core::clip(encoding)) {
    if (encoding_.empty()) return;
    cd_ = ::iconv_open(encoding_.c_str(), "UTF-8");
    if (cd_ == reinterpret_cast<iconv_t>(-1)) {
        cd_ = nullptr;
        return;
    }
    asciiAsIs_ = keepsAscii(encoding_);
}

XmlEncoder::~XmlEncoder() {
    if (cd_) ::iconv_close(static_cast<iconv_t>(cd_));
}

bool XmlEncoder::append(std::string& out, std::string_view cp1252, Kind kind) const {
    const std::string utf8 = core::cp1252ToUtf8(cp1252);
    if (!cd_) {
        out += utf8;
        return true;
    }
    auto cd = static_cast<iconv_t>(cd_);
    char* in = const_cast<char*>(utf8.data());
    std::size_t inLeft = utf8.size();
    char buffer[4096];
    while (inLeft > 0) {
        char* o = buffer;
        std::size_t oLeft = sizeof buffer;
        const std::size_t r = ::iconv(cd, &in, &inLeft, &o, &oLeft);
        out.append(buffer, static_cast<std::size_t>(o - buffer));
        if (r != static_cast<std::size_t>(-1)) continue;
        if (errno == E2BIG) continue;
        if (errno != EILSEQ && errno != EINVAL) return false;
        // A character the encoding lacks: its length in UTF-8, its code point.
        const auto lead = static_cast<unsigned char>(*in);
        const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        std::uint32_t cp = length == 1 ? lead : lead & (0x7Fu >> length);
        for (std::size_t i = 1; i < length && i < inLeft; ++i) cp = (cp << 6) | (static_cast<unsigned char>(in[i]) & 0x3Fu);
        in += std::min(length, inLeft);
        inLeft -= std::min(length, inLeft);
        const std::string replacement = kind == Kind::Name ? "_" : "&#" + std::to_string(cp) + ";";
        if (kind == Kind::Markup) return false;
        if (!append(out, replacement, Kind::Markup)) return false;
    }
    return true;
}

namespace {

// Text that every encoding keeping ASCII as it is writes unchanged: printable ASCII with none
// of the characters escaping replaces.
bool passesUnchanged(std::string_view text) {
    for (char ch : text) {
        if (ch < ' ' || ch > '~') return false;
        switch (ch) {
        case '&': case '<': case '>': case '\'': case '"': case '%': case ',': case '-': case '\\': case '/': return false;
        default: break;
        }
    }
    return true;
}

// Whether a cell gives an empty element: a blank text, or zero in a numeric column (a numeric
// picture, or a number the list hands over unformatted). A text column's "00" or "-0" is a
// code, not a number, and is written as it is.
bool isBlankOrZero(const core::Value& value, const PlannedColumn& column) {
    const bool numericColumn = column.numeric || (column.unformatted && !std::holds_alternative<std::string>(value));
    if (const auto* i = std::get_if<std::int64_t>(&value)) return numericColumn && *i == 0;
    if (const auto* d = std::get_if<double>(&value)) return numericColumn && *d == 0;
    const std::string& text = std::get<std::string>(value);
    if (core::clip(text).empty()) return true;
    return column.numeric && core::isNumeric(text) && core::textToNumber(text) == 0;
}

// Every piece of markup in the document's bytes, made once per export: the element names from
// the headings, their tags, the row tags and the line end.
struct XmlMarkup {
    std::string newLine;
    std::string rowOpen;
    std::string rowClose;
    std::vector<std::string> openTags;
    std::vector<std::string> closeTags;

    XmlMarkup(const XmlEncoder& encoder, const ColumnPlan& plan, bool blank)
        : newLine(encoder.markupBytes("\r\n")),
          rowOpen(encoder.markupBytes("<Row>") + newLine),
          rowClose(encoder.markupBytes("</Row>") + newLine) {
        for (const PlannedColumn* column : plan.found()) {
            std::string name(core::clip(column->chosen->heading));
            for (char& ch : name)
                if (ch == ' ') ch = '_';
            if (blank) name = xmlNameTableA(name);
            name = validXmlName(name);
            std::string encoded;
            encoder.append(encoded, name, XmlEncoder::Kind::Name);
            openTags.push_back(encoder.markupBytes("<") + encoded + encoder.markupBytes(">"));
            closeTags.push_back(encoder.markupBytes("</") + encoded + encoder.markupBytes(">") + newLine);
        }
    }
};

// One "Row" per data row; one line, written per data row, and one cell buffer serve the walk.
void writeRows(ExportFrame& frame, const XmlEncoder& encoder, const XmlMarkup& markup, bool blank) {
    const std::vector<const PlannedColumn*>& columns = frame.plan().found();
    std::string line;
    std::string cell;
    for (std::size_t row = 1; frame.nextRow(row); ++row) {
        line = markup.rowOpen;
        for (std::size_t i = 0; i < columns.size(); ++i) {
            const PlannedColumn& column = *columns[i];
            line += markup.openTags[i];
            if (!isBlankOrZero(frame.cellValue(column), column)) {
                // Formatted first, escaped after, so that no picture cuts an entity.
                cell.clear();
                frame.appendCellText(cell, column);
                const std::string_view text = core::clip(cell);
                if (encoder.writesAsciiAsIs() && passesUnchanged(text))
                    line += text;
                else
                    encoder.append(line, xmlValueTableB(dropXmlControls(text), blank), XmlEncoder::Kind::Value);
            }
            line += markup.closeTags[i];
        }
        line += markup.rowClose;
        frame.write(line);
    }
}

}  // namespace

void Queue_XML(ExportContext& context) {
    const std::string encoding(core::clip(context.options.encodingXml));
    XmlEncoder encoder(encoding);
    ExportFrame frame(context, xmlLook());
    if (!frame.chooseFile()) return;
    if (!encoder.valid()) {
        DebugTrace("Queue_XML: codificacion desconocida " + encoding);
        core::setError(core::errc::kNotSupported, "unknown encoding " + encoding);
        reportNotWritten(frame.shownName(), "codificaci\xF3n desconocida: " + encoding);
        frame.abandon();
        return;
    }
    const bool blank = encoding.empty();
    frame.openProgress();
    if (!frame.openOutput()) return;

    // The declaration is converted first: an encoding that opens with a byte-order mark puts
    // it at the start of the file.
    const std::string declaration = encoder.markupBytes(
        blank ? "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" : "<?xml version=\"1.0\" encoding=\"" + encoding + "\"?>");
    const XmlMarkup markup(encoder, frame.plan(), blank);
    frame.write(declaration + markup.newLine + encoder.markupBytes("<dataroot>") + markup.newLine);
    writeRows(frame, encoder, markup, blank);
    frame.write(encoder.markupBytes("</dataroot>") + markup.newLine);
    DebugTrace("Queue_XML: " + std::to_string(context.data ? context.data->records() : 0) + " filas");
    frame.finish();
}

}  // namespace listexport
