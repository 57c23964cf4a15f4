// The transfer of ledger rows from an employee's previous number to the current one.
//
// The rows are found first, in one statement, and then rewritten one by one by their key: rewriting the key's
// first part while walking that same key would let the walk skip rows or stop early. All the
// rewrites make one transaction, so that a failure (or the end of the process) half-way leaves
// every row under one number. The rows keep their audit stamps.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "attendance/dictionary/dictionary.h"
#include "attendance/hoursreturned/ledger.h"
#include "platform/core/errors.h"
#include "platform/core/numbers.h"
#include "platform/core/text.h"
#include "platform/data/file_manager.h"
#include "platform/data/opened.h"

namespace attendance {

namespace {

bool allDigits(std::string_view text) {
    if (text.size() != 4) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

// The thread's error text for a failed statement, with its code when the driver said nothing.
std::string failureText(int rc) {
    const std::string& text = core::threadErrors().fileText;
    return text.empty() ? "Error " + std::to_string(rc) : text;
}

}  // namespace

std::string transferKeysStatement(std::string_view from) {
    return "SELECT FECHA, HDESDE FROM personal..HORADEV WHERE SERVILEG = '" + std::string(from) + "' ORDER BY FECHA, HDESDE";
}

std::string ledgerTotalStatement(std::string_view employee) {
    return "SELECT SUM(CASE WHEN MINUTOS = 9999 OR MINUTOS = -9999 THEN 0 ELSE MINUTOS END) "
           "FROM personal..HORADEV WHERE SERVILEG = '" + std::string(employee) + "'";
}

TransferOutcome transferHoursReturned(std::string_view from, std::string_view to,
                                      const std::function<void(int)>& afterRow) {
    TransferOutcome out;
    data::Table& horadev = dictionary().horadev.table();
    data::Record& hsd = horadev.record();
    auto fail = [&out](int rc) {
        out.failed = true;
        out.error = failureText(rc);
        return out;
    };

    // The keys of the rows under the previous number, in key order, read in one statement.
    if (!allDigits(from) || !allDigits(to)) {
        out.failed = true;
        out.error = "SERV-LEGAJO " + std::string(from) + " / " + std::string(to);
        return out;
    }
    std::vector<std::pair<std::int64_t, std::int64_t>> keys;
    {
        DictionaryTable& tum = dictionary().tmpUsosMultiples;
        data::OpenedTables opened;
        if (opened.open(tum.file()) != core::Level::Benign) return fail(core::errorCode());
        if (const int rc = tum.table().setSql(transferKeysStatement(from)); rc != 0) return fail(rc);
        data::Record& row = tum.record();
        for (;;) {
            const int rc = tum.table().next();
            if (rc == core::errc::kRecordNotAvailable) break;
            if (rc != 0) return fail(rc);
            keys.emplace_back(core::textToInteger(core::clip(row.text(TUM::COL01))),
                              core::textToInteger(core::clip(row.text(TUM::COL02))));
        }
    }

    // The rows move as they are, not through the table's write hooks: a move is no change of
    // a row, so who entered and last changed its hours, and when, stays readable under the
    // new number.
    struct WithoutPutHook {
        data::Table& table;
        std::function<void(data::Record&)> kept = std::exchange(table.beforePut, nullptr);
        ~WithoutPutHook() { table.beforePut = std::move(kept); }
    } unstamped{horadev};
    // Every row moves or none does: the guard takes the moves back on every way out but the
    // commit, and a failure's report tells that nothing moved.
    data::Transaction moving(horadev);
    if (!moving.active()) return fail(core::errorCode());
    auto nothingMoved = [&](int rc) {
        out.moved = 0;
        out.refused = 0;
        return fail(rc);
    };
    for (const auto& [date, start] : keys) {
        hsd.clear();
        hsd.setText(HSD::SERVILEG, std::string(from));
        hsd.setInteger(HSD::FECHA, date);
        hsd.setInteger(HSD::HDESDE, start);
        if (const int rc = horadev.fetch(HSD::PK_HORADEV); rc != 0) return nothingMoved(rc);
        hsd.setText(HSD::SERVILEG, std::string(to));
        const int rc = horadev.put();
        if (rc == core::errc::kDuplicateKey) ++out.refused;
        else if (rc != 0) return nothingMoved(rc);
        else ++out.moved;
        if (afterRow) afterRow(out.moved + out.refused);
    }
    if (moving.commit() != core::Level::Benign) return nothingMoved(core::errorCode());
    return out;
}

}  // namespace attendance
