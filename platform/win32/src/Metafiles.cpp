#include "DCDrawing.h"
#include "MetaCanvas.h"
#include "MetaRecords.h"

#include "win32/Win32Errors.h"
#include "win32/Win32Files.h"
#include "win32/Win32Kernel.h"
#include "win32/Win32Metafiles.h"

#include <uemf.h>
#include <uwmf.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace win32::meta {

namespace {

// Larger files are refused rather than read whole into memory.
constexpr uint64_t kMaxMetafileBytes = uint64_t(256) << 20;
constexpr uint32_t kPlaceableKey = 0x9AC6CDD7;
constexpr uint32_t kWmfHeaderBytes = 18;

thread_local Win32MetafileTextStats gLastTextStats{};

struct SMetafile {
    bool windows = false;  // Windows metafile records
    std::vector<uint8_t> bytes;
    ENHMETAHEADER header{};
    SWmfPicture picture;  // its records point into bytes
};

struct SRegistry {
    std::mutex lock;
    std::unordered_map<HENHMETAFILE, std::shared_ptr<SMetafile>> files;
};

SRegistry& Files()
{
    static auto* registry = new SRegistry;
    return *registry;
}

HENHMETAFILE Register(std::shared_ptr<SMetafile> file)
{
    auto handle = reinterpret_cast<HENHMETAFILE>(file.get());
    std::lock_guard<std::mutex> g(Files().lock);
    Files().files[handle] = std::move(file);
    return handle;
}

std::shared_ptr<SMetafile> Lookup(HENHMETAFILE handle)
{
    std::lock_guard<std::mutex> g(Files().lock);
    auto it = Files().files.find(handle);
    return it == Files().files.end() ? nullptr : it->second;
}

RECTL RectAt(CBytes b, uint64_t at) { return {b.I32(at), b.I32(at + 4), b.I32(at + 8), b.I32(at + 12)}; }

// An enhanced metafile: its header record, then records of at least 8
// bytes, multiples of 4, that all lie within the bytes its header counts,
// up to the end-of-file record.
bool ReadEmf(std::vector<uint8_t>&& bytes, SMetafile& out)
{
    CBytes b(bytes.data(), bytes.size());
    const uint32_t headerSize = b.U32(4);
    if (!b.Has(0, U_SIZE_EMRHEADER_MIN) || b.U32(0) != EMR_HEADER || headerSize < U_SIZE_EMRHEADER_MIN ||
        headerSize % 4 || !b.Has(0, headerSize) || b.U32(offsetof(U_EMRHEADER, dSignature)) != ENHMETA_SIGNATURE)
        return false;
    const uint64_t total = b.U32(offsetof(U_EMRHEADER, nBytes));
    if (total < headerSize || total > b.Size())
        return false;
    uint64_t at = 0;
    for (;;) {
        if (at == total)
            break;
        if (!b.Has(at, 8) || at + 8 > total)
            return false;
        const uint64_t size = b.U32(at + 4);
        if (size < 8 || size % 4 || size > total - at)
            return false;
        if (b.U32(at) == U_EMR_EOF)
            break;
        at += size;
    }
    ENHMETAHEADER& h = out.header;
    h.iType = b.U32(0);
    h.nSize = headerSize;
    h.rclBounds = RectAt(b, offsetof(U_EMRHEADER, rclBounds));
    h.rclFrame = RectAt(b, offsetof(U_EMRHEADER, rclFrame));
    h.dSignature = b.U32(offsetof(U_EMRHEADER, dSignature));
    h.nVersion = b.U32(offsetof(U_EMRHEADER, nVersion));
    h.nBytes = uint32_t(total);
    h.nRecords = b.U32(offsetof(U_EMRHEADER, nRecords));
    h.nHandles = b.U16(offsetof(U_EMRHEADER, nHandles));
    h.nDescription = b.U32(offsetof(U_EMRHEADER, nDescription));
    h.offDescription = b.U32(offsetof(U_EMRHEADER, offDescription));
    h.nPalEntries = b.U32(offsetof(U_EMRHEADER, nPalEntries));
    h.szlDevice = {b.I32(offsetof(U_EMRHEADER, szlDevice)), b.I32(offsetof(U_EMRHEADER, szlDevice) + 4)};
    h.szlMillimeters = {b.I32(offsetof(U_EMRHEADER, szlMillimeters)),
                        b.I32(offsetof(U_EMRHEADER, szlMillimeters) + 4)};
    if (headerSize >= offsetof(U_EMRHEADER, szlMicrometers)) {
        h.cbPixelFormat = b.U32(offsetof(U_EMRHEADER, cbPixelFormat));
        h.offPixelFormat = b.U32(offsetof(U_EMRHEADER, offPixelFormat));
        h.bOpenGL = b.U32(offsetof(U_EMRHEADER, bOpenGL));
    }
    bytes.resize(size_t(total));
    out.bytes = std::move(bytes);
    return true;
}

// A Windows metafile, a placeable header first or not: its 18-byte header,
// then records of at least 3 words that all lie within the bytes, up to
// the end-of-file record.
bool ReadWmf(std::vector<uint8_t>&& bytes, SMetafile& out)
{
    CBytes b(bytes.data(), bytes.size());
    uint64_t start = 0;
    SWmfPicture& p = out.picture;
    if (b.U32(0) == kPlaceableKey) {
        if (!b.Has(0, U_SIZE_WMRPLACEABLE))
            return false;
        p.placeable = true;
        for (int i = 0; i < 4; ++i)
            p.box[i] = b.I16(offsetof(U_WMRPLACEABLE, Dst) + uint64_t(i) * 2);
        start = U_SIZE_WMRPLACEABLE;
    }
    const uint16_t type = b.U16(start), words = b.U16(start + 2), version = b.U16(start + 4);
    if (!b.Has(start, kWmfHeaderBytes) || (type != 1 && type != 2) || words != kWmfHeaderBytes / 2 ||
        (version != 0x0100 && version != 0x0300))
        return false;
    p.objects = b.U16(start + 10);
    uint64_t at = start + kWmfHeaderBytes, count = 0;
    for (;;) {
        if (!b.Has(at, 6)) {
            // A few bytes of padding may follow the last record.
            if (b.Size() - at < 6)
                break;
            return false;
        }
        const uint64_t size = uint64_t(b.U32(at)) * 2;
        if (size < 6 || !b.Has(at, size))
            return false;
        ++count;
        if (b.U16(at + 4) == 0)
            break;
        at += size;
    }
    // The picture's frame in 0.01 mm: the placeable box at its units per
    // inch, or what the caller's description or reference device says.
    ENHMETAHEADER& h = out.header;
    h.iType = EMR_HEADER;
    h.nSize = sizeof(ENHMETAHEADER);
    h.dSignature = ENHMETA_SIGNATURE;
    h.nVersion = 0x10000;
    h.nBytes = uint32_t(std::min<uint64_t>(b.Size() - start, UINT32_MAX));
    h.nRecords = uint32_t(count + 1);
    h.nHandles = WORD(std::min<uint32_t>(uint32_t(p.objects) + 1, 0xFFFF));
    out.windows = true;
    out.bytes = std::move(bytes);
    p.records = CBytes(out.bytes.data() + start, out.bytes.size() - start);
    return true;
}

bool ReadWholeFile(LPCSTR name, std::vector<uint8_t>& bytes)
{
    HANDLE file = CreateFileA(name, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                              nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD high = 0;
    const DWORD low = GetFileSize(file, &high);
    const uint64_t size = (uint64_t(high) << 32) | low;
    if (low == INVALID_FILE_SIZE && GetLastError() != ERROR_SUCCESS) {
        CloseHandle(file);
        return false;
    }
    if (size > kMaxMetafileBytes) {
        CloseHandle(file);
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return false;
    }
    bytes.resize(size_t(size));
    DWORD read = 0;
    const BOOL ok = ReadFile(file, bytes.data(), DWORD(size), &read, nullptr);
    CloseHandle(file);
    if (!ok || read != size) {
        SetLastError(ERROR_READ_FAULT);
        return false;
    }
    return true;
}

}  // namespace

}  // namespace win32::meta

using namespace win32;
using namespace win32::meta;

HENHMETAFILE GetEnhMetaFileA(LPCSTR name)
{
    std::vector<uint8_t> bytes;
    if (!name || !ReadWholeFile(name, bytes))
        return nullptr;
    auto file = std::make_shared<SMetafile>();
    if (!ReadEmf(std::move(bytes), *file)) {
        SetLastError(ERROR_INVALID_DATA);
        return nullptr;
    }
    return Register(std::move(file));
}

UINT GetEnhMetaFileHeader(HENHMETAFILE metafile, UINT size, ENHMETAHEADER* header)
{
    auto file = Lookup(metafile);
    if (!file) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    if (!header)
        return sizeof(ENHMETAHEADER);
    const UINT n = std::min<UINT>(size, sizeof(ENHMETAHEADER));
    std::memcpy(header, &file->header, n);
    return n;
}

HENHMETAFILE SetWinMetaFileBits(UINT size, const BYTE* bits, HDC reference, const METAFILEPICT* picture)
{
    if (!bits || size == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // The reference device's size gives the frame when nothing else does.
    int width = reference ? GetDeviceCaps(reference, HORZRES) : 0;
    int height = reference ? GetDeviceCaps(reference, VERTRES) : 0;
    if (width <= 0 || height <= 0) {
        width = 640;
        height = 480;
    }
    auto file = std::make_shared<SMetafile>();
    if (!ReadWmf(std::vector<uint8_t>(bits, bits + size), *file)) {
        SetLastError(ERROR_INVALID_DATA);
        return nullptr;
    }
    ENHMETAHEADER& h = file->header;
    const SWmfPicture& p = file->picture;
    // 96 pixels an inch on the reference device.
    h.szlDevice = {width, height};
    h.szlMillimeters = {LONG(int64_t(width) * 254 / 960), LONG(int64_t(height) * 254 / 960)};
    int64_t frameW = int64_t(width) * 2540 / 96, frameH = int64_t(height) * 2540 / 96;
    if (picture && (picture->mm == MM_ANISOTROPIC || picture->mm == MM_ISOTROPIC) && picture->xExt > 0 &&
        picture->yExt > 0) {
        frameW = picture->xExt;
        frameH = picture->yExt;
    } else if (p.placeable) {
        const uint16_t perInch = CBytes(file->bytes.data(), file->bytes.size()).U16(offsetof(U_WMRPLACEABLE, Inch));
        const int64_t w = int64_t(p.box[2]) - p.box[0], hh = int64_t(p.box[3]) - p.box[1];
        if (perInch > 0 && w != 0 && hh != 0) {
            frameW = (w < 0 ? -w : w) * 2540 / perInch;
            frameH = (hh < 0 ? -hh : hh) * 2540 / perInch;
        }
    }
    h.rclFrame = {0, 0, LONG(std::min<int64_t>(frameW, INT32_MAX)), LONG(std::min<int64_t>(frameH, INT32_MAX))};
    h.rclBounds = {0, 0, LONG(std::min<int64_t>(frameW * 96 / 2540, INT32_MAX)),
                   LONG(std::min<int64_t>(frameH * 96 / 2540, INT32_MAX))};
    return Register(std::move(file));
}

BOOL PlayEnhMetaFile(HDC dc, HENHMETAFILE metafile, const RECT* rect)
{
    auto file = Lookup(metafile);
    if (!file) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (!rect) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const RECT r = *rect;
    gLastTextStats = Win32MetafileTextStats{};
    const bool drawn = DrawOnDC(dc, [&](const SDrawTarget& target) {
        CMetaCanvas canvas(target);
        if (!canvas.IsValid()) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return false;
        }
        if (file->windows)
            PlayWmf(canvas, file->picture, r);
        else
            PlayEmf(canvas, CBytes(file->bytes.data(), file->bytes.size()), file->header, r);
        gLastTextStats = canvas.TextStats();
        return true;
    });
    return drawn ? TRUE : FALSE;
}

void Win32LastMetafileTextStats(Win32MetafileTextStats* stats)
{
    if (stats)
        *stats = gLastTextStats;
}

BOOL DeleteEnhMetaFile(HENHMETAFILE metafile)
{
    std::lock_guard<std::mutex> g(Files().lock);
    if (!Files().files.erase(metafile)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}
