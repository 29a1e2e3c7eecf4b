// The pre-render thread and the playback state it shares with the player:
// a ring of two screen-size images into which the thread draws the coming
// pages at progress 0, the next page it draws, the stop request and the stop
// flag. The playback baton guards all of it: only its holder touches the
// ring, the counter, the pages and the element layer. The stop request
// alone is read without it, by the thread at the top of its loop.
//
// The thread never puts up a prompt: a message that drawing a page would
// show (a picture or a movie that cannot be read) is kept for the UI thread,
// which owns the input, and shown there by ReportDeferredPrompts. A prompt
// on the thread would wait for input that the UI thread, waiting for the
// baton, never dispatches.
#pragma once

#include "playback/CPlaybackBaton.h"

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

class CElement;
class CImage;
class CPlayer;
class CShow;

struct SRingSlot {
    static constexpr long kFree = -1;
    long page = kFree;
    CImage* image = nullptr;
};

class CPlaybackState {
public:
    static constexpr unsigned long kSlots = 2;

    SRingSlot ring[kSlots];
    long nextPage = 0;
    std::atomic<bool> stopRequest{false};
    unsigned char stopFlag = 0;
    long stopCode = 0;
    unsigned char atEnd = 0;
    CElement* screenElement = nullptr;

    // Both slots free, the thread to draw page from there on.
    void EmptyRing(long page);
    // The slot that holds the page, -1 when none.
    long SlotOf(long page) const;
    void Stop(long code)
    {
        stopFlag = 1;
        stopCode = code;
    }
};

// The one playback state of the program.
CPlaybackState& GetPlaybackState();

// The ring's two images of that size, on the application's spoolable
// objects; 9 when one cannot be made (none is kept then).
long MakeRingImages(unsigned long width, unsigned long height);
void FreeRingImages();

// Makes the baton (the calling thread, the UI thread, holding it) and
// starts the thread on the player's show. 9 when the thread cannot start.
long StartPreRenderThread(CPlayer* player);
// The stop hand-shake: the stop request set, the baton yielded until the
// thread has cleared it, the thread joined. The ring may go afterwards.
void StopPreRenderThread();
// True between the two.
bool PreRenderRunning();
bool OnPreRenderThread();

// The thread procedure. The thread ends with the baton given back.
unsigned long PreRenderThread(CPlayer* player);

// The UI thread's yield: the baton to the thread and back. Nothing outside
// a playback, or on any other thread.
void YieldPlayerMutex();

// On the pre-render thread: keeps the text for the UI thread and answers
// true; elsewhere false (the caller shows it itself).
bool DeferPromptOfPreRender(const char* text);
// On the UI thread: shows the kept texts through the application's error
// box, each once, oldest first.
void ReportDeferredPrompts();
// The kept texts, for a look without showing them.
const std::vector<std::string>& DeferredPrompts();
