// Row sources: where a list, drop list or combo box takes its rows from.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/queue.h"
#include "platform/core/value.h"

namespace ui {

// Read on the window's own thread whenever the window displays the list.
class RowSource {
public:
    virtual ~RowSource() = default;
    // Called before each reading of the rows.
    virtual void refresh() {}
    // A number that changes whenever the rows may have changed since the last reading; 0 (the
    // default): unknown, every display reads and formats the rows again. A list of a thousand
    // employees is then not formatted again after every event of its window.
    virtual std::uint64_t version() const { return 0; }
    virtual std::size_t rows() const = 0;
    // Field `field` (1-based) of row `row` (1-based).
    virtual core::Value cell(std::size_t row, int field) const = 0;
    // The same field where the source holds it, valid until the rows change; nothing for a
    // source that makes its values as they are read (then `cell` gives them).
    virtual const core::Value* heldCell(std::size_t row, int field) const {
        (void)row;
        (void)field;
        return nullptr;
    }
    // The whole row where the source holds it, field n at index n - 1, valid until the rows
    // change; nothing when the source does not (then `heldCell` or `cell` gives each field).
    virtual const std::vector<core::Value>* heldRow(std::size_t row) const {
        (void)row;
        return nullptr;
    }
};

// The rows of a queue, read in place: reading leaves the queue's buffer and current row as they
// were.
class QueueRows : public RowSource {
public:
    explicit QueueRows(const core::Queue& queue) : queue_(queue) {}
    std::uint64_t version() const override { return queue_.rowsVersion(); }
    std::size_t rows() const override { return queue_.records(); }
    core::Value cell(std::size_t row, int field) const override;
    const core::Value* heldCell(std::size_t row, int field) const override;
    const std::vector<core::Value>* heldRow(std::size_t row) const override;

private:
    const core::Queue& queue_;
};

// Fixed rows given by the program, one text per row ("Trabajadas|Devueltas").
class FixedRows : public RowSource {
public:
    explicit FixedRows(std::vector<std::string> items) : items_(std::move(items)) {}
    // Splits "a|b|c" into its items.
    static FixedRows parse(const std::string& items);
    std::size_t rows() const override { return items_.size(); }
    core::Value cell(std::size_t row, int field) const override;

private:
    std::vector<std::string> items_;
};

}  // namespace ui
