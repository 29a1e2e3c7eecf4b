#include "InRoomTestSupport.h"

#include "../arrange/PebbleCover.h"

#include "arrange/CPebbleScatter.h"
#include "document/CNanoFilmstrip.h"
#include "document/ShowCommands.h"
#include "playback/CRandSeed.h"
#include "document/CImLinkMgr.h"
#include "shell/CZavideza.h"
#include "shell/ElementHelpers.h"
#include "widgets/CPopUpName.h"

#include <elements/CTxElement.h>
#include <foundation/CStack.h>
#include <win32/Win32Input.h>
#include <win32/Win32Time.h>

#include <imaging/CImage.h>

#include <algorithm>
#include <cmath>
#include <fstream>

namespace orvane::test {
namespace {

TEST_F(InRoomTest, TheProgramStartsIntoTheInRoomWithItsStripMenusTipAndScatter)
{
    RunProgram([&] {
    EXPECT_TRUE(room->Shown());
    CElement* strip = buttons->Container();
    ASSERT_NE(strip, nullptr);
    EXPECT_TRUE(strip->Shown());
    // The shared pebbles lie in the strip, above its buttons.
    EXPECT_EQ(pebbles->Parent(), strip);
    EXPECT_EQ(pebbles->Priority(), CInOutRoomButtons::kPebblePriority);
    EXPECT_NE(GetMainMenu(), nullptr);
    EXPECT_NE(GetEditMenu(), nullptr);
    ASSERT_NE(GetPebbleScatter(), nullptr);
    EXPECT_TRUE(GetPebbleScatter()->IsValid());
    ASSERT_NE(GetRoomNameTip(kRoomIn), nullptr);
    EXPECT_TRUE(GetRoomNameTip(kRoomIn)->IsValid());
    ASSERT_NE(buttons->ZUBWidget(), nullptr);
    EXPECT_TRUE(buttons->ZUBWidget()->IsValid());
    EXPECT_EQ(buttons->ZUBWidget()->RowCount(), 6);
    // The strip's labels come from its data file.
    auto* open = dynamic_cast<CTxElement*>(buttons->ShortLabel(0));
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(open->Text(), "Open");
    auto* quick = dynamic_cast<CTxElement*>(buttons->VerboseLabel(CInOutRoomButtons::kZUB));
    ASSERT_NE(quick, nullptr);
    EXPECT_EQ(quick->Text(), "Quick show");

    });
    EXPECT_EQ(GetInRoomButtons(), nullptr);
    EXPECT_EQ(GetMainMenu(), nullptr);
    EXPECT_EQ(GetPebbleScatter(), nullptr);
    EXPECT_EQ(GetRoomNameTip(kRoomIn), nullptr);
}

TEST_F(InRoomTest, TakenDownTheRoomLeavesNoStripProcedureOnItsElements)
{
    RunProgram([&] {
        // The room's elements outlive its strip: nothing on them may still
        // lead to the strip once it is gone.
        std::vector<CElement*> elements;
        for (long i = 0; i <= CInOutRoomButtons::kZUB; ++i)
            for (CElement* e : {static_cast<CElement*>(buttons->Button(i)),
                                static_cast<CElement*>(buttons->ShortLabel(i)),
                                static_cast<CElement*>(buttons->VerboseLabel(i))})
                if (e)
                    elements.push_back(e);
        CImElement* zub = buttons->Button(CInOutRoomButtons::kZUB);
        ASSERT_NE(zub, nullptr);
        ASSERT_NE(zub->ButtonProc(), nullptr);
        ASSERT_NE(buttons->Button(0)->HeartbeatProc(), nullptr);
        RoomServices().rooms[kRoomIn].takeDown();
        EXPECT_EQ(GetInRoomButtons(), nullptr);
        for (CElement* e : elements) {
            EXPECT_EQ(e->UserData(0), 0) << e->Name();
            EXPECT_EQ(e->HeartbeatProc(), nullptr) << e->Name();
        }
        EXPECT_NE(zub->ButtonProc(), &CInOutRoomButtons::ZUBButtonProc);
    });
}

class InRoomWithPictures : public InRoomTest {
protected:
    std::vector<std::filesystem::path> CommandLineFiles() override { return Pictures(5); }
};

TEST_F(InRoomWithPictures, NamedOnTheCommandLineTheyBecomeSelectedPebblesAndTheRoomStays)
{
    RunProgram([&] {
    EXPECT_EQ(CurrentRoomIndex(), kRoomIn);
    const auto made = Pebbles();
    ASSERT_EQ(made.size(), 5u);
    EXPECT_EQ(Selected(), 5);
    for (CImElement* p : made) {
        EXPECT_TRUE(p->Visible());
        EXPECT_EQ(p->ButtonProc(), PebblePressHandler());
        // Within the room.
        const CiRect r = p->LocalToUlvraDesktop(p->LocalLocation());
        EXPECT_GE(r.left, 0);
        EXPECT_GE(r.top, 40);
        EXPECT_LE(r.right, 1024);
        EXPECT_LE(r.bottom, 768);
    }
    // On screen each pebble shows a picture of the five (its own, or one
    // gathered over it); a selected pebble's glow tints its picture, and
    // none is selected here.
    GetPebbleSysOps()->SelectAll(0);
    Pump(5);
    CElSystem::Get().FlushAll();
    const ShownDisplay shown = ShownDisplay::Read();
    for (CImElement* p : made) {
        const CiRect r = p->LocalToUlvraDesktop(p->LocalLocation());
        const uint32_t c = shown.At(C2iVector((r.left + r.right) / 2, (r.top + r.bottom) / 2));
        bool picture = false;
        for (int n = 0; n < 5; ++n) {
            const int want[3] = {40 * n, 120, 200};
            const int got[3] = {int(c >> 16) & 0xFF, int(c >> 8) & 0xFF, int(c) & 0xFF};
            bool near = true;
            for (int k = 0; k < 3; ++k)
                near = near && std::abs(want[k] - got[k]) <= 16;
            picture = picture || near;
        }
        EXPECT_TRUE(picture) << std::hex << c;
    }
    });
}

}  // namespace
}  // namespace orvane::test

namespace orvane::test {
namespace {

class InRoomWithThree : public InRoomTest {
protected:
    std::vector<std::filesystem::path> CommandLineFiles() override { return Pictures(3); }
    long Width(CImElement* p) const { return p->Location().Width(); }
};

TEST_F(InRoomWithThree, TheKeysSelectDeleteUndoScaleAndSwitchRooms)
{
    RunProgram([&] {
        ASSERT_EQ(Pebbles().size(), 3u);
        CPebbleSysOps* ops = GetPebbleSysOps();
        ASSERT_NE(ops, nullptr);
        // Control with A selects all, with I inverts; both are taken.
        ops->SelectAll(0);
        EXPECT_EQ(Key(RoomKey::Down('A', true)), 1);
        EXPECT_EQ(Selected(), 3);
        EXPECT_EQ(Key(RoomKey::Down('I', true)), 1);
        EXPECT_EQ(Selected(), 0);
        EXPECT_EQ(Key(RoomKey::Down('i', true)), 1);
        EXPECT_EQ(Selected(), 3);

        // Delete takes the selected pebbles out, with undo and redo (the
        // keys are left to the others).
        EXPECT_EQ(Key(RoomKey::Down(VK_DELETE)), 1);
        EXPECT_EQ(Pebbles().size(), 0u);
        EXPECT_EQ(Key(RoomKey::Down('Z', true)), 0);
        EXPECT_EQ(Pebbles().size(), 3u);
        EXPECT_EQ(Key(RoomKey::Down('Y', true)), 0);
        EXPECT_EQ(Pebbles().size(), 0u);
        EXPECT_EQ(Key(RoomKey::Down('Z', true)), 0);
        ASSERT_EQ(Pebbles().size(), 3u);
        // Backspace likewise, once, on one selected pebble.
        ops->SelectAll(0);
        ops->SetSelected(Pebbles()[1], 1);
        EXPECT_EQ(Key(RoomKey::Down(VK_BACK)), 1);
        EXPECT_EQ(Pebbles().size(), 2u);
        // A character 8 or 46 (a full stop) is no deletion.
        ops->SelectAll(1);
        EXPECT_EQ(Key(RoomKey::Char('.')), 0);
        EXPECT_EQ(Pebbles().size(), 2u);

        // + and = grow the selected pebbles by a quarter, - and _ shrink
        // them by a fifth.
        ops->SelectAll(0);
        CImElement* pebble = Pebbles()[0];
        ops->SetSelected(pebble, 1);
        CImElement* other = Pebbles()[1];
        const long before = Width(pebble), untouched = Width(other);
        struct {
            char key;
            double factor;
        } scales[] = {{'+', 1.25}, {'=', 1.25}, {'-', 0.8}, {'_', 0.8}};
        double expected = double(before);
        for (const auto& s : scales) {
            SCOPED_TRACE(s.key);
            EXPECT_EQ(Key(RoomKey::Char(s.key)), 1);
            expected *= s.factor;
            EXPECT_NEAR(double(Width(pebble)), expected, 2.0);
            EXPECT_EQ(Width(other), untouched);
        }

        // 2, 3 and 4 go to the sort, edit and out rooms (a room not built
        // yet refuses, and the in room stays); 1 is the room shown; a
        // key-down of the digit is no character.
        struct {
            RoomKey key;
            long taken;
            long pending;
        } switches[] = {
            {RoomKey::Char('2'), 1, kRoomSort}, {RoomKey::Char('3'), 1, kRoomEdit},
            {RoomKey::Char('4'), 1, kRoomOut},  {RoomKey::Char('1'), 0, kRoomNone},
            {RoomKey::Down('2'), 0, kRoomNone},
        };
        for (const auto& s : switches) {
            SCOPED_TRACE(s.pending);
            EXPECT_EQ(Key(s.key), s.taken);
            EXPECT_EQ(PendingRoomSwitch(), s.pending);
            RunQueue();
            const bool built = s.pending != kRoomNone && RoomServices().rooms[s.pending].enter;
            EXPECT_EQ(CurrentRoomIndex(), built ? s.pending : kRoomIn);
            if (CurrentRoomIndex() != kRoomIn) {
                ASSERT_EQ(SwitchToRoom(kRoomIn), 0);
                RunQueue();
                ASSERT_EQ(CurrentRoomIndex(), kRoomIn);
            }
        }
    });
}

TEST_F(InRoomWithThree, InjectedKeysReachTheRoomThroughTheElementLayer)
{
    RunProgram([&] {
        // A key with Control held as a person holds it.
        auto control = [&](int vk) {
            Win32InjectKey(VK_CONTROL, TRUE);
            Win32InjectKey(vk, TRUE);
            Pump();
            Win32InjectKey(vk, FALSE);
            Win32InjectKey(VK_CONTROL, FALSE);
            Pump();
        };
        GetPebbleSysOps()->SelectAll(0);
        control('A');
        EXPECT_EQ(Selected(), 3);
        Win32InjectKey(VK_DELETE, TRUE);
        Pump();
        Win32InjectKey(VK_DELETE, FALSE);
        Pump();
        EXPECT_EQ(Pebbles().size(), 0u);
        control('Z');
        EXPECT_EQ(Pebbles().size(), 3u);
    });
}

TEST_F(InRoomTest, TakenDownTheRoomLeavesNoneOfItsProceduresAndBuiltAgainItWorks)
{
    RunProgram([&] {
        // Every element of the room's that its build gave procedures: they
        // all outlive the room.
        CElement *help = nullptr, *info = GetInfoPanel(), *prefs = nullptr, *close = nullptr;
        ASSERT_EQ(FindElementByPath(room, "help", &help), 0);
        ASSERT_EQ(FindElementByPath(room, "prefs panel", &prefs), 0);
        ASSERT_NE(info, nullptr);
        ASSERT_EQ(FindElementByPath(info, "info button 0", &close), 0);
        std::vector<CElement*> elements = {room, help, info, prefs, close, pebbles};
        for (long i = 0; i < CInOutRoomButtons::kButtons; ++i)
            elements.push_back(buttons->Button(i));
        for (CElement* e : elements) {
            ASSERT_NE(e, nullptr);
            EXPECT_NE(e->ButtonProc(), nullptr) << e->Name();
        }
        ASSERT_EQ(room->KeyProc(), &InRoomKeyProc);

        RoomServices().rooms[kRoomIn].takeDown();
        for (CElement* e : elements) {
            EXPECT_EQ(e->ButtonProc(), nullptr) << e->Name();
            EXPECT_EQ(e->PointerProc(), nullptr) << e->Name();
            EXPECT_EQ(e->HeartbeatProc(), nullptr) << e->Name();
            EXPECT_EQ(e->KeyProc(), nullptr) << e->Name();
        }
        // The shared pebbles went with the strip, back where the rooms
        // keep them.
        EXPECT_NE(pebbles->Parent(), nullptr);

        // Built and entered again, the room takes pictures, and keys through
        // the element layer.
        ASSERT_EQ(RoomServices().rooms[kRoomIn].build(nullptr), 0);
        ASSERT_NO_FATAL_FAILURE(Enter());
        CCFEntryParms parms;
        ASSERT_EQ(RoomServices().rooms[kRoomIn].enter(nullptr, room, parms), 0);
        EXPECT_EQ(pebbles->Parent(), buttons->Container());
        EXPECT_TRUE(pebbles->Shown());
        EXPECT_EQ(room->KeyProc(), &InRoomKeyProc);
        EXPECT_EQ(buttons->Button(0)->ButtonProc(), &OpenShowButton);
        ASSERT_EQ(Drop(Pictures(3)), 0);
        ASSERT_EQ(Pebbles().size(), 3u);
        GetPebbleSysOps()->SelectAll(0);
        Win32InjectKey(VK_CONTROL, TRUE);
        Win32InjectKey('A', TRUE);
        Pump();
        Win32InjectKey('A', FALSE);
        Win32InjectKey(VK_CONTROL, FALSE);
        Pump();
        EXPECT_EQ(Selected(), 3);
    });
}

TEST_F(InRoomWithThree, TheDetailsFollowThePointerAtOnceAndTheNameTipAfterItsDelay)
{
    RunProgram([&] {
        ASSERT_EQ(Pebbles().size(), 3u);
        auto* fileName = dynamic_cast<CTxElement*>(room->FindByPathName("filename text"));
        ASSERT_NE(fileName, nullptr);
        CPopUpName* tip = GetRoomNameTip(kRoomIn);
        ASSERT_NE(tip, nullptr);
        // One at a time, so that each lies alone under the pointer.
        auto alone = [&](size_t shown) {
            for (size_t k = 0; k < Pebbles().size(); ++k)
                k == shown ? Pebbles()[k]->Show(1) : Pebbles()[k]->Hide(1);
            CImElement* p = Pebbles()[shown];
            return p->LocalToUlvraDesktop(
                C2iVector(int32_t(p->Location().Width() / 2), int32_t(p->Location().Height() / 2)));
        };
        std::vector<std::string> names;
        for (const auto& file : named)
            names.push_back(file.filename().string());

        Win32SetTestClock(500000);
        Win32SetTestClockAutoStep(0);
        // The pointer resting: the program's passes, a heartbeat each.
        auto rest = [&](DWORD ms) {
            for (DWORD t = 0; t < ms; t += 20) {
                Win32StepTestClock(20);
                app->Heartbeat(1, 1, 0);
            }
        };
        std::string seen;
        for (size_t i = 0; i < Pebbles().size(); ++i) {
            SCOPED_TRACE(i);
            // Off every pebble first: the next hover shows its own details.
            Win32InjectMouseMove(900, 700);
            rest(400);
            EXPECT_FALSE(tip->IsShowing()) << "off the pebbles the tip has faded";
            const C2iVector centre = alone(i);
            Win32InjectMouseMove(centre.x, centre.y);
            rest(20);
            const std::string shown = fileName->Text();
            EXPECT_NE(std::find(names.begin(), names.end(), shown), names.end()) << shown;
            EXPECT_NE(shown, seen) << "each pebble its own details";
            seen = shown;
            // The name waits for the pointer to rest a quarter of a second.
            rest(100);
            EXPECT_FALSE(tip->IsShowing());
            rest(300);
            EXPECT_TRUE(tip->IsShowing());
            EXPECT_EQ(tip->TippedElement(), Pebbles()[i]);
        }
        for (CImElement* p : Pebbles())
            p->Show(1);
        Win32UseSystemClock();
    });
}

}  // namespace
}  // namespace orvane::test

namespace orvane::test {
namespace {

// The large buttons, left to right.
enum { kOpenButton, kPictureButton, kFolderButton, kScanButton, kImportButton, kShowButton };

TEST_F(InRoomTest, AButtonActsOnlyWhereItsPictureIsAndWhileItIsLit)
{
    RunProgram([&] {
        CImElement* button = buttons->Button(kPictureButton);
        const auto file = Pictures(1)[0];
        answers = {file.string()};
        // Dark (its resting look): the press falls through, no dialog.
        buttons->ClearHighlights(-1);
        CElement* hit = nullptr;
        CPlatformData press;
        press.SetMessage(WM_LBUTTONDOWN);
        AddPictureButton(button, &hit, C2iVector(44, 50), &press);
        EXPECT_EQ(hit, nullptr);
        EXPECT_TRUE(dialogs.empty());
        // Lit, on a clear corner of its picture: nothing either.
        LightButton(kPictureButton);
        AddPictureButton(button, &hit, C2iVector(0, 0), &press);
        EXPECT_EQ(hit, nullptr);
        EXPECT_TRUE(dialogs.empty());
        // Lit, on its picture: the dialog, and the pebble.
        AddPictureButton(button, &hit, C2iVector(44, 50), &press);
        EXPECT_EQ(hit, button);
        EXPECT_EQ(Pebbles().size(), 1u);
    });
}

TEST_F(InRoomTest, EachActionButtonWorksThroughItsDialog)
{
    RunProgram([&] {
        // Add a picture: one pebble, selected alone, the others not.
        const auto files = Pictures(4);
        answers = {files[0].string()};
        LightButton(kPictureButton);
        Press(buttons->Button(kPictureButton), 44, 40);
        ASSERT_EQ(Pebbles().size(), 1u);
        EXPECT_EQ(Pebbles()[0]->State0(), 1);
        EXPECT_EQ(long(GetPebbleInfo(Pebbles()[0])->kind), long(CPebbleInfo::kPicture));
        // Cancelled: nothing.
        answers = {""};
        LightButton(kPictureButton);
        Press(buttons->Button(kPictureButton), 44, 40);
        EXPECT_EQ(Pebbles().size(), 1u);

        // Add a folder: the folder's other pictures, gathered and selected.
        const std::filesystem::path folder = std::filesystem::path(dir.Path()) / "folder";
        std::filesystem::create_directories(folder);
        for (int i = 1; i < 4; ++i)
            std::filesystem::rename(files[size_t(i)], folder / files[size_t(i)].filename());
        answers = {folder.string()};
        LightButton(kFolderButton);
        Press(buttons->Button(kFolderButton), 44, 40);
        ASSERT_EQ(Pebbles().size(), 4u);
        EXPECT_EQ(Selected(), 3);
        EXPECT_EQ(Pebbles()[0]->State0(), 0);

        // The show those four make, saved; a show pebble of it, then the
        // show opened by the open button, which goes to the sort room.
        CPebbleSysOps* ops = GetPebbleSysOps();
        ops->SelectAll(1);
        ASSERT_EQ(ops->AddSelectedToShow(), 0);
        ASSERT_EQ(GetNanoFilmstrip()->SlideCount(), 4u);
        const std::string show = (std::filesystem::path(dir.Path()) / "four.shw").string();
        answers = {show};
        ASSERT_EQ(SaveShow(true), 0);
        ASSERT_TRUE(std::filesystem::exists(show));

        answers = {show};
        LightButton(kShowButton);
        Press(buttons->Button(kShowButton), 44, 40);
        ASSERT_EQ(Pebbles().size(), 5u);
        EXPECT_EQ(long(GetPebbleInfo(Pebbles().back())->kind), long(CPebbleInfo::kShowFile));

        ASSERT_EQ(NewShow(true), 0);
        EXPECT_EQ(GetNanoFilmstrip()->SlideCount(), 0u);
        answers = {show};
        LightButton(kOpenButton);
        Press(buttons->Button(kOpenButton), 44, 40);
        EXPECT_EQ(GetNanoFilmstrip()->SlideCount(), 4u);
        EXPECT_EQ(PendingRoomSwitch(), kRoomSort);
        RunQueue();
    });
}

// Pictures that arrive together (named on the command line, dropped on the
// window, brought by the add buttons) make a group: its pebbles lie around a
// spot of its own, far from the other groups', and none lies piled on
// another.
TEST_F(InRoomWithPictures, PicturesThatArriveTogetherLieApartAroundASpotOfTheirOwn)
{
    // The program's generator seeded: the same spots in every run.
    ProgramRandSeed().SetSeed(20261228);
    RunProgram([&] {
        std::vector<std::vector<CImElement*>> groups;
        auto arrived = [&] {
            std::vector<CImElement*> fresh;
            for (CImElement* p : Pebbles()) {
                bool known = false;
                for (const auto& g : groups)
                    known = known || std::find(g.begin(), g.end(), p) != g.end();
                if (!known)
                    fresh.push_back(p);
            }
            groups.push_back(fresh);
            return fresh.size();
        };
        // Landscape and portrait, as cameras bring them.
        auto pictures = [&](const std::filesystem::path& folder, const std::string& stem, int n) {
            std::filesystem::create_directories(folder);
            std::vector<std::filesystem::path> files;
            for (int i = 0; i < n; ++i) {
                files.push_back(folder / (stem + std::to_string(i) + ".bmp"));
                WritePicture(files.back(), i % 2 ? 60 : 80, i % 2 ? 80 : 60, uint8_t(50 * i), 90, 160);
            }
            return files;
        };
        const std::filesystem::path base(dir.Path());

        ASSERT_EQ(arrived(), 5u) << "the command line's";
        ASSERT_EQ(Drop(pictures(base / "dropped", "d", 4)), 0);
        RunQueue();
        ASSERT_EQ(arrived(), 4u) << "the drop's";
        answers = {pictures(base / "one", "p", 1)[0].string()};
        LightButton(kPictureButton);
        Press(buttons->Button(kPictureButton), 44, 40);
        ASSERT_EQ(arrived(), 1u) << "the picture button's";
        pictures(base / "folder", "f", 3);
        answers = {(base / "folder").string()};
        LightButton(kFolderButton);
        Press(buttons->Button(kFolderButton), 44, 40);
        ASSERT_EQ(arrived(), 3u) << "the folder button's";

        std::vector<CiRect> all, bounds;
        for (size_t g = 0; g < groups.size(); ++g) {
            std::vector<CiRect> at;
            for (CImElement* p : groups[g])
                at.push_back(p->Location());
            const WorstCover worst = MostCovered(at);
            EXPECT_LE(worst.share, kMostCovered) << "group " << g << ": " << worst.Describe();
            CiRect b = at[0];
            for (const CiRect& r : at)
                b = CiRect::Union(b, r);
            bounds.push_back(b);
            all.insert(all.end(), at.begin(), at.end());
        }
        const WorstCover worst = MostCovered(all);
        EXPECT_LE(worst.share, kMostCovered) << "of all " << all.size() << ": " << worst.Describe();
        for (size_t a = 0; a < bounds.size(); ++a)
            for (size_t b = a + 1; b < bounds.size(); ++b)
                EXPECT_TRUE(CiRect::Intersection(bounds[a], bounds[b]).Empty()) << "groups " << a << " and " << b;
    });
}

#ifdef ORVANE_TWAIN_MANAGER
TEST_F(InRoomTest, TheScanButtonBringsAPictureFromTheScannerAsAPebble)
{
    // SANE's test device behind the scanner source manager, both where the
    // program looks: the manager in the Windows folder, the device's
    // settings beside it.
    const std::filesystem::path windows = config.Path();
    std::filesystem::copy_file(ORVANE_TWAIN_MANAGER, windows / "twain_32.so");
    std::ofstream(windows / "twain.conf") << "[test:0]\nmode = Color\ndepth = 8\ntest-picture = Color pattern\n"
                                             "resolution = 50\nbr-x = 40\nbr-y = 30\n";
    ScopedEnv sane("SANE_CONFIG_DIR", InputDir("sane").c_str());
    RunProgram([&] {
        LightButton(kScanButton);
        Press(buttons->Button(kScanButton), 44, 40);
        ASSERT_EQ(Pebbles().size(), 1u);
        CPebbleInfo* info = GetPebbleInfo(Pebbles()[0]);
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(long(info->kind), long(CPebbleInfo::kPicture));
        ASSERT_NE(info->link, nullptr);
        // 40 by 30 millimetres at 50 dots an inch.
        CImage* image = nullptr;
        ASSERT_EQ(info->link->LoadImage(image), 0);
        ASSERT_NE(image, nullptr);
        EXPECT_NEAR(long(image->TotalArea().Width()), 79, 1);
        EXPECT_NEAR(long(image->TotalArea().Height()), 59, 1);
        delete image;
    });
}
#endif

TEST(PebbleKinds, ByTheFileExtensionInAnyCase)
{
    struct {
        const char* path;
        long kind;
    } cases[] = {
        {"/p/a.avi", CPebbleInfo::kMovie},      {"/p/a.AVI", CPebbleInfo::kMovie},
        {"/p/a.shp", CPebbleInfo::kShowPage},   {"/p/a.Shp", CPebbleInfo::kShowPage},
        {"/p/a.ppt", kPresentationPebble},      {"/p/a.PPT", kPresentationPebble},
        {"/p/a.jpg", CPebbleInfo::kPicture},    {"/p/a.avi.bak", CPebbleInfo::kPicture},
        {"/p.avi/name", CPebbleInfo::kPicture}, {"", CPebbleInfo::kPicture},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PebbleKindOfFile(c.path), c.kind) << c.path;
}

}  // namespace
}  // namespace orvane::test
