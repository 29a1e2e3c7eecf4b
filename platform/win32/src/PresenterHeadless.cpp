#include "Presenter.h"

namespace win32 {

namespace {

// No display: the desktop is kept as it would have been shown, at scale 1.
class CHeadlessBackend final : public CPresenterBackend {
public:
    void Present(const uint32_t* desktop, int w, int h) override
    {
        shown.assign(desktop, desktop + size_t(w) * size_t(h));
        width = w;
        height = h;
    }
    void Pump() override {}
    bool ReadBack(std::vector<uint32_t>& pixels, int& w, int& h) override
    {
        pixels = shown;
        w = width;
        h = height;
        return true;
    }
    void ShowCursor(bool, int) override {}
    void TextInput(bool) override {}

private:
    std::vector<uint32_t> shown;
    int width = 0, height = 0;
};

}  // namespace

std::unique_ptr<CPresenterBackend> MakeHeadlessBackend() { return std::make_unique<CHeadlessBackend>(); }

}  // namespace win32
