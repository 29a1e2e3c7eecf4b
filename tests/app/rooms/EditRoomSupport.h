// The edit room as a run has it, for its tests: the room system on the
// program's main canvas from the shipped resources, the in room stood in
// for, the edit room's own procedures installed, the show's first slides
// given pictures of their own colours, and the room entered. UI
// transitions are off: dialogs show and hide at once.
#pragma once

#include "../document/DocumentTestSupport.h"

#include "dialogs/CFiveFavs.h"
#include "dialogs/CTransFav.h"
#include "dialogs/SoundFavourites.h"
#include "document/CFilmstrip.h"
#include "document/CNanoFilmstrip.h"
#include "document/CSeqElement.h"
#include "document/CSoundFxData.h"
#include "playback/CUITrans.h"
#include "rooms/EditRoom.h"
#include "rooms/MapRoom.h"
#include "shell/CUndoData.h"
#include "shell/CZavideza.h"
#include "shell/CurrentRoom.h"
#include "shell/EditDialogState.h"
#include "shell/ElementHelpers.h"

#include <elements/CElSystem.h>
#include <elements/CHoCanvas.h>
#include <elements/CImElement.h>
#include <elements/CIxImage.h>
#include <elements/CResourceEnv.h>

#include <foundation/CImVector.h>
#include <foundation/CPlatformData.h>
#include <foundation/CStack.h>
#include <imaging/CImage.h>
#include <foundation/CTimer.h>

#include <win32/Win32Input.h>
#include <win32/Win32Kernel.h>
#include <win32/Win32Time.h>
#include <win32/Win32Windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace orvane::test {

inline long StandInEnter(CRoomElement*, CElement*, CCFEntryParms&) { return 0; }
inline long StandInLeave(CRoomElement*, CElement*, CCFEntryParms&) { return 0; }

// The colour of slide i's picture.
inline uint32_t SlideColour(unsigned long i)
{
    static const uint32_t colours[] = {0xFFC80000u, 0xFF00B400u, 0xFF0000DCu, 0xFFC8C800u, 0xFF00C8C8u,
                                       0xFFC800C8u, 0xFF646464u, 0xFFFF8000u};
    return colours[i % (sizeof colours / sizeof colours[0])];
}

class EditRoomTest : public DocumentTest {
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        if (HasFatalFailure())
            return;
        Win32SetDesktopSize(1024, 768);
        Win32SetDialogScript(&Answer, this);
        ASSERT_EQ(app->SetupResEnv(nullptr), 0);
        ASSERT_EQ(app->OpenAskStrings(), 0);
        Win32SetTestClock(1000);
        Win32SetTestClockAutoStep(1);
        ASSERT_EQ(app->BringUpRoomSystem("zavideza", "splash screen"), 0);
        ASSERT_EQ(app->SetupCodeFragments(nullptr), 0);
        ASSERT_EQ(InitializeImLinkMgr(), 0);
        SetUITransitionsOn(false);
        EditDialogState = kEditDialogNone;
        ResetFavourites();
        RoomServices() = CRoomServices();
        // The other rooms are stood in for: the room switches go through.
        for (long r : {kRoomIn, kRoomSort, kRoomOut})
            RoomServices().rooms[r] = {&StandInEnter, &StandInLeave};
        InstallEditRoom();
        ASSERT_EQ(BuildRoomSystem(), 0);
        RunQueue();
        show = GetNanoFilmstrip();
        ASSERT_NE(show, nullptr);
        ASSERT_NO_FATAL_FAILURE(StripsOnScreen());
        ASSERT_NE(show->Indicator(), nullptr) << "the small strip is on screen";
        ASSERT_NO_FATAL_FAILURE(Pictures(4));
        show->MoveIndicator(0);
    }
    void TearDown() override
    {
        TakeDownRoomSystem();
        // The strips' stand-in elements are gone with the map room.
        stripsEnv.reset();
        EditDialogState = kEditDialogNone;
        SetUITransitionsOn(true);
        ResetFavourites();
        if (app)
            app->ReleaseCodeFragments();
        DocumentTest::TearDown();
        Win32UseSystemClock();
        Win32ResetInput();
        Win32SetDesktopSize(0, 0);
    }
    static void ResetFavourites()
    {
        for (long n = 0; n < CTransFav::kCount; ++n) {
            GetInTransFav(n).SetName("Dissolve");
            GetInTransFav(n).speed = 0.5f;
        }
        for (long n = 0; n < kSoundFavCount; ++n)
            *GetSoundFav(n) = CSoundFxData();
    }

    // Runs what waits in the application's queue.
    void RunQueue()
    {
        for (int guard = 0; guard < 100 && !app->AsySysQ().Empty(); ++guard)
            app->ProcessASQOne();
    }
    size_t Queued() { return app->AsySysQ().Count(); }
    void Enter()
    {
        SwitchToRoom(kRoomEdit);
        RunQueue();
        ASSERT_EQ(CurrentRoomIndex(), kRoomEdit);
        if (!IsEditRoomBuilt()) {
            ASSERT_EQ(BuildEditRoom(), 0) << "the room was not built";
        }
    }

    // The first n slides hold pictures of their colours (64 x 48, drawn at
    // the size they would have on a 640 x 480 screen), the rest are blank.
    void Pictures(unsigned long n)
    {
        for (unsigned long i = 0; i < n; ++i) {
            const std::filesystem::path file = dir.Path() / ("slide" + std::to_string(i) + ".bmp");
            const uint32_t c = SlideColour(i);
            WritePicture(file, 64, 48, uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c));
            CImLink* link = LinkTo(file);
            ASSERT_NE(link, nullptr);
            Slide(i)->SetPicture(link, nullptr);
        }
        show->UpdateThumbnails(0);
    }
    // Until the shipped strips element holds the big strip's elements and
    // the small strip is set up with the show, the test gives them.
    void StripsOnScreen()
    {
        if (show->Indicator())
            return;
        CElement* strips = show->StripsElement();
        ASSERT_NE(strips, nullptr);
        if (!strips->FindByPathName("filmstrip container")) {
            const std::string text = BigStripElements();
            const std::string path = stripsDir.File("strips.dat");
            WriteBytes(path, std::vector<unsigned char>(text.begin(), text.end()));
            stripsEnv = std::make_unique<CResourceEnv>(CFileSp(path.c_str()));
            ASSERT_TRUE(stripsEnv->IsValid());
            CElement* container = nullptr;
            ASSERT_EQ(CElement::CreateFromRes(container, stripsEnv.get(), "filmstrip container"), 0);
            ASSERT_EQ(strips->AddDescendent(container, 10), 0);
            CImElement* drag = nullptr;
            ASSERT_EQ(CImElement::CreateFromRes(drag, stripsEnv.get(), "drag element"), 0);
            ASSERT_EQ(strips->AddDescendent(drag, 11), 0);
        }
        ASSERT_EQ(show->Setup(strips->Parent()), 0);
        ASSERT_EQ(show->BuildCells(), 0);
    }
    static std::string BigStripElements()
    {
        auto image = [](const std::string& name, const char* rect, const std::string& children = "") {
            return "element \"" + name + "\" {\nkind image\nrect " + rect + "\n" + children + "}\n";
        };
        auto text = [](const std::string& name, const char* rect) {
            return "element \"" + name + "\" {\nkind text\nrect " + rect + "\ntexts {\n0 \"0\"\n}\n}\n";
        };
        auto plain = [](const std::string& name, const char* rect, const std::string& children = "") {
            return "element \"" + name + "\" {\nkind element\nrect " + rect + "\n" + children + "}\n";
        };
        // A cell: its thumbnail, number, badges, timing and drop marker.
        const std::string cell = plain("thumb container", "4 4 92 70") + text("frame number", "4 72 44 90") +
                                 image("movie", "58 74 72 88") + image("sound", "76 74 90 88") +
                                 plain("time panel", "44 72 56 90", text("time panel text", "0 0 12 18")) +
                                 image("huge glue", "92 0 96 100");
        std::string s = "orvane-resources 1\n";
        std::string box = plain("min left arrow", "0 0 66 120", text("left arrow", "6 24 62 56") +
                                                                     image("reset button", "8 70 58 100"));
        box += image("left frame", "67 10 163 110", cell) + image("right frame", "-7 10 89 110", cell);
        box += plain("min right arrow", "940 0 1012 120", text("right arrow", "8 24 64 56") +
                                                            image("projector", "6 64 66 108"));
        box += image("drag element", "0 14 88 80");
        s += "element \"filmstrip container\" {\nkind element\nrect 0 0 1012 120\nlazy\n" + box + "}\n";
        s += image("center frame", "0 10 96 110", cell);
        s += image("drag element", "0 0 88 70");
        return s;
    }
    TempDir stripsDir;
    std::unique_ptr<CResourceEnv> stripsEnv;

    CSeqElement* Slide(unsigned long i) { return (*show->Sequence())[i]; }
    CElement* Room() { return GetEditRoomElement(); }
    CElement* Named(const char* path) { return Room() ? Room()->FindByPathName(path) : nullptr; }
    CImElement* Preview(const char* name) { return dynamic_cast<CImElement*>(Named(name)); }
    // The colour in the middle of a preview's image.
    static uint32_t Middle(CImElement* preview)
    {
        CImage* image = preview ? preview->Image() : nullptr;
        if (!image)
            return 0;
        CiRect whole = image->TotalArea();
        CImNavigator nav(image, &whole);
        if (!nav.IsValid())
            return 0;
        return nav.View().Words(image->Height() / 2)[image->Width() / 2];
    }
    static bool SameColour(uint32_t a, uint32_t b)
    {
        for (int shift = 0; shift < 24; shift += 8)
            if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > 8)
                return false;
        return true;
    }

    // A press on the middle of an element, delivered as the element layer
    // delivers it: front to back from the canvas's root.
    CElement* Press(CElement* element, UINT message = WM_LBUTTONDOWN)
    {
        const CiRect r = element->LocalToUlvraDesktop(element->LocalLocation());
        return PressAt(C2iVector((r.left + r.right) / 2, (r.top + r.bottom) / 2), message);
    }
    CElement* PressAt(const C2iVector& at, UINT message = WM_LBUTTONDOWN)
    {
        CPlatformData data(nullptr, message, 0, 0, 0);
        return app->MainCanvas()->ElSystem()->Press(app->MainCanvas()->Root(), at, &data);
    }
    // A key-down, then its character when it has one, as the window gets
    // them; the element that took each.
    CElement* Key(unsigned long virtualKey, unsigned long character = 0)
    {
        CPlatformData down(nullptr, WM_KEYDOWN, virtualKey, 0, 0);
        down.SetMessage0(virtualKey);
        down.SetMessage1(virtualKey);
        CElement* took = app->MainCanvas()->ElSystem()->Key(app->MainCanvas()->Root(), &down);
        if (character && !down.RemoveWmChar()) {
            CPlatformData typed(nullptr, WM_CHAR, character, 0, 0);
            typed.SetMessage0(character);
            typed.SetMessage1(character);
            if (CElement* also = app->MainCanvas()->ElSystem()->Key(app->MainCanvas()->Root(), &typed))
                took = also;
        }
        return took;
    }
    CElement* ControlKey(unsigned long virtualKey)
    {
        Win32InjectKey(VK_CONTROL, TRUE);
        CElement* took = Key(virtualKey);
        Win32InjectKey(VK_CONTROL, FALSE);
        return took;
    }
    // Presses a corner's button and runs the open it posted.
    void OpenCorner(long corner)
    {
        Press(GetCornerButton(corner));
        RunQueue();
    }
    static long Look(CElement* dot)
    {
        auto* image = dynamic_cast<CImElement*>(dot);
        return image && image->IxImage() ? image->IxImage()->Index() : -1;
    }

    CNanoFilmstrip* show = nullptr;
    // The program's rooms come back after the test: the tests after it in
    // the same program start as the program does.
    KeptAsFound<CRoomServices> keptRooms{RoomServices()};
};

}  // namespace orvane::test
