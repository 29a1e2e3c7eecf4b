#include "shell/AskTablet.h"

#include "ZavidezaTestSupport.h"

#include <elements/CElement.h>
#include <elements/CHoCanvas.h>
#include <elements/CImElement.h>
#include <elements/CIxImage.h>
#include <elements/CTxElement.h>

#include <functional>
#include <string>

namespace orvane::test {
namespace {

// Input given while the tablet is up, from the layer's input hook: the
// tablet's loop and a button's press loop both poll the input.
struct Script {
    std::function<void()> step;
    static void Run(void* self)
    {
        auto* s = static_cast<Script*>(self);
        if (s->step)
            s->step();
    }
};

C2iVector CentreOf(CElement* e)
{
    CiRect r = e->LocalLocation();
    return e->LocalToUlvraDesktop(C2iVector((r.left + r.right) / 2, (r.top + r.bottom) / 2));
}

void MoveTo(const C2iVector& p) { Win32InjectMouseMove(int(p.x), int(p.y)); }

void Key(int vk)
{
    Win32InjectKey(vk, TRUE);
    Win32InjectKey(vk, FALSE);
}

long Look(CElement* button)
{
    auto* image = dynamic_cast<CImElement*>(button);
    return image && image->IxImage() ? image->IxImage()->Index() : -1;
}

class AskTabletTest : public ZavidezaTest {
protected:
    void SetUp() override
    {
        ZavidezaTest::SetUp();
        if (HasFatalFailure())
            return;
        BringUp();
        Win32SetInputHook(&Script::Run, &script);
    }

    CElement* Container() const { return RegisteredAskTablet(); }
    CElement* Part(const char* name) const { return Container() ? Container()->FindByPathName(name) : nullptr; }
    bool Up() const { return Container() && Container()->Visible(); }

    // The steps of a click on the named button once the tablet is up: press,
    // then release once the pressed look shows (outside first when asked).
    void ClickWhenUp(const char* name, bool releaseOutside = false)
    {
        phase = 0;
        script.step = [this, name, releaseOutside] {
            if (!Up())
                return;
            CElement* button = Part(name);
            if (!button)
                return;
            if (phase == 0) {
                MoveTo(CentreOf(button));
                Win32InjectMouseButton(0, TRUE);
                phase = 1;
            } else if (phase == 1 && Look(button) == 1) {
                if (releaseOutside) {
                    MoveTo(C2iVector(5, 5));
                    phase = 2;
                } else {
                    Win32InjectMouseButton(0, FALSE);
                    phase = 3;
                }
            } else if (phase == 2 && Look(button) == 0) {
                Win32InjectMouseButton(0, FALSE);
                phase = 3;
            }
        };
    }
    void KeyWhenUp(int vk)
    {
        script.step = [this, vk, done = false]() mutable {
            if (Up() && !done) {
                done = true;
                Key(vk);
            }
        };
    }

    Script script;
    int phase = 0;
};

TEST_F(AskTabletTest, AnswersByKeysAndButtons)
{
    struct Case {
        const char* what;
        bool withCancel;
        int key;              // 0: a click on button
        const char* button;
        long expected;
    } cases[] = {
        {"Enter", true, VK_RETURN, nullptr, 0},
        {"Escape without Cancel", false, VK_ESCAPE, nullptr, 26},
        {"Escape with Cancel", true, VK_ESCAPE, nullptr, 26},
        {"the OK button", true, 0, "ask tablet ok", 0},
        {"the Cancel button", true, 0, "ask tablet cancel", 24},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.key)
            KeyWhenUp(c.key);
        else
            ClickWhenUp(c.button);
        EXPECT_EQ(AskTablet("Replace the picture?", c.withCancel), c.expected);
        // Put away: hidden, its text gone, the buttons in their normal look.
        EXPECT_FALSE(Up());
        auto* text = dynamic_cast<CTxElement*>(Part("ask tablet text"));
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->TxString(), nullptr);
        EXPECT_EQ(dynamic_cast<CImElement*>(Part("ask tablet ok"))->ImageIndex(), 0);
    }
}

TEST_F(AskTabletTest, TheChoiceAnswersByItsThreeLabelledButtons)
{
    struct Case {
        const char* what;
        int key;
        const char* button;
        long expected;
    } cases[] = {
        {"act", 0, "ask tablet act", 0},
        {"dont act", 0, "ask tablet dont act", 26},
        {"cancel act", 0, "ask tablet cancel act", 24},
        {"Enter", VK_RETURN, nullptr, 0},
        {"Escape", VK_ESCAPE, nullptr, 24},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string seen;
        if (c.key) {
            KeyWhenUp(c.key);
        } else {
            ClickWhenUp(c.button);
            auto click = script.step;
            script.step = [&, click] {
                // What is on the tablet while it asks.
                if (Up() && seen.empty()) {
                    auto* act = dynamic_cast<CTxElement*>(Part("ask tablet act"));
                    seen = std::string(act->Text()) + "|" + (Part("ask tablet ok")->Visible() ? "ok" : "no ok") + "|" +
                           (Part("ask tablet cancel")->Visible() ? "cancel" : "no cancel");
                }
                click();
            };
        }
        EXPECT_EQ(AskTabletChoice("Save the changes?", "Save", "Don't Save", "Cancel"), c.expected);
        if (!c.key) {
            EXPECT_EQ(seen, "Save|no ok|no cancel");
        }
    }
}

TEST_F(AskTabletTest, RefusesWithoutATabletAnEmptyTextOrASecondTablet)
{
    // An empty text: nothing shown. The choice allows it.
    script.step = [this] { EXPECT_FALSE(Up()); };
    EXPECT_EQ(AskTablet("", true), 16);
    EXPECT_EQ(AskTablet(nullptr, false), 16);
    KeyWhenUp(VK_RETURN);
    EXPECT_EQ(AskTabletChoice("", "a", "b", "c"), 0);

    // A second tablet while one is up.
    long inner = -1;
    bool frameHidden = false;
    script.step = [&] {
        if (!Up() || inner != -1)
            return;
        frameHidden = !Part("dialog base|ok button")->Visible() && !Part("dialog base|cancel button")->Visible();
        inner = AskTablet("again", false);
        Key(VK_RETURN);
    };
    EXPECT_EQ(AskTablet("first", true), 0);
    EXPECT_EQ(inner, 17);
    EXPECT_TRUE(frameHidden);  // the frame's own buttons never show

    // A second registration keeps the first; without one there is no tablet.
    CElement* registered = Container();
    EXPECT_EQ(RegisterAskTablet(app->MainCanvas()->Root()), 15);
    EXPECT_EQ(Container(), registered);
    ForgetAskTablet();
    EXPECT_EQ(AskTablet("anyone?", true), 15);
    EXPECT_EQ(AskTabletChoice("anyone?", "a", "b", "c"), 15);
    EXPECT_EQ(RegisterAskTablet(app->MainCanvas()->Root()->FindByPathName("map room")), 14);
    EXPECT_EQ(RegisterAskTablet(app->MainCanvas()->Root()), 0);
    EXPECT_FALSE(AskTabletAnswered(15));
    EXPECT_FALSE(AskTabletAnswered(17));
}

TEST_F(AskTabletTest, APressReleasedOutsideAnswersNothing)
{
    ClickWhenUp("ask tablet ok", true);
    auto press = script.step;
    script.step = [&, press] {
        press();
        if (phase == 3 && Up()) {
            // Released outside: still up, OK in its normal look; Escape then.
            EXPECT_EQ(Look(Part("ask tablet ok")), 0);
            phase = 4;
            Key(VK_ESCAPE);
        }
    };
    EXPECT_EQ(AskTablet("Delete the slide?", true), 26);
}

TEST_F(AskTabletTest, ALoopEndedByAnotherIsNotAnAnswer)
{
    // An answer of the last showing does not carry over into the next one.
    KeyWhenUp(VK_RETURN);
    EXPECT_EQ(AskTabletChoice("Save the changes?", "Save", "Don't Save", "Cancel"), 0);
    script.step = [this] {
        if (Up())
            app->StopNested();
    };
    long result = AskTabletChoice("Save the changes?", "Save", "Don't Save", "Cancel");
    EXPECT_EQ(result, 25);
    EXPECT_FALSE(AskTabletAnswered(result));  // never "don't save"
    // A press on OK released outside, then the loop ended by another: no OK.
    ClickWhenUp("ask tablet ok", true);
    auto press = script.step;
    script.step = [&, press] {
        press();
        if (phase == 3 && Up())
            app->StopNested();
    };
    EXPECT_EQ(AskTablet("Delete the slide?", true), 25);
}

}  // namespace
}  // namespace orvane::test
