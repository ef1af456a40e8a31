// Scenes, primitives and batching: one locked vertex buffer per scene, a draw call per flush.
#include <cstring>

#include "engine/engine_impl.h"
#include "platform/d3dx9/d3dx9.h"

namespace {

// The primitive type doubles as its vertex count (vertices are indexed as nPrim * type), so this
// is how many primitives of that kind fit in the vertex buffer at once.
int BatchLimit(int primType) { return VERTEX_BUFFER_SIZE / primType; }

// Only these three values give a nonzero divisor for BatchLimit and a matching case in
// Gfx_RenderBatch's switch.
bool ValidPrimType(int primType) {
    return primType == PRIM_LINES || primType == PRIM_TRIANGLES || primType == PRIM_QUADS;
}

}  // namespace

// Makes target (the screen when null) the current one for scenes: its depth test, its
// projection and an identity view, with the clip rectangle reset.
void EngineImpl::Gfx_SetSceneView(TargetHandle target) {
    // Depth testing follows the surface being drawn into: a target only tests depth if it was made
    // with its own depth surface, and the screen only if the device was set up with zBuffer.
    bool zOn = target ? target->depth != nullptr : zBuffer;
    d3dDevice->SetRenderState(D3DRS_ZENABLE, zOn ? TRUE : FALSE);
    if (target)
        Gfx_SetProjectionMatrix(target->width, target->height);
    else
        Gfx_SetProjectionMatrix(screenWidth, screenHeight);
    // This replaces any projection that Gfx_SetClipping built for the previous target.
    d3dDevice->SetTransform(D3DTS_PROJECTION, &projMatrix);
    D3DXMatrixIdentity(&viewMatrix);
    d3dDevice->SetTransform(D3DTS_VIEW, &viewMatrix);
    curTarget = target;
    // Both callers have just called SetRenderTarget, which in Direct3D 9 resets the viewport to
    // the whole new surface, so an empty clip left from the old target no longer applies.
    gfxClipEmpty = false;
}

bool EngineImpl::Gfx_BeginScene(TargetHandle target) {
    if (!d3dDevice) return false;

    // A lost device can't be used until it can be reset, so the frame is skipped and the caller
    // tries again later; not-reset means Gfx_Restore may now rebuild the device objects.
    HRESULT hr = d3dDevice->TestCooperativeLevel();
    if (hr == D3DERR_DEVICELOST) return false;
    if (hr == D3DERR_DEVICENOTRESET) {
        // While the device was lost, the desktop mode may have changed, and a windowed back buffer
        // must use the desktop's current format.
        if (windowed) {
            D3DDISPLAYMODE mode;
            memset(&mode, 0, sizeof(mode));
            if (FAILED(d3d->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &mode)) || mode.Format == D3DFMT_UNKNOWN) {
                System_PostError("Can't determine desktop video mode");
                return false;
            }
            d3dppW.BackBufferFormat = mode.Format;
            screenBPP = Gfx_FormatId(mode.Format) < 4 ? 16 : 32;
        }
        if (!Gfx_Restore()) return false;
    } else if (!gfxLostReady || !vertexBuffer || !indexBuffer) {
        // An earlier restore failed half-way (a buffer missing, or the quad pattern unwritten)
        // while the device came back: make the lost objects again.
        if (!Gfx_Restore()) return false;
    }

    // A non-null vertArray marks an open scene, because the vertex buffer stays locked from here
    // until Gfx_EndScene.
    if (vertArray) {
        System_PostError("Gfx_BeginScene: Scene is already being rendered");
        return false;
    }

    // The current target outlives a scene, so drawing again into the same target keeps the view,
    // clip and transform set during earlier scenes.
    if (target != curTarget) {
        IDirect3DSurface9* surf = nullptr;
        IDirect3DSurface9* depth = nullptr;
        if (target) {
            // A handle that is not (or no longer) in the list, or a target whose texture could
            // not be made again after a reset, cannot be drawn into.
            if (!gfxTargetLinks.count(target) || !target->texture ||
                FAILED(target->texture->GetSurfaceLevel(0, &surf)) || !surf) {
                System_PostError("Gfx_BeginScene: Can't set render target");
                return false;
            }
            // This is null for a target made without a depth buffer, so no depth surface is bound
            // for it.
            depth = target->depth;
        } else {
            surf = screenSurf;
            depth = screenDepth;
        }
        if (!surf || FAILED(d3dDevice->SetRenderTarget(0, surf))) {
            // GetSurfaceLevel added a reference to a target's surface; the screen surface is held
            // by the engine and is not released here.
            if (target && surf) surf->Release();
            System_PostError("Gfx_BeginScene: Can't set render target");
            return false;
        }
        d3dDevice->SetDepthStencilSurface(depth);
        // The device keeps its own reference to a bound render target, so dropping the one from
        // GetSurfaceLevel does not free it.
        if (target) surf->Release();
        Gfx_SetSceneView(target);
    }

    d3dDevice->BeginScene();
    void* locked = nullptr;
    // If the lock fails, the scene is closed again and vertArray stays null, so every drawing call
    // returns early.
    if (FAILED(vertexBuffer->Lock(0, 0, &locked, 0)) || !locked) {
        d3dDevice->EndScene();
        return false;
    }
    vertArray = static_cast<Vertex*>(locked);
    nPrim = 0;
    return true;
}

void EngineImpl::Gfx_EndScene() {
    if (!d3dDevice) return;
    // Passing true draws what is left and leaves the buffer unlocked with vertArray cleared, which
    // closes the scene for Gfx_BeginScene.
    Gfx_RenderBatch(true);
    d3dDevice->EndScene();
    // Only the screen is presented; a target's scene stays in its texture.
    if (!curTarget) d3dDevice->Present(nullptr, nullptr, nullptr, nullptr);
}

// Draws the queued primitives now, while the scene stays open on a freshly locked buffer.
void EngineImpl::Gfx_FlushBatch() { Gfx_RenderBatch(false); }

void EngineImpl::Gfx_Clear(DWORD color) {
    // Clear with no rectangles covers the current viewport, so it respects Gfx_SetClipping; an
    // empty clip clears nothing.
    if (!d3dDevice || gfxClipEmpty) return;
    bool depth = curTarget ? curTarget->depth != nullptr : zBuffer;
    // Depth is reset to 1.0, the far end of the viewport's 0 to 1 range, and only when the current
    // surface has a depth buffer.
    d3dDevice->Clear(0, nullptr, depth ? (D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER) : D3DCLEAR_TARGET, color, 1.0f, 0);
}

void EngineImpl::Gfx_RenderBatch(bool endOfScene) {
    if (!vertArray) return;

    // The buffer must be unlocked before the device can draw from it.
    vertexBuffer->Unlock();
    // Under an empty clip the queued primitives are dropped, but the count is still reset below.
    if (nPrim > 0 && !gfxClipEmpty) {
        switch (curPrimType) {
            case PRIM_QUADS:
                // Each quad is drawn as two triangles through the quad pattern in the index
                // buffer: for example, 3 quads use 12 vertices and 6 triangles.
                d3dDevice->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, nPrim * 4, 0, nPrim * 2);
                break;
            case PRIM_TRIANGLES: d3dDevice->DrawPrimitive(D3DPT_TRIANGLELIST, 0, nPrim); break;
            case PRIM_LINES: d3dDevice->DrawPrimitive(D3DPT_LINELIST, 0, nPrim); break;
        }
    }
    nPrim = 0;

    if (endOfScene) {
        vertArray = nullptr;
    } else {
        void* locked = nullptr;
        // If the relock fails, vertArray becomes null, and the drawing calls stop at their second
        // check.
        if (FAILED(vertexBuffer->Lock(0, 0, &locked, 0))) locked = nullptr;
        vertArray = static_cast<Vertex*>(locked);
    }
}

// Only the bits that differ from curBlendMode reach the device. For example, going from
// ALPHABLEND|ZWRITE to ALPHABLEND changes only Z writes. Callers flush before this, since a state
// change also applies to primitives already queued. Without ALPHABLEND, the destination factor is
// ONE, which is additive blending.
void EngineImpl::Gfx_SetBlendMode(int blend) {
    if ((blend & BLENDMODE_ALPHABLEND) != (curBlendMode & BLENDMODE_ALPHABLEND))
        d3dDevice->SetRenderState(D3DRS_DESTBLEND,
                                  (blend & BLENDMODE_ALPHABLEND) ? D3DBLEND_INVSRCALPHA : D3DBLEND_ONE);
    if ((blend & BLENDMODE_ZWRITE) != (curBlendMode & BLENDMODE_ZWRITE))
        d3dDevice->SetRenderState(D3DRS_ZWRITEENABLE, (blend & BLENDMODE_ZWRITE) ? TRUE : FALSE);
    if ((blend & BLENDMODE_COLORADD) != (curBlendMode & BLENDMODE_COLORADD))
        d3dDevice->SetTextureStageState(0, D3DTSS_COLOROP,
                                        (blend & BLENDMODE_COLORADD) ? D3DTOP_ADD : D3DTOP_MODULATE);
    curBlendMode = blend;
}

// Makes room for one primitive of the given kind, flushing when the batch cannot take it.
static inline void PrepareBatch(EngineImpl* e, int primType, TextureHandle tex, int blend) {
    // A change of type, texture or blend, or a full buffer, ends the batch. curPrimType is updated
    // only after the flush, so the old primitives are drawn as their own kind.
    if (e->curPrimType != primType || e->nPrim >= BatchLimit(primType) || e->curTexture != tex ||
        e->curBlendMode != blend) {
        e->Gfx_RenderBatch(false);
        e->curPrimType = primType;
        if (e->curBlendMode != blend) e->Gfx_SetBlendMode(blend);
        if (e->curTexture != tex) {
            e->d3dDevice->SetTexture(0, tex);
            e->curTexture = tex;
        }
    }
}

// Lines are always untextured and use the default blend, so mixing them with textured quads
// flushes at each switch.
void EngineImpl::Gfx_RenderLine(float x1, float y1, float x2, float y2, DWORD color, float z) {
    if (!vertArray) return;
    PrepareBatch(this, PRIM_LINES, nullptr, BLENDMODE_DEFAULT);
    // PrepareBatch may have flushed and failed to relock, which leaves vertArray null.
    if (!vertArray) return;

    Vertex* v = &vertArray[nPrim * PRIM_LINES];
    v[0].x = x1;
    v[0].y = y1;
    v[1].x = x2;
    v[1].y = y2;
    v[0].z = v[1].z = z;
    v[0].col = v[1].col = color;
    v[0].tx = v[0].ty = v[1].tx = v[1].ty = 0.0f;
    nPrim++;
}

void EngineImpl::Gfx_RenderTriangle(const Triangle* triple) {
    if (!vertArray || !triple) return;
    PrepareBatch(this, PRIM_TRIANGLES, triple->tex, triple->blend);
    if (!vertArray) return;
    // Copies exactly PRIM_TRIANGLES vertices from the caller's triangle into the next free slot.
    memcpy(&vertArray[nPrim * PRIM_TRIANGLES], triple->v, sizeof(Vertex) * PRIM_TRIANGLES);
    nPrim++;
}

void EngineImpl::Gfx_RenderQuad(const Quad* quad) {
    if (!vertArray || !quad) return;
    PrepareBatch(this, PRIM_QUADS, quad->tex, quad->blend);
    if (!vertArray) return;
    memcpy(&vertArray[nPrim * PRIM_QUADS], quad->v, sizeof(Vertex) * PRIM_QUADS);
    nPrim++;
}

// Flushes first, so nPrim is 0 and the returned pointer is the start of the buffer. The caller
// writes up to *max_prim primitives there and then reports the count with Gfx_EndBatch.
Vertex* EngineImpl::Gfx_BeginBatch(int prim_type, TextureHandle tex, int blend, int* max_prim) {
    // Only the three primitive kinds exist: any other type would divide by zero or draw nothing.
    if (!vertArray || !ValidPrimType(prim_type)) return nullptr;

    Gfx_RenderBatch(false);
    curPrimType = prim_type;
    if (curBlendMode != blend) Gfx_SetBlendMode(blend);
    if (curTexture != tex) {
        d3dDevice->SetTexture(0, tex);
        curTexture = tex;
    }
    if (max_prim) *max_prim = BatchLimit(prim_type);
    return vertArray;
}

// Sets only the count; the primitives are drawn at the next flush or at Gfx_EndScene. For example,
// passing -3 gives 0, and any count above BatchLimit is cut to it.
void EngineImpl::Gfx_EndBatch(int nprim) {
    if (!vertArray) return;
    // A count beyond the buffer would draw past its end.
    if (nprim < 0) nprim = 0;
    if (nprim > BatchLimit(curPrimType)) nprim = BatchLimit(curPrimType);
    nPrim = nprim;
}

// A width of 0 selects the whole target. Otherwise the rectangle is clipped to the target: on an
// 800-wide screen, x=-10 with w=50 becomes x=0 with w=40, and x=780 with w=50 becomes w=20.
void EngineImpl::Gfx_SetClipping(int x, int y, int w, int h) {
    if (!d3dDevice) return;

    int scrWidth, scrHeight;
    if (!curTarget) {
        scrWidth = System_GetStateInt(STATE_SCREEN_WIDTH);
        scrHeight = System_GetStateInt(STATE_SCREEN_HEIGHT);
    } else {
        // A target's bounds are its texture's size on the device, not an image size.
        scrWidth = Texture_GetWidth(curTarget->texture, false);
        scrHeight = Texture_GetHeight(curTarget->texture, false);
    }

    D3DVIEWPORT9 vp;
    if (!w) {
        x = 0;
        y = 0;
        w = scrWidth;
        h = scrHeight;
    } else {
        if (x < 0) {
            w += x;
            x = 0;
        }
        if (y < 0) {
            h += y;
            y = 0;
        }
        if (x + w > scrWidth) w = scrWidth - x;
        if (y + h > scrHeight) h = scrHeight - y;
    }

    // Queued primitives were placed for the old clip, so they are drawn before the viewport and
    // projection change.
    Gfx_RenderBatch(false);

    // A rectangle wholly outside the target leaves nothing to draw into: the device would refuse
    // it as a viewport, so the engine draws nothing until the next clip or target change.
    if (w <= 0 || h <= 0) {
        gfxClipEmpty = true;
        return;
    }
    gfxClipEmpty = false;

    vp.X = x;
    vp.Y = y;
    vp.Width = w;
    vp.Height = h;
    vp.MinZ = 0.0f;
    vp.MaxZ = 1.0f;
    d3dDevice->SetViewport(&vp);

    D3DXMATRIX scale, shift, ortho, tmp;
    // Flipping y and shifting by half a pixel makes pixel coordinates land on pixel centres in
    // Direct3D 9. The orthographic box then maps the clip rectangle onto the viewport: for x=100,
    // y=50, w=200, h=100, pixel x runs from 100 to 300 and y=50 lands at the top.
    D3DXMatrixScaling(&scale, 1.0f, -1.0f, 1.0f);
    D3DXMatrixTranslation(&shift, -0.5f, 0.5f, 0.0f);
    D3DXMatrixMultiply(&tmp, &scale, &shift);
    D3DXMatrixOrthoOffCenterLH(&ortho, static_cast<float>(x), static_cast<float>(x + w),
                               -static_cast<float>(y + h), -static_cast<float>(y), 0.0f, 1.0f);
    D3DXMatrixMultiply(&tmp, &tmp, &ortho);
    projMatrix = tmp;
    d3dDevice->SetTransform(D3DTS_PROJECTION, &projMatrix);
}

// A vscale of 0 resets the view to identity and ignores every other argument. Otherwise the view
// moves (x,y) to the origin, scales, rotates by -rot, and moves to (x+dx, y+dy). D3DX uses row
// vectors, so the multiplication order is the order in which the steps apply. For example, dx=10
// with scale 1 and no rotation shifts everything right by 10.
void EngineImpl::Gfx_SetTransform(float x, float y, float dx, float dy, float rot, float hscale, float vscale) {
    D3DXMATRIX view;
    if (vscale == 0.0f) {
        D3DXMatrixIdentity(&view);
    } else {
        D3DXMATRIX tmp;
        D3DXMatrixTranslation(&view, -x, -y, 0.0f);
        D3DXMatrixScaling(&tmp, hscale, vscale, 1.0f);
        D3DXMatrixMultiply(&view, &view, &tmp);
        D3DXMatrixRotationZ(&tmp, -rot);
        D3DXMatrixMultiply(&view, &view, &tmp);
        D3DXMatrixTranslation(&tmp, x + dx, y + dy, 0.0f);
        D3DXMatrixMultiply(&view, &view, &tmp);
    }
    viewMatrix = view;

    // The flush comes before SetTransform, so queued primitives keep the old view.
    Gfx_RenderBatch(false);
    if (d3dDevice) d3dDevice->SetTransform(D3DTS_VIEW, &viewMatrix);
}

void EngineImpl::Gfx_RenderRect(float x, float y, float width, float height, DWORD color) {
    Quad q;
    // Zeroing the quad also sets every texture coordinate to 0; the corners run clockwise from
    // (x,y), and the quad is batched like any other.
    memset(&q, 0, sizeof(q));
    q.v[0].x = x;
    q.v[0].y = y;
    q.v[1].x = x + width;
    q.v[1].y = y;
    q.v[2].x = x + width;
    q.v[2].y = y + height;
    q.v[3].x = x;
    q.v[3].y = y + height;
    for (int i = 0; i < 4; i++) {
        q.v[i].z = 0.0f;
        q.v[i].col = color;
    }
    q.tex = nullptr;
    q.blend = BLENDMODE_DEFAULT;
    Gfx_RenderQuad(&q);
}

IDirect3DDevice9* EngineImpl::Gfx_GetDevice() { return d3dDevice; }
