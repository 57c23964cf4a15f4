/*
 * Carries out the steps every exporter shares: naming the output, either from the request's folder
 * and file or through the save dialog; the progress window and its bar; reading rows of the data
 * queue and turning cells into text through the column plan; and writing an atomic output file
 * that finish commits. An ExportFrame is driven in order: chooseFile, openProgress, openOutput for
 * the text exporters, nextRow for each row with appendCellText or cellValue, then finish or
 * abandon. chooseFile fills hostPath_, serverName_, shownName_ and options.archivo, which every
 * later step reads. finish and abandon clear archivo, and the destructor drops an unfinished
 * output and closes the window.
 */
#include "export/frame/frame.h"

#include <cerrno>
#include <mutex>

#include "export/window/trace.h"
#include "platform/core/codepage.h"
#include "platform/core/dospath.h"
#include "platform/core/errors.h"
#include "platform/core/text.h"

namespace listexport {

namespace {

std::vector<ui::FileFilter> parseFilters(std::string_view pairs) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= pairs.size()) {
        const std::size_t bar = pairs.find('|', start);
        parts.emplace_back(pairs.substr(start, bar == std::string_view::npos ? std::string_view::npos : bar - start));
        if (bar == std::string_view::npos) break;
        start = bar + 1;
    }
    std::vector<ui::FileFilter> filters;
    for (std::size_t i = 0; i + 1 < parts.size(); i += 2) filters.push_back({parts[i], parts[i + 1]});
    return filters;
}

// The runtime's error code for an operating-system error.
int codeOf(int error) {
    // Every errno number not listed here, zero included, becomes the general file-system error.
    switch (error) {
    case ENOENT:
    case ENOTDIR: return core::errc::kPathNotFound;
    case EACCES:
    case EPERM:
    case EROFS: return core::errc::kAccessDenied;
    default: return core::errc::kFileSystemError;
    }
}

}  // namespace

namespace {

// "The exported file could not be opened", then the file's name.
void tellNotOpened(const std::string& shown, Language language) {
    // Built once per process; the caller appends a line break and the file's name after the chosen
    // text.
    static const LanguageTexts texts{"No se pudo abrir el archivo exportado:",
                                     "Het ge\xEBxporteerde bestand kon niet worden geopend:",
                                     "Die exportierte Datei konnte nicht ge\xF6" "ffnet werden:",
                                     "The exported file could not be opened:",
                                     "N\xE3o foi poss\xEDvel abrir o arquivo exportado:"};
    static const LanguageTexts captions{"Visualiza Archivo Exportacion", "Open bestand", "Datei \xF6" "ffnen",
                                        "Open File", "Abrir arquivo"};
    DebugTrace("ShellExecute fallo " + shown);
    ui::message(texts.in(language) + "\r\n" + shown, captions.in(language), ui::Icon::Warning);
}

}  // namespace

void openExported(const std::filesystem::path& host, const std::string& shown, Language language) {
    // The lambda captures the name and language by value, so it stays valid after this call
    // returns. A false return is told to the operator here at once, so either way the operator
    // hears of a failure.
    const bool started = ui::shellOpenFile(host, [shown, language] { tellNotOpened(shown, language); });
    if (started) DebugTrace("ShellExecute ok " + shown);
    else tellNotOpened(shown, language);
}

std::string saveFilters(const ExporterLook& look, Language language) {
    static const LanguageTexts allFiles{"Todos los Archivos|*.*", "Alles|*.*", "Alle Dateien|*.*", "All Files|*.*",
                                        "Todos los Archivos|*.*"};
    const std::string& own = look.filters.in(language);
    // The exporter's filters fall back to the Spanish entry when the language has none. For
    // example, English with only "Texto|*.txt" set gives "Texto|*.txt|All Files|*.*".
    return (own.empty() ? look.filters.spanish : own) + "|" + allFiles.in(language);
}

// The extension serves both as the text appended and as the text looked for.
std::string withExtension(std::string_view name, std::string_view extension) {
    return withExtension(name, extension, extension);
}

std::string withExtension(std::string_view name, std::string_view extension, std::string_view found) {
    std::string out(core::clip(name));
    // Trailing blanks go first, and the test ignores case and position. "Lista.TXT" stays as it
    // is, "lista" becomes "lista.txt", and "datos.txt.bak" is left unchanged because ".TXT" occurs
    // inside it.
    if (core::upper(out).find(core::upper(found)) == std::string::npos) out += extension;
    return out;
}

int barPosition(std::size_t done, std::size_t total) {
    // No rows gives 0 rather than a division by zero. Otherwise the result is truncated: 3 of 7
    // rows gives 300 / 7 = 42.
    if (total == 0) return 0;
    return static_cast<int>(done * 100 / total);
}

std::string notWrittenText(std::string_view shown, std::string_view cause) {
    // The name loses its trailing blanks; a cause, when given, follows after a blank line.
    std::string text = "No se pudo escribir el archivo " + std::string(core::clip(shown)) + ".";
    if (!cause.empty()) text += "\n\nDetalle: " + std::string(cause);
    return text;
}

void reportNotWritten(std::string_view shown, std::string_view cause) {
    static std::once_flag defined;
    // The message is defined in the error manager's table at most once per process, even when
    // several threads report at the same time.
    std::call_once(defined, [] {
        core::appErrors().define(kOutputNotWritten, core::Level::Program, " MENSAJE AL OPERADOR", "%Message");
    });
    core::appErrors().throwMessage(kOutputNotWritten, notWrittenText(shown, cause));
}

// trimLeft takes the leading blanks and clip the trailing ones.
std::string_view trimBlanks(std::string_view text) { return core::clip(core::trimLeft(text)); }

// The plan is built from the context here, once, before any row is read; the language comes from
// the request's name for it.
ExportFrame::ExportFrame(ExportContext& context, ExporterLook look)
    : context_(context), look_(std::move(look)), language_(languageOf(context.options.lenguaje)), plan_(context) {}

ExportFrame::~ExportFrame() {
    output_.reset();  // an output never finished leaves no temporary file
    closeProgress();
}

bool ExportFrame::chooseFile() {
    CarriedOptions& o = context_.options;
    // Cleared first, so every false return leaves no name behind.
    o.archivo.clear();
    const std::string folder(core::clip(o.pathOutput));
    const std::string name(core::clip(o.fileName));
    // A request missing either the folder or the file name goes to the save dialog.
    if (folder.empty() || name.empty()) {
        // The file the chosen name stands for, as the file system names it: the question
        // whether to replace it is asked about the file really written.
        const ui::ChosenFile toFile = [this](const std::filesystem::path& chosen) {
            std::string name = withExtension(chosen.native(), look_.extension, extensionTest());
            if (look_.storedName) name = look_.storedName(name);
            return std::filesystem::path(name);
        };
        std::optional<std::filesystem::path> chosen =
            ui::saveFile(saveCaption(language_), {}, parseFilters(saveFilters(look_, language_)), {}, toFile,
                         toolkitLanguage(language_));
        // An absent or empty path means the operator cancelled; only the trace records it.
        if (!chosen || chosen->empty()) {
            DebugTrace("Exportacion " + look_.name + ": cancelada");
            return false;
        }
        // The server gets the file system's own bytes, while archivo holds the same name converted
        // to the program's code page.
        hostPath_ = std::filesystem::absolute(*chosen);
        serverName_ = hostPath_.native();
        o.archivo = core::utf8ToCp1252(serverName_);
    } else {
        // One "\" between them: a folder given as "c:\" names the file "c:\lista", the name
        // the clerk knows, never "c:\\lista".
        std::string full = folder + (folder.back() == '\\' || folder.back() == '/' ? "" : "\\") + name;
        // A given name gets the extension only when the exporter asks for it, tested with
        // extensionTest().
        if (look_.extensionOnGivenName) full = withExtension(full, look_.extension, extensionTest());
        o.archivo = full;
        // When the name cannot be resolved through the drive map, the error code is set, the
        // operator is told, and archivo is emptied again.
        const core::ResolvedPath resolved = core::resolvePath(full);
        if (!resolved.ok()) {
            DebugTrace("Exportacion " + look_.name + ": " + full + " " + resolved.error);
            core::setError(core::errc::kPathNotFound, resolved.error);
            reportNotWritten(full, resolved.error);
            o.archivo.clear();
            return false;
        }
        hostPath_ = resolved.path;
        serverName_ = full;
    }
    // Kept so that the operator's messages can still name the file after finish clears archivo.
    shownName_ = o.archivo;
    DebugTrace("Archivo " + o.archivo);
    return true;
}

void ExportFrame::openProgress() {
    window_ = std::make_unique<ui::Window>(ui::WindowKind::Dialog, look_.caption);
    ui::Window& w = *window_;
    w.at({0, 0, 160, 50}).font({"MS Sans Serif", 8});
    w.add(ui::ControlType::String, "?STRWAIT", {6, 4, 150, 10}, look_.strWait);
    w.add(ui::ControlType::Image, "?IMAGE1", {6, 16, 16, 16}, look_.icon);
    w.add(ui::ControlType::String, "?STREXP", {26, 20, 130, 10}, look_.strExp);
    w.add(ui::ControlType::Progress, "?PROGRESS", {6, 36, 148, 8}).range(0, 100).progress(0).barColour(look_.barColour);
    w.open();
    // Must follow open(): setLanguageTexts does nothing while there is no window.
    setLanguageTexts();
    if (look_.waitCursor) waitCursor_ = std::make_unique<ui::WaitCursor>();
    // The bar starts at 1, so nextRow redraws it only once the rows reach 2%.
    bar_ = 1;
    w["?PROGRESS"].progress(bar_);
    rowsDone_ = 0;
}

void ExportFrame::setLanguageTexts() {
    if (!window_) return;
    ui::Window& w = *window_;
    const std::string& exp = look_.captionAndExp.in(language_);
    const std::string& wait = look_.wait.in(language_);
    // German keeps every text the window opened with.
    if (language_ == Language::German) return;
    if (language_ == Language::Spanish) {
        // The window speaks Spanish already; only the export line changes. A name outside the
        // five keeps every resource text.
        if (core::clip(context_.options.lenguaje) == "Spanish" && !exp.empty()) w["?STREXP"].text(exp);
        return;
    }
    if (!exp.empty()) {
        w.setCaption(exp);
        w["?STREXP"].text(exp);
    }
    if (!wait.empty()) w["?STRWAIT"].text(wait);
}

// Returns false when there is no data queue or when `row` is past the last record. rowsDone_
// counts the rows read since openProgress, and the bar follows that count. With 250 records, the
// third row gives 300 / 250 = 1, which matches bar_, so nothing is redrawn; the fifth row gives 2
// and moves the bar.
bool ExportFrame::nextRow(std::size_t row) {
    core::Queue* data = context_.data;
    if (!data || row > data->records()) return false;
    data->get(row);
    ++rowsDone_;
    const int position = barPosition(rowsDone_, data->records());
    // The bar moves on whole percentages only.
    if (window_ && position != bar_) {
        bar_ = position;
        (*window_)["?PROGRESS"].progress(bar_);
    }
    return true;
}

const core::Value& ExportFrame::cellValue(const PlannedColumn& column) const {
    // Reads the buffer that nextRow filled, so the value belongs to the row last read.
    return context_.data->field(column.field);
}

void ExportFrame::appendCellText(std::string& out, const PlannedColumn& column, CellText how) const {
    column.appendText(out, context_.data->field(column.field), how);
}

// On failure the operator is told, and abandon clears archivo and closes the window.
bool ExportFrame::openOutput() {
    output_ = std::make_unique<core::AtomicFile>(hostPath_);
    if (output_->ok()) return true;
    reportFailure(output_->error(), output_->errorNumber());
    abandon();
    return false;
}

void ExportFrame::writeLine(std::string_view line) {
    // Without an open output, nothing is written.
    if (!output_) return;
    output_->write(line);
    output_->write("\r\n");
}

void ExportFrame::write(std::string_view bytes) {
    if (output_) output_->write(bytes);
}

void ExportFrame::reportFailure(const std::string& cause, int error) {
    // The trace names archivo, while the operator's message names shownName_, because archivo may
    // already be cleared. The errno number picks the runtime's code.
    DebugTrace("Exportacion " + look_.name + ": " + context_.options.archivo + " " + cause);
    core::setError(codeOf(error), cause);
    reportNotWritten(shownName_, cause);
}

bool ExportFrame::finish() {
    bool written = true;
    if (output_) {
        // commit replaces the old file; the output is dropped whether or not it succeeded.
        written = output_->commit();
        if (!written) reportFailure(output_->error(), output_->errorNumber());
        output_.reset();
    }
    waitCursor_.reset();
    // Opens the result only when the file was written and preview is set. This must come before
    // archivo is cleared, since the name is passed from it.
    if (written && context_.options.preview != 0) {
        openExported(hostPath_, context_.options.archivo, language_);
    }
    context_.options.archivo.clear();
    closeProgress();
    return written;
}

void ExportFrame::abandon() {
    // Dropping the output without commit discards the temporary file.
    output_.reset();
    waitCursor_.reset();
    context_.options.archivo.clear();
    closeProgress();
}

void ExportFrame::closeProgress() {
    // The cursor goes before the window; a second call finds nothing left to do.
    waitCursor_.reset();
    if (window_) {
        window_->close();
        window_.reset();
    }
}

}  // namespace listexport
