// The engine as its users reach it: every operation that calls beyond the engine object's own
// fields runs the family's implementation, and an exception out of it (an allocation that failed,
// in the engine or in the platform below it: nothing else is thrown) becomes that operation's
// failure result, with the error text the operation posts for its other failures. Operations
// that only read fields (the state getters, the timer, the key bits, the error text) are not
// wrapped. System_Log, which cannot be forwarded, and the window procedure keep their own guard.
#include <cstdio>
#include <type_traits>

#include "engine/engine_impl.h"

namespace {

// The error text of a failure that has no text of its own.
void PostNoMemory(EngineImpl* e, const char* operation) {
    // 64 bytes hold every text posted here: the longest, "System_Initiate: Not enough memory", is
    // 34 characters, and snprintf cuts and terminates anything longer.
    char text[64];
    snprintf(text, sizeof(text), "%s: Not enough memory", operation);
    e->System_PostError(text);
}

// Runs f; an exception out of it gives `failure` (nothing for an operation without a result).
template <class F>
void Guard(F&& f) {
    // Catches every exception and posts no text, so a void operation that throws partway keeps
    // whatever it had already changed, and the caller gets no sign of the failure.
    try {
        f();
    } catch (...) {
    }
}
// R is the lambda's result, and type_identity_t keeps failure out of deduction so a literal
// converts to R. For example, Guard(0, ...) around a ChannelHandle call gives a DWORD 0, and
// Guard(nullptr, ...) around Resource_FindFile gives a null char*.
template <class F, class R = std::invoke_result_t<F&>>
R Guard(std::type_identity_t<R> failure, F&& f) {
    try {
        return f();
    } catch (...) {
        return failure;
    }
}

// Made only by NewEngine. Each override calls the EngineImpl version by qualified name, which
// skips virtual dispatch, so a wrapper never re-enters itself; operations not overridden here
// reach EngineImpl directly.
class GuardedEngine final : public EngineImpl {
    // Runs f; an exception out of it posts the operation's error text and gives no handle.
    template <class F>
    std::invoke_result_t<F&> Posting(const char* text, F&& f) {
        try {
            return f();
        } catch (...) {
            System_PostError(text);
            // The value-initialized result is a null pointer for each of the target, texture and
            // lock calls that use Posting.
            return {};
        }
    }
    template <class F>
    std::invoke_result_t<F&> PostingLoad(const char* text, const char* filename, DWORD size, F&& f) {
        try {
            return f();
        } catch (...) {
            System_PostLoadError(text, filename, size);
            // Gives 0 for the sound handles and a null texture, and System_PostLoadError receives
            // the same filename and size the load was given.
            return {};
        }
    }

public:
    // ---- System
    void System_Release() override {
        // EngineImpl::System_Release deletes this very object when the count reaches zero, so
        // nothing after the call may touch a member. Its shutdown and pack removal are virtual
        // calls, so they run through this class's guarded versions.
        Guard([&] { EngineImpl::System_Release(); });
    }
    bool System_Initiate() override {
        try {
            return EngineImpl::System_Initiate();
        } catch (...) {
            // As any failure after the window was made: the error, then everything undone.
            PostNoMemory(this, "System_Initiate");
            // The call is unqualified, so it goes through the guarded System_Shutdown, and an
            // exception there cannot escape this catch block.
            if (window) System_Shutdown();
            return false;
        }
    }
    void System_Shutdown() override {
        Guard([&] { EngineImpl::System_Shutdown(); });
    }
    bool System_Start() override {
        try {
            return EngineImpl::System_Start();
        } catch (...) {
            // Cleared so that the engine is not left marked active after the start failed.
            active = false;
            PostNoMemory(this, "System_Start");
            return false;
        }
    }
    bool System_Launch(const char* url) override {
        // A launch that throws reports false, as one that fails, with no error text.
        return Guard(false, [&] { return EngineImpl::System_Launch(url); });
    }
    void System_Screenshot(const char* filename) override {
        // An exception during the screenshot, whether or not a filename was given, is swallowed
        // with no text.
        Guard([&] { EngineImpl::System_Screenshot(filename); });
    }

    // ---- Engine states: a setter that fails leaves what it reached
    void System_SetStateBool(BoolState state, bool value) override {
        Guard([&] { EngineImpl::System_SetStateBool(state, value); });
    }
    void System_SetStateFunc(FuncState state, EngineCallback value) override {
        Guard([&] { EngineImpl::System_SetStateFunc(state, value); });
    }
    void System_SetStateHwnd(HwndState state, HWND value) override {
        Guard([&] { EngineImpl::System_SetStateHwnd(state, value); });
    }
    void System_SetStateInt(IntState state, int value) override {
        Guard([&] { EngineImpl::System_SetStateInt(state, value); });
    }
    void System_SetStateString(StringState state, const char* value) override {
        Guard([&] { EngineImpl::System_SetStateString(state, value); });
    }

    // ---- Resource files and packs
    void* Resource_Load(const char* filename, DWORD* size) override {
        // A MAX_PATH buffer holds the 21-character prefix and 238 further characters of the name
        // before snprintf cuts it; a null filename reads as empty.
        try {
            return EngineImpl::Resource_Load(filename, size);
        } catch (...) {
            char text[MAX_PATH];
            snprintf(text, sizeof(text), "Can't load resource: %s", filename ? filename : "");
            System_PostError(text);
            return nullptr;
        }
    }
    void Resource_Free(void* res) override {
        Guard([&] { EngineImpl::Resource_Free(res); });
    }
    bool Resource_AttachPack(const char* filename, const char* password) override {
        // Gives false, as for a pack that cannot be attached, and posts no text.
        return Guard(false, [&] { return EngineImpl::Resource_AttachPack(filename, password); });
    }
    void Resource_RemovePack(const char* filename) override {
        Guard([&] { EngineImpl::Resource_RemovePack(filename); });
    }
    void Resource_RemoveAllPacks() override {
        Guard([&] { EngineImpl::Resource_RemoveAllPacks(); });
    }
    char* Resource_FullPath(const char* filename) override {
        try {
            return EngineImpl::Resource_FullPath(filename);
        } catch (...) {
            pathBuffer[0] = 0;  // as a path that does not fit
            return pathBuffer;
        }
    }
    char* Resource_FindFile(const char* wildcard) override {
        // A search that throws gives null; the search handle is left as the throw found it.
        return Guard(nullptr, [&] { return EngineImpl::Resource_FindFile(wildcard); });
    }
    char* Resource_FindFolder(const char* wildcard) override {
        return Guard(nullptr, [&] { return EngineImpl::Resource_FindFolder(wildcard); });
    }

    // ---- Ini file and random numbers: a value not read is the default
    void Ini_SetInt(const char* section, const char* name, int value) override {
        Guard([&] { EngineImpl::Ini_SetInt(section, name, value); });
    }
    int Ini_GetInt(const char* section, const char* name, int def_val) override {
        // def_val serves both as the argument and as the fallback, so a read that throws and a
        // value not read give the same result.
        return Guard(def_val, [&] { return EngineImpl::Ini_GetInt(section, name, def_val); });
    }
    void Ini_SetFloat(const char* section, const char* name, float value) override {
        Guard([&] { EngineImpl::Ini_SetFloat(section, name, value); });
    }
    float Ini_GetFloat(const char* section, const char* name, float def_val) override {
        return Guard(def_val, [&] { return EngineImpl::Ini_GetFloat(section, name, def_val); });
    }
    void Ini_SetString(const char* section, const char* name, const char* value) override {
        Guard([&] { EngineImpl::Ini_SetString(section, name, value); });
    }
    char* Ini_GetString(const char* section, const char* name, const char* def_val) override {
        try {
            return EngineImpl::Ini_GetString(section, name, def_val);
        } catch (...) {
            // The "%s" format keeps def_val from being read as a format string, and snprintf cuts
            // it to iniString's size.
            snprintf(iniString, sizeof(iniString), "%s", def_val ? def_val : "");
            return iniString;
        }
    }
    void Random_Seed(int seed) override {
        Guard([&] { EngineImpl::Random_Seed(seed); });
    }

    // ---- Sound: the results of the no-sound case, and the load's own error text
    EffectHandle Effect_Load(const char* filename, DWORD size) override {
        // The lambda captures filename and size by reference, so the error text names exactly what
        // the load was asked for.
        return PostingLoad("Can't load sound effect", filename, size,
                           [&] { return EngineImpl::Effect_Load(filename, size); });
    }
    void Effect_Free(EffectHandle eff) override {
        Guard([&] { EngineImpl::Effect_Free(eff); });
    }
    ChannelHandle Effect_Play(EffectHandle eff) override {
        // Guard deduces ChannelHandle from the lambda, so this 0 is that handle type's "none".
        return Guard(0, [&] { return EngineImpl::Effect_Play(eff); });
    }
    ChannelHandle Effect_PlayAdjusted(EffectHandle eff, int volume, int pan, float pitch, bool loop) override {
        return Guard(0, [&] { return EngineImpl::Effect_PlayAdjusted(eff, volume, pan, pitch, loop); });
    }
    MusicHandle Music_Load(const char* filename, DWORD size) override {
        return PostingLoad("Can't load music", filename, size, [&] { return EngineImpl::Music_Load(filename, size); });
    }
    void Music_Free(MusicHandle mus) override {
        Guard([&] { EngineImpl::Music_Free(mus); });
    }
    ChannelHandle Music_Play(MusicHandle mus, bool loop, int volume, int order, int row) override {
        return Guard(0, [&] { return EngineImpl::Music_Play(mus, loop, volume, order, row); });
    }
    void Music_SetAmplify(MusicHandle music, int ampl) override {
        Guard([&] { EngineImpl::Music_SetAmplify(music, ampl); });
    }
    int Music_GetAmplify(MusicHandle music) override {
        // The music getters give -1 after an exception.
        return Guard(-1, [&] { return EngineImpl::Music_GetAmplify(music); });
    }
    int Music_GetLength(MusicHandle music) override {
        return Guard(-1, [&] { return EngineImpl::Music_GetLength(music); });
    }
    void Music_SetPos(MusicHandle music, int order, int row) override {
        Guard([&] { EngineImpl::Music_SetPos(music, order, row); });
    }
    bool Music_GetPos(MusicHandle music, int* order, int* row) override {
        return Guard(false, [&] { return EngineImpl::Music_GetPos(music, order, row); });
    }
    void Music_SetInstrumentVolume(MusicHandle music, int instr, int volume) override {
        Guard([&] { EngineImpl::Music_SetInstrumentVolume(music, instr, volume); });
    }
    int Music_GetInstrumentVolume(MusicHandle music, int instr) override {
        return Guard(-1, [&] { return EngineImpl::Music_GetInstrumentVolume(music, instr); });
    }
    void Music_SetChannelVolume(MusicHandle music, int channel, int volume) override {
        Guard([&] { EngineImpl::Music_SetChannelVolume(music, channel, volume); });
    }
    int Music_GetChannelVolume(MusicHandle music, int channel) override {
        return Guard(-1, [&] { return EngineImpl::Music_GetChannelVolume(music, channel); });
    }
    StreamHandle Stream_Load(const char* filename, DWORD size) override {
        return PostingLoad("Can't load stream", filename, size,
                           [&] { return EngineImpl::Stream_Load(filename, size); });
    }
    void Stream_Free(StreamHandle stream) override {
        Guard([&] { EngineImpl::Stream_Free(stream); });
    }
    ChannelHandle Stream_Play(StreamHandle stream, bool loop, int volume) override {
        return Guard(0, [&] { return EngineImpl::Stream_Play(stream, loop, volume); });
    }
    void Channel_SetPanning(ChannelHandle chn, int pan) override {
        Guard([&] { EngineImpl::Channel_SetPanning(chn, pan); });
    }
    void Channel_SetVolume(ChannelHandle chn, int volume) override {
        Guard([&] { EngineImpl::Channel_SetVolume(chn, volume); });
    }
    void Channel_SetPitch(ChannelHandle chn, float pitch) override {
        Guard([&] { EngineImpl::Channel_SetPitch(chn, pitch); });
    }
    void Channel_Pause(ChannelHandle chn) override {
        Guard([&] { EngineImpl::Channel_Pause(chn); });
    }
    void Channel_Resume(ChannelHandle chn) override {
        Guard([&] { EngineImpl::Channel_Resume(chn); });
    }
    void Channel_Stop(ChannelHandle chn) override {
        Guard([&] { EngineImpl::Channel_Stop(chn); });
    }
    void Channel_PauseAll() override {
        Guard([&] { EngineImpl::Channel_PauseAll(); });
    }
    void Channel_ResumeAll() override {
        Guard([&] { EngineImpl::Channel_ResumeAll(); });
    }
    void Channel_StopAll() override {
        Guard([&] { EngineImpl::Channel_StopAll(); });
    }
    bool Channel_IsPlaying(ChannelHandle chn) override {
        return Guard(false, [&] { return EngineImpl::Channel_IsPlaying(chn); });
    }
    float Channel_GetLength(ChannelHandle chn) override {
        // The length and position getters give -1.0f after an exception, converted to R like the
        // other failure values.
        return Guard(-1.0f, [&] { return EngineImpl::Channel_GetLength(chn); });
    }
    float Channel_GetPos(ChannelHandle chn) override {
        return Guard(-1.0f, [&] { return EngineImpl::Channel_GetPos(chn); });
    }
    void Channel_SetPos(ChannelHandle chn, float fSeconds) override {
        Guard([&] { EngineImpl::Channel_SetPos(chn, fSeconds); });
    }
    void Channel_SlideAttributes(ChannelHandle channel, float time, int volume, int pan, float pitch) override {
        Guard([&] { EngineImpl::Channel_SlideAttributes(channel, time, volume, pan, pitch); });
    }
    bool Channel_IsSliding(ChannelHandle channel) override {
        return Guard(false, [&] { return EngineImpl::Channel_IsSliding(channel); });
    }

    // ---- Input
    void Input_SetMousePos(float x, float y) override {
        Guard([&] { EngineImpl::Input_SetMousePos(x, y); });
    }
    bool Input_GetKeyState(int key) override {
        // Wrapped, unlike Input_KeyDown, Input_KeyUp and the mouse getters, which are left to
        // EngineImpl.
        return Guard(false, [&] { return EngineImpl::Input_GetKeyState(key); });
    }
    bool Input_GetEvent(InputEvent* event) override {
        // A throw gives false, which also ends any loop that drains the queue until Input_GetEvent
        // is false.
        return Guard(false, [&] { return EngineImpl::Input_GetEvent(event); });
    }

    // ---- Graphics: scene, primitives and batching
    bool Gfx_BeginScene(TargetHandle target) override {
        try {
            return EngineImpl::Gfx_BeginScene(target);
        } catch (...) {
            // Posts "Gfx_BeginScene: Not enough memory" and reports the scene as not begun.
            PostNoMemory(this, "Gfx_BeginScene");
            return false;
        }
    }
    void Gfx_EndScene() override {
        Guard([&] { EngineImpl::Gfx_EndScene(); });
    }
    void Gfx_FlushBatch() override {
        Guard([&] { EngineImpl::Gfx_FlushBatch(); });
    }
    void Gfx_Clear(DWORD color) override {
        Guard([&] { EngineImpl::Gfx_Clear(color); });
    }
    void Gfx_RenderLine(float x1, float y1, float x2, float y2, DWORD color, float z) override {
        Guard([&] { EngineImpl::Gfx_RenderLine(x1, y1, x2, y2, color, z); });
    }
    void Gfx_RenderTriangle(const Triangle* triple) override {
        Guard([&] { EngineImpl::Gfx_RenderTriangle(triple); });
    }
    void Gfx_RenderQuad(const Quad* quad) override {
        Guard([&] { EngineImpl::Gfx_RenderQuad(quad); });
    }
    Vertex* Gfx_BeginBatch(int prim_type, TextureHandle tex, int blend, int* max_prim) override {
        // A batch that throws while starting gives a null vertex array.
        return Guard(nullptr, [&] { return EngineImpl::Gfx_BeginBatch(prim_type, tex, blend, max_prim); });
    }
    void Gfx_EndBatch(int nprim) override {
        Guard([&] { EngineImpl::Gfx_EndBatch(nprim); });
    }
    void Gfx_SetClipping(int x, int y, int w, int h) override {
        Guard([&] { EngineImpl::Gfx_SetClipping(x, y, w, h); });
    }
    void Gfx_SetTransform(float x, float y, float dx, float dy, float rot, float hscale, float vscale) override {
        Guard([&] { EngineImpl::Gfx_SetTransform(x, y, dx, dy, rot, hscale, vscale); });
    }
    void Gfx_RenderRect(float x, float y, float width, float height, DWORD color) override {
        Guard([&] { EngineImpl::Gfx_RenderRect(x, y, width, height, color); });
    }

    // ---- Graphics: render targets and textures
    TargetHandle Target_Create(int width, int height, bool zbuffer) override {
        // A throw posts "Can't create render target texture" and gives a null target.
        return Posting("Can't create render target texture",
                       [&] { return EngineImpl::Target_Create(width, height, zbuffer); });
    }
    void Target_Free(TargetHandle target) override {
        Guard([&] { EngineImpl::Target_Free(target); });
    }
    TextureHandle Target_GetTexture(TargetHandle target) override {
        return Guard(nullptr, [&] { return EngineImpl::Target_GetTexture(target); });
    }
    TextureHandle Texture_Create(int width, int height) override {
        return Posting("Can't create texture", [&] { return EngineImpl::Texture_Create(width, height); });
    }
    TextureHandle Texture_Load(const char* filename, DWORD size, bool bMipmap) override {
        // Shares Texture_Create's text but goes through PostingLoad, so the failure also carries
        // the filename and size.
        return PostingLoad("Can't create texture", filename, size,
                           [&] { return EngineImpl::Texture_Load(filename, size, bMipmap); });
    }
    void Texture_Free(TextureHandle tex) override {
        Guard([&] { EngineImpl::Texture_Free(tex); });
    }
    int Texture_GetWidth(TextureHandle tex, bool bOriginal) override {
        // Width and height read as 0 after an exception.
        return Guard(0, [&] { return EngineImpl::Texture_GetWidth(tex, bOriginal); });
    }
    int Texture_GetHeight(TextureHandle tex, bool bOriginal) override {
        return Guard(0, [&] { return EngineImpl::Texture_GetHeight(tex, bOriginal); });
    }
    DWORD* Texture_Lock(TextureHandle tex, bool bReadOnly, int left, int top, int width, int height) override {
        return Posting("Can't lock texture",
                       [&] { return EngineImpl::Texture_Lock(tex, bReadOnly, left, top, width, height); });
    }
    void Texture_Unlock(TextureHandle tex) override {
        Guard([&] { EngineImpl::Texture_Unlock(tex); });
    }
};

}  // namespace

// Acquire calls this only when no engine exists, so every engine CreateEngine hands out is a
// GuardedEngine. A new that throws here is caught by CreateEngine, which then gives null.
EngineImpl* EngineImpl::NewEngine() {
    return new GuardedEngine();
}
