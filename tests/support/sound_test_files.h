// Sound test helpers: the sound library opened beside the test program with every entry
// point taken by name, and sound files made at run time (WAV and OGG through libsndfile, a
// small four-channel MOD written byte by byte).
#pragma once

#include <dlfcn.h>
#include <sndfile.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/sound/bass.h"

namespace soundtest {

inline std::string ProgramFolder() {
    char buf[4096];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof(buf) - 1);
    if (n <= 0) return "./";
    buf[n] = 0;
    std::string path(buf);
    return path.substr(0, path.rfind('/') + 1);
}

// The library and its entry points, e.g. lib.BASS_Init(...), lib.FW_SoundTest_Mix(...).
struct Library {
    void* handle = nullptr;
#define FW_ST_POINTER(ret, name, params, args) name##_t name = nullptr;
    FW_BASS_ENTRY_POINTS(FW_ST_POINTER)
    FW_SOUND_TEST_ENTRY_POINTS(FW_ST_POINTER)
#undef FW_ST_POINTER

    bool Open() {
        handle = dlopen((ProgramFolder() + "libbass.so").c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) return false;
        bool all = true;
#define FW_ST_TAKE(ret, name, params, args)                           \
    name = reinterpret_cast<name##_t>(dlsym(handle, #name));          \
    all = all && name != nullptr;
        FW_BASS_ENTRY_POINTS(FW_ST_TAKE)
        FW_SOUND_TEST_ENTRY_POINTS(FW_ST_TAKE)
#undef FW_ST_TAKE
        return all;
    }
    void Close() {
        if (handle) dlclose(handle);
        handle = nullptr;
    }
    std::string Journal() {
        DWORD n = FW_SoundTest_Journal(nullptr, 0);
        std::string s(n + 1, '\0');
        FW_SoundTest_Journal(s.data(), n + 1);
        s.resize(n);
        return s;
    }
    // Mixes frames of 16-bit stereo output.
    std::vector<short> Mix(int frames) {
        std::vector<short> out(static_cast<size_t>(frames) * 2, 0x5555);
        FW_SoundTest_Mix(out.data(), static_cast<DWORD>(frames));
        return out;
    }
};

inline std::vector<unsigned char> ReadFileBytes(const std::string& path) {
    std::vector<unsigned char> out;
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) return out;
    unsigned char buf[8192];
    size_t n;
    while ((n = fread(buf, 1, sizeof(buf), f)) > 0) out.insert(out.end(), buf, buf + n);
    fclose(f);
    return out;
}

#ifdef FW_TEST_DATA_DIR
// A sound file kept among the sound fuzz inputs (e.g. "corpus/sound/NAME" under fuzz/): the
// input without the flag byte it starts with.
inline std::vector<unsigned char> FuzzSoundFile(const std::string& name) {
    std::vector<unsigned char> bytes = ReadFileBytes(std::string(FW_TEST_DATA_DIR) + "/../fuzz/" + name);
    if (!bytes.empty()) bytes.erase(bytes.begin());
    return bytes;
}
#endif

// A sound file of the given format written by libsndfile through write(sf), read back whole.
inline std::vector<unsigned char> WriteSoundFile(int format, int rate, int chans,
                                                 const std::function<void(SNDFILE*)>& write) {
    char path[64];
    static int counter = 0;
    snprintf(path, sizeof(path), "/tmp/fw_soundtest_%d_%d.snd", static_cast<int>(getpid()), counter++);
    SF_INFO info;
    memset(&info, 0, sizeof(info));
    info.samplerate = rate;
    info.channels = chans;
    info.format = format;
    SNDFILE* sf = sf_open(path, SFM_WRITE, &info);
    if (!sf) return {};
    write(sf);
    sf_close(sf);
    std::vector<unsigned char> bytes = ReadFileBytes(path);
    unlink(path);
    return bytes;
}

// Frames of chans channels, each value from gen(frame, channel) in -1..1.
inline std::vector<unsigned char> MakeSoundFile(int format, int rate, int chans, int frames,
                                                const std::function<float(int, int)>& gen) {
    return WriteSoundFile(format, rate, chans, [&](SNDFILE* sf) {
        std::vector<float> buf(static_cast<size_t>(frames) * chans);
        for (int i = 0; i < frames; ++i)
            for (int c = 0; c < chans; ++c) buf[static_cast<size_t>(i) * chans + c] = gen(i, c);
        sf_writef_float(sf, buf.data(), frames);
    });
}

// The same from 16-bit values, interleaved, written as they are.
inline std::vector<unsigned char> MakeSoundFileFromShorts(int format, int rate, int chans,
                                                          const std::vector<short>& values) {
    return WriteSoundFile(format, rate, chans, [&](SNDFILE* sf) {
        sf_writef_short(sf, values.data(), static_cast<sf_count_t>(values.size() / chans));
    });
}

inline std::vector<unsigned char> MakeWav(int rate, int chans, int frames, const std::function<float(int, int)>& gen) {
    return MakeSoundFile(SF_FORMAT_WAV | SF_FORMAT_PCM_16, rate, chans, frames, gen);
}

inline std::vector<unsigned char> MakeOgg(int rate, int chans, int frames, const std::function<float(int, int)>& gen) {
    return MakeSoundFile(SF_FORMAT_OGG | SF_FORMAT_VORBIS, rate, chans, frames, gen);
}

inline std::function<float(int, int)> Constant(float v) {
    return [v](int, int) { return v; };
}

inline std::function<float(int, int)> Sine(double hz, int rate, float amp = 0.5f) {
    return [=](int i, int) { return amp * static_cast<float>(std::sin(2 * M_PI * hz * i / rate)); };
}

// A four-channel "M.K." module: one looping square-wave sample, `orders` orders playing
// patterns 0, 1, 2, ... (each 64 rows at the default speed 6 and tempo 125, 7.68 s), a note
// on every 16th row of channel 0.
// restart: the order a looping module goes on from after its end (127: none, order 0).
inline std::vector<unsigned char> MakeMod(int orders = 3, int restart = 127) {
    std::vector<unsigned char> m;
    auto put = [&](const void* p, size_t n) {
        const unsigned char* b = static_cast<const unsigned char*>(p);
        m.insert(m.end(), b, b + n);
    };
    auto be16 = [&](int v) {
        m.push_back(static_cast<unsigned char>(v >> 8));
        m.push_back(static_cast<unsigned char>(v & 0xFF));
    };
    char title[20] = "fw test tune";
    put(title, 20);
    const int sampleWords = 32;  // 64 bytes
    for (int s = 0; s < 31; ++s) {
        char name[22] = {};
        if (s == 0) strcpy(name, "square");
        put(name, 22);
        be16(s == 0 ? sampleWords : 0);
        m.push_back(0);                         // finetune
        m.push_back(s == 0 ? 64 : 0);           // volume
        be16(0);                                // loop start
        be16(s == 0 ? sampleWords : 1);         // loop length
    }
    m.push_back(static_cast<unsigned char>(orders));
    m.push_back(static_cast<unsigned char>(restart));
    for (int i = 0; i < 128; ++i) m.push_back(static_cast<unsigned char>(i < orders ? i : 0));
    put("M.K.", 4);
    for (int p = 0; p < orders; ++p) {
        for (int row = 0; row < 64; ++row) {
            for (int ch = 0; ch < 4; ++ch) {
                unsigned char cell[4] = {0, 0, 0, 0};
                if (ch == 0 && row % 16 == 0) {
                    int period = 214;  // C-3
                    int sample = 1;
                    cell[0] = static_cast<unsigned char>((sample & 0xF0) | (period >> 8));
                    cell[1] = static_cast<unsigned char>(period & 0xFF);
                    cell[2] = static_cast<unsigned char>((sample & 0x0F) << 4);
                }
                put(cell, 4);
            }
        }
    }
    for (int i = 0; i < sampleWords * 2; ++i) m.push_back(i < sampleWords ? 0x60 : 0xA0);
    return m;
}

// An "IMPM" module of `patterns` patterns (at most 240) that all share one pattern's data of
// `rows` rows (at most 1,024), empty but for a speed command on row 0 of channel `channel`
// (1 to 64; 0: none), played by each of `orders` orders (at most 65,000), at speed 6 and tempo
// 125: 0.12 s a row.
inline std::vector<unsigned char> MakeLongIt(int orders, int rows, int patterns = 1, int channel = 0) {
    std::vector<unsigned char> m(192, 0);
    auto at16 = [&](size_t at, int v) {
        m[at] = static_cast<unsigned char>(v & 0xFF);
        m[at + 1] = static_cast<unsigned char>(v >> 8);
    };
    auto put32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) m.push_back(static_cast<unsigned char>(v >> (8 * i)));
    };
    std::memcpy(m.data(), "IMPM", 4);
    at16(32, orders);
    at16(38, patterns);
    at16(40, 0x0214);      // made with, and compatible with, version 2.14
    at16(42, 0x0214);
    at16(44, 9);           // stereo, linear slides
    m[48] = 128;           // global volume
    m[49] = 48;            // mixing volume
    m[50] = 6;             // speed
    m[51] = 125;           // tempo
    m[52] = 128;           // separation
    for (int c = 0; c < 64; ++c) m[64 + c] = 32, m[128 + c] = 64;
    m.insert(m.end(), static_cast<size_t>(orders), 0);
    const uint32_t data = static_cast<uint32_t>(m.size() + 4 * patterns);
    for (int p = 0; p < patterns; ++p) put32(data);
    std::vector<unsigned char> cells;
    if (channel > 0) cells = {static_cast<unsigned char>(0x80 | channel), 0x08, 1, 6};  // command A06
    cells.insert(cells.end(), static_cast<size_t>(rows), 0);  // each row's end
    put32(static_cast<uint32_t>(cells.size()) | static_cast<uint32_t>(rows) << 16);  // packed bytes, rows
    put32(0);
    m.insert(m.end(), cells.begin(), cells.end());
    return m;
}

// An "Extended Module: " of `patterns` patterns of `rows` rows over `channels` channels, each a
// pattern header without data, the first 256 in the orders.
inline std::vector<unsigned char> MakeEmptyXm(int patterns, int rows, int channels) {
    std::vector<unsigned char> m;
    auto put = [&](const char* s, size_t n) { m.insert(m.end(), s, s + n); };
    auto put16 = [&](int v) {
        m.push_back(static_cast<unsigned char>(v & 0xFF));
        m.push_back(static_cast<unsigned char>(v >> 8));
    };
    put("Extended Module: ", 17);
    put("fw test tune\0\0\0\0\0\0\0\0", 20);
    m.push_back(0x1A);
    put("FastTracker v2.00   ", 20);
    put16(0x0104);
    const int orders = std::min(patterns, 256);
    put16(276), put16(0);  // header size
    put16(orders), put16(0), put16(channels), put16(patterns), put16(0), put16(1), put16(6), put16(125);
    for (int i = 0; i < 256; ++i) m.push_back(static_cast<unsigned char>(i < orders ? i : 0));
    for (int p = 0; p < patterns; ++p) {
        put16(9), put16(0);  // header length
        m.push_back(0);      // packing
        put16(rows), put16(0);  // rows, packed bytes
    }
    return m;
}

// An "Extended Module: " of four channels and one pattern of 64 rows that plays its one sample
// at row 0, the sample's data an Ogg Vorbis file (as OggMod writes it: the size of the sample
// decoded, then the file).
inline std::vector<unsigned char> MakeOggModXm(const std::vector<unsigned char>& ogg) {
    std::vector<unsigned char> m = MakeEmptyXm(1, 64, 4);
    auto put16 = [&](size_t at, int v) {
        m[at] = static_cast<unsigned char>(v & 0xFF);
        m[at + 1] = static_cast<unsigned char>(v >> 8);
    };
    auto put32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) m.push_back(static_cast<unsigned char>(v >> (8 * i)));
    };
    put16(72, 1);  // instruments
    // The pattern: C-5 of instrument 1 on channel 1, then empty channels and rows.
    std::vector<unsigned char> cells = {49, 1, 0, 0, 0};
    cells.insert(cells.end(), 3 + 4 * 63, 0x80);
    put16(m.size() - 2, static_cast<int>(cells.size()));
    m.insert(m.end(), cells.begin(), cells.end());
    std::vector<unsigned char> instrument(263, 0);
    instrument[0] = 263 & 0xFF, instrument[1] = 263 >> 8;  // header size
    instrument[27] = 1;                                    // samples
    instrument[29] = 40;                                   // sample header size
    m.insert(m.end(), instrument.begin(), instrument.end());
    put32(static_cast<uint32_t>(ogg.size() + 4));  // sample length
    put32(0), put32(0);                            // loop
    const unsigned char sample[] = {64, 0, 0x10, 128, 0, 0};  // volume, fine-tune, 16-bit, pan, note, -
    m.insert(m.end(), sample, sample + sizeof(sample));
    m.insert(m.end(), 22, 0);  // name
    put32(100000);
    m.insert(m.end(), ogg.begin(), ogg.end());
    return m;
}

// Modules of many distinct samples in each format the library plays, written byte by byte: a
// sample s is a square wave of 8-bit values (or 16-bit, stereo where the format has them) whose
// period grows with s; row s of channel 1 plays sample s + 1, at speed 6 and tempo 125.
struct ModuleWriter {
    std::vector<unsigned char> m;
    void put(const void* p, size_t n) {
        const unsigned char* b = static_cast<const unsigned char*>(p);
        m.insert(m.end(), b, b + n);
    }
    void zeros(size_t n) { m.insert(m.end(), n, 0); }
    void u8(int v) { m.push_back(static_cast<unsigned char>(v)); }
    void u16(uint32_t v) { u8(v & 0xFF), u8(v >> 8); }
    void u32(uint32_t v) { u16(v & 0xFFFF), u16(v >> 16); }
    void be16(uint32_t v) { u8(v >> 8), u8(v & 0xFF); }
    void be32(uint32_t v) { be16(v >> 16), be16(v & 0xFFFF); }
    void at16(size_t at, uint32_t v) { m[at] = v & 0xFF, m[at + 1] = (v >> 8) & 0xFF; }
    void at32(size_t at, uint32_t v) { at16(at, v & 0xFFFF), at16(at + 2, v >> 16); }
    void align(size_t n) { m.resize((m.size() + n - 1) / n * n, 0); }
    // Frames of sample s, each `bytes` bytes a channel (signed, or unsigned when `offset`).
    void sample(int s, int frames, int bytes = 1, int channels = 1, bool offset = false) {
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < frames; ++i) {
                const int v = (i / (4 + s)) % 2 ? 0x50 : -0x50;
                if (bytes == 2) u16(static_cast<uint16_t>((v << 8) ^ (offset ? 0x8000 : 0)));
                else u8((v ^ (offset ? 0x80 : 0)) & 0xFF);
            }
    }
};

// A ProTracker "M.K." module of 31 samples, or a Soundtracker module of 15 and no tag, each of
// `words` words.
inline std::vector<unsigned char> MakeModOfSamples(int samples, int words) {
    ModuleWriter w;
    w.put("fw samples", 10), w.zeros(10);
    for (int s = 0; s < samples; ++s) {
        char name[22] = {};
        snprintf(name, sizeof(name), "sample %d", s + 1);
        w.put(name, 22), w.be16(words), w.u8(0), w.u8(64), w.be16(0), w.be16(1);
    }
    w.u8(1), w.u8(samples == 15 ? 120 : 127), w.zeros(128);
    if (samples == 31) w.put("M.K.", 4);
    for (int row = 0; row < 64; ++row)
        for (int ch = 0; ch < 4; ++ch) {
            const int s = row + 1, period = 214;
            if (ch == 0 && s <= samples) w.u8((s & 0xF0) | (period >> 8)), w.u8(period & 0xFF), w.u8((s & 0x0F) << 4), w.u8(0);
            else w.zeros(4);
        }
    for (int s = 0; s < samples; ++s) w.sample(s, 2 * words);
    return w.m;
}

// A Scream Tracker 3 module of `samples` samples of `frames` frames; `flags` 2: stereo, 4:
// 16-bit. `shared`: every sample header points at the first sample's data.
inline std::vector<unsigned char> MakeS3m(int samples, int frames, int flags = 0, bool shared = false) {
    ModuleWriter w;
    w.put("fw samples", 10), w.zeros(18), w.u8(0x1A), w.u8(16), w.zeros(2);
    w.u16(2), w.u16(samples), w.u16(1), w.u16(0), w.u16(0x1320), w.u16(2);
    w.put("SCRM", 4), w.u8(64), w.u8(6), w.u8(125), w.u8(0xB0), w.u8(0), w.u8(0), w.zeros(10);
    for (int c = 0; c < 32; ++c) w.u8(c < 4 ? (c % 2 ? 8 + c : c) : 255);
    w.u8(0), w.u8(255);
    const size_t pointers = w.m.size();
    w.zeros(2 * (samples + 1));
    w.align(16);
    std::vector<size_t> headers;
    for (int s = 0; s < samples; ++s) {
        w.at16(pointers + 2 * s, static_cast<uint32_t>(w.m.size() / 16));
        headers.push_back(w.m.size());
        w.u8(1), w.zeros(15), w.u32(frames), w.u32(0), w.u32(frames), w.u8(64), w.u8(0), w.u8(0), w.u8(flags);
        w.u32(8363), w.zeros(12);
        char name[28] = {};
        snprintf(name, sizeof(name), "sample %d", s + 1);
        w.put(name, 28), w.put("SCRS", 4);
    }
    w.at16(pointers + 2 * samples, static_cast<uint32_t>(w.m.size() / 16));
    const size_t pattern = w.m.size();
    w.u16(0);
    for (int row = 0; row < 64; ++row) {
        if (row < samples) w.u8(0x20), w.u8(0x40), w.u8(row + 1);  // C-4 on channel 1
        w.u8(0);
    }
    w.at16(pattern, static_cast<uint32_t>(w.m.size() - pattern));
    for (int s = 0; s < samples; ++s) {
        w.align(16);
        const size_t seg = (shared && s > 0 ? w.m[headers[0] + 14] | w.m[headers[0] + 15] << 8 : w.m.size() / 16);
        w.m[headers[s] + 13] = 0, w.at16(headers[s] + 14, static_cast<uint32_t>(seg));
        if (!shared || s == 0) w.sample(s, frames, flags & 4 ? 2 : 1, flags & 2 ? 2 : 1, true);
    }
    return w.m;
}

// A FastTracker 2 module of `instruments` instruments of `each` samples of `bytes` bytes
// (16-bit when `sixteen`).
inline std::vector<unsigned char> MakeXm(int instruments, int each, int bytes, bool sixteen = false) {
    ModuleWriter w;
    w.put("Extended Module: ", 17), w.put("fw samples", 10), w.zeros(10), w.u8(0x1A);
    w.put("FastTracker v2.00   ", 20), w.u16(0x0104), w.u32(276);
    w.u16(1), w.u16(0), w.u16(4), w.u16(1), w.u16(instruments), w.u16(1), w.u16(6), w.u16(125);
    w.zeros(256);
    std::vector<unsigned char> cells;
    for (int row = 0; row < 64; ++row) {
        if (row < instruments) cells.insert(cells.end(), {0x83, 49, static_cast<unsigned char>(row + 1)});
        else cells.push_back(0x80);
        cells.insert(cells.end(), 3, 0x80);
    }
    w.u32(9), w.u8(0), w.u16(64), w.u16(static_cast<uint32_t>(cells.size()));
    w.put(cells.data(), cells.size());
    for (int i = 0; i < instruments; ++i) {
        const size_t at = w.m.size();
        w.u32(263), w.zeros(22), w.u8(0), w.u16(each), w.u32(40);
        w.zeros(263 - 33);
        for (int k = 0; k < 96; ++k) w.m[at + 33 + k] = static_cast<unsigned char>(k % each);
        w.m[at + 239] = 0x80;  // fade-out
        for (int s = 0; s < each; ++s) {
            w.u32(bytes), w.u32(0), w.u32(0), w.u8(64), w.u8(0), w.u8(sixteen ? 0x10 : 0), w.u8(128), w.u8(0), w.u8(0);
            w.zeros(22);
        }
        for (int s = 0; s < each; ++s) {
            // Deltas of the square wave.
            int last = 0;
            const int n = sixteen ? bytes / 2 : bytes, id = i * each + s;
            for (int k = 0; k < n; ++k) {
                const int v = (k / (4 + id)) % 2 ? 0x50 : -0x50;
                if (sixteen) w.u16(static_cast<uint16_t>((v - last) << 8));
                else w.u8((v - last) & 0xFF);
                last = v;
            }
        }
    }
    return w.m;
}

// An Impulse Tracker module (sample mode) of `samples` samples of `frames` frames; `flags` 2:
// 16-bit, 4: stereo, 8: packed (IT 2.14 blocks of 1-bit zero deltas, about 4 KB a block of
// 32,768 frames; 8-bit mono only). `shared`: every sample header points at one block of data.
inline std::vector<unsigned char> MakeItOfSamples(int samples, int frames, int flags = 0, bool shared = false) {
    ModuleWriter w;
    w.put("IMPM", 4), w.put("fw samples", 10), w.zeros(16), w.u16(0x1004);
    w.u16(2), w.u16(0), w.u16(samples), w.u16(1), w.u16(0x0214), w.u16(0x0214), w.u16(9), w.u16(0);
    w.u8(128), w.u8(48), w.u8(6), w.u8(125), w.u8(128), w.u8(0), w.u16(0), w.u32(0), w.u32(0);
    for (int c = 0; c < 64; ++c) w.u8(32);
    for (int c = 0; c < 64; ++c) w.u8(64);
    w.u8(0), w.u8(255);
    const size_t table = w.m.size();
    w.zeros(4 * (samples + 1));
    std::vector<size_t> headers;
    for (int s = 0; s < samples; ++s) {
        w.at32(table + 4 * s, static_cast<uint32_t>(w.m.size()));
        headers.push_back(w.m.size());
        char name[26] = {};
        snprintf(name, sizeof(name), "sample %d", s + 1);
        w.put("IMPS", 4), w.zeros(12), w.u8(0), w.u8(64), w.u8(1 | flags), w.u8(64), w.put(name, 26);
        w.u8(1), w.u8(32), w.u32(frames), w.u32(0), w.u32(0), w.u32(8363), w.u32(0), w.u32(0), w.u32(0), w.u32(0);
    }
    w.at32(table + 4 * samples, static_cast<uint32_t>(w.m.size()));
    std::vector<unsigned char> cells;
    for (int row = 0; row < 64; ++row) {
        if (row < samples) cells.insert(cells.end(), {0x81, 0x03, 60, static_cast<unsigned char>(row + 1)});
        cells.push_back(0);
    }
    w.u16(static_cast<uint32_t>(cells.size())), w.u16(64), w.u32(0);
    w.put(cells.data(), cells.size());
    for (int s = 0; s < samples; ++s) {
        w.at32(headers[s] + 72, static_cast<uint32_t>(shared && s > 0 ? w.m[headers[0] + 72] | w.m[headers[0] + 73] << 8 |
                                                                            w.m[headers[0] + 74] << 16 | w.m[headers[0] + 75] << 24
                                                                      : w.m.size()));
        if (shared && s > 0) continue;
        if (flags & 8) {
            for (int left = frames; left > 0; left -= 0x8000) {
                const int n = std::min(left, 0x8000);
                w.u16(static_cast<uint32_t>((9 + n + 7) / 8));
                w.u8(0), w.u8(1);  // width 9: 0x100, a change to width 1; then n zeros of 1 bit
                w.zeros(static_cast<size_t>((9 + n + 7) / 8 - 2));
            }
        } else {
            w.sample(s, frames, flags & 2 ? 2 : 1, flags & 4 ? 2 : 1);
        }
    }
    return w.m;
}

// A MultiTracker module of `samples` 8-bit samples of `bytes` bytes, four channels.
inline std::vector<unsigned char> MakeMtm(int samples, int bytes) {
    ModuleWriter w;
    w.put("MTM", 3), w.u8(0x10), w.put("fw samples", 10), w.zeros(10);
    w.u16(1), w.u8(0), w.u8(0), w.u16(0), w.u8(samples), w.u8(0), w.u8(64), w.u8(4);
    for (int c = 0; c < 32; ++c) w.u8(c % 2 ? 12 : 3);
    for (int s = 0; s < samples; ++s) {
        char name[22] = {};
        snprintf(name, sizeof(name), "sample %d", s + 1);
        w.put(name, 22), w.u32(bytes), w.u32(0), w.u32(0), w.u8(0), w.u8(64), w.u8(0);
    }
    w.zeros(128);  // orders: pattern 0
    for (int row = 0; row < 64; ++row) {
        const int s = row < samples ? row + 1 : 0, note = s ? 25 : 0;
        w.u8((note << 2) | (s >> 4)), w.u8((s & 0xF) << 4), w.u8(0);
    }
    w.u16(1), w.zeros(62);  // pattern 0: track 1 on channel 1
    for (int s = 0; s < samples; ++s) w.sample(s, bytes, 1, 1, true);
    return w.m;
}

// An Unreal package (of version 61, or 69: names with their lengths) holding one "Music"
// object: the given module.
inline std::vector<unsigned char> MakeUmx(const std::vector<unsigned char>& module, int version = 61) {
    ModuleWriter w;
    auto index = [&](uint32_t v) {
        w.u8((v & 0x3F) | (v > 0x3F ? 0x40 : 0));
        for (v >>= 6; v; v >>= 7) w.u8((v & 0x7F) | (v > 0x7F ? 0x80 : 0));
    };
    w.u32(0x9E2A83C1), w.u16(version), w.u16(0), w.u32(0);
    const size_t counts = w.m.size();
    w.zeros(32);
    w.at32(counts, 5), w.at32(counts + 4, static_cast<uint32_t>(w.m.size()));
    for (const char* n : {"None", "Music", "Core", "Class", "fwtune"}) {
        if (version >= 64) w.u8(static_cast<int>(strlen(n) + 1));
        w.put(n, strlen(n) + 1), w.u32(0);
    }
    w.at32(counts + 16, 1), w.at32(counts + 20, static_cast<uint32_t>(w.m.size()));
    index(2), index(3), w.u32(0), index(1);  // Core.Class Music
    const size_t object = w.m.size();
    std::vector<unsigned char> body;
    {
        ModuleWriter b;
        b.u8(0);  // no properties ("None"), then an index or 4 bytes of the object's own
        if (version >= 62) b.u32(0);
        else b.u8(0);
        const uint32_t n = static_cast<uint32_t>(module.size());
        b.u8((n & 0x3F) | (n > 0x3F ? 0x40 : 0));
        for (uint32_t v = n >> 6; v; v >>= 7) b.u8((v & 0x7F) | (v > 0x7F ? 0x80 : 0));
        b.put(module.data(), module.size());
        body = b.m;
    }
    w.at32(counts + 8, 1), w.at32(counts + 12, static_cast<uint32_t>(object));
    // The export: class (import 0), super, package, name, flags, size, offset (both 5 bytes).
    w.u8(0x81), index(0), w.u32(0), index(4), w.u32(0);
    const size_t sizeAt = w.m.size();
    w.zeros(10);
    const uint32_t offset = static_cast<uint32_t>(w.m.size());
    for (int k = 0; k < 2; ++k) {
        uint32_t v = k ? offset : static_cast<uint32_t>(body.size());
        w.m[sizeAt + 5 * k] = static_cast<unsigned char>(0x40 | (v & 0x3F));
        v >>= 6;
        for (int j = 1; j < 5; ++j, v >>= 7) w.m[sizeAt + 5 * k + j] = static_cast<unsigned char>((v & 0x7F) | (j < 4 ? 0x80 : 0));
    }
    w.put(body.data(), body.size());
    return w.m;
}

// A Composer 669 module (a format the library does not play) of one sample and one pattern,
// whose song message starts with `message`.
inline std::vector<unsigned char> Make669(const std::string& message) {
    ModuleWriter w;
    w.put("if", 2), w.put(message.data(), message.size()), w.zeros(108 - message.size());
    w.u8(1), w.u8(1), w.u8(0);
    w.u8(0), w.m.insert(w.m.end(), 127, 0xFF);  // orders
    w.u8(4), w.zeros(127);                      // tempo
    w.u8(63), w.zeros(127);                     // break
    w.put("square.smp", 10), w.zeros(3), w.u32(256), w.u32(0), w.u32(0xFFFFF);
    for (int row = 0; row < 64; ++row)
        for (int ch = 0; ch < 8; ++ch) {
            if (ch == 0 && row == 0) w.u8(36 << 2), w.u8(0x0F), w.u8(0xFF);
            else w.u8(0xFF), w.u8(0xFF), w.u8(0xFF);
        }
    w.sample(0, 256, 1, 1, true);
    return w.m;
}

// A DigiBooster Pro module (a format the library does not play) of `patterns` patterns of `rows`
// rows without data over `channels` channels, and one sample.
inline std::vector<unsigned char> MakeDbm(int patterns, int rows, int channels) {
    ModuleWriter w;
    w.put("DBM0", 4), w.u8(2), w.u8(0x20), w.u16(0);
    w.put("NAME", 4), w.be32(44), w.put("fw samples", 10), w.zeros(34);
    w.put("INFO", 4), w.be32(10), w.be16(1), w.be16(1), w.be16(1), w.be16(patterns), w.be16(channels);
    w.put("SONG", 4), w.be32(48), w.put("song", 4), w.zeros(40), w.be16(1), w.be16(0);
    w.put("INST", 4), w.be32(50), w.put("square", 6), w.zeros(24), w.be16(1), w.be16(64), w.be32(8363);
    w.be32(0), w.be32(0), w.be16(128), w.be16(0);
    w.put("PATT", 4), w.be32(static_cast<uint32_t>(6 * patterns));
    for (int p = 0; p < patterns; ++p) w.be16(rows), w.be32(0);
    w.put("SMPL", 4), w.be32(8 + 256), w.be32(1), w.be32(256);
    w.sample(0, 256);
    return w.m;
}

// Largest absolute value of one side (0 left, 1 right) of interleaved stereo output.
inline int Peak(const std::vector<short>& out, int side) {
    int peak = 0;
    for (size_t i = side; i < out.size(); i += 2) peak = std::max(peak, std::abs(static_cast<int>(out[i])));
    return peak;
}

// Rising zero crossings of one side.
inline int RisingCrossings(const std::vector<short>& out, int side) {
    int n = 0;
    for (size_t i = side + 2; i < out.size(); i += 2)
        if (out[i - 2] < 0 && out[i] >= 0) ++n;
    return n;
}

}  // namespace soundtest
