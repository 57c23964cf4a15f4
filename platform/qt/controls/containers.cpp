// Controls that hold or frame others: sheets of tabs, groups, panels, boxes, lines, and the
// invisible hot regions. The controls inside sit on the window's content, not on these widgets;
// these only draw behind them.
#include <QFrame>
#include <QGroupBox>
#include <QMouseEvent>
#include <QRegion>
#include <QStyleOptionTabWidgetFrame>
#include <QStylePainter>

#include "platform/ui/event.h"
#include <QSignalBlocker>
#include <QTabBar>
#include <QTabWidget>

#include <vector>

#include "platform/qt/controls/families.h"

namespace qtui::renderers {

namespace {

// A sheet on a window with a background picture lets the picture show through its pages, as
// prompts and groups do: of its pane it draws only the border. Without a picture it is drawn
// as the style draws it.
class SheetWidget : public QTabWidget {
public:
    using QTabWidget::QTabWidget;
    bool seeThrough = false;

protected:
    void paintEvent(QPaintEvent* e) override {
        if (!seeThrough || documentMode()) return QTabWidget::paintEvent(e);
        QStyleOptionTabWidgetFrame option;
        initStyleOption(&option);
        option.rect = style()->subElementRect(QStyle::SE_TabWidgetTabPane, &option, this);
        const int border = 2;
        QStylePainter p(this);
        p.setClipRegion(QRegion(option.rect).subtracted(QRegion(option.rect.adjusted(border, border, -border, -border))));
        p.drawPrimitive(QStyle::PE_FrameTabWidget, option);
    }
};

QWidget* createSheet(const ui::ControlView& c, RenderHost& host) {
    auto* t = new SheetWidget(host.content());
    const int number = c.number;
    QObject::connect(t->tabBar(), &QTabBar::tabBarClicked, host.receiver(), [&host, number](int index) {
        if (index >= 0) host.picked(ui::InputKind::Pick, number, index + 1);
    });
    return t;
}

// The tabs are controls of their own in the model (children of the sheet); the sheet shows
// one empty page per tab and the model shows or hides the controls of each.
void applySheet(QWidget* w, const ui::ControlView& c, const ControlChange&, RenderHost& host) {
    auto* t = qobject_cast<QTabWidget*>(w);
    if (!t) return;
    if (auto* sheet = dynamic_cast<SheetWidget*>(t); sheet && sheet->seeThrough != !host.view().background.empty()) {
        sheet->seeThrough = !host.view().background.empty();
        sheet->update();
    }
    QSignalBlocker blocker(t);
    std::vector<const ui::ControlView*> tabs;
    for (auto& o : host.view().controls)
        if (o.parent == c.number && o.type == ui::ControlType::Tab) tabs.push_back(&o);
    while (t->count() < static_cast<int>(tabs.size())) t->addTab(new QWidget, QString());
    for (std::size_t i = 0; i < tabs.size(); ++i) t->setTabText(static_cast<int>(i), toQt(tabs[i]->text));
    if (c.choice > 0 && c.choice <= t->count()) t->setCurrentIndex(c.choice - 1);
}

QWidget* createGroup(const ui::ControlView&, RenderHost& host) { return new QGroupBox(host.content()); }

void applyGroup(QWidget* w, const ui::ControlView& c, const ControlChange&, RenderHost&) {
    if (auto* g = qobject_cast<QGroupBox*>(w)) g->setTitle(toQt(c.text));
}

QWidget* frameOf(QWidget* parent, QFrame::Shape shape) {
    auto* f = new QFrame(parent);
    f->setFrameShape(shape);
    return f;
}

QWidget* createBox(const ui::ControlView&, RenderHost& host) { return frameOf(host.content(), QFrame::Box); }
QWidget* createLine(const ui::ControlView&, RenderHost& host) { return frameOf(host.content(), QFrame::HLine); }

// A region is a place in the model; one that reacts to mouse buttons tells the program of each
// press of those buttons, and lets every other click through to what lies beneath it.
class RegionWidget : public QWidget {
public:
    RegionWidget(QWidget* parent, RenderHost& host, int number) : QWidget(parent), host_(host), number_(number) {}
    int buttons = 0;

protected:
    void mousePressEvent(QMouseEvent* e) override {
        const int button = e->button() == Qt::LeftButton ? ui::mouse::Left
                           : e->button() == Qt::RightButton ? ui::mouse::Right
                                                            : 0;
        if (!(buttons & button)) return QWidget::mousePressEvent(e);
        ui::Input in{ui::InputKind::Click, number_};
        in.key = button;
        host_.send(in);
        e->accept();
    }

private:
    RenderHost& host_;
    int number_;
};

QWidget* createRegion(const ui::ControlView& c, RenderHost& host) {
    auto* w = new RegionWidget(host.content(), host, c.number);
    w->setAttribute(Qt::WA_TransparentForMouseEvents);
    return w;
}

void applyRegion(QWidget* w, const ui::ControlView& c, const ControlChange&, RenderHost&) {
    if (auto* r = dynamic_cast<RegionWidget*>(w)) {
        r->buttons = c.mouseButtons;
        r->setAttribute(Qt::WA_TransparentForMouseEvents, c.mouseButtons == 0);
        // Over the controls it covers, so that its clicks reach it.
        if (c.mouseButtons) r->raise();
    }
}

void applyNothing(QWidget*, const ui::ControlView&, const ControlChange&, RenderHost&) {}

}  // namespace

const ControlRenderer sheet{createSheet, applySheet};
const ControlRenderer group{createGroup, applyGroup};
const ControlRenderer box{createBox, applyNothing};
const ControlRenderer line{createLine, applyNothing};
const ControlRenderer region{createRegion, applyRegion};

}  // namespace qtui::renderers
