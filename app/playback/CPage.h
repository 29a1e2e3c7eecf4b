// A page: what the player shows for one slide. The player and the
// pre-render thread use a page only through the virtual operations of
// CPage, with its duration, transition and sound; the picture page and the
// movie page are here, the layout page of a text page derives from CPage
// too.
#pragma once

#include "document/CSoundFxData.h"

#include <foundation/CBaseObject.h>
#include <foundation/CFileSp.h>
#include <foundation/CMatrix.h>
#include <foundation/CVector.h>

#include <win32/Win32Types.h>

class CImage;
class CImLink;
class CPlaybackMovie;

class CPage : public CBaseObject {
public:
    static constexpr unsigned long kNameSize = 64;
    static constexpr float kDefaultDuration = 1.0f;
    static constexpr float kDefaultSpeed = 0.5f;

    CPage();
    CPage(const CPage&) = delete;
    CPage& operator=(const CPage&) = delete;
    ~CPage() override;

    bool IsValid() const { return valid != 0; }

    // The page has its own playing (an animation or a movie).
    virtual bool PlaysItself() = 0;
    // Plays it on the screen image and the screen at the position; in for
    // the page's entry, false for its exit.
    virtual long Play(CImage* screen, HDC dc, const C2iVector* position, bool in) = 0;
    virtual long Prepare() { return 0; }
    virtual long Release() { return 0; }
    // How far its own playing got, 0 to 1.
    virtual float Progress() { return 0.0f; }
    virtual bool IsMovie() { return false; }
    virtual long InAnimationCount() { return 0; }
    virtual long OutAnimationCount() { return 0; }
    // Draws the page into the image as it looks at that progress of its
    // entry (in) or exit.
    virtual long RenderAt(CImage* image, float progress, bool in) = 0;

    // The slide's sound: both file specs, the flags, the category, the CD
    // track and the levels.
    void SetSound(const CSoundFxData& sound);
    const CSoundFxData& Sound() const { return sound; }
    // The page's sound when it begins (a movie page starts none: the movie
    // carries its own), and the CD track kept looping played again when the
    // CD has stopped.
    void StartSound();
    // Before the transition into the page: all sound faded out over 2 s when
    // its sound has a sound and fades.
    void FadeOutBeforeSound();

    const char* TransitionName() const { return transition; }
    void SetTransitionName(const char* name);

    float duration = kDefaultDuration;
    float speed = kDefaultSpeed;

protected:
    unsigned char valid = 0;
    char transition[kNameSize] = {};
    CSoundFxData sound;
};

class CImPage : public CPage {
public:
    // Valid only for a valid link; only then are the name and speed taken.
    CImPage(CImLink* link, const char* transitionName, float speed);
    CImPage(const CImPage&) = delete;
    CImPage& operator=(const CImPage&) = delete;
    ~CImPage() override = default;

    bool PlaysItself() override { return false; }
    long Play(CImage*, HDC, const C2iVector*, bool) override { return 0; }
    long RenderAt(CImage* image, float progress, bool in) override;

    // The picture under the orientation: a turn or mirror through the
    // orientation operation, a picture larger than 639 x 479 fitted with its
    // aspect kept, a smaller one centred unscaled; borders transparent black.
    long RenderPicture(CImage* image);

    CImLink* Link() const { return link; }
    // The slide's; entries that round to the identity draw as the identity.
    C22Matrix orientation;

private:
    CImLink* link = nullptr;
};

class CMoviePage : public CPage {
public:
    CMoviePage(CImLink* link, const char* transitionName, float speed);
    CMoviePage(const CMoviePage&) = delete;
    CMoviePage& operator=(const CMoviePage&) = delete;
    ~CMoviePage() override;

    bool PlaysItself() override { return true; }
    // The entry plays the movie centred on the cover canvas until it ends,
    // the cancel key or a mouse button; the exit does nothing.
    long Play(CImage* screen, HDC dc, const C2iVector* position, bool in) override;
    float Progress() override { return reached; }
    bool IsMovie() override { return true; }
    long RenderAt(CImage* image, float progress, bool in) override;

    // The movie file: the link's when valid, else the fallback; through the
    // show's media folder when a show file is open.
    CFileSp OpenMovie();
    long StartMoviePlayer(const CFileSp& file);
    long GrabFrame(CImage** out, float progress);
    long RenderFrame(CImage* image, float progress);

    CFileSp fallback;

private:
    CFileSp MovieFileSpec();

    CImLink* link = nullptr;
    CPlaybackMovie* player = nullptr;
    float reached = 0.0f;
};
