/*
 * Keeps one process-wide map from upper-cased names to procedures behind a mutex, so registration
 * and lookup work from any thread and regardless of case. A lookup copies the procedure out and
 * releases the lock before the procedure is called or started, so a running procedure may itself
 * register or look up others.
 */
#include "attendance/common/procedures.h"

#include <map>
#include <mutex>
#include <string>

#include "platform/core/debug_log.h"
#include "platform/core/text.h"
#include "platform/ui/runtime.h"

namespace attendance {

namespace {

struct Registry {
    std::mutex mutex;
    std::map<std::string, Procedure> procedures;  // by upper-case name
};

Registry& registry() {
    // A function-local static is built on first use, so any caller finds it ready, whatever the
    // order of start-up.
    static Registry r;
    return r;
}

Procedure find(std::string_view name) {
    Registry& r = registry();
    std::lock_guard g(r.mutex);
    auto it = r.procedures.find(core::upper(name));
    return it == r.procedures.end() ? Procedure{} : it->second;
}

}  // namespace

void registerProcedure(std::string_view name, Procedure procedure) {
    Registry& r = registry();
    std::lock_guard g(r.mutex);
    // An empty procedure removes the name instead of being stored, which is how
    // unregisterProcedure() works.
    if (procedure) r.procedures[core::upper(name)] = std::move(procedure);
    else r.procedures.erase(core::upper(name));
}

void unregisterProcedure(std::string_view name) { registerProcedure(name, {}); }

bool procedureRegistered(std::string_view name) { return static_cast<bool>(find(name)); }

std::vector<std::string> registeredProcedureNames() {
    Registry& r = registry();
    std::lock_guard g(r.mutex);
    std::vector<std::string> names;
    // The map keeps its keys sorted, so the names come out in upper-case alphabetical order.
    for (const auto& [name, procedure] : r.procedures) names.push_back(name);
    return names;
}

int startProcedure(std::string_view name) {
    Procedure p = find(name);
    if (!p) {
        // An unknown name is only logged: nothing starts and 0 is returned.
        core::debugOutput("procedure " + std::string(name) + " is not part of this program yet");
        return 0;
    }
    return ui::start(std::move(p));
}

bool callProcedure(std::string_view name) {
    Procedure p = find(name);
    if (!p) {
        core::debugOutput("procedure " + std::string(name) + " is not part of this program yet");
        return false;
    }
    p();
    return true;
}

std::vector<std::string_view> frameProcedureNames() {
    // These come in the frame's order, unlike registeredProcedureNames(), which is sorted.
    return {proc::RelojIncorporarMarcadas, proc::VerMarcadas,  proc::RelojArmarPartes,
            proc::Browse_Emplea,           proc::Browse_HoraDev, proc::Informes_HorasDev,
            proc::PersonalSedes,           proc::PersonalLugar,  proc::PersonalUbicacionPersonal,
            proc::PersonalTarjetas,        proc::SeleccionarReloj, proc::RelojEnviarEmails};
}

}  // namespace attendance
