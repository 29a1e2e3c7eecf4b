// An application with a spool environment for the image tests, and helpers
// that read and write an image's pixels through holds.
#pragma once

#include "imaging/CImage.h"

#include "TestAppl.h"
#include "foundation/CSpoolSys.h"
#include "foundation/UlvraSys.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace orvane::test {

class ImageAppl : public TestAppl {
public:
    ImageAppl()
    {
        env = new CSpoolEnv(nullptr, nullptr, CDynParms(16, 16), CSpoolSys::kSortByAccess, 0);
        spoolEnv = env;
    }
    ~ImageAppl() override
    {
        spoolEnv = nullptr;
        delete env;
    }
    void SetSpoolEnvForTest(CSpoolEnv* e) { spoolEnv = e; }
    CSpoolEnv* env;
};

struct ImageTest : ::testing::Test {
    void SetUp() override
    {
        UlvraSysInitialize_(0, 1);
        appl = std::make_unique<ImageAppl>();
        ASSERT_TRUE(appl->env->IsValid());
    }
    void TearDown() override
    {
        appl.reset();
        UlvraSysTerminate_(0);
    }

    CSpoolSys* Env() { return appl->env; }
    // A plain image (never purged) or a spoolable one of the environment.
    std::unique_ptr<CImage> Plain(unsigned long w, unsigned long h)
    {
        return std::make_unique<CImage>(CImCreation(Env(), w, h));
    }
    std::unique_ptr<CImage> Spooled(unsigned long w, unsigned long h)
    {
        return std::make_unique<CImage>(CImCreation(Env(), w, h), CImParms());
    }

    std::unique_ptr<ImageAppl> appl;
};

// Every pixel of the whole image, row by row (padding left out).
inline std::vector<uint32_t> Pixels(CImage& image)
{
    std::vector<uint32_t> out;
    const CiRect whole = image.TotalArea();
    CImNavigator nav(&image, &whole, 0, 0, nullptr);
    if (!nav.IsValid())
        return out;
    const CImRowView v = nav.View();
    for (unsigned long y = 0; y < v.height; ++y)
        out.insert(out.end(), v.Words(y), v.Words(y) + v.width);
    return out;
}

inline uint32_t& At(const CImRowView& v, unsigned long x, unsigned long y) { return v.Words(y)[x]; }

// Fills the whole image from f(x, y).
template <class F> void Fill(CImage& image, F f)
{
    const CiRect whole = image.TotalArea();
    CImNavigator nav(&image, &whole, 1, 0, nullptr);
    ASSERT_TRUE(nav.IsValid());
    const CImRowView v = nav.View();
    for (unsigned long y = 0; y < v.height; ++y)
        for (unsigned long x = 0; x < v.width; ++x)
            At(v, x, y) = f(x, y);
}

// x + 16 y: every pixel tells where it came from.
inline uint32_t Where(unsigned long x, unsigned long y) { return uint32_t(x + 16 * y); }

} // namespace orvane::test
