// An acquire module that delivers three pictures, one a start, asking to be
// started again after each but the last. Picture n is a gradient of
// 24 x 16 pixels whose blue is 40 n. ORVANE_TEST_ACQUIRE_PICTURES sets how
// many it delivers, ORVANE_TEST_ACQUIRE_NAME a file name it gives them.
#include "SelectorLog.h"
#include "support/PIModuleSupport.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace {

constexpr int16_t kWidth = 24, kHeight = 16;

int32_t Pictures()
{
    const char* n = std::getenv("ORVANE_TEST_ACQUIRE_PICTURES");
    return n && *n ? std::atoi(n) : 3;
}

struct SState {
    int32_t delivered = 0;  // pictures begun
    bool sent = false;      // the pixels of the current one went to the host
    std::vector<uint8_t> pixels;
};

void Start(PIAcquireRecord* a, SState& s)
{
    a->imageMode = PI_MODE_RGB;
    a->imageSize = PIPoint{kHeight, kWidth};
    a->depth = 8;
    a->planes = 3;
    a->imageHRes = a->imageVRes = PIFixedFromDpi(150);
    s.pixels.assign(size_t(kWidth) * kHeight * 3, 0);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            uint8_t* p = &s.pixels[(size_t(y) * kWidth + x) * 3];
            p[0] = uint8_t(x * 10);
            p[1] = uint8_t(y * 15);
            p[2] = uint8_t(40 * (s.delivered + 1));
        }
    s.sent = false;
    ++s.delivered;
    if (const char* name = std::getenv("ORVANE_TEST_ACQUIRE_NAME")) {
        const size_t n = std::strlen(name) < 255 ? std::strlen(name) : 255;
        a->filename[0] = uint8_t(n);
        std::memcpy(a->filename + 1, name, n);
    }
}

}  // namespace

extern "C" PI_EXPORT void PluginMain(int16_t selector, void* parameters, intptr_t* data, int16_t* result)
{
    LogSelector("acquire", selector);
    auto* a = static_cast<PIAcquireRecord*>(parameters);
    auto* s = reinterpret_cast<SState*>(*data);
    *result = PI_NO_ERROR;
    switch (selector) {
    case PI_ACQUIRE_PREPARE:
        if (!s) {
            s = new (std::nothrow) SState;
            *data = reinterpret_cast<intptr_t>(s);
        }
        if (!s)
            *result = PI_MEMORY_FULL;
        a->wantFinalize = 1;  // finalize frees the state after the last picture
        break;
    case PI_ACQUIRE_START:
        if (!s) {
            *result = 1;
            break;
        }
        Start(a, *s);
        break;
    case PI_ACQUIRE_CONTINUE:
        if (!s || s->sent) {
            a->data = nullptr;
            break;
        }
        a->theRect = PIRect{0, 0, kHeight, kWidth};
        a->loPlane = 0;
        a->hiPlane = 2;
        a->colBytes = 3;
        a->rowBytes = kWidth * 3;
        a->planeBytes = 1;
        a->data = s->pixels.data();
        s->sent = true;
        break;
    case PI_ACQUIRE_FINISH:
        a->acquireAgain = s && s->delivered < Pictures();
        break;
    case PI_ACQUIRE_FINALIZE:
        delete s;
        *data = 0;
        break;
    default:
        break;
    }
}

PI_MODULE_RESOURCES(table)
{
    table.Add("PIPL", 16000,
              PIModuleProperties(PI_KIND_ACQUIRE, "Test Camera")
                  .Modes(PI_MODE_FLAG(PI_MODE_RGB))
                  .Resource());
}
