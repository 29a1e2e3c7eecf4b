#include "shell/ElementHelpers.h"

#include "shell/CHostUlvraApp.h"

#include <elements/CElSystem.h>
#include <elements/CElement.h>
#include <elements/CHoCanvas.h>
#include <elements/CImElement.h>
#include <elements/CIxImage.h>
#include <elements/CIxText.h>
#include <elements/CTxElement.h>

#include <foundation/CAppl.h>
#include <foundation/CSpoolSys.h>
#include <foundation/CTimer.h>
#include <foundation/UlvraErrors.h>
#include <imaging/CImage.h>

#include <algorithm>

void ShowLook(CImElement* button, long index, unsigned char update)
{
    button->SetImage(index, 0, 1, update, 1);
    if (CIxImage* list = button->IxImage())
        list->SetIndex(index);
}

long CurrentLook(const CImElement* button)
{
    CIxImage* list = button->IxImage();
    return list ? list->Index() : button->ImageIndex();
}

namespace {

constexpr unsigned long kFlashMilliseconds = 50;

bool Inside(const CiRect& r, const C2iVector& p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

void Flash(CImElement* button)
{
    button->SetImage(1, 0, 1, 1, 1);
    CTimer timer;
    timer.DelayMilliSeconds(kFlashMilliseconds);
    button->SetImage(0, 0, 1, 1, 1);
}

}  // namespace

long FindElementByPath(CElement* parent, const char* path, CElement** out)
{
    if (!out)
        return kUlvraErrInvalidParameter;
    *out = nullptr;
    if (!parent)
        return kUlvraErrInvalidParameter;
    CElement* found = nullptr;
    if (long err = parent->FindByPathName(path, found))
        return err;
    if (!found)
        return kUlvraErrUnexpectedType;
    *out = found;
    return kUlvraNoError;
}

long FindAnimateRoom(CElement** out)
{
    if (!out)
        return kUlvraErrInvalidParameter;
    *out = nullptr;
    auto* host = dynamic_cast<CHostUlvraApp*>(CAppl::Appl());
    if (!host || !host->MainCanvas() || !host->MainCanvas()->ElSystem())
        return kUlvraErrNotFound;
    CElement* map = nullptr;
    if (long err = host->MainCanvas()->ElSystem()->FindByName("map room", map))
        return err;
    if (!map)
        return kUlvraErrUnexpectedType;
    return FindElementByPath(map, "animate room", out);
}

bool TrackButtonPress(CImElement* button)
{
    if (!button)
        return false;
    ShowLook(button, 1, 1);
    const CiRect local = button->LocalLocation();
    CAppl* appl = CAppl::Appl();
    if (!appl || !appl->ButtonDown()) {
        // Worked from the keyboard: the flash, and the index stays pressed.
        Flash(button);
        return true;
    }
    while (appl->ButtonDown()) {
        long wanted = Inside(local, button->UlvraDesktopToLocal(appl->PointerLoc())) ? 1 : 0;
        if (wanted != CurrentLook(button))
            ShowLook(button, wanted, 1);
    }
    return CurrentLook(button) != 0;
}

void FlashButton(CImElement* button)
{
    if (button)
        Flash(button);
}

std::string ElementListText(CTxElement* texts, long n)
{
    CIxText* list = texts ? texts->IxText() : nullptr;
    if (!list)
        return std::string();
    CIxTxHolder hold(list, 1);
    if (!hold.IsValid())
        return std::string();
    const char* text = list->Text(n);
    return text ? text : "";
}

CImage* NewAppImage(unsigned long width, unsigned long height)
{
    CAppl* appl = CAppl::Appl();
    auto* image =
        new CImage(CImCreation(appl ? appl->SpoolEnv() : nullptr, std::max(width, 1ul), std::max(height, 1ul)));
    if (!image->IsValid()) {
        delete image;
        return nullptr;
    }
    return image;
}
