// The report previewer: a window that shows the pages of a finished report before they go to
// their target.
//
// It opens filling the frame (or the screen when there is no frame) at a zoom of 100 every
// time; the operator pages through the report (first, previous, next, last), zooms in and out
// in steps, and then prints the pages ("Imprimir": the run answers completed) or discards
// them ("Salir" or closing the window: cancelled). Where the operator last put the window is
// kept in the settings file under the section given, through the settings manager.
//
// The page on show is drawn at the current zoom into a PNG file of a private folder, whose
// host path is the text of the image control ?PREVIEW:IMAGE; front ends show that file. The
// folder goes when the window closes.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/report/document.h"
#include "platform/ui/managers/page_pictures.h"
#include "platform/ui/resizer.h"
#include "platform/ui/window.h"
#include "platform/ui/window_manager.h"

namespace core {
class Settings;
}

namespace ui {

// Where a previewer opens: the frame's whole client area (a window of its own without a frame).
Rect previewWindowRect();

// The zoom steps the previewer moves along, in percent.
const std::vector<int>& previewZoomSteps();

class ReportPreviewer : public WindowManager {
public:
    // `settings` keeps the window's position under `section` (core::appIni() when null).
    ReportPreviewer(const report::Document& document, std::string_view section = "Preview",
                    core::Settings* settings = nullptr, std::string_view caption = "Vista Previa");
    ~ReportPreviewer() override;

    core::Level init() override;
    core::Level kill() override;
    core::Level takeAccepted() override;

    int page() const { return page_; }
    int zoom() const { return zoom_; }
    // Shows page `number` (clamped to the document's pages) at `percent` (clamped to the steps'
    // range).
    void show(int number, int percent);
    // The PNG file of the page on show.
    const std::filesystem::path& imageFile() const { return pictures_.current(); }

private:
    void updateButtons();

    Window window_{WindowKind::MdiChild, "Vista Previa"};
    std::optional<Resizer> resizer_;  // the page's room follows the window's size
    const report::Document& document_;
    std::string section_;
    core::Settings* settings_;
    PagePictures pictures_;
    int page_ = 1;
    int zoom_ = 100;
    int first_ = 0, previous_ = 0, next_ = 0, last_ = 0, zoomIn_ = 0, zoomOut_ = 0, print_ = 0, exit_ = 0;
};

}  // namespace ui
