/*
 * Builds, hands out and tears down the objects the rooms share, which live in globals while the
 * CRoomData object itself holds just a valid flag. The constructor runs Make, which looks up the
 * shared elements below the map room, creates the rest in a fixed order and stops at the first
 * error, leaving what it has made for the destructor. Parking and unparking move the one shared
 * pebble container between the holder and whichever room shows it, so both depend on the globals
 * Make has set.
 */
#include "rooms/CRoomData.h"


#include "document/CFilmstrip.h"
#include "arrange/CPebbleNet.h"
#include "arrange/CPebbleSysOps.h"
#include "arrange/PebbleCreation.h"
#include "dialogs/CPrintPreview.h"
#include "playback/CPlaybackShortcuts.h"
#include "shell/CZavideza.h"
#include "shell/ElementHelpers.h"
#include "menus/GlobalMenus.h"
#include "rooms/MapRoom.h"

#include <elements/CIxText.h>
#include <elements/CTxElement.h>

#include <foundation/UlvraErrors.h>

namespace {

constexpr const char* kFoldersList = "win template folders";

CRoomData* gRoomData = nullptr;
CTxElement* gHolder = nullptr;
CTxElement* gPaths = nullptr;
CSettingsDialog2* gSettings = nullptr;
CDesktop* gDesktop = nullptr;
CPrintPreview* gPrintPreview = nullptr;
CIxText* gFolders = nullptr;

}  // namespace

CRoomDataServices& RoomDataServices()
{
    static CRoomDataServices services;
    return services;
}

CRoomData* GetRoomData() { return gRoomData; }
// Stores the pointer and nothing more: the data it replaces is not deleted.
void SetRoomData(CRoomData* data) { gRoomData = data; }
CTxElement* GetPebbleHolder() { return gHolder; }
CTxElement* GetPathsText() { return gPaths; }
CSettingsDialog2* GetSettingsDialog() { return gSettings; }
CDesktop* GetDesktop() { return gDesktop; }
CPrintPreview* GetPrintPreview() { return gPrintPreview; }
CIxText* GetWinTemplateFolders() { return gFolders; }

CRoomData::CRoomData(CElement* mapRoom)
{
    // The error code is dropped here, so a caller learns of a failure through IsValid alone.
    if (Make(mapRoom) == 0)
        valid = 1;
}

long CRoomData::Make(CElement* mapRoom)
{
    if (!mapRoom)
        return kUlvraErrInvalidParameter;
    CTxElement *container = nullptr, *holder = nullptr, *paths = nullptr;
    if (long err = FindElementOfType(mapRoom, kSharedPebbleContainerPath, container))
        return err;
    if (long err = FindElementOfType(mapRoom, "pebbles", holder))
        return err;
    if (long err = FindElementOfType(mapRoom, "_paths", paths))
        return err;
    // All three elements are checked before a global is set, so a failure up to here leaves the
    // globals as they were.
    for (CTxElement* e : {container, holder, paths})
        if (!e->IsValid())
            return kUlvraErrUnexpectedType;
    SetSharedPebbleContainer(container);
    gHolder = holder;
    gPaths = paths;

    // The dialog and the shortcuts panel are looked up from the map room's parent. Without a
    // parent both set-ups are handed a null element.
    CElement* beside = mapRoom->Parent();
    if (RoomDataServices().makeSettingsDialog) {
        CElement* element = beside ? beside->FindByPathName("settings2") : nullptr;
        // Its set-up may fail: the dialog then only refuses to open.
        gSettings = RoomDataServices().makeSettingsDialog(element);
    }
    {
        CElement* element = beside ? beside->FindByPathName("playbackShortcuts") : nullptr;
        auto* shortcuts = new CPlaybackShortcuts();
        if (!shortcuts)
            return kUlvraErrOutOfMemory;
        // Registered before it is checked, so that after a failure the destructor still finds it
        // and deletes it.
        SetPlaybackShortcuts(shortcuts);
        if (!shortcuts->IsValid())
            return kUlvraErrOutOfMemory;
        if (long err = shortcuts->Setup(element))
            return err;
    }

    auto* ops = new CPebbleSysOps(container);
    if (!ops)
        return kUlvraErrOutOfMemory;
    SetPebbleSysOps(ops);
    if (!ops->IsValid())
        return kUlvraErrOutOfMemory;
    gDesktop = new CDesktop(container);
    if (!gDesktop || !gDesktop->IsValid())
        return kUlvraErrOutOfMemory;
    gPrintPreview = new CPrintPreview();
    if (!gPrintPreview || !gPrintPreview->IsValid())
        return kUlvraErrOutOfMemory;

    gFolders = new CIxText(PopUpMenuEnv(), kFoldersList, -1);
    if (!gFolders || !gFolders->IsValid())
        return kUlvraErrOutOfMemory;

    const CRoomProcs& out = RoomServices().rooms[kRoomOut];
    // The out room is built once the shared objects exist, and its error fails the whole room
    // data.
    if (out.build)
        if (long err = out.build(GetRoomElement(kRoomOut)))
            return err;
    // Told last, when every global is in place; these calls return nothing that could stop the
    // set-up.
    for (const CRoomProcs& room : RoomServices().rooms)
        if (room.roomDataMade)
            room.roomDataMade();
    return 0;
}

CRoomData::~CRoomData()
{
    // Whichever room held the container let go of it: it goes down with the
    // map room, under the holder.
    CTxElement* container = SharedPebbleContainer();
    // This has to come while gHolder is still set, since parking does nothing without it.
    if (container && !container->Parent() && container->IsValid())
        ParkPebbleContainer();

    if (gSettings && RoomDataServices().deleteSettingsDialog)
        RoomDataServices().deleteSettingsDialog(gSettings);
    gSettings = nullptr;
    CPlaybackShortcuts* shortcuts = GetPlaybackShortcuts();
    // The global is cleared before the delete, so nothing can reach the panel through it while it
    // is being destroyed.
    SetPlaybackShortcuts(nullptr);
    delete shortcuts;

    // A delete the undo record could still take back lists pebbles that are
    // in the container again: the record goes while they live, so that it
    // frees only those whose deletion stands.
    if (CZavideza* app = CZavideza::Appl())
        DropUndoAction(app->UndoData(), CUndoData::kNothing);
    if (gDesktop && gDesktop->IsValid())
        gDesktop->DeleteAll();
    delete gDesktop;
    gDesktop = nullptr;

    if (CPebbleSysOps* ops = GetPebbleSysOps()) {
        ops->CaptureGeometry();
        delete ops;  // it forgets itself
        SetPebbleSysOps(nullptr);
    }

    delete gPrintPreview;
    gPrintPreview = nullptr;
    delete gFolders;
    gFolders = nullptr;
    // The holder and the paths text were found in the element tree, not made here, so they are
    // forgotten and not deleted.
    gHolder = nullptr;
    gPaths = nullptr;
    SetSharedPebbleContainer(nullptr);
    valid = 0;
}

void ParkPebbleContainer()
{
    CTxElement* container = SharedPebbleContainer();
    if (!container || !container->IsValid() || !gHolder || container->Parent() == gHolder)
        return;
    container->Hide(1);
    // With these arguments the call detaches the container without destroying it: the same pointer
    // is added to the holder next.
    if (CElement* parent = container->Parent())
        parent->DestroyDescendent(container, 0, 0);
    gHolder->AddDescendent(container, CRoomData::kParkedPriority, 0, nullptr, PebbleSysCreation());
}

CTxElement* UnparkPebbleContainer()
{
    CTxElement* container = SharedPebbleContainer();
    if (!container)
        return nullptr;
    // Once taken out, the container has no parent, and the caller must attach it to its own
    // element.
    if (container->IsValid() && gHolder && container->Parent() == gHolder) {
        gHolder->DestroyDescendent(container, 0, 0);
        container->Show(0);
    }
    return container;
}
