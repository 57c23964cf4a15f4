/*
 * Runs the export window. The operator moves columns between an offered list and the context's
 * chosen list, reorders, renames and marks them for totals, can build sort keys in a side panel,
 * and presses an output button whose procedure writes the export. The lists read the context's
 * vectors through row sources, so each action edits a vector and then redisplays. init describes
 * the controls, opens the window and then adjusts it: hidden outputs, language, panel width.
 * takeAccepted sends each accepted control to its action.
 */
#include "export/window/export_window.h"

#include <algorithm>
#include <optional>

#include "export/window/outputs.h"
#include "export/window/request_reader.h"
#include "export/window/trace.h"
#include "export/frame/frame.h"
#include "platform/core/errors.h"
#include "platform/core/text.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/keys.h"
#include "platform/ui/row_source.h"
#include "platform/ui/window.h"
#include "platform/ui/window_manager.h"

namespace listexport {

namespace {

using ui::ControlType;

// The chosen columns (heading, icon number) as rows of a list.
class ColumnRows : public ui::RowSource {
public:
    // Keeps a reference to the vector, so the list shows later edits once redisplayed; the vector
    // must outlive the list.
    explicit ColumnRows(const std::vector<ChosenColumn>& columns) : columns_(columns) {}
    std::size_t rows() const override { return columns_.size(); }
    core::Value cell(std::size_t row, int field) const override {
        // Rows are 1-based: row 1 reads element 0, so row must be within 1..rows().
        const ChosenColumn& c = columns_[row - 1];
        if (field == 1) return c.heading;
        // Field 2 is the icon number, 1 plain or 2 totalled; any other field gives an empty text.
        if (field == 2) return std::int64_t{c.icon};
        return std::string();
    }

private:
    const std::vector<ChosenColumn>& columns_;
};

// The sort keys: direction and heading.
class OrderRows : public ui::RowSource {
public:
    explicit OrderRows(const std::vector<SortKey>& keys) : keys_(keys) {}
    std::size_t rows() const override { return keys_.size(); }
    core::Value cell(std::size_t row, int field) const override {
        const SortKey& k = keys_[row - 1];
        // The direction becomes a one-character text, "+" or "-".
        if (field == 1) return std::string(1, k.orden);
        if (field == 2) return k.descripcion;
        return std::string();
    }

private:
    const std::vector<SortKey>& keys_;
};

// A text per language for one control: holland, german, english, portuguese; an empty text
// keeps the Spanish one.
struct ControlTexts {
    const char* id;
    bool tip;  // the tip, else the text
    const char* holland;
    const char* german;
    const char* english;
    const char* portuguese;
};

// "+ product" texts get the spreadsheet product word appended.
constexpr ControlTexts kLanguageTexts[] = {
    {"?GCOLSEL", false, "Geselecteerde kolommen", "Ausgew\xE4hlte Felder", "Selected Columns", "Colunas Selecionadas "},
    {"?GCOLDISP", false, "Beschikbare kolommen", "Verf\xFCgbare Felder", "Available Columns", "Colunas Dispon\xEDveis"},
    {"?IMPRIME", true, "Afdrukken ", "Drucken ", "Print ", "Imprimir "},
    {"?ASCII", true, "Exporteren naar ASCII ", "Export nach ASCII ", "Export to ASCII ", "Exportar para ASCII "},
    {"?HTML", true, "Exporteren naar HTML ", "Export nach HTML", "Export to HTML ", "Exportar para HTML "},
    {"?XML", true, "Exporteren naar XML ", "Export nach XML", "Export to XML ", "Exportar para XML "},
    {"?WORD", true, "Exporteren naar Word ", "Export nach Word", "Export to Word ", "Exportar para Word "},
    {"?MOVEDOWN", true, "Neer ", "nach unten bewegen", "Down ", "Mover para baixo "},
    {"?MOVEUP", true, "Op", "nach oben bewegen", "Up", "Mover para cima "},
    {"?SALIR", true, "Sluiten ", "Ende  ", "Exit ", "Sair "},
    {"?MODIFICAR", true, "Wijzig header", "\xDC" "berschrift \xE4ndern", "Change Header", "Trocar descri\xE7\xE3o da Coluna "},
    {"?TOTAL", true, "Totaal ", "Aufsummierung", "Totalling ", ""},
    {"?SETPRINTER", true, "Print Setup", "Drucker-Einstellungen", "Print Setup", ""},
    {"?GLO:PREVIEW", false, "Open bestand ", "", "Open File ", ""},
    {"?GCOLORDER", false, "Selected Order ", "Ausgew\xE4hlte Sortierfolge ", "Selected Order ", "Selected Order "},
    {"?L:YES_ORDER", false, "To Select Order", "ortierfolge festlegen", "To Select Order", "To Select Order"},
    {"?ASC_DESC", false, "Ascending / Descending", "aufsteigend / absteigend", "Ascending / Descending",
     "Ascending / Descending"},
};

// The Excel button's tip in each language, without the product word; applyLanguage appends "
// Excel" or " Calc".
struct ExcelTip {
    const char* holland;
    const char* german;
    const char* english;
    const char* portuguese;
};
constexpr ExcelTip kExcelTip = {"Exporteren naar ", "Export nach ", "Export to ", "Exportar para "};

// The text of `language` among the four others; Spanish gives an empty text.
std::string inLanguage(Language language, const char* holland, const char* german, const char* english,
                       const char* portuguese) {
    // The Spanish slot is left empty, so an empty result tells the caller to keep the Spanish
    // text.
    return LanguageTexts{"", holland, german, english, portuguese}.in(language);
}

// Two columns matching OrderRows' fields: a centred one-character sign, 6 wide, and a 30-character
// heading, 80 wide.
std::vector<ui::ListColumn> orderColumns() {
    ui::ListColumn sign;
    sign.width = 6;
    sign.picture = "@s1";
    sign.align = ui::Align::Center;
    ui::ListColumn heading;
    heading.width = 80;
    heading.picture = "@s30";
    return {sign, heading};
}

// Geometry of the two states of the order panel.
constexpr int kNarrowWidth = 283;
// The narrow width 283 ends just left of the order panel at x 286. The wide width 420 takes in the
// group, which ends at x 416.
constexpr int kWideWidth = 420;

class ExportWindow : public ui::WindowManager {
public:
    // Bases are built before members, so window_ does not exist yet when the base constructor
    // runs; the base can only keep the reference then.
    explicit ExportWindow(ExportContext& context) : WindowManager(window_), context_(context) {}

    core::Level init() override {
        name_.emplace("Export001");
        takeRequest();
        // Anything but Benign from the base stops init before the window is described or opened.
        if (const core::Level l = WindowManager::init(); l != core::Level::Benign) return l;
        errors = &core::appErrors();
        describe();
        // openState must follow open. setPanel recentres the window only once it is open, and
        // openState hides controls and posts events to the open window.
        window_.open();
        openState();
        return core::Level::Benign;
    }

    core::Level kill() override {
        const core::Level l = WindowManager::kill();
        name_.reset();
        return l;
    }

    core::Level takeAccepted() override {
        // Output buttons are matched first through outputOf. Accepting either list itself moves
        // its selected row across, as that list's arrow button does.
        const int c = event().control;
        if (c == yesOrder_) toggleOrderPanel();
        else if (const auto output = outputOf(c)) produce(*output);
        else if (c == salir_) window_.post(ui::Event{ui::EventKind::CloseWindow});
        else if (c == entry_) finishEdit();
        else if (c == modificar_) startEdit();
        else if (c == addOrder_) addOrder();
        else if (c == delOrder_) deleteOrder();
        else if (c == ascDesc_) toggleDirection();
        else if (c == selectSome_ || c == available_) moveToChosen();
        else if (c == deselectSome_ || c == selected_) moveToOffered();
        else if (c == deselectAll_) moveAllToOffered();
        else if (c == selectAll_) moveAllToChosen();
        else if (c == total_) toggleTotal();
        else if (c == moveUp_) move(-1);
        else if (c == moveDown_) move(+1);
        // The base still sees every accepted event after the action has run.
        return WindowManager::takeAccepted();
    }

    core::Level takeFieldEvent() override {
        // The right button on the chosen list: totals and leaving out, in Spanish whatever the
        // language, each acting as its button does.
        if (event().kind == ui::EventKind::ContextMenu && event().control == selected_) {
            // Choices are 1-based; any other answer posts nothing.
            const int choice = ui::popupMenu({"Totalizar ", "Omitir"}, {"total.png", "back2.png"});
            // Posting an accept rather than calling the action routes the choice through
            // takeAccepted, exactly like a button press.
            if (choice == 1) window_.post(ui::Event{ui::EventKind::Accepted, total_});
            if (choice == 2) window_.post(ui::Event{ui::EventKind::Accepted, deselectSome_});
            return core::Level::Notify;
        }
        // Enter in the heading editor completes it, as Tab does.
        if (event().kind == ui::EventKind::AlertKey && event().key == ui::key::Enter && window_.focus() == entry_) {
            // Pressing Tab moves focus out of the entry.
            window_.pressKey(ui::key::Tab);
            return core::Level::Notify;
        }
        return WindowManager::takeFieldEvent();
    }

private:
    void describe() {
        ui::Window& w = window_;
        w.setCaption(context_.title);
        w.font({"MS Sans Serif", 8}).at({0, 0, 442, 213});
        // The panel and group numbers are kept so that setPanel can widen and narrow them.
        panel_ = w.add(ControlType::Panel, "?PANELIPEN", {3, 3, 277, 207}).number();
        group_ = w.add(ControlType::Group, "?GSELECCION", {3, 3, 277, 180}).number();
        w.add(ControlType::Group, "?GCOLDISP", {8, 10, 110, 150}, "Columnas &Disponibles");
        available_ = w.add(ControlType::List, "?AVAILABLE", {12, 22, 102, 134})
                         .from(std::make_shared<ColumnRows>(offered_))
                         .number();
        selectSome_ = w.add(ControlType::Button, "?SELECTSOME", {122, 40, 20, 18}).icon("forward.png").number();
        selectAll_ = w.add(ControlType::Button, "?SELECTALL", {122, 62, 20, 18}).icon("der_todos.png").number();
        deselectSome_ = w.add(ControlType::Button, "?DESELECTSOME", {122, 84, 20, 18}).icon("back.png").number();
        deselectAll_ = w.add(ControlType::Button, "?DESELECTALL", {122, 106, 20, 18}).icon("Izq_todos.png").number();
        w.add(ControlType::Group, "?GCOLSEL", {146, 10, 110, 150}, "Columnas &Seleccionadas");
        // The chosen list reads the context's vector itself, so edits go straight into what the
        // exporters receive.
        selected_ = w.add(ControlType::List, "?SELECTED", {150, 22, 102, 134})
                        .from(std::make_shared<ColumnRows>(context_.chosen))
                        .rowIcons({"~no.png", "~total.png"}, 2)
                        .number();
        // Laid over the chosen list and bound to editText_; it stays hidden until startEdit places
        // it over one cell.
        entry_ = w.add(ControlType::Entry, "?LOC:ENTRY", {150, 22, 102, 10}).picture("@s50").use(ui::use(editText_)).hide().number();
        moveUp_ = w.add(ControlType::Button, "?MOVEUP", {259, 30, 18, 18}).icon("up.png").tip("Mover Arriba").number();
        moveDown_ = w.add(ControlType::Button, "?MOVEDOWN", {259, 52, 18, 18}).icon("down.png").tip("Mover Abajo").number();
        modificar_ = w.add(ControlType::Button, "?MODIFICAR", {259, 74, 18, 18}).icon("edit.png").tip("Editar Titulo Columna").number();
        total_ = w.add(ControlType::Button, "?TOTAL", {259, 96, 18, 18}).icon("t2.png").tip("Totalizar Campo").number();

        struct OutputButton {
            const char* id;
            const char* icon;
            const char* tip;
            Output output;
        };
        const OutputButton outputs[] = {
            {"?IMPRIME", "printer.png", "Imprimir", Output::Print},
            {"?EXCEL", "Excel.png", "Exportar a Excel", Output::Excel},
            {"?ASCII", "XPAscii.ico.png", "Exportar a ASCII (Texto)", Output::Ascii},
            {"?HTML", "ie.png", "Exportar a HTML", Output::Html},
            {"?XML", "XML.png", "Exportar a XML", Output::Xml},
            {"?WORD", "Word.png", "Exportar a Word", Output::Word},
        };
        // The buttons sit 27 apart from x 8, at 8, 35, 62, 89, 116 and 143, which leaves room for
        // print setup at 176.
        int x = 8;
        for (const OutputButton& b : outputs) {
            const int n = w.add(ControlType::Button, b.id, {x, 164, 24, 22}).icon(b.icon).tip(b.tip).number();
            // Stored as Excel even under OO; resolve turns it into Calc at press time through
            // outputOf.
            outputButtons_.push_back({n, b.output});
            x += 27;
        }
        w.add(ControlType::Button, "?SETPRINTER", {176, 164, 24, 22})
            .icon("164.png")
            .tip("Configuracion Impresora")
            .std(ui::StdAction::PrintSetup);
        salir_ = w.add(ControlType::Button, "?SALIR", {241, 164, 34, 22}).icon("exit.png").tip("Salir").number();
        // Bound to options.preview, which Export001 stores back as a carried option when the
        // export ends.
        w.add(ControlType::Check, "?GLO:PREVIEW", {8, 192, 130, 10}, "Visualiza Archivo Exportacion")
            .use(ui::use(context_.options.preview))
            .values("1", "0");
        // yesOrderFlag_ takes the check's 1 or 0, which toggleOrderPanel reads.
        yesOrder_ = w.add(ControlType::Check, "?L:YES_ORDER", {150, 192, 100, 10}, "Selecciona Orden")
                        .use(ui::use(yesOrderFlag_))
                        .values("1", "0")
                        .number();

        // The order panel, right of x 283.
        ascDesc_ = w.add(ControlType::Button, "?ASC_DESC", {290, 8, 124, 16}, "Ascendente / Descendente")
                       .icon("order.png")
                       .number();
        // Hidden at first; setPanel shows the group with the wide window and hides it with the
        // narrow one.
        gorder_ = w.add(ControlType::Group, "?GORDER", {286, 26, 130, 134}).hide().number();
        addOrder_ = w.add(ControlType::Button, "?ADDORDER", {290, 40, 20, 18}, {}, gorder_).icon("forward.png").number();
        delOrder_ = w.add(ControlType::Button, "?DELORDER", {290, 62, 20, 18}, {}, gorder_).icon("garbage_full.png").number();
        w.add(ControlType::Group, "?GCOLORDER", {314, 28, 100, 130}, "Ordenamiento", gorder_);
        listOrder_ = w.add(ControlType::List, "?LIST_ORDER", {318, 40, 92, 114}, {}, gorder_)
                         .columns(orderColumns())
                         .from(std::make_shared<OrderRows>(context_.order))
                         .number();
    }

    void openState() {
        ui::Window& w = window_;
        // Outputs are offered by substring of the upper-cased list. For example, "html,prt" keeps
        // HTML and Print and hides the rest; print is named "PRT".
        const std::string files = core::upper(context_.salidaFiles);
        struct Offered {
            const char* id;
            const char* name;
        };
        for (const Offered& o : {Offered{"?HTML", "HTML"}, Offered{"?EXCEL", "EXCEL"}, Offered{"?WORD", "WORD"},
                                 Offered{"?ASCII", "ASCII"}, Offered{"?XML", "XML"}, Offered{"?IMPRIME", "PRT"}})
            if (files.find(o.name) == std::string::npos) w[o.id].hide();
        // The window starts with no sort keys, whatever the context held.
        context_.order.clear();
        const bool oo = context_.options.oo != 0;
        product_ = oo ? " Calc" : " Excel";
        if (oo) {
            w["?EXCEL"].icon("~ec_calc.png").tip(std::string("Exportar a ") + product_);
            // Under OO the Word button is hidden whatever salidaFiles says.
            w["?WORD"].hide();
        }
        // Outputs whose exporters are not plugged in stay hidden.
        for (const auto& [number, output] : outputButtons_)
            if (!outputProcedure(resolve(output))) w[number].hide();
        // Row 1 is selected only when there is one. The posted NewSelection lets the list react to
        // it.
        if (!context_.chosen.empty()) w[selected_].selected(1);
        w.post(ui::Event{ui::EventKind::NewSelection, selected_});
        applyLanguage();
        // Enter is raised as an alert key so that takeFieldEvent can turn it into Tab inside the
        // heading editor.
        w.alert(ui::key::Enter);
        // With conOrden 0 the order check is hidden, so the sort panel can never be opened.
        if (context_.conOrden == 0) w[yesOrder_].hide();
        // Starts narrow. The window is open by now, so unless it sits at x 0 it keeps its centre
        // while shrinking.
        setPanel(false);
        w.display();
    }

    void applyLanguage() {
        const Language language = languageOf(context_.options.lenguaje);
        if (language == Language::Spanish) return;
        ui::Window& w = window_;
        for (const ControlTexts& t : kLanguageTexts) {
            const std::string text = inLanguage(language, t.holland, t.german, t.english, t.portuguese);
            if (text.empty()) continue;
            if (t.tip) w[t.id].tip(text);
            else w[t.id].text(text);
        }
        // ?EXCEL has no row in kLanguageTexts; its tip is built here so that the product word
        // follows the language text.
        w["?EXCEL"].tip(inLanguage(language, kExcelTip.holland, kExcelTip.german, kExcelTip.english,
                                   kExcelTip.portuguese) +
                        product_);
    }

    Output resolve(Output output) const {
        // Only Excel changes: with the OO option it becomes Calc; every other output is returned
        // unchanged.
        if (output == Output::Excel && context_.options.oo != 0) return Output::Calc;
        return output;
    }

    std::optional<Output> outputOf(int control) const {
        for (const auto& [number, output] : outputButtons_)
            if (number == control) return resolve(output);
        return std::nullopt;
    }

    void produce(Output output) {
        window_.update();
        const OutputProcedure procedure = outputProcedure(output);
        // A missing procedure does nothing. This covers Calc and Excel, which may differ in what
        // is plugged in.
        if (!procedure) return;
        // Sorting happens only when keys exist, and a false from sortData skips the export
        // altogether.
        if (!context_.order.empty() && !sortData(context_)) return;
        procedure(context_);
        window_.display();
    }

    // The order panel opens and closes with its check box; closing it discards the order.
    void toggleOrderPanel() {
        // yesOrderFlag_ already holds the check's new value through its binding.
        if (yesOrderFlag_ != 0) {
            setPanel(true);
        } else {
            context_.order.clear();
            setPanel(false);
        }
        window_.display();
    }

    void setPanel(bool open) {
        ui::Window& w = window_;
        ui::Rect r = w.rect();
        const int width = open ? kWideWidth : kNarrowWidth;
        const int centre = r.x + r.width / 2;
        r.width = width;
        // Keeps the centre. For example, x 100 at width 283 has centre 241; opening gives x 241 −
        // 210 = 31. A centre under 210 clamps x to 0, and a window at x 0 stays put.
        if (w.isOpen() && r.x != 0) r.x = std::max(0, centre - width / 2);
        w.at(r);
        ui::Rect p = w[panel_].rect();
        // The panel and group stay 6 narrower than the window, 277 or 414, matching their widths
        // in describe.
        p.width = width - 6;
        w[panel_].at(p);
        ui::Rect g = w[group_].rect();
        g.width = width - 6;
        w[group_].at(g);
        ui::Rect s = w[salir_].rect();
        // Exit moves to 370 when open and back to 241 when closed; it is 34 wide either way.
        s.x = open ? 370 : 241;
        w[salir_].at(s);
        w[gorder_].hide(!open);
        w[ascDesc_].hide(!open);
    }

    int selectedChosen() const {
        // selected() needs a non-const window, hence the cast. Any row outside 1..size, such as no
        // selection, gives 0.
        const int row = const_cast<ui::Window&>(window_)[selected_].selected();
        return row >= 1 && row <= static_cast<int>(context_.chosen.size()) ? row : 0;
    }

    void startEdit() {
        const int row = selectedChosen();
        if (!row) return;
        editing_ = row;
        // The heading is cut to 50 characters to fit the entry's @s50 picture.
        editText_ = context_.chosen[static_cast<std::size_t>(row) - 1].heading.substr(0, 50);
        window_[entry_].justify(ui::Align::Right).overCell(selected_, row, 1).unhide();
        window_.display(entry_);
        window_.select(entry_);
    }

    void finishEdit() {
        if (editing_ >= 1 && editing_ <= static_cast<int>(context_.chosen.size()))
            context_.chosen[static_cast<std::size_t>(editing_) - 1].heading = std::string(core::clip(editText_));
        editing_ = 0;
        // Detaching the entry from its cell before hiding it leaves it free for the next
        // startEdit.
        window_[entry_].overCell(0, 0, 0).hide();
        window_.display();
        window_.select(selected_);
    }

    void addOrder() {
        const int row = selectedChosen();
        if (!row) return;
        const ChosenColumn& c = context_.chosen[static_cast<std::size_t>(row) - 1];
        std::string name;
        if (context_.data) {
            const auto& fields = context_.data->fields();
            // The field name comes from the data queue by the column's id. An id outside the
            // queue's fields, or no data queue, leaves the name empty.
            if (c.id >= 1 && c.id <= static_cast<int>(fields.size())) name = fields[static_cast<std::size_t>(c.id) - 1].name;
        }
        for (const SortKey& k : context_.order)
            if (k.column == c.id) return;
        // A new key starts ascending, with the heading cut to 30 and the field name cut to 100.
        context_.order.push_back({'+', c.heading.substr(0, 30), name.substr(0, 100), c.id});
        window_.display(listOrder_);
        // The new key is last, so selecting the last row highlights it.
        window_[listOrder_].selected(static_cast<int>(context_.order.size()));
    }

    int selectedOrder() const {
        const int row = const_cast<ui::Window&>(window_)[listOrder_].selected();
        return row >= 1 && row <= static_cast<int>(context_.order.size()) ? row : 0;
    }

    void deleteOrder() {
        const int row = selectedOrder();
        if (!row) return;
        context_.order.erase(context_.order.begin() + (row - 1));
        window_.display(listOrder_);
    }

    void toggleDirection() {
        const int row = selectedOrder();
        if (!row) return;
        SortKey& k = context_.order[static_cast<std::size_t>(row) - 1];
        // Any direction but '-' becomes '-', so the sign only ever alternates.
        k.orden = k.orden == '-' ? '+' : '-';
        window_.display(listOrder_);
    }

    // A column moves between the lists with all it carries: heading, number, total mark and
    // styles.
    void moveToChosen() {
        const int row = window_[available_].selected();
        if (row < 1 || row > static_cast<int>(offered_.size())) return;
        // A chosen column is appended at the end of the chosen list, whatever its old place.
        context_.chosen.push_back(offered_[static_cast<std::size_t>(row) - 1]);
        offered_.erase(offered_.begin() + (row - 1));
        window_.display();
    }

    void moveToOffered() {
        const int row = selectedChosen();
        if (!row) return;
        offered_.push_back(context_.chosen[static_cast<std::size_t>(row) - 1]);
        context_.chosen.erase(context_.chosen.begin() + (row - 1));
        window_.display();
    }

    void moveAllToOffered() {
        // Every chosen column goes back in order after the offered ones; nothing is left for the
        // exporters.
        offered_.insert(offered_.end(), context_.chosen.begin(), context_.chosen.end());
        context_.chosen.clear();
        window_.display();
    }

    void moveAllToChosen() {
        context_.chosen.insert(context_.chosen.end(), offered_.begin(), offered_.end());
        offered_.clear();
        window_.display();
    }

    void toggleTotal() {
        const int row = selectedChosen();
        if (!row) return;
        ChosenColumn& c = context_.chosen[static_cast<std::size_t>(row) - 1];
        // Any icon but 1 becomes 1, so a stray value resets to plain.
        c.icon = c.icon == 1 ? 2 : 1;
        window_.display();
    }

    void move(int step) {
        const int row = selectedChosen();
        if (!row) return;
        const int to = row + step;
        // At either end the move does nothing. For example, row 1 with step −1 gives 0.
        if (to < 1 || to > static_cast<int>(context_.chosen.size())) return;
        // Row 3 with step −1 swaps rows 3 and 2, and the selection follows to 2.
        std::swap(context_.chosen[static_cast<std::size_t>(row) - 1], context_.chosen[static_cast<std::size_t>(to) - 1]);
        window_.display();
        window_[selected_].selected(to);
    }

    ExportContext& context_;
    std::optional<core::ProcedureName> name_;
    ui::Window window_{ui::WindowKind::Dialog, kExportWindowCaption};
    // Columns the operator left out. They start empty here and are filled only by moving chosen
    // columns across.
    std::vector<ChosenColumn> offered_;
    std::vector<std::pair<int, Output>> outputButtons_;
    // The default is replaced in openState by the OO option's choice.
    std::string product_ = " Excel";
    std::string editText_;
    // Sized to bind to the order check, which stores "1" or "0" in it.
    std::int32_t yesOrderFlag_ = 0;
    // Zero means no heading is being edited; otherwise it is the 1-based chosen row.
    int editing_ = 0;
    int panel_ = 0, group_ = 0, available_ = 0, selected_ = 0, entry_ = 0;
    int selectSome_ = 0, selectAll_ = 0, deselectSome_ = 0, deselectAll_ = 0;
    int moveUp_ = 0, moveDown_ = 0, modificar_ = 0, total_ = 0, salir_ = 0, yesOrder_ = 0;
    int ascDesc_ = 0, gorder_ = 0, addOrder_ = 0, delOrder_ = 0, listOrder_ = 0;
};

}  // namespace

// The window lives only for this call and returns when the operator closes it.
void runExportWindow(ExportContext& context) { ExportWindow(context).run(); }

}  // namespace listexport
