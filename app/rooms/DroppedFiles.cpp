/*
 * Takes dropped or command-line files one call at a time, opening show files and turning other
 * files and folders into links. Links collect in an open group counted by two globals, and when
 * the last item is in, the group is closed and its pebbles are made, gathered and scaled in one
 * go.
 */
#include "rooms/DroppedFiles.h"

#include "arrange/CPebbleNet.h"
#include "arrange/CPebbleScatter.h"
#include "arrange/CPebbleSizer.h"
#include "arrange/CPebbleSysOps.h"
#include "arrange/PebbleCreation.h"
#include "document/CImLinkMgr.h"
#include "document/FileKinds.h"
#include "document/ShowCommands.h"
#include "rooms/MapRoom.h"
#include "shell/CZavideza.h"

#include <links/CImLink.h>
#include <services/CDragNDrop.h>

#include <foundation/CAppl.h>
#include <foundation/CHolder.h>
#include <foundation/CMath.h>
#include <foundation/CModality.h>
#include <foundation/CSpoolTable.h>
#include <foundation/UlvraErrors.h>

#include <algorithm>
#include <cstdint>

namespace {

// The files of one drop arrive one call each; their pebbles are made once.
bool gGroupOpen = false;
long gGroupCount = 0;

// A show named on the command line, opened once the program runs.
CFileSp gCommandLineShow;

// Runs later from the application's queue, so it reads the file from the global and not from the
// spec of the original call.
long OpenCommandLineShow(CCFEntryParms&)
{
    OpenShow(&gCommandLineShow, nullptr);
    SwitchToRoom(kRoomSort);
    return 0;
}

}  // namespace

long GatherNewPebbles()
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
    // The sides are taken in 64 bits and inverted bounds count as 0; the sum of squares is then
    // capped to fit the 32-bit root.
    const uint64_t w = uint64_t(std::max<int64_t>(0, int64_t(bounds.right) - bounds.left));
    const uint64_t h = uint64_t(std::max<int64_t>(0, int64_t(bounds.bottom) - bounds.top));
    const uint64_t squares = std::min<uint64_t>(w * w + h * h, 0xFFFFFFFFu);
    const uint32_t diagonal = CMath::isqrt_(uint32_t(squares), 0);
    if (diagonal == 0)
        return 0;
    // Only ever shrinks: bounds of 300 by 400 have a diagonal of 500 and scale by 0.512, while a
    // diagonal of 100 would give 2.56 and is held at 1.
    const float scale = std::clamp(256.0f / float(diagonal), 0.0f, 1.0f);
    if (scale != 1.0f)
        return ScalePebbles(SharedPebbleContainer(), scale, 1);
    return 0;
}

void ResetDroppedGroup()
{
    gGroupOpen = false;
    gGroupCount = 0;
}
bool DroppedGroupOpen() { return gGroupOpen; }
long DroppedGroupCount() { return gGroupCount; }

long OnDroppedFile(const CFileSp* spec, unsigned char isFolder, long index, unsigned long userValue)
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
    // The mark is set once, before the group's first link is acquired; later files must not move
    // it. Show files have already returned and do not count.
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
    // The files of one drop (or of the command line) make one group: its
    // pebbles come once its last file is in.
    if (CZavideza* app = CZavideza::Appl())
        if (CDragNDrop* drop = app->DragNDrop(); drop && index > 0 && index < drop->Get_NumberOfItemsBeingDropped())
            return 0;
    // With a total of 3, the first two files return here and the third goes on.
    sGroupOfFilesDrop* group = GetInfoForLastDroppedGroupOfFiles();
    if (group && group->groupUnderWay && gGroupCount < group->total)
        return 0;
    // The group is closed before the pebbles are made, so an error there does not leak this count
    // into the next drop.
    if (group) {
        group->total = 0;
        group->groupUnderWay = 0;
    }
    ResetDroppedGroup();
    if (long err = GatherNewPebbles())
        return err;
    if (!commandLine)
        SwitchToRoom(kRoomIn);
    return 0;
}
