// Start-up, shutdown, the window procedure, the log, posted errors and launching.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "engine/engine_impl.h"

namespace {

// The class is registered under this name in System_Initiate and unregistered under it in
// System_Shutdown, so both must keep using it.
const char* const kWindowClass = "ZEV__WNDCLASS";

// The log line buffer shared by every caller: at most 255 characters, always terminated.
char g_logLine[256];

// The key code of the button a mouse button message is about.
int ButtonKey(UINT msg) {
    // Any message not of the left or right button maps to the middle button, so callers pass only
    // the three kinds of button message.
    switch (msg) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK: return VK_LBUTTON;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_RBUTTONDBLCLK: return VK_RBUTTON;
    default: return VK_MBUTTON;
    }
}

}  // namespace

// The order matters: log, register the class, work out the windowed and full-screen rectangles,
// create the window, then timer, random, power, input, graphics and sound. A failed registration
// or window posts the error and returns false at once.
bool EngineImpl::System_Initiate() {
    SYSTEMTIME tm;
    OSVERSIONINFOA os;
    MEMORYSTATUS mem;

    System_Log("ZEV Started..\n");
    // The high byte is printed as the major version and the low byte as the minor, both in hex;
    // 0x0181 logs "1.81".
    System_Log("ZEV version: %X.%X", ENGINE_VERSION >> 8, ENGINE_VERSION & 0xFF);
    GetLocalTime(&tm);
    System_Log("Date: %02d.%02d.%d, %02d:%02d:%02d\n", tm.wDay, tm.wMonth, tm.wYear, tm.wHour, tm.wMinute,
               tm.wSecond);
    System_Log("Application: %s", winTitle);
    memset(&os, 0, sizeof(os));
    os.dwOSVersionInfoSize = sizeof(os);
    GetVersionExA(&os);
    System_Log("OS: Windows %ld.%ld.%ld", static_cast<long>(os.dwMajorVersion), static_cast<long>(os.dwMinorVersion),
               static_cast<long>(os.dwBuildNumber));
    GlobalMemoryStatus(&mem);
    System_Log("Memory: %ldK total, %ldK free\n", static_cast<long>(mem.dwTotalPhys >> 10),
               static_cast<long>(mem.dwAvailPhys >> 10));

    WNDCLASSA wc;
    wc.style = CS_OWNDC | CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = System_WindowProc;
    wc.cbClsExtra = 0;
    wc.cbWndExtra = 0;
    wc.hInstance = instance;
    wc.hIcon = iconName ? LoadIconA(instance, iconName) : LoadIconA(nullptr, IDI_APPLICATION);
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    wc.lpszMenuName = nullptr;
    wc.lpszClassName = kWindowClass;
    if (!RegisterClassA(&wc)) {
        System_PostError("Can't register window class");
        return false;
    }

    // The fixed frame on both sides and the caption are added so that the client area is exactly
    // screenWidth by screenHeight; it is then centred on the screen.
    int width = screenWidth + GetSystemMetrics(SM_CXFIXEDFRAME) * 2;
    int height = screenHeight + GetSystemMetrics(SM_CYFIXEDFRAME) * 2 + GetSystemMetrics(SM_CYCAPTION);
    rectW.left = (GetSystemMetrics(SM_CXSCREEN) - width) / 2;
    rectW.top = (GetSystemMetrics(SM_CYSCREEN) - height) / 2;
    rectW.right = rectW.left + width;
    rectW.bottom = rectW.top + height;
    styleW = WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;

    rectFS.left = 0;
    rectFS.top = 0;
    rectFS.right = screenWidth;
    rectFS.bottom = screenHeight;
    styleFS = WS_POPUP | WS_VISIBLE;

    // A parent window makes the engine a child filling its top-left screenWidth by screenHeight,
    // and always windowed, whatever was asked.
    if (parentWindow) {
        rectW.left = 0;
        rectW.top = 0;
        rectW.right = screenWidth;
        rectW.bottom = screenHeight;
        styleW = WS_CHILD | WS_VISIBLE;
        windowed = true;
    }

    if (windowed)
        window = CreateWindowExA(0, kWindowClass, winTitle, styleW, rectW.left, rectW.top, rectW.right - rectW.left,
                                 rectW.bottom - rectW.top, parentWindow, nullptr, instance, nullptr);
    else
        window = CreateWindowExA(WS_EX_TOPMOST, kWindowClass, winTitle, styleFS, 0, 0, 0, 0, nullptr, nullptr,
                                 instance, nullptr);
    if (!window) {
        System_PostError("Can't create window");
        return false;
    }
    ShowWindow(window, SW_SHOW);

    // The 1 ms timer resolution is undone by the matching timeEndPeriod(1) in System_Shutdown.
    timeBeginPeriod(1);
    Random_Seed(0);
    Power_Init();
    Input_Init();
    // A failure from here on runs System_Shutdown, which also destroys the window and unregisters
    // the class.
    if (!Gfx_Init()) {
        System_Shutdown();
        return false;
    }
    if (!Sound_Init()) {
        System_Shutdown();
        return false;
    }

    System_Log("Init done.\n");

    // The clocks start only after initialisation, so its time is not counted in the first frame.
    time = 0.0f;
    t0 = t0fps = timeGetTime();
    dt = 0;
    cfps = 0;
    fpsShown = 0;
    return true;
}

// Each handle is reset to null after it is freed, so the steps that check their handle are skipped
// when they have already run.
void EngineImpl::System_Shutdown() {
    System_Log("\nFinishing..");
    timeEndPeriod(1);
    if (search) {
        FindClose(search);
        search = nullptr;
    }
    Input_ClearQueue();
    Sound_Done();
    Gfx_Done();
    Power_Done();
    if (window) {
        DestroyWindow(window);
        window = nullptr;
    }
    if (instance) UnregisterClassA(kWindowClass, instance);
    System_Log("The End.");
}

char* EngineImpl::System_GetErrorMessage() { return errorText; }

// A line that cannot be written (the platform short of memory) is lost; nothing is thrown.
void EngineImpl::System_Log(const char* format, ...) try {
    // A null format writes an empty line; a longer line is cut to 255 characters by vsnprintf.
    if (format) {
        va_list ap;
        va_start(ap, format);
        vsnprintf(g_logLine, sizeof(g_logLine), format, ap);
        va_end(ap);
    } else {
        g_logLine[0] = 0;
    }
    OutputDebugStringA(g_logLine);
    OutputDebugStringA("\n");
} catch (...) {
}

bool EngineImpl::System_Launch(const char* url) {
    HINSTANCE r = ShellExecuteA(window, nullptr, url, nullptr, nullptr, SW_SHOWMAXIMIZED);
    // ShellExecute returns a value above 32 on success and an error code of 32 or less on failure.
    return reinterpret_cast<intptr_t>(r) > 32;
}

void EngineImpl::System_PostError(const char* message) {
    // memmove, not memcpy, because the message may be errorText itself, as when
    // System_GetErrorMessage() is posted again.
    const char* text = message ? message : "";
    System_Log("%s", text);
    size_t n = strlen(text);
    if (n > sizeof(errorText) - 1) n = sizeof(errorText) - 1;
    memmove(errorText, text, n);
    errorText[n] = 0;
}

void EngineImpl::System_PostLoadError(const char* message, const char* filename, DWORD size) {
    // The file name is added only for a zero size with a name given, e.g. "Can't load: a.png"; the
    // result is cut to fit errorText.
    if (size || !filename) {
        System_PostError(message);
        return;
    }
    char text[sizeof(errorText)];
    snprintf(text, sizeof(text), "%s: %s", message, filename);
    System_PostError(text);
}

void EngineImpl::System_FocusChange(bool act) {
    // active is set before the callback runs, so the callback sees the new state.
    active = act;
    if (active) {
        if (focusGainFunc) focusGainFunc();
    } else {
        if (focusLostFunc) focusLostFunc();
    }
}

// A message whose handling fails for want of memory (an input event not queued) is answered 0.
LRESULT CALLBACK EngineImpl::System_WindowProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) try {
    EngineImpl* e = pEngine;
    // Messages that arrive while no engine exists get default handling.
    if (!e) return DefWindowProcA(hwnd, msg, wparam, lparam);

    const int x = GET_X_LPARAM(lparam);
    const int y = GET_Y_LPARAM(lparam);
    // Bits 16 to 23 of lparam hold the scan code; bit 30 is set when the key was already down, as
    // on auto-repeat.
    const int scan = static_cast<int>((static_cast<DWORD>(lparam) >> 16) & 0xFF);
    const int repeat = (static_cast<DWORD>(lparam) & (1u << 30)) ? INPUT_FLAG_REPEAT : 0;

    switch (msg) {
    case WM_CREATE:
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    case WM_SIZE:
        // Only a restore is passed on; minimising or maximising does not resize the graphics.
        if (e->d3d && wparam == SIZE_RESTORED) e->Gfx_Resize(LOWORD(lparam), HIWORD(lparam));
        break;
    case WM_ACTIVATE: {
        // A nonzero high word means the window is minimised, which counts as inactive even if it
        // is being activated.
        bool act = LOWORD(wparam) != WA_INACTIVE && HIWORD(wparam) == 0;
        if (e->d3d && act != e->active) e->System_FocusChange(act);
        return 0;
    }
    case WM_PAINT:
        // After drawing, DefWindowProc still runs and validates the paint region.
        if (e->active && e->d3d && e->renderFunc && e->windowed) e->renderFunc();
        break;
    case WM_SETCURSOR:
        // The cursor is hidden only over the client area while active with hideMouse set.
        if (e->active && LOWORD(lparam) == HTCLIENT && e->hideMouse)
            SetCursor(nullptr);
        else
            SetCursor(LoadCursorA(nullptr, IDC_ARROW));
        return 0;
    case WM_SYSKEYDOWN:
        if (wparam == VK_F4) {
            // exitFunc returning false cancels Alt+F4.
            if (e->exitFunc && !e->exitFunc()) return 0;
            break;
        }
        if (wparam == VK_RETURN) {
            // Alt+Enter toggles windowed mode; other system keys fall through and are queued as
            // key-downs.
            e->System_SetState(STATE_WINDOWED, !e->System_GetState(STATE_WINDOWED));
            return 0;
        }
        [[fallthrough]];
    case WM_KEYDOWN:
        e->Input_BuildEvent(INPUT_KEYDOWN, static_cast<int>(wparam), scan, repeat, -1, -1);
        return 0;
    case WM_SYSKEYUP:
    case WM_KEYUP:
        e->Input_BuildEvent(INPUT_KEYUP, static_cast<int>(wparam), scan, 0, -1, -1);
        return 0;
    case WM_MOUSEMOVE:
        e->Input_BuildEvent(INPUT_MOUSEMOVE, 0, 0, 0, x, y);
        return 0;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
        // A click takes the keyboard focus, which a child window would not otherwise get.
        SetFocus(hwnd);
        e->Input_BuildEvent(INPUT_MBUTTONDOWN, ButtonKey(msg), 0, 0, x, y);
        return 0;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP:
        e->Input_BuildEvent(INPUT_MBUTTONUP, ButtonKey(msg), 0, 0, x, y);
        return 0;
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDBLCLK:
        // The class style CS_DBLCLKS makes the second press arrive as a double-click; it is queued
        // as a button-down with the repeat flag.
        e->Input_BuildEvent(INPUT_MBUTTONDOWN, ButtonKey(msg), 0, INPUT_FLAG_REPEAT, x, y);
        return 0;
    case WM_MOUSEWHEEL:
        // One notch of 120 gives ±1; a smaller partial delta rounds to 0.
        e->Input_BuildEvent(INPUT_MOUSEWHEEL, GET_WHEEL_DELTA_WPARAM(wparam) / WHEEL_DELTA, 0, 0, x, y);
        return 0;
    case WM_SYSCOMMAND:
        if (wparam == SC_CLOSE) {
            // exitFunc may veto the close; otherwise the engine is made inactive before
            // DefWindowProc destroys the window, whose WM_DESTROY posts the quit message.
            if (e->exitFunc && !e->exitFunc()) return 0;
            e->active = false;
        }
        break;
    default:
        break;
    }
    return DefWindowProcA(hwnd, msg, wparam, lparam);
} catch (...) {
    return 0;
}
