// Audio CDs as a slide's sound: one track, or from a track to the end of
// the disc, with pause, resume, next and previous track and stop, through
// the MCI CD audio device, opened shareable and in the tracks, minutes,
// seconds and frames time format. The sound manager owns the one instance.
#pragma once

#include <foundation/CBaseObject.h>

#include <win32/Win32Multimedia.h>

class CCDController : public CBaseObject {
public:
    // Opens the device; when an audio CD is there, also notes whether the
    // drive was playing already.
    CCDController();
    CCDController(const CCDController&) = delete;
    CCDController& operator=(const CCDController&) = delete;
    ~CCDController() override;

    // An audio CD (media with at least one audio track) was found at the open.
    virtual bool IsAvailable();
    // 0 when available; else the error of the last open, or 9 when that
    // was none (a drive without an audio CD).
    virtual long LastError();

    // 0 at once when available. Else opens the device (17 when another
    // program holds the drive for itself, 1 for any other failure) and sets
    // the time format; without an audio CD the device is closed again and
    // the result is 0.
    long Open();
    long Close();

    // With the device closed these answer false or 0 and the play
    // operations return 0 without doing anything.
    bool IsMediaPresent();
    bool HasAudioTracks();
    bool IsAudioTrack(long n);
    bool IsPlaying();
    // The current track while playing or paused, else 0.
    long CurrentTrack();
    unsigned long TrackCount();
    long AudioTrackCount();

    // 16 when track n is no audio track of the disc in the drive.
    long PlayFromTrack(long n);
    // Track n alone; the last audio track plays to the end of the disc.
    long PlayTrack(long n);
    long Resume();
    long Pause();
    long NextTrack();
    long PreviousTrack();
    long Stop();

    bool WasPlayingAtOpen() const { return playingAtOpen != 0; }
    bool IsPaused() const { return paused != 0; }
    bool IsOpen() const { return device != 0; }

private:
    // A status item's answer; false when the request failed.
    bool Status(DWORD item, DWORD_PTR& answer, DWORD track = 0);
    long Send(UINT message, DWORD_PTR flags, void* parameters);
    long PlayFrom(long n);

    unsigned char available = 0;
    unsigned char playingAtOpen = 0;
    unsigned char paused = 0;
    long lastError = 0;
    MCIDEVICEID device = 0;
};
