#include "shell/CZavideza.h"

#include "shell/AskTablet.h"
#include "shell/DataResourceEnv.h"
#include "shell/EditDialogState.h"
#include "shell/ImageServices.h"
#include "shell/ProgramServices.h"

#include <elements/CElSystem.h>
#include <elements/CElement.h>
#include <elements/CHoCanvas.h>
#include <elements/CIxText.h>
#include <elements/CResourceEnv.h>
#include <elements/CTxElement.h>

#include <links/CImLink.h>
#include <services/CDragNDrop.h>

#include <foundation/CFile.h>
#include <foundation/CHolder.h>
#include <foundation/CIntlSupport.h>
#include <foundation/CMath.h>
#include <foundation/CModality.h>
#include <foundation/CSpoolTable.h>
#include <foundation/CTmpFile.h>
#include <foundation/UlvraErrors.h>
#include <foundation/UlvraSys.h>

#include <win32/Win32Dialogs.h>
#include <win32/Win32Video.h>

#include <algorithm>
#include <cstring>

namespace {
constexpr const char* kPromptFile = "prompt.dat";
constexpr const char* kAskStringsList = "Ask Strings";
constexpr const char* kMainCanvas = "zavideza";
constexpr const char* kSplash = "splash screen";

long NoDropListWork(unsigned long) { return 0; }
long NoDroppedFileWork(const CFileSp*, unsigned char, long, unsigned long) { return 0; }

}  // namespace

bool ScratchInTemporaryFolder(unsigned long long freeBytes) { return freeBytes > kTemporarySpaceNeeded; }
bool EnoughApplicationSpace(unsigned long long freeBytes) { return freeBytes >= kApplicationSpaceNeeded; }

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
    CHostUlvraApp::TakeDownRoomSystem();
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

void CZavideza::CreateEnvironments(const CFileSp*, const CFileSp*, const CFileSp*)
{
    unsigned long freeBytes = 0;
    long err = kUlvraErrIO;
    {
        CTmpFile probe;
        if (probe.IsValid())
            err = probe.FreeSpaceOnVolume(freeBytes);
    }
    if (err) {
        NotifyError("Orvn requires at least 20 Mbytes of free space on the hard drive.");
        Stop();
        return;
    }
    if (ScratchInTemporaryFolder(freeBytes)) {
        CHostUlvraApp::CreateEnvironments(nullptr, nullptr, nullptr);
        return;
    }
    CFileSp spool, objects, discard;
    if (ResolveApplRelative("keloos/spoolenv.dat", spool) || ResolveApplRelative("keloos/data/objspenv.dat", objects) ||
        ResolveApplRelative("keloos/data/discaenv.dat", discard)) {
        NotifyError("Unable to find the application drive.");
        Stop();
        return;
    }
    for (CFileSp* spec : {&spool, &objects, &discard}) {
        CFile old(*spec);
        old.Delete();
    }
    CFile volume(discard);
    freeBytes = 0;
    if (volume.FreeSpaceOnVolume(freeBytes) || !EnoughApplicationSpace(freeBytes)) {
        NotifyError("This application requires at least 20 Mbytes of free space on the hard drive.");
        Stop();
        return;
    }
    CHostUlvraApp::CreateEnvironments(&objects, &discard, &spool);
}

void CZavideza::StartingExtras()
{
    CHostUlvraApp::StartingExtras();
    // Shift held: every saved room state is forgotten.
    if (ShiftDown()) {
        CFileSp persistent;
        if (ResolvePersEnv_(persistent) == 0) {
            CFile file(persistent);
            file.Delete();
        }
    }
    if (auto set = ProgramServices().setUITransitionsOn)
        set(!SpaceDown());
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
    if (!IsRunning()) {
        AVIFileInit();
        return;
    }
    if (long err = OpenAskStrings()) {
        Tell(err);
        Stop();
        return;
    }
    if (!MainCanvas() || !MainCanvas()->ElSystem())
        return;
    if (StartRooms() == 0)
        AVIFileInit();
}

long CZavideza::StartRooms()
{
    // The language the installation's rooms are made for.
    CElement* map = CElSystem::Get().FindByName("map room");
    switch (map ? map->UserData(3) : 0) {
    case 1: CIntlSupport::SetLanguage(kIntlKanji); break;
    case 2: CIntlSupport::SetLanguage(kIntlChinese); break;
    default: CIntlSupport::SetLanguage(kIntlEuropean); break;
    }
    const CProgramServices& services = ProgramServices();
    long err = CImLink::Initialize();
    if (!err && services.startImageLinks)
        err = services.startImageLinks();
    if (err) {
        Tell(err);
        Stop();
        return err;
    }
    temporaryFiles = new CSpoolDynTable<CFileSp>(CSdtCreation<CFileSp>(SpoolEnv(), CDynParms(4, 4, 1.0f)),
                                                 CSdtParms<CFileSp>());
    if (!temporaryFiles || !temporaryFiles->IsValid()) {
        Stop();
        return kUlvraErrOutOfMemory;
    }
    commandText = commandLine ? commandLine : "";
    dragNDrop = new CDragNDrop(commandText.data(), MainCanvas()->DestWindow(), &NoDropListWork,
                               services.droppedFile ? services.droppedFile : &NoDroppedFileWork, &NoDropListWork);
    if (services.resetDroppedGroup)
        services.resetDroppedGroup();
    roomsBuilt = true;
    if (services.buildRoomSystem && (err = services.buildRoomSystem())) {
        Tell(err);
        Stop();
        return err;
    }
    HandCommandLine();
    return 0;
}

void CZavideza::HandCommandLine()
{
    if (commandLineHanded || !dragNDrop)
        return;
    commandLineHanded = true;
    dragNDrop->HandleDroppedFiles_From_StringOfPathnames(nullptr, kCommandLineDrop);
}

void CZavideza::RunEnd()
{
    AVIFileExit();
    if (roomsBuilt) {
        const CProgramServices& services = ProgramServices();
        if (services.takeDownRoomSystem)
            services.takeDownRoomSystem();
        if (services.endImageLinks)
            services.endImageLinks();
        CImLink::Terminate();
        roomsBuilt = false;
    }
    delete dragNDrop;
    dragNDrop = nullptr;
    if (temporaryFiles) {
        CHolder holder(temporaryFiles, 1);
        if (holder.IsHeld())
            for (unsigned long i = 0; i < temporaryFiles->Count(); ++i) {
                CFile file((*temporaryFiles)[i]);
                if (file.Exists() == 0)
                    file.Delete();
            }
    }
    delete temporaryFiles;
    temporaryFiles = nullptr;
    CloseAskStrings();
    CHostUlvraApp::TakeDownRoomSystem();
    CIntlSupport::Terminate();
}

bool CZavideza::MayStop()
{
    DropUndoAction(undo, CUndoData::kNothing);
    // An edit dialog holds work the user has not finished.
    if (EditDialogState != kEditDialogNone) {
        UlvraBeep_();
        return false;
    }
    // Cancelled, or the save asked for failed: the program keeps running.
    auto ask = ProgramServices().askSaveChanges;
    return !ask || ask() != kUlvraErrCancelled;
}

long CZavideza::HandleClose(CPlatformData* data)
{
    if (EditDialogState != kEditDialogNone)
        if (auto close = ProgramServices().closeEditDialog)
            close();
    return CHostUlvraApp::HandleClose(data);
}

void CZavideza::Stop()
{
    if (MayStop())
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
    if (auto yield = ProgramServices().yieldPlayerBaton)
        yield();
}

bool CZavideza::UserCancelDown() { return IsKeyDown(VK_ESCAPE); }

void CZavideza::NotifyError(const char* text)
{
    if (auto defer = ProgramServices().deferPromptOfPreRender; defer && defer(text))
        return;
    char shown[kErrorTextSize] = {};
    if (text)
        std::strncpy(shown, text, sizeof shown - 1);
    CIntlSupport::ConvertToSys(shown, shown);
    CHostUlvraApp::NotifyError(shown);
    // Without a dialog program the box reaches only stderr: the ask tablet
    // shows it on the screen.
    if (text && *text && Win32DialogProgramMissing() && RegisteredAskTablet())
        AskTablet(text, false);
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
