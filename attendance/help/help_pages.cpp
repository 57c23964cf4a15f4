/*
 * Maps each procedure that opens a window to the help page of its windows, and hands that map to
 * the window runtime. helpPages builds the 27-row table once, on its first call; helpPageOf scans
 * it, comparing upper-cased names; setUpHelp puts the collection, caption, both fixed pages and a
 * lookup closure into ui::HelpSetup and passes it to ui::setHelp.
 */
#include "attendance/help/help_pages.h"

#include "platform/core/text.h"
#include "platform/ui/help.h"

namespace attendance {

// Several procedures share a page: RelojArmarPartes and RelojArmarPartesPRT both give parte.html.
const std::vector<std::pair<std::string_view, std::string_view>>& helpPages() {
    // A procedure whose windows have no row here gets the contents page.
    static const std::vector<std::pair<std::string_view, std::string_view>> pages = {
        {"Main", "marco.html"},
        {"AboutWindow", "marco.html"},
        {"SeleccionarReloj", "incorporar.html"},
        {"RelojIncorporarMarcadas", "incorporar.html"},
        {"VerMarcadas", "marcadas.html"},
        {"RelojArmarPartes", "parte.html"},
        {"RelojArmarPartesPRT", "parte.html"},
        {"RelojArmarPartesPDF", "emails.html"},
        {"RelojEnviarEmails", "emails.html"},
        {"PersonalSedes", "sedes.html"},
        {"upPersonalSedes", "sedes.html"},
        {"PersonalLugar", "lugares.html"},
        {"upPersonalLugar", "lugares.html"},
        {"PersonalUbicacionPersonal", "ubicacion.html"},
        {"upPersonalUbicacionPersonal", "ubicacion.html"},
        {"PersonalTarjetas", "tarjetas.html"},
        {"upPersonalTarjetas", "tarjetas.html"},
        {"Pasar_Datos_Emplea", "tarjetas.html"},
        {"Exportar_Datos_Tarjetas", "tarjetas.html"},
        {"Browse_Emplea", "empleados.html"},
        {"Browse_HoraDev", "horas.html"},
        {"IngresoHHMM", "horas.html"},
        {"Transferir_HDLegajo", "horas.html"},
        {"Informes_HorasDev", "informe_horas.html"},
        {"HorasDevPRT", "informe_horas.html"},
        {"Export001", "exportar.html"},
        {"ovpreview", "vista_previa.html"},
    };
    return pages;
}

std::string helpPageOf(std::string_view procedure) {
    // Both sides are upper-cased, so "browse_horadev" finds "Browse_HoraDev".
    const std::string wanted = core::upper(procedure);
    for (const auto& [name, page] : helpPages())
        if (core::upper(name) == wanted) return std::string(page);
    return {};
}

void setUpHelp(const std::filesystem::path& collection) {
    ui::HelpSetup setup;
    setup.collection = collection;
    setup.caption = "Ayuda";
    setup.contentsPage = std::string(kHelpContentsPage);
    setup.helpOnHelpPage = std::string(kHelpOnHelpPage);
    // Each lookup the runtime makes scans the table again.
    setup.pageOf = [](std::string_view procedure) { return helpPageOf(procedure); };
    ui::setHelp(std::move(setup));
}

}  // namespace attendance
