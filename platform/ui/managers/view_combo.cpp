#include "platform/ui/managers/view_combo.h"

#include "platform/core/text.h"
#include "platform/data/file_manager.h"
#include "platform/data/view.h"

namespace ui {

Use useField(data::Record& record, int field) {
    return Use([&record, field] { return record.value(field); },
               [&record, field](const core::Value& v) { record.setValue(field, v); });
}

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

    rows_.clear();
    view_.reset();
    while (view_.next() == 0) {
        std::vector<core::Value> row;
        row.reserve(fields_.size());
        for (const Use& f : fields_) row.push_back(f.get());
        rows_.push_back(std::move(row));
    }

    for (std::size_t i = kept_.size(); i-- > 0;) kept_[i]->restoreFile(saved[i]);
    primary.restoreFile(savedPrimary);
    stale_ = false;
}

void ViewRows::refresh() {
    if (stale_) load();
}

core::Value ViewRows::cell(std::size_t row, int field) const {
    if (row < 1 || row > rows_.size() || field < 1 || field > static_cast<int>(fields_.size()))
        return core::Value{std::string{}};
    return rows_[row - 1][static_cast<std::size_t>(field - 1)];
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
    if (control_) window_.control(control_).from(rows_);
}

ViewCombo::~ViewCombo() { kill(); }

void ViewCombo::addUpdate(int field, Use target) { updates_.emplace_back(field, std::move(target)); }

void ViewCombo::reset() {
    rows_->invalidate();
    if (control_ && window_.isOpen()) window_.display(control_);
}

bool ViewCombo::takeEvent(const Event& event) {
    if (!control_) return false;
    switch (event.kind) {
        case EventKind::OpenWindow:
            if (defaultSelection_ && window_.control(control_).selected() == 0) {
                rows_->refresh();
                if (rows_->rows() > 0) {
                    take(1);
                    window_.display();
                    window_.control(control_).selected(1);
                }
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
                // A pick leaves the row selected; a text typed into the entry part selects
                // the row that shows the same text, if any.
                int row = window_.control(control_).selected();
                const WindowView v = window_.view();
                if (const ControlView* c = v.control(control_)) {
                    const std::string_view typed = core::clip(c->text);
                    if (row < 1 || row > static_cast<int>(c->rows.size()) || c->rows[row - 1].empty() ||
                        core::clip(c->rows[row - 1][0]) != typed) {
                        row = 0;
                        for (std::size_t r = 0; r < c->rows.size(); ++r)
                            if (!c->rows[r].empty() && core::clip(c->rows[r][0]) == typed) {
                                row = static_cast<int>(r) + 1;
                                break;
                            }
                    }
                }
                take(row);
            }
            break;
        default:
            break;
    }
    return false;
}

void ViewCombo::take(int row) {
    if (row < 1 || !rows_->restore(static_cast<std::size_t>(row))) return;
    for (const auto& [field, target] : updates_) target.set(rows_->cell(static_cast<std::size_t>(row), field));
}

void ViewCombo::kill() {
    if (open_) {
        view_.close();
        open_ = false;
    }
}

}  // namespace ui
