/*
 * Prints a list of queue records as a fixed-width Courier report and hands its pages to the
 * previewer. ListPrinter, a report manager, first opens a progress window, reads the heading texts
 * and logo, and lays out an A4 page. It then walks every record once to size the columns and
 * builds the heading line, turning the page to landscape when that line is too wide for portrait.
 * Each record then becomes one padded detail line while totalled columns add up, and a totals
 * block follows the last one. sendToTarget writes each page as a PDF in a private folder, shows
 * the pages, and prints them only when the previewer answers 1.
 */
#include "export/print/imprimir_queue.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>

#include "export/print/ovpreview.h"
#include "export/window/trace.h"
#include "export/frame/frame.h"
#include "platform/core/datetime.h"
#include "platform/core/dospath.h"
#include "platform/core/errors.h"
#include "platform/core/numbers.h"
#include "platform/core/picture.h"
#include "platform/core/temp_folder.h"
#include "platform/core/text.h"
#include "platform/report/page_files.h"
#include "platform/report/report.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/managers/process_manager.h"
#include "platform/ui/managers/report_manager.h"

namespace listexport {

namespace {

using report::millimetres;

// Each cell, headings included, is cut to this many characters by lineCell.
constexpr std::size_t kColumnText = 100;
// Totals are keyed by this many leading characters of the heading, so two headings that are alike
// that far share one sum.
constexpr std::size_t kTotalName = 50;
// The width of a total's label, dot leader included, in the totals block.
constexpr std::size_t kTotalLabel = 45;
// The title and the two heading lines are cut to these lengths in takeHeadingTexts before the page
// header shows them.
constexpr std::size_t kTitleShown = 100;
constexpr std::size_t kHeaderShown = 70;

// The report is in Courier New; only the two heading lines are in Tahoma. At 8 points 110
// characters fill the portrait body and 164 the landscape one; the title's 100 characters at
// 8.5 points fit the portrait body less 10 mm.
const report::Font kDetailFont{"Courier New", 8};
const report::Font kHeadingFont{"Tahoma", 8};
const report::Font kTitleFont{"Courier New", 8.5, true};
const report::Font kTotalCaptionFont{"Courier New", 9, true};

// The report's units are millimetres: the page body of a landscape page is 280 wide.
constexpr double kPortraitLeft = 6, kPortraitRight = 4;
constexpr double kLandscapeLeft = 5, kLandscapeBody = 280;
// The logo's place: the top right corner of the heading block, above the print date and
// time and clear of the title and the column headings below them.
constexpr double kLogoWidth = 58, kLogoHeight = 9.5;

// substr alone already stops at the end of the text, so a shorter text comes back whole:
// firstChars("abc", 100) is "abc".
std::string firstChars(std::string_view text, std::size_t n) { return std::string(text.substr(0, std::min(n, text.size()))); }

struct Texts {
    std::string caption, strPrt, strWait, pageLabel, totalCaption, countLabel;
};

// The Spanish texts are the starting point. Each other language replaces all of them but keeps
// countLabel, which countLabel() picks from the exact language name and which is empty for a name
// it does not know.
Texts textsFor(std::string_view lenguaje) {
    Texts t{"Impresion....", "Imprimiendo...............", "Espere mientras se procesa la Impresion de datos",
            "P\xE1gina:", "Totales Generales", countLabel(lenguaje)};
    switch (languageOf(lenguaje)) {
        case Language::Holland:
            t = {"Afdrukken.....", "Afdrukken.....", "Wacht tot alle gegevens verzameld zijn...", "Pagina:", "Totaal",
                 t.countLabel};
            break;
        case Language::German:
            t = {"Printing.....", "Bericht wird gedruckt ....", "Bitte ein wenig Geduld - die Daten werden exportiert ...",
                 "Seite:", "Gesamt", t.countLabel};
            break;
        case Language::English:
            t = {"Printing.....", "Printing.....", "Wait while the Impression of data is processed", "Page:", "Totaling",
                 t.countLabel};
            break;
        case Language::Portuguese:
            t = {"Imprimindo .....", "Imprimindo .....", "Wait while the Impression of data is processed", "P\xE1gina:",
                 "Totais finais", t.countLabel};
            break;
        case Language::Spanish:
            break;
    }
    return t;
}

// A column's value as a number for its total; text that is not a number adds 0.
double numberOf(const core::Value& value) {
    return core::realOf(value, core::NumberRule::Whole);
}

struct Total {
    std::string name;  // the heading's first 50 characters
    double sum = 0;
};

class ListPrinter : public ui::ReportManager {
public:
    ListPrinter(ExportContext& context, const ListPrintSender& send)
        : ReportManager(window_, *context.data, report_),
          context_(context),
          send_(send),
          texts_(textsFor(context.options.lenguaje)) {
        // The manager's own preview stays off, because the pages reach the operator through
        // ovpreview in sendToTarget.
        preview = false;
    }

    // Order matters here. The progress window comes first so the record count is set, and layOut
    // runs before measureColumns because buildHeadingLine reads landscape_ and may lay out again.
    // The print date and time are taken once, so every page shows the same moment.
    core::Level init() override {
        openProgress();
        takeHeadingTexts();
        layOut(context_.landscape != 0);
        // Page numbering starts at nroPagina only when it is nonzero; otherwise the report's own
        // first number stands.
        if (context_.options.nroPagina != 0) report_.setFirstPageNumber(context_.options.nroPagina);
        measureColumns();
        buildHeadingLine();
        printDate_ = core::today();
        printTime_ = core::clockTime();
        return ReportManager::init();
    }

    core::Level takeRecord() override {
        std::vector<std::string> texts;
        for (const PlannedColumn& c : plan_->columns()) {
            if (!c.found()) break;  // a column without its table row ends the line
            texts.push_back(cellOf(c));
        }
        // The widths and numeric flags are the first n in plan order, matching the texts gathered.
        // The line is then cut to what the orientation holds.
        detail_ = cut(placeColumns(texts, widthsOf(texts.size()), numericOf(texts.size())));
        // Only the columns up to the first missing one are printed, yet totals look at every found
        // column. With A found, B missing, and C found and totalled, the line shows A alone while
        // C is still summed.
        for (const PlannedColumn& c : plan_->columns()) {
            if (!c.found() || !c.totalled()) continue;
            totalFor(c.chosen->heading).sum += numberOf(context_.data->value(c.field));
        }
        report_.print("DETALLE");
        // rowsPrinted_ feeds the count row of the totals and decides whether totals print at all.
        ++rowsPrinted_;
        return ReportManager::takeRecord();
    }

    // A list without rows still goes to the previewer, with the headings alone.
    int takeNoRecords() override { return ui::response::Completed; }

    core::Level takeCloseEvent() override {
        // Totals follow only a completed run with at least one printed row, so an empty list ends
        // with headings and no totals block.
        if (response() == ui::response::Completed && !report_.closed() && rowsPrinted_ > 0) printTotals();
        return ReportManager::takeCloseEvent();
    }

    ListPrintResult result;

protected:
    void sendToTarget() override {
        window_.close();
        const report::Document& document = this->document();
        // pages and landscape are stored before the folder is made, so they hold even when a later
        // step returns early.
        result.pages = document.pageCount();
        result.landscape = landscape_;
        // Each page as a file of its own; the page list names them in order. The folder goes
        // with everything in it on every way out of here.
        core::PrivateFolder folder("pages");
        if (!folder.ok()) {
            // Nowhere to put the pages: never the working folder, whose files are the operator's.
            core::setFileError(core::errc::kFileSystemError, std::strerror(folder.errorNumber()), folder.errorNumber());
            core::appErrors().throwFile(core::msg::kCreateError, folder.tried().string());
            return;
        }
        std::vector<std::filesystem::path> files;
        std::vector<std::string> pageList;
        std::map<std::string, int> pageOf;
        for (int i = 1; i <= document.pageCount(); ++i) {
            char name[32];
            // Five-digit zero padding keeps the names in page order when sorted: page 12 is
            // page-00012.pdf. pageOf maps each name back to its page number.
            std::snprintf(name, sizeof name, "page-%05d.pdf", i);
            files.push_back(folder.path() / name);
            pageList.push_back(files.back().string());
            pageOf[pageList.back()] = i;
        }
        // When a page file cannot be written, the run stops here: no preview, nothing printed, and
        // no answer stored.
        if (!report::writePageFiles(document, files, report::ErrorDisplay::Show).ok()) return;
        const std::string title = context_.title.substr(0, std::min<std::size_t>(100, context_.title.size()));
        ovpreview(context_, pageList, 100, true, true, title);
        result.answer = context_.previewerResponse;
        // Only answer 1 sends pages to a printer; any other answer ends the run after the preview.
        if (context_.previewerResponse != 1 || pageList.empty()) return;
        std::vector<report::Page> chosen;
        for (const std::string& file : pageList)
            if (auto it = pageOf.find(file); it != pageOf.end()) chosen.push_back(*document.page(it->second));
        report::PrintRequest request;
        request.destination = ui::currentPrinter();
        // The job is titled with titulo when it has text, and otherwise with the list's title.
        request.title = core::clip(context_.options.titulo).empty() ? context_.title
                                                                     : std::string(core::clip(context_.options.titulo));
        request.info.title = request.title;
        const report::Document remainder(std::move(chosen));
        result.pagesSent = remainder.pageCount();
        // A sender given by the caller receives the pages and the request in place of the printer.
        result.printed = send_ ? send_(remainder, request)
                               : report::printDocument(remainder, request, report::ErrorDisplay::Show);
    }

private:
    void openProgress() {
        ui::Window& w = window_;
        w.setCaption(texts_.caption);
        w.at({0, 0, 160, 62}).font({"MS Sans Serif", 8});
        w.add(ui::ControlType::String, "?STRWAIT", {6, 4, 150, 10}, texts_.strWait);
        w.add(ui::ControlType::Image, "?IMAGE1", {6, 16, 16, 16}, "printer.png");
        w.add(ui::ControlType::String, "?STRPRT", {26, 20, 130, 10}, texts_.strPrt);
        // A blue bar where the layout puts it (10, 50, 280, 12 pixels).
        w.add(ui::ControlType::Progress, ui::kProgressThermometer, {7, 36, 146, 8})
            .range(0, 100)
            .progress(1)
            .barColour({0, 0, 255});
        setRecordCount(static_cast<std::int64_t>(context_.data->records()));
    }

    // The report in portrait (page body at 6, 32 mm, heading block from 5, 5 mm), or landscape
    // (page body at 5, 32 mm, 280 wide).
    void layOut(bool landscape) {
        landscape_ = landscape;
        report::PageSetup& s = report_.setup();
        s.paper = report::Paper::A4;
        s.orientation = landscape ? report::Orientation::Landscape : report::Orientation::Portrait;
        s.left = millimetres(landscape ? kLandscapeLeft : kPortraitLeft);
        // In landscape the right margin is whatever leaves a body exactly 280 mm wide. On a 297 mm
        // A4 page that is 297 - 5 - 280 = 12 mm.
        s.right = landscape ? s.width() - s.left - millimetres(kLandscapeBody) : millimetres(kPortraitRight);
        s.top = millimetres(5);
        s.bottom = millimetres(5);
        report_.font() = kDetailFont;
        const int body = s.bodyWidth();
        // The detail line holds 110 or 164 characters; the column-heading line stands over it
        // and shows as much.
        const int line = landscape ? millimetres(290) : body;

        report::Band& h = report_.pageHeader();
        // Header and footer controls are cleared first because layOut can run twice, the second
        // time from buildHeadingLine, and would otherwise add every control again.
        h.controls().clear();
        h.setHeight(millimetres(27));
        // The heading lines stop 62 mm short of the body's right edge and the logo starts 60 mm
        // short of it, leaving a 2 mm gap.
        const int headerWidth = body - millimetres(kLogoWidth + 4);
        h.string({0, 0, headerWidth, millimetres(4)}, "", report::use(header1_)).named("?L:HEADER1").withFont(kHeadingFont);
        h.string({0, millimetres(4.5), headerWidth, millimetres(4)}, "", report::use(header2_))
            .named("?L:HEADER2")
            .withFont(kHeadingFont);
        h.image({body - millimetres(kLogoWidth + 2), 0, millimetres(kLogoWidth), millimetres(kLogoHeight)}, logoFile_)
            .named("?IMAGERT")
            .aligned(report::Align::Right)
            .fitted();
        // The date and time sit at 10 mm, just below the 9.5 mm logo, in two 28 mm fields at 60
        // and 30 mm from the body's right edge.
        h.string({body - millimetres(60), millimetres(10), millimetres(28), millimetres(3.5)}, "@d17", report::use(printDate_))
            .named("?LOC:FECHA");
        h.string({body - millimetres(30), millimetres(10), millimetres(28), millimetres(3.5)}, "@t4", report::use(printTime_))
            .named("?LOC:HORA");
        h.string({0, millimetres(14.5), body - millimetres(10), millimetres(4)}, "", report::use(titleShown_))
            .named("?LOC:TITULOG")
            .withFont(kTitleFont);
        // The grey box at 20 mm lies behind the column-heading line printed at 21 mm.
        h.box({0, millimetres(20), body - millimetres(5), millimetres(6)}).named("?BOX2").noBorder().filled(0xE6E6E6);
        h.string({0, millimetres(21), line, millimetres(3.5)}, "", report::use(heading_)).named("?LOC:TITULO");

        report_.pageFooter().controls().clear();
        report::Band& f = report_.pageFooter();
        f.setHeight(millimetres(7));
        f.box({0, 0, body - millimetres(5), millimetres(6)}).named("?BOX3").noBorder().filled(0xE6E6E6);
        // The page label sits at 235 mm in landscape and 45 mm from the body's right edge in
        // portrait, with the number 15 mm to its right.
        const int labelX = landscape ? millimetres(235) : body - millimetres(45);
        f.text({labelX, millimetres(1), millimetres(15), millimetres(3.5)}, texts_.pageLabel).named("?STRING7");
        f.string({labelX + millimetres(15), millimetres(1), millimetres(10), millimetres(3.5)}, "@n3",
                 report_.pageNumberValue())
            .named("?LOC:PAGINA");

        // The detail and totals bands are built only once. A second layOut, after the switch to
        // landscape, just widens the detail string to the new line.
        if (!report_.band("DETALLE")) {
            report::Band& d = report_.detail("DETALLE", millimetres(3.4));
            d.string({0, 0, line, millimetres(3.4)}, "", report::use(detail_)).named("?LOC:DETALLE");
            report::Band& t = report_.detail("TOTAL", millimetres(9));
            t.box({0, millimetres(2), body - millimetres(5), millimetres(6)}).named("?BOX4").noBorder().filled(0xE6E6E6);
            t.string({millimetres(1), millimetres(3), millimetres(80), millimetres(4)}, "", report::use(totalCaption_))
                .named("?STRTOTAL")
                .withFont(kTotalCaptionFont);
            // The label shows its 45 characters; the number its 15 positions to the right.
            const int label = report::textWidth(kDetailFont, std::string(kTotalLabel + 1, 'M'));
            report::Band& g = report_.detail("TG", millimetres(3.6));
            g.string({0, 0, label, millimetres(3.6)}, "", report::use(totalLabel_)).named("?LOC:TOTALD");
            g.string({label, 0, report::textWidth(kDetailFont, std::string(16, '0')), millimetres(3.6)}, "@n-15.`2",
                     report::use(totalValue_), report::Align::Right)
                .named("?LOC:TOTALG");
        } else {
            report_.control("?LOC:DETALLE")->at.width = line;
        }
    }

    // The texts of the heading block, and the logo when it can be read: said once when not.
    void takeHeadingTexts() {
        titleShown_ = firstChars(context_.title, kTitleShown);
        header1_ = firstChars(context_.options.header1, kHeaderShown);
        header2_ = firstChars(context_.options.header2, kHeaderShown);
        const std::string_view path = core::clip(context_.options.pathImagen);
        // A blank path means no logo and no error.
        if (path.empty()) return;
        const core::ResolvedPath logo = core::resolvePath(path);
        if (!logo.ok()) {
            core::setError(core::errc::kPathNotFound, logo.error);
        } else if (std::error_code ec; !std::filesystem::is_regular_file(logo.path, ec)) {
            core::setError(core::errc::kFileNotFound);
        } else if (const report::Picture picture = report::loadPicture(logo.path); !picture) {
            core::setFileError(core::errc::kFileSystemError, picture.error);
        } else {
            logoFile_ = logo.path.string();
            return;
        }
        // Each failure sets its own error first, and one throw then reports the path as the
        // options gave it. Success returns before reaching it.
        core::appErrors().throwFile(core::msg::kOpenError, path);
    }

    std::string cellOf(const PlannedColumn& c) const {
        std::string text;
        c.appendText(text, context_.data->value(c.field), CellText::Shown);
        // The text goes through lineCell, so widths and detail lines count the same cut, blanked
        // text.
        return lineCell(text);
    }

    // First pass: each column as wide as its longest text.
    void measureColumns() {
        // plan_ is made here, so measureColumns must run before buildHeadingLine and takeRecord
        // use it.
        plan_.emplace(context_);
        widths_.assign(plan_->columns().size(), 0);
        core::Queue& data = *context_.data;
        // Every record is read once here before printing starts, so the queue is walked twice in
        // all. Widths are indexed by position - 1.
        for (std::size_t row = 1; row <= data.records(); ++row) {
            data.get(row);
            for (const PlannedColumn* c : plan_->found()) {
                int& width = widths_[static_cast<std::size_t>(c->position) - 1];
                width = std::max(width, static_cast<int>(cellOf(*c).size()));
            }
        }
    }

    void buildHeadingLine() {
        std::vector<std::string> headings;
        for (const PlannedColumn& c : plan_->columns()) {
            std::string heading = lineCell(c.chosen->heading);
            int& width = widths_[static_cast<std::size_t>(c.position) - 1];
            // A heading wider than every value widens its column: the heading Amount over values
            // of at most 4 characters gives width 6.
            width = std::max(width, static_cast<int>(heading.size()));
            headings.push_back(std::move(heading));
        }
        const std::string line = placeColumns(headings, widthsOf(headings.size()), numericOf(headings.size()));
        DebugTrace(" LongLine " + std::to_string(core::clip(line).size()));
        // The room the columns take on every line, up to the end of the last one's width: a
        // long last column under a short heading needs it as much as a long heading does.
        if (takenWidth(line, headings.size()) > kPortraitLine && !landscape_) layOut(true);
        heading_ = cut(line);
        DebugTrace("Loc:TituloG  = " + titleShown_);
    }

    std::string cut(std::string line) const {
        const std::size_t limit = landscape_ ? kLandscapeLine : kPortraitLine;
        // Characters past the orientation's limit are dropped, so the rightmost columns of a
        // too-wide list do not print.
        if (line.size() > limit) line.resize(limit);
        return line;
    }

    std::vector<int> widthsOf(std::size_t n) const {
        std::vector<int> w;
        // n must not exceed the number of planned columns, since widths_ was sized to exactly that
        // many.
        for (std::size_t i = 0; i < n; ++i) w.push_back(widths_[i]);
        return w;
    }
    std::vector<bool> numericOf(std::size_t n) const {
        std::vector<bool> v;
        for (std::size_t i = 0; i < n; ++i) v.push_back(plan_->columns()[i].numeric);
        return v;
    }

    Total& totalFor(std::string_view heading) {
        // Totals are found by linear search. A new name is appended with sum 0, so the totals
        // print in the order their columns were first met.
        const std::string name(heading.substr(0, std::min(kTotalName, heading.size())));
        for (Total& t : totals_)
            if (t.name == name) return t;
        totals_.push_back({name, 0});
        return totals_.back();
    }

    void printTotals() {
        totalCaption_ = texts_.totalCaption;
        report_.print("TOTAL");
        // The first row under the caption is the record count, under the language's count label.
        totalLabel_ = firstChars(texts_.countLabel, kTotalLabel);
        totalValue_ = static_cast<double>(rowsPrinted_);
        report_.print("TG");
        for (const Total& t : totals_) {
            // The label is the name after core::clip followed by dots, cut to 45 characters:
            // Importe (7 characters) gets 38 dots as its leader.
            std::string label = std::string(core::clip(t.name)) + std::string(kTotalLabel, '.');
            label.resize(kTotalLabel);
            totalLabel_ = label;
            totalValue_ = t.sum;
            report_.print("TG");
        }
    }

    ui::Window window_{ui::WindowKind::Dialog, "Impresion...."};
    report::Report report_;
    ExportContext& context_;
    const ListPrintSender& send_;
    Texts texts_;
    std::optional<ColumnPlan> plan_;  // made once the list is laid out
    std::vector<int> widths_;         // each column's, as wide as its longest text
    std::vector<Total> totals_;
    bool landscape_ = false;
    std::string titleShown_, header1_, header2_, logoFile_, heading_, detail_, totalCaption_, totalLabel_;
    double totalValue_ = 0;
    core::Date printDate_ = 0;
    core::Time printTime_ = 0;
    std::int64_t rowsPrinted_ = 0;
};

}  // namespace

std::string lineCell(std::string_view text) {
    // The text is clipped before the cut to 100 characters. Tabs and line breaks are then blanked,
    // so a cell cannot break the fixed-width line.
    std::string t(core::clip(text));
    if (t.size() > kColumnText) t.resize(kColumnText);
    for (char& c : t)
        if (c == '\t' || c == '\r' || c == '\n') c = ' ';
    return t;
}

std::string placeColumns(const std::vector<std::string>& texts, const std::vector<int>& widths,
                         const std::vector<bool>& numeric) {
    std::string line;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        // A negative width counts as 0. Text longer than its width is kept whole and pushes the
        // later columns right.
        const std::size_t width = static_cast<std::size_t>(std::max(0, widths[i]));
        const std::string& t = texts[i];
        const std::size_t pad = width > t.size() ? width - t.size() : 0;
        // Numeric columns are right-aligned and the others left-aligned.
        if (numeric[i]) line.append(pad, ' ').append(t);
        else line.append(t).append(pad, ' ');
        // Two blanks follow the first column and one follows each later column. Example: texts A
        // and 12, widths 3 and 4, the second numeric, give "A  " + 2 blanks + "  12" + 1 blank, 10
        // characters in all.
        line.append(i == 0 ? 2 : 1, ' ');
    }
    return line;
}

std::size_t takenWidth(const std::string& line, std::size_t columns) {
    // placeColumns ends the line with the blanks that follow the last column.
    const std::size_t after = columns == 0 ? 0 : columns == 1 ? 2 : 1;
    return line.size() > after ? line.size() - after : 0;
}

std::string countLabel(std::string_view lenguaje) {
    const std::string_view l = core::clip(lenguaje);
    // The name must match exactly after clipping; any other name gives an empty label.
    if (l == "Spanish") return "Total de Registros...........................................:";
    if (l == "Holland") return "Aantal kolommen ..............................................:";
    if (l == "German") return "Anzahl Datens\xE4tze ............................................:";
    if (l == "English") return "Number of Rows ...............................................:";
    if (l == "Portuguese") return "Total de Registros...........................................:";
    return "";
}

ListPrintResult printList(ExportContext& context, const ListPrintSender& send) {
    // Without data nothing is shown or printed, and the result is default-built.
    if (!context.data) return {};
    ListPrinter printer(context, send);
    printer.run();
    return printer.result;
}

// Prints with the default sender and drops the result.
void ImprimirQueue(ExportContext& context) { printList(context); }

}  // namespace listexport
