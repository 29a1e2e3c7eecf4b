// The layer's sound output: one SDL audio device, opened on first use, that
// mixes the wave voice (PlaySoundA) and the movie windows' stream voices,
// each multiplied by the mixer's wave-out gain.
#pragma once

#include <cstddef>
#include <vector>

namespace win32 {

// Every voice is interleaved stereo float at this rate.
inline constexpr int kOutputRate = 44100;
// A wave file longer than this is cut there: its samples are held whole.
inline constexpr size_t kMaxWaveFrames = size_t(kOutputRate) * 60 * 20;
// Of a longer file only this much is read.
inline constexpr size_t kMaxWaveBytes = size_t(256) << 20;

// The samples of a RIFF WAVE file at the output's rate and layout; false
// when it cannot be read or converted.
bool LoadWaveFile(const char* path, std::vector<float>& samples);

// False when no device can be opened (no driver, no sound card).
bool SoundOutputReady();

// The one wave voice: a new sound replaces the one playing.
void WaveVoiceStart(std::vector<float>&& samples, bool loop);
void WaveVoiceStop();
bool WaveVoicePlaying();

// Stream voices play what is queued on them, in order; 0 when none can be
// made. A paused voice keeps its queue.
int StreamVoiceOpen();
void StreamVoiceQueue(int voice, const float* samples, size_t frames);
size_t StreamVoiceQueuedFrames(int voice);
void StreamVoicePause(int voice, bool paused);
void StreamVoiceClose(int voice);

}  // namespace win32
