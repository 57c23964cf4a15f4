// Each thread's tables and managers, and the three operations that build, prepare and
// dispose of them.
//
// Every thread has its own instance of each of the fifteen tables (made from the shared
// declarations when the thread first reaches its dictionary) and, between DataDictionaryInit
// and DataDictionaryKill, one file manager and one relation manager per table. Procedures
// reach them by table:
//
//     Dictionary& d = dictionary();
//     d.tarjeta.relate().open();                       // the table and, lazily, its relations
//     d.tarjeta.record().setInteger(TAR::TAR_Reloj, 2);
//     d.tarjeta.file().tryFetch(TAR::IX_Reloj_Tarjeta);
//     d.tarjeta.relate().close();
//
// or by label: files("TARJETA"), relations("TARJETA"), table("TARJETA").
#pragma once

#include <memory>
#include <string_view>

#include "attendance/dictionary/managers.h"
#include "attendance/dictionary/tables.h"
#include "platform/data/table.h"

namespace attendance {

struct ThreadDictionary;

// One table of the dictionary on the calling thread.
class DictionaryTable {
public:
    data::Table& table() const;
    data::Record& record() const;
    // The managers. A thread that reaches them before DataDictionaryInit gets them built
    // and initialised then.
    TableFileManager& file() const;
    TableRelationManager& relate() const;
    const data::TableDecl& decl() const;
    const std::string& label() const { return decl().label; }

private:
    friend struct ThreadDictionary;
    ThreadDictionary* owner_ = nullptr;
    int index_ = 0;  // declaration order
};

class Dictionary {
public:
    // Declaration order.
    DictionaryTable emplea2, tarjeta, sedeRelojEmp, sedeReloj, lugar, sedeini, empleados, reloj,
        lgreloj, horadev, hisreloj, tmpPersonal, tmpReloj, tmpUsosMultiples, emplea;

    // By label, without regard to case; nullptr for an unknown label.
    DictionaryTable* find(std::string_view label);
    DictionaryTable& at(int index);
    static constexpr int kTables = 15;
};

// The calling thread's dictionary.
Dictionary& dictionary();

// By label ("TARJETA"); an unknown label is a programming error (std::invalid_argument).
data::Table& table(std::string_view label);
data::FileManager& files(std::string_view label);
data::RelationManager& relations(std::string_view label);

// Creates this thread's file and relation managers (Emplea first, EMPLEA2 last). Opens
// nothing. Does nothing when they exist.
void DataDictionaryInit();
// Initialises each relation manager (and first its file manager), in the same order.
void DataDictionaryOpen();
// Shuts down and disposes of this thread's managers in the same order: every table they
// still hold open is closed.
void DataDictionaryKill();
// Whether this thread's managers exist.
bool dataDictionaryReady();

// Runs DataDictionaryInit and DataDictionaryOpen now and DataDictionaryKill when it goes: for
// the body of a program thread.
class ThreadDataDictionary {
public:
    ThreadDataDictionary();
    ~ThreadDataDictionary();
    ThreadDataDictionary(const ThreadDataDictionary&) = delete;
    ThreadDataDictionary& operator=(const ThreadDataDictionary&) = delete;
};

}  // namespace attendance
