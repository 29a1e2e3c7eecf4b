// The sound dialog on the edit room's elements, for its tests: the shipped
// "sound fx dialog" under the test room's "animate room", a new show of
// blank slides, the sound manager with a folder of short tones as
// category 0, a CD of five audio tracks, the "sound fx" favourites panel and
// the dialog set up on all of it (closed). UI transitions are off: the
// dialog's elements show and hide at once.
#pragma once

#include "dialogs/CFiveFavs.h"
#include "dialogs/CMixerDialog.h"
#include "dialogs/CSoundFxDlg.h"
#include "document/CNanoFilmstrip.h"
#include "document/CSavedFile.h"
#include "document/CSeqElement.h"
#include "document/CSoundFxData.h"
#include "playback/CSoundMgr.h"
#include "playback/CTabCell.h"
#include "playback/CUITrans.h"
#include "widgets/CPopUpMenu.h"
#include "widgets/CTabScrollMenu.h"
#include "shell/CUndoData.h"
#include "shell/EditDialogState.h"
#include "shell/ElementHelpers.h"

#include "EditRoomTestSupport.h"
#include "TestCdDrive.h"
#include "WaveFixtures.h"
#include "ZavidezaTestSupport.h"

#include <elements/CCoElement.h>
#include <elements/CHoCanvas.h>
#include <elements/CImElement.h>
#include <elements/CIxImage.h>
#include <elements/CResourceEnv.h>

#include <foundation/CIntlSupport.h>
#include <foundation/CReceiverData.h>
#include <foundation/UlvraErrors.h>

#include <win32/Win32.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace orvane::test {

// A key-down as the element layer delivers it.
class TestKey : public CReceiverData {
public:
    TestKey(unsigned long ch, unsigned long code, bool control = false) : ch(ch), code(code), control(control) {}
    unsigned long Message0() const override { return ch; }
    unsigned long Message1() const override { return code; }
    bool ControlWasDown() const override { return control; }
    bool CommandWasDown() const override { return control; }

private:
    unsigned long ch, code;
    bool control;
};

class SoundFxTest : public ZavidezaTest {
protected:
    // The tones of category 0, in the list's order.
    static std::vector<std::string> ToneNames() { return {"alarm", "bell", "chime", "drum"}; }

    void SetUp() override
    {
        ZavidezaTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_EQ(app->OpenAskStrings(), 0);
        SetUITransitionsOn(false);
        ASSERT_NO_FATAL_FAILURE(BringUp());
        ASSERT_NE(room.Make(app->MainCanvas()->Root()), nullptr);
        CElement* made = nullptr;
        ASSERT_EQ(CElement::CreateFromRes(made, CResourceEnv::ApplicationEnv(), "sound fx dialog"), 0);
        ASSERT_EQ(room.Find("animate room")->AddDescendent(made, 500), 0);
        ASSERT_EQ(CreateShowDocument(nullptr, nullptr), 0);
        show = GetNanoFilmstrip();
        ASSERT_NE(show, nullptr);
        ASSERT_EQ(CreateSoundMgr(), 0);
        for (const std::string& name : ToneNames())
            WriteBytes(tones.File(name + ".wav"), ToneWave(0.05));
        ASSERT_EQ(GetSoundMgr()->SetCategoryFolder(0, CFileSp(tones.Path().c_str())), 0);
        ASSERT_EQ(GetSoundMgr()->SetCategoryFolder(5, CFileSp(empty.Path().c_str())), 0);
        panel = std::make_unique<CFiveFavs>();
        ASSERT_EQ(panel->Setup("sound fx"), 0);
        dialog = std::make_unique<CSoundFxDlg>();
        ASSERT_EQ(dialog->Setup(panel.get()), 0);
    }
    void TearDown() override
    {
        dialog.reset();
        panel.reset();
        room.Close();
        if (GetNanoFilmstrip())
            DestroyNanoFilmstrip();
        CloseSavedFile();
        sndPlaySoundA(nullptr, SND_ASYNC);
        DestroySoundMgr();
        Win32SetMixerLayout(nullptr, 0, TRUE);
        if (app)
            app->CloseAskStrings();
        SetUITransitionsOn(true);
        CIntlSupport::SetLanguage(kIntlEuropean);
        EditDialogState = kEditDialogNone;
        ZavidezaTest::TearDown();
    }

    CSeqElement* Slide(unsigned long i) const { return (*show->Sequence())[i]; }
    CSoundFxData SoundOf(unsigned long i) const
    {
        CSoundFxData s;
        Slide(i)->GetSoundFx(s);
        return s;
    }
    CImElement* Row(long j) const
    {
        return dialog->list ? dynamic_cast<CImElement*>(dialog->list->ListMenu()->Item(j)) : nullptr;
    }
    long RowCount() const { return dialog->list ? dialog->list->ListMenu()->ItemCount() : 0; }
    std::vector<std::string> RowNames() const
    {
        std::vector<std::string> out;
        CSpoolDynTable<CTabCell*>* cells = GetSoundMgr()->SoundNames();
        for (unsigned long i = 0; i < cells->Count(); ++i)
            out.emplace_back((*cells)[i]->DisplayName());
        return out;
    }
    static long Look(const CImElement* e) { return e->IxImage() ? e->IxImage()->Index() : -1; }
    static std::string FileName(const CSoundFxData& s)
    {
        return std::filesystem::path(s.FileSp().Path()).filename().string();
    }
    CUndoData& Undo() { return app->UndoData(); }
    void Key(unsigned long ch, unsigned long code, bool control = false)
    {
        TestKey key(ch, code, control);
        EXPECT_EQ(dialog->HandleKey(&key), 0);
    }
    // A press on the element's middle, through its own procedure; 0 when
    // the element took it, else -1.
    static long SoundFxDlgPress(CElement* e)
    {
        const CiRect r = e->LocalLocation();
        CElement* hit = nullptr;
        const long err = e->ButtonProc()(e, &hit, C2iVector(r.Width() / 2, r.Height() / 2), nullptr);
        return err ? err : (hit == e ? 0 : -1);
    }
    // An option's look set without the press (which would commit).
    void SetOption(long n, bool on) { ShowLook(dialog->optionButtons[n], on ? 1 : 0, 0); }

    EditRoomElements room;
    TempDir tones;
    TempDir empty;
    TestCdDrive drive{TestCdDrive::AudioTracks(5)};
    CdDriveStandIn standIn{&drive};
    CNanoFilmstrip* show = nullptr;
    std::unique_ptr<CFiveFavs> panel;
    std::unique_ptr<CSoundFxDlg> dialog;
};

}  // namespace orvane::test
