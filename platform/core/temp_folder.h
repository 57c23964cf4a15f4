// Private folders in the system's temporary folder for files that live only as long as the
// window or the call that makes them (previewed pages, page files of a printed list, pictures
// for a document).
//
// Each folder is named after the process that made it, "tarvo-<kind>-<pid>-<n>", and only
// its owner may enter it. The owner removes it when it is done; a process that ended without
// doing so (killed, crashed) leaves it behind, and the next start of the program removes the
// folders of processes that no longer run.
#pragma once

#include <filesystem>
#include <string_view>

namespace core {

class PrivateFolder {
public:
    // Makes a new folder; `kind` is a short lower-case word ("preview", "pages"). path() is
    // empty when the folder could not be made.
    explicit PrivateFolder(std::string_view kind);
    ~PrivateFolder();  // removes the folder and everything in it
    PrivateFolder(const PrivateFolder&) = delete;
    PrivateFolder& operator=(const PrivateFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    bool ok() const { return !path_.empty(); }
    // When the folder could not be made: the name last tried and the system's error number.
    const std::filesystem::path& tried() const { return tried_; }
    int errorNumber() const { return errorNumber_; }
    // Removes the folder now (the destructor then does nothing).
    void remove();

private:
    std::filesystem::path path_;
    std::filesystem::path tried_;
    int errorNumber_ = 0;
};

// Removes the private folders in `temp` (the system's temporary folder when empty) whose
// process no longer runs; returns how many went. Folders of running processes, of other users
// and anything not named like a private folder stay.
int removeStaleFolders(const std::filesystem::path& temp = {});

}  // namespace core
