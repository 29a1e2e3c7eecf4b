// The front that reads one whole picture: it picks the reader from the
// format registry by the file's extension, opens it, and reads every row
// into an image, the caller's or a new one in the application's discard
// environment. It also answers a picture's size, resolution, depth and type.
#pragma once

#include "foundation/CBaseObject.h"

class CFileSp;
class CImFile;
class CImage;

class CImImageFile : public CBaseObject {
public:
    enum ESource : long { kSourceFile = 0, kSourceMemoryBlock = 4 };
    static constexpr long kDefaultRowsPerRead = 32;

    CImImageFile();
    CImImageFile(const CImImageFile&) = delete;
    CImImageFile& operator=(const CImImageFile&) = delete;
    ~CImImageFile() override;

    virtual void MarkFileMissing() { flags |= 1; }
    virtual bool IsValid() { return valid != 0; }
    // These need a reader: use them after a successful Open only.
    virtual long NumRows();
    virtual long ReaderMode() { return readerMode; }
    virtual long NativeWidth();
    virtual long NativeHeight();
    virtual long Width();
    virtual long Height();
    virtual float HDPI();
    virtual float VDPI();
    virtual float StoredBitdepth();
    virtual long FileType();
    virtual void SetReader(CImFile* newReader);
    virtual CImFile* Reader() { return reader; }
    virtual long Open(const CFileSp& file, long source, long mode);
    // Reads every row into image: the caller's, which must be valid and of
    // the picture's size, or a new one given to the caller when image is
    // null. 15, 9, 24 (cancelled) or the reader's error.
    virtual long ReadImage(CImage*& image);
    // For source 4 the file spec's path is "<key> <type code>": the key of a
    // block in the memory block registry. Rows per read 0 reads all rows in
    // one call.
    virtual long Open(const CFileSp& file, long source, long mode, long unused1, long unused2, long rowsPerRead);
    virtual bool FileMissing() { return (flags & 1) != 0; }

    bool IsOpened() const { return opened != 0; }

protected:
    unsigned char valid = 1;
    unsigned char opened = 0;
    CImFile* reader = nullptr;          // owned
    CBaseObject* auxiliary = nullptr;  // owned; set by subclasses
    long flags = 0;
    long readerMode = 0;
};

// Makes a new image of the size in the application's discard environment,
// with the parameters every image the library reads or renders gets; null
// when there is no such environment or no memory. The size is checked
// against the picture limits first.
CImage* NewOmbrixDiscardImage(long width, long height);
