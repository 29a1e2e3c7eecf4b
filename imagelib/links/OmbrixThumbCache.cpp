#include "links/OmbrixThumbCache.h"

#include "links/CThumbIndex.h"

#include "formats/CImImageFile.h"
#include "frame/OmbrixFileLayer.h"
#include "frame/OmbrixFrame.h"
#include "frame/OmbrixLittleEndian.h"
#include "frame/OmbrixUtilities.h"

#include <foundation/CMemBlock.h>
#include <foundation/CMemPool.h>
#include <foundation/UlvraErrors.h>
#include <imaging/CImage.h>

#include <win32/Win32.h>

#include <algorithm>
#include <cstring>

namespace {

constexpr char kCatalogueExtension[] = ".rcs";
constexpr char kPixelExtension[] = ".pxl";
constexpr uint64_t kMaxCatalogueSize = kThumbHeaderSize + uint64_t(kThumbEntrySize) * kThumbMaxSlots;
// The pixel file's offsets and lengths are 32-bit fields.
constexpr uint64_t kMaxPixelFileSize = 0x7FFFFFFFull;

// ---- the catalogue held in memory ----------------------------------------------------

struct SHeldCatalogue {
    bool present = false;
    FSSpec file{};  // the catalogue file
    sThumbCatalogueHeader header;
    CMemBlock* entries = nullptr;  // slots x 200 bytes, owned
    uint32_t capacity = 0;         // the slots the block has room for
    CThumbIndex index;             // of the entries; a linear search stands in when it is not valid
    sFSSpecVersion version;        // of the file when it last matched the copy
    bool rewrite = false;          // the file went or was damaged: write it whole
};

SHeldCatalogue gHeld;
FSSpec gCacheFolder{};
bool gCacheFolderKnown = false;

void DropHeld()
{
    delete gHeld.entries;
    gHeld = SHeldCatalogue();
}

// The held copy is what its file holds from now on.
void NoteHeldFile()
{
    gHeld.version = GetFSSpecVersion(gHeld.file);
    gHeld.rewrite = false;
}

unsigned char* EntryBytes(uint32_t slot) { return reinterpret_cast<unsigned char*>(gHeld.entries->Get()) + uint64_t(slot) * kThumbEntrySize; }

// The held entries' slot of a name, or -1.
long HeldSlotOf(const char* name)
{
    if (gHeld.index.IsValid())
        return gHeld.index.Find(name);
    return FindThumbEntry(reinterpret_cast<const unsigned char*>(gHeld.entries->Get()), gHeld.header.slots, name);
}

// The lowest held slot not in use, or -1.
long HeldFreeSlot()
{
    if (gHeld.index.IsValid())
        return gHeld.index.LowestFree();
    const auto* entries = reinterpret_cast<const unsigned char*>(gHeld.entries->Get());
    for (uint32_t i = 0; i < gHeld.header.slots; ++i)
        if (entries[uint64_t(i) * kThumbEntrySize] != 1)
            return long(i);
    return -1;
}

// Room for one more slot: the block grows by half again, so that adding the
// pictures of a large folder one by one does not copy the entries each time.
bool GrowHeld()
{
    if (gHeld.header.slots < gHeld.capacity)
        return true;
    const uint32_t room = std::min(kThumbMaxSlots, std::max(gHeld.capacity + gHeld.capacity / 2, gHeld.capacity + 16));
    if (!gHeld.entries->Resize(room * kThumbEntrySize, true))
        return false;
    gHeld.capacity = room;
    return true;
}

void PictureName(const FSSpec& picture, char* name, unsigned long size) { GetFSSpecFileName(picture, name, size); }

// The name is the entry's key: one that does not fit would match others.
bool NameFits(const FSSpec& picture)
{
    char name[kFSSpecPathRoom];
    PictureName(picture, name, sizeof name);
    return name[0] && std::strlen(name) < kThumbNameRoom;
}

void PixelFileOf(const FSSpec& catalogue, FSSpec& pixels)
{
    pixels = catalogue;
    ReplaceFSSpecExtension(pixels, kPixelExtension);
}

// The first 800 bytes of a catalogue file; false when it has fewer.
bool ReadHeader(const FSSpec& file, sThumbCatalogueHeader& header)
{
    unsigned char bytes[kThumbHeaderSize];
    long got = 0;
    if (ReadFSSpecFileBytes(file, bytes, 0, sizeof bytes, got) != 0 || got != long(sizeof bytes))
        return false;
    ThumbHeaderFromBytes(bytes, header);
    return true;
}

// Reads a whole catalogue into the held copy: 0, 8 for a damaged one, 9
// without memory, or the file's error.
long ReadWhole(const FSSpec& file)
{
    long size = 0;
    if (long err = GetFSSpecFileSize(file, size))
        return err;
    if (size < long(kThumbHeaderSize) || uint64_t(size) > kMaxCatalogueSize + kThumbEntrySize)
        return kUlvraErrDamaged;
    CMemBlock whole(static_cast<unsigned long>(size), CMemPool::Data());
    if (!whole.IsValid())
        return kUlvraErrOutOfMemory;
    long got = 0;
    if (long err = ReadFSSpecFileBytes(file, whole.Get(), 0, size, got))
        return err;
    if (got != size)
        return kUlvraErrDamaged;
    sThumbCatalogueHeader header;
    const auto* bytes = reinterpret_cast<const unsigned char*>(whole.Get());
    if (long err = CheckThumbCatalogue(bytes, uint64_t(size), header))
        return err;
    auto* entries = new CMemBlock(header.slots * kThumbEntrySize, CMemPool::Data());
    if (!entries || !entries->IsValid()) {
        delete entries;
        return kUlvraErrOutOfMemory;
    }
    if (header.slots)
        std::memcpy(entries->Get(), bytes + kThumbHeaderSize, header.slots * kThumbEntrySize);
    DropHeld();
    gHeld.present = true;
    gHeld.file = file;
    gHeld.header = header;
    gHeld.entries = entries;
    gHeld.capacity = header.slots;
    // Without its index the catalogue is searched slot by slot.
    gHeld.index.Build(reinterpret_cast<const unsigned char*>(entries->Get()), header.slots);
    NoteHeldFile();
    return kUlvraNoError;
}

// The held copy stands for its file unless the file went or changed since
// the copy matched it. A changed file that is still this folder's catalogue
// is read again; one that went or no longer reads is written anew from the
// copy, whole, at the next store (a store that wrote only its own entry
// would leave zeros in every other slot). False when the file is now
// another folder's: the copy is dropped and the search starts over.
bool HeldCopyStands()
{
    if (gHeld.rewrite || GetFSSpecVersion(gHeld.file) == gHeld.version)
        return true;
    sThumbCatalogueHeader header;
    if (ReadHeader(gHeld.file, header)) {
        if (!IsSameFolder(header.pictureSpec, gHeld.header.pictureSpec)) {
            DropHeld();
            return false;
        }
        const FSSpec file = gHeld.file;
        if (ReadWhole(file) == 0)
            return true;
    }
    gHeld.rewrite = true;
    return true;
}

// Entries whose pixels are no longer in the pixel file (it went, or was cut)
// would name the blocks appended from now on: they are freed. True when one
// was.
bool FreeEntriesPastPixelFile()
{
    FSSpec pixels = gHeld.file;
    ReplaceFSSpecExtension(pixels, kPixelExtension);
    long size = 0;
    if (GetFSSpecFileSize(pixels, size) != 0)
        size = 0;
    if (gHeld.index.IsValid() && gHeld.index.PixelsEnd() <= uint64_t(size))
        return false;
    bool freed = false;
    for (uint32_t slot = 0; slot < gHeld.header.slots; ++slot) {
        unsigned char* bytes = EntryBytes(slot);
        if (bytes[0] != 1)
            continue;
        sThumbEntry entry;
        ThumbEntryFromBytes(bytes, entry);
        if (uint64_t(entry.offset) + entry.length <= uint64_t(size))
            continue;
        std::memset(bytes, 0, kThumbEntrySize);
        freed = true;
    }
    gHeld.index.Build(reinterpret_cast<const unsigned char*>(gHeld.entries->Get()), gHeld.header.slots);
    return freed;
}

// The catalogue of the picture's folder, made the held copy: true when one
// was found. rebuild names a catalogue file of this folder that is damaged
// (or unreadable where the folder's own name would put it), for a store to
// write anew; it is empty when there is none.
bool FindCatalogue(const FSSpec& picture, FSSpec& rebuild)
{
    ClearFSSpec(rebuild);
    if (gHeld.present && IsSameFolder(gHeld.header.pictureSpec, picture) && HeldCopyStands())
        return true;
    FSSpec folder{};
    if (GetThumbCacheFolder(folder))
        return false;

    char name[kFSSpecPathRoom];
    GetFSSpecFolderName(picture, name, sizeof name);
    for (char* p = name; *p; ++p)
        if (*p == '/')
            *p = '_';
    AppendTextBounded(kCatalogueExtension, name, sizeof name);
    FSSpec named = folder;
    SetFSSpecFileName(name, named);
    sThumbCatalogueHeader header;
    if (FSSpecFileExists(named)) {
        if (!ReadHeader(named, header))
            rebuild = named;  // too short to name any folder
        else if (IsSameFolder(header.pictureSpec, picture)) {
            if (ReadWhole(named) == 0)
                return true;
            rebuild = named;
        }
    }

    char pattern[kFSSpecPathRoom];
    GetFSSpecPath(folder, pattern);
    AppendTextBounded("*", pattern, sizeof pattern);
    AppendTextBounded(kCatalogueExtension, pattern, sizeof pattern);
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA(pattern, &data);
    if (find == INVALID_HANDLE_VALUE)
        return false;
    bool found = false;
    do {
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            continue;
        // The pattern's wildcards would also take "x.rcsold" on some systems.
        if (!NameEndsWithExtension(data.cFileName, kCatalogueExtension, '.'))
            continue;
        FSSpec candidate = folder;
        SetFSSpecFileName(data.cFileName, candidate);
        if (std::strcmp(candidate.path, named.path) == 0)
            continue;
        if (!ReadHeader(candidate, header) || !IsSameFolder(header.pictureSpec, picture))
            continue;
        if (ReadWhole(candidate) == 0) {
            found = true;
            break;
        }
        if (!rebuild.path[0])
            rebuild = candidate;
    } while (FindNextFileA(find, &data));
    FindClose(find);
    return found;
}

// The installation's own pictures never change: their entries stay good.
bool IsInstallationFolder(const FSSpec& picture)
{
    char text[kFSSpecPathRoom];
    if (GetFSSpecRelativeFolderText(picture, text))
        return false;
    for (char* p = text; *p; ++p)
        if (*p == '/')
            *p = '\\';
    StripTrailingBackslash(text);
    static const char* const kFolders[] = {"\\images", "\\keloos\\data\\Backgrnd", "\\keloos\\data\\Edges",
                                           "\\keloos\\data\\Objects"};
    for (const char* folder : kFolders)
        if (CompareTextIgnoringCase(text, folder) == 0)
            return true;
    return false;
}

long Difference(int32_t a, long b) { return long(a) > b ? long(a) - b : b - long(a); }

}  // namespace

// ---- stored images ----------------------------------------------------------------------

void ThumbHeaderToBytes(const sThumbCatalogueHeader& h, unsigned char* b)
{
    std::memset(b, 0, kThumbHeaderSize);
    std::memcpy(b, h.folderText, strnlen(h.folderText, kThumbFolderTextRoom - 1));
    unsigned char* spec = b + kThumbFolderTextRoom;
    spec[0] = uint8_t(uint16_t(h.pictureSpec.vRefNum));
    spec[1] = uint8_t(uint16_t(h.pictureSpec.vRefNum) >> 8);
    spec[2] = uint8_t(h.pictureSpec.filler);
    spec[3] = uint8_t(h.pictureSpec.filler >> 8);
    OmbrixPutLE32(spec + 4, uint32_t(h.pictureSpec.parID));
    std::memcpy(spec + 8, h.pictureSpec.path, strnlen(h.pictureSpec.path, kFSSpecPathRoom - 1));
    OmbrixPutLE32(b + 780, h.stamp);
    OmbrixPutLE32(b + 784, h.slots);
    OmbrixPutLE32(b + 788, h.counter);
}

void ThumbHeaderFromBytes(const unsigned char* b, sThumbCatalogueHeader& h)
{
    h = sThumbCatalogueHeader();
    std::memcpy(h.folderText, b, kThumbFolderTextRoom - 1);
    const unsigned char* spec = b + kThumbFolderTextRoom;
    h.pictureSpec.vRefNum = int16_t(uint16_t(spec[0] | spec[1] << 8));
    h.pictureSpec.filler = uint16_t(spec[2] | spec[3] << 8);
    h.pictureSpec.parID = int32_t(OmbrixGetLE32(spec + 4));
    std::memcpy(h.pictureSpec.path, spec + 8, kFSSpecPathRoom - 1);
    h.stamp = OmbrixGetLE32(b + 780);
    h.slots = OmbrixGetLE32(b + 784);
    h.counter = OmbrixGetLE32(b + 788);
}

void ThumbEntryToBytes(const sThumbEntry& e, unsigned char* b)
{
    std::memset(b, 0, kThumbEntrySize);
    b[0] = e.inUse;
    b[1] = 1;
    OmbrixPutLE32(b + 4, e.stamp);
    std::memcpy(b + 8, e.name, strnlen(e.name, kThumbNameRoom - 1));
    OmbrixPutLE32(b + 136, e.created);
    OmbrixPutLE32(b + 140, e.modified);
    // 144 and 160 are zero; 148 and 152 the Mac type and creator, which the
    // file layer does not keep.
    OmbrixPutLE32(b + 156, e.fileSize);
    OmbrixPutLE32(b + 164, uint32_t(e.width));
    OmbrixPutLE32(b + 168, uint32_t(e.height));
    OmbrixPutLE32(b + 172, e.bitsPerPixel);
    OmbrixPutLE32(b + 176, uint32_t(e.matchWidth));
    OmbrixPutLE32(b + 180, uint32_t(e.matchHeight));
    OmbrixPutLE32(b + 184, e.bytesPerPixel);
    OmbrixPutLE32(b + 188, e.stride);
    OmbrixPutLE32(b + 192, e.offset);
    OmbrixPutLE32(b + 196, e.length);
}

void ThumbEntryFromBytes(const unsigned char* b, sThumbEntry& e)
{
    e = sThumbEntry();
    e.inUse = b[0];
    e.stamp = OmbrixGetLE32(b + 4);
    std::memcpy(e.name, b + 8, kThumbNameRoom - 1);
    e.created = OmbrixGetLE32(b + 136);
    e.modified = OmbrixGetLE32(b + 140);
    e.fileSize = OmbrixGetLE32(b + 156);
    e.width = int32_t(OmbrixGetLE32(b + 164));
    e.height = int32_t(OmbrixGetLE32(b + 168));
    e.bitsPerPixel = OmbrixGetLE32(b + 172);
    e.matchWidth = int32_t(OmbrixGetLE32(b + 176));
    e.matchHeight = int32_t(OmbrixGetLE32(b + 180));
    e.bytesPerPixel = OmbrixGetLE32(b + 184);
    e.stride = OmbrixGetLE32(b + 188);
    e.offset = OmbrixGetLE32(b + 192);
    e.length = OmbrixGetLE32(b + 196);
}

bool IsUsableThumbEntry(const sThumbEntry& e, uint64_t pixelFileSize)
{
    if (e.inUse != 1 || e.bytesPerPixel != 4)
        return false;
    if (e.width < 1 || e.height < 1 || e.width > kThumbMaxSide || e.height > kThumbMaxSide)
        return false;
    const uint64_t stride = uint64_t(e.width) * 4;
    if (e.stride != stride || uint64_t(e.length) != stride * uint64_t(e.height))
        return false;
    return uint64_t(e.offset) + e.length <= pixelFileSize;
}

long CheckThumbCatalogue(const unsigned char* bytes, uint64_t size, sThumbCatalogueHeader& header)
{
    if (!bytes || size < kThumbHeaderSize)
        return kUlvraErrDamaged;
    ThumbHeaderFromBytes(bytes, header);
    if (header.slots > kThumbMaxSlots || kThumbHeaderSize + uint64_t(header.slots) * kThumbEntrySize > size)
        return kUlvraErrDamaged;
    return kUlvraNoError;
}

long FindThumbEntry(const unsigned char* entries, uint32_t slots, const char* name)
{
    for (uint32_t i = 0; i < slots; ++i) {
        const unsigned char* b = entries + uint64_t(i) * kThumbEntrySize;
        if (b[0] != 1)
            continue;
        char key[kThumbNameRoom];
        std::memcpy(key, b + 8, sizeof key - 1);
        key[sizeof key - 1] = 0;
        if (CompareTextIgnoringCase(key, name) == 0)
            return long(i);
    }
    return -1;
}

uint32_t ThumbTimeStamp() { return uint32_t(SystemTimeSeconds()); }

// ---- the cache ------------------------------------------------------------------------------

long GetThumbCacheFolder(FSSpec& folder)
{
    if (gCacheFolderKnown) {
        folder = gCacheFolder;
        return kUlvraNoError;
    }
    char cache[kFSSpecPathRoom];
    LoadOmbrixString(cache, 151, 5, sizeof cache, nullptr);
    const char* base = GetOmbrixBaseFolderName();
    // Without its names the cache would spill into the application folder.
    if (!cache[0] || !base[0])
        return kUlvraErrInvalidPath;
    FSSpec found{};
    if (long err = MakeAppSubfolderFSSpec(cache, base, found))
        return err;
    if (!IsFSSpecFolder(found))
        return kUlvraErrInvalidPath;
    gCacheFolder = found;
    gCacheFolderKnown = true;
    folder = found;
    return kUlvraNoError;
}

void ResetThumbnailCache()
{
    DropHeld();
    gCacheFolderKnown = false;
    ClearFSSpec(gCacheFolder);
}

long LookUpThumbnail(const FSSpec& picture, long size, unsigned char needOnline, unsigned char needUpToDate,
                     unsigned char needSize, CImage*& thumbnail, sThumbLookup& found)
{
    thumbnail = nullptr;
    found = sThumbLookup();
    FSSpec rebuild{};
    if (!NameFits(picture) || !FindCatalogue(picture, rebuild))
        return kUlvraErrGeneric;
    char name[kThumbNameRoom];
    PictureName(picture, name, sizeof name);
    long slot = HeldSlotOf(name);
    if (slot < 0)
        return kUlvraErrGeneric;
    sThumbEntry entry;
    ThumbEntryFromBytes(EntryBytes(uint32_t(slot)), entry);

    found.status = LocateFSSpecFile(picture) == 0 ? kOnlineReachable : kOnlineNotReachable;
    unsigned long modified = 0;
    found.upToDate = GetFSSpecModDosTime(picture, modified) != 0 || entry.modified == uint32_t(modified);
    if (!found.upToDate && IsInstallationFolder(picture))
        found.upToDate = 1;
    found.sizeMatches =
        Difference(entry.matchWidth, size) < kThumbSizeTolerance || Difference(entry.matchHeight, size) < kThumbSizeTolerance;
    if ((needOnline && found.status != kOnlineReachable) || (needUpToDate && !found.upToDate) ||
        (needSize && !found.sizeMatches))
        return kUlvraErrGeneric;

    FSSpec pixels{};
    PixelFileOf(gHeld.file, pixels);
    long pixelFileSize = 0;
    if (GetFSSpecFileSize(pixels, pixelFileSize) != 0 || !IsUsableThumbEntry(entry, uint64_t(pixelFileSize)))
        return kUlvraErrGeneric;
    CImage* image = NewOmbrixDiscardImage(entry.width, entry.height);
    if (!image)
        return kUlvraErrOutOfMemory;
    bool read = false;
    {
        CImNavigator navigator(image, nullptr, 1, 0, nullptr);
        if (navigator.IsValid() && navigator.BytesPerRow() == entry.stride && long(navigator.TotalX()) == entry.width &&
            long(navigator.TotalY()) == entry.height) {
            long got = 0;
            read = ReadFSSpecFileBytes(pixels, navigator.B_(), long(entry.offset), long(entry.length), got) == 0 &&
                   got == long(entry.length);
        }
    }
    if (!read) {
        delete image;
        return kUlvraErrGeneric;
    }
    thumbnail = image;
    return kUlvraNoError;
}

long StoreThumbnail(CImage* thumbnail, const FSSpec& picture)
{
    if (!thumbnail || !thumbnail->IsValid() || thumbnail->Width() == 0 || thumbnail->Height() == 0)
        return kUlvraErrUnexpectedStatus;
    if (!NameFits(picture))
        return kUlvraErrTooManyEntries;
    const uint32_t now = ThumbTimeStamp();

    FSSpec rebuild{};
    const bool fresh = !FindCatalogue(picture, rebuild);
    bool whole = fresh;
    uint32_t slot = 0;
    long same = -1;
    char name[kThumbNameRoom];
    PictureName(picture, name, sizeof name);
    if (fresh) {
        FSSpec folder{};
        if (long err = GetThumbCacheFolder(folder))
            return err;
        auto* entries = new CMemBlock(kThumbEntrySize, CMemPool::Data());
        if (!entries || !entries->IsValid()) {
            delete entries;
            return kUlvraErrOutOfMemory;
        }
        entries->Zero();
        DropHeld();
        gHeld.entries = entries;
        gHeld.capacity = 1;
        gHeld.index.Build(reinterpret_cast<const unsigned char*>(entries->Get()), 1);
        GetFSSpecRelativeFolderText(picture, gHeld.header.folderText);
        gHeld.header.pictureSpec = picture;
        gHeld.header.slots = 1;
        gHeld.header.counter = 1;
        if (rebuild.path[0]) {
            gHeld.file = rebuild;
        } else {
            char file[kFSSpecPathRoom];
            GetFSSpecFolderName(picture, file, sizeof file);
            for (char* p = file; *p; ++p)
                if (*p == '/')
                    *p = '_';
            AppendTextBounded(kCatalogueExtension, file, sizeof file);
            gHeld.file = folder;
            SetFSSpecFileName(file, gHeld.file);
            if (long err = MakeFSSpecNameUnique(gHeld.file)) {
                DropHeld();
                return err;
            }
        }
        gHeld.present = true;
    } else {
        whole = FreeEntriesPastPixelFile() || gHeld.rewrite;
        same = HeldSlotOf(name);
        const long freeSlot = same < 0 ? HeldFreeSlot() : -1;
        if (same >= 0) {
            slot = uint32_t(same);
        } else if (freeSlot >= 0) {
            slot = uint32_t(freeSlot);
            ++gHeld.header.counter;
        } else {
            if (gHeld.header.slots >= kThumbMaxSlots)
                return kUlvraErrTooManyEntries;
            if (!GrowHeld()) {
                DropHeld();
                return kUlvraErrOutOfMemory;
            }
            slot = gHeld.header.slots++;
            std::memset(EntryBytes(slot), 0, kThumbEntrySize);
            ++gHeld.header.counter;
        }
    }

    sThumbEntry entry;
    entry.inUse = 1;
    entry.stamp = now;
    std::memcpy(entry.name, name, std::strlen(name) + 1);
    unsigned long dos = 0;
    GetFSSpecCreationDosTime(picture, dos);
    entry.created = uint32_t(dos);
    dos = 0;
    GetFSSpecModDosTime(picture, dos);
    entry.modified = uint32_t(dos);
    long fileSize = 0;
    GetFSSpecFileSize(picture, fileSize);
    entry.fileSize = uint32_t(fileSize);
    entry.width = entry.matchWidth = int32_t(thumbnail->Width());
    entry.height = entry.matchHeight = int32_t(thumbnail->Height());

    // The pixels first: a catalogue must never name a block that is not there.
    FSSpec pixels{};
    PixelFileOf(gHeld.file, pixels);
    long result = kUlvraNoError;
    {
        CImNavigator navigator(thumbnail, nullptr, 0, 0, nullptr);
        if (!navigator.IsValid()) {
            result = kUlvraErrOutOfMemory;
        } else {
            const uint64_t length = uint64_t(navigator.BytesPerRow()) * thumbnail->Height();
            long at = -1;
            long pixelFileSize = 0;
            if (GetFSSpecFileSize(pixels, pixelFileSize) == 0 && uint64_t(pixelFileSize) + length > kMaxPixelFileSize)
                result = kUlvraErrDiskFull;
            else
                result = WriteFSSpecFileBytes(pixels, 0, 0, navigator.B_(), at, long(length), 0);
            entry.stride = uint32_t(navigator.BytesPerRow());
            entry.offset = uint32_t(at);
            entry.length = uint32_t(length);
        }
    }
    if (result) {
        // The held copy may be ahead of the file now.
        DropHeld();
        return result;
    }
    ThumbEntryToBytes(entry, EntryBytes(slot));
    const uint64_t end = uint64_t(entry.offset) + entry.length;
    if (same >= 0)
        gHeld.index.Extend(end);
    else if (gHeld.index.IsValid())
        gHeld.index.Use(slot, name, end);
    gHeld.header.stamp = now;

    unsigned char header[kThumbHeaderSize];
    ThumbHeaderToBytes(gHeld.header, header);
    long at = 0;
    if (whole) {
        // A new catalogue, one rebuilt over a damaged file, or the held copy
        // in place of a file that went: written whole and cut after its last
        // slot.
        CMemBlock whole(kThumbHeaderSize + gHeld.header.slots * kThumbEntrySize, CMemPool::Data());
        if (!whole.IsValid()) {
            DropHeld();
            return kUlvraErrOutOfMemory;
        }
        std::memcpy(whole.Get(), header, sizeof header);
        std::memcpy(whole.Get() + kThumbHeaderSize, gHeld.entries->Get(), gHeld.header.slots * kThumbEntrySize);
        result = WriteFSSpecFileBytes(gHeld.file, 0, 0, whole.Get(), at, long(whole.Size()), 1);
    } else {
        at = long(kThumbHeaderSize + uint64_t(slot) * kThumbEntrySize);
        result = WriteFSSpecFileBytes(gHeld.file, 0, 0, EntryBytes(slot), at, long(kThumbEntrySize), 0);
        at = 0;
        if (result == 0)
            result = WriteFSSpecFileBytes(gHeld.file, 0, 0, header, at, long(sizeof header), 0);
    }
    if (result)
        DropHeld();
    else
        NoteHeldFile();
    return result;
}
