/*
 * Draws one report page at a time as a PNG inside the private folder that open() makes, keeping
 * the path of the latest picture and removing the previous one.
 */
#include "platform/ui/managers/page_pictures.h"

#include <string>

#include "platform/report/targets.h"

namespace ui {

void PagePictures::open() {
    if (!folder_) folder_ = std::make_unique<core::PrivateFolder>("preview");
}

const std::filesystem::path& PagePictures::draw(const report::Document& document, int number, int zoomPercent) {
    const std::filesystem::path old = image_;
    image_.clear();
    if (folder_ && folder_->ok() && document.page(number)) {
        const std::filesystem::path file =
            folder_->path() / ("page-" + std::to_string(number) + "-" + std::to_string(zoomPercent) + ".png");
        if (report::writePagePng(document, number, zoomPercent, file, report::ErrorDisplay::Silent,
                                 core::Durability::Scratch)
                .ok())
            image_ = file;
    }
    // A failed draw leaves image_ empty, so the old file goes then too; a file whose name matches
    // the new one is kept.
    if (!old.empty() && old != image_) {
        std::error_code ec;
        std::filesystem::remove(old, ec);
    }
    return image_;
}

void PagePictures::release() {
    folder_.reset();
    image_.clear();
}

}  // namespace ui
