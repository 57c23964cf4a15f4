#include "platform/automation/files.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <fstream>
#include <iterator>
#include <sstream>
#include <unistd.h>

#include "platform/core/codepage.h"
#include "platform/core/dospath.h"

namespace automation {
namespace fs = std::filesystem;

bool resolveFile(std::string_view windowsName, fs::path& out, std::string& error) {
    core::ResolvedPath r = core::resolvePath(windowsName);
    if (!r.ok()) {
        error = r.error;
        return false;
    }
    out = r.path;
    return true;
}

namespace {
bool syncPath(const fs::path& p, int flags) {
    const int fd = ::open(p.c_str(), flags | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}
}  // namespace

bool saveReplacing(const fs::path& target,
                   const std::function<bool(const fs::path& temporary, std::string& error)>& write,
                   std::string& error) {
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    std::string pattern = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0) {
        error = "no se puede crear un archivo en " + folder.string() + ": " + std::strerror(errno);
        return false;
    }
    ::close(fd);
    const fs::path temporary = pattern;
    std::error_code ec;
    if (!write(temporary, error)) {
        fs::remove(temporary, ec);
        return false;
    }
    if (!syncPath(temporary, O_RDONLY)) {
        error = "no se puede asegurar " + temporary.string() + ": " + std::strerror(errno);
        fs::remove(temporary, ec);
        return false;
    }
    // The file keeps the permissions of the one it replaces; a new one is readable by all, not
    // private as a temporary file is.
    struct stat old {};
    ::chmod(temporary.c_str(), ::stat(target.c_str(), &old) == 0 ? (old.st_mode & 07777) : 0644);
    if (::rename(temporary.c_str(), target.c_str()) != 0) {
        error = "no se puede reemplazar " + target.string() + ": " + std::strerror(errno);
        fs::remove(temporary, ec);
        return false;
    }
    syncPath(folder, O_RDONLY | O_DIRECTORY);
    return true;
}

namespace {

std::uint32_t be32(const unsigned char* p) {
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}
unsigned be16(const unsigned char* p) { return (unsigned(p[0]) << 8) | p[1]; }

bool pngInfo(const std::string& b, PictureFile& out) {
    const auto* p = reinterpret_cast<const unsigned char*>(b.data());
    if (b.size() < 33 || std::memcmp(p + 12, "IHDR", 4) != 0) return false;
    out.width = static_cast<int>(be32(p + 16));
    out.height = static_cast<int>(be32(p + 20));
    std::size_t i = 8;
    while (i + 12 <= b.size()) {
        const std::uint32_t len = be32(p + i);
        if (i + 12 + len > b.size()) break;
        if (std::memcmp(p + i + 4, "pHYs", 4) == 0 && len >= 9 && p[i + 16] == 1) {  // unit: metre
            const double x = be32(p + i + 8), y = be32(p + i + 12);
            if (x > 0 && y > 0) {
                out.dpiX = x * 0.0254;
                out.dpiY = y * 0.0254;
            }
        }
        if (std::memcmp(p + i + 4, "IDAT", 4) == 0) break;
        i += 12 + len;
    }
    return out.width > 0 && out.height > 0;
}

bool jpegInfo(const std::string& b, PictureFile& out) {
    const auto* p = reinterpret_cast<const unsigned char*>(b.data());
    std::size_t i = 2;
    while (i + 4 <= b.size()) {
        if (p[i] != 0xFF) return false;
        const unsigned marker = p[i + 1];
        if (marker == 0xD8 || (marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) {
            i += 2;
            continue;
        }
        const unsigned len = be16(p + i + 2);
        if (i + 2 + len > b.size() || len < 2) return false;
        const unsigned char* s = p + i + 4;
        if (marker == 0xE0 && len >= 16 && std::memcmp(s, "JFIF", 5) == 0) {
            const unsigned units = s[7], x = be16(s + 8), y = be16(s + 10);
            if (x > 0 && y > 0 && (units == 1 || units == 2)) {
                out.dpiX = units == 1 ? x : x * 2.54;
                out.dpiY = units == 1 ? y : y * 2.54;
            }
        }
        const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame && len >= 7) {
            out.height = static_cast<int>(be16(s + 1));
            out.width = static_cast<int>(be16(s + 3));
            return out.width > 0 && out.height > 0;
        }
        i += 2 + len;
    }
    return false;
}

}  // namespace

bool readPictureFile(const fs::path& file, PictureFile& out, std::string& error) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = "no se puede leer la imagen " + file.string();
        return false;
    }
    out = PictureFile{};
    out.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    const std::string& b = out.bytes;
    bool ok = false;
    if (b.size() >= 8 && std::memcmp(b.data(), "\x89PNG\r\n\x1a\n", 8) == 0) {
        out.kind = PictureFile::Png;
        ok = pngInfo(b, out);
    } else if (b.size() >= 3 && static_cast<unsigned char>(b[0]) == 0xFF && static_cast<unsigned char>(b[1]) == 0xD8) {
        out.kind = PictureFile::Jpeg;
        ok = jpegInfo(b, out);
    } else {
        error = "la imagen " + file.string() + " no es PNG ni JPEG";
        return false;
    }
    if (!ok) error = "la imagen " + file.string() + " est\xE1 da\xF1" "ada";
    return ok;
}

}  // namespace automation
