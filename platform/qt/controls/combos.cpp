// Drop lists, combos and drop combos: a combo box whose rows are the first column of the
// model's rows. An editable one sends its typing like an entry.
#include <QComboBox>
#include <QLineEdit>
#include <QSignalBlocker>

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
        for (auto& r : c.rows) b->addItem(r.empty() ? QString() : toQt(r[0]));
    }
    if (change.selection) b->setCurrentIndex(c.selected - 1);
    if (b->isEditable() && change.text) b->setEditText(toQt(c.text));
}

}  // namespace

const ControlRenderer combo{createCombo, applyCombo};

}  // namespace qtui::renderers
