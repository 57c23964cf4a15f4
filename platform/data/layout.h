// Record layouts and record buffers.
//
// A layout lists a table's fields at fixed byte offsets, numbered from 1 in declaration order,
// as the table declares them: BYTE, SHORT, LONG, STRING(n), CSTRING(n), DATE, TIME,
// DECIMAL(d,p) and GROUP. A field or group may overlay another and share its storage. Fields
// are named "PREFIX:LABEL" ("TAR:TAR_Legajo"); names are matched without regard to case, with
// or without the prefix. Numbers are stored little-endian, DECIMAL as packed BCD (as the
// runtime stores it), texts in Windows-1252 (a file that holds a text in another code page
// declares it per field, and its driver converts).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/datetime.h"
#include "platform/core/numbers.h"
#include "platform/core/value.h"

namespace data {

enum class FieldKind { Byte, Short, Long, String, CString, Date, Time, Decimal, Group };

struct FieldDecl {
    std::string label;        // without prefix: "TAR_Legajo"
    FieldKind kind = FieldKind::Long;
    std::size_t offset = 0;   // bytes from the record's start
    std::size_t size = 0;     // bytes
    int digits = 0;           // DECIMAL(d, p): d
    int places = 0;           // DECIMAL(d, p): p
    std::string column;       // SQL column name; empty: none (groups, overlay parts)
    std::string picture;      // display picture, empty when none
    int overlays = 0;         // field number whose storage this field or group shares, 0: none
    int group = 0;            // field number of the group this field belongs to, 0: none
    // A SQL datetime column: a STRING(8) whose storage a group of a DATE and a TIME overlays.
    // The driver converts between the column's datetime and the two parts.
    bool datetime = false;
    // A STRING or CSTRING of a file whose texts are in another code page than the program's
    // (850: the payroll system's files); 0: the program's own. The file's driver converts it
    // between the two, so the record always holds the program's.
    int codePage = 0;
};

class RecordLayout {
public:
    RecordLayout() = default;
    explicit RecordLayout(std::string prefix) : prefix_(std::move(prefix)) {}

    // Sequential declaration: each call places the field after the previous stored one
    // (members of a group follow their group; an overlay starts at the field it overlays).
    int addByte(std::string label, std::string column = {});
    int addShort(std::string label, std::string column = {});
    int addLong(std::string label, std::string column = {});
    int addString(std::string label, std::size_t n, std::string column = {});
    int addCString(std::string label, std::size_t n, std::string column = {});
    int addDate(std::string label, std::string column = {});
    int addTime(std::string label, std::string column = {});
    int addDecimal(std::string label, int digits, int places, std::string column = {});
    // A SQL datetime column: adds four fields, the STRING(8) `label`, the group `groupLabel`
    // overlaying it, and its DATE and TIME members. Returns the STRING(8)'s number.
    int addDateTime(std::string label, std::string groupLabel, std::string dateLabel,
                    std::string timeLabel, std::string column = {});
    // Starts a group of the fields that follow, until endGroup(); `overlays` > 0 places the
    // group over that field's storage instead of after the previous field.
    int beginGroup(std::string label, int overlays = 0);
    void endGroup();
    // Explicit placement, for file formats that other systems own: the field keeps the
    // offset, size, group and overlay it carries (a size of 0 takes the kind's own size).
    int addAt(FieldDecl field);
    // Makes the next field or group declared overlay field `field` (OVER): it starts at that
    // field's offset and takes no storage of its own.
    void overlayNext(int field);
    // Sets the picture of a declared field.
    void setPicture(int field, std::string picture);
    // Declares the code page in which the file holds a text field (see FieldDecl::codePage).
    void setCodePage(int field, int codePage);

    const std::string& prefix() const { return prefix_; }
    std::size_t size() const { return size_; }
    std::size_t fieldCount() const { return fields_.size(); }
    const FieldDecl& field(int number) const { return fields_.at(number - 1); }
    const std::vector<FieldDecl>& fields() const { return fields_; }
    // Field number by "PREFIX:LABEL" or "LABEL", case-insensitive; 0 when unknown.
    int find(std::string_view name) const;
    // "TAR:TAR_Legajo".
    std::string qualifiedName(int number) const;
    // The bytes a field of `kind` takes (DECIMAL(d, p): d/2 + 1); 0 for STRING, CSTRING and
    // GROUP, whose size is declared.
    static std::size_t naturalSize(FieldKind kind, int digits = 0);
    // A record of this layout with every field cleared (Record::clear), kept up to date as
    // fields are declared: a record is cleared for every row an import writes.
    const std::vector<char>& cleared() const { return cleared_; }

private:
    int place(FieldDecl f, std::size_t naturalSize);
    // Lays the cleared form of `f`, just declared, over cleared_.
    void noteCleared(const FieldDecl& f);

    struct OpenGroup {
        int field = 0;
        std::size_t resumeAt = 0;  // where the next field goes after an overlaying group
        bool overlaying = false;
    };

    std::string prefix_;
    std::vector<FieldDecl> fields_;
    std::vector<OpenGroup> openGroups_;
    std::vector<std::pair<std::string, int>> index_;  // lower-case label -> number, sorted
    int pendingOverlay_ = 0;
    std::size_t cursor_ = 0;
    std::size_t size_ = 0;
    std::vector<char> cleared_;
};

// A record buffer over a layout: the bytes and typed access to its fields.
class Record {
public:
    Record() = default;
    explicit Record(const RecordLayout* layout);

    const RecordLayout& layout() const { return *layout_; }
    std::span<char> bytes() { return bytes_; }
    std::span<const char> bytes() const { return bytes_; }
    // A field's bytes; empty for a field the layout does not have. Inline: every read and
    // store of a field goes through here.
    std::span<char> fieldBytes(int field) {
        if (!layout_ || field < 1 || static_cast<std::size_t>(field) > layout_->fieldCount()) return {};
        const FieldDecl& f = layout_->fields()[static_cast<std::size_t>(field) - 1];
        if (f.offset + f.size > bytes_.size()) return {};
        return std::span<char>(bytes_).subspan(f.offset, f.size);
    }
    std::span<const char> fieldBytes(int field) const { return const_cast<Record*>(this)->fieldBytes(field); }

    // Clears every field: texts to blanks (CSTRING to zeros), numbers to 0.
    void clear();

    // Numbers (BYTE, SHORT, LONG, DATE, TIME, DECIMAL truncated; texts converted).
    std::int64_t integer(int field) const;
    double real(int field) const;
    core::Decimal decimal(int field) const;
    // Texts: a STRING's n characters, a CSTRING up to its zero, numbers as plain text.
    std::string text(int field) const;
    core::Value value(int field) const;

    // Stores follow the runtime's assignment rules: low bits kept for BYTE/SHORT/LONG, texts cut
    // or blank-padded, a text stored into a number converted, a number into a text as its text.
    void setInteger(int field, std::int64_t v);
    void setReal(int field, double v);
    void setDecimal(int field, const core::Decimal& v);
    void setText(int field, std::string_view v);
    void setValue(int field, const core::Value& v);

    // By name ("TAR:TAR_Legajo" or "TAR_Legajo"); an unknown name reads 0 or empty and
    // writes nothing.
    std::int64_t integer(std::string_view name) const { return integer(layout_->find(name)); }
    std::string text(std::string_view name) const { return text(layout_->find(name)); }
    void setInteger(std::string_view name, std::int64_t v) { setInteger(layout_->find(name), v); }
    void setText(std::string_view name, std::string_view v) { setText(layout_->find(name), v); }

    bool operator==(const Record& o) const { return bytes_ == o.bytes_; }

private:
    // The declaration of a field whose bytes were found (so the number is known good).
    const FieldDecl& declOf(int field) const { return layout_->fields()[static_cast<std::size_t>(field) - 1]; }

    const RecordLayout* layout_ = nullptr;
    std::vector<char> bytes_;
};

}  // namespace data
