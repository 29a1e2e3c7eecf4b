// What the text fx dialog's controls show: the texts of the current style,
// the lit and dimmed looks of its buttons, and the dialog hidden and shown
// again around the directory palette.
#include "dialogs/CTextFxDlg.h"

#include "dialogs/CFiveFavs.h"
#include "playback/CTextInfo.h"
#include "shell/AppString.h"
#include "widgets/CPopUpMenu.h"
#include "shell/LabelFitting.h"

#include <elements/CCoElement.h>
#include <elements/CElement.h>
#include <elements/CIxText.h>
#include <elements/CImElement.h>
#include <elements/CResourceEnv.h>
#include <elements/CTeCanvas.h>
#include <elements/CTxElement.h>

#include <foundation/CAppl.h>
#include <foundation/UlvraErrors.h>

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// The two opacities lie on either side of the 0.5 that HoverOpacity compares with, so a button
// just set is not set again on the next call.
constexpr float kLit = 0.6f;
constexpr float kDimmed = 0.3f;

// A control that is absent is skipped, so callers need not check. The resize comes after the new
// text is set, because the element is to fit that text and not the old one.
void ShowValue(CTxElement* element, const char* text)
{
    if (!element)
        return;
    element->SetTxLocalString(text, 0, 1, 1, 1, 0);
    element->TxChanged(1, 1, 1);
    element->ResizeAroundTx(1, 0, 1, C2iVector(0, 0), C2iVector(0, 0));
}

void ShowPercent(CTxElement* element, float factor)
{
    char text[32];
    // Rounded to the nearest whole number, not truncated: a factor of 1.256 shows as "126 %".
    std::snprintf(text, sizeof text, "%ld %%", std::lround(factor * 100.0f));
    ShowValue(element, text);
}

// The entry of "Font Style Strings" that names the flags set.
long StyleEntry(const CTextInfo& style)
{
    // Counts the flags first, because two or more share one entry: bold with italic gives 5,
    // underline alone gives 3, no flag gives 0.
    const int set = (style.bold ? 1 : 0) + (style.italic ? 1 : 0) + (style.underline ? 1 : 0)
                    + (style.fourthStyle ? 1 : 0);
    if (set == 0)
        return 0;
    if (set > 1)
        return 5;
    if (style.bold)
        return 1;
    if (style.italic)
        return 2;
    // Exactly one flag is set here and it is neither bold nor italic, so what is not underline
    // must be fourthStyle.
    return style.underline ? 3 : 4;
}

// Copies entry n, counted from 0, of the named string list, found through the owner's resource
// environment. out must have room for kLabelBufferSize bytes, since no size is passed.
long ListEntry(const CElement* owner, const char* listName, char* out, long n)
{
    if (!out)
        return kUlvraErrInvalidParameter;
    // Emptied before the lookup, so a caller that ignores the error still has a terminated, empty
    // string.
    out[0] = 0;
    CResourceEnv* env = nullptr;
    if (!owner || owner->LastSetupResEnv(env) != 0 || !env)
        return kUlvraErrNotFound;
    CIxText list(env, listName);
    if (!list.IsValid() || n < 0 || n >= list.entries_())
        return kUlvraErrNotFound;
    // The hold lasts until the function returns, so the text is copied into out while the list is
    // still held.
    CIxTxHolder hold(&list, 1);
    const char* text = hold.IsValid() ? list.Text(n) : nullptr;
    if (!text)
        return kUlvraErrNotFound;
    std::snprintf(out, size_t(kLabelBufferSize), "%s", text);
    return 0;
}

// The button that opens menu n.
const CElement* OpenerOf(const CTextFxDlg& dialog, long n)
{
    // Menu numbers not listed, 10 among them, have no opener; HoverLit then goes by the pointer.
    switch (n) {
    case 1: return dialog.alignSelect;
    case 2: return dialog.fxInSelect;
    case 3: return dialog.fxOutSelect;
    case 4: return dialog.fontSelect;
    case 5: return dialog.fontSizeSelect;
    case 6: return dialog.spacingSelect;
    case 7: return dialog.lineSpacingSelect;
    case 8: return dialog.positionSelect;
    case 9: return dialog.shadowSelect;
    case 11: return dialog.fontStyleSelect;
    default: return nullptr;
    }
}

// The element must not be null. The pointer counts as inside only while the application can also
// be activated.
bool PointerInside(const CElement* element, const C2iVector& point)
{
    if (!InsideHalfOpen(element->LocalLocation(), point))
        return false;
    CAppl* appl = CAppl::Appl();
    return appl && appl->CanActivate(0);
}

// Lit when asked and dim, dimmed when not and bright: the opacity to set,
// or a negative value to leave it.
float HoverOpacity(float now, bool lit)
{
    // A button at 0.3 that should be lit goes to 0.6; one already at 0.6 gives -1, which spares
    // the callers a needless set. Exactly 0.5 is left alone both ways.
    if (lit)
        return now < 0.5f ? kLit : -1.0f;
    return now > 0.5f ? kDimmed : -1.0f;
}

// Whether the button is lit: by the open menu when one is up, by the
// pointer otherwise. checkVisible: a menu closed behind the dialog's back
// no longer counts.
bool HoverLit(CElement* element, const C2iVector& point, bool checkVisible)
{
    CTextFxDlg* dialog = CTextFxDlg::s_textFxDlg;
    const bool inside = PointerInside(element, point);
    const long open = CTextFxDlg::s_openMenu;
    if (open && (!checkVisible || TextFxMenuVisible(open))) {
        const CElement* opener = dialog ? OpenerOf(*dialog, open) : nullptr;
        // While a menu is up its opener alone is lit, even with the pointer over another button.
        if (opener)
            return opener == element;
        return inside;
    }
    // Reached with no menu open or with one no longer visible. Clearing the shared number also
    // matters to HoverTextButton, which trusts s_openMenu without checking that the menu is
    // visible.
    if (checkVisible)
        CTextFxDlg::s_openMenu = 0;
    return inside;
}

}  // namespace

long CTextFxDlg::AlignName(char* out, long n) { return ListEntry(projectorButton, "Font Align Strings", out, n); }

long CTextFxDlg::StyleName(char* out, long n) { return ListEntry(projectorButton, "Font Style Strings", out, n); }

// Without a current style the controls keep the texts they have.
void CTextFxDlg::UpdateValueTexts()
{
    if (!textStyle)
        return;
    const CTextInfo& style = *textStyle;
    char text[kLabelBufferSize];

    if (currentFont) {
        long n = fontSelect ? long(fontSelect->UserData(3)) : 0;
        // The limit comes from the font button's user data, so it is forced into the range of the
        // local buffer before it is used as a length.
        if (n < 0 || n >= kLabelBufferSize)
            n = kLabelBufferSize - 1;
        // One byte longer than faceName and zeroed, so the copy is terminated even when the name
        // fills its whole field.
        char face[sizeof style.faceName + 1] = {};
        std::memcpy(face, style.faceName, sizeof style.faceName);
        CopyTruncatedAtWord(text, face, n);
        ShowValue(currentFont, text);
    }
    const char* unit = AppString(137);
    std::snprintf(text, sizeof text, "%ld %s", style.size, unit ? unit : "");
    ShowValue(currentSize, text);
    // If the list entry cannot be read, the style control keeps its old text; the alignment
    // control below is emptied instead, because AlignName leaves text empty on failure.
    if (StyleName(text, StyleEntry(style)) == 0)
        ShowValue(currentStyle, text);
    ShowPercent(currentSpacing, style.letterSpacing);
    ShowPercent(currentLineSpacing, style.lineSpacing);
    ShowPercent(currentShadow, style.shadowOpacity);
    ShowValue(currentPosition, "");
    AlignName(text, style.alignment);
    ShowValue(currentAlign, text);
    // The cast gives null for a missing control as well as for one of another type, so both are
    // skipped.
    if (auto* colour = dynamic_cast<CCoElement*>(currentColor))
        colour->SetFillColor(CImVector(style.colour), 1);
}

long CTextFxDlg::HoverImageButton(CElement* element, const C2iVector& point)
{
    auto* image = dynamic_cast<CImElement*>(element);
    if (!image)
        return 0;
    // Passes true, so a menu that is no longer visible is forgotten here.
    const float to = HoverOpacity(image->ImOpacity(), HoverLit(element, point, true));
    if (to >= 0.0f)
        image->SetImOpacity(to, 1);
    return 0;
}

long CTextFxDlg::HoverTextButton(CElement* element, const C2iVector& point)
{
    auto* text = dynamic_cast<CTxElement*>(element);
    if (!text)
        return 0;
    const float to = HoverOpacity(text->TxOpacity(), HoverLit(element, point, false));
    if (to >= 0.0f)
        text->SetTxOpacity(to, 1);
    return 0;
}

// The image's opacity alone decides whether anything changes, and the label follows it: 1.0 with
// 0.4 while a text is being edited, 0.5 with 0.2 otherwise. A second call in the same state
// changes nothing, and an image already below 0.5 is not brightened when no text is edited.
long ApplyButtonLookProc(CElement* element, const C2iVector&)
{
    auto* image = dynamic_cast<CImElement*>(element);
    if (!image)
        return 0;
    auto* label = dynamic_cast<CTxElement*>(element);
    const bool typing = CTextFxDlg::s_editedText != nullptr;
    if (typing && image->ImOpacity() < 1.0f) {
        image->SetImOpacity(1.0f, 1);
        if (label)
            label->SetTxOpacity(0.4f, 1);
    } else if (!typing && image->ImOpacity() > 0.5f) {
        image->SetImOpacity(0.5f, 1);
        if (label)
            label->SetTxOpacity(0.2f, 1);
    }
    return 0;
}

namespace {

void ShowOrHide(CElement* element, bool show)
{
    if (!element)
        return;
    if (show)
        element->Show(0);
    else
        element->Hide(0);
}

}  // namespace

// The container hangs from the dialog element's parent, not from the dialog element, so it has to
// be looked up and may be null.
CElement* CTextFxDlg::FavouritesContainer() const
{
    CElement* parent = dialogElement ? dialogElement->Parent() : nullptr;
    return parent ? parent->FindByPathName("up left container") : nullptr;
}

void CTextFxDlg::SetControlsShown(bool show, bool withOk)
{
    // The cast gives the list one element type, since the pointers differ. Null entries are passed
    // over by ShowOrHide.
    for (CElement* element : {static_cast<CElement*>(previewImage), rightControlPanel, bottomControlPanel,
             projectorButton, diceButton, leftSilver, topSilver, rightSilver, bottomSilver, cancelButton,
             doneButton, FavouritesContainer()})
        ShowOrHide(element, show);
    // HideControls hides okButton too, whereas ShowControls passes false and leaves it as it is.
    if (withOk)
        ShowOrHide(okButton, show);
}

void CTextFxDlg::HideControls(unsigned char redraw)
{
    SetControlsShown(false, true);
    if (textCanvas)
        textCanvas->Hide();
    // Invalidated after the hiding, so the redraw is asked for with the controls already gone.
    if (redraw && dialogElement)
        dialogElement->Invalidated(1);
}

void CTextFxDlg::ShowControls(unsigned char redraw)
{
    SetControlsShown(true, false);
    if (redraw && dialogElement)
        dialogElement->Invalidated(1);
    // The canvas is refreshed once it is shown again.
    if (textCanvas) {
        textCanvas->Show(0);
        textCanvas->TeRefresh();
    }
    if (CAppl* appl = CAppl::Appl())
        appl->Heartbeat(1, 1, 0);
}
