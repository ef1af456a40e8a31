// Resource loading: whole files from disk and from zip packs (stored, deflated, encrypted), a
// load from one pack of many entries and with many packs attached, and the input event queue
// under a burst of events.
#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

#include "engine/engine_impl.h"
#include "tests/support/resources_support.h"

namespace {

std::string Payload(size_t n) {
    std::string s(n, 0);
    uint32_t v = 1;
    for (char& c : s) c = static_cast<char>("abcdefgh"[(v = v * 1103515245u + 12345u) >> 29]);
    return s;
}

struct Fixture {
    restest::ScratchFolder dir{"bench_res"};
    EngineImpl* engine = static_cast<EngineImpl*>(CreateEngine(ENGINE_VERSION));
    Fixture() {
        std::string data = Payload(64 * 1024);
        dir.Write("disk.bin", data);
        std::vector<restest::ZipEntry> entries;
        for (int i = 0; i < 49; ++i) entries.push_back({"filler/" + std::to_string(i) + ".txt", "x"});
        entries.push_back({"stored.bin", data, "", false});
        entries.push_back({"deflated.bin", data});
        entries.push_back({"secret.bin", data, "password"});
        restest::WriteZip(dir.path() + "pack.zip", entries);
        engine->Resource_AttachPack((dir.name() + "\\pack.zip").c_str(), "password");
    }
    ~Fixture() { engine->System_Release(); }
};

Fixture& Shared() {
    static Fixture f;
    return f;
}

void Load(benchmark::State& state, const std::string& name) {
    Fixture& f = Shared();
    DWORD size = 0;
    for (auto _ : state) {
        void* block = f.engine->Resource_Load(name.c_str(), &size);
        benchmark::DoNotOptimize(block);
        f.engine->Resource_Free(block);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * size);
}

void BM_LoadFromDisk(benchmark::State& state) { Load(state, Shared().dir.name() + "\\disk.bin"); }
void BM_LoadStoredFromPack(benchmark::State& state) { Load(state, "stored.bin"); }
void BM_LoadDeflatedFromPack(benchmark::State& state) { Load(state, "deflated.bin"); }
void BM_LoadEncryptedFromPack(benchmark::State& state) { Load(state, "secret.bin"); }

// One pack of `entries` stored entries "e0".. (the zip writer's count field holds 65,535 at
// most), written once a size.
const std::string& PackOfEntries(int entries) {
    static std::map<int, std::string> made;
    std::string& name = made[entries];
    if (name.empty()) {
        std::vector<restest::ZipEntry> list;
        for (int i = 0; i < entries; ++i) list.push_back({"e" + std::to_string(i), "data", "", false});
        name = Shared().dir.name() + "\\entries" + std::to_string(entries) + ".zip";
        restest::WriteZip(Shared().dir.path() + "entries" + std::to_string(entries) + ".zip", list);
    }
    return name;
}

// Loads of the pack's last entry (range 1 = 0) or of a name no pack holds (1), with the pack
// attached on top of the fixture's.
void BM_LoadFromPackOfManyEntries(benchmark::State& state) {
    const int entries = static_cast<int>(state.range(0));
    EngineImpl* engine = Shared().engine;
    const std::string& pack = PackOfEntries(entries);
    engine->Resource_AttachPack(pack.c_str());
    const std::string name = state.range(1) ? "none.bin" : "e" + std::to_string(entries - 1);
    for (auto _ : state) {
        void* block = engine->Resource_Load(name.c_str());
        benchmark::DoNotOptimize(block);
        engine->Resource_Free(block);
    }
    engine->Resource_RemovePack(pack.c_str());
    state.SetItemsProcessed(state.iterations());
}

// The names of `packs` packs of one small entry each ("in0".."), in one folder that holds as
// many other files; written on first use.
std::vector<std::string> ManyPacks(int packs) {
    static restest::ScratchFolder folder("bench_packs");
    static int made = 0;
    for (; made < packs; ++made) {
        std::string n = std::to_string(made);
        restest::WriteZip(folder.path() + "p" + n + ".zip", {{"in" + n, "data", "", false}});
        folder.Write("other" + n + ".txt", "");
    }
    std::vector<std::string> names;
    for (int i = 0; i < packs; ++i) names.push_back(folder.name() + "\\p" + std::to_string(i) + ".zip");
    return names;
}

// With `packs` packs attached, loads of the oldest pack's entry (range 1 = 0) or of a name none
// holds (1).
void BM_LoadWithManyPacks(benchmark::State& state) {
    EngineImpl* engine = Shared().engine;
    const std::vector<std::string> packs = ManyPacks(static_cast<int>(state.range(0)));
    for (const std::string& n : packs) engine->Resource_AttachPack(n.c_str());
    const std::string name = state.range(1) ? "none.bin" : "in0";
    for (auto _ : state) {
        void* block = engine->Resource_Load(name.c_str());
        benchmark::DoNotOptimize(block);
        engine->Resource_Free(block);
    }
    for (const std::string& n : packs) engine->Resource_RemovePack(n.c_str());
    state.SetItemsProcessed(state.iterations());
}

// Attaching `packs` packs of one folder; one iteration attaches them all (removing them again
// is not timed).
void BM_AttachManyPacks(benchmark::State& state) {
    EngineImpl* engine = Shared().engine;
    const std::vector<std::string> packs = ManyPacks(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        for (const std::string& n : packs) engine->Resource_AttachPack(n.c_str());
        state.PauseTiming();
        for (const std::string& n : packs) engine->Resource_RemovePack(n.c_str());
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(packs.size()));
}

void BM_InputQueueBurst(benchmark::State& state) {
    EngineImpl* engine = Shared().engine;
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        for (int i = 0; i < n; ++i) engine->Input_BuildEvent(INPUT_MOUSEMOVE, 0, 0, 0, i % 640, i % 480);
        InputEvent ev;
        while (engine->Input_GetEvent(&ev)) benchmark::DoNotOptimize(ev);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * n);
}

}  // namespace

BENCHMARK(BM_LoadFromDisk);
BENCHMARK(BM_LoadStoredFromPack);
BENCHMARK(BM_LoadDeflatedFromPack);
BENCHMARK(BM_LoadEncryptedFromPack);
BENCHMARK(BM_LoadFromPackOfManyEntries)->ArgsProduct({{1000, 60000}, {0, 1}})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadWithManyPacks)->ArgsProduct({{100, 10000}, {0, 1}})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AttachManyPacks)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InputQueueBurst)->Arg(100)->Arg(10000);

BENCHMARK_MAIN();
