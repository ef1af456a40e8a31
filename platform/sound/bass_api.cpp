// The sound library's entry points, its handles, the mixer and the output (an SDL audio
// device, a silent clock-paced thread for the no-sound device, or a test's buffer).
#include "platform/sound/bass_internal.h"
#include "platform/sound/bass_limits.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <unordered_map>

using namespace fwbass;

namespace {

// The version BASS_GetVersion reports until a test sets another one. FW_SoundTest_SetVersion with
// 0, and FW_SoundTest_Reset, both bring it back.
constexpr DWORD kVersion = 0x02030000;
// Enter drops the oldest entry before it adds a new one once the deque holds this many, so the
// journal keeps only the latest 4096 calls.
constexpr size_t kJournalMax = 4096;
// Frames of one mixing period: the most the output mixes under one hold of the lock, so no call
// waits on the mixer for longer. Time the no-sound device could not keep up with is dropped.
constexpr int kMixPeriod = 1024;

// Where mixed frames go. OUT_SDL feeds an SDL device through its callback, and OUT_NULL feeds a
// thread that throws them away. OUT_MANUAL feeds only FW_SoundTest_Mix, and OUT_NONE holds while
// the library is not initialised.
enum Output { OUT_NONE, OUT_SDL, OUT_NULL, OUT_MANUAL };

// The library's whole state, guarded by lock. Every entry point, the SDL callback and the no-sound
// thread take the lock before they touch it. The exceptions are nullRun, which is atomic, and
// discard, which only the no-sound thread uses.
struct Library {
    std::mutex lock;
    // Output
    bool initialised = false;
    // The device BASS_Init settled on: 1 for the default output, 0 for no sound, and -1 before the
    // first init. MixLocked reads it so that a manual buffer opened as device 0 stays silent.
    int device = -1;
    Output output = OUT_NONE;
    // Output frames per second. The resampling step, slide lengths and the no-sound thread's
    // pacing are all measured in these frames.
    DWORD rate = 44100;
    SDL_AudioDeviceID sdlDevice = 0;
    // The no-sound mixer runs while nullRun is true. CloseOutput clears the flag and then joins
    // the thread, so the loop ends within one 10 ms sleep.
    std::thread nullThread;
    std::atomic<bool> nullRun{false};
    bool started = false;  // output running (BASS_Start), else stopped or paused
    // Global volume for each category, indexed by CAT_SAMPLE, CAT_STREAM and CAT_MUSIC, from 0 to
    // 100. MixChannel multiplies it into every channel of that category.
    DWORD gvol[3] = {100, 100, 100};
    // A stereo float accumulator that each mix refills. Its capacity stays at the largest mix
    // asked for, so steady periods allocate nothing.
    std::vector<float> mixBuf;
    std::vector<short> discard;
    // Objects
    std::unordered_map<DWORD, std::unique_ptr<Object>> objects;
    // The next serial for NewHandle. Only its low 28 bits go into a handle, so it may wrap.
    DWORD serial = 1;
    // The sample BASS_SampleCreate started, and the buffer handed to the caller to fill.
    // BASS_SampleCreateDone turns the pair into a real sample, and any new create call drops an
    // unfinished pair.
    std::unique_ptr<Sample> pending;
    std::vector<unsigned char> pendingBuf;
    // Test switches
    bool faults[FW_SOUND_FAULT_COUNT] = {};
    bool overrideOn[FW_SOUND_OVERRIDE_COUNT] = {};
    QWORD overrideValue[FW_SOUND_OVERRIDE_COUNT] = {};
    DWORD version = kVersion;
    DWORD mostMixed = 0;  // frames the output mixed under one hold of the lock, at most
    // Set by tests before BASS_Init, so that the next init picks OUT_MANUAL in place of an SDL
    // device or the no-sound thread.
    bool manual = false;
    bool journalOn = false;
    std::deque<std::string> journal;
    // The text returned for device 1. OpenSdl fills it, or BASS_Init for manual output, or
    // BASS_GetDeviceDescription puts a default in when it is empty.
    char description[128] = "";

    ~Library();
};

// The single library instance, built on first use. Its destructor runs at program exit and closes
// any output still open.
Library& L() {
    static Library lib;
    return lib;
}

// Why the calling thread's last call failed (FW_SoundError), 0 when for none of those reasons.
thread_local DWORD g_lastError = 0;

// The memory of the calling thread's last sample load refused for its size or its work, until
// its next load call: decoding it again for a stream that only decodes (the usual way to a
// sample the loader refused) is refused at once, as the sample load was.
struct RefusedSample {
    bool set = false;
    const void* file = nullptr;
    DWORD offset = 0, length = 0;
    // Only memory loads match, with the same pointer, offset and length given again. For example,
    // a refused load of p, 0, 5000 matches a decode stream of p, 0, 5000, but not one of p, 0,
    // 4000.
    bool Names(BOOL mem, const void* f, DWORD o, DWORD l) const {
        return set && mem && f == file && o == offset && l == length;
    }
};
thread_local RefusedSample g_refusedSample;

// A load's failure for want of memory or work: the error the caller can ask for.
void NoteRefusal() {
    // Other refusal kinds leave g_lastError at the 0 that Enter set, so the caller sees no memory
    // error for them.
    const Refusal r = LastRefusal();
    if (r == REFUSED_MEMORY || r == REFUSED_SIZE || r == REFUSED_WORK) g_lastError = FW_SOUND_ERROR_MEMORY;
}

// Starts an entry point's call: no error yet, and the call in the journal.
void Enter(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// Must run with the lock held, since it changes the shared journal. The error is cleared even when
// the journal is off. An entry longer than 255 characters is cut short by vsnprintf.
void Enter(const char* fmt, ...) {
    g_lastError = 0;
    Library& l = L();
    if (!l.journalOn) return;
    char buf[256];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(buf, sizeof(buf), fmt, ap);
    va_end(ap);
    if (l.journal.size() >= kJournalMax) l.journal.pop_front();
    l.journal.emplace_back(buf);
}

// An entry point's result when an exception ended its call. The only ones the library's code can
// meet are those of allocations that failed; none may leave the library.
template <typename T>
T Failed(T result) {
    // Every exception is reported as a memory error, and the entry point's usual failure value is
    // returned to the C caller.
    g_lastError = FW_SOUND_ERROR_MEMORY;
    return result;
}
void Failed() { g_lastError = FW_SOUND_ERROR_MEMORY; }

// True when a test has switched fault f on. Entry points check it before any real work, so an
// injected failure leaves nothing half made.
bool Fault(int f) { return L().faults[f]; }

// The kind goes in the top 4 bits and the serial in the low 28 bits: kind 2 with serial 5 gives
// 0x20000005. A serial of 0 is skipped, so no handle is bare kind bits and none is 0. Handles
// still live after the serial wraps are skipped as well.
DWORD NewHandle(int kind) {
    Library& l = L();
    DWORD h;
    do {
        h = (static_cast<DWORD>(kind) << 28) | (l.serial++ & 0x0FFFFFFF);
    } while ((h & 0x0FFFFFFF) == 0 || l.objects.count(h));
    return h;
}

template <typename T>
T* Add(std::unique_ptr<T> obj, int kind) {
    // Ownership moves into the map. The raw pointer returned stays valid until the handle is
    // erased, because the map holds the object through a unique_ptr and rehashing does not move
    // it.
    T* raw = obj.get();
    raw->kind = kind;
    raw->handle = NewHandle(kind);
    L().objects[raw->handle] = std::move(obj);
    return raw;
}

// Returns null for any unknown handle, 0 included.
Object* Find(DWORD h) {
    auto& objs = L().objects;
    auto it = objs.find(h);
    return it == objs.end() ? nullptr : it->second.get();
}

Sample* FindSample(DWORD h) {
    Object* o = Find(h);
    return o && o->kind == KIND_SAMPLE ? static_cast<Sample*>(o) : nullptr;
}

// Every object that is not a sample counts as a channel: sample playbacks, streams and musics.
Channel* FindChannel(DWORD h) {
    Object* o = Find(h);
    if (!o || o->kind == KIND_SAMPLE) return nullptr;
    return static_cast<Channel*>(o);
}

StreamChannel* FindStream(DWORD h) {
    Object* o = Find(h);
    return o && o->kind == KIND_STREAM ? static_cast<StreamChannel*>(o) : nullptr;
}

MusicChannel* FindMusic(DWORD h) {
    Object* o = Find(h);
    return o && o->kind == KIND_MUSIC ? static_cast<MusicChannel*>(o) : nullptr;
}

// Drops every sample, playback, stream and music, and any unfinished BASS_SampleCreate, releasing
// the pending buffer's memory as well. BASS_Free calls it only after the output is closed.
void FreeAllObjects() {
    Library& l = L();
    l.objects.clear();
    l.pending.reset();
    l.pendingBuf.clear();
    l.pendingBuf.shrink_to_fit();
}

// ---- Mixing

void StepSlide(Slide& s, double& value, uint64_t frames) {
    // Moves linearly from from to to over total frames. For example, a volume slide from 0 to 100
    // over 44100 frames reads 25 after 11025 frames. When total is 0, the first step lands on the
    // target at once.
    s.elapsed += frames;
    if (s.elapsed >= s.total) {
        value = s.to;
        s.on = false;
    } else {
        value = s.from + (s.to - s.from) * (static_cast<double>(s.elapsed) / s.total);
    }
}

void StepSlides(Channel& c, uint64_t frames) {
    if (c.slideVol.on) StepSlide(c.slideVol, c.volume, frames);
    if (c.slidePan.on) StepSlide(c.slidePan, c.pan, frames);
    if (c.slideFreq.on) StepSlide(c.slideFreq, c.freq, frames);
}

// Adds one playing channel to the stereo float buffer; stops it at its end.
void MixChannel(Channel& c, float* out, int frames) {
    Library& l = L();
    // The channel's fixed gain for this period: its category's global volume times Gain(). Volume
    // and pan are added per frame by gains.
    const double base = l.gvol[c.category] / 100.0 * c.Gain();
    double gl = 0, gr = 0, step = 0;
    // Pan lowers only the opposite side, linearly: pan 50 keeps the right side at full and halves
    // the left, and pan -100 silences the right. step is source frames per output frame, so a
    // 22050 Hz channel on 44100 Hz output advances 0.5.
    auto gains = [&] {
        double v = base * c.volume / 100.0;
        gl = v * (c.pan > 0 ? (100.0 - c.pan) / 100.0 : 1.0);
        gr = v * (c.pan < 0 ? (100.0 + c.pan) / 100.0 : 1.0);
        step = c.freq / l.rate;
    };
    gains();
    // prev and cur are the two source frames the output position falls between. With no first
    // frame there is nothing to play, so the channel stops at once while its slides still run for
    // the period. A sound of one frame gets a silent cur after it.
    if (!c.primed) {
        if (!c.NextFrame(c.prev, &c.prevIndex)) {
            c.state = BASS_ACTIVE_STOPPED;
            c.atEnd = true;
            StepSlides(c, static_cast<uint64_t>(frames));
            return;
        }
        c.curEnd = !c.NextFrame(c.cur, &c.curIndex);
        if (c.curEnd) {
            c.cur[0] = c.cur[1] = 0;
            c.curIndex = c.prevIndex + 1;
        }
        c.frac = 0;
        c.primed = true;
    }
    // Each output frame interpolates linearly between prev and cur at frac. A sliding channel
    // steps its slides one frame at a time, so its gain changes smoothly within the period.
    for (int i = 0; i < frames; ++i) {
        if (c.Sliding()) {
            StepSlides(c, 1);
            gains();
        }
        float f = static_cast<float>(c.frac);
        out[i * 2] += static_cast<float>((c.prev[0] + (c.cur[0] - c.prev[0]) * f) * gl);
        out[i * 2 + 1] += static_cast<float>((c.prev[1] + (c.cur[1] - c.prev[1]) * f) * gr);
        c.frac += step;
        // A step above 1 can pass several source frames within one output frame: with a step of
        // 2.5, prev and cur advance two or three times.
        while (c.frac >= 1.0) {
            c.frac -= 1.0;
            if (c.curEnd) {
                // Every frame has been heard: the channel ends at the sound's end.
                c.state = BASS_ACTIVE_STOPPED;
                c.atEnd = true;
                c.primed = false;
                // The position becomes the index just past the last frame. Slides still consume
                // the rest of the period, so they keep time with the output.
                c.srcPos = c.curIndex;
                if (i + 1 < frames) StepSlides(c, static_cast<uint64_t>(frames - i - 1));
                return;
            }
            c.prev[0] = c.cur[0];
            c.prev[1] = c.cur[1];
            c.prevIndex = c.curIndex;
            // The frame after the last one is silence, so the last frame fades toward zero over
            // one step. The end is declared only when frac passes it.
            if (!c.NextFrame(c.cur, &c.curIndex)) {
                c.cur[0] = c.cur[1] = 0;
                c.curEnd = true;
                c.curIndex = c.prevIndex + 1;
            }
        }
    }
}

// Mixes frames of output into out (16-bit stereo). Called with the lock held.
void MixLocked(short* out, int frames) {
    // While the output is paused, no channel moves, but slides on channels that are not playing
    // still run. Decode-only streams are skipped, because only BASS_ChannelGetData reads them.
    Library& l = L();
    if (frames <= 0) return;
    // assign may throw on a failed allocation. MixOrSilence, or FW_SoundTest_Mix's own catch,
    // turns that into silence or a failed call.
    l.mixBuf.assign(static_cast<size_t>(frames) * 2, 0.0f);
    if (l.started) {
        for (auto& [h, obj] : l.objects) {
            if (obj->kind == KIND_SAMPLE) continue;
            Channel& c = *static_cast<Channel*>(obj.get());
            if (c.decodeOnly) continue;
            if (c.state == BASS_ACTIVE_PLAYING)
                MixChannel(c, l.mixBuf.data(), frames);
            else if (c.Sliding())
                StepSlides(c, static_cast<uint64_t>(frames));
        }
    }
    // Only SDL output, or manual output opened as device 1, carries sound. The no-sound thread
    // still mixes, so positions and ends advance, but every sample it writes is zero.
    bool audible = l.output == OUT_SDL || (l.output == OUT_MANUAL && l.device != 0);
    for (int i = 0; i < frames * 2; ++i) {
        float s = audible ? l.mixBuf[i] * 32767.0f : 0.0f;
        // The sum of several channels can pass full scale. For example, two channels at 0.8 add to
        // 1.6, which scales to 52427 and is clamped to 32767.
        out[i] = static_cast<short>(std::lrint(std::clamp(s, -32768.0f, 32767.0f)));
    }
}

// Mixes, or gives silence when the mixer's buffer cannot be had: nothing is thrown to the device.
void MixOrSilence(short* out, int frames) {
    try {
        MixLocked(out, frames);
    } catch (...) {
        std::fill(out, out + frames * 2, static_cast<short>(0));
    }
}

// Mixes frames (at most one period) for the output, under one hold of the lock.
void MixPeriod(short* out, int frames) {
    Library& l = L();
    std::lock_guard<std::mutex> g(l.lock);
    l.mostMixed = std::max(l.mostMixed, static_cast<DWORD>(frames));
    MixOrSilence(out, frames);
}

// len is in bytes, at 4 bytes per 16-bit stereo frame. A request of 4096 bytes is one period of
// 1024 frames, and 8192 bytes is two periods, each taking the lock on its own so entry points can
// run between them.
void SDLCALL AudioCallback(void*, Uint8* stream, int len) {
    // A device that asks for more than a period gets it a period at a time.
    short* out = reinterpret_cast<short*>(stream);
    for (int frames = len / 4, done = 0; done < frames; done += kMixPeriod)
        MixPeriod(out + done * 2, std::min(kMixPeriod, frames - done));
}

// The no-sound device: mixes in step with the clock and throws the output away, so
// positions, ends and slides go on as if heard.
void NullOutputThread() {
    // Each tick sleeps 10 ms and mixes the frames the clock says have passed. 10 ms at 44100 Hz is
    // 441 frames, and any fraction carries to the next tick. After a 50 ms stall, 2205 frames are
    // wanted but only 1024 are mixed, and the carry resets, so the rest is dropped.
    Library& l = L();
    auto last = std::chrono::steady_clock::now();
    double carry = 0;
    while (l.nullRun.load()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        auto now = std::chrono::steady_clock::now();
        double secs = std::chrono::duration<double>(now - last).count();
        last = now;
        // What sounds decoding slower than they play could not mix in time is dropped.
        const double want = secs * l.rate + carry;
        const int frames = static_cast<int>(std::min(want, static_cast<double>(kMixPeriod)));
        carry = frames < kMixPeriod ? want - frames : 0;
        try {
            // Sized to a full period the first time, so later ticks allocate nothing. If the
            // allocation fails, this tick's frames are skipped while the clock keeps running.
            l.discard.resize(static_cast<size_t>(kMixPeriod) * 2);  // only this thread uses it
        } catch (...) {
            continue;
        }
        MixPeriod(l.discard.data(), frames);
    }
}

// Stops the output thread or device. Must be called without the lock held: the mixer
// may be waiting for it.
void CloseOutput() {
    // The output and device are read, and sdlDevice cleared, under the lock; closing then happens
    // without it. SDL_CloseAudioDevice waits for a callback that may be waiting on the lock, and
    // the join waits for a thread that may be too. A second call does nothing to SDL.
    Library& l = L();
    Output out;
    SDL_AudioDeviceID dev;
    {
        std::lock_guard<std::mutex> g(l.lock);
        out = l.output;
        dev = l.sdlDevice;
        l.sdlDevice = 0;
    }
    if (out == OUT_SDL && dev) {
        SDL_CloseAudioDevice(dev);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    if (out == OUT_NULL) {
        l.nullRun = false;
        if (l.nullThread.joinable()) l.nullThread.join();
    }
}

Library::~Library() {
    // Unloaded without BASS_Free: the output must not outlive the code that feeds it.
    if (initialised) CloseOutput();
}

bool OpenSdl(DWORD freq) {
    // Called with the lock held. The device opens paused, so the callback cannot run until
    // BASS_Init unpauses it after releasing the lock. With allowed_changes set to 0, SDL converts
    // to the requested format, so the callback always gets 16-bit stereo at freq.
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    SDL_AudioSpec want, have;
    SDL_zero(want);
    want.freq = static_cast<int>(freq);
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = 1024;
    want.callback = AudioCallback;
    SDL_AudioDeviceID dev = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (!dev) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    L().sdlDevice = dev;
    snprintf(L().description, sizeof(L().description), "Default output (%s)",
             SDL_GetCurrentAudioDriver() ? SDL_GetCurrentAudioDriver() : "audio");
    return true;
}

// Returns the test's value when that override is on, otherwise the real value unchanged.
QWORD Override(int what, QWORD value) {
    Library& l = L();
    return l.overrideOn[what] ? l.overrideValue[what] : value;
}

void StartSlide(Slide& s, double from, double to, uint64_t frames) {
    s.on = true;
    s.from = from;
    s.to = to;
    s.elapsed = 0;
    s.total = frames;
}

double ClampFreq(Channel& c, int freq) {
    // A frequency of 0 means the channel's own default rate. Any other value is held within
    // kMinFreq to kMaxFreq.
    if (freq == 0) return c.defFreq;
    return std::clamp<double>(freq, kMinFreq, kMaxFreq);
}

bool SeekChannel(Channel& c, uint64_t frame) {
    // When a seek fails, the channel is stopped only if it reports itself failed; otherwise it
    // keeps its state. A seek that succeeds resets the resampler so the next mix primes from the
    // new frame, and clears atEnd so BASS_ChannelPlay does not seek to 0 again.
    if (!c.Seek(frame)) {
        if (c.Failed()) c.state = BASS_ACTIVE_STOPPED;  // nothing more can play from it
        return false;
    }
    c.ResetResampler(frame);
    c.atEnd = false;
    return true;
}

// The bytes a load call names: length bytes of the caller's memory from offset, or the file
// read whole into disk, from offset for length bytes (0: to its end). False when the file
// cannot be read or is shorter than the offset.
bool LoadInput(BOOL mem, const void* file, DWORD offset, DWORD length, std::vector<unsigned char>& disk,
               const unsigned char*& data, int64_t& size) {
    // Memory is used in place, with length taken as given. For a 1000-byte file at offset 200,
    // length 0 gives 800 bytes, and length 5000 is cut to 800. An offset equal to the file's size
    // gives 0 bytes.
    if (mem) {
        data = static_cast<const unsigned char*>(file) + offset;
        size = length;
        return true;
    }
    if (!ReadWholeFile(static_cast<const char*>(file), disk) || offset > disk.size()) return false;
    data = disk.data() + offset;
    size = length ? std::min<int64_t>(length, disk.size() - offset) : disk.size() - offset;
    return true;
}

// The volume an attribute names: an instrument's or a channel's of the music, by number.
struct MusicVolumeAttrib {
    bool instrument = false;
    int index = 0;
};

// False when the attribute names no instrument or channel the music has.
bool DecodeVolumeAttrib(const MusicChannel& m, DWORD attrib, MusicVolumeAttrib& out) {
    // The instrument range runs upward from VOL_INST, and the channel range lies between VOL_CHAN
    // and VOL_INST. VOL_INST+3 names instrument 3 only when the music has at least 4 instruments.
    // Each subtraction follows a >= check, so the unsigned difference cannot wrap.
    if (attrib >= BASS_MUSIC_ATTRIB_VOL_INST && attrib - BASS_MUSIC_ATTRIB_VOL_INST < m.instVol.size()) {
        out = {true, static_cast<int>(attrib - BASS_MUSIC_ATTRIB_VOL_INST)};
        return true;
    }
    if (attrib >= BASS_MUSIC_ATTRIB_VOL_CHAN && attrib < BASS_MUSIC_ATTRIB_VOL_INST &&
        attrib - BASS_MUSIC_ATTRIB_VOL_CHAN < m.chanVol.size()) {
        out = {false, static_cast<int>(attrib - BASS_MUSIC_ATTRIB_VOL_CHAN)};
        return true;
    }
    return false;
}

}  // namespace

// ---- Entry points

extern "C" {

DWORD BASS_GetVersion() try {
    // Every entry point takes the lock, then calls Enter to clear the thread's error and journal
    // the call. Its function try block turns any exception into the memory error and the usual
    // failure value.
    std::lock_guard<std::mutex> g(L().lock);
    Enter("BASS_GetVersion()");
    return L().version;
} catch (...) {
    return Failed(0);
}

const char* BASS_GetDeviceDescription(DWORD device) try {
    std::lock_guard<std::mutex> g(L().lock);
    Enter("BASS_GetDeviceDescription(%u)", device);
    Library& l = L();
    // The returned pointer is the library's own description buffer, and a later BASS_Init may
    // rewrite it.
    if (device == 0) return "No sound";
    if (device != 1) return nullptr;
    if (!l.description[0]) snprintf(l.description, sizeof(l.description), "Default output");
    return l.description;
} catch (...) {
    return Failed(nullptr);
}

BOOL BASS_Init(int device, DWORD freq, DWORD flags, HWND, const void*) try {
    Library& l = L();
    std::unique_lock<std::mutex> g(l.lock);
    Enter("BASS_Init(%d,%u,0x%X)", device, freq, flags);
    // A second BASS_Init fails until BASS_Free. A frequency of 0 means 44100, and rates outside
    // 8000 to 192000 are refused. Devices -1 and 1 both mean the default output and are recorded
    // as 1. Fault switches are checked before any device is opened.
    if (l.initialised) return FALSE;
    if (freq == 0) freq = 44100;
    if (freq < 8000 || freq > 192000) return FALSE;
    Output out;
    if (device == -1 || device == 1) {
        if (Fault(FW_SOUND_FAULT_NO_DEVICE)) return FALSE;
        if (l.manual) {
            out = OUT_MANUAL;
            snprintf(l.description, sizeof(l.description), "Test buffer");
        } else {
            if (!OpenSdl(freq)) return FALSE;
            out = OUT_SDL;
        }
        device = 1;
    } else if (device == 0) {
        if (Fault(FW_SOUND_FAULT_NOSOUND_INIT)) return FALSE;
        out = l.manual ? OUT_MANUAL : OUT_NULL;
    } else {
        return FALSE;
    }
    if (out == OUT_NULL) {
        // First: when no thread can be had, the library stays as it was. The thread waits for
        // the lock until the library is set up.
        l.nullRun = true;
        try {
            l.nullThread = std::thread(NullOutputThread);
        } catch (...) {
            l.nullRun = false;
            throw;
        }
    }
    // The library's state changes only after every step that can fail has passed. started is true,
    // so output runs at once, and mostMixed restarts for the new output.
    l.initialised = true;
    l.mostMixed = 0;
    l.device = device;
    l.output = out;
    l.rate = freq;
    l.started = true;
    if (out == OUT_SDL) {
        // Unpausing waits for SDL's audio thread, which may be waiting for our lock.
        SDL_AudioDeviceID dev = l.sdlDevice;
        g.unlock();
        SDL_PauseAudioDevice(dev, 0);
    }
    return TRUE;
} catch (...) {
    return Failed(FALSE);
}

BOOL BASS_Free() try {
    // Initialisation is checked under the lock, and the lock is released for CloseOutput, which
    // must not hold it. The objects are freed only after the output has stopped, so no mix can
    // still be reading them.
    Library& l = L();
    {
        std::lock_guard<std::mutex> g(l.lock);
        Enter("BASS_Free()");
        if (!l.initialised) return FALSE;
    }
    CloseOutput();
    std::lock_guard<std::mutex> g(l.lock);
    FreeAllObjects();
    l.initialised = false;
    l.output = OUT_NONE;
    l.started = false;
    return TRUE;
} catch (...) {
    return Failed(FALSE);
}

BOOL BASS_Start() try {
    std::lock_guard<std::mutex> g(L().lock);
    Enter("BASS_Start()");
    // Only the output flag changes: channels keep their states, so those that were playing carry
    // on.
    if (!L().initialised) return FALSE;
    L().started = true;
    return TRUE;
} catch (...) {
    return Failed(FALSE);
}

BOOL BASS_Pause() try {
    std::lock_guard<std::mutex> g(L().lock);
    Enter("BASS_Pause()");
    if (!L().initialised) return FALSE;
    L().started = false;
    return TRUE;
} catch (...) {
    return Failed(FALSE);
}

BOOL BASS_Stop() try {
    std::lock_guard<std::mutex> g(L().lock);
    Enter("BASS_Stop()");
    Library& l = L();
    if (!l.initialised) return FALSE;
    // Unlike BASS_Pause, this also stops every channel, so BASS_Start alone plays nothing again.
    // Positions are kept, so BASS_ChannelPlay without restart goes on from the same place.
    l.started = false;
    for (auto& [h, obj] : l.objects)
        if (obj->kind != KIND_SAMPLE) static_cast<Channel*>(obj.get())->state = BASS_ACTIVE_STOPPED;
    return TRUE;
} catch (...) {
    return Failed(FALSE);
}

DWORD BASS_SetConfig(DWORD option, DWORD value) try {
    std::lock_guard<std::mutex> g(L().lock);
    Enter("BASS_SetConfig(%u,%u)", option, value);
    // Only the three global volumes can be set; any other option returns 0xFFFFFFFF. Values above
    // 100 are capped, so setting 150 stores and returns 100.
    int cat = option == BASS_CONFIG_GVOL_SAMPLE ? CAT_SAMPLE
              : option == BASS_CONFIG_GVOL_STREAM ? CAT_STREAM
              : option == BASS_CONFIG_GVOL_MUSIC  ? CAT_MUSIC
                                                  : -1;
    if (cat < 0) return 0xFFFFFFFFu;
    L().gvol[cat] = std::min<DWORD>(value, 100);
    return L().gvol[cat];
} catch (...) {
    return Failed(0xFFFFFFFFu);
}

HSAMPLE BASS_SampleLoad(BOOL mem, const void* file, DWORD offset, DWORD length, DWORD max, DWORD flags) try {
    Library& l = L();
    std::unique_lock<std::mutex> g(l.lock);
    Enter("BASS_SampleLoad(%d,%u,%u,%u,0x%X)", mem, offset, length, max, flags);
    // The load-work counters and the refusal memory are cleared at every load call. A refused
    // sample is remembered only until the thread's next load.
    Work() = LoadWork{};
    g_refusedSample = RefusedSample{};
    if (!l.initialised || Fault(FW_SOUND_FAULT_SAMPLE_LOAD) || !file) return 0;
    // Decoding takes a while: the mixer goes on meanwhile.
    g.unlock();
    std::vector<unsigned char> disk;
    const unsigned char* data;
    int64_t size;
    if (!LoadInput(mem, file, offset, length, disk, data, size)) return 0;
    std::unique_ptr<Sample> s = DecodeSample(data, size);
    if (!s) {
        NoteRefusal();
        // Only memory loads refused for size or work are remembered. A refusal for plain lack of
        // memory leaves a later decode stream free to try.
        if (mem && (LastRefusal() == REFUSED_SIZE || LastRefusal() == REFUSED_WORK))
            g_refusedSample = RefusedSample{true, file, offset, length};
        return 0;
    }
    // A max of 0 becomes 1, so a sample always allows at least one playback.
    s->max = std::clamp<DWORD>(max, 1, 65535);
    s->flags = (flags & (BASS_SAMPLE_LOOP | BASS_SAMPLE_OVER_VOL)) | (s->chans == 1 ? BASS_SAMPLE_MONO : 0);
    g.lock();
    if (!l.initialised) return 0;
    return Add(std::move(s), KIND_SAMPLE)->handle;
} catch (...) {
    return Failed(0);
}

void* BASS_SampleCreate(DWORD length, DWORD freq, DWORD max, DWORD flags) try {
    std::lock_guard<std::mutex> g(L().lock);
    Enter("BASS_SampleCreate(%u,%u,%u,0x%X)", length, freq, max, flags);
    Library& l = L();
    // Any earlier unfinished create is dropped first, so even a call that fails cancels it.
    l.pending.reset();
    l.pendingBuf.clear();
    if (!l.initialised || Fault(FW_SOUND_FAULT_SAMPLE_CREATE)) return nullptr;
    if (length == 0 || length > limits::kMaxSampleBytes || freq < kMinFreq || freq > kMaxFreq) return nullptr;
    auto s = std::make_unique<Sample>();
    s->chans = flags & BASS_SAMPLE_MONO ? 1 : 2;
    s->bytesPerSample = flags & BASS_SAMPLE_8BITS ? 1 : 2;
    // Bytes that do not make a whole frame are ignored. For stereo 16-bit, 1000 bytes give 250
    // frames, while 3 bytes give 0 frames and are refused.
    s->frames = length / (s->chans * s->bytesPerSample);
    if (s->frames == 0) return nullptr;
    s->freq = freq;
    s->max = std::clamp<DWORD>(max, 1, 65535);
    // Only the bits that describe a sample are kept; stream bits such as decode go.
    s->flags = flags & (BASS_SAMPLE_8BITS | BASS_SAMPLE_MONO | BASS_SAMPLE_LOOP | BASS_SAMPLE_OVER_VOL);
    if (!s->held.Take(length)) return Failed(nullptr);  // the buffer's, then the sample's
    // The zero-filled buffer handed to the caller stays valid until the next BASS_SampleCreate,
    // BASS_SampleCreateDone or BASS_Free.
    l.pendingBuf.assign(length, 0);
    l.pending = std::move(s);
    return l.pendingBuf.data();
} catch (...) {
    return Failed(nullptr);
}

HSAMPLE BASS_SampleCreateDone() try {
    std::lock_guard<std::mutex> g(L().lock);
    Enter("BASS_SampleCreateDone()");
    Library& l = L();
    // The pending sample and buffer are moved out first, so they are gone after this call whether
    // it succeeds or fails.
    std::unique_ptr<Sample> s = std::move(l.pending);
    std::vector<unsigned char> buf = std::move(l.pendingBuf);
    l.pendingBuf.clear();
    if (!s || Fault(FW_SOUND_FAULT_SAMPLE_CREATE_DONE)) return 0;
    size_t n = static_cast<size_t>(s->frames) * s->chans;
    // Held: the buffer's bytes; 8-bit data doubles as it becomes 16-bit.
    if (n * 2 > s->held.bytes && !s->held.Take(n * 2 - s->held.bytes)) return Failed(0);
    std::vector<int16_t>& pcm = *s->pcm;
    pcm.resize(n);
    if (s->bytesPerSample == 1) {
        // Unsigned 8-bit samples are centred on 128: 0 becomes -32768, 128 becomes 0, and 255
        // becomes 32512.
        for (size_t i = 0; i < n; ++i) pcm[i] = static_cast<int16_t>((buf[i] - 128) * 256);
    } else {
        memcpy(pcm.data(), buf.data(), n * 2);
    }
    return Add(std::move(s), KIND_SAMPLE)->handle;
} catch (...) {
    return Failed(0);
}

BOOL BASS_SampleGetInfo(HSAMPLE handle, BASS_SAMPLE* info) try {
    std::lock_guard<std::mutex> g(L().lock);
    Enter("BASS_SampleGetInfo(0x%X)", handle);
    Sample* s = FindSample(handle);
    if (!s || !info) return FALSE;
    memset(info, 0, sizeof(*info));
    info->freq = s->freq;
    info->volume = s->volume;
    info->pan = s->pan;
    info->flags = s->flags;
    // The length is given in the sample's stated format, so an 8-bit sample reports frames times
    // channels bytes even though it is held as 16-bit.
    info->length = static_cast<DWORD>(s->frames * s->chans * s->bytesPerSample);
    info->max = s->max;
    info->origres = s->bytesPerSample * 8;
    info->chans = s->chans;
    return TRUE;
} catch (...) {
    return Failed(FALSE);
}

HCHANNEL BASS_SampleGetChannel(HSAMPLE handle, BOOL onlynew) try {
    std::lock_guard<std::mutex> g(L().lock);
    Enter("BASS_SampleGetChannel(0x%X,%d)", handle, onlynew);
    Sample* s = FindSample(handle);
    if (!s) return 0;
    Channel* victim = nullptr;
    // At max, the first stopped playback is reused. Otherwise, with OVER_VOL and onlynew false,
    // the quietest is taken, the first found on a tie. For example, with max 2 and playbacks at
    // volumes 80 and 30, the one at 30 restarts as the new playback. With neither, the result is
    // 0.
    if (s->channels.size() >= s->max) {
        // Reuse a playback that has stopped, else override the quietest one.
        for (DWORD h : s->channels) {
            Channel* c = FindChannel(h);
            if (c && c->state == BASS_ACTIVE_STOPPED) {
                victim = c;
                break;
            }
        }
        if (!victim && !onlynew && (s->flags & BASS_SAMPLE_OVER_VOL)) {
            for (DWORD h : s->channels) {
                Channel* c = FindChannel(h);
                if (c && (!victim || c->volume < victim->volume)) victim = c;
            }
        }
        if (!victim) return 0;
    }
    SampleChannel* c;
    if (victim) {
        // The overridden playback's object and map entry carry the new one under a new
        // handle, so a sample's steady playing allocates nothing.
        auto& list = s->channels;
        list.erase(std::remove(list.begin(), list.end(), victim->handle), list.end());
        // The old handle stops naming anything. The map node and object are kept and re-keyed, so
        // the reused playback costs no allocation.
        auto node = L().objects.extract(victim->handle);
        c = static_cast<SampleChannel*>(victim);
        *c = SampleChannel();
        // The reset cleared kind and handle, so both are set again before the node goes back under
        // the new key.
        c->kind = KIND_SAMPLE_CHANNEL;
        c->handle = NewHandle(KIND_SAMPLE_CHANNEL);
        node.key() = c->handle;
        L().objects.insert(std::move(node));
    } else {
        s->channels.reserve(s->channels.size() + 1);  // a playback made is always listed
        c = Add(std::make_unique<SampleChannel>(), KIND_SAMPLE_CHANNEL);
    }
    // Volume, pan and frequency are copied from the sample now, so later changes to the sample
    // reach only playbacks made after them.
    c->pcm = s->pcm;
    c->frames = s->frames;
    c->parent = handle;
    c->category = CAT_SAMPLE;
    c->defFreq = s->freq;
    c->freq = s->freq;
    c->volume = s->volume;
    c->pan = s->pan;
    c->chans = s->chans;
    c->bytesPerSample = s->bytesPerSample;
    c->flags = s->flags;
    c->ctype = BASS_CTYPE_SAMPLE;
    s->channels.push_back(c->handle);
    return c->handle;
} catch (...) {
    return Failed(0);
}

BOOL BASS_SampleFree(HSAMPLE handle) try {
    std::lock_guard<std::mutex> g(L().lock);
    Enter("BASS_SampleFree(0x%X)", handle);
    Sample* s = FindSample(handle);
    if (!s) return FALSE;
    // Every playback of the sample is freed along with it. Erasing a handle that is already gone
    // does nothing.
    for (DWORD h : s->channels) L().objects.erase(h);
    L().objects.erase(handle);
    return TRUE;
} catch (...) {
    return Failed(FALSE);
}

HMUSIC BASS_MusicLoad(BOOL mem, const void* file, DWORD offset, DWORD length, DWORD flags, DWORD freq) try {
    Library& l = L();
    std::unique_lock<std::mutex> g(l.lock);
    Enter("BASS_MusicLoad(%d,%u,%u,0x%X,%u)", mem, offset, length, flags, freq);
    Work() = LoadWork{};
    g_refusedSample = RefusedSample{};
    if (!l.initialised || Fault(FW_SOUND_FAULT_MUSIC_LOAD) || !file) return 0;
    // A frequency of 0 renders the music at the output rate. The rate is read under the lock
    // before the lock is released for loading.
    DWORD rate = freq ? freq : l.rate;
    // Loading and pre-scanning take a while: the mixer goes on meanwhile.
    g.unlock();
    std::vector<unsigned char> disk;
    const unsigned char* data;
    int64_t size;
    if (!LoadInput(mem, file, offset, length, disk, data, size)) return 0;
    auto m = OpenMusic(data, size, rate);
    if (!m) return 0;
    m->category = CAT_MUSIC;
    m->freq = m->defFreq;
    // The music's flags keep everything the caller gave except the 8-bit and mono bits.
    m->flags = flags & ~static_cast<DWORD>(BASS_SAMPLE_8BITS | BASS_SAMPLE_MONO);
    MusicApplyLoop(*m);
    g.lock();
    // BASS_Free may have run during the load, in which case the opened music is dropped.
    if (!l.initialised) return 0;
    return Add(std::move(m), KIND_MUSIC)->handle;
} catch (...) {
    return Failed(0);
}

BOOL BASS_MusicFree(HMUSIC handle) try {
    std::lock_guard<std::mutex> g(L().lock);
    Enter("BASS_MusicFree(0x%X)", handle);
    if (!FindMusic(handle)) return FALSE;
    L().objects.erase(handle);
    return TRUE;
} catch (...) {
    return Failed(FALSE);
}

DWORD BASS_MusicGetOrders(HMUSIC handle) try {
    std::lock_guard<std::mutex> g(L().lock);
    Enter("BASS_MusicGetOrders(0x%X)", handle);
    MusicChannel* m = FindMusic(handle);
    if (!m) return 0xFFFFFFFFu;
    return static_cast<DWORD>(MusicOrders(*m));
} catch (...) {
    return Failed(0xFFFFFFFFu);
}

DWORD BASS_MusicGetOrderPosition(HMUSIC handle) try {
    std::lock_guard<std::mutex> g(L().lock);
    Enter("BASS_MusicGetOrderPosition(0x%X)", handle);
    MusicChannel* m = FindMusic(handle);
    if (!m || Fault(FW_SOUND_FAULT_NO_ORDER_POSITION)) return 0xFFFFFFFFu;
    return MusicOrderPosition(*m);
} catch (...) {
    return Failed(0xFFFFFFFFu);
}

DWORD BASS_MusicSetAttribute(HMUSIC handle, DWORD attrib, DWORD value) try {
    std::lock_guard<std::mutex> g(L().lock);
    Enter("BASS_MusicSetAttribute(0x%X,0x%X,%u)", handle, attrib, value);
    MusicChannel* m = FindMusic(handle);
    if (!m) return 0xFFFFFFFFu;
    // Volumes are capped at 100. The result is TRUE on success, and 0xFFFFFFFF for an unknown
    // handle or an attribute naming no instrument or channel.
    DWORD v = std::min<DWORD>(value, 100);
    MusicVolumeAttrib a;
    if (attrib == BASS_MUSIC_ATTRIB_AMPLIFY) {
        m->amplify = v;
    } else if (!DecodeVolumeAttrib(*m, attrib, a)) {
        return 0xFFFFFFFFu;
    } else if (a.instrument) {
        MusicSetInstrumentVolume(*m, a.index, v);
    } else {
        MusicSetChannelVolume(*m, a.index, v);
    }
    return TRUE;
} catch (...) {
    return Failed(0xFFFFFFFFu);
}

DWORD BASS_MusicGetAttribute(HMUSIC handle, DWORD attrib) try {
    std::lock_guard<std::mutex> g(L().lock);
    Enter("BASS_MusicGetAttribute(0x%X,0x%X)", handle, attrib);
    MusicChannel* m = FindMusic(handle);
    if (!m) return 0xFFFFFFFFu;
    if (attrib == BASS_MUSIC_ATTRIB_AMPLIFY) return m->amplify;
    MusicVolumeAttrib a;
    if (!DecodeVolumeAttrib(*m, attrib, a)) return 0xFFFFFFFFu;
    return a.instrument ? m->instVol[a.index] : m->chanVol[a.index];
} catch (...) {
    return Failed(0xFFFFFFFFu);
}

HSTREAM BASS_StreamCreateFile(BOOL mem, const void* file, DWORD offset, DWORD length, DWORD flags) try {
    Library& l = L();
    std::unique_lock<std::mutex> g(l.lock);
    Enter("BASS_StreamCreateFile(%d,%u,%u,0x%X)", mem, offset, length, flags);
    Work() = LoadWork{};
    bool decode = (flags & BASS_STREAM_DECODE) != 0;
    // A decode stream naming the memory of this thread's last refused sample load fails at once
    // with the memory error. The memory is then cleared either way, so only this call is affected.
    const bool refused = decode && g_refusedSample.Names(mem, file, offset, length);
    g_refusedSample = RefusedSample{};
    if (refused) return Failed(0);
    if (!l.initialised || !file) return 0;
    if (Fault(decode ? FW_SOUND_FAULT_DECODE_STREAM : FW_SOUND_FAULT_STREAM)) return 0;
    // Opening checks every link of a chained file: the mixer goes on meanwhile.
    g.unlock();
    // Memory is read in place: the caller keeps it alive until the stream is freed. A file's
    // image is kept by the stream (the vector's buffer moves with it).
    std::vector<unsigned char> disk;
    const unsigned char* data;
    int64_t size;
    if (!LoadInput(mem, file, offset, length, disk, data, size)) return 0;
    std::unique_ptr<StreamChannel> st = OpenStream(data, size);
    if (!st) {
        NoteRefusal();
        return 0;
    }
    // BASS_Free may have run while the stream was opening; if so, the stream is dropped.
    g.lock();
    if (!l.initialised) return 0;
    if (!mem) st->owned = std::move(disk);
    st->decodeOnly = decode;
    st->category = CAT_STREAM;
    st->freq = st->defFreq;
    st->bytesPerSample = 2;
    // Only the loop, decode and prescan bits are kept from the caller; mono comes from the file
    // itself.
    st->flags = (flags & (BASS_SAMPLE_LOOP | BASS_STREAM_DECODE | BASS_STREAM_PRESCAN)) |
                (st->chans == 1 ? BASS_SAMPLE_MONO : 0);
    return Add(std::move(st), KIND_STREAM)->handle;
} catch (...) {
    return Failed(0);
}

BOOL BASS_StreamFree(HSTREAM handle) try {
    std::lock_guard<std::mutex> g(L().lock);
    Enter("BASS_StreamFree(0x%X)", handle);
    if (!FindStream(handle)) return FALSE;
    L().objects.erase(handle);  // under the lock: the mixer never reads the data again
    return TRUE;
} catch (...) {
    return Failed(FALSE);
}

BOOL BASS_ChannelGetInfo(DWORD handle, BASS_CHANNELINFO* info) try {
    std::lock_guard<std::mutex> g(L().lock);
    Enter("BASS_ChannelGetInfo(0x%X)", handle);
    Channel* c = FindChannel(handle);
    if (!c || !info) return FALSE;
    // The frequency reported is the channel's default rate, not its current one.
    info->freq = c->defFreq;
    info->chans = static_cast<DWORD>(c->chans);
    info->flags = c->flags;
    info->ctype = c->ctype;
    info->origres = static_cast<DWORD>(c->bytesPerSample * 8);
    info->plugin = 0;
    return TRUE;
} catch (...) {
    return Failed(FALSE);
}

BOOL BASS_ChannelGetAttributes(DWORD handle, DWORD* freq, DWORD* volume, int* pan) try {
    std::lock_guard<std::mutex> g(L().lock);
    Enter("BASS_ChannelGetAttributes(0x%X)", handle);
    Channel* c = FindChannel(handle);
    if (!c) return FALSE;
    // Values are rounded from the live doubles, so reading during a slide gives the point the
    // slide has reached.
    if (freq) *freq = static_cast<DWORD>(std::lround(c->freq));
    if (volume) *volume = static_cast<DWORD>(std::lround(c->volume));
    if (pan) *pan = static_cast<int>(std::lround(c->pan));
    return TRUE;
} catch (...) {
    return Failed(FALSE);
}

BOOL BASS_ChannelSetAttributes(DWORD handle, int freq, int volume, int pan) try {
    std::lock_guard<std::mutex> g(L().lock);
    Enter("BASS_ChannelSetAttributes(0x%X,%d,%d,%d)", handle, freq, volume, pan);
    Channel* c = FindChannel(handle);
    if (!c) return FALSE;
    // -1, or -101 for pan, leaves that attribute as it is. Setting a value cancels any slide of
    // the same attribute. A frequency of 0 restores the default rate.
    if (freq != -1) {
        c->freq = ClampFreq(*c, freq);
        c->slideFreq.on = false;
    }
    if (volume != -1) {
        c->volume = std::clamp(volume, 0, 100);
        c->slideVol.on = false;
    }
    if (pan != -101) {
        c->pan = std::clamp(pan, -100, 100);
        c->slidePan.on = false;
    }
    return TRUE;
} catch (...) {
    return Failed(FALSE);
}

BOOL BASS_ChannelSlideAttributes(DWORD handle, int freq, int volume, int pan, DWORD time) try {
    std::lock_guard<std::mutex> g(L().lock);
    Enter("BASS_ChannelSlideAttributes(0x%X,%d,%d,%d,%u)", handle, freq, volume, pan, time);
    Channel* c = FindChannel(handle);
    if (!c) return FALSE;
    // Time is in milliseconds of output: 500 ms at 44100 Hz is 22050 frames. With a time of 0, the
    // zero-frame step lands every new slide on its target at once and turns it off.
    uint64_t frames = static_cast<uint64_t>(time) * L().rate / 1000;
    if (freq != -1) StartSlide(c->slideFreq, c->freq, ClampFreq(*c, freq), frames);
    if (volume != -1) StartSlide(c->slideVol, c->volume, std::clamp(volume, 0, 100), frames);
    if (pan != -101) StartSlide(c->slidePan, c->pan, std::clamp(pan, -100, 100), frames);
    if (frames == 0) StepSlides(*c, 0);
    return TRUE;
} catch (...) {
    return Failed(FALSE);
}

DWORD BASS_ChannelIsSliding(DWORD handle) try {
    std::lock_guard<std::mutex> g(L().lock);
    Enter("BASS_ChannelIsSliding(0x%X)", handle);
    Channel* c = FindChannel(handle);
    DWORD r = c && c->Sliding() ? TRUE : FALSE;
    return static_cast<DWORD>(Override(FW_SOUND_OVERRIDE_SLIDING, r));
} catch (...) {
    return Failed(FALSE);
}

BOOL BASS_ChannelSetFlags(DWORD handle, DWORD flags) try {
    std::lock_guard<std::mutex> g(L().lock);
    Enter("BASS_ChannelSetFlags(0x%X,0x%X)", handle, flags);
    Channel* c = FindChannel(handle);
    if (!c) return FALSE;
    // Only the loop bit can change, plus the ramp and position-reset bits for music. All other
    // flag bits keep their values.
    DWORD mask = BASS_SAMPLE_LOOP;
    if (c->kind == KIND_MUSIC) mask |= BASS_MUSIC_RAMP | BASS_MUSIC_RAMPS | BASS_MUSIC_POSRESET | BASS_MUSIC_POSRESETEX;
    c->flags = (c->flags & ~mask) | (flags & mask);
    return TRUE;
} catch (...) {
    return Failed(FALSE);
}

DWORD BASS_ChannelGetData(DWORD handle, void* buffer, DWORD length) try {
    std::lock_guard<std::mutex> g(L().lock);
    Enter("BASS_ChannelGetData(0x%X,%u)", handle, length);
    StreamChannel* st = FindStream(handle);
    if (!st || !st->decodeOnly || !buffer) return 0xFFFFFFFFu;
    // length is rounded down to whole frames: 1001 bytes of stereo 16-bit is 250 frames. The
    // result is the bytes decoded, which is fewer near the end, and the position advances by the
    // frames actually got.
    int64_t frames = length / st->BytesPerFrame();
    int64_t got = st->Decode(static_cast<int16_t*>(buffer), frames);
    st->srcPos += static_cast<uint64_t>(got);
    return static_cast<DWORD>(got * st->BytesPerFrame());
} catch (...) {
    return Failed(0xFFFFFFFFu);
}

BOOL BASS_ChannelPlay(DWORD handle, BOOL restart) try {
    std::lock_guard<std::mutex> g(L().lock);
    Enter("BASS_ChannelPlay(0x%X,%d)", handle, restart);
    Channel* c = FindChannel(handle);
    // Decode-only and failed channels cannot play. A restart, or a channel that reached its end,
    // seeks to 0 first; otherwise a paused or stopped channel goes on from its position.
    if (!c || c->decodeOnly || c->Failed()) return FALSE;
    if (restart || c->atEnd) {
        if (!SeekChannel(*c, 0)) return FALSE;
    }
    c->state = BASS_ACTIVE_PLAYING;
    return TRUE;
} catch (...) {
    return Failed(FALSE);
}

BOOL BASS_ChannelPause(DWORD handle) try {
    std::lock_guard<std::mutex> g(L().lock);
    Enter("BASS_ChannelPause(0x%X)", handle);
    Channel* c = FindChannel(handle);
    // Only a playing channel can be paused; pausing a paused or stopped one fails.
    if (!c || c->state != BASS_ACTIVE_PLAYING) return FALSE;
    c->state = BASS_ACTIVE_PAUSED;
    return TRUE;
} catch (...) {
    return Failed(FALSE);
}

BOOL BASS_ChannelStop(DWORD handle) try {
    std::lock_guard<std::mutex> g(L().lock);
    Enter("BASS_ChannelStop(0x%X)", handle);
    Channel* c = FindChannel(handle);
    if (!c) return FALSE;
    c->state = BASS_ACTIVE_STOPPED;
    return TRUE;
} catch (...) {
    return Failed(FALSE);
}

DWORD BASS_ChannelIsActive(DWORD handle) try {
    std::lock_guard<std::mutex> g(L().lock);
    Enter("BASS_ChannelIsActive(0x%X)", handle);
    Channel* c = FindChannel(handle);
    // An unknown handle reads as stopped, not as an error.
    DWORD r = c ? static_cast<DWORD>(c->state) : BASS_ACTIVE_STOPPED;
    return static_cast<DWORD>(Override(FW_SOUND_OVERRIDE_ACTIVE, r));
} catch (...) {
    return Failed(BASS_ACTIVE_STOPPED);
}

QWORD BASS_ChannelGetLength(DWORD handle) try {
    std::lock_guard<std::mutex> g(L().lock);
    Enter("BASS_ChannelGetLength(0x%X)", handle);
    Channel* c = FindChannel(handle);
    QWORD r = ~0ull;
    if (c) {
        const uint64_t frames = c->LengthFrames(), bytesPerFrame = static_cast<uint64_t>(c->BytesPerFrame());
        // If the byte length would reach UINT64_MAX, ~0 is returned with the not-available error.
        // A length of UINT64_MAX frames therefore reads as unknown.
        if (frames < UINT64_MAX / bytesPerFrame)
            r = frames * bytesPerFrame;
        else
            g_lastError = FW_SOUND_ERROR_NOT_AVAILABLE;  // unknown, never wrapped
    }
    return Override(FW_SOUND_OVERRIDE_LENGTH, r);
} catch (...) {
    return Failed(~0ull);
}

QWORD BASS_ChannelGetPosition(DWORD handle) try {
    std::lock_guard<std::mutex> g(L().lock);
    Enter("BASS_ChannelGetPosition(0x%X)", handle);
    Channel* c = FindChannel(handle);
    QWORD r = ~0ull;
    if (c) r = c->Position() * static_cast<uint64_t>(c->BytesPerFrame());
    return Override(FW_SOUND_OVERRIDE_POSITION, r);
} catch (...) {
    return Failed(~0ull);
}

BOOL BASS_ChannelSetPosition(DWORD handle, QWORD pos) try {
    std::lock_guard<std::mutex> g(L().lock);
    Enter("BASS_ChannelSetPosition(0x%X,0x%llX)", handle, static_cast<unsigned long long>(pos));
    Channel* c = FindChannel(handle);
    if (!c || pos == ~0ull) return FALSE;
    // A music position word has its high dword at 0 and bit 31 set. For example, 0x80030002 is
    // order 2, row 3. Any other value is a byte offset rounded down to a frame: 1003 bytes of
    // stereo 16-bit is frame 250.
    if (c->kind == KIND_MUSIC && (pos >> 32) == 0 && (pos & 0x80000000u)) {
        // A music position word: order in the low word, row in bits 16 to 30.
        auto* m = static_cast<MusicChannel*>(c);
        int order = static_cast<int>(pos & 0xFFFF), row = static_cast<int>((pos >> 16) & 0x7FFF);
        if (!m->SeekOrderRow(order, row)) return FALSE;
        c->ResetResampler(m->CurrentFrame());
        c->atEnd = false;
        return TRUE;
    }
    return SeekChannel(*c, pos / static_cast<QWORD>(c->BytesPerFrame())) ? TRUE : FALSE;
} catch (...) {
    return Failed(FALSE);
}

QWORD BASS_ChannelSeconds2Bytes(DWORD handle, float pos) try {
    std::lock_guard<std::mutex> g(L().lock);
    Enter("BASS_ChannelSeconds2Bytes(0x%X,%g)", handle, static_cast<double>(pos));
    Channel* c = FindChannel(handle);
    // The negated test turns away NaN as well as negative times. Seconds become whole frames at
    // the default rate before bytes: 1.5 s at 44100 Hz in stereo 16-bit is 66150 frames, or 264600
    // bytes.
    if (!c || !(pos >= 0.0f)) return ~0ull;
    return static_cast<QWORD>(static_cast<double>(pos) * c->defFreq) * static_cast<QWORD>(c->BytesPerFrame());
} catch (...) {
    return Failed(~0ull);
}

float BASS_ChannelBytes2Seconds(DWORD handle, QWORD pos) try {
    std::lock_guard<std::mutex> g(L().lock);
    Enter("BASS_ChannelBytes2Seconds(0x%X,0x%llX)", handle, static_cast<unsigned long long>(pos));
    Channel* c = FindChannel(handle);
    if (!c || pos == ~0ull) return -1.0f;
    // Bytes are rounded down to whole frames first, then divided by the default rate.
    return static_cast<float>(static_cast<double>(pos / static_cast<QWORD>(c->BytesPerFrame())) / c->defFreq);
} catch (...) {
    return Failed(-1.0f);
}

// ---- Test entry points

void FW_SoundTest_Reset() try {
    // Objects, initialisation and the output are left alone. Overrides are switched off, but their
    // values stay until they are set again.
    std::lock_guard<std::mutex> g(L().lock);
    Library& l = L();
    std::fill(std::begin(l.faults), std::end(l.faults), false);
    std::fill(std::begin(l.overrideOn), std::end(l.overrideOn), false);
    l.version = kVersion;
    l.manual = false;
    std::fill(std::begin(l.gvol), std::end(l.gvol), 100u);
    l.journalOn = false;
    l.journal.clear();
} catch (...) {
    Failed();
}

void FW_SoundTest_SetFault(int fault, BOOL on) try {
    std::lock_guard<std::mutex> g(L().lock);
    // Only faults 1 to COUNT-1 can be set; fault 0 and out-of-range numbers are ignored.
    if (fault > 0 && fault < FW_SOUND_FAULT_COUNT) L().faults[fault] = on != FALSE;
} catch (...) {
    Failed();
}

void FW_SoundTest_SetOverride(int what, BOOL on, QWORD value) try {
    std::lock_guard<std::mutex> g(L().lock);
    if (what < 0 || what >= FW_SOUND_OVERRIDE_COUNT) return;
    L().overrideOn[what] = on != FALSE;
    L().overrideValue[what] = value;
} catch (...) {
    Failed();
}

void FW_SoundTest_SetVersion(DWORD version) try {
    std::lock_guard<std::mutex> g(L().lock);
    L().version = version ? version : kVersion;
} catch (...) {
    Failed();
}

void FW_SoundTest_SetManualOutput(BOOL manual) try {
    std::lock_guard<std::mutex> g(L().lock);
    L().manual = manual != FALSE;
} catch (...) {
    Failed();
}

DWORD FW_SoundTest_Mix(short* out, DWORD frames) try {
    std::lock_guard<std::mutex> g(L().lock);
    // Works only for manual output. It mixes directly rather than through MixPeriod, so frames is
    // not limited to one period and mostMixed does not change.
    if (!out || L().output != OUT_MANUAL) return 0;
    MixLocked(out, static_cast<int>(frames));
    return frames;
} catch (...) {
    return Failed(0);
}

DWORD FW_SoundTest_MostFramesMixed() try {
    std::lock_guard<std::mutex> g(L().lock);
    // The largest number of frames the SDL callback or the no-sound thread mixed under one hold of
    // the lock since the last BASS_Init.
    return L().mostMixed;
} catch (...) {
    return Failed(0);
}

DWORD FW_SoundTest_LiveHandles() try {
    std::lock_guard<std::mutex> g(L().lock);
    return static_cast<DWORD>(L().objects.size());
} catch (...) {
    return Failed(0);
}

BOOL FW_SoundTest_StreamDataInUse(const void* data) try {
    std::lock_guard<std::mutex> g(L().lock);
    const unsigned char* p = static_cast<const unsigned char*>(data);
    for (auto& [h, obj] : L().objects) {
        if (obj->kind != KIND_STREAM) continue;
        auto* st = static_cast<StreamChannel*>(obj.get());
        // True when data falls inside any stream's file bytes, so a test can tell whether memory
        // it passed is still being read.
        if (p >= st->file.data && p < st->file.data + st->file.size) return TRUE;
    }
    return FALSE;
} catch (...) {
    return Failed(FALSE);
}

DWORD FW_SoundTest_Journal(char* buffer, DWORD size) try {
    std::lock_guard<std::mutex> g(L().lock);
    std::string all;
    for (auto& line : L().journal) {
        all += line;
        all += '\n';
    }
    // The result is the journal's full length in bytes. The copy is cut to size-1 bytes and always
    // ends with a terminator, so a null buffer just asks for the size.
    if (buffer && size) {
        size_t n = std::min<size_t>(all.size(), size - 1);
        memcpy(buffer, all.data(), n);
        buffer[n] = 0;
    }
    return static_cast<DWORD>(all.size());
} catch (...) {
    return Failed(0);
}

void FW_SoundTest_ClearJournal() try {
    std::lock_guard<std::mutex> g(L().lock);
    L().journal.clear();
} catch (...) {
    Failed();
}

void FW_SoundTest_LoadWork(FW_SoundWork* out) {
    // Copies the counters of the last load without taking the lock.
    if (out) *out = Work();
}

// The calling thread's error from its last entry point call.
DWORD FW_SoundTest_LastError() { return g_lastError; }

void FW_SoundTest_SetJournal(BOOL on) try {
    std::lock_guard<std::mutex> g(L().lock);
    L().journalOn = on != FALSE;
} catch (...) {
    Failed();
}

}  // extern "C"
