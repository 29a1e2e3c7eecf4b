// What several rooms share, made once with the room system: the shared
// pebble container that moves between the in room and the sort room (and
// its place while neither is shown, the pebble holder), the texts of the
// files the out room copies, the show settings dialog, the playback keys
// panel, the pebble operations, the desktop, the print preview and the
// list of template folders. Each is a program global, null before the room
// data is made and after it is deleted.
#pragma once

#include <foundation/CBaseObject.h>

class CDesktop;
class CElement;
class CIxText;
class CPrintPreview;
class CSettingsDialog2;
class CTxElement;

// The show settings dialog is a part of its own: it is made and deleted
// through these when it is there; without them the rooms go without it.
struct CRoomDataServices {
    CSettingsDialog2* (*makeSettingsDialog)(CElement* element) = nullptr;
    void (*deleteSettingsDialog)(CSettingsDialog2* dialog) = nullptr;
};
CRoomDataServices& RoomDataServices();

class CRoomData : public CBaseObject {
public:
    static constexpr long kParkedPriority = 4100;

    // Valid only when every object was made and is valid.
    explicit CRoomData(CElement* mapRoom);
    CRoomData(const CRoomData&) = delete;
    CRoomData& operator=(const CRoomData&) = delete;
    ~CRoomData() override;

    bool IsValid() const { return valid != 0; }

private:
    long Make(CElement* mapRoom);

    unsigned char valid = 0;
};

// The one room data of the room system; null while it is down.
CRoomData* GetRoomData();
void SetRoomData(CRoomData* data);

CTxElement* GetPebbleHolder();
CTxElement* GetPathsText();
CSettingsDialog2* GetSettingsDialog();
CDesktop* GetDesktop();
CPrintPreview* GetPrintPreview();
CIxText* GetWinTemplateFolders();

// The shared container hidden under the pebble holder (taken out of any
// other parent first; left alone when it is parked already).
void ParkPebbleContainer();
// Out of the pebble holder and shown, for the room that attaches it; null
// without a container. A container that is not parked stays where it is.
CTxElement* UnparkPebbleContainer();
