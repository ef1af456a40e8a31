// The engine interface: every host and helper reaches the engine only through this header.
#pragma once

#include "platform/win32/win_types.h"

// CreateEngine gives null for any other version argument, so a host must pass this macro as
// compiled against this header.
#define ENGINE_VERSION 0x180

// These types are only declared, so including this header pulls in no device headers.
// TextureHandle and TargetHandle are pointers to them.
struct IDirect3DDevice9;
struct IDirect3DTexture9;
struct RenderTarget;

// This is the signature of every FuncState callback, set with System_SetStateFunc and read back
// with System_GetStateFunc.
typedef bool (*EngineCallback)();

// Engine states, one enumerated type per family.
enum BoolState {
    // State numbers run on across the five families without overlap (1–6, 8–13, 15–16, 17–25 and
    // 26–29, with 7 and 14 unused), so a value alone tells its family.
    STATE_WINDOWED = 1,
    STATE_ZBUFFER = 2,
    STATE_TEXTURE_FILTER = 3,
    STATE_USE_SOUND = 4,
    STATE_DONT_SUSPEND = 5,
    STATE_HIDE_MOUSE = 6,
    // This is not a state: 0x7FFFFFFF makes the enumeration need a 32-bit range, the same in each
    // family.
    BOOLSTATE_FORCE_DWORD = 0x7FFFFFFF
};

enum FuncState {
    // Each of these holds an EngineCallback, and the constructor starts all six at null.
    STATE_FRAME_FUNC = 8,
    STATE_RENDER_FUNC = 9,
    STATE_FOCUS_LOST_FUNC = 10,
    STATE_FOCUS_GAIN_FUNC = 11,
    STATE_GFX_RESTORE_FUNC = 12,
    STATE_EXIT_FUNC = 13,
    FUNCSTATE_FORCE_DWORD = 0x7FFFFFFF
};

enum HwndState {
    STATE_WINDOW = 15,
    STATE_PARENT_WINDOW = 16,
    HWNDSTATE_FORCE_DWORD = 0x7FFFFFFF
};

enum IntState {
    // A new engine starts at 800 by 600 with 32 bits, 44100 samples, every volume at 100 and
    // FPS_UNLIMITED.
    STATE_SCREEN_WIDTH = 17,
    STATE_SCREEN_HEIGHT = 18,
    STATE_SCREEN_BPP = 19,
    STATE_SAMPLE_RATE = 20,
    STATE_EFFECT_VOLUME = 21,
    STATE_MUSIC_VOLUME = 22,
    STATE_STREAM_VOLUME = 23,
    STATE_FPS = 24,
    STATE_POWER_STATUS = 25,
    INTSTATE_FORCE_DWORD = 0x7FFFFFFF
};

enum StringState {
    STATE_ICON = 26,
    STATE_TITLE = 27,
    STATE_INI_FILE = 28,
    STATE_LOG_FILE = 29,
    STRINGSTATE_FORCE_DWORD = 0x7FFFFFFF
};

// These are special values of STATE_FPS; a new engine starts at FPS_UNLIMITED.
#define FPS_UNLIMITED 0
#define FPS_VSYNC -1

// These are negative special values of STATE_POWER_STATUS; a new engine reports
// POWER_STATUS_UNKNOWN.
#define POWER_STATUS_AC -1
#define POWER_STATUS_UNKNOWN -2

// Handles. Texture and target handles are the engine's own objects; sound handles are
// the sound library's 32-bit handles (0 = none or failure).
typedef IDirect3DTexture9* TextureHandle;
typedef RenderTarget* TargetHandle;
typedef DWORD EffectHandle;
typedef DWORD MusicHandle;
typedef DWORD StreamHandle;
typedef DWORD ChannelHandle;

// Blend mode bits.
#define BLENDMODE_COLORMUL 0
// Each name is one bit or its absence: bit 0 picks colour add over multiply, bit 1 alpha blend
// over alpha add, and bit 2 depth writes. OR one name of each pair.
#define BLENDMODE_COLORADD 1
#define BLENDMODE_ALPHAADD 0
#define BLENDMODE_ALPHABLEND 2
#define BLENDMODE_NOZWRITE 0
#define BLENDMODE_ZWRITE 4
// This works out to 2 (multiply, alpha blend, no depth write), the blend mode a new engine starts
// with.
#define BLENDMODE_DEFAULT (BLENDMODE_COLORMUL | BLENDMODE_ALPHABLEND | BLENDMODE_NOZWRITE)

// Primitive types: vertices per primitive.
#define PRIM_LINES 2
#define PRIM_TRIANGLES 3
// These are the prim_type values of Gfx_BeginBatch; a new engine's current primitive type is
// PRIM_QUADS.
#define PRIM_QUADS 4

// Six 4-byte fields make 24 bytes with no padding. z is the depth that Gfx_RenderLine defaults to
// 0.5, and col is a packed colour.
struct Vertex {
    float x, y;
    float z;
    DWORD col;
    float tx, ty;
};
static_assert(sizeof(Vertex) == 24, "Vertex is the device's 24-byte vertex record");

// A primitive carries its own texture and blend mode (BLENDMODE_ bits) and is passed by pointer to
// Gfx_RenderTriangle. Quad is the same with four vertices.
struct Triangle {
    Vertex v[3];
    TextureHandle tex;
    int blend;
};

struct Quad {
    Vertex v[4];
    TextureHandle tex;
    int blend;
};

// Input events.
#define INPUT_KEYDOWN 1
// InputEvent.type holds one of these six codes.
#define INPUT_KEYUP 2
#define INPUT_MBUTTONDOWN 3
#define INPUT_MBUTTONUP 4
#define INPUT_MOUSEMOVE 5
#define INPUT_MOUSEWHEEL 6

// These are powers of two for InputEvent.flags, combined with OR: Shift held with Ctrl gives 3,
// and a repeated key adds 64.
#define INPUT_FLAG_SHIFT 1
#define INPUT_FLAG_CTRL 2
#define INPUT_FLAG_ALT 4
#define INPUT_FLAG_CAPSLOCK 8
#define INPUT_FLAG_SCROLLLOCK 16
#define INPUT_FLAG_NUMLOCK 32
#define INPUT_FLAG_REPEAT 64

// Input_GetEvent fills one of these for each true result, and the input benchmark drains the queue
// by calling it until it gives false.
struct InputEvent {
    int type;
    int key;
    int flags;
    int chr;
    int wheel;
    float x;
    float y;
};

// The abstract engine: 106 operations in a fixed order. Users release it, never delete it.
class Engine {
public:
    // System
    virtual void System_Release() = 0;
    // Gives false on failure. In the guarded engine an exception also posts a no-memory text and
    // shuts down a window already made.
    virtual bool System_Initiate() = 0;
    virtual void System_Shutdown() = 0;
    virtual bool System_Start() = 0;
    virtual char* System_GetErrorMessage() = 0;
    virtual void System_Log(const char* format, ...) = 0;
    virtual bool System_Launch(const char* url) = 0;
    // With the default null filename the engine picks the name itself; the settings benchmark
    // times that choice against folders of earlier shotNNN.bmp files.
    virtual void System_Screenshot(const char* filename = 0) = 0;

    // Engine states
    virtual void System_SetStateBool(BoolState state, bool value) = 0;
    virtual void System_SetStateFunc(FuncState state, EngineCallback value) = 0;
    virtual void System_SetStateHwnd(HwndState state, HWND value) = 0;
    virtual void System_SetStateInt(IntState state, int value) = 0;
    virtual void System_SetStateString(StringState state, const char* value) = 0;
    virtual bool System_GetStateBool(BoolState state) = 0;
    virtual EngineCallback System_GetStateFunc(FuncState state) = 0;
    virtual HWND System_GetStateHwnd(HwndState state) = 0;
    virtual int System_GetStateInt(IntState state) = 0;
    virtual const char* System_GetStateString(StringState state) = 0;

    // Resource files and packs
    // The block is held in the ledger until Resource_Free; a zero byte, not counted in the
    // size, follows the data, so that a text is read in place.
    virtual void* Resource_Load(const char* filename, DWORD* size = 0) = 0;
    virtual void Resource_Free(void* res) = 0;
    // Once a pack is attached, its entries load by their name inside it, such as "stored.bin"; the
    // fixture passes the password to read its encrypted entry.
    virtual bool Resource_AttachPack(const char* filename, const char* password = 0) = 0;
    // Takes the same filename string the pack was attached with.
    virtual void Resource_RemovePack(const char* filename) = 0;
    // System_Release calls this once the last reference goes.
    virtual void Resource_RemoveAllPacks() = 0;
    // An empty string is the result for a path that does not fit, and also what the guarded engine
    // gives after an exception.
    virtual char* Resource_FullPath(const char* filename) = 0;
    // A search handle lives in the engine between calls; System_Release closes one still open.
    virtual char* Resource_FindFile(const char* wildcard = 0) = 0;
    virtual char* Resource_FindFolder(const char* wildcard = 0) = 0;

    // Ini file and random numbers
    virtual void Ini_SetInt(const char* section, const char* name, int value) = 0;
    // The getters give def_val for a value not read.
    virtual int Ini_GetInt(const char* section, const char* name, int def_val) = 0;
    virtual void Ini_SetFloat(const char* section, const char* name, float value) = 0;
    virtual float Ini_GetFloat(const char* section, const char* name, float def_val) = 0;
    virtual void Ini_SetString(const char* section, const char* name, const char* value) = 0;
    // After an exception the guarded version writes def_val, or an empty string for null, into the
    // engine's iniString and returns that.
    virtual char* Ini_GetString(const char* section, const char* name, const char* def_val) = 0;
    virtual void Random_Seed(int seed = 0) = 0;
    virtual int Random_Int(int min, int max) = 0;
    virtual float Random_Float(float min, float max) = 0;

    // Timer
    virtual float Timer_GetTime() = 0;
    virtual float Timer_GetDelta() = 0;
    virtual int Timer_GetFPS() = 0;

    // Sound
    virtual EffectHandle Effect_Load(const char* filename, DWORD size = 0) = 0;
    virtual void Effect_Free(EffectHandle eff) = 0;
    virtual ChannelHandle Effect_Play(EffectHandle eff) = 0;
    virtual ChannelHandle Effect_PlayAdjusted(EffectHandle eff, int volume = 100, int pan = 0,
                                              float pitch = 1.0f, bool loop = false) = 0;
    virtual MusicHandle Music_Load(const char* filename, DWORD size = 0) = 0;
    virtual void Music_Free(MusicHandle mus) = 0;
    virtual ChannelHandle Music_Play(MusicHandle mus, bool loop, int volume = 100, int order = -1,
                                     int row = -1) = 0;
    virtual void Music_SetAmplify(MusicHandle music, int ampl) = 0;
    virtual int Music_GetAmplify(MusicHandle music) = 0;
    virtual int Music_GetLength(MusicHandle music) = 0;
    virtual void Music_SetPos(MusicHandle music, int order, int row) = 0;
    virtual bool Music_GetPos(MusicHandle music, int* order, int* row) = 0;
    virtual void Music_SetInstrumentVolume(MusicHandle music, int instr, int volume) = 0;
    virtual int Music_GetInstrumentVolume(MusicHandle music, int instr) = 0;
    virtual void Music_SetChannelVolume(MusicHandle music, int channel, int volume) = 0;
    virtual int Music_GetChannelVolume(MusicHandle music, int channel) = 0;
    virtual StreamHandle Stream_Load(const char* filename, DWORD size = 0) = 0;
    virtual void Stream_Free(StreamHandle stream) = 0;
    virtual ChannelHandle Stream_Play(StreamHandle stream, bool loop, int volume = 100) = 0;
    virtual void Channel_SetPanning(ChannelHandle chn, int pan) = 0;
    virtual void Channel_SetVolume(ChannelHandle chn, int volume) = 0;
    virtual void Channel_SetPitch(ChannelHandle chn, float pitch) = 0;
    virtual void Channel_Pause(ChannelHandle chn) = 0;
    virtual void Channel_Resume(ChannelHandle chn) = 0;
    virtual void Channel_Stop(ChannelHandle chn) = 0;
    virtual void Channel_PauseAll() = 0;
    virtual void Channel_ResumeAll() = 0;
    virtual void Channel_StopAll() = 0;
    virtual bool Channel_IsPlaying(ChannelHandle chn) = 0;
    virtual float Channel_GetLength(ChannelHandle chn) = 0;
    virtual float Channel_GetPos(ChannelHandle chn) = 0;
    virtual void Channel_SetPos(ChannelHandle chn, float fSeconds) = 0;
    virtual void Channel_SlideAttributes(ChannelHandle channel, float time, int volume, int pan = -101,
                                         float pitch = -1) = 0;
    virtual bool Channel_IsSliding(ChannelHandle channel) = 0;

    // Input
    virtual void Input_GetMousePos(float* x, float* y) = 0;
    virtual void Input_SetMousePos(float x, float y) = 0;
    virtual int Input_GetMouseWheel() = 0;
    virtual bool Input_IsMouseOver() = 0;
    virtual bool Input_KeyDown(int key) = 0;
    virtual bool Input_KeyUp(int key) = 0;
    virtual bool Input_GetKeyState(int key) = 0;
    virtual const char* Input_GetKeyName(int key) = 0;
    virtual int Input_GetKey() = 0;
    virtual int Input_GetChar() = 0;
    virtual bool Input_GetEvent(InputEvent* event) = 0;

    // Graphics: scene, primitives and batching
    virtual bool Gfx_BeginScene(TargetHandle target = 0) = 0;
    virtual void Gfx_EndScene() = 0;
    virtual void Gfx_FlushBatch() = 0;
    virtual void Gfx_Clear(DWORD color) = 0;
    virtual void Gfx_RenderLine(float x1, float y1, float x2, float y2, DWORD color = 0xFFFFFFFF,
                                float z = 0.5f) = 0;
    virtual void Gfx_RenderTriangle(const Triangle* triple) = 0;
    virtual void Gfx_RenderQuad(const Quad* quad) = 0;
    // Pairs with Gfx_EndBatch, which takes the number of primitives written; prim_type is a PRIM_
    // value, so it is also each primitive's vertex count.
    virtual Vertex* Gfx_BeginBatch(int prim_type, TextureHandle tex, int blend, int* max_prim) = 0;
    virtual void Gfx_EndBatch(int nprim) = 0;
    virtual void Gfx_SetClipping(int x = 0, int y = 0, int w = 0, int h = 0) = 0;
    virtual void Gfx_SetTransform(float x = 0, float y = 0, float dx = 0, float dy = 0, float rot = 0,
                                  float hscale = 0, float vscale = 0) = 0;
    virtual void Gfx_RenderRect(float x, float y, float width, float height, DWORD color) = 0;
    virtual IDirect3DDevice9* Gfx_GetDevice() = 0;

    // Graphics: render targets and textures
    virtual TargetHandle Target_Create(int width, int height, bool zbuffer) = 0;
    virtual void Target_Free(TargetHandle target) = 0;
    virtual TextureHandle Target_GetTexture(TargetHandle target) = 0;
    virtual TextureHandle Texture_Create(int width, int height) = 0;
    virtual TextureHandle Texture_Load(const char* filename, DWORD size = 0, bool bMipmap = false) = 0;
    virtual void Texture_Free(TextureHandle tex) = 0;
    virtual int Texture_GetWidth(TextureHandle tex, bool bOriginal = false) = 0;
    virtual int Texture_GetHeight(TextureHandle tex, bool bOriginal = false) = 0;
    // Pairs with Texture_Unlock. In the guarded engine a lock that throws gives null and posts
    // "Can't lock texture".
    virtual DWORD* Texture_Lock(TextureHandle tex, bool bReadOnly = true, int left = 0, int top = 0,
                                int width = 0, int height = 0) = 0;
    virtual void Texture_Unlock(TextureHandle tex) = 0;

    // Typed state shorthands: forward to the family's operation.
    inline void System_SetState(BoolState state, bool value) { System_SetStateBool(state, value); }
    inline void System_SetState(FuncState state, EngineCallback value) { System_SetStateFunc(state, value); }
    inline void System_SetState(IntState state, int value) { System_SetStateInt(state, value); }
    inline void System_SetState(StringState state, const char* value) { System_SetStateString(state, value); }
    inline bool System_GetState(BoolState state) { return System_GetStateBool(state); }

protected:
    // The constructor is protected and the destructor protected and non-virtual, so outside code
    // can neither make an Engine nor delete one through an Engine pointer. CreateEngine and
    // System_Release are the only way in and out.
    Engine() = default;
    ~Engine() = default;
};

// Gives the one shared engine and counts a reference on each call, or gives null for a wrong
// version or when making it throws. Each success needs one System_Release, and the last of these
// shuts the engine down and deletes it.
extern "C++" Engine* CreateEngine(int ver);
