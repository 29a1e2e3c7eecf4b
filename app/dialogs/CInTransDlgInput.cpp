// The transition dialogs' element procedures: keys, the list's rows, the
// scroll lever, the speed knob and its track, the dice, "done" and the
// preview panel.
#include "dialogs/CInTransDlg.h"

#include "dialogs/COutTransDlg.h"
#include "document/CNanoFilmstrip.h"
#include "widgets/CPopUpMenu.h"
#include "widgets/CTabScrollMenu.h"
#include "shell/CUndoData.h"
#include "shell/CZavideza.h"
#include "widgets/EditRoomPreviews.h"
#include "shell/ElementHelpers.h"

#include <elements/CImElement.h>
#include <elements/CIxImage.h>

#include <foundation/CAppl.h>
#include <foundation/CIntlSupport.h>
#include <foundation/CReceiverData.h>
#include <foundation/CTimer.h>

#include <win32/Win32Input.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace {

// Shortest time of one pass of the lever loop, so the scrolling rate is bounded by time and not by
// how fast the loop runs.
constexpr unsigned long kLeverStepMilliseconds = 40;
// Pause between the first scroll of a held arrow key and its repeats; a shorter tap moves the list
// one row.
constexpr unsigned long kKeyRepeatMilliseconds = 300;


// The pointer in the user data is compared with the dialog that DialogOf finds through the tree
// before it is handed out, so an empty slot or a foreign value gives null and is never
// dereferenced.
CInTransDlg* DialogInUserData(const CElement* element)
{
    if (!element)
        return nullptr;
    auto* dialog = reinterpret_cast<CInTransDlg*>(element->UserData(0));
    return dialog && dialog == CInTransDlg::DialogOf(element) ? dialog : nullptr;
}

void TakePress(CElement* element, CElement** hit)
{
    if (hit)
        *hit = element;
}

}  // namespace

// ---- keys -----------------------------------------------------------------------------------------

long TransitionKeyProc(CElement* element, CElement** hit, CReceiverData* data)
{
    CInTransDlg* dialog = CInTransDlg::DialogOf(element);
    if (!dialog || !data)
        return 0;
    // A taken key is reported through hit, not through the result, which is 0 either way.
    if (dialog->HandleKey(data))
        TakePress(element, hit);
    return 0;
}

// The order of the tests matters: Ctrl+Z and Ctrl+Y are letters too and must be caught before the
// letter search, which would otherwise change the selection.
long CInTransDlg::HandleKey(CReceiverData* key)
{
    const unsigned long ch = key->Message0();
    const unsigned long k = key->Message1();
    const long a = list ? list->rowHeight : kRowHeight;
    if (key->ControlWasDown() || key->CommandWasDown()) {
        const bool undo = ch == 'Z' || ch == 'z';
        const bool redo = ch == 'Y' || ch == 'y';
        if (undo || redo) {
            if (CZavideza* appl = CZavideza::Appl()) {
                CUndoData& record = appl->UndoData();
                // One callback serves both directions; only the flag that permits the call
                // differs.
                if (record.undo && (undo ? record.canUndo : record.canRedo))
                    record.undo(&record);
            }
            // The key counts as taken even with nothing to undo or redo, so it does not fall
            // through to the letter search.
            return 1;
        }
    }
    // The bound comes first because isalpha is defined only for unsigned char values and EOF.
    // Under a Kanji system letters skip this branch and go on to the switch.
    if (ch < 0x80 && std::isalpha(int(ch)) && !CIntlSupport::IsKanji()) {
        if (list && list->SelectByLetter(long(ch)))
            Commit();
        PreviewSelection();
        return 1;
    }
    CAppl* appl = CAppl::Appl();
    switch (k) {
    case VK_RETURN:
        FlashButton(done);
        Commit();
        Close();
        return 1;
    case VK_ESCAPE:
        // Unlike Return, this closes without another Commit.
        Close();
        return 1;
    case VK_PRIOR:
    case VK_NEXT:
        // A page is six rows: 126 pixels at a row height of 21, positive towards the top of the
        // list.
        if (list)
            list->ScrollBy(k == VK_PRIOR ? kVisibleRows * a : -kVisibleRows * a);
        if (appl)
            appl->FlushQueue();
        return 1;
    case VK_LEFT:
    case VK_RIGHT:
        StepSlide(k == VK_RIGHT);
        return 1;
    case VK_UP:
    case VK_DOWN:
        // With a selected row the arrows move the selection and write it to the slides; without
        // one they only scroll, and nothing is committed. Up on row 0 stays on row 0 and commits
        // it again.
        if (list && list->SelectedIndex() >= 0) {
            const long j = list->SelectedIndex();
            list->SelectIndex(k == VK_UP ? std::max(j - 1, 0L) : j + 1);
            Commit();
            PreviewSelection();
        } else {
            ScrollWhileKeyDown(k == VK_UP ? a : -a, k);
        }
        return 1;
    default:
        // Other keys with Control or Option are swallowed; the rest are left untaken.
        return key->ControlWasDown() || key->OptionWasDown() ? 1 : 0;
    }
}

void CInTransDlg::ScrollWhileKeyDown(long dy, unsigned long virtualKey)
{
    if (!list)
        return;
    list->ScrollBy(dy);
    CTimer timer;
    timer.DelayMilliSeconds(kKeyRepeatMilliseconds);
    CAppl* appl = CAppl::Appl();
    // Stops at either end too: a held key must not spin on a list that
    // cannot move any more.
    while (appl && appl->IsKeyDown(virtualKey) && list->ScrollBy(dy)) {
    }
}

void CInTransDlg::StepSlide(bool forward)
{
    CNanoFilmstrip* show = GetNanoFilmstrip();
    CFilmstrip* big = GetFilmstrip();
    if (big)
        big->ClearSelection(true);
    if (show)
        show->StepCurrent(forward, forward);
    if (CAppl* appl = CAppl::Appl())
        appl->FlushQueue();
    if (show) {
        show->SyncFilmstrip();
        // The previews follow the current slide, the big strip's mark first.
        if (big && big != show)
            big->SetCurrentSlide(show->CurrentIndex());
        if (FilmstripServices().refreshEditRoomPreviews)
            FilmstripServices().refreshEditRoomPreviews(true);
    }
    // Comes last because the slide shown is derived from the current slide, which must have moved
    // first.
    ShowSlideTransition();
}

// ---- the list -------------------------------------------------------------------------------------

long TransitionRowProc(CElement* element, CElement** hit, const C2iVector&, CPlatformData*)
{
    TakePress(element, hit);
    const CMenuItemData* data = CPopUpMenu::ItemData(element);
    auto* dialog = data ? static_cast<CInTransDlg*>(data->context) : nullptr;
    // The dialog noted in the row's item data must also be the one whose tree holds the row.
    if (!dialog || dialog != CInTransDlg::DialogOf(element))
        return 0;
    return dialog->OnRowPress(dynamic_cast<CImElement*>(element));
}

// Selects the pressed row, then lets the list be dragged until the button is released. Slides are
// written and the preview played once, after the drag.
long CInTransDlg::OnRowPress(CImElement* row)
{
    if (!list || !row)
        return 0;
    if (list->SelectedRow() != row)
        list->SelectItem(row);
    if (CAppl* appl = CAppl::Appl()) {
        long y = appl->PointerLoc().y;
        while (appl->ButtonDown()) {
            appl->Heartbeat(0, 1, 0);
            const long now = appl->PointerLoc().y;
            // Scrolls by the movement since the last pass: from y 200 to 207 the list moves 7
            // pixels.
            if (now != y)
                list->ScrollBy(now - y);
            y = now;
        }
    }
    list->SnapToRow();
    ClearFavouriteHighlight();
    Commit();
    PreviewTransition(SelectedName(), KnobSpeed());
    return 0;
}

// The button works as a lever: its distance from the rest position sets the speed of scrolling,
// not the position in the list. It springs back on release.
long CInTransDlg::OnScrollButtonPress(CElement* element, CElement** hit, const C2iVector&, CPlatformData*)
{
    TakePress(element, hit);
    CAppl* appl = CAppl::Appl();
    if (!list || !list->IsScrollable() || !appl || !scrollBar || !scrollButton)
        return 0;
    const CiRect rest = scrollButton->Location();
    // The travel each way that keeps a centred button inside the bar: bar 100 high, button 20,
    // gives 50 - 10 = 40.
    const long r = long(float(scrollBar->Location().Height()) * 0.5f - float(rest.Height()) * 0.5f);
    const long pressed = appl->PointerLoc().y;
    appl->HidePointer();
    while (appl->ButtonDown()) {
        CTimer step;
        appl->Heartbeat(0, 1, 0);
        const long d = std::clamp(appl->PointerLoc().y - pressed, -r, r);
        scrollButton->SetLocation(CiRect(rest.top + d, rest.left, rest.bottom + d, rest.right), 1);
        // A quarter of the deflection per step, cut towards zero: 40 pixels scroll 10, and fewer
        // than 4 scroll nothing.
        list->ScrollBy(long(float(d) * 0.25f));
        // Waits out the rest of the step.
        while (step.DeltaMilliSeconds() < kLeverStepMilliseconds) {
        }
    }
    appl->ShowPointer();
    scrollButton->SetLocation(rest, 1);
    list->SnapToRow();
    return 0;
}

// ---- the speed --------------------------------------------------------------------------------------

long CInTransDlg::OnSpeedSliderPress(CElement* element, CElement** hit, const C2iVector&, CPlatformData*)
{
    TakePress(element, hit);
    ClearFavouriteHighlight();
    CAppl* appl = CAppl::Appl();
    if (appl && appl->ControlDown()) {
        while (appl->ButtonDown())
            appl->Heartbeat(0, 1, 0);
        PlaceKnob(0.5f);
    } else if (appl && sliderButton) {
        const CiRect from = sliderButton->Location();
        const long pressed = appl->PointerLoc().x;
        appl->HidePointer();
        while (appl->ButtonDown()) {
            appl->Heartbeat(0, 1, 0);
            // The limits are taken relative to the starting edge: from left 50, e runs from -52 to
            // 52, which keeps the edge within -2 to 102.
            const long e = std::clamp(appl->PointerLoc().x - pressed, kKnobLeft - from.left, kKnobRight - from.left);
            const CiRect at = sliderButton->Location();
            if (at.left != from.left + e)
                sliderButton->SetLocation(CiRect(from.top, from.left + e, from.bottom, from.right + e), 1);
            // Cross-fades the two pictures between 0.3 and 0.7: at speed 0 the turtle has 0.7 and
            // the hare 0.3, at speed 1 the reverse.
            const float t = KnobSpeed() * 0.4f + 0.3f;
            if (turtle)
                turtle->SetImOpacity(1.0f - t, 1);
            if (hare)
                hare->SetImOpacity(t, 1);
        }
        appl->ShowPointer();
    }
    Commit();
    return 0;
}

long CInTransDlg::OnSpeedTrackPress(CElement* element, CElement** hit, const C2iVector& point, CPlatformData*)
{
    TakePress(element, hit);
    // 104 pixels span the whole range: x 57 gives 52 / 104 = 0.5, x up to 5 gives 0 and x from 109
    // gives 1.
    PlaceKnob(std::clamp(float(point.x - 5) * kSpeedPerPixel, 0.0f, 1.0f));
    return 0;
}

// ---- the dice, "done" and the preview ------------------------------------------------------------------

long TransitionDiceProc(CElement* element, CElement** hit, const C2iVector&, CPlatformData*)
{
    TakePress(element, hit);
    CInTransDlg* dialog = DialogInUserData(element);
    return dialog ? dialog->OnDice() : 0;
}

// Keeps picking and previewing random rows until input waits or the application cannot be active.
// Only the last pick is committed, so the rolls before it leave no undo records.
long CInTransDlg::OnDice()
{
    const long rows = list && list->ListMenu() ? list->ListMenu()->ItemCount() : 0;
    // Also keeps the remainder below from dividing by zero.
    if (rows <= 0)
        return 0;
    CAppl* appl = CAppl::Appl();
    for (;;) {
        list->SelectIndex(std::rand() % rows);
        PreviewTransition(SelectedName(), KnobSpeed());
        // The input that stops the dice is looked at before the dispatch,
        // which would take it away (and act on it) first.
        if (!appl || appl->InterruptionInQueue() || !appl->CanActivate(0))
            break;
        appl->Dispatch();
    }
    // Drops the input that stopped the dice, so that it does not act on the dialog as well.
    if (appl)
        appl->FlushQueue();
    Commit();
    return 0;
}

long DiceHoverProc(CElement* element, const C2iVector& point)
{
    auto* dice = dynamic_cast<CImElement*>(element);
    if (!dice)
        return 0;
    const CiRect r = dice->LocalLocation();
    // The right and bottom edges count as outside.
    const bool inside = point.x >= r.left && point.x < r.right && point.y >= r.top && point.y < r.bottom;
    CAppl* appl = CAppl::Appl();
    const float wanted = inside && appl && appl->CanActivate(0) ? CInTransDlg::kDiceHoverOpacity
                                                                : CInTransDlg::kDiceOpacity;
    // Sets the opacity only when it changes, not at every pointer call.
    if (dice->ImOpacity() != wanted)
        dice->SetImOpacity(wanted, 1);
    return 0;
}

long TransitionDoneProc(CElement* element, CElement** hit, const C2iVector&, CPlatformData*)
{
    TakePress(element, hit);
    CInTransDlg* dialog = DialogInUserData(element);
    auto* button = dynamic_cast<CImElement*>(element);
    // A press that TrackButtonPress does not confirm leaves the dialog open.
    if (!dialog || !button || !TrackButtonPress(button))
        return 0;
    // The button's picture is put back before the dialog goes.
    button->SetImage(0, 0, 1, 1, 1);
    if (CIxImage* its = button->IxImage())
        its->SetIndex(0);
    dialog->Dismiss();
    return 0;
}

long InPreviewPressProc(CElement* element, CElement** hit, const C2iVector&, CPlatformData*)
{
    TakePress(element, hit);
    // The dialog is reached through the static pointer, not through the pressed element; without a
    // dialog the press is still taken.
    if (CInTransDlg* dialog = CInTransDlg::s_inTransDlg)
        dialog->OnPreviewPress();
    return 0;
}

long OutPreviewPressProc(CElement* element, CElement** hit, const C2iVector&, CPlatformData*)
{
    TakePress(element, hit);
    CInTransDlg* dialog = COutTransDlg::s_outTransDlg;
    auto* preview = dynamic_cast<CImElement*>(element);
    // Plays in the pressed element itself, with the list's present row and the knob's present
    // speed; without a selected row nothing plays.
    if (dialog && preview && dialog->SelectedName())
        PlayTransitionPreview(preview, dialog->SelectedName(), dialog->KnobSpeed());
    return 0;
}
