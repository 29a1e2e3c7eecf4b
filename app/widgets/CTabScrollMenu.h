// The scrolling list of names of the edit room's dialogs (transitions,
// sounds): a table of CTabCell entries shown as one column of rows, sorted
// by display name, inside a window element of the dialog. The list is a
// CPopUpMenu used as a plain container of rows; the selection is drawn here
// and every row gets the owner's click procedure. The owner scrolls it
// (ScrollBy, SnapToRow), selects rows by index, element, name or typed
// letter, and reads back the selected cell's name or value.
//
//   CTabScrollMenu list(window, 0, env, "scroll element", 0);
//   list.ListMenu()->maxRowHeight = 21; list.rowHeight = 21;
//   list.cells = table;                     // the owner's CTabCells
//   list.LoadDisplayNames("anTranString.dat");
//   list.BuildItems("intrans text", OnRowClick, dialog, 0);
//   list.SetVisibleRows(6); list.SetKeepOpen(1); list.Show(1, 0);
#pragma once

#include <foundation/CBaseObject.h>
#include <foundation/CVector.h>

template <class T> class CSpoolDynTable;
class CElement;
class CImElement;
class CPlatformData;
class CPopUpMenu;
class CResourceEnv;
class CTabCell;
class CTxElement;

class CTabScrollMenu : public CBaseObject {
public:
    using CClickProc = long (*)(CElement* element, CElement** hit, const C2iVector& point, CPlatformData* data);
    // Display names are cut to this drawn width, the text origin included.
    static constexpr long kLabelWidth = 155;

    CTabScrollMenu(CElement* window, long unused, CResourceEnv* env, const char* rowTemplate, long unused2);
    CTabScrollMenu(const CTabScrollMenu&) = delete;
    CTabScrollMenu& operator=(const CTabScrollMenu&) = delete;
    // The rows go; the cell table stays the owner's.
    ~CTabScrollMenu() override;

    bool IsValid() const { return valid != 0; }
    bool IsScrollable() const { return scrollable != 0; }
    CPopUpMenu* ListMenu() const { return list; }
    CElement* Window() const { return window; }

    // Every cell's display name from the text templates of a data file
    // named after the cells; 0, or 9 when the table cannot be held.
    long LoadDisplayNames(const char* fileName);
    // Sorts the cells by display name and makes a row for each; 0, or 9
    // when the table cannot be held.
    long BuildItems(const char* labelTemplate, CClickProc click, void* context, long unused);
    void SetVisibleRows(long n);
    void Show(unsigned char show, unsigned char force);
    void SetKeepOpen(unsigned char on);
    void MoveBy(long dx, long dy);
    bool ScrollBy(long dy);
    void SnapToRow();
    void SelectIndex(long i);
    void SelectItem(CImElement* row);
    void SelectByName(const char* name);
    bool SelectByLetter(long character);
    // A pointer into the selected cell; null when nothing is selected.
    const char* SelectedName() const;
    long SelectedValue() const;
    long SelectedIndex() const { return selectedIndex; }
    CImElement* SelectedRow() const { return selectedRow; }

    // Set by the owner.
    CSpoolDynTable<CTabCell*>* cells = nullptr;
    long rowHeight = 18;
    unsigned char convert = 1;

private:
    CImElement* MakeRow_(const char* displayName, CTxElement* labelTemplate, CImElement*& label);
    void Deselect_();
    void Select_(CImElement* row);
    void ScrollIntoView_(CElement* row);

    unsigned char valid = 0;
    unsigned char scrollable = 1;
    CResourceEnv* environment;
    CElement* window;
    char rowTemplate[256] = {};
    CImElement* selectedRow = nullptr;
    long selectedIndex = -1;
    CPopUpMenu* list = nullptr;
};
