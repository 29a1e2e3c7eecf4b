/*
 * Keeps the film strip's selection, paste source and menu rows in step. Selection lives in each
 * slide's state, so the helpers walk the show's sequence again for every question instead of
 * caching an answer. A copy only sets the pair pasteSource and pasteMode; Paste acts on that pair
 * later, from the application's queue, as deletion does. Showing the menu first drops a paste
 * source that has left the show and then enables and labels the rows from what remains.
 */
#include "menus/CEditMenu.h"

#include "document/CFilmstrip.h"
#include "document/FileKinds.h"
#include "document/CNanoFilmstrip.h"
#include "document/CSeqElement.h"
#include "document/ShowCommands.h"
#include "playback/CPlaybackShortcuts.h"
#include "menus/GlobalMenus.h"
#include "menus/MenuRows.h"
#include "shell/OpenDialogState.h"

#include <links/CImLink.h>

#include <elements/CIxText.h>

#include <foundation/CAppl.h>
#include <foundation/CCmFunction.h>
#include <foundation/UlvraSys.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>

namespace {

constexpr long kRowMargin = 18;
constexpr CMenuRowLook kSolidLook = {"Solid Menu Top Container", "Solid Menu Middle Container",
                                     "Solid Menu Bevel Container", "Solid Menu Bottom Container"};

// Handed to PostToASQ with the two procs, which don't read them. As globals they outlive any
// queued call.
CCFEntryParms gPasteParms;
CCFEntryParms gDeleteParms;

CSequence* Slides()
{
    CNanoFilmstrip* show = GetNanoFilmstrip();
    return show ? show->Sequence() : nullptr;
}

// The big strip when there is one, else the show's own: both hold the
// same slides.
CFilmstrip* Strip()
{
    CFilmstrip* big = GetFilmstrip();
    return big ? big : GetNanoFilmstrip();
}

// Gives -1 without a strip, which callers treat the same as a show without pictures.
long LastPictureSlide()
{
    CFilmstrip* strip = Strip();
    return strip ? strip->LastSlideIndex() : -1;
}

bool IsSelected(const CSeqElement* slide) { return slide && slide->state == CSeqElement::kCurrent; }

// Calls f for slides 0 to last, inclusive, and skips null entries; LONG_MAX means the whole
// sequence. The count becomes a signed long before 1 is taken off, so an empty sequence gives -1
// and no pass, not a huge unsigned number. With 12 slides and last at 4, f sees 0 to 4.
template <class F> void ForEachSlide(long last, F f)
{
    CSequence* slides = Slides();
    if (!slides)
        return;
    const long n = std::min(long(slides->Count()) - 1, last);
    for (long i = 0; i <= n; ++i)
        if (CSeqElement* slide = (*slides)[static_cast<unsigned long>(i)])
            f(i, slide);
}

long SelectedCount()
{
    long count = 0;
    ForEachSlide(LONG_MAX, [&](long, CSeqElement* slide) { count += IsSelected(slide) ? 1 : 0; });
    return count;
}

// ForEachSlide can't be stopped early, so the test on first keeps later selected slides from
// replacing it.
CSeqElement* FirstSelected()
{
    CSeqElement* first = nullptr;
    ForEachSlide(LONG_MAX, [&](long, CSeqElement* slide) {
        if (!first && IsSelected(slide))
            first = slide;
    });
    return first;
}

// A picture that can be flipped or turned: there, and neither a movie nor
// a text page.
bool IsStill(CSeqElement* slide)
{
    CImLink* link = slide->ImLink();
    return link && link->IsValid() && !IsMovieLink(link) && !IsShowPageLink(link);
}

bool IsMovieSlide(CSeqElement* slide)
{
    CImLink* link = slide->ImLink();
    return link && link->IsValid() && IsMovieLink(link);
}

void RedrawBoth()
{
    RedrawFilmstrips();
}

// With now set, the previews are refreshed inside this call, provided that service is installed;
// otherwise the refresh is posted.
void RefreshPreviews(bool now)
{
    if (now) {
        if (FilmstripServices().refreshEditRoomPreviews)
            FilmstripServices().refreshEditRoomPreviews(true);
        return;
    }
    PostPreviewRefresh();
}

// The cast is unchecked: it holds only for rows whose owner was set to a CEditMenu, as the
// constructor does for its own and its sub-menus' rows.
CEditMenu* OwnerOf(CElement* row)
{
    CMenuItemData* data = CPopUpMenu::ItemData(row);
    return data ? static_cast<CEditMenu*>(data->owner) : nullptr;
}

// The menu is looked up when the queue runs the call, not when it was posted, so one that has gone
// by then makes this do nothing.
long PasteProc(CCFEntryParms&)
{
    CEditMenu* menu = GetEditMenu();
    return menu ? menu->Paste() : 0;
}

// Runs from the queue after Select_ has closed the menu and forgotten the paste source. The slides
// go first; the redraw, the move to the first slide, the counters and the previews then all work
// on the shortened show.
long DeleteProc(CCFEntryParms&)
{
    CEditMenu* menu = GetEditMenu();
    CNanoFilmstrip* show = GetNanoFilmstrip();
    if (!menu || !show)
        return 0;
    show->DeleteSelectedSlides();
    show->modified = true;
    RedrawBoth();
    show->GoToFirst();
    if (CFilmstrip* big = GetFilmstrip())
        big->UpdateCounters();
    RefreshPreviews(false);
    return 0;
}

}  // namespace

// The menu is stored in out before anything can fail, so on a result of 9 the caller still holds
// it and must delete it. CEditMenu passes a slot of subMenus, which its destructor clears.
long CEditMenu::BuildSolidSubMenu(CPopUpMenu** out, CResourceEnv* env, CElement* parent, long priority,
                                  const char* strings, const char* hotKeys, long verticalOffset)
{
    auto* menu = new CPopUpMenu(parent, priority);
    *out = menu;
    if (!menu->IsValid())
        return 9;
    menu->environment = env;
    menu->subMenuOffsetH = -30;
    menu->subMenuOffsetV = verticalOffset;
    menu->labelOpacity = 0.3f;
    menu->highlightLabelOpacity = 0.6f;
    menu->SetLabelColour(0);
    menu->SetHighlightLabelColour(0xFFFFFF);
    menu->rowMargin = kRowMargin;
    long err = menu->LoadTextTemplates("menuTopText", "menuMiddleText", "menuTopHotKey", "menuMiddleHotKey");
    if (!err)
        err = AddListRows(*menu, strings, hotKeys, kSolidLook, false, hotKeys != nullptr);
    menu->FreeTextTemplates();
    return err ? 9 : 0;
}

CEditMenu::CEditMenu(CResourceEnv* env, CElement* parent, long priority) : CPopUpMenu(parent, priority)
{
    if (!IsValid())
        return;
    environment = env;
    fade = 1;
    labelOpacity = 0.3f;
    highlightLabelOpacity = 0.6f;
    SetLabelColour(0);
    SetHighlightLabelColour(0xFFFFFF);
    rowMargin = kRowMargin;
    bool built = LoadTextTemplates("menuTopText", "menuMiddleText", "menuTopHotKey", "menuMiddleHotKey") == 0 &&
                 AddListRows(*this, "Filmstrip Strings", "Filmstrip Win Hot Keys", kSolidLook, false, true) == 0;
    FreeTextTemplates();
    // Only these two rows act by themselves; select, copy, flip, rotate and timing open sub-menus
    // instead.
    for (long row : {long(kPasteRow), long(kKeysRow)}) {
        if (!built)
            break;
        built = SetItemAction(row, &RowAction, 0) == 0;
        SetItemOwner(row, this);
        SetItemValue(row, row);
    }
    // The index in this table is also the slot in subMenus and the tens digit of the row values.
    // Reordering it means changing the accessors such as CopyMenu and the cases of SubMenuAction
    // as well.
    struct Sub {
        const char* strings;
        const char* hotKeys;
        long offset;
        long row;
        long arrowOffset;
        long rows;
    } const subs[4] = {{"Select Strings", "Select Win Hot Keys", 3, kSelectRow, -1, 3},
                       {"Copy Strings", "Copy Win Hot Keys", -6, kCopyRow, -5, 3},
                       {"Flip Strings", nullptr, -6, kFlipRow, -5, 2},
                       {"Rotate Strings", nullptr, -6, kRotateRow, -5, 2}};
    for (int i = 0; built && i < 4; ++i) {
        built = BuildSolidSubMenu(&subMenus[i], env, parent, priority + 1, subs[i].strings, subs[i].hotKeys,
                                  subs[i].offset) == 0 &&
                SetItemSubMenu(subMenus[i], subs[i].row, "right arrow", subs[i].arrowOffset) == 0;
        for (long r = 0; built && r < subs[i].rows; ++r) {
            built = subMenus[i]->SetItemAction(r, &SubMenuAction, 0) == 0;
            subMenus[i]->SetItemOwner(r, this);
            // Which sub-menu in the tens, the row in the units.
            subMenus[i]->SetItemValue(r, i * 10 + r);
        }
    }
    // The timing menu takes slot 4 and gives its rows their own actions, so it stays out of the
    // tens and units scheme.
    if (built)
        built = BuildTimingMenu_(parent, priority + 1) == 0;
    if (!built)
        MarkInvalid();
}

CEditMenu::~CEditMenu()
{
    // A constructor that stopped early leaves null slots, and deleting null does nothing.
    for (CPopUpMenu*& sub : subMenus) {
        delete sub;
        sub = nullptr;
    }
}

// Uses the select and copy sub-menus without a null test, so it needs a menu that was built
// completely.
void CEditMenu::UpdateRows_()
{
    const bool pictures = LastPictureSlide() >= 0;
    const long selected = SelectedCount();
    bool still = false;
    // One still among the selected slides is enough to enable flip and rotate; Orient_ passes over
    // the movies and text pages selected with it.
    ForEachSlide(LONG_MAX, [&](long, CSeqElement* slide) { still = still || (IsSelected(slide) && IsStill(slide)); });
    SetItemEnabled(kSelectRow, pictures);
    SetItemEnabled(kCopyRow, selected == 1);
    SetItemEnabled(kPasteRow, pasteMode != kNothingCopied && selected > 0);
    SetItemEnabled(kFlipRow, still);
    SetItemEnabled(kRotateRow, still);
    SelectMenu()->SetItemEnabled(0, pictures);
    SelectMenu()->SetItemEnabled(1, pictures);
    SelectMenu()->SetItemEnabled(2, selected > 0);
    CSeqElement* only = selected == 1 ? FirstSelected() : nullptr;
    // Row 1 copies the sound, which is not offered when the one selected slide is a movie.
    CopyMenu()->SetItemEnabled(1, only && !IsMovieSlide(only));

    // The paste row names what a paste would put in.
    if (LoadTextTemplates(nullptr, "menuMiddleText", nullptr, "menuMiddleHotKey") == 0) {
        CIxText texts(environment, "Paste Strings", -1);
        CIxText keys(environment, "Filmstrip Win Hot Keys", -1);
        if (texts.IsValid() && keys.IsValid()) {
            CIxTxHolder holdTexts(&texts);
            CIxTxHolder holdKeys(&keys);
            // The paste mode is itself the index into the list, so the entries must follow the
            // order of kNothingCopied to kPasteTransition, 0 to 3.
            const char* text = holdTexts.IsValid() ? texts.Text(pasteMode) : nullptr;
            const char* key = holdKeys.IsValid() ? keys.Text(kPasteRow) : nullptr;
            primaryStyle = MiddleText();
            secondaryStyle = MiddleHotKey();
            SetItemLabels(kPasteRow, text ? text : "", key ? key : "", 1);
        }
    }
    FreeTextTemplates();
    LayOut();
    UpdateTimingChecks_();
}

void CEditMenu::Show(unsigned char show, unsigned char force)
{
    if (show && OpenDialogState() != kNoDialogOpen) {
        // Only a show is refused: a refused hide would come back from the
        // menu's tracking on every heartbeat, each time with a beep.
        UlvraBeep_();
        return;
    }
    // Must come before UpdateRows_, which enables and names the paste row from the mode this may
    // reset.
    CheckPasteSource_();
    if (show)
        UpdateRows_();
    // On a hide this undoes a slider that was dragged but not applied.
    PlaceSliderAtDelay();
    CPopUpMenu::Show(show, force);
}

// Source and mode are reset together: a mode other than kNothingCopied with a null source would
// leave the paste row enabled for a paste that does nothing.
void CEditMenu::CheckPasteSource_()
{
    if (!pasteSource || SlideInShow(pasteSource))
        return;
    pasteSource = nullptr;
    pasteMode = kNothingCopied;
}

// Only the pointer is kept, so changes made to the slide between copy and paste are pasted too.
// When the selection isn't exactly one slide, an earlier source stays in force.
void CEditMenu::CopySelectedSlide()
{
    if (SelectedCount() != 1) {
        UlvraBeep_();
        return;
    }
    pasteSource = FirstSelected();
    pasteMode = kPasteWholeSlide;
}

void CEditMenu::PostPaste()
{
    if (CAppl* appl = CAppl::Appl()) {
        appl->PostToASQ(&PasteProc, gPasteParms);
    }
}

// Source and selection are tested again, as slides may have gone or been deselected between the
// post and this call. An error from PasteSlide returns before the show is marked modified or
// redrawn.
long CEditMenu::Paste()
{
    CheckPasteSource_();
    CNanoFilmstrip* show = GetNanoFilmstrip();
    if (!show || !pasteSource || SelectedCount() == 0)
        return 0;
    switch (pasteMode) {
    case kPasteWholeSlide:
        if (long err = show->PasteSlide(pasteSource))
            return err;
        break;
    case kPasteSound:
    case kPasteTransition:
        ForEachSlide(LONG_MAX, [&](long, CSeqElement* slide) {
            if (!IsSelected(slide) || slide == pasteSource)
                return;
            if (pasteMode == kPasteSound) {
                slide->SetSoundFx(pasteSource->SoundFx());
            } else {
                // A transition travels with its speed; the name alone would play at the target
                // slide's old speed.
                slide->SetTransitionName(pasteSource->TransitionName());
                slide->speed = pasteSource->speed;
            }
        });
        break;
    default:
        return 0;
    }
    show->modified = true;
    RedrawBoth();
    RefreshPreviews(false);
    return 0;
}

long CEditMenu::RowAction(CElement* row)
{
    CEditMenu* menu = OwnerOf(row);
    CMenuItemData* data = ItemData(row);
    if (!menu || !data)
        return 0;
    if (data->value == kPasteRow) {
        // The enabled flag is tested here too, so a disabled paste row queues nothing.
        if (data->enabled)
            menu->PostPaste();
        return 0;
    }
    if (data->value == kKeysRow)
        if (CPlaybackShortcuts* keys = GetPlaybackShortcuts())
            keys->Show();
    return 0;
}

long CEditMenu::SubMenuAction(CElement* row)
{
    CEditMenu* menu = OwnerOf(row);
    CMenuItemData* data = ItemData(row);
    if (!menu || !data)
        return 0;
    // A value of 12 splits into 1 and 2: the copy sub-menu's third row, which is the transition.
    const long which = data->value / 10;
    const long r = data->value % 10;
    switch (which) {
    case 0: menu->Select_(r); break;
    case 1: menu->Copy_(r); break;
    case 2: menu->Orient_(true, r); break;
    case 3: menu->Orient_(false, r); break;
    default: break;
    }
    return 0;
}

// Row 0 selects all slides up to the last picture, row 1 inverts the selection and row 2 deletes.
// Deletion closes the menu; the other two leave it open.
void CEditMenu::Select_(long row)
{
    CNanoFilmstrip* show = GetNanoFilmstrip();
    const long last = LastPictureSlide();
    if (row == 2) {
        Show(0, 1);
        if (SelectedCount() == 0)
            return;
        if (OpenDialogState() != kNoDialogOpen) {
            UlvraBeep_();
            return;
        }
        // What was copied may be among the slides that go.
        pasteSource = nullptr;
        pasteMode = kNothingCopied;
        if (CAppl* appl = CAppl::Appl()) {
            // Queued so that the slides go after this row's action has returned, not in the middle
            // of it.
            appl->PostToASQ(&DeleteProc, gDeleteParms);
        }
        return;
    }
    if (!show || last < 0)
        return;
    if (row == 0) {
        if (FilmstripServices().deselectPebbles)
            FilmstripServices().deselectPebbles();
        ForEachSlide(last, [](long, CSeqElement* slide) { slide->state = CSeqElement::kCurrent; });
    } else if (row == 1) {
        const long current = show->CurrentIndex();
        ForEachSlide(last, [&](long i, CSeqElement* slide) {
            // The current slide stays selected whatever its state. With slides 0 to 4, current 2
            // and 2 and 3 selected, the result is 0, 1, 2 and 4.
            const bool on = i == current || !IsSelected(slide);
            slide->state = on ? CSeqElement::kCurrent : CSeqElement::kPlain;
        });
    }
    RedrawBoth();
}

void CEditMenu::Copy_(long row)
{
    Show(0, 1);
    CSeqElement* first = FirstSelected();
    if (!first) {
        UlvraBeep_();
        return;
    }
    static constexpr long kModes[3] = {kPasteWholeSlide, kPasteSound, kPasteTransition};
    // Keeps the index inside the three modes; any other row leaves the earlier copy as it was.
    if (row < 0 || row > 2)
        return;
    pasteSource = first;
    pasteMode = kModes[row];
}

void CEditMenu::Orient_(bool flip, long row)
{
    Show(0, 1);
    const long last = LastPictureSlide();
    if (last < 0)
        return;
    ForEachSlide(last, [&](long, CSeqElement* slide) {
        // Takes every state but kPlain, which is wider than IsSelected with its test for kCurrent.
        if (slide->state == CSeqElement::kPlain || !IsStill(slide))
            return;
        if (flip && row == 0)
            slide->FlipHorizontal();
        else if (flip)
            slide->FlipVertical();
        else if (row == 0)
            slide->Rotate90();
        else
            slide->Rotate270();
        CFilmstrip::RedrawSlideEverywhere(slide);
    });
    RedrawBoth();
    // Refreshed at once, where paste and delete post the refresh.
    RefreshPreviews(true);
}
