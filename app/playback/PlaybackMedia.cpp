/*
 * Connects playback to the program's sound manager and movie classes through thin adapters that
 * forward each call. The getters choose at every call between an object that was set and the
 * program's own, so a replacement takes effect at the next get. Setting null brings the program's
 * own back.
 */
#include "playback/PlaybackMedia.h"

#include "playback/CMovieGrabber.h"
#include "playback/CSoundMgr.h"
#include "playback/MovieWindow.h"

#include <foundation/UlvraErrors.h>

namespace {

// The calls use the manager unchecked; the getter below hands the adapter out only when there is
// one.
class CManagerSound final : public CPlaybackSound {
public:
    explicit CManagerSound(CSoundMgr* sound) : manager(sound) {}
    long PlaySoundFx(CSoundFxData& sound, bool fadeFirst) override { return manager->PlaySoundFx(sound, fadeFirst); }
    long FadeOutAll(float seconds) override { return manager->FadeOutAll(seconds); }
    long FadeOutCD(float seconds) override { return manager->FadeOutCD(seconds); }
    CCDController* CDController() override { return manager->CDController(); }
    bool CDLoop() override { return manager->cdLoop(); }
    void SetCDLoop(bool on) override { manager->SetCDLoop(on); }
    long LoopTrack() override { return manager->LoopTrack(); }

    // Borrowed, and open to the getter, which points it anew at each call.
    CSoundMgr* manager;
};

class CPlayerMovie final : public CPlaybackMovie {
public:
    explicit CPlayerMovie(const CFileSp& file) : player(file) {}
    bool IsValid() override { return player.IsValid(); }
    long Width() override { return player.MovieWidth(); }
    long Height() override { return player.MovieHeight(); }
    long SetRect(const CiRect& r) override { return player.SetRect(r); }
    long Play() override { return player.Play(); }
    double Progress() override { return player.Progress(); }

private:
    CMoviePlayer player;
};

class CProgramMovies final : public CPlaybackMovies {
public:
    CPlaybackMovie* NewMoviePlayer(const CFileSp& file) override { return new CPlayerMovie(file); }
    long GrabFrame(const CFileSp& file, CImage** out, float progress) override
    {
        // The grabber lives for this one frame, so each call opens the file again.
        CMovieGrabber grabber(file);
        if (!grabber.IsValid())
            return kUlvraErrInvalidFormat;
        return grabber.GrabFrame(out, progress);
    }
};

CPlaybackSound* gSound = nullptr;
CPlaybackMovies* gMovies = nullptr;

}  // namespace

CPlaybackSound* GetPlaybackSound()
{
    if (gSound)
        return gSound;
    // The manager is made and deleted with the room system: the adapter
    // follows whichever is there now.
    static CManagerSound program(nullptr);
    program.manager = GetSoundMgr();
    // Fetch this afresh rather than keep it: a kept pointer stays non-null, but its manager may
    // have been deleted since.
    return program.manager ? &program : nullptr;
}

void SetPlaybackSound(CPlaybackSound* sound) { gSound = sound; }

CPlaybackMovies* GetPlaybackMovies()
{
    static CProgramMovies program;
    return gMovies ? gMovies : &program;
}

// Not owned: the object must stay alive until another, or null, is set.
void SetPlaybackMovies(CPlaybackMovies* movies) { gMovies = movies; }
