#include "DisplayFit.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace win32 {

namespace {

// The desktop pixels a window pixel is mixed from along one axis: i0 and
// the next one (the last pixel stands for its missing neighbour), and how
// much of the next, in 256ths.
struct Tap {
    int i0, i1;
    uint32_t w;
};

// Window pixel d of `out` across `src` desktop pixels: its centre taken back
// to the desktop, (d + 1/2) * src / out - 1/2.
Tap TapOf(int d, int src, int out)
{
    int64_t s = (int64_t(2 * d + 1) * src * 256) / (int64_t(2) * out) - 128;
    s = std::clamp<int64_t>(s, 0, int64_t(src - 1) * 256);
    const int i0 = int(s >> 8);
    return Tap{i0, std::min(i0 + 1, src - 1), uint32_t(s & 255)};
}

// a and b mixed, w/256 of b; red and blue move together, green alone.
inline uint32_t Mix(uint32_t a, uint32_t b, uint32_t w)
{
    const uint32_t v = 256 - w;
    const uint32_t rb = (((a & 0xFF00FFu) * v + (b & 0xFF00FFu) * w) >> 8) & 0xFF00FFu;
    const uint32_t g = (((a & 0x00FF00u) * v + (b & 0x00FF00u) * w) >> 8) & 0x00FF00u;
    return rb | g;
}

}  // namespace

CDisplayFit::CDisplayFit(int dw, int dh, int ww, int wh)
    : desktopW(std::max(dw, 0)), desktopH(std::max(dh, 0)), windowW(std::max(ww, 0)), windowH(std::max(wh, 0))
{
    if (!desktopW || !desktopH || !windowW || !windowH)
        return;
    const double scale = std::min(double(windowW) / desktopW, double(windowH) / desktopH);
    outW = std::clamp(int(std::lround(desktopW * scale)), 1, windowW);
    outH = std::clamp(int(std::lround(desktopH * scale)), 1, windowH);
    offX = (windowW - outW) / 2;
    offY = (windowH - outH) / 2;
}

RECT CDisplayFit::WindowAreaOf(const RECT& a) const
{
    if (!outW || !outH)
        return RECT{};
    if (outW == desktopW && outH == desktopH)
        return RECT{a.left + offX, a.top + offY, a.right + offX, a.bottom + offY};
    // A window pixel mixes desktop pixels i0 and i0 + 1: it changes with the
    // area when i0 lies in [left - 1, right - 1]. One more on each side for
    // the rounding.
    auto from = [](int edge, int src, int out) {
        return int(std::floor((edge - 0.5) * out / src - 0.5)) - 1;
    };
    auto to = [](int edge, int src, int out) {
        return int(std::ceil((edge + 0.5) * out / src - 0.5)) + 1;
    };
    RECT r{std::clamp(from(a.left, desktopW, outW), 0, outW), std::clamp(from(a.top, desktopH, outH), 0, outH),
           std::clamp(to(a.right, desktopW, outW), 0, outW), std::clamp(to(a.bottom, desktopH, outH), 0, outH)};
    return RECT{r.left + offX, r.top + offY, r.right + offX, r.bottom + offY};
}

POINT CDisplayFit::DesktopPointOf(int x, int y) const
{
    if (!outW || !outH)
        return POINT{0, 0};
    auto back = [](int v, int off, int out, int src) {
        const int64_t d = int64_t(v - off) * src;
        const int64_t p = d >= 0 ? d / out : -((-d + out - 1) / out);
        return int(std::clamp<int64_t>(p, 0, src - 1));
    };
    return POINT{back(x, offX, outW, desktopW), back(y, offY, outH, desktopH)};
}

void CDisplayFit::Draw(const uint32_t* desktop, const RECT& area, uint32_t* out, size_t pitch) const
{
    const int width = int(area.right - area.left);
    if (width <= 0 || area.bottom <= area.top)
        return;
    const bool plain = outW == desktopW && outH == desktopH;
    if (plain) {
        // 1:1: rows copied, black beside the desktop.
        const int x0 = std::clamp(offX - int(area.left), 0, width);
        const int x1 = std::clamp(offX + outW - int(area.left), x0, width);
        for (int y = int(area.top); y < int(area.bottom); ++y) {
            uint32_t* row = out + size_t(y - area.top) * pitch;
            const int d = y - offY;
            if (d < 0 || d >= outH) {
                std::fill_n(row, size_t(width), 0u);
                continue;
            }
            std::fill_n(row, size_t(x0), 0u);
            std::memcpy(row + x0, desktop + size_t(d) * size_t(desktopW) + size_t(int(area.left) + x0 - offX),
                        size_t(x1 - x0) * 4);
            std::fill_n(row + x1, size_t(width - x1), 0u);
        }
        return;
    }
    std::vector<Tap> columns(static_cast<size_t>(width));
    for (int x = 0; x < width; ++x) {
        const int d = int(area.left) + x - offX;
        columns[size_t(x)] = d >= 0 && d < outW ? TapOf(d, desktopW, outW) : Tap{-1, -1, 0};
    }
    for (int y = int(area.top); y < int(area.bottom); ++y) {
        uint32_t* row = out + size_t(y - area.top) * pitch;
        const int d = y - offY;
        if (d < 0 || d >= outH) {
            std::fill_n(row, size_t(width), 0u);
            continue;
        }
        const Tap t = TapOf(d, desktopH, outH);
        const uint32_t* a = desktop + size_t(t.i0) * size_t(desktopW);
        const uint32_t* b = desktop + size_t(t.i1) * size_t(desktopW);
        for (int x = 0; x < width; ++x) {
            const Tap& c = columns[size_t(x)];
            if (c.i0 < 0) {
                row[x] = 0;
                continue;
            }
            row[x] = Mix(Mix(a[c.i0], a[c.i1], c.w), Mix(b[c.i0], b[c.i1], c.w), t.w);
        }
    }
}

}  // namespace win32
