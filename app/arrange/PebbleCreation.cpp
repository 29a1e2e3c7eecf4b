/*
 * Turns image links and show files into pebbles, which are picture elements with a CPebbleInfo
 * record, and puts them into a container. A maker builds the element and its record first, then
 * adds it under the next priority, positions it, fills the record and installs the procedures. The
 * press handler has to be set before pebbles are made, since each takes the handler current at
 * that moment. For a batch, MarkLinkCount comes before the new links and CreatePebblesForNewLinks
 * after them. Hovering over a pebble fills the info panel once, until the details flag is cleared.
 */
#include "arrange/PebbleCreation.h"

#include "arrange/CPebbleNet.h"
#include "arrange/CPebbleScatter.h"
#include "document/FileKinds.h"
#include "document/CImLinkMgr.h"
#include "document/CPebbleInfo.h"
#include "document/ProgramImages.h"
#include "document/ShowFile.h"
#include "shell/AppString.h"
#include "shell/AskTablet.h"

#include <elements/CImElement.h>
#include <elements/CPositioner.h>
#include <elements/CProgress.h>
#include <elements/CTxElement.h>

#include <foundation/CAppl.h>
#include <foundation/CFileSp.h>
#include <foundation/CHolder.h>
#include <foundation/CModality.h>
#include <foundation/CSpoolSys.h>
#include <foundation/CSpoolTable.h>
#include <foundation/UlvraErrors.h>
#include <imaging/CImage.h>
#include <links/CImLink.h>
#include <services/OmbrixFitting.h>

#include <cstdio>
#include <memory>
#include <string>

namespace {

constexpr long kFirstPebblePriority = 8192;
// Only counts up here, so a newer pebble gets a higher priority than the ones before it.
long gPebblePriority = kFirstPebblePriority;
CElButtonProc gPressHandler = nullptr;
// Index of the first link that counts as new for CreatePebblesForNewLinks.
unsigned long gMarkedLinks = 0;
// Set by the hover handler and cleared through SetPebbleDetailsShown; while it is set, hovering
// does nothing.
bool gDetailsShown = false;
CElement* gInfoPanel = nullptr;

// The environment the shared container was last set up from, so pebbles take their templates from
// the same place. Null when there is no container or it has none.
CResourceEnv* PebbleEnv()
{
    CResourceEnv* env = nullptr;
    if (CTxElement* shared = SharedPebbleContainer())
        if (shared->LastSetupResEnv(env) == 0)
            return env;
    return nullptr;  // the application's
}

// The element's shadow as the record keeps it: unscaled.
void CopyShadow(CPebbleInfo* info, const CImElement* element)
{
    if (const CShadowData* shadow = element->ImShadowData()) {
        info->shadow[0] = uint32_t(shadow->Offset().x);
        info->shadow[1] = uint32_t(shadow->Offset().y);
        info->shadow[2] = uint32_t(shadow->BlurRadius());
    }
}

void FillPebbleInfo(CPebbleInfo* info, CImElement* element, long kind)
{
    CopyShadow(info, element);
    // The size at the time of the call, which in both makers is before FinishPebble sizes the
    // element round its picture.
    info->placementWords[0] = uint32_t(element->Location().Width());
    info->placementWords[1] = uint32_t(element->Location().Height());
    info->element = element;
    info->kind = uint32_t(kind);
}

void InstallPebbleProcs(CElement* element)
{
    element->SetButtonProc(gPressHandler);
    element->SetPointerProc(&PebbleHoverHandler);
    element->SetStateProc(&PebbleStateLook);
    // Called directly so that the glow matches the present state at once, without waiting for a
    // change of state.
    PebbleStateLook(element, element->State0());
}

// The end every maker shares: shadow and glow made again, the element
// sized round its picture and placed again by its positioner, its
// procedures, shown.
long FinishPebble(CImElement* element)
{
    if (long err = element->ResetImShadow(0))
        return err;
    if (long err = element->ResetImGlow(0))
        return err;
    if (long err = element->ResizeAroundIm(1, 0, 1, C2iVector(0, 0), C2iVector(0, 0)))
        return err;
    ReplacePebble(element, 0);
    InstallPebbleProcs(element);
    return element->Show(1);
}

// A panel that lacks the named text element is passed over. The text is set before the resize,
// which measures it.
void ShowText(CElement* panel, const char* name, const char* text)
{
    auto* element = dynamic_cast<CTxElement*>(panel->FindByPathName(name));
    if (!element)
        return;
    element->SetTxLocalString(text, 0, 1, 0, 0, 0);
    element->TxChanged(1, 1, 1);
    element->ResizeAroundTx(1, 0, 1, C2iVector(0, 0), C2iVector(0, 0));
    element->Show(1);
}

// Gives a copy, so that several texts can stand in one snprintf call however AppString keeps its
// own.
std::string Text(long n)
{
    const char* text = AppString(n);
    return text ? text : "";
}

}  // namespace

CExSysCreation PebbleSysCreation()
{
    CAppl* appl = CAppl::Appl();
    return CExSysCreation(appl ? appl->SpObjectsEnv() : nullptr, CDynParms(0, 32, 1.0f));
}

// Hands out a priority and uses it up; PeekPebblePriority shows the next one without taking it.
long NextPebblePriority() { return gPebblePriority++; }
long PeekPebblePriority() { return gPebblePriority; }

void SetPebblePressHandler(CElButtonProc handler) { gPressHandler = handler; }
CElButtonProc PebblePressHandler() { return gPressHandler; }

// The rectangle is given as top, left, bottom, right. The cells run from 6 to 40, 42 to 76 and 78
// to 112 across, all from 4 to 29 down.
CiRect ShowPreviewCell(int n)
{
    // 34 by 25 pixels, 2 apart.
    const int32_t left = 6 + 36 * n;
    return CiRect(4, left, 29, left + 34);
}

// Builds the element outside any container; the link stays the caller's. The owners are declared
// so that on a failure the element goes first, then the thumbnail and last the record it points
// to. out is set only on success.
long MakeInPebbleElement(CImElement*& out, CImLink* link)
{
    out = nullptr;
    std::unique_ptr<CPebbleInfo> info(new CPebbleInfo());
    if (!info->IsValid())
        return kUlvraErrOutOfMemory;
    CImage* loaded = nullptr;
    // The loader may have set the image even when it reports an error, so it is deleted here.
    if (long err = LoadLinkThumbnail(loaded, link, 1)) {
        delete loaded;
        return err;
    }
    std::unique_ptr<CImage> thumbnail(loaded);
    if (!thumbnail)
        return kUlvraErrOutOfMemory;
    info->link = link;

    CImElement* made = nullptr;
    if (long err = CImElement::CreateFromRes(made, PebbleEnv(), kInPebbleTemplate))
        return err;
    std::unique_ptr<CImElement> element(made);
    SetPebbleInfo(info.get(), element.get());
    element->SetState0(0, 1);
    element->SetMark(1);
    if (!thumbnail->SetIVsA(255))
        return kUlvraErrOutOfMemory;
    if (long err = element->SetImage(thumbnail.get(), 0, 0, 1, 1, 1))
        return err;
    // After a successful SetImage the element holds the image, so this owner has to let go of it.
    static_cast<void>(thumbnail.release());
    if (long err = element->SetImFitH(1, 1))
        return err;
    if (long err = element->SetImFitV(1, 1))
        return err;
    info->element = element.get();
    // Record and element are released together, once nothing can fail any more; from here
    // DestroyPebbleElement is what removes both.
    static_cast<void>(info.release());
    out = element.release();
    return kUlvraNoError;
}

namespace {

// A made pebble goes on top of the container's others, marked as new; one
// the container refuses is destroyed with its record.
long AddNewPebble(CElement* container, CImElement* element)
{
    element->SetMark(1);
    if (long err = container->AddDescendent(element, gPebblePriority, 0, nullptr, PebbleSysCreation())) {
        DestroyPebbleElement(element);
        return err;
    }
    // The priority is used up only when the container took the pebble.
    ++gPebblePriority;
    return kUlvraNoError;
}

}  // namespace

// Makes a pebble for a link and sizes it as a fraction of the container. Until the pebble is in
// the container, an error leaves out null. After that, an error from the scattering or the finish
// leaves the pebble there and out pointing to it.
long CreatePebble(CElement*& out, CElement* container, CImLink* link, float sizeFactor, long kind, long scatter)
{
    out = nullptr;
    if (!container || !link)
        return kUlvraErrInvalidParameter;
    // A movie's size is checked before anything is built, so a refusal leaves nothing to undo. The
    // user is told only about one that is too large.
    if (IsMovieLink(link)) {
        const C2iVector size = link->ImageSize();
        if (size.x == 0 || size.y == 0)
            return kUlvraErrInvalidFormat;
        if (size.x > kMaxMovieWidth || size.y > kMaxMovieHeight) {
            if (CAppl* appl = CAppl::Appl())
                appl->NotifyError(Text(155).c_str());
            return kUlvraErrInvalidFormat;
        }
    }
    CImElement* element = nullptr;
    if (long err = MakeInPebbleElement(element, link))
        return err;
    if (long err = AddNewPebble(container, element))
        return err;
    out = element;

    const float W = float(container->Location().Width());
    const float H = float(container->Location().Height());
    const CImage* picture = element->Image();
    const float w = picture ? float(picture->Width()) : 1.0f;
    const float h = picture ? float(picture->Height()) : 1.0f;
    float fw = sizeFactor;
    // Sizes are fractions of the container, so W / H makes equal factors equal in pixels. With a
    // container of 800 by 400, a factor of 0.1 and a picture of 200 by 100, fw is 0.1 and fh is
    // 0.2 halved to 0.1: 80 by 40 pixels. The longer side comes out as sizeFactor times the
    // container's width.
    float fh = H != 0 ? W / H * sizeFactor : 0.0f;
    if (w > h)
        fh *= h / w;
    else if (h != 0)
        fw *= w / h;
    CPositioner p = PebblePositioner(element);
    p.SetSize(C2Vector(fw, fh));
    // Whatever pixels, offset and anchor the template brought are cleared, so the size fraction
    // alone counts before the pebble is scattered.
    p.SetPixels(C2Vector(0, 0));
    p.SetOffset(C2Vector(0, 0));
    p.SetAnchor(C2Vector(0, 0));
    element->SetPositioner(p);
    element->SetLocation(element->Location(), 0);

    CPebbleInfo* info = GetPebbleInfo(element);
    // Comes after the positioner is applied, because the record takes the element's width and
    // height.
    FillPebbleInfo(info, element, kind);
    if (kind == CPebbleInfo::kMovie)
        element->ConstructDescendents(1, 1);
    if (scatter)
        if (long err = ScatterPlacePebble(link, element))
            return err;
    return FinishPebble(element);
}

// Makes an element for a show file, with up to three of the show's pictures drawn on it. The link
// to the show file is new and goes to the link manager before the element is made.
long MakeShowPebbleElement(CImElement*& out, const CFileSp& show)
{
    out = nullptr;
    std::unique_ptr<CPebbleInfo> info(new CPebbleInfo());
    std::unique_ptr<CImLink> owned(new CImLink());
    if (!info->IsValid() || !owned->IsValid())
        return kUlvraErrOutOfMemory;
    if (long err = owned->SetFileSpec(show))
        return err;
    CImLinkMgr* manager = GetImLinkMgr();
    // A link nobody holds would be lost with the pebble.
    if (long err = manager ? manager->AddLink(owned.get()) : long(kUlvraErrOutOfMemory))
        return err;
    // The manager has the link now, so it must not be deleted here; this method does not take it
    // out again if a later step fails.
    CImLink* link = owned.release();
    info->link = link;

    CImElement* made = nullptr;
    if (long err = CImElement::CreateFromRes(made, PebbleEnv(), kShowPebbleTemplate))
        return err;
    std::unique_ptr<CImElement> element(made);
    SetPebbleInfo(info.get(), element.get());
    element->SetState0(0, 1);
    element->SetMark(1);

    CImLink* read[kShowPreviewCells] = {nullptr, nullptr, nullptr};
    const long found = ReadShowPreviewLinks(show, read[0], read[1], read[2]);
    // Taken into owners before the result is looked at, so links that were read are freed on the
    // error path too.
    std::unique_ptr<CImLink> previews[kShowPreviewCells] = {std::unique_ptr<CImLink>(read[0]),
                                                            std::unique_ptr<CImLink>(read[1]),
                                                            std::unique_ptr<CImLink>(read[2])};
    // When the previews are not found the user is told and the pebble is still made, with the
    // template's plain look. Other errors end the making.
    if (found == kUlvraErrNotFound) {
        AskTablet(Text(27).c_str(), false);
        for (auto& preview : previews)
            preview.reset();
    } else if (found) {
        return found;
    }

    // The previews go on a picture of the pebble's own, not on the template's.
    CImage* look = element->Image();
    if (!look)
        return kUlvraErrNotFound;
    std::unique_ptr<CImage> image(NewProgramImage(look->Width(), look->Height()));
    if (!image || !image->CopyIVs(look))
        return kUlvraErrOutOfMemory;
    const CImVector black(0xFF000000u);
    for (int n = 0; n < kShowPreviewCells; ++n) {
        // A missing preview leaves its cell as the template has it; the others keep their places.
        if (!previews[n])
            continue;
        CImage* loaded = nullptr;
        // An error here gives up the whole pebble, while a null thumbnail without an error skips
        // just its cell.
        if (long err = LoadLinkThumbnail(loaded, previews[n].get(), 1)) {
            delete loaded;
            return err;
        }
        std::unique_ptr<CImage> thumbnail(loaded);
        if (!thumbnail)
            continue;
        const CiRect cell = ShowPreviewCell(n);
        // The active area confines the fill to the cell. The black stays visible where the fitted
        // picture does not reach.
        image->SetActiveArea(cell);
        image->SetIVs(black.Get());
        if (long err = ResampleToFit(image.get(), thumbnail.get(), 0, &black, 1))
            return err;
        // The fit leaves its own rectangle active.
        image->SetActiveArea(cell);
        // The first preview is resampled once more, by nearest pixel, into the cell that was just
        // made active again.
        if (n == 0)
            image->Resample(thumbnail.get(), CImage::kNearest);
        image->SetIVsA(255);
    }
    // The last cell would otherwise stay the active area of the finished picture.
    image->ResetActiveArea();
    if (long err = element->SetImage(image.get(), 0, 1, 1, 1, 0))
        return err;
    static_cast<void>(image.release());
    info->element = element.get();
    static_cast<void>(info.release());
    out = element.release();
    return kUlvraNoError;
}

// The float is ignored: unlike CreatePebble, this leaves the positioner's size as the template
// gives it. Once the pebble is added, errors leave it in the container with out set.
long CreateShowPebble(CElement*& out, CElement* container, const CFileSp& show, float, long kind, long scatter)
{
    out = nullptr;
    if (!container)
        return kUlvraErrInvalidParameter;
    CImElement* element = nullptr;
    if (long err = MakeShowPebbleElement(element, show))
        return err;
    if (long err = AddNewPebble(container, element))
        return err;
    out = element;
    CPositioner p = PebblePositioner(element);
    p.SetOffset(C2Vector(0, 0));
    p.SetAnchor(C2Vector(0, 0));
    element->SetPositioner(p);
    element->SetLocation(element->Location(), 0);
    FillPebbleInfo(GetPebbleInfo(element), element, kind);
    // The link comes from the record, as MakeShowPebbleElement made it from the path.
    if (scatter)
        if (long err = ScatterPlacePebble(GetPebbleInfo(element)->link, element))
            return err;
    return FinishPebble(element);
}

// Makes a pebble again from its saved record on the stack. The record is consumed on the failure
// paths too, so that the next one is read from the right place. Unlike in CreatePebble, out is set
// only at the very end, and a pebble that fails on the way is destroyed.
long RecreatePebble(CElement*& out, CElement* container, CImLink* link, uint32_t kind, CStack& stack)
{
    out = nullptr;
    // Reads the record into a scratch object and drops it. If that fails, its error is returned
    // instead, since the stack can no longer be relied on for what follows.
    auto discard = [&stack](long err) {
        CPebbleInfo scratch;
        const long popped = scratch.LoadFromStack(stack, 0, true);
        return popped ? popped : err;
    };
    if (!container || !link || link->FileSpec().Path()[0] == 0)
        return discard(kUlvraErrFileNotFound);

    CImElement* element = nullptr;
    // For a show file only the path of the given link is used; the element gets a new link of its
    // own.
    long err = kind == CPebbleInfo::kShowFile ? MakeShowPebbleElement(element, link->FileSpec())
                                              : MakeInPebbleElement(element, link);
    if (err)
        return discard(err);
    if (kind == CPebbleInfo::kMovie)
        element->ConstructDescendents(1, 1);
    element->SetMark(1);
    if ((err = container->AddDescendent(element, gPebblePriority, 0, nullptr, PebbleSysCreation()))) {
        DestroyPebbleElement(element);
        return discard(err);
    }
    ++gPebblePriority;

    CPebbleInfo* info = GetPebbleInfo(element);
    // From here on errors return without discard, because the record has already been read and a
    // second read would eat the next one.
    if ((err = info->LoadFromStack(stack, kind, false))) {
        DestroyPebbleElement(element);
        return err;
    }
    // Shadow, kind and element are set after the load, so they describe this element whatever the
    // load wrote.
    CopyShadow(info, element);
    info->kind = kind;
    info->element = element;
    if (kind == CPebbleInfo::kShowFile) {
        ReplacePebble(element, 1);
    } else if ((err = element->ResetImShadow(0)) || (err = element->ResetImGlow(0)) ||
               (err = element->ResizeAroundIm(1, 0, 1, C2iVector(0, 0), C2iVector(0, 0)))) {
        DestroyPebbleElement(element);
        return err;
    }
    InstallPebbleProcs(element);
    element->Show(1);
    out = element;
    return kUlvraNoError;
}

// Without a table, or when it cannot be held, the mark is 0 and the next batch starts from the
// first link.
void MarkLinkCount()
{
    gMarkedLinks = 0;
    CSpoolDynTable<CImLink*>* table = GetImLinkTable();
    if (!table)
        return;
    CHolder holder(table);
    if (holder.IsHeld())
        gMarkedLinks = table->Count();
}

unsigned long MarkedLinkCount() { return gMarkedLinks; }

// Makes pebbles for the links from the mark up to the count at the start: with 10 marked and 13
// now, links 10, 11 and 12. The mark is not moved, so a second call without MarkLinkCount would
// make them again. Errors of single links and a cancel by the user still give kUlvraNoError.
long CreatePebblesForNewLinks(long select)
{
    CPointerBusy busy;
    CAppl* appl = CAppl::Appl();
    if (appl)
        appl->PointerHeart(0);
    CSpoolDynTable<CImLink*>* table = GetImLinkTable();
    if (!table)
        return kUlvraNoError;
    unsigned long total = 0;
    {
        // Held just long enough to read the count; the table is held again for the loop, which is
        // why the loop checks Count() once more.
        CHolder peek(table);
        if (!peek.IsHeld())
            return kUlvraErrOutOfMemory;
        total = table->Count();
    }
    if (total == 0 || total < gMarkedLinks)
        return kUlvraNoError;
    CTxElement* container = SharedPebbleContainer();
    if (!container)
        return kUlvraErrNotFound;

    CProgress progress(total, "", 0);
    CPebbleNet(container, 1.0f, 1.0f).SelectAll(0);
    CHolder holder(table);
    if (!holder.IsHeld())
        return kUlvraErrOutOfMemory;
    // Links the pebbles' relinking appends on the way are not new pictures.
    for (unsigned long i = gMarkedLinks; i < total && i < table->Count(); ++i) {
        if (appl) {
            appl->PointerHeart(1);
            // A cancel keeps the pebbles made so far.
            if (appl->UserCancelDown())
                break;
        }
        CImLink* link = (*table)[i];
        if (!link || !link->IsValid())
            continue;
        const long kind = IsMovieLink(link) ? CPebbleInfo::kMovie
                          : IsShowPageLink(link) ? CPebbleInfo::kShowPage
                                                 : CPebbleInfo::kPicture;
        CElement* pebble = nullptr;
        const long err = CreatePebble(pebble, container, link, kNewPebbleSize, kind, 1);
        // Cancelling ends the batch, while any other error skips this link and goes on.
        if (err == kUlvraErrCancelled)
            break;
        if (err)
            continue;
        if (!pebble)
            break;
        if (select)
            pebble->SetState0(1, 1);
        progress.Advance("", 1);
    }
    return kUlvraNoError;
}

// The pointer is kept, so it has to be replaced or set to null before the panel is destroyed.
void SetPebbleInfoPanel(CElement* panel) { gInfoPanel = panel; }

bool PebbleDetailsShown() { return gDetailsShown; }
void SetPebbleDetailsShown(bool on) { gDetailsShown = on; }

// Does nothing while the panel is missing or hidden. The file size is in whole units of 1024
// bytes, rounded down: 1500 bytes show as 1, a file that is not found as 0. The channel count is
// the fixed number 3.
long ShowPebbleDetails(CImLink* link)
{
    if (!gInfoPanel || !gInfoPanel->Visible() || !link)
        return kUlvraNoError;
    const C2iVector size = link->ImageSize();
    sFileFacts facts;
    FileFacts(link->FileSpec(), facts);
    char text[3 * 512];
    ShowText(gInfoPanel, "filename text", link->ImageName());
    std::snprintf(text, sizeof text, "%s: %d, %s: %d, %s: %d", Text(140).c_str(), int(size.x), Text(141).c_str(),
                  int(size.y), Text(142).c_str(), int(facts.sizeLow / 1024));
    ShowText(gInfoPanel, "filesize text", text);
    std::snprintf(text, sizeof text, "%s: %d", Text(143).c_str(), 3);
    ShowText(gInfoPanel, "filechannels text", text);
    const char* type = link->ImageType();
    ShowText(gInfoPanel, "filemode text", type ? type : "");
    return kUlvraNoError;
}

namespace {

// A pebble drawn over this one (a later sibling, shown) whose picture is
// under the point: the details are that one's.
bool CoveredAt(const CElement* element, const C2iVector& point)
{
    const CElement* parent = element->Parent();
    if (!parent)
        return false;
    // The point goes from this element to the parent, then to a sibling by taking off its corner:
    // (110, 60) in the parent is (10, 20) in a sibling at left 100, top 40.
    const C2iVector at = element->LocalToParent(point);
    bool later = false;
    for (long i = 0; i < parent->DescendentCount(); ++i) {
        const CElement* sibling = parent->Descendent(i);
        if (sibling == element) {
            later = true;
            continue;
        }
        auto* image = dynamic_cast<const CImElement*>(sibling);
        if (!later || !image || !image->Shown())
            continue;
        const CiRect r = image->Location();
        if (image->TestOpacity(C2iVector(at.x - r.left, at.y - r.top), 127))
            return true;
    }
    return false;
}

}  // namespace

// Reads the state from the element and ignores the one passed in. An unselected pebble gets a glow
// of radius 0, which takes away the one it had.
long PebbleStateLook(CElement* element, long)
{
    auto* image = dynamic_cast<CImElement*>(element);
    if (!image)
        return 0;
    if (image->State0())
        return image->SetImGlow(CImVector(kSelectedGlowColour), kSelectedGlowRadius, 1.0f, 0);
    return image->SetImGlow(CImVector(kSelectedGlowColour), 0, 0.0f, 0);
}

// Shows the details of the topmost pebble whose picture is solid at the point; a covered pebble
// leaves them to the one above it. The flag test comes first, so further hover calls cost little.
long PebbleHoverHandler(CElement* element, const C2iVector& point)
{
    if (gDetailsShown || !element || CoveredAt(element, point))
        return kUlvraNoError;
    CSpoolDynTable<CImLink*>* table = GetImLinkTable();
    if (!table)
        return kUlvraErrOutOfMemory;
    // The link table stays held while the link is checked and read.
    CHolder holder(table);
    if (!holder.IsHeld())
        return kUlvraErrOutOfMemory;
    CPebbleInfo* info = ValidPebbleInfo(element);
    auto* image = dynamic_cast<CImElement*>(element);
    if (info && info->link && info->link->IsValid() && image && image->TestOpacity(point, 127)) {
        ShowPebbleDetails(info->link);
        // Set even when the panel was hidden and nothing was shown.
        gDetailsShown = true;
    }
    return kUlvraNoError;
}
