// Entries, spin boxes and multi-line texts: the operator's typing goes to the model as it
// happens, and the program's text comes back only when the program changed it, so that a
// sync does not overwrite what is being typed.
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalBlocker>

#include "platform/qt/controls/families.h"

namespace qtui::renderers {

namespace {

QWidget* createLineEdit(const ui::ControlView& c, RenderHost& host) {
    auto* e = new QLineEdit(host.content());
    const int number = c.number;
    QObject::connect(e, &QLineEdit::textEdited, host.receiver(),
                     [&host, number](const QString& t) { host.typed(number, t); });
    return e;
}

void applyLineEdit(QWidget* w, const ui::ControlView& c, const ControlChange& change, RenderHost& host) {
    auto* e = qobject_cast<QLineEdit*>(w);
    if (!e) return;
    // An entry over a list cell covers the cell, whatever its own place.
    if (const auto cell = cellRect(c, host)) {
        e->setGeometry(*cell);
        e->raise();
    }
    e->setReadOnly(c.readOnly);
    if (change.text && e->text() != toQt(c.text)) {
        QSignalBlocker b(e);
        e->setText(toQt(c.text));
    }
}

// On a toolbar no layout sizes the entry: it takes the width the model gives it.
void applyToolEntry(QWidget* w, const ui::ControlView& c, const ControlChange& change, RenderHost& host) {
    applyLineEdit(w, c, change, host);
    if (c.rect.width > 0) w->setFixedWidth(host.units().px(c.rect.width));
}

QWidget* createText(const ui::ControlView& c, RenderHost& host) {
    auto* t = new QPlainTextEdit(host.content());
    const int number = c.number;
    QObject::connect(t, &QPlainTextEdit::textChanged, host.receiver(), [&host, number, t] {
        ui::Input in{ui::InputKind::Type, number};
        in.text = fromQtLines(t->toPlainText());
        host.send(in);
    });
    return t;
}

void applyText(QWidget* w, const ui::ControlView& c, const ControlChange& change, RenderHost&) {
    auto* t = qobject_cast<QPlainTextEdit*>(w);
    if (!t) return;
    t->setReadOnly(c.readOnly);
    t->setLineWrapMode(c.singleLine ? QPlainTextEdit::NoWrap : QPlainTextEdit::WidgetWidth);
    if (change.text && fromQtLines(t->toPlainText()) != c.text) {
        QSignalBlocker b(t);
        t->setPlainText(toQtLines(c.text));
        t->moveCursor(QTextCursor::End);
    }
}

}  // namespace

const ControlRenderer entry{createLineEdit, applyLineEdit};
const ControlRenderer spin{createLineEdit, applyLineEdit};
const ControlRenderer text{createText, applyText};
const ControlRenderer toolEntry{createLineEdit, applyToolEntry};

}  // namespace qtui::renderers
