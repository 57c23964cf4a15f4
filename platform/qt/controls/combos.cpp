// Drop lists, combos and drop combos: a combo box whose rows are the first column of the
// model's rows. An editable one sends its typing like an entry.
#include <QComboBox>
#include <QLineEdit>
#include <QAbstractItemView>
#include <QSignalBlocker>
#include <QStyle>

#include <algorithm>

#include "platform/core/text.h"

#include "platform/qt/controls/families.h"

namespace qtui::renderers {

namespace {

QWidget* createCombo(const ui::ControlView& c, RenderHost& host) {
    auto* b = new QComboBox(host.content());
    b->setEditable(c.type != ui::ControlType::DropList);
    const int number = c.number;
    QObject::connect(b, QOverload<int>::of(&QComboBox::activated), host.receiver(),
                     [&host, number](int index) { host.picked(ui::InputKind::Pick, number, index + 1); });
    if (QLineEdit* e = b->lineEdit()) {
        // The keys typed into the edit part are the combo's keys (Tab, Enter, alerts).
        host.watch(e, number);
        QObject::connect(e, &QLineEdit::textEdited, host.receiver(),
                         [&host, number](const QString& t) { host.typed(number, t); });
    }
    return b;
}

void applyCombo(QWidget* w, const ui::ControlView& c, const ControlChange& change, RenderHost&) {
    auto* b = qobject_cast<QComboBox*>(w);
    if (!b) return;
    QSignalBlocker blocker(b);
    if (change.first || c.rows != change.old.rows) {
        b->clear();
        // Descriptions come padded to their field's width: the list shows the text, not the
        // blanks, and is as wide as its longest row (never cut with "...").
        for (auto& r : c.rows) b->addItem(r.empty() ? QString() : toQt(core::clip(r[0])));
        b->view()->setTextElideMode(Qt::ElideNone);
        int widest = 0;
        for (int i = 0; i < b->count(); ++i) widest = std::max(widest, b->fontMetrics().horizontalAdvance(b->itemText(i)));
        const int margins = 2 * b->style()->pixelMetric(QStyle::PM_DefaultFrameWidth) +
                            b->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 16;
        b->view()->setMinimumWidth(widest + margins);
    }
    if (change.selection) b->setCurrentIndex(c.selected - 1);
    if (b->isEditable() && change.text) b->setEditText(toQt(c.text));
}

}  // namespace

const ControlRenderer combo{createCombo, applyCombo};

}  // namespace qtui::renderers
