/*
 * Turns the program's file names into local paths, replaces target files whole through
 * core::AtomicFile, and reads PNG and JPEG pictures. saveReplacing has its writer fill a file in a
 * private folder, and then copyReplacing streams that file into the target. readPictureAt resolves
 * the name and then calls readPictureFile. readPictureFile checks the file's signature and reads
 * the pixel size and dots per inch from its headers.
 */
#include "platform/automation/files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

#include "platform/core/atomic_file.h"
#include "platform/core/codepage.h"
#include "platform/core/dospath.h"
#include "platform/core/temp_folder.h"

namespace automation {
namespace fs = std::filesystem;

bool resolveFile(std::string_view windowsName, fs::path& out, std::string& error) {
    // A name the operator chose in the save dialog is already this machine's own, its bytes as
    // the file system has them: converting it would turn what the program's code page lacks
    // into "?", a file elsewhere.
    if (!windowsName.empty() && windowsName.front() == '/') {
        out = fs::path(std::string(windowsName));
        return true;
    }
    // Any name that does not start with "/" goes through core::resolvePath, and its error is
    // passed on.
    core::ResolvedPath r = core::resolvePath(windowsName);
    if (!r.ok()) {
        error = r.error;
        return false;
    }
    out = r.path;
    return true;
}

// A local name is held in UTF-8 and converted to code page 1252 for display. The program's own
// names are already in that code page.
std::string shownFileName(std::string_view name) {
    if (!name.empty() && name.front() == '/') return core::utf8ToCp1252(name);
    return std::string(name);
}

// `resolved` is set as soon as the name resolves, even when reading the picture then fails. The
// reason is prefixed with the name as the operator sees it.
bool readPictureAt(std::string_view name, PictureFile& out, std::string& error, fs::path* resolved) {
    fs::path file;
    if (!resolveFile(name, file, error)) return false;
    if (resolved) *resolved = file;
    if (readPictureFile(file, out, error)) return true;
    error = "la imagen " + shownFileName(name) + " " + error;
    return false;
}

// Copies in 64 KiB chunks and retries a read that EINTR interrupts. commit runs only after every
// chunk was written. A read error keeps its own message, and any other failure takes the
// AtomicFile's message.
bool copyReplacing(const fs::path& from, const fs::path& target, std::string& error) {
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        error = std::strerror(errno);
        return false;
    }
    core::AtomicFile out(target);
    char buffer[1 << 16];
    bool good = out.ok();
    while (good) {
        const ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error = std::strerror(errno);
            good = false;
            break;
        }
        if (n == 0) break;
        good = out.write(std::string_view(buffer, static_cast<std::size_t>(n)));
    }
    ::close(in);
    if (good) good = out.commit();
    if (!good && error.empty()) error = out.error();
    return good;
}

bool saveReplacing(const fs::path& target,
                   const std::function<bool(const fs::path& temporary, std::string& error)>& write,
                   std::string& error) {
    // The writer fills a file by its name in a private folder, where it (or the office it asks)
    // may make, replace and lock files as it likes; the bytes then replace the target whole
    // through a temporary file that nobody else sees. A writer killed half-way leaves its
    // folder to the next start of the program, and nothing beside the target.
    core::PrivateFolder scratch("save");
    if (!scratch.ok()) {
        error = std::strerror(scratch.errorNumber());
        return false;
    }
    // The temporary file keeps the target's extension: for "informe.xlsx" it is "documento.xlsx",
    // so a writer that goes by the extension writes the same format.
    const fs::path temporary = scratch.path() / ("documento" + target.extension().string());
    // When the writer fails, its error is returned and the target is never opened.
    if (!write(temporary, error)) return false;
    return copyReplacing(temporary, target, error);
}

namespace {

// Reads a big-endian 32-bit value, the byte order of PNG headers; be16 reads the 16-bit form used
// by JPEG.
std::uint32_t be32(const unsigned char* p) {
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}
unsigned be16(const unsigned char* p) { return (unsigned(p[0]) << 8) | p[1]; }

// IHDR must be the first chunk, at byte 12 (8 signature bytes and 4 length bytes). Its width and
// height are at 16 and 20. Each chunk takes 12 bytes plus its data: length, type, data and CRC.
// The resolution unit sits at data offset 8. Pixels per metre times 0.0254 give dots per inch, so
// 3780 gives 96.012. The walk stops at the first IDAT or at a truncated chunk, and keeps the size
// it already read.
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

// Segments start after the 2-byte start marker. The markers that have no length field are skipped
// by two bytes. A segment's length counts its own two bytes, so the next marker is at i+2+len. A
// JFIF density unit of 1 means dots per inch, and 2 means per centimetre, times 2.54, so 118 gives
// 299.72. The first frame header gives the height at data offset 1 and the width at offset 3. A
// byte other than 0xFF where a marker should be, or no frame at all, gives false.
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

// Reads the whole file into `bytes` and tells PNG from JPEG by the signature alone, whatever the
// name's extension.
bool readPictureFile(const fs::path& file, PictureFile& out, std::string& error) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = "no se puede leer";
        return false;
    }
    // Resetting `out` puts the resolution back to 96 and the size back to 0, so nothing from an
    // earlier picture is left.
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
        error = "no es PNG ni JPEG";
        return false;
    }
    // A file that has a known signature but unreadable headers gets its own message.
    if (!ok) error = "est\xE1 da\xF1" "ada";
    return ok;
}

}  // namespace automation
