// Formats, pixel storage, surfaces, textures and the vertex and index buffers.
#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

#include "platform/d3d9/d3d9_impl.h"
#include "platform/ledger/ledger.h"

namespace d3d9impl {

// Counts the Object instances alive; surfaces that belong to a texture take themselves back out,
// so a texture and all its levels count as one.
int g_liveObjects = 0;

bool IsColorFormat(D3DFORMAT f) {
    switch (f) {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
    case D3DFMT_R5G6B5:
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5:
    case D3DFMT_A4R4G4B4:
        return true;
    default:
        return false;
    }
}

bool IsDepthFormat(D3DFORMAT f) { return f == D3DFMT_D24S8 || f == D3DFMT_D16; }

bool HasAlpha(D3DFORMAT f) { return f == D3DFMT_A8R8G8B8 || f == D3DFMT_A1R5G5B5 || f == D3DFMT_A4R4G4B4; }

// The size of one pixel in the format's own packing, used for lock pitches. Storage is always 4
// bytes a pixel. The default of 4 covers A8R8G8B8, X8R8G8B8, D24S8 and any format not listed.
UINT BytesPerPixel(D3DFORMAT f) {
    switch (f) {
    case D3DFMT_R5G6B5:
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5:
    case D3DFMT_A4R4G4B4:
    case D3DFMT_D16:
        return 2;
    default:
        return 4;
    }
}

namespace {

// Expands an n-bit channel to 8 bits by bit replication.
inline uint32_t Expand(uint32_t v, int bits) {
    // Copies the top bits into the empty low bits, so a channel's maximum maps to 255 and zero
    // stays 0. For 5 bits, 31 gives 248 | 7 = 255 and 16 gives 128 | 4 = 132.
    switch (bits) {
    case 1: return v ? 0xFF : 0;
    case 4: return (v << 4) | v;
    case 5: return (v << 3) | (v >> 2);
    case 6: return (v << 2) | (v >> 4);
    default: return v;
    }
}

}  // namespace

// Drops each channel's low bits; the packings without alpha drop alpha too. For R5G6B5, 0xFFFF8040
// gives r = 31, g = 32, b = 8, packed as 0xF800 | 0x400 | 8 = 0xFC08.
uint32_t ToNative(D3DFORMAT f, uint32_t c) {
    uint32_t a = c >> 24, r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
    switch (f) {
    case D3DFMT_R5G6B5: return ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3);
    case D3DFMT_X1R5G5B5: return ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3);
    case D3DFMT_A1R5G5B5: return ((a >> 7) << 15) | ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3);
    case D3DFMT_A4R4G4B4: return ((a >> 4) << 12) | ((r >> 4) << 8) | ((g >> 4) << 4) | (b >> 4);
    case D3DFMT_X8R8G8B8: return c | 0xFF000000u;
    default: return c;
    }
}

// Formats without an alpha field come back with alpha 0xFF. A8R8G8B8 and depth formats pass
// through unchanged.
uint32_t FromNative(D3DFORMAT f, uint32_t n) {
    uint32_t a = 0xFF, r, g, b;
    switch (f) {
    case D3DFMT_R5G6B5:
        r = Expand((n >> 11) & 31, 5), g = Expand((n >> 5) & 63, 6), b = Expand(n & 31, 5);
        break;
    case D3DFMT_X1R5G5B5:
        r = Expand((n >> 10) & 31, 5), g = Expand((n >> 5) & 31, 5), b = Expand(n & 31, 5);
        break;
    case D3DFMT_A1R5G5B5:
        a = Expand((n >> 15) & 1, 1);
        r = Expand((n >> 10) & 31, 5), g = Expand((n >> 5) & 31, 5), b = Expand(n & 31, 5);
        break;
    case D3DFMT_A4R4G4B4:
        a = Expand((n >> 12) & 15, 4);
        r = Expand((n >> 8) & 15, 4), g = Expand((n >> 4) & 15, 4), b = Expand(n & 15, 4);
        break;
    case D3DFMT_X8R8G8B8: return n | 0xFF000000u;
    default: return n;
    }
    return (a << 24) | (r << 16) | (g << 8) | b;
}

// A round trip through the packed form gives what storage holds for the format. For R5G6B5,
// 0xFFFF8040 becomes 0xFC08, which expands to 0xFFFF8242.
uint32_t Quantize(D3DFORMAT f, uint32_t c) {
    if (f == D3DFMT_A8R8G8B8) return c;
    if (f == D3DFMT_X8R8G8B8) return c | 0xFF000000u;
    return FromNative(f, ToNative(f, c));
}

// Replaces any earlier contents. The count is computed in size_t so that w * h cannot wrap in
// UINT.
void PixelBuffer::Init(UINT w, UINT h, D3DFORMAT f, uint32_t fill) {
    width = w;
    height = h;
    format = f;
    pixels.assign(size_t(w) * h, fill);
}

// ---- Surfaces.

SurfaceImpl::SurfaceImpl(UINT w, UINT h, D3DFORMAT f, D3DPOOL p, DWORD u, TextureImpl* c, UINT l,
                         std::vector<uint32_t>* pixels)
    : pool(p), usage(u), container(c), level(l) {
    // The offered vector is taken only when its count matches exactly; otherwise it is left
    // untouched. Depth buffers start at 0xFFFFFF, the farthest depth. Colour buffers start at
    // quantized zero, which is 0xFF000000 for formats without alpha.
    if (pixels && pixels->size() == size_t(w) * h) {
        buf.width = w;
        buf.height = h;
        buf.format = f;
        buf.pixels.swap(*pixels);
    } else {
        buf.Init(w, h, f, IsDepthFormat(f) ? 0xFFFFFFu : Quantize(f, 0));  // may throw: nothing counted yet
    }
    // The increment made by Object's constructor is undone here. The destructor adds it back
    // before ~Object takes it away, so a level never changes the count.
    if (container) --g_liveObjects;  // part of its texture, not an object of its own
}

// Also gives back the bytes of a lock copy that is still held, for a surface destroyed while it is
// locked.
SurfaceImpl::~SurfaceImpl() {
    if (container) ++g_liveObjects;
    else UntrackDefaultPool(this);
    platform::ledger::Give(held + lockCopyHeld);
}

// Keep is called only after the surface exists, so the early returns never attach the ledger's
// bytes to anything.
SurfaceImpl* NewHeldSurface(UINT w, UINT h, D3DFORMAT f, D3DPOOL pool, DWORD usage) {
    platform::ledger::Hold hold(SurfaceBytes(w, h));
    if (!hold) return nullptr;
    SurfaceImpl* s = nullptr;
    try {
        s = new SurfaceImpl(w, h, f, pool, usage, nullptr, 0);
    } catch (const std::bad_alloc&) {  // the ledger had room, the address space not
        return nullptr;
    }
    s->held = hold.Keep();
    return s;
}

// A level of a texture has no references of its own. Every count goes to the container, so holding
// a level keeps the whole texture alive.
DWORD SurfaceImpl::AddRef() { return container ? container->AddRef() : Object::AddRef(); }
DWORD SurfaceImpl::Release() { return container ? container->Release() : Object::Release(); }
void SurfaceImpl::Bind() {
    if (container) container->Bind();
    else Object::Bind();
}
void SurfaceImpl::Unbind() {
    if (container) container->Unbind();
    else Object::Unbind();
}
DWORD SurfaceImpl::ExternalRefs() const { return container ? container->ExternalRefs() : Object::ExternalRefs(); }

// The caller receives an added reference to the device and must release it. A level answers with
// its texture's device.
HRESULT SurfaceImpl::GetDevice(IDirect3DDevice9** device) {
    if (!device) return D3DERR_INVALIDCALL;
    *device = DeviceById(container ? container->deviceId : deviceId);
    if (!*device) return D3DERR_INVALIDCALL;
    (*device)->AddRef();
    return D3D_OK;
}

HRESULT SurfaceImpl::GetDesc(D3DSURFACE_DESC* desc) {
    if (!desc) return D3DERR_INVALIDCALL;
    desc->Format = buf.format;
    desc->Type = D3DRTYPE_SURFACE;
    desc->Usage = usage;
    desc->Pool = pool;
    desc->MultiSampleType = D3DMULTISAMPLE_NONE;
    desc->MultiSampleQuality = 0;
    desc->Width = buf.width;
    desc->Height = buf.height;
    return D3D_OK;
}

// Only non-default-pool colour surfaces can be locked, and only one lock at a time. The rectangle
// must be non-empty and lie inside the surface: on 8 x 8, {2,2,8,8} is accepted and {2,2,9,8} is
// refused.
HRESULT SurfaceImpl::LockRect(D3DLOCKED_RECT* out, const RECT* rect, DWORD flags) {
    if (!out || locked) return D3DERR_INVALIDCALL;
    if (pool == D3DPOOL_DEFAULT || !IsColorFormat(buf.format)) return D3DERR_INVALIDCALL;
    RECT r = rect ? *rect : RECT{0, 0, LONG(buf.width), LONG(buf.height)};
    if (r.left < 0 || r.top < 0 || r.right > LONG(buf.width) || r.bottom > LONG(buf.height) || r.left >= r.right ||
        r.top >= r.bottom)
        return D3DERR_INVALIDCALL;
    locked = true;
    lockReadOnly = (flags & D3DLOCK_READONLY) != 0;
    lockRect = r;
    // 32-bit formats hand out the storage itself. The pitch is the full row of the surface, not of
    // the rectangle.
    if (BytesPerPixel(buf.format) == 4) {
        out->Pitch = int(buf.width * 4);
        out->pBits = &buf.pixels[size_t(r.top) * buf.width + r.left];
        return D3D_OK;
    }
    // 16-bit: a tightly packed copy of the rectangle, written back on unlock; its bytes are
    // the ledger's while the lock lasts.
    UINT w = UINT(r.right - r.left), h = UINT(r.bottom - r.top);
    // If the vector cannot grow, the hold is replaced by an empty one, so the one check below
    // covers both refusals and undoes locked.
    platform::ledger::Hold copyHold(uint64_t(w) * h * 2);
    try {
        if (copyHold) lockCopy.assign(size_t(w) * h * 2, 0);
    } catch (const std::bad_alloc&) {  // the ledger had room, the address space not
        copyHold = platform::ledger::Hold();
    }
    if (!copyHold) {
        locked = false;
        return E_OUTOFMEMORY;
    }
    lockCopyHeld = copyHold.Keep();
    auto* dst = reinterpret_cast<uint16_t*>(lockCopy.data());
    // Each stored ARGB value is packed to 16 bits. Row y of the rectangle starts at y * w in the
    // copy, matching the pitch w * 2.
    for (UINT y = 0; y < h; ++y)
        for (UINT x = 0; x < w; ++x)
            dst[size_t(y) * w + x] =
                uint16_t(ToNative(buf.format, buf.pixels[size_t(r.top + y) * buf.width + r.left + x]));
    out->Pitch = int(w * 2);
    out->pBits = lockCopy.data();
    return D3D_OK;
}

HRESULT SurfaceImpl::UnlockRect() {
    if (!locked) return D3DERR_INVALIDCALL;
    locked = false;
    const RECT& r = lockRect;
    if (BytesPerPixel(buf.format) == 4) {
        // The caller may have written anything into the alpha byte. Forcing it back to 0xFF keeps
        // the rule that formats without alpha hold alpha 0xFF.
        if (!lockReadOnly && buf.format == D3DFMT_X8R8G8B8)
            for (LONG y = r.top; y < r.bottom; ++y)
                for (LONG x = r.left; x < r.right; ++x) buf.pixels[size_t(y) * buf.width + x] |= 0xFF000000u;
        return D3D_OK;
    }
    // FromNative both unpacks and quantizes what the caller wrote. A read-only lock skips the
    // write-back entirely.
    if (!lockReadOnly) {
        UINT w = UINT(r.right - r.left);
        const auto* src = reinterpret_cast<const uint16_t*>(lockCopy.data());
        for (LONG y = r.top; y < r.bottom; ++y)
            for (LONG x = r.left; x < r.right; ++x)
                buf.pixels[size_t(y) * buf.width + x] = FromNative(buf.format, src[size_t(y - r.top) * w + (x - r.left)]);
    }
    // The copy's memory and ledger bytes go back on every unlock, read-only ones included.
    lockCopy.clear();
    lockCopy.shrink_to_fit();
    platform::ledger::Give(lockCopyHeld);
    lockCopyHeld = 0;
    return D3D_OK;
}

// ---- Textures.

TextureImpl::TextureImpl(UINT w, UINT h, UINT n, DWORD u, D3DFORMAT f, D3DPOOL p, int dev,
                         std::vector<uint32_t>* firstLevel)
    : format(f), pool(p), usage(u), deviceId(dev) {
    // Reserving up front keeps push_back from reallocating, so a surface just made cannot be lost
    // to a throw. Level sizes halve with a floor of 1: 256 x 64 runs 128 x 32, 64 x 16 … 2 x 1, 1
    // x 1.
    levels.reserve(n);
    try {
        for (UINT i = 0; i < n; ++i) {
            levels.push_back(new SurfaceImpl(w, h, f, p, u, this, i, i == 0 ? firstLevel : nullptr));
            w = std::max(1u, w / 2);
            h = std::max(1u, h / 2);
        }
    } catch (...) {
        // Levels made so far are deleted before the exception goes on. Each one's destructor
        // restores the live count it took out.
        for (SurfaceImpl* s : levels) delete s;
        throw;
    }
}

TextureImpl::~TextureImpl() {
    UntrackDefaultPool(this);
    for (SurfaceImpl* s : levels) delete s;
    platform::ledger::Give(held);
}

HRESULT TextureImpl::GetDevice(IDirect3DDevice9** device) {
    if (!device) return D3DERR_INVALIDCALL;
    *device = DeviceById(deviceId);
    if (!*device) return D3DERR_INVALIDCALL;
    (*device)->AddRef();
    return D3D_OK;
}

HRESULT TextureImpl::GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) {
    // The fault counter is consulted before the arguments are checked, so every call counts toward
    // a fault range.
    if (FaultHits(d3d9test::Fault::GetLevelDesc)) return D3DERR_INVALIDCALL;
    if (level >= levels.size() || !desc) return D3DERR_INVALIDCALL;
    return levels[level]->GetDesc(desc);
}

HRESULT TextureImpl::GetSurfaceLevel(UINT level, IDirect3DSurface9** surface) {
    if (!surface) return D3DERR_INVALIDCALL;
    *surface = nullptr;
    if (level >= levels.size()) return D3DERR_INVALIDCALL;
    // The reference goes to the texture, so the caller's Release on the surface, which forwards to
    // the container, balances it.
    AddRef();
    *surface = levels[level];
    return D3D_OK;
}

HRESULT TextureImpl::LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) {
    // Recorded before any check, so the journal also shows calls that fail.
    Record("LockRect", {P(this), level, flags});
    if (FaultHits(d3d9test::Fault::LockRect)) return D3DERR_INVALIDCALL;
    if (level >= levels.size()) return D3DERR_INVALIDCALL;
    return levels[level]->LockRect(locked, rect, flags);
}

HRESULT TextureImpl::UnlockRect(UINT level) {
    Record("UnlockRect", {P(this), level});
    if (level >= levels.size()) return D3DERR_INVALIDCALL;
    return levels[level]->UnlockRect();
}

namespace {
// Per thread, so an offer made on one thread can never reach a texture created on another.
thread_local std::vector<uint32_t>* g_offeredFirstLevel = nullptr;
thread_local platform::ledger::Hold* g_offeredHeld = nullptr;
}  // namespace

void OfferFirstLevel(std::vector<uint32_t>* pixels, platform::ledger::Hold* held) {
    g_offeredFirstLevel = pixels;
    // A withdrawn offer never keeps a hold behind it.
    g_offeredHeld = pixels ? held : nullptr;
}

HRESULT CreateTextureObject(int deviceId, UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                            D3DPOOL pool, IDirect3DTexture9** out) {
    // Both are cleared before any check, so the offer ends with this call even when out is null or
    // creation fails.
    std::vector<uint32_t>* const offered = std::exchange(g_offeredFirstLevel, nullptr);
    platform::ledger::Hold* const offeredHeld = std::exchange(g_offeredHeld, nullptr);
    if (!out) return D3DERR_INVALIDCALL;
    *out = nullptr;
    bool rt = (usage & D3DUSAGE_RENDERTARGET) != 0;
    HRESULT hr = D3D_OK;
    if (rt && FaultHits(d3d9test::Fault::RenderTargetTexture)) hr = D3DERR_OUTOFVIDEOMEMORY;
    else if (!rt && FaultHits(d3d9test::Fault::ManagedTexture)) hr = E_OUTOFMEMORY;
    else if (width == 0 || height == 0 || width > Ctl().maxTextureSize || height > Ctl().maxTextureSize)
        hr = D3DERR_INVALIDCALL;
    else if (!IsColorFormat(format) || (rt && pool != D3DPOOL_DEFAULT))
        hr = D3DERR_INVALIDCALL;
    if (SUCCEEDED(hr)) {
        UINT full = 1;
        // Counts the levels down to 1 x 1. For a largest side of 256 the loop runs eight times, so
        // full is 9. A level count of zero or above full means the whole chain; a render target
        // always has one level.
        for (UINT m = std::max(width, height); m > 1; m /= 2) ++full;
        if (levels == 0 || levels > full) levels = full;
        if (rt) levels = 1;
        uint64_t bytes = 0;
        // For 4 x 4 with 3 levels this gives 64 + 16 + 4 = 84 bytes.
        for (UINT l = 0, w = width, h = height; l < levels; ++l, w = std::max(1u, w / 2), h = std::max(1u, h / 2))
            bytes += SurfaceBytes(w, h);
        // Offered pixels the first level takes are in the ledger already: their bytes pass to
        // the texture instead of being taken a second time.
        const uint64_t first = SurfaceBytes(width, height);
        // The offered bytes are counted only when the pixels fit the first level and their hold
        // covers exactly that level's bytes. Otherwise the ledger is asked for every level.
        const bool takes = offered && offered->size() == size_t(width) * height && offeredHeld &&
                           offeredHeld->bytes() == first;
        platform::ledger::Hold hold(takes ? bytes - first : bytes);
        if (!hold) {
            hr = rt ? D3DERR_OUTOFVIDEOMEMORY : E_OUTOFMEMORY;
        } else {
            try {
                auto* t = new TextureImpl(width, height, levels, usage, format, pool, deviceId, offered);
                // Both holds are kept as the texture's, and its destructor gives back the sum.
                t->held = hold.Keep() + (takes ? offeredHeld->Keep() : 0);
                *out = t;
            } catch (const std::bad_alloc&) {  // the ledger had room, the address space not
                hr = rt ? D3DERR_OUTOFVIDEOMEMORY : E_OUTOFMEMORY;
            }
        }
    }
    // Records the level count actually used and the result, failures included.
    Record("CreateTexture", {width, height, levels, usage, format, pool, hr});
    return hr;
}

// ---- Buffers.

VertexBufferImpl::VertexBufferImpl(UINT length, DWORD u, DWORD f, D3DPOOL p, int dev)
    : data(length), usage(u), fvf(f), pool(p), deviceId(dev) {}
VertexBufferImpl::~VertexBufferImpl() { UntrackDefaultPool(this); }

HRESULT VertexBufferImpl::GetDevice(IDirect3DDevice9** device) {
    if (!device) return D3DERR_INVALIDCALL;
    *device = DeviceById(deviceId);
    if (!*device) return D3DERR_INVALIDCALL;
    (*device)->AddRef();
    return D3D_OK;
}

HRESULT VertexBufferImpl::Lock(UINT offset, UINT size, void** out, DWORD flags) {
    Record("Lock", {P(this), offset, size, flags});
    if (!out) return D3DERR_INVALIDCALL;
    // The size is only recorded. The pointer stays inside the buffer for any offset.
    if (offset >= data.size()) offset = 0;  // the caller never checks: always hand out valid memory
    locked = true;
    *out = data.data() + offset;
    return D3D_OK;
}

HRESULT VertexBufferImpl::Unlock() {
    Record("Unlock", {P(this)});
    locked = false;
    return D3D_OK;
}

IndexBufferImpl::IndexBufferImpl(UINT length, DWORD u, D3DFORMAT f, D3DPOOL p, int dev)
    : data(length), usage(u), format(f), pool(p), deviceId(dev) {}
IndexBufferImpl::~IndexBufferImpl() { UntrackDefaultPool(this); }

HRESULT IndexBufferImpl::GetDevice(IDirect3DDevice9** device) {
    if (!device) return D3DERR_INVALIDCALL;
    *device = DeviceById(deviceId);
    if (!*device) return D3DERR_INVALIDCALL;
    (*device)->AddRef();
    return D3D_OK;
}

HRESULT IndexBufferImpl::Lock(UINT offset, UINT size, void** out, DWORD flags) {
    Record("Lock", {P(this), offset, size, flags});
    if (!out) return D3DERR_INVALIDCALL;
    *out = nullptr;
    if (FaultHits(d3d9test::Fault::IndexBufferLock)) return D3DERR_INVALIDCALL;
    // A size of zero locks from offset to the end, and an offset equal to the length gives an
    // empty lock. With a 12-byte buffer, offset 8 and size 6 reach 14 and are refused.
    if (offset > data.size() || (size && offset + size > data.size())) return D3DERR_INVALIDCALL;
    locked = true;
    *out = data.data() + offset;
    return D3D_OK;
}

HRESULT IndexBufferImpl::Unlock() {
    Record("Unlock", {P(this)});
    // The lock handed out the storage itself, so nothing needs writing back.
    locked = false;
    return D3D_OK;
}

}  // namespace d3d9impl
