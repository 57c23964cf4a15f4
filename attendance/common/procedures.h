// The program's procedures by name.
//
// The frame's menu items and buttons start procedures that other parts of the program
// provide. Each of those parts registers its procedures here under their names before the
// program runs (app/main.cpp calls the parts' registration functions); the frame only knows
// the names. A start or call of a name that nothing has registered does nothing.
//
//     attendance::registerProcedure(attendance::proc::PersonalSedes, PersonalSedes);
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace attendance {

using Procedure = std::function<void()>;

// Registers `procedure` under `name` (without regard to case), replacing an earlier one.
void registerProcedure(std::string_view name, Procedure procedure);
void unregisterProcedure(std::string_view name);
bool procedureRegistered(std::string_view name);
// The names registered now, in upper case.
std::vector<std::string> registeredProcedureNames();

// Starts the procedure on a new program thread, which begins once the caller is back in its
// accept loop; every start makes a new thread, even while the same procedure runs in another.
// Returns the thread's number, or 0 when no procedure has that name (nothing is started).
int startProcedure(std::string_view name);
// Calls the procedure on the calling thread and returns when it has ended; false when no
// procedure has that name.
bool callProcedure(std::string_view name);

// The names the frame uses.
namespace proc {
inline constexpr std::string_view RelojIncorporarMarcadas = "RelojIncorporarMarcadas";
inline constexpr std::string_view VerMarcadas = "VerMarcadas";
inline constexpr std::string_view RelojArmarPartes = "RelojArmarPartes";
inline constexpr std::string_view Browse_Emplea = "Browse_Emplea";
inline constexpr std::string_view Browse_HoraDev = "Browse_HoraDev";
inline constexpr std::string_view Informes_HorasDev = "Informes_HorasDev";
inline constexpr std::string_view PersonalSedes = "PersonalSedes";
inline constexpr std::string_view PersonalLugar = "PersonalLugar";
inline constexpr std::string_view PersonalUbicacionPersonal = "PersonalUbicacionPersonal";
inline constexpr std::string_view PersonalTarjetas = "PersonalTarjetas";
inline constexpr std::string_view SeleccionarReloj = "SeleccionarReloj";
inline constexpr std::string_view RelojEnviarEmails = "RelojEnviarEmails";
}  // namespace proc

// Every name above, in the order the frame offers them.
std::vector<std::string_view> frameProcedureNames();

}  // namespace attendance
