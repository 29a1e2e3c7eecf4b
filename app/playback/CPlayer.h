// The player: plays the pages of a show full screen. Each page is drawn into
// the screen image, waits the show's delay or a click, plays its own
// animation or movie, and goes to the next through a transition, while the
// pre-render thread draws the coming pages ahead. Keys and presses reach it
// through HandleKey and the request flags during the heartbeats of its
// waits. Everything here runs on the UI thread, holding the playback baton.
#pragma once

#include <foundation/CBaseObject.h>
#include <foundation/CVector.h>
#include <foundation/CiRect.h>

#include <win32/Win32Types.h>

#include <memory>
#include <string>
#include <vector>

class CBaseTransition;
class CImNavigator;
class CElement;
class CImage;
class CImTransMgr;
class CPage;
class CReceiverData;
class CShow;

class CPlayer : public CBaseObject {
public:
    static constexpr unsigned long kFreeDataBytes = 4194304;
    static constexpr const char* kCut = "Cut";
    static constexpr const char* kDissolve = "Dissolve";

    // Virtual keys of the playback.
    static constexpr unsigned long kKeyEscape = 27;
    static constexpr unsigned long kKeySpace = 32;
    static constexpr unsigned long kKeyEnd = 35;
    static constexpr unsigned long kKeyHome = 36;
    static constexpr unsigned long kKeyLeft = 37;
    static constexpr unsigned long kKeyUp = 38;
    static constexpr unsigned long kKeyRight = 39;
    static constexpr unsigned long kKeyDown = 40;
    static constexpr unsigned long kKeyH = 'H';

    CPlayer(CShow* show, HDC dc, long x, long y, bool loop, bool clickMode);
    CPlayer(const CPlayer&) = delete;
    CPlayer& operator=(const CPlayer&) = delete;
    ~CPlayer() override;

    bool IsValid() const { return valid != 0; }
    CShow* Show() const { return show; }

    // Plays from the page at the start index; the screen image belongs to
    // the screen element (either may be drawn without the other in tests:
    // a null element is skipped). 0, the first page's preparing error, or 9
    // when the work images cannot be made; how the playback ended is the
    // playback state's stop code.
    long Play(CImTransMgr* transitions, CImage* screen, CElement* screenElement, long startIndex);

    // The playback keys; true when the key was used.
    bool HandleKey(CReceiverData* data);
    // A mouse press: the advance request.
    void RequestAdvance() { advance = 1; }

    void WaitPageDelay(float delay);
    long ShowNextPage(CImTransMgr* transitions, CImage* screen, const char* name, float speed, float delay,
                      CPage* previous, bool wait);
    long PlayPageAnimation(CImage* screen, CPage* page, bool in);
    long RunTransition(CImTransMgr* transitions, CImage* screen, const char* name, float speed);
    // Brings a frame's records on screen. While the screen image fills the
    // window and every frame brings all of it there as it is, the window
    // shows the image's own pixels (lent to it from such a frame on), and a
    // frame is then only told to the display; any other frame takes the
    // window's pixels back first.
    void DrawTransitionUpdates(CImage* screen, CBaseTransition* transition);
    // One frame of a transition: drawn at the progress, then brought on
    // screen. A transition that draws afresh from its pictures (its manager
    // says which) is lent to the window as a frame the display may hold
    // where it lies; while the display holds one frame, the next is drawn
    // into a second screen image, which then takes the first one's place,
    // and the pictures' areas its records bring are laid into it. The
    // display is handed each frame with no copy.
    void DrawTransitionFrame(CImage* screen, CBaseTransition* transition, float progress, bool afresh);
    // The window's own pixels again after a transition brought on screen
    // outside Play (RunTransition does it itself).
    void EndTransitionUpdates() { TakeBackScreen(); }
    // The two pages a transition's records name, as a playback sets them, for
    // a transition brought on screen outside Play. The player frees the
    // pages it holds when it goes: a caller's own are taken back with nulls.
    void UsePages(CImage* fromPage, CImage* toPage)
    {
        from = fromPage;
        to = toPage;
    }

    // The requests and settings, as the keys leave them.
    unsigned char loop = 0;
    unsigned char clickMode = 0;
    unsigned char advance = 0, back = 0, paused = 0, home = 0, end = 0;
    unsigned char restart = 0;
    float adjustment = 0.0f;
    long current = 0;

    // Transitions that could not be made this playback (each named once),
    // told after the playback.
    const std::vector<std::string>& FailedTransitions() const { return failedTransitions; }

private:
    // A rectangle of the image to the screen at that rectangle moved by the
    // screen position; not while the application is modal.
    void CopyToScreen(CImage* image, const CiRect& rect);
    void CopyElementImage();
    // Runs the heartbeat with the baton yielded first.
    void Beat();
    void WaitButtonsUp();
    // The click wait: until click mode is off, a stop, an advance or a back.
    void WaitClick();
    // The last page's wait (click or delay).
    void WaitOnce(float delay);
    // Both slots freed and the thread sent to the page, which is drawn here
    // into the to image.
    void JumpTo(long page);
    void FadeAllAndForgetLoop();
    void StartPage(CImage* screen, CPage* page);
    void ReportFailures();
    // Lends the screen image's pixels to the window (held meanwhile);
    // false when the image does not fill the window as it stands.
    bool LendScreen(CImage* screen, bool toShow);
    void TakeBackScreen();
    void BringUpdates(CImage* screen, CBaseTransition* transition, bool toShow);
    // The screen image's pixels change places with the second image's (made
    // the first time, all of it then behind); false when they cannot.
    bool TakeTurns(CImage* screen);
    void DropSecond();
    // After a turn: what the screen image lags behind the frame the display
    // holds, outside what the frame just drawn changed (all of it without
    // a transition) and, when they are laid into it, its records, brought
    // over.
    void CatchUp(CImage* screen, const CBaseTransition* transition, bool laid);

    unsigned char valid = 0;
    HDC dc = nullptr;
    C2iVector position;
    CShow* show = nullptr;
    CImage* from = nullptr;
    CImage* to = nullptr;
    CImage* screenImage = nullptr;
    // The index of the page on screen.
    long onScreen = 0;
    std::vector<std::string> failedTransitions;
    // The screen image whose pixels the window shows, and its hold.
    CImage* lentScreen = nullptr;
    const void* lentPixels = nullptr;
    std::unique_ptr<CImNavigator> lentHold;
    bool lentToShow = false;
    // The second screen image of transitions drawn afresh (kept for the
    // player's life), its hold and pixels; where it may differ from the
    // screen image (drawn there since the last turn), and, after a turn,
    // where the screen image does.
    std::unique_ptr<CImage> second;
    std::unique_ptr<CImNavigator> secondHold;
    const void* secondPixels = nullptr;
    CiRect secondBehind, catchUp;
};
