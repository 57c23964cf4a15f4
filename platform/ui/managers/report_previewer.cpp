/*
 * Shows a report document one page at a time in a maximised child window with paging and zoom
 * buttons. init builds the button row and an image control that a resizer stretches with the
 * window, restores the window's position from the settings, and then shows page 1 at 100 percent.
 * takeAccepted turns an accepted button into a new page or zoom step and passes it to show. show
 * clamps both values, rewrites the page and zoom labels, redraws the page picture into the image
 * control's text and updates which buttons are enabled. kill closes the window through the base
 * before the pictures are released.
 */
#include "platform/ui/managers/report_previewer.h"

#include <algorithm>

#include "platform/core/runtime_settings.h"
#include "platform/report/targets.h"
#include "platform/ui/runtime.h"

namespace ui {

// Where the window goes when it opens: the frame's whole client area, as a maximised child.
Rect previewWindowRect() {
    // The first frame view with a positive size decides the rect; the minimums keep a tiny frame
    // usable. For example, a 1000x700 frame gives {0,0,992,640}, and a 150x100 frame gives
    // {0,0,200,120}.
    for (const WindowView& v : windowViews())
        if (v.kind == WindowKind::MdiFrame && v.rect.width > 0 && v.rect.height > 0)
            return {0, 0, std::max(200, v.rect.width - 8), std::max(120, v.rect.height - 60)};
    // With no sized frame the window opens at a fixed 640x420.
    return {0, 0, 640, 420};
}

const std::vector<int>& previewZoomSteps() {
    // The steps must stay sorted ascending: takeAccepted searches them with upper_bound and
    // lower_bound, and show clamps to the first and last steps.
    static const std::vector<int> steps = {25, 50, 75, 100, 150, 200, 300, 400};
    return steps;
}

ReportPreviewer::ReportPreviewer(const report::Document& document, std::string_view section,
                                 core::Settings* settings, std::string_view caption)
    : WindowManager(window_), document_(document), section_(section), settings_(settings) {
    window_.setCaption(caption);
}

ReportPreviewer::~ReportPreviewer() = default;

core::Level ReportPreviewer::init() {
    // The base is set up first, and the pictures are opened before show draws the first page.
    WindowManager::init();
    pictures_.open();

    Window& w = window_;
    w.font({"MS Sans Serif", 8});
    const Rect full = previewWindowRect();
    w.at(full);
    w.resizable(true, {200, 120});
    first_ = w.add(ControlType::Button, "?PREVIEW:FIRST", {2, 2, 18, 14}, "|<").tip("Primera p\xE1gina").number();
    previous_ = w.add(ControlType::Button, "?PREVIEW:PREVIOUS", {22, 2, 18, 14}, "<").tip("P\xE1gina anterior").number();
    next_ = w.add(ControlType::Button, "?PREVIEW:NEXT", {42, 2, 18, 14}, ">").tip("P\xE1gina siguiente").number();
    last_ = w.add(ControlType::Button, "?PREVIEW:LAST", {62, 2, 18, 14}, ">|").tip("\xDAltima p\xE1gina").number();
    zoomIn_ = w.add(ControlType::Button, "?PREVIEW:ZOOMIN", {86, 2, 30, 14}, "Zoom &+").tip("Ampliar").number();
    zoomOut_ = w.add(ControlType::Button, "?PREVIEW:ZOOMOUT", {118, 2, 30, 14}, "Zoom &-").tip("Reducir").number();
    w.add(ControlType::String, "?PREVIEW:PAGE", {154, 5, 70, 10}, "");
    w.add(ControlType::String, "?PREVIEW:ZOOM", {226, 5, 30, 10}, "");
    print_ = w.add(ControlType::Button, "?PREVIEW:PRINT", {262, 2, 45, 14}, "&Imprimir").tip("Imprimir el informe").number();
    exit_ = w.add(ControlType::Button, "?PREVIEW:EXIT", {309, 2, 45, 14}, "&Salir").tip("Descartar el informe").number();
    // The page at its own size in the room below the buttons, with scroll bars when larger.
    w.add(ControlType::Image, "?PREVIEW:IMAGE", {2, 20, std::max(10, full.width - 4), std::max(10, full.height - 22)}, "")
        .scroll();
    w.maximize();
    // The resizer is made only after every control exists, so the image control's anchor can be
    // set on it.
    resizer_.emplace(w, ResizeStrategy::Fixed, false);
    resizer_->setAnchor("?PREVIEW:IMAGE", Anchor::Stretch, Anchor::Stretch);
    addItem(*resizer_);
    okControl = print_;
    cancelControl = exit_;
    // A null settings pointer falls back to the application's settings file.
    w.keepPosition(settings_ ? *settings_ : core::appIni(), section_);
    w.open();
    // Maximised every time: the position comes from the settings, the size is the frame's.
    const Rect kept = w.rect();
    // Only the kept x and y survive; the width and height are forced back to the frame's full
    // size.
    w.at({kept.x, kept.y, full.width, full.height});
    page_ = 1;
    zoom_ = 100;
    show(1, 100);
    return core::Level::Benign;
}

core::Level ReportPreviewer::kill() {
    // The window goes through the base kill before the picture folder is released.
    const core::Level level = WindowManager::kill();
    pictures_.release();
    return level;
}

core::Level ReportPreviewer::takeAccepted() {
    const int c = window_.event().control;
    const std::vector<int>& steps = previewZoomSteps();
    if (c == first_) {
        show(1, zoom_);
    } else if (c == previous_) {
        show(page_ - 1, zoom_);
    } else if (c == next_) {
        show(page_ + 1, zoom_);
    } else if (c == last_) {
        show(document_.pageCount(), zoom_);
    } else if (c == zoomIn_) {
        // Moves to the first step above the current zoom: 100 goes to 150, and a zoom between
        // steps such as 120 also goes to 150. At 400 the search reaches the end and the zoom stays
        // at 400.
        auto it = std::upper_bound(steps.begin(), steps.end(), zoom_);
        show(page_, it == steps.end() ? steps.back() : *it);
    } else if (c == zoomOut_) {
        // Moves to the step just below the current zoom: 100 goes to 75, and 120 goes to 100
        // because lower_bound finds 150. At 25 the search stops at the beginning and the zoom
        // stays at 25.
        auto it = std::lower_bound(steps.begin(), steps.end(), zoom_);
        show(page_, it == steps.begin() ? steps.front() : *std::prev(it));
    }
    // Every accepted control reaches the base as well, including print and exit, which init made
    // the OK and cancel controls.
    return WindowManager::takeAccepted();
}

void ReportPreviewer::show(int number, int percent) {
    const std::vector<int>& steps = previewZoomSteps();
    const int pages = document_.pageCount();
    // max(1, pages) keeps the clamp range valid for an empty document, where page_ becomes 1. With
    // 5 pages, asking for page 7 shows page 5.
    page_ = std::clamp(number, 1, std::max(1, pages));
    zoom_ = std::clamp(percent, steps.front(), steps.back());
    // An empty document reads as page 0 of 0, even though page_ holds 1.
    window_.control("?PREVIEW:PAGE").text("P\xE1gina " + std::to_string(pages ? page_ : 0) + " de " + std::to_string(pages));
    window_.control("?PREVIEW:ZOOM").text(std::to_string(zoom_) + "%");

    // The page is drawn to a PNG file, and that file's path becomes the image control's text.
    window_.control("?PREVIEW:IMAGE").text(pictures_.draw(document_, page_, zoom_).string());
    updateButtons();
}

void ReportPreviewer::updateButtons() {
    const int pages = document_.pageCount();
    const std::vector<int>& steps = previewZoomSteps();
    window_.control(first_).enable(page_ > 1);
    window_.control(previous_).enable(page_ > 1);
    // With zero pages, 1 < 0 is false, so next and last are disabled along with first and
    // previous.
    window_.control(next_).enable(page_ < pages);
    window_.control(last_).enable(page_ < pages);
    window_.control(zoomIn_).enable(zoom_ < steps.back());
    window_.control(zoomOut_).enable(zoom_ > steps.front());
    window_.control(print_).enable(pages > 0);
}

}  // namespace ui
