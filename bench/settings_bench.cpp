// The engine's own files: choosing a numbered screenshot's name in a folder of earlier shots,
// and reading a key of the ini file.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <string>

#include "engine/engine_impl.h"
#include "tests/support/resources_support.h"

namespace {

std::string ShotPath(int n) {
    char name[32];
    std::snprintf(name, sizeof(name), "shot%03d.bmp", n);
    return restest::ProgramFolder() + name;
}

// Without a device a screenshot only chooses its name, which lists the application folder
// holding shot000.bmp to the shot before the argument.
void BM_ScreenshotName(benchmark::State& state) {
    const int shots = static_cast<int>(state.range(0));
    for (int i = 0; i < shots; ++i) std::fclose(std::fopen(ShotPath(i).c_str(), "w"));
    Engine* engine = CreateEngine(ENGINE_VERSION);
    for (auto _ : state) engine->System_Screenshot();
    engine->System_Release();
    for (int i = 0; i < shots; ++i) unlink(ShotPath(i).c_str());
}

// A key near the end of an ini file of the argument's number of sections.
void BM_IniGetString(benchmark::State& state) {
    restest::ScratchFolder dir("bench_ini");
    std::string text;
    const int sections = static_cast<int>(state.range(0));
    for (int i = 0; i < sections; ++i) text += "[s" + std::to_string(i) + "]\nkey=value " + std::to_string(i) + "\n";
    dir.Write("a.ini", text);
    Engine* engine = CreateEngine(ENGINE_VERSION);
    engine->System_SetState(STATE_INI_FILE, (dir.name() + "/a.ini").c_str());
    const std::string last = "s" + std::to_string(sections - 1);
    for (auto _ : state) benchmark::DoNotOptimize(engine->Ini_GetString(last.c_str(), "key", ""));
    engine->System_Release();
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}

}  // namespace

BENCHMARK(BM_ScreenshotName)->Arg(0)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IniGetString)->Arg(10)->Arg(100000)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
