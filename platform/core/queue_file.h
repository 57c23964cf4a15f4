// The rows of a long queue kept in a file (internal to queue.cpp): each row a record of fixed
// size, with a window of consecutive records in memory, so that a queue of any length costs
// the same memory. Only a queue whose every field has a fixed size can be kept so (a text of
// size 0 has none).
//
// The file has no name and goes with the object. Rows are numbered from 0 here. A row lies in
// a slot of the file; while rows are only added at the end, row n is slot n, and only an
// insert, a removal or a sort makes the rows keep a list of their slots (one number a row).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/value.h"

namespace core {

struct QueueField;

class QueueFile {
public:
    // Whether a queue of these fields can keep its rows in a file.
    static bool fits(const std::vector<QueueField>& fields);
    // A new empty file for rows of these fields; null when they do not fit one or no file can
    // be made.
    static std::unique_ptr<QueueFile> open(const std::vector<QueueField>& fields);
    ~QueueFile();
    QueueFile(const QueueFile&) = delete;
    QueueFile& operator=(const QueueFile&) = delete;

    // A second file with the same rows; null when it cannot be made.
    std::unique_ptr<QueueFile> clone();

    std::size_t size() const { return ordered_ ? order_.size() : slots_; }

    // Each call that writes returns false when the file refused the records (a full disk):
    // nothing is lost then, the rows still read back as they were before the call, with the
    // written row in memory (readAll() gives them all); the queue then takes its rows back
    // into memory. Each call that reads returns false when the file could not be read back.

    // Row `row` into `out`, one value a field, each as the queue holds it.
    bool read(std::size_t row, std::vector<Value>& out);
    // Field `column` (0-based) of row `row`.
    bool readField(std::size_t row, std::size_t column, Value& out);
    bool write(std::size_t row, const std::vector<Value>& values);
    bool append(const std::vector<Value>& values);
    // Inserts before row `row` (size() appends).
    bool insert(std::size_t row, const std::vector<Value>& values);
    void erase(std::size_t row);
    // Row i becomes the row that was at order[i]; `order` is a permutation of the rows.
    void reorder(const std::vector<std::size_t>& order);
    // Every row, also when the window could not be written out (it is read from memory then);
    // false when a row could not be read back.
    bool readAll(std::vector<std::vector<Value>>& rows);

private:
    struct Column {
        std::size_t offset = 0;
        std::size_t width = 0;
        enum Kind { Integer, Real, Text, CText } kind = Integer;
    };
    QueueFile(int fd, std::vector<Column> columns, std::size_t recordSize);

    std::size_t slotOf(std::size_t row) const { return ordered_ ? order_[row] : row; }
    // The record of `slot` in the window (loaded first when it lies elsewhere); `slot` is one
    // in use or slots_, the next new one. Null when the window could not be moved.
    char* record(std::size_t slot);
    bool flush();
    // Writes a row into a slot no row uses and says which; false when the file refused it.
    bool store(const std::vector<Value>& values, std::size_t& slot);
    void encode(const std::vector<Value>& values, char* to) const;
    void decode(const char* from, std::vector<Value>& out) const;
    Value decodeField(const char* from, std::size_t column) const;
    void makeOrdered();

    int fd_;
    std::vector<Column> columns_;
    std::size_t recordSize_;
    std::size_t windowRecords_;     // records the window holds at most
    std::vector<char> window_;
    std::size_t windowFirst_ = 0;   // the first slot in the window
    std::size_t windowCount_ = 0;   // slots in the window (0: none loaded)
    bool dirty_ = false;            // the window holds records the file does not have yet
    std::size_t slots_ = 0;         // slots in use or free
    std::size_t written_ = 0;       // slots the file holds (the rest are in the window only)
    bool ordered_ = false;
    std::vector<std::size_t> order_;  // row -> slot, once ordered_
    std::vector<std::size_t> free_;   // slots of removed rows, for the next rows added
};

}  // namespace core
