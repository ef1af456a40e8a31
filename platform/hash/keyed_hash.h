// A keyed hash (SipHash-1-3) for the names data declares: entries of a pack, records of a
// resource script, keys of a string table. The key is drawn once a process, so no file can be
// made of names that share a hash and turn a look-up into a walk.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace platform {

uint64_t KeyedHash(const void* data, size_t size);

inline uint64_t KeyedHash(std::string_view text) { return KeyedHash(text.data(), text.size()); }

// For hashed containers of names.
struct KeyedNameHash {
    size_t operator()(std::string_view text) const { return static_cast<size_t>(KeyedHash(text)); }
};

}  // namespace platform
