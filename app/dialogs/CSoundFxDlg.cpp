/*
 * Lists the sounds of a chosen category and writes the picked sound and its options to the slides
 * being edited. Setup must run first: it finds the panel's elements, attaches their procedures and
 * sets the static dialog pointer. A press reaches an element procedure, which finds its dialog and
 * calls a handler there. The handlers for categories, options and rows change the controls, and
 * ApplySetting reads those controls back through BuildSetting, so the controls themselves hold the
 * setting. ShowSetting goes the other way, from a slide's record to the controls.
 */
#include "dialogs/CSoundFxDlg.h"

#include "document/CFilmstrip.h"
#include "dialogs/CFiveFavs.h"
#include "dialogs/CMixerDialog.h"
#include "document/CNanoFilmstrip.h"
#include "document/CSeqElement.h"
#include "playback/CCDController.h"
#include "playback/CSoundMgr.h"
#include "playback/CUITrans.h"
#include "widgets/CPopUpMenu.h"
#include "widgets/CTabScrollMenu.h"
#include "shell/CUndoData.h"
#include "shell/EditDialogState.h"
#include "shell/ElementHelpers.h"

#include <elements/CCoElement.h>
#include <elements/CImElement.h>

#include <foundation/CAppl.h>
#include <foundation/CHolder.h>
#include <foundation/CSpoolSys.h>
#include <foundation/CTimer.h>
#include <foundation/UlvraErrors.h>
#include <foundation/UlvraSys.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

// Set by Setup and cleared by the destructor of the same dialog. Procedures fall back on it when
// their element carries no dialog of its own.
CSoundFxDlg* CSoundFxDlg::s_soundFxDlg = nullptr;

namespace {

constexpr long kListWindowPriority = 0x5000;
constexpr const char* kDissolve = "Dissolve";
constexpr float kPreviewFadeSeconds = 1.0f;
constexpr float kHoverOpacity = 0.6f;
constexpr float kRestOpacity = 0.3f;
// Doubles as the off state: OnSpeakerPress takes an opacity below 1.0 to mean that the speaker is
// off.
constexpr float kSpeakerOffOpacity = 0.5f;

// The sound folder each category lists; -1 for none or another listing.
long FolderOf(long category)
{
    // Categories 0 to 4 are their own folder numbers. The two below are mapped by hand, so their
    // category numbers need not follow on from 4.
    if (category >= 0 && category <= 4)
        return category;
    if (category == CSoundFxData::kFolderFive)
        return 5;
    if (category == CSoundFxData::kMediaFolder)
        return 6;
    return -1;
}

bool IsSoundFileCategory(long category) { return FolderOf(category) >= 0; }

// The dialog of a control: its user data 0, else the open one.
CSoundFxDlg* DialogOf(const CElement* element)
{
    if (element)
        if (auto* dlg = reinterpret_cast<CSoundFxDlg*>(element->UserData(0)))
            return dlg;
    return CSoundFxDlg::s_soundFxDlg;
}

bool Inside(const CiRect& r, const C2iVector& p)
{
    // The right and bottom edges lie outside: a rectangle from 0 to 10 holds 0 to 9, so two
    // rectangles sharing an edge do not both claim a point.
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

void Take(CElement* element, CElement** hit)
{
    // A procedure that returns without calling this leaves the caller's hit as it was.
    if (hit)
        *hit = element;
}

// "<show file without its extension>Media": the show's media folder. An
// extension is only what follows the last dot of the file's own name.
std::string MediaFolderOf(const char* showPath)
{
    std::string path = showPath ? showPath : "";
    const size_t dot = path.rfind('.');
    const size_t slash = path.find_last_of("/\\");
    // "shows/trip.ext" gives "shows/tripMedia". In "my.shows/trip" the dot comes before the slash
    // and belongs to the folder, so the path stays whole and gives "my.shows/tripMedia".
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
        path.erase(dot);
    return path + "Media";
}

}  // namespace

CSoundFxDlg::CSoundFxDlg()
{
    CAppl* appl = CAppl::Appl();
    // The table holds pointers, so deleting it does not delete the records; the destructor calls
    // DeleteUndoRecords first.
    undoTable = new CSpoolDynTable<CUndoSoundData*>(
        CSdtCreation<CUndoSoundData*>(appl ? appl->SpoolEnv() : nullptr, CDynParms(0, 10, 1.0f)),
        CSdtParms<CUndoSoundData*>());
    valid = 1;
}

CSoundFxDlg::~CSoundFxDlg()
{
    // The application's record must not reach a dialog that is gone.
    if (CUndoData* record = AppUndoRecord();
        record && record->release == &FreeSoundUndoProc && record->data[0] == reinterpret_cast<intptr_t>(this))
        DropUndoAction(*record, CUndoData::kNothing);
    DeleteUndoRecords();
    delete undoTable;
    undoTable = nullptr;
    DeleteList();
    delete mixer;
    mixer = nullptr;
    // Another dialog may have been set up since and put itself here; its pointer must stay.
    if (s_soundFxDlg == this)
        s_soundFxDlg = nullptr;
    valid = 0;
}

void CSoundFxDlg::ClearFavouriteHighlight()
{
    if (favPanel)
        favPanel->ClearHighlight();
}

// The first failed lookup ends the setup with its error and leaves the later elements unset, which
// is why many methods below test their element pointers before use.
long CSoundFxDlg::Setup(CFiveFavs* panel)
{
    favPanel = panel;
    s_soundFxDlg = this;
    CElement* room = nullptr;
    if (long err = FindAnimateRoom(&room))
        return err;
    if (long err = FindElementByPath(room, "sound fx dialog", &dialog))
        return err;
    const auto self = reinterpret_cast<intptr_t>(this);
    dialog->SetUserData(0, self);
    dialog->SetButtonProc(&SoundDialogPressProc);
    dialog->SetKeyProc(&SoundDialogKeyProc);
    // Comes before the lookups of the panel's parts, which search below dialog.
    dialog->ConstructDescendents(1, 1);

    if (long err = FindElementByPath(dialog, "dialog base|ok button", &okButton))
        return err;
    // This button and cancel stay hidden. Presses on categories, options and rows write to the
    // slides at once, and the done button closes the panel.
    okButton->Hide(1);
    if (long err = FindElementByPath(dialog, "dialog base|cancel button", &cancelButton))
        return err;
    cancelButton->Hide(1);
    if (long err = FindElementByPath(dialog, "sfx scroll bar", &scrollBar))
        return err;
    if (long err = FindElementByPath(scrollBar, "scroll button", &scrollButton))
        return err;
    if (long err = FindElementOfType(dialog, "done", done))
        return err;

    // Centres the scroll button on its bar: with a bar 200 high and a button 20 high its top goes
    // to 100 - 10 = 90. OnScrollButtonPress computes the same rest position, so the two formulas
    // must agree.
    const CiRect& button = scrollButton->Location();
    scrollButton->SetLocation(
        C2iVector(button.left, long(float(scrollBar->Location().Height()) * 0.5f - float(button.Height()) * 0.5f)), 0);
    done->SetUserData(0, self);
    done->SetButtonProc(&SoundDoneProc);

    // Made once and kept if Setup runs again. The window covers the scroll bar's area, translated
    // into the dialog's coordinates. If the dialog does not accept it, it is still owned here and
    // has to be deleted.
    if (!listWindow) {
        listWindow = new CCoElement(scrollBar->Translate(scrollBar->LocalLocation(), dialog));
        if (long err = dialog->AddDescendent(listWindow, kListWindowPriority)) {
            delete listWindow;
            listWindow = nullptr;
            return err;
        }
    }

    struct SGroup {
        const char* format;
        long count;
        CImElement** slots;
        CElButtonProc proc;
    };
    // Each row gives the name pattern, the number of elements, the member array to fill and the
    // procedure to attach. The counts must match the array sizes, since the loop writes through
    // the slots pointer.
    const SGroup groups[] = {
        {"category labels|category %ld", kCategoryCount, categoryLabels, &SoundCategoryLabelProc},
        {"category buttons|category %ld button", kCategoryCount, categoryButtons, &SoundCategoryButtonProc},
        {"option labels|option label %ld", kOptionCount, optionLabels, &SoundOptionLabelProc},
        {"options|option %ld", kOptionCount, optionButtons, &SoundOptionButtonProc},
    };
    for (const SGroup& group : groups) {
        for (long n = 1; n <= group.count; ++n) {
            char name[64];
            std::snprintf(name, sizeof name, group.format, n);
            // A reference into the member array, so the lookup stores the element there directly.
            CImElement*& slot = group.slots[n - 1];
            if (long err = FindElementOfType(dialog, name, slot))
                return err;
            slot->SetUserData(0, self);
            // Names count from 1 but the stored index from 0: "category 3 button" carries 2, which
            // its procedure passes on as the category number.
            slot->SetUserData(1, n - 1);
            slot->SetButtonProc(group.proc);
        }
    }
    if (long err = FindElementOfType(dialog, "speaker", speaker))
        return err;
    speaker->SetUserData(0, self);
    speaker->SetButtonProc(&SpeakerProc);
    speakerOn = 1;

    if (long err = FindElementOfType(dialog, "dice", dice))
        return err;
    dice->SetUserData(0, self);
    dice->SetButtonProc(&SoundDiceProc);
    dice->SetPointerProc(&SoundDiceHoverProc);
    dice->SetImOpacity(kRestOpacity, 0);
    scrollButton->SetUserData(0, self);
    scrollButton->SetButtonProc(&SoundScrollButtonProc);

    soundMgr = GetSoundMgr();
    if (!mixer)
        mixer = new CMixerDialog(dialog, dialog->DescendencyRes());
    return kUlvraNoError;
}

// ---- the list --------------------------------------------------------------------

void CSoundFxDlg::DeleteList()
{
    // Reverses BuildSoundList: the keep-open set there is lifted before the menu is hidden and
    // deleted. The null pointer makes a second call do nothing and tells SelectCategory that a new
    // list is needed.
    if (!list)
        return;
    list->SetKeepOpen(0);
    list->Show(0, 0);
    delete list;
    list = nullptr;
}

long CSoundFxDlg::BuildSoundList()
{
    if (!listWindow || !dialog)
        return kUlvraErrOutOfMemory;
    auto* menu = new CTabScrollMenu(listWindow, 0, dialog->DescendencyRes(), "scroll element", 0);
    if (!menu->IsValid()) {
        delete menu;
        return kUlvraErrOutOfMemory;
    }
    menu->rowHeight = kRowHeight;
    if (menu->ListMenu())
        menu->ListMenu()->maxRowHeight = kRowHeight;
    // The rows come from the sound manager's current names, so ListCategory has to run before this
    // method.
    menu->cells = soundMgr ? soundMgr->SoundNames() : nullptr;
    // The dialog passed here is the context that SoundRowProc reads back from a pressed row.
    menu->BuildItems("sound text", &SoundRowProc, this, 0);
    menu->SetVisibleRows(kVisibleRows);
    menu->MoveBy(0, 0);
    menu->SetKeepOpen(1);
    menu->Show(1, 0);
    // Stored once the menu is complete; after a failure list stays as it was, which is null when
    // SelectCategory calls.
    list = menu;
    return kUlvraNoError;
}

void CSoundFxDlg::ListCategory(long n)
{
    if (!soundMgr)
        return;
    if (n == CSoundFxData::kAudioCD) {
        soundMgr->ListCDTracks();
        return;
    }
    if (n == CSoundFxData::kMediaFolder) {
        CNanoFilmstrip* show = GetNanoFilmstrip();
        if (!show) {
            soundMgr->ClearSoundList();
            return;
        }
        // The media folder depends on the current show's path, so folder 6 is pointed at it again
        // on each listing. The 6 must match what FolderOf returns for this category.
        soundMgr->SetCategoryFolder(6, CFileSp(MediaFolderOf(show->ShowFileSpec().Path()).c_str()));
    }
    const long folder = FolderOf(n);
    if (folder < 0) {
        soundMgr->ClearSoundList();
        return;
    }
    soundMgr->ListCategorySounds(unsigned(folder));
}

long CSoundFxDlg::SelectCategory(long n)
{
    // A category from a damaged record must not index past the buttons.
    if (n < 0 || n >= kCategoryCount)
        return kUlvraErrOutOfMemory;
    ClearFavouriteHighlight();
    // The old button goes off before the new one goes on. In the other order, choosing the current
    // category again would leave its button dark.
    if (category >= 0 && category < kCategoryCount && categoryButtons[category])
        ShowLook(categoryButtons[category], 0, 1);
    // Choosing the current category again keeps the existing list along with its selected row. A
    // missing list is built even when the category is the same.
    const bool rebuild = !(n == category && list);
    category = n;
    if (categoryButtons[n])
        ShowLook(categoryButtons[n], 1, 1);
    if (!rebuild)
        return kUlvraNoError;
    // Fills the sound manager's names, which BuildSoundList then turns into rows.
    ListCategory(n);
    DeleteList();
    const long err = BuildSoundList();
    err_ = err;
    return err;
}

// ---- settings -----------------------------------------------------------------

long CSoundFxDlg::BuildSetting(CSoundFxData& s)
{
    s.flags = CSoundFxData::kCurrentNumbering;
    s.category = category;
    // The value is the index the sound manager uses for its found files; the row is the position
    // in the menu. Without a list the row is -1, so no sound is recorded.
    const long value = list ? list->SelectedValue() : 0;
    const long row = list ? list->SelectedIndex() : -1;
    if (category == CSoundFxData::kAudioCD)
        s.flags |= CSoundFxData::kCDTrack;
    else if (IsSoundFileCategory(category))
        s.flags |= CSoundFxData::kSoundFile;
    if (row >= 0) {
        if (s.flags & CSoundFxData::kSoundFile) {
            CFileSp file;
            // A file that cannot be found leaves an empty file spec, and the setting still counts
            // as having a sound.
            if (!soundMgr || value < 0 || soundMgr->FoundSoundFileSp(unsigned(value), file) != 0)
                file = CFileSp();
            s.SetFileSp(file);
        } else if (category == CSoundFxData::kAudioCD) {
            // Tracks count from 1 and rows from 0, so the first row is track 1. ShowSetting
            // subtracts the 1 again.
            s.cdTrack = row + 1;
        }
        s.flags |= CSoundFxData::kHasSound;
    }
    // The order follows the option buttons, so bit i belongs to button i. ShowSetting has the same
    // table, and the two must stay alike.
    const unsigned long bits[kOptionCount] = {CSoundFxData::kLoop, CSoundFxData::kPlayOn, CSoundFxData::kFade};
    for (long i = 0; i < kOptionCount; ++i)
        if (optionButtons[i] && CurrentLook(optionButtons[i]) == 1)
            s.flags |= bits[i];
    // An option alone makes a setting: with loop on and no row selected, kHasSound is still set
    // and ApplySetting writes the record instead of a blank one.
    if (s.flags & (CSoundFxData::kLoop | CSoundFxData::kPlayOn | CSoundFxData::kFade))
        s.flags |= CSoundFxData::kHasSound;
    return kUlvraNoError;
}

long CSoundFxDlg::ShowSetting(const CSoundFxData& s)
{
    // A category no button stands for shows as none.
    SelectCategory(s.category >= 0 && s.category < kCategoryCount ? s.category : CSoundFxData::kNoSound);
    if (list) {
        long row = -1;
        CCDController* cd = soundMgr ? soundMgr->CDController() : nullptr;
        // A track the present disc does not have selects nothing: track 5 on a disc with 4 audio
        // tracks leaves the row at -1.
        if ((s.flags & CSoundFxData::kCDTrack) && cd && cd->HasAudioTracks() && cd->AudioTrackCount() >= s.cdTrack) {
            row = s.cdTrack - 1;
        } else if ((s.flags & CSoundFxData::kSoundFile) && soundMgr) {
            // An index at or past the name count means the file is not in this list.
            const unsigned found = soundMgr->IndexOfSoundName(s.SoundFileSp());
            row = found < soundMgr->SoundNameCount() ? long(found) : -1;
        }
        // A row of an earlier slide of the same category must not stay.
        list->SelectIndex(-1);
        if (row >= 0)
            list->SelectIndex(row);
    }
    // Sets the looks directly and not through OnOptionPress, so showing a slide's setting does not
    // write it back to the slides.
    const unsigned long bits[kOptionCount] = {CSoundFxData::kLoop, CSoundFxData::kPlayOn, CSoundFxData::kFade};
    for (long i = 0; i < kOptionCount; ++i)
        if (optionButtons[i])
            ShowLook(optionButtons[i], (s.flags & bits[i]) ? 1 : 0, 1);
    return kUlvraNoError;
}

long CSoundFxDlg::LoadFromCurrentSlide()
{
    // Without a show or a current slide this default record is what the controls show.
    CSoundFxData s;
    CNanoFilmstrip* show = GetNanoFilmstrip();
    if (CSeqElement* slide = show ? show->CurrentSlide() : nullptr)
        slide->GetSoundFx(s);
    return ShowSetting(s);
}

std::vector<CSeqElement*> CSoundFxDlg::EditedSlides()
{
    std::vector<CSeqElement*> out;
    CNanoFilmstrip* show = GetNanoFilmstrip();
    CSequence* sequence = show ? show->Sequence() : nullptr;
    if (!sequence)
        return out;
    const long current = show->CurrentIndex();
    // Takes the slides marked current and also the slide at the current index, whatever its state.
    // One test covers both cases, so a slide that meets both is added once.
    for (unsigned long i = 0; i < sequence->Count(); ++i) {
        CSeqElement* slide = (*sequence)[i];
        if (slide && (slide->state == CSeqElement::kCurrent || long(i) == current))
            out.push_back(slide);
    }
    return out;
}

long CSoundFxDlg::ApplySetting()
{
    // Comes before the slides are written, while they still hold their earlier settings.
    StartUndoableChange();
    CSoundFxData s;
    BuildSetting(s);
    currentSetting = s;
    // A category chosen without a sound or an option clears the slides' sound: they get a default
    // record, while currentSetting keeps the chosen category.
    const CSoundFxData written = (s.flags & CSoundFxData::kHasSound) ? s : CSoundFxData();
    for (CSeqElement* slide : EditedSlides())
        slide->SetSoundFx(written);
    if (CNanoFilmstrip* show = GetNanoFilmstrip()) {
        // The full film strip gives the slide count when there is one, else the small one does.
        // The show is marked modified when the last slide index is above 0.
        CFilmstrip* big = GetFilmstrip();
        if ((big ? big : show)->LastSlideIndex() > 0)
            show->modified = true;
    }
    return kUlvraNoError;
}

void CSoundFxDlg::PreviewControls()
{
    if (!speakerOn || !dialog || !dialog->Visible() || category == CSoundFxData::kNoSound || !soundMgr)
        return;
    // Plays what the controls show now, not what the slides hold, so a choice can be heard before
    // ApplySetting stores it.
    CSoundFxData s;
    BuildSetting(s);
    soundMgr->PlaySoundFx(s, true);
}

void CSoundFxDlg::FadeOutPreview()
{
    if (soundMgr) {
        // Fades the channel that OnRowPress noted when it started the preview. The kind is reset
        // afterwards, so another call fades nothing.
        if (previewKind == kPreviewCD)
            soundMgr->FadeOutCD(kPreviewFadeSeconds);
        else if (previewKind == kPreviewWave)
            soundMgr->FadeOutWave(kPreviewFadeSeconds);
    }
    previewKind = kPreviewNone;
}

// ---- opening and closing ----------------------------------------------------------

long CSoundFxDlg::Open()
{
    EditDialogState = kEditDialogSound;
    // Fills the controls before the panel appears, so the transition already shows the current
    // slide's sound.
    LoadFromCurrentSlide();
    changed = 0;
    previewKind = kPreviewNone;
    // Presses on the favourite dots come to this dialog from here until HideDialog takes the
    // procedure away again.
    if (favPanel)
        favPanel->dialogProc = &SoundFavouriteDotProc;
    if (dialog)
        ShowElementWithTransition(dialog, kDissolve, UITransitionDurations().show);
    return kUlvraNoError;
}

void CSoundFxDlg::HideDialog()
{
    if (favPanel)
        favPanel->dialogProc = nullptr;
    if (mixer && mixer->IsVisible())
        mixer->Hide();
    if (dialog)
        HideElementWithTransition(dialog, kDissolve, UITransitionDurations().hide);
    EditDialogState = kEditDialogNone;
}

long CSoundFxDlg::Close()
{
    HideDialog();
    FadeOutPreview();
    // Clears the list and the category button once the panel has been told to hide. ApplySetting
    // is not called, so the slides keep their sound.
    SelectCategory(CSoundFxData::kNoSound);
    changed = 0;
    ClearFavouriteHighlight();
    return kUlvraNoError;
}

// ---- the controls -------------------------------------------------------------------

long CSoundFxDlg::OnCategoryPress(long n, bool label)
{
    // A label press does not count as a change by itself: if nothing else has changed since Open,
    // the fade below is skipped. Either kind of press writes the setting to the slides.
    if (!label)
        changed = 1;
    ClearFavouriteHighlight();
    SelectCategory(n);
    if (changed)
        FadeOutPreview();
    return ApplySetting();
}

long CSoundFxDlg::OnOptionPress(long n)
{
    if (n < 0 || n >= kOptionCount || !optionButtons[n])
        return kUlvraErrInvalidParameter;
    ClearFavouriteHighlight();
    changed = 1;
    // The button's look is the option's state: 1 is on, and a press swaps it with 0. BuildSetting
    // reads it from there, so the look has to change before ApplySetting runs.
    ShowLook(optionButtons[n], CurrentLook(optionButtons[n]) == 1 ? 0 : 1, 1);
    FadeOutPreview();
    return ApplySetting();
}

// Returns 1 when the press fell on the label and was used, else 0. SoundOptionLabelProc claims the
// hit on that answer, so the result of ApplySetting is not passed on.
long CSoundFxDlg::OnOptionLabelPress(long n, const C2iVector& point)
{
    if (n < 0 || n >= kOptionCount || !optionButtons[n] || !optionLabels[n])
        return 0;
    if (!Inside(optionLabels[n]->LocalLocation(), point))
        return 0;
    changed = 1;
    ShowLook(optionButtons[n], CurrentLook(optionButtons[n]) == 1 ? 0 : 1, 1);
    FadeOutPreview();
    ApplySetting();
    return 1;
}

long CSoundFxDlg::OnRowPress(CImElement* row)
{
    if (list && row) {
        if (list->SelectedRow() != row)
            list->SelectItem(row);
        // The list follows the pointer while the button is held.
        CAppl* appl = CAppl::Appl();
        if (appl && appl->ButtonDown()) {
            // Scrolls by the distance moved since the last reading: from y 100 to 106 the list
            // moves by 6. Updating lastY on each pass keeps a distance from being counted twice.
            long lastY = appl->PointerLoc().y;
            while (appl->ButtonDown()) {
                const long y = appl->PointerLoc().y;
                if (y != lastY)
                    list->ScrollBy(y - lastY);
                lastY = y;
            }
        }
        // The drag can stop between two rows; this brings the list back to a row boundary.
        list->SnapToRow();
    }
    changed = 1;
    ClearFavouriteHighlight();
    if (speakerOn) {
        // Noted before playing, so that a later FadeOutPreview knows which channel to fade.
        previewKind = category == CSoundFxData::kAudioCD ? kPreviewCD : kPreviewWave;
        PreviewControls();
    }
    return ApplySetting();
}

long CSoundFxDlg::OnSpeakerPress(const C2iVector& point)
{
    CAppl* appl = CAppl::Appl();
    // With the command key held, the press opens the mixer on the current slide and leaves the
    // speaker's state alone.
    if (appl && appl->CommandDown()) {
        if (mixer && !mixer->IsVisible()) {
            CNanoFilmstrip* show = GetNanoFilmstrip();
            if (CSeqElement* slide = show ? show->CurrentSlide() : nullptr)
                mixer->SetSlide(slide);
            mixer->Show();
        }
        return kUlvraNoError;
    }
    (void)point;
    // The picture's opacity decides the direction: at 0.5 the press turns the speaker on, at 1.0
    // it turns it off and fades the running preview.
    if (speaker->ImOpacity() < 1.0f) {
        speaker->SetImOpacity(1.0f, 1);
        speakerOn = 1;
    } else {
        speaker->SetImOpacity(kSpeakerOffOpacity, 1);
        speakerOn = 0;
        FadeOutPreview();
    }
    return kUlvraNoError;
}

long CSoundFxDlg::OnDiceHover(const C2iVector& point)
{
    if (!dice)
        return kUlvraNoError;
    CAppl* appl = CAppl::Appl();
    // Lights up when a press could do something: the pointer is inside, the application can be
    // activated and a category is chosen. OnDice answers with a beep when there is none.
    const bool lit = Inside(dice->LocalLocation(), point) && appl && appl->CanActivate(0)
        && category != CSoundFxData::kNoSound;
    const float wanted = lit ? kHoverOpacity : kRestOpacity;
    if (dice->ImOpacity() != wanted)
        dice->SetImOpacity(wanted, 1);
    return kUlvraNoError;
}

long CSoundFxDlg::OnDice()
{
    if (category == CSoundFxData::kNoSound) {
        UlvraBeep_();
        return kUlvraNoError;
    }
    CPopUpMenu* rows = list ? list->ListMenu() : nullptr;
    const long count = rows ? rows->ItemCount() : 0;
    if (count <= 0)
        return kUlvraNoError;
    CAppl* appl = CAppl::Appl();
    if (!appl)
        return kUlvraNoError;
    const bool cd = category == CSoundFxData::kAudioCD;
    bool more = true;
    // Picks a random row, plays it and fades it out, again and again until an event interrupts.
    // The slides are left alone meanwhile; the last pick is written once, by ApplySetting after
    // the loop. With the speaker off the picks go on in silence.
    while (more) {
        // The remainder lies between 0 and count - 1, so 8 rows give 0 to 7. The empty list was
        // turned away above, since a remainder by 0 is undefined.
        list->SelectIndex(std::rand() % count);
        PreviewControls();
        CTimer pick;
        pick.RememberMilliSeconds();
        // A CD track plays for five seconds and a sound file for two, unless an event comes first.
        const unsigned long wait = cd ? 5000 : 2000;
        while (pick.DeltaMilliSeconds() < wait && !appl->InterruptionInQueue()) {
        }
        if (soundMgr) {
            if (cd)
                soundMgr->FadeOutCD(0.5f);
            else
                soundMgr->FadeOutWave(0.5f);
        }
        // Asked before Dispatch, which can take the interrupting event off the queue; asked
        // afterwards, the loop could miss it and go on.
        more = !appl->InterruptionInQueue() && appl->CanActivate(0);
        appl->Dispatch();
    }
    if (soundMgr)
        soundMgr->FadeOutAll(1.0f);
    appl->FlushQueue();
    return ApplySetting();
}

long CSoundFxDlg::OnDone()
{
    // A press that is not completed on the button leaves the panel open.
    if (!TrackButtonPress(done))
        return kUlvraNoError;
    ShowLook(done, 0, 1);
    return Close();
}

long CSoundFxDlg::OnScrollButtonPress(const C2iVector&)
{
    CAppl* appl = CAppl::Appl();
    if (!list || !list->IsScrollable() || !appl || !scrollBar || !scrollButton)
        return kUlvraNoError;
    // The distance from the bar's top to the button's rest position, which is also how far it may
    // move each way. With a bar of 200 and a button of 20 it is 90, so the button's top runs from
    // 0 to 180 and its lower edge stops at 200.
    const long reach = long(float(scrollBar->Location().Height()) * 0.5f - float(scrollButton->Location().Height()) * 0.5f);
    const long restX = scrollButton->Location().left;
    const long startY = appl->PointerLoc().y;
    appl->HidePointer();
    while (appl->ButtonDown()) {
        CTimer step;
        step.RememberMilliSeconds();
        const long d = std::clamp(appl->PointerLoc().y - startY, -reach, reach);
        scrollButton->SetLocation(C2iVector(restX, reach + d), 1);
        // The button's offset sets the speed, not the position: at 90 the list moves 22 per step
        // (22.5 cut down). Offsets from -3 to 3 are cut to 0 and leave the list still.
        list->ScrollBy(long(float(d) * 0.25f));
        // Waits out the rest of a 40 millisecond step. Without it the scrolling speed would depend
        // on how fast the loop runs.
        while (step.DeltaMilliSeconds() < 40) {
        }
    }
    appl->ShowPointer();
    // Once released, the button returns to the middle, ready to be pulled either way again.
    scrollButton->SetLocation(C2iVector(restX, reach), 1);
    list->SnapToRow();
    return kUlvraNoError;
}

// ---- the element procedures ----------------------------------------------------------

long SoundDialogPressProc(CElement* element, CElement** hit, const C2iVector&, CPlatformData*)
{
    // Claims the press and does nothing more, so a press on the panel's background counts as
    // handled.
    Take(element, hit);
    return kUlvraNoError;
}

long SoundDialogKeyProc(CElement* element, CElement** hit, CReceiverData* key)
{
    Take(element, hit);
    if (CSoundFxDlg* dlg = DialogOf(element))
        return dlg->HandleKey(key);
    return kUlvraNoError;
}

long SoundDoneProc(CElement* element, CElement** hit, const C2iVector&, CPlatformData*)
{
    Take(element, hit);
    CSoundFxDlg* dlg = DialogOf(element);
    return dlg ? dlg->OnDone() : kUlvraNoError;
}

long SoundCategoryButtonProc(CElement* element, CElement** hit, const C2iVector&, CPlatformData*)
{
    CSoundFxDlg* dlg = DialogOf(element);
    if (!dlg)
        return kUlvraNoError;
    Take(element, hit);
    return dlg->OnCategoryPress(long(element->UserData(1)), false);
}

long SoundCategoryLabelProc(CElement* element, CElement** hit, const C2iVector&, CPlatformData*)
{
    CSoundFxDlg* dlg = DialogOf(element);
    if (!dlg)
        return kUlvraNoError;
    Take(element, hit);
    return dlg->OnCategoryPress(long(element->UserData(1)), true);
}

long SoundOptionButtonProc(CElement* element, CElement** hit, const C2iVector&, CPlatformData*)
{
    CSoundFxDlg* dlg = DialogOf(element);
    if (!dlg)
        return kUlvraNoError;
    Take(element, hit);
    return dlg->OnOptionPress(long(element->UserData(1)));
}

long SoundOptionLabelProc(CElement* element, CElement** hit, const C2iVector& point, CPlatformData*)
{
    CSoundFxDlg* dlg = DialogOf(element);
    // The hit is claimed after the handler has accepted the point; a press beside the label leaves
    // it untouched.
    if (dlg && dlg->OnOptionLabelPress(long(element->UserData(1)), point))
        Take(element, hit);
    return kUlvraNoError;
}

long SpeakerProc(CElement* element, CElement** hit, const C2iVector& point, CPlatformData*)
{
    CSoundFxDlg* dlg = DialogOf(element);
    auto* speaker = dynamic_cast<CImElement*>(element);
    // A press where the speaker's picture fails the opacity test at 255 is not claimed and does
    // not switch the speaker.
    if (!dlg || !speaker || !speaker->TestOpacity(point, 255))
        return kUlvraNoError;
    Take(element, hit);
    return dlg->OnSpeakerPress(point);
}

long SoundDiceProc(CElement* element, CElement** hit, const C2iVector&, CPlatformData*)
{
    Take(element, hit);
    CSoundFxDlg* dlg = DialogOf(element);
    return dlg ? dlg->OnDice() : kUlvraNoError;
}

long SoundDiceHoverProc(CElement* element, const C2iVector& point)
{
    CSoundFxDlg* dlg = DialogOf(element);
    return dlg ? dlg->OnDiceHover(point) : kUlvraNoError;
}

long SoundRowProc(CElement* element, CElement** hit, const C2iVector&, CPlatformData*)
{
    Take(element, hit);
    // Rows belong to the menu and not to Setup's elements, so their dialog comes from the item
    // data that BuildSoundList filled in.
    CMenuItemData* data = CPopUpMenu::ItemData(element);
    auto* dlg = data ? static_cast<CSoundFxDlg*>(data->context) : nullptr;
    if (!dlg)
        dlg = CSoundFxDlg::s_soundFxDlg;
    // An element that is not an image arrives as null; OnRowPress then skips the selection but
    // still previews and applies the setting.
    return dlg ? dlg->OnRowPress(dynamic_cast<CImElement*>(element)) : kUlvraNoError;
}

long SoundScrollButtonProc(CElement* element, CElement** hit, const C2iVector& point, CPlatformData*)
{
    Take(element, hit);
    CSoundFxDlg* dlg = DialogOf(element);
    return dlg ? dlg->OnScrollButtonPress(point) : kUlvraNoError;
}

long SoundFavouriteDotProc(CElement* element, CElement** hit, const C2iVector& point, CPlatformData* data)
{
    // The pressed dot is an element of the favourites panel, so the dialog comes from the static
    // pointer and not from the element's user data.
    CSoundFxDlg* dlg = CSoundFxDlg::s_soundFxDlg;
    return dlg ? dlg->OnFavouriteDot(element, hit, point, data) : kUlvraNoError;
}
