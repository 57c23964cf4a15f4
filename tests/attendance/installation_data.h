// The tests' own rows written into an installation through the data dictionary, on a thread of
// its own so that its tables close with it.
#pragma once

#include <functional>
#include <initializer_list>
#include <string>
#include <thread>

#include "attendance/dictionary/dictionary.h"
#include "platform/core/errors.h"

namespace attendance::testing {

// Takes what failed; the runtime's error texts are added to it.
using DataFailure = std::function<void(const std::string& what)>;

// Runs `write` with the data dictionary of a thread of its own; returns the first failure with
// the error texts of its moment, empty when nothing failed.
inline std::string writeTestData(const std::function<void(Dictionary& d, const DataFailure& fail)>& write) {
    std::string error;
    std::thread worker([&] {
        ThreadDataDictionary managers;
        const DataFailure fail = [&error](const std::string& what) {
            if (error.empty()) error = what + ": " + core::errorText() + " " + core::threadErrors().fileText;
        };
        write(dictionary(), fail);
    });
    worker.join();
    return error;
}

// Opens `tables` with their relations; one that does not open is a failure.
inline void openTestTables(std::initializer_list<DictionaryTable*> tables, const DataFailure& fail) {
    for (DictionaryTable* t : tables)
        if (t->relate().open() != core::Level::Benign) fail("open " + t->label());
}

// Employee `legajo` (service and number) in EMPLEADOS, active, with `name` as the table keeps
// it and the few other columns it requires.
inline void addTestEmployee(Dictionary& d, int legajo, const std::string& name, const DataFailure& fail) {
    data::Record& r = d.empleados.record();
    r.clear();
    r.setInteger(EMP::EMP_Servicio, legajo / 1000);
    r.setInteger(EMP::EMP_Legajo, legajo % 1000);
    r.setText(EMP::EMP_Nombre, name);
    r.setText(EMP::EMP_Activo, "S");
    r.setText(EMP::EMP_Sexo, "F");
    r.setText(EMP::EMP_Nacionalidad, "A");
    r.setInteger(EMP::EMP_Tipo_Documento, 1);
    if (d.empleados.table().add() != 0) fail("employee " + std::to_string(legajo));
}

// Employee `legajo` assigned to `place` of `site`.
inline void addTestAssignment(Dictionary& d, int site, int place, int legajo, const DataFailure& fail) {
    data::Record& a = d.sedeRelojEmp.record();
    a.clear();
    a.setInteger(SED2::SRL_Sede, site);
    a.setInteger(SED2::SRL_Lugar, place);
    a.setInteger(SED2::SRL_Legajo, legajo);
    if (d.sedeRelojEmp.table().add() != 0) fail("assignment " + std::to_string(legajo));
}

}  // namespace attendance::testing
