// Keyed record files: the payroll system's files, kept in a store of our own.
//
// One SQLite file per record file, at the declaration's path resolved through the drive map:
//
//   meta(name, value)         "format" and "record_size"
//   records(id, data)         one fixed-length blob per record; id is the physical order
//   key_<hash> indexes        one per key, over tarvo_key(data, component) expressions, UNIQUE
//                             for unique keys, partial (tarvo_present) for OPT keys
//   record_count(n)           the number of records, kept by two triggers on records
//
// SQLite counts a table's rows only by visiting every page of it, so a list that shows where
// its page stands among all the records would read the whole file each time it opens. The
// count is kept beside the records instead, by triggers, so that every writer of the file (this
// program on any workstation, or any other SQLite client) keeps it, in the transaction of its
// write.
// Two declarations of the same file (Emplea and EMPLEA2) share its indexes, which are named
// after what they index rather than after a declaration's labels. Every write is one SQLite
// transaction with a rollback journal and full sync: after a crash each record is either
// written or not, and the file also lives on a network drive, where WAL cannot.
#include <cerrno>
#include <cstring>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <system_error>
#include <utility>

#include "platform/core/codepage.h"
#include "platform/core/dospath.h"
#include "platform/core/errors.h"
#include "platform/core/text.h"
#include "platform/data/drivers.h"
#include "platform/data/keyed_sort_index.h"
#include "platform/data/sqlite_cursor.h"
#include "platform/data/sqlite_functions.h"

namespace data {

namespace {

constexpr const char* kFormat = "tarvo keyed file 1";

// The record count and the triggers that keep it. A file made before the count was kept gets
// it from a read-write open, counted once then; it is trusted only where all three are present.
constexpr const char* kCountTable = "record_count";
constexpr const char* kCountAdd = "record_count_add";
constexpr const char* kCountRemove = "record_count_remove";

// The statements that make the count of the records the file holds now, dropping a part left
// without the others first.
std::vector<std::string> countStatements() {
    return {std::string("DROP TRIGGER IF EXISTS ") + kCountAdd,
            std::string("DROP TRIGGER IF EXISTS ") + kCountRemove,
            std::string("CREATE TABLE IF NOT EXISTS ") + kCountTable + " (n INTEGER NOT NULL)",
            std::string("DELETE FROM ") + kCountTable,
            std::string("INSERT INTO ") + kCountTable + " (n) SELECT count(*) FROM records",
            std::string("CREATE TRIGGER ") + kCountAdd + " AFTER INSERT ON records BEGIN UPDATE " + kCountTable +
                " SET n = n + 1; END",
            std::string("CREATE TRIGGER ") + kCountRemove + " AFTER DELETE ON records BEGIN UPDATE " + kCountTable +
                " SET n = n - 1; END"};
}

std::uint64_t fnv1a(std::string_view s) {
    std::uint64_t h = 1469598103934665603ull;
    for (char c : s) {
        h ^= static_cast<unsigned char>(c);
        h *= 1099511628211ull;
    }
    return h;
}

sqlitefn::Component componentOf(const FieldDecl& f, bool noCase) {
    sqlitefn::Component c;
    c.offset = f.offset;
    c.size = f.size;
    switch (f.kind) {
    case FieldKind::Byte: c.kind = 'B'; break;
    case FieldKind::Short: c.kind = 'H'; break;
    case FieldKind::Long:
    case FieldKind::Date:
    case FieldKind::Time: c.kind = 'L'; break;
    case FieldKind::Decimal:
        c.kind = 'D';
        c.places = f.places;
        break;
    case FieldKind::CString:
        c.kind = 'C';
        c.noCase = noCase;
        break;
    default:
        c.kind = 'S';
        c.noCase = noCase;
        break;
    }
    return c;
}

class KeyedFileCursor final : public SqliteEngine<SqlCursorBase> {
public:
    explicit KeyedFileCursor(const TableDecl& decl) : SqliteEngine(decl) { busyMs_ = kLockWaitMs; }
    ~KeyedFileCursor() override { close(); }

    int open(OpenMode mode) override;
    int create() override;
    void close() override;
    bool isOpen() const override { return open_; }
    std::string openedName() const override { return path_.string(); }
    std::string send(std::string_view option) override;
    int setSql(std::string_view, Record&) override {
        return fail(core::errc::kNotSupported, "a keyed file takes no SQL");
    }
    std::unique_ptr<RankedIndex> sortIndex(const std::vector<SortColumn>& columns) override;
    std::int64_t records() override;
    int adopt(std::string_view position, std::string_view bytes, Record& r) override {
        return adoptRecord(position, bytes, r);
    }

protected:
    std::int64_t loadRow(RowSource& row, Record& r) override;
    void keyParams(int key, const Record& r, std::vector<SqlValue>& out) override;
    void rowParams(const Record& r, std::vector<SqlValue>& out) override;
    // A unique key's index is over exactly its terms, which are never NULL; but a file made
    // before its key was declared unique gets that index only from a read-write open, and
    // until then may hold repeats.
    bool keyValuesDistinct(int key) const override {
        const auto k = static_cast<std::size_t>(key);
        return k < uniqueIndexed_.size() && uniqueIndexed_[k];
    }

private:
    int resolve();
    int connect(bool create);
    void buildModel();
    // Key `k`'s index: its name in the file and the statement that makes it.
    std::pair<std::string, std::string> indexOf(std::size_t k) const;
    std::vector<std::string> indexStatements() const;
    int checkFormat();
    // Which unique keys have their unique index in the file (uniqueIndexed_), and whether it
    // keeps its record count (counted_).
    int findSchema();
    // Whether the file lacks its record count and its records can be counted (a file with a
    // damaged page cannot). Asked outside any transaction: a read that fails inside one fails
    // its commit too, and such a file is still opened, as it was before the count was kept.
    bool countable();
    // Within the open transaction: makes the record count where the file does not keep it and
    // `countable` says it can.
    bool ensureCount(bool countable, std::string& error);

    bool open_ = false;
    std::vector<bool> uniqueIndexed_;
    bool counted_ = false;
    std::filesystem::path path_;
    std::vector<std::vector<sqlitefn::Component>> components_;
};

int KeyedFileCursor::resolve() {
    const std::string name = decl_.fileName ? decl_.fileName() : decl_.externalName;
    const core::ResolvedPath p = core::resolvePath(core::clip(name));
    if (!p.ok()) return fail(core::errc::kPathNotFound, p.error);
    path_ = p.path;
    return 0;
}

int KeyedFileCursor::connect(bool create) {
    std::string error;
    SqliteConnection::Options options;
    options.file = path_;
    options.create = create;
    options.wal = false;
    options.busyTimeoutMs = busyMs_;
    std::error_code ec;
    const std::filesystem::path key = std::filesystem::weakly_canonical(path_, ec);
    conn_ = SqliteConnection::forThread("keyed:" + (ec ? path_.string() : key.string()), options, error);
    if (!conn_) return fail(core::errc::kFileSystemError, error);
    return 0;
}

void KeyedFileCursor::buildModel() {
    dialect_ = SqlDialect::Sqlite;
    table_ = "records";
    select_ = "data, rowid";
    rowIdentity_ = true;
    keys_.clear();
    components_.clear();
    for (const KeyDecl& k : decl_.keys) {
        KeySql ks;
        ks.unique = k.unique();
        std::vector<sqlitefn::Component> comps;
        std::string specs;
        for (int f : k.components) {
            const sqlitefn::Component c = componentOf(decl_.layout.field(f), k.attributes & kNoCase);
            const std::string spec = sqlitefn::componentSpec(c);
            ks.terms.push_back("tarvo_key(data, '" + spec + "')");
            specs += (specs.empty() ? "" : ";") + spec;
            comps.push_back(c);
        }
        if (k.attributes & kOptional) {
            std::string absent;
            for (const std::string& a : k.absentValues) absent += (absent.empty() ? "" : ",") + sqlitefn::toHex(a);
            ks.present = "tarvo_present(data, '" + specs + "', '" + absent + "')";
        }
        keys_.push_back(std::move(ks));
        components_.push_back(std::move(comps));
    }
    storedText_ = StoredText(decl_.layout);
    insertSql_ = "INSERT INTO records (data) VALUES (?)";
    updateSql_ = "UPDATE records SET data = ? WHERE rowid = ?";
    deleteSql_ = "DELETE FROM records WHERE rowid = ?";
}

std::pair<std::string, std::string> KeyedFileCursor::indexOf(std::size_t k) const {
    std::string def;
    for (std::size_t i = 0; i < keys_[k].terms.size(); ++i) def += (i ? ", " : "") + keys_[k].terms[i];
    std::string sql = " ON records (" + def + ")";
    if (!keys_[k].present.empty()) sql += " WHERE " + keys_[k].present;
    const std::string kind = keys_[k].unique ? "UNIQUE " : "";
    char name[32];
    std::snprintf(name, sizeof name, "key_%016llx", static_cast<unsigned long long>(fnv1a(kind + sql)));
    return {name, "CREATE " + kind + "INDEX IF NOT EXISTS " + name + sql};
}

std::vector<std::string> KeyedFileCursor::indexStatements() const {
    std::vector<std::string> out;
    for (std::size_t k = 0; k < keys_.size(); ++k) out.push_back(indexOf(k).second);
    return out;
}

namespace {

// The names of the tables, indexes and triggers in the file, or an empty list with `error` set.
std::vector<std::string> schemaNames(SqliteConnection& conn, std::string& error, int& code) {
    std::vector<std::string> present;
    const int rc = runSqlite(conn, "SELECT name FROM sqlite_master", {}, [&](RowSource& row) {
        const SqlValue name = row.column(0);
        if (const auto* s = std::get_if<std::string>(&name)) present.push_back(*s);
        return true;
    }, error, code);
    if (rc != 0) present.clear();
    return present;
}

bool keepsCount(const std::vector<std::string>& names) {
    for (const char* n : {kCountTable, kCountAdd, kCountRemove})
        if (std::find(names.begin(), names.end(), n) == names.end()) return false;
    return true;
}

}  // namespace

bool KeyedFileCursor::countable() {
    std::string error;
    int code = 0;
    const std::vector<std::string> names = schemaNames(*conn_, error, code);
    if (names.empty() || keepsCount(names)) return false;
    return runSqlite(*conn_, "SELECT count(*) FROM records", {}, [](RowSource&) { return false; }, error, code) == 0;
}

bool KeyedFileCursor::ensureCount(bool countable, std::string& error) {
    int code = 0;
    const std::vector<std::string> names = schemaNames(*conn_, error, code);
    if (names.empty()) return false;
    if (keepsCount(names) || !countable) return true;
    for (const std::string& sql : countStatements())
        if (!conn_->exec(sql, error)) return false;
    return true;
}

int KeyedFileCursor::findSchema() {
    std::string error;
    int code = 0;
    const std::vector<std::string> present = schemaNames(*conn_, error, code);
    if (present.empty()) return fail(core::errc::kFileSystemError, path_.string() + ": " + error, code);
    counted_ = keepsCount(present);
    uniqueIndexed_.assign(keys_.size(), false);
    for (std::size_t k = 0; k < keys_.size(); ++k)
        uniqueIndexed_[k] = keys_[k].unique && std::find(present.begin(), present.end(), indexOf(k).first) != present.end();
    return 0;
}

int KeyedFileCursor::checkFormat() {
    std::string error;
    int code = 0;
    std::string format;
    std::int64_t size = -1;
    const int rc = runSqlite(*conn_, "SELECT name, value FROM meta", {}, [&](RowSource& row) {
        const SqlValue n = row.column(0);
        const SqlValue v = row.column(1);
        if (const auto* s = std::get_if<std::string>(&n)) {
            if (*s == "format") {
                if (const auto* t = std::get_if<std::string>(&v)) format = *t;
            } else if (*s == "record_size") {
                if (const auto* i = std::get_if<std::int64_t>(&v)) size = *i;
            }
        }
        return true;
    }, error, code);
    if (rc != 0) return fail(core::errc::kFileSystemError, path_.string() + ": " + error, code);
    if (format != kFormat) return fail(core::errc::kFileSystemError, path_.string() + " is no keyed file of this program");
    if (size != static_cast<std::int64_t>(decl_.layout.size()))
        return fail(core::errc::kInvalidRecord, path_.string() + " holds records of " + std::to_string(size) +
                                                    " bytes, the declaration " + std::to_string(decl_.layout.size()));
    return 0;
}

int KeyedFileCursor::open(OpenMode mode) {
    if (open_) close();
    if (const int rc = resolve(); rc != 0) return rc;
    std::error_code ec;
    if (!std::filesystem::exists(path_, ec)) {
        if (!std::filesystem::is_directory(path_.parent_path(), ec))
            return fail(core::errc::kPathNotFound, "the folder of " + path_.string() + " does not exist");
        return fail(core::errc::kFileNotFound, path_.string() + " does not exist");
    }
    // Writing needs the file and, for the journal, its folder.
    if (mode == OpenMode::ReadWrite &&
        (::access(path_.c_str(), W_OK) != 0 || ::access(path_.parent_path().c_str(), W_OK) != 0))
        return fail(core::errc::kAccessDenied, "no write access to " + path_.string());
    if (const int rc = connect(false); rc != 0) return rc;
    if (const int rc = checkFormat(); rc != 0) {
        releaseConnection();
        return rc;
    }
    buildModel();
    if (!storedText_.error().empty()) {
        releaseConnection();
        return fail(core::errc::kInvalidRecord, storedText_.error());
    }
    if (mode == OpenMode::ReadWrite) {
        // Keys declared since the file was made get their index now, and a file made before
        // the record count was kept gets its count.
        const bool count = countable();
        std::string error;
        if (!conn_->begin(error)) {
            releaseConnection();
            return fail(core::errc::kFileSystemError, error);
        }
        bool ok = true;
        for (const std::string& sql : indexStatements())
            if (ok) ok = conn_->exec(sql, error);
        if (ok) ok = ensureCount(count, error);
        if (!ok) {
            std::string ignored;
            conn_->rollback(ignored);
            releaseConnection();
            return fail(core::errc::kFileSystemError, path_.string() + ": " + error);
        }
        if (!conn_->commit(error)) {
            releaseConnection();
            return fail(core::errc::kFileSystemError, error);
        }
    }
    if (const int rc = findSchema(); rc != 0) {

        releaseConnection();
        return rc;
    }
    resetModel();
    open_ = true;
    return 0;
}

namespace {

// Makes a new, empty store at `path` atomically: the tables are built in a temporary file of
// the same folder, which is then linked into place only if no file of that name exists yet.
// So a keyed file that other threads or processes can see always has its tables, and two
// creators at once end with one store. Returns false with `error` set when the file could not
// be made; a file someone else made first counts as success.
bool createStoreFile(const std::filesystem::path& path, std::size_t recordSize, std::string& error) {
    std::string temp = path.string() + ".new-XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) {
        error = "cannot create a file beside " + path.string();
        return false;
    }
    ::close(fd);
    sqlite3* db = nullptr;
    bool ok = sqlite3_open_v2(temp.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK;
    std::string schema =
        "BEGIN;"
        "CREATE TABLE meta (name TEXT PRIMARY KEY, value);"
        "CREATE TABLE records (id INTEGER PRIMARY KEY AUTOINCREMENT, data BLOB NOT NULL);"
        "INSERT INTO meta (name, value) VALUES ('format', '" + std::string(kFormat) + "');"
        "INSERT INTO meta (name, value) VALUES ('record_size', " + std::to_string(recordSize) + ");";
    for (const std::string& sql : countStatements()) schema += sql + ";";
    schema += "COMMIT;";
    if (ok) ok = sqlitefn::registerAll(db) == SQLITE_OK;
    if (ok) ok = sqlite3_exec(db, schema.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    if (!ok) error = path.string() + ": " + (db ? sqlite3_errmsg(db) : "cannot open");
    sqlite3_close(db);
    if (ok && ::link(temp.c_str(), path.c_str()) != 0 && errno != EEXIST) {
        error = "cannot create " + path.string() + ": " + std::strerror(errno);
        ok = false;
    }
    ::unlink(temp.c_str());
    return ok;
}

}  // namespace

int KeyedFileCursor::create() {
    if (const int rc = resolve(); rc != 0) return rc;
    std::error_code ec;
    if (!std::filesystem::is_directory(path_.parent_path(), ec))
        return fail(core::errc::kPathNotFound, "the folder of " + path_.string() + " does not exist");
    const bool existed = std::filesystem::exists(path_, ec);
    if (!existed) {
        std::string error;
        if (!createStoreFile(path_, decl_.layout.size(), error))
            return fail(core::errc::kFileSystemError, error);
    }
    const bool wasOpen = open_;
    if (!conn_)
        if (const int rc = connect(true); rc != 0) return rc;
    {
        // An existing file is never emptied: it must be ours and fit the declaration (so must
        // one that another creator linked into place first).
        if (const int rc = checkFormat(); rc != 0) {
            if (!wasOpen) releaseConnection();
            return rc;
        }
    }
    buildModel();
    std::string error;
    std::vector<std::string> statements = {
        "CREATE TABLE IF NOT EXISTS meta (name TEXT PRIMARY KEY, value)",
        "CREATE TABLE IF NOT EXISTS records (id INTEGER PRIMARY KEY AUTOINCREMENT, data BLOB NOT NULL)",
        "INSERT OR IGNORE INTO meta (name, value) VALUES ('format', '" + std::string(kFormat) + "')",
        "INSERT OR IGNORE INTO meta (name, value) VALUES ('record_size', " + std::to_string(decl_.layout.size()) + ")",
    };
    for (std::string& s : indexStatements()) statements.push_back(std::move(s));
    const bool count = countable();
    bool ok = conn_->begin(error);
    for (std::size_t i = 0; ok && i < statements.size(); ++i) ok = conn_->exec(statements[i], error);
    if (ok) ok = ensureCount(count, error);
    if (ok) ok = conn_->commit(error);
    if (!ok) {
        std::string ignored;
        if (conn_->depth() > 0) conn_->rollback(ignored);
    }
    // An open file keeps walking by what it now holds.
    if (ok && wasOpen) findSchema();
    if (!wasOpen) releaseConnection();
    if (!ok) {
        return fail(core::errc::kFileSystemError, path_.string() + ": " + error);
    }
    return 0;
}

void KeyedFileCursor::close() {
    releaseConnection();
    open_ = false;
    resetModel();
}

std::string KeyedFileCursor::send(std::string_view option) {
    const Option o = parseOption(option);
    return o.name == "RECOVER" ? recoverAfter(o.value) : o.value;
}

std::unique_ptr<RankedIndex> KeyedFileCursor::sortIndex(const std::vector<SortColumn>& columns) {
    if (!open_ || !conn_) return nullptr;
    std::vector<sqlitefn::Component> components;
    std::vector<bool> descending;
    std::vector<int> codePages;
    for (const SortColumn& c : columns) {
        if (c.field < 1 || c.field > static_cast<int>(decl_.layout.fields().size())) return nullptr;
        // Texts rank as a header order compares them: without case, trailing blanks ignored.
        const FieldDecl& f = decl_.layout.field(c.field);
        components.push_back(componentOf(f, true));
        descending.push_back(c.descending);
        codePages.push_back(f.codePage);
    }
    std::string error;
    return buildKeyedSortIndex(conn_, components, descending, codePages, busyMs_, error);
}

std::int64_t KeyedFileCursor::records() {
    if (!counted_) return SqlCursorBase::records();
    std::int64_t n = -1;
    const int rc = run(std::string("SELECT n FROM ") + kCountTable, {}, [&](RowSource& row) {
        std::string_view text;
        std::int64_t value = 0;
        if (row.plainColumn(0, text, value) == RowSource::Plain::Integer) n = value;
        return false;
    });
    // A count table someone emptied or filled with something else: the records are counted.
    return rc == 0 && n >= 0 ? n : SqlCursorBase::records();
}

std::int64_t KeyedFileCursor::loadRow(RowSource& row, Record& r) {
    // The stored bytes go straight into the record: a walk of the file reads every one.
    // A record the store holds shorter than the layout (a damaged file) fills the buffer as far
    // as it goes; its length tells the reader (bytes()).
    std::string_view data;
    if (row.blobColumn(0, data)) {
        std::copy_n(data.data(), std::min(data.size(), r.bytes().size()), r.bytes().data());
        loadedBytes_ = data.size();
    } else {
        const SqlValue value = row.column(0);
        const auto* b = std::get_if<Blob>(&value);
        if (b) std::copy_n(b->bytes.data(), std::min(b->bytes.size(), r.bytes().size()), r.bytes().data());
        loadedBytes_ = b ? b->bytes.size() : 0;
    }
    std::string_view text;
    std::int64_t id = 0;
    if (row.plainColumn(1, text, id) == RowSource::Plain::Integer) return id;
    const SqlValue value = row.column(1);
    const auto* i = std::get_if<std::int64_t>(&value);
    return i ? *i : 0;
}

void KeyedFileCursor::keyParams(int key, const Record& r, std::vector<SqlValue>& out) {
    for (const sqlitefn::Component& c : components_[key]) {
        sqlitefn::KeyValue v = sqlitefn::componentValue(r.bytes(), c);
        if (auto* s = std::get_if<std::string>(&v)) out.emplace_back(Blob{std::move(*s)});
        else if (const auto* i = std::get_if<std::int64_t>(&v)) out.emplace_back(*i);
        else out.emplace_back(std::get<double>(v));
    }
}

void KeyedFileCursor::rowParams(const Record& r, std::vector<SqlValue>& out) {
    out.resize(1);
    const std::string_view bytes(r.bytes().data(), r.bytes().size());
    if (auto* b = std::get_if<Blob>(&out[0])) b->bytes.assign(bytes);
    else out[0] = Blob{std::string(bytes)};
}

}  // namespace

std::unique_ptr<Cursor> makeKeyedFileCursor(const TableDecl& decl) {
    return std::make_unique<KeyedFileCursor>(decl);
}

}  // namespace data
