// The one ledger of the large blocks the process holds on data's behalf: files read whole, the
// copies scripts, fonts and string tables are parsed from, textures and their decoded pictures,
// render targets and depth surfaces, samples and the state of stream and module decoders, mesh
// nodes. A load asks the ledger before it allocates and fails as that load fails when the ledger
// says no, so no data folder, however many blocks its script declares, can hold more than the
// total.
//
// The engine, its helpers and the game use the functions below. The sound library, a shared
// object loaded at run time, finds the program's ledger by the exported names FW_LedgerTake and
// FW_LedgerGive; one loaded into a program without them keeps a ledger of its own (ledger_link.h).
#pragma once

#include <sys/mman.h>
#include <sys/resource.h>

#include <atomic>
#include <cstdint>

namespace platform::ledger {

// The total: the engine's data had to fit a 32-bit process's 2 GiB of address space; a quarter
// of that stays for the program, its libraries, stacks and the small blocks nobody counts. The
// game's own data needs a few MB; sixteen 4096 x 4096 textures (1 GiB) fit beside it.
constexpr uint64_t kTotal = 1536ull << 20;

// Adds bytes to held unless the sum would pass limit (false, with nothing added, then); `after`
// is the sum. The ledger's Take, and the own ledger of a shared object without the program's.
inline bool AddWithin(std::atomic<uint64_t>& held, uint64_t bytes, uint64_t limit, uint64_t& after) {
    uint64_t now = held.load(std::memory_order_relaxed);
    do {
        if (bytes > limit || now > limit - bytes) return false;
    } while (!held.compare_exchange_weak(now, now + bytes, std::memory_order_relaxed));
    after = now + bytes;
    return true;
}

// Takes bytes from the ledger: false, with nothing taken, when they would pass the total.
bool Take(uint64_t bytes);
// Gives back bytes taken before.
void Give(uint64_t bytes);
// Bytes held now, and the most held at once since the last ResetPeak.
uint64_t Held();
uint64_t Peak();
void ResetPeak();
// Tests: the total in force (kTotal until changed); returns the one it replaces.
uint64_t SetTotal(uint64_t total);

// Whether the process could map `bytes` more now, under its address-space limit where it has
// one. A library that writes through a failed allocation (libvorbis sets its decoder up so) is
// given its work only when there is room for what it will allocate.
inline bool Room(uint64_t bytes) {
    rlimit limit;
    if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return true;
    if (bytes == 0) return true;
    void* probe = mmap(nullptr, bytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (probe == MAP_FAILED) return false;
    munmap(probe, bytes);
    return true;
}

// Bytes taken for one block, given back when it goes unless Keep() hands them to its owner.
class Hold {
public:
    Hold() = default;
    explicit Hold(uint64_t bytes) : bytes_(Take(bytes) ? bytes : 0), ok_(bytes_ == bytes) {}
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;
    Hold(Hold&& other) noexcept : bytes_(other.bytes_), ok_(other.ok_) { other.bytes_ = 0; }
    Hold& operator=(Hold&& other) noexcept {
        if (this != &other) {
            Give(bytes_);
            bytes_ = other.bytes_;
            ok_ = other.ok_;
            other.bytes_ = 0;
        }
        return *this;
    }
    ~Hold() { Give(bytes_); }
    explicit operator bool() const { return ok_; }
    uint64_t bytes() const { return bytes_; }
    // The owner now answers for the bytes and gives them back itself.
    uint64_t Keep() {
        uint64_t kept = bytes_;
        bytes_ = 0;
        return kept;
    }

private:
    uint64_t bytes_ = 0;
    bool ok_ = false;
};

}  // namespace platform::ledger

extern "C" {
// The same ledger under names the sound library looks up in the program.
bool FW_LedgerTake(uint64_t bytes);
void FW_LedgerGive(uint64_t bytes);
}
