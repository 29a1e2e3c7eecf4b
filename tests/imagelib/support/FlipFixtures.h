// Small pictures of known pixels for the orientation and fitting tests, on
// an application with the spool environment the drawing code works in.
#pragma once

#include "PictureTestSupport.h"

#include "services/OmbrixFitting.h"

#include <foundation/CMemPool.h>
#include <foundation/UlvraSys.h>
#include <imaging/CImage.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace orvane::test {

class FlipTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (CMemPool::Data())
            CMemPool::Terminate();
        UlvraSysInitialize_(0, 1);
        appl = std::make_unique<PictureAppl>();
    }
    void TearDown() override
    {
        appl.reset();
        UlvraSysTerminate_(0);
    }

    // A picture of the given pixels, row by row.
    static std::unique_ptr<CImage> Picture(unsigned long width, unsigned long height,
                                           const std::vector<uint32_t>& pixels)
    {
        std::unique_ptr<CImage> image(NewScratchImage(width, height));
        EXPECT_TRUE(image);
        if (!image)
            return nullptr;
        CiRect all = image->TotalArea();
        CImNavigator nav(image.get(), &all, 1);
        EXPECT_TRUE(nav.IsValid());
        const CImRowView v = nav.View();
        for (unsigned long y = 0; y < height; ++y)
            for (unsigned long x = 0; x < width; ++x)
                v.Words(y)[x] = pixels.at(y * width + x);
        return image;
    }
    static std::unique_ptr<CImage> Solid(unsigned long width, unsigned long height, uint32_t value)
    {
        return Picture(width, height, std::vector<uint32_t>(width * height, value));
    }
    // The pixels as letters: 'A' + the low byte, '.' for 0, '#' for others.
    static std::string Letters(CImage& image)
    {
        std::string out;
        const std::vector<uint32_t> pixels = GridPixels(image);
        for (size_t i = 0; i < pixels.size(); ++i) {
            if (i && i % image.Width() == 0)
                out += '/';
            const uint32_t p = pixels[i];
            out += p == 0 ? '.' : (p >> 8) == 0xFF0000u && (p & 0xFF) < 26 ? char('A' + (p & 0xFF)) : '#';
        }
        return out;
    }
    // A picture whose pixel at (x, y) is the letter of its place.
    static std::unique_ptr<CImage> Lettered(unsigned long width, unsigned long height)
    {
        std::vector<uint32_t> pixels(width * height);
        for (size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = 0xFF000000u | uint32_t(i);
        return Picture(width, height, pixels);
    }

    std::unique_ptr<PictureAppl> appl;
};

}  // namespace orvane::test
