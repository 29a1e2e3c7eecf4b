// The pebble name tip over the shared pebble container (640 by 360, the
// desk's root at the desktop's origin), on the test clock.
#include "../arrange/PebbleTestSupport.h"

#include "KeptAsFound.h"

#include "widgets/CPopUpHelp.h"
#include "widgets/CPopUpName.h"

#include <elements/CTxElement.h>

#include <foundation/CAppl.h>
#include <imaging/CImage.h>
#include <foundation/CIntlSupport.h>
#include <win32/Win32Time.h>
#include <win32/Win32Windows.h>

#include <memory>
#include <string>

namespace orvane::test {
namespace {

// Fixture with a built tip whose hover delay and fade both last 250 ms, hosted by the desk's root.
// Nothing happens between calls: a test moves the pointer, steps the clock and calls Tick to see
// the effect.
class PopUpName : public PebbleTest {
protected:
    void SetUp() override
    {
        PebbleTest::SetUp();
        if (HasFatalFailure())
            return;
        // The services table is global, so it is emptied here to keep a switch wired elsewhere
        // from turning the tips off.
        NameTipServices() = CNameTipServices();
        Win32SetDesktopSize(1024, 768);
        Win32SetTestClock(10000);
        // Desktop, clock and pointer are set before the tip is made, so anything it reads from
        // them is already under the test's control.
        MoveTo(C2iVector(600, 340));
        tip = std::make_unique<CPopUpName>(container, desk.get(), nullptr);
        ASSERT_EQ(tip->BuildTip(1), 0);
        tip->SetDelaySeconds(0.25f);
        tip->SetFadeSeconds(0.25f);
        // A plain view of the tip's element, not owned by the fixture.
        text = dynamic_cast<CTxElement*>(tip->TipElement());
        ASSERT_NE(text, nullptr);
    }
    void TearDown() override
    {
        // The language is global and one test changes it. The tip goes before the base TearDown
        // because it was built on the container and the desk.
        CIntlSupport::SetLanguage(kIntlEuropean);
        tip.reset();
        Win32UseSystemClock();
        Win32SetDesktopSize(0, 0);
        PebbleTest::TearDown();
    }

    static void MoveTo(const C2iVector& p) { Win32InjectMouseMove(int(p.x), int(p.y)); }
    // The pointer brought to p and left there past the hover delay: a tip
    // shown before fades out first, the next beat shows the new one.
    void RestAt(const C2iVector& p)
    {
        MoveTo(p);
        // This beat notices the new place. The 300 ms then outlast both the delay and the fade, so
        // the second beat ends an old tip and the third shows the new one; with no old tip the
        // second already shows it.
        tip->Tick();
        Win32StepTestClock(300);
        tip->Tick();
        tip->Tick();
    }
    // The pebble's picture replaced by an opaque one of its own size, clear
    // in the clear rectangle.
    static void GivePicture(CImElement* pebble, const CiRect& clear = CiRect())
    {
        const CiRect at = pebble->Location();
        auto* picture = new CImage(CImCreation(CAppl::Appl()->SpoolEnv(), static_cast<unsigned long>(at.Width()),
                                               static_cast<unsigned long>(at.Height())));
        ASSERT_TRUE(picture->IsValid());
        picture->SetIVs(0xFF808080ul);
        if (clear.Width() > 0) {
            // The active area limits the fill to the given rectangle, in the picture's own
            // coordinates, and is reset so that the picture is whole again. The default empty
            // rectangle skips this and leaves the picture opaque.
            picture->SetActiveArea(clear);
            picture->SetIVs(0ul);
            picture->ResetActiveArea();
        }
        ASSERT_EQ(pebble->SetImage(picture, 0, 1, 1, 0, 0), 0);
    }
    std::string Shown() const { return text->Text(); }
    // The expected text is read from the pebble's own link, so the tests do not depend on how
    // PebbleAt forms the image name.
    const char* NameOf(CImElement* pebble) const { return GetPebbleInfo(pebble)->link->ImageName(); }

    std::unique_ptr<CPopUpName> tip;
    CTxElement* text = nullptr;
    // The tips' table comes back as the test found it, whatever it wired.
    KeptAsFound<CNameTipServices> keptTips{NameTipServices()};
};

TEST_F(PopUpName, TheTipIsAClearTextOfTheHostAboveEverything)
{
    EXPECT_STREQ(text->Name(), "pebble name");
    EXPECT_EQ(text->Parent(), desk.get());
    EXPECT_EQ(text->Priority(), CPopUpName::kTipPriority);
    // A built tip is kept unseen by its opacity until a name is due.
    EXPECT_FLOAT_EQ(text->TxOpacity(), 0.0f);
    EXPECT_FALSE(tip->IsShowing());

    EXPECT_TRUE(tip->IsValid());

    // Without a host BuildTip reports 9 instead of 0 and the tip stays invalid, but asking whether
    // it is visible must still work.
    CPopUpName hostless(container, nullptr, nullptr);
    EXPECT_FALSE(hostless.IsValid());
    EXPECT_EQ(hostless.BuildTip(1), 9);
    EXPECT_FALSE(hostless.IsValid());
    EXPECT_FALSE(hostless.IsTipVisible());
}

TEST_F(PopUpName, RestingShowsTheNameAndMovingFadesItOverTheFadeTime)
{
    CImElement* pebble = PebbleAt("beach", CiRect(100, 100, 130, 140));
    ASSERT_NE(pebble, nullptr);
    MoveTo(C2iVector(120, 110));
    tip->Tick();
    // 240 ms is just short of the 250 ms delay; the further 20 below bring the rest to 260 and the
    // tip appears.
    Win32StepTestClock(240);
    tip->Tick();
    EXPECT_FALSE(tip->IsShowing()) << "not before the hover delay";
    EXPECT_FLOAT_EQ(text->TxOpacity(), 0.0f);
    Win32StepTestClock(20);
    tip->Tick();
    ASSERT_TRUE(tip->IsShowing());
    EXPECT_EQ(Shown(), NameOf(pebble));
    EXPECT_FLOAT_EQ(text->TxOpacity(), 1.0f);
    EXPECT_EQ(tip->TippedElement(), pebble);

    // The pointer moves: the fade runs while it rests at its new place.
    MoveTo(C2iVector(125, 112));
    tip->Tick();
    EXPECT_TRUE(tip->IsFading());
    // The steps add up against a fade of 250 ms: 125 leaves half, 175 leaves 0.3, and 275 is past
    // the end, where the opacity stops at 0.
    const struct {
        unsigned long step;
        float opacity;
    } fade[] = {{125, 0.5f}, {50, 0.3f}, {100, 0.0f}};
    for (const auto& f : fade) {
        Win32StepTestClock(f.step);
        tip->Tick();
        EXPECT_NEAR(text->TxOpacity(), f.opacity, 1e-4) << f.step;
    }
    EXPECT_FALSE(tip->IsShowing());
    EXPECT_FALSE(tip->IsFading());

    // Still resting there: the same pebble's text is shown again at once.
    const std::string before = Shown();
    // The 275 ms of fading also counted as rest at the new place and exceed the hover delay, so a
    // single beat is enough.
    tip->Tick();
    EXPECT_TRUE(tip->IsShowing());
    EXPECT_FLOAT_EQ(text->TxOpacity(), 1.0f);
    EXPECT_EQ(Shown(), before);
    // and only once for this rest.
    tip->Dismiss();
    EXPECT_EQ(tip->TippedElement(), nullptr);
    Win32StepTestClock(300);
    tip->Tick();
    EXPECT_FALSE(tip->IsShowing());
    Win32StepTestClock(300);
    tip->Tick();
    EXPECT_FALSE(tip->IsShowing()) << "a dismissed tip waits for the next rest";

    // A disabled tip shows nothing new; a fade of no length ends at once.
    tip->Restart(0);
    // Each rest from here on is one pixel further along, because only a moved pointer begins a new
    // rest.
    RestAt(C2iVector(121, 111));
    EXPECT_FALSE(tip->IsShowing());
    tip->Restart(1);
    tip->SetFadeSeconds(0);
    RestAt(C2iVector(122, 111));
    ASSERT_TRUE(tip->IsShowing());
    MoveTo(C2iVector(123, 111));
    tip->Tick();
    EXPECT_FALSE(tip->IsShowing());
    EXPECT_FLOAT_EQ(text->TxOpacity(), 0.0f);
}

TEST_F(PopUpName, NoTipWithoutAPictureUnderThePointerOrOnATransparentCorner)
{
    // The rectangles give top, left, bottom, right. The two pebbles overlap, and the upper one's
    // clear corner lies wholly over the lower one.
    CImElement* below = PebbleAt("below", CiRect(100, 100, 130, 140));
    CImElement* above = PebbleAt("above", CiRect(110, 110, 140, 150));
    ASSERT_TRUE(below && above);
    GivePicture(below);
    GivePicture(above, CiRect(0, 0, 10, 10));
    // The pointer works in desktop coordinates, so the upper pebble's corner is converted before
    // points are derived from it.
    const C2iVector origin = above->LocalToUlvraDesktop(C2iVector(0, 0));
    const struct {
        const char* what;
        C2iVector at;
        // What is hit and what is tipped differ over the bare container: it is found under the
        // pointer but has no name to show.
        CElement* hit;
        CImElement* tipped;
    } cases[] = {
        {"the upper pebble", C2iVector(origin.x + 20, origin.y + 20), above, above},
        {"its clear corner over the lower one", C2iVector(origin.x + 2, origin.y + 2), below, below},
        {"the container alone", C2iVector(400, 300), container, nullptr},
        {"outside the container", C2iVector(700, 20), nullptr, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        tip->Dismiss();
        RestAt(c.at);
        EXPECT_EQ(tip->HitTest(container), c.hit);
        if (c.tipped) {
            EXPECT_TRUE(tip->IsShowing());
            EXPECT_EQ(tip->TippedElement(), c.tipped);
            EXPECT_EQ(Shown(), NameOf(c.tipped));
        } else {
            EXPECT_EQ(tip->TippedElement(), nullptr);
        }
    }
    // A hidden pebble is passed over.
    MoveTo(C2iVector(origin.x + 20, origin.y + 15));
    EXPECT_EQ(tip->HitTest(container), above);
    above->Hide(0);
    EXPECT_EQ(tip->HitTest(container), below);
}

TEST_F(PopUpName, TheTipStandsAboveThePointerInsideTheContainer)
{
    // One pebble over the whole container.
    CImElement* pebble = PebbleAt("everywhere", CiRect(0, 0, 360, 640));
    ASSERT_NE(pebble, nullptr);
    GivePicture(pebble);
    RestAt(C2iVector(300, 200));
    ASSERT_TRUE(tip->IsShowing());
    // The size is measured from a first showing rather than fixed, since it depends on the name
    // and the font. The width w leaves out the margin that the element carries.
    const long h = text->Location().Height();
    const long w = text->Location().Width() - CPopUpHelp::kMargin;
    ASSERT_GT(h, 0);
    ASSERT_GT(w, 0);
    // The text starts at the pointer's x and ends at its y unless an edge is in the way. At x 635
    // it is moved left to finish at 630; at y 3 its top stops at 0, which puts its bottom at h.
    const struct {
        const char* what;
        C2iVector at;
        long left, bottom;
    } cases[] = {
        {"in the middle", C2iVector(300, 200), 300, 200},
        {"near the right edge", C2iVector(635, 200), 640 - 10 - w, 200},
        {"near the top", C2iVector(50, 3), 50, h},
        {"near the bottom", C2iVector(50, 359), 50, 359},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RestAt(c.at);
        ASSERT_TRUE(tip->IsShowing());
        const CiRect at = text->Location();
        EXPECT_EQ(at.left, c.left);
        EXPECT_EQ(at.bottom, c.bottom);
        EXPECT_EQ(at.Height(), h);
        // Showing the same name again does not widen the tip.
        EXPECT_EQ(at.Width(), w + CPopUpHelp::kMargin);
        EXPECT_GE(at.top, 0);
        EXPECT_LE(at.left + w, 640 - CPopUpHelp::kMargin);
    }
}

TEST_F(PopUpName, LongNamesAreCutByWholeCharacters)
{
    const std::string thirty = "abcdefghijklmnopqrstuvwxyz1234";
    // Shift-JIS: each pair is one character.
    std::string kana15, kana14;
    for (int i = 0; i < 15; ++i)
        kana15 += "\x82\xA0";
    kana14 = kana15.substr(0, 28);
    // The limit counts characters, not bytes, and depends on the language. European names keep 24,
    // and 25 are cut to 20 and the dots. Under Kanji 14 fit and 15 are cut to 11, whether they
    // take two bytes each (22 bytes kept) or one (11 bytes kept).
    const struct {
        EIntlConstants language;
        std::string name, shown;
    } cases[] = {
        {kIntlEuropean, thirty, thirty.substr(0, 20) + "..."},
        {kIntlEuropean, thirty.substr(0, 24), thirty.substr(0, 24)},
        {kIntlEuropean, thirty.substr(0, 25), thirty.substr(0, 20) + "..."},
        // From the Windows character set into the Mac one.
        {kIntlEuropean, "Caf\xE9.jpg", "Caf\x8E.jpg"},
        {kIntlKanji, kana15, kana15.substr(0, 22) + "..."},
        {kIntlKanji, kana14, kana14},
        {kIntlKanji, thirty.substr(0, 15), thirty.substr(0, 11) + "..."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CIntlSupport::SetLanguage(c.language);
        char shown[CPopUpName::kNameRoom];
        CPopUpName::TipText(shown, c.name.c_str());
        EXPECT_EQ(std::string(shown), c.shown);
    }
}

TEST_F(PopUpName, TheRoomsHeartbeatFollowsTheMainMenusSwitch)
{
    CImElement* pebble = PebbleAt("switch", CiRect(100, 100, 130, 140));
    ASSERT_NE(pebble, nullptr);
    // Static so that the lambdas can read them without capturing; they are read anew on each call,
    // so a case only has to set them.
    static bool wanted, menuShowing;
    const struct {
        const char* what;
        bool wire, wanted, menuShowing, element;
    } cases[] = {
        {"before the main menu is made", false, false, false, true},
        {"tips on", true, true, false, true},
        {"tips off", true, false, false, false},
        {"the main menu open", true, true, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // An empty table counts as tips on, which the first case relies on.
        NameTipServices() = CNameTipServices();
        if (c.wire) {
            wanted = c.wanted;
            menuShowing = c.menuShowing;
            NameTipServices().tipsWanted = [] { return wanted; };
            NameTipServices().mainMenuShowing = [] { return menuShowing; };
        }
        // Hidden first, then shown by a tip that was on.
        for (unsigned char start : {0, 1}) {
            tip->ShowTipElement(start);
            tip->Dismiss();
            Win32StepTestClock(300);
            // The x alternates between 111 and 110 through all the cases, so each round begins a
            // new rest.
            MoveTo(C2iVector(start ? 110 : 111, 110));
            // Three beats as in RestAt: one to notice the move and two after the delay.
            TrackNameTip(tip.get());
            Win32StepTestClock(300);
            TrackNameTip(tip.get());
            TrackNameTip(tip.get());
            EXPECT_EQ(tip->IsTipVisible(), c.element);
            EXPECT_EQ(tip->TippedElement() == pebble, c.element) << "a tip only while they are on";
        }
    }
    // A null tip must be accepted; the call only has to return.
    TrackNameTip(nullptr);
}

}  // namespace
}  // namespace orvane::test
