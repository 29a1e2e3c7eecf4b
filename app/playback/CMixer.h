// The playback volumes: the speakers' master volume and the levels of the
// CD and wave-out sources, each as left and right levels from 0 to 1,
// through the mixer interface. The levels found at the start, then those
// last set, are remembered: the sound manager fades from them and puts them
// back, and the mixer dialog shows them. A right level of -1 marks a mono
// line.
#pragma once

#include <foundation/CBaseObject.h>

#include <win32/Win32Multimedia.h>

class CMixer : public CBaseObject {
public:
    enum ESource : unsigned char { kLine = 0, kSynthesizer = 1, kMicrophone = 2, kCD = 3, kWaveOut = 4 };
    struct SLevels {
        float left = 0.0f;
        float right = 0.0f;
    };

    // Opens mixer 0, when there is one, and finds its lines.
    CMixer();
    CMixer(const CMixer&) = delete;
    CMixer& operator=(const CMixer&) = delete;
    ~CMixer() override;

    bool IsOpen() const { return open != 0; }

    // Levels clamped to 0..1 (anything not >= 0 is 0) and stored, then given
    // to the first speaker destination (the master) or to its CD or
    // wave-out source: 0, or 9 when that line is not there. The levels are
    // stored also then.
    long SetMasterVolume(float left, float right);
    long SetCDVolume(float left, float right);
    long SetWaveVolume(float left, float right);
    // The first destination of the kind (wave-in or speakers) and its first
    // source of the kind (any other number is the line source) get the
    // levels: 0, or 9 when either is missing. Nothing is stored.
    long SetSourceVolume(float left, float right, bool waveIn, unsigned char source);

    void FindSpeakerLines();
    void FindWaveInLines();
    // The line's first volume control as levels (value / maximum); false
    // for a line without controls or a request that failed. A line with
    // controls but no volume control leaves the levels as they are.
    bool ReadVolume(float* left, float* right, DWORD lineId);
    bool SetLineVolume(float left, float right, DWORD lineId);

    bool HasSpeakers() const { return speakerFound != 0; }
    bool HasWaveIn() const { return waveInFound != 0; }
    const SLevels& SpeakerLevels() const { return speaker; }
    const SLevels& WaveInLevels() const { return waveIn; }
    // A source on the speaker destination, and its levels there.
    bool HasSource(ESource source) const;
    SLevels SourceLevels(ESource source) const;
    bool HasSourceOnWaveIn(ESource source) const;
    SLevels SourceLevelsOnWaveIn(ESource source) const;

private:
    struct SSource {
        unsigned char onSpeakers = 0;
        unsigned char onWaveIn = 0;
        SLevels speakerLevels;
        SLevels waveInLevels;
    };

    void FindLines(DWORD destinationType, bool waveInDestination);
    // The line's first volume control and its current values.
    bool VolumeControl(DWORD lineId, MIXERCONTROLA& control, DWORD& channels, DWORD values[2]);
    HMIXEROBJ Object() const { return reinterpret_cast<HMIXEROBJ>(mixer); }

    unsigned char open = 0;
    HMIXER mixer = nullptr;
    MIXERCAPSA caps{};
    MIXERLINEA line{};
    unsigned char speakerFound = 0;
    unsigned char waveInFound = 0;
    SLevels speaker;
    SLevels waveIn;
    SSource sources[4];
    unsigned char waveOutFound = 0;
    SLevels waveOut;
};
