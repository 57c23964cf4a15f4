// The program's process-wide values: the place code, the workstation's site and its clock, the
// clock file's name, the site's rights and the date up to which the hours-returned data are
// current.
//
// Several program threads read them while the frame or a dialog writes them, so each one is
// an atomic (or, for the clock file's name, a value behind its own lock): a reader always sees
// a whole value, never half of a write.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/core/datetime.h"

namespace attendance::GLO {

// GLO:LugarComando: the place code read from argument 1; 0 for the full program, else the
// place of the single-place mode. The daily-sheet and e-mail dialogs write the place chosen
// there.
inline std::atomic<std::int16_t> LugarComando{0};
// GLO:SEDE: the workstation's site (shown on the frame's toolbar).
inline std::atomic<std::int16_t> SEDE{0};
// GLO:Reloj: the site's clock number.
inline std::atomic<std::int16_t> Reloj{0};
// glo:super: 1 for the supervisor site, which sees the places of every site.
inline std::atomic<std::uint8_t> super{0};
// GLO:LeerReloj, GLO:Modificar_Datos, GLO:Sacar_Partes, GLO:Armar_Partes: the site's rights,
// one character each (a blank until the frame copies them).
inline std::atomic<char> LeerReloj{' '};
inline std::atomic<char> Modificar_Datos{' '};
inline std::atomic<char> Sacar_Partes{' '};
inline std::atomic<char> Armar_Partes{' '};
// GLO:FECHA: the date up to which the hours-returned data are current.
inline std::atomic<core::Date> FECHA{0};

// GLO:ArchivoReloj: the clock punch file's full name, blank-padded to 40 characters and never
// cut. It is the same value that names the file of TMPReloj in every thread.
std::string ArchivoReloj();
void setArchivoReloj(std::string_view name);

// Makes a site current: the site, its clock and its clock file's name change together, and the
// window that watches the site (the frame, whose toolbar shows it) is told.
void makeSiteCurrent(std::int16_t site, std::int16_t clock, std::string_view clockFile);
// The window told, by a User event with code kSiteChangedEvent, when makeSiteCurrent() has run;
// 0 for none.
void watchSite(std::uint64_t window);
inline constexpr int kSiteChangedEvent = 0x53454445;

// The values a process starts with: the clock file's name 40 blanks, the rights one blank
// each, every number 0.
void resetGlobals();

}  // namespace attendance::GLO
