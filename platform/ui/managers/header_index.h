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
#include "platform/data/ranked_index.h"

struct sqlite3;
struct sqlite3_stmt;

namespace ui {

class HeaderIndex final : public data::RankedIndex {
public:
    // `descending[i]` gives the direction of sort value i.
    explicit HeaderIndex(std::vector<bool> descending);
    ~HeaderIndex() override;
    HeaderIndex(const HeaderIndex&) = delete;
    HeaderIndex& operator=(const HeaderIndex&) = delete;

    // Building: add() each row of the walk in the walk's order (ties keep it), then finish().
    void add(const std::vector<core::Value>& values, const std::string& position);
    void finish();

    std::int64_t count() const override { return count_; }
    std::optional<Entry> after(std::int64_t rank) override;
    std::optional<Entry> atOrBefore(std::int64_t rank) override;
    std::int64_t rankOf(const std::string& position) override;
    std::int64_t locate(const core::Value& value) override;
    std::optional<core::Value> firstValue(std::int64_t rank) override;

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
