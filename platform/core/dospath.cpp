#include "platform/core/dospath.h"

#include <sys/stat.h>

#include <optional>
#include <vector>

#include "platform/core/codepage.h"
#include "platform/core/settings.h"
#include "platform/core/text.h"

namespace core {

namespace {

namespace fs = std::filesystem;

bool isSeparator(char c) { return c == '\\' || c == '/'; }

char driveLetter(char c) {
    if (c >= 'a' && c <= 'z') return static_cast<char>(c - 'a' + 'A');
    if (c >= 'A' && c <= 'Z') return c;
    return 0;
}

std::string_view trimBlanks(std::string_view v) {
    const auto first = v.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    return v.substr(first, v.find_last_not_of(" \t") - first + 1);
}

bool entryExists(const fs::path& p) {
    struct stat st {};
    return ::lstat(p.c_str(), &st) == 0;
}

// The directory entry of `folder` whose name equals `component` without regard to case.
// Names on disk are UTF-8, the component is Windows-1252. Several candidates ("Data" and
// "DATA") are possible on this file system; the first in byte order is taken so that the
// choice never changes between runs.
std::optional<std::string> findNoCase(const fs::path& folder, std::string_view component) {
    const std::string wanted = upper(component);
    std::optional<std::string> best;
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec) return std::nullopt;
    for (const fs::directory_iterator end; it != end; it.increment(ec)) {
        if (ec) break;
        std::string name = it->path().filename().string();
        if (upper(utf8ToCp1252(name)) != wanted) continue;
        if (!best || name < *best) best = std::move(name);
    }
    return best;
}

ResolvedPath failure(std::string error) { return ResolvedPath{{}, std::move(error)}; }

}  // namespace

void DriveMap::map(char drive, const fs::path& folder) {
    const char letter = driveLetter(drive);
    if (!letter) return;
    std::lock_guard lock(mutex_);
    if (folder.empty()) drives_.erase(letter);
    else drives_[letter] = folder;
}

void DriveMap::clear() {
    std::lock_guard lock(mutex_);
    drives_.clear();
    source_ = "is not mapped: no settings file was read";
}

void DriveMap::load(const Settings& settings) {
    {
        const std::string file = settings.file().string();
        std::string source = "has no entry in [Drives] of " + (file.empty() ? std::string("the settings") : file);
        if (!file.empty() && !settings.exists()) source += ", which does not exist";
        else if (const std::string why = settings.problem(); !why.empty()) source += ", which is refused: " + why;
        std::lock_guard lock(mutex_);
        source_ = std::move(source);
    }
    for (char letter = 'C'; letter <= 'Z'; ++letter) {
        std::string folder = settings.fetch("Drives", std::string(1, letter));
        if (trimBlanks(folder).empty()) folder = settings.fetch("Drives", std::string{letter, ':'});
        const std::string_view value = trimBlanks(folder);
        if (value.empty()) continue;
        std::error_code ec;
        fs::path host = fs::absolute(fs::path(std::string(value)), ec);
        if (ec) continue;
        map(letter, host);
    }
}

ResolvedPath DriveMap::resolve(std::string_view windowsPath) const {
    // Paths often come from blank-padded record fields.
    std::string_view path = clip(windowsPath);
    if (path.empty()) return failure("empty path");
    for (char c : path) {
        if (static_cast<unsigned char>(c) < 0x20) return failure("control character in path");
    }

    fs::path base;
    bool onDrive = false;
    std::string_view rest = path;
    if (path.size() >= 2 && path[1] == ':' && driveLetter(path[0])) {
        const char letter = driveLetter(path[0]);
        {
            std::lock_guard lock(mutex_);
            auto it = drives_.find(letter);
            if (it == drives_.end()) {
                return failure(std::string("drive ") + letter + ": " + source_);
            }
            base = it->second;
        }
        onDrive = true;
        // "G:pers\x" is taken from the drive's root: no drive has a current folder here.
        rest = path.substr(2);
    } else if (isSeparator(path.front())) {
        // "\pers\x" and "\\server\share" name no drive that the map could resolve.
        return failure("path names no drive: " + std::string(path));
    } else {
        std::error_code ec;
        base = fs::current_path(ec);
        if (ec) return failure("no working directory");
    }

    // Lexical pass: separators, "." and "..". On a drive, ".." never climbs above the
    // mapped folder; a path that tries is refused rather than cut back to the root.
    std::vector<std::string> components;
    int climbs = 0;
    std::size_t pos = 0;
    while (pos <= rest.size()) {
        std::size_t end = pos;
        while (end < rest.size() && !isSeparator(rest[end])) ++end;
        std::string_view part = rest.substr(pos, end - pos);
        pos = end + 1;
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            if (!components.empty()) components.pop_back();
            else if (onDrive) return failure("path climbs above the root of its drive");
            else ++climbs;
            continue;
        }
        // Windows ignores trailing blanks and dots of a name.
        const auto last = part.find_last_not_of(" .");
        if (last == std::string_view::npos) return failure("invalid name in path");
        part = part.substr(0, last + 1);
        if (part.find(':') != std::string_view::npos) return failure("invalid name in path");
        components.emplace_back(part);
    }
    for (; climbs > 0; --climbs) {
        if (base == base.root_path()) return failure("path climbs above the root folder");
        base = base.parent_path();
    }

    // Physical pass: the exact name when it exists, else a name that differs only in case;
    // from the first missing component on, the names are kept as given.
    fs::path current = base;
    bool existing = true;
    for (const std::string& component : components) {
        const std::string hostName = cp1252ToUtf8(component);
        if (existing) {
            fs::path exact = current / hostName;
            if (entryExists(exact)) {
                current = std::move(exact);
                continue;
            }
            if (auto found = findNoCase(current, component)) {
                current /= *found;
                continue;
            }
            existing = false;
        }
        current /= hostName;
    }
    return ResolvedPath{current, {}};
}

DriveMap& driveMap() {
    static DriveMap map;
    return map;
}

ResolvedPath resolvePath(std::string_view windowsPath) { return driveMap().resolve(windowsPath); }

}  // namespace core
