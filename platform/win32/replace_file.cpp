#include "platform/win32/replace_file.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <exception>
#include <random>

namespace {

// The file a path names once its symbolic links are followed (the last one may name nothing
// yet); empty when the links go round or cannot be read.
std::string FollowLinks(std::string path) {
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st;
        if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
        std::string to(static_cast<size_t>(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
        const ssize_t n = readlink(path.c_str(), to.data(), to.size());
        if (n <= 0 || static_cast<size_t>(n) >= to.size()) return "";
        to.resize(static_cast<size_t>(n));
        if (to[0] != '/') {
            const size_t slash = path.rfind('/');
            to = (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + to;
        }
        path = to;
    }
    return "";
}

// Whether a replaced file is on disk before the call returns. Fuzzing builds skip it: it
// would take most of the time of an input.
#ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
constexpr bool kSync = false;
#else
constexpr bool kSync = true;
#endif

bool WriteAll(int fd, const void* data, size_t size) {
    const char* bytes = static_cast<const char*>(data);
    size_t done = 0;
    while (done < size) {
        const ssize_t n = write(fd, bytes + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// Holds SIGXFSZ for the calling thread while it lives, so that a write past the process's
// file-size limit fails with EFBIG instead of ending the process; the signal such a write
// raised is taken back before the thread's own mask returns. One that was already pending
// stays pending. Nothing process-wide changes: the host's handler and other threads are left
// as they are.
class FileSizeSignalHeld {
public:
    FileSizeSignalHeld() {
        sigemptyset(&signal_);
        sigaddset(&signal_, SIGXFSZ);
        held_ = pthread_sigmask(SIG_BLOCK, &signal_, &before_) == 0;
        sigset_t pending;
        wasPending_ = held_ && sigpending(&pending) == 0 && sigismember(&pending, SIGXFSZ) == 1;
    }
    ~FileSizeSignalHeld() {
        if (!held_) return;
        if (!wasPending_) {
            const timespec now = {0, 0};
            while (sigtimedwait(&signal_, nullptr, &now) == SIGXFSZ) {
            }
        }
        pthread_sigmask(SIG_SETMASK, &before_, nullptr);
    }
    FileSizeSignalHeld(const FileSizeSignalHeld&) = delete;
    FileSizeSignalHeld& operator=(const FileSizeSignalHeld&) = delete;

private:
    sigset_t signal_;
    sigset_t before_;
    bool held_ = false;
    bool wasPending_ = false;
};

// A new file of a name no one else holds, beside the target: O_EXCL never opens a file that is
// already there, a link included. -1 when none can be made.
int CreateBeside(const std::string& folder, const std::string& base, std::string& temp) {
    std::random_device seed;
    std::mt19937_64 random((static_cast<uint64_t>(seed()) << 32) ^ seed() ^ static_cast<uint64_t>(getpid()));
    for (int tries = 0; tries < 100; ++tries) {
        char suffix[24];
        std::snprintf(suffix, sizeof(suffix), ".%016llx", static_cast<unsigned long long>(random()));
        temp = folder + "." + base + suffix;
        const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

bool Replace(const std::string& path, const void* data, size_t size) {
    const std::string target = FollowLinks(path);
    if (target.empty()) return false;
    struct stat old;
    const bool existed = stat(target.c_str(), &old) == 0;
    if (existed && !S_ISREG(old.st_mode)) return false;
    // The rename needs only the folder's permission; a file the process may not write itself
    // (read-only, or another user's) is left as it is, as writing it in place would be.
    if (existed && faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) return false;
    const size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);

    std::string temp;
    const int fd = CreateBeside(folder, base, temp);
    if (fd < 0) return false;
    bool ok = true;
    if (existed) {
        // Owner first, as a change of owner may clear the set-id bits.
        if (fchown(fd, old.st_uid, old.st_gid) != 0 && fchown(fd, static_cast<uid_t>(-1), old.st_gid) != 0) {
            // Neither is the process's to give: the file stays its own.
        }
        ok = fchmod(fd, old.st_mode & 07777) == 0;
    }
    {
        FileSizeSignalHeld held;
        ok = ok && WriteAll(fd, data, size);
        ok = ok && (!kSync || fsync(fd) == 0 || errno == EINVAL);  // EINVAL: a file system without fsync
        ok = (close(fd) == 0) && ok;
    }
    ok = ok && rename(temp.c_str(), target.c_str()) == 0;
    if (!ok) {
        unlink(temp.c_str());
        return false;
    }
    // The rename itself survives a crash once the folder is on disk.
    const int dir = kSync ? open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1;
    if (dir >= 0) {
        fsync(dir);
        close(dir);
    }
    return true;
}

}  // namespace

namespace platform {

bool ReplaceFileContents(const std::string& path, const void* data, size_t size) {
    try {
        return Replace(path, data, size);
    } catch (const std::exception&) {  // the names' copies, or a random device that cannot be read
        return false;
    }
}

}  // namespace platform
