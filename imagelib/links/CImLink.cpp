#include "links/CImLink.h"

#include "formats/CImImageFile.h"
#include "formats/COmbrix_InternalRW.h"

#include "frame/OmbrixFileLayer.h"
#include "frame/OmbrixFrame.h"
#include "frame/OmbrixUtilities.h"

#include <foundation/CMemBlock.h>
#include <foundation/CMemPool.h>
#include <foundation/CSpoolTable.h>
#include <foundation/UlvraErrors.h>

#include "services/COmbrix_PSHost.h"

#include <cstring>
#include <type_traits>

namespace {

// What Flatten copies: every field of a link but its validity and the
// description, which the target keeps or clears. Plain bytes, so that the
// copy never touches an object's hidden parts.
struct SImLinkImage {
    uint32_t mark;
    long onlineStatus;
    unsigned char infoKnown;
    unsigned long userData[4];
    long acquireType;
    long typeCode;
    char imageName[CImLink::kImageNameRoom];
    long width, height;
    float hdpi, vdpi;
    long bitDepth;
    unsigned char linkFlag;
    FSSpec spec;
};
static_assert(std::is_trivially_copyable_v<SImLinkImage>);

constexpr uint32_t kFlattenMark = 0x4C6E6B31;  // "Lnk1"

}  // namespace

CImLink::CImLink() { Initialize(); }

CImLink::CImLink(const CImLink& other) : CBaseObject(other)
{
    Initialize();
    *this = other;
}

CImLink& CImLink::operator=(const CImLink& other)
{
    if (this == &other)
        return *this;
    valid = other.valid;
    onlineStatus = other.onlineStatus;
    infoKnown = other.infoKnown;
    std::memcpy(userData, other.userData, sizeof userData);
    acquireType = other.acquireType;
    typeCode = other.typeCode;
    std::memcpy(imageName, other.imageName, sizeof imageName);
    description = other.description;
    width = other.width;
    height = other.height;
    hdpi = other.hdpi;
    vdpi = other.vdpi;
    bitDepth = other.bitDepth;
    linkFlag = other.linkFlag;
    fileSpec = other.fileSpec;
    return *this;
}

CImLink::~CImLink() = default;

CImLink_Local::~CImLink_Local() = default;

long CImLink::SetTwainSpec()
{
    infoKnown = 0;
    acquireType = kAcquireTwain;
    return 1;
}

long CImLink::FileInfo()
{
    switch (acquireType) {
    case kAcquireFile:
        return ReadFileInfo_();
    case kAcquireTwain:
    case kAcquirePlugin:
        // Known only once the source has delivered the picture.
        return infoKnown ? kUlvraNoError : kUlvraErrGeneric;
    default:
        // Unsupported sources have nothing to read, and a memory-block
        // picture is measured when it is loaded.
        return kUlvraErrGeneric;
    }
}

long CImLink::ReadFileInfo_()
{
    CImImageFile file;
    long err = file.IsValid() ? file.Open(fileSpec, 0, 1, 0, 0, 32) : long(kUlvraErrOutOfMemory);
    if (err == kUlvraNoError) {
        SetImageName(fileSpec);
        return CopyImageInfoFromImImageFile(file);
    }
    if (err >= kUlvraErrCancelled && err <= kUlvraErrHandled)
        return err;
    if (file.FileMissing())
        return err;
    // A file-format plug-in may know the file; information only.
    char name[256] = {};
    void* none = nullptr;
    long w = 0, h = 0, depth = 0;
    float hd = 0, vd = 0;
    long type = 0;
    err = COmbrix_PSHost::LoadPSPluginImageInto_AppImage(name, sizeof name, none, 0, w, h, hd, vd, depth, type,
                                                         &fileSpec.FileSpec(), kLoadFormatPlugin, 0, 0);
    if (err)
        return err;
    SetImageName(fileSpec);
    TakePluginInfo(w, h, hd, vd, depth, static_cast<unsigned long>(type));
    return kUlvraNoError;
}

long CImLink::CopyImageInfoFromImImageFile(CImImageFile& file)
{
    width = file.Width();
    height = file.Height();
    typeCode = file.FileType();
    float h = file.HDPI(), v = file.VDPI();
    // A file that gives no resolution is taken at the screen's 72 dpi.
    hdpi = h == 0.0f ? 72.0f : h;
    vdpi = v == 0.0f ? 72.0f : v;
    bitDepth = static_cast<long>(file.StoredBitdepth());
    infoKnown = 1;
    return kUlvraNoError;
}

const char* CImLink::ImageType()
{
    // One buffer for every link, overwritten by the next call.
    static char text[256];
    text[0] = 0;
    if (!infoKnown && FileInfo() != kUlvraNoError)
        return text;
    unsigned long code = static_cast<uint32_t>(typeCode);
    if (COmbrix_InternalRW::GetFormatName(typeCode, text, sizeof text) == kUlvraNoError && text[0])
        return text;
    text[0] = 0;
    if (code == 0 || code == 0x20202020ul || code == 0x3F3F3F3Ful) {
        LoadOmbrixString(text, 152, 0, sizeof text, "");
        return text;
    }
    FourCharCodeToText(code, text);
    return text;
}

eOnlineStatus CImLink::DetermineOnlineStatus()
{
    switch (acquireType) {
    case kAcquireFile:
        onlineStatus = LocateFSSpecFile(fileSpec.FileSpec()) == 0 ? kOnlineReachable : kOnlineNotReachable;
        break;
    case kAcquireUnsupported:
        onlineStatus = kOnlineReachable;
        break;
    default:
        onlineStatus = kOnlineUndetermined;
        break;
    }
    return onlineStatus;
}

long CImLink::SetFileSpec(const CFileSp& file)
{
    fileSpec = file;
    // The shell's display name of the file, so that the link shows what the
    // user sees; a file that cannot be asked keeps its path.
    char shown[CFileSp::kPathRoom];
    if (BuildDisplayPath(file.Path(), shown, sizeof shown) == 0 && shown[0])
        std::memcpy(fileSpec.PDFileSpec().path, shown, sizeof shown);
    infoKnown = 0;
    acquireType = kAcquireFile;
    return kUlvraNoError;
}

void CImLink::SetImageName(const char* name)
{
    CopyTextBounded(name ? name : "", imageName, sizeof imageName);
}

long CImLink::SetImageName(const CFileSp& file)
{
    char name[CFileSp::kPathRoom];
    GetFSSpecFileName(file.FileSpec(), name, sizeof name);
    SetImageName(name);
    return kUlvraNoError;
}

C2iVector CImLink::ImageSize()
{
    switch (acquireType) {
    case kAcquireFile:
    case kAcquireTwain:
    case kAcquirePlugin:
        if (!infoKnown && FileInfo() != kUlvraNoError)
            return C2iVector(0, 0);
        return C2iVector(int32_t(width), int32_t(height));
    case kAcquireUnsupported:
        return C2iVector(int32_t(width), int32_t(height));
    case kAcquireMemBlock:
        // A memory-block picture is measured when it is loaded.
        return infoKnown ? C2iVector(int32_t(width), int32_t(height)) : C2iVector(0, 0);
    default:
        return C2iVector(0, 0);
    }
}

void CImLink::ImageDPI(float& horizontal, float& vertical)
{
    if (!infoKnown)
        FileInfo();
    horizontal = hdpi;
    vertical = vdpi;
}

long CImLink::GetOriginalImageBitdepth()
{
    if (!infoKnown)
        FileInfo();
    return bitDepth;
}

const char* CImLink::FileName()
{
    if (!infoKnown)
        SetImageName(fileSpec);
    return imageName;
}

CMemBlock* CImLink::Flatten() const
{
    if (acquireType != kAcquireFile)
        return nullptr;
    CMemBlock* block = new CMemBlock(sizeof(SImLinkImage), CMemPool::Objects());
    if (!block)
        return nullptr;
    if (!block->IsValid()) {
        delete block;
        return nullptr;
    }
    SImLinkImage image{};
    image.mark = kFlattenMark;
    image.onlineStatus = onlineStatus;
    image.infoKnown = infoKnown;
    std::memcpy(image.userData, userData, sizeof userData);
    image.acquireType = acquireType;
    image.typeCode = typeCode;
    std::memcpy(image.imageName, imageName, sizeof imageName);
    image.width = width;
    image.height = height;
    image.hdpi = hdpi;
    image.vdpi = vdpi;
    image.bitDepth = bitDepth;
    image.linkFlag = linkFlag;
    image.spec = fileSpec.FileSpec();
    std::memcpy(block->Get(), &image, sizeof image);
    return block;
}

long CImLink::Expand(const CMemBlock& block)
{
    SImLinkImage image;
    if (!block.IsValid() || block.Size() != sizeof image)
        return kUlvraErrInvalidFormat;
    std::memcpy(&image, block.Get(), sizeof image);
    if (image.mark != kFlattenMark)
        return kUlvraErrInvalidFormat;
    onlineStatus = eOnlineStatus(image.onlineStatus);
    infoKnown = image.infoKnown;
    std::memcpy(userData, image.userData, sizeof userData);
    acquireType = EAcquireType(image.acquireType);
    typeCode = image.typeCode;
    std::memcpy(imageName, image.imageName, sizeof imageName);
    imageName[kImageNameRoom - 1] = 0;
    width = image.width;
    height = image.height;
    hdpi = image.hdpi;
    vdpi = image.vdpi;
    bitDepth = image.bitDepth;
    linkFlag = image.linkFlag;
    // Taken as it was: making the path absolute again could change it.
    image.spec.path[sizeof image.spec.path - 1] = 0;
    fileSpec.PDFileSpec() = image.spec;
    description = nullptr;
    return kUlvraNoError;
}

long CImLink::CopyCImLinkAbsoluteData(const CImLink* from, CImLink* to)
{
    if (!from || !to)
        return kUlvraErrInvalidParameter;
    if (from == to)
        return kUlvraNoError;
    to->onlineStatus = from->onlineStatus;
    to->infoKnown = from->infoKnown;
    std::memcpy(to->userData, from->userData, sizeof to->userData);
    to->acquireType = from->acquireType;
    to->typeCode = from->typeCode;
    std::memcpy(to->imageName, from->imageName, sizeof to->imageName);
    to->width = from->width;
    to->height = from->height;
    to->hdpi = from->hdpi;
    to->vdpi = from->vdpi;
    to->bitDepth = from->bitDepth;
    to->linkFlag = from->linkFlag;
    to->fileSpec = from->fileSpec;
    to->description = nullptr;
    return kUlvraNoError;
}

namespace {

// The last file link in the table whose path is exactly the given one.
CImLink* FindFileLink(CSpoolDynTable<CImLink*>* table, const char* path)
{
    if (!table || !path)
        return nullptr;
    CHolder holder(table);
    if (!holder.IsHeld())
        return nullptr;
    for (unsigned long i = table->Count(); i-- > 0;) {
        CImLink* link = (*table)[i];
        if (!link || !link->IsValid() || link->AcquireType() != kAcquireFile)
            continue;
        if (std::strcmp(link->FileSpec().Path(), path) == 0)
            return link;
    }
    return nullptr;
}

}  // namespace

bool CImLink::LinkExists(CSpoolDynTable<CImLink*>* table, const CFileSp* file)
{
    return file && FindFileLink(table, file->Path());
}

CImLink* CImLink::FindSameLink(CSpoolDynTable<CImLink*>* table, CImLink* link)
{
    return link ? FindFileLink(table, link->FileSpec().Path()) : nullptr;
}
