// The sound dialog's keys: undo and redo, a letter picks a row, Enter keeps
// the setting and closes, Escape closes without it, the page and arrow keys
// move through the list and the left and right arrows through the slides.
#include "dialogs/CSoundFxDlg.h"

#include "document/CFilmstrip.h"
#include "document/CNanoFilmstrip.h"
#include "widgets/CTabScrollMenu.h"
#include "shell/CUndoData.h"
#include "shell/ElementHelpers.h"

#include <foundation/CAppl.h>
#include <foundation/CIntlSupport.h>
#include <foundation/CReceiverData.h>
#include <foundation/CTimer.h>
#include <foundation/UlvraErrors.h>

#include <win32/Win32Input.h>

#include <algorithm>
#include <cctype>

namespace {

// How long an arrow key must stay down, after its first step, before the list scrolls on by
// itself.
constexpr unsigned long kKeyRepeatDelayMs = 300;

}  // namespace

// Undo and redo come first, then letters, then key codes. Ctrl or Command with a key other than Z
// or Y falls through to the later tests. No path returns an error.
long CSoundFxDlg::HandleKey(CReceiverData* key)
{
    if (!key)
        return kUlvraNoError;
    const unsigned long ch = key->Message0();
    const unsigned long k = key->Message1();
    const long a = list ? list->rowHeight : kRowHeight;
    CAppl* appl = CAppl::Appl();

    if (key->ControlWasDown() || key->CommandWasDown()) {
        CUndoData* record = AppUndoRecord();
        if (ch == 'Z' || ch == 'z') {
            if (record)
                UndoAction(*record);
            return kUlvraNoError;
        }
        if (ch == 'Y' || ch == 'y') {
            if (record)
                RedoAction(*record);
            return kUlvraNoError;
        }
    }
    // Key codes above the character range are no letters.
    if (ch < 128 && std::isalpha(int(ch)) && !CIntlSupport::IsKanji()) {
        // A letter that matches no row leaves the slides, the sound and the changed mark as they
        // were.
        if (!list || !list->SelectByLetter(long(ch)))
            return kUlvraNoError;
        ApplySetting();
        PreviewControls();
        changed = 1;
        return kUlvraNoError;
    }
    switch (k) {
    case VK_RETURN:
        // The setting is applied before the dialog is hidden; Escape below skips this step, but
        // takes back nothing that earlier changes wrote to the slides.
        FlashButton(done);
        ApplySetting();
        HideDialog();
        return kUlvraNoError;
    case VK_ESCAPE:
        HideDialog();
        FadeOutPreview();
        return kUlvraNoError;
    case VK_PRIOR:
    case VK_NEXT:
        // A positive distance scrolls towards the top. With rows 21 high, Page Up passes 8 * 21 =
        // 168 and Page Down -168.
        if (list)
            list->ScrollBy((k == VK_PRIOR ? 1 : -1) * kVisibleRows * a);
        if (appl)
            appl->FlushQueue();
        return kUlvraNoError;
    case VK_LEFT:
    case VK_RIGHT: {
        CNanoFilmstrip* show = GetNanoFilmstrip();
        if (!show)
            return kUlvraNoError;
        if (CFilmstrip* big = GetFilmstrip())
            big->ClearSelection(true);
        if (k == VK_LEFT)
            show->StepCurrent(false, false);
        else
            show->StepCurrent(true, true);
        if (appl)
            appl->FlushQueue();
        show->SyncFilmstrip();
        // Must follow the step, so that the controls show the slide moved to and not the one left.
        LoadFromCurrentSlide();
        FadeOutPreview();
        return kUlvraNoError;
    }
    case VK_UP:
    case VK_DOWN: {
        if (!list)
            return kUlvraNoError;
        const long j = list->SelectedIndex();
        if (j >= 0) {
            // Up stops at the first row: from row 0, max(0, -1) gives 0 again.
            list->SelectIndex(k == VK_UP ? std::max(0L, j - 1) : j + 1);
            ApplySetting();
            PreviewControls();
            return kUlvraNoError;
        }
        // With no row selected the arrows only scroll, one row at once and then repeatedly while
        // the key is held; no setting is applied.
        const long dy = k == VK_UP ? a : -a;
        list->ScrollBy(dy);
        CTimer wait;
        wait.RememberMilliSeconds();
        // The wait blocks here on purpose: a key let go within it has moved the list by just one
        // row.
        while (wait.DeltaMilliSeconds() < kKeyRepeatDelayMs) {
        }
        while (appl && appl->IsKeyDown(k))
            list->ScrollBy(dy);
        return kUlvraNoError;
    }
    default:
        return kUlvraNoError;
    }
}
