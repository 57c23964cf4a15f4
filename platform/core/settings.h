// The settings manager: an INI file read and written by section and entry.
//
// Safe to use from several threads at once. Sections and entries are matched without regard
// to case; whatever the file holds that the program does not know is kept. Every update is
// written to the file at once, so a crash loses nothing.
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

    std::string fetch(std::string_view section, std::string_view entry,
                      std::string_view defaultValue = {}) const;
    // The entry read as a number by the runtime's rules; `defaultValue` when absent.
    long fetchNumber(std::string_view section, std::string_view entry, long defaultValue = 0) const;
    bool has(std::string_view section, std::string_view entry) const;
    // Returns false when the file could not be written.
    bool update(std::string_view section, std::string_view entry, std::string_view value);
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
