/*
 * Wraps one Table with what the program layer adds: counted opens that open the file only on first
 * real use, fallbacks when opening fails (lock recovery, a read-only retry, creation of a missing
 * file), messages raised through the application's error handler, field validation,
 * auto-numbering, transactions, and saving and restoring the buffer with its position. Each read
 * or write first calls ensureSetup() and then useFile(), which opens the table on demand; failures
 * go through throwMessage() and failed(), so a refused operation never answers Benign.
 * Auto-numbers come from a second Table, the probe, which reads the highest value of the auto key
 * without moving the main table's walk, and inside a transaction later numbers come from a cache
 * that successful inserts advance. The Transaction guard either owns a transaction or joins the
 * one already open, and rolls back in its destructor unless committed.
 */
#include "platform/data/file_manager.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <span>
#include <utility>

#include "platform/core/datetime.h"
#include "platform/core/text.h"

namespace data {

namespace {

// A refused operation never answers Benign, whatever the operator pressed: the caller must
// not take a failure for success.
Level failed(Level answer) { return answer == Level::Benign ? Level::Notify : answer; }

// Group is not in this test: sameValue() adds it where a group is compared as text.
bool isTextKind(FieldKind k) { return k == FieldKind::String || k == FieldKind::CString; }

// Keeps the thread's error status as it was around work that must not change it.
class KeepErrors {
public:
    // Copies the whole status at construction and moves it back at destruction, so anything set in
    // between, such as a probe's failed open, is lost.
    KeepErrors() : saved_(core::threadErrors()) {}
    ~KeepErrors() { core::threadErrors() = std::move(saved_); }
    KeepErrors(const KeepErrors&) = delete;
    KeepErrors& operator=(const KeepErrors&) = delete;

private:
    core::ErrorStatus saved_;
};

// The last time of a day; the highest date is 31 December 9999.
constexpr std::int64_t kHighestTime = core::kEndOfDay - 1;

// Sets a field to the lowest or highest value its kind can hold, so a key range started or ended
// there covers every row. A Decimal of 5 digits and 2 places gets 10^5-1 = 99999 scaled, that is
// 999.99 or -999.99; digits are capped at 18 because 10^18 still fits in 64 bits and 10^19 does
// not.
void setFieldBound(Record& r, int field, bool highest, bool noCase) {
    const FieldDecl& f = r.layout().field(field);
    switch (f.kind) {
    case FieldKind::Byte:
        r.setInteger(field, highest ? 255 : 0);
        return;
    case FieldKind::Short:
        r.setInteger(field, highest ? std::numeric_limits<std::int16_t>::max()
                                    : std::numeric_limits<std::int16_t>::min());
        return;
    case FieldKind::Long:
    case FieldKind::Date:
    case FieldKind::Time:
        r.setInteger(field, highest ? std::numeric_limits<std::int32_t>::max()
                                    : std::numeric_limits<std::int32_t>::min());
        return;
    case FieldKind::Decimal: {
        std::int64_t scaled = 1;
        for (int i = 0; i < f.digits && i < 18; ++i) scaled *= 10;
        scaled -= 1;
        r.setDecimal(field, core::Decimal::fromScaled(highest ? scaled : -scaled, f.places));
        return;
    }
    case FieldKind::String:
        // Only the first field found overlaying this one is used: every Date and Time member of
        // its group gets 31 December 9999 and the last time of day, or 0 for the lowest. The
        // function then returns, leaving the string bytes themselves as they were.
        if (f.datetime) {
            // A datetime column: its date and time parts overlay it.
            const std::size_t n = r.layout().fieldCount();
            for (std::size_t i = 1; i <= n; ++i) {
                const FieldDecl& g = r.layout().field(static_cast<int>(i));
                if (g.overlays != field) continue;
                for (std::size_t j = 1; j <= n; ++j) {
                    const FieldDecl& m = r.layout().field(static_cast<int>(j));
                    if (m.group != static_cast<int>(i)) continue;
                    if (m.kind == FieldKind::Date)
                        r.setInteger(static_cast<int>(j), highest ? core::makeDate(12, 31, 9999) : 0);
                    else if (m.kind == FieldKind::Time)
                        r.setInteger(static_cast<int>(j), highest ? kHighestTime : 0);
                }
                return;
            }
        }
        // A plain String, or a datetime with no overlaying group, is bounded byte by byte as
        // below.
        [[fallthrough]];
    case FieldKind::CString:
    case FieldKind::Group: {
        auto bytes = r.fieldBytes(field);
        // Lowest: a CString is all zero bytes and other kinds all blanks. Highest: every byte is
        // 0xFF (0xF7 for a case-insensitive key), and a CString keeps a terminating zero in its
        // last byte.
        if (!highest) {
            if (f.kind == FieldKind::CString) std::memset(bytes.data(), 0, bytes.size());
            else std::memset(bytes.data(), ' ', bytes.size());
        } else {
            // Case folding maps the small letters above 0xF7 below it, so 0xF7 is the
            // highest character a case-insensitive key can hold.
            const char top = static_cast<char>(noCase ? 0xF7 : 0xFF);
            std::memset(bytes.data(), top, bytes.size());
            if (f.kind == FieldKind::CString && !bytes.empty()) bytes[bytes.size() - 1] = 0;
        }
        return;
    }
    }
}

}  // namespace

// `from` keeps the first components as the buffer holds them and bounds the rest: for a key of
// three components, from = 1 keeps the first and sets the second and third. The key's kNoCase
// attribute selects the lower ceiling for text.
void setKeyBound(Record& record, const KeyDecl& key, std::size_t from, bool highest) {
    for (std::size_t i = from; i < key.components.size(); ++i)
        setFieldBound(record, key.components[i], highest, key.attributes & kNoCase);
}

// Three cases: two texts (a group counts as text) are equal when their bytes match or when
// compareText finds them equal under `noCase`; two numbers are compared as decimals at a's places
// if either is Decimal, otherwise as integers; a text against a number is compared as integers.
bool sameValue(const Record& a, int fa, const Record& b, int fb, bool noCase) {
    const FieldKind ka = a.layout().field(fa).kind;
    const FieldKind kb = b.layout().field(fb).kind;
    const bool textA = isTextKind(ka) || ka == FieldKind::Group;
    const bool textB = isTextKind(kb) || kb == FieldKind::Group;
    if (textA && textB) {
        // The same bytes are the same text, whatever the comparison ignores: a walk along a
        // range compares every row it reads this way.
        const std::span<const char> ba = a.fieldBytes(fa), bb = b.fieldBytes(fb);
        if (ba.size() == bb.size() && std::equal(ba.begin(), ba.end(), bb.begin())) return true;
        return core::compareText(a.text(fa), b.text(fb), noCase) == 0;
    }
    if (!textA && !textB) {
        if (ka == FieldKind::Decimal || kb == FieldKind::Decimal)
            return a.decimal(fa) == b.decimal(fb).withPlaces(a.decimal(fa).places());
        return a.integer(fa) == b.integer(fb);
    }
    return a.integer(fa) == b.integer(fb);
}

// ---------------------------------------------------------------------------------------------

FileManager::FileManager(Table& table, std::string name) : table_(table), name_(std::move(name)) {}

// The probe goes first, and the hooks are cleared because their lambdas capture this manager while
// the table they are stored on is only referenced.
FileManager::~FileManager() {
    probe_.reset();
    if (hooksInstalled_) {
        table_.beforeAdd = nullptr;
        table_.beforePut = nullptr;
    }
}

void FileManager::init() {}

// Tears everything down whatever the use count: rolls back, closes probe and table, and closes the
// alias target once for each use counted here, matching the openLazy() that each open() or
// openLazy() sent to it.
void FileManager::kill() {
    if (inTransaction_) rollback();
    if (probe_) probe_->close();
    if (table_.isOpen()) table_.close();
    if (uses_ > 0 && aliasOf_) {
        // The alias's lazy uses of the real file end with it.
        for (int i = 0; i < uses_; ++i) aliasOf_->close();
    }
    uses_ = 0;
    readOnly_ = false;
    primed_ = false;
    if (hooksInstalled_) {
        table_.beforeAdd = nullptr;
        table_.beforePut = nullptr;
        hooksInstalled_ = false;
    }
}

// modeSet_ stops ensureSetup() from replacing the mode with ReadWrite.
void FileManager::setOpenMode(OpenMode mode) {
    mode_ = mode;
    modeSet_ = true;
}

// A negative key is ignored; the table of descriptions grows to reach `key`, and a later call for
// the same key replaces its description. When several keys are flagged, the last one becomes the
// auto key.
void FileManager::addKey(int key, std::string description, bool autoNumber) {
    if (key < 0) return;
    if (keyDescriptions_.size() <= static_cast<std::size_t>(key))
        keyDescriptions_.resize(static_cast<std::size_t>(key) + 1);
    keyDescriptions_[static_cast<std::size_t>(key)] = std::move(description);
    if (autoNumber) autoKey_ = key;
}

// Looks up, in order, a description registered through addKey(), the declaration's description,
// then prefix:label; returns "" for a negative or undeclared key, such as the -1 of a duplicate
// the driver did not attribute.
std::string FileManager::keyDescription(int key) const {
    if (key >= 0 && static_cast<std::size_t>(key) < keyDescriptions_.size() &&
        !keyDescriptions_[static_cast<std::size_t>(key)].empty())
        return keyDescriptions_[static_cast<std::size_t>(key)];
    if (key >= 0 && static_cast<std::size_t>(key) < decl().keys.size()) {
        const KeyDecl& k = decl().keys[static_cast<std::size_t>(key)];
        if (!k.description.empty()) return k.description;
        return decl().layout.prefix() + ":" + k.label;
    }
    return {};
}

// Takes createWhenMissing from the declaration and registers every declared key, marking the
// declaration's autoNumberKey.
void FileManager::setup() {
    const TableDecl& d = decl();
    create_ = d.createWhenMissing;
    for (std::size_t i = 0; i < d.keys.size(); ++i) {
        const KeyDecl& k = d.keys[i];
        addKey(static_cast<int>(i),
               k.description.empty() ? d.layout.prefix() + ":" + k.label : k.description,
               static_cast<int>(i) == d.autoNumberKey);
    }
}

// The flag is set before setup() runs, so a call made again from inside setup() returns at once.
void FileManager::ensureSetup() {
    if (setupDone_) return;
    setupDone_ = true;
    setup();
    if (!modeSet_) mode_ = OpenMode::ReadWrite;
}

// Installs at most once; kill() and the destructor remove the hooks.
void FileManager::installWriteHooks() {
    if (hooksInstalled_) return;
    hooksInstalled_ = true;
    // The stamp sees the record as it goes to the driver; whatever it does, the write
    // reports its own result.
    table_.beforeAdd = [this](Record& r) {
        KeepErrors keep;
        beforeAdd(r);
    };
    table_.beforePut = [this](Record& r) {
        KeepErrors keep;
        beforePut(r);
    };
}

// The file name goes into the thread's error status before the message is raised; the result is
// the level the handler answers with.
Level FileManager::throwMessage(int id, std::string_view message) {
    core::threadErrors().file = name_;
    return core::appErrors().throwMessage(id, message);
}

// With `show` false nothing is raised and the answer is always Notify.
Level FileManager::reportFailure(int messageId, bool show) {
    if (!show) return Level::Notify;
    return failed(throwMessage(messageId));
}

// ---- Opening ---------------------------------------------------------------------------------

Level FileManager::openTable() {
    // Order of fallbacks. If the open is refused as denied or locked and lockRecover_ is 30,
    // "Recover=30" is sent and the open retried. If it is still denied in ReadWrite, the access
    // message is raised (its answer ignored) and the file opened read-only, setting readOnly_ only
    // if that works. A missing file or path with create_ set is created and then opened again.
    ensureSetup();
    readOnly_ = false;
    int rc = table_.open(mode_);
    if (rc == core::errc::kAccessDenied || rc == core::errc::kFileLocked) {
        if (lockRecover_ > 0) {
            table_.send("Recover=" + std::to_string(lockRecover_));
            rc = table_.open(mode_);
        }
        if (rc == core::errc::kAccessDenied && mode_ == OpenMode::ReadWrite) {
            throwMessage(core::msg::kAccessDenied);
            rc = table_.open(OpenMode::ReadOnly);
            if (rc == 0) readOnly_ = true;
        }
    }
    if ((rc == core::errc::kFileNotFound || rc == core::errc::kPathNotFound) && create_) {
        const int crc = table_.create();
        if (crc != 0) return failed(throwMessage(core::msg::kCreateError));
        rc = table_.open(mode_);
    }
    if (rc == 0) return Level::Benign;
    // A file missing where its path leads is "could not be found"; a path that leads nowhere
    // (a drive without an entry in the settings, a folder or database folder that does not
    // exist) is an open error that says why, so that the box blames the real cause.
    if (rc == core::errc::kFileNotFound) return failed(throwMessage(core::msg::kFileNotFound));
    return failed(throwMessage(core::msg::kOpenError));
}

// A use is counted only once the table is open; a failed open adds none. Each counted use also
// passes a lazy use on to the file this one is an alias of.
Level FileManager::open() {
    ensureSetup();
    if (!table_.isOpen()) {
        const Level l = openTable();
        if (l != Level::Benign) return l;
    }
    ++uses_;
    if (aliasOf_) aliasOf_->openLazy();
    return Level::Benign;
}

// Counts a use without opening anything; the table opens at the first read or write, through
// useFile().
Level FileManager::openLazy() {
    ensureSetup();
    ++uses_;
    if (aliasOf_) aliasOf_->openLazy();
    return Level::Benign;
}

// A close with no uses left is ignored. When the last use ends, an open transaction is rolled back
// before probe and table close.
Level FileManager::close() {
    if (uses_ <= 0) return Level::Benign;
    --uses_;
    if (aliasOf_) aliasOf_->close();
    if (uses_ == 0) {
        if (inTransaction_) rollback();
        if (probe_) probe_->close();
        if (table_.isOpen()) table_.close();
        readOnly_ = false;
        primed_ = false;
    }
    return Level::Benign;
}

// Opens on demand without counting a use, so the file is closed only by kill() or by close()
// bringing a count down to zero.
Level FileManager::useFile() {
    if (table_.isOpen()) return Level::Benign;
    return openTable();
}

// ---- Reading ---------------------------------------------------------------------------------

Level FileManager::tryFetch(int key) {
    // The silent variant: any fetch failure is Notify with no message.
    if (Level l = useFile(); l != Level::Benign) return l;
    return table_.fetch(key) == 0 ? Level::Benign : Level::Notify;
}

Level FileManager::fetch(int key) {
    if (Level l = useFile(); l != Level::Benign) return l;
    if (table_.fetch(key) == 0) return Level::Benign;
    return failed(throwMessage(core::msg::kRetrieveError, keyDescription(key)));
}

// Running off either end of the walk is Notify with no message even when `show` is set; only other
// codes are reported.
Level FileManager::walk(bool forward, bool show) {
    if (Level l = useFile(); l != Level::Benign) return l;
    const int rc = forward ? table_.next() : table_.previous();
    if (rc == 0) return Level::Benign;
    if (rc == core::errc::kRecordNotAvailable || rc == core::errc::kRecordNotFound)
        return Level::Notify;
    return reportFailure(core::msg::kRetrieveError, show);
}

Level FileManager::next() { return walk(true, true); }
Level FileManager::tryNext() { return walk(true, false); }
Level FileManager::previous() { return walk(false, true); }
Level FileManager::tryPrevious() { return walk(false, false); }

// ---- Auto-numbering ----------------------------------------------------------------------------

Table* FileManager::probe() {
    // A separate Table on the same declaration, so the lookup leaves the main table's buffer and
    // position alone. It opens read-only when the main table fell back to read-only, and null is
    // returned when the main table is closed or the probe cannot open.
    if (!table_.isOpen()) return nullptr;
    if (!probe_) probe_ = std::make_unique<Table>(decl());
    if (!probe_->isOpen()) {
        KeepErrors keep;
        if (probe_->open(readOnly_ ? OpenMode::ReadOnly : mode_) != 0) return nullptr;
    }
    return probe_.get();
}

// Positions after the last row of the auto key and reads backward, giving the largest value of its
// first component; 0 for an empty table or any failure, so the first number issued is 1.
std::int64_t FileManager::highestNumber() {
    const KeyDecl& key = decl().keys[static_cast<std::size_t>(autoKey_)];
    const int field = key.components.front();
    KeepErrors keep;
    Table* p = probe();
    if (!p) return 0;
    if (p->setEnd(autoKey_) == 0 && p->previous() == 0) return p->record().integer(field);
    return 0;
}

// Outside a transaction every call reads the table. Inside one, the first call reads it and later
// calls reuse cachedNext_, which insertRecord() advances past each number it adds.
std::int64_t FileManager::nextNumber() {
    if (inTransaction_ && cacheValid_) return cachedNext_;
    const std::int64_t n = highestNumber() + 1;
    if (inTransaction_) {
        cachedNext_ = n;
        cacheValid_ = true;
    }
    return n;
}

void FileManager::setAutoNumber(std::int64_t n) {
    const KeyDecl& key = decl().keys[static_cast<std::size_t>(autoKey_)];
    record().setInteger(key.components.front(), n);
}

// The buffer is cleared unless `keepBuffer`; primeFields() runs after the number is set. primed_
// stays false when there is no auto key.
Level FileManager::primeRecord(bool keepBuffer) {
    ensureSetup();
    if (!keepBuffer) record().clear();
    primed_ = false;
    if (autoKey_ >= 0) {
        if (Level l = useFile(); l != Level::Benign) return l;
        primedNumber_ = nextNumber();
        setAutoNumber(primedNumber_);
        // The field may not hold every number (a SHORT keeps 16 bits): remember what it
        // holds, which is what an unchanged field will still show at insert time.
        primedNumber_ = record().integer(decl().keys[static_cast<std::size_t>(autoKey_)].components.front());
        primed_ = true;
    }
    primeFields();
    return Level::Benign;
}

// ---- Writing -----------------------------------------------------------------------------------

Level FileManager::insertRecord(bool show) {
    ensureSetup();
    if (Level l = useFile(); l != Level::Benign) return l;

    // Whether the manager chose the auto-number itself: then, and only then, a duplicate on
    // that key is met with a fresh number. A code the operator typed over the primed one is
    // the operator's, and its duplicate is reported.
    bool numbered = false;
    int autoField = 0;
    if (autoKey_ >= 0) {
        autoField = decl().keys[static_cast<std::size_t>(autoKey_)].components.front();
        if (!primed_) {
            // Not primed: the number is taken now, after any value the caller put in the field.
            setAutoNumber(nextNumber());
            numbered = true;
        } else {
            numbered = record().integer(autoField) == primedNumber_;
        }
    }

    int failedField = 0;
    // Validation runs once, before the first attempt; a renumbered retry is not validated again.
    if (Level l = validateRecord(&failedField, show); l != Level::Benign) return l;

    // Worked case: another station has added 7 since priming; add() reports a duplicate on the
    // auto key, the cache is dropped, highestNumber() reads 7 and the row is retried as 8. After
    // 100 renumberings the duplicate is reported.
    constexpr int kMaxRenumbering = 100;
    for (int attempt = 0;; ++attempt) {
        const int rc = table_.add();
        if (rc == 0) {
            primed_ = false;
            if (inTransaction_) transactionWrites_ |= kAdded;
            if (numbered && inTransaction_) {
                // The next number in this transaction follows the one just stored.
                cachedNext_ = record().integer(autoField) + 1;
                cacheValid_ = true;
            }
            return Level::Benign;
        }
        if (rc != core::errc::kDuplicateKey) {
            // Any other failure drops the cache, so the next number is read from the table again.
            if (cacheValid_) cacheValid_ = false;
            return reportFailure(core::msg::kAddError, show);
        }
        // -1 when the driver left no key name in the thread's error status.
        int key = decl().findKey(core::threadErrors().keyName);
        if (key < 0 && numbered) {
            // The driver did not say which key refused the row: the auto-numbered key did if
            // a row with this number exists.
            KeepErrors keep;
            if (Table* p = probe()) {
                p->record().setInteger(autoField, record().integer(autoField));
                if (p->fetch(autoKey_) == 0) key = autoKey_;
            }
        }
        if (numbered && key == autoKey_ && attempt < kMaxRenumbering) {
            // Someone else took the number: take it afresh from the table.
            cacheValid_ = false;
            setAutoNumber(highestNumber() + 1);
            continue;
        }
        if (!show) return Level::Notify;
        return failed(throwMessage(core::msg::kDuplicateKey, keyDescription(key)));
    }
}

Level FileManager::insert() { return insertRecord(true); }
Level FileManager::tryInsert() { return insertRecord(false); }

// Validation runs before put(); a duplicate names the refusing key, and kRecordChanged gets its
// own message rather than the generic put error.
Level FileManager::updateRecord(bool show) {
    ensureSetup();
    if (Level l = useFile(); l != Level::Benign) return l;
    int failedField = 0;
    if (Level l = validateRecord(&failedField, show); l != Level::Benign) return l;
    const int rc = table_.put();
    if (rc == 0) {
        if (inTransaction_) transactionWrites_ |= kChanged;
        return Level::Benign;
    }
    if (rc == core::errc::kDuplicateKey) {
        if (!show) return Level::Notify;
        return failed(throwMessage(core::msg::kDuplicateKey,
                                   keyDescription(decl().findKey(core::threadErrors().keyName))));
    }
    if (rc == core::errc::kRecordChanged) return reportFailure(core::msg::kRecordChanged, show);
    return reportFailure(core::msg::kPutError, show);
}

Level FileManager::update() { return updateRecord(true); }
Level FileManager::tryUpdate() { return updateRecord(false); }

// Deleting runs no validation; each successful write in a transaction records its kind for
// commit()'s message.
Level FileManager::deleteRow(bool show) {
    ensureSetup();
    if (Level l = useFile(); l != Level::Benign) return l;
    const int rc = table_.remove();
    if (rc == 0) {
        if (inTransaction_) transactionWrites_ |= kDeleted;
        return Level::Benign;
    }
    if (rc == core::errc::kRecordChanged) return reportFailure(core::msg::kRecordChanged, show);
    return reportFailure(core::msg::kDeleteError, show);
}

Level FileManager::deleteRecord() { return deleteRow(true); }
Level FileManager::tryDeleteRecord() { return deleteRow(false); }

// ---- Validation --------------------------------------------------------------------------------

Level FileManager::validateField(int, bool) { return Level::Benign; }

// The range is clamped to the layout: from 0 to 99 on 12 fields checks 1 to 12, and from > to
// checks nothing. Stops at the first failure and stores its number; *failedField is 0 on success.
Level FileManager::validateFields(int from, int to, bool showMessage, int* failedField) {
    if (failedField) *failedField = 0;
    const int count = static_cast<int>(decl().layout.fieldCount());
    if (from < 1) from = 1;
    if (to > count) to = count;
    for (int f = from; f <= to; ++f) {
        const Level l = validateField(f, showMessage);
        if (l != Level::Benign) {
            if (failedField) *failedField = f;
            return l;
        }
    }
    return Level::Benign;
}

Level FileManager::validateRecord(int* failedField, bool showMessage) {
    return validateFields(1, static_cast<int>(decl().layout.fieldCount()), showMessage, failedField);
}

// Each item of `list` sits between "]" and "[", so only whole items match: with the list "]A[]BC["
// the value "B" looks for "]B[" and fails, where a plain substring search would have matched.
Level FileManager::checkInList(int field, std::string_view list, std::string_view names,
                               bool showMessage) {
    core::threadErrors().field = decl().layout.qualifiedName(field);
    const std::string item = "]" + std::string(core::clip(record().text(field))) + "[";
    if (list.find(item) != std::string_view::npos) return Level::Benign;
    if (!showMessage) return Level::Notify;
    return failed(throwMessage(core::msg::kFieldNotInList, names));
}

// The related file's buffer and position are saved before `fill` writes the key into its buffer
// and restored after the fetch, so its caller sees no change whether the row exists or not.
Level FileManager::checkExists(int field, FileManager& related, int relatedKey,
                               const std::function<void(Record&)>& fill, bool showMessage) {
    core::threadErrors().field = decl().layout.qualifiedName(field);
    if (Level l = related.useFile(); l != Level::Benign) return l;
    const SavedFile saved = related.saveFile();
    fill(related.record());
    Level result = related.tryFetch(relatedKey);
    if (result != Level::Benign && showMessage)
        result = failed(throwMessage(core::msg::kFieldNotInFile, related.name()));
    related.restoreFile(saved);
    return result;
}

// ---- Transactions ------------------------------------------------------------------------------

Level FileManager::begin() {
    if (Level l = useFile(); l != Level::Benign) return l;
    if (inTransaction_) return Level::Benign;
    if (table_.begin() != 0) return reportFailure(core::msg::kPutError, true);
    inTransaction_ = true;
    transactionWrites_ = 0;
    cacheValid_ = false;
    return Level::Benign;
}

// The manager leaves the transaction before the table commits, so a failed commit does not leave
// it marked open. Only adds gives the add message, only deletes the delete message, and any mix
// the put message.
Level FileManager::commit() {
    if (!inTransaction_) return Level::Benign;
    inTransaction_ = false;
    cacheValid_ = false;
    if (table_.commit() != 0) {
        // The message names what the transaction did: a batch of new rows that cannot be
        // committed (a full disk) is a failure to add, not to change.
        int id = core::msg::kPutError;
        if (transactionWrites_ == kAdded) id = core::msg::kAddError;
        else if (transactionWrites_ == kDeleted) id = core::msg::kDeleteError;
        return reportFailure(id, true);
    }
    return Level::Benign;
}

// A failed rollback answers Notify with no message.
Level FileManager::rollback() {
    if (!inTransaction_) return Level::Benign;
    inTransaction_ = false;
    cacheValid_ = false;
    return table_.rollback() == 0 ? Level::Benign : Level::Notify;
}

Transaction::Transaction(FileManager& file) : file_(&file) {
    // Inside a transaction the manager has open already the guard adds nothing: the outer one
    // decides, and this one must not roll it back.
    joined_ = file.inTransaction();
    active_ = !joined_ && file.begin() == Level::Benign;
}

// No check for a transaction already open on the table: this guard always owns what it began.
Transaction::Transaction(Table& table) : table_(&table) {
    active_ = table.begin() == 0;
}

// Rolls back only if still active, that is neither committed nor rolled back.
Transaction::~Transaction() { rollback(); }

// A joined guard answers Benign without committing; an inactive one, whose begin failed or which
// already finished, answers Notify.
Level Transaction::commit() {
    if (joined_) return Level::Benign;
    if (!active_) return Level::Notify;
    active_ = false;
    if (file_) return file_->commit();
    return table_->commit() == 0 ? Level::Benign : Level::Notify;
}

// The error status is kept so a rollback from the destructor does not overwrite the status of the
// failure that caused it.
void Transaction::rollback() {
    if (!active_) return;
    active_ = false;
    KeepErrors keep;
    if (file_) file_->rollback();
    else table_->rollback();
}

// ---- Save and restore --------------------------------------------------------------------------

SavedFile FileManager::saveFile() const {
    SavedFile s;
    auto b = table_.record().bytes();
    s.bytes.assign(b.begin(), b.end());
    if (table_.isOpen()) s.position = table_.position();
    return s;
}

// reget() loads the row into the buffer, so the saved bytes are copied after it and are what the
// buffer finally holds; a buffer of another size is left as reget() loaded it.
void FileManager::restoreFile(const SavedFile& saved) {
    if (!saved.position.empty() && table_.isOpen()) {
        KeepErrors keep;
        table_.reget(saved.position);
    }
    auto b = record().bytes();
    if (saved.bytes.size() == b.size()) std::memcpy(b.data(), saved.bytes.data(), b.size());
}

}  // namespace data
