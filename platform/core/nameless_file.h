// Files without a name, for data a process keeps on disk only while it runs (a long report's
// pages, a long queue's rows).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace core {

// Opens a new empty file in the system's temporary folder that no other process can find: it
// has no name (or loses it at once where the file system cannot make one without), only its
// owner may read it, and it goes when its descriptor is closed, also when the program ends
// unexpectedly. `kind` names the file while it briefly has a name ("pages", "queue").
// Returns the descriptor (close-on-exec), or -1 with errno set.
int openNamelessFile(std::string_view kind);

// Writes `size` bytes at `offset` whole, going on after interruptions and partial writes;
// false (errno set) when the file refuses them.
bool writeAt(int fd, const void* bytes, std::size_t size, std::uint64_t offset);
// Reads `size` bytes at `offset` whole; false (errno set, or 0 past the end) when they are not
// all there.
bool readAt(int fd, void* bytes, std::size_t size, std::uint64_t offset);

}  // namespace core
