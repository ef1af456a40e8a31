#include "platform/sound/module_claims.h"

#include <strings.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace fwbass {
namespace {

// libopenmpt's largest pattern, and most patterns and samples; a claim past either counts as that.
constexpr uint64_t kMaxRows = 1024;
constexpr uint64_t kMaxPatterns = 4000;
constexpr uint64_t kMaxSamples = 4000;
// An IT pattern addresses 64 channels, an S3M and MTM one 32; the loaders size patterns for them.
constexpr uint64_t kItChannels = 64;
constexpr uint64_t kS3mChannels = 32;
// The rows of an IT pattern with no data (pointer 0, or past the file).
constexpr uint64_t kItEmptyRows = 64;

uint64_t U16(const unsigned char* p) { return p[0] | static_cast<uint64_t>(p[1]) << 8; }
uint64_t U32(const unsigned char* p) { return U16(p) | U16(p + 2) << 16; }
uint64_t B16(const unsigned char* p) { return static_cast<uint64_t>(p[0]) << 8 | p[1]; }

uint64_t Rows(uint64_t claimed, uint64_t none) { return claimed == 0 ? none : std::min(claimed, kMaxRows); }

bool Is(const unsigned char* data, size_t size, size_t at, const char* magic) {
    const size_t n = std::strlen(magic);
    return at + n <= size && std::memcmp(data + at, magic, n) == 0;
}

bool Digit(unsigned char c) { return c >= '0' && c <= '9'; }
// A name as trackers write it: printable characters, then zeros to the field's end.
bool Name(const unsigned char* p, size_t n) {
    const unsigned char* end = std::find(p, p + n, 0);
    return std::all_of(p, end, [](unsigned char c) { return c >= 0x20 && c < 0x7F; }) &&
           std::all_of(end, p + n, [](unsigned char c) { return c == 0; });
}

// XM: channels and patterns in the header, then each pattern's header (its length, packing,
// rows and packed size) and data, read as libopenmpt reads them: a pattern header past the
// file's end reads as zeros, which make an empty pattern of 64 rows; a header length past the
// end is not followed, and the data is taken as far as the file holds it. Files before version
// 1.04 put their instruments first: each of their patterns counts as the largest.
// After the patterns, each instrument: its header's size and sample count, the samples' headers
// (each 40 bytes, its length in bytes first) and then their data.
ModuleClaims XmClaims(const unsigned char* data, size_t size) {
    ModuleClaims c{ModuleFormat::kXm};
    if (size < 80) return c;
    const bool v104 = U16(data + 58) >= 0x0104;
    const uint64_t channels = U16(data + 68), patterns = std::min<uint64_t>(U16(data + 70), kMaxPatterns);
    const uint64_t instruments = U16(data + 72);
    const uint64_t headerEnd = 60 + U32(data + 60);
    uint64_t at = headerEnd;
    const bool known = headerEnd <= size;  // else libopenmpt's reader is elsewhere
    bool oggMod = false;
    auto readInstruments = [&] {
        uint64_t samples = 0;
        for (uint64_t i = 0; i < instruments && at + 29 <= size && samples < kMaxSamples; ++i) {
            const unsigned char* h = data + at;
            const uint64_t count = U16(h + 27);
            at += std::max<uint64_t>(U32(h), 29);
            std::vector<uint64_t> stored;
            for (uint64_t s = 0; s < count && at + 40 <= size && samples < kMaxSamples; ++s, ++samples, at += 40) {
                const uint64_t length = U32(data + at);
                c.sampleBytes += length;
                // Packed (ADPCM) data: 16 bytes of deltas and 4 bits a sample.
                stored.push_back(data[at + 17] == 0xAD ? 16 + (length + 1) / 2 : length);
            }
            for (uint64_t n : stored) {
                // OggMod: the data is its decoded size and an Ogg Vorbis file, a format of its
                // own whose decoded size no header bounds.
                if (n >= 8 && at + 8 <= size && std::memcmp(data + at + 4, "OggS", 4) == 0) oggMod = true;
                at += n;
            }
        }
    };
    if (known && !v104) readInstruments();
    for (uint64_t p = 0; p < patterns; ++p) {
        uint64_t rows = kMaxRows;
        if (known && v104 && at >= size) {
            rows = 64;
        } else if (known && v104 && at + 9 > size) {
            // A header cut by the file's end: its length reads as 0, so the reader goes back to
            // it for every pattern after it, each of the rows read from what there is.
        } else if (known && v104) {
            const unsigned char* h = data + at;
            rows = Rows(U16(h + 5), 64);
            const uint64_t length = U32(h), packed = U16(h + 7);
            at = at + length <= size ? at + length : at + 9;
            at += std::min<uint64_t>(packed, size - std::min<uint64_t>(at, size));
        }
        c.patternCells += rows * channels;
    }
    if (known && v104) readInstruments();
    return oggMod ? ModuleClaims{} : c;
}

// IT: order, instrument, sample and pattern counts in the header; after the orders the
// instruments' and samples' pointers, then the patterns' (each at its length and rows). Each
// sample header holds its flags (16-bit, stereo) and its length in frames, which libopenmpt
// allocates for each header whatever data it points at, and unpacks in full when it is packed.
ModuleClaims ItClaims(const unsigned char* data, size_t size) {
    ModuleClaims c{ModuleFormat::kIt};
    if (size < 192) return c;
    const uint64_t orders = U16(data + 32), instruments = U16(data + 34);
    const uint64_t samples = std::min<uint64_t>(U16(data + 36), kMaxSamples);
    const uint64_t patterns = std::min<uint64_t>(U16(data + 38), kMaxPatterns);
    const uint64_t sampleTable = 192 + orders + 4 * instruments;
    const uint64_t table = sampleTable + 4 * U16(data + 36);
    for (uint64_t s = 0; s < samples; ++s) {
        const uint64_t at = sampleTable + 4 * s;
        if (at + 4 > size) break;
        const uint64_t header = U32(data + at);
        if (header + 80 > size) continue;
        const unsigned char flags = data[header + 18];
        c.sampleBytes += U32(data + header + 48) * (flags & 2 ? 2 : 1) * (flags & 4 ? 2 : 1);
    }
    for (uint64_t p = 0; p < patterns; ++p) {
        const uint64_t at = table + 4 * p;
        const uint64_t pattern = at + 4 <= size ? U32(data + at) : 0;
        const uint64_t rows = pattern != 0 && pattern + 4 <= size ? Rows(U16(data + pattern + 2), kItEmptyRows)
                                                                  : kItEmptyRows;
        c.patternCells += rows * kItChannels;
    }
    return c;
}

// S3M: order, sample and pattern counts; after the orders the samples' and patterns' pointers
// (in 16-byte units). A sample header of type 1 holds its length in frames and its flags
// (stereo, 16-bit); libopenmpt reads each header on its own, wherever its data is.
ModuleClaims S3mClaims(const unsigned char* data, size_t size) {
    ModuleClaims c{ModuleFormat::kS3m};
    if (size < 96) return c;
    const uint64_t orders = U16(data + 32), samples = std::min<uint64_t>(U16(data + 34), kMaxSamples);
    const uint64_t patterns = std::min<uint64_t>(U16(data + 36), kMaxPatterns);
    for (uint64_t s = 0; s < samples; ++s) {
        const uint64_t at = 96 + orders + 2 * s;
        if (at + 2 > size) break;
        const uint64_t header = 16 * U16(data + at);
        if (header + 32 > size || data[header] != 1) continue;
        const unsigned char flags = data[header + 31];
        c.sampleBytes += U32(data + header + 16) * (flags & 2 ? 2 : 1) * (flags & 4 ? 2 : 1);
    }
    c.patternCells = patterns * 64 * kS3mChannels;
    return c;
}

// MTM: 37-byte sample headers after the 66-byte header, each its length in bytes; patterns of
// 32 tracks of up to 64 rows.
ModuleClaims MtmClaims(const unsigned char* data, size_t size) {
    ModuleClaims c{ModuleFormat::kMtm};
    if (size < 66) return c;
    const uint64_t samples = data[30];
    for (uint64_t s = 0; s < samples && 66 + 37 * (s + 1) <= size; ++s) c.sampleBytes += U32(data + 66 + 37 * s + 22);
    c.patternCells = (static_cast<uint64_t>(data[26]) + 1) * 64 * kS3mChannels;
    return c;
}

// MOD: the channels its tag at 1080 names (0: no tag the library reads).
uint64_t ModChannels(const unsigned char* data, size_t size) {
    if (size < 1084) return 0;
    const unsigned char* t = data + 1080;
    for (const char* four : {"M.K.", "M!K!", "M&K!", "N.T.", "FLT4"})
        if (std::memcmp(t, four, 4) == 0) return 4;
    for (const char* eight : {"FLT8", "CD81", "OKTA", "OCTA"})
        if (std::memcmp(t, eight, 4) == 0) return 8;
    if (t[0] >= '1' && t[0] <= '9' && std::memcmp(t + 1, "CHN", 3) == 0) return t[0] - '0';
    if (Digit(t[0]) && Digit(t[1]) && (std::memcmp(t + 2, "CH", 2) == 0 || std::memcmp(t + 2, "CN", 2) == 0)) {
        const uint64_t n = (t[0] - '0') * 10u + (t[1] - '0');
        return n >= 10 && n <= 32 ? n : 0;
    }
    return 0;
}

// MOD: `samples` 30-byte sample headers after the 20-byte title, each its length in words; then
// the order count and 128 orders, whose largest entry is the last pattern (64 rows).
ModuleClaims ModClaims(const unsigned char* data, int samples, uint64_t channels) {
    ModuleClaims c{ModuleFormat::kMod};
    for (int s = 0; s < samples; ++s) c.sampleBytes += 2 * B16(data + 20 + 30 * s + 22);
    const unsigned char* orders = data + 20 + 30 * samples + 2;
    c.patternCells = (*std::max_element(orders, orders + 128) + 1ull) * 64 * channels;
    return c;
}

// A 15-sample MOD has no tag: it is taken for one only when every field of its header is one
// such a file can hold (names of text padded with zeros, a volume to 64, lengths to 64 KiB,
// orders of the 64 patterns it may hold, all of them in the file). The magic and the sizes
// that begin the files of other formats fail that (libopenmpt's reported format is checked
// after it loads, should one pass).
bool SoundtrackerHeader(const unsigned char* data, size_t size) {
    if (size < 600 + 1024) return false;
    if (!Name(data, 20)) return false;
    uint64_t words = 0;
    for (int s = 0; s < 15; ++s) {
        const unsigned char* h = data + 20 + 30 * s;
        if (!Name(h, 22) || h[24] > 15 || h[25] > 64) return false;
        if (B16(h + 22) > 32768 || B16(h + 28) > 32768) return false;
        words += B16(h + 22);
    }
    const unsigned char count = data[470];
    const unsigned char* orders = data + 472;
    if (words == 0 || count == 0 || count > 128 || *std::max_element(orders, orders + 128) >= 64) return false;
    return size >= 600 + 1024 * (*std::max_element(orders, orders + 128) + 1ull);
}

// The formats read from their header bytes; `packaged`: a module inside a UMX package, where only
// formats with a tag are looked for.
ModuleClaims PlainClaims(const unsigned char* data, size_t size, bool packaged) {
    if (Is(data, size, 0, "Extended Module: ")) return XmClaims(data, size);
    if (Is(data, size, 0, "IMPM")) return ItClaims(data, size);
    if (Is(data, size, 44, "SCRM") && data[29] == 0x10) return S3mClaims(data, size);
    if (Is(data, size, 0, "MTM") && size > 3 && data[3] < 0x20) return MtmClaims(data, size);
    if (const uint64_t channels = ModChannels(data, size)) return ModClaims(data, 31, channels);
    if (!packaged && SoundtrackerHeader(data, size)) return ModClaims(data, 15, 4);
    return {};
}

// A UMX package's tables, as the Unreal package format lays them out: counts and offsets of its
// names, exports and imports, the indexes among them packed in 1 to 5 bytes.
struct Package {
    const unsigned char* data;
    size_t size;
    uint64_t version;

    bool Index(uint64_t& at, int64_t& out) const {
        if (at >= size) return false;
        const unsigned char b0 = data[at++];
        int64_t v = b0 & 0x3F;
        int shift = 6;
        for (bool more = b0 & 0x40; more && shift < 34; shift += 7) {
            if (at >= size) return false;
            const unsigned char b = data[at++];
            v |= static_cast<int64_t>(b & 0x7F) << shift;
            more = b & 0x80;
        }
        out = b0 & 0x80 ? -v : v;
        return true;
    }
    bool Skip(uint64_t& at, uint64_t n) const {
        at += n;
        return at <= size;
    }
    // The names, each a string and 4 bytes of flags.
    std::vector<std::string> Names(uint64_t at, uint64_t count) const {
        std::vector<std::string> names;
        for (uint64_t i = 0; i < count && at < size; ++i) {
            uint64_t length = size - at;
            if (version >= 64) length = std::min<uint64_t>(data[at], length - 1), ++at;
            const char* s = reinterpret_cast<const char*>(data + at);
            const size_t n = std::find(s, s + length, '\0') - s;
            names.emplace_back(s, n);
            at += (version >= 64 ? length : n + 1) + 4;
        }
        return names;
    }
};

// UMX: an Unreal package whose "Music" exports each hold a module after a few bytes of their own
// (its properties, and its size: packed indexes). The claims of every module found at the start
// of any export count, of each place one is found; a music export without one (a format not read
// here) refuses the package, and so does a package without a module.
ModuleClaims UmxClaims(const unsigned char* data, size_t size) {
    ModuleClaims c{ModuleFormat::kUmx};
    if (size < 36) return {};
    const Package pkg{data, size, U16(data + 4)};
    const std::vector<std::string> names = pkg.Names(U32(data + 16), U32(data + 12));
    auto name = [&](int64_t i) { return i >= 0 && static_cast<uint64_t>(i) < names.size() ? names[i] : std::string(); };
    std::vector<std::string> importNames;  // each import's object name
    uint64_t at = U32(data + 32);
    for (uint64_t i = 0, n = U32(data + 28); i < n; ++i) {
        int64_t classPackage, className, objectName;
        if (!pkg.Index(at, classPackage) || !pkg.Index(at, className) || !pkg.Skip(at, 4) ||
            !pkg.Index(at, objectName))
            break;
        importNames.push_back(name(objectName));
    }
    bool found = false;
    at = U32(data + 24);
    for (uint64_t i = 0, n = U32(data + 20); i < n; ++i) {
        int64_t objectClass, super, objectName, serialSize, serialOffset = 0;
        if (!pkg.Index(at, objectClass) || !pkg.Index(at, super) || !pkg.Skip(at, 4) ||
            !pkg.Index(at, objectName) || !pkg.Skip(at, 4) || !pkg.Index(at, serialSize))
            return {};
        if (serialSize > 0 && !pkg.Index(at, serialOffset)) return {};
        const uint64_t cls = static_cast<uint64_t>(-objectClass - 1);
        const bool music = objectClass < 0 && cls < importNames.size() && strcasecmp(importNames[cls].c_str(), "Music") == 0;
        if (serialSize <= 0 || serialOffset < 0 || static_cast<uint64_t>(serialOffset) >= size) {
            if (music) return {};
            continue;
        }
        const unsigned char* object = data + serialOffset;
        const size_t length = std::min<uint64_t>(static_cast<uint64_t>(serialSize), size - serialOffset);
        bool module = false;
        for (size_t k = 0; k < std::min<size_t>(length, 32); ++k) {
            const ModuleClaims inner = PlainClaims(object + k, length - k, true);
            if (inner.format == ModuleFormat::kNone) continue;
            module = true;
            c.sampleBytes += inner.sampleBytes;
            c.patternCells += inner.patternCells;
        }
        if (music && !module) return {};
        found = found || module;
    }
    return found ? c : ModuleClaims{};
}

}  // namespace

ModuleClaims ReadModuleClaims(const unsigned char* data, size_t size) {
    if (!data) return {};
    if (size >= 4 && U32(data) == 0x9E2A83C1) return UmxClaims(data, size);
    return PlainClaims(data, size, false);
}

bool PlayedModuleType(const char* type) {
    if (!type) return false;
    // A module in a UMX package reports its own format; "stk" is the 15-sample MOD.
    for (const char* played : {"mod", "stk", "s3m", "xm", "it", "mtm"})
        if (std::strcmp(type, played) == 0) return true;
    return false;
}

}  // namespace fwbass
