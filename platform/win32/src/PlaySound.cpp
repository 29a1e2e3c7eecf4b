// Wave sounds on the layer's sound output.
#include "SoundOutput.h"

#include "win32/Win32Errors.h"
#include "win32/Win32Kernel.h"
#include "win32/Win32Multimedia.h"

#include <atomic>

using namespace win32;

namespace {
std::atomic<DWORD> gStarted{0};
}

BOOL PlaySoundA(LPCSTR sound, HMODULE, DWORD flags)
{
    if (!sound) {
        WaveVoiceStop();
        return TRUE;
    }
    // Only files are played; a sound named by its registry alias or given
    // in memory has nothing to stand for here.
    if (!(flags & SND_FILENAME))
        return FALSE;
    const bool async = (flags & SND_ASYNC) != 0;
    if ((flags & SND_LOOP) && !async)
        return FALSE;
    if ((flags & SND_NOSTOP) && WaveVoicePlaying())
        return FALSE;
    if (!SoundOutputReady())
        return FALSE;
    std::vector<float> samples;
    if (!LoadWaveFile(sound, samples) || samples.empty())
        return FALSE;
    WaveVoiceStart(std::move(samples), (flags & SND_LOOP) != 0);
    ++gStarted;
    if (!async)
        while (WaveVoicePlaying())
            Sleep(10);
    return TRUE;
}

BOOL sndPlaySoundA(LPCSTR sound, UINT flags)
{
    return PlaySoundA(sound, nullptr, (flags & (SND_ASYNC | SND_NODEFAULT | SND_LOOP | SND_NOSTOP)) | SND_FILENAME);
}

BOOL Win32WaveSoundPlaying() { return WaveVoicePlaying() ? TRUE : FALSE; }

DWORD Win32WaveSoundsStarted() { return gStarted.load(); }
