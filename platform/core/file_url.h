// A host path as a file URL, the form the office and HTML pages take a file in.
#pragma once

#include <filesystem>
#include <string>

namespace core {

// "file://" and the path's own bytes, every byte outside the unreserved set (letters, digits,
// "-", "_", ".", "~") and "/" written as %XX: a blank, a "#" or a name in any script reaches
// the reader as the file system holds it.
std::string fileUrl(const std::filesystem::path& path);

}  // namespace core
