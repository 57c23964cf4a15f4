// The file and relation managers of the dictionary's tables, one of each per table and
// thread.
//
// Every table's file manager opens read/write shared with everybody, recovers from a lock
// with "Recover=10", creates a missing table when the declaration says so and names its keys
// in messages by their descriptions. Four of them check fields before a row is written
// (TARJETA, SEDE_RELOJ_EMP, EMPLEADOS, HORADEV) and HORADEV's stamps each row it adds or
// rewrites. Each relation manager declares its table's relations the first time it needs them.
#pragma once

#include "platform/data/file_manager.h"
#include "platform/data/relation_manager.h"

namespace attendance {

class Dictionary;

class TableFileManager : public data::FileManager {
public:
    TableFileManager(data::Table& table, Dictionary& dictionary);

protected:
    void setup() override;
    Dictionary& dictionary_;
};

// TAR:TAR_Legajo must name an employee of the payroll file.
class TarjetaFileManager : public TableFileManager {
public:
    using TableFileManager::TableFileManager;
    data::Level validateField(int field, bool showMessage) override;
};

// SED2:SRL_Sede must name a site and SED2:SRL_Lugar a place.
class SedeRelojEmpFileManager : public TableFileManager {
public:
    using TableFileManager::TableFileManager;
    data::Level validateField(int field, bool showMessage) override;
};

// EMP:EMP_Activo is one of S, N, P.
class EmpleadosFileManager : public TableFileManager {
public:
    using TableFileManager::TableFileManager;
    data::Level validateField(int field, bool showMessage) override;
};

// HSD:TIPO is T or D.
class HoradevFileManager : public TableFileManager {
public:
    using TableFileManager::TableFileManager;
    data::Level validateField(int field, bool showMessage) override;
};

// The audit stamps of HORADEV: every add that reaches the instance sets HSD:FEC_ALTA and
// HSD:HOR_ALTA, every put HSD:FEC_MODIF and HSD:HOR_MODIF, to the workstation's date and
// time, through the managers or as direct statements. Installed on each thread's instance
// when it is made, so that no write of the thread escapes them; the thread's error status is
// the same after a stamp as before it.
void installHoursReturnedStamps(data::Table& horadev);

class TableRelationManager : public data::RelationManager {
public:
    using Declare = void (*)(TableRelationManager& self, Dictionary& dictionary);
    TableRelationManager(TableFileManager& file, Dictionary& dictionary, Declare declare);

protected:
    void addRelations() override;

private:
    Dictionary& dictionary_;
    Declare declare_;
};

// The relations each table declares, in the order it declares them.
namespace declare {
void tarjeta(TableRelationManager& self, Dictionary& d);
void sedeRelojEmp(TableRelationManager& self, Dictionary& d);
void sedeReloj(TableRelationManager& self, Dictionary& d);
void lugar(TableRelationManager& self, Dictionary& d);
void sedeini(TableRelationManager& self, Dictionary& d);
void empleados(TableRelationManager& self, Dictionary& d);
void lgreloj(TableRelationManager& self, Dictionary& d);
void horadev(TableRelationManager& self, Dictionary& d);
void emplea(TableRelationManager& self, Dictionary& d);
}  // namespace declare

}  // namespace attendance
