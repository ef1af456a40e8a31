// Replaces operator new in every form the code uses (the array and nothrow forms too: libopenmpt
// allocates its samples with nothrow new), so that a test can make the allocation it chooses
// fail. Include it in one file of a test program only. The memory comes from
// FW_FAILING_NEW_MALLOC (std::malloc unless the including file defines it first) and goes back
// with std::free.
#pragma once

#include <atomic>
#include <cstdlib>
#include <new>
#include <thread>

#ifndef FW_FAILING_NEW_MALLOC
#define FW_FAILING_NEW_MALLOC std::malloc
#endif

namespace failnew {

// Allocations left before one fails; below zero, none fails.
inline std::atomic<long> allocationsLeft{-1};
// When set, only this thread's allocations count; otherwise every thread's.
inline std::atomic<std::thread::id> onlyThread{};

inline bool FailThisOne() {
    const std::thread::id only = onlyThread.load();
    if (only != std::thread::id() && only != std::this_thread::get_id()) return false;
    return allocationsLeft.load() >= 0 && allocationsLeft.fetch_sub(1) == 0;
}

}  // namespace failnew

#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size) {
    if (failnew::FailThisOne()) throw std::bad_alloc();
    if (void* p = FW_FAILING_NEW_MALLOC(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return operator new(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t& nothrow) noexcept { return operator new(size, nothrow); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
