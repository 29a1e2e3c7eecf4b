#include "Presenter.h"

#include <cstring>

namespace win32 {

namespace {

// No display: the desktop is kept as it would have been shown, at scale 1.
// A frame handed over to be shown where it lies is held, not copied, as a
// display that scans out the buffer it is given holds it.
class CHeadlessBackend final : public CPresenterBackend {
public:
    void Present(const uint32_t* desktop, int w, int h, const std::vector<RECT>& areas) override
    {
        // What is not presented again stays as the held frame showed it.
        LetGo(held);
        if (w != width || h != height) {
            shown.assign(desktop, desktop + size_t(w) * size_t(h));
            width = w;
            height = h;
            return;
        }
        for (const RECT& a : areas) {
            // Whole rows lie back to back: one copy, which large blocks
            // make without reading what it overwrites.
            if (a.left == 0 && a.right == w) {
                const size_t at = size_t(a.top) * size_t(w);
                std::memcpy(&shown[at], desktop + at, size_t(a.bottom - a.top) * size_t(w) * 4);
                continue;
            }
            for (int y = a.top; y < a.bottom; ++y) {
                const size_t at = size_t(y) * size_t(w) + size_t(a.left);
                std::memcpy(&shown[at], desktop + at, size_t(a.right - a.left) * 4);
            }
        }
    }
    bool ShowInPlace(const uint32_t* frame, int w, int h) override
    {
        held = frame;
        width = w;
        height = h;
        return true;
    }
    bool Holds(const uint32_t* pixels) const override { return held && held == pixels; }
    void LetGo(const uint32_t* pixels) override
    {
        if (!Holds(pixels))
            return;
        shown.assign(held, held + size_t(width) * size_t(height));
        held = nullptr;
    }
    void Pump() override {}
    // Nothing comes from a display: only another thread's message or input.
    void Wait(DWORD milliseconds, uint64_t ticket) override { WaitForWake(ticket, milliseconds); }
    bool ReadBack(std::vector<uint32_t>& pixels, int& w, int& h) override
    {
        // Lent pixels carry their lender's top byte.
        const size_t n = held ? size_t(width) * size_t(height) : shown.size();
        const uint32_t* from = held ? held : shown.data();
        pixels.resize(n);
        for (size_t i = 0; i < n; ++i)
            pixels[i] = from[i] & 0xFFFFFFu;
        w = width;
        h = height;
        return true;
    }
    void ShowCursor(bool, int) override {}
    void TextInput(bool) override {}

private:
    std::vector<uint32_t> shown;
    // The frame shown where it lies, width x height; shown is then stale.
    const uint32_t* held = nullptr;
    int width = 0, height = 0;
};

}  // namespace

std::unique_ptr<CPresenterBackend> MakeHeadlessBackend() { return std::make_unique<CHeadlessBackend>(); }

}  // namespace win32
