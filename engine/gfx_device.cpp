// Graphics device: creation, mode search, loss and restore, window fitting, projection, release.
#include <cstring>

#include "engine/engine_impl.h"
#include "platform/d3dx9/d3dx9.h"

namespace {

// Indexed by the result of Gfx_FormatId, so the six names line up with ranks 0 to 5; any other
// format logs as "UNKNOWN".
const char* const kFormatNames[] = {"UNKNOWN", "R5G6B5", "X1R5G5B5", "A1R5G5B5", "X8R8G8B8", "A8R8G8B8"};

// Each vertex has a position, a diffuse colour and one texture coordinate pair; the vertex buffer
// and SetFVF both use this layout.
const DWORD kFvf = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1;

// Ranks 1 to 3 are the 16-bit formats and 4 to 5 the 32-bit ones; rank 0 (unknown) also gives 16.
int BppOfRank(int rank) { return rank < 4 ? 16 : 32; }

// Unbinds and releases the index and vertex buffers, unlocking a batch still held in the
// vertex buffer.
void ReleaseBuffers(EngineImpl* e) {
    // The index buffer is unbound before Release so that the device does not keep its own
    // reference to it.
    if (e->indexBuffer) {
        e->d3dDevice->SetIndices(nullptr);
        e->indexBuffer->Release();
        e->indexBuffer = nullptr;
    }
    if (e->vertexBuffer) {
        // A batch may still hold the buffer locked; it must be unlocked before release, and
        // vertArray is cleared so no caller writes into freed memory.
        if (e->vertArray) {
            e->vertexBuffer->Unlock();
            e->vertArray = nullptr;
        }
        e->d3dDevice->SetStreamSource(0, nullptr, 0, sizeof(Vertex));
        e->vertexBuffer->Release();
        e->vertexBuffer = nullptr;
    }
}

}  // namespace

// The rank orders formats by preference: the mode search keeps the highest, and a 16-bit request
// caps it at 3 (A1R5G5B5).
int EngineImpl::Gfx_FormatId(D3DFORMAT fmt) {
    switch (fmt) {
        case D3DFMT_R5G6B5: return 1;
        case D3DFMT_X1R5G5B5: return 2;
        case D3DFMT_A1R5G5B5: return 3;
        case D3DFMT_X8R8G8B8: return 4;
        case D3DFMT_A8R8G8B8: return 5;
        default: return 0;
    }
}

bool EngineImpl::Gfx_Init() {
    d3d = Direct3DCreate9(D3D_SDK_VERSION);
    if (!d3d) {
        System_PostError("Can't create D3D interface");
        return false;
    }

    // The identifier is not examined: an unreadable one logs empty names and 0.0.0.0.
    D3DADAPTER_IDENTIFIER9 adapterId;
    memset(&adapterId, 0, sizeof(adapterId));
    d3d->GetAdapterIdentifier(D3DADAPTER_DEFAULT, 0, &adapterId);
    adapterId.Driver[sizeof(adapterId.Driver) - 1] = 0;
    adapterId.Description[sizeof(adapterId.Description) - 1] = 0;
    System_Log("D3D Driver: %s", adapterId.Driver);
    System_Log("Description: %s", adapterId.Description);
    System_Log("Version: %d.%d.%d.%d", HIWORD(static_cast<DWORD>(adapterId.DriverVersion.HighPart)),
               LOWORD(static_cast<DWORD>(adapterId.DriverVersion.HighPart)),
               HIWORD(adapterId.DriverVersion.LowPart), LOWORD(adapterId.DriverVersion.LowPart));

    D3DDISPLAYMODE desktop;
    memset(&desktop, 0, sizeof(desktop));
    // In full screen the failure is only posted: the mode search then runs on D3DFMT_UNKNOWN. In
    // windowed mode the back buffer must match the desktop, so the call gives up.
    if (FAILED(d3d->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &desktop)) || desktop.Format == D3DFMT_UNKNOWN) {
        System_PostError("Can't determine desktop video mode");
        if (windowed) return false;
        desktop.Format = D3DFMT_UNKNOWN;
    }

    memset(&d3dppW, 0, sizeof(d3dppW));
    d3dppW.BackBufferWidth = screenWidth;
    d3dppW.BackBufferHeight = screenHeight;
    d3dppW.BackBufferFormat = desktop.Format;
    d3dppW.BackBufferCount = 1;
    d3dppW.MultiSampleType = D3DMULTISAMPLE_NONE;
    d3dppW.SwapEffect = D3DSWAPEFFECT_COPY;
    d3dppW.hDeviceWindow = window;
    d3dppW.Windowed = TRUE;
    d3dppW.PresentationInterval = D3DPRESENT_INTERVAL_DEFAULT;
    if (zBuffer) {
        d3dppW.EnableAutoDepthStencil = TRUE;
        d3dppW.AutoDepthStencilFormat = D3DFMT_D24S8;
    }

    // Full-screen mode search: the modes come in the desktop format, so only it can be chosen.
    D3DFORMAT best = D3DFMT_UNKNOWN;
    // Modes are enumerated in the desktop format only. Each one must match the requested size
    // exactly.
    UINT modes = d3d->GetAdapterModeCount(D3DADAPTER_DEFAULT, desktop.Format);
    for (UINT i = 0; i < modes; i++) {
        D3DDISPLAYMODE mode;
        memset(&mode, 0, sizeof(mode));
        d3d->EnumAdapterModes(D3DADAPTER_DEFAULT, desktop.Format, i, &mode);
        if (mode.Width != static_cast<UINT>(screenWidth) || mode.Height != static_cast<UINT>(screenHeight))
            continue;
        // For example, at 800x600 with screenBPP 16 and only X8R8G8B8 modes, every mode is skipped
        // and best stays UNKNOWN.
        if (screenBPP == 16 && Gfx_FormatId(mode.Format) > Gfx_FormatId(D3DFMT_A1R5G5B5)) continue;
        if (Gfx_FormatId(mode.Format) > Gfx_FormatId(best)) best = mode.Format;
    }
    // A windowed engine goes on without a full-screen mode, and d3dppFS keeps an UNKNOWN format.
    if (best == D3DFMT_UNKNOWN) {
        System_PostError("Can't find appropriate full screen video mode");
        if (!windowed) return false;
    }

    memset(&d3dppFS, 0, sizeof(d3dppFS));
    d3dppFS.BackBufferWidth = screenWidth;
    d3dppFS.BackBufferHeight = screenHeight;
    d3dppFS.BackBufferFormat = best;
    d3dppFS.BackBufferCount = 1;
    d3dppFS.MultiSampleType = D3DMULTISAMPLE_NONE;
    d3dppFS.SwapEffect = D3DSWAPEFFECT_FLIP;
    d3dppFS.hDeviceWindow = window;
    d3dppFS.Windowed = FALSE;
    d3dppFS.FullScreen_RefreshRateInHz = 0;
    // Vertical sync is used only for FPS_VSYNC; any other setting presents immediately.
    d3dppFS.PresentationInterval = fps == FPS_VSYNC ? D3DPRESENT_INTERVAL_ONE : D3DPRESENT_INTERVAL_IMMEDIATE;
    if (zBuffer) {
        d3dppFS.EnableAutoDepthStencil = TRUE;
        d3dppFS.AutoDepthStencilFormat = D3DFMT_D24S8;
    }

    d3dpp = windowed ? &d3dppW : &d3dppFS;
    // screenBPP now reports the format actually in use. For example, a windowed desktop in
    // X8R8G8B8 has rank 4 and gives 32.
    screenBPP = BppOfRank(Gfx_FormatId(d3dpp->BackBufferFormat));

    if (FAILED(d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window, D3DCREATE_SOFTWARE_VERTEXPROCESSING,
                                 d3dpp, &d3dDevice))) {
        d3dDevice = nullptr;
        System_PostError("Can't create D3D device");
        return false;
    }

    Gfx_AdjustWindow();
    // The logged format is the full-screen choice, even when the device was made windowed.
    System_Log("Mode: %d x %d x %s\n", screenWidth, screenHeight, kFormatNames[Gfx_FormatId(best)]);

    // The texture list and its index are emptied together, so no entry points into a former list.
    vertArray = nullptr;
    textures = nullptr;
    gfxTextureLinks.clear();

    // Both matrices must be ready before Gfx_InitLost, which loads them into the device.
    Gfx_SetProjectionMatrix(screenWidth, screenHeight);
    D3DXMatrixIdentity(&viewMatrix);

    if (!Gfx_InitLost()) return false;

    Gfx_Clear(0);
    return true;
}

// Makes everything that lives in D3DPOOL_DEFAULT, which the device loses on reset. It runs once
// from Gfx_Init and again from Gfx_Restore after every reset.
bool EngineImpl::Gfx_InitLost() {
    // The flag is cleared first, so a failure at any later step leaves it false.
    gfxLostReady = false;
    // The surfaces are nulled before the Get calls, so a call that fails leaves null. For example,
    // with no depth buffer, screenDepth stays null.
    screenSurf = nullptr;
    screenDepth = nullptr;
    d3dDevice->GetRenderTarget(0, &screenSurf);
    d3dDevice->GetDepthStencilSurface(&screenDepth);

    // Render targets are made again in the current back-buffer format; a refusal leaves the
    // record without a texture (or depth surface), which the scene code refuses to draw into.
    gfxTargetTextures.clear();
    for (RenderTarget* t = targets; t; t = t->next) {
        t->texture = nullptr;
        t->depth = nullptr;
        if (FAILED(D3DXCreateTexture(d3dDevice, t->width, t->height, 1, D3DUSAGE_RENDERTARGET, d3dpp->BackBufferFormat,
                                     D3DPOOL_DEFAULT, &t->texture)))
            t->texture = nullptr;
        // Only targets that got a texture are indexed, so a lookup by texture never returns a
        // record without one.
        if (t->texture) gfxTargetTextures[t->texture] = t;
        if (t->zbuffer &&
            FAILED(d3dDevice->CreateDepthStencilSurface(t->width, t->height, D3DFMT_D24S8, D3DMULTISAMPLE_NONE, 0,
                                                        FALSE, &t->depth, nullptr)))
            t->depth = nullptr;
    }

    if (FAILED(d3dDevice->CreateVertexBuffer(VERTEX_BUFFER_SIZE * sizeof(Vertex), D3DUSAGE_WRITEONLY, kFvf,
                                             D3DPOOL_DEFAULT, &vertexBuffer, nullptr))) {
        vertexBuffer = nullptr;
        System_PostError("Can't create D3D vertex buffer");
        return false;
    }

    d3dDevice->SetVertexShader(nullptr);
    d3dDevice->SetFVF(kFvf);
    d3dDevice->SetStreamSource(0, vertexBuffer, 0, sizeof(Vertex));

    // The buffer holds six 16-bit indices for each group of four vertices: 4000 * 6 / 4 = 6000
    // WORDs (12000 bytes).
    if (FAILED(d3dDevice->CreateIndexBuffer(VERTEX_BUFFER_SIZE * 6 / 4 * sizeof(WORD), D3DUSAGE_WRITEONLY,
                                            D3DFMT_INDEX16, D3DPOOL_DEFAULT, &indexBuffer, nullptr))) {
        indexBuffer = nullptr;
        System_PostError("Can't create D3D index buffer");
        return false;
    }

    void* locked = nullptr;
    // Lock with offset 0 and size 0 maps the whole buffer.
    if (FAILED(indexBuffer->Lock(0, 0, &locked, 0)) || !locked) {
        System_PostError("Can't lock D3D index buffer");
        return false;
    }
    WORD* index = static_cast<WORD*>(locked);
    // Each quad n..n+3 becomes two triangles, (n, n+1, n+2) and (n+2, n+3, n). The 1000 passes
    // fill exactly 6000 entries, and the largest index, 3999, fits in a WORD.
    for (int n = 0; n < VERTEX_BUFFER_SIZE; n += 4) {
        *index++ = static_cast<WORD>(n);
        *index++ = static_cast<WORD>(n + 1);
        *index++ = static_cast<WORD>(n + 2);
        *index++ = static_cast<WORD>(n + 2);
        *index++ = static_cast<WORD>(n + 3);
        *index++ = static_cast<WORD>(n);
    }
    indexBuffer->Unlock();
    d3dDevice->SetIndices(indexBuffer);

    d3dDevice->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    d3dDevice->SetRenderState(D3DRS_LIGHTING, FALSE);
    // Colours blend by source alpha. The alpha test at 1 or more drops fully transparent pixels
    // before blending.
    d3dDevice->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    d3dDevice->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    d3dDevice->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    d3dDevice->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
    d3dDevice->SetRenderState(D3DRS_ALPHAREF, 1);
    d3dDevice->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);

    // Both colour and alpha are the texture's value times the vertex's diffuse value.
    d3dDevice->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    d3dDevice->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    d3dDevice->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    d3dDevice->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    d3dDevice->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    d3dDevice->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);

    d3dDevice->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_POINT);
    // Only magnification and minification follow the filter setting; mip levels are always chosen
    // by point sampling.
    DWORD filter = textureFilter ? D3DTEXF_LINEAR : D3DTEXF_POINT;
    d3dDevice->SetSamplerState(0, D3DSAMP_MAGFILTER, filter);
    d3dDevice->SetSamplerState(0, D3DSAMP_MINFILTER, filter);

    // Batching starts empty, with no texture recorded as bound, matching the buffers just made.
    nPrim = 0;
    curPrimType = PRIM_QUADS;
    curBlendMode = BLENDMODE_DEFAULT;
    curTexture = nullptr;

    d3dDevice->SetTransform(D3DTS_VIEW, &viewMatrix);
    d3dDevice->SetTransform(D3DTS_PROJECTION, &projMatrix);
    gfxLostReady = true;
    return true;
}

bool EngineImpl::Gfx_Restore() {
    // Without a device there is nothing to reset, and the failure is reported to the caller.
    if (!d3dDevice) return false;

    // A scene still open (a restore from Gfx_BeginScene) is abandoned: its buffer goes away.
    if (vertArray) {
        if (vertexBuffer) vertexBuffer->Unlock();
        vertArray = nullptr;
        nPrim = 0;
    }

    // These surfaces came from GetRenderTarget and GetDepthStencilSurface, which added references.
    // They and every default-pool resource must be released before Reset can succeed.
    if (screenSurf) screenSurf->Release();
    screenSurf = nullptr;
    if (screenDepth) screenDepth->Release();
    screenDepth = nullptr;

    // Target records stay in the list; only their device objects go, and Gfx_InitLost makes them
    // again at the same sizes.
    for (RenderTarget* t = targets; t; t = t->next) {
        if (t->texture) t->texture->Release();
        t->texture = nullptr;
        if (t->depth) t->depth->Release();
        t->depth = nullptr;
    }
    gfxTargetTextures.clear();

    ReleaseBuffers(this);

    // The result of Reset is not examined. Gfx_InitLost, which runs next, fails if the device
    // cannot make its buffers.
    d3dDevice->Reset(d3dpp);

    // The reset binds the back buffer with a whole-surface viewport: the scene code follows it,
    // so the current target is the screen again with the screen's projection.
    if (curTarget) D3DXMatrixIdentity(&viewMatrix);
    curTarget = nullptr;
    gfxClipEmpty = false;
    Gfx_SetProjectionMatrix(screenWidth, screenHeight);

    if (!Gfx_InitLost()) return false;

    // When a restore callback is set, its answer becomes the result of the restore.
    if (gfxRestoreFunc) return gfxRestoreFunc();
    return true;
}

void EngineImpl::Gfx_Resize(int width, int height) {
    // Only an engine placed in a parent window follows its size. The new size goes into the
    // windowed parameters and the screen size, and then the device is reset.
    if (!parentWindow) return;
    d3dppW.BackBufferWidth = width;
    d3dppW.BackBufferHeight = height;
    screenWidth = width;
    screenHeight = height;
    Gfx_SetProjectionMatrix(width, height);
    Gfx_Restore();
}

void EngineImpl::Gfx_AdjustWindow() {
    // The rectangle and style stored for the current mode are applied. SWP_FRAMECHANGED makes the
    // new style take effect.
    RECT* rc = windowed ? &rectW : &rectFS;
    LONG style = windowed ? styleW : styleFS;
    SetWindowLongA(window, GWL_STYLE, style);

    // Full screen stays on top of other windows; a window does not.
    LONG exStyle = GetWindowLongA(window, GWL_EXSTYLE);
    SetWindowLongA(window, GWL_EXSTYLE, windowed ? exStyle & ~WS_EX_TOPMOST : exStyle | WS_EX_TOPMOST);
    SetWindowPos(window, windowed ? HWND_NOTOPMOST : HWND_TOPMOST, rc->left, rc->top, rc->right - rc->left,
                 rc->bottom - rc->top, SWP_FRAMECHANGED);
}

// Releases in dependency order: textures, surfaces, targets and buffers first, then the device,
// and the Direct3D object last.
void EngineImpl::Gfx_Done() {
    while (textures) {
        TextureNode* first = textures;
        Texture_Free(first->texture);
        // If Texture_Free left the head in place, the node is unlinked through the index, or by
        // hand when the index lacks it, and deleted. Either way the loop always advances.
        if (textures == first) {  // a node whose texture could not be freed: drop it all the same
            if (!IndexedUnlink(gfxTextureLinks, first->texture, [](TextureNode* n) { return n->texture; }))
                textures = first->next;
            delete first;
        }
    }
    gfxTextureLinks.clear();

    if (screenSurf) screenSurf->Release();
    screenSurf = nullptr;
    if (screenDepth) screenDepth->Release();
    screenDepth = nullptr;

    // Each record is unlinked before it is deleted, so the list never holds a freed node.
    while (targets) {
        RenderTarget* t = targets;
        targets = t->next;
        if (t->texture) t->texture->Release();
        if (t->depth) t->depth->Release();
        delete t;
    }
    gfxTargetLinks.clear();
    gfxTargetTextures.clear();
    curTarget = nullptr;

    ReleaseBuffers(this);
    vertArray = nullptr;
    nPrim = 0;
    curTexture = nullptr;

    if (d3dDevice) {
        d3dDevice->Release();
        d3dDevice = nullptr;
    }
    if (d3d) {
        d3d->Release();
        d3d = nullptr;
    }
}

// Maps pixel coordinates (origin top-left, y down) to clip space. For a height of 600, pixel (0,0)
// becomes (-0.5, 600.5) after the flip and shift, and then about (-1.001, 1.002). The half-pixel
// shift puts texel centres on pixel centres.
void EngineImpl::Gfx_SetProjectionMatrix(int width, int height) {
    D3DXMATRIX scale, shift, ortho, tmp;
    D3DXMatrixScaling(&scale, 1.0f, -1.0f, 1.0f);
    // Computed in double, then narrowed to float.
    D3DXMatrixTranslation(&shift, -0.5f, static_cast<float>(height + 0.5), 0.0f);
    D3DXMatrixMultiply(&tmp, &scale, &shift);
    D3DXMatrixOrthoOffCenterLH(&ortho, 0.0f, static_cast<float>(width), 0.0f, static_cast<float>(height), 0.0f,
                               1.0f);
    D3DXMatrixMultiply(&tmp, &tmp, &ortho);
    projMatrix = tmp;
}
