// Windows paths as the program stores them, resolved to host paths.
//
// "g:\pers\emplea.dat" is resolved through the drive map: section "Drives" of the settings
// file, one entry per drive letter with a host folder as its value ("G=/srv/payroll").
// A relative path (".\Tarvo.INI", "Tarvo.app") is resolved against the working directory.
// Backslashes and slashes both separate components; each component is matched without
// regard to case when the exact name is missing; names that do not exist yet keep the given
// spelling. A drive without a mapping, a path that names no drive ("\pers\x", "\\server\x")
// and a path whose ".." would climb above its drive's folder are errors the caller sees, never
// a path somewhere else. The Windows path is Windows-1252 text; the host path is UTF-8.
#pragma once

#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

namespace core {

class Settings;

struct ResolvedPath {
    std::filesystem::path path;  // empty on error
    std::string error;           // empty on success
    bool ok() const { return error.empty(); }
};

class DriveMap {
public:
    // Maps drive letter `drive` (either case) to `folder`.
    void map(char drive, const std::filesystem::path& folder);
    void clear();
    // Reads the "Drives" section of `settings`: entries "C" .. "Z" (a trailing ':' allowed).
    // Drives the section names are mapped anew; the others keep their mapping. A drive
    // without a mapping is then reported with the settings file it is missing from (and why
    // that file gave nothing, when it is missing or refused).
    void load(const Settings& settings);
    ResolvedPath resolve(std::string_view windowsPath) const;

private:
    mutable std::mutex mutex_;
    std::map<char, std::filesystem::path> drives_;
    // Where the map came from, for the message about a drive it lacks.
    std::string source_ = "is not mapped: no settings file was read";
};

// The process-wide drive map.
DriveMap& driveMap();

// Resolves through the process-wide drive map.
ResolvedPath resolvePath(std::string_view windowsPath);

}  // namespace core
