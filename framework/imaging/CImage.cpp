#include "CImage.h"

#include "CImArle.h"

#include "foundation/UlvraErrors.h"
#include "foundation/UlvraSys.h"

#include <cstring>
#include <utility>

const char* const kCImageResType = "ImageIV32ARGB";

CImParms::CImParms(unsigned char restore, const CImResRef& reference, const CSmRef& smReference, CSpStorageProc storage,
    CCFProcedure sscf, long priority)
    : CSuParms(restore, reference, smReference, storage ? storage : &CImage::StorageP, sscf, priority)
{
}

CImage::CImage(const CImCreation& creation)
    : CSpoolGrid(creation)
{
}

CImage::CImage(const CImCreation& creation, const CImParms& parms)
    : CSpoolGrid(creation, parms)
{
}

// The grid's own refusals end the program with the spool memory's texts.
CImage::CImage(const CImage& other)
    : CSpoolGrid(other)
{
}

CImage& CImage::operator=(const CImage& other)
{
    CSpoolGrid::operator=(other);
    return *this;
}

CImage::~CImage() = default;

unsigned char CImage::Resize(
    unsigned long width, unsigned long height, unsigned long bytesPerRow, unsigned char keep, unsigned char noLoad)
{
    return CSpoolGrid::Resize(4, width, height, bytesPerRow, keep, noLoad);
}

unsigned char CImage::Resize(unsigned long, unsigned long, unsigned long, unsigned long, unsigned char, unsigned char)
{
    Fatality_(__FILE__, __LINE__, "CImage::Resize(): illegal call to overloaded method");
}

unsigned char CImage::Swap(CImage& other) { return CSpoolGrid::Swap(other); }

unsigned char CImage::Swap(CSpoolGrid&)
{
    Fatality_(__FILE__, __LINE__, "CImage::Swap(): illegal call to overloaded method");
}

unsigned long CImage::ARLEMaxBytes(unsigned long pixels) { return CImArle::MaxBytes(pixels); }

// ------------------------------------------------------------------ swapper

CImSwapper::CImSwapper(CImage* image, const CiRect* area)
{
    if (!image || !image->IsValid())
        return;
    navigator = new CImNavigator(image, area, 0, 0, nullptr);
    Swapper();
}

CImSwapper::~CImSwapper()
{
    Swapper();
    delete navigator;
}

bool CImSwapper::IsValid() const { return navigator && navigator->IsValid() && navigator->Holder().IsHeld(); }

void CImSwapper::Swapper()
{
    if (!IsValid() || abort)
        return;
    const CImRowView v = navigator->View();
    if (v.height == 0)
        return;
    for (unsigned long i = 0, j = v.height - 1; i < j; ++i, --j)
        std::swap_ranges(v.Words(i), v.Words(i) + v.width, v.Words(j));
}

// ------------------------------------------------------------ platform data

CImPlatformData::CImPlatformData(CImage* image, unsigned char changed, unsigned char write, CHolderErrorProc error)
    : holder(image, changed, write, error, 1)
{
    if (!image || !holder.IsHeld())
        return;
    BITMAPINFOHEADER& h = map.bmiHeader;
    h.biSize = 40;
    h.biWidth = LONG(image->UnitsPerRow());
    h.biHeight = -LONG(image->TotalRows());
    h.biPlanes = 1;
    h.biBitCount = WORD(image->BytesPerUnit() * 8);
    h.biCompression = BI_RGB;
    this->image = image;
    valid = 1;
}

CImPlatformData::~CImPlatformData() { valid = 0; }
