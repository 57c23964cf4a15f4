// The settings manager: an INI file read and written by section and entry.
//
// Safe to use from several threads at once. Sections and entries are matched without regard
// to case (Windows-1252 letters included); whatever the file holds that the program does not
// know is kept, comments too. Every update is written to the file at once, through a new file
// renamed over the old one, so a crash leaves either the old or the new file, never half of
// one. A change that another program makes to the file is read before the next read or write.
#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace core {

class Settings {
public:
    Settings();
    ~Settings();
    Settings(const Settings&) = delete;
    Settings& operator=(const Settings&) = delete;

    // Binds the manager to `file` and reads it; a missing file is no error (the manager
    // starts empty and creates the file on the first update).
    void open(const std::filesystem::path& file);
    // Writes anything pending and unbinds.
    void close();
    bool isOpen() const;
    std::filesystem::path file() const;
    // Why the bound file gives no settings: empty when it was read (or is simply missing, see
    // exists()); otherwise the cause, such as "it cannot be read: Permission denied" or "it
    // holds a NUL byte (byte 57)". A file with a NUL byte is refused whole: a parser would
    // silently drop every entry after it. A refused file is never overwritten.
    std::string problem() const;
    // Whether the bound file exists.
    bool exists() const;

    std::string fetch(std::string_view section, std::string_view entry,
                      std::string_view defaultValue = {}) const;
    // The entry read as a number by the runtime's rules; `defaultValue` when absent.
    long fetchNumber(std::string_view section, std::string_view entry, long defaultValue = 0) const;
    bool has(std::string_view section, std::string_view entry) const;
    // Returns false when the file could not be written (the value then stays as it was), when
    // the file exists but could not be read (it is never overwritten), and for texts that would
    // change the file's structure: a line break anywhere, '=' in an entry or ']' in a section
    // name. Blanks around names and values are dropped.
    bool update(std::string_view section, std::string_view entry, std::string_view value);
    // Removes every occurrence of the entry; true when it is absent afterwards.
    bool remove(std::string_view section, std::string_view entry);

private:
    struct Impl;
    mutable std::mutex mutex_;
    std::unique_ptr<Impl> impl_;
};

// Reads one entry from an INI file without keeping it open ("C:\windows\Reloj.ini").
std::string readIniEntry(const std::filesystem::path& file, std::string_view section,
                         std::string_view entry, std::string_view defaultValue = {});

}  // namespace core
