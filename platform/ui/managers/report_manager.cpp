/*
 * Ends a report run. When the progress run completed and its window closes, takeCloseEvent()
 * closes the report into a document and can show it in the previewer. sendToTarget() then prints
 * it or writes it as a PDF, recording the outcome and the output result.
 */
#include "platform/ui/managers/report_manager.h"

#include "platform/core/dospath.h"
#include "platform/core/errors.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/managers/report_previewer.h"

namespace ui {

ReportManager::ReportManager(Window& progressWindow, data::View& view, report::Report& report)
    : ProcessManager(progressWindow, view), report_(report) {}

ReportManager::ReportManager(Window& progressWindow, core::Queue& queue, report::Report& report)
    : ProcessManager(progressWindow, queue), report_(report) {}

void ReportManager::setPdfTarget(std::string windowsPath, report::DocumentInfo info) {
    target_ = ReportTarget::Pdf;
    pdfFile_ = std::move(windowsPath);
    pdfInfo_ = std::move(info);
}

core::Level ReportManager::takeCloseEvent() {
    const core::Level level = ProcessManager::takeCloseEvent();
    // closed_ lets the report close and its pages go out at most once, however many close events
    // arrive; a run that did not complete sends nothing.
    if (closed_ || response_ != response::Completed) return level;
    closed_ = true;
    document_ = report_.close();
    if (preview) {
        // The progress window has done its work: closed now, it cannot stand over the pages.
        window().close();
        ReportPreviewer previewer(document_, previewSection);
        const int answer = previewer.run();
        // Any answer but completed from the previewer discards the pages.
        if (answer != response::Completed) {
            outcome_ = ReportOutcome::Discarded;
            return level;
        }
    }
    sendToTarget();
    return level;
}

void ReportManager::sendToTarget() {
    if (target_ == ReportTarget::Pdf) {
        const core::ResolvedPath file = core::resolvePath(pdfFile_);
        // A name that resolves to no host path fills result_ by hand, sets the thread's error
        // status and reports a create error, writing nothing.
        if (!file.ok()) {
            // No host folder for the name: nothing older can stand there either.
            result_.code = core::errc::kPathNotFound;
            result_.text = "Cannot write " + pdfFile_ + ": " + file.error;
            core::setError(core::errc::kPathNotFound, file.error);
            core::appErrors().throwFile(core::msg::kCreateError, pdfFile_);
            outcome_ = ReportOutcome::Failed;
            return;
        }
        result_ = report::writePdf(document_, file.path, pdfInfo_, report::ErrorDisplay::Show);
        outcome_ = result_.ok() ? ReportOutcome::Written : ReportOutcome::Failed;
        return;
    }
    report::PrintRequest request = print;
    // An empty destination takes the printer currently chosen.
    if (request.destination.empty()) request.destination = currentPrinter();
    const report::PrintResult printed = report::printDocument(document_, request, report::ErrorDisplay::Show);
    result_ = printed;
    outcome_ = printed.ok() ? ReportOutcome::Printed : ReportOutcome::Failed;
}

}  // namespace ui
