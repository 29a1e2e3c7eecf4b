/*
 * Builds a panel of option rows and memory dots from resource elements, runs its mouse and key
 * handling, and packs its state into a fixed byte record. menus[0] holds the option rows and
 * menus[r + 1] the choices of row r, and the two levels take turns on screen. The static
 * procedures find their panel through user slot 0 of an element or the owner of a menu item, then
 * call the member methods. The constructor must succeed before AddOptionRow is called, and the
 * rows must exist before a record is applied if their choices are to be restored.
 */
#include "rooms/CZUBWidget.h"

#include "arrange/PebbleCreation.h"
#include "playback/CUITrans.h"
#include "shell/ElementHelpers.h"
#include "widgets/CPopUpMenu.h"

#include <elements/CCoElement.h>
#include <elements/CIxText.h>
#include <elements/CImElement.h>
#include <elements/CResourceEnv.h>
#include <elements/CTxElement.h>

#include <foundation/CAppl.h>
#include <foundation/CPlatformData.h>
#include <foundation/CReceiverData.h>
#include <foundation/CStack.h>
#include <foundation/CTimer.h>
#include <foundation/UlvraErrors.h>
#include <win32/Win32.h>

#include <cstdio>
#include <cstring>

namespace {

constexpr const char* kPanelSet = "ZUB Eset";
constexpr const char* kPanelPath = "ZUB Eset|zubPanel";
constexpr const char* kDoitPath = "ZUB Eset|doit";
constexpr const char* kDissolve = "Dissolve";
constexpr unsigned long kDoitWaitMs = 50;

// Writes the high byte first whatever the host's byte order; the shifts work on an unsigned copy,
// so -1 becomes FF FF FF FF.
void PutLong(unsigned char* at, int32_t v)
{
    const auto u = uint32_t(v);
    at[0] = uint8_t(u >> 24);
    at[1] = uint8_t(u >> 16);
    at[2] = uint8_t(u >> 8);
    at[3] = uint8_t(u);
}

int32_t GetLong(const unsigned char* at)
{
    // The bytes are widened to unsigned before shifting, since a top byte of 0x80 or more would
    // overflow a signed int.
    return int32_t(uint32_t(at[0]) << 24 | uint32_t(at[1]) << 16 | uint32_t(at[2]) << 8 | uint32_t(at[3]));
}

// The cast is unchecked, so slot 0 of an element given this procedure must be zero or hold a
// CZUBWidget pointer, as the constructor stores it.
CZUBWidget* PanelOf(const CElement* element)
{
    return element ? reinterpret_cast<CZUBWidget*>(element->UserData(0)) : nullptr;
}

// A row's panel is its record's owner, its option row the record's value.
CZUBWidget* PanelOfRow(const CElement* row, long& value)
{
    CMenuItemData* data = CPopUpMenu::ItemData(row);
    value = data ? data->value : 0;
    return data ? static_cast<CZUBWidget*>(data->owner) : nullptr;
}

void Colour(CElement* row, unsigned long rgb)
{
    // The alpha byte is forced to FF, so 0x333333 is set as 0xFF333333.
    if (auto* text = dynamic_cast<CTxElement*>(row))
        text->SetTxColor(CImVector(uint32_t(0xFF000000u | (rgb & 0xFFFFFFu))), 0);
}

long TextIndex(const CElement* row)
{
    auto* text = dynamic_cast<const CTxElement*>(row);
    return text && text->IxText() ? text->IxText()->Index() : 0;
}

bool Claim(CElement* element, CElement** hit)
{
    if (hit)
        *hit = element;
    return true;
}

}  // namespace

// ---- the record ---------------------------------------------------------------

CZUBRecord::CZUBRecord()
{
    // -1 marks a slot never stored. SetRowChoice rejects it, so recalling such a slot leaves the
    // row as it is.
    for (auto& dot : memory)
        for (int32_t& entry : dot)
            entry = -1;
}

void CZUBRecord::Encode(unsigned char (&out)[kBytes]) const
{
    std::memset(out, 0, sizeof out);
    for (long d = 0; d < kDots; ++d)
        PutLong(out + 4 * d, dotImage[d]);
    // A dot takes 40 bytes and a slot 4: memory[2][3] lands at 20 + 80 + 12 = 112, and the last
    // slot, memory[4][9], at 216, just before the current dot at 220.
    for (long d = 0; d < kDots; ++d)
        for (long r = 0; r < kRowSlots; ++r)
            PutLong(out + 20 + 40 * d + 4 * r, memory[d][r]);
    PutLong(out + 220, current);
}

long CZUBRecord::Decode(const unsigned char (&in)[kBytes])
{
    // The current dot is read from the end first, so a bad record is refused before a field is
    // overwritten. Images and choices are not checked here; ApplyRecord and SetRowChoice filter
    // them.
    const int32_t dot = GetLong(in + 220);
    if (dot < -1 || dot >= kDots)
        return kUlvraErrInvalidFormat;
    for (long d = 0; d < kDots; ++d)
        dotImage[d] = GetLong(in + 4 * d);
    for (long d = 0; d < kDots; ++d)
        for (long r = 0; r < kRowSlots; ++r)
            memory[d][r] = GetLong(in + 20 + 40 * d + 4 * r);
    current = dot;
    return 0;
}

// ---- the panel ------------------------------------------------------------------

CZUBWidget::CZUBWidget(CResourceEnv* environment, CElement* parentElement) : parent(parentElement), env(environment)
{
    for (auto& dot : memory)
        for (int32_t& entry : dot)
            entry = -1;
    // An early return from here on leaves valid at 0, which makes AddOptionRow refuse to work;
    // whatever was already made is left for the destructor.
    if (!env || !parent)
        return;
    auto* set = new CElement(CiRect(0, 0, 0, 0), 1, 1, 0);
    if (!set || set->SetupFromRes(env, kPanelSet) != 0 || !set->IsValid()) {
        delete set;
        return;
    }
    set->SetUserData(0, intptr_t(this));
    set->SetKeyProc(&PanelKeyProc);
    set->SetButtonProc(&PanelButtonProc);
    // Until this succeeds the set belongs to the constructor, which deletes it on failure.
    // panelSet is assigned only afterwards, so the destructor never destroys a set that was not
    // attached.
    if (parent->AddDescendent(set, kPanelPriority, 0, nullptr, PebbleSysCreation()) != 0) {
        delete set;
        return;
    }
    panelSet = set;

    // The paths start at the parent and lead through the set, so these lookups work only once the
    // set is attached.
    if (FindElementByPath(parent, kPanelPath, &panel) != 0)
        return;
    menus[0] = new CPopUpMenu(panel, kMenuPriority);
    if (!menus[0] || !menus[0]->IsValid())
        return;
    menus[0]->keepOpen = 1;
    menus[0]->Show(1, 0);

    if (FindElementOfType(parent, kDoitPath, doitButton) != 0)
        return;
    doitButton->SetUserData(0, intptr_t(this));
    doitButton->SetHeartbeatProc(&IdleHeartbeat);
    doitButton->SetButtonProc(&DoitButtonProc);
    doitButton->SetImOpacity(1.0f, 1);

    for (long d = 0; d < CZUBRecord::kDots; ++d) {
        char path[32];
        // Element names count from 1 but the index kept in slot 1 counts from 0: "memDot1" gets 0,
        // which DotButtonProc hands to PressDot.
        std::snprintf(path, sizeof path, "ZUB Eset|memDot%ld", d + 1);
        if (FindElementOfType(parent, path, dots[d]) != 0)
            return;
        dots[d]->SetUserData(0, intptr_t(this));
        dots[d]->SetUserData(1, d);
        dots[d]->SetButtonProc(&DotButtonProc);
    }
    valid = 1;
}

CZUBWidget::~CZUBWidget()
{
    // The menus go before the panel set because they were built on an element inside it.
    // openChoices only points at one of them, so it is cleared and not deleted.
    for (CPopUpMenu*& menu : menus) {
        if (!menu)
            continue;
        menu->RemoveItems(1);
        delete menu;
        menu = nullptr;
    }
    openChoices = nullptr;
    if (panelSet && parent)
        parent->DestroyDescendent(panelSet, 1, 0);
    panelSet = nullptr;
    valid = 0;
}

CTxElement* CZUBWidget::MainRow(long row) const
{
    if (!menus[0] || row < 0 || row >= rows)
        return nullptr;
    return dynamic_cast<CTxElement*>(menus[0]->Item(row));
}

// Makes one row from the template, for the main menu or a choice menu. The row is deleted here on
// failure, and null tells the caller that nothing was added.
CTxElement* CZUBWidget::AddMenuRow(CPopUpMenu* menu, const char* templateName, long textIndex, long imageIndex,
                                   unsigned long colour)
{
    auto* row = new CTxElement(CiRect(0, 0, 20, 100), 1, 1, 0);
    if (!row || row->SetupFromRes(env, templateName) != 0 || !row->IsValid()) {
        delete row;
        return nullptr;
    }
    Colour(row, colour);
    ShowLook(row, imageIndex, 0);
    row->SetTxIndex(textIndex, 0);
    row->TxChanged(1, 1, 1);
    // rows has not yet grown when an option row comes through here but has when its choices do:
    // the first option row passes 8192 and its choices pass 8193.
    if (menu->AddElementItem(row, 8192 + rows) != 0) {
        delete row;
        return nullptr;
    }
    menu->PlaceAt(menuX, menuY, 1, 1);
    const long index = menu->IndexOf(row);
    menu->SetItemHandlers(index, 1);
    menu->SetItemOwner(index, this);
    StackRows(menu);
    return row;
}

// Lays the items out again from the top at a pitch of 35 and fits the container to them: with six
// rows the last sits at 175 and the height becomes 210.
void CZUBWidget::StackRows(CPopUpMenu* menu)
{
    CCoElement* box = menu->Container();
    if (!box)
        return;
    const long n = menu->ItemCount();
    for (long k = 0; k < n; ++k)
        if (CElement* row = menu->Item(k))
            row->SetLocation(C2iVector(0, int32_t(kRowPitch * k)), 0);
    CiRect r = box->Location();
    r.bottom = int32_t(r.top + kRowPitch * n);
    box->SetLocation(r, 0);
}

long CZUBWidget::AddOptionRow(const char* templateName)
{
    // The limit of nine keeps r + 1 within the ten entries of menus, whose entry 0 is the main
    // menu.
    if (!valid || rows >= kMaxRows)
        return kUlvraErrOutOfMemory;
    const long r = rows;
    CTxElement* main = AddMenuRow(menus[0], templateName, 0, 0, kMainRowColour);
    if (!main)
        return kUlvraErrOutOfMemory;
    // The row's picture starts hidden; MainRowEnter brings it up and MainRowLeave takes it away
    // again.
    main->SetImOpacity(0, 1);
    const long index = menus[0]->IndexOf(main);
    menus[0]->SetItemProcs(index, &MainRowEnter, &MainRowLeave, &RowHitTest, 0);
    menus[0]->SetItemAction(index, &OpenChoicesAction, 0);
    // Values count from 1 so that they index menus directly and differ from the 0 PanelOfRow gives
    // for a row without a record.
    menus[0]->SetItemValue(index, r + 1);
    rows = r + 1;

    auto* choices = new CPopUpMenu(panel, kMenuPriority);
    menus[r + 1] = choices;
    if (!choices || !choices->IsValid())
        return kUlvraErrOutOfMemory;
    // The main row's own text list sets the number of choices, and choice row i shows entry i of
    // the same template's list.
    const long count = main->IxText() ? main->IxText()->entries_() : 0;
    for (long i = 0; i < count; ++i) {
        CTxElement* row = AddMenuRow(choices, templateName, i, 1, kChoiceColour);
        // A row that fails is skipped without harm to the others, because a pick goes by the row's
        // text index and not by its place in the menu.
        if (!row)
            continue;
        row->SetImOpacity(1.0f, 0);
        choices->SetItemValue(choices->IndexOf(row), r + 1);
    }
    choices->SetItemProcs(0, &ChoiceEnter, &ChoiceLeave, &RowHitTest, 1);
    choices->SetItemAction(0, &PickChoiceAction, 1);

    // StackRows sets the height afresh for each new option row, so these 4 units do not pile up:
    // two rows end at 74, not 78.
    if (CCoElement* box = menus[0]->Container()) {
        CiRect grown = box->Location();
        grown.bottom += 4;
        box->SetLocation(grown, 0);
    }
    return 0;
}

// A result of 0 can mean the first choice or a missing row; ChoiceCount tells them apart, being 0
// for a missing row.
long CZUBWidget::RowChoice(long row) const
{
    CTxElement* main = MainRow(row);
    return main ? TextIndex(main) : 0;
}

long CZUBWidget::ChoiceCount(long row) const
{
    CTxElement* main = MainRow(row);
    return main && main->IxText() ? main->IxText()->entries_() : 0;
}

void CZUBWidget::SetRowChoice(long row, long choice)
{
    CTxElement* main = MainRow(row);
    // A row without a text list has a count of 0 and so refuses every choice, which also means
    // IxText() is not null below.
    if (!main || choice < 0 || choice >= ChoiceCount(row))
        return;
    CIxTxHolder hold(main->IxText());
    main->SetTxIndex(choice, 1);
}

bool CZUBWidget::IsShowing() const { return panelSet && panelSet->Visible(); }

// The picture is the only place a dot's state is kept. A dot that does not exist reads as 0, the
// same as kDotEmpty.
long CZUBWidget::DotImage(long d) const
{
    CImElement* dot = Dot(d);
    return dot ? CurrentLook(dot) : 0;
}

void CZUBWidget::ShowDot(long d, long image)
{
    if (CImElement* dot = Dot(d))
        ShowLook(dot, image, 1);
}

void CZUBWidget::Unhighlight(CElement*& lit, unsigned long colour, bool hideImage)
{
    if (!lit)
        return;
    // lit refers to the panel's own field, so the row is copied out before the field is cleared.
    CElement* row = lit;
    lit = nullptr;
    if (hideImage)
        if (auto* image = dynamic_cast<CImElement*>(row))
            image->SetImOpacity(0, 0);
    Colour(row, colour);
    if (auto* text = dynamic_cast<CTxElement*>(row))
        text->TxChanged(1, 1, 0);
    row->Invalidated(1);
}

// Swaps the main menu for the choices of row value - 1. The lit row is reset here without waiting
// for MainRowLeave, so it does not come back lit when the main menu returns.
void CZUBWidget::OpenChoices(long value)
{
    if (value < 1 || value > rows || !menus[value])
        return;
    menus[0]->keepOpen = 0;
    menus[0]->Show(0, 1);
    menus[value]->keepOpen = 1;
    menus[value]->Show(1, 0);
    openChoices = menus[value];
    Unhighlight(litMainRow, kMainRowColour, true);
}

// value names the option row and textIndex the choice: 3 and 2 close menus[3] and make row 2 show
// entry 2. The row is changed while the main menu is still hidden.
void CZUBWidget::PickChoice(long value, long textIndex)
{
    if (value < 1 || value > rows || !menus[value])
        return;
    menus[value]->keepOpen = 0;
    menus[value]->Show(0, 1);
    openChoices = nullptr;
    SetRowChoice(value - 1, textIndex);
    menus[0]->keepOpen = 1;
    menus[0]->Show(1, 0);
    Unhighlight(litChoice, kChoiceColour, false);
}

// Returns to the main menu without changing a choice. It does nothing when no list is open, so
// callers need not check first.
void CZUBWidget::CloseChoices()
{
    if (!openChoices)
        return;
    openChoices->keepOpen = 0;
    openChoices->Show(0, 1);
    openChoices = nullptr;
    Unhighlight(litChoice, kChoiceColour, false);
    if (menus[0]) {
        menus[0]->keepOpen = 1;
        menus[0]->Show(1, 0);
    }
}

void CZUBWidget::HidePanelSet()
{
    if (panelSet && panelSet->Visible())
        HideElementWithTransition(panelSet, kDissolve, UITransitionDurations().hide);
    // Runs even if the set was already hidden, so the main menu is the one in place when the panel
    // is next shown.
    CloseChoices();
}

void CZUBWidget::Show(bool show)
{
    if (!panelSet || panelSet->Visible() == show)
        return;
    if (show) {
        ShowElementWithTransition(panelSet, kDissolve, UITransitionDurations().show);
        return;
    }
    HideElementWithTransition(panelSet, kDissolve, UITransitionDurations().hide);
    CloseChoices();
}

void CZUBWidget::TakeRecord(CZUBRecord& out) const
{
    out = CZUBRecord();
    for (long d = 0; d < CZUBRecord::kDots; ++d) {
        // The images are read back from the dot elements, while the choices come from the panel's
        // own table.
        out.dotImage[d] = int32_t(DotImage(d));
        for (long r = 0; r < CZUBRecord::kRowSlots; ++r)
            out.memory[d][r] = memory[d][r];
    }
    out.current = int32_t(currentDot);
}

long CZUBWidget::SaveState(CStack& stack) const
{
    CZUBRecord record;
    TakeRecord(record);
    unsigned char bytes[CZUBRecord::kBytes];
    record.Encode(bytes);
    return stack.Push(bytes, sizeof bytes);
}

long CZUBWidget::ApplyRecord(const CZUBRecord& record)
{
    // Checked again because a caller may pass a record that never went through Decode; currentDot
    // is later used as an index into memory.
    if (record.current < -1 || record.current >= CZUBRecord::kDots)
        return kUlvraErrInvalidFormat;
    currentDot = record.current;
    for (long d = 0; d < CZUBRecord::kDots; ++d) {
        for (long r = 0; r < CZUBRecord::kRowSlots; ++r)
            memory[d][r] = record.memory[d][r];
        // A dot shows one of its three pictures; a damaged index leaves it
        // as it is.
        if (record.dotImage[d] >= kDotEmpty && record.dotImage[d] <= kDotCurrent)
            ShowDot(d, record.dotImage[d]);
    }
    // Only rows that exist by now are set, and memory keeps the other slots. Without a current dot
    // the rows stay as they are.
    if (currentDot >= 0)
        for (long r = 0; r < rows && r < CZUBRecord::kRowSlots; ++r)
            SetRowChoice(r, memory[currentDot][r]);
    return 0;
}

long CZUBWidget::LoadState(CStack& stack)
{
    unsigned char bytes[CZUBRecord::kBytes];
    if (long err = stack.Pop(bytes, sizeof bytes))
        return err;
    CZUBRecord record;
    if (long err = record.Decode(bytes))
        return err;
    return ApplyRecord(record);
}

// A plain press stores the rows into an empty dot or recalls a filled one. With dot 0 current and
// dot 1 empty, pressing dot 1 turns dot 0 to held, copies the rows into memory[1] and makes dot 1
// current. Changing a row later does not update the stored set.
void CZUBWidget::PressDot(long d, bool option)
{
    if (d < 0 || d >= CZUBRecord::kDots)
        return;
    if (option) {
        // Only the picture is emptied; the old choices stay in memory until the next plain press
        // finds the dot empty and overwrites them.
        ShowDot(d, kDotEmpty);
        if (currentDot == d)
            currentDot = -1;
        return;
    }
    if (d == currentDot)
        return;
    if (currentDot >= 0)
        ShowDot(currentDot, kDotHeld);
    // The picture decides between recall and store, so it must be tested before ShowDot marks this
    // dot as current.
    if (DotImage(d) != kDotEmpty) {
        for (long r = 0; r < rows && r < CZUBRecord::kRowSlots; ++r)
            SetRowChoice(r, memory[d][r]);
    } else {
        for (long r = 0; r < rows && r < CZUBRecord::kRowSlots; ++r)
            memory[d][r] = int32_t(RowChoice(r));
    }
    ShowDot(d, kDotCurrent);
    currentDot = d;
}

void CZUBWidget::DoIt()
{
    if (doitButton) {
        ShowLook(doitButton, 1, 1);
        CAppl* appl = CAppl::Appl();
        // With a mouse button down the pressed look lasts until its release. Otherwise, as when
        // Enter is struck, it is held for 50 ms so that it can be seen.
        if (appl && appl->EitherButtonDown()) {
            while (appl->EitherButtonStillDown()) {
            }
        } else {
            CTimer wait;
            while (wait.DeltaMilliSeconds() < kDoitWaitMs) {
            }
        }
        ShowLook(doitButton, 0, 1);
    }
    HidePanelSet();
    // The callback comes last, after the panel is told to hide, and neither DoIt nor its callers
    // here use the panel once it returns.
    if (doit)
        doit(this);
}

// ---- the element procedures ----------------------------------------------------------

long CZUBWidget::IdleHeartbeat(CElement*, const C2iVector&) { return 0; }

// A press that reaches the set itself closes an open choice list without picking from it.
long CZUBWidget::PanelButtonProc(CElement* element, CElement** hit, const C2iVector&, CPlatformData*)
{
    CZUBWidget* self = PanelOf(element);
    if (!self)
        return 0;
    Claim(self->panelSet, hit);
    self->CloseChoices();
    return 0;
}

long CZUBWidget::PanelKeyProc(CElement* element, CElement** hit, CReceiverData* data)
{
    CZUBWidget* self = PanelOf(element);
    if (!self || !data)
        return 0;
    // The character code stands in when there is no key code; Enter and Escape have the same
    // values, 13 and 27, in both. Other keys are left unclaimed.
    const unsigned long key = data->KeyCode() ? data->KeyCode() : data->CharCode();
    if (key == VK_RETURN) {
        Claim(element, hit);
        self->DoIt();
        return 0;
    }
    if (key == VK_ESCAPE) {
        Claim(element, hit);
        self->HidePanelSet();
        if (self->cancel)
            self->cancel(self);
    }
    return 0;
}

long CZUBWidget::DoitButtonProc(CElement* element, CElement** hit, const C2iVector&, CPlatformData*)
{
    Claim(element, hit);
    CZUBWidget* self = PanelOf(element);
    auto* button = dynamic_cast<CImElement*>(element);
    if (!self || !button)
        return 0;
    if (TrackButtonPress(button)) {
        ShowLook(button, 0, 1);
        self->DoIt();
    }
    return 0;
}

long CZUBWidget::DotButtonProc(CElement* element, CElement** hit, const C2iVector& point, CPlatformData*)
{
    Claim(element, hit);
    CZUBWidget* self = PanelOf(element);
    if (!self)
        return 0;
    const CiRect r = element->LocalLocation();
    // The right and bottom edges are outside: a dot from 0 to 20 takes x from 0 to 19.
    if (point.x < r.left || point.x >= r.right || point.y < r.top || point.y >= r.bottom)
        return 0;
    CAppl* appl = CAppl::Appl();
    self->PressDot(long(element->UserData(1)), appl && appl->OptionDown());
    return 0;
}

long CZUBWidget::MainRowEnter(CElement* row)
{
    long value = 0;
    CZUBWidget* self = PanelOfRow(row, value);
    if (!self)
        return 0;
    // A row still lit because its leave has not arrived is reset first, so one main row at most is
    // lit.
    if (self->litMainRow != row)
        self->Unhighlight(self->litMainRow, kMainRowColour, true);
    if (auto* image = dynamic_cast<CImElement*>(row))
        image->SetImOpacity(1.0f, 0);
    Colour(row, kMainRowLitColour);
    if (auto* text = dynamic_cast<CTxElement*>(row))
        text->TxChanged(1, 1, 0);
    self->litMainRow = row;
    row->Invalidated(1);
    return 0;
}

long CZUBWidget::MainRowLeave(CElement* row)
{
    long value = 0;
    CZUBWidget* self = PanelOfRow(row, value);
    if (!self)
        return 0;
    if (auto* image = dynamic_cast<CImElement*>(row))
        image->SetImOpacity(0, 0);
    Colour(row, kMainRowColour);
    if (auto* text = dynamic_cast<CTxElement*>(row))
        text->TxChanged(1, 1, 0);
    // Another row may have been entered before this leave arrives, and its mark must then survive.
    if (self->litMainRow == row)
        self->litMainRow = nullptr;
    row->Invalidated(1);
    return 0;
}

long CZUBWidget::ChoiceEnter(CElement* row)
{
    long value = 0;
    CZUBWidget* self = PanelOfRow(row, value);
    if (!self)
        return 0;
    // Choice rows keep their picture at full opacity, so only the text colour is put back, unlike
    // in the main menu.
    if (self->litChoice != row)
        self->Unhighlight(self->litChoice, kChoiceColour, false);
    Colour(row, kChoiceLitColour);
    if (auto* text = dynamic_cast<CTxElement*>(row))
        text->TxChanged(1, 1, 0);
    self->litChoice = row;
    row->Invalidated(1);
    return 0;
}

long CZUBWidget::ChoiceLeave(CElement* row)
{
    long value = 0;
    CZUBWidget* self = PanelOfRow(row, value);
    if (!self)
        return 0;
    Colour(row, kChoiceColour);
    if (auto* text = dynamic_cast<CTxElement*>(row))
        text->TxChanged(1, 1, 0);
    // Cleared only for this row, as in MainRowLeave, so a late leave does not forget the newer lit
    // choice.
    if (self->litChoice == row)
        self->litChoice = nullptr;
    row->Invalidated(1);
    return 0;
}

// The opacity of the row's picture at the point decides, not its rectangle; a row without a
// picture is never hit.
bool CZUBWidget::RowHitTest(CElement* row, const C2iVector& point)
{
    auto* image = dynamic_cast<CImElement*>(row);
    return image && image->Image() && image->TestOpacity(point, 255);
}

long CZUBWidget::OpenChoicesAction(CElement* row)
{
    long value = 0;
    if (CZUBWidget* self = PanelOfRow(row, value))
        self->OpenChoices(value);
    return 0;
}

long CZUBWidget::PickChoiceAction(CElement* row)
{
    long value = 0;
    // The item's value tells which option row the list belongs to, and the row's text index which
    // choice was picked.
    if (CZUBWidget* self = PanelOfRow(row, value))
        self->PickChoice(value, TextIndex(row));
    return 0;
}
