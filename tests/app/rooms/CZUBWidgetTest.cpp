// The quick show-setup panel in the running program: its six rows and
// their choice lists (through the element layer too), the five memory dots,
// its saved record and the in room's state that holds it, Escape and Enter.
#include "InRoomTestSupport.h"

#include "document/CNanoFilmstrip.h"
#include "widgets/CPopUpMenu.h"

#include <elements/CCoElement.h>

#include <foundation/CStack.h>

#include <cstring>

namespace orvane::test {
namespace {

class ZUBTest : public InRoomTest {
protected:
    CZUBWidget* Panel() const { return buttons->ZUBWidget(); }
    std::vector<long> Choices() const
    {
        std::vector<long> c;
        for (long r = 0; r < Panel()->RowCount(); ++r)
            c.push_back(Panel()->RowChoice(r));
        return c;
    }
    void Choose(const std::vector<long>& choices)
    {
        for (size_t r = 0; r < choices.size(); ++r)
            Panel()->SetRowChoice(long(r), choices[r]);
    }
    std::vector<long> Dots() const
    {
        std::vector<long> d;
        for (long i = 0; i < CZUBRecord::kDots; ++i)
            d.push_back(Panel()->DotImage(i));
        return d;
    }
    void Click(CElement* element)
    {
        const CiRect r = element->LocalToUlvraDesktop(element->LocalLocation());
        Win32InjectMouseMove((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        Pump(4);
        Win32InjectMouseButton(0, TRUE);
        Pump(2);
        Win32InjectMouseButton(0, FALSE);
        Pump(4);
    }
    std::string RowText(long r) const { return Panel()->MainRow(r)->Text(); }
};

using Longs = std::vector<long>;

TEST_F(ZUBTest, SixRowsEachWithItsSixChoicesAtTheirPlaces)
{
    RunProgram([&] {
        ASSERT_TRUE(Panel()->IsValid());
        ASSERT_EQ(Panel()->RowCount(), 6);
        EXPECT_EQ(Choices(), Longs(6, 0));
        const char* firsts[] = {"Pictures: all", "Order: as they lie", "Transitions: favourites",
                                "Timing: click to go on", "Sound: none", "Ending: stop"};
        for (long r = 0; r < 6; ++r) {
            EXPECT_EQ(Panel()->ChoiceCount(r), 6) << r;
            EXPECT_EQ(RowText(r), firsts[r]);
            // The rows one under the other, 35 pixels apart, from the panel's
            // place on the desktop.
            const CiRect at = Panel()->MainRow(r)->LocalToUlvraDesktop(Panel()->MainRow(r)->LocalLocation());
            EXPECT_EQ(at.left, CInOutRoomButtons::kMenuX + 1);
            EXPECT_EQ(at.top, CInOutRoomButtons::kMenuY + 1 + 35 * r);
            EXPECT_EQ(Panel()->ChoiceMenu(r)->ItemCount(), 6);
        }
        // A choice list opens in place of the rows and picks.
        Panel()->OpenChoices(2);
        EXPECT_EQ(Panel()->OpenChoiceMenu(), Panel()->ChoiceMenu(1));
        EXPECT_FALSE(Panel()->MainMenu()->Container()->Shown());
        EXPECT_TRUE(Panel()->ChoiceMenu(1)->Container()->Shown());
        Panel()->PickChoice(2, 4);
        EXPECT_EQ(Panel()->RowChoice(1), 4);
        EXPECT_EQ(RowText(1), "Order: newest first");
        EXPECT_EQ(Panel()->OpenChoiceMenu(), nullptr);
        EXPECT_TRUE(Panel()->MainMenu()->Container()->Shown());
        EXPECT_FALSE(Panel()->ChoiceMenu(1)->Container()->Shown());
    });
}

TEST_F(ZUBTest, ClicksOnARowAndOnAChoiceGoThroughTheElementLayer)
{
    RunProgram([&] {
        OpenPanel();
        ASSERT_TRUE(Panel()->IsShowing());
        Click(Panel()->MainRow(3));
        ASSERT_EQ(Panel()->OpenChoiceMenu(), Panel()->ChoiceMenu(3));
        Click(Panel()->ChoiceMenu(3)->Item(4));
        EXPECT_EQ(Panel()->RowChoice(3), 4);
        EXPECT_EQ(RowText(3), "Timing: 10 seconds");
        EXPECT_TRUE(Panel()->MainMenu()->Container()->Shown());
    });
}

TEST_F(ZUBTest, TheMemoryDotsStoreRecallAndForget)
{
    RunProgram([&] {
        const Longs first = {1, 2, 3, 4, 5, 0}, second = {2, 2, 2, 2, 2, 2};
        Choose(first);
        // An empty dot stores.
        Panel()->PressDot(0, false);
        EXPECT_EQ(Dots(), (Longs{2, 0, 0, 0, 0}));
        EXPECT_EQ(Panel()->CurrentDot(), 0);
        Choose(second);
        Panel()->PressDot(3, false);
        EXPECT_EQ(Dots(), (Longs{1, 0, 0, 2, 0}));
        // A dot that holds a set recalls it.
        Panel()->PressDot(0, false);
        EXPECT_EQ(Choices(), first);
        EXPECT_EQ(Dots(), (Longs{2, 0, 0, 1, 0}));
        // The current dot again changes nothing.
        Choose(second);
        Panel()->PressDot(0, false);
        EXPECT_EQ(Choices(), second);
        // Option empties a dot's look but keeps its set; the current one
        // stops being current.
        Panel()->PressDot(3, true);
        EXPECT_EQ(Dots(), (Longs{2, 0, 0, 0, 0}));
        Panel()->PressDot(0, true);
        EXPECT_EQ(Panel()->CurrentDot(), -1);
        CZUBRecord record;
        Panel()->TakeRecord(record);
        EXPECT_EQ(record.memory[3][0], 2);
        // Pressed again, an emptied dot stores anew.
        Choose(first);
        Panel()->PressDot(3, false);
        Panel()->TakeRecord(record);
        EXPECT_EQ(record.memory[3][1], 2);
        EXPECT_EQ(record.current, 3);
    });
}

TEST_F(ZUBTest, TheRecordGoesThereAndBackAndADamagedOneIsRefused)
{
    RunProgram([&] {
        // Never used: five empty dots, five records of -1, no current dot.
        CStack fresh;
        ASSERT_EQ(Panel()->SaveState(fresh), 0);
        ASSERT_EQ(fresh.Size(), CZUBRecord::kBytes);
        unsigned char bytes[CZUBRecord::kBytes];
        CStack copy;
        ASSERT_EQ(Panel()->SaveState(copy), 0);
        ASSERT_EQ(copy.Pop(bytes, sizeof bytes), 0);
        unsigned char expected[CZUBRecord::kBytes] = {};
        std::memset(expected + 20, 0xFF, 204);
        EXPECT_EQ(std::memcmp(bytes, expected, sizeof bytes), 0);

        Choose({3, 1, 4, 1, 5, 2});
        Panel()->PressDot(2, false);
        Choose({0, 0, 0, 0, 0, 0});
        CStack saved;
        ASSERT_EQ(Panel()->SaveState(saved), 0);
        Panel()->PressDot(2, true);
        // Read back: the dots' looks, the sets and the current one's choices.
        ASSERT_EQ(Panel()->LoadState(saved), 0);
        EXPECT_EQ(Dots(), (Longs{0, 0, 2, 0, 0}));
        EXPECT_EQ(Choices(), (Longs{3, 1, 4, 1, 5, 2}));

        // A current dot of 7 is refused with 2, and nothing changes.
        CZUBRecord bad;
        bad.current = 7;
        unsigned char damaged[CZUBRecord::kBytes];
        bad.Encode(damaged);
        CStack stack;
        ASSERT_EQ(stack.Push(damaged, sizeof damaged), 0);
        EXPECT_EQ(Panel()->LoadState(stack), 2);
        EXPECT_EQ(Dots(), (Longs{0, 0, 2, 0, 0}));
        // A stack short of a record gives the stack's error.
        CStack shortOne;
        ASSERT_EQ(shortOne.Push(damaged, 100), 0);
        EXPECT_NE(Panel()->LoadState(shortOne), 0);
        EXPECT_EQ(Choices(), (Longs{3, 1, 4, 1, 5, 2}));
    });
}

TEST_F(ZUBTest, TheInRoomStateHoldsThePanelAndAnotherVersionLeavesItAlone)
{
    RunProgram([&] {
        Choose({1, 1, 1, 1, 1, 1});
        Panel()->PressDot(4, false);
        ASSERT_EQ(SaveInRoomState(nullptr), 0);
        CStack atom;
        ASSERT_EQ(atom.LoadFromAtom(nullptr, kInRoomStateAtom, "CStack"), 0);
        EXPECT_EQ(atom.Size(), CZUBRecord::kBytes + kStateVersionBytes);

        Panel()->PressDot(4, true);
        Choose({0, 0, 0, 0, 0, 0});
        ASSERT_EQ(LoadInRoomState(nullptr), 0);
        EXPECT_EQ(Choices(), Longs(6, 1));
        EXPECT_EQ(Panel()->CurrentDot(), 4);

        // Another version: read, and left alone.
        CZUBRecord record;
        record.current = 1;
        record.dotImage[1] = 2;
        CStack other;
        unsigned char bytes[CZUBRecord::kBytes];
        record.Encode(bytes);
        char version[kStateVersionBytes] = "version 0.19";
        ASSERT_EQ(other.Push(bytes, sizeof bytes), 0);
        ASSERT_EQ(other.Push(version, sizeof version), 0);
        ASSERT_EQ(other.SaveToAtom(nullptr, kInRoomStateAtom, "CStack"), 0);
        ASSERT_EQ(LoadInRoomState(nullptr), 0);
        EXPECT_EQ(Panel()->CurrentDot(), 4);
        EXPECT_EQ(Choices(), Longs(6, 1));
    });
}

TEST_F(ZUBTest, EscapeClosesThePanelAndItsListAndEnterDoesIt)
{
    RunProgram([&] {
        OpenPanel();
        Panel()->OpenChoices(1);
        ASSERT_NE(Panel()->OpenChoiceMenu(), nullptr);
        CElement* hit = nullptr;
        RoomKey escape = RoomKey::Down(VK_ESCAPE);
        CZUBWidget::PanelKeyProc(Panel()->PanelSet(), &hit, &escape);
        EXPECT_EQ(hit, Panel()->PanelSet());
        EXPECT_FALSE(Panel()->IsShowing());
        EXPECT_EQ(Panel()->OpenChoiceMenu(), nullptr);
        OpenPanel();
        EXPECT_TRUE(Panel()->MainMenu()->Container()->Shown()) << "the rows are back";

        // Enter: doit, which closes the panel and, without pebbles, tells so.
        messages.clear();
        RoomKey enter = RoomKey::Down(VK_RETURN);
        hit = nullptr;
        CZUBWidget::PanelKeyProc(Panel()->PanelSet(), &hit, &enter);
        EXPECT_EQ(hit, Panel()->PanelSet());
        EXPECT_FALSE(Panel()->IsShowing());
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0], "There are no pictures to make a show from.");
    });
}

class ZUBWithPictures : public ZUBTest {
protected:
    std::vector<std::filesystem::path> CommandLineFiles() override { return Pictures(2); }
};

TEST_F(ZUBWithPictures, DoitBuildsTheShowAndLeavingTheRoomMarksItChanged)
{
    RunProgram([&] {
        OpenPanel();
        Panel()->DoIt();
        EXPECT_FALSE(Panel()->IsShowing());
        EXPECT_EQ(GetNanoFilmstrip()->SlideCount(), 2u);
        EXPECT_EQ(Panel()->showBuilt, 1);
        EXPECT_FALSE(GetNanoFilmstrip()->modified);
        EXPECT_EQ(Queued(), 1u) << "the playback waits in the queue";
        app->AsySysQ().RemoveAll();
        // Leaving the room: the built show counts as changed.
        CCFEntryParms parms;
        InRoomLeave(nullptr, room, parms);
        EXPECT_EQ(Panel()->showBuilt, 0);
        EXPECT_TRUE(GetNanoFilmstrip()->modified);
        InRoomEnter(nullptr, room, parms);
    });
}

}  // namespace
}  // namespace orvane::test
