// Push buttons, check boxes, option buttons and a frame's tool buttons. A click is a press
// sent to the model; the model, not the widget, decides what is checked.
#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QToolButton>

#include "platform/qt/controls/families.h"

namespace qtui::renderers {

namespace {

QString withoutMnemonic(const QString& s) {
    QString out = s;
    out.remove(QChar('&'));
    return out;
}

template <class Button>
void pressOnClick(Button* b, const ui::ControlView& c, RenderHost& host) {
    const int number = c.number;
    QObject::connect(b, &Button::clicked, host.receiver(), [&host, number] { host.press(number); });
}

QWidget* createButton(const ui::ControlView& c, RenderHost& host) {
    auto* b = new QPushButton(host.content());
    // Enter belongs to the model (its default button or the next field), not to Qt's default.
    b->setAutoDefault(false);
    pressOnClick(b, c, host);
    return b;
}

// A button with a picture shows the picture alone (a small button has no room for both); its
// text stands in only where the picture is missing.
void applyButton(QWidget* w, const ui::ControlView& c, const ControlChange&, RenderHost&) {
    auto* b = qobject_cast<QPushButton*>(w);
    if (!b) return;
    const QIcon i = icon(c.icon);
    b->setIcon(i);
    b->setText(i.isNull() ? toQt(c.text) : QString());
}

QWidget* createCheck(const ui::ControlView& c, RenderHost& host) {
    auto* b = new QCheckBox(host.content());
    pressOnClick(b, c, host);
    return b;
}

QWidget* createRadio(const ui::ControlView& c, RenderHost& host) {
    auto* b = new QRadioButton(host.content());
    b->setAutoExclusive(false);  // the option in the model decides
    pressOnClick(b, c, host);
    return b;
}

void applyCheckable(QWidget* w, const ui::ControlView& c, const ControlChange&, RenderHost&) {
    auto* b = qobject_cast<QAbstractButton*>(w);
    if (!b) return;
    b->setText(toQt(c.text));
    QSignalBlocker blocker(b);
    b->setChecked(c.checked);
}

QWidget* createToolButton(const ui::ControlView& c, RenderHost& host) {
    auto* b = new QToolButton;
    b->setToolButtonStyle(Qt::ToolButtonIconOnly);
    b->setAutoRaise(true);
    pressOnClick(b, c, host);
    return b;
}

// A tool button whose icon is not there shows its text (or its tip) instead of a blank square.
void applyToolButton(QWidget* w, const ui::ControlView& c, const ControlChange&, RenderHost&) {
    auto* t = qobject_cast<QToolButton*>(w);
    if (!t) return;
    const QIcon i = icon(c.icon);
    if (!i.isNull()) {
        t->setIcon(i);
        t->setToolButtonStyle(Qt::ToolButtonIconOnly);
    } else {
        t->setText(withoutMnemonic(toQt(c.text.empty() ? c.tip : c.text)));
        t->setToolButtonStyle(Qt::ToolButtonTextOnly);
    }
}

}  // namespace

const ControlRenderer button{createButton, applyButton};
const ControlRenderer check{createCheck, applyCheckable};
const ControlRenderer radio{createRadio, applyCheckable};
const ControlRenderer toolButton{createToolButton, applyToolButton};

}  // namespace qtui::renderers
