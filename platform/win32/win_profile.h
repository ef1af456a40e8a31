// Private-profile (ini) files: "[section]" lines and "key=value" lines.
#pragma once

#include <cstdint>

#include "platform/win32/win_types.h"

namespace platform {
// Settings files hold a few kilobytes; 16 MiB leaves room for any kept by hand, while a call
// holds no more than twice that and is not held up by a file that is no settings file at all.
constexpr uint64_t kMaxProfileFileBytes = uint64_t{16} << 20;
}  // namespace platform

// Copies the value of key in section (both matched without regard to case, first match wins,
// blanks around the value trimmed, one pair of surrounding quotes removed) into buffer, or
// the default when the key or the file is missing, cannot be read or is larger than
// kMaxProfileFileBytes. At most size - 1 characters are copied; the result is their count.
DWORD GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer, DWORD size,
                               LPCSTR fileName);

// Sets key in section to value, replacing the key, adding it to the section or adding the
// section; the file is created when missing. A null value deletes the key, a null key the
// section. The file is replaced whole (see platform::ReplaceFileContents). FALSE, with the file
// as it was, when it cannot be read or written (a read-only file included), when it or the new
// text would be larger than kMaxProfileFileBytes, or when the write fails (a full disk, a
// file-size limit).
BOOL WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR fileName);
