// Files the office servers read and write.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace automation {

// Resolves a Windows file name through the drive map; false with `error` set when it cannot.
// A name that begins with "/" is this machine's own (chosen in the save dialog), its bytes as
// the file system has them, and is taken as it stands.
bool resolveFile(std::string_view windowsName, std::filesystem::path& out, std::string& error);

// Writes `target` through `write`, which fills the file it is given (a file in a private
// folder of this save); its bytes then replace the target whole, as every output does (the old
// file's mode, or the usual one). The old file stays whole until the new one is; on any failure
// it is untouched and nothing is left beside it.
bool saveReplacing(const std::filesystem::path& target,
                   const std::function<bool(const std::filesystem::path& temporary, std::string& error)>& write,
                   std::string& error);

// Replaces `target` with the bytes of the file `from`, whole; false with `error` set.
bool copyReplacing(const std::filesystem::path& from, const std::filesystem::path& target, std::string& error);

// A PNG or JPEG picture, told by its content, with its size in pixels and its resolution
// (96 dots per inch when the file gives none).
struct PictureFile {
    enum Kind { Png, Jpeg } kind = Png;
    std::string bytes;
    int width = 0;
    int height = 0;
    double dpiX = 96;
    double dpiY = 96;
};
// False with the reason in `error` ("no es PNG ni JPEG"), without the file's name.
bool readPictureFile(const std::filesystem::path& file, PictureFile& out, std::string& error);
// The same for a file the program names (resolveFile); the reason names it as the program
// does ("la imagen c:\logo.png no es PNG ni JPEG"); the file it read goes to `resolved`.
bool readPictureAt(std::string_view name, PictureFile& out, std::string& error,
                   std::filesystem::path* resolved = nullptr);

// A file's name as the operator is shown it: the program's own name, or a name of this
// machine (one that begins with "/") as well as the program's code page can show it.
std::string shownFileName(std::string_view name);

}  // namespace automation
