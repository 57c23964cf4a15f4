#include "platform/ui/managers/view_combo.h"

#include <cstdint>

#include "platform/core/text.h"
#include "platform/data/file_manager.h"
#include "platform/data/view.h"

namespace ui {

Use useField(data::Record& record, int field) {
    Use u([&record, field] { return record.value(field); },
          [&record, field](const core::Value& v) { record.setValue(field, v); });
    // Whole-number fields take only what they can hold: a store would keep the low bits.
    switch (record.layout().field(field).kind) {
        case data::FieldKind::Byte: u.within(0, UINT8_MAX); break;
        case data::FieldKind::Short: u.within(INT16_MIN, INT16_MAX); break;
        case data::FieldKind::Long: u.within(INT32_MIN, INT32_MAX); break;
        default: break;
    }
    return u;
}

namespace {

// Whether a carried value equals a target's: numbers by value, texts without trailing blanks
// (an employee number "0015" carried from its text equals 15 in a number target).
bool sameValue(const core::Value& a, const core::Value& b) {
    const bool textA = std::holds_alternative<std::string>(a);
    const bool textB = std::holds_alternative<std::string>(b);
    if (textA && textB) return core::clip(std::get<std::string>(a)) == core::clip(std::get<std::string>(b));
    return toReal(a) == toReal(b);
}

}  // namespace

// ---- ViewRows ---------------------------------------------------------------------------------

ViewRows::ViewRows(data::View& view) : view_(view) {}

int ViewRows::addField(Use source) {
    fields_.push_back(std::move(source));
    stale_ = true;
    return static_cast<int>(fields_.size());
}

void ViewRows::keep(data::FileManager& file) { kept_.push_back(&file); }

void ViewRows::load() {
    // The walk fills the buffers row by row; the procedure's own record must survive it.
    data::FileManager& primary = view_.primary();
    const data::SavedFile savedPrimary = primary.saveFile();
    std::vector<data::SavedFile> saved;
    saved.reserve(kept_.size());
    for (data::FileManager* f : kept_) saved.push_back(f->saveFile());

    std::vector<std::vector<core::Value>> rows;
    rows.reserve(rows_.size());  // mostly as many as the last reading found
    view_.reset();
    while (view_.next() == 0) {
        std::vector<core::Value> row;
        row.reserve(fields_.size());
        for (const Use& f : fields_) row.push_back(f.get());
        rows.push_back(std::move(row));
    }

    for (std::size_t i = kept_.size(); i-- > 0;) kept_[i]->restoreFile(saved[i]);
    primary.restoreFile(savedPrimary);
    stale_ = false;
    // Rows read again as they were keep their version: the list that shows them does not
    // format and copy them all again (a combo reads its rows each time it gets the focus).
    if (rows != rows_ || version_ == 1) {
        rows_ = std::move(rows);
        ++version_;
    }
}

void ViewRows::refresh() {
    if (stale_) load();
}

core::Value ViewRows::cell(std::size_t row, int field) const {
    if (const core::Value* held = heldCell(row, field)) return *held;
    return core::Value{std::string{}};
}

const core::Value* ViewRows::heldCell(std::size_t row, int field) const {
    // A field added since the last reading has no value in the rows yet.
    if (row < 1 || row > rows_.size() || field < 1 || static_cast<std::size_t>(field) > rows_[row - 1].size())
        return nullptr;
    return &rows_[row - 1][static_cast<std::size_t>(field - 1)];
}

bool ViewRows::restore(std::size_t row) const {
    if (row < 1 || row > rows_.size()) return false;
    for (std::size_t i = 0; i < fields_.size(); ++i) fields_[i].set(rows_[row - 1][i]);
    return true;
}

// ---- ViewCombo --------------------------------------------------------------------------------

ViewCombo::ViewCombo(Window& window, const ControlKey& control, data::View& view)
    : window_(window), view_(view), rows_(std::make_shared<ViewRows>(view)) {
    control_ = control.number ? control.number : window.number(control.name);
    open_ = view_.open() == core::Level::Benign;
    if (!control_) return;
    ControlRef c = window_.control(control_);
    c.from(rows_);
    // The entry part shows its variable, except while the operator's text waits to be
    // completed (it reaches no buffer unless it completes to a row) and while no row is the
    // target's (the combo shows nothing; the buffer behind it keeps what it holds).
    shown_ = c.useVariable();
    if (shown_) {
        c.use(Use(
            [this]() -> core::Value {
                if (typedPending_) return core::Value{typed_};
                if (blank_) return core::Value{std::string{}};
                return shown_.get();
            },
            [this](const core::Value& v) {
                typed_ = toText(v);
                typedPending_ = true;
            }));
    }
}

ViewCombo::~ViewCombo() {
    kill();
    // The control no longer reaches this combo's state.
    if (control_ && shown_) window_.control(control_).use(shown_);
}

void ViewCombo::addUpdate(int field, Use target) { updates_.emplace_back(field, std::move(target)); }

void ViewCombo::reset() {
    rows_->invalidate();
    if (control_ && window_.isOpen()) {
        rows_->refresh();
        // A pick or typed text not yet taken stays (the operator's input may be queued
        // behind the event that asked for the reset).
        if (!typedPending_) showTarget();
        window_.display();
    }
}

int ViewCombo::rowOfTarget() const {
    if (updates_.empty()) return 0;
    const auto& [field, target] = updates_.front();
    const core::Value wanted = target.get();
    for (std::size_t r = 1; r <= rows_->rows(); ++r)
        if (const core::Value* carried = rows_->heldCell(r, field); carried && sameValue(*carried, wanted))
            return static_cast<int>(r);
    return 0;
}

void ViewCombo::showTarget() {
    typedPending_ = false;
    if (!followTarget_ || updates_.empty()) return;
    const int row = rowOfTarget();
    if (row > 0) rows_->restore(static_cast<std::size_t>(row));
    blank_ = row == 0;
    window_.control(control_).selected(row);
}

int ViewCombo::completion(std::string_view typed) const {
    const std::string wanted = core::upper(core::clip(typed));
    if (wanted.empty()) return 0;
    const WindowView v = window_.view();
    const ControlView* c = v.control(control_);
    if (!c) return 0;
    for (std::size_t r = 0; r < c->rows.size(); ++r) {
        if (c->rows[r].empty()) continue;
        if (core::upper(c->rows[r][0]).starts_with(wanted)) return static_cast<int>(r) + 1;
    }
    return 0;
}

bool ViewCombo::takeEvent(const Event& event) {
    if (!control_) return false;
    switch (event.kind) {
        case EventKind::OpenWindow:
            rows_->refresh();
            if (defaultSelection_ && (!followTarget_ || rowOfTarget() == 0) && window_.control(control_).selected() == 0 &&
                rows_->rows() > 0) {
                take(1);
                window_.display();
                window_.control(control_).selected(1);
            } else {
                showTarget();
                window_.display();
            }
            break;
        case EventKind::Selected:
            if (event.control == control_) reset();
            break;
        case EventKind::NewSelection:
            if (event.control == control_) take(window_.control(control_).selected());
            break;
        case EventKind::Accepted:
            if (event.control == control_) {
                // A pick leaves its row selected and its text in the entry; typed text
                // completes to the first row that begins with it, whatever the case. Text
                // that begins no row changes nothing: the combo shows its target's row again.
                int row = window_.control(control_).selected();
                const WindowView v = window_.view();
                const ControlView* c = v.control(control_);
                const std::string typed = typedPending_ ? typed_ : c ? c->text : std::string();
                if (!c || row < 1 || row > static_cast<int>(c->rows.size()) || c->rows[row - 1].empty() ||
                    core::clip(c->rows[row - 1][0]) != core::clip(typed))
                    row = completion(typed);
                if (row > 0) {
                    take(row);
                    window_.control(control_).selected(row);
                } else {
                    showTarget();
                }
                window_.display();
            }
            break;
        default:
            break;
    }
    return false;
}

void ViewCombo::take(int row) {
    typedPending_ = false;
    if (row < 1 || !rows_->restore(static_cast<std::size_t>(row))) return;
    blank_ = false;
    for (const auto& [field, target] : updates_) target.set(rows_->cell(static_cast<std::size_t>(row), field));
}

void ViewCombo::kill() {
    if (open_) {
        view_.close();
        open_ = false;
    }
}

}  // namespace ui
