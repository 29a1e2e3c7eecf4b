// The main menu and the film strip's edit menu as the rooms have them: the
// show on the program's main canvas, popupmenu.dat open, a sound manager
// on a test CD drive and the two global menus made; pictures for slides,
// and a label's text read back by drawing the expected text alike.
#pragma once

#include "../document/ShowOnCanvasSupport.h"

#include "KeptAsFound.h"
#include "TestCdDrive.h"

#include "document/CFilmstrip.h"
#include "document/CNanoFilmstrip.h"
#include "document/CSeqElement.h"
#include "playback/CSoundMgr.h"
#include "menus/CEditMenu.h"
#include "menus/CMainMenu.h"
#include "shell/CZavideza.h"
#include "shell/CurrentRoom.h"
#include "shell/DataResourceEnv.h"
#include "menus/GlobalMenus.h"
#include "shell/OpenDialogState.h"
#include "arrange/SortRoomPanels.h"
#include "widgets/CPopUpHelp.h"

#include <elements/CCoElement.h>
#include <elements/CImElement.h>
#include <elements/CTxElement.h>

#include <foundation/CSpoolSys.h>
#include <imaging/CImage.h>

#include <gtest/gtest.h>
#include <win32/Win32Input.h>

#include <algorithm>
#include <cmath>
#include <vector>
#include <memory>
#include <string>

namespace orvane::test {

class RightClickMenus : public ShowOnCanvas {
protected:
    void SetUp() override
    {
        ShowOnCanvas::SetUp();
        if (HasFatalFailure())
            return;
        // The menus fill these as they are made, the tests on top.
        MainMenuServices() = CMainMenuServices();
        FilmstripServices() = CFilmstripServices();
        NameTipServices() = CNameTipServices();
        SortRoomPanelServices() = CSortRoomPanelServices();
        standIn = std::make_unique<CdDriveStandIn>(&drive);
        ASSERT_EQ(OpenPopUpMenuEnv(), 0);
        ASSERT_EQ(CreateSoundMgr(), 0);
        ASSERT_EQ(CreateMainMenus(MainRoot()), 0);
        main = GetMainMenu();
        edit = GetEditMenu();
        ASSERT_NE(main, nullptr);
        ASSERT_TRUE(main->IsValid());
        ASSERT_NE(edit, nullptr);
        ASSERT_TRUE(edit->IsValid());
        picture = dir.Path() / "p.bmp";
        WritePicture(picture, 20, 10);
        link = LinkTo(picture);
        ASSERT_NE(link, nullptr);
    }
    void TearDown() override
    {
        DestroyMainMenus();
        DestroySoundMgr();
        ClosePopUpMenuEnv();
        SetOpenDialogState(kNoDialogOpen);
        SetCurrentRoomIndex(kInRoomIndex);
        standIn.reset();
        ShowOnCanvas::TearDown();
    }
    CSequence& Seq() { return *show->Sequence(); }
    CSeqElement* Slide(unsigned long i) { return Seq()[i]; }
    // The first n slides hold the picture.
    void Pictures(unsigned long n)
    {
        for (unsigned long i = 0; i < n; ++i)
            Slide(i)->SetPicture(link, nullptr);
    }
    // The slides given (by index) selected, every other one plain.
    void Select(const std::vector<unsigned long>& indices)
    {
        for (unsigned long i = 0; i < Seq().Count(); ++i)
            Slide(i)->state = CSeqElement::kPlain;
        for (unsigned long i : indices)
            Slide(i)->state = CSeqElement::kCurrent;
    }
    std::string Selection(unsigned long n)
    {
        std::string s;
        for (unsigned long i = 0; i < n; ++i)
            s += Slide(i)->state == CSeqElement::kCurrent ? 'x' : '.';
        return s;
    }
    static bool Enabled(CPopUpMenu* menu, long index)
    {
        CMenuItemData* data = CPopUpMenu::ItemData(menu->Item(index));
        return data && data->enabled;
    }
    static bool Checked(CPopUpMenu* menu, long index)
    {
        CMenuItemData* data = CPopUpMenu::ItemData(menu->Item(index));
        return data && data->checked;
    }
    // Runs a row's action as a choice of it does.
    static void Choose(CPopUpMenu* menu, long index)
    {
        CElement* row = menu->Item(index);
        CMenuItemData* data = CPopUpMenu::ItemData(row);
        ASSERT_NE(data, nullptr) << index;
        ASSERT_NE(data->action, nullptr) << index;
        data->action(row);
    }
    // Whether the row's label shows the text in the style: the same width
    // and the same drawn pixels as the text drawn alone.
    bool LabelReads(CPopUpMenu* menu, long index, const std::string& text, const char* style = "menuMiddleText")
    {
        CMenuItemData* data = CPopUpMenu::ItemData(menu->Item(index));
        if (!data || !data->label || !data->label->Image())
            return false;
        std::unique_ptr<CTxElement> look(CreateTextElementFromRes(style, PopUpMenuEnv()));
        if (!look)
            return false;
        const CiRect b = look->FoStyle().Bounds(text.c_str(), C2Vector(0, 0));
        const long width = long(b.right - b.left) + long(look->TextOrigin().x);
        CImage* shown = data->label->Image();
        if (long(shown->Width()) != std::max(width, 1L))
            return false;
        std::unique_ptr<CImElement> expected(MakeLabelPicture(
            text.c_str(), CiRect(0, 0, menu->Item(index)->Location().Height(), width), float(look->TextOrigin().x),
            float(look->TextOrigin().y), look->FoStyle(), 0xFFFFFF, 1.0f));
        return expected && SameInk(Alphas(shown), Alphas(expected->Image()));
    }
    static std::vector<float> Alphas(CImage* image)
    {
        CiRect all = image->TotalArea();
        CImNavigator nav(image, &all, 0);
        const CImRowView v = nav.View();
        std::vector<float> alphas;
        for (unsigned long y = 0; y < v.height; ++y)
            for (unsigned long x = 0; x < v.width; ++x)
                alphas.push_back(float(v.Words(y)[x] >> 24));
        return alphas;
    }
    // The same pixels drawn, each as strong against the strongest: labels
    // drawn at other opacities compare alike.
    static bool SameInk(const std::vector<float>& a, const std::vector<float>& b)
    {
        if (a.size() != b.size())
            return false;
        const float ma = std::max(1.0f, *std::max_element(a.begin(), a.end()));
        const float mb = std::max(1.0f, *std::max_element(b.begin(), b.end()));
        for (size_t i = 0; i < a.size(); ++i)
            if (std::abs(a[i] / ma - b[i] / mb) > 0.08f)
                return false;
        return true;
    }
    static bool Shown(CPopUpMenu* menu) { return menu->Container()->Shown() && menu->IsOpen(); }
    void RunQueue() { app->ProcessASQ(); }

    TestCdDrive drive;
    std::unique_ptr<CdDriveStandIn> standIn;
    CMainMenu* main = nullptr;
    CEditMenu* edit = nullptr;
    std::filesystem::path picture;
    CImLink* link = nullptr;
    // What the menus and the tests installed goes when the test ends: the
    // tables come back as the test found them.
    KeptAsFound<CMainMenuServices> keptMainMenu{MainMenuServices()};
    KeptAsFound<CFilmstripServices> keptStrips{FilmstripServices()};
    KeptAsFound<CNameTipServices> keptTips{NameTipServices()};
    KeptAsFound<CSortRoomPanelServices> keptPanels{SortRoomPanelServices()};
};

}  // namespace orvane::test
