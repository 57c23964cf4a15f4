// Push buttons, check boxes, option buttons and a frame's tool buttons. A click is a press
// sent to the model; the model, not the widget, decides what is checked.
#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QStyle>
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

// Whether a button `width` pixels wide holds its picture and its caption side by side, as the
// style draws them: the frame and margins, the picture, the gap and the caption's letters.
bool captionFits(const QPushButton& b, const QString& caption, const QSize& iconSize) {
    const QStyle* style = b.style();
    const int frame = style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, &b);
    const int margin = style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, &b);
    const int gap = 4;  // what the styles leave between a button's picture and its caption
    const int needed = 2 * frame + margin + iconSize.width() + gap + b.fontMetrics().horizontalAdvance(caption);
    return needed <= b.width() && iconSize.height() + 2 * frame <= b.height();
}

// A button shows its picture and its caption (with its &-letter) wherever the caption fits
// beside the picture, and the caption alone when there is no picture. Where the button is too
// small for both it shows the picture, with the caption as its tip and its &-letter still
// pressing it. The caption is its accessible name whatever it shows.
void applyButton(QWidget* w, const ui::ControlView& c, const ControlChange&, RenderHost&) {
    auto* b = qobject_cast<QPushButton*>(w);
    if (!b) return;
    const QIcon i = icon(c.icon);
    const QString caption = toQt(c.text);
    const QString plain = withoutMnemonic(caption);
    b->setIcon(i);
    const bool both = i.isNull() || caption.isEmpty() || captionFits(*b, plain, b->iconSize());
    // Setting the text also sets the &-letter's shortcut; without the text it is set here.
    b->setText(both ? caption : QString());
    if (!both) b->setShortcut(QKeySequence::mnemonic(caption));
    // The program's own tip, which the window has set, wins.
    if (!both && c.tip.empty()) b->setToolTip(plain);
    else if (both && c.tip.empty() && !b->toolTip().isEmpty() && b->toolTip() == plain) b->setToolTip(QString());
    b->setAccessibleName(plain.isEmpty() ? withoutMnemonic(toQt(c.tip)) : plain);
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
    if (!c.text.empty()) t->setAccessibleName(withoutMnemonic(toQt(c.text)));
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
