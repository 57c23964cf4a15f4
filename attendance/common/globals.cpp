/*
 * Passes the clock file's name through to its holder, and makes a site current, telling at most
 * one watching window.
 */
#include "attendance/common/globals.h"

#include "attendance/dictionary/clock_file.h"
#include "platform/ui/runtime.h"

namespace attendance::GLO {

std::string ArchivoReloj() { return clockFileName(); }

void setArchivoReloj(std::string_view name) { setClockFileName(name); }

namespace {
std::atomic<std::uint64_t> siteWatcher{0};
}

// The clock file's name changes first and the site last, and the watcher is told only after all
// three are written. A watcher of 0 gets no event.
void makeSiteCurrent(std::int16_t site, std::int16_t clock, std::string_view clockFile) {
    setArchivoReloj(clockFile);
    Reloj = clock;
    SEDE = site;
    if (const std::uint64_t w = siteWatcher.load()) ui::post(w, ui::Event{ui::EventKind::User, 0, 0, kSiteChangedEvent});
}

void watchSite(std::uint64_t window) { siteWatcher = window; }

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
    // An empty name is stored padded, as 40 blanks.
    setArchivoReloj("");
}

}  // namespace attendance::GLO
