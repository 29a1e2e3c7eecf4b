/*
 * Gives a slide its picture, its thumbnail, its look in the film strips and its record in the show
 * file. The links are stored first, and ImLink then decides whether the picture or its media copy
 * counts; BuildThumbnail relies on this, since it makes nothing while ImLink is null.
 * RenderThumbnail draws the finished thumbnail with cell pictures that the slides share through
 * file-level globals, filled by LoadSlideCellImages. Save pushes the record onto a stack and Load
 * pops it in reverse, so the two must change together. The links belong to the link table; a slide
 * holds bare pointers and deletes only its thumbnail.
 */
#include "document/CSeqElement.h"

#include "document/FileKinds.h"
#include "document/CImLinkMgr.h"
#include "document/CNanoFilmstrip.h"
#include "document/CSavedFile.h"
#include "document/FileSpecHelpers.h"
#include "document/ShowFile.h"
#include "shell/AppSpoolImage.h"
#include "shell/AppString.h"
#include "shell/AskTablet.h"

#include <links/CImLink.h>
#include <services/CImFlip.h>
#include <services/OmbrixFitting.h>

#include <foundation/CAppl.h>
#include <foundation/CHolder.h>
#include <foundation/CMemPool.h>
#include <foundation/CSpoolSys.h>
#include <foundation/CStack.h>
#include <foundation/UlvraByteOrder.h>
#include <foundation/UlvraErrors.h>
#include <foundation/UlvraSys.h>
#include <imaging/CImage.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <string>

namespace {

constexpr long kCellBackgroundResource = 6025;
constexpr long kCellOverlayResource = 6026;
// Opaque dark grey, 63 in each colour channel; blank cells use it while no background is loaded.
constexpr uint32_t kUnloadedBlank = 0xFF3F3F3Fu;

// The two are loaded or null together: LoadSlideCellImages sets both at its end and
// FreeSlideCellImages clears both.
CImage* gCellBackground = nullptr;
CImage* gCellOverlay = nullptr;
CImVector gBlankColour(kUnloadedBlank);

struct SHighlightTable {
    unsigned char entries[256];
    // A power curve with an exponent of about 0.556 lifts the middle values and keeps the ends: 0
    // stays 0, 64 becomes 118 and 255 stays 255.
    SHighlightTable()
    {
        for (int i = 0; i < 256; ++i) {
            const float x = float(double(i) / 255.0);
            entries[i] = static_cast<unsigned char>(std::trunc(255.0 * std::pow(double(x), 0.5555555702727522)));
        }
    }
};

const SHighlightTable gHighlight;

CSpoolSys* AppSpoolSystem()
{
    CAppl* appl = CAppl::Appl();
    return appl ? appl->SpoolEnv() : nullptr;
}

// A link read from the record, or the table's link of the same file, which
// every slide showing that file shares.
long ExpandLink(CStack& stack, CImLink*& out)
{
    // The fresh link is owned here until AddLink succeeds, so each earlier way out deletes it.
    // When the table already has a link for the same file, the fresh one served only to read the
    // record and to carry the file spec for the search.
    out = nullptr;
    CImLink* fresh = new CImLink();
    if (!fresh || !fresh->IsValid()) {
        delete fresh;
        return kUlvraErrOutOfMemory;
    }
    if (long err = CImLink2::ShowExpand(fresh, stack)) {
        delete fresh;
        return err;
    }
    CImLinkMgr* manager = GetImLinkMgr();
    if (!manager) {
        delete fresh;
        return kUlvraErrOutOfMemory;
    }
    CImLink* known = nullptr;
    if (manager->FindLink(known, fresh->FileSpec())) {
        delete fresh;
        out = known;
        return 0;
    }
    if (long err = manager->AddLink(fresh)) {
        delete fresh;
        return err;
    }
    out = fresh;
    return 0;
}

bool IsJpegPath(const char* path)
{
    for (const char* ext : {".jpg", ".JPG", ".jpeg", ".JPEG"})
        if (std::strstr(path, ext))
            return true;
    return false;
}

}  // namespace

// ---- the slide ----------------------------------------------------------------

CSeqElement::CSeqElement(CImage* thumb) : thumbnail(thumb), sound(CSoundFxData::kNoSound) { valid = 1; }

CSeqElement::~CSeqElement()
{
    delete thumbnail;
    thumbnail = nullptr;
    valid = 0;
}

// The first 64 bytes are cleared and at most 63 copied, so the text always ends in a zero: a name
// of 70 characters keeps its first 63. Because the clearing comes first, name must not point into
// this slide's own buffer. Null leaves the name empty.
void CSeqElement::SetTransitionName(const char* name)
{
    std::memset(transition, 0, kNameUsed);
    if (name)
        std::strncpy(transition, name, kNameUsed - 1);
}

void CSeqElement::ClearPicture()
{
    delete thumbnail;
    thumbnail = nullptr;
    state = kPlain;
    SetPicture(nullptr, nullptr);
}

// Only puts up the message, the file name between two application strings. SetPicture and
// SetMediaLink drop the links themselves before they call it, so the link has to be passed in.
void CSeqElement::TellUnreadable(CImLink* link)
{
    char name[CFileSp::kPathRoom];
    GetFileName(link->FileSpec(), name);
    std::string text;
    const char* before = AppString(134);
    text += before ? before : "";
    text += " ";
    text += name;
    text += " ";
    const char* after = AppString(135);
    text += after ? after : "";
    AskTablet(text.c_str(), false);
}

// Only pointers and values are kept, not the thumbnail. After RestoreKeptPicture the slide
// therefore still has the thumbnail of the picture that replaced the old one, until it is built
// again.
void CSeqElement::KeepPictureForUndo()
{
    keptPictureLink = pictureLink;
    keptMediaLink = mediaLink;
    keptUseCopy = useCopy;
    keptOrientation = orientation;
}

void CSeqElement::RestoreKeptPicture()
{
    pictureLink = keptPictureLink;
    mediaLink = keptMediaLink;
    useCopy = keptUseCopy;
    orientation = keptOrientation;
}

void CSeqElement::SetPicture(CImLink* link, CImage* image)
{
    pictureLink = link;
    // A slide that shows its media copy and already has a thumbnail only stores the link. If the
    // copy gave no thumbnail, for instance because its file is missing, the code goes on and tries
    // the original picture.
    if (!link || !link->IsValid() || (useCopy && thumbnail))
        return;
    // SetMediaLink has just failed on the copy and told the user. Load sets the media link before
    // the picture link, so this drops the second link without a second message; the flag works
    // once.
    if (copyFailed) {
        pictureLink = nullptr;
        copyFailed = 0;
        return;
    }
    if (!FileExists(link->FileSpec()))
        return;
    if (BuildThumbnail(image, link) == 0)
        return;
    pictureLink = nullptr;
    TellUnreadable(link);
}

void CSeqElement::SetMediaLink(CImLink* link, CImage* image)
{
    mediaLink = link;
    if (!link || !link->IsValid())
        return;
    // The copy is looked for in the current show's media folder, so without a current show file
    // the link is stored but no thumbnail is made.
    CSavedFile* show = GetSavedFile();
    if (!show)
        return;
    CFileSp mapped;
    if (show->MapToMediaFolder(mapped, link->FileSpec()) != 0 || !FileExists(mapped))
        return;
    if (BuildThumbnail(image, link) == 0)
        return;
    // Both links and the flag are cleared, which makes the slide blank. The flag set at the end
    // carries the failure over to the SetPicture call that follows.
    pictureLink = nullptr;
    mediaLink = nullptr;
    useCopy = 0;
    TellUnreadable(link);
    copyFailed = 1;
}

long CSeqElement::BuildThumbnail(CImage* image, CImLink* link)
{
    // The slide's own thumbnail given again stays as it is.
    if (image && image == thumbnail && ImLink())
        return 0;
    delete thumbnail;
    if (image == thumbnail)
        image = nullptr;
    thumbnail = nullptr;
    // ImLink is asked after the old thumbnail is gone, so a slide that has become blank ends up
    // without one.
    if (!ImLink())
        return 0;
    // The slide keeps a copy of its own; the image passed in stays with the caller.
    if (image) {
        CImage* copy = NewScratchImage(image->Width(), image->Height(), AppSpoolSystem());
        if (!copy)
            return kUlvraErrOutOfMemory;
        CSgStSaver whole(image, C2iVector(0, 0), 1);
        if (!copy->CopyIVs(image)) {
            delete copy;
            return kUlvraErrOutOfMemory;
        }
        thumbnail = copy;
        return 0;
    }
    CImage* made = nullptr;
    if (long err = LoadLinkThumbnail(made, link ? link : ImLink())) {
        delete made;
        return err;
    }
    // A loader that reports no error but hands back no image counts as out of memory.
    if (!made)
        return kUlvraErrOutOfMemory;
    made->SetIVsA(255);
    thumbnail = made;
    return 0;
}

long CSeqElement::RenderThumbnail(long mode, CImage* cell, bool smallStrip)
{
    if (mode != kRenderCell || !cell)
        return 0;
    CSgStSaver saved(cell, cell->LogicalOrigin(), 0);
    long result = 0;
    CImage* background = gCellBackground;
    // With a link but no thumbnail nothing is painted here, and the cell keeps what it held
    // before.
    if (ImLink()) {
        CHolder held(thumbnail);
        if (thumbnail && held.IsHeld()) {
            CImFlip flip;
            result = flip.TransformInto(cell, thumbnail, gBlankColour, &orientation, smallStrip ? nullptr : background);
            if (!result && !smallStrip && background && gCellOverlay) {
                CiRect fitted;
                // The overlay must cover the picture and not the whole cell, so the rectangle is
                // fitted with the same orientation that drew the picture.
                FitRectForMatrix(fitted, background->ActiveArea(), thumbnail->ActiveArea(), &orientation);
                cell->SetActiveArea(fitted);
                cell->BlendIVs(gCellOverlay);
            }
        }
    } else if (smallStrip || !background) {
        cell->SetIVs(&gBlankColour);
    } else {
        cell->CopyIVs(background);
    }
    // Ends the narrowing to the fitted picture before the dragged and current looks are applied.
    cell->ResetActiveArea();
    if (dragged)
        cell->DesaturateIVs();
    // Only kCurrent is brightened; a slide that is merely kSelected is drawn like a plain one.
    if (state == kCurrent) {
        // The selected look lightens each channel through the table and keeps
        // the alpha: the picture stays in its own colours, only brighter. (One
        // channel's value put into both green and blue would draw every
        // picture teal.)
        CImNavigator navigator(cell, nullptr, 1, 0, nullptr);
        if (!navigator.IsValid())
            return kUlvraErrOutOfMemory;
        // The scaling returns the table entry itself over the whole range: for channel value 64
        // the entry is 118, and 119 * 255 = 30345, shifted right by 8, is 118 again. The mask lets
        // callers pass the shifted pixel without cutting off the higher channels.
        auto lift = [](uint32_t c) { return uint32_t(((gHighlight.entries[c & 0xFF] + 1u) * 255u) >> 8); };
        const CImRowView view = navigator.View();
        for (unsigned long y = 0; y < view.height; ++y) {
            uint32_t* row = view.Words(y);
            for (unsigned long x = 0; x < view.width; ++x) {
                const uint32_t p = row[x];
                row[x] = (p & 0xFF000000u) | (lift(p >> 16) << 16) | (lift(p >> 8) << 8) | lift(p);
            }
        }
    }
    return result;
}

// The turns and mirrors change only the matrix, which is applied when the cell is drawn, so the
// thumbnail need not be rebuilt. Each multiplies onto what is there: four quarter turns, a turn
// and its opposite, or the same mirror twice give the old orientation back, but a turn and a
// mirror do not commute.
void CSeqElement::Rotate90() { orientation *= C22Matrix(0, 1, -1, 0); }
void CSeqElement::Rotate270() { orientation *= C22Matrix(0, -1, 1, 0); }
void CSeqElement::FlipHorizontal() { orientation *= C22Matrix(-1, 0, 0, 1); }
void CSeqElement::FlipVertical() { orientation *= C22Matrix(1, 0, 0, -1); }

// ---- the show file's slide record ---------------------------------------------------

long CSeqElement::CopySoundToMedia(CSavedFile* file, bool toNewFile)
{
    const unsigned long flags = sound.flags;
    if (!(flags & CSoundFxData::kSoundFile) || !(flags & CSoundFxData::kHasSound) || (flags & CSoundFxData::kCDTrack))
        return 0;
    // A sound that is already media-relative is copied again only when the show goes to a new
    // file.
    if (!toNewFile && (flags & CSoundFxData::kMediaRelative))
        return 0;
    CFileSp spec = sound.SoundFileSp();
    if (!FileExists(spec)) {
        CNanoFilmstrip* show = GetNanoFilmstrip();
        const long err = show ? show->LocateSoundFile(spec, true) : long(kUlvraErrFileNotFound);
        if (err)
            return err;
    }
    if (!file)
        return kUlvraErrFileNotFound;
    CFileSp copy;
    if (long err = file->CopyMediaFile(copy, spec))
        return err;
    return sound.SetMediaFileSp(copy);
}

long CSeqElement::Save(CStack& stack, bool standAlone, bool toNewFile)
{
    // For a new file the slide first becomes a plain picture again. That clears useCopy, which
    // lets the steps below make a fresh copy.
    CSavedFile* file = GetSavedFile();
    if (toNewFile)
        if (long err = ResolveMediaCopyIn(file))
            return err;

    // A text page lives only as long as its show: it always travels in the
    // media folder.
    if (!useCopy && pictureLink && IsShowPageLink(pictureLink)) {
        CImLink* copy = nullptr;
        if (file)
            file->CopyPicture(copy, pictureLink);
        if (!copy) {
            TellShowFileText(55);
            return kUlvraErrDiskFull;
        }
        // The copy is the same picture: the slide's thumbnail serves it.
        SetMediaLink(copy, thumbnail);
        useCopy = 1;
    }

    if (standAlone && ImLink()) {
        CopySoundToMedia(file, toNewFile);
        if (!useCopy) {
            if (!file)
                return kUlvraErrFileNotFound;
            CImLink* copy = nullptr;
            long err = 0;
            const C2iVector size = pictureLink->ImageSize();
            // A JPEG already of the player's width goes as it is; any other
            // picture is made one.
            const bool asItIs = IsMovieLink(pictureLink) ||
                                (IsJpegPath(pictureLink->FileSpec().Path()) &&
                                 ((size.x == 640 && size.y <= 480) || size.x == 480));
            err = asItIs ? file->CopyPicture(copy, pictureLink) : file->CopyPictureAsJpeg(copy, pictureLink);
            if (err)
                return err;
            SetMediaLink(copy, thumbnail);
            useCopy = 1;
        }
    }

    // The block holds the name area in bytes 0 to 255, six big-endian floats in bytes 256 to 279,
    // and zeros up to 327. The default duration of 5.0 lies at byte 260 as 40 A0 00 00.
    unsigned char block[kBlockSize] = {};
    std::memcpy(block, transition, kNameArea);
    const float values[] = {speed, duration, orientation.m00, orientation.m01, orientation.m10, orientation.m11};
    for (size_t i = 0; i < sizeof values / sizeof values[0]; ++i)
        UlvraPutBE32_(block + kNameArea + 4 * i, std::bit_cast<uint32_t>(values[i]));

    long first = 0;
    // Remembers the first error while the remaining pushes are still made.
    auto keep = [&](long err) {
        if (err && !first)
            first = err;
    };
    keep(stack.Push(block, sizeof block));
    // Each presence word is pushed after its record, so that Load pops it first and knows whether
    // a record lies beneath. A link that does not come from a file is written as absent.
    for (CImLink* link : {pictureLink, mediaLink}) {
        const bool stored = link && link->AcquireType() == kAcquireFile;
        if (stored)
            keep(CImLink2::ShowFlatten(link, stack));
        keep(PushNativeWord(stack, stored ? 1 : 0));
    }
    const bool hasSound = (sound.flags & CSoundFxData::kHasSound) != 0;
    if (hasSound)
        keep(sound.Save(stack));
    keep(PushNativeWord(stack, hasSound ? 1 : 0));
    return first;
}

// Pops in the reverse of Save's order: sound, media copy, picture, then the block. The media copy
// has to come before the picture, because SetPicture looks at useCopy, the thumbnail and
// copyFailed to decide what is left to do.
long CSeqElement::Load(CStack& stack)
{
    bool present = false;
    if (long err = PopPresence(stack, present, CSoundFxData::kRecordSize))
        return err;
    if (present) {
        if (long err = sound.Load(stack))
            return err;
        sound.flags |= CSoundFxData::kHasSound;
    } else {
        sound.flags &= ~CSoundFxData::kHasSound;
    }

    if (long err = PopPresence(stack, present, CImLink2::kShowRecordSize))
        return err;
    if (present) {
        CImLink* link = nullptr;
        if (long err = ExpandLink(stack, link))
            return err;
        // Set before SetMediaLink, which clears it again when the copy cannot be read.
        useCopy = 1;
        SetMediaLink(link, nullptr);
    } else {
        useCopy = 0;
    }

    if (long err = PopPresence(stack, present, CImLink2::kShowRecordSize))
        return err;
    if (present) {
        CImLink* link = nullptr;
        if (long err = ExpandLink(stack, link))
            return err;
        SetPicture(link, nullptr);
    }

    if (stack.Size() < kBlockSize)
        return kUlvraErrInvalidFormat;
    unsigned char block[kBlockSize];
    stack.Pop(block, sizeof block);
    // All six values are checked before a field is assigned, so a bad block leaves the name,
    // timing and orientation as they were.
    float values[6];
    for (size_t i = 0; i < 6; ++i) {
        values[i] = std::bit_cast<float>(UlvraGetBE32_(block + kNameArea + 4 * i));
        // No slide was ever stored with a value that is not a number.
        if (!std::isfinite(values[i]))
            return kUlvraErrInvalidFormat;
    }
    std::memcpy(transition, block, kNameUsed);
    transition[kNameUsed - 1] = 0;
    speed = values[0];
    duration = values[1];
    orientation = C22Matrix(values[2], values[3], values[4], values[5]);
    return 0;
}

long CSeqElement::ResolveMediaCopy(const CFileSp* showSpec)
{
    if (!useCopy || !mediaLink)
        return 0;
    if (!showSpec)
        return kUlvraErrInvalidFormat;
    // This saved file serves only to find that show's media folder; it does not become the current
    // one.
    CSavedFile file(*showSpec, CFile::kRead);
    return ResolveMediaCopyIn(&file);
}

long CSeqElement::ResolveMediaCopyIn(CSavedFile* showFile)
{
    if (!useCopy || !mediaLink)
        return 0;
    if (!showFile || !showFile->IsOpen())
        return kUlvraErrFileNotFound;
    CFileSp mapped;
    if (long err = showFile->MapToMediaFolder(mapped, mediaLink->FileSpec()))
        return err;
    // The link is shared through the table, so the new file spec holds for every slide that uses
    // it. useCopy must be cleared before SetPicture, which would otherwise return early and keep
    // the old thumbnail.
    mediaLink->SetFileSpec(mapped);
    useCopy = 0;
    SetPicture(mediaLink, nullptr);
    return sound.ResolveMediaFile(*showFile);
}

// ---- the cells' shared pictures --------------------------------------------------------

long LoadSlideCellImages(CSpoolSys* env)
{
    // The old pair goes first, so a load that fails leaves no cell pictures and the dark grey
    // blank colour.
    FreeSlideCellImages();
    CImage* background = nullptr;
    CImage* overlay = nullptr;
    const CImCreation creation(env, 0, 0);
    if (long err = MakeAppSpoolImage(background, creation, CImParms(1, CImResRef(kCellBackgroundResource, 1))))
        return err;
    if (long err = MakeAppSpoolImage(overlay, creation, CImParms(1, CImResRef(kCellOverlayResource, 1)))) {
        delete background;
        return err;
    }
    {
        CImNavigator navigator(background, nullptr, 0, 0, nullptr);
        if (!navigator.IsValid() || navigator.View().Empty()) {
            delete background;
            delete overlay;
            return kUlvraErrOutOfMemory;
        }
        gBlankColour = CImVector(*navigator.View().Words(0));
    }
    gCellBackground = background;
    gCellOverlay = overlay;
    return 0;
}

void FreeSlideCellImages()
{
    delete gCellBackground;
    delete gCellOverlay;
    gCellBackground = nullptr;
    gCellOverlay = nullptr;
    // The blank colour was the background's: it goes with it.
    gBlankColour = CImVector(kUnloadedBlank);
}

CImage* SlideCellBackground() { return gCellBackground; }
CImage* SlideCellOverlay() { return gCellOverlay; }
CImVector SlideBlankColour() { return gBlankColour; }
const unsigned char* SlideHighlightTable() { return gHighlight.entries; }
