/*
 * Paints the background row by row: each pixel's grey is interpolated between four gradient
 * pixels, multiplied by the texture's grey and lowered by zero to three levels of grain.
 * RenderRoomBackground loads the gradient on first use and keeps it in gGradient until
 * FreeRoomBackground drops it, after which the next call loads it again. Positions in the gradient
 * are 16.16 fixed point and greys carry eight fraction bits, so the inner loop mostly adds. The
 * grain generator also keeps its state between calls, so each painting continues the random
 * sequence.
 */
#include "shell/RoomBackground.h"

#include "shell/AppSpoolImage.h"

#include <elements/CImElement.h>
#include <elements/CResourceEnv.h>

#include <foundation/UlvraErrors.h>
#include <imaging/CImage.h>

#include <cstdlib>
#include <memory>

namespace {

constexpr long kGradientResource = 1009;
constexpr int kWords = 250;

// R250 (Kirkpatrick and Stoll): x[n] = x[n-250] XOR x[n-147].
struct CGrain {
    uint32_t words[kWords];
    unsigned char next[kWords];
    int i = 0;
    // Slot i holds the oldest word, x[n-250], and slot j the one 103 places newer, x[n-147]. Draw
    // moves both by one, so this distance must never change.
    int j = 103;

    CGrain() { Seed(); }
    void Seed()
    {
        i = 0;
        j = 103;
        auto r15 = [] { return uint32_t(std::rand()) & 0x7FFFu; };
        for (int k = kWords - 1; k >= 0; --k) {
            const uint32_t r1 = r15(), r2 = r15(), r3 = r15();
            // Three 15-bit draws overlap to fill 32 bits: r1 is shifted by 24 in all, so only its
            // low 8 bits survive, and r2 by 12.
            words[k] = ((((r1 << 12) ^ r2) << 12) ^ r3);
        }
        // Makes 32 of the words linearly independent, as the generator needs.
        for (int b = 0; b < 32; ++b) {
            // Bit 31 - b is set and all bits above it are cleared: b = 0 forces the top bit of
            // word 3, b = 31 leaves word 220 as exactly 1.
            uint32_t& w = words[3 + 7 * b];
            w = (w & (0xFFFFFFFFu >> b)) | (0x80000000u >> b);
        }
        for (int k = 0; k < kWords; ++k)
            next[k] = static_cast<unsigned char>(k + 1 < kWords ? k + 1 : 0);
    }
    uint32_t Draw()
    {
        const uint32_t r = words[i] ^ words[j];
        words[i] = r;
        i = next[i];
        j = next[j];
        return r;
    }
};

CGrain gGrain;
std::unique_ptr<CImage> gGradient;

// The low (blue) byte of a pixel of a held view; coordinates clamped to it.
struct CLowBytes {
    CImRowView view;
    long Width() const { return long(view.width); }
    long Height() const { return long(view.height); }
    long At(long x, long y) const
    {
        // The interpolation also reads the neighbours at x + 1 and y + 1, which lie outside the
        // view at its last column and row; clamping repeats the edge pixel there.
        x = x < 0 ? 0 : (x >= Width() ? Width() - 1 : x);
        y = y < 0 ? 0 : (y >= Height() ? Height() - 1 : y);
        return long(view.Words(static_cast<unsigned long>(y))[x] & 0xFFu);
    }
};

long LoadGradient(CElement* element)
{
    CResourceEnv* env = nullptr;
    element->LastSetupResEnv(env);
    CImage* made = nullptr;
    if (long err = MakeAppSpoolImage(made, CImCreation(env, 0, 0), CImParms(1, CImResRef(kGradientResource, 1))))
        return err;
    gGradient.reset(made);
    return kUlvraNoError;
}

}  // namespace

void SeedBackgroundGrain() { gGrain.Seed(); }

uint32_t DrawBackgroundGrain() { return gGrain.Draw(); }

void FreeRoomBackground() { gGradient.reset(); }

long RenderRoomBackground(CElement* element, long phase, CImage* image)
{
    if (!element || !image)
        return kUlvraErrInvalidParameter;
    // Loading comes before the phase test, so a call for a later phase can load the gradient too,
    // and can return its error.
    if (!gGradient)
        if (long err = LoadGradient(element))
            return err;
    if (phase != 0)
        return kUlvraNoError;

    CImStSaver saver(image, C2iVector(0, 0), 0);
    const CiRect area = CiRect::Intersection(image->ActiveArea(), image->TotalArea());
    if (area.Empty())
        return kUlvraNoError;
    const CiRect whole = image->TotalArea();
    CImNavigator target(image, &whole, 1, 1, nullptr);
    const CiRect gradientArea = gGradient->TotalArea();
    CImNavigator source(gGradient.get(), &gradientArea, 0, 0, nullptr);
    if (!target.IsValid() || !source.IsValid())
        return kUlvraErrOutOfMemory;
    const CLowBytes gradient{source.View()};
    if (gradient.view.Empty())
        return kUlvraNoError;
    // The texture tile: the element's own picture, repeated by its own size.
    auto* pictured = dynamic_cast<CImElement*>(element);
    CImage* tileImage = pictured ? pictured->Image() : nullptr;
    std::unique_ptr<CImNavigator> tileHold;
    if (tileImage) {
        const CiRect tileArea = tileImage->TotalArea();
        tileHold = std::make_unique<CImNavigator>(tileImage, &tileArea, 0, 0, nullptr);
        if (!tileHold->IsValid())
            return kUlvraErrOutOfMemory;
    }
    const CImRowView tile = tileHold ? tileHold->View() : CImRowView();
    const CImRowView out = target.View();

    // Canvas pixels per gradient pixel. With a canvas 590 wide and a gradient 64 wide, sx is 640 /
    // 64 = 10; column 0 then starts at 25 / 10 = 2.5, so ix is 2 and fx 128.
    const float sx = float(long(image->Width()) + gBackgroundMargin) / float(gradient.Width());
    const float sy = float(image->Height()) / float(gradient.Height());
    const int32_t x0 = int32_t(float(area.left + gBackgroundMargin / 2) * 65536.0f / sx);
    int32_t y = int32_t(float(area.top) * 65536.0f / sy);
    const int32_t dx = int32_t(65536.0f / sx);
    const int32_t dy = int32_t(65536.0f / sy);

    for (long row = area.top; row < area.bottom; ++row, y += dy) {
        const long iy = y >> 16;
        const int32_t fy = (y >> 8) & 255;
        long ix = x0 >> 16;
        const int32_t fx = (x0 >> 8) & 255;
        int32_t left = 0, diff = 0, dv = 0;
        auto column = [&] {
            const int32_t p00 = int32_t(gradient.At(ix, iy)), p01 = int32_t(gradient.At(ix + 1, iy));
            const int32_t p10 = int32_t(gradient.At(ix, iy + 1)), p11 = int32_t(gradient.At(ix + 1, iy + 1));
            // Blends the two rows at the cell's left edge into a grey times 256: p00 = 100, p10 =
            // 120 and fy = 128 give 2560 + 25600 = 28160, which is 110 * 256.
            left = (p10 - p00) * fy + p00 * 256;
            const int32_t right = (p11 - p01) * fy + p01 * 256;
            diff = right - left;
            dv = int32_t(float(diff) / sx);
        };
        column();
        int32_t v = ((fx * diff) >> 8) + left;
        // One word serves the whole row: its sixteen 2-bit fields repeat every 16 columns.
        const uint32_t grain = gGrain.Draw();
        int32_t x = x0;
        int32_t fraction = x0 & 0xFFFF;
        uint32_t* pixels = out.Words(static_cast<unsigned long>(row));
        const uint32_t* texture = tile.Empty() ? nullptr : tile.Words(static_cast<unsigned long>(row % long(tile.height)));
        for (long col = area.left; col < area.right; ++col) {
            const int32_t m = texture ? int32_t(texture[col % long(tile.width)] & 0xFFu) : 255;
            const int32_t amount = int32_t((grain >> (2 * ((col - area.left) & 15))) & 3u) << 16;
            // Where the grain is larger than the value the grey is black,
            // not the low bits of a negative number (white specks).
            const int32_t t = m * (v & 0xFF00) - amount;
            // With grey 110, no texture (m = 255) and grain 2, t is 255 * 28160 - 131072 =
            // 7049728, which gives 107.
            const uint32_t g = t > 0 ? uint32_t(t >> 16) & 255u : 0u;
            pixels[col] = (g << 16) | (g << 8) | g;
            x += dx;
            v += dv;
            fraction += dx;
            // The position has entered another gradient cell, so the slope dv is worked out anew.
            // v itself runs on, which keeps the grey from jumping at the border.
            if (fraction > 65535) {
                ix = x >> 16;
                column();
                fraction &= 0xFFFF;
            }
        }
    }
    return kUlvraNoError;
}
