// The menu a right click opens anywhere in the rooms: new, open, save and
// save as, print set-up and print, undo and redo, the file-name tips
// switch, the CD sub-menu and quit. Row k is entry k of "Main Strings" of
// popupmenu.dat; with the title flag an empty title row comes first and
// every command row sits one index lower.
//
// What the rooms and the out room's dialogs give it (none of them is
// required: a procedure not installed does nothing or answers no) goes
// through MainMenuServices().
#pragma once

#include "widgets/CPopUpMenu.h"

class CCDMenu;

struct CMainMenuServices {
    // Switches to room 0 in, 1 sort, 2 edit, 3 out.
    long (*switchToRoom)(long room) = nullptr;
    // The out room's slide preview shows the current slide.
    void (*showCurrentSlideInOutRoom)() = nullptr;
    // The out room's print preview: its print set-up, and its printing of
    // every slide.
    void (*printSetUp)() = nullptr;
    void (*print)() = nullptr;
    // Whether the show settings dialog exists and is visible.
    bool (*settingsDialogVisible)() = nullptr;
    // Clears the quick show-setup panel's changed mark; true when it was set.
    bool (*takeSetupPanelChange)() = nullptr;
};
CMainMenuServices& MainMenuServices();

class CMainMenu : public CPopUpMenu {
public:
    // The rows by their entry in "Main Strings".
    enum : long {
        kNewRow = 0,
        kOpenRow = 1,
        kSaveRow = 2,
        kSaveAsRow = 3,
        kPrintSetupRow = 5,
        kPrintRow = 6,
        kUndoRow = 8,
        kRedoRow = 9,
        kFileNameRow = 11,
        kCDRow = 13,
        kQuitRow = 15,
    };

    CMainMenu(CResourceEnv* env, CElement* parent, long priority, unsigned char title);
    CMainMenu(const CMainMenu&) = delete;
    CMainMenu& operator=(const CMainMenu&) = delete;
    ~CMainMenu() override;

    // Showing brings the rows' texts and enabled states up to date first.
    // While the show settings dialog is up in the out room a show beeps and
    // does nothing.
    void Show(unsigned char show, unsigned char force) override;

    // The menu index of row k of "Main Strings".
    long RowIndex(long k) const { return k + (title ? 1 : 0); }
    CCDMenu* CDMenu() const { return cdMenu; }
    bool FileNameTipsOn() const { return fileNameTips != 0; }
    // Flips the tips and queues the relabelling of their row.
    void ToggleFileNameTips();
    // The file-name row's text written for the tips' state.
    long RelabelFileNameRow();

    // Set while the menu was opened from the map room's application-name menu.
    unsigned char openedFromAppNameMenu = 0;

    static long RowAction(CElement* row);

private:
    void UpdateRows_();
    void UpdateUndoRows_();
    void UpdateCDRow_();
    // Row k's labels: its "Main Strings" text, an extra text after a blank
    // when given, and its hot key, in the middle styles.
    void WriteRow_(long k, const char* extra, bool hotKey);
    void Act_(long k);

    unsigned char title;
    unsigned char fileNameTips = 1;
    CCDMenu* cdMenu = nullptr;
};
