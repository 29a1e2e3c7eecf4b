// Images on device contexts, and images from 24- and 32-bit bitmaps: the
// application's resources, BMP files and bitmaps in memory.
#include "CImage.h"

#include "CImDib.h"

#include "foundation/CMemPool.h"
#include "foundation/CWindowsEnv.h"
#include "foundation/UlvraErrors.h"

#include <memory>

namespace {

constexpr unsigned long kFileHeader = 14;
constexpr unsigned long kInfoHeader = 40;

uint32_t Le32(const unsigned char* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Opens a file of its own (made on the given one's file spec) for
// reading, and reads both headers after checking the size and the "BM".
long OpenBmp(CFile& file, unsigned long& size, unsigned char* headers)
{
    if (long err = file.Open(CFile::kRead))
        return err;
    if (long err = file.GetSize(size))
        return err;
    if (size < kFileHeader + kInfoHeader)
        return kUlvraErrInvalidFormat;
    unsigned long count = kFileHeader + kInfoHeader;
    if (long err = file.Read(count, headers, true))
        return err;
    if (count != kFileHeader + kInfoHeader || headers[0] != 'B' || headers[1] != 'M')
        return kUlvraErrInvalidFormat;
    return kUlvraNoError;
}

struct SysBlock {
    char* p = nullptr;
    ~SysBlock() { CMemPool::DisposeSys(p); }
};

} // namespace

unsigned char CImage::Blit(HDC dc) { return Blit(dc, LogicalActiveOrigin()); }

unsigned char CImage::Blit(HDC dc, const C2iVector& at)
{
    const CiRect& a = ActiveArea();
    return Blit(dc, a, CiRect(at.y, at.x, at.y + a.Height(), at.x + a.Width()));
}

unsigned char CImage::Blit(HDC dc, const CiRect& source, const CiRect& destination)
{
    CImPlatformData data(this, 0, 0, nullptr);
    if (!data.IsValid())
        return 0;
    BlitRect(data, dc, source, destination);
    return 1;
}

void CImage::BlitRect(CImPlatformData& data, HDC dc, const CiRect& source, const CiRect& destination)
{
    CImage* image = data.Image();
    const CiRect c = CiRect::Intersection(source, image->TotalArea());
    if (c.Empty())
        return;
    const int x = destination.left + (c.left - source.left);
    const int y = destination.top + (c.top - source.top);
    char* bits = image->Get() + size_t(c.top) * image->BytesPerRow() + size_t(c.left) * 4;
    const CImRowView block(reinterpret_cast<CImVector*>(bits), image->BytesPerRow(),
        static_cast<unsigned long>(c.Width()), static_cast<unsigned long>(c.Height()));
    void* drawDib = CWindowsEnv::OSDrawDibHandle();
    if (CWindowsEnv::OSScreenDepth() <= 8 && drawDib && block.bytesPerRow % 4 == 0) {
        // Palette screens: DrawDib takes bottom-up rows, so the rows of the
        // block are turned over in place for the call and back after it.
        CImSwapper swapper(image, &c);
        BITMAPINFO info = data.ImageMap();
        info.bmiHeader.biWidth = LONG(block.bytesPerRow / 4);
        info.bmiHeader.biHeight = LONG(block.height);
        DrawDibDraw(drawDib, dc, x, y, int(block.width), int(block.height), &info.bmiHeader, bits, 0, 0,
            int(block.width), int(block.height), DDF_SAME_HDC);
    } else {
        CImDib::Transfer(StretchDIBits, dc, x, y, block);
    }
    GdiFlush();
}

HBITMAP CImage::RasterizePicture()
{
    HDC screen = GetDC(nullptr);
    if (!screen)
        return nullptr;
    const CiRect& a = ActiveArea();
    HBITMAP bitmap = nullptr;
    if (HDC memory = CreateCompatibleDC(screen)) {
        bitmap = CreateCompatibleBitmap(screen, a.Width(), a.Height());
        if (bitmap) {
            HGDIOBJ previous = SelectObject(memory, bitmap);
            // The active area itself, wherever it starts in the image.
            const unsigned char drawn = Blit(memory, a, CiRect(0, 0, a.Height(), a.Width()));
            SelectObject(memory, previous);
            if (!drawn) {
                DeleteObject(bitmap);
                bitmap = nullptr;
            }
        }
        DeleteDC(memory);
    }
    ReleaseDC(nullptr, screen);
    return bitmap;
}

unsigned char CImage::PictDimensions(long id, unsigned long& width, unsigned long& height)
{
    return PictDimensions(CWindowsEnv::GetDIBResource(id), width, height);
}

unsigned char CImage::PictDimensions(const CFile& given, unsigned long& width, unsigned long& height)
{
    CFile file(given.FileSpec());
    unsigned long size = 0;
    unsigned char headers[kFileHeader + kInfoHeader];
    if (OpenBmp(file, size, headers) != kUlvraNoError)
        return 0;
    width = Le32(headers + kFileHeader + 4);
    height = Le32(headers + kFileHeader + 8);
    return 1;
}

unsigned char CImage::PictDimensions(const BITMAPINFOHEADER* header, unsigned long& width, unsigned long& height)
{
    if (!header)
        return 0;
    width = static_cast<unsigned long>(header->biWidth);
    height = static_cast<unsigned long>(header->biHeight);
    return 1;
}

unsigned char CImage::From(long id, unsigned char processAlpha)
{
    // The resource's size bounds what its header may claim.
    const BITMAPINFOHEADER* header = CWindowsEnv::GetDIBResource(id);
    if (!header)
        return 0;
    return From(header, CWindowsEnv::GetResourceSize(RT_BITMAP, id), processAlpha);
}

unsigned char CImage::From(const CFile& file, unsigned char processAlpha) { return FromFile_(file, processAlpha) == 0; }

long CImage::FromFile_(const CFile& given, unsigned char processAlpha)
{
    CFile file(given.FileSpec());
    unsigned long size = 0;
    unsigned char headers[kFileHeader + kInfoHeader];
    if (long err = OpenBmp(file, size, headers))
        return err;
    const unsigned long length = size - kFileHeader;
    SysBlock block;
    block.p = CMemPool::AllocateSys(length);
    if (!block.p)
        return kUlvraErrOutOfMemory;
    if (long err = file.SetFilePos(CFile::kFromStart, long(kFileHeader)))
        return err;
    unsigned long count = length;
    if (long err = file.Read(count, block.p, true))
        return err;
    if (count != length)
        return kUlvraErrEOF;
    CImDibLayout layout;
    if (long err = CImDib::Layout(reinterpret_cast<const BITMAPINFOHEADER*>(block.p), length, layout))
        return err;
    return FromLayout_(layout, processAlpha) ? kUlvraNoError : kUlvraErrGeneric;
}

unsigned char CImage::From(const BITMAPINFOHEADER* header, unsigned char processAlpha)
{
    CImDibLayout layout;
    if (CImDib::Layout(header, CImDib::kUnknownLength, layout))
        return 0;
    return FromLayout_(layout, processAlpha);
}

unsigned char CImage::From(const BITMAPINFOHEADER* header, unsigned long length, unsigned char processAlpha)
{
    CImDibLayout layout;
    if (CImDib::Layout(header, length, layout))
        return 0;
    return FromLayout_(layout, processAlpha);
}

unsigned char CImage::FromLayout_(const CImDibLayout& layout, unsigned char processAlpha)
{
    const CiRect& a = ActiveArea();
    const CiRect target(a.top, a.left,
        a.top + long(std::min<unsigned long>(static_cast<unsigned long>(a.Height()), layout.height)),
        a.left + long(std::min<unsigned long>(static_cast<unsigned long>(a.Width()), layout.width)));
    if (target.Empty())
        return 1;
    CImNavigator nav(this, &target, 1, 0, nullptr);
    if (!nav.IsValid())
        return 0;
    CImDib::CopyRows(layout, nav.View());
    return processAlpha ? ProcessAlphaChannel() : 1;
}

namespace {

template <class Source>
CImage* CreateFromSource(CImCreation& creation, const CImParms& parms, const Source& source, unsigned char processAlpha)
{
    unsigned long width = 0, height = 0;
    if (!CImage::PictDimensions(source, width, height))
        return nullptr;
    creation.SetWidth(width);
    creation.SetHeight(height);
    std::unique_ptr<CImage> image(new CImage(creation, parms));
    if (!image || !image->IsValid() || !image->From(source, processAlpha))
        return nullptr;
    return image.release();
}

template <class Source>
CImage* CreateShadowed(CImCreation& creation, const CImParms& parms, const CShadowData& data, const Source& source,
    unsigned char processAlpha, CiRect* pictureArea)
{
    std::unique_ptr<CImage> picture(CreateFromSource(creation, CImParms(), source, processAlpha));
    if (!picture)
        return nullptr;
    if (pictureArea)
        *pictureArea = CiRect(0, 0, long(picture->Height()), long(picture->Width()));
    CImage* shadowed = picture->MakeShadow(creation, parms, data);
    if (shadowed && pictureArea) {
        const C2iVector o = shadowed->LogicalOrigin();
        pictureArea->Offset(-o.x, -o.y);
    }
    return shadowed;
}

} // namespace

CImage* CImage::CreateFrom(CImCreation& creation, const CImParms& parms, const CFile& file, unsigned char processAlpha)
{
    return CreateFromSource(creation, parms, file, processAlpha);
}

CImage* CImage::CreateFrom(
    CImCreation& creation, const CImParms& parms, const BITMAPINFOHEADER* header, unsigned char processAlpha)
{
    return CreateFromSource(creation, parms, header, processAlpha);
}

CImage* CImage::CreateFrom(CImCreation& creation, const CImParms& parms, const CShadowData& data, const CFile& file,
    unsigned char processAlpha, CiRect* pictureArea)
{
    return CreateShadowed(creation, parms, data, file, processAlpha, pictureArea);
}

CImage* CImage::CreateFrom(CImCreation& creation, const CImParms& parms, const CShadowData& data,
    const BITMAPINFOHEADER* header, unsigned char processAlpha, CiRect* pictureArea)
{
    return CreateShadowed(creation, parms, data, header, processAlpha, pictureArea);
}
