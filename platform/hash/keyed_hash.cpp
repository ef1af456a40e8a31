/*
 * Computes SipHash-1-3 of a byte range under a 128-bit key made once per process from the steady
 * clock, mixed with std::random_device where it works. KeyedHash takes the key from HashKey, folds
 * each full 8-byte little-endian word into the state with one SipRound, packs the tail with the
 * length's low byte on top, then runs three closing rounds.
 */
#include "platform/hash/keyed_hash.h"

#include <chrono>
#include <random>

namespace platform {
namespace {

uint64_t Rotl(uint64_t x, int b) { return (x << b) | (x >> (64 - b)); }

void SipRound(uint64_t v[4]) {
    v[0] += v[1], v[1] = Rotl(v[1], 13), v[1] ^= v[0], v[0] = Rotl(v[0], 32);
    v[2] += v[3], v[3] = Rotl(v[3], 16), v[3] ^= v[2];
    v[0] += v[3], v[3] = Rotl(v[3], 21), v[3] ^= v[0];
    v[2] += v[1], v[1] = Rotl(v[1], 17), v[1] ^= v[2], v[2] = Rotl(v[2], 32);
}

const uint64_t* HashKey() {
    // A function-local static is built once, even under concurrent first calls, so every hash in
    // the process shares one key.
    static const auto key = [] {
        struct Key {
            uint64_t k[2];
        } key = {{0x9E3779B97F4A7C15u, static_cast<uint64_t>(
                                           std::chrono::steady_clock::now().time_since_epoch().count())}};
        try {
            std::random_device device;
            // Each 64-bit half gets two draws joined by a shift; std::random_device may throw when
            // it has no source.
            for (uint64_t& k : key.k) k ^= static_cast<uint64_t>(device()) << 32 | device();
        } catch (...) {
            // No source of randomness: the clock's key stands.
        }
        return key;
    }();
    return key.k;
}

}  // namespace

uint64_t KeyedHash(const void* data, size_t n) {
    const uint64_t* key = HashKey();
    uint64_t v[4] = {key[0] ^ 0x736F6D6570736575u, key[1] ^ 0x646F72616E646F6Du, key[0] ^ 0x6C7967656E657261u,
                     key[1] ^ 0x7465646279746573u};
    const auto* p = static_cast<const unsigned char*>(data);
    size_t i = 0;
    // Testing i + 8 <= n, not i < n - 8, keeps n below 8 from wrapping.
    for (; i + 8 <= n; i += 8) {
        uint64_t w = 0;
        for (int j = 0; j < 8; ++j) w |= static_cast<uint64_t>(p[i + j]) << (8 * j);
        v[3] ^= w;
        SipRound(v);
        v[0] ^= w;
    }
    // Only n's low byte survives: n = 300 puts 0x2C in the top byte, beside up to 7 tail bytes.
    uint64_t last = static_cast<uint64_t>(n) << 56;
    for (size_t j = 0; i + j < n; ++j) last |= static_cast<uint64_t>(p[i + j]) << (8 * j);
    v[3] ^= last;
    SipRound(v);
    v[0] ^= last;
    v[2] ^= 0xFF;
    for (int r = 0; r < 3; ++r) SipRound(v);
    return v[0] ^ v[1] ^ v[2] ^ v[3];
}

}  // namespace platform
