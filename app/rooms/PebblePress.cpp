/*
 * Decides what a press on a single pebble does from the holder's pointer mode and the keys held,
 * and passes the work to the pebble operations. Side effects come first: menus close, a remembered
 * sorted order may be dropped, and in the sort room the sort choice and film strip selection are
 * cleared. These happen even when the press is then left to the container, which is signalled by
 * returning 0 with hit untouched.
 */
#include "rooms/PebblePress.h"

#include "arrange/CPebbleSysOps.h"
#include "document/CFilmstrip.h"
#include "menus/GlobalMenus.h"
#include "rooms/CRoomData.h"
#include "rooms/InRoom.h"
#include "rooms/MapRoom.h"
#include "shell/CurrentRoom.h"
#include "arrange/CSortRoomRightPanel.h"

#include <elements/CImElement.h>
#include <elements/CTxElement.h>

#include <foundation/CAppl.h>
#include <foundation/CPlatformData.h>
#include <foundation/UlvraErrors.h>
#include <win32/Win32.h>

long OnPebblePress(CElement* pebble, CElement** hit, const C2iVector&, CPlatformData* data)
{
    if (data && (data->Message() == WM_RBUTTONDOWN || data->Message() == WM_RBUTTONDBLCLK))
        return 0;
    CloseMainMenus();
    const bool sortRoom = CurrentRoomIndex() == kRoomSort;
    if (sortRoom)
        if (auto reset = PebbleRoomServices().resetSortChoice)
            reset();
    CPebbleSysOps* ops = GetPebbleSysOps();
    if (pebble && pebble->State0() != 2 && ops)
        ops->ForgetSortedOrder();
    if (sortRoom)
        if (CFilmstrip* big = GetFilmstrip())
            big->ClearSelection(true);
    auto* image = dynamic_cast<CImElement*>(pebble);
    // A null pebble also ends here, since the cast gives null.
    if (!image || !image->IsValid() || !ops)
        return kUlvraErrOutOfMemory;

    CTxElement* holder = GetPebbleHolder();
    long mode = holder ? long(holder->UserData(0)) : kPointerStandard;
    CAppl* appl = CAppl::Appl();
    // The keys count only in standard mode, and Alt is tested first, so it wins over Command.
    if (mode == kPointerStandard) {
        if (appl && appl->OptionDown()) {
            mode = kPointerDelete;
        } else if (sortRoom && appl && appl->CommandDown()) {
            if (hit)
                *hit = pebble;
            return ops->InsertPebbleIntoShow(image, 0, 1);
        } else {
            // Selection and dragging are the container's.
            return 0;
        }
    }
    switch (mode) {
    case kPointerDelete:
        RestartPebbleNameTip();
        ops->DeletePebble(image);
        break;
    case kPointerAdd:
        ops->SetSelected(image, 1);
        break;
    case kPointerSubtract:
        ops->SetSelected(image, 0);
        break;
    case kPointerSequence:
        ops->InsertPebbleIntoShow(image, 1, 1);
        break;
    // An unknown mode leaves hit unset, so the press stays open to others.
    default:
        return 0;
    }
    if (hit)
        *hit = pebble;
    return 0;
}
