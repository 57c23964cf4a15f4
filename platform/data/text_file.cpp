// Fixed-width text files: one record per line.
//
// A line ends at LF, with or without a CR before it; a short line is blank-padded to the
// record, a long one cut. Ctrl-Z (0x1A), the old end-of-file mark, ends only the line it
// stands in (a line ending right after it belongs to it): a program that appends after an old
// mark must not have its lines lost. A Ctrl-Z with nothing before it on its line is no line at
// all, so the usual mark at the very end of a file reads as nothing. The file is read through
// the C library's buffered streams, one line at a time, never held in memory; a position is
// the byte offset of a line's start. ADD appends a line with the file's own line ending (CR LF
// for a new file), in place of a Ctrl-Z that ends the file.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <system_error>

#include "platform/core/dospath.h"
#include "platform/core/errors.h"
#include "platform/core/text.h"
#include "platform/data/drivers.h"

namespace data {

namespace {

constexpr int kCtrlZ = 0x1A;

bool parsePosition(std::string_view text, std::int64_t& at) {
    auto r = std::from_chars(text.data(), text.data() + text.size(), at);
    return !text.empty() && r.ec == std::errc() && r.ptr == text.data() + text.size() && at >= 0;
}

class TextFileCursor final : public Cursor {
public:
    using Cursor::Cursor;
    ~TextFileCursor() override { close(); }

    int open(OpenMode mode) override;
    int create() override;
    void close() override;
    bool isOpen() const override { return file_ != nullptr; }
    std::string openedName() const override { return path_.string(); }

    int fetch(int, Record&) override { return fail(core::errc::kNotSupported, "a text file has no keys"); }
    int set(int key, SetFrom from, const Record& r) override;
    int next(Record& r) override;
    int previous(Record& r) override;
    int add(Record& r) override;
    int put(Record&) override { return fail(core::errc::kNotSupported, "lines of a text file are not rewritten"); }
    int remove() override { return fail(core::errc::kNotSupported, "lines of a text file are not deleted"); }
    std::int64_t records() override;
    std::string position() const override { return hasCurrent_ ? std::to_string(current_) : std::string(); }
    int reget(std::string_view position, Record& r) override;
    int resetTo(int key, std::string_view position, Record& r) override;
    int begin() override { return fail(core::errc::kNotSupported, "a text file has no transactions"); }
    int commit() override { return fail(core::errc::kNotSupported, "a text file has no transactions"); }
    int rollback() override { return fail(core::errc::kNotSupported, "a text file has no transactions"); }
    std::string send(std::string_view option) override;
    int setSql(std::string_view, Record&) override { return fail(core::errc::kNotSupported, "a text file takes no SQL"); }

private:
    int resolve();
    // Reads the line at `at` into `r`; its start in `at` (marks with nothing before them are
    // stepped over) and its end (the next line's start) in `end`. 33 when no line is left.
    int readLine(std::int64_t& at, Record* r, std::int64_t& end);
    // The start of the line before the one starting at `at`; -1 when `at` is the first.
    std::int64_t lineBefore(std::int64_t at);
    // One line's bounds: the line that ends just before `end` starts at the returned offset;
    // whether it is a mark with nothing before it in `bareMark`.
    std::int64_t lineStartBefore(std::int64_t end, bool& bareMark);
    int byteAt(std::int64_t at);
    // Where new lines go: the file's size, less Ctrl-Z marks at its very end.
    std::int64_t textEnd();
    void deliver(std::int64_t at, std::int64_t end);

    std::FILE* file_ = nullptr;
    std::filesystem::path path_;
    std::string line_;

    bool walkSet_ = false;
    bool fromEnd_ = false;
    bool hasAnchor_ = false;
    std::int64_t anchor_ = 0;     // start of the line last handed out by the walk
    std::int64_t anchorEnd_ = 0;  // and of the line after it
    std::int64_t startAt_ = -1;   // RESET: the walk starts at this line
    bool hasCurrent_ = false;
    std::int64_t current_ = 0;
};

int TextFileCursor::resolve() {
    const std::string name = decl_.fileName ? decl_.fileName() : decl_.externalName;
    if (core::clip(name).empty()) return fail(core::errc::kFileNotFound, "the text file has no name");
    const core::ResolvedPath p = core::resolvePath(core::clip(name));
    if (!p.ok()) return fail(core::errc::kPathNotFound, p.error);
    path_ = p.path;
    return 0;
}

int TextFileCursor::open(OpenMode mode) {
    close();
    // The name is taken now: a later change of the name does not switch files.
    if (const int rc = resolve(); rc != 0) return rc;
    std::error_code ec;
    if (!std::filesystem::exists(path_, ec)) {
        if (!std::filesystem::is_directory(path_.parent_path(), ec))
            return fail(core::errc::kPathNotFound, "the folder of " + path_.string() + " does not exist");
        return fail(core::errc::kFileNotFound, path_.string() + " does not exist");
    }
    if (std::filesystem::is_directory(path_, ec)) return fail(core::errc::kAccessDenied, path_.string() + " is a folder");
    if (mode == OpenMode::ReadWrite && ::access(path_.c_str(), W_OK) != 0)
        return fail(core::errc::kAccessDenied, "no write access to " + path_.string());
    // Opened without waiting and looked at before it is read: a named pipe, a device or a
    // socket is no text file, and opening a pipe would wait for a writer forever.
    const int fd = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return fail(core::errc::kAccessDenied, "cannot read " + path_.string());
    struct stat st{};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return fail(core::errc::kNotSupported, path_.string() + " is not a regular file");
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    file_ = ::fdopen(fd, "rb");
    if (!file_) {
        ::close(fd);
        return fail(core::errc::kAccessDenied, "cannot read " + path_.string());
    }
    walkSet_ = false;
    hasAnchor_ = false;
    hasCurrent_ = false;
    startAt_ = -1;
    return 0;
}

int TextFileCursor::create() {
    if (const int rc = resolve(); rc != 0) return rc;
    std::error_code ec;
    if (!std::filesystem::is_directory(path_.parent_path(), ec))
        return fail(core::errc::kPathNotFound, "the folder of " + path_.string() + " does not exist");
    // An existing file keeps its lines.
    if (std::filesystem::exists(path_, ec)) return 0;
    std::FILE* f = std::fopen(path_.c_str(), "ab");
    if (!f) return fail(core::errc::kAccessDenied, "cannot create " + path_.string());
    std::fclose(f);
    return 0;
}

void TextFileCursor::close() {
    if (file_) std::fclose(file_);
    file_ = nullptr;
}

int TextFileCursor::byteAt(std::int64_t at) {
    if (at < 0 || ::fseeko(file_, at, SEEK_SET) != 0) return EOF;
    return std::getc(file_);
}

std::int64_t TextFileCursor::textEnd() {
    std::fflush(file_);
    if (::fseeko(file_, 0, SEEK_END) != 0) return 0;
    std::int64_t end = ::ftello(file_);
    while (end > 0 && byteAt(end - 1) == kCtrlZ) --end;
    return end;
}

int TextFileCursor::readLine(std::int64_t& at, Record* r, std::int64_t& end) {
    for (;;) {
        if (::fseeko(file_, at, SEEK_SET) != 0) return core::errc::kRecordNotAvailable;
        line_.clear();
        int c = std::getc(file_);
        if (c == EOF) return core::errc::kRecordNotAvailable;
        std::int64_t pos = at;
        while (c != EOF && c != kCtrlZ && c != '\n') {
            line_ += static_cast<char>(c);
            ++pos;
            c = std::getc(file_);
        }
        const bool mark = c == kCtrlZ;
        if (c != EOF) ++pos;  // past the LF or the Ctrl-Z
        if (mark) {
            // A line ending right after the mark belongs to it.
            int d = std::getc(file_);
            if (d == '\r') {
                if (std::getc(file_) == '\n') pos += 2;
            } else if (d == '\n') {
                ++pos;
            }
        }
        if (!line_.empty() && line_.back() == '\r') line_.pop_back();
        if (mark && line_.empty()) {
            at = pos;  // a mark with nothing before it: no line
            continue;
        }
        end = pos;
        if (r) core::assignString(r->bytes(), line_);
        return 0;
    }
}

std::int64_t TextFileCursor::lineStartBefore(std::int64_t end, bool& bareMark) {
    // Where the text of the line that ends at `end` ends: before its LF, before a Ctrl-Z with
    // the line ending that belongs to it, or at `end` for a last line without an ending.
    std::int64_t textEndsAt = end;
    bool mark = false;
    if (byteAt(end - 1) == '\n') {
        if (byteAt(end - 2) == '\r' && byteAt(end - 3) == kCtrlZ) {
            textEndsAt = end - 3;
            mark = true;
        } else if (byteAt(end - 2) == kCtrlZ) {
            textEndsAt = end - 2;
            mark = true;
        } else {
            textEndsAt = end - 1;
        }
    } else if (byteAt(end - 1) == kCtrlZ) {
        textEndsAt = end - 1;
        mark = true;
    }
    // Back to the ending of the line before: an LF or a Ctrl-Z.
    char buf[4096];
    std::int64_t start = 0;
    for (std::int64_t p = textEndsAt; p > 0;) {
        const std::int64_t from = std::max<std::int64_t>(0, p - static_cast<std::int64_t>(sizeof buf));
        const std::size_t n = static_cast<std::size_t>(p - from);
        if (::fseeko(file_, from, SEEK_SET) != 0) return -1;
        if (std::fread(buf, 1, n, file_) != n) return -1;
        bool found = false;
        for (std::size_t i = n; i-- > 0;) {
            if (buf[i] == '\n' || buf[i] == kCtrlZ) {
                start = from + static_cast<std::int64_t>(i) + 1;
                found = true;
                break;
            }
        }
        if (found) break;
        p = from;
    }
    // As the forward read sees it: a mark whose line holds nothing (or only a CR).
    const std::int64_t length = textEndsAt - start;
    bareMark = mark && (length == 0 || (length == 1 && byteAt(start) == '\r'));
    return start;
}

std::int64_t TextFileCursor::lineBefore(std::int64_t at) {
    std::int64_t end = at;
    while (end > 0) {
        bool bareMark = false;
        const std::int64_t start = lineStartBefore(end, bareMark);
        if (start < 0) return -1;
        if (!bareMark) return start;
        end = start;
    }
    return -1;
}

int TextFileCursor::set(int key, SetFrom from, const Record&) {
    if (key >= 0) return fail(core::errc::kNotSupported, "a text file has no keys");
    // A new walk reads the file as it is now, not what the stream buffered before.
    std::fflush(file_);
    walkSet_ = true;
    fromEnd_ = from == SetFrom::End;
    hasAnchor_ = false;
    startAt_ = -1;
    return 0;
}

void TextFileCursor::deliver(std::int64_t at, std::int64_t end) {
    hasAnchor_ = true;
    anchor_ = at;
    anchorEnd_ = end;
    hasCurrent_ = true;
    current_ = at;
}

int TextFileCursor::next(Record& r) {
    if (!walkSet_) return core::errc::kRecordNotAvailable;
    std::int64_t at = 0;
    if (hasAnchor_) at = anchorEnd_;
    else if (startAt_ >= 0) at = startAt_;
    else if (fromEnd_) return core::errc::kRecordNotAvailable;
    std::int64_t end = 0;
    if (const int rc = readLine(at, &r, end); rc != 0) return rc;
    deliver(at, end);
    return 0;
}

int TextFileCursor::previous(Record& r) {
    if (!walkSet_) return core::errc::kRecordNotAvailable;
    std::int64_t at = 0;
    if (hasAnchor_) {
        at = lineBefore(anchor_);
    } else if (startAt_ >= 0) {
        at = startAt_;
    } else {
        const std::int64_t end = textEnd();
        at = lineBefore(end);
    }
    if (at < 0) return core::errc::kRecordNotAvailable;
    std::int64_t end = 0;
    if (const int rc = readLine(at, &r, end); rc != 0) return rc;
    deliver(at, end);
    return 0;
}

int TextFileCursor::add(Record& r) {
    // A Ctrl-Z that ends the file gives way to the new line; one inside the file stays, and
    // so do the lines after it.
    const std::int64_t end = textEnd();
    std::int64_t size = 0;
    std::string ending = "\r\n";
    bool needsBreak = false;
    {
        std::error_code ec;
        size = static_cast<std::int64_t>(std::filesystem::file_size(path_, ec));
        std::int64_t lineEnd = 0;
        std::int64_t first = 0;
        if (end > 0 && readLine(first, nullptr, lineEnd) == 0 && lineEnd > 0) {
            // The file's own line ending, from its first line.
            if (::fseeko(file_, lineEnd - 1, SEEK_SET) == 0 && std::getc(file_) == '\n') {
                const bool cr = lineEnd >= 2 && ::fseeko(file_, lineEnd - 2, SEEK_SET) == 0 && std::getc(file_) == '\r';
                ending = cr ? "\r\n" : "\n";
            }
        }
        if (end > 0 && ::fseeko(file_, end - 1, SEEK_SET) == 0) needsBreak = std::getc(file_) != '\n';
    }
    if (end < size) {
        if (::truncate(path_.c_str(), static_cast<off_t>(end)) != 0)
            return fail(core::errc::kAccessDenied, "cannot write " + path_.string());
    }
    std::FILE* f = std::fopen(path_.c_str(), "ab");
    if (!f) return fail(core::errc::kAccessDenied, "cannot write " + path_.string());
    std::string out;
    if (needsBreak) out += ending;
    const std::int64_t at = end + static_cast<std::int64_t>(out.size());
    out.append(r.bytes().data(), r.bytes().size());
    out += ending;
    const bool ok = std::fwrite(out.data(), 1, out.size(), f) == out.size();
    const bool closed = std::fclose(f) == 0;
    // The reading stream must not serve the bytes it buffered before the write.
    std::fflush(file_);
    if (!ok || !closed) return fail(core::errc::kFileSystemError, "writing " + path_.string() + " failed");
    hasCurrent_ = true;
    current_ = at;
    return 0;
}

std::int64_t TextFileCursor::records() {
    std::int64_t at = 0;
    std::int64_t n = 0;
    for (;;) {
        std::int64_t next = 0;
        if (readLine(at, nullptr, next) != 0 || next <= at) break;
        ++n;
        at = next;
    }
    return n;
}

int TextFileCursor::reget(std::string_view position, Record& r) {
    std::int64_t at = 0;
    if (!parsePosition(position, at)) return fail(core::errc::kRecordNotFound, "not a position of this file");
    std::int64_t end = 0;
    if (at < 0 || readLine(at, &r, end) != 0) return core::errc::kRecordNotFound;
    hasCurrent_ = true;
    current_ = at;
    return 0;
}

int TextFileCursor::resetTo(int key, std::string_view position, Record& r) {
    Record probe(&decl_.layout);
    std::int64_t at = 0;
    if (!parsePosition(position, at)) return fail(core::errc::kRecordNotFound, "not a position of this file");
    std::int64_t end = 0;
    if (at < 0 || readLine(at, &probe, end) != 0) return core::errc::kRecordNotFound;
    set(key, SetFrom::Start, r);
    startAt_ = at;
    return 0;
}

std::string TextFileCursor::send(std::string_view option) {
    // QUICKSCAN asks for buffered reading, which is how this driver always reads.
    const Option o = parseOption(option);
    return o.name == "QUICKSCAN" ? "ON" : o.value;
}

}  // namespace

std::unique_ptr<Cursor> makeTextFileCursor(const TableDecl& decl) { return std::make_unique<TextFileCursor>(decl); }

}  // namespace data
