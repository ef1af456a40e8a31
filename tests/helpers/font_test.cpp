/*
 * Checks Font, which reads a description whose first line must be the header, followed by Char
 * lines giving a code, a texture rectangle and pre and post offsets, and an optional Bitmap line,
 * and then measures and draws text. The fixture creates an engine for each test, turns debug echo
 * off and clears the captured log, so Logged sees only this test's lines. Write puts each
 * description in the app folder under a name made unique by the test name; when the resource layer
 * cannot read it back, FAIL_IF_UNREADABLE fails the test. Positions are read from the first quad
 * vertex of a glyph's sprite, which holds where that glyph was last drawn.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/engine_impl.h"
#include "engine/helpers/font.h"
#include "platform/backend/headless.h"
#include "platform/ledger/ledger.h"
#include "tests/support/helpers_golden.h"

namespace {

// Glyphs a to e (8 wide, 10 high, post 1) and '?' (6 wide), without a bitmap.
const char kBasic[] =
    "[ZEVFONT]\r\n"
    "Char = \"a\", 0, 0, 8, 10, 0, 1\r\n"
    "Char = 62, 8, 0, 8, 10, 0, 1\r\n"
    "Char = \"c\", 16, 0, 8, 10, 0, 1\n"
    "Char = \"d\", 24, 0, 8, 10, 0, 1\n"
    "Char = \"e\", 32, 0, 8, 10, 0, 1\n"
    "Char = 3F, 40, 0, 6, 4, 0, 0\n";

class FontTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine = CreateEngine(ENGINE_VERSION);
        platform::headless::SetDebugEcho(false);
        platform::headless::ClearDebugOutput();
    }
    void TearDown() override {
        platform::headless::SetDebugEcho(true);
        engine->System_Release();
    }

    // The failure is only flagged here, because gtest's FAIL() returns from the enclosing function
    // and so works only in one returning void; each test checks the flag through
    // FAIL_IF_UNREADABLE.
    std::string Write(const std::string& name, const std::string& text) {
        std::string file = helpers_test::WriteAppFile("helpers_font_" + helpers_test::TestName() + "_" + name + ".fnt", text);
        if (!helpers_test::ResourceLayerReads(engine, file)) skipped = true;
        return file;
    }

    // Only a whole line equal to want counts.
    bool Logged(const std::string& want) {
        for (const std::string& line : platform::headless::DebugLines())
            if (line == want) return true;
        return false;
    }

    // Counts the glyph slots that hold a sprite.
    int GlyphCount(const Font& f) {
        int n = 0;
        for (Sprite* g : f.glyphs) n += g != nullptr;
        return n;
    }

    Engine* engine = nullptr;
    bool skipped = false;
};

#define FAIL_IF_UNREADABLE() \
    if (skipped) FAIL() << "Resource_Load cannot read the test file"

// A glyph that was never drawn reads 0 here.
float X0(const Font& f, unsigned char c) { return f.glyphs[c]->quad.v[0].x; }
float Y0(const Font& f, unsigned char c) { return f.glyphs[c]->quad.v[0].y; }

}  // namespace

TEST_F(FontTest, HeaderMustBeTheWholeFirstLine) {
    // A trailing space after the header, or a blank line before it, makes the first line differ
    // from the header, so nothing is read.
    std::string space = Write("space", "[ZEVFONT] \nChar = \"a\", 0, 0, 8, 8, 0, 0\n");
    std::string empty = Write("empty", "\n[ZEVFONT]\nChar = \"a\", 0, 0, 8, 8, 0, 0\n");
    std::string nothing = Write("nothing", "");
    FAIL_IF_UNREADABLE();
    for (const std::string& f : {space, empty}) {
        Font font(f.c_str());
        EXPECT_EQ(GlyphCount(font), 0) << f;
        EXPECT_EQ(font.texture, nullptr);
        EXPECT_TRUE(Logged("Font " + f + " has incorrect format.")) << f;
        font.Render(0, 0, ALIGN_LEFT, "a");  // an empty font draws nothing and survives
        EXPECT_EQ(font.TextWidth("abc"), 0.0f);
    }
    // An empty file gives no glyphs either.
    Font none(nothing.c_str());
    EXPECT_EQ(GlyphCount(none), 0);
}

TEST_F(FontTest, MissingDescriptionGivesAnEmptyFont) {
    int base = nRef;
    {
        // A description that does not exist still builds a font, counted in nRef, that ignores
        // every draw.
        Font font("helpers_font_missing.fnt");
        EXPECT_EQ(nRef, base + 1);
        EXPECT_EQ(GlyphCount(font), 0);
        font.Printf(0, 0, ALIGN_CENTER, "%d", 5);
        font.PrintfWrapped(0, 0, 10, 10, ALIGN_MIDDLE, "a b");
    }
    EXPECT_EQ(nRef, base);

    // The description is read in place, held in the ledger only while it is read; one past the
    // ledger is as one not read.
    std::string f = Write("big", "[ZEVFONT]\nChar = 41, 1, 2, 3, 4, 5, 6\n" + std::string(4000, ' ') + "\n");
    FAIL_IF_UNREADABLE();
    const uint64_t before = platform::ledger::Held();
    {
        Font font(f.c_str());
        EXPECT_EQ(GlyphCount(font), 1);
        // The block read for parsing is freed once the font is built, so nothing stays held.
        EXPECT_EQ(platform::ledger::Held(), before);
    }
    const uint64_t total = platform::ledger::SetTotal(before + 1000);
    {
        Font font(f.c_str());
        EXPECT_EQ(GlyphCount(font), 0);
        // A refused read shows up as the engine's resource-load error for the file.
        EXPECT_EQ(std::string(engine->System_GetErrorMessage()), "Can't load resource: " + f);
    }
    platform::ledger::SetTotal(total);
    EXPECT_EQ(platform::ledger::Held(), before);
}

TEST_F(FontTest, CharLines) {
    // Codes may be hexadecimal without quotes or one quoted character, with or without spaces
    // around '=' and the commas; a quote mark between two quotes is the quote character itself.
    std::string f = Write("chars",
                          "[ZEVFONT]\n"
                          "Char = 41, 1, 2, 3, 4, 5, 6\n"
                          "Char=\"B\",1,2,3,4,5,6\n"
                          "Char =  \" \" , 7, 8, 9, 10, -1, -2\n"
                          "Char = \"\"\", 0, 0, 2, 2, 0, 0\n"
                          "Char = 6a, 0, 0, 5, 30, 0, 0\n"
                          "Char = 1A0, 0, 0, 8, 99, 0, 0\n"        // code 416: skipped
                          "Char = 100, 0, 0, 8, 99, 0, 0\n"        // code 256: skipped
                          "Char = fF, 0, 0, 8, 2, 0, 0\n"
                          "Char = 0000000000000041, 9, 9, 9, 9, 9, 9\n"  // still 0x41: replaces
                          "Char = \"C\", 1, 2, 3\n"                // too few numbers: skipped
                          "Char \"D\" 1, 2, 3, 4, 5, 6\n"          // no '=': skipped
                          "Char = \"E\n"                          // line ends early: skipped
                          "Char = zz, 0, 0, 1, 1, 0, 0\n"          // letters that are no digits: skipped
                          "Char = , 0, 0, 1, 1, 0, 0\n"            // no digit: code 0
                          "Unknown line\n"
                          "Bitmap =\n");                           // no name: skipped
    FAIL_IF_UNREADABLE();
    Font font(f.c_str());
    // The later line with the same code replaced the first, so every field of 'A' is 9.
    ASSERT_NE(font.glyphs['A'], nullptr);
    EXPECT_EQ(font.glyphs['A']->rectX, 9.0f);
    EXPECT_EQ(font.pre['A'], 9.0f);
    ASSERT_NE(font.glyphs['B'], nullptr);
    EXPECT_EQ(font.glyphs['B']->rectX, 1.0f);
    EXPECT_EQ(font.glyphs['B']->rectY, 2.0f);
    EXPECT_EQ(font.glyphs['B']->width, 3.0f);
    EXPECT_EQ(font.glyphs['B']->height, 4.0f);
    EXPECT_EQ(font.pre['B'], 5.0f);
    EXPECT_EQ(font.post['B'], 6.0f);
    ASSERT_NE(font.glyphs[' '], nullptr);
    EXPECT_EQ(font.post[' '], -2.0f);
    EXPECT_NE(font.glyphs['"'], nullptr);
    EXPECT_NE(font.glyphs['j'], nullptr);
    EXPECT_NE(font.glyphs[0], nullptr);
    EXPECT_EQ(font.glyphs['C'], nullptr);
    EXPECT_EQ(font.glyphs['D'], nullptr);
    EXPECT_EQ(font.glyphs['E'], nullptr);
    EXPECT_NE(font.glyphs[0xFF], nullptr);
    // Seven glyphs: 'A', 'B', space, the quote, 'j', 0xFF and code 0; the font height is the
    // tallest of them, 'j' at 30.
    EXPECT_EQ(GlyphCount(font), 7);
    EXPECT_EQ(font.height, 30.0f);  // the skipped 99 does not count
    EXPECT_EQ(font.texture, nullptr);
}

TEST_F(FontTest, BitmapIsLookedForBesideTheDescription) {
    // The description sits two folders down, and its Bitmap names a file that does not exist, so
    // each load logs the path the font tried.
    const std::string top = "helpers_font_" + helpers_test::TestName();
    helpers_test::MakeAppFolder(top);
    helpers_test::MakeAppFolder(top + "/fonts");
    const std::string desc = "[ZEVFONT]\nBitmap = big.png\n";
    Write("x", desc);  // checks that the resource layer reads files
    FAIL_IF_UNREADABLE();
    helpers_test::WriteAppFile(top + "/fonts/big.fnt", desc);
    // The bitmap path is the description's path up to its last backslash when it has one, else up
    // to its last slash; with top\fonts/big.fnt the slash is ignored and big.png is looked for in
    // top.
    struct Case {
        std::string description, bitmap;
    } cases[] = {
        {top + "\\fonts\\big.fnt", top + "\\fonts\\big.png"},
        {top + "\\fonts/big.fnt", top + "\\big.png"},  // the last backslash decides
        {top + "/fonts/big.fnt", top + "/fonts/big.png"},
    };
    for (const Case& c : cases) {
        platform::headless::ClearDebugOutput();
        Font font(c.description.c_str());
        // A well-formed description must not be reported as a bad format even though its bitmap
        // fails to load.
        EXPECT_FALSE(Logged("Font " + c.description + " has incorrect format.")) << c.description;
        EXPECT_TRUE(Logged("Can't load resource: " + c.bitmap)) << c.description;
    }
    // With no folder in the description's name, the bitmap name is used as it stands.
    helpers_test::WriteAppFile(top + ".fnt", desc);  // no folder at all
    platform::headless::ClearDebugOutput();
    Font bare((top + ".fnt").c_str());
    EXPECT_TRUE(Logged("Can't load resource: big.png"));
}

TEST_F(FontTest, TextWidth) {
    std::string f = Write("basic", kBasic);
    FAIL_IF_UNREADABLE();
    Font font(f.c_str());
    // At scale 2, 'a' and 'b' are each (8 + post 1) * 2 = 18 wide, so 'ab' is 36.
    font.SetScale(2);
    EXPECT_EQ(font.TextWidth("ab"), 36.0f);
    // false measures only the first line; true takes the widest line, 'abcd' at 72, and empty
    // lines and CR bytes add nothing.
    EXPECT_EQ(font.TextWidth("ab\nabcd", false), 36.0f);
    EXPECT_EQ(font.TextWidth("ab\nabcd", true), 72.0f);
    EXPECT_EQ(font.TextWidth("ab\r\n\r\nabcd\n\n", true), 72.0f);
    EXPECT_EQ(font.TextWidth("", true), 0.0f);
    font.SetScale(1);
    font.SetTracking(2);
    font.SetProportion(0.5f);
    EXPECT_EQ(font.TextWidth("ab"), 11.0f);
    // Unknown bytes are drawn as '?' (6 wide), bytes above 127 included.
    font.SetTracking(0);
    font.SetProportion(1);
    // '?' has post 0, so each unknown byte adds 6, while 'a' adds 8 + 1.
    EXPECT_EQ(font.TextWidth("a\x01\xFF"), 9.0f + 6.0f + 6.0f);
}

TEST_F(FontTest, UnknownCharactersWithoutQuestionMarkAreLeftOut) {
    std::string f = Write("noq", "[ZEVFONT]\nChar = \"a\", 0, 0, 8, 10, 0, 0\n");
    FAIL_IF_UNREADABLE();
    Font font(f.c_str());
    // With no '?' glyph the unknown 'X' adds no width: two 'a' of 8 each.
    EXPECT_EQ(font.TextWidth("aXa"), 16.0f);
    font.Render(10, 0, ALIGN_LEFT, "Xa");
    // 'X' drew nothing and moved the pen not at all, so 'a' starts at x.
    EXPECT_EQ(X0(font, 'a'), 10.0f);
}

TEST_F(FontTest, RenderAlignsEachLineAndAdvancesWholePixels) {
    std::string f = Write("basic", kBasic);
    FAIL_IF_UNREADABLE();
    Font font(f.c_str());
    font.SetScale(1.5f);
    // Each line moves down by height * scale * spacing, cut to whole pixels: 10 * 1.5 = 15.
    font.Render(0, 0, ALIGN_LEFT, "a\nb\nc");
    EXPECT_EQ(Y0(font, 'b'), 15.0f);
    EXPECT_EQ(Y0(font, 'c'), 30.0f);
    font.SetScale(1.25f);
    font.Render(0, 0, ALIGN_LEFT, "a\nb\nc");
    // 10 * 1.25 = 12.5 is cut to 12 for each line, so 'c' lands at 24, not 25.
    EXPECT_EQ(Y0(font, 'b'), 12.0f);
    EXPECT_EQ(Y0(font, 'c'), 24.0f);
    font.SetSpacing(2);
    font.SetScale(1);
    font.Render(0, 0, ALIGN_LEFT, "a\nb");
    // Spacing multiplies the step: 10 * 2 = 20.
    EXPECT_EQ(Y0(font, 'b'), 20.0f);

    font.SetSpacing(1);
    // "abcd" is 36 wide: right-aligned it ends on x, centred it starts at x - 18.
    font.Render(100, 0, ALIGN_RIGHT, "abcd\ne");
    EXPECT_EQ(X0(font, 'a'), 64.0f);
    // 'd' starts after three glyphs of 9: 64 + 27 = 91; the one-glyph line 'e' also ends on x.
    EXPECT_EQ(X0(font, 'd'), 91.0f);
    EXPECT_EQ(X0(font, 'e'), 91.0f);
    font.Render(100, 0, ALIGN_CENTER, "abcd\ne");
    // Centred, the line starts at 100 - 36 / 2 = 82.
    EXPECT_EQ(X0(font, 'a'), 82.0f);
    EXPECT_EQ(X0(font, 'e'), 96.0f);  // 9 / 2 truncated to 4
    font.Render(100, 0, 3, "ab");    // 3 acts as left
    EXPECT_EQ(X0(font, 'a'), 100.0f);
}

TEST_F(FontTest, CentreTruncatesTheHalfWidth) {
    // One glyph 37 wide: half is 18.5, cut to 18, so centred on 100 it starts at 82, not 81.
    std::string f = Write("wide", "[ZEVFONT]\nChar = \"w\", 0, 0, 37, 10, 0, 0\n");
    FAIL_IF_UNREADABLE();
    Font font(f.c_str());
    font.Render(100, 0, ALIGN_CENTER, "w");
    EXPECT_EQ(X0(font, 'w'), 82.0f);
}

TEST_F(FontTest, PreTrackingAndColour) {
    // 'a' has pre 2 and post 1; 'b' has pre 3 and post 0.
    std::string f = Write("pre", "[ZEVFONT]\nChar = \"a\", 0, 0, 8, 10, 2, 1\nChar = \"b\", 0, 0, 8, 10, 3, 0\n");
    FAIL_IF_UNREADABLE();
    Font font(f.c_str());
    font.SetTracking(1);
    font.SetScale(2);
    font.Render(0, 0, ALIGN_LEFT, "ab");
    EXPECT_EQ(X0(font, 'a'), 4.0f);           // pre 2 scaled
    EXPECT_EQ(X0(font, 'b'), 4 + 20 + 6.0f);  // a's width, post and tracking, then b's pre
    // Colour, depth and blend mode set on the font are pushed into every glyph's sprite, as the
    // checks on 'a' and 'b' show.
    font.SetColor(0x80FF0000);
    font.SetZ(0.1f);
    font.SetBlendMode(BLENDMODE_COLORADD);
    EXPECT_EQ(font.glyphs['b']->GetColor(3), 0x80FF0000u);
    EXPECT_EQ(font.glyphs['a']->quad.v[2].z, 0.1f);
    EXPECT_EQ(font.glyphs['a']->quad.blend, BLENDMODE_COLORADD);
    EXPECT_EQ(font.GetColor(), 0x80FF0000u);
}

TEST_F(FontTest, PrintfCutsAt1023Characters) {
    std::string f = Write("basic", kBasic);
    FAIL_IF_UNREADABLE();
    Font font(f.c_str());
    // 'b' is the 1023rd character, the last one the format buffer keeps; the 'c's after it are
    // dropped.
    std::string text = std::string(1022, 'a') + "b" + std::string(500, 'c');
    font.Printf(0, 5, ALIGN_LEFT, "%s", text.c_str());
    // 1022 glyphs of 9 come before it.
    EXPECT_EQ(X0(font, 'b'), 1022 * 9.0f);
    EXPECT_EQ(Y0(font, 'b'), 5.0f);
    EXPECT_EQ(Y0(font, 'c'), 0.0f);  // never drawn
    // A later Printf formats afresh, so 'c' is now drawn at y = 7.
    font.Printf(0, 7, ALIGN_LEFT, "%s%d", "c", 42);
    EXPECT_EQ(Y0(font, 'c'), 7.0f);
}

TEST_F(FontTest, PrintfWrapped) {
    std::string f = Write("basic", kBasic);
    FAIL_IF_UNREADABLE();
    Font font(f.c_str());
    // Too narrow for two words: one word a line.
    font.PrintfWrapped(0, 0, 20, 100, ALIGN_LEFT, "aa bb cc");
    EXPECT_EQ(Y0(font, 'a'), 0.0f);
    EXPECT_EQ(Y0(font, 'b'), 10.0f);
    EXPECT_EQ(Y0(font, 'c'), 20.0f);
    // Two words fit (18 + ? + 18 = 42 with the space as '?').
    font.PrintfWrapped(0, 0, 42, 100, ALIGN_LEFT, "aa bb cc");
    EXPECT_EQ(Y0(font, 'b'), 0.0f);
    EXPECT_EQ(Y0(font, 'c'), 10.0f);
    // A word wider than the box stays whole on one line; bottom alignment counts one line.
    font.PrintfWrapped(0, 0, 10, 100, ALIGN_BOTTOM, "aaaa");
    EXPECT_EQ(Y0(font, 'a'), 90.0f);
    // The last of the four 'a's set the glyph's position: 3 * 9 = 27.
    EXPECT_EQ(X0(font, 'a'), 27.0f);
    // Middle: three lines of 10 in a box of 45 start at trunc(15 / 2) = 7.
    font.PrintfWrapped(0, 0, 20, 45, ALIGN_MIDDLE | ALIGN_CENTER, "aa bb\ncc");
    EXPECT_EQ(Y0(font, 'a'), 7.0f);
    // 'cc' starts two lines of 10 lower: 7 + 20.
    EXPECT_EQ(Y0(font, 'c'), 27.0f);
    EXPECT_EQ(X0(font, 'c'), 10.0f);  // centred on x + 10: 18 wide, starts at 1
    // Right: lines end at x + w.
    font.PrintfWrapped(0, 0, 50, 100, ALIGN_RIGHT, "a");
    // 'a' is 9 wide, so it starts at 50 - 9.
    EXPECT_EQ(X0(font, 'a'), 41.0f);
    // Text taller than the box overhangs it upward when bottom-aligned.
    font.PrintfWrapped(0, 0, 1, 15, ALIGN_BOTTOM, "a b c");
    // Three lines take 30 in a box of 15, so the top is 15 - 30 = -15.
    EXPECT_EQ(Y0(font, 'a'), -15.0f);
}

TEST_F(FontTest, ReadLine) {
    char line[256];
    const char* text = "one\r\n\r\ntwo\nthree";
    // Empty lines and the CR of a CRLF are skipped; the return value points past the line read.
    const char* p = Font::ReadLine(text, line);
    EXPECT_STREQ(line, "one");
    p = Font::ReadLine(p, line);
    EXPECT_STREQ(line, "two");
    p = Font::ReadLine(p, line);
    EXPECT_STREQ(line, "three");
    // After the last line the pointer rests on the terminator, and a read from there gives
    // nullptr.
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(*p, 0);
    EXPECT_EQ(Font::ReadLine(p, line), nullptr);
    std::string longLine(400, 'x');
    std::string both = longLine + "\nnext";
    p = Font::ReadLine(both.c_str(), line);
    // A line longer than the 256-byte buffer is cut to 255 characters plus the terminator, and the
    // rest of that line is skipped rather than returned by the next read.
    EXPECT_EQ(std::string(line), std::string(255, 'x'));
    EXPECT_STREQ(p, "next");
}
