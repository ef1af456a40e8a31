// The engine as its users reach it: every operation that calls beyond the engine object's own
// fields runs the family's implementation, and an exception out of it (an allocation that failed,
// in the engine or in the platform below it: nothing else is thrown) becomes that operation's
// failure result, with the error text the operation posts for its other failures. Operations
// that only read fields (the state getters, the timer, the key bits, the error text) are not
// wrapped. System_Log, which cannot be forwarded, and the window procedure keep their own guard.
#include <cstdio>

#include "engine/engine_impl.h"

namespace {

// The error text of a failure that has no text of its own.
void PostNoMemory(EngineImpl* e, const char* operation) {
    char text[64];
    snprintf(text, sizeof(text), "%s: Not enough memory", operation);
    e->System_PostError(text);
}

class GuardedEngine final : public EngineImpl {
public:
    // ---- System
    void System_Release() override {
        try {
            EngineImpl::System_Release();
        } catch (...) {
        }
    }
    bool System_Initiate() override {
        try {
            return EngineImpl::System_Initiate();
        } catch (...) {
            // As any failure after the window was made: the error, then everything undone.
            PostNoMemory(this, "System_Initiate");
            if (window) System_Shutdown();
            return false;
        }
    }
    void System_Shutdown() override {
        try {
            EngineImpl::System_Shutdown();
        } catch (...) {
        }
    }
    bool System_Start() override {
        try {
            return EngineImpl::System_Start();
        } catch (...) {
            active = false;
            PostNoMemory(this, "System_Start");
            return false;
        }
    }
    bool System_Launch(const char* url) override {
        try {
            return EngineImpl::System_Launch(url);
        } catch (...) {
            return false;
        }
    }
    void System_Screenshot(const char* filename) override {
        try {
            EngineImpl::System_Screenshot(filename);
        } catch (...) {
        }
    }

    // ---- Engine states: a setter that fails leaves what it reached
    void System_SetStateBool(BoolState state, bool value) override {
        try {
            EngineImpl::System_SetStateBool(state, value);
        } catch (...) {
        }
    }
    void System_SetStateFunc(FuncState state, EngineCallback value) override {
        try {
            EngineImpl::System_SetStateFunc(state, value);
        } catch (...) {
        }
    }
    void System_SetStateHwnd(HwndState state, HWND value) override {
        try {
            EngineImpl::System_SetStateHwnd(state, value);
        } catch (...) {
        }
    }
    void System_SetStateInt(IntState state, int value) override {
        try {
            EngineImpl::System_SetStateInt(state, value);
        } catch (...) {
        }
    }
    void System_SetStateString(StringState state, const char* value) override {
        try {
            EngineImpl::System_SetStateString(state, value);
        } catch (...) {
        }
    }

    // ---- Resource files and packs
    void* Resource_Load(const char* filename, DWORD* size) override {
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
        try {
            EngineImpl::Resource_Free(res);
        } catch (...) {
        }
    }
    bool Resource_AttachPack(const char* filename, const char* password) override {
        try {
            return EngineImpl::Resource_AttachPack(filename, password);
        } catch (...) {
            return false;
        }
    }
    void Resource_RemovePack(const char* filename) override {
        try {
            EngineImpl::Resource_RemovePack(filename);
        } catch (...) {
        }
    }
    void Resource_RemoveAllPacks() override {
        try {
            EngineImpl::Resource_RemoveAllPacks();
        } catch (...) {
        }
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
        try {
            return EngineImpl::Resource_FindFile(wildcard);
        } catch (...) {
            return nullptr;
        }
    }
    char* Resource_FindFolder(const char* wildcard) override {
        try {
            return EngineImpl::Resource_FindFolder(wildcard);
        } catch (...) {
            return nullptr;
        }
    }

    // ---- Ini file and random numbers: a value not read is the default
    void Ini_SetInt(const char* section, const char* name, int value) override {
        try {
            EngineImpl::Ini_SetInt(section, name, value);
        } catch (...) {
        }
    }
    int Ini_GetInt(const char* section, const char* name, int def_val) override {
        try {
            return EngineImpl::Ini_GetInt(section, name, def_val);
        } catch (...) {
            return def_val;
        }
    }
    void Ini_SetFloat(const char* section, const char* name, float value) override {
        try {
            EngineImpl::Ini_SetFloat(section, name, value);
        } catch (...) {
        }
    }
    float Ini_GetFloat(const char* section, const char* name, float def_val) override {
        try {
            return EngineImpl::Ini_GetFloat(section, name, def_val);
        } catch (...) {
            return def_val;
        }
    }
    void Ini_SetString(const char* section, const char* name, const char* value) override {
        try {
            EngineImpl::Ini_SetString(section, name, value);
        } catch (...) {
        }
    }
    char* Ini_GetString(const char* section, const char* name, const char* def_val) override {
        try {
            return EngineImpl::Ini_GetString(section, name, def_val);
        } catch (...) {
            snprintf(iniString, sizeof(iniString), "%s", def_val ? def_val : "");
            return iniString;
        }
    }
    void Random_Seed(int seed) override {
        try {
            EngineImpl::Random_Seed(seed);
        } catch (...) {
        }
    }

    // ---- Sound: the results of the no-sound case, and the load's own error text
    EffectHandle Effect_Load(const char* filename, DWORD size) override {
        try {
            return EngineImpl::Effect_Load(filename, size);
        } catch (...) {
            System_PostLoadError("Can't load sound effect", filename, size);
            return 0;
        }
    }
    void Effect_Free(EffectHandle eff) override {
        try {
            EngineImpl::Effect_Free(eff);
        } catch (...) {
        }
    }
    ChannelHandle Effect_Play(EffectHandle eff) override {
        try {
            return EngineImpl::Effect_Play(eff);
        } catch (...) {
            return 0;
        }
    }
    ChannelHandle Effect_PlayAdjusted(EffectHandle eff, int volume, int pan, float pitch, bool loop) override {
        try {
            return EngineImpl::Effect_PlayAdjusted(eff, volume, pan, pitch, loop);
        } catch (...) {
            return 0;
        }
    }
    MusicHandle Music_Load(const char* filename, DWORD size) override {
        try {
            return EngineImpl::Music_Load(filename, size);
        } catch (...) {
            System_PostLoadError("Can't load music", filename, size);
            return 0;
        }
    }
    void Music_Free(MusicHandle mus) override {
        try {
            EngineImpl::Music_Free(mus);
        } catch (...) {
        }
    }
    ChannelHandle Music_Play(MusicHandle mus, bool loop, int volume, int order, int row) override {
        try {
            return EngineImpl::Music_Play(mus, loop, volume, order, row);
        } catch (...) {
            return 0;
        }
    }
    void Music_SetAmplify(MusicHandle music, int ampl) override {
        try {
            EngineImpl::Music_SetAmplify(music, ampl);
        } catch (...) {
        }
    }
    int Music_GetAmplify(MusicHandle music) override {
        try {
            return EngineImpl::Music_GetAmplify(music);
        } catch (...) {
            return -1;
        }
    }
    int Music_GetLength(MusicHandle music) override {
        try {
            return EngineImpl::Music_GetLength(music);
        } catch (...) {
            return -1;
        }
    }
    void Music_SetPos(MusicHandle music, int order, int row) override {
        try {
            EngineImpl::Music_SetPos(music, order, row);
        } catch (...) {
        }
    }
    bool Music_GetPos(MusicHandle music, int* order, int* row) override {
        try {
            return EngineImpl::Music_GetPos(music, order, row);
        } catch (...) {
            return false;
        }
    }
    void Music_SetInstrumentVolume(MusicHandle music, int instr, int volume) override {
        try {
            EngineImpl::Music_SetInstrumentVolume(music, instr, volume);
        } catch (...) {
        }
    }
    int Music_GetInstrumentVolume(MusicHandle music, int instr) override {
        try {
            return EngineImpl::Music_GetInstrumentVolume(music, instr);
        } catch (...) {
            return -1;
        }
    }
    void Music_SetChannelVolume(MusicHandle music, int channel, int volume) override {
        try {
            EngineImpl::Music_SetChannelVolume(music, channel, volume);
        } catch (...) {
        }
    }
    int Music_GetChannelVolume(MusicHandle music, int channel) override {
        try {
            return EngineImpl::Music_GetChannelVolume(music, channel);
        } catch (...) {
            return -1;
        }
    }
    StreamHandle Stream_Load(const char* filename, DWORD size) override {
        try {
            return EngineImpl::Stream_Load(filename, size);
        } catch (...) {
            System_PostLoadError("Can't load stream", filename, size);
            return 0;
        }
    }
    void Stream_Free(StreamHandle stream) override {
        try {
            EngineImpl::Stream_Free(stream);
        } catch (...) {
        }
    }
    ChannelHandle Stream_Play(StreamHandle stream, bool loop, int volume) override {
        try {
            return EngineImpl::Stream_Play(stream, loop, volume);
        } catch (...) {
            return 0;
        }
    }
    void Channel_SetPanning(ChannelHandle chn, int pan) override {
        try {
            EngineImpl::Channel_SetPanning(chn, pan);
        } catch (...) {
        }
    }
    void Channel_SetVolume(ChannelHandle chn, int volume) override {
        try {
            EngineImpl::Channel_SetVolume(chn, volume);
        } catch (...) {
        }
    }
    void Channel_SetPitch(ChannelHandle chn, float pitch) override {
        try {
            EngineImpl::Channel_SetPitch(chn, pitch);
        } catch (...) {
        }
    }
    void Channel_Pause(ChannelHandle chn) override {
        try {
            EngineImpl::Channel_Pause(chn);
        } catch (...) {
        }
    }
    void Channel_Resume(ChannelHandle chn) override {
        try {
            EngineImpl::Channel_Resume(chn);
        } catch (...) {
        }
    }
    void Channel_Stop(ChannelHandle chn) override {
        try {
            EngineImpl::Channel_Stop(chn);
        } catch (...) {
        }
    }
    void Channel_PauseAll() override {
        try {
            EngineImpl::Channel_PauseAll();
        } catch (...) {
        }
    }
    void Channel_ResumeAll() override {
        try {
            EngineImpl::Channel_ResumeAll();
        } catch (...) {
        }
    }
    void Channel_StopAll() override {
        try {
            EngineImpl::Channel_StopAll();
        } catch (...) {
        }
    }
    bool Channel_IsPlaying(ChannelHandle chn) override {
        try {
            return EngineImpl::Channel_IsPlaying(chn);
        } catch (...) {
            return false;
        }
    }
    float Channel_GetLength(ChannelHandle chn) override {
        try {
            return EngineImpl::Channel_GetLength(chn);
        } catch (...) {
            return -1.0f;
        }
    }
    float Channel_GetPos(ChannelHandle chn) override {
        try {
            return EngineImpl::Channel_GetPos(chn);
        } catch (...) {
            return -1.0f;
        }
    }
    void Channel_SetPos(ChannelHandle chn, float fSeconds) override {
        try {
            EngineImpl::Channel_SetPos(chn, fSeconds);
        } catch (...) {
        }
    }
    void Channel_SlideAttributes(ChannelHandle channel, float time, int volume, int pan, float pitch) override {
        try {
            EngineImpl::Channel_SlideAttributes(channel, time, volume, pan, pitch);
        } catch (...) {
        }
    }
    bool Channel_IsSliding(ChannelHandle channel) override {
        try {
            return EngineImpl::Channel_IsSliding(channel);
        } catch (...) {
            return false;
        }
    }

    // ---- Input
    void Input_SetMousePos(float x, float y) override {
        try {
            EngineImpl::Input_SetMousePos(x, y);
        } catch (...) {
        }
    }
    bool Input_GetKeyState(int key) override {
        try {
            return EngineImpl::Input_GetKeyState(key);
        } catch (...) {
            return false;
        }
    }
    bool Input_GetEvent(InputEvent* event) override {
        try {
            return EngineImpl::Input_GetEvent(event);
        } catch (...) {
            return false;
        }
    }

    // ---- Graphics: scene, primitives and batching
    bool Gfx_BeginScene(TargetHandle target) override {
        try {
            return EngineImpl::Gfx_BeginScene(target);
        } catch (...) {
            PostNoMemory(this, "Gfx_BeginScene");
            return false;
        }
    }
    void Gfx_EndScene() override {
        try {
            EngineImpl::Gfx_EndScene();
        } catch (...) {
        }
    }
    void Gfx_FlushBatch() override {
        try {
            EngineImpl::Gfx_FlushBatch();
        } catch (...) {
        }
    }
    void Gfx_Clear(DWORD color) override {
        try {
            EngineImpl::Gfx_Clear(color);
        } catch (...) {
        }
    }
    void Gfx_RenderLine(float x1, float y1, float x2, float y2, DWORD color, float z) override {
        try {
            EngineImpl::Gfx_RenderLine(x1, y1, x2, y2, color, z);
        } catch (...) {
        }
    }
    void Gfx_RenderTriangle(const Triangle* triple) override {
        try {
            EngineImpl::Gfx_RenderTriangle(triple);
        } catch (...) {
        }
    }
    void Gfx_RenderQuad(const Quad* quad) override {
        try {
            EngineImpl::Gfx_RenderQuad(quad);
        } catch (...) {
        }
    }
    Vertex* Gfx_BeginBatch(int prim_type, TextureHandle tex, int blend, int* max_prim) override {
        try {
            return EngineImpl::Gfx_BeginBatch(prim_type, tex, blend, max_prim);
        } catch (...) {
            return nullptr;
        }
    }
    void Gfx_EndBatch(int nprim) override {
        try {
            EngineImpl::Gfx_EndBatch(nprim);
        } catch (...) {
        }
    }
    void Gfx_SetClipping(int x, int y, int w, int h) override {
        try {
            EngineImpl::Gfx_SetClipping(x, y, w, h);
        } catch (...) {
        }
    }
    void Gfx_SetTransform(float x, float y, float dx, float dy, float rot, float hscale, float vscale) override {
        try {
            EngineImpl::Gfx_SetTransform(x, y, dx, dy, rot, hscale, vscale);
        } catch (...) {
        }
    }
    void Gfx_RenderRect(float x, float y, float width, float height, DWORD color) override {
        try {
            EngineImpl::Gfx_RenderRect(x, y, width, height, color);
        } catch (...) {
        }
    }

    // ---- Graphics: render targets and textures
    TargetHandle Target_Create(int width, int height, bool zbuffer) override {
        try {
            return EngineImpl::Target_Create(width, height, zbuffer);
        } catch (...) {
            System_PostError("Can't create render target texture");
            return nullptr;
        }
    }
    void Target_Free(TargetHandle target) override {
        try {
            EngineImpl::Target_Free(target);
        } catch (...) {
        }
    }
    TextureHandle Target_GetTexture(TargetHandle target) override {
        try {
            return EngineImpl::Target_GetTexture(target);
        } catch (...) {
            return nullptr;
        }
    }
    TextureHandle Texture_Create(int width, int height) override {
        try {
            return EngineImpl::Texture_Create(width, height);
        } catch (...) {
            System_PostError("Can't create texture");
            return nullptr;
        }
    }
    TextureHandle Texture_Load(const char* filename, DWORD size, bool bMipmap) override {
        try {
            return EngineImpl::Texture_Load(filename, size, bMipmap);
        } catch (...) {
            System_PostLoadError("Can't create texture", filename, size);
            return nullptr;
        }
    }
    void Texture_Free(TextureHandle tex) override {
        try {
            EngineImpl::Texture_Free(tex);
        } catch (...) {
        }
    }
    int Texture_GetWidth(TextureHandle tex, bool bOriginal) override {
        try {
            return EngineImpl::Texture_GetWidth(tex, bOriginal);
        } catch (...) {
            return 0;
        }
    }
    int Texture_GetHeight(TextureHandle tex, bool bOriginal) override {
        try {
            return EngineImpl::Texture_GetHeight(tex, bOriginal);
        } catch (...) {
            return 0;
        }
    }
    DWORD* Texture_Lock(TextureHandle tex, bool bReadOnly, int left, int top, int width, int height) override {
        try {
            return EngineImpl::Texture_Lock(tex, bReadOnly, left, top, width, height);
        } catch (...) {
            System_PostError("Can't lock texture");
            return nullptr;
        }
    }
    void Texture_Unlock(TextureHandle tex) override {
        try {
            EngineImpl::Texture_Unlock(tex);
        } catch (...) {
        }
    }
};

}  // namespace

EngineImpl* EngineImpl::NewEngine() { return new GuardedEngine(); }
