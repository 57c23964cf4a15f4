#include "attendance/punches/incorporar_marcadas.h"

#include <algorithm>

#include "attendance/common/globals.h"
#include "attendance/common/procedures.h"
#include "attendance/common/window_procedure.h"
#include "platform/core/errors.h"
#include "platform/data/view.h"
#include "platform/ui/message_box.h"
#include "platform/ui/managers/process_manager.h"

namespace attendance {

namespace {

using Clock = std::chrono::steady_clock;

// The process over the clock file: each line the walk reads is handed to the import, which
// stores the punches batch by batch.
class IncorporarMarcadas : public WindowProcedure<ui::ProcessManager> {
public:
    explicit IncorporarMarcadas(const ImportSettings& settings)
        : WindowProcedure("RelojIncorporarMarcadas", {}, window_, view_), import_(settings), view_(import_.clockFile()) {}

    const PunchImport& import() const { return import_; }
    Clock::duration longestEvent() const { return longestEvent_; }

    Level takeEvent() override {
        const Clock::time_point started = Clock::now();
        const Level level = WindowProcedure::takeEvent();
        longestEvent_ = std::max(longestEvent_, Clock::now() - started);
        return level;
    }

    Level takeRecord() override {
        if (!import_.take(view_.primary().record())) return Level::Cancel;
        return ProcessManager::takeRecord();
    }

    int takeNoRecords() override {
        import_.noRecords();
        return ui::response::Cancelled;
    }

    Level takeAccepted() override {
        if (cancelControl && event().control == cancelControl) operatorStopped_ = true;
        return ProcessManager::takeAccepted();
    }

    Level takeCloseEvent() override {
        operatorStopped_ = true;
        return ProcessManager::takeCloseEvent();
    }

    Level kill() override {
        // A walk that ended as cancelled without the operator asking, and not for want of
        // lines, was stopped by a line it could not read: the file was not read whole.
        if (response_ == ui::response::Completed) import_.endOfFile();
        else if (!operatorStopped_ && import_.outcome() == ImportOutcome::Running) import_.abandon();
        return WindowProcedure::kill();
    }

protected:
    // The targets and the clock file; a file that cannot be opened ends the run before the
    // window shows.
    Level start() override {
        if (!import_.open()) return Level::Fatal;
        ui::addProgressControls(window_, "Cancelar", "Cancel Process");
        view_.setOrder(-1);
        setTimer(10);
        // A slice of the walk may end with a batch being stored: a shorter slice keeps the
        // window answering the operator within a few tens of milliseconds all the same.
        setBatchTime(std::chrono::milliseconds(25));
        setRecordCount(import_.records());
        window_.open();
        window_.setCaption("Processing Records");
        window_.control(ui::kProgressUserString).text("");
        const Level level = ProcessManager::init();
        if (level == Level::Fatal) import_.abandon();
        return level;
    }

    // Once the window has gone: the import's end, and what it refused.
    void release() override {
        const ImportOutcome outcome = import_.finish();
        if (outcome != ImportOutcome::Completed) response_ = ui::response::Cancelled;
        const std::string refused = import_.refusalText();
        if (!refused.empty()) ui::message(refused, "Incorporar Marcadas", ui::Icon::Warning);
    }

private:
    ui::Window window_{ui::WindowKind::Dialog, " Incorporando marcadas ..."};
    PunchImport import_;
    data::View view_;
    Clock::duration longestEvent_{};
    bool operatorStopped_ = false;
};

}  // namespace

ImportWindowRun importWithProgressWindow(const ImportSettings& settings) {
    IncorporarMarcadas process(settings);
    ImportWindowRun run;
    run.response = process.run();
    run.outcome = process.import().outcome();
    run.counts = process.import().counts();
    run.longestEvent = process.longestEvent();
    return run;
}

void RelojIncorporarMarcadas() {
    // Taken once: a clock chosen on another thread meanwhile does not change this run.
    ImportSettings settings;
    settings.clock = GLO::Reloj.load();
    settings.fileName = GLO::ArchivoReloj();
    importWithProgressWindow(settings);
}

void registerPunchProcedures() {
    registerProcedure(proc::RelojIncorporarMarcadas, RelojIncorporarMarcadas);
    registerProcedure(proc::SeleccionarReloj, SeleccionarReloj);
    registerProcedure(proc::VerMarcadas, VerMarcadas);
}

}  // namespace attendance
