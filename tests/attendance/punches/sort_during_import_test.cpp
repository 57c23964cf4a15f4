// A header order of the punch file built while an import appends to it on another thread: the
// index is copied out of the file in short reads, so the import is never held back for the
// whole sort and stores every punch; the index holds every punch of the file as it stood when
// its last chunk was read, each once, in the header's order.
#include <atomic>
#include <set>
#include <thread>

#include "attendance/punches/punch_import.h"
#include "tests/attendance/punches/import_walk.h"
#include "tests/attendance/punches/punch_fixture.h"

namespace attendance::testing {
namespace {

class SortDuringImport : public PunchFixture {};

TEST_F(SortDuringImport, TheImportStoresEveryPunchAndTheIndexHoldsTheSnapshotOnce) {
    constexpr int kStored = 200000, kImported = 20000;
    ASSERT_EQ(data::Table(relojDecl()).create(), 0);
    {
        // Several years of punches of seven clocks, the cards in no order of the file.
        data::Table reloj(relojDecl());
        ASSERT_EQ(reloj.open(), 0);
        ASSERT_EQ(reloj.begin(), 0);
        char record[16];
        for (int i = 0; i < kStored; ++i) {
            const int day = i / 200, minute = i % 200;
            std::snprintf(record, sizeof record, "%02d%02d%02d%02d%02d%d%04d", 10 + day / 336, 1 + day / 28 % 12,
                          1 + day % 28, 6 + minute / 60, minute % 60, 1 + i % 7, (i * 7919) % 2000);
            reloj.record().setText(REL::KGENERAL, record);
            ASSERT_EQ(reloj.add(), 0) << core::threadErrors().fileText;
        }
        ASSERT_EQ(reloj.commit(), 0);
    }
    // Punches of a later year, so none repeats a stored one.
    std::vector<std::string> lines;
    for (int i = 0; i < kImported; ++i) lines.push_back(clockLine(i % 2000, 1 + i / 1440 % 28, 1 + i / 40320, 2031, i / 60 % 24, i % 60));
    const std::string file = writeClockFile("MARCAS3.TXT", lines);

    addCard(1000, 3, 5);
    std::atomic<bool> firstBatch{false}, ended{false};
    ImportOutcome outcome = ImportOutcome::NotStarted;
    ImportCounts counts;
    std::thread import([&] {
        ThreadDataDictionary managers;
        ImportSettings settings{3, file, 100};
        settings.batchStored = [&](auto, auto) { firstBatch = true; };
        PunchImport run(settings);
        outcome = walkImport(run);
        counts = run.counts();
        ended = true;
    });
    while (!firstBatch && !ended) std::this_thread::yield();

    data::Table reloj(relojDecl());
    ASSERT_EQ(reloj.open(data::OpenMode::ReadOnly), 0);
    auto index = reloj.sortIndex({{REL::NRO_TARJETA, false}});
    import.join();
    ASSERT_NE(index, nullptr);

    for (const auto& m : shown()) ADD_FAILURE() << m.title << ": " << m.text;
    EXPECT_EQ(outcome, ImportOutcome::Completed);
    EXPECT_EQ(counts.payrollStored, kImported);
    EXPECT_EQ(payrollRecords().size(), static_cast<std::size_t>(kStored + kImported)) << "the import stored every punch";

    // Every punch up to the last one the index read, once, by card and then in file order.
    std::set<std::int64_t> positions;
    std::int64_t lastPosition = 0, rank = 0;
    std::string previousCard;
    std::int64_t previousPosition = 0;
    while (auto e = index->after(rank)) {
        rank = e->rank;
        const std::int64_t position = std::stoll(e->position);
        ASSERT_TRUE(positions.insert(position).second) << "position " << position << " twice";
        lastPosition = std::max(lastPosition, position);
        ASSERT_EQ(reloj.reget(e->position), 0);
        const std::string card = reloj.record().text(REL::NRO_TARJETA);
        ASSERT_TRUE(card > previousCard || (card == previousCard && position > previousPosition))
            << card << " after " << previousCard;
        previousCard = card;
        previousPosition = position;
    }
    EXPECT_EQ(static_cast<std::int64_t>(positions.size()), index->count());
    EXPECT_GE(index->count(), kStored);
    std::int64_t inSnapshot = 0;
    ASSERT_EQ(reloj.set(-1, true), 0);
    while (reloj.next() == 0)
        if (std::stoll(reloj.position()) <= lastPosition) ++inSnapshot;
    EXPECT_EQ(inSnapshot, index->count()) << "no punch of the snapshot left out";
}

}  // namespace
}  // namespace attendance::testing
