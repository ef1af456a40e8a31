/*
 * Emulates the Win32 whole-file read and directory search calls over POSIX descriptors and
 * directory listings. CreateFileA opens a regular file read-only and returns a heap FileObject as
 * the HANDLE. GetFileSize, ReadFile and CloseHandle accept a handle only while it is in the live
 * set, so a stale or unknown handle fails instead of being dereferenced. FindFirstFileA reads a
 * whole folder at once into a sorted FindObject, FindNextFileA walks it by index and FindClose
 * frees it. Counters and fault switches in platform let tests check that handles balance and force
 * read or size failures.
 */
#include "platform/win32/win_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "platform/win32/regular_file.h"
#include "platform/win32/win_path.h"

namespace {

// The HANDLE behind CreateFileA; it owns the descriptor, which CloseHandle closes before deleting
// the object.
struct FileObject {
    int fd;
};

// The HANDLE behind a search: every matching entry, read and sorted up front, and the index of the
// entry FindNextFileA returns next.
struct FindObject {
    std::vector<WIN32_FIND_DATAA> entries;
    size_t next = 0;
};

// Addresses of the file handles not yet closed; a function-local static, so it is built on first
// use whatever the order of static initialisation.
std::set<FileObject*>& Files() {
    static std::set<FileObject*> files;
    return files;
}

std::set<FindObject*>& Finds() {
    static std::set<FindObject*> finds;
    return finds;
}

// State behind the platform test functions at the end of the file.
bool g_readFails = false;
long g_folderListings = 0;
bool g_sizeFails = false;

// Validates a HANDLE by looking it up rather than dereferencing it: a pointer that was never
// returned, or was already closed, gives null.
FileObject* AsFile(HANDLE h) {
    auto* f = static_cast<FileObject*>(h);
    return Files().count(f) ? f : nullptr;
}

FindObject* AsFind(HANDLE h) {
    auto* f = static_cast<FindObject*>(h);
    return Finds().count(f) ? f : nullptr;
}

FILETIME ToFileTime(const timespec& t) {
    // 100-ns intervals since 1601-01-01.
    uint64_t v = (static_cast<uint64_t>(t.tv_sec) + 11644473600ull) * 10000000ull +
                 static_cast<uint64_t>(t.tv_nsec) / 100;
    // The 64-bit count is split into its low and high 32-bit halves, the way FILETIME stores it.
    return FILETIME{static_cast<DWORD>(v), static_cast<DWORD>(v >> 32)};
}

}  // namespace

HANDLE CreateFileA(LPCSTR name, DWORD access, DWORD /*shareMode*/, SECURITY_ATTRIBUTES* /*security*/,
                   DWORD disposition, DWORD /*flags*/, HANDLE /*templateFile*/) {
    // Only reading an existing file is served; any other access or disposition fails before the
    // path is touched.
    if (!name || access != GENERIC_READ || disposition != OPEN_EXISTING) return INVALID_HANDLE_VALUE;
    std::string path = platform::TranslatePath(name);
    if (path.empty()) return INVALID_HANDLE_VALUE;
    // Only regular files: a folder, a named pipe or a device is not a file to read whole.
    int fd = platform::OpenRegularFile(path.c_str());
    if (fd < 0) return INVALID_HANDLE_VALUE;
    // Registered before it is returned so AsFile accepts it; CloseHandle is the only place that
    // removes and frees it.
    auto* f = new FileObject{fd};
    Files().insert(f);
    return f;
}

DWORD GetFileSize(HANDLE file, DWORD* sizeHigh) {
    FileObject* f = AsFile(file);
    struct stat st;
    // g_sizeFails is checked before fstat, so a test can force the failure on a valid handle.
    // Example: a 5 GiB file (0x140000000 bytes) returns 0x40000000 and sets *sizeHigh to 1.
    if (!f || g_sizeFails || fstat(f->fd, &st) != 0) return INVALID_FILE_SIZE;
    uint64_t size = static_cast<uint64_t>(st.st_size);
    if (sizeHigh) *sizeHigh = static_cast<DWORD>(size >> 32);
    return static_cast<DWORD>(size);
}

BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD toRead, DWORD* read, OVERLAPPED* /*overlapped*/) {
    // Cleared first so that every failure path reports zero bytes read.
    if (read) *read = 0;
    FileObject* f = AsFile(file);
    if (!f || (!buffer && toRead) || g_readFails) return FALSE;
    DWORD total = 0;
    char* out = static_cast<char*>(buffer);
    // Loops because read may return fewer bytes than asked. An interrupted call (EINTR) is
    // retried, and end of file stops early but still returns TRUE with the shorter count.
    while (total < toRead) {
        ssize_t n = ::read(f->fd, out + total, toRead - total);
        if (n < 0) {
            if (errno == EINTR) continue;
            return FALSE;
        }
        if (n == 0) break;
        total += static_cast<DWORD>(n);
    }
    if (read) *read = total;
    return TRUE;
}

BOOL CloseHandle(HANDLE object) {
    FileObject* f = AsFile(object);
    if (!f) return FALSE;
    // Removed from the set before the delete, so the freed address can never pass AsFile again.
    Files().erase(f);
    close(f->fd);
    delete f;
    return TRUE;
}

HANDLE FindFirstFileA(LPCSTR pattern, WIN32_FIND_DATAA* data) {
    if (!pattern || !data) return INVALID_HANDLE_VALUE;
    // sep ends at the last separator, so the folder part runs through it and the wildcard is the
    // final component: "C:\data\*.ini" gives the folder "C:\data\" and the wildcard "*.ini".
    const char* sep = nullptr;
    for (const char* p = pattern; *p; ++p)
        if (*p == '\\' || *p == '/') sep = p;
    std::string folderPart, wildcard;
    if (sep) {
        folderPart.assign(pattern, sep + 1);
        wildcard = sep + 1;
    } else if (std::isalpha(static_cast<unsigned char>(pattern[0])) && pattern[1] == ':') {
        folderPart.assign(pattern, 2);
        wildcard = pattern + 2;
    } else {
        wildcard = pattern;
    }
    // A pattern that ends in a separator names no entries and fails the same way as a search with
    // no match.
    if (wildcard.empty()) return INVALID_HANDLE_VALUE;
    std::string folder = folderPart.empty() ? std::string(".") : platform::TranslatePath(folderPart.c_str());
    // An empty translation, such as that of a bare "C:", falls back to the current folder.
    if (folder.empty()) folder = ".";
    // The trailing slash lets each entry's stat path be built by plain concatenation.
    if (folder.back() != '/') folder += '/';

    DIR* dir = opendir(folder.c_str());
    if (!dir) return INVALID_HANDLE_VALUE;
    // Counted once per folder opened, whether or not anything matches.
    ++g_folderListings;
    auto* find = new FindObject;
    while (dirent* e = readdir(dir)) {
        size_t len = std::strlen(e->d_name);
        // Names that would not fit in cFileName with their terminator are skipped rather than cut.
        if (len >= MAX_PATH || !platform::WildcardMatch(wildcard.c_str(), e->d_name)) continue;
        WIN32_FIND_DATAA d;
        std::memset(&d, 0, sizeof(d));
        std::memcpy(d.cFileName, e->d_name, len + 1);
        struct stat st;
        // stat follows links, so a link to a folder is flagged as a directory and carries its
        // target's times. Folders report size zero.
        if (stat((folder + e->d_name).c_str(), &st) == 0) {
            d.dwFileAttributes = S_ISDIR(st.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL;
            uint64_t size = S_ISDIR(st.st_mode) ? 0 : static_cast<uint64_t>(st.st_size);
            d.nFileSizeHigh = static_cast<DWORD>(size >> 32);
            d.nFileSizeLow = static_cast<DWORD>(size);
            d.ftCreationTime = ToFileTime(st.st_ctim);
            d.ftLastAccessTime = ToFileTime(st.st_atim);
            d.ftLastWriteTime = ToFileTime(st.st_mtim);
        } else {
            // A dangling link or an entry that vanished: reported by its directory type.
            d.dwFileAttributes = e->d_type == DT_DIR ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL;
        }
        find->entries.push_back(d);
    }
    closedir(dir);
    // A search with no match fails without leaving a handle behind.
    if (find->entries.empty()) {
        delete find;
        return INVALID_HANDLE_VALUE;
    }
    // Sorted by bytes with strcmp, so the order is case-sensitive ("B" before "a") even though
    // matching ignores case.
    std::sort(find->entries.begin(), find->entries.end(),
              [](const WIN32_FIND_DATAA& a, const WIN32_FIND_DATAA& b) {
                  return std::strcmp(a.cFileName, b.cFileName) < 0;
              });
    *data = find->entries[0];
    // The first entry is returned now, so the walk resumes at index 1.
    find->next = 1;
    Finds().insert(find);
    return find;
}

BOOL FindNextFileA(HANDLE handle, WIN32_FIND_DATAA* data) {
    FindObject* find = AsFind(handle);
    // Past the last entry it keeps returning FALSE; the handle stays valid until FindClose.
    if (!find || !data || find->next >= find->entries.size()) return FALSE;
    *data = find->entries[find->next++];
    return TRUE;
}

BOOL FindClose(HANDLE handle) {
    FindObject* find = AsFind(handle);
    if (!find) return FALSE;
    Finds().erase(find);
    delete find;
    return TRUE;
}

namespace platform {
// Counted from the live sets, so handles a caller never closed stay in the count.
int OpenFileHandleCount() { return static_cast<int>(Files().size()); }
int OpenFindHandleCount() { return static_cast<int>(Finds().size()); }
long FolderListingCount() { return g_folderListings; }
void SetReadFileFails(bool fails) { g_readFails = fails; }
void SetGetFileSizeFails(bool fails) { g_sizeFails = fails; }
}  // namespace platform
