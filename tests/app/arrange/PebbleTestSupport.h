// Pebbles under test: the link manager up, the application's resources (the
// pebble templates), and the shared pebble container made from its
// template, 640 by 360, without a canvas. Pictures are BMP files of the
// test's folder.
#pragma once

#include "../document/DocumentTestSupport.h"

#include "arrange/CPebbleNet.h"
#include "arrange/CPebbleScatter.h"
#include "arrange/PebbleCreation.h"
#include "document/CPebbleInfo.h"
#include "playback/CRandSeed.h"

#include <elements/CImElement.h>
#include <elements/CPositioner.h>
#include <elements/CTxElement.h>

#include <memory>
#include <string>

namespace orvane::test {

class PebbleTest : public LinkedTest {
protected:
    void SetUp() override
    {
        LinkedTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_EQ(app->SetupResEnv(nullptr), 0);
        ASSERT_EQ(app->OpenAskStrings(), 0);
        CElement* made = nullptr;
        ASSERT_EQ(CElement::CreateFromRes(made, nullptr, "pebble desk"), 0);
        desk.reset(made);
        container = dynamic_cast<CTxElement*>(desk->FindByPathName(kSharedPebbleContainerPath));
        ASSERT_NE(container, nullptr);
        ASSERT_EQ(container->Location().Width(), 640);
        ASSERT_EQ(container->Location().Height(), 360);
        SetSharedPebbleContainer(container);
        SetPebbleScatter(nullptr);
        SetPebbleNewGroup(true);
        SetPebbleDetailsShown(false);
        ProgramRandSeed().SetSeed(12345);
    }
    void TearDown() override
    {
        if (container)
            CPebbleNet(container, 1, 1).DeleteAll();
        if (other)
            CPebbleNet(other, 1, 1).DeleteAll();
        other = nullptr;
        SetSharedPebbleContainer(nullptr);
        SetPebbleInfoPanel(nullptr);
        SetPebbleScatter(nullptr);
        desk.reset();
        app->CloseAskStrings();
        LinkedTest::TearDown();
    }

    // A picture file of that size and its link.
    CImLink* Picture(const std::string& name, int width, int height, uint8_t r = 200, uint8_t g = 100,
                     uint8_t b = 50)
    {
        const auto path = dir.Path() / name;
        WritePicture(path, width, height, r, g, b);
        return LinkTo(path);
    }
    // A picture pebble for it, without scattering.
    CImElement* Pebble(CImLink* link, CElement* in = nullptr)
    {
        CElement* made = nullptr;
        EXPECT_EQ(CreatePebble(made, in ? in : container, link, kNewPebbleSize, CPebbleInfo::kPicture, 0), 0);
        return dynamic_cast<CImElement*>(made);
    }
    CImElement* Child(long i) const { return dynamic_cast<CImElement*>(container->Descendent(i)); }
    // A pebble of its own picture (named after it) at that rectangle of the
    // container, given through its positioner as the program places them.
    CImElement* PebbleAt(const std::string& name, const CiRect& at)
    {
        CImElement* pebble = Pebble(Picture(name + ".bmp", 40, 30));
        if (!pebble)
            return nullptr;
        CPositioner p = PebblePositioner(pebble);
        const float w = float(container->Location().Width()), h = float(container->Location().Height());
        p.SetSize(C2Vector(float(at.Width()) / w, float(at.Height()) / h));
        p.SetPixels(C2Vector(0, 0));
        p.SetOffset(C2Vector(0, 0));
        p.SetAnchor(C2Vector(float(at.left) / w, float(at.top) / h));
        pebble->SetPositioner(p);
        pebble->SetLocation(at.TopLeft(), 0);
        EXPECT_EQ(pebble->Location(), at) << name;
        return pebble;
    }

    std::unique_ptr<CElement> desk;
    // A second container in the desk, in front of the shared one.
    CTxElement* Other(const CiRect& rect)
    {
        auto* made = new CTxElement(rect);
        EXPECT_EQ(desk->AddDescendent(made, 100), 0);
        other = made;
        return other;
    }
    CTxElement* other = nullptr;
    CTxElement* container = nullptr;
};

}  // namespace orvane::test
