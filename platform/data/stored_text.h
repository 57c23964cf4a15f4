// Texts that a file holds in another code page than the program's (the payroll system's files:
// 850). The record a driver hands the program always holds the program's code page; the file
// keeps its own bytes. Converting happens here, once, between the two:
//
// - reading converts each declared text;
// - writing a row that was read keeps the stored bytes of every text that still reads as it
//   did, so a character the program's code page lacks (it reads as '?') survives a write of
//   the other fields; a text the program changed is converted whole;
// - a key lookup converts the looked-for values as a new row would be written, upper-cased
//   first in the program's code page for keys that ignore case, so that a typed "ñ" finds the
//   stored "Ñ" however the file's code page places it.
//
// The declared texts are cut into segments at every field boundary, so overlaying fields (a
// group of digits and its parts) are converted once, and "changed" is decided per segment.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "platform/core/codepage.h"
#include "platform/data/layout.h"

namespace data {

class StoredText {
public:
    StoredText() = default;
    explicit StoredText(const RecordLayout& layout);

    // No field declares another code page: the stored bytes are the record's.
    bool empty() const { return segments_.empty(); }
    // Not empty when a field declares a code page the program does not know: the file cannot
    // be read right, and its driver refuses to open it.
    const std::string& error() const { return error_; }

    // The record as the program reads it from the file's bytes (both of the layout's size).
    void read(std::span<const char> stored, std::span<char> record) const;
    // The file's bytes for `record`. `stored` holds the row's bytes as it was read and is
    // overwritten in place: bytes of no declared text are the record's, a declared text keeps
    // its stored bytes where the record still reads them so.
    void write(std::span<const char> record, std::span<char> stored) const;
    // The file's bytes for a record never stored (a new row): every declared text converted.
    // `foldCase`: upper-cased in the program's code page first (the values of a key lookup
    // along a key that ignores case).
    void convert(std::span<const char> record, std::span<char> stored, bool foldCase = false) const;

private:
    struct Segment {
        std::size_t offset = 0;
        std::size_t size = 0;
        const core::CodePageTables* tables = nullptr;
    };
    std::vector<Segment> segments_;
    std::string error_;
};

}  // namespace data
