// The in room's quick show-setup panel (the ZUB panel): six option rows,
// each showing its current choice and opening the list of its choices,
// five memory dots that store and recall a set of choices, and "doit",
// which hands the choices to the automatic show (BuildQuickShow). Made by
// the in room's button strip from "zubin.dat": the panel "ZUB Eset" with
// "zubPanel" (where the menus live), "doit" and "memDot1".."memDot5"; each
// option row is a text element from its template ("ZUB Inroom Line1".."6")
// whose text list holds the row's choices. Its record is part of the in
// room's saved state.
#pragma once

#include <foundation/CBaseObject.h>
#include <foundation/CVector.h>

#include <cstdint>

class CElement;
class CImElement;
class CPopUpMenu;
class CResourceEnv;
class CStack;
class CTxElement;
class CZUBWidget;

using CZUBProc = long (*)(CZUBWidget* panel);

// The panel's saved record: 288 bytes of big-endian longs, the dots'
// images, their five records of ten choices and the current dot (-1
// none), then 64 zero bytes.
struct CZUBRecord {
    static constexpr unsigned long kBytes = 288;
    static constexpr long kDots = 5;
    static constexpr long kRowSlots = 10;
    int32_t dotImage[kDots] = {};
    int32_t memory[kDots][kRowSlots];
    int32_t current = -1;

    CZUBRecord();
    void Encode(unsigned char (&out)[kBytes]) const;
    // 2 for a current dot outside -1..4, with nothing taken.
    long Decode(const unsigned char (&in)[kBytes]);
};

class CZUBWidget : public CBaseObject {
public:
    static constexpr long kMaxRows = 9;
    static constexpr long kMenuPriority = 0x7000;
    static constexpr long kPanelPriority = 0x50000;
    static constexpr long kRowPitch = 35;
    static constexpr unsigned long kMainRowColour = 0x333333;
    static constexpr unsigned long kMainRowLitColour = 0xD9D9D9;
    static constexpr unsigned long kChoiceColour = 0x808080;
    static constexpr unsigned long kChoiceLitColour = 0xD9D9D9;
    // Memory-dot pictures.
    enum : long { kDotEmpty = 0, kDotHeld = 1, kDotCurrent = 2 };

    // Valid only when the panel and every named element were made.
    CZUBWidget(CResourceEnv* env, CElement* parent);
    CZUBWidget(const CZUBWidget&) = delete;
    CZUBWidget& operator=(const CZUBWidget&) = delete;
    ~CZUBWidget() override;

    bool IsValid() const { return valid != 0; }

    // An option row from the template: 9 when its choice menu cannot be
    // made or the panel holds nine already.
    long AddOptionRow(const char* templateName);
    long RowCount() const { return rows; }
    // Row n's choice (its text list's index); 0 without rows.
    long RowChoice(long row) const;
    // Row n shows choice c (a choice it does not have is ignored).
    void SetRowChoice(long row, long choice);
    long ChoiceCount(long row) const;

    // Shows or hides the panel through the UI transition.
    void Show(bool show);
    bool IsShowing() const;
    long SaveState(CStack& stack) const;
    // The stack's error, or 2 for a damaged record; the panel then keeps
    // what it had.
    long LoadState(CStack& stack);
    void TakeRecord(CZUBRecord& out) const;
    long ApplyRecord(const CZUBRecord& record);
    // The doit button's and Enter's action.
    void DoIt();
    // A memory dot pressed (d 0..4), with Option held or not.
    void PressDot(long d, bool option);
    long CurrentDot() const { return currentDot; }
    long DotImage(long d) const;

    // The choice menu of an option row opened, and a choice picked.
    void OpenChoices(long value);
    void PickChoice(long value, long textIndex);
    void CloseChoices();

    void SetMenuPlacement(long x, long y)
    {
        menuX = x;
        menuY = y;
    }
    void SetDoitProc(CZUBProc proc) { doit = proc; }
    void SetCancelProc(CZUBProc proc) { cancel = proc; }

    // Set by the automatic show; the in room clears it when it is left and
    // marks the show modified.
    unsigned char showBuilt = 0;

    CElement* PanelSet() const { return panelSet; }
    CElement* PanelElement() const { return panel; }
    CImElement* DoitButton() const { return doitButton; }
    CImElement* Dot(long d) const { return d >= 0 && d < CZUBRecord::kDots ? dots[d] : nullptr; }
    CPopUpMenu* MainMenu() const { return menus[0]; }
    CPopUpMenu* ChoiceMenu(long row) const { return row >= 0 && row < rows ? menus[row + 1] : nullptr; }
    CPopUpMenu* OpenChoiceMenu() const { return openChoices; }
    CTxElement* MainRow(long row) const;

    // The element procedures.
    static long PanelButtonProc(CElement* element, CElement** hit, const C2iVector& point, class CPlatformData* data);
    static long PanelKeyProc(CElement* element, CElement** hit, class CReceiverData* data);
    static long DoitButtonProc(CElement* element, CElement** hit, const C2iVector& point, class CPlatformData* data);
    static long DotButtonProc(CElement* element, CElement** hit, const C2iVector& point, class CPlatformData* data);
    static long IdleHeartbeat(CElement* element, const C2iVector& point);
    static long MainRowEnter(CElement* row);
    static long MainRowLeave(CElement* row);
    static long ChoiceEnter(CElement* row);
    static long ChoiceLeave(CElement* row);
    static bool RowHitTest(CElement* row, const C2iVector& point);
    static long OpenChoicesAction(CElement* row);
    static long PickChoiceAction(CElement* row);

private:
    CTxElement* AddMenuRow(CPopUpMenu* menu, const char* templateName, long textIndex, long imageIndex,
                           unsigned long colour);
    void StackRows(CPopUpMenu* menu);
    void Unhighlight(CElement*& lit, unsigned long colour, bool hideImage);
    void HidePanelSet();
    void ShowDot(long d, long image);

    unsigned char valid = 0;
    CElement* parent = nullptr;
    CImElement* doitButton = nullptr;
    CImElement* dots[CZUBRecord::kDots] = {};
    CElement* panelSet = nullptr;
    CElement* litMainRow = nullptr;
    CElement* litChoice = nullptr;
    CElement* panel = nullptr;
    CPopUpMenu* menus[kMaxRows + 1] = {};
    CPopUpMenu* openChoices = nullptr;
    long rows = 0;
    long menuX = 0;
    long menuY = 0;
    CResourceEnv* env = nullptr;
    CZUBProc doit = nullptr;
    CZUBProc cancel = nullptr;
    long currentDot = -1;
    int32_t memory[CZUBRecord::kDots][CZUBRecord::kRowSlots];
};

// The in room's panel (through its button strip); null while there is none.
CZUBWidget* GetInRoomZUBWidget();
