// The text fx dialog's menus and the live preview they drive: outlines of
// where the selected texts would end up, drawn into the flattened preview
// image and wiped from the overlay's copy of it.
#include "dialogs/CTextFxDlg.h"

#include "document/ProgramImages.h"
#include "playback/CAnimString.h"
#include "playback/CTextInfo.h"
#include "playback/CTxElem.h"
#include "dialogs/CFontSizeMenu.h"
#include "shell/CHostUlvraApp.h"
#include "widgets/CPopUpMenu.h"
#include "widgets/CPopUpScrollMenu.h"

#include <elements/CCoElement.h>
#include <elements/CElScreen.h>
#include <elements/CElement.h>
#include <elements/CHoCanvas.h>
#include <elements/CImElement.h>

#include <foundation/CAppl.h>
#include <foundation/UlvraErrors.h>
#include <imaging/CImage.h>

#include <algorithm>
#include <memory>

// Shows one of the dialog's numbered pop-up menus beside its control, closing the last one first,
// and runs the live preview of menus 5 to 7. BeginPreview keeps the page's pixels in savedPreview
// and puts a flattened copy of page and texts in their place; the outline methods then draw frames
// into that page image. EndPreview puts the kept pixels back and lays the selection out again. The
// menu number links everything here, s_openMenu holds the number opened last, and a non-null
// savedPreview means that a preview is running.
CPopUpMenu* CTextFxDlg::s_alignMenu = nullptr;
CPopUpScrollMenu* CTextFxDlg::s_fxInMenu = nullptr;
CPopUpScrollMenu* CTextFxDlg::s_fxOutMenu = nullptr;
CPopUpScrollMenu* CTextFxDlg::s_fontMenu = nullptr;
CFontSizeMenu* CTextFxDlg::s_fontSizeMenu = nullptr;
CFontSizeMenu* CTextFxDlg::s_spacingMenu = nullptr;
CFontSizeMenu* CTextFxDlg::s_lineSpacingMenu = nullptr;
CPopUpMenu* CTextFxDlg::s_positionMenu = nullptr;
CFontSizeMenu* CTextFxDlg::s_shadowMenu = nullptr;
CPopUpMenu* CTextFxDlg::s_styleMenu = nullptr;

namespace {

// A menu placed beside its control never starts above this line.
constexpr long kTopmostMenuY = 50;


// Gives null for a null text, and for one that has no laid-out string, so callers need just one
// test before they read the style.
const CTextInfo* StyleOf(const CTxElem* text) { return text && text->Text() ? text->Text()->Style() : nullptr; }

CImage* NewImageLike(const CImage* like) { return NewProgramImage(like->Width(), like->Height()); }

// The whole of one image into another of the same size.
void CopyWhole(CImage* destination, CImage* source)
{
    // CopyIVs is given no rectangle, so both images must have the same size. CaptureUnderOverlay
    // sees to that by replacing an overlay image whose width or height differs from the page's.
    CSgStSaver keepDestination(destination, C2iVector(0, 0), 1);
    CSgStSaver keepSource(source, C2iVector(0, 0), 1);
    destination->CopyIVs(source);
}

// Menus 2 to 4 are scroll lists, whose container belongs to an outer menu and which are shown
// through the list object. Any other number goes through PlainMenu.
bool IsScrollMenu(long n) { return n >= 2 && n <= 4; }
// Font size, letter spacing and line spacing. The shadow menu, 9, is also a CFontSizeMenu but
// starts no preview.
bool IsPreviewMenu(long n) { return n >= 5 && n <= 7; }

CPopUpScrollMenu* ScrollMenu(long n)
{
    switch (n) {
    case 2: return CTextFxDlg::s_fxInMenu;
    case 3: return CTextFxDlg::s_fxOutMenu;
    case 4: return CTextFxDlg::s_fontMenu;
    default: return nullptr;
    }
}

CPopUpMenu* PlainMenu(long n)
{
    // The scroll lists 2 to 4 give null here on purpose, as do 0 and 10, which have no menu.
    // PlacedMenuOf in the setup code repeats this numbering, so the two must change together.
    switch (n) {
    case 1: return CTextFxDlg::s_alignMenu;
    case 5: return CTextFxDlg::s_fontSizeMenu;
    case 6: return CTextFxDlg::s_spacingMenu;
    case 7: return CTextFxDlg::s_lineSpacingMenu;
    case 8: return CTextFxDlg::s_positionMenu;
    case 9: return CTextFxDlg::s_shadowMenu;
    case 11: return CTextFxDlg::s_styleMenu;
    default: return nullptr;
    }
}

// The menu whose container is placed and shown for menu n.
CPopUpMenu* PlacedMenu(long n)
{
    if (IsScrollMenu(n))
        return ScrollMenu(n) ? ScrollMenu(n)->OuterMenu() : nullptr;
    return PlainMenu(n);
}

bool MenuVisible(long n)
{
    // A menu that was never built, or has no container, counts as not visible. That makes
    // CloseMenu harmless for number 0 and before the menus exist.
    CPopUpMenu* menu = PlacedMenu(n);
    return menu && menu->Container() && menu->Container()->Visible();
}

void CloseMenu(long n)
{
    if (!MenuVisible(n))
        return;
    // The visibility test above has already shown that the menu pointer is not null, so neither
    // branch tests it again.
    if (IsScrollMenu(n))
        ScrollMenu(n)->Show(0, 0);
    else
        PlainMenu(n)->Show(0, 1);
}

}  // namespace

bool TextFxMenuVisible(long n) { return MenuVisible(n); }

CTxElem* CTextFxDlg::FirstSelectedText()
{
    CTxElem* first = nullptr;
    // The 1 ends the walk at the first text and is no error, so the walk's result is dropped. With
    // nothing selected the pointer stays null.
    ForEachSelectedText([&](CElement*, CTxElem* text) -> long {
        first = text;
        return 1;
    });
    return first;
}

// ---- the menus ------------------------------------------------------------------------------

unsigned char ShowTextFxMenu(long n, CElement* control)
{
    CTextFxDlg* dialog = CTextFxDlg::s_textFxDlg;
    const long open = CTextFxDlg::s_openMenu;
    // The old menu is closed and its preview ended before anything else. Otherwise BeginPreview
    // below would keep the flattened picture, outlines included, as if it were the page.
    CloseMenu(open);
    if (IsPreviewMenu(open) && dialog && dialog->savedPreview)
        dialog->EndPreview();
    // Number 0 only closes. s_openMenu keeps its old number then, so whoever reads it must also
    // ask whether that menu is visible, as PickTextColour does.
    if (n == 0)
        return 0;

    const CTxElem* text = dialog ? dialog->FirstSelectedText() : nullptr;
    if (const CTextInfo* style = StyleOf(text)) {
        CPopUpMenu* menu = PlainMenu(n);
        auto* sized = dynamic_cast<CFontSizeMenu*>(menu);
        switch (n) {
        case 1:
            // The row index is the alignment value, in the order in which BuildMenus ties rows 0,
            // 1 and 2 to left, centre and right.
            for (long i = 0; menu && i < 3; ++i)
                menu->SetItemCheck(i, style->alignment == i ? 1 : 0);
            break;
        case 5:
        case 6:
        case 7: {
            dialog->BeginPreview();
            // The size is used as it is, with the percentage fixed at 100. The spacings are
            // factors turned into whole percent: a line spacing of 1.5 gives 150. The cast cuts
            // off any fraction.
            const long value = n == 5 ? style->size
                               : n == 6 ? long(style->letterSpacing * 100.0f)
                                        : long(style->lineSpacing * 100.0f);
            if (sized) {
                sized->SetPercent(n == 5 ? 100 : value);
                sized->HighlightSize(value);
            }
            break;
        }
        case 9:
            if (sized) {
                const long value = long(style->shadowOpacity * 100.0f);
                sized->SetPercent(value);
                sized->HighlightSize(value);
            }
            break;
        case 11:
            if (menu) {
                menu->SetItemCheck(0, style->bold);
                menu->SetItemCheck(1, style->italic);
                menu->SetItemCheck(2, style->underline);
            }
            break;
        default: break;
        }
    }

    CPopUpMenu* placed = PlacedMenu(n);
    if (control && placed && placed->Container()) {
        const CiRect at = control->LocalToUlvraDesktop(control->LocalLocation());
        const long height = placed->Container()->Location().Height();
        // Centres the menu roughly on the control but keeps it below the top limit. With a bottom
        // of 400 and a height of 226 this is 400 - 100 - 8 = 292; with a bottom of 90 it would be
        // -18, so 50 is taken.
        const long y = std::max<long>(at.bottom - (height - 26) / 2 - 8, kTopmostMenuY);
        // PlaceAt puts the corner one pixel on.
        placed->PlaceAt(at.right - 1, y - 1, 1, 1);
        if (IsScrollMenu(n))
            ScrollMenu(n)->Show(1, 0);
        else
            placed->Show(1, 0);
    }
    // The number is stored even if there was no control or container to show, which is one more
    // reason to test visibility along with it.
    CTextFxDlg::s_openMenu = n;
    return 0;
}

// ---- the preview copy -----------------------------------------------------------------------

long CTextFxDlg::CaptureUnderOverlay()
{
    CImage* page = previewImage ? previewImage->Image() : nullptr;
    if (!page || !overlayImage)
        return kUlvraErrInvalidParameter;
    CImage* flat = overlayImage->Image();
    // A missing overlay image, or one left from a page of another size, is replaced, because the
    // copies below need equal sizes.
    if (!flat || flat->Width() != page->Width() || flat->Height() != page->Height()) {
        flat = NewImageLike(page);
        if (!flat)
            return kUlvraErrOutOfMemory;
        overlayImage->SetImage(flat, 0, 1, 0, 0, 0);
    }
    // The page and its texts as the screen composes them, with the overlay
    // itself left out; it stays hidden, as it is while nothing is previewed.
    if (overlayImage->Shown())
        overlayImage->Hide(1);
    auto* host = dynamic_cast<CHostUlvraApp*>(CAppl::Appl());
    CHoCanvas* canvas = host ? host->MainCanvas() : nullptr;
    CElScreen* screen = canvas ? canvas->Screen() : nullptr;
    long result = kUlvraErrInvalidParameter;
    // LocalToRoot gives a place within the preview's own root, so it fits the screen image only if
    // the canvas shows that same root.
    if (screen && screen->Image() && canvas->Root() == previewImage->Root()) {
        const C2iVector at = previewImage->LocalToRoot(C2iVector(0, 0));
        // CiRect takes top, left, bottom, right. A 640 by 480 page at x 120, y 80 gives (80, 120,
        // 560, 760).
        const CiRect area(at.y, at.x, at.y + long(page->Height()), at.x + long(page->Width()));
        screen->Compose(area);
        CImage* composed = screen->Image();
        // The negative offset brings the page's corner on the screen to (0, 0), where the flat
        // image begins. Both savers stay in scope until the copy is done.
        CSgStSaver keepScreen(composed, C2iVector(-at.x, -at.y), 0);
        composed->SetActiveArea(area);
        CSgStSaver keepFlat(flat, C2iVector(0, 0), 1);
        flat->CopyIVs(composed);
        result = kUlvraNoError;
    }
    // Finding no usable canvas is thus no failure, though the copy then lacks the composed texts.
    // The errors a caller can get are a missing page image or overlay element, and a failed
    // allocation.
    if (result != kUlvraNoError) {
        // Off a canvas: the page alone.
        CopyWhole(flat, page);
        result = kUlvraNoError;
    }
    return result;
}

long CTextFxDlg::BeginPreview()
{
    CImage* page = previewImage ? previewImage->Image() : nullptr;
    if (!page)
        return kUlvraErrInvalidParameter;
    // Drops a copy left from an earlier preview; deleting null is allowed. Call EndPreview first
    // if a preview is running, since the page then holds the flattened picture and its real pixels
    // would be lost.
    delete savedPreview;
    savedPreview = NewImageLike(page);
    if (!savedPreview)
        return Finish(kUlvraErrOutOfMemory);
    CopyWhole(savedPreview, page);
    // The page has not been changed yet, so on failure it is enough to drop the copy. The null
    // pointer tells EndPreview that there is nothing to restore.
    if (long err = CaptureUnderOverlay()) {
        delete savedPreview;
        savedPreview = nullptr;
        return Finish(err);
    }
    CImage* flat = overlayImage->Image();
    {
        // The inner block ends this saver before CopyWhole puts its own on the same image.
        CSgStSaver whole(flat, C2iVector(0, 0), 1);
        flat->SetIVsA(255);
    }
    CopyWhole(page, flat);
    return kUlvraNoError;
}

long CTextFxDlg::EndPreview()
{
    // Calling this without a running preview does nothing, so it may be called twice.
    if (!savedPreview)
        return kUlvraNoError;
    if (CImage* page = previewImage ? previewImage->Image() : nullptr) {
        CopyWhole(page, savedPreview);
        previewImage->ImChanged(0, 1);
    }
    delete savedPreview;
    savedPreview = nullptr;
    // Comes last, when the page has its own pixels again and savedPreview no longer reports a
    // preview.
    RelayoutSelection(1);
    return kUlvraNoError;
}

// ---- outlines -------------------------------------------------------------------------------

void CTextFxDlg::DrawOutline(CImage* image, long top, long left, long bottom, long right, unsigned long colour)
{
    if (!image)
        return;
    CSgStSaver keep(image, C2iVector(0, 0), 0);
    // Four strips one pixel thick, with right and bottom exclusive. For top 10, left 20, bottom
    // 40, right 100 they are rows 10 and 39 and columns 20 and 99. The corners are filled twice
    // with the same colour.
    const CiRect strips[4] = {CiRect(top, left, top + 1, right), CiRect(top, left, bottom, left + 1),
                              CiRect(bottom - 1, left, bottom, right), CiRect(top, right - 1, bottom, right)};
    for (const CiRect& strip : strips) {
        if (strip.Empty())
            continue;
        image->SetActiveArea(strip);
        image->SetIVs(colour);
    }
}

long CTextFxDlg::ScaledOutline(CTxElem* text, CiRect* out, float factor, unsigned char heightOnly)
{
    const CElement* element = ElementOf(text);
    const CTextInfo* style = StyleOf(text);
    if (!element || !style || !out)
        return kUlvraErrInvalidParameter;
    CiRect r = element->Location();
    const long w = r.Width();
    const long h = r.Height();
    const float anchor = CTextInfo::AlignmentAnchor(style->alignment);
    // The growth is cut to whole pixels before the anchor divides it. A width of 200 at factor 1.5
    // grows by 100; with an anchor of 0.5 the left edge moves 50 to the left, and the right edge
    // lies 300 from the new left. Shrinking gives a negative growth and moves the left edge
    // inward.
    const float growth = float(long(factor * float(w) - float(w)));
    if (!heightOnly) {
        r.left = int32_t(r.left - long(anchor * growth));
        r.right = int32_t(r.left + long(factor * float(w)));
    }
    r.bottom = int32_t(r.top + long(factor * float(h)));
    *out = r;
    DrawOutline(previewImage ? previewImage->Image() : nullptr, r.top, r.left, r.bottom, r.right, style->colour);
    return kUlvraNoError;
}

long CTextFxDlg::ValueOutline(CTxElem* text, CiRect* out, long value, unsigned char lineSpacing)
{
    const CElement* element = ElementOf(text);
    const CTextInfo* style = StyleOf(text);
    if (!element || !style || !out)
        return kUlvraErrInvalidParameter;
    CiRect r = element->Location();
    const float anchor = CTextInfo::AlignmentAnchor(style->alignment);
    if (lineSpacing) {
        const CAnimString* laid = text->Text();
        // Positive when the lines move closer. A line height of 20 going from spacing 1.0 to a
        // value of 150 gives 20 * (1.0 - 1.5) = -10, and with three lines, so two gaps, the bottom
        // moves down by 20. The lower limit of 0 covers a text without lines.
        const long step = long(float(laid->LineHeight()) * (style->lineSpacing - float(value) * 0.01f));
        r.bottom = int32_t(r.bottom - step * std::max<long>(laid->LineCount() - 1, 0));
    } else {
        // The size is the divisor below. Going from size 20 to a value of 30 gives a factor of
        // 1.5, which scales the box as ScaledOutline does.
        if (style->size <= 0)
            return kUlvraErrInvalidParameter;
        const float factor = float(value) / float(style->size);
        const float w = float(r.Width());
        const long top = r.top;
        r.left = int32_t(r.left - long(float(long(factor * w - w)) * anchor));
        r.right = int32_t(long(factor * w + float(r.left)));
        r.bottom = int32_t(long(float(r.bottom - top) * factor + float(top)));
    }
    *out = r;
    DrawOutline(previewImage ? previewImage->Image() : nullptr, r.top, r.left, r.bottom, r.right, style->colour);
    return kUlvraNoError;
}

long CTextFxDlg::PreviewScale(CDynTable<CiRect>* outlines, float factor, unsigned char heightOnly)
{
    // An error from a text is handed to the walk, whose result is returned. Outlines are added to
    // the table without clearing it, and a null table just means that they are drawn and not
    // collected.
    return ForEachSelectedText([&](CElement*, CTxElem* text) -> long {
        CiRect r;
        if (long err = ScaledOutline(text, &r, factor, heightOnly))
            return err;
        if (outlines)
            outlines->AddItems(&r, 1);
        return 0;
    });
}

long CTextFxDlg::PreviewValue(CDynTable<CiRect>* outlines, long value, unsigned char lineSpacing)
{
    return ForEachSelectedText([&](CElement*, CTxElem* text) -> long {
        CiRect r;
        if (long err = ValueOutline(text, &r, value, lineSpacing))
            return err;
        if (outlines)
            outlines->AddItems(&r, 1);
        return 0;
    });
}

long CTextFxDlg::PreviewLetterSpacing(CDynTable<CiRect>* outlines, float spacing)
{
    // Letter spacing changes the width by an amount no factor can give, so each text is really
    // laid out with the trial spacing, measured and then put back. The other PreviewScale overload
    // supplies the two scale values for that layout.
    float scale[2];
    PreviewScale(scale);
    ForEachSelectedText([&](CElement* element, CTxElem* text) -> long {
        CAnimString* laid = text->Text();
        CTextInfo* style = laid ? laid->Style() : nullptr;
        if (!style)
            return 0;
        const float kept = style->letterSpacing;
        const float keptPrevious = style->previousLetterSpacing;
        style->letterSpacing = spacing;
        if (laid->RelayoutGlyphs(scale) == 0) {
            CiRect layout, bounds;
            laid->ComputeBounds(layout, bounds);
            const long width = bounds.right - bounds.left;
            const CiRect& box = laid->LayoutBox();
            // The measured width against the present box: 260 against 200 is a growth of 60, so an
            // anchor of 0.5 moves the left edge 30 to the left.
            const long growth = width - (box.right - box.left);
            const CiRect at = element->Location();
            CiRect r;
            r.top = at.top + box.top;
            r.bottom = at.top + box.bottom;
            r.left = int32_t(at.left + box.left - long(float(growth) * CTextInfo::AlignmentAnchor(style->alignment)));
            r.right = int32_t(r.left + width);
            DrawOutline(previewImage ? previewImage->Image() : nullptr, r.top, r.left, r.bottom, r.right,
                        style->colour);
            if (outlines)
                outlines->AddItems(&r, 1);
        }
        // The trial spacing leaves no trace, not even in the undo value.
        style->letterSpacing = kept;
        style->previousLetterSpacing = keptPrevious;
        // The glyphs still stand at the trial spacing, or at a failed layout, so they are laid out
        // again from the restored style. The lines are aligned only if that succeeds.
        if (laid->RelayoutGlyphs(scale) == 0)
            laid->AlignLines();
        return 0;
    });
    return kUlvraNoError;
}
