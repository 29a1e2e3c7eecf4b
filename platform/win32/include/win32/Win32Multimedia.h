// Multimedia: the MCI command interface with its CD audio device, and the
// mixer. The CD device plays the discs of the machine's drive (the kernel's
// CD-ROM interface); without a drive, opening it fails. The mixer is the
// layer's own: one device whose speaker destination carries the master
// volume and, as its sources, the layer's wave output and its CD output.
// Its levels are software gains that the sound output multiplies into what
// it plays (Win32OutputGain); nothing is set on the system's mixer.
#pragma once

#include "Win32Types.h"

// ---- MCI ------------------------------------------------------------------------

using MCIDEVICEID = UINT;
using MCIERROR = DWORD;

inline constexpr MCIERROR MCIERR_BASE = 256;
inline constexpr MCIERROR MCIERR_INVALID_DEVICE_ID = MCIERR_BASE + 1;
inline constexpr MCIERROR MCIERR_UNRECOGNIZED_COMMAND = MCIERR_BASE + 5;
inline constexpr MCIERROR MCIERR_HARDWARE = MCIERR_BASE + 6;
inline constexpr MCIERROR MCIERR_INVALID_DEVICE_NAME = MCIERR_BASE + 7;
inline constexpr MCIERROR MCIERR_OUT_OF_MEMORY = MCIERR_BASE + 8;
inline constexpr MCIERROR MCIERR_UNSUPPORTED_FUNCTION = MCIERR_BASE + 18;
inline constexpr MCIERROR MCIERR_DEVICE_NOT_READY = MCIERR_BASE + 20;
inline constexpr MCIERROR MCIERR_OUTOFRANGE = MCIERR_BASE + 26;
inline constexpr MCIERROR MCIERR_FLAGS_NOT_COMPATIBLE = MCIERR_BASE + 28;
inline constexpr MCIERROR MCIERR_MUST_USE_SHAREABLE = MCIERR_BASE + 35;
inline constexpr MCIERROR MCIERR_BAD_TIME_FORMAT = MCIERR_BASE + 37;
inline constexpr MCIERROR MCIERR_DEVICE_NOT_INSTALLED = MCIERR_BASE + 50;

// Commands.
inline constexpr UINT MCI_OPEN = 0x0803;
inline constexpr UINT MCI_CLOSE = 0x0804;
inline constexpr UINT MCI_PLAY = 0x0806;
inline constexpr UINT MCI_STOP = 0x0808;
inline constexpr UINT MCI_PAUSE = 0x0809;
inline constexpr UINT MCI_SET = 0x080D;
inline constexpr UINT MCI_STATUS = 0x0814;
inline constexpr UINT MCI_RESUME = 0x0855;

// Flags.
inline constexpr DWORD MCI_NOTIFY = 0x00000001;
inline constexpr DWORD MCI_WAIT = 0x00000002;
inline constexpr DWORD MCI_FROM = 0x00000004;
inline constexpr DWORD MCI_TO = 0x00000008;
inline constexpr DWORD MCI_TRACK = 0x00000010;
inline constexpr DWORD MCI_OPEN_SHAREABLE = 0x00000100;
inline constexpr DWORD MCI_OPEN_ELEMENT = 0x00000200;
inline constexpr DWORD MCI_OPEN_TYPE_ID = 0x00001000;
inline constexpr DWORD MCI_OPEN_TYPE = 0x00002000;
inline constexpr DWORD MCI_STATUS_ITEM = 0x00000100;
inline constexpr DWORD MCI_SET_TIME_FORMAT = 0x00000400;

inline constexpr DWORD MCI_DEVTYPE_CD_AUDIO = 516;

// Time formats.
inline constexpr DWORD MCI_FORMAT_MILLISECONDS = 0;
inline constexpr DWORD MCI_FORMAT_TMSF = 10;
// Tracks, minutes, seconds and frames from the low byte up.
constexpr DWORD MCI_MAKE_TMSF(BYTE t, BYTE m, BYTE s, BYTE f)
{
    return DWORD(t) | (DWORD(m) << 8) | (DWORD(s) << 16) | (DWORD(f) << 24);
}
constexpr BYTE MCI_TMSF_TRACK(DWORD tmsf) { return BYTE(tmsf); }

// Status items and their answers.
inline constexpr DWORD MCI_STATUS_LENGTH = 0x00000001;
inline constexpr DWORD MCI_STATUS_POSITION = 0x00000002;
inline constexpr DWORD MCI_STATUS_NUMBER_OF_TRACKS = 0x00000003;
inline constexpr DWORD MCI_STATUS_MODE = 0x00000004;
inline constexpr DWORD MCI_STATUS_MEDIA_PRESENT = 0x00000005;
inline constexpr DWORD MCI_STATUS_TIME_FORMAT = 0x00000006;
inline constexpr DWORD MCI_STATUS_READY = 0x00000007;
inline constexpr DWORD MCI_STATUS_CURRENT_TRACK = 0x00000008;
inline constexpr DWORD MCI_CDA_STATUS_TYPE_TRACK = 0x00004001;
inline constexpr DWORD MCI_CDA_TRACK_AUDIO = 1088;
inline constexpr DWORD MCI_CDA_TRACK_OTHER = 1089;
inline constexpr DWORD MCI_MODE_NOT_READY = 524;
inline constexpr DWORD MCI_MODE_STOP = 525;
inline constexpr DWORD MCI_MODE_PLAY = 526;
inline constexpr DWORD MCI_MODE_RECORD = 527;
inline constexpr DWORD MCI_MODE_SEEK = 528;
inline constexpr DWORD MCI_MODE_PAUSE = 529;
inline constexpr DWORD MCI_MODE_OPEN = 530;

struct MCI_GENERIC_PARMS {
    DWORD_PTR dwCallback;
};
// With MCI_OPEN_TYPE_ID the device type is a number in the pointer's place.
struct MCI_OPEN_PARMSA {
    DWORD_PTR dwCallback;
    MCIDEVICEID wDeviceID;
    LPCSTR lpstrDeviceType;
    LPCSTR lpstrElementName;
    LPCSTR lpstrAlias;
};
struct MCI_SET_PARMS {
    DWORD_PTR dwCallback;
    DWORD dwTimeFormat;
    DWORD dwAudio;
};
struct MCI_STATUS_PARMS {
    DWORD_PTR dwCallback;
    DWORD_PTR dwReturn;
    DWORD dwItem;
    DWORD dwTrack;
};
struct MCI_PLAY_PARMS {
    DWORD_PTR dwCallback;
    DWORD dwFrom;
    DWORD dwTo;
};

// The CD audio device. MCI_OPEN (MCI_OPEN_TYPE | MCI_OPEN_TYPE_ID with
// MCI_DEVTYPE_CD_AUDIO, MCI_OPEN_SHAREABLE) gives a device identifier;
// MCI_SET sets its time format (milliseconds at first, or TMSF; play
// positions are taken in TMSF, the start of a track); MCI_STATUS
// answers the items above (the track type for MCI_TRACK with
// MCI_CDA_STATUS_TYPE_TRACK); MCI_PLAY starts at MCI_FROM (else the current
// position) and stops at MCI_TO (else the end of the disc) and returns at
// once; MCI_PAUSE, MCI_RESUME, MCI_STOP and MCI_CLOSE take no parameters.
// Without a drive MCI_OPEN fails with MCIERR_DEVICE_NOT_INSTALLED; a drive
// another program holds for itself fails with MCIERR_MUST_USE_SHAREABLE.
MCIERROR mciSendCommandA(MCIDEVICEID device, UINT message, DWORD_PTR flags, DWORD_PTR parameters);

// The drive behind the CD audio device. The layer's own speaks to the
// kernel's CD-ROM driver; tests put one of theirs in its place. Tracks are
// numbered from 1; a play range runs from the start of a track to the start
// of another, or to the end of the disc when `toTrack` is 0. Errors are MCI
// errors.
class Win32CdDrive {
public:
    virtual ~Win32CdDrive() = default;
    virtual MCIERROR Open(bool shareable) = 0;
    virtual void Close() = 0;
    virtual bool MediaPresent() = 0;
    // 0 without media.
    virtual DWORD TrackCount() = 0;
    virtual bool IsAudioTrack(DWORD track) = 0;
    // MCI_MODE_PLAY, MCI_MODE_PAUSE, MCI_MODE_STOP, MCI_MODE_OPEN (the tray is
    // open) or MCI_MODE_NOT_READY.
    virtual DWORD Mode() = 0;
    // The track being played or paused in, else the last one; 0 when unknown.
    virtual DWORD CurrentTrack() = 0;
    virtual MCIERROR Play(DWORD fromTrack, DWORD toTrack) = 0;
    virtual MCIERROR Pause() = 0;
    virtual MCIERROR Resume() = 0;
    virtual MCIERROR Stop() = 0;
};
// The drive given (still the caller's) stands in for the machine's; null
// returns to the machine's. Devices open at the switch keep the drive they
// opened.
void Win32SetCdDrive(Win32CdDrive* drive);

// ---- the mixer ---------------------------------------------------------------------

using MMRESULT = UINT;
struct HMIXER__;
using HMIXER = HMIXER__*;
using HMIXEROBJ = HMIXER;
using MMVERSION = UINT;

inline constexpr MMRESULT MMSYSERR_NOERROR = 0;
inline constexpr MMRESULT MMSYSERR_ERROR = 1;
inline constexpr MMRESULT MMSYSERR_BADDEVICEID = 2;
inline constexpr MMRESULT MMSYSERR_INVALHANDLE = 5;
inline constexpr MMRESULT MMSYSERR_NOMEM = 7;
inline constexpr MMRESULT MMSYSERR_INVALFLAG = 10;
inline constexpr MMRESULT MMSYSERR_INVALPARAM = 11;
inline constexpr MMRESULT MIXERR_INVALLINE = 1024;
inline constexpr MMRESULT MIXERR_INVALCONTROL = 1025;

inline constexpr DWORD MAXPNAMELEN = 32;
inline constexpr DWORD MIXER_SHORT_NAME_CHARS = 16;
inline constexpr DWORD MIXER_LONG_NAME_CHARS = 64;

inline constexpr DWORD MIXER_OBJECTF_HANDLE = 0x80000000;
inline constexpr DWORD MIXER_OBJECTF_MIXER = 0x00000000;
inline constexpr DWORD MIXER_OBJECTF_HMIXER = MIXER_OBJECTF_HANDLE | MIXER_OBJECTF_MIXER;

inline constexpr DWORD MIXER_GETLINEINFOF_DESTINATION = 0x00000000;
inline constexpr DWORD MIXER_GETLINEINFOF_SOURCE = 0x00000001;
inline constexpr DWORD MIXER_GETLINEINFOF_LINEID = 0x00000002;
inline constexpr DWORD MIXER_GETLINEINFOF_COMPONENTTYPE = 0x00000003;
inline constexpr DWORD MIXER_GETLINEINFOF_QUERYMASK = 0x0000000F;
inline constexpr DWORD MIXER_GETLINECONTROLSF_ALL = 0x00000000;
inline constexpr DWORD MIXER_GETLINECONTROLSF_ONEBYID = 0x00000001;
inline constexpr DWORD MIXER_GETLINECONTROLSF_ONEBYTYPE = 0x00000002;
inline constexpr DWORD MIXER_GETLINECONTROLSF_QUERYMASK = 0x0000000F;
inline constexpr DWORD MIXER_GETCONTROLDETAILSF_VALUE = 0x00000000;
inline constexpr DWORD MIXER_SETCONTROLDETAILSF_VALUE = 0x00000000;
inline constexpr DWORD MIXER_CONTROLDETAILSF_QUERYMASK = 0x0000000F;

inline constexpr DWORD MIXERLINE_LINEF_ACTIVE = 0x00000001;
inline constexpr DWORD MIXERLINE_LINEF_SOURCE = 0x80000000;

inline constexpr DWORD MIXERLINE_COMPONENTTYPE_DST_SPEAKERS = 0x00000004;
inline constexpr DWORD MIXERLINE_COMPONENTTYPE_DST_WAVEIN = 0x00000007;
inline constexpr DWORD MIXERLINE_COMPONENTTYPE_SRC_LINE = 0x00001002;
inline constexpr DWORD MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE = 0x00001003;
inline constexpr DWORD MIXERLINE_COMPONENTTYPE_SRC_SYNTHESIZER = 0x00001004;
inline constexpr DWORD MIXERLINE_COMPONENTTYPE_SRC_COMPACTDISC = 0x00001005;
inline constexpr DWORD MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT = 0x00001008;

inline constexpr DWORD MIXERCONTROL_CONTROLTYPE_VOLUME = 0x50030001;

struct MIXERCAPSA {
    WORD wMid;
    WORD wPid;
    MMVERSION vDriverVersion;
    CHAR szPname[MAXPNAMELEN];
    DWORD fdwSupport;
    DWORD cDestinations;
};

struct MIXERLINEA {
    DWORD cbStruct;
    DWORD dwDestination;
    DWORD dwSource;
    DWORD dwLineID;
    DWORD fdwLine;
    DWORD_PTR dwUser;
    DWORD dwComponentType;
    DWORD cChannels;
    DWORD cConnections;
    DWORD cControls;
    CHAR szShortName[MIXER_SHORT_NAME_CHARS];
    CHAR szName[MIXER_LONG_NAME_CHARS];
    struct {
        DWORD dwType;
        DWORD dwDeviceID;
        WORD wMid;
        WORD wPid;
        MMVERSION vDriverVersion;
        CHAR szPname[MAXPNAMELEN];
    } Target;
};

// 148 bytes, as callers that size blocks of them count.
struct MIXERCONTROLA {
    DWORD cbStruct;
    DWORD dwControlID;
    DWORD dwControlType;
    DWORD fdwControl;
    DWORD cMultipleItems;
    CHAR szShortName[MIXER_SHORT_NAME_CHARS];
    CHAR szName[MIXER_LONG_NAME_CHARS];
    union {
        struct {
            LONG lMinimum;
            LONG lMaximum;
        } s1;
        struct {
            DWORD dwMinimum;
            DWORD dwMaximum;
        } s2;
        DWORD dwReserved[6];
    } Bounds;
    union {
        DWORD cSteps;
        DWORD cbCustomData;
        DWORD dwReserved[6];
    } Metrics;
};
static_assert(sizeof(MIXERCONTROLA) == 148, "MIXERCONTROLA is a 148-byte record");

struct MIXERLINECONTROLSA {
    DWORD cbStruct;
    DWORD dwLineID;
    union {
        DWORD dwControlID;
        DWORD dwControlType;
    };
    DWORD cControls;
    DWORD cbmxctrl;
    MIXERCONTROLA* pamxctrl;
};

struct MIXERCONTROLDETAILS {
    DWORD cbStruct;
    DWORD dwControlID;
    DWORD cChannels;
    union {
        HWND hwndOwner;
        DWORD cMultipleItems;
    };
    DWORD cbDetails;
    LPVOID paDetails;
};
struct MIXERCONTROLDETAILS_UNSIGNED {
    DWORD dwValue;
};

// One mixer device. Line identifiers and control identifiers are the
// layer's; a record's cbStruct must be its size. A control's values are one
// unsigned value per channel (cChannels 1 sets every channel alike), from 0
// to 65535.
UINT mixerGetNumDevs();
MMRESULT mixerOpen(HMIXER* mixer, UINT id, DWORD_PTR callback, DWORD_PTR instance, DWORD flags);
MMRESULT mixerClose(HMIXER mixer);
MMRESULT mixerGetDevCapsA(UINT_PTR id, MIXERCAPSA* caps, UINT size);
MMRESULT mixerGetLineInfoA(HMIXEROBJ mixer, MIXERLINEA* line, DWORD flags);
MMRESULT mixerGetLineControlsA(HMIXEROBJ mixer, MIXERLINECONTROLSA* controls, DWORD flags);
MMRESULT mixerGetControlDetailsA(HMIXEROBJ mixer, MIXERCONTROLDETAILS* details, DWORD flags);
MMRESULT mixerSetControlDetails(HMIXEROBJ mixer, MIXERCONTROLDETAILS* details, DWORD flags);

// What the sound output multiplies into the samples of an output: the
// speaker volume times the source's volume, per channel, 0 to 1 (a line
// that is missing counts as 1). A mono source gives the same on both.
enum class Win32SoundOutput { kWave, kCD };
void Win32OutputGain(Win32SoundOutput output, float* left, float* right);

// Test hooks. A layout replaces the mixer's lines: destinations in order,
// each followed by its sources (destination -1 marks a destination; a
// source names its destination by number, 0 for the first, among those
// listed before it; one naming none is left out). A line without a volume
// control has none; values start as given. `present` FALSE makes
// mixerGetNumDevs report no mixer. Null lines with present TRUE restore the
// layer's own layout at its starting levels.
struct Win32MixerLineSpec {
    DWORD componentType;
    int destination;
    DWORD channels;
    BOOL hasVolume;
    DWORD value[2];
};
void Win32SetMixerLayout(const Win32MixerLineSpec* lines, DWORD count, BOOL present);

// ---- wave sounds ---------------------------------------------------------------------

// PlaySoundA plays a wave file (SND_FILENAME) and returns at once with
// SND_ASYNC, else when it has ended. A new sound cuts the one playing off,
// unless SND_NOSTOP is given: then the call fails while a sound plays.
// SND_LOOP (with SND_ASYNC) plays it again and again until it is stopped.
// A file that cannot be read or played fails with FALSE; no default sound
// is played in its place, whatever SND_NODEFAULT says. A null sound stops
// the one playing. The samples go through the mixer's wave-out gain.
inline constexpr DWORD SND_SYNC = 0x00000000;
inline constexpr DWORD SND_ASYNC = 0x00000001;
inline constexpr DWORD SND_NODEFAULT = 0x00000002;
inline constexpr DWORD SND_LOOP = 0x00000008;
inline constexpr DWORD SND_NOSTOP = 0x00000010;
inline constexpr DWORD SND_FILENAME = 0x00020000;

BOOL PlaySoundA(LPCSTR sound, HMODULE module, DWORD flags);
// The same with SND_FILENAME implied; a null sound stops the one playing.
BOOL sndPlaySoundA(LPCSTR sound, UINT flags);

// Test hooks: a wave sound is playing now; and the number of sounds started
// since the process began.
BOOL Win32WaveSoundPlaying();
DWORD Win32WaveSoundsStarted();
