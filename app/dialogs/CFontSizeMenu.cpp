#include "dialogs/CFontSizeMenu.h"

#include "dialogs/CTextFxDlg.h"
#include "shell/DataResourceEnv.h"

#include <elements/CCoElement.h>
#include <elements/CElement.h>
#include <elements/CImElement.h>
#include <elements/CIxText.h>
#include <elements/CTxElement.h>

#include <foundation/CAppl.h>
#include <foundation/CMemPool.h>
#include <imaging/CImage.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr const char* kTopRow = "Solid Menu Top Container";
constexpr const char* kMiddleRow = "Solid Menu Middle Container";
constexpr const char* kBevelRow = "Solid Menu Bevel Container";
constexpr const char* kBottomRow = "Solid Menu Bottom Container";
constexpr float kNearOpacity = 0.6f;
constexpr unsigned long kBlack = 0x000000;
constexpr unsigned long kWhite = 0xFFFFFF;

// One strip of the source put back into the destination, both with their
// origins and active areas kept.
void CopyStrip(CImage* destination, CImage* source, const CiRect& strip)
{
    if (strip.Empty())
        return;
    CSgStSaver keepDestination(destination, C2iVector(0, 0), 0);
    CSgStSaver keepSource(source, C2iVector(0, 0), 0);
    destination->SetActiveArea(strip);
    source->SetActiveArea(strip);
    destination->CopyIVs(source);
}

// The one-pixel border of an outline wiped by the overlay's flattened page.
void WipeBorder(CImage* destination, CImage* source, const CiRect& r)
{
    CopyStrip(destination, source, CiRect(r.top, r.left, r.bottom, r.left + 1));
    CopyStrip(destination, source, CiRect(r.top, r.left, r.top + 1, r.right));
    CopyStrip(destination, source, CiRect(r.top, r.right - 1, r.bottom, r.right));
    CopyStrip(destination, source, CiRect(r.bottom - 1, r.left, r.bottom, r.right));
}

}  // namespace

CFontSizeMenu::CFontSizeMenu(long kind_, CResourceEnv* env, CElement* parent, const char* listName,
                             CTextFxDlg* owner_, long priority, unsigned char logarithmic_, long maximum_)
    : CPopUpMenu(parent, priority), kind(kind_), owner(owner_), logarithmic(logarithmic_ ? 1 : 0),
      maximum(std::max<long>(maximum_, 1)), outlines(CDynParms(0, 8, 1.0f), CMemPool::Objects())
{
    environment = env;
    if (!IsValid())
        return;
    if (CImElement::CreateFromRes(slider, env, "font slider") != 0 || !slider
        || CImElement::CreateFromRes(button, env, "font button") != 0 || !button) {
        delete slider;
        delete button;
        slider = button = nullptr;
        MarkInvalid();
        return;
    }
    const CiRect s = slider->Location();
    const CiRect b = button->Location();
    if (slider->AddDescendent(button, kSliderPriority, 0, nullptr, CExSysCreation()) != 0) {
        delete button;
        button = nullptr;
        MarkInvalid();
        return;
    }
    const long bx = (s.Width() - b.Width()) / 2;
    const long by = (s.Height() - b.Height()) / 2;
    button->SetLocation(CiRect(by, bx, by + b.Height(), bx + b.Width()), 0);

    if (LoadTextTemplates("fontTopText", "fontMiddleText", nullptr, nullptr) != 0) {
        MarkInvalid();
        return;
    }
    subMenuOffsetH = -30;
    subMenuOffsetV = -6;
    rowMargin = 18;
    labelOpacity = 0.3f;
    highlightLabelOpacity = 0.6f;
    minWidth = s.Width() + rowMargin + 20;
    SetLabelColour(kBlack);
    SetHighlightLabelColour(kWhite);

    CIxText list(env, listName);
    CIxTxHolder hold(&list, 1);
    const long entries = hold.IsValid() ? list.entries_() : 0;
    for (long i = 0; i < entries; ++i) {
        const char* text = list.Text(i);
        if (!text || !*text) {
            AddItem(kBevelRow, nullptr, nullptr, 1);
            continue;
        }
        primaryStyle = i == 0 ? TopText() : MiddleText();
        CElement* row = AddItem(i == 0 ? kTopRow : kMiddleRow, text, nullptr, 0);
        if (!row)
            continue;
        int value = 0;
        if (std::sscanf(text, "%d", &value) != 1)
            value = 0;
        const long index = IndexOf(row);
        SetItemValue(index, value);
        SetItemContext(index, this);
        SetItemProcs(index, &ValueRowHighlight, &ValueRowUnhighlight, nullptr, 0);
        SetItemAction(index, &ApplyValue, 0);
    }
    primaryStyle = MiddleText();

    AddItem(kBevelRow, nullptr, nullptr, 1);
    if (CElement* label = AddItem(kMiddleRow, "100%", nullptr, 1)) {
        labelRow = IndexOf(label);
        SetItemContext(labelRow, this);
        labelText = "100%";
    }
    sliderRow = AddItem(kMiddleRow, nullptr, nullptr, 0);
    if (!sliderRow || sliderRow->AddDescendent(slider, kSliderPriority, 0, nullptr, CExSysCreation()) != 0) {
        if (!sliderRow || slider->Parent() != sliderRow)
            delete slider;
        slider = button = nullptr;
        MarkInvalid();
        return;
    }
    const long index = IndexOf(sliderRow);
    SetItemOwner(index, slider);
    SetItemContext(index, this);
    SetItemProcs(index, &SliderHighlight, &SliderUnhighlight, nullptr, 0);
    SetItemAction(index, &ApplySlider, 0);
    SetItemButtonProc(index, &SliderButtonProc);

    const long travel = Travel();
    linearScale = logarithmic ? 1.0f : float(travel) / float(maximum);
    logFactor = travel > 0 ? kLogSpan / float(travel) : 0.0f;
    centre = float(travel) / 2.0f;
    const CiRect row = sliderRow->Location();
    const long x = (row.Width() - 9) / 2 - s.Width() / 2;
    const long y = row.Height() / 2 - s.Height() / 2;
    sliderRect = CiRect(y, x, y + s.Height(), x + s.Width());
    slider->SetLocation(sliderRect, 0);
    AddItem(kBottomRow, nullptr, nullptr, 0);
    // The label styles stay: the label row is drawn again while the slider moves.
}

CFontSizeMenu::~CFontSizeMenu() = default;

CFontSizeMenu* CFontSizeMenu::OfRow(const CElement* row)
{
    CMenuItemData* data = ItemData(row);
    return data ? static_cast<CFontSizeMenu*>(data->context) : nullptr;
}

bool CFontSizeMenu::IsValueRow(const CElement* row) const
{
    CMenuItemData* data = ItemData(row);
    return data && data->action == &ApplyValue;
}

long CFontSizeMenu::Travel() const
{
    if (!slider || !button)
        return 0;
    return std::max<long>(slider->Location().Width() - button->Location().Width(), 0);
}

long CFontSizeMenu::ButtonX() const { return button ? button->Location().left : 0; }

float CFontSizeMenu::ValueAt(long x) const
{
    if (!logarithmic)
        return linearScale > 0 ? float(x) / linearScale : 0.0f;
    const float p = std::exp((float(x) - centre) * logFactor);
    return std::clamp(p, 0.25f, 4.0f) * 100.0f;
}

bool CFontSizeMenu::TrackPointer(const C2iVector& point)
{
    const bool closed = CPopUpMenu::TrackPointer(point);
    if (closed && owner)
        owner->EndPreview();
    return closed;
}

void CFontSizeMenu::ShowLabel_(const char* text, CTxElement* style)
{
    if (labelRow < 0 || !style)
        return;
    CTxElement* kept = primaryStyle;
    primaryStyle = style;
    SetItemLabels(labelRow, text, nullptr, 0);
    primaryStyle = kept;
    labelText = text;
    if (CElement* row = Item(labelRow))
        row->Invalidated(1);
}

void CFontSizeMenu::SetPercent(long value)
{
    if (!button)
        return;
    const long travel = long(centre * 2.0f);
    long x = 0;
    long shown = value;
    if (logarithmic) {
        if (value > 0)
            x = long(centre + std::log(float(value) / 100.0f) * float(travel) / kLogSpan);
        x = std::clamp<long>(x, 0, travel);
    } else {
        shown = std::clamp<long>(value, 0, maximum);
        x = long(float(shown) * (float(Travel()) / float(maximum)));
    }
    const CiRect b = button->Location();
    button->SetLocation(CiRect(b.top, x, b.bottom, x + b.Width()), 1);
    char text[32];
    std::snprintf(text, sizeof text, "%ld%%", shown);
    // The resting label is in the menus' own style when the environment has it.
    CTxElement* style = CreateTextElementFromRes("menuMiddleText", environment);
    ShowLabel_(text, style ? style : MiddleText());
    delete style;
}

void CFontSizeMenu::HighlightSize(long value)
{
    highlighted = value;
    for (long i = 0; i < ItemCount(); ++i) {
        CElement* row = Item(i);
        if (!IsValueRow(row))
            continue;
        CMenuItemData* data = ItemData(row);
        if (NearHighlight(data->value))
            ColourLabel(data->label, kBlack, kNearOpacity, 0);
        else
            ColourLabel(data->label, LabelColour(), labelOpacity, 0);
        row->Invalidated(1);
    }
}

// ---- live preview ---------------------------------------------------------------------------

void CFontSizeMenu::ShowPreview_()
{
    if (!owner || outlines.Count() == 0) {
        outlines.RemoveAll();
        return;
    }
    CImElement* preview = owner->previewImage;
    CImage* page = preview ? preview->Image() : nullptr;
    CImage* flat = owner->overlayImage ? owner->overlayImage->Image() : nullptr;
    if (preview)
        preview->ImChanged(0, 1);
    // The outlines were shown; the page under them comes back for the next.
    if (page && flat)
        for (unsigned long i = 0; i < outlines.Count(); ++i)
            WipeBorder(page, flat, outlines[i]);
    outlines.RemoveAll();
}

void CFontSizeMenu::PreviewValue_(long value)
{
    if (!owner)
        return;
    if (kind == kFontSize)
        owner->PreviewValue(&outlines, value, 0);
    else if (kind == kLineSpacing)
        owner->PreviewValue(&outlines, value, 1);
    else if (kind == kLetterSpacing)
        owner->PreviewLetterSpacing(&outlines, float(value) * 0.01f);
    ShowPreview_();
}

void CFontSizeMenu::PreviewFactor_(float factor)
{
    if (!owner)
        return;
    if (kind == kFontSize)
        owner->PreviewScale(&outlines, factor, 0);
    else if (kind == kLineSpacing)
        owner->PreviewScale(&outlines, factor, 1);
    else if (kind == kLetterSpacing)
        owner->PreviewLetterSpacing(&outlines, factor);
    ShowPreview_();
}

// ---- the slider -----------------------------------------------------------------------------

void CFontSizeMenu::SliderPass(const C2iVector& desktopPoint)
{
    if (!button || !slider)
        return;
    const long travel = Travel();
    const CiRect b = button->Location();
    const long pointerX = slider->UlvraDesktopToLocal(desktopPoint).x;
    const long x = std::min(travel, std::max<long>(0, pointerX - b.Width() / 2));
    if (x != b.left)
        button->SetLocation(CiRect(b.top, x, b.bottom, x + b.Width()), 1);
    if (x == lastShown)
        return;
    lastShown = x;
    const float value = ValueAt(x);
    char text[32];
    if (logarithmic)
        std::snprintf(text, sizeof text, "%1.0f%%", double(value));
    else
        std::snprintf(text, sizeof text, "%ld%%", long(value));
    ShowLabel_(text, MiddleText());
    PreviewFactor_(value * 0.01f);
}

void CFontSizeMenu::TrackSlider()
{
    CAppl* appl = CAppl::Appl();
    if (!appl || !AnyButtonDown())
        return;
    appl->HidePointer();
    while (AnyButtonDown())
        SliderPass(appl->PointerLoc());
    appl->ShowPointer();
}

// ---- row procedures -------------------------------------------------------------------------

long CFontSizeMenu::ValueRowHighlight(CElement* row)
{
    CFontSizeMenu* menu = OfRow(row);
    CMenuItemData* data = ItemData(row);
    if (!menu || !data || row == menu->CurrentItem())
        return 0;
    if (CElement* previous = menu->CurrentItem())
        ValueRowUnhighlight(previous);
    if (menu->NearHighlight(data->value))
        ColourLabel(data->label, kBlack, kNearOpacity, 0);
    else
        ColourLabel(data->label, kWhite, menu->highlightLabelOpacity, 0);
    menu->PreviewValue_(data->value);
    menu->SetCurrentItem(row);
    row->Invalidated(1);
    return 0;
}

long CFontSizeMenu::ValueRowUnhighlight(CElement* row)
{
    CFontSizeMenu* menu = OfRow(row);
    CMenuItemData* data = ItemData(row);
    if (!menu || !data)
        return 0;
    if (menu->IsValueRow(row)) {
        if (menu->NearHighlight(data->value))
            ColourLabel(data->label, kBlack, kNearOpacity, 0);
        else
            ColourLabel(data->label, menu->LabelColour(), menu->labelOpacity, 0);
    }
    if (row == menu->CurrentItem())
        menu->SetCurrentItem(nullptr);
    row->Invalidated(1);
    return 0;
}

long CFontSizeMenu::ApplyValue(CElement* row)
{
    CFontSizeMenu* menu = OfRow(row);
    CMenuItemData* data = ItemData(row);
    if (!menu || !data || !menu->owner)
        return 0;
    const auto n = static_cast<unsigned long>(std::max<long>(data->value, 0));
    switch (menu->kind) {
    case kFontSize: return menu->owner->SetFontSize(n);
    case kLetterSpacing: return menu->owner->SetLetterSpacing(n);
    case kLineSpacing: return menu->owner->SetLineSpacing(n);
    case kShadow: return menu->owner->SetShadow(n);
    default: return 0;
    }
}

long CFontSizeMenu::SliderHighlight(CElement* row)
{
    CFontSizeMenu* menu = OfRow(row);
    if (!menu)
        return 0;
    menu->SetCurrentItem(row);
    CAppl* appl = CAppl::Appl();
    if (!appl || !AnyButtonDown())
        return 0;
    appl->HidePointer();
    const CiRect area = row->LocalLocation();
    while (AnyButtonDown()) {
        const C2iVector pointer = appl->PointerLoc();
        if (!InsideHalfOpen(area, row->UlvraDesktopToLocal(pointer)))
            break;
        menu->SliderPass(pointer);
    }
    appl->ShowPointer();
    return 0;
}

long CFontSizeMenu::SliderUnhighlight(CElement*) { return 0; }

long CFontSizeMenu::ApplySlider(CElement* row)
{
    CFontSizeMenu* menu = OfRow(row);
    if (!menu || !menu->owner)
        return 0;
    float value = menu->ValueAt(menu->ButtonX());
    if (menu->logarithmic)
        value = std::clamp(value, 25.0f, 400.0f);
    if (menu->kind == kFontSize)
        return menu->owner->ScaleSelectionFontSize(value);
    const auto n = static_cast<unsigned long>(std::max(value, 0.0f));
    switch (menu->kind) {
    case kLetterSpacing: return menu->owner->SetLetterSpacing(n);
    case kLineSpacing: return menu->owner->SetLineSpacing(n);
    case kShadow: return menu->owner->SetShadow(n);
    default: return 0;
    }
}

long CFontSizeMenu::SliderButtonProc(CElement* row, CElement** hit, const C2iVector& point, CPlatformData* data)
{
    if (CFontSizeMenu* menu = OfRow(row))
        menu->TrackSlider();
    return ItemButton(row, hit, point, data);
}
