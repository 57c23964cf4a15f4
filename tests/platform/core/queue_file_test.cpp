// A queue whose rows passed its bound keeps them in a file: whatever is done to it, it must
// answer exactly as the same queue kept in memory does.
#include <dirent.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "platform/core/queue.h"

namespace core {
namespace {

using namespace std::string_literals;

constexpr std::size_t kNever = std::numeric_limits<std::size_t>::max();

// Every kind of field, with sizes that cut and pad; `wide` makes records so long that the
// file's window holds only a few of them, so that reads cross from one window to the next.
std::vector<QueueField> fieldsOf(int wide) {
    return {
        {"Q:Id", FieldType::Long},
        {"Q:Name", FieldType::String, 6},
        {"Q:Code", FieldType::Short},
        {"Q:Amount", FieldType::Real},
        {"Q:Money", FieldType::Decimal, 9, 2},
        {"Q:Note", FieldType::CString, 5},
        {"Q:Flag", FieldType::Byte},
        {"Q:Day", FieldType::Date},
        {"Q:Wide", FieldType::String, wide},
    };
}

// A value for field `f` (1-based) that its store has to convert, cut or pad as often as not.
Value randomValue(std::mt19937& rng, int f) {
    const int pick = static_cast<int>(rng() % 4);
    const std::int64_t n = static_cast<std::int64_t>(rng() % 2000) - 1000;
    switch (f) {
    case 2:
    case 9: {
        static const std::vector<std::string> texts = {"", "ab", "abcdef", "abcdefghij", "z  ", "\xe1rbol"};
        return texts[rng() % texts.size()];
    }
    case 6: {
        static const std::vector<std::string> texts = {"", "x", "a\0b"s, "wxyz", "toolong", "\0"s};
        return texts[rng() % texts.size()];
    }
    case 4:
    case 5:
        return pick == 0 ? Value{std::to_string(n) + ".125"} : Value{static_cast<double>(n) / 8};
    default:
        if (pick == 0) return std::to_string(n * 977);
        if (pick == 1) return static_cast<double>(n) * 1.5;
        return n * (pick == 2 ? 1 : 70001);
    }
}

void setRandomRow(std::mt19937& rng, Queue& a, Queue& b) {
    for (int f = 1; f <= 9; ++f) {
        if (rng() % 3 == 0) continue;  // some fields keep what the buffer held
        const Value v = randomValue(rng, f);
        a.set(f, v);
        b.set(f, v);
    }
}

void expectSame(const Queue& kept, const Queue& memory, const std::string& where) {
    ASSERT_EQ(kept.records(), memory.records()) << where;
    ASSERT_EQ(kept.pointer(), memory.pointer()) << where;
    for (int f = 1; f <= 9; ++f) ASSERT_EQ(kept.value(f), memory.value(f)) << where << ", buffer field " << f;
    for (std::size_t r = 1; r <= memory.records(); ++r) {
        const std::vector<Value>* k = kept.row(r);
        const std::vector<Value>* m = memory.row(r);
        ASSERT_TRUE(k && m) << where;
        ASSERT_EQ(*k, *m) << where << ", row " << r;
        ASSERT_EQ(kept.rowField(r, 6), memory.rowField(r, 6)) << where << ", row " << r;
    }
    ASSERT_EQ(kept.row(memory.records() + 1), nullptr) << where;
}

struct Case {
    std::size_t rowsInMemory;
    int wide;
    unsigned seed;
};

class QueueOnDisk : public ::testing::TestWithParam<Case> {};

TEST_P(QueueOnDisk, AnswersAsTheSameQueueInMemory) {
    const Case c = GetParam();
    std::mt19937 rng(c.seed);
    Queue kept(fieldsOf(c.wide));
    kept.setRowsInMemory(c.rowsInMemory);
    Queue memory(fieldsOf(c.wide));
    memory.setRowsInMemory(kNever);
    bool wasOnDisk = false;
    for (int step = 0; step < 1500; ++step) {
        const std::string where = "step " + std::to_string(step);
        const unsigned op = rng() % 100;
        if (op < 35) {
            setRandomRow(rng, kept, memory);
            kept.add();
            memory.add();
        } else if (op < 42) {
            setRandomRow(rng, kept, memory);
            const std::size_t at = rng() % (memory.records() + 2);
            ASSERT_EQ(kept.add(at), memory.add(at)) << where;
        } else if (op < 52) {
            std::vector<Value> row;
            for (int f = 1; f <= static_cast<int>(rng() % 11); ++f) row.push_back(randomValue(rng, f));
            std::vector<std::pair<std::size_t, Value>> givenKept, givenMemory;
            kept.append(row, givenKept);
            memory.append(row, givenMemory);
            ASSERT_EQ(givenKept, givenMemory) << where;
        } else if (op < 70) {
            const std::size_t at = rng() % (memory.records() + 2);
            ASSERT_EQ(kept.get(at), memory.get(at)) << where;
        } else if (op < 80) {
            setRandomRow(rng, kept, memory);
            ASSERT_EQ(kept.put(), memory.put()) << where;
        } else if (op < 86) {
            ASSERT_EQ(kept.remove(), memory.remove()) << where;
        } else if (op < 91) {
            const int f = 1 + static_cast<int>(rng() % 9);
            const Value v = memory.records() > 0 ? memory.rowField(1 + rng() % memory.records(), f) : Value{};
            ASSERT_EQ(kept.getByValue(f, v), memory.getByValue(f, v)) << where;
        } else if (op < 95) {
            static const std::vector<std::string> keys = {"Q:Code", "-Q:Flag,+Q:Name", "Q:Note,-Q:Money",
                                                          "Q:Amount", "-Q:Day,Q:Wide,Q:Id"};
            const std::string& k = keys[rng() % keys.size()];
            ASSERT_EQ(kept.sort(k), memory.sort(k)) << where;
        } else if (op < 97) {
            // A copy has the same rows, and they are its own.
            Queue copy = kept;
            ASSERT_NO_FATAL_FAILURE(expectSame(copy, memory, where + ", the copy"));
            if (copy.records() > 0) {
                ASSERT_EQ(copy.get(1), 0);
                copy.set(1, std::int64_t{-424242});
                ASSERT_EQ(copy.put(), 0);
            }
        } else if (op < 98) {
            ASSERT_EQ(kept.takeRows(), memory.takeRows()) << where;
        } else if (op < 99 && rng() % 4 == 0) {
            kept.free();
            memory.free();
        } else {
            kept.clearBuffer();
            memory.clearBuffer();
        }
        wasOnDisk = wasOnDisk || kept.onDisk();
        ASSERT_FALSE(memory.onDisk());
        // Rows past the bound are on disk (they stay there when rows go again).
        if (kept.records() > c.rowsInMemory) {
            ASSERT_TRUE(kept.onDisk()) << where;
        }
        if (step % 25 == 0 || op >= 86) {
            ASSERT_NO_FATAL_FAILURE(expectSame(kept, memory, where));
        }
    }
    ASSERT_NO_FATAL_FAILURE(expectSame(kept, memory, "at the end"));
    EXPECT_TRUE(wasOnDisk);
}

INSTANTIATE_TEST_SUITE_P(Bounds, QueueOnDisk,
                         ::testing::Values(Case{0, 10, 1}, Case{1, 30000, 2}, Case{5, 9000, 3}, Case{40, 12, 4},
                                           Case{3, 70000, 5}));

// Open descriptors of files without a name (or whose name is gone).
int namelessFiles() {
    int n = 0;
    DIR* d = ::opendir("/proc/self/fd");
    if (!d) return -1;
    while (const dirent* e = ::readdir(d)) {
        char target[4096];
        const std::string link = "/proc/self/fd/"s + e->d_name;
        const ssize_t len = ::readlink(link.c_str(), target, sizeof target - 1);
        if (len <= 0) continue;
        if (std::string(target, static_cast<std::size_t>(len)).find("(deleted)") != std::string::npos) ++n;
    }
    ::closedir(d);
    return n;
}

TEST(QueueOnDisk, RowsPastTheBoundGoToAFileWithoutANameThatGoesWithThem) {
    const int before = namelessFiles();
    Queue q(fieldsOf(100));
    EXPECT_EQ(Queue::kValuesInMemory / 9, 3640u);
    for (std::int64_t id = 1; id <= 3640; ++id) {
        q.set(1, id);
        q.add();
    }
    EXPECT_FALSE(q.onDisk());
    EXPECT_EQ(namelessFiles(), before);
    q.set(1, std::int64_t{3641});
    q.add();
    EXPECT_TRUE(q.onDisk());
    EXPECT_EQ(namelessFiles(), before + 1);
    for (std::size_t r = 1; r <= q.records(); ++r) {
        ASSERT_EQ(q.get(r), 0);
        ASSERT_EQ(q.integer(1), static_cast<std::int64_t>(r));
    }
    q.free();
    EXPECT_FALSE(q.onDisk());
    EXPECT_EQ(namelessFiles(), before);

    // A text field without a size has none fixed: those rows stay in memory.
    Queue open({{"O:Id", FieldType::Long}, {"O:Text", FieldType::CString, 0}});
    open.setRowsInMemory(2);
    for (int i = 0; i < 10; ++i) open.add();
    EXPECT_FALSE(open.onDisk());
}

// In a child whose files may not grow past 256 KiB: the queue's file fills up, and the rows
// come back into memory, every one as it was written.
TEST(QueueOnDisk, ADiskThatRefusesTheRowsLosesNone) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{256 * 1024, 256 * 1024};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(10);
        Queue q(fieldsOf(1000));
        q.setRowsInMemory(10);
        bool wasOnDisk = false;
        std::vector<bool> written(2001, false);
        for (std::int64_t id = 1; id <= 2000; ++id) {
            q.set(1, id);
            q.set(2, "");
            q.set(9, "row " + std::to_string(id));
            q.add();
            wasOnDisk = wasOnDisk || q.onDisk();
            // Rows written over as they go, also while the file refuses them.
            if (id % 3 == 0) {
                if (q.get(static_cast<std::size_t>(id / 2)) != 0) ::_exit(11);
                q.set(2, "put");
                if (q.put() != 0) ::_exit(11);
                written[static_cast<std::size_t>(id / 2)] = true;
            }
        }
        if (!wasOnDisk) ::_exit(12);
        if (q.onDisk()) ::_exit(13);
        if (q.records() != 2000) ::_exit(14);
        for (std::int64_t id = 1; id <= 2000; ++id) {
            if (q.get(static_cast<std::size_t>(id)) != 0 || q.integer(1) != id) ::_exit(15);
            std::string wide = "row " + std::to_string(id);
            wide.resize(1000, ' ');
            if (q.text(9) != wide) ::_exit(16);
            if (q.text(2) != (written[static_cast<std::size_t>(id)] ? "put   " : "      ")) ::_exit(17);
        }
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace core
