// The display backend behind the presenter: one SDL2 form, one headless.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace win32 {

class CPresenterBackend {
public:
    virtual ~CPresenterBackend() = default;
    // Shows a composed desktop of width x height pixels (0x00RRGGBB).
    virtual void Present(const uint32_t* desktop, int width, int height) = 0;
    // Turns waiting display events into input.
    virtual void Pump() = 0;
    // The pixels last shown, at display size.
    virtual bool ReadBack(std::vector<uint32_t>& pixels, int& width, int& height) = 0;
    virtual void ShowCursor(bool visible, int cursorId) = 0;
    virtual void TextInput(bool on) = 0;
    // Brings the display to the front of the desktop, restored when it was minimised.
    virtual void Raise() {}
};

std::unique_ptr<CPresenterBackend> MakeHeadlessBackend();
// Null when SDL cannot open a display.
std::unique_ptr<CPresenterBackend> MakeSdlBackend(float scale);

// The presenter's text input follows the input method's open status.
void PresenterTextInput(bool on);
// The display comes to the front (a program of the user's asked for it).
void PresenterRaise();
// The composed desktop's pixel (0x00RRGGBB) at a point: false off the
// desktop. No lock held.
bool ComposedPixel(int x, int y, uint32_t& rgb);

}  // namespace win32
