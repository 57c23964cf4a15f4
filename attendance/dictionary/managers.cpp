/*
 * Implements the dictionary's managers. A common file manager keeps the thread's Dictionary so its
 * subclasses can reach other tables' file managers in field checks. Four subclasses each check one
 * or two fields against another table or a fixed list. The file also holds the HORADEV stamp hooks
 * and a relation manager that delegates its declarations to one function of the declare namespace.
 * Every relation in that namespace is given in full, with key, links and rules, by one of its two
 * tables, and named bare by the other.
 */
#include "attendance/dictionary/managers.h"

#include <cstdio>
#include <functional>

#include "attendance/dictionary/dictionary.h"
#include "attendance/dictionary/tables.h"
#include "platform/core/datetime.h"
#include "platform/core/errors.h"

namespace attendance {

using data::Level;
using data::Link;
using data::Record;
using data::Rule;

namespace {

// An employee number as the payroll file writes it: four digits with leading zeros.
std::string fourDigits(std::int64_t n) {
    // 7 becomes "0007" and 1234 stays "1234". A wider value such as 12345 is not cut, and -5 gives
    // "-005". 24 bytes hold any long long.
    char buf[24];
    std::snprintf(buf, sizeof buf, "%04lld", static_cast<long long>(n));
    return buf;
}

}  // namespace

TableFileManager::TableFileManager(data::Table& table, Dictionary& dictionary)
    : data::FileManager(table, table.label()), dictionary_(dictionary) {}

// The base setup runs first; the lock-recovery count is applied on top of it.
void TableFileManager::setup() {
    data::FileManager::setup();
    setLockRecover(10);
}

Level TarjetaFileManager::validateField(int field, bool showMessage) {
    // The payroll key is the four-character text RCOD1_SUE, so the integer is rendered first:
    // TAR_Legajo 1023 looks for "1023", and 23 looks for "0023". The lambda fills that key's only
    // component. Every other field passes as Benign.
    if (field == TAR::TAR_Legajo) {
        const std::string code = fourDigits(record().integer(TAR::TAR_Legajo));
        return checkExists(field, dictionary_.emplea.file(), EPD::KEY1_SUE,
                           [&](Record& r) { r.setText(EPD::RCOD1_SUE, code); }, showMessage);
    }
    return Level::Benign;
}

Level SedeRelojEmpFileManager::validateField(int field, bool showMessage) {
    // Only the site and the place are checked; SRL_Legajo and any other field pass as Benign.
    if (field == SED2::SRL_Sede) {
        const std::int64_t site = record().integer(SED2::SRL_Sede);
        return checkExists(field, dictionary_.sedeReloj.file(), SED::PK_SEDE_RELOJ,
                           [&](Record& r) { r.setInteger(SED::SED_Codigo, site); }, showMessage);
    }
    if (field == SED2::SRL_Lugar) {
        const std::int64_t place = record().integer(SED2::SRL_Lugar);
        return checkExists(field, dictionary_.lugar.file(), LUG::PK_LUGAR,
                           [&](Record& r) { r.setInteger(LUG::LUG_Codigo, place); }, showMessage);
    }
    return Level::Benign;
}

Level EmpleadosFileManager::validateField(int field, bool showMessage) {
    // The allowed values and the text for the message are passed together; any other field passes
    // unchecked.
    if (field == EMP::EMP_Activo)
        return checkInList(field, "]S[]N[]P[", "'Si','No','Pasivo'", showMessage);
    return Level::Benign;
}

Level HoradevFileManager::validateField(int field, bool showMessage) {
    // Only TIPO is checked; any other field passes unchecked.
    if (field == HSD::TIPO) return checkInList(field, "]T[]D[", "'Trabajadas','Devueltas'", showMessage);
    return Level::Benign;
}

void installHoursReturnedStamps(data::Table& horadev) {
    // Whatever ran before on the instance (a manager's own hook) runs first; the stamp is
    // the last preparation before the driver writes.
    auto stamp = [](std::function<void(Record&)> before, int dateField, int timeField) {
        // before is moved into the closure, so each hook owns the prior one. The prior hook runs
        // first and the stamp last, so the stamp wins over any date or time it set. An add writes
        // only the ALTA pair and a put only the MODIF pair, so a rewrite keeps the row's original
        // add stamp.
        return [before = std::move(before), dateField, timeField](Record& r) {
            // Whatever the prior hook or the clock calls do to the thread's error status is undone
            // afterwards.
            const core::ErrorStatus kept = core::threadErrors();
            if (before) before(r);
            r.setInteger(dateField, core::today());
            r.setInteger(timeField, core::clockTime());
            core::threadErrors() = kept;
        };
    };
    horadev.beforeAdd = stamp(horadev.beforeAdd, HSD::FEC_ALTA, HSD::HOR_ALTA);
    horadev.beforePut = stamp(horadev.beforePut, HSD::FEC_MODIF, HSD::HOR_MODIF);
}

// ---- Relations ---------------------------------------------------------------------------------

TableRelationManager::TableRelationManager(TableFileManager& file, Dictionary& dictionary,
                                           Declare declare)
    : data::RelationManager(file), dictionary_(dictionary), declare_(declare) {}

void TableRelationManager::addRelations() {
    // A null declaration, as for EMPLEA2, Reloj, HISRELOJ and the three temporary tables, leaves
    // the manager with no relations.
    if (declare_) declare_(*this, dictionary_);
}

namespace declare {

void tarjeta(TableRelationManager& self, Dictionary& d) {
    // The integer TAR_Legajo is linked to the text RCOD1_SUE with data::digitsLink(4); the field
    // check above builds the same text with fourDigits.
    self.addRelation(d.emplea.relate(), EPD::KEY1_SUE,
                     {Link{TAR::TAR_Legajo, EPD::RCOD1_SUE, data::digitsLink(4)}}, Rule::None, Rule::None);
    self.addRelation(d.empleados.relate());
    self.addRelation(d.sedeReloj.relate(), SED::PK_SEDE_RELOJ,
                     {Link{TAR::TAR_Reloj, SED::SED_Codigo, {}}}, Rule::None, Rule::None);
}

void sedeRelojEmp(TableRelationManager& self, Dictionary& d) {
    self.addRelation(d.emplea.relate());
    self.addRelation(d.empleados.relate());
    self.addRelation(d.lugar.relate());
    self.addRelation(d.sedeReloj.relate());
}

void sedeReloj(TableRelationManager& self, Dictionary& d) {
    self.addRelation(d.sedeini.relate(), SEI::PK_SEDEINI,
                     {Link{SED::SED_Codigo, SEI::SEI_Sede, {}}}, Rule::None, Rule::None);
    self.addRelation(d.lgreloj.relate());
    // These two relations, SEDE_RELOJ to LUGAR here and LUGAR to SEDE_RELOJ_EMP below, are the
    // only ones declared with Restrict for both rules.
    self.addRelation(d.lugar.relate(), LUG::IX_SEDE, {Link{SED::SED_Codigo, LUG::LUG_SEDE, {}}},
                     Rule::Restrict, Rule::Restrict);
    self.addRelation(d.tarjeta.relate());
    self.addRelation(d.sedeRelojEmp.relate(), SED2::FK_SEDE_RELOJ_EMP_SEDE_RELOJ1,
                     {Link{SED::SED_Codigo, SED2::SRL_Sede, {}}}, Rule::None, Rule::None);
}

void lugar(TableRelationManager& self, Dictionary& d) {
    self.addRelation(d.sedeRelojEmp.relate(), SED2::FK_SEDE_RELOJ_EMP_LUGAR1,
                     {Link{LUG::LUG_Codigo, SED2::SRL_Lugar, {}}}, Rule::Restrict, Rule::Restrict);
    self.addRelation(d.sedeReloj.relate());
}

void sedeini(TableRelationManager& self, Dictionary& d) { self.addRelation(d.sedeReloj.relate()); }

void empleados(TableRelationManager& self, Dictionary& d) {
    self.addRelation(d.sedeRelojEmp.relate(), SED2::FK_SEDE_RELOJ_EMP_EMPLEADOS1,
                     {Link{EMP::EMP_Legajo, SED2::SRL_Legajo, {}}}, Rule::None, Rule::None);
    self.addRelation(d.tarjeta.relate(), TAR::FK_TARJETA_EMPLEADOS,
                     {Link{EMP::EMP_Legajo, TAR::TAR_Legajo, {}}}, Rule::None, Rule::None);
}

void lgreloj(TableRelationManager& self, Dictionary& d) {
    // The integer clock number NRELOJ is linked to the site code, the same key the TARJETA
    // declaration uses.
    self.addRelation(d.sedeReloj.relate(), SED::PK_SEDE_RELOJ,
                     {Link{LGR::NRELOJ, SED::SED_Codigo, {}}}, Rule::None, Rule::None);
}

void horadev(TableRelationManager& self, Dictionary& d) { self.addRelation(d.emplea.relate()); }

void emplea(TableRelationManager& self, Dictionary& d) {
    // COD1_SUE is the payroll group over the one-character service and the three-character number.
    // It is linked to the four-character SERVILEG, the first component of HORADEV's primary key.
    self.addRelation(d.horadev.relate(), HSD::PK_HORADEV, {Link{EPD::COD1_SUE, HSD::SERVILEG, {}}},
                     Rule::None, Rule::None);
    self.addRelation(d.tarjeta.relate());
    // Here the four-character text RCOD1_SUE is linked to the integer SRL_Legajo with
    // data::numberLink(), the reverse of the conversion TARJETA uses.
    self.addRelation(d.sedeRelojEmp.relate(), SED2::FK_SEDE_RELOJ_EMP_EMPLEADOS1,
                     {Link{EPD::RCOD1_SUE, SED2::SRL_Legajo, data::numberLink()}}, Rule::None,
                     Rule::None);
}

}  // namespace declare

}  // namespace attendance
