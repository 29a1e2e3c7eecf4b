// What the pages and the player use of the sound manager and of the movies,
// as two small interfaces: the sound of a page, the fades, the CD keys, and
// a movie's player and frames. They stand on the program's sound manager
// (none while it does not exist: no sound, as when it could not be made)
// and its movie player and frame grabber; tests put their own in.
#pragma once

#include <foundation/CiRect.h>

class CCDController;
class CFileSp;
class CImage;
class CSoundFxData;

// The one sound manager's side that playback needs.
class CPlaybackSound {
public:
    virtual ~CPlaybackSound() = default;
    // Plays the page's sound (a wave file or a CD track); 0, or 6 for a CD
    // track that is not on the disc.
    virtual long PlaySoundFx(CSoundFxData& sound, bool fadeFirst) = 0;
    // The fades return when they are done.
    virtual long FadeOutAll(float seconds) = 0;
    virtual long FadeOutCD(float seconds) = 0;
    // Null when there is none.
    virtual CCDController* CDController() = 0;
    // A CD track started alone with the loop flag is played again whenever
    // it has ended; the player forgets it when a playback starts and ends.
    virtual bool CDLoop() = 0;
    virtual void SetCDLoop(bool on) = 0;
    virtual long LoopTrack() = 0;
};

// A movie playing in its own window over the show.
class CPlaybackMovie {
public:
    virtual ~CPlaybackMovie() = default;
    virtual bool IsValid() = 0;
    virtual long Width() = 0;
    virtual long Height() = 0;
    virtual long SetRect(const CiRect& r) = 0;
    virtual long Play() = 0;
    // The position as a fraction of the length; 1 or more at the end.
    virtual double Progress() = 0;
};

class CPlaybackMovies {
public:
    virtual ~CPlaybackMovies() = default;
    // A new player for the file (the caller's), null when it cannot be made.
    virtual CPlaybackMovie* NewMoviePlayer(const CFileSp& file) = 0;
    // The frame at progress (0 first, 1 last) as a new image (the caller's):
    // 0; 2 when the file cannot be opened as a movie, 9 without memory.
    virtual long GrabFrame(const CFileSp& file, CImage** out, float progress) = 0;
};

// The program's, unless others were set (the setter's objects stay the
// setter's); the sound is null while there is no sound manager.
CPlaybackSound* GetPlaybackSound();
void SetPlaybackSound(CPlaybackSound* sound);
CPlaybackMovies* GetPlaybackMovies();
void SetPlaybackMovies(CPlaybackMovies* movies);
