/*
 * Fills a pop-up list with rows made from the owner's cells and keeps one selected row together
 * with its index into the cell table. Names are loaded first; BuildItems then sorts the table in
 * place and gives each row a drawn label and its cell's index. Selection by index, name, letter or
 * element goes through Select_, which restores the old row, highlights the new one and scrolls it
 * into the window. Scrolling moves the list's container while the window stays put. The table is
 * held while it is read, and a call that cannot hold it gives up.
 */
#include "widgets/CTabScrollMenu.h"

#include "arrange/CSorting.h"
#include "playback/CTabCell.h"
#include "widgets/CPopUpMenu.h"
#include "shell/DataResourceEnv.h"
#include "shell/LabelFitting.h"

#include <elements/CCoElement.h>
#include <elements/CImElement.h>
#include <elements/CResourceEnv.h>
#include <elements/CTxElement.h>

#include <foundation/CAppl.h>
#include <foundation/CHolder.h>
#include <foundation/CIntlSupport.h>
#include <foundation/CSpoolTable.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr long kSlotMenu = 0;
constexpr long kRowPriority = 0x5000;

// Empty names compare equal to every other, so their place is the sort's.
bool Before(const CTabCell* a, const CTabCell* b)
{
    const char* x = a->DisplayName();
    const char* y = b->DisplayName();
    if (!*x || !*y)
        return false;
    return CompareTextNoCase(x, y) < 0;
}

// An insertion sort: stable, and safe with a comparison that is not a
// strict ordering (the empty names), where std::sort is not.
void SortByDisplayName(CSpoolDynTable<CTabCell*>& table)
{
    const unsigned long n = table.Count();
    // An empty name never moves and stops later names from passing it, so it splits the table into
    // separately sorted runs: "b", "", "a" stays as it is, because "a" meets the empty name first.
    for (unsigned long i = 1; i < n; ++i) {
        CTabCell* cell = table[i];
        unsigned long j = i;
        while (j > 0 && Before(cell, table[j - 1])) {
            table[j] = table[j - 1];
            --j;
        }
        table[j] = cell;
    }
}

}  // namespace

CTabScrollMenu::CTabScrollMenu(CElement* windowElement, long, CResourceEnv* env, const char* templateName, long)
    : environment(env), window(windowElement)
{
    std::snprintf(rowTemplate, sizeof rowTemplate, "%s", templateName ? templateName : "");
    if (!window)
        return;
    window->SetUserData(kSlotMenu, reinterpret_cast<intptr_t>(this));
    window->SetWanted(CElement::kWantHeartbeat, 1);
    window->SetWanted(CElement::kWantButton, 1);
    list = new CPopUpMenu(window, 0x1000);
    list->SetLabelColour(0);
    list->SetHighlightLabelColour(0xFFFFFF);
    list->labelOpacity = 0.3f;
    list->highlightLabelOpacity = 0.6f;
    valid = list->IsValid() ? 1 : 0;
}

CTabScrollMenu::~CTabScrollMenu()
{
    if (list)
        list->RemoveItems(1);
    delete list;
    list = nullptr;
    valid = 0;
}

// A cell falls back to its own name when the file does not load, has no template for it or gives
// an empty text, so a missing file still returns 0. This has to precede BuildItems, which sorts by
// these names and draws them.
long CTabScrollMenu::LoadDisplayNames(const char* fileName)
{
    if (!cells)
        return 9;
    CHolder hold(cells);
    if (!hold.IsHeld())
        return 9;
    CResourceEnv* raw = nullptr;
    LoadDataResourceEnv(kDataFolder, fileName, &raw);
    std::unique_ptr<CResourceEnv> env(raw);
    for (unsigned long i = 0; i < cells->Count(); ++i) {
        CTabCell* cell = (*cells)[i];
        std::unique_ptr<CTxElement> text(env && env->IsValid() ? CreateTextElementFromRes(cell->Name(), env.get())
                                                               : nullptr);
        const std::string shown = text ? text->Text() : std::string();
        cell->SetDisplayName(shown.empty() ? cell->Name() : shown.c_str());
    }
    return 0;
}

// Converts and shortens the name, makes the row from its template, then attaches a picture of the
// text. The caller owns a returned row; on failure both the result and label are null. The list
// and labelTemplate must exist.
CImElement* CTabScrollMenu::MakeRow_(const char* displayName, CTxElement* labelTemplate, CImElement*& label)
{
    label = nullptr;
    char text[kLabelBufferSize] = {};
    std::snprintf(text, sizeof text, "%s", displayName ? displayName : "");
    if (convert)
        CIntlSupport::ConvertFromSys(text, text);
    char fitted[kLabelBufferSize] = {};
    FitTextToWidthByChar(labelTemplate, fitted, text, kLabelWidth);
    CImElement* row = nullptr;
    if (CImElement::CreateFromRes(row, environment, rowTemplate) != 0 || !row)
        return nullptr;
    if (!row->IsValid()) {
        delete row;
        return nullptr;
    }
    const C2Vector origin = labelTemplate->TextOrigin();
    const long width = MeasuredTextWidth(labelTemplate, fitted);
    label = MakeLabelPicture(fitted, CiRect(0, 0, row->Location().Height(), width), float(origin.x),
                                         float(origin.y), labelTemplate->FoStyle(), list->LabelColour(),
                                         list->labelOpacity);
    CAppl* appl = CAppl::Appl();
    if (!label || row->AddDescendent(label, CPopUpMenu::kLabelPriority, 0, nullptr,
                                     CExSysCreation(appl ? appl->SpObjectsEnv() : nullptr, CDynParms(0, 32, 1.0f))) != 0) {
        // The row did not take the label, so each is deleted by itself; after success the label is
        // left to the row.
        delete label;
        label = nullptr;
        delete row;
        return nullptr;
    }
    ColourLabel(label, list->LabelColour(), list->labelOpacity, 1);
    return row;
}

// The sort reorders the owner's own table, and each row then remembers its cell's index, so
// reordering the table afterwards would make rows stand for other cells. A cell whose row cannot
// be made is passed over, and without a label template there are no rows, yet the result is still
// 0.
long CTabScrollMenu::BuildItems(const char* labelTemplate, CClickProc click, void* context, long)
{
    if (!cells || !list)
        return 9;
    CHolder hold(cells);
    if (!hold.IsHeld())
        return 9;
    SortByDisplayName(*cells);
    std::unique_ptr<CTxElement> style(CreateTextElementFromRes(labelTemplate, environment));
    list->rowMargin = 0;
    list->environment = environment;
    list->primaryStyle = style.get();
    list->secondaryStyle = nullptr;
    if (style) {
        for (unsigned long i = 0; i < cells->Count(); ++i) {
            CImElement* label = nullptr;
            CImElement* row = MakeRow_((*cells)[i]->DisplayName(), style.get(), label);
            if (!row)
                continue;
            if (list->AddElementItem(row, kRowPriority + long(i)) != 0) {
                delete row;
                continue;
            }
            CMenuItemData* data = CPopUpMenu::ItemData(row);
            data->label = label;
            data->owner = this;
            data->value = long(i);
            data->context = context;
            row->SetButtonProc(click);
        }
    }
    // The style element dies with this function, so the list must not keep the pointer lent to it
    // above.
    list->primaryStyle = nullptr;
    scrollable = window->Location().Height() < list->Container()->Location().Height() ? 1 : 0;
    return 0;
}

void CTabScrollMenu::SetVisibleRows(long n)
{
    const CiRect r = window->Location();
    window->SetLocation(CiRect(r.top, r.left, r.top + n * rowHeight, r.right), 1);
}

void CTabScrollMenu::Show(unsigned char show, unsigned char force)
{
    list->Show(show, force);
    list->SetOpen(show ? 1 : 0);
}

void CTabScrollMenu::SetKeepOpen(unsigned char on) { list->keepOpen = on; }

void CTabScrollMenu::MoveBy(long dx, long dy) { list->PlaceAt(dx, dy, 0, 0); }

// A negative dy moves the rows up, a positive one down, clamped so that no gap opens at either
// end. With a window 126 high and a list from 0 to 210, dy = -100 aims for a bottom of 110, is
// held at 126 and puts the top at -84. False means that the list is shorter than the window or
// already at that end.
bool CTabScrollMenu::ScrollBy(long dy)
{
    const long height = window->Location().Height();
    const CiRect l = list->Container()->Location();
    if (l.Height() < height)
        return false;
    long top = l.top;
    if (dy < 0) {
        if (l.bottom <= height)
            return false;
        top += std::max<long>(l.bottom + dy, height) - l.bottom;
    } else {
        if (l.top >= 0)
            return false;
        top = std::min<long>(l.top + dy, 0);
    }
    list->Container()->SetLocation(C2iVector(l.left, int32_t(top)), 1);
    return true;
}

void CTabScrollMenu::SnapToRow()
{
    const CiRect l = list->Container()->Location();
    if (l.top == 0 || rowHeight <= 0)
        return;
    // A top of -30 with rows of 21 gives r = 9 and a new top of -42: the partly hidden row goes
    // out altogether and the next one starts at the window's edge.
    const long r = long(-l.top) % rowHeight;
    if (r > 0)
        list->Container()->SetLocation(C2iVector(l.left, int32_t(l.top + r - rowHeight)), 1);
}

void CTabScrollMenu::Deselect_()
{
    if (!selectedRow)
        return;
    if (CMenuItemData* data = CPopUpMenu::ItemData(selectedRow))
        ColourLabel(data->label, list->LabelColour(), list->labelOpacity, 0);
    selectedRow->SetImOpacity(0.0f, 1);
    selectedRow = nullptr;
    selectedIndex = -1;
}

void CTabScrollMenu::Select_(CImElement* row)
{
    CMenuItemData* data = CPopUpMenu::ItemData(row);
    // Choosing the selected row again does nothing, not even scroll it back into view.
    if (!row || !data || row == selectedRow)
        return;
    Deselect_();
    ColourLabel(data->label, list->HighlightLabelColour(), list->highlightLabelOpacity, 0);
    row->SetImOpacity(1.0f, 1);
    selectedRow = row;
    selectedIndex = data->value;
    ScrollIntoView_(row);
}

void CTabScrollMenu::ScrollIntoView_(CElement* row)
{
    const CiRect r = list->Container()->LocalToParent(row->Location());
    const long height = window->Location().Height();
    // The amount is the distance past the edge: a row ending at 147 in a window 126 high gives
    // ScrollBy(-21).
    if (r.bottom > height)
        ScrollBy(height - r.bottom);
    else if (r.top < 0)
        ScrollBy(-r.top);
}

void CTabScrollMenu::SelectIndex(long i)
{
    if (i < 0) {
        Deselect_();
        return;
    }
    // An index past the end leaves the present selection alone, while a negative one clears it.
    if (i >= list->ItemCount())
        return;
    Select_(dynamic_cast<CImElement*>(list->Item(i)));
}

void CTabScrollMenu::SelectItem(CImElement* row)
{
    if (row && row != selectedRow && list->IndexOf(row) >= 0)
        Select_(row);
}

void CTabScrollMenu::SelectByName(const char* name)
{
    if (!cells || !name)
        return;
    long found = -1;
    {
        CHolder hold(cells);
        if (!hold.IsHeld())
            return;
        // The match is on Name, case included, not on the display name.
        for (unsigned long i = 0; i < cells->Count() && found < 0; ++i)
            if (std::strcmp((*cells)[i]->Name(), name) == 0)
                found = long(i);
    }
    if (found >= 0)
        SelectIndex(found);
}

// Relies on the sort having put names with one initial side by side, from first to last, and steps
// through them on repeated calls. With matches at 3 to 5, a selection at 3 moves to 4, while one
// at 5 or outside the range goes to 3. Just the first byte of a display name counts.
bool CTabScrollMenu::SelectByLetter(long character)
{
    if (!cells)
        return false;
    long first = -1;
    long last = -1;
    {
        CHolder hold(cells);
        if (!hold.IsHeld())
            return false;
        // tolower is undefined for negative values other than EOF, hence the unsigned char here
        // and below.
        const int wanted = std::tolower(static_cast<unsigned char>(character));
        for (unsigned long i = 0; i < cells->Count(); ++i) {
            const auto c = static_cast<unsigned char>((*cells)[i]->DisplayName()[0]);
            if (c && std::tolower(c) == wanted) {
                if (first < 0)
                    first = long(i);
                last = long(i);
            }
        }
    }
    if (first < 0)
        return false;
    if (selectedIndex >= first && selectedIndex <= last && selectedIndex + 1 <= last)
        SelectIndex(selectedIndex + 1);
    else
        SelectIndex(first);
    return true;
}

const char* CTabScrollMenu::SelectedName() const
{
    if (!cells || selectedIndex < 0)
        return nullptr;
    CHolder hold(cells);
    // The table may have become shorter since the row was selected, so the index is checked again
    // before it is used.
    if (!hold.IsHeld() || (unsigned long)selectedIndex >= cells->Count())
        return nullptr;
    return (*cells)[(unsigned long)selectedIndex]->Name();
}

long CTabScrollMenu::SelectedValue() const
{
    if (!cells || selectedIndex < 0)
        return 0;
    CHolder hold(cells);
    if (!hold.IsHeld() || (unsigned long)selectedIndex >= cells->Count())
        return 0;
    return (*cells)[(unsigned long)selectedIndex]->Value();
}
