/*
 * Tests StringTable parsing through the engine's resource layer. Each test writes one or more
 * table files, builds a StringTable from each, and checks lookups, Count and whether the headless
 * debug output holds the format-error line for that file. The fixture makes a fresh engine for
 * every test and captures debug lines, so LoggedFormatError sees only what the current test
 * logged. All Write calls in a test come before FAIL_IF_UNREADABLE, which must run before any
 * table is parsed.
 */
#include <gtest/gtest.h>
#include <malloc.h>

#include <string>
#include <vector>

#include "engine/engine_impl.h"
#include "engine/helpers/string_table.h"
#include "platform/backend/headless.h"
#include "platform/ledger/ledger.h"
#include "tests/support/helpers_golden.h"

namespace {

class StringTableTest : public ::testing::Test {
protected:
    // Echo is muted and earlier lines are dropped, so DebugLines holds only messages from this
    // test's tables.
    void SetUp() override {
        engine = CreateEngine(ENGINE_VERSION);
        ASSERT_NE(engine, nullptr);
        platform::headless::SetDebugEcho(false);
        platform::headless::ClearDebugOutput();
    }
    void TearDown() override {
        // Echo goes back on before System_Release, so anything logged during the release is
        // printed as usual.
        platform::headless::SetDebugEcho(true);
        engine->System_Release();
    }

    // Writes the table file; the test fails when the resource layer cannot read it.
    std::string Write(const std::string& name, const std::string& text) {
        // The name joins the running test's name with the caller's tag, so tables from different
        // tests never share a file; tags must differ within one test.
        std::string file = helpers_test::WriteAppFile("helpers_st_" + helpers_test::TestName() + "_" + name + ".txt", text);
        // An unreadable file only sets the flag, so the remaining Writes in the test still run;
        // FAIL_IF_UNREADABLE turns the flag into a failure.
        if (!helpers_test::ResourceLayerReads(engine, file)) {
            skipped = true;
        }
        return file;
    }

    bool LoggedFormatError(const std::string& file) {
        // The match is on the whole line, so the message must name exactly the path string that
        // Write returned.
        std::string want = "String table " + file + " has incorrect format.";
        for (const std::string& line : platform::headless::DebugLines())
            if (line == want) return true;
        return false;
    }

    Engine* engine = nullptr;
    bool skipped = false;
};

// Expands to a bare if statement, so it must be used as a statement of its own; FAIL() returns
// from the test body.
#define FAIL_IF_UNREADABLE() \
    if (skipped) FAIL() << "Resource_Load cannot read the test file"

}  // namespace

TEST_F(StringTableTest, LookupIsExactAndLaterEntriesShadow) {
    // Lines starting with ';' are skipped even when they hold quotes and '='. A ';' inside quotes
    // is kept, leading spaces and tabs around '=' are allowed, and LF and CRLF endings both work.
    std::string f = Write("basic",
                          "[ZEVSTRINGTABLE]\r\n"
                          "greeting = \"Hello\"\r\n"
                          "; a comment line \"with quotes\" = x\r\n"
                          "  name=\"first\"\n"
                          "name\t=\t\"second\"\n"
                          "semi = \"a;b\"\n");
    FAIL_IF_UNREADABLE();
    StringTable t(f.c_str());
    EXPECT_STREQ(t.GetString("greeting"), "Hello");
    // Lookup is case-sensitive.
    EXPECT_EQ(t.GetString("Greeting"), nullptr);
    // name is defined twice and the later value wins, yet Count counts both: greeting, name, name
    // and semi give 4.
    EXPECT_STREQ(t.GetString("name"), "second");
    EXPECT_STREQ(t.GetString("semi"), "a;b");
    EXPECT_EQ(t.GetString("missing"), nullptr);
    EXPECT_EQ(t.GetString(nullptr), nullptr);
    EXPECT_EQ(t.Count(), 4u);
    EXPECT_FALSE(LoggedFormatError(f));
}

TEST_F(StringTableTest, EscapesAndJoinedLines) {
    // In the file, an escaped n becomes a newline, an escaped quote or backslash stands for
    // itself, and an escaped x is just x.
    std::string f = Write("escapes",
                          "[ZEVSTRINGTABLE]\n"
                          "nl = \"one\\ntwo\"\n"
                          "quote = \"say \\\"hi\\\" \\\\ \\x\"\n"
                          "joined = \"first line   \n"
                          "          second line\"\n"
                          "lf = \"a\\\n"
                          "   b\"\n"
                          "crlf = \"a\\\r\n"
                          "   b\"\r\n");
    FAIL_IF_UNREADABLE();
    StringTable t(f.c_str());
    EXPECT_STREQ(t.GetString("nl"), "one\ntwo");
    EXPECT_STREQ(t.GetString("quote"), "say \"hi\" \\ x");
    // A raw line break inside quotes collapses with the spaces on both sides into one space:
    // "first line   ", then a newline and indentation, gives "first line second line".
    EXPECT_STREQ(t.GetString("joined"), "first line second line");
    // An escaped LF yields a real newline and keeps the next line's indentation. An escaped CR of
    // a CRLF does not, and the break collapses to one space as in joined.
    EXPECT_STREQ(t.GetString("lf"), "a\n   b");
    EXPECT_STREQ(t.GetString("crlf"), "a b");
}

TEST_F(StringTableTest, LongNamesAreCutAndLongValuesKeptWhole) {
    std::string name70(70, 'n');
    std::string value(8191, 'v');
    std::string huge(20000, 'h');
    std::string f = Write("long", "[ZEVSTRINGTABLE]\n" + name70 + " = \"x\"\nv = \"" + value + "\"\nh = \"" + huge +
                                      "\"\nafter = \"ok\"\n");
    FAIL_IF_UNREADABLE();
    StringTable t(f.c_str());
    // Names keep only their first 63 characters, so the 70-character name is stored under its
    // prefix and the full name is not found.
    EXPECT_STREQ(t.GetString(name70.substr(0, 63).c_str()), "x");
    EXPECT_EQ(t.GetString(name70.c_str()), nullptr);
    // 8191 characters is the longest value kept whole.
    EXPECT_EQ(std::string(t.GetString("v")), value);
    // Values beyond the scratch are cut; reading goes on after them.
    EXPECT_EQ(std::string(t.GetString("h")), huge.substr(0, 8191));
    EXPECT_STREQ(t.GetString("after"), "ok");
}

TEST_F(StringTableTest, UnclosedValueEndsTheFile) {
    // b's quote never closes, so the rest of the file becomes b's value, with the break and
    // indentation collapsed to one space; c is never parsed as a name.
    std::string f = Write("unclosed", "[ZEVSTRINGTABLE]\na = \"1\"\nb = \"runs on\n  c = 3");
    // This file ends right after a backslash inside an open value.
    std::string g = Write("backslash", "[ZEVSTRINGTABLE]\na = \"x\\");
    FAIL_IF_UNREADABLE();
    StringTable t(f.c_str());
    EXPECT_STREQ(t.GetString("a"), "1");
    EXPECT_STREQ(t.GetString("b"), "runs on c = 3");
    EXPECT_EQ(t.GetString("c"), nullptr);
    StringTable u(g.c_str());
    EXPECT_STREQ(u.GetString("a"), "x");  // a backslash at the very end gives nothing
}

TEST_F(StringTableTest, FormatErrorsKeepEarlierEntries) {
    // "b c" has a space inside the name, so no '=' follows it. Parsing stops there: a is kept, d
    // is lost, and the format error is logged.
    std::string f = Write("noeq", "[ZEVSTRINGTABLE]\na = \"1\"\nb c = \"2\"\nd = \"4\"\n");
    // A value that doesn't start with a quote is also a format error.
    std::string g = Write("noquote", "[ZEVSTRINGTABLE]\na = \"1\"\nb = 2\"\n");
    FAIL_IF_UNREADABLE();
    StringTable t(f.c_str());
    EXPECT_STREQ(t.GetString("a"), "1");
    EXPECT_EQ(t.GetString("b"), nullptr);
    EXPECT_EQ(t.GetString("d"), nullptr);
    EXPECT_TRUE(LoggedFormatError(f));
    StringTable u(g.c_str());
    EXPECT_STREQ(u.GetString("a"), "1");
    EXPECT_EQ(u.GetString("b"), nullptr);
    EXPECT_TRUE(LoggedFormatError(g));
}

TEST_F(StringTableTest, HeaderIsRequired) {
    // The header is matched case-sensitively, so the lowercase one is rejected.
    std::string bad = Write("lower", "[zevstringtable]\na = \"1\"\n");
    // A truncated header gives an empty table and the format error.
    std::string shortf = Write("short", "[ZEVSTRING");
    // A header alone with no newline gives an empty table but no error.
    std::string bare = Write("bare", "[ZEVSTRINGTABLE]");
    // A trailing name with no '=' at end of file is dropped without losing earlier entries.
    std::string dangling = Write("dangling", "[ZEVSTRINGTABLE]\na = \"1\"\nname_at_end");
    FAIL_IF_UNREADABLE();
    StringTable a(bad.c_str());
    EXPECT_EQ(a.Count(), 0u);
    EXPECT_TRUE(LoggedFormatError(bad));
    StringTable b(shortf.c_str());
    EXPECT_EQ(b.Count(), 0u);
    EXPECT_TRUE(LoggedFormatError(shortf));
    StringTable c(bare.c_str());
    EXPECT_EQ(c.Count(), 0u);
    EXPECT_FALSE(LoggedFormatError(bare));
    StringTable d(dangling.c_str());
    EXPECT_STREQ(d.GetString("a"), "1");
    EXPECT_EQ(d.GetString("name_at_end"), nullptr);
}

TEST_F(StringTableTest, MissingFileGivesAnEmptyTable) {
    // nRef goes up by one while the table exists, even for a missing file, and comes back down
    // when the table is destroyed.
    int base = nRef;
    {
        StringTable t("helpers_st_does_not_exist.txt");
        EXPECT_EQ(nRef, base + 1);
        EXPECT_EQ(t.Count(), 0u);
        EXPECT_EQ(t.GetString("a"), nullptr);
    }
    EXPECT_EQ(nRef, base);
}

// Bytes the heap holds now (small blocks and mapped ones).
size_t HeapBytes() {
    // mallinfo2 reports size_t fields, so totals above 4 GiB don't wrap.
    struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
}

// A table holds no more than a small multiple of its file, whatever its entries, all of it in the
// ledger; past the ledger it stays empty.
TEST_F(StringTableTest, HeldInTheLedgerAndCompact) {
    std::string same = "[ZEVSTRINGTABLE]\n", distinct = same;
    // 200000 copies of an entry for name a with an empty value, 5 bytes each, give a file of about
    // 1,000,000 bytes.
    for (int i = 0; i < 200000; i++) same += "a=\"\"\n";
    // 100000 distinct names sharing seven values; k99999 gets v4 because 99999 % 7 = 4.
    for (int i = 0; i < 100000; i++) distinct += "k" + std::to_string(i) + "=\"v" + std::to_string(i % 7) + "\"\n";
    std::string f = Write("same", same), g = Write("distinct", distinct);
    FAIL_IF_UNREADABLE();
    const uint64_t before = platform::ledger::Held();
    for (bool repeated : {true, false}) {
        const std::string& file = repeated ? f : g;
        const std::string& text = repeated ? same : distinct;
        size_t heap = HeapBytes();
        {
            StringTable t(file.c_str());
            // Heap growth while the table lives must stay within three times its file text.
            EXPECT_LE(HeapBytes() - heap, 3 * text.size()) << file;
            // Every byte the table holds is charged to the ledger and must all be returned when
            // the scope ends, as checked after the block.
            EXPECT_EQ(platform::ledger::Held(), before + t.HeldBytes());
            EXPECT_LE(t.HeldBytes(), 3 * text.size());
            if (repeated) {
                EXPECT_EQ(t.Count(), 200000u);
                EXPECT_STREQ(t.GetString("a"), "");
            } else {
                EXPECT_EQ(t.Count(), 100000u);
                EXPECT_STREQ(t.GetString("k0"), "v0");
                EXPECT_STREQ(t.GetString("k99999"), "v4");
                EXPECT_EQ(t.GetString("k100000"), nullptr);
            }
        }
        EXPECT_EQ(platform::ledger::Held(), before);
    }
    // Names that the index would put in one run of slots under an unkeyed hash (FNV-1a's low 14
    // bits all zero): each is still found in a few probes.
    std::string crafted = "[ZEVSTRINGTABLE]\n";
    std::vector<std::string> names;
    // Tries n0, n1 and so on, keeping a name only when its folded hash passes the filter, until
    // 2000 are found. About one name in 16384 passes, so roughly 33 million candidates are hashed.
    for (uint64_t n = 0; names.size() < 2000; ++n) {
        const std::string name = "n" + std::to_string(n);
        uint64_t h = 0xcbf29ce484222325ull;
        for (unsigned char c : name) h = (h ^ c) * 0x100000001b3ull;
        // The high 32 bits are XORed into the low ones before masking.
        if (((h ^ (h >> 32)) & 0x3fff) != 0) continue;
        names.push_back(name);
        crafted += name + "=\"v\"\n";
    }
    {
        StringTable t(Write("crafted", crafted).c_str());
        for (const std::string& name : names) EXPECT_STREQ(t.GetString(name.c_str()), "v");
        // SlotsProbed totals the probes over all lookups; fewer than 20 per name on average shows
        // these names don't pile into one long run in the index.
        EXPECT_LT(t.SlotsProbed(), 20 * names.size());
    }
    // Room for the file but not for its texts: an empty table.
    const uint64_t total = platform::ledger::SetTotal(before + same.size() + 64);
    {
        StringTable t(f.c_str());
        EXPECT_EQ(t.Count(), 0u);
        EXPECT_EQ(t.GetString("a"), nullptr);
    }
    platform::ledger::SetTotal(total);
    // The failed build must leave nothing charged.
    EXPECT_EQ(platform::ledger::Held(), before);
}
