// Entries, spin boxes and multi-line texts: the operator's typing goes to the model as it
// happens, and the program's text comes back only when the program changed it, so that a
// sync does not overwrite what is being typed.
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QSpinBox>

#include <cstdlib>

#include "platform/qt/controls/families.h"
#include "platform/ui/keys.h"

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
    const Qt::Alignment across = c.justify == ui::Align::Right    ? Qt::AlignRight
                                 : c.justify == ui::Align::Center ? Qt::AlignHCenter
                                                                  : Qt::AlignLeft;
    if (e->alignment() != (across | Qt::AlignVCenter)) e->setAlignment(across | Qt::AlignVCenter);
    if (change.text && e->text() != toQt(c.text)) {
        // The program's new text (a refused one shown again, a value the program set) stays
        // wholly selected when the old one was: what is typed next still replaces it.
        const bool whole = e->hasFocus() && !e->text().isEmpty() && e->selectedText() == e->text();
        QSignalBlocker b(e);
        e->setText(toQt(c.text));
        if (whole) e->selectAll();
    }
}

// On a toolbar no layout sizes the entry: it takes the width the model gives it.
void applyToolEntry(QWidget* w, const ui::ControlView& c, const ControlChange& change, RenderHost& host) {
    applyLineEdit(w, c, change, host);
    if (c.rect.width > 0) w->setFixedWidth(host.units().px(c.rect.width));
}

// A spin box whose arrows ask the model: a click on an arrow is the Up or Down key, which the
// model turns into the next value in its range and step, and the value comes back through
// apply. Typing goes to the model as in an entry; the model refuses what is out of range.
class ModelSpinBox : public QSpinBox {
public:
    ModelSpinBox(QWidget* parent, RenderHost& host, int number) : QSpinBox(parent), host_(host), number_(number) {}

    void stepBy(int steps) override {
        // A key goes to the focused control: the arrows' spin box takes the focus first.
        host_.send(ui::Input{ui::InputKind::Select, number_});
        ui::Input in{ui::InputKind::Key, number_};
        in.key = steps > 0 ? ui::key::Up : ui::key::Down;
        for (int i = 0; i < std::abs(steps); ++i) host_.send(in);
    }

private:
    RenderHost& host_;
    int number_;
};

QWidget* createSpin(const ui::ControlView& c, RenderHost& host) {
    auto* s = new ModelSpinBox(host.content(), host, c.number);
    s->setKeyboardTracking(true);
    s->setAccelerated(false);
    const int number = c.number;
    QLineEdit* edit = s->findChild<QLineEdit*>();
    // The keys typed into the edit part are the spin box's keys (Tab, Enter, the arrows).
    host.watch(edit, number);
    QObject::connect(edit, &QLineEdit::textEdited, host.receiver(),
                     [&host, number](const QString& t) { host.typed(number, t); });
    return s;
}

void applySpin(QWidget* w, const ui::ControlView& c, const ControlChange& change, RenderHost&) {
    auto* s = qobject_cast<QSpinBox*>(w);
    if (!s) return;
    QSignalBlocker b(s);
    s->setReadOnly(c.readOnly);
    s->setRange(c.rangeLow, c.rangeHigh);
    s->setSingleStep(c.step);
    if (change.text) {
        bool ok = false;
        const int value = toQt(c.text).trimmed().toInt(&ok);
        if (ok) s->setValue(value);
        else if (auto* e = s->findChild<QLineEdit*>()) e->setText(toQt(c.text));
    }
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
const ControlRenderer spin{createSpin, applySpin};
const ControlRenderer text{createText, applyText};
const ControlRenderer toolEntry{createLineEdit, applyToolEntry};

}  // namespace qtui::renderers
