// File managers: the object through which procedures use one table on one thread.
//
// A file manager opens its table when a procedure first needs it and counts the procedures of
// its thread that use it; it recovers from a locked file once, falls back to read-only when
// write access is refused, creates a missing table when its declaration allows it, and reports
// every failure through the error manager with the table's label as %File. Inserts and
// changes validate the record first (validateField, which a table's own manager overrides);
// auto-numbered keys get the highest present value plus 1. Each thread has its own file
// manager for each table, as it has its own table instance: nothing here is shared.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/errors.h"
#include "platform/data/table.h"

namespace data {

using core::Level;

// The buffer and position of a table, kept aside around a lookup.
struct SavedFile {
    std::vector<char> bytes;
    std::string position;  // empty when the table had no row read
};

class FileManager {
public:
    // `name` is the label shown in messages as %File ("TARJETA").
    FileManager(Table& table, std::string name);
    virtual ~FileManager();
    FileManager(const FileManager&) = delete;
    FileManager& operator=(const FileManager&) = delete;

    // Thread life cycle: init() prepares the manager (write hooks), kill() closes the table if
    // it is still open and removes the hooks. Both may be called more than once.
    virtual void init();
    virtual void kill();

    Table& table() { return table_; }
    const Table& table() const { return table_; }
    Record& record() { return table_.record(); }
    const TableDecl& decl() const { return table_.decl(); }
    const std::string& name() const { return name_; }

    // Settings, made by setup() on first use; a caller may make them earlier.
    void setOpenMode(OpenMode mode);
    void setCreate(bool create) { create_ = create; }
    void setLockRecover(int seconds) { lockRecover_ = seconds; }
    // Registers `key` with the description used in messages; `autoNumber` marks the key whose
    // single numeric component the manager numbers.
    void addKey(int key, std::string description, bool autoNumber = false);
    std::string keyDescription(int key) const;
    int autoNumberKey() const { return autoKey_; }
    OpenMode openMode() const { return mode_; }
    bool create() const { return create_; }
    int lockRecover() const { return lockRecover_; }

    // ---- Opening. A use is counted only when the open succeeds; close() ends one use and
    // closes the table when the thread's last use ends.
    Level open();      // counts a use and opens the table now
    Level openLazy();  // counts a use; the table opens when an operation first needs it
    Level close();
    // Opens the table if it is not open (lazy open); every operation calls it.
    Level useFile();
    int useCount() const { return uses_; }
    bool isOpen() const { return table_.isOpen(); }
    bool readOnly() const { return readOnly_; }

    // ---- Reading. fetch() shows message 5 when no row has the key; tryFetch() shows nothing.
    // Both return Benign when the row was read.
    Level fetch(int key);
    Level tryFetch(int key);
    // Walks: Notify at either end, message 5 for a real failure (try: no message).
    Level next();
    Level tryNext();
    Level previous();
    Level tryPrevious();

    // ---- Writing.
    // Clears the buffer (unless `keepBuffer`) and, when the table has an auto-numbered key,
    // gives that field its next number; then primeFields() lets the table's manager fill its
    // own defaults. An insert after priming renumbers on a duplicate only when the field
    // still holds the number given here; a value typed over it is the operator's.
    Level primeRecord(bool keepBuffer = false);
    // Inserts the buffer after validating all fields. Without priming, an auto-numbered
    // table's key field is numbered by the manager. A duplicate shows message 15 naming the
    // key; tryInsert() shows no message (also none for validation).
    Level insert();
    Level tryInsert();
    // Rewrites the row last read after validating all fields (message 15 for a duplicate,
    // 13 when another window or workstation changed the row since it was read, 7 for another
    // failure).
    Level update();
    Level tryUpdate();
    // Deletes the row last read (message 13 when it was changed since it was read, 8 on
    // another failure).
    Level deleteRecord();
    Level tryDeleteRecord();
    bool primed() const { return primed_; }

    // ---- Field validation. validateField() checks one field by number; the base accepts
    // everything. validateFields() checks fields from..to in field order and stops at the
    // first that fails, whose number lands in `failed`.
    virtual Level validateField(int field, bool showMessage);
    Level validateFields(int from, int to, bool showMessage, int* failed = nullptr);
    Level validateRecord(int* failed = nullptr, bool showMessage = true);

    // ---- Transactions on the table's connection, around a batch of writes. While one is
    // open the manager keeps the next auto-number itself instead of reading the table's
    // highest value before each insert.
    Level begin();
    Level commit();
    Level rollback();
    bool inTransaction() const { return inTransaction_; }

    // ---- The buffer and position around a lookup.
    SavedFile saveFile() const;
    // Puts the buffer back and makes the saved row the row last read again, so that a put or
    // delete afterwards acts on it.
    void restoreFile(const SavedFile& saved);

    // Message `id` with this table as %File; `message` replaces %Message.
    Level throwMessage(int id, std::string_view message = {});

    // A second instance of the table on this thread, open while the table is, for look-ups
    // that must leave the procedure's buffer and walk alone (the highest auto-number, the
    // related rows a rule looks for). Null when it cannot be opened.
    Table* probe();

    // Alias managers: a second declaration of the same file with a buffer of its own. The
    // alias counts a lazy use of the file it aliases while it is open itself.
    void setAliasOf(FileManager* real) { aliasOf_ = real; }
    FileManager* aliasOf() const { return aliasOf_; }

protected:
    // First use in the thread: the base takes the created-when-missing flag, the keys'
    // descriptions and the auto-numbered key from the declaration. A table's own manager
    // overrides it to set its options (and should call the base).
    virtual void setup();
    // After priming: a table's own default values.
    virtual void primeFields() {}
    // Audit stamps, called for every add and put that reaches the driver through this
    // table instance (also direct statements) once installWriteHooks() ran. The thread's
    // error status is kept as it was around them.
    virtual void beforeAdd(Record&) {}
    virtual void beforePut(Record&) {}
    void installWriteHooks();

    // Field checks for a table's own validateField:
    // the field's value must be one of `list`'s items ("]S[]N[]P[": each item between ']'
    // and '['), compared as written; message 19 with `names` as %Message.
    Level checkInList(int field, std::string_view list, std::string_view names, bool showMessage);
    // A row of `related` must exist whose key `relatedKey` holds what `fill` writes into the
    // related buffer; message 18 with the related table's name. The related buffer and
    // position are restored whatever the outcome.
    Level checkExists(int field, FileManager& related, int relatedKey,
                      const std::function<void(Record&)>& fill, bool showMessage);

private:
    void ensureSetup();
    Level openTable();
    Level reportFailure(int messageId, bool show);
    Level insertRecord(bool show);
    Level updateRecord(bool show);
    Level deleteRow(bool show);
    Level walk(bool forward, bool show);
    std::int64_t highestNumber();
    std::int64_t nextNumber();
    void setAutoNumber(std::int64_t n);

    Table& table_;
    std::unique_ptr<Table> probe_;
    std::string name_;
    FileManager* aliasOf_ = nullptr;

    bool setupDone_ = false;
    bool modeSet_ = false;
    OpenMode mode_ = OpenMode::ReadWrite;
    bool create_ = false;
    int lockRecover_ = 0;
    std::vector<std::string> keyDescriptions_;
    int autoKey_ = -1;

    int uses_ = 0;
    bool readOnly_ = false;
    bool hooksInstalled_ = false;

    bool primed_ = false;
    std::int64_t primedNumber_ = 0;
    bool inTransaction_ = false;
    // What the open transaction wrote, for the message of a commit that fails.
    static constexpr int kAdded = 1, kChanged = 2, kDeleted = 4;
    int transactionWrites_ = 0;
    bool cacheValid_ = false;
    std::int64_t cachedNext_ = 0;
};

// A transaction as a guard: begun when made, rolled back when the scope ends without a
// commit (a failure returned early, an exception), so that no way out leaves it open or half
// done. Waiting for another writer is the connection's business: a transaction takes the
// store's write lock when it begins, waiting for it as long as the store's busy timeout says
// (BusyTimeout of [Database] for the SQL tables, the driver's wait or its Recover option for
// keyed files), and a guard that could not begin is not active. Over a file manager, failures
// are shown as the manager's messages; over a bare table they are left in the thread's error
// status for the caller. A rollback keeps the thread's error status: it still says why the
// work stopped. A guard made while its manager has a transaction open already joins it and
// leaves it to its maker: it neither commits nor rolls back that one.
class Transaction {
public:
    explicit Transaction(FileManager& file);
    explicit Transaction(Table& table);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    // Benign when everything written through the transaction is stored; otherwise nothing of
    // it is (a refused commit is rolled back).
    Level commit();
    // Takes the transaction back now, before the scope ends (before a message that would keep
    // the operator's answer waiting while other writers are held up).
    void rollback();
    bool active() const { return active_ || joined_; }

private:
    FileManager* file_ = nullptr;
    Table* table_ = nullptr;
    bool active_ = false;
    bool joined_ = false;  // made inside the manager's open transaction
};

// Key bounds: sets the components of `key` from index `from` on to the lowest (or highest)
// value their type can hold, so that SET on the key finds the first (or passes the last) row
// whose leading components equal the buffer's.
void setKeyBound(Record& record, const KeyDecl& key, std::size_t from, bool highest);

// Whether field `fa` of `a` and field `fb` of `b` hold the same value: numbers by value,
// texts as Windows-1252 text ignoring trailing blanks (and case with `noCase`).
bool sameValue(const Record& a, int fa, const Record& b, int fb, bool noCase);

}  // namespace data
