// The Win32 application object. It owns two hidden dispatcher windows: the
// application window, which owns every canvas window, and the menu-bar
// window, the application's taskbar entry and, when shown, a strip across
// the top of the screen. Every framework window shares one window procedure,
// which hands each message to Dispatcher: the Operating System list first,
// then the two dispatcher windows' own handlers, then the receivers as an
// event kind.
#pragma once

#include "CAppl.h"
#include "CPlatformData.h"
#include "CPlatformParms.h"

#include <win32/Win32.h>

class CPlatform : public CAppl {
public:
    static constexpr const char* classname = "ulvra dispatcher [win32]";
    // Answers of EnvLocVolume_ and EnvLocDirectory_.
    static constexpr unsigned long kLocationRoom = 260;
    static char enlodir_[kLocationRoom];
    static char enlovol_[kLocationRoom];

    // Window messages the dispatcher leaves to the receivers go out as
    // command events with this value.
    static constexpr long kUnhandledMessage = 0x2000001;

    explicit CPlatform(const CPlatformParms& parms);
    CPlatform(const CPlatform& other);
    CPlatform& operator=(const CPlatform& other);
    ~CPlatform() override;

    static CPlatform* Appl() { return static_cast<CPlatform*>(CAppl::Appl()); }
    static WNDPROC AppWindowProc() { return &WindowProc; }
    static LRESULT WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

protected:
    // The scratch location's record and texts.
    long EnvLocSet_(const CFileSp& spec) override;
    long EnvLocRestore_() override;
    char* EnvLocVolume_(const CFileSp* spec) override;
    char* EnvLocDirectory_(const CFileSp* spec) override;

    bool Initialize(const CApplParms& parms) override;
    bool Terminate() override;
    // A pass of the loop, then, when the pass found nothing to do, a wait for
    // input (WaitForWork_).
    void RunningLoop() override;

    void reset_p() override;
    void show_p() override;
    void hide_p() override;
    void setready_p() override;
    void setbusy_p() override;
    long heart_p() override;

public:
    void Process() override {}
    void Dispatch() override;

    const char* Platform() override;
    bool IsFrontProcess() override { return frontProcess; }

    void WaitClick(unsigned char heartbeat, unsigned char dispatch, unsigned char flush) override;
    bool ButtonDown() override;
    bool ButtonStillDown() override;
    C2iVector PointerLoc() override;

    bool IsKeyDown(unsigned long virtualKey) override;
    bool ShiftDown() override { return IsKeyDown(VK_SHIFT); }
    bool ControlDown() override { return IsKeyDown(VK_CONTROL); }
    bool OptionDown() override { return IsKeyDown(VK_MENU); }
    // The framework's Command key is Control here.
    bool CommandDown() override { return IsKeyDown(VK_CONTROL); }
    bool CapsLockDown() override { return IsKeyDown(VK_CAPITAL); }
    bool SpaceDown() override { return IsKeyDown(VK_SPACE); }
    bool EscapeDown() override { return IsKeyDown(VK_ESCAPE); }
    bool RightArrowDown() override { return IsKeyDown(VK_RIGHT); }
    bool LeftArrowDown() override { return IsKeyDown(VK_LEFT); }
    bool UpArrowDown() override { return IsKeyDown(VK_UP); }
    bool DownArrowDown() override { return IsKeyDown(VK_DOWN); }
    bool UserCancelDown() override { return IsKeyDown(VK_ESCAPE); }

    bool ProcessingPending() override;
    bool ButtonDownsInQueue() override;
    bool KeyDownsInQueue() override;
    bool InterruptionInQueue() override;
    bool UpdatesInQueue() override;
    void FlushQueue() override;
    CiRect UlvraDesktop() override;
    // A message box over everything, captioned with the application name.
    void NotifyError(const char* text) override;

    CiRect MenuBarRect() override;
    bool HideMenuBar() override;
    bool ShowMenuBar() override;
    bool Minimized() override;

    // The standard dialogs: 0 with the choice in spec, 24 when cancelled, a
    // mapped common-dialog error, or the error of a path spec cannot hold.
    long GetDirectory(CFileSp& spec, const char* title) override;
    long GetFile(CFileSp& spec, const char* filter, const char* title, const char* initialName) override;
    // exists: the chosen file is there and nobody holds it open.
    long PutFile(CFileSp& spec, unsigned char& exists, const char* filter, const char* title,
                 const char* initialName) override;
    // Names in the persistent folder (the Windows folder, Nolvex, the
    // application's name) and beside the program's module.
    long ResolveApplRelative(const char* name, CFileSp& spec) override;
    long ResolvePersRelative(const char* name, CFileSp& spec) override;

protected:
    virtual void SetAppWindow(HWND window) { appWindow = window; }

public:
    virtual bool SwitchingTask() { return switchingTask; }
    virtual bool InterceptAlt() { return interceptAlt; }
    virtual void SetInterceptAlt(unsigned char on) { interceptAlt = on; }
    virtual HINSTANCE AppInstance() { return instance; }
    virtual HWND AppOwner() { return owner; }
    virtual HWND AppWindow() { return appWindow; }
    virtual HWND AppMenuBar() { return menuBar; }

    // True: handled, the window procedure returns the record's result.
    virtual unsigned char Dispatcher(CPlatformData& data);
    // The receivers' answers, 0 when none took the event.
    virtual long DispatchButtonDown(CPlatformData& data);
    virtual long DispatchKeyDown(CPlatformData& data);
    virtual long DispatchUpdate(CPlatformData& data);
    virtual long DispatchSuspendResume(CPlatformData& data);
    virtual long DispatchWindowsMessage(CPlatformData& data);

    // Nonzero: handled.
    virtual long HandleClose(CPlatformData* data);
    virtual long HandleQuit(CPlatformData* data);
    virtual long HandleMouseActivate(CPlatformData* data);
    virtual long HandleWinSock(CPlatformData* data);
    virtual long HandleGetDlgCode(CPlatformData* data);
    virtual long HandleCut(CPlatformData* data);
    virtual long HandleCopy(CPlatformData* data);
    virtual long HandlePaste(CPlatformData* data);
    virtual long HandleClear(CPlatformData* data);
    virtual long HandleUndo(CPlatformData* data);
    // Menu commands and selection; the dispatcher routes no message to them.
    virtual long HandleCommand(CPlatformData* data);
    virtual long HandleMenuSelect(CPlatformData* data);

    virtual unsigned char AppDispatcher(CPlatformData& data);
    virtual unsigned char MenuBarDispatcher(CPlatformData& data);

private:
    // The key and character messages: a character that follows a key-down a
    // receiver consumed is dropped; Alt alone is kept from the system.
    unsigned char DispatchKey_(CPlatformData& data);
    void GreySystemMenu_();
    // After a pass that took no message and ran no queued work: shows what
    // it drew, then waits for input, a tick at most while something moves on
    // screen or moved lately, longer once all is still. The heartbeat goes
    // on at that rate.
    void WaitForWork_(DWORD passStart, bool worked);
    // Removes every waiting message of the range.
    static void RemoveMessages_(UINT first, UINT last);

    HINSTANCE instance = nullptr;
    HWND owner = nullptr;
    HWND appWindow = nullptr;
    HWND menuBar = nullptr;
    // The menu-bar window's menu: destroyed with the windows.
    HMENU menu = nullptr;
    unsigned char waitingClick = 0;
    unsigned char switchingTask = 0;
    unsigned char interceptAlt = 0;
    unsigned char cursorHidden = 0;
    unsigned char cursorBusy = 0;
    unsigned char frontProcess = 0;
    // Messages the pump dispatched, presents seen by the last wait, and when
    // the loop last had work (timeGetTime).
    unsigned long dispatched = 0;
    unsigned long presentsSeen = 0;
    DWORD lastWork = 0;
    bool workSeen = false;
    // Set once the resource instance is registered, so that only an object
    // that registered it removes it.
    unsigned char registered = 0;
};
