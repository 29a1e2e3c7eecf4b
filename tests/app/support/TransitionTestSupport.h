// What the transition tests share: the application object with its code
// fragments, pictures made from a seed, and a host that brings a
// transition's update records onto a screen image as the player does.
#pragma once

#include "playback/CImTransMgr.h"

#include "ZavidezaTestSupport.h"

#include <foundation/CAppl.h>
#include <foundation/CSpoolSys.h>

#include <imaging/CImage.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace orvane::test {

class TransitionTest : public ZavidezaTest {
protected:
    void SetUp() override
    {
        ZavidezaTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_EQ(app->SetupCodeFragments(nullptr), 0);
    }
    void TearDown() override
    {
        if (app)
            app->ReleaseCodeFragments();
        ZavidezaTest::TearDown();
    }
};

inline std::unique_ptr<CImage> NewImage(unsigned long width, unsigned long height)
{
    CAppl* appl = CAppl::Appl();
    auto image = std::unique_ptr<CImage>(new CImage(CImCreation(appl ? appl->SpObjectsEnv() : nullptr, width, height)));
    return image && image->IsValid() ? std::move(image) : nullptr;
}

// Opaque pixels that differ from their neighbours and between seeds.
inline std::unique_ptr<CImage> PatternImage(unsigned long width, unsigned long height, uint32_t seed)
{
    auto image = NewImage(width, height);
    if (!image || width == 0 || height == 0)
        return image;
    CImNavigator nav(image.get(), nullptr, 1);
    const CImRowView v = nav.View();
    for (unsigned long y = 0; y < v.height; ++y)
        for (unsigned long x = 0; x < v.width; ++x) {
            uint32_t h = (uint32_t(x) * 73856093u) ^ (uint32_t(y) * 19349663u) ^ (seed * 83492791u);
            h ^= h >> 13;
            h *= 0x5BD1E995u;
            h ^= h >> 15;
            v.Words(y)[x] = 0xFF000000u | (h & 0x00FFFFFFu);
        }
    return image;
}

inline std::vector<uint32_t> Pixels(CImage* image)
{
    std::vector<uint32_t> out;
    if (!image || image->Width() == 0 || image->Height() == 0)
        return out;
    CiRect all = image->TotalArea();
    CImNavigator nav(image, &all, 0);
    const CImRowView v = nav.View();
    for (unsigned long y = 0; y < v.height; ++y)
        out.insert(out.end(), v.Words(y), v.Words(y) + v.width);
    return out;
}

// FNV-1a over the pixels' bytes, row by row.
inline uint64_t HashPixels(const std::vector<uint32_t>& pixels)
{
    uint64_t h = 1469598103934665603ull;
    for (uint32_t p : pixels)
        for (int i = 0; i < 4; ++i) {
            h ^= (p >> (8 * i)) & 0xFF;
            h *= 1099511628211ull;
        }
    return h;
}

inline void CopyImage(CImage* to, CImage* from)
{
    CImStSaver a(to, C2iVector(0, 0), 1);
    CImStSaver b(from, C2iVector(0, 0), 1);
    to->CopyIVs(from);
}

// The records of the last SetProgress brought onto the screen image: the
// first rectangle of the record's image to the second rectangle, fills
// filled. False for a record of another kind or a rectangle outside the
// images, which a host would draw wrongly.
inline bool ApplyRecords(CImage* screen, CImage* destination, CImage* from, CImage* to,
                         const CBaseTransition& transition, std::string* fault = nullptr)
{
    auto fail = [&](const std::string& why) {
        if (fault)
            *fault = why;
        return false;
    };
    const CTransUpdateTable* table = transition.updateTable;
    if (!table)
        return fail("no update table");
    for (unsigned long i = 0; i < table->Count(); ++i) {
        const STransUpdateRec& r = (*table)[i];
        const CiRect first = r.First(), second = r.Second();
        if (first.bottom - first.top != second.bottom - second.top ||
            first.right - first.left != second.right - second.left)
            return fail("record " + std::to_string(i) + ": rectangles of different sizes");
        if (!screen->TotalArea().Encloses(second))
            return fail("record " + std::to_string(i) + ": second rectangle off the screen");
        if (r.Kind() == STransUpdateRec::kFill) {
            if (!(first == second))
                return fail("record " + std::to_string(i) + ": a fill with two rectangles");
            CImStSaver keep(screen, C2iVector(0, 0), 1);
            screen->SetActiveArea(second);
            screen->SetIVs(static_cast<unsigned long>(r.Colour()));
            continue;
        }
        CImage* source = r.Kind() == STransUpdateRec::kDestination ? destination
                         : r.Kind() == STransUpdateRec::kFrom      ? from
                         : r.Kind() == STransUpdateRec::kTo        ? to
                                                                   : nullptr;
        if (!source)
            return fail("record " + std::to_string(i) + ": kind " + std::to_string(r.Kind()));
        if (!source->TotalArea().Encloses(first))
            return fail("record " + std::to_string(i) + ": first rectangle off its image");
        CImStSaver keepScreen(screen, C2iVector(0, 0), 1);
        CImStSaver keepSource(source, C2iVector(second.left - first.left, second.top - first.top), 1);
        source->SetActiveArea(first);
        screen->CopyIVs(source);
    }
    return true;
}

}  // namespace orvane::test
