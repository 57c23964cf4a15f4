// Controls that only show something: labels (prompts and strings), pictures and progress bars.
#include <QLabel>
#include <QPixmap>
#include <QProgressBar>
#include <QScrollArea>

#include "platform/qt/controls/families.h"

namespace qtui::renderers {

namespace {

QWidget* createLabel(const ui::ControlView&, RenderHost& host) {
    auto* l = new QLabel(host.content());
    // Plain text: a caption with "<" is not markup. The window turns a prompt into rich text
    // when it becomes the buddy of the control after it (for its Alt mnemonic).
    l->setTextFormat(Qt::PlainText);
    return l;
}

void applyLabel(QWidget* w, const ui::ControlView& c, const ControlChange& change, RenderHost&) {
    if (auto* l = qobject_cast<QLabel*>(w); l && change.text) l->setText(toQt(c.text));
}

QWidget* createToolLabel(const ui::ControlView&, RenderHost&) {
    auto* l = new QLabel;
    l->setContentsMargins(6, 0, 6, 0);
    return l;
}

QWidget* createImage(const ui::ControlView& c, RenderHost& host) {
    if (!c.scroll) return createLabel(c, host);
    // The picture at its own size; scroll bars when it is larger than the control.
    auto* area = new QScrollArea(host.content());
    area->setFrameShape(QFrame::NoFrame);
    area->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    auto* picture = new QLabel;
    picture->setObjectName(QStringLiteral("picture"));
    area->setWidget(picture);
    return area;
}

// A scrolled image shows a file (a previewed page); a plain one shows an icon scaled to the
// control, named by its text or its icon.
void applyImage(QWidget* w, const ui::ControlView& c, const ControlChange& change, RenderHost&) {
    if (auto* area = qobject_cast<QScrollArea*>(w)) {
        if (auto* picture = qobject_cast<QLabel*>(area->widget()); picture && change.text) {
            picture->setPixmap(QPixmap(toQt(c.text)));
            picture->adjustSize();
        }
    } else if (auto* l = qobject_cast<QLabel*>(w)) {
        const QIcon i = icon(c.text.empty() ? c.icon : c.text);
        if (!i.isNull()) l->setPixmap(i.pixmap(w->size()));
    }
}

QWidget* createProgress(const ui::ControlView&, RenderHost& host) { return new QProgressBar(host.content()); }

void applyProgress(QWidget* w, const ui::ControlView& c, const ControlChange&, RenderHost&) {
    if (auto* p = qobject_cast<QProgressBar*>(w)) {
        p->setRange(c.rangeLow, c.rangeHigh);
        p->setValue(c.progress);
        // A bar colour of its own, else the style's.
        const QString sheet = c.barColour ? QString("QProgressBar::chunk { background-color: rgb(%1, %2, %3); }")
                                                .arg(c.barColour->red)
                                                .arg(c.barColour->green)
                                                .arg(c.barColour->blue)
                                          : QString();
        if (p->styleSheet() != sheet) p->setStyleSheet(sheet);
    }
}

}  // namespace

const ControlRenderer label{createLabel, applyLabel};
const ControlRenderer image{createImage, applyImage};
const ControlRenderer progress{createProgress, applyProgress};
const ControlRenderer toolLabel{createToolLabel, applyLabel};

}  // namespace qtui::renderers
