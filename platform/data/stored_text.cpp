/*
 * Converts the text fields that declare a code page between that code page, as stored, and
 * Windows-1252, as the record holds them, and copies every other byte unchanged. The constructor
 * reduces the layout to segments: runs of bytes with one code page that no field boundary crosses,
 * kept in ascending offset order. read, write and convert walk those segments over the shorter of
 * the two buffers. An unknown code page leaves no segments and sets the error text.
 */
#include "platform/data/stored_text.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/core/text.h"

namespace data {

StoredText::StoredText(const RecordLayout& layout) {
    // Each byte of a declared text, with its code page; then runs of bytes that no field
    // boundary cuts.
    std::vector<const core::CodePageTables*> byteTables(layout.size(), nullptr);
    // One entry more than the record's size, so a field ending at the record's end can mark that
    // end.
    std::vector<bool> boundary(layout.size() + 1, false);
    for (const FieldDecl& f : layout.fields()) {
        if (f.codePage == 0 || (f.kind != FieldKind::String && f.kind != FieldKind::CString)) continue;
        const core::CodePageTables* tables = core::codePageTables(f.codePage);
        if (!tables) {
            error_ = layout.prefix() + ":" + f.label + " declares code page " + std::to_string(f.codePage) +
                     ", which the program does not know";
            segments_.clear();
            return;
        }
        // A field reaching past the layout is skipped before its boundary is marked, which would
        // otherwise index past the vector.
        if (f.offset + f.size > layout.size()) continue;
        for (std::size_t i = f.offset; i < f.offset + f.size; ++i) byteTables[i] = tables;
        boundary[f.offset] = boundary[f.offset + f.size] = true;
    }
    for (std::size_t i = 0; i < byteTables.size();) {
        if (!byteTables[i]) {
            ++i;
            continue;
        }
        Segment s{i, 0, byteTables[i]};
        do {
            ++s.size;
            ++i;
        } while (i < byteTables.size() && byteTables[i] == s.tables && !boundary[i]);
        segments_.push_back(s);
    }
}

void StoredText::read(std::span<const char> stored, std::span<char> record) const {
    const std::size_t n = std::min(stored.size(), record.size());
    std::memcpy(record.data(), stored.data(), n);
    for (const Segment& s : segments_) {
        // Since segments ascend, the first one not wholly inside the buffer ends the walk, and
        // later segments are not converted.
        if (s.offset + s.size > n) break;
        for (std::size_t i = s.offset; i < s.offset + s.size; ++i)
            record[i] = s.tables->toCp1252[static_cast<unsigned char>(stored[i])];
    }
}

void StoredText::write(std::span<const char> record, std::span<char> stored) const {
    const std::size_t n = std::min(stored.size(), record.size());
    std::size_t from = 0;
    for (const Segment& s : segments_) {
        if (s.offset + s.size > n) break;
        std::memcpy(stored.data() + from, record.data() + from, s.offset - from);
        from = s.offset + s.size;
        // Stored bytes that already read back as the record's text are kept, so an unchanged field
        // is not rewritten.
        bool same = true;
        for (std::size_t i = s.offset; same && i < from; ++i)
            same = record[i] == s.tables->toCp1252[static_cast<unsigned char>(stored[i])];
        if (same) continue;
        for (std::size_t i = s.offset; i < from; ++i) stored[i] = s.tables->fromCp1252[static_cast<unsigned char>(record[i])];
    }
    // Copies the bytes after the last segment converted.
    if (from < n) std::memcpy(stored.data() + from, record.data() + from, n - from);
}

void StoredText::convert(std::span<const char> record, std::span<char> stored, bool foldCase) const {
    const std::size_t n = std::min(stored.size(), record.size());
    std::memcpy(stored.data(), record.data(), n);
    for (const Segment& s : segments_) {
        if (s.offset + s.size > n) break;
        for (std::size_t i = s.offset; i < s.offset + s.size; ++i) {
            const char c = foldCase ? core::upperChar(record[i]) : record[i];
            stored[i] = s.tables->fromCp1252[static_cast<unsigned char>(c)];
        }
    }
}

}  // namespace data
