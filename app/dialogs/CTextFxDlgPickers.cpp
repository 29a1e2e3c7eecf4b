// The two colour pickers of the text fx dialog: while the mouse button is
// held the colour under the pointer is taken, from the picker image where
// the pointer is inside it, else from anywhere on the screen; the page's
// background or the texts show it as it goes.
#include "dialogs/CTextFxDlg.h"

#include "dialogs/CFiveFavs.h"
#include "playback/CLayoutPage.h"
#include "playback/CTextInfo.h"
#include "playback/CUITrans.h"
#include "shell/CUndoData.h"

#include <elements/CCoElement.h>
#include <elements/CImElement.h>
#include <elements/CTeCanvas.h>

#include <foundation/CAppl.h>
#include <foundation/CSpoolSys.h>
#include <foundation/UlvraErrors.h>
#include <imaging/CImage.h>

#include <win32/Win32.h>

#include <algorithm>

namespace {

constexpr const char* kRipple = "Ripple";
constexpr float kPickerShowSeconds = 0.75f;
// Where the picker opens from the two buttons: its top-left this far above
// and to the left of theirs.
constexpr long kBackgroundPickerAbove = 163;
constexpr long kBackgroundPickerLeft = 80;
constexpr long kTextPickerAbove = 8;
constexpr long kTextPickerLeft = 10;

// The screen's pixel there as 0x00RRGGBB; false where there is none.
bool ScreenPixel(const C2iVector& at, unsigned long& rgb)
{
    HDC screen = GetWindowDC(nullptr);
    if (!screen)
        return false;
    const COLORREF c = GetPixel(screen, int(at.x), int(at.y));
    ReleaseDC(nullptr, screen);
    if (c == CLR_INVALID)
        return false;
    rgb = (static_cast<unsigned long>(GetRValue(c)) << 16) | (static_cast<unsigned long>(GetGValue(c)) << 8) |
          GetBValue(c);
    return true;
}

void FillPreview(CImElement* preview, const CImVector& colour)
{
    CImage* image = preview ? preview->Image() : nullptr;
    if (!image)
        return;
    CImStSaver keep(image, C2iVector(0, 0), 1);
    image->SetIVs(static_cast<unsigned long>(colour.Get()));
    preview->ImChanged(0, 1);
}

}  // namespace

bool CTextFxDlg::ColourAt(const C2iVector& desktop, CImVector& out) const
{
    auto* picker = dynamic_cast<CImElement*>(pickerButton);
    CImage* image = picker ? picker->Image() : nullptr;
    if (picker && image && image->Width() > 0 && image->Height() > 0) {
        const C2iVector p = picker->UlvraDesktopToLocal(desktop);
        const CiRect r = picker->LocalLocation();
        // Strictly inside: the picker's edges are the screen's.
        if (p.x > r.left && p.x < r.right - 1 && p.y > r.top && p.y < r.bottom - 1) {
            CiRect whole = image->TotalArea();
            CImNavigator pixels(image, &whole);
            if (pixels.IsValid()) {
                const long x = long(int64_t(p.x) * long(image->Width()) / std::max<long>(1, r.Width()));
                const long y = long(int64_t(p.y) * long(image->Height()) / std::max<long>(1, r.Height()));
                out = pixels.View().Words(static_cast<unsigned long>(y))[x];
                return true;
            }
        }
    }
    unsigned long rgb = 0;
    if (!ScreenPixel(desktop, rgb))
        return false;
    // The screen has no alpha: a colour taken from it is opaque, or texts
    // drawn in it would not show.
    out = CImVector(static_cast<uint32_t>(0xFF000000ul | rgb));
    return true;
}

void CTextFxDlg::PlacePicker(const C2iVector& desktop)
{
    CElement* parent = pickerButton ? pickerButton->Parent() : nullptr;
    if (!parent)
        return;
    pickerButton->SetLocation(parent->UlvraDesktopToLocal(desktop), 0);
}

bool CTextFxDlg::TrackPick(CImVector& colour, const std::function<void(const CImVector&)>& changed)
{
    CAppl* appl = CAppl::Appl();
    if (!appl)
        return false;
    bool any = false;
    bool first = true;
    C2iVector last;
    // The picker's own loop: the button and the pointer are polled, nothing
    // else of the interface runs.
    while (appl->ButtonDown()) {
        const C2iVector now = appl->PointerLoc();
        if (!first && now.x == last.x && now.y == last.y)
            continue;
        first = false;
        last = now;
        CImVector taken;
        if (!ColourAt(now, taken))
            continue;
        colour = taken;
        any = true;
        changed(colour);
    }
    return any;
}

long CTextFxDlg::PickBackgroundColour()
{
    if (!page || !pickerButton || !backgroundColorButton)
        return Finish(kUlvraErrInvalidParameter);
    const C2iVector at = backgroundColorButton->LocalToUlvraDesktop(C2iVector(0, 0));
    PlacePicker(C2iVector(at.x - kBackgroundPickerLeft, at.y - kBackgroundPickerAbove));
    ResetUndoRecord();
    if (textCanvas)
        textCanvas->Hide();
    ShowElementWithTransition(pickerButton, kRipple, kPickerShowSeconds);

    CImVector colour = page->BackgroundColour();
    const bool taken = TrackPick(colour, [&](const CImVector& c) { FillPreview(previewImage, c); });

    HideElementWithTransition(pickerButton, "Dissolve", UITransitionDurations().hide);
    long err = kUlvraNoError;
    if (taken) {
        FillPreview(previewImage, colour);
        err = SetBackgroundColour(colour);
    }
    // Also when nothing was taken: the press chose the colour over the picture.
    if (long removed = page->RemovePicture(true); !err)
        err = removed;
    if (textCanvas) {
        textCanvas->Show(0);
        textCanvas->TeRefresh();
    }
    if (CAppl* appl = CAppl::Appl())
        appl->Heartbeat(1, 1, 0);
    if (favourites) {
        favourites->ClearHighlight();
        favourites->current = -1;
    }
    return Finish(err);
}

long CTextFxDlg::PickTextColour()
{
    if (s_openMenu && TextFxMenuVisible(s_openMenu))
        return kUlvraNoError;
    if (!textStyle || !pickerButton || !fontColorSelect)
        return Finish(kUlvraErrInvalidParameter);
    const C2iVector at = fontColorSelect->LocalToUlvraDesktop(C2iVector(0, 0));
    PlacePicker(C2iVector(at.x - kTextPickerLeft, at.y - kTextPickerAbove));
    if (currentColorSplit)
        currentColorSplit->Show(1);
    ResetUndoRecord();
    ShowElementWithTransition(pickerButton, kRipple, kPickerShowSeconds);

    CImVector colour(static_cast<uint32_t>(textStyle->colour));
    pickedColour = &colour;
    TrackPick(colour, [&](const CImVector& c) {
        if (previewImage)
            previewImage->Invalidated(1);
        if (currentColorSplit)
            currentColorSplit->SetFillColor(c, 1);
    });
    textStyle->SetColour(static_cast<unsigned long>(colour.Get()));
    pickedColour = nullptr;
    if (currentColorSplit)
        currentColorSplit->Hide(1);
    HideElementWithTransition(pickerButton, "Dissolve", UITransitionDurations().hide);
    long err = StyleSelection(kPartColour);
    if (!err)
        err = RelayoutSelection(0);
    if (previewImage)
        previewImage->Invalidated(1);
    UpdateValueTexts();
    if (long refreshed = RefreshEditedText(); !err)
        err = refreshed;
    if (CUndoData* record = UndoRecord())
        RecordUndoAction(*record, "", kUndoColour, &ColourUndoProc, nullptr, kPartColour);
    return Finish(err);
}
