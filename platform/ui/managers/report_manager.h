// The report manager: a process whose records print bands of a report, ending in the
// previewer, the printer or a PDF file.
//
// A report procedure derives from it like a process (process_manager.h), over a view or over a
// queue it loaded beforehand: its takeRecord()
// prints the bands of each record, and whatever it prints when the run ends it prints in its
// takeCloseEvent() before calling this class's, which is the standard close handling: when
// the run completed, the report is closed and its pages go
//   - to the previewer first when `preview` is set, and on to the target only when the
//     operator prints them there (discarding them sends nothing);
//   - to the target: the printer (one job of `print.copies` copies to `print.destination`,
//     the printer chosen in the printer set-up when that is empty, else CUPS's default), or the
//     PDF file set with setPdfTarget().
// A run that did not complete (cancelled, no records) sends nothing anywhere. Failures of the
// printer or the PDF file reach the operator through the error manager; outputResult() tells
// the procedure.
#pragma once

#include <optional>
#include <string>

#include "platform/report/report.h"
#include "platform/report/targets.h"
#include "platform/ui/managers/process_manager.h"

namespace ui {

enum class ReportTarget { Printer, Pdf };

// What became of a report's pages.
enum class ReportOutcome {
    None,       // the run did not complete: nothing was sent
    Discarded,  // the operator discarded them in the previewer
    Printed,    // handed to the printer
    Written,    // written to the PDF file
    Failed,     // the printer or the file refused them (outputResult() says why)
};

class ReportManager : public ProcessManager {
public:
    ReportManager(Window& progressWindow, data::View& view, report::Report& report);
    // The same over the rows of a queue loaded beforehand (process_manager.h).
    ReportManager(Window& progressWindow, core::Queue& queue, report::Report& report);

    // Show the previewer before the pages go to their target.
    bool preview = true;
    // The printer target's job: destination, copies, title and the PDF's document information.
    report::PrintRequest print;
    // The section of the settings file that keeps the previewer's position.
    std::string previewSection = "Preview";

    // Makes a PDF file the only target. `windowsPath` is the file's name as the program keeps
    // it ("c:\pdf\parte007.pdf"), resolved through the drive map when the pages are written.
    void setPdfTarget(std::string windowsPath, report::DocumentInfo info);
    ReportTarget target() const { return target_; }
    const std::string& pdfFile() const { return pdfFile_; }

    report::Report& report() { return report_; }
    // The finished pages (empty until the run completed).
    const report::Document& document() const { return document_; }
    ReportOutcome outcome() const { return outcome_; }
    const report::OutputResult& outputResult() const { return result_; }

    // The standard close handling: ends the report and sends the pages (see above).
    core::Level takeCloseEvent() override;

protected:
    // Sends the finished pages to the target; the previewer calls it when the operator prints.
    virtual void sendToTarget();

private:
    report::Report& report_;
    report::Document document_;
    ReportTarget target_ = ReportTarget::Printer;
    std::string pdfFile_;
    report::DocumentInfo pdfInfo_;
    ReportOutcome outcome_ = ReportOutcome::None;
    report::OutputResult result_;
    bool closed_ = false;
};

}  // namespace ui
