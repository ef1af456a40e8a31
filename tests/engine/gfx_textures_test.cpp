// Textures from image files, created and locked textures, render targets, bad handles.
#include <png.h>
#include <jpeglib.h>

#include <unistd.h>

#include <cstdio>

#include "tests/engine/gfx_fixture.h"
#include "tests/support/jpeg_files.h"
#include "platform/ledger/ledger.h"

#if defined(__SANITIZE_ADDRESS__)
// GCC signals AddressSanitizer with this macro, and Clang with __has_feature below; either one
// turns on the leak check in the release test.
#define FW_TEXTURES_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define FW_TEXTURES_SANITIZED 1
#endif
#endif
#ifdef FW_TEXTURES_SANITIZED
#include <sanitizer/lsan_interface.h>
#endif

using d3d9test::CallsNamed;
using d3d9test::CountCalls;
using d3d9test::Fault;

namespace {

// Fills a row-major buffer with px(x, y) and encodes it with libpng's simplified API. BGRA byte
// order puts the bytes of a little-endian ARGB DWORD in place, so decoded pixels can be compared
// to px directly.
std::vector<BYTE> EncodePng(int w, int h, DWORD (*px)(int, int)) {
    std::vector<uint32_t> pixels(size_t(w) * h);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) pixels[size_t(y) * w + x] = px(x, y);
    png_image image;
    // The simplified API expects a zeroed png_image with only version, size and format filled in.
    memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    image.width = w;
    image.height = h;
    image.format = PNG_FORMAT_BGRA;
    png_alloc_size_t size = 0;
    // A null output buffer makes this call only report the needed byte count in size; the second
    // call writes into a vector of that length.
    png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr);
    std::vector<BYTE> out(size);
    png_image_write_to_memory(&image, out.data(), &size, 0, pixels.data(), 0, nullptr);
    // Trims the vector to the byte count the second call reports.
    out.resize(size);
    return out;
}

// JpegAndBmp lets the decoded colour differ by a few levels from r, g, b, since JPEG is lossy.
std::vector<BYTE> EncodeJpeg(int w, int h, BYTE r, BYTE g, BYTE b) {
    return jpegtest::MakeJpeg(unsigned(w), unsigned(h), r, g, b);
}

// 24-bit bottom-up BMP.
std::vector<BYTE> EncodeBmp(int w, int h, DWORD (*px)(int, int)) {
    // BMP rows are padded to a multiple of four bytes: a 5-pixel row is 15 bytes and rounds up to
    // 16.
    int rowBytes = (w * 3 + 3) & ~3;
    DWORD dataSize = DWORD(rowBytes) * h;
    // 54 bytes is the 14-byte file header plus the 40-byte info header; the zero fill leaves
    // compression and the unused fields at 0.
    std::vector<BYTE> out(54 + dataSize, 0);
    auto put32 = [&](size_t at, DWORD v) {
        for (int i = 0; i < 4; i++) out[at + i] = BYTE(v >> (8 * i));
    };
    out[0] = 'B';
    out[1] = 'M';
    // Offsets 2, 10, 14, 18, 22, 26, 28 and 34 hold file size, pixel offset, info header size,
    // width, height, planes, bits per pixel and image size. A positive height marks the rows as
    // bottom-up.
    put32(2, DWORD(out.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, DWORD(w));
    put32(22, DWORD(h));
    out[26] = 1;
    out[28] = 24;
    put32(34, dataSize);
    for (int y = 0; y < h; y++) {
        // Image row y goes to file row h - 1 - y, so with h = 3 row 0 is written last.
        BYTE* row = &out[54 + size_t(h - 1 - y) * rowBytes];
        for (int x = 0; x < w; x++) {
            DWORD c = px(x, y);
            // Bytes go out blue, green, red; px's alpha byte is dropped, which is why these tests
            // pass Opaque, whose alpha is always 0xFF.
            row[x * 3] = BYTE(c);
            row[x * 3 + 1] = BYTE(c >> 8);
            row[x * 3 + 2] = BYTE(c >> 16);
        }
    }
    return out;
}

// Alpha is x * 2, red full, green 0, blue y: AlphaRamp(40, 10) is 0x50FF000A. Each pixel of the
// 100-wide image gets its own alpha.
DWORD AlphaRamp(int x, int y) { return (DWORD(x * 2) << 24) | 0x00FF0000 | DWORD(y); }
// Green is x and blue is y under full alpha: Opaque(4, 2) is 0xFF000402.
DWORD Opaque(int x, int y) { return 0xFF000000 | (DWORD(x) << 8) | DWORD(y); }

}  // namespace

// Every test in this fixture starts with graphics already running on Start's defaults.
class GfxTextureTest : public GfxTest {
protected:
    void SetUp() override {
        GfxTest::SetUp();
        // ASSERT in SetUp skips the test body when the device cannot be started.
        ASSERT_TRUE(Start());
    }
};

// A 100 x 50 image lands in a 128 x 64 texture: the true argument asks for the image size, no
// argument for the texture size.
TEST_F(GfxTextureTest, PngWithAlphaKeepsImageSize) {
    auto png = EncodePng(100, 50, AlphaRamp);
    std::vector<BYTE> copy = png;
    TextureHandle tex = engine->Texture_Load(reinterpret_cast<const char*>(png.data()), DWORD(png.size()));
    ASSERT_NE(tex, nullptr);
    EXPECT_EQ(png, copy);  // the caller's bytes are neither freed nor changed
    EXPECT_EQ(engine->Texture_GetWidth(tex, true), 100);
    EXPECT_EQ(engine->Texture_GetHeight(tex, true), 50);
    EXPECT_EQ(engine->Texture_GetWidth(tex), 128);
    EXPECT_EQ(engine->Texture_GetHeight(tex), 64);
    ASSERT_NE(e->textures, nullptr);
    // Loaded textures are recorded in e->textures.
    EXPECT_EQ(e->textures->texture, tex);

    DWORD* p = engine->Texture_Lock(tex);
    ASSERT_NE(p, nullptr);
    // The locked row pitch is the texture width, so pixel (40, 10) is at 10 * 128 + 40.
    EXPECT_EQ(p[10 * 128 + 40], AlphaRamp(40, 10));
    // Column 110 lies in the padding beyond the 100-pixel image, which reads as zero.
    EXPECT_EQ(p[10 * 128 + 110], 0u);  // outside the image
    engine->Texture_Unlock(tex);

    // A lock of a rectangle points at its first pixel; READONLY only when asked.
    d3d9test::ClearJournal();
    // A rectangle lock starting at left 3, top 5 returns a pointer whose first DWORD is pixel (3,
    // 5).
    DWORD* r = engine->Texture_Lock(tex, false, 3, 5, 4, 2);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(*r, AlphaRamp(3, 5));
    engine->Texture_Unlock(tex);
    engine->Texture_Lock(tex, true, 0, 0, 0, 7);
    engine->Texture_Unlock(tex);
    // The journal logs each device call; args[2] of LockRect is the flags word, 0 for the writable
    // lock and READONLY for the second.
    auto locks = CallsNamed("LockRect");
    ASSERT_EQ(locks.size(), 2u);
    EXPECT_EQ(locks[0].args[2], 0);
    EXPECT_EQ(locks[1].args[2], (int64_t)D3DLOCK_READONLY);

    engine->Texture_Free(tex);
    EXPECT_EQ(e->textures, nullptr);
}

// A 20 x 10 JPEG gets a 32-wide texture; alpha must be opaque and red and green within 6 levels of
// the encoded colour.
TEST_F(GfxTextureTest, JpegAndBmp) {
    auto jpg = EncodeJpeg(20, 10, 200, 40, 10);
    TextureHandle a = engine->Texture_Load(reinterpret_cast<const char*>(jpg.data()), DWORD(jpg.size()));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(engine->Texture_GetWidth(a, true), 20);
    EXPECT_EQ(engine->Texture_GetWidth(a), 32);
    DWORD* p = engine->Texture_Lock(a);
    ASSERT_NE(p, nullptr);
    DWORD c = p[5 * 32 + 5];
    EXPECT_EQ(c >> 24, 0xFFu);
    EXPECT_NEAR(int((c >> 16) & 0xFF), 200, 6);
    EXPECT_NEAR(int((c >> 8) & 0xFF), 40, 6);
    engine->Texture_Unlock(a);

    auto bmp = EncodeBmp(5, 3, Opaque);
    // With this third argument true the BMP texture carries a full chain of levels.
    TextureHandle b = engine->Texture_Load(reinterpret_cast<const char*>(bmp.data()), DWORD(bmp.size()), true);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(engine->Texture_GetHeight(b, true), 3);
    // Height 3 pads to 4 and width 5 to 8, so pixel (4, 2) is at 2 * 8 + 4.
    EXPECT_EQ(engine->Texture_GetHeight(b), 4);
    p = engine->Texture_Lock(b);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p[2 * 8 + 4], Opaque(4, 2));
    engine->Texture_Unlock(b);
    // Levels are 8 x 4, 4 x 2, 2 x 1 and 1 x 1.
    EXPECT_EQ(b->GetLevelCount(), 4u);  // 8 x 4 down to 1 x 1

    // Newest first.
    EXPECT_EQ(e->textures->texture, b);
    // b was loaded after a, so it heads the list.
    EXPECT_EQ(e->textures->next->texture, a);
    // Freed in any order; the rest are freed by Gfx_Done.
    engine->Texture_Free(a);
    // Freeing a, the second node, leaves b as the only node.
    EXPECT_EQ(e->textures->next, nullptr);
}

// Every malformed input must come back null with the same message and leave no texture recorded.
TEST_F(GfxTextureTest, BadImagesAreRefused) {
    auto png = EncodePng(16, 16, AlphaRamp);
    std::vector<BYTE> garbage(300, 0x5A);
    // A PNG cut in half, and just its first 8 bytes, the length of the PNG signature.
    std::vector<BYTE> truncated(png.begin(), png.begin() + png.size() / 2);
    std::vector<BYTE> headerOnly(png.begin(), png.begin() + 8);
    auto jpg = EncodeJpeg(16, 16, 1, 2, 3);
    std::vector<BYTE> truncatedJpg(jpg.begin(), jpg.begin() + 20);
    auto bmp = EncodeBmp(4, 4, Opaque);
    std::vector<BYTE> truncatedBmp(bmp.begin(), bmp.begin() + 60);
    auto zeroBmp = EncodeBmp(4, 4, Opaque);
    // Byte 18 is the low byte of the width, so width 4 becomes 0.
    zeroBmp[18] = 0;  // width 0
    // The DDS magic followed by three bytes, too short for its header.
    std::vector<BYTE> dds = {'D', 'D', 'S', ' ', 1, 2, 3};

    struct Case {
        const char* name;
        const std::vector<BYTE>* data;
    };
    const Case cases[] = {{"garbage", &garbage},         {"truncated png", &truncated},
                          {"png signature", &headerOnly}, {"truncated jpeg", &truncatedJpg},
                          {"truncated bmp", &truncatedBmp}, {"zero-sized bmp", &zeroBmp},
                          {"short dds", &dds}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The message is cleared first so each case has to set it itself.
        e->errorText[0] = 0;
        EXPECT_EQ(engine->Texture_Load(reinterpret_cast<const char*>(c.data->data()), DWORD(c.data->size())),
                  nullptr);
        EXPECT_EQ(Error(), "Can't create texture");
    }
    EXPECT_EQ(e->textures, nullptr);

    // A null pointer with length 0 is refused the same way.
    EXPECT_EQ(engine->Texture_Load(nullptr, 0), nullptr);
    EXPECT_EQ(Error(), "Can't create texture");
}

// With a 64-texel limit, a 100-wide image, a 200-wide texture and a target padded to 128 high are
// all refused.
TEST_F(GfxTextureTest, LargerThanTheDeviceAllows) {
    d3d9test::SetMaxTextureSize(64);
    auto png = EncodePng(100, 20, Opaque);
    EXPECT_EQ(engine->Texture_Load(reinterpret_cast<const char*>(png.data()), DWORD(png.size())), nullptr);
    EXPECT_EQ(Error(), "Can't create texture");
    EXPECT_EQ(engine->Texture_Create(200, 8), nullptr);
    EXPECT_EQ(engine->Target_Create(8, 100, false), nullptr);
    EXPECT_EQ(Error(), "Can't create render target texture");
}

// Textures, target textures, depth surfaces and decoded pictures hold their bytes in the ledger
// while they live; past the ledger each fails with its usual message and holds nothing.
TEST_F(GfxTextureTest, LargerThanTheLedgerGives) {
    using platform::ledger::Held;
    using platform::ledger::SetTotal;
    // The decoded picture costs 100 * 50 * 4 = 20000 bytes and the padded texture 128 * 64 * 4 =
    // 32768; after loading only the texture is still held.
    auto png = EncodePng(100, 50, Opaque);
    const char* data = reinterpret_cast<const char*>(png.data());
    const uint64_t before = Held(), tex128x64 = 128 * 64 * 4, picture = 100 * 50 * 4;
    TextureHandle tex = engine->Texture_Load(data, DWORD(png.size()));
    ASSERT_NE(tex, nullptr);
    EXPECT_EQ(Held(), before + tex128x64);
    TextureHandle made = engine->Texture_Create(100, 30);
    ASSERT_NE(made, nullptr);
    // Texture_Create(100, 30) holds 128 * 32 * 4 = 16384 bytes.
    EXPECT_EQ(Held(), before + tex128x64 + 128 * 32 * 4);
    TargetHandle t = engine->Target_Create(128, 128, true);
    ASSERT_NE(t, nullptr);
    // A 128 x 128 target with depth holds 65536 bytes for its texture and 65536 for its depth
    // surface.
    const uint64_t withTarget = before + tex128x64 + 128 * 32 * 4 + 2 * 128 * 128 * 4;
    EXPECT_EQ(Held(), withTarget);
    // A reset gives the default-pool target back and takes it again.
    d3d9test::LoseDevice(0);
    ASSERT_TRUE(engine->Gfx_BeginScene(t));
    engine->Gfx_EndScene();
    EXPECT_NE(t->depth, nullptr);
    EXPECT_EQ(Held(), withTarget);
    engine->Texture_Free(tex);
    engine->Texture_Free(made);
    engine->Target_Free(t);
    EXPECT_EQ(Held(), before);

    // SetTotal returns the old total, kept to restore it later. One byte short of the picture, the
    // load fails before any texture exists.
    const uint64_t total = SetTotal(before + picture - 1);
    EXPECT_EQ(engine->Texture_Load(data, DWORD(png.size())), nullptr);
    EXPECT_EQ(Error(), "Can't create texture");
    // Room for the picture or the texture but not both shows that both are held at once while
    // loading.
    SetTotal(before + picture + tex128x64 - 1);
    EXPECT_EQ(engine->Texture_Load(data, DWORD(png.size())), nullptr);
    EXPECT_EQ(Error(), "Can't create texture");
    // A created 100 x 50 texture needs 128 * 64 * 4 bytes, one more than allowed.
    SetTotal(before + tex128x64 - 1);
    EXPECT_EQ(engine->Texture_Create(100, 50), nullptr);
    EXPECT_EQ(Error(), "Can't create texture");
    // One byte short of the 64 x 64 target texture.
    SetTotal(before + 64 * 64 * 4 - 1);
    EXPECT_EQ(engine->Target_Create(64, 64, false), nullptr);
    EXPECT_EQ(Error(), "Can't create render target texture");
    // The texture fits but the depth surface does not; the target is not listed and the texture's
    // bytes are given back, so Held returns to before.
    SetTotal(before + 64 * 64 * 4 + 64 * 64 * 4 - 1);
    EXPECT_EQ(engine->Target_Create(64, 64, true), nullptr);
    EXPECT_EQ(Error(), "Can't create render target depth buffer");
    EXPECT_EQ(e->targets, nullptr);
    EXPECT_EQ(Held(), before);
    // A picture refused for want of room is not remembered as bad data: it loads once there is.
    SetTotal(total);
    tex = engine->Texture_Load(data, DWORD(png.size()));
    EXPECT_NE(tex, nullptr);
    engine->Texture_Free(tex);
    EXPECT_EQ(Held(), before);
}

// Two formats are tried in turn.
TEST_F(GfxTextureTest, FormatOrderAndFallback) {
    auto png = EncodePng(8, 8, Opaque);
    // The first format refused: the second one is tried.
    d3d9test::SetFault(Fault::DecodeA8R8G8B8, 1, 1);
    // With the A8R8G8B8 decode failing, the load still succeeds through the other format.
    TextureHandle tex = engine->Texture_Load(reinterpret_cast<const char*>(png.data()), DWORD(png.size()));
    ASSERT_NE(tex, nullptr);
    engine->Texture_Free(tex);
    // Both refused.
    d3d9test::SetFault(Fault::DecodeA8R8G8B8);
    // With both decodes failing, the load is refused.
    d3d9test::SetFault(Fault::DecodeUnknown);
    EXPECT_EQ(engine->Texture_Load(reinterpret_cast<const char*>(png.data()), DWORD(png.size())), nullptr);
    EXPECT_EQ(Error(), "Can't create texture");
}

// A created 100 x 30 texture is 128 x 32, reports image width 0 and does not appear in
// e->textures.
TEST_F(GfxTextureTest, CreatedTextures) {
    TextureHandle tex = engine->Texture_Create(100, 30);
    ASSERT_NE(tex, nullptr);
    EXPECT_EQ(engine->Texture_GetWidth(tex), 128);
    EXPECT_EQ(engine->Texture_GetHeight(tex), 32);
    EXPECT_EQ(engine->Texture_GetWidth(tex, true), 0);
    EXPECT_EQ(e->textures, nullptr);
    DWORD* p = engine->Texture_Lock(tex, false);
    ASSERT_NE(p, nullptr);
    // Writes through a lock persist: the next lock reads 0x12345678 back.
    p[0] = 0x12345678;
    engine->Texture_Unlock(tex);
    EXPECT_EQ(*engine->Texture_Lock(tex), 0x12345678u);
    engine->Texture_Unlock(tex);

    // A rectangle outside the texture is refused instead of pointing past it.
    e->errorText[0] = 0;
    // Left 120 plus width 16 reaches 136, past the 128-wide texture; a negative left is refused
    // too.
    EXPECT_EQ(engine->Texture_Lock(tex, true, 120, 0, 16, 4), nullptr);
    EXPECT_EQ(Error(), "Can't lock texture");
    EXPECT_EQ(engine->Texture_Lock(tex, true, -1, 0, 4, 4), nullptr);

    // A failing LockRect returns null with the lock message, and a failing GetLevelDesc makes the
    // width read 0.
    d3d9test::SetFault(Fault::LockRect, 1, 1);
    EXPECT_EQ(engine->Texture_Lock(tex), nullptr);
    EXPECT_EQ(Error(), "Can't lock texture");
    d3d9test::SetFault(Fault::GetLevelDesc, 1, 1);
    EXPECT_EQ(engine->Texture_GetWidth(tex), 0);

    // Creation is refused when the managed texture cannot be made, and for a zero width.
    d3d9test::SetFault(Fault::ManagedTexture, 1, 1);
    EXPECT_EQ(engine->Texture_Create(8, 8), nullptr);
    EXPECT_EQ(Error(), "Can't create texture");
    e->errorText[0] = 0;
    EXPECT_EQ(engine->Texture_Create(0, 8), nullptr);
    EXPECT_EQ(Error(), "Can't create texture");

    // Not freed by Gfx_Done: its owner frees it.
    engine->Texture_Free(tex);
}

// Textures made by Texture_Create outlive both graphics shutdown and engine release.
TEST_F(GfxTextureTest, CreatedTexturesStayWithTheirOwnerThroughShutdownAndRelease) {
    TextureHandle freed = engine->Texture_Create(8, 8);
    TextureHandle kept = engine->Texture_Create(16, 16);
    ASSERT_NE(freed, nullptr);
    ASSERT_NE(kept, nullptr);
    // Graphics shutdown leaves them alone, and the owner still frees one through the engine.
    e->Gfx_Done();
    // The two created textures are the only live device objects after Gfx_Done.
    const int live = d3d9test::LiveObjectCount();
    EXPECT_EQ(live, 2);
    engine->Texture_Free(freed);
    EXPECT_EQ(d3d9test::LiveObjectCount(), live - 1);

    // The last release leaves the other to its owner, and the engine's records go with it.
    DestroyWindow(hwnd);
    hwnd = nullptr;
    e->window = nullptr;
    engine->System_Release();
    // After release the kept texture is still live and readable: its level 0 stays 16 wide.
    EXPECT_EQ(d3d9test::LiveObjectCount(), live - 1);
    D3DSURFACE_DESC desc;
    ASSERT_EQ(kept->GetLevelDesc(0, &desc), D3D_OK);
    EXPECT_EQ(desc.Width, 16u);
#ifdef FW_TEXTURES_SANITIZED
    // Any leak reported here would be the engine's own records, since kept is still referenced.
    EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0);
#endif
    // The owner's release drops the last live object.
    kept->Release();
    EXPECT_EQ(d3d9test::LiveObjectCount(), 0);

    // A fresh engine lets the fixture's TearDown release one as usual.
    engine = CreateEngine(ENGINE_VERSION);  // for the fixture's own release
    e = static_cast<EngineImpl*>(engine);
}

// Null handles read as 0 or null, and unlock and free do nothing.
TEST_F(GfxTextureTest, ZeroAndFreedHandles) {
    EXPECT_EQ(engine->Texture_GetWidth(nullptr), 0);
    EXPECT_EQ(engine->Texture_GetHeight(nullptr, true), 0);
    EXPECT_EQ(engine->Texture_Lock(nullptr), nullptr);
    engine->Texture_Unlock(nullptr);
    engine->Texture_Free(nullptr);

    auto png = EncodePng(8, 8, Opaque);
    TextureHandle tex = engine->Texture_Load(reinterpret_cast<const char*>(png.data()), DWORD(png.size()));
    TextureHandle made = engine->Texture_Create(8, 8);
    ASSERT_NE(tex, nullptr);
    ASSERT_NE(made, nullptr);
    engine->Texture_Free(tex);
    engine->Texture_Free(made);
    // A second free, and queries of freed handles, do nothing.
    engine->Texture_Free(tex);
    engine->Texture_Free(made);
    EXPECT_EQ(engine->Texture_GetWidth(tex), 0);
    EXPECT_EQ(engine->Texture_Lock(made), nullptr);
    engine->Texture_Unlock(made);

    // A render target's texture belongs to the target: Texture_Free leaves it alone.
    TargetHandle target = engine->Target_Create(16, 16, false);
    // Texture_Free leaves a target's texture alone: it still reports width 16.
    engine->Texture_Free(engine->Target_GetTexture(target));
    EXPECT_EQ(engine->Texture_GetWidth(engine->Target_GetTexture(target)), 16);
    engine->Target_Free(target);
    // After Target_Free the handle yields no texture.
    EXPECT_EQ(engine->Target_GetTexture(target), nullptr);

    // Many handles, freed from the middle, the head and the tail of their lists: each list keeps
    // the others in order, and a freed handle is unknown at once.
    std::vector<TextureHandle> loaded, created;
    std::vector<TargetHandle> targets;
    // Forty of each kind, so frees hit the middle (19, 20, 21), the newest (39, the head) and the
    // oldest (0, the tail).
    for (int i = 0; i < 40; i++) {
        loaded.push_back(engine->Texture_Load(reinterpret_cast<const char*>(png.data()), DWORD(png.size())));
        created.push_back(engine->Texture_Create(4, 4));
        targets.push_back(engine->Target_Create(4, 4, false));
    }
    for (int i : {20, 39, 0, 21, 19}) {
        engine->Texture_Free(loaded[i]);
        engine->Texture_Free(created[i]);
        engine->Target_Free(targets[i]);
        EXPECT_EQ(engine->Texture_GetWidth(loaded[i], true), 0);
        EXPECT_EQ(engine->Texture_GetWidth(created[i]), 0);
        EXPECT_EQ(engine->Target_GetTexture(targets[i]), nullptr);
        loaded[i] = created[i] = nullptr;
        targets[i] = nullptr;
    }
    // e->textures runs newest first, so node k matches loaded[39 - k] once freed entries are
    // skipped: the first node is loaded[38], since 39 is gone.
    int left = 0;
    for (TextureNode* n = e->textures; n; n = n->next, left++) {
        while (!loaded[39 - left]) left++;
        EXPECT_EQ(n->texture, loaded[39 - left]);
    }
    for (int i = 0; i < 40; i++) {
        if (!loaded[i]) continue;
        EXPECT_EQ(engine->Texture_GetWidth(loaded[i], true), 8);
        EXPECT_EQ(engine->Texture_GetWidth(created[i]), 4);
        EXPECT_EQ(engine->Texture_GetWidth(engine->Target_GetTexture(targets[i])), 4);
    }
    // A reset makes the targets' textures anew: the new ones are known.
    d3d9test::LoseDevice(0);
    ASSERT_TRUE(engine->Gfx_BeginScene(targets[5]));
    engine->Gfx_EndScene();
    for (int i = 0; i < 40; i++) {
        if (targets[i]) {
            EXPECT_EQ(engine->Texture_GetWidth(engine->Target_GetTexture(targets[i])), 4);
        }
    }
    // Null entries from the freed indices pass through as no-ops; afterwards all three lists are
    // empty.
    for (int i = 0; i < 40; i++) {
        engine->Texture_Free(loaded[i]);
        engine->Texture_Free(created[i]);
        engine->Target_Free(targets[i]);
    }
    EXPECT_EQ(e->textures, nullptr);
    EXPECT_EQ(e->gfxCreatedTextures, nullptr);
    EXPECT_EQ(e->targets, nullptr);
}

// Freeing the texture of a pending quad issues exactly one draw first and clears curTexture; the
// green pixel shows the quad reached the back buffer.
TEST_F(GfxTextureTest, FreeingTheBatchTextureDrawsItFirst) {
    TextureHandle tex = MakeTexture(4, 4, [](int, int) { return 0xFF00FF00u; });
    ASSERT_TRUE(engine->Gfx_BeginScene());
    Quad q = MakeQuad(0, 0, 8, 8, 0xFFFFFFFF, tex);
    engine->Gfx_RenderQuad(&q);
    d3d9test::ClearJournal();
    engine->Texture_Free(tex);
    EXPECT_EQ(CountCalls("DrawIndexedPrimitive"), 1u);
    EXPECT_EQ(e->curTexture, nullptr);
    engine->Gfx_EndScene();
    EXPECT_EQ(BackBuffer().At(3, 3), 0xFF00FF00u);
}

// A 100 x 100 target gets a 128 x 128 X8R8G8B8 texture, while its depth surface keeps the
// requested 100 x 100.
TEST_F(GfxTextureTest, RenderTargets) {
    TargetHandle t = engine->Target_Create(100, 100, true);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->width, 128);
    EXPECT_EQ(t->height, 128);
    ASSERT_NE(t->depth, nullptr);
    D3DSURFACE_DESC desc;
    ASSERT_EQ(t->depth->GetDesc(&desc), D3D_OK);
    EXPECT_EQ(desc.Width, 100u);
    EXPECT_EQ(desc.Height, 100u);
    EXPECT_EQ(engine->Texture_GetWidth(engine->Target_GetTexture(t), true), 0);
    EXPECT_EQ(engine->Texture_GetWidth(engine->Target_GetTexture(t)), 128);
    ASSERT_EQ(engine->Target_GetTexture(t)->GetLevelDesc(0, &desc), D3D_OK);
    EXPECT_EQ(desc.Format, D3DFMT_X8R8G8B8);

    TargetHandle u = engine->Target_Create(8, 8, false);
    // The newest target heads e->targets, and one created without depth has none.
    EXPECT_EQ(e->targets, u);
    EXPECT_EQ(u->depth, nullptr);

    EXPECT_EQ(engine->Target_GetTexture(nullptr), nullptr);
    // A target that was never created, and null, are ignored: the list is unchanged.
    RenderTarget bogus{};
    engine->Target_Free(&bogus);
    engine->Target_Free(nullptr);
    EXPECT_EQ(e->targets, u);

    // Zero sizes and device faults on either surface are refused, and no failed target is listed.
    e->errorText[0] = 0;
    EXPECT_EQ(engine->Target_Create(0, 10, false), nullptr);
    EXPECT_EQ(Error(), "Can't create render target texture");
    EXPECT_EQ(engine->Target_Create(10, 0, true), nullptr);
    d3d9test::SetFault(Fault::RenderTargetTexture, 1, 1);
    EXPECT_EQ(engine->Target_Create(10, 10, false), nullptr);
    d3d9test::SetFault(Fault::DepthSurface, 1, 1);
    EXPECT_EQ(engine->Target_Create(10, 10, true), nullptr);
    EXPECT_EQ(Error(), "Can't create render target depth buffer");
    EXPECT_EQ(e->targets, u);

    // Freeing t, which is not the head, leaves u heading the list.
    engine->Target_Free(t);
    EXPECT_EQ(e->targets, u);
    // u is left for Gfx_Done, which frees every target.
}

// With depth, the scene enables the Z test and clears the Z buffer too. The near quad (z 0.2) is
// drawn first, so the far blue one drawn after it is hidden and the pixel stays red.
TEST_F(GfxTextureTest, RenderTargetWithDepthDrawsInDepthOrder) {
    TargetHandle t = engine->Target_Create(16, 16, true);
    ASSERT_TRUE(engine->Gfx_BeginScene(t));
    EXPECT_EQ(CountCalls("SetRenderState", D3DRS_ZENABLE, TRUE), 1u);
    engine->Gfx_Clear(0xFF000000);
    auto clears = CallsNamed("Clear");
    EXPECT_EQ(clears.back().args[1], (int64_t)(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER));
    Quad nearQ = MakeQuad(0, 0, 16, 16, 0xFFFF0000, nullptr, BLENDMODE_DEFAULT | BLENDMODE_ZWRITE, 0.2f);
    Quad farQ = MakeQuad(0, 0, 16, 16, 0xFF0000FF, nullptr, BLENDMODE_DEFAULT | BLENDMODE_ZWRITE, 0.7f);
    engine->Gfx_RenderQuad(&nearQ);
    engine->Gfx_RenderQuad(&farQ);
    engine->Gfx_EndScene();
    auto img = d3d9test::ReadTexture(engine->Target_GetTexture(t));
    EXPECT_EQ(img.At(5, 5), 0xFFFF0000u);
    engine->Target_Free(t);
}

// After Gfx_Done every creation and BeginScene is refused, the other calls do nothing, and there
// is no device.
TEST_F(GfxTextureTest, NoDeviceRefusesEverything) {
    e->Gfx_Done();
    auto png = EncodePng(8, 8, Opaque);
    EXPECT_EQ(engine->Texture_Load(reinterpret_cast<const char*>(png.data()), DWORD(png.size())), nullptr);
    EXPECT_EQ(engine->Texture_Create(8, 8), nullptr);
    EXPECT_EQ(engine->Target_Create(8, 8, false), nullptr);
    EXPECT_FALSE(engine->Gfx_BeginScene());
    engine->Gfx_EndScene();
    engine->Gfx_Clear(0);
    engine->Gfx_SetClipping(1, 1, 2, 2);
    engine->Gfx_SetTransform(1, 1, 1, 1, 1, 1, 1);
    EXPECT_EQ(engine->Gfx_GetDevice(), nullptr);
}

// A 10 x 6 PNG file loads with its height padded to 8.
TEST_F(GfxTextureTest, LoadsFromFileNames) {
    char dir[] = "/tmp/fw_tex_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    std::string good = std::string(dir) + "/pic.png";
    std::string bad = std::string(dir) + "/bad.png";
    auto png = EncodePng(10, 6, AlphaRamp);
    FILE* f = fopen(good.c_str(), "wb");
    fwrite(png.data(), 1, png.size(), f);
    fclose(f);
    // The bad file holds only the first third of the PNG.
    f = fopen(bad.c_str(), "wb");
    fwrite(png.data(), 1, png.size() / 3, f);
    fclose(f);

    TextureHandle tex = engine->Texture_Load(good.c_str());
    ASSERT_NE(tex, nullptr);
    EXPECT_EQ(engine->Texture_GetWidth(tex, true), 10);
    EXPECT_EQ(engine->Texture_GetHeight(tex), 8);

    // A file that is read but not decoded names itself; data from memory has no name.
    EXPECT_EQ(engine->Texture_Load(bad.c_str()), nullptr);
    // A file that was read but not decoded puts its path after the texture message.
    EXPECT_EQ(Error(), "Can't create texture: " + bad);

    std::string missing = std::string(dir) + "/none.png";
    EXPECT_EQ(engine->Texture_Load(missing.c_str()), nullptr);
    // A file that cannot be read gets the resource message with its path instead.
    EXPECT_EQ(Error(), "Can't load resource: " + missing);
    engine->Texture_Free(tex);
    unlink(good.c_str());
    unlink(bad.c_str());
    rmdir(dir);
}
