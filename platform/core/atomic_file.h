// Files replaced whole: written under a temporary file in the target's folder, flushed to disk
// and renamed over the target. At every moment the target is either the old file or the
// complete new one; a failure, a crash or a kill part-way leaves the old file as it was.
//
// The temporary file has no name while it is written, where the file system offers unnamed
// files (O_TMPFILE); it gets a short name of fixed length only for the rename, so that any name
// the target may have is one the temporary file may have too. Elsewhere it has that short name
// from the start, created exclusively and never through a link, and locked for as long as its
// writer lives: a writer that was killed leaves it unlocked, and the next durable write into
// that folder removes it.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace core {

// Durable: the new file and its rename are flushed to disk before commit() returns, so that a
// crash leaves the old file or the whole new one. Scratch: neither is flushed; for files that
// live only for one call in a private folder, which a crash takes with it anyway (the next
// start removes the folder), and which are read back from the page cache at once.
enum class Durability { Durable, Scratch };

// Unnamed: the bytes go through write() and nobody needs the temporary file's name. Named: a
// library fills the temporary file by its name (temporary()).
enum class TemporaryName { Unnamed, Named };

// A streaming writer of one file. Bytes are buffered and written as the buffer fills; the
// target is replaced only by commit(). Until then, and whenever anything fails, the temporary
// file is removed when the writer is discarded or destroyed.
class AtomicFile {
public:
    // Creates the temporary file in the folder of `target` (through a symbolic link, of the
    // file it names). The new file keeps the old one's permissions; a new file gets the usual
    // ones.
    explicit AtomicFile(std::filesystem::path target, Durability durability = Durability::Durable,
                        TemporaryName naming = TemporaryName::Unnamed);
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // False once anything failed; error() then says why.
    bool ok() const { return errorNumber_ == 0; }
    const std::string& error() const { return error_; }
    int errorNumber() const { return errorNumber_; }
    const std::filesystem::path& target() const { return target_; }
    // The temporary file's name; empty while it has none (TemporaryName::Unnamed).
    const std::filesystem::path& temporary() const { return temporary_; }

    // Appends bytes; false once the writer has failed.
    bool write(std::string_view bytes);
    // Writes what is buffered, flushes the file to disk, renames it over the target and makes
    // the rename durable (a Scratch file skips both flushes). False on failure: the temporary
    // file is gone, the target untouched.
    bool commit();
    // Drops the new file; the target stays as it was.
    void discard();

private:
    bool flushBuffer();
    void failWith(int error);
    bool createNamed();
    void closeFolder();

    std::filesystem::path target_;
    std::filesystem::path temporary_;
    std::string temporaryName_;  // the entry in the folder; empty while the file has none
    int folderFd_ = -1;
    int fd_ = -1;
    std::string buffer_;
    std::string error_;
    int errorNumber_ = 0;
    bool committed_ = false;
    Durability durability_;
};

// Replaces `file` with `content` in one go. False on failure, with the cause in `error` when
// given; the old file then stays.
bool replaceFileContents(const std::filesystem::path& file, std::string_view content, std::string* error = nullptr,
                         int* errorNumber = nullptr, Durability durability = Durability::Durable);

// Whether `name` is the name of a temporary file of this writer (tests and tools look for them).
bool isTemporaryFileName(std::string_view name);

}  // namespace core
