/*
 * Looks up and adds keys on a table declaration, picks a cursor for its driver, and wraps each
 * cursor call of one thread's Table. Almost every operation checks that the table is open, clears
 * the cursor's status, calls the cursor with the record buffer and hands the code to finish().
 * finish() moves the serial and leaves the code, the driver's words and the refusing key's label
 * in the thread's error status. The cursor is made lazily by open(), create() or send(), then kept
 * across close() and reopen.
 */
#include "platform/data/table.h"

#include "platform/core/errors.h"
#include "platform/core/runtime_settings.h"
#include "platform/core/text.h"
#include "platform/data/driver.h"
#include "platform/data/drivers.h"
#include "platform/data/sql_value.h"

namespace data {

namespace {

// Both names are upper-cased before comparing, so "tar" and "TAR" match.
bool sameName(std::string_view a, std::string_view b) { return core::upper(a) == core::upper(b); }

// Date-time fields are left out even when their kind is text, because keyValueAbsent tests them as
// raw zero bytes.
bool textKind(const FieldDecl& f) {
    return !f.datetime && (f.kind == FieldKind::String || f.kind == FieldKind::CString || f.kind == FieldKind::Group);
}

}  // namespace

// ---- TableDecl -------------------------------------------------------------------------------

int TableDecl::findKey(std::string_view name) const {
    const std::size_t colon = name.find(':');
    // A prefix before the colon must match the layout's prefix. "TAR:IX_Reloj" with prefix "TAR"
    // searches for "IX_Reloj"; any other prefix gives -1 without looking at the labels.
    if (colon != std::string_view::npos) {
        if (!sameName(name.substr(0, colon), layout.prefix())) return -1;
        name = name.substr(colon + 1);
    }
    // The first matching label wins, so of two keys with the same label the later one is never
    // found.
    for (std::size_t i = 0; i < keys.size(); ++i)
        if (sameName(keys[i].label, name)) return static_cast<int>(i);
    return -1;
}

int TableDecl::addKey(KeyDecl key) {
    // The SQL tables' texts compare as the organisation's SQL Server compares them (its usual
    // collation: case ignored, accents kept), whatever the key says: their order, a locator
    // along them and a list's header order must agree on every driver.
    if (driver == DriverKind::Sql) key.attributes |= kNoCase;
    if (key.description.empty())
        key.description = layout.prefix().empty() ? key.label : layout.prefix() + ":" + key.label;
    keys.push_back(std::move(key));
    // Returns the new key's index in keys.
    return static_cast<int>(keys.size()) - 1;
}

// ---- Drivers ---------------------------------------------------------------------------------

Cursor::Option Cursor::parseOption(std::string_view option) {
    // The whole option is upper-cased, the value too: "Recover=10" gives name "RECOVER" and value
    // "10". "QUICKSCAN" without '=' gives an empty value.
    const std::string o = core::upper(core::clip(core::trimLeft(option)));
    const std::size_t eq = o.find('=');
    return {o.substr(0, eq), eq == std::string::npos ? std::string() : o.substr(eq + 1)};
}

// True only when every component counts as absent; a key with no components counts as absent, and
// an index outside keys gives false.
bool keyValueAbsent(const TableDecl& decl, int key, const Record& r) {
    if (key < 0 || key >= static_cast<int>(decl.keys.size())) return false;
    const KeyDecl& k = decl.keys[key];
    for (int f : k.components) {
        const FieldDecl& fd = decl.layout.field(f);
        bool absent = false;
        if (fd.datetime) {
            absent = true;
            for (char c : r.fieldBytes(f)) absent = absent && c == 0;
        } else if (textKind(fd)) {
            // A text component is absent when blank after clipping, or equal to an absent value
            // under the key's case rule, so "00000" matches an absentValues entry "00000".
            const std::string t = r.text(f);
            absent = core::clip(t).empty();
            for (const std::string& a : k.absentValues)
                absent = absent || core::compareText(t, a, k.attributes & kNoCase) == 0;
        } else {
            const double v = r.real(f);
            absent = v == 0;
            for (const std::string& a : k.absentValues)
                absent = absent || (core::isNumeric(a) && core::textToNumber(a) == v);
        }
        if (!absent) return false;
    }
    return true;
}

std::unique_ptr<Cursor> makeCursor(const TableDecl& decl) {
    switch (decl.driver) {
    case DriverKind::Text: return makeTextFileCursor(decl);
    case DriverKind::KeyedFile: return makeKeyedFileCursor(decl);
    case DriverKind::Sql: break;
    }
    // Settings that cannot be read leave the choice to the SQLite cursor, whose open reports
    // the same error (it reads them again, through the same reader, at every open).
    DatabaseSettings database;
    std::string error;
    // ODBC is chosen only when the settings were read and name it; the error text is not used
    // here.
    if (readDatabaseSettings(core::appIni(), database, error) && database.backend == SqlBackend::Odbc)
        return makeOdbcCursor(decl);
    return makeSqliteTableCursor(decl);
}

// ---- Table -----------------------------------------------------------------------------------

Table::Table(const TableDecl& decl) : decl_(decl), record_(&decl.layout) {}

Table::~Table() {
    if (cursor_) cursor_->close();
}

int Table::finish(int rc) {
    // The serial moves on every result, failures such as 37 included, so a reader sees even a
    // refused call.
    ++serial_;
    core::ErrorStatus& s = core::threadErrors();
    if (rc == 0) {
        // On success the previous error and key name are cleared, so a later check finds no stale
        // failure.
        core::clearError();
        s.keyName.clear();
        return 0;
    }
    // Without a cursor the status is a default one, so no driver text is copied.
    const CursorStatus st = cursor_ ? cursor_->status() : CursorStatus{};
    if (rc == core::errc::kFileSystemError) core::setFileError(rc, st.text, st.driverCode);
    else {
        core::setError(rc);
        // The driver's words say why, also for a missing file or a refused write.
        s.fileText = st.text;
        s.fileCode = st.driverCode;
    }
    s.file = decl_.label;
    // The key name is set only for a duplicate key whose index the driver reported; every other
    // result clears it.
    s.keyName = rc == core::errc::kDuplicateKey && st.key >= 0 ? decl_.keys[st.key].label : std::string();
    return rc;
}

bool Table::isOpen() const { return cursor_ && cursor_->isOpen(); }

std::string Table::openedName() const { return cursor_ ? cursor_->openedName() : std::string(); }

int Table::open(OpenMode mode) {
    if (isOpen()) {
        // The status is cleared before answering 52, so the error does not carry the earlier
        // open's driver text.
        cursor_->clearStatus();
        return finish(core::errc::kFileAlreadyOpen);
    }
    // Options sent before the open (lock recovery) apply to it.
    if (!cursor_) cursor_ = makeCursor(decl_);
    cursor_->clearStatus();
    // The mode is kept for the write methods, which refuse writes on a read-only open.
    mode_ = mode;
    return finish(cursor_->open(mode));
}

int Table::create() {
    // create() needs no open table; the cursor made here serves the later open().
    if (!cursor_) cursor_ = makeCursor(decl_);
    cursor_->clearStatus();
    return finish(cursor_->create());
}

void Table::close() {
    // Closing moves the serial but leaves the thread's error status as it was.
    ++serial_;
    if (cursor_) cursor_->close();
}

int Table::fetch(int key) {
    // Every driver call below follows this order: open check, status cleared, driver call, result
    // through finish().
    if (!isOpen()) return finish(core::errc::kFileNotOpen);
    cursor_->clearStatus();
    return finish(cursor_->fetch(key, record_));
}

int Table::set(int key, bool fromStart) {
    if (!isOpen()) return finish(core::errc::kFileNotOpen);
    cursor_->clearStatus();
    return finish(cursor_->set(key, fromStart ? SetFrom::Start : SetFrom::Values, record_));
}

int Table::setEnd(int key) {
    if (!isOpen()) return finish(core::errc::kFileNotOpen);
    cursor_->clearStatus();
    return finish(cursor_->set(key, SetFrom::End, record_));
}

int Table::next() {
    if (!isOpen()) return finish(core::errc::kFileNotOpen);
    cursor_->clearStatus();
    return finish(cursor_->next(record_));
}

int Table::previous() {
    if (!isOpen()) return finish(core::errc::kFileNotOpen);
    cursor_->clearStatus();
    return finish(cursor_->previous(record_));
}

int Table::add() {
    if (!isOpen()) return finish(core::errc::kFileNotOpen);
    cursor_->clearStatus();
    if (mode_ == OpenMode::ReadOnly) return finish(core::errc::kAccessDenied);
    // The hook runs only after the read-only check, and its changes stay in the buffer even when
    // the driver then refuses the row.
    if (beforeAdd) beforeAdd(record_);
    return finish(cursor_->add(record_));
}

int Table::put() {
    if (!isOpen()) return finish(core::errc::kFileNotOpen);
    cursor_->clearStatus();
    if (mode_ == OpenMode::ReadOnly) return finish(core::errc::kAccessDenied);
    if (beforePut) beforePut(record_);
    return finish(cursor_->put(record_));
}

int Table::remove() {
    if (!isOpen()) return finish(core::errc::kFileNotOpen);
    cursor_->clearStatus();
    if (mode_ == OpenMode::ReadOnly) return finish(core::errc::kAccessDenied);
    return finish(cursor_->remove());
}

std::int64_t Table::records() {
    if (!isOpen()) {
        finish(core::errc::kFileNotOpen);
        return 0;
    }
    cursor_->clearStatus();
    const std::int64_t n = cursor_->records();
    // A negative count from the driver is reported as a file-system error and returned as 0.
    if (n < 0) {
        finish(core::errc::kFileSystemError);
        return 0;
    }
    // finish(0) clears the error left by an earlier call and moves the serial.
    finish(0);
    return n;
}

// position() and bytes() do not go through finish(): neither the serial nor the error status
// changes.
std::string Table::position() const { return isOpen() ? cursor_->position() : std::string(); }

std::size_t Table::bytes() const { return isOpen() ? cursor_->bytes() : 0; }

int Table::reget(std::string_view position) {
    if (!isOpen()) return finish(core::errc::kFileNotOpen);
    cursor_->clearStatus();
    return finish(cursor_->reget(position, record_));
}

int Table::adopt(std::string_view position, std::string_view record) {
    if (!isOpen()) return finish(core::errc::kFileNotOpen);
    cursor_->clearStatus();
    return finish(cursor_->adopt(position, record, record_));
}

int Table::resetTo(int key, std::string_view position) {
    if (!isOpen()) return finish(core::errc::kFileNotOpen);
    cursor_->clearStatus();
    return finish(cursor_->resetTo(key, position, record_));
}

int Table::begin() {
    if (!isOpen()) return finish(core::errc::kFileNotOpen);
    cursor_->clearStatus();
    return finish(cursor_->begin());
}

int Table::commit() {
    if (!isOpen()) return finish(core::errc::kFileNotOpen);
    cursor_->clearStatus();
    const int rc = finish(cursor_->commit());
    // A commit the engine refused (a full disk, a lost server) is taken back here, once the
    // thread's status says why: left open, it would keep the store from every other writer,
    // and the thread's next writes would join it and go with it.
    if (rc != 0) cursor_->rollback();
    return rc;
}

int Table::rollback() {
    if (!isOpen()) return finish(core::errc::kFileNotOpen);
    cursor_->clearStatus();
    return finish(cursor_->rollback());
}

std::string Table::send(std::string_view option) {
    // Options may be sent before open(); the cursor made here keeps them for it.
    if (!cursor_) cursor_ = makeCursor(decl_);
    return cursor_->send(option);
}

std::unique_ptr<RankedIndex> Table::sortIndex(const std::vector<SortColumn>& columns) {
    // Not open gives null with no error set; the serial moves but the error status is untouched.
    if (!isOpen()) return nullptr;
    ++serial_;
    return cursor_->sortIndex(columns);
}

int Table::setSql(std::string_view statement) {
    if (!isOpen()) return finish(core::errc::kFileNotOpen);
    cursor_->clearStatus();
    return finish(cursor_->setSql(statement, record_));
}

}  // namespace data
