// The edit menu's slide timing sub-menu: loop, wait for a click, four fixed
// delays and a slider of 0 to 60 seconds; a delay becomes the show's and
// every slide's at once.
#include "menus/CEditMenu.h"

#include "document/CNanoFilmstrip.h"
#include "document/CSeqElement.h"
#include "shell/AppString.h"
#include "menus/MenuRows.h"

#include <elements/CElement.h>
#include <elements/CImElement.h>

#include <foundation/CAppl.h>

#include <algorithm>
#include <cstdio>

namespace {

constexpr long kSliderPriority = 0x3FFFFFFF;
constexpr long kSecondsText = 122;
// Indexed by the row less kNoDelayRow, so the order must follow rows 3 to 6: the five seconds row
// is 5 - 3 = 2, which gives 5.0.
constexpr float kFixedDelays[4] = {0.0f, 2.0f, 5.0f, 10.0f};

CEditMenu* OwnerOf(CElement* row)
{
    CMenuItemData* data = CPopUpMenu::ItemData(row);
    return data ? static_cast<CEditMenu*>(data->owner) : nullptr;
}

// Drops the fraction, so 2.9 seconds read as 2. A negative delay and a missing show both give 0.
long DelaySeconds()
{
    CNanoFilmstrip* show = GetNanoFilmstrip();
    if (!show)
        return 0;
    // A damaged show may carry any float: keep the cast defined.
    const float delay = std::clamp(show->delay, 0.0f, 1.0e6f);
    return long(delay);
}

}  // namespace

long CEditMenu::BuildTimingMenu_(CElement* parent, long priority)
{
    CPopUpMenu* timing = nullptr;
    // Stored in its slot at once, so the destructor finds the menu even when a later step returns
    // 9.
    timing = subMenus[4] = new CPopUpMenu(parent, priority);
    if (!timing->IsValid())
        return 9;
    timing->environment = environment;
    timing->subMenuOffsetH = -30;
    timing->subMenuOffsetV = -6;
    timing->labelOpacity = 0.3f;
    timing->highlightLabelOpacity = 0.6f;
    timing->SetLabelColour(0);
    timing->SetHighlightLabelColour(0xFFFFFF);
    timing->rowMargin = 18;
    long err = timing->LoadTextTemplates("checkedTopText", "checkedMiddleText", nullptr, nullptr);
    if (!err)
        err = AddListRows(*timing, "Settings Strings", nullptr,
                          {"Solid Menu Top Container", "Solid Menu Middle Container", "Solid Menu Bevel Container",
                           nullptr},
                          false, true);
    timing->FreeTextTemplates();
    // The list must have supplied rows 0 to 8 exactly: the slider row is appended next and is
    // addressed by its fixed number, 9.
    if (err || timing->ItemCount() != kSliderRow)
        return 9;

    if (CImElement::CreateFromRes(slider, environment, "time slider") != 0 || !slider)
        return 9;
    CImElement* button = nullptr;
    if (CImElement::CreateFromRes(button, environment, "font button") != 0 || !button)
        return 9;
    // Until the slider has taken the button in, nothing else would free it.
    if (slider->AddDescendent(button, kSliderPriority) != 0) {
        delete button;
        return 9;
    }
    sliderButton = button;
    const CiRect s = slider->Location();
    const CiRect b = button->Location();
    // Centred both ways first; further down only the left edge goes to 0, so the button keeps the
    // centred height as it slides.
    button->SetLocation(C2iVector(int32_t((s.Width() - b.Width()) / 2), int32_t((s.Height() - b.Height()) / 2)), 0);

    sliderRow = timing->AddItem("Solid Menu Middle Container", nullptr, nullptr, 1);
    if (!sliderRow)
        return 9;
    if (sliderRow->AddDescendent(slider, kSliderPriority) != 0)
        return 9;
    timing->SetItemOwner(kSliderRow, this);
    timing->SetItemContext(kSliderRow, timing);
    timing->SetItemProcs(kSliderRow, &SliderRowHighlight, &SliderRowUnhighlight, nullptr, 0);
    timing->SetItemAction(kSliderRow, &ApplySliderDelay, 0);
    timing->SetItemButtonProc(kSliderRow, &SliderRowButton);

    // The button's left edge can travel the slider's width less its own. With a slider of 140
    // pixels and a button of 20, that is 120 pixels for 60 seconds, or 2 pixels per second.
    scale = float(s.Width() - b.Width()) / float(kSliderLimit);
    const CiRect row = sliderRow->Location();
    const long x = (row.Width() - 9) / 2 - s.Width() / 2;
    const long y = row.Height() / 2 - s.Height() / 2;
    slider->SetLocation(C2iVector(int32_t(x), int32_t(y)), 0);
    sliderRect = slider->Location();
    const CiRect placed = button->Location();
    button->SetLocation(C2iVector(0, placed.top), 0);
    lastValueShown = DelaySeconds();

    if (!timing->AddItem("Solid Menu Bottom Container", nullptr, nullptr, 1))
        return 9;
    if (SetItemSubMenu(timing, kTimingRow, "right arrow", -5) != 0)
        return 9;
    // The delay row is left out because it only shows the seconds; the slider row received its own
    // action above.
    for (long r : {long(kLoopRow), long(kClickRow), long(kNoDelayRow), long(kTwoSecondsRow), long(kFiveSecondsRow),
                   long(kTenSecondsRow)}) {
        if (timing->SetItemAction(r, &TimingAction, 0) != 0)
            return 9;
        timing->SetItemOwner(r, this);
        timing->SetItemValue(r, r);
    }
    return 0;
}

// Loads the text templates for this one label and frees them on both ways out, a failed load
// included.
void CEditMenu::WriteDelayRow_(long seconds)
{
    CPopUpMenu* timing = TimingMenu();
    if (!timing || timing->LoadTextTemplates(nullptr, "checkedMiddleText", nullptr, nullptr) != 0) {
        if (timing)
            timing->FreeTextTemplates();
        return;
    }
    char unit[kAppStringSize] = {};
    if (const char* text = AppString(kSecondsText))
        std::snprintf(unit, sizeof unit, "%s", text);
    char label[kAppStringSize + 32] = {};
    std::snprintf(label, sizeof label, "%ld %s", seconds, unit);
    timing->primaryStyle = timing->MiddleText();
    timing->secondaryStyle = nullptr;
    timing->SetItemLabels(kDelayRow, label, nullptr, 1);
    timing->FreeTextTemplates();
}

// Only the button is held at the limit; the row tells the real delay. At 2 pixels per second, a
// delay of 90 puts the button at 120 while the row reads 90.
void CEditMenu::PlaceSliderAtDelay()
{
    if (!sliderButton)
        return;
    const long seconds = DelaySeconds();
    const long x = long(float(std::min(seconds, kSliderLimit)) * scale);
    sliderButton->SetLocation(C2iVector(int32_t(x), sliderButton->Location().top), 1);
    WriteDelayRow_(seconds);
}

// Click-to-advance takes the check from every delay row. Which delay row is checked comes from
// lastDelayChoice, not from the show's delay, so before any choice, at -1, none is; the loop check
// stands apart from both.
void CEditMenu::UpdateTimingChecks_()
{
    CPopUpMenu* timing = TimingMenu();
    CNanoFilmstrip* show = GetNanoFilmstrip();
    if (!timing || !show)
        return;
    timing->SetItemCheck(kLoopRow, show->loop ? 1 : 0);
    const bool click = show->clickToAdvance != 0;
    timing->SetItemCheck(kClickRow, click ? 1 : 0);
    for (long r = kNoDelayRow; r <= kTenSecondsRow; ++r)
        timing->SetItemCheck(r, !click && lastDelayChoice == r ? 1 : 0);
    timing->SetItemCheck(kDelayRow, !click && lastDelayChoice == kDelayRow ? 1 : 0);
}

// Does nothing without a show, so lastDelayChoice can't name a delay that was never set here.
void CEditMenu::SetDelay_(long choice, float seconds)
{
    CNanoFilmstrip* show = GetNanoFilmstrip();
    if (!show)
        return;
    lastDelayChoice = choice;
    show->clickToAdvance = 0;
    show->delay = seconds;
    // Blank slides too: a picture put on one later keeps the show's timing.
    if (CSequence* slides = show->Sequence())
        for (unsigned long i = 0; i < slides->Count(); ++i)
            if (CSeqElement* slide = (*slides)[i])
                slide->duration = seconds;
}

long CEditMenu::TimingAction(CElement* row)
{
    CEditMenu* menu = OwnerOf(row);
    CMenuItemData* data = ItemData(row);
    CNanoFilmstrip* show = GetNanoFilmstrip();
    if (!menu || !data)
        return 0;
    // Closing also puts the slider at the delay still in force; the next Show moves it to the one
    // chosen below.
    menu->Show(0, 1);
    if (!show)
        return 0;
    switch (data->value) {
    case kLoopRow: show->loop = show->loop ? 0 : 1; break;
    case kClickRow:
        // Only the flag and the choice change. The show's delay and the slides' durations keep
        // their values.
        menu->lastDelayChoice = kClickRow;
        show->clickToAdvance = 1;
        break;
    case kNoDelayRow:
    case kTwoSecondsRow:
    case kFiveSecondsRow:
    case kTenSecondsRow: menu->SetDelay_(data->value, kFixedDelays[data->value - kNoDelayRow]); break;
    default: break;
    }
    return 0;
}

// Turns the button's place into whole seconds: a left edge of 31 at 2 pixels per second is 15.5,
// applied as 15.
long CEditMenu::ApplySliderDelay(CElement* row)
{
    CEditMenu* menu = OwnerOf(row);
    if (!menu || !menu->sliderButton)
        return 0;
    // Read before the menu closes: closing puts the button back at the
    // delay in force.
    const long seconds = menu->scale > 0 ? long(float(menu->sliderButton->Location().left) / menu->scale) : 0;
    menu->Show(0, 1);
    menu->SetDelay_(kDelayRow, float(seconds));
    // The close above moved the button back to the old delay, so it is placed again, now exactly
    // on the whole second: 30 for the 15 seconds that were read from 31.
    menu->PlaceSliderAtDelay();
    return 0;
}

long CEditMenu::SliderRowHighlight(CElement* row)
{
    CEditMenu* menu = OwnerOf(row);
    // A highlight that arrives while a drag is running is ignored, so the two can't nest.
    if (!menu || menu->tracking)
        return 0;
    // The row before stays lit: the slider row's unhighlight does nothing.
    if (CPopUpMenu* timing = menu->TimingMenu())
        timing->HighlightItem(row);
    menu->lastDelayChoice = kDelayRow;
    menu->TrackSlider(false);
    return 0;
}

long CEditMenu::SliderRowUnhighlight(CElement*) { return 0; }

long CEditMenu::SliderRowButton(CElement* row, CElement** hit, const C2iVector& point, CPlatformData* data)
{
    CEditMenu* menu = OwnerOf(row);
    if (!menu)
        return 0;
    if (CPopUpMenu* timing = menu->TimingMenu())
        timing->HighlightItem(row);
    menu->lastDelayChoice = kDelayRow;
    // The drag runs to its end in here, before the press goes on to ItemButton.
    menu->TrackSlider(true);
    return ItemButton(row, hit, point, data);
}

// Holds the caller in its own loop until the buttons are up, moving the button and rewriting the
// delay row. The show is not touched: the delay changes only when ApplySliderDelay reads the
// button's place.
void CEditMenu::TrackSlider(bool fromButton)
{
    CAppl* appl = CAppl::Appl();
    if (!appl || !slider || !sliderButton || !sliderRow || tracking || !CPopUpMenu::AnyButtonDown())
        return;
    tracking = 1;
    const long travel = slider->Location().Width() - sliderButton->Location().Width();
    // Taken off the pointer's place so that the button's middle sits under the pointer. With a
    // travel of 120 and a half of 10, a pointer at 75 puts the left edge at 65, one at 5 gives 0
    // and one at 139 gives 120.
    const long half = sliderButton->Location().Width() / 2;
    appl->HidePointer();
    while (CPopUpMenu::AnyButtonDown()) {
        const long left = sliderButton->Location().left;
        // Here the remembered value is the left edge in pixels, and the label is rewritten only
        // when that has changed.
        if (left != lastValueShown) {
            WriteDelayRow_(scale > 0 ? long(float(left) / scale) : 0);
            lastValueShown = left;
        }
        // No dispatch: the press that started the drag must not start another.
        appl->Heartbeat(0, 1, 0);
        const C2iVector desk = appl->PointerLoc();
        if (!fromButton && !InsideHalfOpen(sliderRow->LocalLocation(), sliderRow->UlvraDesktopToLocal(desk)))
            break;
        const C2iVector p = slider->UlvraDesktopToLocal(desk);
        const long x = std::min(travel, std::max(0L, long(p.x) - half));
        const CiRect at = sliderButton->Location();
        if (x != at.left)
            sliderButton->SetLocation(C2iVector(int32_t(x), at.top), 1);
    }
    // Both ways out of the loop must pass here. A return from inside it would leave the pointer
    // hidden and tracking set, and every later drag would be refused.
    appl->ShowPointer();
    tracking = 0;
}
