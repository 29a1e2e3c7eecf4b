// The front that writes one whole image through the writer the format
// registry makes for a type code.
#pragma once

#include "foundation/CBaseObject.h"
#include "foundation/CFileSp.h"

#include "foundation/CVector.h"
#include "foundation/CiRect.h"

class CExFile;
class CImage;
class CMrImage;
class CTiSpoolGrid;

class CExImageFile : public CBaseObject {
public:
    CExImageFile(const CFileSp& target, long typeCode, long option);
    CExImageFile(const CExImageFile&) = delete;
    CExImageFile& operator=(const CExImageFile&) = delete;
    ~CExImageFile() override;

    virtual bool IsValid() { return valid != 0; }
    virtual bool IsReady() { return ready != 0; }
    virtual long Begin(CImage* image, unsigned char moreThan24Bits, float hdpi, float vdpi);
    // Every row to the writer, as many passes as it asks for, then its
    // Finish; 15 before a successful Begin, 24 when the user cancels. The
    // file is left as written: the caller removes it after a failure.
    virtual long WriteRows();
    virtual long TypeCodeOfFileSpec(const CFileSp& file);

    CExFile* Writer() const { return writer; }

protected:
    unsigned char valid = 0;
    unsigned char ready = 0;
    long width = 0;
    long height = 0;
    CImage* image = nullptr;  // not owned
    CFileSp target;
    CExFile* writer = nullptr;  // owned
};

// Writes a multi-resolution image by copying it into a 32-row band image,
// band by band, so that the picture is never expanded whole.
class CExMrImageFile : public CExImageFile {
public:
    static constexpr long kBandRows = 32;

    CExMrImageFile(const CFileSp& target, long typeCode, long option);
    ~CExMrImageFile() override;

    long WriteRows() override;
    virtual long BeginMrImage(CMrImage* source, unsigned char moreThan24Bits, float hdpi, float vdpi);

protected:
    CMrImage* source = nullptr;  // not owned
    CImage* band = nullptr;      // owned: the 32-row image the rows go out from
};

// Restores a tiled grid's logical origin and active area when it goes.
class CMrImageStSaver : public CBaseObject {
public:
    explicit CMrImageStSaver(CTiSpoolGrid* grid);
    CMrImageStSaver(const CMrImageStSaver&) = delete;
    CMrImageStSaver& operator=(const CMrImageStSaver&) = delete;
    ~CMrImageStSaver() override;

private:
    CTiSpoolGrid* grid;
    C2iVector origin;
    CiRect area;
};
