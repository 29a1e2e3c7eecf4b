// For the tests of Show Page archives and animated text: the program's
// application object with the spool environments its images live in, its
// texts open, the program's font list scanned and installed, a temporary
// folder, and small builders of images and styles.
#pragma once

#include "ZavidezaTestSupport.h"

#include "document/ProgramImages.h"
#include "playback/CFontScanner.h"
#include "playback/CTextInfo.h"

#include <foundation/CMemBlock.h>
#include <foundation/CSpoolSys.h>
#include <imaging/CImage.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace orvane::test {

class ShowPageZavideza : public TestZavideza {
public:
    ShowPageZavideza()
    {
        spool = std::make_unique<CSpoolEnv>();
        discard = std::make_unique<CDiscardEnv>();
        spoolEnv = spool.get();
        discardEnv = discard.get();
    }
    ~ShowPageZavideza() override
    {
        // As a run ends: the rooms go before the environments they use.
        TakeDownRoomSystem();
        spoolEnv = nullptr;
        discardEnv = nullptr;
    }
    // Names beside the program that a test puts elsewhere: the first answer
    // that is not null wins.
    std::function<bool(const char* name, CFileSp& spec)> resolveOverride;
    long ResolveApplRelative(const char* name, CFileSp& spec) override
    {
        if (resolveOverride && resolveOverride(name, spec))
            return 0;
        return TestZavideza::ResolveApplRelative(name, spec);
    }

    std::unique_ptr<CSpoolEnv> spool;
    std::unique_ptr<CDiscardEnv> discard;
};

class ShowPageTest : public ZavidezaTestOf<ShowPageZavideza> {
protected:
    void SetUp() override
    {
        ZavidezaTestOf::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_EQ(app->OpenAskStrings(), 0);
        fonts = std::make_unique<CFontScanner>();
        ASSERT_EQ(fonts->Scan(), 0);
        SetFontScanner(fonts.get());
    }
    void TearDown() override
    {
        SetFontScanner(nullptr);
        fonts.reset();
        Win32ClearFileFaults();
        ZavidezaTestOf::TearDown();
    }

public:
    // A new image whose pixel (x, y) is pixel(x, y).
    static std::unique_ptr<CImage> Picture(unsigned long w, unsigned long h,
                                           const std::function<uint32_t(unsigned long, unsigned long)>& pixel)
    {
        std::unique_ptr<CImage> image(NewProgramImage(w, h));
        if (!image)
            return image;
        CImNavigator nav(image.get(), nullptr, 1);
        const CImRowView view = nav.View();
        for (unsigned long y = 0; y < h; ++y)
            for (unsigned long x = 0; x < w; ++x)
                view.Words(y)[x] = pixel(x, y);
        return image;
    }
    // Every pixel of the image's whole area, row by row.
    static std::vector<uint32_t> Pixels(CImage* image)
    {
        std::vector<uint32_t> out;
        CiRect whole = image->TotalArea();
        CImNavigator nav(image, &whole);
        if (!nav.IsValid())
            return out;
        const CImRowView view = nav.View();
        for (unsigned long y = 0; y < image->Height(); ++y)
            out.insert(out.end(), view.Words(y), view.Words(y) + image->Width());
        return out;
    }
protected:
    // A style in a face that is installed here, found in the font list.
    CTextInfo Style(long size, const char* face = "Liberation Sans") const
    {
        CTextInfo style;
        std::strncpy(style.faceName, face, CTextInfo::kFaceSize - 1);
        style.fontIndex = fonts->FindFace(face);
        style.size = size;
        style.colour = 0xFF3060C0;
        return style;
    }
    static CMemBlock Text(const std::string& s)
    {
        CMemBlock block(static_cast<unsigned long>(s.size() + 1), CMemPool::Objects());
        std::memcpy(block.Get(), s.c_str(), s.size() + 1);
        return block;
    }

    std::unique_ptr<CFontScanner> fonts;
    TempDir dir;
};

}  // namespace orvane::test
