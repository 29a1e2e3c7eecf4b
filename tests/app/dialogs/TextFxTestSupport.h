// The text fx dialog on the edit room's elements, for its tests: a 320 x
// 240 black preview, a page of its size, a style of size 24, the text fx
// favourites, and helpers to make, move and type texts.
#pragma once

#include "dialogs/CTextFxDlg.h"

#include "dialogs/CFiveFavs.h"
#include "playback/CAnimMgr.h"
#include "playback/CAnimString.h"
#include "playback/CLayoutPage.h"
#include "playback/CTextInfo.h"
#include "playback/CTxElem.h"

#include "EditRoomTestSupport.h"
#include "ShowPageTestSupport.h"

#include <elements/CHoCanvas.h>
#include <elements/CImElement.h>
#include <elements/CPositioner.h>
#include <elements/CTeCanvas.h>
#include <elements/CTxElement.h>

#include <foundation/CIntlSupport.h>
#include <foundation/CMemBlock.h>
#include <imaging/CImage.h>

#include <win32/Win32.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace orvane::test {

// Brings up a text fx dialog with its element pointers assigned from the edit room's elements,
// then lets tests make, move, type and draw texts through it. The base fixture starts the program,
// the room supplies the elements, and the dialog is registered in its own static pointer and lent
// the favourites panel. A derived fixture adds the code fragments and an animation manager.
// Teardown starts with the dialog, because it points to things that are released after it.
inline constexpr uint32_t kBlack = 0xFF000000u;
// The style's colour of ShowPageTest::Style.
inline constexpr uint32_t kTextColour = 0xFF3060C0u;

class TextFxTest : public ShowPageTest {
protected:
    void SetUp() override
    {
        ShowPageTest::SetUp();
        // A fatal failure in the base SetUp returns from that function alone, so without this
        // check the lines below would run on a half-built program.
        if (HasFatalFailure())
            return;
        ASSERT_NO_FATAL_FAILURE(BringUp());
        ASSERT_NE(room.Make(app->MainCanvas()->Root()), nullptr);
        dialog = std::make_unique<CTextFxDlg>();
        ASSERT_TRUE(dialog->valid);
        dialog->textLayer = room.Find("central imel pebbles");
        dialog->previewImage = dynamic_cast<CImElement*>(room.Find("central imel"));
        dialog->projectorButton = room.Find("projector");
        dialog->fxInFade = dynamic_cast<CImElement*>(room.Find("fx in fade"));
        dialog->fxOutFade = dynamic_cast<CImElement*>(room.Find("fx out fade"));
        dialog->currentFxIn = dynamic_cast<CTxElement*>(room.Find("current fx in"));
        dialog->currentFxOut = dynamic_cast<CTxElement*>(room.Find("current fx out"));
        // A dynamic_cast on an element of another class gives null, so this one check covers wrong
        // types as well as missing names, before previewImage is used below.
        ASSERT_TRUE(dialog->textLayer && dialog->previewImage && dialog->projectorButton && dialog->fxInFade
            && dialog->fxOutFade && dialog->currentFxIn && dialog->currentFxOut);
        // release() gives up the fixture's ownership, so nothing here deletes the image once the
        // preview element has it.
        CImage* canvas = Picture(320, 240, [](unsigned long, unsigned long) { return kBlack; }).release();
        ASSERT_EQ(dialog->previewImage->SetImage(canvas, 0, 0, 1, 1, 0), 0);
        // The page and the style are handed over as plain pointers; the fixture itself never
        // deletes them.
        dialog->page = new CLayoutPage(CImVector(kBlack), 320, 240);
        dialog->textStyle = new CTextInfo(Style(24));
        favourites = std::make_unique<CFiveFavs>();
        ASSERT_EQ(favourites->Setup("text fx"), 0);
        // The pointer is lent: the fixture's unique_ptr still owns the panel, so the panel has to
        // outlive the dialog.
        dialog->favourites = favourites.get();
        CTextFxDlg::s_textFxDlg = dialog.get();
    }
    void TearDown() override
    {
        dialog.reset();
        favourites.reset();
        room.Close();
        // The language and the clock outlast a single test, so both go back to their defaults
        // here.
        CIntlSupport::SetLanguage(kIntlEuropean);
        Win32UseSystemClock();
        ShowPageTest::TearDown();
    }

    // The alignment is written into the dialog's one style and stays there until the next Make. If
    // the call fails and writes nothing, the result is null and the failure is reported with the
    // text as its label.
    CTxElem* Make(const char* text, long alignment = CTextInfo::kLeft, unsigned char show = 1, const char* in = "",
        const char* out = "")
    {
        dialog->textStyle->alignment = alignment;
        CTxElem* made = nullptr;
        EXPECT_EQ(dialog->MakeTextElement(&made, dialog->textStyle, Text(text), in, out, 320, 240, show), 0) << text;
        return made;
    }
    static CElement* ElementOf(const CTxElem* text) { return static_cast<CElement*>(text->EditorElement()); }
    // Puts the element's top-left corner at (x, y) of the text layer.
    static void MoveTo(CTxElem* text, long x, long y)
    {
        // The offset is set first because the next line reads the corner back through Location()
        // and passes that on, not (x, y).
        ElementOf(text)->Positioner()->SetOffset(C2Vector(float(x), float(y)));
        ElementOf(text)->SetLocation(ElementOf(text)->Location().TopLeft(), 0);
    }
    // Writes into the text's memory block directly, past the canvas and the dialog. The extra byte
    // is for the closing zero: "abc" needs 4.
    static void SetCharacters(CTxElem* text, const std::string& s)
    {
        CMemBlock* block = text->Text()->Text();
        ASSERT_TRUE(block->Resize(static_cast<unsigned long>(s.size() + 1), false));
        std::memcpy(block->Get(), s.c_str(), s.size() + 1);
    }
    // What the typed-text heartbeat does after a change of the canvas.
    void Heartbeat()
    {
        ASSERT_TRUE(CTextFxDlg::s_textTyped);
        CTextFxDlg::TypingHeartbeatProc(dialog->dialogElement, C2iVector(0, 0));
        EXPECT_FALSE(CTextFxDlg::s_textTyped);
    }
    // While elementKeys is set, typing must first be started with a character. "Hi" therefore
    // gives 'H' to StartTyping and then the whole "Hi" to TeSet, and the heartbeat carries the
    // change on.
    void Type(const char* text)
    {
        if (dialog->elementKeys) {
            ASSERT_EQ(dialog->StartTyping(text[0]), 0);
        }
        dialog->textCanvas->TeSet(text);
        Heartbeat();
    }
    // The edited element keeps its CTxElem in user data slot 1; null means that no text is being
    // edited.
    CTxElem* Edited() const
    {
        return CTextFxDlg::s_editedText ? reinterpret_cast<CTxElem*>(CTextFxDlg::s_editedText->UserData(1)) : nullptr;
    }
    std::string CanvasText() const { return dialog->textCanvas->TeText(); }
    // An image the size of the element, black, with the element's top-left
    // corner at its logical origin, drawn by the text's render procedure.
    std::vector<uint32_t> Rendered(CElement* element, long phase)
    {
        const CiRect r = element->LocalLocation();
        std::unique_ptr<CImage> image = Picture(static_cast<unsigned long>(r.Width()),
            static_cast<unsigned long>(r.Height()), [](unsigned long, unsigned long) { return kBlack; });
        EXPECT_EQ(CTextFxDlg::TextRenderProc(element, phase, image.get()), 0);
        return Pixels(image.get());
    }

    EditRoomElements room;
    std::unique_ptr<CTextFxDlg> dialog;
    std::unique_ptr<CFiveFavs> favourites;
};

// The dialog with the shipped animations loaded.
class TextFxAnimationsTest : public TextFxTest {
protected:
    void SetUp() override
    {
        TextFxTest::SetUp();
        if (HasFatalFailure())
            return;
        // The fragments are set up before the plug-ins are loaded, and TearDown releases the two
        // in the opposite order.
        ASSERT_EQ(app->SetupCodeFragments(nullptr), 0);
        manager = std::make_unique<CAnimMgr>();
        ASSERT_EQ(manager->LoadPlugIns(), 0);
        // From here on the display indices 0 to 2 are sure to exist.
        ASSERT_GE(manager->DisplayCount(), 3);
        SetAnimMgr(manager.get());
    }
    void TearDown() override
    {
        // The page's texts go while the libraries are still there.
        dialog.reset();
        // The shared pointer is cleared before the manager it names is destroyed.
        SetAnimMgr(nullptr);
        manager.reset();
        // TearDown also runs after a failed SetUp, when app may still be null.
        if (app)
            app->ReleaseCodeFragments();
        TextFxTest::TearDown();
    }
    static void Show(CTxElement* shown, const char* text) { shown->SetTxLocalString(text, 0, 1, 1, 1, 0); }
    // The entry is used unchecked, so display must be a valid index below DisplayCount().
    std::string Internal(long display) const
    {
        return std::string(manager->DisplayEntry(display)->record->Name());
    }

    std::unique_ptr<CAnimMgr> manager;
};

} // namespace orvane::test
