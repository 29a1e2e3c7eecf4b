// The application object of the benchmarks that read and write pictures:
// the test application with large pools and a discard environment for the
// pictures.
#pragma once

#include "TestAppl.h"

#include "foundation/CSpoolSys.h"
#include "imaging/CImage.h"

#include <cstdint>
#include <memory>

class BenchAppl : public orvane::test::TestAppl {
public:
    BenchAppl()
        : TestAppl(CApplParms("bench", 64ul << 20, 64ul << 20, 1ul << 30))
    {
        env = new CDiscardEnv();
        discardEnv = env;
    }
    ~BenchAppl() override
    {
        discardEnv = nullptr;
        delete env;
    }
    CDiscardEnv* env;
};

// A w x h picture in a spool system, each pixel pixel(row, column) in
// reading order; null when it cannot be had.
template <class Pixel>
std::unique_ptr<CImage> BenchPicture(CSpoolSys* system, unsigned long w, unsigned long h, Pixel pixel)
{
    auto image = std::unique_ptr<CImage>(new CImage(CImCreation(system, w, h)));
    if (!image || !image->IsValid())
        return nullptr;
    CImNavigator nav(image.get(), nullptr, 1);
    const CImRowView v = nav.View();
    for (unsigned long row = 0; row < v.height; ++row)
        for (unsigned long col = 0; col < v.width; ++col)
            v.Words(row)[col] = pixel(row, col);
    return image;
}
