#include "attendance/common/globals.h"

#include "attendance/dictionary/clock_file.h"

namespace attendance::GLO {

std::string ArchivoReloj() { return clockFileName(); }

void setArchivoReloj(std::string_view name) { setClockFileName(name); }

void resetGlobals() {
    LugarComando = 0;
    SEDE = 0;
    Reloj = 0;
    super = 0;
    LeerReloj = ' ';
    Modificar_Datos = ' ';
    Sacar_Partes = ' ';
    Armar_Partes = ' ';
    FECHA = 0;
    setArchivoReloj("");
}

}  // namespace attendance::GLO
