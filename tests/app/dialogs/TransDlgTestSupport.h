// The transition dialogs on the edit room's elements, for their tests: the
// room of EditRoomTestSupport.h with the two dialogs, the two side panels
// with their previews and frames, the list's row templates; the installed
// transitions, the show document with its 60 blank slides, and the two
// favourite panels of the lower corners.
#pragma once

#include "dialogs/CFiveFavs.h"
#include "dialogs/CInTransDlg.h"
#include "dialogs/COutTransDlg.h"
#include "document/CNanoFilmstrip.h"
#include "document/CSeqElement.h"
#include "playback/CImTransMgr.h"
#include "playback/CUITrans.h"
#include "widgets/CTabScrollMenu.h"
#include "shell/EditDialogState.h"

#include "EditRoomTestSupport.h"
#include "ShowPageTestSupport.h"

#include <elements/CHoCanvas.h>
#include <elements/CImElement.h>

#include <foundation/CIntlSupport.h>

#include <win32/Win32.h>

#include <memory>
#include <string>

namespace orvane::test {

// Splices the two transition dialogs and their side panels into the edit room's resource text and
// brings the dialogs up on it. The template functions return text fragments, which SetUp writes to
// the room's file before the room is made. The transition manager is then made known to the
// program and the show document created, so that both exist when the dialogs are set up with their
// favourite panels. The static helpers reach the slides through the shared film strip, so they
// work only while the show document exists.
inline std::string TransDialogTemplate(const char* name, const char* scroll)
{
    // Writes one child element. The extra text goes directly before the closing brace, so it must
    // consist of whole lines with their newline, or be empty.
    auto e = [](const char* n, const char* kind, const char* rect, const char* extra = "") {
        return std::string("            element \"") + n + "\" {\n                kind " + kind + "\n                rect " +
               rect + "\n" + extra + "            }\n";
    };
    // The dialog is 300 x 200 and starts hidden. Its children count from its own corner, so the
    // base at 0 0 300 200 covers it whole.
    std::string s = std::string("        element \"") + name + "\" {\n            kind element\n"
                    "            rect 100 100 400 300\n            hidden\n";
    s += e("done", "image", "150 160 190 180", "                image 1 2\n");
    s += "            element \"dialog base\" {\n                kind element\n                rect 0 0 300 200\n"
         "                element \"ok button\" {\n                    kind element\n                    rect 10 170 40 190\n"
         "                }\n"
         "                element \"cancel button\" {\n                    kind element\n                    rect 50 170 80 190\n"
         "                }\n            }\n";
    // This name and the dialog's own are the two things in which the dialogs differ; the rest of
    // the text is the same for both.
    s += std::string("            element \"") + scroll + "\" {\n                kind element\n"
         "                rect 10 20 200 146\n"
         "                element \"scroll button\" {\n                    kind element\n"
         "                    rect 0 0 10 10\n                }\n            }\n";
    s += e("turtle", "image", "10 160 30 180", "                image 1\n");
    s += e("hare", "image", "150 160 170 180", "                image 1\n");
    // The slider button is 8 wide and begins at -2, so at rest it hangs 2 pixels over the left end
    // of the 110 pixel base.
    s += "            element \"slider base\" {\n                kind element\n                rect 40 160 150 180\n"
         "                element \"slider button\" {\n                    kind element\n"
         "                    rect -2 0 6 10\n                }\n            }\n";
    s += e("dice", "image", "200 160 220 180", "                image 1\n");
    s += "        }\n";
    return s;
}

// The rect places the panel in the room. Both callers pass one of 80 x 60, such as 10 360 90 420,
// so the preview at 0 0 80 60 fills its panel exactly.
inline std::string TransPanelTemplate(const char* name, const char* preview, const char* rect)
{
    std::string s = std::string("        element \"") + name + "\" {\n            kind element\n            rect " + rect +
                    "\n";
    s += std::string("            element \"") + preview +
         "\" {\n                kind image\n                rect 0 0 80 60\n            }\n";
    // The four frame names are the same in both panels, so a name alone does not tell which
    // panel's piece is meant.
    for (const char* frame : {"trans left", "trans top", "trans right", "trans bottom"})
        s += std::string("            element \"") + frame +
             "\" {\n                kind element\n                rect 0 0 2 2\n            }\n";
    s += "        }\n";
    return s;
}

// The edit room with the dialogs and panels, and the list's templates.
inline std::string TransRoomResources()
{
    std::string s = EditRoomResources();
    const std::string marker = "        element \"text fx dialog\"";
    const size_t at = s.find(marker);
    // The new elements go in at the start of the text fx dialog's line and so become its siblings.
    // If the marker is not found, insert throws std::out_of_range instead of building a room
    // without the dialogs.
    s.insert(at, TransDialogTemplate("in trans dialog", "in scroll") +
                     TransDialogTemplate("out trans dialog", "out scroll") +
                     TransPanelTemplate("prev trans panel", "prev imel", "10 360 90 420") +
                     TransPanelTemplate("next trans panel", "next imel", "550 360 630 420"));
    // These templates stand at the top level, outside the room. The row and its text share the
    // size 180 x 21, so a text laid over a row covers it.
    s += "element \"scroll element\" {\n    kind image\n    rect 0 0 180 21\n    image 1\n    opacity 0\n}\n";
    for (const char* text : {"intrans text", "outtrans text"})
        s += std::string("element \"") + text +
             "\" {\n    kind text\n    rect 0 0 180 21\n    font \"Liberation Sans\" 12\n    textorigin 8 15\n}\n";
    return s;
}

class TransDlgTest : public ShowPageTest {
protected:
    void SetUp() override
    {
        ShowPageTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_NO_FATAL_FAILURE(BringUp());
        const std::string text = TransRoomResources();
        // The enlarged text has to be in the file before Make is called on the next line.
        WriteBytes(room.path, std::vector<unsigned char>(text.begin(), text.end()));
        ASSERT_NE(room.Make(app->MainCanvas()->Root()), nullptr);
        ASSERT_EQ(app->SetupCodeFragments(nullptr), 0);
        manager = std::make_unique<CImTransMgr>();
        ASSERT_EQ(manager->LoadPlugIns(), 0);
        // A negative index means that no transition has this name, so both must have come with the
        // plug-ins.
        ASSERT_GE(manager->IndexOfTransition("Dissolve"), 0);
        ASSERT_GE(manager->IndexOfTransition("Cut"), 0);
        // The pointer is lent; the fixture keeps the manager and clears the pointer again before
        // deleting it.
        SetTransMgr(manager.get());
        // Shown and hidden at once: the tests look at the result, not the show.
        SetUITransitionsOn(false);
        ASSERT_EQ(CreateShowDocument(nullptr, nullptr), 0);
        inPanel = std::make_unique<CFiveFavs>();
        ASSERT_EQ(inPanel->Setup("in trans"), 0);
        outPanel = std::make_unique<CFiveFavs>();
        ASSERT_EQ(outPanel->Setup("out trans"), 0);
        in = std::make_unique<CInTransDlg>();
        ASSERT_EQ(in->Setup(inPanel.get()), 0);
        out = std::make_unique<COutTransDlg>();
        ASSERT_EQ(out->Setup(outPanel.get()), 0);
        // The state is shared by the whole program, so it is set to none after both Setup calls,
        // and a test starts with no dialog counted as open.
        EditDialogState = kEditDialogNone;
    }
    void TearDown() override
    {
        // The dialogs go first, since they were given pointers to the panels, and the panels go
        // before the room is closed.
        in.reset();
        out.reset();
        inPanel.reset();
        outPanel.reset();
        DestroyNanoFilmstrip();
        room.Close();
        // Cleared while the manager still exists, so the shared pointer never names a deleted one.
        SetTransMgr(nullptr);
        SetUITransitionsOn(true);
        manager.reset();
        app->ReleaseCodeFragments();
        EditDialogState = kEditDialogNone;
        CIntlSupport::SetLanguage(kIntlEuropean);
        Win32UseSystemClock();
        ShowPageTest::TearDown();
    }

    // The strip is used unchecked, so this is valid only between CreateShowDocument and
    // DestroyNanoFilmstrip.
    static CSequence& Slides() { return *GetNanoFilmstrip()->Sequence(); }
    static CSeqElement* Slide(unsigned long i) { return Slides()[i]; }
    // Slide i marked as the film strip marks the selection and the current slide.
    static void Mark(std::initializer_list<unsigned long> marked)
    {
        // Clearing first makes each call stand by itself: Mark({1, 3}) followed by Mark({2})
        // leaves slide 2 alone marked, and Mark({}) clears them all.
        for (unsigned long i = 0; i < Slides().Count(); ++i)
            Slide(i)->state = CSeqElement::kPlain;
        for (unsigned long i : marked)
            Slide(i)->state = CSeqElement::kCurrent;
    }
    // The current slide of a strip without an indicator is its window's first.
    static void SetCurrent(long i) { GetNanoFilmstrip()->ScrollTo(i); }
    // Writes the transition straight into the slide, past the dialogs, so a test can fix what a
    // dialog will find there.
    static void Name(unsigned long i, const char* name, float speed)
    {
        Slide(i)->SetTransitionName(name);
        Slide(i)->speed = speed;
    }
    static std::string NameOf(unsigned long i) { return Slide(i)->TransitionName(); }
    static std::string Selected(const CInTransDlg& d)
    {
        // A null name becomes an empty string, because a std::string must not be built from null.
        const char* name = d.SelectedName();
        return name ? name : "";
    }

    EditRoomElements room;
    std::unique_ptr<CImTransMgr> manager;
    std::unique_ptr<CFiveFavs> inPanel;
    std::unique_ptr<CFiveFavs> outPanel;
    std::unique_ptr<CInTransDlg> in;
    std::unique_ptr<COutTransDlg> out;
};

}  // namespace orvane::test
