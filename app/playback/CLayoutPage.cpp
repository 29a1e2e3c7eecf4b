/*
 * Loads a page of text elements from its archive, draws or plays it over a background and writes
 * it back. SetSource just notes where the page lies and Prepare reads it later, while LoadFromFile
 * reads at once; both use OpenArchive and ReadArchive, and prepared keeps a second read from
 * adding the elements again. MakeBackground builds the background image on first need, and without
 * one FillBackground paints the plain colour. Save reopens the archive at archiveSpec, so the page
 * must have been opened or created before. The page owns its elements, but a background image only
 * while backgroundOwned is set.
 */
#include "playback/CLayoutPage.h"

#include "document/CEntryRewrite.h"
#include "document/CImArchive.h"
#include "document/CImLinkMgr.h"
#include "document/CNanoFilmstrip.h"
#include "document/CSavedFile.h"
#include "document/ProgramImages.h"
#include "playback/CTxElem.h"
#include "playback/CAnimString.h"
#include "shell/AppString.h"
#include "shell/AskTablet.h"
#include "shell/CZavideza.h"

#include <services/CImFlip.h>
#include <services/OmbrixFitting.h>

#include <links/CImLink.h>

#include <foundation/CAppl.h>
#include <foundation/CHolder.h>
#include <foundation/CMemBlock.h>
#include <foundation/CSpoolTable.h>
#include <foundation/CStack.h>
#include <foundation/CTimer.h>
#include <foundation/UlvraByteOrder.h>
#include <foundation/UlvraErrors.h>

#include <imaging/CImage.h>

#include <win32/Win32.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

namespace {

constexpr unsigned long kShowPageCreator = 0x4F52564E;  // 'ORVN'
constexpr unsigned long kShowPageType = 0x4B736870;     // 'Kshp'

bool SameName(const char* a, const char* b) { return std::strncmp(a, b, CElem::kNameSize) == 0; }

// The high bit tells that the button is down at this moment; the low bit, which is ignored, can
// stem from an earlier press.
bool MouseDown()
{
    return (GetAsyncKeyState(VK_LBUTTON) & 0x8000) != 0 || (GetAsyncKeyState(VK_RBUTTON) & 0x8000) != 0;
}

void TellOpenFailure(long text)
{
    const char* shown = AppString(text);
    const std::string message = shown ? shown : "";
    // Before the rooms stand there is no tablet: the error box tells it.
    if (AskTablet(message.c_str(), false) == kUlvraErrUnexpectedStatus)
        if (CAppl* appl = CAppl::Appl())
            appl->NotifyError(message.c_str());
}

struct SArchiveCloser {
    void operator()(CImArchive* a) const { delete a; }
};
using ArchivePtr = std::unique_ptr<CImArchive, SArchiveCloser>;

}  // namespace

// Cuts at the first dot of the name, not the last, so pages/my.first.page becomes pages/my.shp.
// The search starts behind the last slash, which keeps dots in folder names out of it.
void SetShpExtension(CFileSp& file)
{
    std::string path = file.Path();
    const size_t slash = path.find_last_of("/\\");
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const size_t dot = path.find('.', nameStart);
    if (dot != std::string::npos)
        path.erase(dot);
    path += ".shp";
    file.Set(path.c_str());
}

CLayoutPage::CLayoutPage(CImVector colour, long w, long h) : background(colour), width(w), height(h)
{
    elements = new CDynTable<CElem*>(CDynParms(0, 8, 1.0f));
    if (elements && !elements->IsValid()) {
        delete elements;
        elements = nullptr;
    }
    valid = elements ? 1 : 0;
}

CLayoutPage::~CLayoutPage()
{
    DeleteAllElements();
    delete elements;
    elements = nullptr;
    if (backgroundOwned)
        delete backgroundImage;
    backgroundImage = nullptr;
    delete pendingPicture;
    pendingPicture = nullptr;
    valid = 0;
}

long CLayoutPage::SetSource(const CFileSp& file, long mode, const char* transitionName, float newSpeed,
                            bool font, bool glyphs)
{
    // Nothing is opened here, so a wrong file shows up first in Prepare.
    sourceSpec = file;
    openMode = mode;
    SetTransitionName(transitionName);
    speed = newSpeed;
    findFont = font ? 1 : 0;
    keepGlyphs = glyphs ? 1 : 0;
    return kUlvraNoError;
}

long CLayoutPage::LoadFromFile(const CFileSp& file, long mode, const char* transitionName, float newSpeed,
                               bool font, bool glyphs)
{
    SetTransitionName(transitionName);
    speed = newSpeed;
    CImArchive* opened = nullptr;
    if (long err = OpenArchive(&opened, file, mode))
        return err;
    ArchivePtr archive(opened);
    const float scale[2] = {float(double(width) / kReferenceWidth), float(double(height) / kReferenceHeight)};
    return ReadArchive(*archive, font, glyphs, scale);
}

long CLayoutPage::CreateArchiveFile()
{
    CNanoFilmstrip* show = GetNanoFilmstrip();
    CFileSp spec;
    if (!show || show->MakePageFileSpec(spec))
        return kUlvraErrGeneric;
    SetShpExtension(spec);
    // A file left at this place goes first. The new archive is closed again on return, and Save
    // reopens it by the noted path.
    std::remove(spec.Path());
    ArchivePtr archive(new CImArchive(spec, true, kShowPageCreator, kShowPageType));
    if (!archive || !archive->IsValid())
        return kUlvraErrGeneric;
    archiveSpec = spec;
    archiveKnown = 1;
    return kUlvraNoError;
}

// On success the caller owns the archive, and the path that opened becomes archiveSpec, the one
// Save and RemovePicture use. On failure the caller gets a null archive and archiveSpec keeps its
// value. An archive that does not open for reading or for read-write is also told to the user
// here.
long CLayoutPage::OpenArchive(CImArchive** out, const CFileSp& file, long mode)
{
    if (!out)
        return kUlvraErrInvalidParameter;
    *out = nullptr;
    CFileSp resolved = file;
    if (CSavedFile* saved = GetSavedFile())
        if (long err = saved->MapToMediaFolder(resolved, file))
            return err;
    ArchivePtr archive(new CImArchive(resolved, mode));
    if (archive && archive->IsValid()) {
        archiveSpec = resolved;
        archiveKnown = 1;
        *out = archive.release();
        return kUlvraNoError;
    }
    if (mode == CFile::kRead) {
        TellOpenFailure(35);
        return kUlvraErrGeneric;
    }
    if (mode == CFile::kReadWrite) {
        // This second open, for reading, just chooses the message: 36 when the file can at least
        // be read, 35 when it cannot. That archive is closed again, and the call fails in both
        // cases.
        ArchivePtr readOnly(new CImArchive(resolved, long(CFile::kRead)));
        if (!readOnly)
            return kUlvraErrOutOfMemory;
        TellOpenFailure(readOnly->IsValid() ? 36 : 35);
    }
    return kUlvraErrGeneric;
}

long CLayoutPage::Save()
{
    CImArchive* opened = nullptr;
    if (long err = OpenArchive(&opened, archiveSpec, CFile::kReadWrite))
        return err;
    ArchivePtr archive(opened);
    return WriteArchive(*archive);
}

long CLayoutPage::ReadArchive(CImArchive& archive, bool font, bool glyphs, const float scale[2])
{
    if (prepared)
        return kUlvraNoError;
    if (!elements)
        return kUlvraErrOutOfMemory;
    CMemBlock header(0, CMemPool::Objects());
    if (long err = archive.ReadFixedEntry(header, 0))
        return err;
    if (header.Size() < kHeaderSize)
        return kUlvraErrInvalidFormat;
    const auto* h = reinterpret_cast<const unsigned char*>(header.Get());
    const long storedWidth = int32_t(UlvraGetBE32_(h));
    const long storedHeight = int32_t(UlvraGetBE32_(h + 4));
    background = CImVector(UlvraGetBE32_(h + 8));
    pictureIndex = int32_t(UlvraGetBE32_(h + 12));
    // A page made 1280 wide gets factor 2 from Prepare, so a stored 640 gives 1280 again; another
    // stored width changes the page's size.
    width = long(double(storedWidth) * scale[0]);
    height = long(double(storedHeight) * scale[1]);

    std::unique_ptr<CStack> stack(new CStack);
    if (!stack || !stack->IsValid())
        return kUlvraErrOutOfMemory;
    if (long err = archive.ReadFixedEntryToStack(*stack, 1))
        return err;
    unsigned char word[4];
    // WriteArchive pushed the count last, so it comes off first, with the entry numbers of the
    // elements below it.
    if (long err = stack->Pop(word, sizeof word))
        return err;
    const uint32_t count = UlvraGetBE32_(word);
    if (count > kMaxElements)
        return kUlvraErrInvalidFormat;
    for (uint32_t i = 0; i < count; ++i) {
        if (long err = stack->Pop(word, sizeof word))
            return err;
        std::unique_ptr<CTxElem> element(new CTxElem);
        if (!element)
            return kUlvraErrOutOfMemory;
        const long err = element->ReadFromArchive(&archive, long(UlvraGetBE32_(word)), font, glyphs, scale);
        // An element that does not read, or holds no text, is left out.
        if (err || !element->Text() || !element->Text()->Characters() || !*element->Text()->Characters())
            continue;
        CElem* kept = element.get();
        // The element belongs to the page once the table has taken it; otherwise the unique_ptr
        // deletes it.
        if (elements->AddItems(&kept, 1))
            element.release();
    }
    prepared = 1;
    return kUlvraNoError;
}

// A number of 1 or more stands for a picture already in the archive: its entry is replaced and the
// number stays. Otherwise a new entry is made and its number kept for the header.
long CLayoutPage::StorePicture(CImArchive& archive, CImage* picture)
{
    if (pictureIndex >= 1)
        return archive.ReplacePicture(picture, pictureIndex, true);
    long index = 0;
    if (long err = archive.AddPicture(picture, index))
        return err;
    pictureIndex = index;
    return kUlvraNoError;
}

long CLayoutPage::WriteArchive(CImArchive& archive)
{
    // The old element and text entries stay until the new page is whole.
    CEntryRewrite rewrite(archive, CImArchive::kKindData);
    if (long err = rewrite.Error())
        return err;
    // A waiting picture goes before the link's, but just at the reference size; one of another
    // size stays waiting, and the link is used if there is one. The picture is stored before the
    // header because StorePicture may set the pictureIndex written there.
    if (pendingPicture && pendingPicture->Width() == unsigned(kReferenceWidth) &&
        pendingPicture->Height() == unsigned(kReferenceHeight)) {
        const long err = StorePicture(archive, pendingPicture);
        delete pendingPicture;
        pendingPicture = nullptr;
        if (err)
            return err;
    } else if (pictureLink) {
        // The link's picture is drawn on a helper page of reference size, so the stored picture
        // does not depend on this page's size. The helper borrows the link, which the destructor
        // leaves alone, and deletes the image it made.
        CLayoutPage reference(background, kReferenceWidth, kReferenceHeight);
        reference.pictureLink = pictureLink;
        reference.orientation = orientation;
        if (long err = reference.MakeBackground())
            return err;
        if (reference.backgroundImage)
            if (long err = StorePicture(archive, reference.backgroundImage))
                return err;
    }

    unsigned char header[kHeaderSize] = {};
    UlvraPutBE32_(header, uint32_t(kReferenceWidth));
    UlvraPutBE32_(header + 4, uint32_t(kReferenceHeight));
    UlvraPutBE32_(header + 8, background.Get());
    UlvraPutBE32_(header + 12, uint32_t(int32_t(pictureIndex)));
    CMemBlock block(kHeaderSize, CMemPool::Objects());
    if (!block.IsValid())
        return kUlvraErrOutOfMemory;
    std::memcpy(block.Get(), header, kHeaderSize);
    if (long err = archive.WriteFixedEntry(block, 0))
        return err;

    std::unique_ptr<CStack> stack(new CStack);
    if (!stack || !stack->IsValid())
        return kUlvraErrOutOfMemory;
    // Counts the numbers really pushed: an element that is not a CTxElem is passed over and must
    // not be in the count, or a later read would pop too much.
    uint32_t written = 0;
    for (unsigned long i = 0; i < ElementCount(); ++i) {
        auto* text = dynamic_cast<CTxElem*>((*elements)[i]);
        if (!text)
            continue;
        long index = 0;
        if (long err = text->WriteToArchive(&index, &archive, width, height))
            return err;
        unsigned char word[4];
        UlvraPutBE32_(word, uint32_t(index));
        if (long err = stack->Push(word, sizeof word))
            return err;
        ++written;
    }
    unsigned char count[4];
    UlvraPutBE32_(count, written);
    if (long err = stack->Push(count, sizeof count))
        return err;
    if (long err = archive.WriteFixedEntryFromStack(*stack, 1))
        return err;
    return rewrite.Commit();
}

CElem* CLayoutPage::Element(unsigned long n) const { return n < ElementCount() ? (*elements)[n] : nullptr; }

// Once added, the element is the page's to delete; on an error it stays the caller's.
long CLayoutPage::AddElement(CElem* element)
{
    if (!elements || !elements->AddItems(&element, 1))
        return kUlvraErrOutOfMemory;
    return kUlvraNoError;
}

// An element that is not on this page is not deleted, and the answer is 0 all the same.
long CLayoutPage::DeleteElement(CElem* element)
{
    for (unsigned long i = 0; i < ElementCount(); ++i)
        if ((*elements)[i] == element) {
            elements->RemoveItems(i, 1);
            delete element;
            break;
        }
    return kUlvraNoError;
}

void CLayoutPage::DeleteAllElements()
{
    while (ElementCount() > 0) {
        const unsigned long last = ElementCount() - 1;
        CElem* element = (*elements)[last];
        // Out of the table before the delete, so the table holds no pointer to a deleted element.
        elements->RemoveItems(last, 1);
        delete element;
    }
}

long CLayoutPage::HideAllElements()
{
    for (unsigned long i = 0; i < ElementCount(); ++i)
        (*elements)[i]->SetHidden(true);
    return kUlvraNoError;
}

// Empties the table without deleting: whoever has the pointers owns the elements from then on.
void CLayoutPage::ReleaseAllElements()
{
    if (elements)
        elements->RemoveAll();
}

void CLayoutPage::SetColour(const CImVector& colour)
{
    previousBackground = background;
    background = colour;
}

void CLayoutPage::AdoptBackground(CImage* image)
{
    // Without this test, adopting the image already in place would delete it and keep the dead
    // pointer.
    if (image == backgroundImage)
        return;
    if (backgroundOwned)
        delete backgroundImage;
    backgroundImage = image;
    backgroundOwned = image ? 1 : 0;
}

void CLayoutPage::AdoptPictureToStore(CImage* picture)
{
    if (picture == pendingPicture)
        return;
    delete pendingPicture;
    pendingPicture = picture;
}

long CLayoutPage::ToggleElementsHidden()
{
    for (unsigned long i = 0; i < ElementCount(); ++i)
        (*elements)[i]->SetHidden(!(*elements)[i]->Hidden());
    return kUlvraNoError;
}

// Takes a copy, so the caller keeps its image, and replaces a waiting picture only when the copy
// has succeeded.
long CLayoutPage::SetPictureToStore(CImage* image)
{
    if (!image)
        return kUlvraErrGeneric;
    std::unique_ptr<CImage> copy(NewProgramImage(image->Width(), image->Height()));
    if (!copy)
        return kUlvraErrOutOfMemory;
    {
        CImStSaver to(copy.get(), C2iVector(0, 0), 1);
        CImStSaver from(image, C2iVector(0, 0), 1);
        if (!copy->CopyIVs(image))
            return kUlvraErrOutOfMemory;
    }
    delete pendingPicture;
    pendingPicture = copy.release();
    return kUlvraNoError;
}

// This page's own picture goes first, so a later failure leaves it without one. 0 can also mean
// that nothing was copied: the other page has no picture, or an archive is not known or does not
// open. A copied entry keeps its number, so pictureIndex is taken over unchanged.
long CLayoutPage::CopyPicture(CLayoutPage& other)
{
    if (long err = RemovePicture(false))
        return err;
    if (other.pictureIndex < 1 || !other.archiveKnown || !archiveKnown)
        return kUlvraNoError;
    CImArchive* source = nullptr;
    if (other.OpenArchive(&source, other.archiveSpec, CFile::kRead))
        return kUlvraNoError;
    ArchivePtr from(source);
    CImArchive* target = nullptr;
    if (OpenArchive(&target, archiveSpec, CFile::kReadWrite))
        return kUlvraNoError;
    ArchivePtr to(target);
    if (long err = to->CopyEntryFrom(*from, other.pictureIndex))
        return err;
    pictureIndex = other.pictureIndex;
    return kUlvraNoError;
}

// The image in memory and the link go in any case; the archive is opened just when it is known and
// pictureIndex names a picture. When it does not open, pictureIndex stays, so the removal can be
// tried again.
long CLayoutPage::RemovePicture(bool defer)
{
    if (backgroundOwned)
        delete backgroundImage;
    backgroundImage = nullptr;
    backgroundOwned = 0;
    pictureLink = nullptr;
    if (!archiveKnown || pictureIndex < 1)
        return kUlvraNoError;
    CImArchive* opened = nullptr;
    if (long err = OpenArchive(&opened, archiveSpec, CFile::kReadWrite))
        return err;
    ArchivePtr archive(opened);
    const long err = defer ? archive->DeferFree(pictureIndex) : archive->FreeEntry(pictureIndex, false);
    pictureIndex = -1;
    return err;
}

long CLayoutPage::ReadPicture(CImage** out)
{
    if (!out)
        return kUlvraErrInvalidParameter;
    *out = nullptr;
    CImArchive* opened = nullptr;
    // An archive that does not open is no error: the answer is 0 with a null picture, and
    // LoadPicture then leaves the page on its colour. Until archiveSpec is known, the source file
    // serves.
    if (OpenArchive(&opened, archiveKnown ? archiveSpec : sourceSpec, CFile::kRead))
        return kUlvraNoError;
    ArchivePtr archive(opened);
    std::unique_ptr<CImage> picture(NewProgramImage(1, 1));
    if (!picture)
        return kUlvraErrOutOfMemory;
    if (long err = archive->ReadPicture(picture.get(), pictureIndex))
        return err;
    *out = picture.release();
    return kUlvraNoError;
}

long CLayoutPage::LoadPicture()
{
    CImage* read = nullptr;
    if (long err = ReadPicture(&read))
        return err;
    if (!read)
        return kUlvraNoError;
    std::unique_ptr<CImage> picture(read);
    // A picture of the page's size is taken as it is; another is resampled onto an image of that
    // size.
    if (long(picture->Width()) == width && long(picture->Height()) == height) {
        backgroundImage = picture.release();
        backgroundOwned = 1;
        return kUlvraNoError;
    }
    std::unique_ptr<CImage> sized(NewProgramImage(static_cast<unsigned long>(std::max(1L, width)),
                                                  static_cast<unsigned long>(std::max(1L, height))));
    if (!sized)
        return kUlvraErrOutOfMemory;
    orientation = C22Matrix();
    if (long err = ResampleToFit(sized.get(), picture.get(), 1, &background, 1))
        return err;
    sized->ResetActiveArea();
    backgroundImage = sized.release();
    backgroundOwned = 1;
    return kUlvraNoError;
}

// Tries in turn the image already there, the stored picture and the link. With none of them it
// returns 0 and no image, and FillBackground uses the colour. A page with a stored picture does
// not go on to the link, even when the picture cannot be read.
long CLayoutPage::MakeBackground()
{
    if (backgroundImage && backgroundImage->IsValid())
        return kUlvraNoError;
    if (pictureIndex >= 1)
        return LoadPicture();
    if (!pictureLink || !pictureLink->IsValid() || width <= 0 || height <= 0)
        return kUlvraNoError;
    std::unique_ptr<CImage> page(
        NewProgramImage(static_cast<unsigned long>(width), static_cast<unsigned long>(height)));
    if (!page)
        return kUlvraErrOutOfMemory;
    CImage* loaded = nullptr;
    if (long err = LoadLinkImage(loaded, pictureLink))
        return err;
    std::unique_ptr<CImage> picture(loaded);
    if (!picture)
        return kUlvraErrOutOfMemory;
    CImFlip flip;
    // A picture of 640 by 100 goes straight through TransformInto; one of at most 639 by 479 is
    // turned first and then fitted in the centre, scaled by the page's width against the reference
    // width. On a page twice as wide as the reference that factor is 2.
    if (picture->Width() > 639 || picture->Height() > 479) {
        if (long err = flip.TransformInto(page.get(), picture.get(), background, &orientation, nullptr))
            return err;
    } else {
        CImage* turned = nullptr;
        if (long err = flip.CreateTransformed(turned, picture.get(), &orientation))
            return err;
        std::unique_ptr<CImage> keep(turned);
        if (long err = FitScaledCentred(page.get(), turned, background, float(double(width) / kReferenceWidth)))
            return err;
    }
    page->ResetActiveArea();
    page->ResetLogicalOrigin();
    backgroundImage = page.release();
    backgroundOwned = 1;
    return kUlvraNoError;
}

// With an area just that part is painted, which lets Play repaint the places the last frame drew
// on and leave the rest.
void CLayoutPage::FillBackground(CImage* image, const CiRect* area)
{
    CImStSaver keep(image, C2iVector(0, 0), 1);
    if (area)
        image->SetActiveArea(*area);
    if (backgroundImage) {
        CImStSaver source(backgroundImage, C2iVector(0, 0), 1);
        image->CopyIVs(backgroundImage);
        return;
    }
    image->SetIVs(static_cast<unsigned long>(background.Get()));
}

long CLayoutPage::DrawAllElements(CImage* image)
{
    if (!image)
        return kUlvraErrInvalidParameter;
    if (long err = MakeBackground())
        return err;
    FillBackground(image, nullptr);
    CImStSaver keep(image, C2iVector(0, 0), 1);
    for (unsigned long i = 0; i < ElementCount(); ++i) {
        CElem* element = (*elements)[i];
        // Moves the origin so that the element can draw from its own corner: at left 100 and top
        // 50 the origin is -100, -50. Later elements are drawn over earlier ones.
        image->SetLogicalOrigin(C2iVector(-element->Rect().left, -element->Rect().top));
        element->Draw(image);
    }
    return kUlvraNoError;
}

long CLayoutPage::Prepare()
{
    if (prepared)
        return kUlvraNoError;
    CImArchive* opened = nullptr;
    if (long err = OpenArchive(&opened, sourceSpec, openMode))
        return err;
    ArchivePtr archive(opened);
    // The factors are 1/640 and 1/480: a page of 1024 by 768 gives 1.6 for both.
    const float scale[2] = {float(double(width) * 0.0015625), float(double(height) * 0.0020833333)};
    return ReadArchive(*archive, findFont != 0, keepGlyphs != 0, scale);
}

// Undoes the loading but keeps the source, the size and pictureIndex, so Prepare can read the page
// again. A page that was not prepared keeps its elements.
long CLayoutPage::Release()
{
    if (!prepared)
        return kUlvraNoError;
    DeleteAllElements();
    if (backgroundOwned)
        delete backgroundImage;
    backgroundImage = nullptr;
    backgroundOwned = 0;
    prepared = 0;
    return kUlvraNoError;
}

// Goes by the name alone, so a hidden element with an entry animation counts too.
long CLayoutPage::InAnimationCount()
{
    long n = 0;
    for (unsigned long i = 0; i < ElementCount(); ++i)
        if (!SameName((*elements)[i]->EntryName(), kNoAnimationName))
            ++n;
    return n;
}

long CLayoutPage::OutAnimationCount()
{
    long n = 0;
    for (unsigned long i = 0; i < ElementCount(); ++i)
        if (!SameName((*elements)[i]->ExitSpec().Name(), kNoAnimationName))
            ++n;
    return n;
}

long CLayoutPage::RenderAt(CImage* image, float at, bool in)
{
    if (!image)
        return kUlvraErrInvalidParameter;
    Prepare();
    if (long err = MakeBackground())
        return err;
    FillBackground(image, nullptr);
    // Animate takes a table for the places it draws on; the whole background was just repainted,
    // so the table is not used afterwards.
    CDynTable<CiRect> dirty(CDynParms(0, 8, 1.0f));
    if (!dirty.IsValid())
        return kUlvraErrOutOfMemory;
    CImStSaver keep(image, C2iVector(0, 0), 1);
    for (unsigned long i = 0; i < ElementCount(); ++i)
        (*elements)[i]->Animate(image, at, &dirty, in);
    return kUlvraNoError;
}

// Runs the animation to its end before it returns. A frame has three steps: repaint the background
// where the last frame drew, let the elements draw and note their rectangles in dirty, then copy
// those places to dc. With neither entry nor exit animation on the page it returns at once.
long CLayoutPage::Play(CImage* screen, HDC dc, const C2iVector* position, bool in)
{
    if (InAnimationCount() == 0 && OutAnimationCount() == 0)
        return kUlvraNoError;
    if (!screen)
        return kUlvraErrInvalidParameter;
    if (long err = MakeBackground())
        return err;
    CDynTable<CiRect> dirty(CDynParms(0, 8, 1.0f));
    // Starting with the whole page in dirty makes the first frame paint the full background.
    const CiRect whole(0, 0, height, width);
    if (!dirty.IsValid() || !dirty.AddItems(&whole, 1))
        return kUlvraErrOutOfMemory;
    for (unsigned long i = 0; i < ElementCount(); ++i)
        (*elements)[i]->BeginAnimation();
    const C2iVector at = position ? *position : C2iVector(0, 0);
    CAppl* appl = CAppl::Appl();
    auto show = [&](const CiRect& r) {
        // Without a dc, or while the application is modal, frames are still drawn into the image
        // but not shown.
        if (!dc || (appl && appl->Modality() != 0))
            return;
        CiRect to = r;
        to.Offset(at);
        screen->Blit(dc, r, to);
    };
    const unsigned long start = CTimer::MicroSeconds();
    // Waits for the buttons to come up; a button still held from before would end the animation in
    // its first frame.
    while (MouseDown())
        Sleep(1);
    CImStSaver keep(screen, C2iVector(0, 0), 1);
    bool done = false;
    while (!done) {
        if (MouseDown())
            done = true;
        double p = double(CTimer::MicroSeconds() - start) * kProgressPerMicrosecond;
        if (p > 1.0) {
            // Held at 1, so the last frame shows the end position and not one past it.
            p = 1.0;
            done = true;
        }
        progress = float(p);
        // dirty still holds the rectangles of the last frame. It is emptied after the repaint, and
        // the elements fill it anew.
        for (unsigned long i = 0; i < dirty.Count(); ++i)
            FillBackground(screen, &dirty[i]);
        screen->ResetActiveArea();
        dirty.RemoveAll();
        for (unsigned long i = 0; i < ElementCount(); ++i) {
            // An element's non-zero answer ends the animation; those after it are not drawn in
            // this frame, but EndAnimation still runs for them.
            if ((*elements)[i]->Animate(screen, progress, &dirty, in)) {
                done = true;
                break;
            }
            (*elements)[i]->AfterAnimate();
        }
        // At the start the whole active area is shown, since the background may not be on the
        // screen yet.
        if (progress < 0.0001f) {
            show(screen->ActiveArea());
            continue;
        }
        long long summed = 0;
        CiRect unionRect;
        for (unsigned long i = 0; i < dirty.Count(); ++i) {
            const CiRect& r = dirty[i];
            if (r.Empty())
                continue;
            summed += (long long)r.Width() * r.Height();
            unionRect = unionRect.Empty() ? r
                                          : CiRect(std::min(unionRect.top, r.top), std::min(unionRect.left, r.left),
                                                   std::max(unionRect.bottom, r.bottom),
                                                   std::max(unionRect.right, r.right));
        }
        // One copy of the union replaces the single ones when their areas sum to more than three
        // quarters of it. Two 100 by 100 rectangles side by side sum to 20000 against 15000 and
        // are joined; two of 10 by 10 in opposite corners of a 100 by 100 area sum to 200 against
        // 7500 and stay apart. The union left in dirty also covers what the next frame must
        // repaint.
        if (!unionRect.Empty() && ((long long)unionRect.Width() * unionRect.Height() * 3) / 4 < summed) {
            dirty.RemoveAll();
            dirty.AddItems(&unionRect, 1);
        }
        for (unsigned long i = 0; i < dirty.Count(); ++i)
            show(dirty[i]);
    }
    for (unsigned long i = 0; i < ElementCount(); ++i)
        (*elements)[i]->EndAnimation();
    return kUlvraNoError;
}

// The caller owns the page. The file is not read here: the page opens it at Prepare.
CPage* MakeLayoutPage(CImLink* link, const char* transitionName, float speed, const long screenSize[2])
{
    if (!link || !screenSize)
        return nullptr;
    auto* page = new CLayoutPage(CImVector(0u), screenSize[0], screenSize[1]);
    if (!page || !page->IsValid()) {
        delete page;
        return nullptr;
    }
    page->SetSource(link->FileSpec(), CFile::kRead, transitionName, speed, false, true);
    return page;
}

long WriteBlankShowPage(const CImVector& colour, CFileSp& out)
{
    std::unique_ptr<CLayoutPage> page(new CLayoutPage(colour, CLayoutPage::kReferenceWidth,
                                                      CLayoutPage::kReferenceHeight));
    if (!page)
        return kUlvraErrOutOfMemory;
    if (long err = page->CreateArchiveFile())
        return err;
    // The copy is taken before Save, whose open may replace archiveSpec by the mapped path.
    const CFileSp spec = page->ArchiveSpec();
    // Listed at once: a page that failed half way is removed at the end too.
    if (CZavideza* app = CZavideza::Appl())
        if (CSpoolDynTable<CFileSp>* temporary = app->TemporaryFiles()) {
            CHolder holder(temporary, 1);
            if (holder.IsHeld())
                temporary->Append(&spec, 1);
        }
    // An error leaves out as it was.
    if (long err = page->Save())
        return err;
    out = spec;
    return 0;
}
