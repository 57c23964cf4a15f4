#include "platform/qt/qt_background.h"

#include <QEvent>
#include <QPainter>
#include <QPixmap>
#include <QWidget>

#include "platform/qt/qt_support.h"

namespace qtui {

namespace {

// Paints the picture first whenever the widget paints; the widget (which draws nothing of its
// own) and its children then paint over it. It lives as a child object of the widget; Qt drops
// a deleted filter from the widget by itself.
class BackgroundPainter : public QObject {
public:
    explicit BackgroundPainter(QWidget* widget) : QObject(widget), widget_(widget) {
        widget->installEventFilter(this);
    }

    std::string name;
    QPixmap pixmap;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == widget_ && event->type() == QEvent::Paint && !pixmap.isNull()) {
            QPainter p(widget_);
            // Tiled from the top-left corner, so the pattern stays put when the window grows.
            p.drawTiledPixmap(widget_->rect(), pixmap);
        }
        return false;
    }

private:
    QWidget* widget_;
};

BackgroundPainter* painterOf(QWidget* content) {
    for (QObject* child : content->children())
        if (auto* painter = dynamic_cast<BackgroundPainter*>(child)) return painter;
    return nullptr;
}

}  // namespace

void setBackground(QWidget* content, const std::string& picture) {
    if (!content) return;
    BackgroundPainter* painter = painterOf(content);
    if (painter && painter->name == picture) return;
    QPixmap pixmap;
    if (const QString file = pictureFile(picture); !file.isEmpty()) pixmap.load(file);
    if (pixmap.isNull()) {
        delete painter;
    } else {
        if (!painter) painter = new BackgroundPainter(content);
        painter->name = picture;
        painter->pixmap = pixmap;
    }
    content->update();
}

}  // namespace qtui
