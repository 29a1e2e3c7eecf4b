#include "shell/CZavideza.h"

#include "arrange/CPebbleNet.h"
#include "arrange/CPebbleScatter.h"
#include "arrange/CPebbleSizer.h"
#include "arrange/CPebbleSysOps.h"
#include "document/FileKinds.h"
#include "arrange/PebbleCreation.h"
#include "document/CImLinkMgr.h"
#include "document/ShowCommands.h"
#include "playback/CUITrans.h"
#include "playback/PreRenderThread.h"
#include "shell/AskTablet.h"
#include "shell/DataResourceEnv.h"
#include "shell/EditDialogState.h"
#include "shell/ImageServices.h"
#include "rooms/MapRoom.h"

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

#include <win32/Win32Video.h>

#include <algorithm>
#include <cstring>

namespace {
constexpr const char* kPromptFile = "prompt.dat";
constexpr const char* kAskStringsList = "Ask Strings";
constexpr const char* kMainCanvas = "zavideza";
constexpr const char* kSplash = "splash screen";

// The files of one drop arrive one call each; their pebbles are made once.
bool gGroupOpen = false;
long gGroupCount = 0;

// A show named on the command line, opened once the program runs.
CFileSp gCommandLineShow;

long OpenCommandLineShow(CCFEntryParms&)
{
    OpenShow(&gCommandLineShow, nullptr);
    SwitchToRoom(kRoomSort);
    return 0;
}

long NoDropListWork(unsigned long) { return 0; }

// The pebbles of a completed group: gathered on a spiral and shrunk to fit
// a diagonal of 256 pixels.
long MakeGroupPebbles()
{
    SetPebbleNewGroup(true);
    if (long err = CreatePebblesForNewLinks(1))
        return err;
    CPebbleSysOps* ops = GetPebbleSysOps();
    if (!ops)
        return 0;
    ops->GatherSpiral(1, 0);
    CiRect bounds;
    ops->SelectionBounds(bounds, 1, 0);
    const uint64_t w = uint64_t(std::max<int64_t>(0, int64_t(bounds.right) - bounds.left));
    const uint64_t h = uint64_t(std::max<int64_t>(0, int64_t(bounds.bottom) - bounds.top));
    const uint64_t squares = std::min<uint64_t>(w * w + h * h, 0xFFFFFFFFu);
    const uint32_t diagonal = CMath::isqrt_(uint32_t(squares), 0);
    if (diagonal == 0)
        return 0;
    const float scale = std::clamp(256.0f / float(diagonal), 0.0f, 1.0f);
    if (scale != 1.0f)
        return ScalePebbles(SharedPebbleContainer(), scale, 1);
    return 0;
}

}  // namespace

bool ScratchInTemporaryFolder(unsigned long long freeBytes) { return freeBytes > kTemporarySpaceNeeded; }
bool EnoughApplicationSpace(unsigned long long freeBytes) { return freeBytes >= kApplicationSpaceNeeded; }

void ResetDroppedGroup()
{
    gGroupOpen = false;
    gGroupCount = 0;
}
bool DroppedGroupOpen() { return gGroupOpen; }
long DroppedGroupCount() { return gGroupCount; }

long OnDroppedFile(const CFileSp* spec, unsigned char isFolder, long, unsigned long userValue)
{
    if (!spec)
        return kUlvraErrInvalidParameter;
    CPointerBusy busy;
    const bool commandLine = userValue != 0;
    if (!isFolder && (IsShowSequenceFile(*spec) || IsStandAloneShowFile(*spec))) {
        if (commandLine) {
            gCommandLineShow = *spec;
            if (CAppl* appl = CAppl::Appl())
                appl->PostToASQ(&OpenCommandLineShow, CCFEntryParms());
            return 0;
        }
        CFileSp show = *spec;
        if (long err = OpenShow(&show, nullptr))
            return err;
        SwitchToRoom(kRoomSort);
        return 0;
    }
    if (!gGroupOpen) {
        MarkLinkCount();
        gGroupOpen = true;
    }
    CImLinkMgr* links = GetImLinkMgr();
    auto* table = GetImLinkTable();
    if (!links || !table)
        return kUlvraErrOutOfMemory;
    {
        CHolder holder(table, 1);
        if (!holder.IsHeld())
            return kUlvraErrOutOfMemory;
        CFileSp file = *spec;
        if (isFolder) {
            if (long err = links->AcquireFolder(&file))
                return err;
        } else {
            CImLink* link = nullptr;
            if (long err = links->AcquireFile(link, file))
                return err;
        }
    }
    ++gGroupCount;
    sGroupOfFilesDrop* group = GetInfoForLastDroppedGroupOfFiles();
    if (group && group->groupUnderWay && gGroupCount < group->total)
        return 0;
    if (group) {
        group->total = 0;
        group->groupUnderWay = 0;
    }
    ResetDroppedGroup();
    if (long err = MakeGroupPebbles())
        return err;
    if (!commandLine)
        SwitchToRoom(kRoomIn);
    return 0;
}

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
    SetUITransitionsOn(!SpaceDown());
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
    long err = CImLink::Initialize();
    if (!err)
        err = InitializeImLinkMgr();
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
    dragNDrop = new CDragNDrop(commandText.data(), MainCanvas()->DestWindow(), &NoDropListWork, &OnDroppedFile,
                               &NoDropListWork);
    ResetDroppedGroup();
    roomsBuilt = true;
    if ((err = BuildRoomSystem())) {
        Tell(err);
        Stop();
        return err;
    }
    return 0;
}

void CZavideza::RunEnd()
{
    AVIFileExit();
    if (roomsBuilt) {
        ::TakeDownRoomSystem();
        TerminateImLinkMgr();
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
    return AskSaveChanges() != kUlvraErrCancelled;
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
