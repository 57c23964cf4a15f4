// The XML exporter's text steps, apart so that they can be checked one by one.
#pragma once

#include <string>
#include <string_view>

namespace listexport {

// Table A: the characters of an element name that become "_" or lose their accent.
std::string xmlNameTableA(std::string_view name);
// Table B: escapes a value; `full` adds the numeric references of the accented letters and
// punctuation that a document without a configured encoding has always carried. Every "&" is
// escaped, so the value reads back exactly as it was.
std::string xmlValueTableB(std::string_view value, bool full);
// Drops the control characters XML 1.0 cannot carry (all below 0x20 but tab, LF and CR).
std::string dropXmlControls(std::string_view text);
// A valid element name: characters not allowed in names become "_", and a name that does not
// begin with a letter or "_" gets a leading "_".
std::string validXmlName(std::string_view name);

// Turns Windows-1252 text into the document's bytes: UTF-8 for a blank encoding, else the
// encoding through iconv.
class XmlEncoder {
public:
    enum class Kind { Markup, Name, Value };
    explicit XmlEncoder(std::string_view encoding);
    ~XmlEncoder();
    XmlEncoder(const XmlEncoder&) = delete;
    XmlEncoder& operator=(const XmlEncoder&) = delete;

    // False for an encoding iconv does not know.
    bool valid() const { return encoding_.empty() || cd_ != nullptr; }
    // True when printable ASCII, tab, CR and LF come out as the same bytes (UTF-8, the ISO
    // and Windows code pages), so that such text needs no conversion.
    bool writesAsciiAsIs() const { return asciiAsIs_; }
    // Appends `cp1252` converted. A character the encoding lacks becomes "_" in a name and a
    // numeric character reference in a value; in markup it is a failure (false).
    bool append(std::string& out, std::string_view cp1252, Kind kind) const;
    // ASCII markup in the document's bytes.
    std::string markupBytes(std::string_view ascii) const {
        std::string out;
        append(out, ascii, Kind::Markup);
        return out;
    }

private:
    std::string encoding_;
    void* cd_ = nullptr;
    bool asciiAsIs_ = true;
};

}  // namespace listexport
