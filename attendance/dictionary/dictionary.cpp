/*
 * Keeps, for every thread, its own instance of each of the fifteen declared tables and, on demand,
 * one file manager and one relation manager per table, and exposes them through Dictionary's named
 * DictionaryTable members and through lookups by label. A thread-local ThreadDictionary owns three
 * parallel arrays indexed in declaration order, and each DictionaryTable holds only a back pointer
 * and an index into them. init builds the managers, open prepares them and kill tears them down,
 * each walking the arrays from the last index to the first. A non-null files[0] is the single test
 * for whether the managers exist.
 */
#include "attendance/dictionary/dictionary.h"

#include <array>
#include <stdexcept>
#include <string>

#include "platform/core/text.h"

namespace attendance {

// There is one per thread, reached through thread(). The three arrays and dict's entries share one
// index, so tables[i], files[i], relates[i] and dict.at(i) all refer to the same table.
struct ThreadDictionary {
    ThreadDictionary();
    ~ThreadDictionary();

    void init();
    void open();
    void kill();
    // Lets file() and relate() work before DataDictionaryInit. init fills the arrays from the last
    // index down, so files[0] is set only after every other slot, and a non-null files[0]
    // therefore means a full set. After an init without an open this does nothing, so open is not
    // run on the caller's behalf.
    void ensureManagers() {
        if (!files[0]) {
            init();
            open();
        }
    }

    std::array<std::unique_ptr<data::Table>, Dictionary::kTables> tables;
    std::array<std::unique_ptr<TableFileManager>, Dictionary::kTables> files;
    std::array<std::unique_ptr<TableRelationManager>, Dictionary::kTables> relates;
    Dictionary dict;
};

namespace {

// Positions in declaration order. They must match tableDecls() and Dictionary::at; for example
// kHoradev is 9 in all three.
enum Index : int {
    kEmplea2, kTarjeta, kSedeRelojEmp, kSedeReloj, kLugar, kSedeini, kEmpleados, kReloj, kLgreloj,
    kHoradev, kHisreloj, kTmpPersonal, kTmpReloj, kTmpUsosMultiples, kEmplea
};

// Constructed on the first call from each thread, so even dictionary() or dataDictionaryReady()
// builds the thread's table instances. It is destroyed at thread exit, and its destructor runs
// kill.
ThreadDictionary& thread() {
    thread_local ThreadDictionary t;
    return t;
}

// Turns a failed find into std::invalid_argument, so the label-based accessors below never hand
// back a null table.
DictionaryTable& require(std::string_view label) {
    DictionaryTable* t = dictionary().find(label);
    if (!t) throw std::invalid_argument("no table labelled " + std::string(label));
    return *t;
}

}  // namespace

// Each entry learns its owner and slot here, so DictionaryTable methods can reach this thread's
// arrays. The HORADEV stamps are installed on the instance before any manager exists, so they are
// in place for every write the thread makes.
ThreadDictionary::ThreadDictionary() {
    const auto& decls = tableDecls();
    for (int i = 0; i < Dictionary::kTables; ++i) {
        tables[static_cast<std::size_t>(i)] = std::make_unique<data::Table>(*decls[static_cast<std::size_t>(i)]);
        DictionaryTable& entry = dict.at(i);
        entry.owner_ = this;
        entry.index_ = i;
    }
    installHoursReturnedStamps(*tables[kHoradev]);
}

ThreadDictionary::~ThreadDictionary() {
    // The managers are constructed over these table instances, so they must be shut down and
    // released before the tables are reset.
    kill();
    // The thread's table instances go in declaration order: EMPLEA2 first, Emplea last.
    for (auto& t : tables) t.reset();
}

void ThreadDictionary::init() {
    // Makes a second call a no-op while the managers exist.
    if (files[0]) return;
    // Reverse declaration order: Emplea first, EMPLEA2 last.
    for (int i = Dictionary::kTables - 1; i >= 0; --i) {
        const auto n = static_cast<std::size_t>(i);
        data::Table& t = *tables[n];
        std::unique_ptr<TableFileManager> fm;
        TableRelationManager::Declare declared = nullptr;
        // The first switch picks the file manager class and, for those four tables, the relation
        // declaration. The second switch adds declarations for tables that use the plain file
        // manager. Tables named in neither, such as Reloj or HISRELOJ, keep a null declaration and
        // so declare no relations.
        switch (i) {
        case kTarjeta:
            fm = std::make_unique<TarjetaFileManager>(t, dict);
            declared = declare::tarjeta;
            break;
        case kSedeRelojEmp:
            fm = std::make_unique<SedeRelojEmpFileManager>(t, dict);
            declared = declare::sedeRelojEmp;
            break;
        case kEmpleados:
            fm = std::make_unique<EmpleadosFileManager>(t, dict);
            declared = declare::empleados;
            break;
        case kHoradev:
            fm = std::make_unique<HoradevFileManager>(t, dict);
            declared = declare::horadev;
            break;
        default:
            fm = std::make_unique<TableFileManager>(t, dict);
            break;
        }
        switch (i) {
        case kSedeReloj: declared = declare::sedeReloj; break;
        case kLugar: declared = declare::lugar; break;
        case kSedeini: declared = declare::sedeini; break;
        case kLgreloj: declared = declare::lgreloj; break;
        case kEmplea: declared = declare::emplea; break;
        default: break;
        }
        // fm is dereferenced before the move. Moving a unique_ptr does not move the object it
        // owns, so the relation manager's reference stays valid once files[n] owns the object.
        relates[n] = std::make_unique<TableRelationManager>(*fm, dict, declared);
        files[n] = std::move(fm);
    }
    // EMPLEA2 is a second buffer over Emplea's file: its managers alias Emplea's.
    files[kEmplea2]->setAliasOf(files[kEmplea].get());
    relates[kEmplea2]->setAliasOf(relates[kEmplea].get());
}

void ThreadDictionary::open() {
    if (!files[0]) return;
    // Runs only when the managers exist and, as in init, goes from Emplea down to EMPLEA2.
    for (int i = Dictionary::kTables - 1; i >= 0; --i) relates[static_cast<std::size_t>(i)]->init();
}

void ThreadDictionary::kill() {
    if (!files[0]) return;
    // Every manager shuts down before any is disposed of: a relation manager that still
    // holds uses of a related table ends them on a manager that must still exist.
    for (int i = Dictionary::kTables - 1; i >= 0; --i) relates[static_cast<std::size_t>(i)]->kill();
    for (int i = Dictionary::kTables - 1; i >= 0; --i) {
        // Each relation manager is released before the file manager it was built over.
        relates[static_cast<std::size_t>(i)].reset();
        files[static_cast<std::size_t>(i)].reset();
    }
}

// ---- DictionaryTable ---------------------------------------------------------------------------

data::Table& DictionaryTable::table() const { return *owner_->tables[static_cast<std::size_t>(index_)]; }

data::Record& DictionaryTable::record() const { return table().record(); }

TableFileManager& DictionaryTable::file() const {
    owner_->ensureManagers();
    return *owner_->files[static_cast<std::size_t>(index_)];
}

TableRelationManager& DictionaryTable::relate() const {
    owner_->ensureManagers();
    return *owner_->relates[static_cast<std::size_t>(index_)];
}

const data::TableDecl& DictionaryTable::decl() const { return table().decl(); }

// ---- Dictionary --------------------------------------------------------------------------------

DictionaryTable& Dictionary::at(int index) {
    // Same order as Index and tableDecls(); index must lie in 0..14.
    DictionaryTable* all[kTables] = {&emplea2, &tarjeta, &sedeRelojEmp, &sedeReloj, &lugar,
                                     &sedeini, &empleados, &reloj, &lgreloj, &horadev,
                                     &hisreloj, &tmpPersonal, &tmpReloj, &tmpUsosMultiples, &emplea};
    return *all[index];
}

DictionaryTable* Dictionary::find(std::string_view label) {
    const auto& decls = tableDecls();
    // Both sides are upper-cased, so for example "tarjeta" matches the declared "TARJETA" at index
    // 1 and returns &tarjeta. The first match wins.
    const std::string wanted = core::upper(label);
    for (int i = 0; i < kTables; ++i)
        if (core::upper(decls[static_cast<std::size_t>(i)]->label) == wanted) return &at(i);
    return nullptr;
}

Dictionary& dictionary() { return thread().dict; }

data::Table& table(std::string_view label) { return require(label).table(); }
// The TableFileManager is returned as its base data::FileManager, and the relation manager
// likewise as data::RelationManager.
data::FileManager& files(std::string_view label) { return require(label).file(); }
data::RelationManager& relations(std::string_view label) { return require(label).relate(); }

void DataDictionaryInit() { thread().init(); }
void DataDictionaryOpen() { thread().open(); }
void DataDictionaryKill() { thread().kill(); }
// Calling thread() builds the table instances if none exist yet, but this check never builds
// managers.
bool dataDictionaryReady() { return thread().files[0] != nullptr; }

// Init is a no-op if managers already exist, but Open still runs again over them.
ThreadDataDictionary::ThreadDataDictionary() {
    DataDictionaryInit();
    DataDictionaryOpen();
}

ThreadDataDictionary::~ThreadDataDictionary() { DataDictionaryKill(); }

}  // namespace attendance
