// The ledger as a shared object loaded at run time reaches it: the program's own, found by its
// exported names, or, in a program without them, one of the object's own with the same total.
#pragma once

#include <dlfcn.h>

#include <atomic>
#include <cstdint>

#include "platform/ledger/ledger.h"

namespace platform::ledger::link {

struct Entries {
    bool (*take)(uint64_t);
    void (*give)(uint64_t);
};

inline std::atomic<uint64_t>& OwnHeld() {
    static std::atomic<uint64_t> held{0};
    return held;
}

inline bool OwnTake(uint64_t bytes) {
    uint64_t after;
    return AddWithin(OwnHeld(), bytes, kTotal, after);
}

inline void OwnGive(uint64_t bytes) { OwnHeld().fetch_sub(bytes, std::memory_order_relaxed); }

inline const Entries& Resolve() {
    static const Entries entries = [] {
        auto take = reinterpret_cast<bool (*)(uint64_t)>(dlsym(RTLD_DEFAULT, "FW_LedgerTake"));
        auto give = reinterpret_cast<void (*)(uint64_t)>(dlsym(RTLD_DEFAULT, "FW_LedgerGive"));
        return take && give ? Entries{take, give} : Entries{OwnTake, OwnGive};
    }();
    return entries;
}

inline bool Take(uint64_t bytes) { return bytes == 0 || Resolve().take(bytes); }
inline void Give(uint64_t bytes) {
    if (bytes) Resolve().give(bytes);
}

}  // namespace platform::ledger::link
