// A fresh folder for one test's files, removed with everything in it when the test ends.
// It lies under $TARVO_TEST_TMP (the build folder's test-tmp) when set, else the system's
// temporary folder.
#pragma once

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>

namespace testsupport {

// The folder every test's scratch files lie under; it exists once this returns.
inline std::filesystem::path scratchRoot() {
    namespace fs = std::filesystem;
    const char* base = std::getenv("TARVO_TEST_TMP");
    const fs::path root = base && *base ? fs::path(base) : fs::temp_directory_path();
    fs::create_directories(root);
    return root;
}

inline std::filesystem::path makeTempFolderIn(const std::filesystem::path& root, std::string_view prefix) {
    namespace fs = std::filesystem;
    std::string pattern = (root / (std::string(prefix) + "-XXXXXX")).string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot make a folder " + pattern);
    return fs::canonical(pattern);
}

inline std::filesystem::path makeTempFolder(std::string_view prefix) { return makeTempFolderIn(scratchRoot(), prefix); }

// Asks for a folder in the system's temporary folder, which every user can reach, for what a
// child that drops privileges must enter: the build folder may lie in a checkout under a private
// home folder that the ordinary user cannot enter.
struct ReachableByEveryUser {};

class TempFolder {
public:
    explicit TempFolder(std::string_view prefix = "tarvo") : path_(makeTempFolder(prefix)) {}
    TempFolder(std::string_view prefix, ReachableByEveryUser)
        : path_(makeTempFolderIn(std::filesystem::temp_directory_path(), prefix)) {}
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

}  // namespace testsupport
