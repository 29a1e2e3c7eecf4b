// What the playback tests share: a page of one colour per page that keeps a
// log of its drawings (and may fail, or act while it is drawn), a sound
// manager that logs when each page's sound starts, and helpers to read an
// image's pixels.
#pragma once

#include "playback/CPage.h"
#include "playback/CShow.h"
#include "playback/PlaybackMedia.h"

#include "TransitionTestSupport.h"

#include <win32/Win32.h>

#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace orvane::test {

inline uint32_t PageColour(long index) { return 0xFF000000u | (uint32_t(index + 1) * 0x00204060u & 0x00FFFFFFu); }

// Draws its colour; every drawing is logged with the page's index and
// whether it ran on another thread than the test's.
class CColourPage : public CPage {
public:
    struct SDrawing {
        long page;
        bool otherThread;
    };
    CColourPage(long pageIndex, std::vector<SDrawing>* drawings, std::thread::id testThread)
        : index(pageIndex), log(drawings), test(testThread)
    {
        // The page's sound says which page started.
        sound.flags = CSoundFxData::kHasSound | CSoundFxData::kCDTrack;
        sound.cdTrack = pageIndex;
    }
    bool PlaysItself() override { return false; }
    long Play(CImage*, HDC, const C2iVector*, bool) override { return 0; }
    long RenderAt(CImage* image, float, bool) override
    {
        if (log)
            log->push_back({index, std::this_thread::get_id() != test});
        if (whileDrawing)
            whileDrawing();
        if (failure)
            return failure;
        image->ResetActiveArea();
        image->SetIVs(static_cast<unsigned long>(PageColour(index)));
        return 0;
    }
    long index;
    long failure = 0;
    std::function<void()> whileDrawing;

private:
    std::vector<SDrawing>* log;
    std::thread::id test;
};

// Logs the page sounds (by the page index the colour pages carry) with the
// time they started, and the fades.
class CLoggingSound : public CPlaybackSound {
public:
    struct SStart {
        long page;
        DWORD time;
    };
    long PlaySoundFx(CSoundFxData& sound, bool) override
    {
        starts.push_back({sound.cdTrack, timeGetTime()});
        return 0;
    }
    long FadeOutAll(float seconds) override
    {
        fades.push_back(seconds);
        return 0;
    }
    long FadeOutCD(float) override { return 0; }
    CCDController* CDController() override { return nullptr; }
    bool CDLoop() override { return cdLoop; }
    void SetCDLoop(bool on) override { cdLoop = on; }
    long LoopTrack() override { return 0; }

    std::vector<SStart> starts;
    std::vector<float> fades;
    bool cdLoop = false;
};

inline uint32_t PixelAt(CImage* image, long x, long y)
{
    const std::vector<uint32_t> pixels = Pixels(image);
    const size_t i = size_t(y) * image->Width() + size_t(x);
    return i < pixels.size() ? pixels[i] : 0;
}

}  // namespace orvane::test
