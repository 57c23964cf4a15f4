#include "platform/data/keyed_sort_index.h"

#include <sqlite3.h>

#include <atomic>
#include <charconv>

#include "platform/core/codepage.h"
#include "platform/core/text.h"

namespace data {

namespace {

std::atomic<std::uint64_t> nextSchema{1};

// The file's rows in position order, read in chunks through a connection of their own, each
// chunk one short read; a virtual table hands them to the statement that ranks them, so the
// rows go from the file into the ranking's sort at once. The ranking statement itself never
// reads the file, so the file's lock is held only while a chunk is read.
struct ChunkFeed {
    sqlite3* reader = nullptr;
    sqlite3_stmt* chunk = nullptr;
    std::int64_t chunkRows = 0;
    std::int64_t last = 0;     // the position of the last row handed over
    std::int64_t inChunk = 0;  // rows the present chunk has handed over
    bool ended = false;

    ~ChunkFeed() { close(); }
    void close() {
        sqlite3_finalize(chunk);
        chunk = nullptr;
        sqlite3_close(reader);
        reader = nullptr;
    }

    // The next row: SQLITE_ROW with it in `chunk`, SQLITE_DONE after the last, or an error.
    int step() {
        for (;;) {
            const int rc = sqlite3_step(chunk);
            if (rc == SQLITE_ROW) {
                last = sqlite3_column_int64(chunk, 0);
                ++inChunk;
                return rc;
            }
            sqlite3_reset(chunk);
            if (rc != SQLITE_DONE) return rc;
            // A chunk that ended short of its size may still be followed by rows added since.
            if (inChunk == 0) {
                ended = true;
                return SQLITE_DONE;
            }
            inChunk = 0;
            sqlite3_bind_int64(chunk, 1, last);
        }
    }
};

struct FeedTable : sqlite3_vtab {
    ChunkFeed* feed = nullptr;
};

struct FeedCursor : sqlite3_vtab_cursor {
    ChunkFeed* feed = nullptr;
    bool eof = false;
};

int feedConnect(sqlite3* db, void* aux, int, const char* const*, sqlite3_vtab** out, char**) {
    const int rc = sqlite3_declare_vtab(db, "CREATE TABLE x(pos INTEGER, data BLOB)");
    if (rc != SQLITE_OK) return rc;
    auto* t = new FeedTable();
    t->feed = static_cast<ChunkFeed*>(aux);
    *out = t;
    return SQLITE_OK;
}

int feedDisconnect(sqlite3_vtab* t) {
    delete static_cast<FeedTable*>(t);
    return SQLITE_OK;
}

int feedBestIndex(sqlite3_vtab*, sqlite3_index_info* info) {
    info->estimatedCost = 1e9;
    return SQLITE_OK;
}

int feedOpen(sqlite3_vtab* t, sqlite3_vtab_cursor** out) {
    auto* c = new FeedCursor();
    c->feed = static_cast<FeedTable*>(t)->feed;
    *out = c;
    return SQLITE_OK;
}

int feedClose(sqlite3_vtab_cursor* c) {
    delete static_cast<FeedCursor*>(c);
    return SQLITE_OK;
}

int feedNext(sqlite3_vtab_cursor* cursor) {
    auto* c = static_cast<FeedCursor*>(cursor);
    const int rc = c->feed->step();
    c->eof = rc != SQLITE_ROW;
    if (rc == SQLITE_ROW || rc == SQLITE_DONE) return SQLITE_OK;
    sqlite3_free(cursor->pVtab->zErrMsg);
    cursor->pVtab->zErrMsg = sqlite3_mprintf("%s", sqlite3_errmsg(c->feed->reader));
    return rc;
}

int feedFilter(sqlite3_vtab_cursor* cursor, int, const char*, int, sqlite3_value**) {
    ChunkFeed& f = *static_cast<FeedCursor*>(cursor)->feed;
    sqlite3_reset(f.chunk);
    f.last = 0;
    f.inChunk = 0;
    f.ended = false;
    sqlite3_bind_int64(f.chunk, 1, 0);
    sqlite3_bind_int64(f.chunk, 2, f.chunkRows);
    return feedNext(cursor);
}

int feedEof(sqlite3_vtab_cursor* c) { return static_cast<FeedCursor*>(c)->eof; }

// The row's bytes are handed over where the chunk's statement holds them, without a copy: the
// ranking statement has put them into its sort before it asks for the next row, which is when
// the chunk's statement moves on.
int feedColumn(sqlite3_vtab_cursor* cursor, sqlite3_context* ctx, int column) {
    sqlite3_stmt* chunk = static_cast<FeedCursor*>(cursor)->feed->chunk;
    if (column == 0) {
        sqlite3_result_int64(ctx, sqlite3_column_int64(chunk, 0));
    } else {
        const void* bytes = sqlite3_column_blob(chunk, 1);
        sqlite3_result_blob(ctx, bytes ? bytes : "", sqlite3_column_bytes(chunk, 1), SQLITE_STATIC);
    }
    return SQLITE_OK;
}

int feedRowid(sqlite3_vtab_cursor* cursor, sqlite3_int64* rowid) {
    *rowid = sqlite3_column_int64(static_cast<FeedCursor*>(cursor)->feed->chunk, 0);
    return SQLITE_OK;
}

sqlite3_module feedModule() {
    sqlite3_module m{};
    m.iVersion = 1;
    m.xCreate = feedConnect;
    m.xConnect = feedConnect;
    m.xBestIndex = feedBestIndex;
    m.xDisconnect = feedDisconnect;
    m.xDestroy = feedDisconnect;
    m.xOpen = feedOpen;
    m.xClose = feedClose;
    m.xFilter = feedFilter;
    m.xNext = feedNext;
    m.xEof = feedEof;
    m.xColumn = feedColumn;
    m.xRowid = feedRowid;
    return m;
}

const sqlite3_module kFeedModule = feedModule();

// A sort value as the ranking compares it: a text component as text, which SQLite's sort
// compares byte for byte as it would the key function's blob, but by its faster way for text.
std::string sortTerm(const sqlitefn::Component& c) {
    const std::string key = "tarvo_key(data, '" + sqlitefn::componentSpec(c) + "')";
    return c.kind == 'S' || c.kind == 'C' ? "CAST(" + key + " AS TEXT)" : key;
}

class KeyedSortIndex final : public RankedIndex {
public:
    KeyedSortIndex(std::shared_ptr<SqliteConnection> connection, std::vector<sqlitefn::Component> components,
                   std::vector<bool> descending, const core::CodePageTables* firstCodePage)
        : conn_(std::move(connection)), components_(std::move(components)), descending_(std::move(descending)),
          firstCodePage_(firstCodePage),
          schema_("tarvo_sort_" + std::to_string(nextSchema++)) {}

    ~KeyedSortIndex() override {
        for (sqlite3_stmt* s : {window_, copies_, version_, rankOf_, bound_, firstOf_, first_}) sqlite3_finalize(s);
        if (attached_) sqlite3_exec(conn_->db(), ("DETACH DATABASE " + schema_).c_str(), nullptr, nullptr, nullptr);
        if (!module_.empty()) sqlite3_create_module_v2(conn_->db(), module_.c_str(), nullptr, nullptr, nullptr);
    }

    bool build(std::int64_t chunkRows, int busyTimeoutMs, std::string& error) {
        if (conn_->depth() > 0) {
            error = "a transaction is open";
            return false;
        }
        // An empty name: a private database in a temporary file, gone when it is detached or
        // the process ends.
        if (!exec("ATTACH DATABASE '' AS " + schema_, error)) return false;
        attached_ = true;
        if (!exec("PRAGMA " + schema_ + ".journal_mode=OFF", error) ||
            !exec("PRAGMA " + schema_ + ".synchronous=OFF", error) ||
            !exec("PRAGMA " + schema_ + ".cache_size=-4096", error))
            return false;
        if (!openFeed(chunkRows, busyTimeoutMs, error)) return false;
        // The file as it is before the first chunk: the copies stand for its rows while it stays so.
        version_ = prepare("PRAGMA main.data_version", error);
        if (!version_) return false;
        const std::int64_t versionBefore = fileVersion();

        // The ranks follow the order; rows that tie keep the file's order. The rows come from
        // the feed's chunks straight into the sort.
        std::string order;
        for (std::size_t i = 0; i < components_.size(); ++i)
            order += sortTerm(components_[i]) + (descending_[i] ? " DESC, " : ", ");
        const bool ranked =
            exec("CREATE TABLE " + schema_ + ".ord(rank INTEGER PRIMARY KEY, pos INTEGER, k1, data)", error) &&
            exec("INSERT INTO " + schema_ + ".ord(pos, k1, data) SELECT pos, " + sortTerm(components_[0]) +
                     ", data FROM " + schema_ + ".feed ORDER BY " + order + "pos",
                 error);
        // The file is read no more: its connection goes.
        feed_.close();
        if (!ranked) return false;
        // The ranks run from 1 without gaps: the highest is the count, read from the table's
        // last entry rather than by counting every row.
        sqlite3_stmt* n = prepare("SELECT ifnull(max(rank), 0) FROM " + schema_ + ".ord", error);
        if (!n) return false;
        if (sqlite3_step(n) == SQLITE_ROW) count_ = sqlite3_column_int64(n, 0);
        sqlite3_finalize(n);
        // While no one has written the file since the copy began, a page of entries comes with
        // the copies of its rows, read in rank order; the rows' own places in the file are
        // scattered over all of it, one page of the file for each row.
        versionAtBuild_ = fileVersion();
        copiesValid_ = versionAtBuild_ == versionBefore;
        changesAtBuild_ = conn_->changes();
        copies_ = prepare("SELECT rank, pos, data FROM " + schema_ + ".ord WHERE rank BETWEEN ?1 AND ?2 ORDER BY rank",
                          error);
        // Once it has been written, a page of entries comes with its rows' bytes as they are
        // now, read by position in the same statement (null for a row deleted since), so the
        // list does not look each row up again.
        window_ = prepare("SELECT o.rank, o.pos, r.data FROM " + schema_ +
                              ".ord AS o LEFT JOIN main.records AS r ON r.rowid = o.pos"
                              " WHERE o.rank BETWEEN ?1 AND ?2 ORDER BY o.rank",
                          error);
        first_ = prepare("SELECT k1 FROM " + schema_ + ".ord WHERE rank = ?", error);
        return copies_ && window_ && first_;
    }

    std::int64_t count() const override { return count_; }

    // The ranks run from 1 to count() without gaps: the entry after `rank` is rank + 1.
    std::optional<Entry> after(std::int64_t rank) override { return entry(std::max<std::int64_t>(rank, 0) + 1, true); }
    std::optional<Entry> atOrBefore(std::int64_t rank) override { return entry(std::min(rank, count_), false); }

    std::int64_t rankOf(const std::string& position) override {
        std::int64_t pos = 0;
        const auto r = std::from_chars(position.data(), position.data() + position.size(), pos);
        if (position.empty() || r.ec != std::errc() || r.ptr != position.data() + position.size()) return 0;
        // Asked for only when the list goes back to a row: its index is made then.
        if (!rankOf_) {
            std::string error;
            if (!exec("CREATE INDEX IF NOT EXISTS " + schema_ + ".ord_pos ON ord(pos)", error)) return 0;
            rankOf_ = prepare("SELECT rank FROM " + schema_ + ".ord WHERE pos = ?", error);
            if (!rankOf_) return 0;
        }
        sqlite3_reset(rankOf_);
        sqlite3_bind_int64(rankOf_, 1, pos);
        return sqlite3_step(rankOf_) == SQLITE_ROW ? sqlite3_column_int64(rankOf_, 0) : 0;
    }

    std::int64_t locate(const core::Value& value) override {
        if (!bound_) {
            std::string error;
            if (!exec("CREATE INDEX IF NOT EXISTS " + schema_ + ".ord_k1 ON ord(k1)", error)) return 0;
            bound_ = prepare(descending_[0] ? "SELECT max(k1) FROM " + schema_ + ".ord WHERE k1 <= ?"
                                            : "SELECT min(k1) FROM " + schema_ + ".ord WHERE k1 >= ?",
                             error);
            firstOf_ = prepare("SELECT min(rank) FROM " + schema_ + ".ord WHERE k1 = ?", error);
            if (!bound_ || !firstOf_) return 0;
        }
        sqlite3_reset(bound_);
        bindKey(bound_, value);
        if (sqlite3_step(bound_) != SQLITE_ROW || sqlite3_column_type(bound_, 0) == SQLITE_NULL) return 0;
        sqlite3_reset(firstOf_);
        sqlite3_bind_value(firstOf_, 1, sqlite3_column_value(bound_, 0));
        return sqlite3_step(firstOf_) == SQLITE_ROW ? sqlite3_column_int64(firstOf_, 0) : 0;
    }

    std::optional<core::Value> firstValue(std::int64_t rank) override {
        sqlite3_reset(first_);
        sqlite3_bind_int64(first_, 1, rank);
        if (sqlite3_step(first_) != SQLITE_ROW) return std::nullopt;
        switch (sqlite3_column_type(first_, 0)) {
            case SQLITE_INTEGER: return core::Value{static_cast<std::int64_t>(sqlite3_column_int64(first_, 0))};
            case SQLITE_FLOAT: return core::Value{sqlite3_column_double(first_, 0)};
            case SQLITE_NULL: return core::Value{std::string()};
            default: {
                const auto* p = static_cast<const char*>(sqlite3_column_blob(first_, 0));
                return core::Value{std::string(p ? p : "", static_cast<std::size_t>(sqlite3_column_bytes(first_, 0)))};
            }
        }
    }

private:
    // The feed of the file's rows: a connection of its own to the file and the virtual table
    // `feed` in the private database that reads through it.
    bool openFeed(std::int64_t chunkRows, int busyTimeoutMs, std::string& error) {
        const char* file = sqlite3_db_filename(conn_->db(), "main");
        if (!file || !*file) {
            error = "the file has no name";
            return false;
        }
        // Opened as the file's own connections are (read-only only where the file cannot be
        // written), so that it too can put back what a writer that died left half written.
        if (sqlite3_open_v2(file, &feed_.reader, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
            error = feed_.reader ? sqlite3_errmsg(feed_.reader) : "cannot open " + std::string(file);
            return false;
        }
        sqlite3_busy_timeout(feed_.reader, busyTimeoutMs);
        if (sqlitefn::registerAll(feed_.reader) != SQLITE_OK ||
            sqlite3_prepare_v2(feed_.reader, "SELECT rowid, data FROM records WHERE rowid > ?1 ORDER BY rowid LIMIT ?2", -1,
                               &feed_.chunk, nullptr) != SQLITE_OK) {
            error = sqlite3_errmsg(feed_.reader);
            return false;
        }
        feed_.chunkRows = chunkRows;
        module_ = schema_ + "_feed";
        if (sqlite3_create_module_v2(conn_->db(), module_.c_str(), &kFeedModule, &feed_, nullptr) != SQLITE_OK) {
            error = sqlite3_errmsg(conn_->db());
            module_.clear();
            return false;
        }
        return exec("CREATE VIRTUAL TABLE " + schema_ + ".feed USING " + module_, error);
    }

    bool exec(const std::string& sql, std::string& error) {
        char* text = nullptr;
        if (sqlite3_exec(conn_->db(), sql.c_str(), nullptr, nullptr, &text) == SQLITE_OK) return true;
        error = text ? text : "unknown error";
        sqlite3_free(text);
        return false;
    }

    sqlite3_stmt* prepare(const std::string& sql, std::string& error) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(conn_->db(), sql.c_str(), -1, &s, nullptr) != SQLITE_OK) {
            error = sqlite3_errmsg(conn_->db());
            sqlite3_finalize(s);
            return nullptr;
        }
        return s;
    }

    // A located value as the key function gives the first column: a text blank-padded to
    // the field's width (folded when the field compares without case), or a number.
    void bindKey(sqlite3_stmt* s, const core::Value& value) {
        const sqlitefn::Component& c = components_.front();
        if (c.kind == 'S' || c.kind == 'C') {
            std::string text = std::holds_alternative<std::string>(value) ? std::get<std::string>(value)
                               : std::holds_alternative<std::int64_t>(value) ? std::to_string(std::get<std::int64_t>(value))
                                                                             : std::to_string(std::get<double>(value));
            text.resize(c.size, ' ');
            // Folded as the program's code page folds, then as the file holds it, then as the
            // key function folds the stored bytes.
            if (c.noCase)
                for (char& ch : text) ch = core::upperChar(ch);
            if (firstCodePage_) {
                for (char& ch : text) ch = firstCodePage_->fromCp1252[static_cast<unsigned char>(ch)];
                if (c.noCase)
                    for (char& ch : text) ch = core::upperChar(ch);
            }
            // Ranked as text (sortTerm).
            sqlite3_bind_text(s, 1, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
        } else if (const auto* d = std::get_if<double>(&value)) {
            sqlite3_bind_double(s, 1, *d);
        } else if (const auto* i = std::get_if<std::int64_t>(&value)) {
            sqlite3_bind_int64(s, 1, *i);
        } else {
            std::int64_t n = 0;
            const std::string& t = std::get<std::string>(value);
            std::from_chars(t.data(), t.data() + t.size(), n);
            sqlite3_bind_int64(s, 1, n);
        }
    }

    // The entry of rank `rank`, from a window of entries (with their rows) read a page at a
    // time in the direction the list moves.
    std::optional<Entry> entry(std::int64_t rank, bool forward) {
        if (rank < 1 || rank > count_) return std::nullopt;
        if (rank < windowFirst_ || rank >= windowFirst_ + static_cast<std::int64_t>(entries_.size())) {
            const std::int64_t first = forward ? rank : std::max<std::int64_t>(1, rank - kWindow + 1);
            entries_.clear();
            windowFirst_ = first;
            sqlite3_stmt* s = copiesStillValid() ? copies_ : window_;
            sqlite3_reset(s);
            sqlite3_bind_int64(s, 1, first);
            sqlite3_bind_int64(s, 2, first + kWindow - 1);
            while (sqlite3_step(s) == SQLITE_ROW) {
                Entry e{sqlite3_column_int64(s, 0), std::to_string(sqlite3_column_int64(s, 1)), std::nullopt};
                if (sqlite3_column_type(s, 2) != SQLITE_NULL) {
                    const auto* p = static_cast<const char*>(sqlite3_column_blob(s, 2));
                    e.record.emplace(p ? p : "", static_cast<std::size_t>(sqlite3_column_bytes(s, 2)));
                }
                entries_.push_back(std::move(e));
            }
            sqlite3_reset(s);
            if (rank >= windowFirst_ + static_cast<std::int64_t>(entries_.size())) return std::nullopt;
        }
        return entries_[static_cast<std::size_t>(rank - windowFirst_)];
    }

    // The file's data version: it moves when another connection commits to the file.
    std::int64_t fileVersion() {
        sqlite3_reset(version_);
        const std::int64_t v = sqlite3_step(version_) == SQLITE_ROW ? sqlite3_column_int64(version_, 0) : -1;
        sqlite3_reset(version_);
        return v;
    }

    // Whether the copies are still the rows: nobody wrote the file since the copy began, not
    // another connection and not this one (which the data version does not count).
    bool copiesStillValid() {
        if (!copiesValid_) return false;
        if (conn_->changes() != changesAtBuild_ || fileVersion() != versionAtBuild_) copiesValid_ = false;
        return copiesValid_;
    }

    static constexpr std::int64_t kWindow = 64;
    std::vector<Entry> entries_;
    std::int64_t windowFirst_ = 0;

    std::shared_ptr<SqliteConnection> conn_;
    std::vector<sqlitefn::Component> components_;
    std::vector<bool> descending_;
    // The code page of the first sort column's text, in which a located value is looked for;
    // null: the program's.
    const core::CodePageTables* firstCodePage_;
    std::string schema_;
    bool attached_ = false;
    ChunkFeed feed_;
    std::string module_;  // the feed's module, registered on the connection while the index lives
    std::int64_t count_ = 0;
    sqlite3_stmt* window_ = nullptr;
    sqlite3_stmt* copies_ = nullptr;
    sqlite3_stmt* version_ = nullptr;
    bool copiesValid_ = false;
    std::int64_t changesAtBuild_ = 0;
    std::int64_t versionAtBuild_ = 0;
    sqlite3_stmt* rankOf_ = nullptr;
    sqlite3_stmt* bound_ = nullptr;
    sqlite3_stmt* firstOf_ = nullptr;
    sqlite3_stmt* first_ = nullptr;
};

}  // namespace

std::unique_ptr<RankedIndex> buildKeyedSortIndex(std::shared_ptr<SqliteConnection> connection,
                                                 const std::vector<sqlitefn::Component>& components,
                                                 const std::vector<bool>& descending,
                                                 const std::vector<int>& codePages, int busyTimeoutMs,
                                                 std::string& error, std::int64_t chunkRows) {
    if (components.empty() || components.size() != descending.size()) {
        error = "no sort columns";
        return nullptr;
    }
    const char kind = components.front().kind;
    const core::CodePageTables* first =
        !codePages.empty() && (kind == 'S' || kind == 'C') ? core::codePageTables(codePages.front()) : nullptr;
    auto index = std::make_unique<KeyedSortIndex>(std::move(connection), components, descending, first);
    if (!index->build(chunkRows, busyTimeoutMs, error)) return nullptr;
    return index;
}

}  // namespace data
