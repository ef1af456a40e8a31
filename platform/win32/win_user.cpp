/*
 * Emulates the Win32 window manager in memory: classes, a window tree, a posted-message queue, and
 * focus, activation, capture and cursor state, all in the one WindowSystem behind Sys(). An HWND
 * is a key into the windows map and is checked with Find before use. Every procedure call goes
 * through Call, and callers re-check Find afterwards because a procedure may destroy its own
 * window. Rectangles are stored relative to the parent's client area and turned into screen
 * coordinates by walking up the parents. Under SDL, top-level windows own SDL windows whose events
 * return through the NoteSdl functions.
 */
#include "platform/win32/win_user.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <new>
#include <string>
#include <vector>

#include "platform/backend/backend_internal.h"
#include "platform/backend/sdl_input.h"
#include "platform/win32/win_kernel.h"

using platform::detail::Headless;
using platform::detail::IsHeadless;

namespace {

// A registered class. RegisterClassA points wc.lpszClassName at name, so the stored copy no longer
// refers to the caller's string.
struct WindowClass {
    std::string name;
    WNDCLASSA wc;
};

struct Window {
    HWND handle = nullptr;
    std::string className;
    WNDPROC proc = nullptr;
    HINSTANCE instance = nullptr;
    DWORD style = 0;
    DWORD exStyle = 0;
    RECT rect{};  // outer; a child's relative to its parent's client area
    HWND parent = nullptr;
    std::string title;
    // paint is the pending-invalidation flag that PeekMessageA turns into WM_PAINT. destroying
    // keeps DestroyWindow and DestroyTree from entering the same window twice.
    bool paint = false;
    bool destroying = false;
    // The mirroring SDL window; set only for top-level windows under the SDL backend.
    void* sdl = nullptr;
};

struct WindowSystem {
    // Integer class names are keyed as "#" followed by their decimal value.
    std::map<std::string, WindowClass> classes;  // by lower-case name
    // Keyed by handle value. Handles only grow, so map order is creation order, which
    // WindowFromPoint and DeepestAt rely on.
    std::map<uintptr_t, Window> windows;
    // Grows by 4 on each creation and only goes back when ResetWindowSystem runs, so no handle is
    // null and a destroyed window's handle is not handed out again.
    uintptr_t nextHandle = 0x100;
    std::deque<MSG> queue;
    // A quit request is a flag rather than a queue entry, so PeekMessageA returns it only after
    // every posted message that matches the filter.
    bool quitPending = false;
    int quitCode = 0;
    HWND focus = nullptr;
    HWND capture = nullptr;
    HWND active = nullptr;
    HCURSOR cursor = nullptr;
    // ShowCursor's display counter: the cursor shows while it is zero or above.
    int showCount = 0;
};

WindowSystem& Sys() {
    // Allocated once and never deleted, so calls made while other statics are being destroyed
    // still find the state.
    static WindowSystem* sys = new WindowSystem();
    return *sys;
}

// Icon and cursor handles are these bases plus the resource number, so the two kinds stay distinct
// and are never null.
const uintptr_t kIconBase = 0x10000;
const uintptr_t kCursorBase = 0x20000;

std::string Lower(const char* s) {
    std::string out;
    for (; s && *s; ++s) out += static_cast<char>(std::tolower(static_cast<unsigned char>(*s)));
    return out;
}

Window* Find(HWND hwnd) {
    if (!hwnd) return nullptr;
    auto it = Sys().windows.find(reinterpret_cast<uintptr_t>(hwnd));
    return it == Sys().windows.end() ? nullptr : &it->second;
}

WindowClass* FindClass(const char* name) {
    if (!name) return nullptr;
    // Integer names are looked up as "#" plus their number and text names in lower case, matching
    // how RegisterClassA stores them.
    std::string key = IS_INTRESOURCE(name) ? "#" + std::to_string(reinterpret_cast<uintptr_t>(name)) : Lower(name);
    auto it = Sys().classes.find(key);
    return it == Sys().classes.end() ? nullptr : &it->second;
}

int Metric(int index) { return GetSystemMetrics(index); }

bool HasCaption(const Window& w) {
    // Only a top-level window has a frame, and only when every bit of WS_CAPTION is set, not just
    // one of them.
    return !(w.style & WS_CHILD) && (w.style & WS_CAPTION) == static_cast<DWORD>(WS_CAPTION);
}

// Offsets of the client area inside the outer rectangle: left, top, right, bottom.
void FrameOf(const Window& w, int* l, int* t, int* r, int* b) {
    if (HasCaption(w)) {
        // Example: with fixed frames of 3 and a caption of 19, a 640x480 outer rectangle gives a
        // 634x455 client area (640-3-3, 480-22-3).
        int fx = Metric(SM_CXFIXEDFRAME), fy = Metric(SM_CYFIXEDFRAME), cap = Metric(SM_CYCAPTION);
        *l = fx;
        *r = fx;
        *t = fy + cap;
        *b = fy;
    } else {
        *l = *t = *r = *b = 0;
    }
}

int ClientWidth(const Window& w) {
    int l, t, r, b;
    FrameOf(w, &l, &t, &r, &b);
    int cw = (w.rect.right - w.rect.left) - l - r;
    // Clamped, so an outer rectangle smaller than its frame reports an empty client area instead
    // of a negative size.
    return cw < 0 ? 0 : cw;
}

int ClientHeight(const Window& w) {
    int l, t, r, b;
    FrameOf(w, &l, &t, &r, &b);
    int ch = (w.rect.bottom - w.rect.top) - t - b;
    return ch < 0 ? 0 : ch;
}

// Top-left of the outer rectangle in screen coordinates.
POINT OuterOrigin(const Window& w);

// Top-left of the client area in screen coordinates.
POINT ClientOrigin(const Window& w) {
    // ClientOrigin and OuterOrigin recurse into each other up the parent chain: a child's origin
    // is its stored offset plus its parent's client origin.
    POINT o = OuterOrigin(w);
    int l, t, r, b;
    FrameOf(w, &l, &t, &r, &b);
    return POINT{o.x + l, o.y + t};
}

POINT OuterOrigin(const Window& w) {
    POINT o{w.rect.left, w.rect.top};
    // A parent that no longer exists is treated as the screen, so an orphan's rectangle is read as
    // screen coordinates.
    if (Window* p = Find(w.parent)) {
        POINT po = ClientOrigin(*p);
        o.x += po.x;
        o.y += po.y;
    }
    return o;
}

HWND RootOf(HWND hwnd) {
    Window* w = Find(hwnd);
    while (w && w->parent && Find(w->parent)) w = Find(w->parent);
    return w ? w->handle : nullptr;
}

// Walks up from candidate, so a window counts as its own descendant.
bool IsSelfOrDescendant(HWND candidate, HWND ancestor) {
    for (Window* w = Find(candidate); w; w = Find(w->parent))
        if (w->handle == ancestor) return true;
    return false;
}

// Width goes in the low word and height in the high word, as WM_SIZE carries them.
LPARAM SizeParam(const Window& w) { return MAKELPARAM(ClientWidth(w), ClientHeight(w)); }

// WM_MOVE carries the client origin relative to the parent's client area, or relative to the
// screen for a top-level window.
LPARAM MoveParam(const Window& w) {
    POINT c = ClientOrigin(w);
    if (Window* p = Find(w.parent)) {
        POINT pc = ClientOrigin(*p);
        c.x -= pc.x;
        c.y -= pc.y;
    }
    return MAKELPARAM(c.x, c.y);
}

// Calls the procedure of a live window, recording the call when headless and traced.
LRESULT Call(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    Window* w = Find(hwnd);
    if (!w || !w->proc) return 0;
    // The procedure pointer is copied first, and the trace entry is found again by index
    // afterwards, because the procedure may destroy the window or make nested calls that add trace
    // entries while it runs.
    WNDPROC proc = w->proc;
    size_t index = 0;
    bool trace = IsHeadless() && Headless().traceOn;
    if (trace) {
        index = Headless().trace.size();
        Headless().trace.push_back({hwnd, msg, wp, lp, 0});
    }
    LRESULT r = proc(hwnd, msg, wp, lp);
    // The index check covers a trace that was cleared during the call.
    if (trace && index < Headless().trace.size()) Headless().trace[index].result = r;
    return r;
}

void SyncSdlGeometry(Window& w) {
    if (!w.sdl) return;
    POINT c = ClientOrigin(w);
    // A top-most popup without caption at the origin is the full-screen presentation.
    bool fullScreen = !(w.style & WS_CHILD) && !HasCaption(w) && (w.exStyle & WS_EX_TOPMOST) && w.rect.left == 0 &&
                      w.rect.top == 0 && ClientWidth(w) > 0 && ClientHeight(w) > 0;
    // SDL is given the client rectangle in screen coordinates, not the outer rectangle.
    platform::sdl::SetGeometry(w.sdl, c.x, c.y, ClientWidth(w), ClientHeight(w), HasCaption(w), fullScreen);
}

// Null until SetActivationObserver installs one; from then on SetActive reports each change to it.
platform::ActivationObserver& Observer() {
    static platform::ActivationObserver observer = nullptr;
    return observer;
}

// The active top-level window changes; the observer hears of the one that lost it and the
// one that gained it.
void SetActive(HWND hwnd) {
    HWND old = Sys().active;
    // Setting the same window again is ignored, so the observer never hears of a change that did
    // not happen.
    if (old == hwnd) return;
    Sys().active = hwnd;
    if (platform::ActivationObserver observe = Observer()) {
        if (old) observe(old, false);
        if (hwnd) observe(hwnd, true);
    }
}

void SetFocusInternal(HWND hwnd) {
    HWND old = Sys().focus;
    if (old == hwnd) return;
    Sys().focus = hwnd;
    // Focus is recorded before either message is sent, so a WM_KILLFOCUS handler that calls
    // GetFocus already sees the new window.
    if (old && Find(old)) Call(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
    // WM_SETFOCUS is skipped if the old window's WM_KILLFOCUS handler moved focus elsewhere.
    if (hwnd && Find(hwnd) && Sys().focus == hwnd) Call(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
}

void DeactivateInternal(HWND hwnd, bool minimized) {
    if (!Find(hwnd)) return;
    // Activation is cleared before the messages, so handlers see no active window. Focus held
    // anywhere in the window's subtree is dropped only afterwards.
    if (Sys().active == hwnd) SetActive(nullptr);
    Call(hwnd, WM_NCACTIVATE, FALSE, 0);
    Call(hwnd, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, minimized ? 1 : 0), 0);
    if (Sys().focus && IsSelfOrDescendant(Sys().focus, hwnd)) SetFocusInternal(nullptr);
}

void ActivateInternal(HWND hwnd) {
    Window* w = Find(hwnd);
    // Child windows are never activated.
    if (!w || (w->style & WS_CHILD)) return;
    HWND old = Sys().active;
    if (old == hwnd) return;
    // The old window is deactivated first, so its WA_INACTIVE comes before the new window's
    // WA_ACTIVE, whose lParam names the previous window.
    if (old && Find(old)) DeactivateInternal(old, false);
    SetActive(hwnd);
    Call(hwnd, WM_NCACTIVATE, TRUE, 0);
    Call(hwnd, WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, 0), reinterpret_cast<LPARAM>(old));
    // Focus moves to the window only if its handlers left it active and no descendant already has
    // focus, so a control focused inside it keeps focus.
    if (Sys().active == hwnd && !(Sys().focus && IsSelfOrDescendant(Sys().focus, hwnd))) SetFocusInternal(hwnd);
}

void MinimizeInternal(HWND hwnd) {
    Window* w = Find(hwnd);
    // Minimising an already minimised window sends nothing.
    if (!w || (w->style & WS_MINIMIZE)) return;
    w->style |= WS_MINIMIZE;
    Call(hwnd, WM_SIZE, SIZE_MINIMIZED, 0);
    // Re-checked because the WM_SIZE handler may have destroyed the window. The deactivation
    // carries the minimised flag (1) in the high word of wParam.
    if (Find(hwnd)) {
        if (Sys().active == hwnd) SetActive(nullptr);
        Call(hwnd, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 1), 0);
    }
}

void RestoreInternal(HWND hwnd) {
    Window* w = Find(hwnd);
    if (!w) return;
    // Active is cleared afterwards without messages, so ActivateInternal sends WM_NCACTIVATE and
    // WM_ACTIVATE again even when the window was already active.
    bool wasMin = (w->style & WS_MINIMIZE) != 0;
    w->style &= ~static_cast<DWORD>(WS_MINIMIZE);
    if (wasMin) {
        Call(hwnd, WM_SIZE, SIZE_RESTORED, SizeParam(*w));
        // Marked for repaint only if WM_SIZE left the window alive.
        if ((w = Find(hwnd))) w->paint = true;
    }
    Sys().active = nullptr;
    ActivateInternal(hwnd);
}

void DestroyTree(HWND hwnd) {
    Window* w = Find(hwnd);
    if (!w) return;
    // Set first, so the children scan below and DestroyWindow both skip this window if a handler
    // tries to destroy it again.
    w->destroying = true;
    // WM_DESTROY goes to the window, then its whole subtree is destroyed, then WM_NCDESTROY is
    // sent. The entry is erased only after that, so procedures can still query the window during
    // both messages.
    Call(hwnd, WM_DESTROY, 0, 0);
    std::vector<HWND> children;
    // Children are collected before recursing, because the recursion erases map entries and would
    // invalidate this loop's iteration.
    for (auto& [id, c] : Sys().windows)
        if (c.parent == hwnd && !c.destroying) children.push_back(c.handle);
    for (HWND c : children) DestroyTree(c);
    Call(hwnd, WM_NCDESTROY, 0, 0);
    if ((w = Find(hwnd))) {
        if (w->sdl) platform::sdl::DestroySdlWindow(w->sdl);
        Sys().windows.erase(reinterpret_cast<uintptr_t>(hwnd));
    }
    // Cleared even when a handler has already erased the entry, so no global state keeps naming a
    // dead handle.
    if (Sys().focus == hwnd) Sys().focus = nullptr;
    if (Sys().active == hwnd) Sys().active = nullptr;
    if (Sys().capture == hwnd) Sys().capture = nullptr;
}

// A 0,0 range means no filter.
bool InFilter(UINT msg, UINT lo, UINT hi) { return (lo == 0 && hi == 0) || (msg >= lo && msg <= hi); }

bool MatchesWindow(HWND msgWnd, HWND filter) {
    if (!filter) return true;
    // The filter value -1 selects only messages posted with a null window. Any other filter
    // matches the window itself and its descendants.
    if (filter == reinterpret_cast<HWND>(intptr_t(-1))) return msgWnd == nullptr;
    return msgWnd && IsSelfOrDescendant(msgWnd, filter);
}

}  // namespace

// ---------------------------------------------------------------- internal hooks

namespace platform {
void SetActivationObserver(ActivationObserver observer) { Observer() = observer; }
}  // namespace platform

namespace platform::detail {

// SDL windows are destroyed first, because assigning a fresh WindowSystem drops their pointers. No
// procedures are called, and handle numbering restarts.
void ResetWindowSystem() {
    WindowSystem& s = Sys();
    for (auto& [id, w] : s.windows)
        if (w.sdl) sdl::DestroySdlWindow(w.sdl);
    s = WindowSystem();
}

HWND WindowOfSdl(void* sdlWindow) {
    if (!sdlWindow) return nullptr;
    for (auto& [id, w] : Sys().windows)
        if (w.sdl == sdlWindow) return w.handle;
    return nullptr;
}

void* SdlOfWindow(HWND hwnd) {
    // Children share their top-level window's SDL window.
    Window* w = Find(RootOf(hwnd));
    return w ? w->sdl : nullptr;
}

std::vector<HWND> TopLevelWindows() {
    std::vector<HWND> out;
    for (auto& [id, w] : Sys().windows)
        if (!(w.style & WS_CHILD)) out.push_back(w.handle);
    return out;
}

// Shifts the outer rectangle by the change in client origin, so the frame sizes are kept. Example:
// a client origin of (100,122) reported as (150,122) adds 50 to both left and right, and then
// WM_MOVE is posted.
void NoteSdlMoved(HWND hwnd, int clientX, int clientY) {
    Window* w = Find(hwnd);
    // Children have no SDL window, so only moves of top-level windows are applied.
    if (!w || (w->style & WS_CHILD)) return;
    POINT c = ClientOrigin(*w);
    int dx = clientX - c.x, dy = clientY - c.y;
    if (!dx && !dy) return;
    w->rect.left += dx;
    w->rect.right += dx;
    w->rect.top += dy;
    w->rect.bottom += dy;
    PostMessageA(hwnd, WM_MOVE, 0, MoveParam(*w));
}

// Unlike ActivateInternal, this changes state directly and posts WM_ACTIVATE instead of sending
// it. It sets focus without WM_SETFOCUS or WM_KILLFOCUS, and it sends no WM_NCACTIVATE.
void NoteSdlActivation(HWND hwnd, bool gained) {
    Window* w = Find(hwnd);
    if (!w) return;
    if (gained) {
        if (Sys().active == hwnd) return;
        SetActive(hwnd);
        if (!(Sys().focus && IsSelfOrDescendant(Sys().focus, hwnd))) Sys().focus = hwnd;
        PostMessageA(hwnd, WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, (w->style & WS_MINIMIZE) ? 1 : 0), 0);
    } else {
        if (Sys().active != hwnd) return;
        SetActive(nullptr);
        if (Sys().focus && IsSelfOrDescendant(Sys().focus, hwnd)) Sys().focus = nullptr;
        PostMessageA(hwnd, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, (w->style & WS_MINIMIZE) ? 1 : 0), 0);
    }
}

// Follows MinimizeInternal and the restore path, but with posted messages. Restoring marks the
// window for repaint without activating it.
void NoteSdlMinimized(HWND hwnd, bool minimized) {
    Window* w = Find(hwnd);
    if (!w) return;
    if (minimized) {
        if (w->style & WS_MINIMIZE) return;
        w->style |= WS_MINIMIZE;
        PostMessageA(hwnd, WM_SIZE, SIZE_MINIMIZED, 0);
        if (Sys().active == hwnd) SetActive(nullptr);
        PostMessageA(hwnd, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 1), 0);
    } else {
        if (!(w->style & WS_MINIMIZE)) return;
        w->style &= ~static_cast<DWORD>(WS_MINIMIZE);
        w->paint = true;
        PostMessageA(hwnd, WM_SIZE, SIZE_RESTORED, SizeParam(*w));
    }
}

// Gives hwnd's client rectangle in its top-level window's client coordinates. Example: a child
// whose client origin is (210,140), inside a top-level window whose client origin is (200,100),
// gives left 10 and top 40.
bool WindowClientInTopLevel(HWND hwnd, HWND* top, RECT* client) {
    Window* w = Find(hwnd);
    if (!w) return false;
    Window* t = Find(RootOf(hwnd));
    if (!t) return false;
    POINT c = ClientOrigin(*w), tc = ClientOrigin(*t);
    *top = t->handle;
    client->left = c.x - tc.x;
    client->top = c.y - tc.y;
    client->right = client->left + ClientWidth(*w);
    client->bottom = client->top + ClientHeight(*w);
    return true;
}

}  // namespace platform::detail

// ---------------------------------------------------------------- headless window controls

namespace platform::headless {

// A dead handle returns the WindowInfo untouched. Rectangles are in screen coordinates, and the
// class fields are filled only while the class is still registered.
WindowInfo Inspect(HWND hwnd) {
    WindowInfo info;
    Window* w = Find(hwnd);
    if (!w) return info;
    info.alive = true;
    info.className = w->className;
    info.title = w->title;
    info.style = w->style;
    info.exStyle = w->exStyle;
    info.parent = w->parent;
    POINT o = OuterOrigin(*w), c = ClientOrigin(*w);
    info.windowRect = RECT{o.x, o.y, o.x + (w->rect.right - w->rect.left), o.y + (w->rect.bottom - w->rect.top)};
    info.clientRect = RECT{c.x, c.y, c.x + ClientWidth(*w), c.y + ClientHeight(*w)};
    info.paintPending = w->paint;
    if (WindowClass* cls = FindClass(w->className.c_str())) {
        info.classIcon = cls->wc.hIcon;
        info.classCursor = cls->wc.hCursor;
        info.classBackground = cls->wc.hbrBackground;
        info.classStyle = cls->wc.style;
    }
    return info;
}

std::vector<HWND> Windows() {
    std::vector<HWND> out;
    for (auto& [id, w] : Sys().windows) out.push_back(w.handle);
    return out;
}

bool ClassRegistered(const char* className) { return FindClass(className) != nullptr; }

// A pending quit counts as one message; pending paints are not counted.
size_t QueuedMessageCount() { return Sys().queue.size() + (Sys().quitPending ? 1 : 0); }

// Pending paint flags are left as they are.
void DrainQueue() {
    Sys().queue.clear();
    Sys().quitPending = false;
}

HCURSOR CurrentCursor() { return Sys().cursor; }
int ShowCursorCount() { return Sys().showCount; }
// True only when a cursor is set and the display count is not negative.
bool CursorShown() { return Sys().cursor && Sys().showCount >= 0; }

void Activate(HWND hwnd) {
    Window* w = Find(hwnd);
    if (!w) return;
    if (Sys().active == hwnd) Sys().active = nullptr;  // send again even when already active
    ActivateInternal(hwnd);
}
void Deactivate(HWND hwnd) { DeactivateInternal(hwnd, false); }
void Minimize(HWND hwnd) { MinimizeInternal(hwnd); }
void Restore(HWND hwnd) { RestoreInternal(hwnd); }

}  // namespace platform::headless

// ---------------------------------------------------------------- classes and windows

ATOM RegisterClassA(const WNDCLASSA* wndClass) {
    // A null class name or procedure, a forced failure, or a name already registered (ignoring
    // case) gives 0.
    if (!wndClass || !wndClass->lpszClassName || !wndClass->lpfnWndProc) return 0;
    if (Headless().failRegister) return 0;
    if (FindClass(wndClass->lpszClassName)) return 0;
    static ATOM nextAtom = 0xC000;
    WindowClass cls;
    // The class record is copied, so the caller's WNDCLASSA need not outlive the call.
    cls.wc = *wndClass;
    if (IS_INTRESOURCE(wndClass->lpszClassName)) {
        cls.name = "#" + std::to_string(reinterpret_cast<uintptr_t>(wndClass->lpszClassName));
        Sys().classes[cls.name] = cls;
    } else {
        cls.name = wndClass->lpszClassName;
        Sys().classes[Lower(wndClass->lpszClassName)] = cls;
    }
    // Repointed after insertion so the stored lpszClassName names the map's own string, which
    // stays in place as long as its entry does. The menu name is dropped.
    FindClass(wndClass->lpszClassName)->wc.lpszClassName = FindClass(wndClass->lpszClassName)->name.c_str();
    FindClass(wndClass->lpszClassName)->wc.lpszMenuName = nullptr;
    // The atom is only returned; classes are always found by name.
    if (nextAtom == 0xFFFF) nextAtom = 0xC000;
    return nextAtom++;
}

BOOL UnregisterClassA(LPCSTR className, HINSTANCE /*instance*/) {
    WindowClass* cls = FindClass(className);
    if (!cls) return FALSE;
    std::string name = cls->name;
    // Refused while any window of the class lives; the comparison ignores case, as class lookup
    // does.
    for (auto& [id, w] : Sys().windows)
        if (Lower(w.className.c_str()) == Lower(name.c_str())) return FALSE;
    // Erased by identity, because the map key may differ in form from cls->name.
    for (auto it = Sys().classes.begin(); it != Sys().classes.end(); ++it) {
        if (&it->second == cls) {
            Sys().classes.erase(it);
            break;
        }
    }
    return TRUE;
}

HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU /*menu*/, HINSTANCE instance, LPVOID /*param*/) {
    if (Headless().failCreate) return nullptr;
    WindowClass* cls = FindClass(className);
    if (!cls) return nullptr;
    // A child needs a live parent, and any window given a parent needs that parent alive.
    if ((style & WS_CHILD) && !Find(parent)) return nullptr;
    if (parent && !Find(parent)) return nullptr;
    // Negative sizes become zero, so the rectangle is never inverted.
    if (width < 0) width = 0;
    if (height < 0) height = 0;

    Window w;
    w.handle = reinterpret_cast<HWND>(Sys().nextHandle);
    Sys().nextHandle += 4;
    w.className = cls->name;
    w.proc = cls->wc.lpfnWndProc;
    w.instance = instance;
    w.style = style;
    w.exStyle = exStyle;
    w.rect = RECT{x, y, x + width, y + height};
    w.parent = parent;
    w.title = windowName ? windowName : "";
    bool visible = (style & WS_VISIBLE) != 0;
    bool child = (style & WS_CHILD) != 0;

    // Only top-level windows get an SDL window, made before the procedure hears WM_NCCREATE. If
    // that fails, null is returned with nothing registered.
    if (platform::CurrentBackend() == platform::Backend::Sdl && !child) {
        if (!platform::sdl::EnsureVideo()) return nullptr;
        POINT c = ClientOrigin(w);
        w.sdl = platform::sdl::CreateSdlWindow(w.title.c_str(), c.x, c.y, ClientWidth(w), ClientHeight(w),
                                               HasCaption(w), visible);
        if (!w.sdl) return nullptr;
    }
    HWND hwnd = w.handle;
    // Registered before the first message so that Find and Call work inside WM_NCCREATE and
    // WM_CREATE.
    Sys().windows[reinterpret_cast<uintptr_t>(hwnd)] = w;

    // WM_NCCREATE returning 0, or WM_CREATE returning -1, aborts creation. The window is then torn
    // down with WM_DESTROY and WM_NCDESTROY.
    if (!Call(hwnd, WM_NCCREATE, 0, 0) || Call(hwnd, WM_CREATE, 0, 0) == -1) {
        if (Find(hwnd)) DestroyTree(hwnd);
        return nullptr;
    }
    // The procedure may have destroyed the window itself during creation.
    if (!Find(hwnd)) return nullptr;
    if (visible) {
        Call(hwnd, WM_SHOWWINDOW, TRUE, 0);
        // Under SDL a visible top-level window is activated on creation; headless, only when the
        // test asks for it.
        bool activate = platform::CurrentBackend() == platform::Backend::Sdl || Headless().activateOnCreate;
        if (!child && activate) ActivateInternal(hwnd);
    }
    if (Window* pw = Find(hwnd)) {
        // WM_SIZE and WM_MOVE are sent after creation with the initial client size and position,
        // and each step checks again that the window still exists.
        Call(hwnd, WM_SIZE, SIZE_RESTORED, SizeParam(*pw));
        if ((pw = Find(hwnd))) Call(hwnd, WM_MOVE, 0, MoveParam(*pw));
        // Only a visible window starts with a paint pending.
        if ((pw = Find(hwnd))) pw->paint = visible;
    }
    return Find(hwnd) ? hwnd : nullptr;
}

BOOL DestroyWindow(HWND hwnd) {
    Window* w = Find(hwnd);
    // A second call during destruction fails, which stops WM_CLOSE or WM_DESTROY handlers from
    // recursing into it.
    if (!w || w->destroying) return FALSE;
    w->destroying = true;
    // Before the tree is torn down, activation, focus and capture held anywhere in the subtree are
    // released and their holders told. Each state is cleared before its messages, so handlers
    // already see it gone.
    if (Sys().active && IsSelfOrDescendant(Sys().active, hwnd)) {
        HWND a = Sys().active;
        SetActive(nullptr);
        Call(a, WM_NCACTIVATE, FALSE, 0);
        Call(a, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 0), 0);
        Call(a, WM_ACTIVATEAPP, FALSE, 0);
    }
    if (Sys().focus && IsSelfOrDescendant(Sys().focus, hwnd)) {
        HWND f = Sys().focus;
        Sys().focus = nullptr;
        Call(f, WM_KILLFOCUS, 0, 0);
    }
    if (Sys().capture && IsSelfOrDescendant(Sys().capture, hwnd)) {
        HWND c = Sys().capture;
        Sys().capture = nullptr;
        // The SDL mouse capture is dropped together with the window capture.
        if (platform::CurrentBackend() == platform::Backend::Sdl) platform::sdl::CaptureMouse(false);
        Call(c, WM_CAPTURECHANGED, 0, 0);
    }
    DestroyTree(hwnd);
    return TRUE;
}

BOOL IsWindow(HWND hwnd) { return Find(hwnd) ? TRUE : FALSE; }

BOOL ShowWindow(HWND hwnd, int cmdShow) {
    Window* w = Find(hwnd);
    if (!w) return FALSE;
    // The result is whether the window was visible before, whatever cmdShow then did.
    BOOL wasVisible = (w->style & WS_VISIBLE) ? TRUE : FALSE;
    switch (cmdShow) {
    case SW_HIDE:
        if (wasVisible) {
            w->style &= ~static_cast<DWORD>(WS_VISIBLE);
            if (w->sdl) platform::sdl::Show(w->sdl, false);
            Call(hwnd, WM_SHOWWINDOW, FALSE, 0);
            // Hiding the active window deactivates it, which also drops focus inside it.
            if (Sys().active == hwnd) DeactivateInternal(hwnd, false);
        }
        break;
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
        MinimizeInternal(hwnd);
        break;
    case SW_RESTORE:
        if (w->style & WS_MINIMIZE) {
            RestoreInternal(hwnd);
            break;
        }
        // SW_RESTORE on a window that is not minimised acts as a plain show.
        [[fallthrough]];
    default:
        if (!wasVisible) {
            w->style |= WS_VISIBLE;
            w->paint = true;
            if (w->sdl) platform::sdl::Show(w->sdl, true);
            Call(hwnd, WM_SHOWWINDOW, TRUE, 0);
            // Showing a hidden top-level window activates it. The window is looked up again
            // because WM_SHOWWINDOW may have destroyed it.
            if (Find(hwnd) && !(Find(hwnd)->style & WS_CHILD)) ActivateInternal(hwnd);
        }
        break;
    }
    return wasVisible;
}

BOOL UpdateWindow(HWND hwnd) {
    Window* w = Find(hwnd);
    if (!w) return FALSE;
    // Paints at once only when a paint is pending and the window is visible. The flag is cleared
    // by DefWindowProcA or ValidateRect, not here.
    if (w->paint && (w->style & WS_VISIBLE)) Call(hwnd, WM_PAINT, 0, 0);
    return TRUE;
}

BOOL SetWindowTextA(HWND hwnd, LPCSTR text) {
    Window* w = Find(hwnd);
    if (!w) return FALSE;
    w->title = text ? text : "";
    if (w->sdl) platform::sdl::SetTitle(w->sdl, w->title.c_str());
    return TRUE;
}

int GetWindowTextA(HWND hwnd, LPSTR buffer, int size) {
    if (!buffer || size <= 0) return 0;
    Window* w = Find(hwnd);
    if (!w) {
        buffer[0] = 0;
        return 0;
    }
    int n = static_cast<int>(w->title.size());
    if (n > size - 1) n = size - 1;
    memcpy(buffer, w->title.data(), n);
    buffer[n] = 0;
    return n;
}

// Only GWL_STYLE and GWL_EXSTYLE are stored; other indices return 0 and change nothing. No message
// is sent and the SDL window is not updated here, so a frame change shows on the next
// SetWindowPos.
LONG SetWindowLongA(HWND hwnd, int index, LONG value) {
    Window* w = Find(hwnd);
    if (!w) return 0;
    LONG old = 0;
    if (index == GWL_STYLE) {
        old = static_cast<LONG>(w->style);
        w->style = static_cast<DWORD>(value);
    } else if (index == GWL_EXSTYLE) {
        old = static_cast<LONG>(w->exStyle);
        w->exStyle = static_cast<DWORD>(value);
    }
    return old;
}

LONG GetWindowLongA(HWND hwnd, int index) {
    Window* w = Find(hwnd);
    if (!w) return 0;
    if (index == GWL_STYLE) return static_cast<LONG>(w->style);
    if (index == GWL_EXSTYLE) return static_cast<LONG>(w->exStyle);
    return 0;
}

// Only the class icon is stored, cut to 32 bits. The change applies to every window of the class.
DWORD SetClassLongA(HWND hwnd, int index, LONG value) {
    Window* w = Find(hwnd);
    if (!w) return 0;
    WindowClass* cls = FindClass(w->className.c_str());
    if (!cls || index != GCL_HICON) return 0;
    DWORD old = static_cast<DWORD>(reinterpret_cast<uintptr_t>(cls->wc.hIcon));
    cls->wc.hIcon = reinterpret_cast<HICON>(static_cast<uintptr_t>(static_cast<DWORD>(value)));
    return old;
}

DWORD GetClassLongA(HWND hwnd, int index) {
    Window* w = Find(hwnd);
    if (!w) return 0;
    WindowClass* cls = FindClass(w->className.c_str());
    if (!cls || index != GCL_HICON) return 0;
    return static_cast<DWORD>(reinterpret_cast<uintptr_t>(cls->wc.hIcon));
}

BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
    Window* w = Find(hwnd);
    if (!w) return FALSE;
    // The topmost flag is updated unless SWP_NOZORDER is given, and before WM_WINDOWPOSCHANGING is
    // sent.
    if (!(flags & SWP_NOZORDER)) {
        if (insertAfter == HWND_TOPMOST) w->exStyle |= WS_EX_TOPMOST;
        if (insertAfter == HWND_NOTOPMOST) w->exStyle &= ~static_cast<DWORD>(WS_EX_TOPMOST);
    }
    WINDOWPOS pos{hwnd, insertAfter, x, y, cx, cy, flags};
    Call(hwnd, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&pos));
    // The WM_WINDOWPOSCHANGING handler may destroy the window.
    if (!(w = Find(hwnd))) return FALSE;

    // The old client origin and size are kept so that WM_MOVE and WM_SIZE go out only for real
    // changes. A frame change alone can move the client origin without moving the window.
    POINT oldClient = ClientOrigin(*w);
    int oldW = ClientWidth(*w), oldH = ClientHeight(*w);
    int outerW = w->rect.right - w->rect.left, outerH = w->rect.bottom - w->rect.top;
    if (!(flags & SWP_NOMOVE)) {
        w->rect.left = x;
        w->rect.top = y;
    }
    if (!(flags & SWP_NOSIZE)) {
        outerW = cx < 0 ? 0 : cx;
        outerH = cy < 0 ? 0 : cy;
    }
    // With SWP_NOSIZE the old outer size is kept and carried to any new top-left.
    w->rect.right = w->rect.left + outerW;
    w->rect.bottom = w->rect.top + outerH;
    if (flags & SWP_SHOWWINDOW) w->style |= WS_VISIBLE;
    if (flags & SWP_HIDEWINDOW) w->style &= ~static_cast<DWORD>(WS_VISIBLE);
    if (flags & SWP_FRAMECHANGED) Call(hwnd, WM_NCCALCSIZE, FALSE, 0);
    if (!(w = Find(hwnd))) return FALSE;
    // The SDL window follows the new geometry before WM_WINDOWPOSCHANGED is sent.
    SyncSdlGeometry(*w);
    if (w->sdl && (flags & (SWP_SHOWWINDOW | SWP_HIDEWINDOW)))
        platform::sdl::Show(w->sdl, (w->style & WS_VISIBLE) != 0);

    Call(hwnd, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&pos));
    if (!(w = Find(hwnd))) return FALSE;
    POINT newClient = ClientOrigin(*w);
    bool moved = newClient.x != oldClient.x || newClient.y != oldClient.y;
    bool resized = ClientWidth(*w) != oldW || ClientHeight(*w) != oldH;
    if (moved) Call(hwnd, WM_MOVE, 0, MoveParam(*w));
    // As the window system does: WM_SIZE only when the client size really changed.
    if ((w = Find(hwnd)) && resized) Call(hwnd, WM_SIZE, SIZE_RESTORED, SizeParam(*w));
    if (!(w = Find(hwnd))) return FALSE;
    // Repaint is requested only for a visible window whose client size or frame changed.
    if ((resized || (flags & SWP_FRAMECHANGED)) && (w->style & WS_VISIBLE)) w->paint = true;
    // Activates visible top-level windows that are not already active, unless SWP_NOACTIVATE is
    // given.
    if (!(flags & SWP_NOACTIVATE) && !(w->style & WS_CHILD) && (w->style & WS_VISIBLE) && Sys().active != hwnd)
        ActivateInternal(hwnd);
    return TRUE;
}

HWND GetParent(HWND hwnd) {
    Window* w = Find(hwnd);
    return w ? w->parent : nullptr;
}

BOOL InvalidateRect(HWND hwnd, const RECT* /*rect*/, BOOL /*erase*/) {
    // A null window invalidates every window. The rectangle and erase flag are ignored.
    if (!hwnd) {
        for (auto& [id, w] : Sys().windows) w.paint = true;
        return TRUE;
    }
    Window* w = Find(hwnd);
    if (!w) return FALSE;
    w->paint = true;
    return TRUE;
}

BOOL ValidateRect(HWND hwnd, const RECT* /*rect*/) {
    Window* w = Find(hwnd);
    if (!w) return FALSE;
    w->paint = false;
    return TRUE;
}

// ---------------------------------------------------------------- messages

BOOL PeekMessageA(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeMsg) {
    if (!msg) return FALSE;
    // SDL events are pumped first, so any input they post as messages is seen by this same call.
    if (platform::CurrentBackend() == platform::Backend::Sdl) platform::sdl::PumpEvents();
    bool remove = (removeMsg & PM_REMOVE) != 0;
    WindowSystem& s = Sys();
    for (auto it = s.queue.begin(); it != s.queue.end(); ++it) {
        // Returns the first posted message that passes both the range filter and the window
        // filter; messages that do not match stay queued ahead of it.
        if (!InFilter(it->message, filterMin, filterMax) || !MatchesWindow(it->hwnd, hwnd)) continue;
        *msg = *it;
        if (remove) {
            s.queue.erase(it);
            // When a mouse message in the WM_MOUSEMOVE to WM_MBUTTONDBLCLK range is removed,
            // WM_SETCURSOR is sent so the procedure can set the cursor, unless a window holds the
            // capture.
            platform::InputMessageRemoved(msg);
            if (msg->message >= WM_MOUSEMOVE && msg->message <= WM_MBUTTONDBLCLK && !s.capture && Find(msg->hwnd))
                Call(msg->hwnd, WM_SETCURSOR, reinterpret_cast<WPARAM>(msg->hwnd), MAKELPARAM(HTCLIENT, msg->message));
        }
        return TRUE;
    }
    // WM_QUIT comes only after every matching posted message, and only for a null or -1 window
    // filter.
    if (s.quitPending && (!hwnd || hwnd == reinterpret_cast<HWND>(intptr_t(-1))) &&
        InFilter(WM_QUIT, filterMin, filterMax)) {
        *msg = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(s.quitCode), 0, platform::detail::ClockPeek(), {0, 0}};
        if (remove) s.quitPending = false;
        return TRUE;
    }
    // Paint messages are made on demand rather than queued: the first visible window with a paint
    // pending, in handle order.
    if (InFilter(WM_PAINT, filterMin, filterMax)) {
        for (auto& [id, w] : s.windows) {
            if (!w.paint || !(w.style & WS_VISIBLE) || !MatchesWindow(w.handle, hwnd)) continue;
            *msg = MSG{w.handle, WM_PAINT, 0, 0, platform::detail::ClockPeek(), {0, 0}};
            // Taking the paint message validates too, so a procedure that never validates
            // cannot keep the queue from emptying.
            if (remove) w.paint = false;
            return TRUE;
        }
    }
    return FALSE;
}

// Produces no character messages and always returns FALSE.
BOOL TranslateMessage(const MSG* /*msg*/) { return FALSE; }

LRESULT DispatchMessageA(const MSG* msg) {
    if (!msg || !msg->hwnd || !Find(msg->hwnd)) return 0;
    return Call(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

BOOL PostMessageA(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
    // A null window posts a thread message, and a dead window fails. The time comes from the clock
    // and the point is always (0,0).
    if (hwnd && !Find(hwnd)) return FALSE;
    POINT pt{0, 0};
    Sys().queue.push_back(MSG{hwnd, msg, wparam, lparam, platform::detail::ClockPeek(), pt});
    return TRUE;
}

LRESULT SendMessageA(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
    if (!Find(hwnd)) return 0;
    return Call(hwnd, msg, wparam, lparam);
}

void PostQuitMessage(int exitCode) {
    Sys().quitPending = true;
    Sys().quitCode = exitCode;
}

// Default handling for the messages this system acts on; any other message returns 0.
LRESULT DefWindowProcA(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
    Window* w = Find(hwnd);
    if (!w) return 0;
    switch (msg) {
    case WM_NCCREATE:
        return TRUE;
    case WM_CLOSE:
        DestroyWindow(hwnd);
        return 0;
    case WM_SYSCOMMAND:
        // The low four bits of wParam are masked off before the command is compared.
        switch (wparam & 0xFFF0) {
        case SC_CLOSE:
            SendMessageA(hwnd, WM_CLOSE, 0, 0);
            break;
        case SC_MINIMIZE:
            MinimizeInternal(hwnd);
            break;
        case SC_RESTORE:
            RestoreInternal(hwnd);
            break;
        }
        return 0;
    case WM_SYSKEYDOWN:
        // Alt+F4 (bit 29 of lParam, the Alt context bit) posts SC_CLOSE to the top-level window,
        // so closing goes through that window's own WM_SYSCOMMAND.
        if (wparam == VK_F4 && (lparam & (LPARAM(1) << 29))) PostMessageA(RootOf(hwnd), WM_SYSCOMMAND, SC_CLOSE, 0);
        return 0;
    case WM_PAINT:
        // Default painting only validates, so the window stops receiving WM_PAINT.
        w->paint = false;
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_SETCURSOR:
        // The class cursor is set only over the client area.
        if (LOWORD(lparam) == HTCLIENT) {
            if (WindowClass* cls = FindClass(w->className.c_str())) SetCursor(cls->wc.hCursor);
        }
        return FALSE;
    case WM_SETTEXT:
        w->title = lparam ? reinterpret_cast<const char*>(lparam) : "";
        if (w->sdl) platform::sdl::SetTitle(w->sdl, w->title.c_str());
        return TRUE;
    default:
        return 0;
    }
}

// ---------------------------------------------------------------- geometry

BOOL GetClientRect(HWND hwnd, RECT* rect) {
    Window* w = Find(hwnd);
    if (!w || !rect) return FALSE;
    *rect = RECT{0, 0, ClientWidth(*w), ClientHeight(*w)};
    return TRUE;
}

BOOL GetWindowRect(HWND hwnd, RECT* rect) {
    Window* w = Find(hwnd);
    if (!w || !rect) return FALSE;
    POINT o = OuterOrigin(*w);
    *rect = RECT{o.x, o.y, o.x + (w->rect.right - w->rect.left), o.y + (w->rect.bottom - w->rect.top)};
    return TRUE;
}

// A null window on either side means the screen. The result packs the horizontal offset in the low
// word and the vertical offset in the high word. A dead window gives 0 and moves no points.
int MapWindowPoints(HWND from, HWND to, POINT* points, UINT count) {
    POINT a{0, 0}, b{0, 0};
    if (from) {
        Window* w = Find(from);
        if (!w) return 0;
        a = ClientOrigin(*w);
    }
    if (to) {
        Window* w = Find(to);
        if (!w) return 0;
        b = ClientOrigin(*w);
    }
    LONG dx = a.x - b.x, dy = a.y - b.y;
    for (UINT i = 0; points && i < count; ++i) {
        points[i].x += dx;
        points[i].y += dy;
    }
    return MAKELONG(dx, dy);
}

BOOL ScreenToClient(HWND hwnd, POINT* point) {
    Window* w = Find(hwnd);
    if (!w || !point) return FALSE;
    POINT c = ClientOrigin(*w);
    point->x -= c.x;
    point->y -= c.y;
    return TRUE;
}

BOOL ClientToScreen(HWND hwnd, POINT* point) {
    Window* w = Find(hwnd);
    if (!w || !point) return FALSE;
    POINT c = ClientOrigin(*w);
    point->x += c.x;
    point->y += c.y;
    return TRUE;
}

BOOL PtInRect(const RECT* rect, POINT point) {
    if (!rect) return FALSE;
    // The right and bottom edges are exclusive.
    return point.x >= rect->left && point.x < rect->right && point.y >= rect->top && point.y < rect->bottom;
}

namespace {
bool OuterContains(const Window& w, POINT pt) {
    POINT o = OuterOrigin(w);
    RECT r{o.x, o.y, o.x + (w.rect.right - w.rect.left), o.y + (w.rect.bottom - w.rect.top)};
    return PtInRect(&r, pt) != 0;
}

// Descends to the deepest visible child that contains the point, taking the last match in handle
// order at each level.
HWND DeepestAt(HWND hwnd, POINT pt) {
    HWND found = nullptr;
    for (auto& [id, c] : Sys().windows)
        if (c.parent == hwnd && (c.style & WS_VISIBLE) && OuterContains(c, pt)) found = c.handle;  // newest wins
    return found ? DeepestAt(found, pt) : hwnd;
}
}  // namespace

HWND WindowFromPoint(POINT point) {
    // A test can force the result.
    if (Headless().wfpOverride) return Headless().wfpResult;
    std::vector<HWND> tops;
    // The active window is tried first, then the other top-level windows from newest to oldest.
    if (Sys().active) tops.push_back(Sys().active);
    for (auto it = Sys().windows.rbegin(); it != Sys().windows.rend(); ++it)
        if (!(it->second.style & WS_CHILD) && it->second.handle != Sys().active) tops.push_back(it->second.handle);
    for (HWND t : tops) {
        Window* w = Find(t);
        if (!w || !(w->style & WS_VISIBLE) || (w->style & WS_MINIMIZE) || !OuterContains(*w, point)) continue;
        // Under SDL, a top-level window is skipped unless its SDL window has the mouse focus.
        if (platform::CurrentBackend() == platform::Backend::Sdl && w->sdl &&
            platform::sdl::MouseFocus() != w->sdl)
            continue;
        return DeepestAt(t, point);
    }
    return nullptr;
}

int GetSystemMetrics(int index) {
    // Under SDL the screen size is the desktop's. Every other metric, and the screen size when SDL
    // cannot report it, comes from the headless table.
    if (platform::CurrentBackend() == platform::Backend::Sdl && (index == SM_CXSCREEN || index == SM_CYSCREEN)) {
        int w, h;
        if (platform::sdl::EnsureVideo() && platform::sdl::DesktopSize(&w, &h)) return index == SM_CXSCREEN ? w : h;
    }
    const auto& m = Headless().metrics;
    // Out-of-range indices give 0.
    if (index < 0 || index >= int(sizeof(m) / sizeof(m[0]))) return 0;
    return m[index];
}

// ---------------------------------------------------------------- icons, cursor, capture, focus

HICON LoadIconA(HINSTANCE instance, LPCSTR name) {
    // The program's module carries no icon resources; the standard ones exist.
    if (instance || !name || !IS_INTRESOURCE(name)) return nullptr;
    uintptr_t id = reinterpret_cast<uintptr_t>(name);
    if (id < 32512 || id > 32518) return nullptr;
    // Each accepted id maps to kIconBase plus the id, so equal ids give equal handles.
    return reinterpret_cast<HICON>(kIconBase + id);
}

HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR name) {
    if (instance || !name || !IS_INTRESOURCE(name)) return nullptr;
    uintptr_t id = reinterpret_cast<uintptr_t>(name);
    if (id < 32512 || id > 32651) return nullptr;
    return reinterpret_cast<HCURSOR>(kCursorBase + id);
}

namespace {
void ApplyCursor() {
    // SDL shows its cursor by the same rule as CursorShown.
    if (platform::CurrentBackend() == platform::Backend::Sdl)
        platform::sdl::ShowCursor(Sys().cursor != nullptr && Sys().showCount >= 0);
}
}  // namespace

HCURSOR SetCursor(HCURSOR cursor) {
    HCURSOR old = Sys().cursor;
    Sys().cursor = cursor;
    // SDL is updated only when the cursor actually changes.
    if (old != cursor) ApplyCursor();
    return old;
}

int ShowCursor(BOOL show) {
    // The counter has no bounds and may go negative; each call applies the visibility again.
    Sys().showCount += show ? 1 : -1;
    ApplyCursor();
    return Sys().showCount;
}

BOOL GetCursorPos(POINT* point) {
    if (!point) return FALSE;
    if (platform::CurrentBackend() == platform::Backend::Sdl) {
        int x, y;
        // Falls back to the headless position when SDL cannot report the global mouse.
        if (platform::sdl::GlobalMouse(&x, &y)) {
            *point = POINT{x, y};
            return TRUE;
        }
    }
    *point = Headless().cursor;
    return TRUE;
}

BOOL SetCursorPos(int x, int y) {
    POINT pt{x, y};
    if (platform::CurrentBackend() == platform::Backend::Sdl) {
        platform::sdl::WarpMouse(x, y);
        return TRUE;
    }
    // Headless, the warp is recorded and a WM_MOUSEMOVE is posted in client coordinates to the
    // capturing window, or else to the window under the point. Example: a warp to (300,200) over a
    // client origin of (100,50) posts x 200, y 150.
    Headless().warps.push_back(pt);
    Headless().cursor = pt;
    HWND target = Sys().capture ? Sys().capture : WindowFromPoint(pt);
    if (Window* w = Find(target)) {
        POINT c = ClientOrigin(*w);
        PostMessageA(target, WM_MOUSEMOVE, 0, MAKELPARAM(x - c.x, y - c.y));
    }
    return TRUE;
}

HWND SetCapture(HWND hwnd) {
    HWND old = Sys().capture;
    // A dead window leaves the capture unchanged and returns the current holder.
    if (!Find(hwnd)) return old;
    Sys().capture = hwnd;
    if (platform::CurrentBackend() == platform::Backend::Sdl) platform::sdl::CaptureMouse(true);
    // The previous holder is told, with lParam naming the new one. Capturing the same window again
    // sends nothing.
    if (old && old != hwnd && Find(old)) Call(old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hwnd));
    return old;
}

BOOL ReleaseCapture() {
    HWND old = Sys().capture;
    Sys().capture = nullptr;
    if (platform::CurrentBackend() == platform::Backend::Sdl) platform::sdl::CaptureMouse(false);
    // Release always succeeds, even when nothing holds the capture.
    if (old && Find(old)) Call(old, WM_CAPTURECHANGED, 0, 0);
    return TRUE;
}

HWND GetCapture() { return Sys().capture; }

HWND SetFocus(HWND hwnd) {
    HWND old = Sys().focus;
    // Focusing a dead window fails with null. A null window clears focus and returns the old
    // holder.
    if (hwnd && !Find(hwnd)) return nullptr;
    SetFocusInternal(hwnd);
    return old;
}

HWND GetFocus() { return Sys().focus; }

HWND GetActiveWindow() { return Sys().active; }

// ---------------------------------------------------------------- message box

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    const char* t = text ? text : "";
    const char* c = caption ? caption : "Error";
    // Headless, the box is recorded and answered at once. The answer is IDOK whatever buttons the
    // type asks for.
    if (IsHeadless()) {
        try {
            Headless().boxes.push_back({owner, t, c, type});
        } catch (const std::bad_alloc&) {  // the box is not recorded
        }
        return IDOK;
    }
    // When SDL cannot show the box, the caption and text go to standard error instead.
    if (!platform::sdl::ShowMessageBox(c, t, type, platform::detail::SdlOfWindow(owner))) {
        // Escaped as the log is, in pieces: the box may tell of memory that ran out.
        platform::WriteStandardError(c);
        platform::WriteStandardError(": ");
        platform::WriteStandardError(t);
        platform::WriteStandardError("\n");
    }
    return IDOK;
}
