// A report's statement run as the program runs it: through the pass-through table of the data
// dictionary, on a thread of its own with its own tables, every row read.
#pragma once

#include <cstddef>
#include <string>
#include <thread>

#include "attendance/dictionary/dictionary.h"
#include "platform/core/errors.h"
#include "tools/bench_support/bare_sqlite.h"
#include "tools/bench_support/measure.h"

namespace bench {

// Runs `statement` on the calling thread, which has its tables (a ThreadDataDictionary), and
// hands each record read to `row`; returns the seconds from the statement to its last row.
// Ends the benchmark when the table does not open, the statement fails or it gives no rows.
template <class OnRow>
double passThroughHere(const std::string& statement, OnRow&& row) {
    attendance::DictionaryTable& tum = attendance::dictionary().tmpUsosMultiples;
    if (tum.file().open() != core::Level::Benign) die("cannot open TMPUsosMultiples");
    const auto start = Clock::now();
    if (tum.table().setSql(statement) != 0) die("statement: " + core::threadErrors().fileText);
    std::size_t n = 0;
    while (tum.table().next() == 0) {
        ++n;
        row(tum.record());
    }
    const double t = seconds(Clock::now() - start);
    tum.file().close();
    if (n == 0) die("the statement gave no rows");
    return t;
}

// The same on a thread of its own with its own tables.
template <class OnRow>
double timePassThrough(const std::string& statement, OnRow&& row) {
    double t = 0;
    std::thread worker([&] {
        attendance::ThreadDataDictionary managers;
        t = passThroughHere(statement, row);
    });
    worker.join();
    return t;
}

}  // namespace bench
