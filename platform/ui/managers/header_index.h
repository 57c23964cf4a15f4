// The temporary index behind a header order: one walk of a browse's range writes each row's
// sort values and view position into a table of a private SQLite database on disk (deleted
// when the index is dropped); the rows then get their rank in the header order, and the list
// pages along the ranks as along a key. Nothing holds the range in memory.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/value.h"

struct sqlite3;
struct sqlite3_stmt;

namespace ui {

class HeaderIndex {
public:
    // `descending[i]` gives the direction of sort value i.
    explicit HeaderIndex(std::vector<bool> descending);
    ~HeaderIndex();
    HeaderIndex(const HeaderIndex&) = delete;
    HeaderIndex& operator=(const HeaderIndex&) = delete;

    // Building: add() each row of the walk in the walk's order (ties keep it), then finish().
    void add(const std::vector<core::Value>& values, const std::string& position);
    void finish();

    std::int64_t count() const { return count_; }

    struct Entry {
        std::int64_t rank = 0;
        std::string position;
    };
    // The first entry with a rank above `rank` / the last with a rank not above it.
    std::optional<Entry> after(std::int64_t rank);
    std::optional<Entry> atOrBefore(std::int64_t rank);
    // The rank of the row at `position`; 0 when it is not in the index.
    std::int64_t rankOf(const std::string& position);
    // The rank of the first row whose first sort value is not below `value` in the order's
    // direction (not above it when descending); 0 when none is.
    std::int64_t locate(const core::Value& value);
    // The first sort value of the row of rank `rank`.
    std::optional<core::Value> firstValue(std::int64_t rank);

private:
    void exec(const char* sql);
    sqlite3_stmt* prepare(const std::string& sql);

    sqlite3* db_ = nullptr;
    std::vector<bool> descending_;
    std::int64_t count_ = 0;
    bool finished_ = false;
    sqlite3_stmt* insert_ = nullptr;
    sqlite3_stmt* after_ = nullptr;
    sqlite3_stmt* before_ = nullptr;
    sqlite3_stmt* rankOf_ = nullptr;
    sqlite3_stmt* bound_ = nullptr;
    sqlite3_stmt* firstOf_ = nullptr;
    sqlite3_stmt* first_ = nullptr;
};

}  // namespace ui
