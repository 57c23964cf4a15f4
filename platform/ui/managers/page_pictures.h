// The page a previewer shows, drawn at its zoom as a PNG file in a private folder of its own;
// front ends show that file in an image control. Drawing the next page or zoom replaces the
// file; the folder goes with release() or the object.
#pragma once

#include <filesystem>
#include <memory>

#include "platform/core/temp_folder.h"
#include "platform/report/document.h"

namespace ui {

class PagePictures {
public:
    PagePictures() = default;
    // Makes the private folder (once; open() again does nothing).
    void open();
    // Draws page `number` of `document` at `zoomPercent` and removes the file drawn before;
    // returns the new file, empty when there is no such page or it could not be written.
    const std::filesystem::path& draw(const report::Document& document, int number, int zoomPercent);
    const std::filesystem::path& current() const { return image_; }
    // Removes the folder and its pictures.
    void release();

private:
    std::unique_ptr<core::PrivateFolder> folder_;
    std::filesystem::path image_;
};

}  // namespace ui
