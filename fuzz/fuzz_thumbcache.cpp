// A thumbnail catalogue and its pixel file: a 4-byte little-endian length,
// that many bytes of catalogue, then the pixel file. Every entry is checked
// in memory as the bytes stand; then both go to the cache folder on disk
// (the header made to name the pictures' folder, so that the library takes
// the catalogue for it), every entry is looked up through the library, which
// reads the files, and one thumbnail is stored over them.
#include "links/OmbrixThumbCache.h"

#include "FuzzReach.h"
#include "FuzzAppl.h"

#include "formats/CImImageFile.h"
#include "frame/OmbrixFileLayer.h"

#include <foundation/UlvraSys.h>
#include <imaging/CImage.h>

#include <win32/Win32.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr uint32_t kMaxLookups = 64;

// The application the library asks for its folder and makes its images in.
class CThumbFuzzAppl : public CFuzzAppl {
public:
    CThumbFuzzAppl() : CFuzzAppl(CApplParms("fuzz thumbcache", 16ul << 20, 16ul << 20, 64ul << 20)) {}
};

struct SCacheOnDisk {
    bool ready = false;
    CThumbFuzzAppl* appl = nullptr;
    fs::path app;       // the application folder, removed at the end
    fs::path pictures;  // the pictures' folder, which the catalogue names
    fs::path catalogue, pixels;
};

SCacheOnDisk& Disk()
{
    static SCacheOnDisk* disk = [] {
        auto* d = new SCacheOnDisk;
        UlvraSysInitialize_(0, 1);
        auto* appl = d->appl = new CThumbFuzzAppl;
        char temporary[MAX_PATH];
        const DWORD length = GetTempPathA(sizeof temporary, temporary);
        if (!appl->IsValid() || length == 0 || length >= sizeof temporary)
            return d;
        d->app = fs::path(temporary) / "thumbcache";
        d->pictures = d->app / "pictures";
        std::error_code ec;
        fs::create_directories(d->app / "keloos" / "data", ec);
        fs::create_directories(d->pictures, ec);
        std::ofstream(d->app / "keloos" / "data" / "ombrix.dat")
            << "orvane-resources 1\ntexts 151 {\n 0 \"\"\n 1 \"\"\n 2 \"\"\n 3 \"pictures\"\n 4 \"keloos\"\n"
               " 5 \"cache\"\n}\n";
        appl->persFolder = d->app.string() + "/";
        FSSpec cache{};
        if (ec || GetThumbCacheFolder(cache) != 0)
            return d;
        d->catalogue = fs::path(cache.path) / "pictures.rcs";
        d->pixels = fs::path(cache.path) / "pictures.pxl";
        d->ready = true;
        // The library stops as in the program, before its application: its
        // texts' scratch file goes with it, and the temporary folder can go.
        std::atexit([] {
            CImLink::Terminate();
            delete Disk().appl;
            UlvraSysTerminate_(0);
            std::error_code ignored;
            fs::remove_all(Disk().app, ignored);
        });
        return d;
    }();
    return *disk;
}

void Put(const fs::path& file, const unsigned char* bytes, uint64_t length)
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes), std::streamsize(length));
}

FSSpec PictureSpec(const char* name)
{
    FSSpec spec{};
    SetFSSpecPath((Disk().pictures / name).string().c_str(), spec);
    return spec;
}

// Through the library, from the files on disk: true when a thumbnail was
// read from them.
bool LookUpFromDisk(const unsigned char* catalogue, uint64_t length, const unsigned char* pixels,
                    uint64_t pixelSize)
{
    SCacheOnDisk& disk = Disk();
    if (!disk.ready)
        return false;
    std::vector<unsigned char> named(catalogue, catalogue + length);
    if (length >= kThumbHeaderSize) {
        const std::string folder = (disk.pictures / "a.jpg").string();
        std::memset(&named[kThumbFolderTextRoom + 8], 0, kFSSpecPathRoom);
        std::memcpy(&named[kThumbFolderTextRoom + 8], folder.data(), std::min<size_t>(folder.size(), kFSSpecPathRoom - 1));
    }
    Put(disk.catalogue, named.data(), named.size());
    Put(disk.pixels, pixels, pixelSize);
    ResetThumbnailCache();

    bool read = false;
    const uint64_t slots = length < kThumbHeaderSize ? 0 : (length - kThumbHeaderSize) / kThumbEntrySize;
    for (uint32_t slot = 0; slot < slots && slot < kMaxLookups; ++slot) {
        sThumbEntry entry;
        ThumbEntryFromBytes(named.data() + kThumbHeaderSize + uint64_t(slot) * kThumbEntrySize, entry);
        if (!entry.name[0])
            continue;
        CImage* thumbnail = nullptr;
        sThumbLookup found;
        if (LookUpThumbnail(PictureSpec(entry.name), entry.matchWidth, 0, 0, 0, thumbnail, found) == 0)
            read = true;
        delete thumbnail;
    }
    if (CImage* small = NewOmbrixDiscardImage(3, 2)) {
        StoreThumbnail(small, PictureSpec("stored.jpg"));
        delete small;
    }
    ResetThumbnailCache();
    return read;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4)
        return 0;
    const uint64_t length = uint64_t(data[0]) | uint64_t(data[1]) << 8 | uint64_t(data[2]) << 16 | uint64_t(data[3]) << 24;
    if (length > size - 4)
        return 0;
    const unsigned char* catalogue = data + 4;
    const unsigned char* pixels = catalogue + length;
    const uint64_t pixelSize = size - 4 - length;
    sThumbCatalogueHeader header;
    if (CheckThumbCatalogue(catalogue, length, header) == 0) {
        unsigned char image[kThumbHeaderSize];
        ThumbHeaderToBytes(header, image);
        std::vector<unsigned char> block;
        for (uint32_t slot = 0; slot < header.slots; ++slot) {
            sThumbEntry entry;
            ThumbEntryFromBytes(catalogue + kThumbHeaderSize + uint64_t(slot) * kThumbEntrySize, entry);
            FindThumbEntry(catalogue + kThumbHeaderSize, header.slots, entry.name);
            if (!IsUsableThumbEntry(entry, pixelSize))
                continue;
            block.assign(pixels + entry.offset, pixels + entry.offset + entry.length);
        }
    }
    if (LookUpFromDisk(catalogue, length, pixels, pixelSize))
        FuzzReached();
    return 0;
}
