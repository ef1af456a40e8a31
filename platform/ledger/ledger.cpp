/*
 * Keeps the process's count of held bytes against a total a test can replace, and the most held at
 * once, in relaxed atomics. Take reserves through AddWithin and then raises the peak; Give
 * subtracts. The extern "C" wrappers expose the same ledger to a shared object that looks them up
 * by name.
 */
#include "platform/ledger/ledger.h"

#include <atomic>

namespace platform::ledger {
namespace {

std::atomic<uint64_t> total{kTotal};
std::atomic<uint64_t> held{0};
std::atomic<uint64_t> peak{0};

}  // namespace

bool Take(uint64_t bytes) {
    uint64_t after;
    if (!AddWithin(held, bytes, total.load(std::memory_order_relaxed), after)) return false;
    uint64_t top = peak.load(std::memory_order_relaxed);
    // A failed exchange reloads top, so a larger peak written by another thread ends the loop.
    while (after > top && !peak.compare_exchange_weak(top, after, std::memory_order_relaxed)) {
    }
    return true;
}

void Give(uint64_t bytes) {
    if (bytes) held.fetch_sub(bytes, std::memory_order_relaxed);
}

uint64_t Held() { return held.load(std::memory_order_relaxed); }
uint64_t Peak() { return peak.load(std::memory_order_relaxed); }
// Starts from what is held now, so right after a reset Peak equals Held rather than zero.
void ResetPeak() { peak.store(Held(), std::memory_order_relaxed); }
uint64_t SetTotal(uint64_t value) { return total.exchange(value, std::memory_order_relaxed); }

}  // namespace platform::ledger

bool FW_LedgerTake(uint64_t bytes) { return platform::ledger::Take(bytes); }
void FW_LedgerGive(uint64_t bytes) { platform::ledger::Give(bytes); }
