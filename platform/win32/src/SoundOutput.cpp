#include "SoundOutput.h"

#include "win32/Win32Multimedia.h"
#include "win32/Win32Video.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>

namespace win32 {
namespace {

struct SStream {
    std::deque<float> queue;
    bool paused = false;
};

struct SOutput {
    std::mutex lock;  // the voices; the device's callback takes it
    std::once_flag opened;
    SDL_AudioDeviceID device = 0;
    std::vector<float> wave;
    size_t wavePos = 0;
    bool waveLoop = false;
    bool wavePlaying = false;
    std::map<int, SStream> streams;
    int nextStream = 1;
};

SOutput& Output()
{
    static SOutput* output = new SOutput;  // the device's thread may outlive static destruction
    return *output;
}

void Mix(void*, Uint8* bytes, int length)
{
    auto* out = reinterpret_cast<float*>(bytes);
    const size_t frames = size_t(length) / (2 * sizeof(float));
    std::fill(out, out + frames * 2, 0.0f);
    float gain[2] = {1.0f, 1.0f};
    Win32OutputGain(Win32SoundOutput::kWave, &gain[0], &gain[1]);
    SOutput& o = Output();
    std::lock_guard g(o.lock);
    if (o.wavePlaying) {
        for (size_t i = 0; i < frames * 2; ++i) {
            if (o.wavePos >= o.wave.size()) {
                if (!o.waveLoop || o.wave.empty()) {
                    o.wavePlaying = false;
                    break;
                }
                o.wavePos = 0;
            }
            out[i] += o.wave[o.wavePos++] * gain[i & 1];
        }
    }
    for (auto& [id, s] : o.streams) {
        if (s.paused)
            continue;
        size_t n = std::min(frames * 2, s.queue.size());
        for (size_t i = 0; i < n; ++i)
            out[i] += s.queue[i] * gain[i & 1];
        s.queue.erase(s.queue.begin(), s.queue.begin() + std::ptrdiff_t(n));
    }
    for (size_t i = 0; i < frames * 2; ++i)
        out[i] = std::clamp(out[i], -1.0f, 1.0f);
}

void Open(SOutput& o)
{
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        return;
    SDL_AudioSpec want{};
    want.freq = kOutputRate;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = 1024;
    want.callback = &Mix;
    SDL_AudioSpec have{};
    o.device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (o.device)
        SDL_PauseAudioDevice(o.device, 0);
}

uint32_t Le32(const Uint8* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

void PutLe32(Uint8* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = Uint8(v >> (8 * i));
}

// The file's bytes with every chunk checked against what is really there:
// the reader would otherwise take a data chunk's size on trust and ask for
// gigabytes. A data chunk cut short keeps the samples that are there; a
// file longer than the limit is read up to it.
bool ReadWaveChunks(const char* path, std::vector<Uint8>& out)
{
    out.clear();
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(path, "rb"), &std::fclose);
    if (!f)
        return false;
    Uint8 piece[1 << 16];
    for (;;) {
        const size_t n = std::fread(piece, 1, sizeof piece, f.get());
        out.insert(out.end(), piece, piece + n);
        if (n < sizeof piece || out.size() >= kMaxWaveBytes)
            break;
    }
    if (out.size() > kMaxWaveBytes)
        out.resize(kMaxWaveBytes);
    if (out.size() < 12 || std::memcmp(out.data(), "RIFF", 4) != 0 || std::memcmp(out.data() + 8, "WAVE", 4) != 0)
        return false;
    const uint64_t size = out.size();
    uint64_t at = 12;
    bool format = false;
    while (at + 8 <= size) {
        const Uint8* head = out.data() + at;
        const uint64_t length = Le32(head + 4);
        const uint64_t body = at + 8;
        if (std::memcmp(head, "data", 4) == 0) {
            if (!format)
                return false;
            const uint64_t there = size - body;
            if (length > there)
                PutLe32(out.data() + at + 4, uint32_t(there));
            out.resize(size_t(body + std::min(length, there)));
            break;
        }
        if (body + length > size) {
            out.resize(size_t(at));
            break;
        }
        if (std::memcmp(head, "fmt ", 4) == 0)
            format = true;
        at = body + length + (length & 1);
    }
    PutLe32(out.data() + 4, uint32_t(out.size() - 8));
    return format;
}

}  // namespace

bool SoundOutputReady()
{
    SOutput& o = Output();
    std::call_once(o.opened, [&o] { Open(o); });
    return o.device != 0;
}

bool LoadWaveFile(const char* path, std::vector<float>& samples)
{
    samples.clear();
    if (!path)
        return false;
    std::vector<Uint8> file;
    if (!ReadWaveChunks(path, file))
        return false;
    SDL_AudioSpec spec{};
    Uint8* buffer = nullptr;
    Uint32 length = 0;
    if (!SDL_LoadWAV_RW(SDL_RWFromConstMem(file.data(), int(file.size())), 1, &spec, &buffer, &length))
        return false;
    file = std::vector<Uint8>();
    std::unique_ptr<Uint8, void (*)(Uint8*)> owned(buffer, &SDL_FreeWAV);
    SDL_AudioStream* stream = SDL_NewAudioStream(spec.format, spec.channels, spec.freq, AUDIO_F32SYS, 2, kOutputRate);
    if (!stream)
        return false;
    std::unique_ptr<SDL_AudioStream, void (*)(SDL_AudioStream*)> streamOwner(stream, &SDL_FreeAudioStream);
    // Converted piece by piece, so that a long file is cut at the limit
    // rather than converted whole first.
    const Uint32 piece = 1u << 16;
    std::vector<float> chunk(piece);
    // What the converter holds so far, appended; false on its failure.
    auto take = [&]() {
        for (;;) {
            int got = SDL_AudioStreamGet(stream, chunk.data(), int(chunk.size() * sizeof(float)));
            if (got < 0)
                return false;
            if (got == 0)
                return true;
            samples.insert(samples.end(), chunk.begin(), chunk.begin() + got / int(sizeof(float)));
        }
    };
    for (Uint32 at = 0; at < length; at += piece) {
        const Uint32 n = std::min(piece, length - at);
        if (SDL_AudioStreamPut(stream, buffer + at, int(n)) != 0 || !take())
            return false;
        if (samples.size() >= kMaxWaveFrames * 2) {
            samples.resize(kMaxWaveFrames * 2);
            return true;
        }
    }
    if (SDL_AudioStreamFlush(stream) != 0 || !take())
        return false;
    if (samples.size() > kMaxWaveFrames * 2)
        samples.resize(kMaxWaveFrames * 2);
    samples.resize(samples.size() & ~size_t(1));
    return true;
}

void WaveVoiceStart(std::vector<float>&& samples, bool loop)
{
    SOutput& o = Output();
    std::vector<float> old;
    std::lock_guard g(o.lock);
    old.swap(o.wave);
    o.wave = std::move(samples);
    o.wavePos = 0;
    o.waveLoop = loop;
    o.wavePlaying = !o.wave.empty();
}

void WaveVoiceStop()
{
    SOutput& o = Output();
    std::lock_guard g(o.lock);
    o.wavePlaying = false;
    o.wavePos = 0;
}

bool WaveVoicePlaying()
{
    SOutput& o = Output();
    std::lock_guard g(o.lock);
    return o.wavePlaying;
}

int StreamVoiceOpen()
{
    if (!SoundOutputReady())
        return 0;
    SOutput& o = Output();
    std::lock_guard g(o.lock);
    int id = o.nextStream++;
    o.streams[id];
    return id;
}

void StreamVoiceQueue(int voice, const float* samples, size_t frames)
{
    SOutput& o = Output();
    std::lock_guard g(o.lock);
    auto it = o.streams.find(voice);
    if (it != o.streams.end() && samples)
        it->second.queue.insert(it->second.queue.end(), samples, samples + frames * 2);
}

size_t StreamVoiceQueuedFrames(int voice)
{
    SOutput& o = Output();
    std::lock_guard g(o.lock);
    auto it = o.streams.find(voice);
    return it == o.streams.end() ? 0 : it->second.queue.size() / 2;
}

void StreamVoicePause(int voice, bool paused)
{
    SOutput& o = Output();
    std::lock_guard g(o.lock);
    if (auto it = o.streams.find(voice); it != o.streams.end())
        it->second.paused = paused;
}

void StreamVoiceClose(int voice)
{
    SOutput& o = Output();
    std::lock_guard g(o.lock);
    o.streams.erase(voice);
}

}  // namespace win32

DWORD Win32MovieSoundStreams(DWORD* queuedFrames)
{
    win32::SOutput& o = win32::Output();
    std::lock_guard g(o.lock);
    size_t queued = 0;
    for (const auto& [id, s] : o.streams)
        queued += s.queue.size() / 2;
    if (queuedFrames)
        *queuedFrames = DWORD(queued);
    return DWORD(o.streams.size());
}
