// The large list the export benchmarks write: ten columns under "@n05", "@n_4", "@s30" and
// "@S255", with names and numbers made from the row and the column, and the export library run
// on it headless through a direct request.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "export/window/context.h"
#include "export/window/export001.h"
#include "export/window/request.h"
#include "platform/core/queue.h"
#include "platform/ui/runtime.h"

namespace bench {

inline constexpr int kListColumns = 10;
inline const char* const kListPictures[kListColumns] = {"@n05", "@n_4", "@s30", "@S255", "@n05",
                                                        "@n_4", "@s30", "@n05", "@n_4", "@s30"};

inline bool isNumberColumn(int column) { return kListPictures[column][1] == 'n'; }

// A name for a text cell: surname, first name and a number, different in neighbouring cells.
inline std::string listName(std::size_t row, int column) {
    static const char* const first[] = {"PEREZ", "GOMEZ", "ALVAREZ", "FERNANDEZ", "RODRIGUEZ", "LOPEZ", "DIAZ"};
    static const char* const second[] = {"JUAN", "ANA", "LUIS", "MARIA", "CARLOS", "LUCIA"};
    return std::string(first[(row + static_cast<std::size_t>(column)) % 7]) + " " + second[row % 6] + " " +
           std::to_string(row % 1000);
}

// What a benchmark puts in the numeric cells.
using ListNumber = std::int64_t (*)(std::size_t row, int column);

// The list's `rows` rows. The fourth column (under "@S255") is a long CSTRING when
// `longFourthColumn`, else a STRING of 30 as the other text columns.
inline core::Queue makeList(std::size_t rows, ListNumber number, bool longFourthColumn) {
    std::vector<core::QueueField> fields;
    for (int c = 0; c < kListColumns; ++c) {
        const std::string n = "Q:C" + std::to_string(c + 1);
        if (isNumberColumn(c)) fields.push_back({n, core::FieldType::Long});
        else if (longFourthColumn && c == 3) fields.push_back({n, core::FieldType::CString, 256});
        else fields.push_back({n, core::FieldType::String, 30});
    }
    core::Queue q(fields);
    for (std::size_t r = 0; r < rows; ++r) {
        for (int c = 0; c < kListColumns; ++c) {
            if (isNumberColumn(c)) q.set(c + 1, number(r, c));
            else q.set(c + 1, listName(r, c));
        }
        q.add();
    }
    return q;
}

// Export001 over `data` with the request's rows `request` ("Columna N" titles, width 15, the
// list's pictures), on a program thread; returns when it has ended. The descriptors and the
// request are built here, as a caller of the export window builds them.
inline void exportList(core::Queue& data, const listexport::RequestParameters& request) {
    core::Queue descriptors({{"D:ID", core::FieldType::Short},
                             {"D:NOMBRE", core::FieldType::String, 100},
                             {"D:LONGITUD", core::FieldType::Short},
                             {"D:PICT", core::FieldType::String, 50},
                             {"D:TOT", core::FieldType::Byte}});
    for (int c = 0; c < kListColumns; ++c) {
        descriptors.set(1, std::int64_t{c + 1});
        descriptors.set(2, "Columna " + std::to_string(c + 1));
        descriptors.set(3, std::int64_t{15});
        descriptors.set(4, std::string(kListPictures[c]));
        descriptors.set(5, std::int64_t{0});
        descriptors.add();
    }
    core::Queue parameters = listexport::makeParameterQueue();
    listexport::writeParameters(request, parameters);
    ui::start([&] {
        listexport::ExportRequest call{"Benchmark", &descriptors, &data, &parameters, 0, nullptr};
        listexport::Export001(call);
    });
    ui::waitAllEnded(std::chrono::minutes(10));
}

}  // namespace bench
