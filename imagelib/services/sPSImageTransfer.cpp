#include "services/sPSImageTransfer.h"

#include "services/COmbrix_PSHost.h"

#include "formats/CImFile.h"
#include "formats/CImImageFile.h"
#include "formats/CImMrImageFile.h"

#include <foundation/CMemPool.h>
#include <foundation/UlvraErrors.h>
#include <imaging/CImage.h>
#include <tresk/CMrImage.h>
#include <win32/Win32Kernel.h>

#include <algorithm>

namespace {

constexpr unsigned long kModuleMemory = 0x600000;
constexpr unsigned long kTileSize = 256;
constexpr long kBandRows = 100;

long ReturnsNothing(sPSImageTransfer*) { return 0; }
long EndsNothing(sPSImageTransfer*, long status) { return status; }
long TakesNothing(sPSImageTransfer*, void** image)
{
    if (image)
        *image = nullptr;
    return 0;
}

CImage* NewImage(long width, long height) { return NewOmbrixDiscardImage(width, height); }

CMrImage* NewMrImage(long width, long height)
{
    CSpoolSys* system = OmbrixSpoolSystem();
    if (!system || CImFile::CheckPictureSize(width, height))
        return nullptr;
    auto* image = new CMrImage(CImCreation(system, static_cast<unsigned long>(width), static_cast<unsigned long>(height)),
                               kTileSize);
    if (image && !image->IsValid()) {
        delete image;
        image = nullptr;
    }
    return image;
}

CiRect RectOf(const sImageRect& r) { return CiRect(r.top, r.left, r.bottom, r.right); }

// The image a transfer reads from and writes to.
bool Working(sPSImagePair& pair, CImage*& plain, CMrImage*& tiled)
{
    plain = pair.result ? pair.result : pair.source;
    tiled = pair.resultMr ? pair.resultMr : pair.sourceMr;
    return pair.tiled ? tiled != nullptr : plain != nullptr;
}

// The working image's pixels of the rectangle into the slot image.
bool CopyFromHost(sPSImagePair& pair, sPSImageSlot& slot, const sImageRect& r)
{
    CImage* plain = nullptr;
    CMrImage* tiled = nullptr;
    if (!Working(pair, plain, tiled))
        return false;
    if (pair.tiled) {
        CiRect saved = tiled->ActiveArea();
        bool inside = tiled->SetActiveArea(RectOf(r));
        bool ok = !inside || tiled->CopyIVsTo(slot.image);
        tiled->SetActiveArea(saved);
        return ok;
    }
    CiRect saved = plain->ActiveArea();
    bool inside = plain->SetActiveArea(RectOf(r));
    bool ok = !inside || slot.image->CopyIVs(plain) != 0;
    plain->SetActiveArea(saved);
    return ok;
}

bool CopyToHost(sPSImagePair& pair, sPSImageSlot& slot, const sImageRect& r)
{
    CImage* plain = nullptr;
    CMrImage* tiled = nullptr;
    if (!Working(pair, plain, tiled))
        return false;
    if (pair.tiled) {
        CiRect saved = tiled->ActiveArea();
        bool inside = tiled->SetActiveArea(RectOf(r));
        bool ok = !inside || tiled->CopyIVsFrom(slot.image, 0);
        tiled->SetActiveArea(saved);
        return ok;
    }
    CiRect saved = plain->ActiveArea();
    bool inside = plain->SetActiveArea(RectOf(r));
    bool ok = !inside || plain->CopyIVs(slot.image) != 0;
    plain->SetActiveArea(saved);
    return ok;
}

void DropSlotImage(sPSImageSlot& slot)
{
    delete slot.navigator;
    slot.navigator = nullptr;
    delete slot.image;
    slot.image = nullptr;
    slot.held = sImageRect();
}

void FreeSlot(sPSImageSlot& slot)
{
    DropSlotImage(slot);
    if (slot.buffer) {
        if (slot.locked)
            GlobalUnlock(slot.buffer);
        GlobalFree(slot.buffer);
    }
    slot.buffer = nullptr;
    slot.locked = nullptr;
    slot.capacityRowBytes = slot.capacityRows = 0;
}

// A slot image of the rectangle's size, held, its origin at the corner;
// with fill it holds the host's pixels of the rectangle.
long PrepareSlot(sPSImagePair& pair, sPSImageSlot& slot, const sImageRect& r, bool fill)
{
    CImage* plain = nullptr;
    CMrImage* tiled = nullptr;
    if (!Working(pair, plain, tiled))
        return 1;
    const long w = long(r.right) - r.left, h = long(r.bottom) - r.top;
    const bool sameSize = slot.image && long(slot.image->Width()) == w && long(slot.image->Height()) == h;
    const bool same = sameSize && slot.held.top == r.top && slot.held.left == r.left && slot.held.bottom == r.bottom &&
                      slot.held.right == r.right;
    if (fill && same)
        return 0;
    if (!sameSize) {
        DropSlotImage(slot);
        slot.image = NewImage(w, h);
        if (!slot.image)
            return kUlvraErrOutOfMemory;
        slot.image->ZeroIVs();
        slot.navigator = new CImNavigator(slot.image, nullptr, 1, 1, nullptr);
        if (!slot.navigator || !slot.navigator->IsValid()) {
            DropSlotImage(slot);
            return kUlvraErrOutOfMemory;
        }
    }
    slot.image->SetLogicalOrigin(C2iVector(r.left, r.top));
    slot.held = r;
    if (fill && !CopyFromHost(pair, slot, r)) {
        DropSlotImage(slot);
        return kUlvraErrOutOfMemory;
    }
    // The slot's description: the host layout over the working image's
    // size, its data the rectangle's first pixel.
    sImageInfo& info = slot.info;
    info = sImageInfo();
    SetHostImageLayout(&info);
    info.width = int32_t(pair.tiled ? tiled->Width() : plain->Width());
    info.height = int32_t(pair.tiled ? tiled->Height() : plain->Height());
    info.data = slot.navigator->B_();
    info.rowBytes = int32_t(slot.navigator->BytesPerRow());
    info.rect = r;
    return 0;
}

long ModuleBuffer(sPSImageSlot& slot, sImageInfo& module, const sImageRect& r)
{
    const long rows = long(r.bottom) - r.top;
    const long rowBytes = module.rowBytes;
    if (rowBytes <= 0 || rows <= 0)
        return 1;
    if (slot.buffer && (slot.capacityRowBytes < rowBytes || slot.capacityRows < rows)) {
        if (slot.locked)
            GlobalUnlock(slot.buffer);
        GlobalFree(slot.buffer);
        slot.buffer = nullptr;
        slot.locked = nullptr;
    }
    if (!slot.buffer) {
        const uint64_t bytes = uint64_t(rowBytes) * uint64_t(rows);
        if (bytes > 0x7FFFFFFF)
            return kUlvraErrOutOfMemory;
        slot.buffer = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, SIZE_T(bytes));
        if (!slot.buffer)
            return kUlvraErrOutOfMemory;
        slot.capacityRowBytes = rowBytes;
        slot.capacityRows = rows;
    }
    if (!slot.locked)
        slot.locked = GlobalLock(slot.buffer);
    if (!slot.locked)
        return kUlvraErrOutOfMemory;
    module.data = slot.locked;
    return 0;
}

long Open(sPSImageTransfer* t)
{
    if (CMemPool* data = CMemPool::Data())
        data->MakeMinimumFreeContiguous(kModuleMemory);
    sPSImagePair& pair = *t->pair;
    if (!t->copySource || pair.result || pair.resultMr)
        return 0;
    if (!pair.tiled) {
        if (!pair.source)
            return 1;
        CImage* copy = NewImage(long(pair.source->Width()), long(pair.source->Height()));
        if (!copy)
            return kUlvraErrOutOfMemory;
        CiRect saved = pair.source->ActiveArea();
        pair.source->ResetActiveArea();
        bool ok = copy->CopyIVs(pair.source) != 0;
        pair.source->SetActiveArea(saved);
        if (!ok) {
            delete copy;
            return kUlvraErrOutOfMemory;
        }
        pair.result = copy;
        pair.resultMade = 1;
        return 0;
    }
    if (!pair.sourceMr)
        return 1;
    CMrImage* copy = NewMrImage(long(pair.sourceMr->Width()), long(pair.sourceMr->Height()));
    if (!copy || CopyMrImageInBands(pair.sourceMr, copy) != 0) {
        delete copy;
        return kUlvraErrOutOfMemory;
    }
    copy->ResetActiveArea();
    pair.resultMr = copy;
    pair.resultMade = 1;
    return 0;
}

void DeleteMadeResult(sPSImagePair& pair)
{
    if (!pair.resultMade)
        return;
    delete pair.result;
    delete pair.resultMr;
    pair.result = nullptr;
    pair.resultMr = nullptr;
    pair.resultMade = 0;
}

long Begin(sPSImageTransfer* t)
{
    sPSImagePair& pair = *t->pair;
    if (!t->newImage)
        return 0;
    // A picture the run did not take before the next one began goes.
    DeleteMadeResult(pair);
    const long w = t->source.width, h = t->source.height;
    if (pair.tiled)
        pair.resultMr = NewMrImage(w, h);
    else
        pair.result = NewImage(w, h);
    if (!pair.result && !pair.resultMr)
        return kUlvraErrOutOfMemory;
    pair.resultMade = 1;
    return 0;
}

long Transfer(sPSImageTransfer* t)
{
    sPSImagePair& pair = *t->pair;
    sImageInfo& module = t->module;
    const sImageRect r = module.rect;
    if (r.right <= r.left || r.bottom <= r.top)
        return 0;
    sPSImageSlot& slot = pair.slots[module.slot == 1 ? 1 : 0];
    if (t->direction == 1) {
        if (long err = PrepareSlot(pair, slot, r, true))
            return err;
        if (pair.hostBuffer) {
            if (long err = ModuleBuffer(slot, module, r))
                return err;
        } else if (!module.data) {
            return 1;
        }
        return ConvertImageRect(&slot.info, r, &module, r, t->planeCount, t->planes);
    }
    const bool keepOthers = t->planeCount < module.samplesPerPixel;
    if (long err = PrepareSlot(pair, slot, r, keepOthers))
        return err;
    if (long err = ConvertImageRect(&module, r, &slot.info, r, t->planeCount, t->planes))
        return err;
    return CopyToHost(pair, slot, r) ? 0 : long(kUlvraErrOutOfMemory);
}

long End(sPSImageTransfer* t, long status)
{
    sPSImagePair& pair = *t->pair;
    for (sPSImageSlot& slot : pair.slots)
        FreeSlot(slot);
    if (status)
        DeleteMadeResult(pair);
    return status;
}

long TakeResult(sPSImageTransfer* t, void** image)
{
    sPSImagePair& pair = *t->pair;
    void* result = pair.tiled ? static_cast<void*>(pair.resultMr) : static_cast<void*>(pair.result);
    if (image)
        *image = result;
    if (pair.tiled)
        pair.resultMr = nullptr;
    else
        pair.result = nullptr;
    pair.resultMade = 0;
    return 0;
}

long Dispose(sPSImageTransfer* t)
{
    End(t, 0);
    DeleteMadeResult(*t->pair);
    return 0;
}

void FillPair(sPSImageTransfer* t, void* source, unsigned char tiled)
{
    sPSImagePair& pair = t->pairStorage;
    pair = sPSImagePair();
    pair.tiled = tiled ? 1 : 0;
    if (tiled)
        pair.sourceMr = static_cast<CMrImage*>(source);
    else
        pair.source = static_cast<CImage*>(source);
    t->pair = &pair;
    t->open = Open;
    t->begin = Begin;
    t->transfer = Transfer;
    t->end = End;
    t->dispose = Dispose;
}

}  // namespace

long CopyMrImageInBands(CMrImage* from, CMrImage* to)
{
    if (!from || !to)
        return kUlvraErrInvalidParameter;
    const long w = std::min(long(from->Width()), long(to->Width()));
    const long h = std::min(long(from->Height()), long(to->Height()));
    if (w <= 0 || h <= 0)
        return 0;
    CImage* band = NewImage(w, std::min(kBandRows, h));
    bool ok = band != nullptr;
    const CiRect savedFrom = from->ActiveArea(), savedTo = to->ActiveArea();
    for (long top = 0; ok && top < h; top += kBandRows) {
        const CiRect area(top, 0, std::min(h, top + kBandRows), w);
        band->SetLogicalOrigin(C2iVector(0, int32_t(top)));
        band->ResetActiveArea();
        ok = from->SetActiveArea(area) && from->CopyIVsTo(band) && to->SetActiveArea(area) && to->CopyIVsFrom(band, 0);
    }
    from->SetActiveArea(savedFrom);
    to->SetActiveArea(savedTo);
    delete band;
    return ok ? 0 : long(kUlvraErrOutOfMemory);
}

void InitImageTransfer(sPSImageTransfer* transfer)
{
    if (!transfer)
        return;
    *transfer = sPSImageTransfer();
    transfer->open = ReturnsNothing;
    transfer->begin = ReturnsNothing;
    transfer->transfer = ReturnsNothing;
    transfer->end = EndsNothing;
    transfer->deliver = ReturnsNothing;
    transfer->takeResult = TakesNothing;
    transfer->dispose = ReturnsNothing;
    transfer->pair = &transfer->pairStorage;
}

void SetUpFilterTransfer(sPSImageTransfer* t, void* source, unsigned char tiled)
{
    FillPair(t, source, tiled);
    t->copySource = 1;
    t->newImage = 0;
    t->pair->hostBuffer = 1;
    t->takeResult = TakeResult;
}

void SetUpExportTransfer(sPSImageTransfer* t, void* source, unsigned char tiled)
{
    FillPair(t, source, tiled);
    t->copySource = 0;
    t->newImage = 0;
    t->direction = 1;
    t->pair->hostBuffer = 1;
}

void SetUpFormatWriteTransfer(sPSImageTransfer* t, void* source, unsigned char tiled)
{
    FillPair(t, source, tiled);
    t->copySource = 0;
    t->newImage = 0;
    t->direction = 1;
    t->pair->hostBuffer = 0;
}

void SetUpLoadTransfer(sPSImageTransfer* t, unsigned char tiled)
{
    FillPair(t, nullptr, tiled);
    t->copySource = 0;
    t->newImage = 1;
    t->direction = 0;
    t->pair->hostBuffer = 0;
    t->takeResult = TakeResult;
    t->deliver = DeliverImportedImage;
    t->source.slot = 1;
    t->module.slot = 1;
    t->lastImage = 1;
    t->imageCounter = -1;
}
