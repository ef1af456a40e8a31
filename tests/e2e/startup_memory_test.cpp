// The game's start-up when an allocation fails: the whole start-up of the program (engine states,
// System_Initiate, the resource script with every resource loaded, the game object, one frame and
// its drawing) on the headless backend with the data folder beside the test program, run with its
// first allocation failing, then its second, and so on through every one a start-up makes (some
// 900; the runs take most of their time waiting for SDL's dummy audio device to open and close).
// Each run ends with the "Error" box or a started game, no exception leaves it, nothing aborts,
// and no engine reference is left behind. This program replaces operator new (every form the
// code uses) and malloc; a malloc is made to fail only when the program's own code calls it (the
// engine's file reads, and Box2D's b2Alloc, which the game's physics adapter defines): the shared
// libraries (SDL, libpng, libjpeg, zlib, minizip) take theirs unfailed. Only allocations on the
// thread that starts the game are counted (the sound library's mixer thread has its own memory
// test).
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <new>
#include <string>
#include <thread>

#include "engine/engine.h"
#include "engine/engine_impl.h"
#include "engine/helpers/font.h"
#include "engine/helpers/resource_manager.h"
#include "engine/helpers/string_table.h"
#include "game/app.h"
#include "game/game.h"
#include "platform/backend/headless.h"
#include "platform/ledger/ledger.h"
#include "tests/support/game_data.h"
#include "tests/support/resources_support.h"

// malloc and its kin over the C library's own, failing only calls from this program's code (the
// engine's file reads). The sanitizers bring their own allocator: there only operator new fails.
// Only allocations on the thread that starts the game are counted (failnew::onlyThread).
#if !defined(__SANITIZE_ADDRESS__)
extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void __libc_free(void*);
}
#define FW_FAILING_NEW_MALLOC __libc_malloc
#endif
#include "tests/support/failing_new.h"

#if !defined(__SANITIZE_ADDRESS__)
using failnew::FailThisOne;
extern "C" {
extern char __executable_start;
extern char etext;

static bool FromProgram(const void* caller) { return caller >= &__executable_start && caller < &etext; }

void* malloc(std::size_t size) noexcept {
    if (FromProgram(__builtin_return_address(0)) && FailThisOne()) return nullptr;
    return __libc_malloc(size);
}
void* calloc(std::size_t n, std::size_t size) noexcept {
    if (FromProgram(__builtin_return_address(0)) && FailThisOne()) return nullptr;
    return __libc_calloc(n, size);
}
void* realloc(void* p, std::size_t size) noexcept {
    if (FromProgram(__builtin_return_address(0)) && FailThisOne()) return nullptr;
    return __libc_realloc(p, size);
}
void free(void* p) noexcept { __libc_free(p); }
}
#endif

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#define FW_LEAKS_IGNORED_BEGIN() __lsan_disable()
#define FW_LEAKS_IGNORED_END() __lsan_enable()
#else
#define FW_LEAKS_IGNORED_BEGIN() (void)0
#define FW_LEAKS_IGNORED_END() (void)0
#endif

namespace hl = platform::headless;

namespace {

struct Outcome {
    bool failed = false;  // the allocation meant to fail was reached
    bool started = false;
    std::string box;  // the text of the "Error" box, when one was shown
    int boxes = 0;
};

// The program's start-up to its first frame, with allocation n failing (none when n < 0); then
// everything is let go with no allocation failing.
Outcome StartUp(long n) {
    hl::Reset();
    hl::SetDebugEcho(false);
    g_MouseCaptured = false;
    Outcome run;
    // A start-up that fails part-way may leave behind what it made before the failure (the
    // program ends there): this test counts engine references, not bytes, so the leak check
    // leaves its runs alone.
    if (n >= 0) FW_LEAKS_IGNORED_BEGIN();
    failnew::onlyThread = std::this_thread::get_id();
    failnew::allocationsLeft = n;
    EXPECT_NO_THROW({
        CreateGameEngine();
        run.started = StartGame();
        if (run.started) {
            GameFrame();
            GameRender();
        }
    }) << "allocation " << n;
    run.failed = n >= 0 && failnew::allocationsLeft.exchange(-1) < 0;
    for (const auto& box : hl::MessageBoxes()) {
        ++run.boxes;
        EXPECT_EQ(box.caption, "Error") << "allocation " << n;
        run.box = box.text;
    }
    EndGame();
    // Nothing holds an engine reference: the next start-up makes a new engine.
    EXPECT_EQ(nRef, 0) << "allocation " << n;
    EXPECT_EQ(pEngine, nullptr) << "allocation " << n;
    hl::Reset();
    if (n >= 0) FW_LEAKS_IGNORED_END();
    return run;
}

TEST(StartUpMemory, EachAllocationThatFailsEndsInTheErrorBoxOrAStartedGame) {
    if (!fwtest::GameDataPresent()) GTEST_SKIP() << "no data folder beside the test program (build the fw_data target)";
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    setenv("SDL_VIDEODRIVER", "offscreen", 0);

    const Outcome clean = StartUp(-1);
    ASSERT_TRUE(clean.started) << clean.box;
    ASSERT_EQ(clean.boxes, 0);

    // Every allocation of a start-up fails in turn, until a run makes fewer than n + 1.
    std::map<std::string, long> texts;  // box texts seen, with how many runs showed each
    long started = 0;
    long n = 0;
    for (;; ++n) {
        const Outcome run = StartUp(n);
        if (!run.failed) {
            EXPECT_TRUE(run.started);
            break;
        }
        if (run.started) {
            ++started;
            // A frame that fails ends the program with the box; the game stood up before it.
            EXPECT_LE(run.boxes, 1) << "allocation " << n;
        } else {
            EXPECT_EQ(run.boxes, 1) << "allocation " << n;
            EXPECT_FALSE(run.box.empty()) << "allocation " << n;
        }
        if (run.boxes) ++texts[run.box];
        EXPECT_EQ(g_Engine, nullptr);
        EXPECT_EQ(g_ResourceManager, nullptr);
        EXPECT_EQ(g_Game, nullptr);
    }
    // A start-up makes hundreds of allocations; most failures end in the box (the others lose a
    // log line, take the sound library's second way to load an effect, or fail in the frame,
    // which ends the program with the box).
    EXPECT_GT(n, 500);
    EXPECT_LT(started * 4, n);
    EXPECT_GT(texts["Not enough memory"], 0);
    std::string seen;
    for (const auto& [text, count] : texts) seen += "\n  " + std::to_string(count) + " x " + text;
    RecordProperty("allocations", static_cast<int>(n));
    std::printf("%ld allocations; %ld runs started the game; boxes:%s\n", n, started, seen.c_str());
}

// The helpers' constructors with each allocation failing in turn: a string table and the game's
// font come out empty, as when their file cannot be read, or whole; no exception leaves them and
// each gives its engine reference and the ledger's bytes back.
TEST(StartUpMemory, AHelperThatCannotBeMadeWholeIsEmpty) {
    if (!fwtest::GameDataPresent()) GTEST_SKIP() << "no data folder beside the test program (build the fw_data target)";
    hl::Reset();
    hl::SetDebugEcho(false);
    restest::ScratchFolder dir("startup_memory");
    const std::string table = dir.path() + "strings.txt";
    std::FILE* f = std::fopen(table.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("[ZEVSTRINGTABLE]\ngreeting = \"Hello\"\nfarewell = \"So long\"\n", f);
    std::fclose(f);
    Engine* engine = CreateEngine(ENGINE_VERSION);
    engine->System_SetState(STATE_WINDOWED, true);
    engine->System_SetState(STATE_USE_SOUND, false);
    ASSERT_TRUE(engine->System_Initiate()) << engine->System_GetErrorMessage();

    // Runs make(n) with allocation n failing until a run meets none; how many allocations it made.
    const auto eachFails = [](const auto& make) {
        for (long n = 0;; ++n) {
            const uint64_t held = platform::ledger::Held();
            FW_LEAKS_IGNORED_BEGIN();
            failnew::onlyThread = std::this_thread::get_id();
            failnew::allocationsLeft = n;
            // Whether the constructor met the failure; nothing after it is counted.
            bool reached = false, stopped = false;
            const auto metFailure = [&] {
                if (!stopped) reached = failnew::allocationsLeft.exchange(-1) < 0;
                stopped = true;
                return reached;
            };
            EXPECT_NO_THROW(make(n, metFailure)) << "allocation " << n;
            const bool failed = metFailure();
            FW_LEAKS_IGNORED_END();
            EXPECT_EQ(nRef, 1) << "allocation " << n;
            EXPECT_EQ(platform::ledger::Held(), held) << "allocation " << n;
            if (!failed) return n;
        }
    };
    EXPECT_GT(eachFails([&](long n, const auto& metFailure) {
                  StringTable strings(table.c_str());
                  const bool failed = metFailure();
                  const char* greeting = strings.GetString("greeting");
                  const char* farewell = strings.GetString("farewell");
                  const bool whole = strings.Count() == 2 && greeting && std::string(greeting) == "Hello" &&
                                     farewell && std::string(farewell) == "So long";
                  const bool empty = strings.Count() == 0 && !greeting && !farewell;
                  EXPECT_TRUE(whole || (failed && empty)) << "allocation " << n;
              }),
              3);
    EXPECT_GT(eachFails([&](long n, const auto& failed) {
                  Font font("data\\c64.fnt");
                  if (failed()) {
                      EXPECT_EQ(font.texture, nullptr) << "allocation " << n;
                      for (int c = 0; c < 256; ++c) EXPECT_EQ(font.GetSprite(c), nullptr) << "allocation " << n;
                  } else {
                      EXPECT_NE(font.texture, nullptr);
                      EXPECT_NE(font.GetSprite('A'), nullptr);
                  }
              }),
              95);  // the font's bitmap, its description and a sprite a character

    engine->System_Shutdown();
    engine->System_Release();
    EXPECT_EQ(pEngine, nullptr);
    hl::Reset();
}

}  // namespace
