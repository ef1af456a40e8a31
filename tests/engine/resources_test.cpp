#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <random>
#include <string>

#include "engine/engine_impl.h"
#include "platform/ledger/ledger.h"
#include "tests/support/resources_support.h"

namespace {

using restest::ScratchFolder;
using restest::WriteZip;
using restest::ZipEntry;

class Resources : public ::testing::Test {
protected:
    void SetUp() override {
        engine = static_cast<EngineImpl*>(CreateEngine(ENGINE_VERSION));
        ASSERT_NE(engine, nullptr);
        files = platform::OpenFileHandleCount();
        finds = platform::OpenFindHandleCount();
    }
    void TearDown() override {
        engine->System_Release();
        EXPECT_EQ(platform::OpenFileHandleCount(), files);
        EXPECT_EQ(platform::OpenFindHandleCount(), finds);
    }
    // Loads a name and gives its text, or "<null>".
    std::string Load(const std::string& name) {
        DWORD size = 12345;
        void* block = engine->Resource_Load(name.c_str(), &size);
        if (!block) {
            EXPECT_EQ(size, 12345u) << "size written on failure";
            return "<null>";
        }
        std::string text(static_cast<char*>(block), size);
        engine->Resource_Free(block);
        return text;
    }
    std::string Error() { return engine->System_GetErrorMessage(); }

    EngineImpl* engine = nullptr;
    int files = 0;
    int finds = 0;
};

std::string AppFolder() {
    std::string p = restest::ProgramFolder();
    for (char& c : p)
        if (c == '/') c = '\\';
    return p;
}

TEST_F(Resources, FullPathRules) {
    EXPECT_STREQ(engine->Resource_FullPath(nullptr), AppFolder().c_str());
    EXPECT_EQ(std::string(engine->Resource_FullPath(nullptr)).back(), '\\');
    EXPECT_EQ(std::string(engine->Resource_FullPath("data/sub/../x.png")), AppFolder() + "data\\sub\\..\\x.png");
    EXPECT_STREQ(engine->Resource_FullPath("C:/games/a//b.txt"), "C:\\games\\a\\\\b.txt");
    EXPECT_STREQ(engine->Resource_FullPath("/abs/Name"), "\\abs\\Name");
    EXPECT_STREQ(engine->Resource_FullPath("\\abs"), "\\abs");
    char* p = engine->Resource_FullPath("x");
    EXPECT_EQ(p, engine->pathBuffer);
    // Too long for the buffer: the empty text, never a cut path.
    EXPECT_STREQ(engine->Resource_FullPath(std::string(300, 'a').c_str()), "");
    std::string abs259 = "\\" + std::string(258, 'b');
    EXPECT_EQ(std::string(engine->Resource_FullPath(abs259.c_str())), abs259);
    EXPECT_STREQ(engine->Resource_FullPath(("\\" + std::string(259, 'b')).c_str()), "");
}

TEST_F(Resources, DiskFilesEmptyFilesAndFailures) {
    ScratchFolder dir("res_disk");
    dir.Write("Data/Hello.TXT", "hello");
    dir.Write("empty.bin", "");
    dir.MakeFolder("folder");
    EXPECT_EQ(Load(dir.name() + "\\data\\hello.txt"), "hello");
    EXPECT_EQ(Load(dir.name() + "/DATA/HELLO.txt"), "hello");
    EXPECT_EQ(Load(dir.WinPath() + "Data\\Hello.TXT"), "hello");  // absolute

    DWORD size = 9;
    void* block = engine->Resource_Load((dir.name() + "\\empty.bin").c_str(), &size);
    EXPECT_NE(block, nullptr);
    EXPECT_EQ(size, 0u);
    engine->Resource_Free(block);
    engine->Resource_Free(nullptr);

    std::string missing = dir.name() + "\\missing.txt";
    EXPECT_EQ(Load(missing), "<null>");
    EXPECT_EQ(Error(), "Can't load resource: " + missing);
    EXPECT_EQ(Load(dir.name() + "\\folder"), "<null>");
    EXPECT_EQ(Error(), "Can't load resource: " + dir.name() + "\\folder");
    EXPECT_EQ(Load(""), "<null>");
    // Only regular files are read: a named pipe is refused at once, a link to a file is read.
    restest::FailIfStuck stuck(20);
    dir.MakePipe("pipe.png");
    EXPECT_EQ(Load(dir.name() + "\\pipe.png"), "<null>");
    EXPECT_EQ(Error(), "Can't load resource: " + dir.name() + "\\pipe.png");
    std::filesystem::create_symlink(dir.path() + "Data/Hello.TXT", dir.path() + "link.txt");
    EXPECT_EQ(Load(dir.name() + "\\link.txt"), "hello");
    void* unsized = engine->Resource_Load((dir.name() + "\\data\\hello.txt").c_str());  // no size asked
    EXPECT_NE(unsized, nullptr);
    engine->Resource_Free(unsized);
}

TEST_F(Resources, ReadFailureFreesAndReports) {
    ScratchFolder dir("res_readfail");
    dir.Write("f.txt", "abc");
    platform::SetReadFileFails(true);
    EXPECT_EQ(Load(dir.name() + "\\f.txt"), "<null>");
    platform::SetReadFileFails(false);
    EXPECT_EQ(Error(), "Can't load resource: " + dir.name() + "\\f.txt");
    platform::SetGetFileSizeFails(true);
    EXPECT_EQ(Load(dir.name() + "\\f.txt"), "<null>");
    platform::SetGetFileSizeFails(false);
    EXPECT_EQ(Load(dir.name() + "\\f.txt"), "abc");
}

// A block is held in the ledger from its load to its free; a file the ledger cannot give, or of
// 4 GiB or more, is refused before a block is allocated or a byte read.
TEST_F(Resources, LoadsAreHeldInTheLedger) {
    ScratchFolder dir("res_ledger");
    dir.Write("small.txt", "abc");
    dir.Write("kilo.bin", std::string(1000, 'k'));
    ASSERT_TRUE(WriteZip(dir.path() + "p.zip", {{"entry.bin", std::string(3000, 'e')},
                                                {"secret.bin", std::string(3000, 's'), "pw"}}));
    ASSERT_TRUE(engine->Resource_AttachPack((dir.name() + "\\p.zip").c_str(), "pw"));
    const uint64_t before = platform::ledger::Held();
    DWORD size = 0;
    void* block = engine->Resource_Load((dir.name() + "\\kilo.bin").c_str(), &size);
    ASSERT_NE(block, nullptr);
    EXPECT_GE(platform::ledger::Held(), before + 1000);
    void* entry = engine->Resource_Load("entry.bin", &size);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(size, 3000u);
    EXPECT_GE(platform::ledger::Held(), before + 4000);
    // A zero the size does not count follows the data, so that a text is read in place.
    EXPECT_EQ(static_cast<char*>(block)[1000], 0);
    EXPECT_EQ(static_cast<char*>(entry)[3000], 0);
    engine->Resource_Free(block);
    engine->Resource_Free(entry);
    EXPECT_EQ(platform::ledger::Held(), before);

    // Past a lowered total: the usual message, nothing held, the size left alone.
    const uint64_t total = platform::ledger::SetTotal(before + 500);
    EXPECT_EQ(Load(dir.name() + "\\kilo.bin"), "<null>");
    EXPECT_EQ(Error(), "Can't load resource: " + dir.name() + "\\kilo.bin");
    for (const char* name : {"entry.bin", "secret.bin"}) {
        EXPECT_EQ(Load(name), "<null>");
        EXPECT_EQ(Error(), std::string("Can't load resource: ") + name);
    }
    EXPECT_EQ(Load(dir.name() + "\\small.txt"), "abc");
    EXPECT_EQ(platform::ledger::Held(), before);
    platform::ledger::SetTotal(total);

    // A sparse 3 GiB file is refused at once: no block is ever taken for it.
    restest::FailIfStuck stuck(20);
    std::filesystem::resize_file(dir.path() + "kilo.bin", 3ull << 30);
    platform::ledger::ResetPeak();
    EXPECT_EQ(Load(dir.name() + "\\kilo.bin"), "<null>");
    EXPECT_EQ(Error(), "Can't load resource: " + dir.name() + "\\kilo.bin");
    EXPECT_EQ(platform::ledger::Peak(), before);
    // A file grown by 4 GiB is refused whatever the total, not read as its size modulo 4 GiB.
    platform::ledger::SetTotal(UINT64_MAX);
    std::filesystem::resize_file(dir.path() + "small.txt", (4ull << 30) + 3);
    EXPECT_EQ(Load(dir.name() + "\\small.txt"), "<null>");
    EXPECT_EQ(Error(), "Can't load resource: " + dir.name() + "\\small.txt");
    EXPECT_EQ(platform::ledger::Peak(), before);
    platform::ledger::SetTotal(total);
}

TEST_F(Resources, LongNamesFailCleanly) {
    std::string name259(259, 'n');
    EXPECT_EQ(Load(name259), "<null>");
    // The message is cut to the error text's 255 characters.
    EXPECT_EQ(Error(), ("Can't load resource: " + name259).substr(0, 255));
    EXPECT_EQ(Load(std::string(1000, 'm')), "<null>");
    EXPECT_EQ(Load("\\" + std::string(400, 'x')), "<null>");
}

TEST_F(Resources, PacksNewestFirstBeforeDiskAndRemoval) {
    ScratchFolder dir("res_packs");
    dir.Write("data/packed.res", "disk");
    ASSERT_TRUE(WriteZip(dir.path() + "one.zip", {{"data/packed.res", "one"}, {"only1.txt", "1"}}));
    ASSERT_TRUE(WriteZip(dir.path() + "two.zip", {{"DATA\\Packed.RES", "two", "", false}}));
    std::string rel = dir.name() + "\\data\\packed.res";
    EXPECT_EQ(Load(rel), "disk");

    EXPECT_TRUE(engine->Resource_AttachPack((dir.name() + "/one.zip").c_str()));
    EXPECT_EQ(Load(rel), "disk");  // the pack holds "data/packed.res", not the scratch folder's name
    EXPECT_EQ(Load("data\\packed.res"), "one");
    EXPECT_EQ(Load("Data/Packed.Res"), "one");
    EXPECT_EQ(Load("packed.res"), "<null>");  // stored names are compared whole
    EXPECT_EQ(Load("only1.txt"), "1");

    EXPECT_TRUE(engine->Resource_AttachPack((dir.name() + "\\two.zip").c_str()));
    EXPECT_EQ(Load("data/PACKED.res"), "two");
    EXPECT_EQ(Load("only1.txt"), "1");  // older packs still searched

    // Within one pack the first of the entries whose names match is read.
    ASSERT_TRUE(WriteZip(dir.path() + "dups.zip", {{"Dup/x.txt", "first"}, {"dup\\X.TXT", "second", "", false},
                                                   {"DUP/X.TXT", "third"}}));
    EXPECT_TRUE(engine->Resource_AttachPack((dir.name() + "\\dups.zip").c_str()));
    uint64_t examined = engine->resourceWork.entriesExamined;
    EXPECT_EQ(Load("dup/x.txt"), "first");
    EXPECT_EQ(engine->resourceWork.entriesExamined, examined + 1);
    engine->Resource_RemovePack((dir.name() + "\\dups.zip").c_str());

    engine->Resource_RemovePack((dir.name() + "\\TWO.ZIP").c_str());
    EXPECT_EQ(Load("data\\packed.res"), "one");
    engine->Resource_RemovePack((dir.name() + "\\nothing.zip").c_str());  // not attached: nothing
    engine->Resource_RemoveAllPacks();
    EXPECT_EQ(engine->packs, nullptr);
    EXPECT_EQ(Load("data\\packed.res"), "<null>");
}

TEST_F(Resources, PackEntriesShadowDiskFilesForRelativeNamesOnly) {
    ScratchFolder dir("res_shadow");
    dir.Write("cfg.txt", "disk");
    std::string entry = dir.name() + "/cfg.txt";
    ASSERT_TRUE(WriteZip(dir.path() + "p.zip", {{entry, "pack"}}));
    ASSERT_TRUE(engine->Resource_AttachPack((dir.name() + "\\p.zip").c_str()));
    EXPECT_EQ(Load(dir.name() + "\\cfg.txt"), "pack");
    // An absolute name goes to the disk, whatever the packs hold.
    EXPECT_EQ(Load(dir.WinPath() + "cfg.txt"), "disk");
    EXPECT_EQ(Load("C:" + dir.WinPath() + "cfg.txt"), "disk");
    engine->Resource_RemovePack((dir.name() + "/p.zip").c_str());
    EXPECT_EQ(Load(dir.name() + "\\cfg.txt"), "disk");
}

TEST_F(Resources, AttachRules) {
    ScratchFolder dir("res_attach");
    dir.MakeFolder("sub");
    ASSERT_TRUE(WriteZip(dir.path() + "Pack.zip", {{"a.txt", "a"}}));
    dir.Write("notzip.zip", "this is not a zip archive at all, just text");
    std::string n = dir.name();
    EXPECT_TRUE(engine->Resource_AttachPack((n + "\\Pack.zip").c_str()));
    // The stored path is the upper-cased full path, also left in the path buffer.
    EXPECT_EQ(std::string(engine->packs->path), [&] {
        std::string s = AppFolder() + n + "\\PACK.ZIP";
        for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return s;
    }());
    EXPECT_STREQ(engine->pathBuffer, engine->packs->path);
    EXPECT_FALSE(engine->Resource_AttachPack((n + "/PACK.zip").c_str()));
    EXPECT_FALSE(engine->Resource_AttachPack((AppFolder() + n + "\\pack.ZIP").c_str()));
    EXPECT_TRUE(engine->Resource_AttachPack((n + "\\sub\\..\\Pack.zip").c_str()));  // another path text
    EXPECT_FALSE(engine->Resource_AttachPack((n + "\\missing.zip").c_str()));
    EXPECT_FALSE(engine->Resource_AttachPack((n + "\\notzip.zip").c_str()));
    EXPECT_FALSE(engine->Resource_AttachPack((n + "\\sub").c_str()));
    EXPECT_FALSE(engine->Resource_AttachPack(std::string(300, 'z').c_str()));
    EXPECT_FALSE(engine->Resource_AttachPack((n + "\\Pack.zip").c_str(), std::string(64, 'p').c_str()));
    EXPECT_EQ(Error(), "");  // attaching reports nothing
    int count = 0;
    for (ResourcePack* p = engine->packs; p; p = p->next) ++count;
    EXPECT_EQ(count, 2);
}

TEST_F(Resources, VanishedPackIsPassedOverSilently) {
    ScratchFolder dir("res_vanish");
    dir.Write("x.txt", "disk");
    ASSERT_TRUE(WriteZip(dir.path() + "p.zip", {{dir.name() + "\\x.txt", "pack"}}));
    ASSERT_TRUE(engine->Resource_AttachPack((dir.name() + "\\p.zip").c_str()));
    EXPECT_EQ(Load(dir.name() + "\\x.txt"), "pack");
    std::filesystem::remove(dir.path() + "p.zip");
    EXPECT_EQ(Load(dir.name() + "\\x.txt"), "disk");
    EXPECT_EQ(Error(), "");
    // A pack that became a named pipe is passed over as well, and none is attached.
    restest::FailIfStuck stuck(20);
    dir.MakePipe("p.zip");
    EXPECT_EQ(Load(dir.name() + "\\x.txt"), "disk");
    EXPECT_EQ(Error(), "");
    engine->Resource_RemovePack((dir.name() + "\\p.zip").c_str());
    EXPECT_FALSE(engine->Resource_AttachPack((dir.name() + "\\p.zip").c_str()));
    std::filesystem::remove(dir.path() + "p.zip");

    // A pack whose file changed after it was attached yields nothing, whatever the change, as
    // long as its file is not the one attached (another file, size or time of writing); a
    // change that keeps all three is caught by the entry's directory record or its check.
    const std::string x = dir.name() + "\\x.txt";
    const std::vector<ZipEntry> entries = {{x, "pack", "", false}, {"y.txt", "PACK", "", false}};
    ASSERT_TRUE(WriteZip(dir.path() + "orig.zip", entries));
    const std::string orig = restest::ReadAll(dir.path() + "orig.zip");
    ASSERT_TRUE(WriteZip(dir.path() + "other.zip", {{x, "other pack"}}));
    ASSERT_TRUE(WriteZip(dir.path() + "swapped.zip", {entries[1], entries[0]}));  // same size, records moved
    const std::string swapped = restest::ReadAll(dir.path() + "swapped.zip");
    ASSERT_EQ(swapped.size(), orig.size());
    const std::string zip = dir.path() + "p.zip";
    auto later = [&] {
        std::filesystem::last_write_time(zip, std::filesystem::last_write_time(zip) + std::chrono::seconds(5));
    };
    struct Change {
        const char* what;
        std::function<void()> apply;
        bool keepsTime;  // the change leaves size and time as they were
    };
    const std::vector<Change> changes = {
        {"cut", [&] { dir.Write("p.zip", orig.substr(0, orig.size() / 2)); }, false},
        {"emptied", [&] { dir.Write("p.zip", ""); }, false},
        {"grown", [&] { dir.Write("p.zip", orig + std::string(100, 'g')); }, false},
        {"rewritten", [&] { dir.Write("p.zip", restest::ReadAll(dir.path() + "other.zip")); }, false},
        {"same size", [&] { dir.Write("p.zip", swapped); later(); }, false},
        {"renamed over", [&] { std::filesystem::copy_file(dir.path() + "other.zip", dir.path() + "new.zip");
                               std::filesystem::rename(dir.path() + "new.zip", zip); }, false},
        {"link", [&] { std::filesystem::remove(zip);
                       std::filesystem::create_symlink(dir.path() + "other.zip", zip); }, false},
        {"folder", [&] { std::filesystem::remove(zip); dir.MakeFolder("p.zip"); }, false},
        {"deleted", [&] { std::filesystem::remove(zip); }, false},
        {"records moved", [&] { dir.Write("p.zip", swapped); }, true},
        {"records damaged", [&] { std::string b = orig;
                                  for (size_t at = b.find("PK\1\2"); at != std::string::npos; at = b.find("PK\1\2"))
                                      b[at] = 'Q';
                                  dir.Write("p.zip", b); }, true},
    };
    for (const Change& c : changes) {
        dir.Write("p.zip", orig);
        ASSERT_TRUE(engine->Resource_AttachPack((dir.name() + "\\p.zip").c_str())) << c.what;
        ASSERT_EQ(Load(x), "pack");
        auto written = std::filesystem::last_write_time(zip);
        c.apply();
        if (c.keepsTime) std::filesystem::last_write_time(zip, written);
        EXPECT_EQ(Load(x), "disk") << c.what;
        EXPECT_EQ(Load("y.txt"), "<null>") << c.what;
        EXPECT_EQ(Error(), "Can't load resource: y.txt") << c.what;
        engine->Resource_RemoveAllPacks();
        std::filesystem::remove_all(zip);
    }
}

TEST_F(Resources, PasswordProtectedEntries) {
    ScratchFolder dir("res_pw");
    std::string secret(3000, 's');
    ASSERT_TRUE(WriteZip(dir.path() + "pw.zip", {{"secret.txt", secret, "open sesame"},
                                                 {"stored.txt", "stored secret", "open sesame", false},
                                                 {"plain.txt", "plain"}}));
    ASSERT_TRUE(WriteZip(dir.path() + "wrong.zip", {{"w_secret.txt", secret, "open sesame"},
                                                    {"w_stored.txt", "stored secret", "open sesame", false},
                                                    {"w_plain.txt", "plain"}}));
    ASSERT_TRUE(WriteZip(dir.path() + "none.zip", {{"n_secret.txt", secret, "open sesame"},
                                                   {"n_stored.txt", "stored secret", "open sesame", false}}));
    ASSERT_TRUE(engine->Resource_AttachPack((dir.name() + "\\pw.zip").c_str(), "open sesame"));
    ASSERT_TRUE(engine->Resource_AttachPack((dir.name() + "\\wrong.zip").c_str(), "open sesamE"));
    ASSERT_TRUE(engine->Resource_AttachPack((dir.name() + "\\none.zip").c_str()));

    EXPECT_EQ(Load("secret.txt"), secret);
    EXPECT_EQ(Load("STORED.TXT"), "stored secret");
    EXPECT_EQ(Load("plain.txt"), "plain");
    EXPECT_EQ(Load("w_plain.txt"), "plain");
    // A wrong or missing password never yields the scrambled bytes.
    for (const char* name : {"w_secret.txt", "w_stored.txt", "n_secret.txt", "n_stored.txt"}) {
        EXPECT_EQ(Load(name), "<null>") << name;
        EXPECT_EQ(Error(), std::string("Can't load resource: ") + name);
    }
}

// Byte offset of the first local entry's data in an archive written by WriteZip.
size_t FirstDataOffset(const std::string& zip) {
    auto u16 = [&](size_t at) { return static_cast<size_t>(static_cast<unsigned char>(zip[at])) |
                                       static_cast<size_t>(static_cast<unsigned char>(zip[at + 1])) << 8; };
    return 30 + u16(26) + u16(28);
}

TEST_F(Resources, DamagedEntryFailsEvenWithTheFileOnDisk) {
    ScratchFolder dir("res_damaged");
    dir.Write("d.txt", "disk copy");
    std::string entry = dir.name() + "/d.txt";
    for (bool deflate : {false, true}) {
        std::string zipPath = dir.path() + (deflate ? "deflated.zip" : "stored.zip");
        ASSERT_TRUE(WriteZip(zipPath, {{entry, std::string(2000, 'q') + "tail", "", deflate}}));
        std::string bytes = restest::ReadAll(zipPath);
        bytes[FirstDataOffset(bytes) + 5] ^= 0x41;
        std::FILE* f = std::fopen(zipPath.c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
        ASSERT_TRUE(engine->Resource_AttachPack(zipPath.substr(restest::ProgramFolder().size()).c_str()));
        EXPECT_EQ(Load(dir.name() + "\\d.txt"), "<null>") << deflate;
        EXPECT_EQ(Error(), "Can't load resource: " + dir.name() + "\\d.txt");
        engine->Resource_RemoveAllPacks();
    }
    EXPECT_EQ(Load(dir.name() + "\\d.txt"), "disk copy");
}

// An entry's directory record claims its sizes; a claim that no data in the pack can meet
// (more than the pack holds, a stored entry larger than its data, deflate past its 1032:1
// limit, a method without a decoder) is refused before its block is allocated. Real entries
// near the limit load.
TEST_F(Resources, EntryClaimsBeyondTheirDataAreRefused) {
    ScratchFolder dir("res_claims");
    const std::string zeros(8 << 20, '\0');
    const std::vector<ZipEntry> entries = {{"zeros.bin", zeros}, {"s.txt", "stored", "", false},
                                           {"d.txt", std::string(3000, 'd')}, {"p.txt", "secret", "pw"}};
    ASSERT_TRUE(WriteZip(dir.path() + "real.zip", entries));
    const std::string real = restest::ReadAll(dir.path() + "real.zip");
    ASSERT_GT(zeros.size() / real.size(), 950u) << "the deflated zeros are near the limit";
    ASSERT_TRUE(engine->Resource_AttachPack((dir.name() + "\\real.zip").c_str(), "pw"));
    EXPECT_TRUE(Load("zeros.bin") == zeros);
    EXPECT_EQ(Load("s.txt"), "stored");
    EXPECT_EQ(Load("p.txt"), "secret");
    engine->Resource_RemoveAllPacks();

    // Central directory record of `name`: method at +10, compressed size at +20, uncompressed
    // at +24, the name at +46.
    auto record = [&](const std::string& zip, const std::string& name) {
        for (size_t at = zip.find("PK\1\2"); at != std::string::npos; at = zip.find("PK\1\2", at + 4))
            if (zip.compare(at + 46, name.size(), name) == 0) return at;
        return std::string::npos;
    };
    auto put32 = [](std::string& zip, size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) zip[at + i] = static_cast<char>(v >> (8 * i));
    };
    struct Patch {
        const char* name;
        size_t field;
        uint32_t value;
    };
    const uint32_t kGiB = 1u << 30;
    for (const Patch& p : {Patch{"s.txt", 24, 7}, Patch{"s.txt", 24, kGiB}, Patch{"d.txt", 24, kGiB},
                           Patch{"d.txt", 20, static_cast<uint32_t>(real.size()) + 1}, Patch{"p.txt", 24, kGiB},
                           Patch{"p.txt", 10, 12}, Patch{"zeros.bin", 24, 0x7FFFFFFF}}) {
        std::string bytes = real;
        size_t at = record(bytes, p.name);
        ASSERT_NE(at, std::string::npos);
        if (p.field == 10) bytes[at + 10] = static_cast<char>(p.value);
        else put32(bytes, at + p.field, p.value);
        dir.Write("claims.zip", bytes);
        ASSERT_TRUE(engine->Resource_AttachPack((dir.name() + "\\claims.zip").c_str(), "pw"));
        EXPECT_EQ(Load(p.name), "<null>") << p.name << " +" << p.field << " = " << p.value;
        EXPECT_EQ(Error(), std::string("Can't load resource: ") + p.name);
        engine->Resource_RemoveAllPacks();
    }
}

TEST_F(Resources, TruncatedPacks) {
    ScratchFolder dir("res_trunc");
    ASSERT_TRUE(WriteZip(dir.path() + "full.zip", {{"a.txt", std::string(500, 'a')}, {"b.txt", "bbb"}}));
    std::string bytes = restest::ReadAll(dir.path() + "full.zip");
    for (size_t cut : {size_t(0), size_t(10), bytes.size() / 2, bytes.size() - 30}) {
        dir.Write("cut.zip", bytes.substr(0, cut));
        EXPECT_FALSE(engine->Resource_AttachPack((dir.name() + "\\cut.zip").c_str())) << cut;
    }
    // Attached whole, then cut behind the engine's back: no entries, no crash.
    dir.Write("late.zip", bytes);
    ASSERT_TRUE(engine->Resource_AttachPack((dir.name() + "\\late.zip").c_str()));
    dir.Write("late.zip", bytes.substr(0, bytes.size() / 2));
    EXPECT_EQ(Load("a.txt"), "<null>");
}

// Folders listed so far, by the file search and by the case-blind path lookup.
long Listings() { return platform::FolderListingCount() + platform::CaseBlindListingCount(); }

// A load costs what its name needs: a pack's directory is read once, when it is attached, and
// a load reads only the records of entries whose names hash as its name does, opens only the
// packs holding one, and lists no folder for a pack, however many entries or packs there are.
TEST_F(Resources, PackLookupWorkDoesNotGrowWithEntriesOrPacks) {
    ScratchFolder dir("res_work");
    const int kEntries = 20000;
    std::vector<ZipEntry> entries;
    for (int i = 0; i < kEntries; ++i) entries.push_back({"f/" + std::to_string(i), std::to_string(i), "", false});
    ASSERT_TRUE(WriteZip(dir.path() + "big.zip", entries));
    ResourceWork& work = engine->resourceWork;
    namespace ledger = platform::ledger;
    const uint64_t held = ledger::Held();
    // The index's room is taken from the ledger first: with too little left the pack is not
    // attached, and nothing stays taken.
    const uint64_t total = ledger::SetTotal(held + kEntries * 16u / 2);
    EXPECT_FALSE(engine->Resource_AttachPack((dir.name() + "\\big.zip").c_str()));
    EXPECT_EQ(ledger::Held(), held);
    ledger::SetTotal(total);

    const ResourceWork before = work;
    long listed = Listings();
    ASSERT_TRUE(engine->Resource_AttachPack((dir.name() + "\\big.zip").c_str()));
    EXPECT_EQ(work.entriesExamined - before.entriesExamined, uint64_t(kEntries));
    EXPECT_EQ(work.packsOpened - before.packsOpened, 1u);
    EXPECT_EQ(Listings(), listed);
    // The index holds a hash and a place for each entry, not its name.
    EXPECT_LE(work.indexBytes - before.indexBytes, kEntries * 16u + 1024u);
    EXPECT_EQ(ledger::Held() - held, kEntries * 16u);

    const ResourceWork attached = work;
    EXPECT_EQ(Load("F\\19999"), "19999");
    EXPECT_EQ(Load("f/0"), "0");
    EXPECT_EQ(work.entriesExamined - attached.entriesExamined, 2u);
    EXPECT_EQ(work.packsOpened - attached.packsOpened, 2u);
    EXPECT_EQ(Listings(), listed);
    EXPECT_EQ(Load("f/20000"), "<null>");
    EXPECT_EQ(work.entriesExamined - attached.entriesExamined, 2u);
    EXPECT_EQ(work.packsOpened - attached.packsOpened, 2u);
    engine->Resource_RemoveAllPacks();
    EXPECT_EQ(work.indexBytes, before.indexBytes);
    EXPECT_EQ(ledger::Held(), held);

    // 200 packs of one folder, attached by the names they have: no folder is listed to find
    // them, then or later. A missing name opens none and lists only what the disk needs.
    const std::string missing = dir.name() + "\\none.txt";
    listed = Listings();
    EXPECT_EQ(Load(missing), "<null>");
    const long diskListings = Listings() - listed;
    for (int i = 0; i < 200; ++i) {
        ASSERT_TRUE(WriteZip(dir.path() + "p" + std::to_string(i) + ".zip", {{"in" + std::to_string(i), "yes"}}));
        dir.Write("other" + std::to_string(i) + ".txt", "");
    }
    listed = Listings();
    for (int i = 0; i < 200; ++i)
        ASSERT_TRUE(engine->Resource_AttachPack((dir.name() + "\\p" + std::to_string(i) + ".zip").c_str()));
    EXPECT_EQ(Listings(), listed);
    const ResourceWork many = work;
    EXPECT_EQ(Load(missing), "<null>");
    EXPECT_EQ(Listings() - listed, diskListings);
    EXPECT_EQ(work.packsOpened, many.packsOpened);
    EXPECT_EQ(work.entriesExamined, many.entriesExamined);
    listed = Listings();
    EXPECT_EQ(Load("IN0"), "yes");  // in the oldest pack
    EXPECT_EQ(Listings(), listed);
    EXPECT_EQ(work.packsOpened - many.packsOpened, 1u);
    EXPECT_EQ(work.entriesExamined - many.entriesExamined, 1u);
}

TEST_F(Resources, SearchFilesAndFolders) {
    ScratchFolder dir("res_find");
    dir.Write("b.txt", "x");
    dir.Write("A.TXT", "x");
    dir.Write("c.dat", "x");
    dir.MakeFolder("folder.txt");
    dir.MakeFolder("zsub");
    EXPECT_EQ(engine->Resource_FindFile(), nullptr);
    EXPECT_EQ(engine->Resource_FindFolder(), nullptr);

    std::vector<std::string> got;
    for (char* n = engine->Resource_FindFile((dir.name() + "/*.txt").c_str()); n; n = engine->Resource_FindFile())
        got.push_back(n);
    EXPECT_EQ(got, (std::vector<std::string>{"A.TXT", "b.txt"}));
    EXPECT_EQ(engine->search, nullptr);  // closed when it ran out
    EXPECT_EQ(engine->Resource_FindFile(), nullptr);

    got.clear();
    for (char* n = engine->Resource_FindFolder((dir.name() + "\\*").c_str()); n; n = engine->Resource_FindFolder())
        got.push_back(n);
    EXPECT_EQ(got, (std::vector<std::string>{"folder.txt", "zsub"}));

    // One search shared by both: a file search continued as a folder search.
    char* first = engine->Resource_FindFile((dir.name() + "\\*").c_str());
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(first, "A.TXT");
    EXPECT_EQ(first, engine->searchData.cFileName);
    got.clear();
    for (char* n = engine->Resource_FindFolder(); n; n = engine->Resource_FindFolder()) got.push_back(n);
    EXPECT_EQ(got, (std::vector<std::string>{"folder.txt", "zsub"}));

    // A new wildcard replaces an open search; nothing matching gives null.
    EXPECT_NE(engine->Resource_FindFile((dir.name() + "\\*").c_str()), nullptr);
    EXPECT_EQ(engine->Resource_FindFile((dir.name() + "\\*.none").c_str()), nullptr);
    EXPECT_EQ(engine->search, nullptr);
    EXPECT_EQ(engine->Resource_FindFolder((dir.name() + "\\*.dat").c_str()), nullptr);
    EXPECT_EQ(engine->Resource_FindFile(std::string(300, 'w').c_str()), nullptr);
    EXPECT_NE(engine->Resource_FindFile((dir.name() + "\\*").c_str()), nullptr);
    engine->Resource_FindFile((dir.name() + "\\nothing").c_str());  // leaves no search open
}

TEST_F(Resources, DotStarFindsEveryFileAndFolder) {
    ScratchFolder dir("res_dotstar");
    dir.Write("README", "x");
    dir.Write("b.txt", "x");
    dir.MakeFolder("bin");
    dir.MakeFolder("v1.2");
    std::vector<std::string> got;
    for (char* n = engine->Resource_FindFile((dir.name() + "\\*.*").c_str()); n; n = engine->Resource_FindFile())
        got.push_back(n);
    EXPECT_EQ(got, (std::vector<std::string>{"README", "b.txt"}));
    got.clear();
    for (char* n = engine->Resource_FindFolder((dir.name() + "\\*.*").c_str()); n; n = engine->Resource_FindFolder())
        got.push_back(n);
    EXPECT_EQ(got, (std::vector<std::string>{"bin", "v1.2"}));
}

TEST_F(Resources, DotDotPartsNeedNoFolderBeforeThem) {
    ScratchFolder dir("res_dotdot");
    dir.Write("file.txt", "content");
    EXPECT_EQ(Load(dir.name() + "\\sub\\..\\file.txt"), "content");
    EXPECT_EQ(Load(dir.name() + "/a/b/../../file.txt"), "content");
    EXPECT_EQ(Load(dir.WinPath() + "nowhere\\..\\FILE.TXT"), "content");
    EXPECT_EQ(Load(dir.name() + "\\file.txt\\..\\file.txt"), "content");
    EXPECT_EQ(Load(dir.name() + "\\sub\\..\\..\\file.txt"), "<null>");
    EXPECT_STREQ(engine->Resource_FindFile((dir.name() + "\\sub\\..\\*.txt").c_str()), "file.txt");
    EXPECT_EQ(engine->Resource_FindFile(), nullptr);
}

// Random and mutated archives must never crash attaching or loading, nor leak handles.
TEST_F(Resources, FuzzedArchives) {
    ScratchFolder dir("res_fuzz");
    ASSERT_TRUE(WriteZip(dir.path() + "seed.zip", {{"a.txt", std::string(700, 'a') + "end"},
                                                   {"dir/b.bin", std::string("\0\1\2\3", 4)},
                                                   {"c.txt", "stored", "", false},
                                                   {"s.txt", "secret", "pw"}}));
    const std::string seed = restest::ReadAll(dir.path() + "seed.zip");
    std::mt19937 rng(20261209);
    const std::string pack = dir.name() + "\\f.zip";
    for (int round = 0; round < 300; ++round) {
        std::string bytes;
        if (round % 10 == 0) {
            bytes.resize(rng() % 600);
            for (char& c : bytes) c = static_cast<char>(rng());
        } else {
            bytes = seed;
            int flips = 1 + static_cast<int>(rng() % 6);
            for (int i = 0; i < flips; ++i) bytes[rng() % bytes.size()] = static_cast<char>(rng());
            if (round % 7 == 0) bytes.resize(rng() % bytes.size());
        }
        dir.Write("f.zip", bytes);
        if (!engine->Resource_AttachPack(pack.c_str(), round % 2 ? "pw" : nullptr)) continue;
        for (const char* name : {"a.txt", "DIR\\B.BIN", "c.txt", "s.txt", "missing"}) {
            DWORD size = 0;
            void* block = engine->Resource_Load(name, &size);
            engine->Resource_Free(block);
        }
        engine->Resource_RemovePack(pack.c_str());
        ASSERT_EQ(engine->packs, nullptr);
    }
}

}  // namespace
