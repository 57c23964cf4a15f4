// A table's rows ranked in an order of some of their fields, built once and read by rank: the
// index behind a list's header order. Each entry is a row's rank (1, 2, ...) and its position,
// by which the row is read again; rows that tie keep the order they were walked in. An index
// built inside the table's own store may hand over the row's stored bytes with the entry, read
// with the entries of its page in one statement, so the list need not read each row again.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/value.h"

namespace data {

// One field of a record layout the rows are ranked by.
struct SortColumn {
    int field = 0;
    bool descending = false;
};

class RankedIndex {
public:
    virtual ~RankedIndex() = default;

    struct Entry {
        std::int64_t rank = 0;
        std::string position;
        // The row's bytes as stored now; empty when the index does not carry them or the row
        // is gone (the list then reads it by position).
        std::optional<std::string> record;
    };

    virtual std::int64_t count() const = 0;
    // The first entry with a rank above `rank` / the last with a rank not above it.
    virtual std::optional<Entry> after(std::int64_t rank) = 0;
    virtual std::optional<Entry> atOrBefore(std::int64_t rank) = 0;
    // The rank of the row at `position`; 0 when it is not in the index.
    virtual std::int64_t rankOf(const std::string& position) = 0;
    // The rank of the first row whose first sort value is not below `value` in the order's
    // direction (not above it when descending); 0 when none is.
    virtual std::int64_t locate(const core::Value& value) = 0;
    // The first sort value of the row of rank `rank`.
    virtual std::optional<core::Value> firstValue(std::int64_t rank) = 0;
};

}  // namespace data
