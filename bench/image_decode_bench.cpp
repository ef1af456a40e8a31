// Picture decoding: real 4096 x 4096 JPEGs (sequential, progressive in libjpeg's 10 scans and in
// 100) against files that claim such a picture and hold no coded data. Counters: the blocks and
// restarts the decoder counted, and whether it loaded the file.
#include <benchmark/benchmark.h>

#include <vector>

#include "platform/d3dx9/d3dx9_image.h"
#include "tests/support/jpeg_files.h"

namespace {

uint32_t Photo(unsigned x, unsigned y) {
    uint32_t h = x * 2654435761u ^ y * 40503u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    const uint32_t n = (h ^ (h >> 15)) & 0x1F;
    return (((x / 7 + n) & 0xFF) << 16) | (((y / 5 + n) & 0xFF) << 8) | (((x + y) / 9 + n) & 0xFF);
}

// The scans of a 100-scan progression: the DC in two steps, one scan per AC coefficient of each
// component but the last of each, a band.
std::vector<jpeg_scan_info> HundredScans() {
    std::vector<jpeg_scan_info> scans{{3, {0, 1, 2}, 0, 0, 0, 1}};
    for (int comp = 0; comp < 3; ++comp) {
        const int singles = comp == 0 ? 33 : 31;
        for (int k = 1; k <= singles; ++k) scans.push_back({1, {comp}, k, k, 0, 0});
        scans.push_back({1, {comp}, singles + 1, 63, 0, 0});
    }
    scans.push_back({3, {0, 1, 2}, 0, 0, 1, 0});
    return scans;
}

void Decode(benchmark::State& state, const std::vector<uint8_t>& file) {
    bool loaded = false;
    for (auto _ : state) {
        d3dx9impl::DecodedImage image;
        loaded = d3dx9impl::DecodeImage(file.data(), file.size(), 4096, &image);
        benchmark::DoNotOptimize(image.pixels.data());
    }
    const d3dx9impl::JpegWork work = d3dx9impl::LastJpegWork();
    state.counters["blocks"] = double(work.blocks);
    state.counters["restarts"] = double(work.restarts);
    state.counters["loaded"] = loaded;
    state.counters["file_bytes"] = double(file.size());
}

void BM_RealSequential(benchmark::State& state) {
    static const auto file = jpegtest::MakeJpeg(4096, 4096, Photo);
    Decode(state, file);
}
void BM_RealProgressive10Scans(benchmark::State& state) {
    static const auto file = jpegtest::MakeJpeg(4096, 4096, Photo, jpegtest::SimpleProgression());
    Decode(state, file);
}
void BM_RealProgressive100Scans(benchmark::State& state) {
    static const auto file = jpegtest::MakeJpeg(4096, 4096, Photo, HundredScans());
    Decode(state, file);
}
void BM_RealProgressive100ScansRestartEveryMcu(benchmark::State& state) {
    static const auto file = jpegtest::MakeJpeg(4096, 4096, Photo, HundredScans(), 1);
    Decode(state, file);
}
void BM_NoDataBaseline(benchmark::State& state) { Decode(state, jpegtest::ClaimJpeg(4096, 4096, false, 1)); }
void BM_NoData100ArithmeticScans(benchmark::State& state) { Decode(state, jpegtest::ClaimJpeg(4096, 4096, true, 100)); }
void BM_NoData100ArithmeticScansRestartEveryMcu(benchmark::State& state) {
    Decode(state, jpegtest::ClaimJpeg(4096, 4096, true, 100, 1));
}

}  // namespace

BENCHMARK(BM_RealSequential)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RealProgressive10Scans)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RealProgressive100Scans)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RealProgressive100ScansRestartEveryMcu)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NoDataBaseline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NoData100ArithmeticScans)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NoData100ArithmeticScansRestartEveryMcu)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
