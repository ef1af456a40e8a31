// The Direct3D object and the device: modes, creation faults, loss and reset, references,
// locks and the journal.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include "platform/ledger/ledger.h"
#include "tests/platform/d3d9_fixture.h"

namespace {

using Device = DeviceTest;

TEST_F(Device, AdapterReportsDesktopAndModesOfAFormat) {
    // The desktop is 800x600 R5G6B5, which matches no listed mode, so the result must come from
    // the desktop setting.
    d3d9test::SetDesktopMode(800, 600, D3DFMT_R5G6B5);
    d3d9test::SetModeList({{640, 480, 60, D3DFMT_X8R8G8B8}, {640, 480, 60, D3DFMT_R5G6B5}, {320, 240, 70, D3DFMT_R5G6B5}});
    IDirect3D9* d = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(d, nullptr);
    D3DDISPLAYMODE m{};
    ASSERT_EQ(d->GetAdapterDisplayMode(0, &m), D3D_OK);
    EXPECT_EQ(m.Width, 800u);
    EXPECT_EQ(m.Format, D3DFMT_R5G6B5);
    // Two of the three listed modes are R5G6B5. Index 1 of that filtered list is 320x240, and
    // index 2 is past its end.
    EXPECT_EQ(d->GetAdapterModeCount(0, D3DFMT_R5G6B5), 2u);
    // D3DFMT_UNKNOWN matches no listed mode, so the count is zero.
    EXPECT_EQ(d->GetAdapterModeCount(0, D3DFMT_UNKNOWN), 0u);
    ASSERT_EQ(d->EnumAdapterModes(0, D3DFMT_R5G6B5, 1, &m), D3D_OK);
    EXPECT_EQ(m.Width, 320u);
    EXPECT_NE(d->EnumAdapterModes(0, D3DFMT_R5G6B5, 2, &m), D3D_OK);
    D3DADAPTER_IDENTIFIER9 id;
    ASSERT_EQ(d->GetAdapterIdentifier(0, 0, &id), D3D_OK);
    EXPECT_GT(std::strlen(id.Description), 0u);
    // With (1,1) only the first matching call fails; the call right after succeeds.
    d3d9test::SetFault(d3d9test::Fault::DesktopMode, 1, 1);
    EXPECT_TRUE(FAILED(d->GetAdapterDisplayMode(0, &m)));
    EXPECT_EQ(d->GetAdapterDisplayMode(0, &m), D3D_OK);
    d->Release();
}

TEST_F(Device, CreationFaultsAndFullScreenModeCheck) {
    d3d9test::SetFault(d3d9test::Fault::Create, 1, 1);
    EXPECT_EQ(Direct3DCreate9(D3D_SDK_VERSION), nullptr);
    EXPECT_EQ(Direct3DCreate9(32), nullptr);
    Make();
    D3DPRESENT_PARAMETERS fs = pp;
    fs.Windowed = FALSE;
    fs.BackBufferWidth = 512;  // not in the mode list
    IDirect3DDevice9* other = nullptr;
    // A full-screen back buffer must match a listed mode in size and format. 512 wide fails,
    // 640x480 with an unknown format fails, and only 640x480 X8R8G8B8 is accepted.
    EXPECT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, 0x20, &fs, &other), D3DERR_INVALIDCALL);
    fs.BackBufferWidth = 640;
    fs.BackBufferHeight = 480;
    fs.BackBufferFormat = D3DFMT_UNKNOWN;
    EXPECT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, 0x20, &fs, &other), D3DERR_INVALIDCALL);
    fs.BackBufferFormat = D3DFMT_X8R8G8B8;
    ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, 0x20, &fs, &other), D3D_OK);
    other->Release();
    // Set without counts, this fault still fails the next creation. The failed call writes null to
    // the out pointer rather than leaving the released handle in it.
    d3d9test::SetFault(d3d9test::Fault::CreateDevice);
    EXPECT_TRUE(FAILED(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, 0x20, &pp, &other)));
    EXPECT_EQ(other, nullptr);
}

TEST_F(Device, NthBufferCreationAndIndexLockFail) {
    Make();
    // With (2,1) only the second vertex buffer creation fails; the first and third succeed.
    d3d9test::SetFault(d3d9test::Fault::VertexBuffer, 2, 1);
    IDirect3DVertexBuffer9* a = nullptr;
    IDirect3DVertexBuffer9* b = nullptr;
    IDirect3DVertexBuffer9* c = nullptr;
    EXPECT_EQ(dev->CreateVertexBuffer(240, 8, 0x142, D3DPOOL_DEFAULT, &a, nullptr), D3D_OK);
    EXPECT_TRUE(FAILED(dev->CreateVertexBuffer(240, 8, 0x142, D3DPOOL_DEFAULT, &b, nullptr)));
    EXPECT_EQ(b, nullptr);
    EXPECT_EQ(dev->CreateVertexBuffer(240, 8, 0x142, D3DPOOL_DEFAULT, &c, nullptr), D3D_OK);
    a->Release();
    c->Release();
    d3d9test::SetFault(d3d9test::Fault::IndexBufferLock, 1, 1);
    // p starts as a non-null sentinel, so the check below shows that a failed Lock writes null.
    void* p = reinterpret_cast<void*>(1);
    EXPECT_TRUE(FAILED(ib->Lock(0, 0, &p, 0)));
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(ib->Lock(0, 0, &p, 0), D3D_OK);
    ib->Unlock();
    // The vertex buffer always gives memory, even with a bogus range or a lost device.
    d3d9test::LoseDevice(5);
    EXPECT_EQ(vb->Lock(200000, 0, &p, 0), D3D_OK);
    EXPECT_NE(p, nullptr);
    vb->Unlock();
}

TEST_F(Device, LostThenNotResetUntilAResetSucceeds) {
    Make();
    EXPECT_EQ(dev->TestCooperativeLevel(), D3D_OK);
    dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF102030, 1.0f, 0);
    // After LoseDevice(2), TestCooperativeLevel answers DEVICELOST twice, here and below, before
    // moving to DEVICENOTRESET.
    d3d9test::LoseDevice(2);
    EXPECT_EQ(dev->TestCooperativeLevel(), D3DERR_DEVICELOST);
    EXPECT_EQ(dev->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
    // While lost: Reset is refused and the device stays lost; Clear succeeds and does nothing;
    // the vertex buffer still locks.
    EXPECT_EQ(dev->Reset(&pp), D3DERR_DEVICELOST);
    EXPECT_EQ(dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFFFFFF, 1.0f, 0), D3D_OK);
    // The back buffer still holds the earlier 0xFF102030 clear, which shows the white Clear while
    // lost wrote nothing.
    EXPECT_EQ(d3d9test::ReadBackBuffer(dev).At(0, 0), 0xFF102030u);
    void* p = nullptr;
    EXPECT_EQ(vb->Lock(0, 0, &p, 0), D3D_OK);
    EXPECT_NE(p, nullptr);
    vb->Unlock();
    EXPECT_EQ(dev->TestCooperativeLevel(), D3DERR_DEVICELOST);
    EXPECT_EQ(dev->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
    // Reset refused while the application holds default-pool objects.
    EXPECT_EQ(dev->Reset(&pp), D3DERR_INVALIDCALL);
    EXPECT_EQ(dev->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
    // A released buffer that is still bound stays alive, as BoundObjectsOutliveTheCallersRelease
    // shows, so both are unbound first; otherwise Reset would still see them.
    dev->SetStreamSource(0, nullptr, 0, 24);
    dev->SetIndices(nullptr);
    vb->Release(), vb = nullptr;
    ib->Release(), ib = nullptr;
    // With (1,1) the first Reset after the release fails and leaves the device in DEVICENOTRESET;
    // the next Reset succeeds.
    d3d9test::SetFault(d3d9test::Fault::Reset, 1, 1);
    EXPECT_EQ(dev->Reset(&pp), D3DERR_INVALIDCALL);
    EXPECT_EQ(dev->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
    EXPECT_EQ(dev->Reset(&pp), D3D_OK);
    EXPECT_EQ(dev->TestCooperativeLevel(), D3D_OK);
    // Four Resets were tried: while lost, with objects held, faulted and successful. The journal
    // counts every attempt, failed ones included.
    EXPECT_EQ(d3d9test::CountCalls("Reset"), 4u);
}

TEST_F(Device, PresentedPictureIsTheBackBufferUntilItChanges) {
    Make(8, 8);
    EXPECT_TRUE(d3d9test::ReadPresented(dev).pixels.empty());  // nothing presented yet
    dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF102030, 1.0f, 0);
    // Per the checks below, a 4x4 white quad at the top left covers (1,1) while (6,6) keeps the
    // clear colour.
    Rect(0, 0, 4, 4, 0xFFFFFFFF);
    ASSERT_EQ(dev->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    d3d9test::Image shown = d3d9test::ReadPresented(dev);
    ASSERT_EQ(shown.width, 8u);
    EXPECT_EQ(shown.At(1, 1), 0xFFFFFFFFu);
    EXPECT_EQ(shown.At(6, 6), 0xFF102030u);

    // Drawing into a render target leaves the presented picture alone.
    IDirect3DTexture9* rt = nullptr;
    ASSERT_EQ(dev->CreateTexture(8, 8, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &rt, nullptr),
              D3D_OK);
    IDirect3DSurface9* level = nullptr;
    ASSERT_EQ(rt->GetSurfaceLevel(0, &level), D3D_OK);
    IDirect3DSurface9* back = nullptr;
    ASSERT_EQ(dev->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
    dev->SetRenderTarget(0, level);
    dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF00FF00, 1.0f, 0);
    Rect(0, 0, 8, 8, 0xFFFF0000);
    // The Clear and Rect went to the texture level, so the presented image still shows the first
    // Present at (6,6).
    EXPECT_EQ(d3d9test::ReadPresented(dev).At(6, 6), 0xFF102030u);

    // A lost device draws nothing, so the picture stands; once the back buffer is drawn on,
    // cleared or written, the device has no copy of the old picture to show.
    dev->SetRenderTarget(0, back);
    d3d9test::LoseDevice(1);
    dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    Rect(0, 0, 8, 8, 0xFF000000);
    EXPECT_EQ(dev->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
    // Present while lost returns DEVICELOST, and the last picture, white at (1,1), stays shown.
    EXPECT_EQ(d3d9test::ReadPresented(dev).At(1, 1), 0xFFFFFFFFu);
    EXPECT_EQ(dev->TestCooperativeLevel(), D3DERR_DEVICELOST);
    EXPECT_EQ(dev->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
    dev->SetRenderTarget(0, nullptr);  // refused: the back buffer stays bound
    // Every reference the test holds is dropped before Reset, which is refused while default-pool
    // objects are held.
    level->Release();
    rt->Release();
    back->Release();
    dev->SetStreamSource(0, nullptr, 0, 24);
    dev->SetIndices(nullptr);
    vb->Release(), vb = nullptr;
    ib->Release(), ib = nullptr;
    ASSERT_EQ(dev->Reset(&pp), D3D_OK);
    EXPECT_TRUE(d3d9test::ReadPresented(dev).pixels.empty());  // a new back buffer
    // Reset dropped the buffers and restored defaults, so buffers, engine state and an 8x8
    // projection are set up again before drawing.
    MakeBuffers();
    EngineState();
    Projection(8, 8);

    Rect(0, 0, 4, 4, 0xFF0000FF);
    // Drawing on the back buffer clears the presented copy until the next Present.
    EXPECT_TRUE(d3d9test::ReadPresented(dev).pixels.empty());
    ASSERT_EQ(dev->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    EXPECT_EQ(d3d9test::ReadPresented(dev).At(1, 1), 0xFF0000FFu);
    dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    // A Clear clears it as well.
    EXPECT_TRUE(d3d9test::ReadPresented(dev).pixels.empty());
    ASSERT_EQ(dev->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    EXPECT_EQ(d3d9test::ReadPresented(dev).At(1, 1), 0xFF000000u);
    ASSERT_EQ(dev->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
    d3d9test::Image white{8, 8, std::vector<uint32_t>(64, 0xFFFFFFFFu)};
    EXPECT_TRUE(d3d9test::WriteSurface(back, white));
    back->Release();
    // So does a direct write into the back buffer surface.
    EXPECT_TRUE(d3d9test::ReadPresented(dev).pixels.empty());
}

TEST_F(Device, ResetRestoresEveryDefault) {
    Make(32, 32);
    IDirect3DTexture9* rt = nullptr;
    ASSERT_EQ(D3DXCreateTexture(dev, 32, 32, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, &rt), D3D_OK);
    IDirect3DTexture9* managed = Texture(4, 4, [](UINT, UINT) { return 0xFF112233u; });
    dev->SetTexture(0, rt);  // still bound at the reset, as the engine leaves it
    rt->Release();
    D3DVIEWPORT9 vp{1, 1, 4, 4, 0, 1};
    dev->SetViewport(&vp);
    dev->SetStreamSource(0, nullptr, 0, 24);
    dev->SetIndices(nullptr);
    vb->Release(), vb = nullptr;
    ib->Release(), ib = nullptr;
    // Counted after the buffers are released, while rt stays alive only through its stage-0
    // binding.
    int live = d3d9test::LiveObjectCount();
    // The new width is 48 and a D24S8 depth surface is requested, so Reset rebuilds the back
    // buffer at that size; the viewport width below follows it.
    pp.BackBufferWidth = 48;
    pp.EnableAutoDepthStencil = TRUE;
    pp.AutoDepthStencilFormat = D3DFMT_D24S8;
    ASSERT_EQ(dev->Reset(&pp), D3D_OK);
    EXPECT_EQ(d3d9test::LiveObjectCount(), live);  // the render target died, the depth surface was made
    DWORD v = 0;
    // Each state read below must be back at its default: depth test and writes on, no blending,
    // CCW culling, SELECTARG1 alpha op and point magnification.
    dev->GetRenderState(D3DRS_ZWRITEENABLE, &v);
    EXPECT_EQ(v, DWORD(TRUE));
    dev->GetRenderState(D3DRS_ZENABLE, &v);
    EXPECT_EQ(v, DWORD(D3DZB_TRUE));
    dev->GetRenderState(D3DRS_ALPHABLENDENABLE, &v);
    EXPECT_EQ(v, DWORD(FALSE));
    dev->GetRenderState(D3DRS_CULLMODE, &v);
    EXPECT_EQ(v, DWORD(D3DCULL_CCW));
    dev->GetTextureStageState(0, D3DTSS_ALPHAOP, &v);
    EXPECT_EQ(v, DWORD(D3DTOP_SELECTARG1));
    dev->GetSamplerState(0, D3DSAMP_MAGFILTER, &v);
    EXPECT_EQ(v, DWORD(D3DTEXF_POINT));
    // A non-null sentinel, so a null result proves GetTexture wrote the cleared binding.
    IDirect3DBaseTexture9* bound = reinterpret_cast<IDirect3DBaseTexture9*>(1);
    dev->GetTexture(0, &bound);
    EXPECT_EQ(bound, nullptr);
    dev->GetViewport(&vp);
    EXPECT_EQ(vp.X, 0u);
    EXPECT_EQ(vp.Width, 48u);
    D3DMATRIX m;
    // The projection is identity again: _22 is 1 and the _42 translation is 0.
    dev->GetTransform(D3DTS_PROJECTION, &m);
    EXPECT_EQ(m._22, 1.0f);
    EXPECT_EQ(m._42, 0.0f);
    EXPECT_EQ(d3d9test::PresentParameters(dev).BackBufferWidth, 48u);
    // The managed texture survives untouched.
    EXPECT_EQ(d3d9test::ReadTexture(managed).At(3, 3), 0xFF112233u);
    managed->Release();
}

TEST_F(Device, BoundObjectsOutliveTheCallersRelease) {
    Make(8, 8);
    int live = d3d9test::LiveObjectCount();
    IDirect3DTexture9* t = Texture(2, 2, [](UINT, UINT) { return 0xFF00FF00u; });
    dev->SetTexture(0, t);
    // The caller's Release reports 0, yet the live count rises by one because the binding still
    // holds the texture.
    EXPECT_EQ(t->Release(), 0u);
    EXPECT_EQ(d3d9test::LiveObjectCount(), live + 1);
    Rect(0, 0, 8, 8, 0xFFFFFFFF);  // still samples the released texture safely
    EXPECT_EQ(Back().At(4, 4), 0xFF00FF00u);
    // Unbinding drops the last hold and destroys the texture.
    dev->SetTexture(0, nullptr);
    EXPECT_EQ(d3d9test::LiveObjectCount(), live);
    // Surfaces of a texture share its count.
    ASSERT_EQ(D3DXCreateTexture(dev, 8, 8, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, &t), D3D_OK);
    IDirect3DSurface9* s = nullptr;
    t->GetSurfaceLevel(0, &s);
    // Two references: the texture's own and the one taken by GetSurfaceLevel, both on the shared
    // count.
    EXPECT_EQ(d3d9test::RefCount(t), 2u);
    s->Release();
    // After the surface's release, the texture's release brings the shared count to 0 and frees
    // both.
    EXPECT_EQ(t->Release(), 0u);
    EXPECT_EQ(d3d9test::LiveObjectCount(), live);
    // An extra release is harmless.
    IDirect3DSurface9* back = nullptr;
    dev->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back);
    // The first Release drops the GetBackBuffer reference to 0; the second also returns 0 and has
    // no further effect.
    EXPECT_EQ(back->Release(), 0u);
    EXPECT_EQ(back->Release(), 0u);
}

TEST_F(Device, LockRectIsTightlyPackedAndChecked) {
    Make(8, 8);
    // Each texel stores its own index y*4+x in the low bits, so index 5 is texel (1,1).
    IDirect3DTexture9* t = Texture(4, 2, [](UINT x, UINT y) { return 0xFF000000u | (y * 4 + x); });
    D3DLOCKED_RECT lr;
    ASSERT_EQ(t->LockRect(0, &lr, nullptr, D3DLOCK_READONLY), D3D_OK);
    // The pitch is width times 4 bytes with no padding: 4*4 = 16.
    EXPECT_EQ(lr.Pitch, 16);
    EXPECT_EQ(static_cast<uint32_t*>(lr.pBits)[5], 0xFF000005u);
    EXPECT_EQ(t->LockRect(0, &lr, nullptr, 0), D3DERR_INVALIDCALL);  // already locked
    t->UnlockRect(0);
    // The rectangle starts at texel (1,1), index 5, so pBits points straight at it.
    RECT r{1, 1, 3, 2};
    ASSERT_EQ(t->LockRect(0, &lr, &r, 0), D3D_OK);
    EXPECT_EQ(static_cast<uint32_t*>(lr.pBits)[0], 0xFF000005u);
    t->UnlockRect(0);
    // A right edge of 5 is past the width of 4.
    RECT outside{2, 0, 5, 1};
    EXPECT_EQ(t->LockRect(0, &lr, &outside, 0), D3DERR_INVALIDCALL);
    d3d9test::SetFault(d3d9test::Fault::LockRect, 1, 1);
    EXPECT_TRUE(FAILED(t->LockRect(0, &lr, nullptr, 0)));
    t->Release();

    // X8R8G8B8 levels store no alpha; 16-bit levels are handed out packed.
    IDirect3DTexture9* x = Texture(2, 1, [](UINT, UINT) { return 0x12345678u; }, D3DFMT_X8R8G8B8);
    // 0x12345678 reads back as 0xFF345678: the alpha byte is replaced with FF.
    EXPECT_EQ(d3d9test::ReadTexture(x).At(0, 0), 0xFF345678u);
    x->Release();
    ASSERT_EQ(D3DXCreateTexture(dev, 4, 4, 1, 0, D3DFMT_R5G6B5, D3DPOOL_MANAGED, &t), D3D_OK);
    ASSERT_EQ(t->LockRect(0, &lr, nullptr, 0), D3D_OK);
    // R5G6B5 rows are 4*2 = 8 bytes. Writing 0xF800 sets all five red bits of texel (1,0), which
    // reads back as opaque pure red.
    EXPECT_EQ(lr.Pitch, 8);
    static_cast<uint16_t*>(lr.pBits)[1] = 0xF800;
    t->UnlockRect(0);
    EXPECT_EQ(d3d9test::ReadTexture(t).At(1, 0), 0xFFFF0000u);
    t->Release();

#if !defined(__SANITIZE_ADDRESS__)  // its allocator reports a failed mapping instead of throwing
    // A packed copy the address space has no room for: a clean refusal with nothing held or
    // left locked, in a child whose address space ends 1 MiB past what it maps.
    ASSERT_EQ(D3DXCreateTexture(dev, 2048, 2048, 1, 0, D3DFMT_R5G6B5, D3DPOOL_MANAGED, &t), D3D_OK);
    // The child inherits the device and t, so its limit and lock attempts leave the parent
    // untouched.
    const pid_t pid = fork();
    if (pid == 0) {
        int status = 125;  // an exception left LockRect
        try {
            unsigned long pages = 0;
            // The first field of statm is the process's total mapped size in pages.
            std::ifstream("/proc/self/statm") >> pages;
            // The limit is the mapped bytes plus 1 MiB, while a packed 2048x2048 16-bit level
            // needs 2048*2048*2 = 8 MiB.
            const rlim_t bytes = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + (1 << 20);
            const rlimit limit = {bytes, bytes};
            // Exit 2 when the size can't be read or the limit can't be set.
            if (pages == 0 || setrlimit(RLIMIT_AS, &limit) != 0) _exit(2);
            const uint64_t held = platform::ledger::Held();
            status = 3;
            // Exit 3 if the full lock doesn't return E_OUTOFMEMORY or the ledger changed, and 4 if
            // a 4x4 lock of 32 bytes then fails; 0 means both steps passed.
            if (t->LockRect(0, &lr, nullptr, 0) == E_OUTOFMEMORY && platform::ledger::Held() == held) {
                RECT small{0, 0, 4, 4};
                status = t->LockRect(0, &lr, &small, 0) == D3D_OK && t->UnlockRect(0) == D3D_OK ? 0 : 4;
            }
        } catch (...) {
        }
        // _exit skips destructors and atexit handlers, so the child doesn't tear down objects the
        // parent still owns.
        _exit(status);
    }
    int status = -1;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    t->Release();
#endif
}

TEST_F(Device, JournalRecordsCallsWithArguments) {
    Make(8, 8);
    // Clearing the journal means only the calls below are counted.
    d3d9test::ClearJournal();
    dev->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    Rect(0, 0, 4, 4, 0xFFFFFFFF);
    dev->Present(nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(d3d9test::CountCalls("SetRenderState", D3DRS_DESTBLEND, D3DBLEND_ONE), 1u);
    auto draws = d3d9test::CallsNamed("DrawIndexedPrimitive");
    ASSERT_EQ(draws.size(), 1u);
    // One indexed draw: triangle list, base vertex 0, min index 0, 4 vertices, start index 0, 2
    // triangles.
    EXPECT_EQ(draws[0].args, (std::vector<int64_t>{D3DPT_TRIANGLELIST, 0, 0, 4, 0, 2}));
    // Pointer arguments are journalled as integers, so the vertex buffer's address picks out its
    // Lock calls; the quad locked it exactly once.
    EXPECT_EQ(d3d9test::CountCalls("Lock", int64_t(reinterpret_cast<uintptr_t>(vb))), 1u);
    EXPECT_EQ(d3d9test::CountCalls("Present"), 1u);
    EXPECT_EQ(d3d9test::ReadPresented(dev).At(1, 1), 0xFFFFFFFFu);
    // Present after a fault loses the device once, then it must be reset.
    d3d9test::SetFault(d3d9test::Fault::Present, 1, 1);
    EXPECT_EQ(dev->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
    EXPECT_EQ(dev->TestCooperativeLevel(), D3DERR_DEVICELOST);
    EXPECT_EQ(dev->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
}

TEST_F(Device, DrawCallsOutOfRangeAreRefused) {
    Make(8, 8);
    // Ranges are checked against the bound buffers; these start points with 10 primitives run past
    // them and are refused.
    EXPECT_EQ(dev->DrawPrimitive(D3DPT_TRIANGLELIST, 3990, 10), D3DERR_INVALIDCALL);
    EXPECT_EQ(dev->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 5990, 10), D3DERR_INVALIDCALL);
    EXPECT_EQ(dev->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 3999, 0, 4, 0, 2), D3D_OK);  // indices past the end skip
    dev->SetStreamSource(0, nullptr, 0, 24);
    // With no stream bound, even a one-line draw is refused.
    EXPECT_EQ(dev->DrawPrimitive(D3DPT_LINELIST, 0, 1), D3DERR_INVALIDCALL);
}

TEST_F(Device, FullScreenDeviceIsLostWhileItsWindowIsInactive) {
    d3d = Direct3DCreate9(D3D_SDK_VERSION);
    D3DPRESENT_PARAMETERS fs{};
    fs.BackBufferWidth = 640, fs.BackBufferHeight = 480, fs.BackBufferFormat = D3DFMT_X8R8G8B8;
    fs.SwapEffect = D3DSWAPEFFECT_FLIP;
    // Any non-null handle serves as the window's identity for WindowActivated.
    HWND w = reinterpret_cast<HWND>(0x1234);
    // With hDeviceWindow null, the focus window passed to CreateDevice is the window whose
    // activation counts.
    fs.hDeviceWindow = nullptr;
    ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, w, 0x20, &fs, &dev), D3D_OK);
    d3d9test::WindowActivated(w, false);
    // While the window is inactive, every check reports DEVICELOST; reactivation moves the device
    // to DEVICENOTRESET, not straight to D3D_OK.
    EXPECT_EQ(dev->TestCooperativeLevel(), D3DERR_DEVICELOST);
    EXPECT_EQ(dev->TestCooperativeLevel(), D3DERR_DEVICELOST);
    d3d9test::WindowActivated(w, true);
    EXPECT_EQ(dev->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
    EXPECT_EQ(dev->Reset(&fs), D3D_OK);
    EXPECT_EQ(dev->TestCooperativeLevel(), D3D_OK);
}

}  // namespace
