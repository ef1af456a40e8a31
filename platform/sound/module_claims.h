// What a module file is, and what it claims of the memory libopenmpt allocates when it loads
// it, read before it does: sample data (each sample header's length, however many headers share
// one block of data, and the unpacked length of packed data) and patterns (an XM pattern's
// header without data, IT patterns sharing one pattern's data or none at all).
#pragma once

#include <cstddef>
#include <cstdint>

namespace fwbass {

// The formats the library plays. Every other format libopenmpt knows is refused.
enum class ModuleFormat { kNone, kMod, kS3m, kXm, kIt, kMtm, kUmx };

struct ModuleClaims {
    ModuleFormat format = ModuleFormat::kNone;  // kNone: not a module the library plays
    uint64_t sampleBytes = 0;                   // sample data, as libopenmpt holds it
    uint64_t patternCells = 0;                  // pattern cells (rows times channels)
};

// The format from the file's header bytes, and its claims; a UMX package's are those of the
// modules it holds (each must be of a format above).
ModuleClaims ReadModuleClaims(const unsigned char* data, size_t size);

// Whether libopenmpt's name of a loaded module's format (its "type") is one the library plays.
bool PlayedModuleType(const char* type);

}  // namespace fwbass
