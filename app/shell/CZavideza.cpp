#include "shell/CZavideza.h"

#include "playback/PreRenderThread.h"
#include "shell/AskTablet.h"
#include "shell/DataResourceEnv.h"
#include "shell/ImageServices.h"

#include <elements/CElSystem.h>
#include <elements/CElement.h>
#include <elements/CHoCanvas.h>
#include <elements/CIxText.h>
#include <elements/CResourceEnv.h>

#include <foundation/CIntlSupport.h>
#include <foundation/UlvraErrors.h>

#include <cstring>

namespace {
constexpr const char* kPromptFile = "prompt.dat";
constexpr const char* kAskStringsList = "Ask Strings";
constexpr const char* kMainCanvas = "zavideza";
constexpr const char* kSplash = "splash screen";
}  // namespace

CZavideza::CZavideza(const CPlatformParms& parms, const char* commandLine)
    : CHostUlvraApp(parms), commandLine(commandLine)
{
    undo.type = 0;
    CIntlSupport::Initialize();
    CIntlSupport::SetImeShowStatus(0);
}

CZavideza::~CZavideza()
{
    // Whatever a run left behind when it ended early.
    DropUndoAction(undo, CUndoData::kNothing);
    CloseAskStrings();
    TakeDownRoomSystem();
}

CZavideza* CZavideza::Appl() { return dynamic_cast<CZavideza*>(CAppl::Appl()); }

long CZavideza::OpenAskStrings()
{
    CloseAskStrings();
    long err = LoadDataResourceEnv(kDataFolder, kPromptFile, &promptEnv);
    if (err) {
        CloseAskStrings();
        return err;
    }
    askStrings = new CIxText(promptEnv, kAskStringsList, -1);
    bool usable = askStrings && askStrings->IsValid();
    if (usable) {
        CIxTxHolder hold(askStrings);
        usable = hold.IsValid();
    }
    if (!usable) {
        CloseAskStrings();
        return kUlvraErrOutOfMemory;
    }
    return kUlvraNoError;
}

void CZavideza::CloseAskStrings()
{
    delete askStrings;
    askStrings = nullptr;
    delete promptEnv;
    promptEnv = nullptr;
}

void CZavideza::RunBegin()
{
    autoPlayCancel = RegisterWindowMessageA("querycancelautoplay");
    ShowCover();
    SetAutoMenuBar(1);
    if (long err = BringUpRoomSystem(kMainCanvas, kSplash)) {
        Tell(err);
        Stop();
    }
    if (!IsRunning())
        return;
    if (long err = OpenAskStrings()) {
        Tell(err);
        Stop();
        return;
    }
    if (!MainCanvas() || !MainCanvas()->ElSystem())
        return;
    // The language the installation's rooms are made for.
    CElement* map = CElSystem::Get().FindByName("map room");
    switch (map ? map->UserData(3) : 0) {
    case 1: CIntlSupport::SetLanguage(kIntlKanji); break;
    case 2: CIntlSupport::SetLanguage(kIntlChinese); break;
    default: CIntlSupport::SetLanguage(kIntlEuropean); break;
    }
}

void CZavideza::RunEnd()
{
    TakeDownRoomSystem();
    CloseAskStrings();
    CIntlSupport::Terminate();
}

void CZavideza::Stop()
{
    DropUndoAction(undo, CUndoData::kNothing);
    CHostUlvraApp::Stop();
}

void CZavideza::Process()
{
    // In the background the loop has nothing to hurry for.
    if (!IsFrontProcess() || Minimized())
        Sleep(10);
}

void CZavideza::Dispatch()
{
    CPlatform::Dispatch();
    // During a playback every pump lets the pre-render thread draw a page.
    YieldPlayerMutex();
}

bool CZavideza::UserCancelDown() { return IsKeyDown(VK_ESCAPE); }

void CZavideza::NotifyError(const char* text)
{
    if (DeferPromptOfPreRender(text))
        return;
    char shown[kErrorTextSize] = {};
    if (text)
        std::strncpy(shown, text, sizeof shown - 1);
    CIntlSupport::ConvertToSys(shown, shown);
    CHostUlvraApp::NotifyError(shown);
}

long CZavideza::DispatchKeyDown(CPlatformData& data) { return CHostUlvraApp::DispatchKeyDown(data); }

long CZavideza::DispatchWindowsMessage(CPlatformData& data)
{
    if (autoPlayCancel && data.Message() == autoPlayCancel) {
        data.SetResult(1);
        return 1;
    }
    if (data.Message() == WM_DROPFILES)
        return HandleDroppedFilesMessage(dragNDrop, data, 0);
    if (data.Message() == WM_USER && TwainAcquisitionRunning()) {
        TwainIncomingImage(data.WParam());
        return 1;
    }
    return CHostUlvraApp::DispatchWindowsMessage(data);
}
