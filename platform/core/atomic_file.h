// Files replaced whole: written under a temporary name in the target's folder, flushed to disk
// and renamed over the target. At every moment the target is either the old file or the
// complete new one; a failure, a crash or a kill part-way leaves the old file as it was.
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

// A streaming writer of one file. Bytes are buffered and written as the buffer fills; the
// target is replaced only by commit(). Until then, and whenever anything fails, the temporary
// file is removed when the writer is discarded or destroyed.
class AtomicFile {
public:
    // Creates the temporary file next to `target` (through a symbolic link, next to the file
    // it names). The new file keeps the old one's permissions; a new file gets the usual ones.
    explicit AtomicFile(std::filesystem::path target, Durability durability = Durability::Durable);
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // False once anything failed; error() then says why.
    bool ok() const { return errorNumber_ == 0; }
    const std::string& error() const { return error_; }
    int errorNumber() const { return errorNumber_; }
    const std::filesystem::path& target() const { return target_; }
    const std::filesystem::path& temporary() const { return temporary_; }

    // Appends bytes; false once the writer has failed.
    bool write(std::string_view bytes);
    // Writes what is buffered, flushes the file to disk, renames it over the target and makes
    // the rename durable (a Scratch file skips both flushes). False on failure: the temporary file is gone, the target untouched.
    bool commit();
    // Drops the new file; the target stays as it was.
    void discard();

private:
    bool flushBuffer();
    void failWith(int error);

    std::filesystem::path target_;
    std::filesystem::path temporary_;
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

}  // namespace core
