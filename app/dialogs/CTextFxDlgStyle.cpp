// What the size, spacing and shadow menus set: the style of new text, then
// the same part on every selected text.
#include "dialogs/CTextFxDlg.h"

#include "dialogs/CFiveFavs.h"
#include "playback/CAnimString.h"
#include "playback/CTextInfo.h"
#include "playback/CTxElem.h"

#include <foundation/UlvraErrors.h>

#include <algorithm>

namespace {

// Ceiling for both size paths, SetFontSize and ScaleSelectionFontSize.
constexpr long kLargestSize = 400;

// Clears current together with the highlight, so that the two stay in step.
void ClearFavouriteHighlight(CFiveFavs* favourites)
{
    if (!favourites)
        return;
    favourites->ClearHighlight();
    favourites->current = -1;
}

}  // namespace

long CTextFxDlg::SetFontSize(unsigned long n)
{
    if (!textStyle)
        return kUlvraErrInvalidParameter;
    EndPreview();
    // The old size is kept before it is overwritten; ApplyStylePart runs last, once both values
    // are in textStyle.
    textStyle->previousSize = textStyle->size;
    // Compared as unsigned, so a huge n is capped before the cast and cannot turn negative: 5000
    // gives 400.
    textStyle->size = long(std::min<unsigned long>(n, kLargestSize));
    ClearFavouriteHighlight(favourites);
    return ApplyStylePart(kPartSize, 1);
}

// Scales each text's own size and never reads textStyle. An error in one step ends the call before
// the next.
long CTextFxDlg::ScaleSelectionFontSize(float percentage)
{
    EndPreview();
    if (long err = ForEachSelectedText([&](CElement*, CTxElem* text) -> long {
            CTextInfo* style = text->Text() ? text->Text()->Style() : nullptr;
            // Returns 0, so that a selected element without a text style does not count as a
            // failure.
            if (!style)
                return 0;
            style->previousSize = style->size;
            // The product is truncated, then capped: 15 at 50 percent gives 7, 300 at 150 percent
            // gives 400, not 450.
            style->size = std::min(long(float(style->size) * (percentage * 0.01f)), kLargestSize);
            return 0;
        }))
        return err;
    if (long err = RelayoutSelection(1))
        return err;
    return RefreshEditedText();
}

long CTextFxDlg::SetLetterSpacing(unsigned long n)
{
    if (!textStyle)
        return kUlvraErrInvalidParameter;
    EndPreview();
    textStyle->previousLetterSpacing = textStyle->letterSpacing;
    // n is in hundredths: 125 is stored as 1.25.
    textStyle->letterSpacing = float(n) * 0.01f;
    return ApplyStylePart(kPartLetterSpacing, 1);
}

long CTextFxDlg::SetLineSpacing(unsigned long n)
{
    if (!textStyle)
        return kUlvraErrInvalidParameter;
    EndPreview();
    textStyle->previousLineSpacing = textStyle->lineSpacing;
    textStyle->lineSpacing = float(n) * 0.01f;
    ClearFavouriteHighlight(favourites);
    return ApplyStylePart(kPartLineSpacing, 1);
}

long CTextFxDlg::SetShadow(unsigned long n)
{
    if (!textStyle)
        return kUlvraErrInvalidParameter;
    textStyle->previousShadowOpacity = textStyle->shadowOpacity;
    textStyle->shadowOpacity = float(n) * 0.01f;
    return ApplyStylePart(kPartShadow, 1);
}
