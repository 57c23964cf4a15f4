// What the help's tests share: the program's procedures registered as the program does it, and
// waiting for the help window to show a page.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "app/procedures.h"
#include "attendance/common/procedures.h"
#include "attendance/help/help_pages.h"
#include "attendance/hoursreturned/horasdev_report.h"
#include "attendance/hoursreturned/ledger.h"
#include "attendance/masterdata/masterdata.h"
#include "attendance/payroll/payroll.h"
#include "attendance/punches/incorporar_marcadas.h"
#include "attendance/sheets/armar_partes.h"
#include "platform/ui/help.h"
#include "platform/ui/runtime.h"

namespace helptest {

// The program's help collection, as the build compiled it.
inline std::string collection() { return std::string(TARVO_HELP_DIR) + "/tarvo.qhc"; }

inline void registerAllProcedures() {
    app::registerProgramProcedures();
}

inline void unregisterAllProcedures() {
    for (const std::string& name : attendance::registeredProcedureNames()) attendance::unregisterProcedure(name);
}

// The open help windows.
inline std::vector<ui::WindowView> helpWindows(const std::vector<ui::WindowView>& views) {
    std::vector<ui::WindowView> found;
    for (const auto& v : views)
        if (v.control("?HELP")) found.push_back(v);
    return found;
}

// Waits up to a minute for the help window to show `page` beside `pane`; its id, or 0 (the last
// page and pane it showed are then in `shown`).
inline ui::WindowId waitForHelp(const std::string& page, ui::HelpPane pane, std::string* shown = nullptr) {
    ui::WindowId found = 0;
    std::string last = "(no help window)";
    ui::waitForViews(
        [&](const std::vector<ui::WindowView>& views) {
            for (const auto& v : helpWindows(views)) {
                const ui::ControlView* c = v.control("?HELP");
                last = c->text + " pane " + std::to_string(c->choice);
                if (c->text == page && c->choice == static_cast<int>(pane)) found = v.id;
            }
            return found != 0;
        },
        std::chrono::seconds(60));
    if (shown) *shown = last;
    return found;
}

}  // namespace helptest
