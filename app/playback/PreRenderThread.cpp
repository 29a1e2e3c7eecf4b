/*
 * Draws the coming pages of a show on a second thread while the UI thread plays, the two taking
 * turns through one baton instead of a lock for each item. MakeRingImages comes before
 * StartPreRenderThread, since a slot with no image is not drawn into, and FreeRingImages comes
 * after StopPreRenderThread. The thread fills one free slot per turn and hands the baton over
 * before the next; the UI thread gives it turns through YieldPlayerMutex. The baton, the thread
 * and the kept messages are file-level variables, so one playback runs at a time.
 */
#include "playback/PreRenderThread.h"

#include "playback/CPage.h"
#include "playback/CPlayer.h"
#include "playback/CShow.h"

#include <foundation/CAppl.h>
#include <foundation/CSpoolSys.h>
#include <foundation/UlvraErrors.h>

#include <imaging/CImage.h>

#include <algorithm>

namespace {

CPlaybackState gState;
// The baton and the thread of the running playback; both null outside it.
std::unique_ptr<CPlaybackBaton> gBaton;
std::unique_ptr<std::thread> gThread;
std::thread::id gUiThread;
// Set by the thread as it ends.
std::atomic<bool> gThreadDone{false};
thread_local bool tOnPreRender = false;
std::vector<std::string> gDeferred;

}  // namespace

void CPlaybackState::EmptyRing(long page)
{
    for (SRingSlot& slot : ring)
        slot.page = SRingSlot::kFree;
    nextPage = page;
}

long CPlaybackState::SlotOf(long page) const
{
    // Free slots hold kFree themselves, so asking for that value has to answer -1 and not the
    // first free slot.
    for (unsigned long i = 0; i < kSlots; ++i)
        if (ring[i].page == page && page != SRingSlot::kFree)
            return long(i);
    return -1;
}

CPlaybackState& GetPlaybackState() { return gState; }

long MakeRingImages(unsigned long width, unsigned long height)
{
    FreeRingImages();
    CAppl* appl = CAppl::Appl();
    for (SRingSlot& slot : gState.ring) {
        slot.page = SRingSlot::kFree;
        slot.image = new CImage(CImCreation(appl ? appl->SpoolEnv() : nullptr, width, height));
        if (!slot.image || !slot.image->IsValid()) {
            FreeRingImages();
            return kUlvraErrOutOfMemory;
        }
    }
    return 0;
}

void FreeRingImages()
{
    for (SRingSlot& slot : gState.ring) {
        delete slot.image;
        slot.image = nullptr;
        slot.page = SRingSlot::kFree;
    }
}

bool PreRenderRunning() { return gThread != nullptr; }
bool OnPreRenderThread() { return tOnPreRender; }

long StartPreRenderThread(CPlayer* player)
{
    if (gThread || !player)
        return kUlvraErrInUse;
    // The flags and the baton are set before the thread exists, because it reads the request and
    // joins the baton as soon as it runs.
    gState.stopRequest = false;
    gThreadDone = false;
    gDeferred.clear();
    gUiThread = std::this_thread::get_id();
    gBaton = std::make_unique<CPlaybackBaton>();
    try {
        gThread = std::make_unique<std::thread>(PreRenderThread, player);
    } catch (const std::exception&) {
        gThread.reset();
        gBaton.reset();
        return kUlvraErrOutOfMemory;
    }
    return 0;
}

void StopPreRenderThread()
{
    if (!gThread)
        return;
    gState.stopRequest = true;
    // The running thread needs the baton to get to its end, so waiting here without yielding would
    // not finish.
    while (gState.stopRequest && !gThreadDone) {
        if (gBaton->PreRenderJoined())
            gBaton->Yield(CPlaybackBaton::kUI);
        else
            std::this_thread::yield();  // still starting
    }
    // The ring goes after this: the thread must be gone, not only done.
    gThread->join();
    gState.stopRequest = false;
    gThread.reset();
    gBaton.reset();
}

void YieldPlayerMutex()
{
    if (!gBaton || std::this_thread::get_id() != gUiThread)
        return;
    gBaton->Yield(CPlaybackBaton::kUI);
}

unsigned long PreRenderThread(CPlayer* player)
{
    tOnPreRender = true;
    CShow* show = player->Show();
    bool joined = false;
    for (;;) {
        if (gState.stopRequest)
            break;
        // After the first pass each round starts with a yield, so the UI thread gets a turn
        // between pages and while the ring is full.
        if (!joined) {
            gBaton->Join();
            joined = true;
        } else {
            gBaton->Yield(CPlaybackBaton::kPreRender);
        }
        SRingSlot* slot = nullptr;
        for (SRingSlot& s : gState.ring)
            if (s.page == SRingSlot::kFree) {
                slot = &s;
                break;
            }
        if (!slot || !slot->image)
            continue;
        const long count = show ? long(show->PageCount()) : 0;
        // After the last page the show starts over: with 5 pages, 5 becomes 0.
        if (gState.nextPage >= count)
            gState.nextPage = 0;
        CPage* page = show ? show->Page(gState.nextPage) : nullptr;
        slot->image->ResetActiveArea();
        const long err = page ? page->RenderAt(slot->image, 0.0f, true) : kUlvraErrNotFound;
        if (err)
            gState.Stop(err);
        // A request made while this thread waited in Yield can first be seen here, after a page
        // was drawn; its slot then stays free.
        if (gState.stopRequest)
            break;
        slot->page = gState.nextPage;
        ++gState.nextPage;
    }
    // StopPreRenderThread waits for this. The baton goes back last, after the shared fields are
    // written.
    gState.stopRequest = false;
    tOnPreRender = false;
    gThreadDone = true;
    gBaton->Leave();
    return 0;
}

bool DeferPromptOfPreRender(const char* text)
{
    if (!tOnPreRender)
        return false;
    // The thread holds the baton here: the UI thread is not reading.
    gDeferred.emplace_back(text ? text : "");
    return true;
}

void ReportDeferredPrompts()
{
    if (tOnPreRender || gDeferred.empty())
        return;
    // The list is emptied before a box is shown, so a text kept meanwhile cannot disturb the loop.
    std::vector<std::string> texts;
    texts.swap(gDeferred);
    CAppl* appl = CAppl::Appl();
    // The ring wraps: a page that cannot be read says so at every drawing.
    std::vector<std::string> told;
    for (const std::string& text : texts) {
        if (!appl || std::find(told.begin(), told.end(), text) != told.end())
            continue;
        told.push_back(text);
        appl->NotifyError(text.c_str());
    }
}

const std::vector<std::string>& DeferredPrompts() { return gDeferred; }
