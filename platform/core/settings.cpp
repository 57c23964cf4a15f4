#include "platform/core/settings.h"

// The INI text is kept byte for byte (Windows-1252 as the program writes it, or whatever an
// editor left there): no code-page conversion happens inside the parser.
#define SI_NO_CONVERSION
// The parser is instantiated with our own name comparison, so its template bodies are
// compiled here.
#define SI_IMPLEMENTATION
#include <SimpleIni.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <map>
#include <tuple>
#include <vector>
#include <sstream>

#include "platform/core/atomic_file.h"
#include "platform/core/numbers.h"
#include "platform/core/text.h"

namespace core {

namespace {

// Section and entry names compare without regard to case, with the Windows-1252 case tables
// so that "Año" and "AÑO" name the same entry.
struct Cp1252NoCase {
    bool operator()(const char* left, const char* right) const {
        for (; *left && *right; ++left, ++right) {
            const auto l = static_cast<unsigned char>(upperChar(*left));
            const auto r = static_cast<unsigned char>(upperChar(*right));
            if (l != r) return l < r;
        }
        return *right != 0;
    }
};

using Ini = CSimpleIniTempl<char, Cp1252NoCase, SI_ConvertA<char>>;

void configure(Ini& ini) {
    // Duplicate entries stay in the file as they were; a read gives the first of them, as the
    // Windows profile functions do.
    ini.SetMultiKey(true);
    ini.SetMultiLine(false);
    // Lines without '=' are kept instead of silently dropped on the next write.
    ini.SetAllowKeyOnly(true);
    // "Entry=Value", the way Windows writes profile entries.
    ini.SetSpaces(false);
    ini.SetQuotes(false);
}

// The parser hands a line without '=' (kept as an entry without a value) the value of the
// entry before it in the same section. The entries that stood alone on their line are found
// here and given back their empty value.
void clearValuesOfLinesWithoutValue(Ini& ini, std::string_view content) {
    static const char kEmpty[] = "";
    if (content.starts_with("\xEF\xBB\xBF")) content.remove_prefix(3);
    std::string section;  // as folded; the parser merges sections that differ only in case
    std::map<std::pair<std::string, std::string>, int> seen;          // occurrences so far
    std::vector<std::tuple<std::string, std::string, int>> valueless;  // section, entry, index
    while (!content.empty()) {
        const auto eol = content.find_first_of("\r\n");
        std::string_view line = content.substr(0, eol);
        content.remove_prefix(eol == std::string_view::npos ? content.size() : eol + 1);
        const auto first = line.find_first_not_of(" \t");
        if (first == std::string_view::npos) continue;
        line.remove_prefix(first);
        if (line.front() == ';' || line.front() == '#') continue;
        if (line.front() == '[') {
            const auto close = line.find(']');
            if (close == std::string_view::npos) continue;
            std::string_view name = line.substr(1, close - 1);
            const auto b = name.find_first_not_of(" \t");
            name = b == std::string_view::npos ? std::string_view() : name.substr(b);
            name = name.substr(0, name.find_last_not_of(" \t") + 1);
            section = upper(name);
            continue;
        }
        const auto equals = line.find('=');
        std::string_view key = line.substr(0, equals);
        key = key.substr(0, key.find_last_not_of(" \t") + 1);
        if (key.empty()) continue;
        const std::string folded = upper(key);
        const int index = seen[{section, folded}]++;
        if (equals == std::string_view::npos) {
            valueless.emplace_back(section, std::string(key), index);
        }
    }
    for (const auto& [folded, key, index] : valueless) {
        const auto* keys = ini.GetSection(folded.c_str());  // found without regard to case
        if (!keys) continue;
        auto range = keys->equal_range(Ini::Entry(key.c_str()));
        for (int i = 0; range.first != range.second && i < index; ++i) ++range.first;
        if (range.first != range.second) {
            // The map is the parser's own; only the value pointer of the entry changes.
            const_cast<const char*&>(range.first->second) = kEmpty;
        }
    }
}

// Fills `ini` (emptied first) from the text of a file.
bool parse(Ini& ini, const std::string& content) {
    ini.Reset();
    configure(ini);
    if (ini.LoadData(content) < 0) {
        ini.Reset();
        return false;
    }
    clearValuesOfLinesWithoutValue(ini, content);
    return true;
}

enum class ReadResult { Loaded, Missing, Failed };

ReadResult readFile(const std::filesystem::path& file, std::string& content, std::string* why = nullptr) {
    content.clear();
    auto failed = [why](std::string text) {
        if (why) *why = std::move(text);
        return ReadResult::Failed;
    };
    std::error_code ec;
    const auto status = std::filesystem::status(file, ec);
    if (ec || !std::filesystem::exists(status)) {
        if (ec && ec != std::errc::no_such_file_or_directory) return failed("it cannot be read: " + ec.message());
        return ReadResult::Missing;
    }
    if (!std::filesystem::is_regular_file(status)) return failed("it is not a regular file");
    std::ifstream in(file, std::ios::binary);
    if (!in) return failed(std::string("it cannot be read: ") + std::strerror(errno));
    std::ostringstream buffer;
    buffer << in.rdbuf();
    if (in.bad()) return failed("it cannot be read");
    content = std::move(buffer).str();
    if (const auto nul = content.find('\0'); nul != std::string::npos) {
        content.clear();
        return failed("it holds a NUL byte (byte " + std::to_string(nul + 1) + ")");
    }
    return ReadResult::Loaded;
}

// Names and values that would change the structure of the file when written back (a line
// break starts a new entry, '=' ends an entry name, ']' ends a section name) are refused.
bool writableName(std::string_view name, bool section) {
    if (name.empty()) return false;
    for (char c : name) {
        if (c == '\n' || c == '\r' || c == '\0') return false;
        if (section ? c == ']' : c == '=') return false;
    }
    if (!section && (name.front() == ';' || name.front() == '#' || name.front() == '[')) {
        return false;
    }
    return true;
}

bool writableValue(std::string_view value) {
    return value.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

struct FileStamp {
    bool exists = false;
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    timespec mtime{};
    bool operator==(const FileStamp& o) const {
        if (exists != o.exists) return false;
        if (!exists) return true;
        return dev == o.dev && ino == o.ino && size == o.size &&
               mtime.tv_sec == o.mtime.tv_sec && mtime.tv_nsec == o.mtime.tv_nsec;
    }
};

FileStamp stampOf(const std::filesystem::path& file) {
    FileStamp stamp;
    struct stat st {};
    if (::stat(file.c_str(), &st) == 0) {
        stamp.exists = true;
        stamp.dev = st.st_dev;
        stamp.ino = st.st_ino;
        stamp.size = st.st_size;
        stamp.mtime = st.st_mtim;
    }
    return stamp;
}

std::string toText(std::string_view v) { return std::string(v); }

// Blanks around names and values do not survive a read of the file, so they are dropped
// before anything is looked up or stored.
std::string trimmed(std::string_view v) {
    const auto first = v.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    const auto last = v.find_last_not_of(" \t");
    return std::string(v.substr(first, last - first + 1));
}

}  // namespace

struct Settings::Impl {
    std::filesystem::path file;
    Ini ini;
    bool crlf = false;       // the file used CR LF line ends; writes keep them
    bool readable = true;    // false: the file exists but could not be read; never overwrite it
    bool exists = false;
    std::string problem;     // why it could not be read
    FileStamp stamp;

    Impl() { configure(ini); }

    void load() {
        std::string content;
        problem.clear();
        const ReadResult result = readFile(file, content, &problem);
        readable = result != ReadResult::Failed;
        exists = result != ReadResult::Missing;
        crlf = result == ReadResult::Loaded && content.find("\r\n") != std::string::npos;
        if (!parse(ini, result == ReadResult::Loaded ? content : std::string())) {
            readable = false;
            problem = "it cannot be read as settings";
        }
        stamp = stampOf(file);
    }

    // Another program (or an operator with an editor) may have changed the file since it was
    // read; reads and writes then work on its present contents, so nothing it wrote is lost.
    void refresh() {
        if (!(stampOf(file) == stamp)) load();
    }

    bool render(std::string& out) const {
        out.clear();
        if (ini.Save(out, true) < 0) return false;
        // The parser keeps the blank line that stood before a section and the writer adds one
        // of its own: a run of blank lines is written as the one blank line the file had.
        std::string single;
        single.reserve(out.size());
        for (std::size_t i = 0; i < out.size(); ++i) {
            if (out[i] == '\n' && single.size() >= 2 && single[single.size() - 1] == '\n' &&
                single[single.size() - 2] == '\n')
                continue;
            single.push_back(out[i]);
        }
        out = std::move(single);
        if (crlf) {
            std::string converted;
            converted.reserve(out.size() + out.size() / 16);
            for (char c : out) {
                if (c == '\n') converted.push_back('\r');
                converted.push_back(c);
            }
            out = std::move(converted);
        }
        return true;
    }

    // Writes the present contents; on failure the contents return to `before`.
    bool commit(const std::string& before) {
        std::string after;
        if (render(after) && replaceFileContents(file, after)) {
            stamp = stampOf(file);
            exists = true;
            return true;
        }
        parse(ini, before);
        return false;
    }

    bool snapshot(std::string& before) const {
        before.clear();
        return ini.Save(before, true) >= 0;
    }
};

Settings::Settings() = default;
Settings::~Settings() = default;

void Settings::open(const std::filesystem::path& file) {
    std::lock_guard lock(mutex_);
    impl_ = std::make_unique<Impl>();
    impl_->file = file;
    impl_->load();
}

void Settings::close() {
    std::lock_guard lock(mutex_);
    // Every update is already on disk.
    impl_.reset();
}

bool Settings::isOpen() const {
    std::lock_guard lock(mutex_);
    return impl_ != nullptr;
}

std::filesystem::path Settings::file() const {
    std::lock_guard lock(mutex_);
    return impl_ ? impl_->file : std::filesystem::path();
}

std::string Settings::problem() const {
    std::lock_guard lock(mutex_);
    if (!impl_) return {};
    impl_->refresh();
    return impl_->problem;
}

bool Settings::exists() const {
    std::lock_guard lock(mutex_);
    if (!impl_) return false;
    impl_->refresh();
    return impl_->exists;
}

std::string Settings::fetch(std::string_view section, std::string_view entry,
                            std::string_view defaultValue) const {
    std::lock_guard lock(mutex_);
    if (!impl_) return toText(defaultValue);
    impl_->refresh();
    const std::string s = trimmed(section), e = trimmed(entry);
    const char* value = impl_->ini.GetValue(s.c_str(), e.c_str(), nullptr);
    return value ? std::string(value) : toText(defaultValue);
}

long Settings::fetchNumber(std::string_view section, std::string_view entry,
                           long defaultValue) const {
    std::lock_guard lock(mutex_);
    if (!impl_) return defaultValue;
    impl_->refresh();
    const std::string s = trimmed(section), e = trimmed(entry);
    const char* value = impl_->ini.GetValue(s.c_str(), e.c_str(), nullptr);
    if (!value) return defaultValue;
    return static_cast<long>(textToInteger(value));
}

bool Settings::has(std::string_view section, std::string_view entry) const {
    std::lock_guard lock(mutex_);
    if (!impl_) return false;
    impl_->refresh();
    const std::string s = trimmed(section), e = trimmed(entry);
    return impl_->ini.GetValue(s.c_str(), e.c_str(), nullptr) != nullptr;
}

bool Settings::update(std::string_view section, std::string_view entry, std::string_view value) {
    const std::string s = trimmed(section), e = trimmed(entry), v = trimmed(value);
    if (!writableName(s, true) || !writableName(e, false) || !writableValue(v)) return false;
    std::lock_guard lock(mutex_);
    if (!impl_) return false;
    impl_->refresh();
    if (!impl_->readable) return false;
    bool multiple = false;
    const char* current = impl_->ini.GetValue(s.c_str(), e.c_str(), nullptr, &multiple);
    if (current && v == current && !multiple && impl_->stamp.exists) return true;
    std::string before;
    if (!impl_->snapshot(before)) return false;
    // An entry keeps the spelling it has in the file.
    std::string spelling = e;
    if (const auto* keys = impl_->ini.GetSection(s.c_str())) {
        if (auto it = keys->find(Ini::Entry(e.c_str())); it != keys->end()) {
            spelling = it->first.pItem;
        }
    }
    if (impl_->ini.SetValue(s.c_str(), spelling.c_str(), v.c_str(), nullptr, true) < 0) {
        parse(impl_->ini, before);
        return false;
    }
    return impl_->commit(before);
}

bool Settings::remove(std::string_view section, std::string_view entry) {
    std::lock_guard lock(mutex_);
    if (!impl_) return false;
    impl_->refresh();
    const std::string s = trimmed(section), e = trimmed(entry);
    if (impl_->ini.GetValue(s.c_str(), e.c_str(), nullptr) == nullptr) return true;
    if (!impl_->readable) return false;
    std::string before;
    if (!impl_->snapshot(before)) return false;
    impl_->ini.Delete(s.c_str(), e.c_str(), false);
    return impl_->commit(before);
}

std::string readIniEntry(const std::filesystem::path& file, std::string_view section,
                         std::string_view entry, std::string_view defaultValue) {
    std::string content;
    if (readFile(file, content) != ReadResult::Loaded) return toText(defaultValue);
    Ini ini;
    if (!parse(ini, content)) return toText(defaultValue);
    const std::string s = trimmed(section), e = trimmed(entry);
    const char* value = ini.GetValue(s.c_str(), e.c_str(), nullptr);
    return value ? std::string(value) : toText(defaultValue);
}

}  // namespace core
