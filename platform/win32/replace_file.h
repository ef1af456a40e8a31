// Writing a whole file so that a failure never leaves it cut: the bytes go to a new file beside
// it, which is renamed over the old one only once every byte is written.
#pragma once

#include <cstddef>
#include <string>

namespace platform {

// Replaces the file at path (what its symbolic links name; a link that names nothing yet is
// followed to where the file is made) with size bytes from data. The new file takes the old
// one's permissions, and its owner when the process may give it. False, with the old file
// untouched and no other file left, when: the path names something other than a regular file;
// an existing file is not the process's to write (a read-only file is not replaced even where
// its folder would allow it); or a write fails, a file-size limit included: the limit's signal
// is held for the calling thread while it writes and never reaches the process.
bool ReplaceFileContents(const std::string& path, const void* data, size_t size);

}  // namespace platform
