// The steps every exporter shares: the output file's name (asking the operator when the request
// gives none), the progress window and its bar, the walk over rows and chosen columns with each
// cell turned into text by its column's picture, and the end (the result opened for the
// operator when asked, the file name cleared, the window closed).
//
// A text exporter uses it like this:
//
//     ExportFrame frame(context, csvLook());
//     if (!frame.chooseFile()) return;             // cancelled, or a name that cannot be used
//     frame.openProgress();
//     if (!frame.openOutput()) return;             // the error manager has told the operator
//     for (std::size_t row = 1; frame.nextRow(row); ++row)
//         for (const PlannedColumn* column : frame.plan().found())
//             ... frame.appendCellText(text, *column) ...
//     frame.finish();
//
// The office exporters use the same name, progress, plan and cell steps and write their
// documents through their own servers.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "export/frame/column_plan.h"
#include "export/frame/language.h"
#include "export/window/context.h"
#include "platform/core/atomic_file.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/message_box.h"
#include "platform/ui/types.h"
#include "platform/ui/window.h"

namespace listexport {

// The progress window's line asking the operator to wait, as the office exporters and the text
// writers have it.
inline constexpr const char* kOfficeWait = "Espere mientras se procesa la exportacion de datos";
inline constexpr const char* kWriterWait = "Espere mientras se procesa la Exportacion de datos";

// What sets one exporter apart.
struct ExporterLook {
    std::string name{};               // for the trace: "Csv"
    std::string extension{};          // appended when missing: ".txt"
    ui::Colour barColour{};
    // The progress window's own texts (Spanish) and icon.
    std::string caption{};
    std::string icon{};
    std::string strExp{};
    // Texts set per language once the window is open; an empty text is not set. The caption
    // and ?STREXP take the same text; Spanish sets ?STREXP only.
    LanguageTexts captionAndExp{};
    // The save dialog's filters per language: the file kind's own "description|pattern|
    // description|pattern", which each language's entry for all files follows. A language
    // without its own shows the Spanish ones.
    LanguageTexts filters{};
    std::string strWait = kOfficeWait;
    LanguageTexts wait{"", "Wacht tot alle gegevens verzameld zijn...", "", "Wait while the export of data is processed",
                       "Wait while the export of data is processed"};
    // The text whose presence anywhere in the name lets it through unchanged; the extension
    // itself when empty. The workbook's ".xlsx" is appended unless ".xls" is there already.
    std::string extensionFound{};
    bool waitCursor = true;
    // Whether the name the request gives (folder and file) gets the extension too.
    bool extensionOnGivenName = false;
    // What the exporter's store does to a name after the extension rule (Calc adds ".ods"),
    // so that the save dialog asks about the file really written; none: nothing.
    std::function<std::string(std::string_view)> storedName{};
};

// The save dialog's filters of `look` in `language`, the entry for all files last.
std::string saveFilters(const ExporterLook& look, Language language);

// Shows a written export (`host`, the file on this machine; `shown`, its name as the program
// writes it) with the desktop's program for it. When nothing can open it the operator is told
// so, in `language`, with the file's name; the trace says either way.
void openExported(const std::filesystem::path& host, const std::string& shown, Language language);
// The extension is appended unless the upper-cased name holds the upper-cased extension
// anywhere (not only at its end).
std::string withExtension(std::string_view name, std::string_view extension);
// The same, appending `extension` unless the upper-cased name holds the upper-cased `found`.
std::string withExtension(std::string_view name, std::string_view extension, std::string_view found);
// The bar's position after `done` of `total` rows: done x 100 / total, truncated.
int barPosition(std::size_t done, std::size_t total);

class ExportFrame {
public:
    ExportFrame(ExportContext& context, ExporterLook look);
    ~ExportFrame();
    ExportFrame(const ExportFrame&) = delete;
    ExportFrame& operator=(const ExportFrame&) = delete;

    // The output's name: asks the operator when the request lacks the folder or the file name,
    // appends the extension, resolves a name from the request through the drive map. False
    // when the operator cancelled (nothing is said) or the name cannot be used (the error
    // manager says why); nothing is written then.
    bool chooseFile();
    // The full name as the program shows it (GLO:Archivo) and the file on this machine. A name
    // chosen in the save dialog is the file system's own: the file is written under it as
    // chosen, and GLO:Archivo shows it as well as the program's code page can.
    const std::string& fileName() const { return context_.options.archivo; }
    const std::filesystem::path& hostPath() const { return hostPath_; }
    // The name the office servers are given: the Windows name of the request, or the name chosen
    // in the dialog with its bytes as the file system has them (a name that begins with "/").
    const std::string& serverName() const { return serverName_; }
    // The file as the operator knows it, kept after GLO:Archivo is cleared: the request's
    // Windows name, or the name chosen in the dialog as the program's code page shows it.
    const std::string& shownName() const { return shownName_; }

    // The progress window, its language texts, the wait cursor and the bar at 1.
    void openProgress();
    ui::Window* progressWindow() { return window_.get(); }

    // The export's columns, planned once.
    const ColumnPlan& plan() const { return plan_; }
    // Reads row `row` of the data queue into its buffer and moves the bar; false past the end.
    bool nextRow(std::size_t row);
    // The cell of `column` in the row last read, appended to `out` as text by `how` (by default
    // as the list shows it); no string of its own per cell.
    void appendCellText(std::string& out, const PlannedColumn& column, CellText how = CellText::Shown) const;
    // The cell's value in the row last read; valid until the next row is read.
    const core::Value& cellValue(const PlannedColumn& column) const;

    // Text exporters: the output file, written under a temporary name.
    bool openOutput();
    // Writes `line` and CR LF, whole.
    void writeLine(std::string_view line);
    // Writes `bytes` as they stand.
    void write(std::string_view bytes);
    core::AtomicFile* output() { return output_.get(); }

    // The end: the file replaces the old one (a failure is the error manager's message naming
    // the file and its cause, and the old file stays), the result is opened when GLO:Preview
    // is set, GLO:Archivo is cleared and the progress window closes. True when written.
    bool finish();
    // Ends without writing (the temporary file goes); GLO:Archivo is cleared.
    void abandon();

    ExportContext& context() { return context_; }
    const ExporterLook& look() const { return look_; }
    const std::string& extensionTest() const { return look_.extensionFound.empty() ? look_.extension : look_.extensionFound; }
    Language language() const { return language_; }

private:
    void setLanguageTexts();
    void reportFailure(const std::string& cause, int code);
    void closeProgress();

    ExportContext& context_;
    ExporterLook look_;
    Language language_;
    std::filesystem::path hostPath_;
    std::string serverName_;
    std::string shownName_;
    ColumnPlan plan_;
    std::unique_ptr<ui::Window> window_;
    std::unique_ptr<ui::WaitCursor> waitCursor_;
    std::unique_ptr<core::AtomicFile> output_;
    std::size_t rowsDone_ = 0;
    int bar_ = 0;
};

// The message number of an output that could not be written, in the error manager's table.
inline constexpr int kOutputNotWritten = 9001;
// Tells the operator, in the program's language, that the file `shown` (named as the program
// shows it: the request's Windows name, or the name chosen in the dialog) could not be
// written, with the technical cause after it for support.
void reportNotWritten(std::string_view shown, std::string_view cause);
// The same as a text, for a box of the exporter's own.
std::string notWrittenText(std::string_view shown, std::string_view cause);

// Trims blanks at both ends (only the blank, 0x20).
std::string_view trimBlanks(std::string_view text);

}  // namespace listexport
