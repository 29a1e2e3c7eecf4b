// The desktop on the display window: scaled with its aspect kept, centred
// between black bars, smoothly (bilinear). Only the display pixels that an
// area of the desktop reaches are worked out again when that area changes.
#pragma once

#include "win32/Win32Geometry.h"

#include <cstddef>
#include <cstdint>

namespace win32 {

class CDisplayFit {
public:
    CDisplayFit() = default;
    // A desktop of desktopW x desktopH in a window of windowW x windowH.
    CDisplayFit(int desktopW, int desktopH, int windowW, int windowH);

    int WindowWidth() const { return windowW; }
    int WindowHeight() const { return windowH; }
    // Where the picture lies in the window; the rest is bars.
    RECT Picture() const { return RECT{offX, offY, offX + outW, offY + outH}; }
    // The window pixels whose value depends on the desktop area.
    RECT WindowAreaOf(const RECT& desktopArea) const;
    // The desktop point under a window point, kept on the desktop.
    POINT DesktopPointOf(int x, int y) const;
    // Works out the window pixels of area (window coordinates) from the
    // desktop's rows (0x00RRGGBB, desktopW apart) into out, whose rows are
    // pitch pixels apart and whose first pixel is the area's top left. What
    // lies outside the picture is black.
    void Draw(const uint32_t* desktop, const RECT& area, uint32_t* out, size_t pitch) const;

private:
    int desktopW = 0, desktopH = 0;
    int windowW = 0, windowH = 0;
    int offX = 0, offY = 0, outW = 0, outH = 0;
};

}  // namespace win32
