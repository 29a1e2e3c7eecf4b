// Image links: the handle on one picture the program uses without holding
// its pixels (a picture file, a picture in a memory block, or one still to be
// acquired). A link caches the picture's information once read, tells
// whether the picture is reachable and carries four words of the program's
// own data. CImLink2 holds the static operations on links, among them the
// 608-byte big-endian record that show files keep a link in.
#pragma once

#include <foundation/CBaseObject.h>
#include <foundation/CFileSp.h>
#include <foundation/CVector.h>

#include "frame/sSaveImageParams.h"
#include <win32/Win32Types.h>

#include <cstdint>

enum eInternalImageFormat : long;
enum eLoadMode : long;

class CImage;
class CImImageFile;
class CMemBlock;
class CMrImage;
class CStack;
template <typename T>
class CSpoolDynTable;

enum EAcquireType : long {
    kAcquireFile = 0,
    kAcquireTwain = 1,
    kAcquirePlugin = 2,
    kAcquireUnsupported = 3,
    kAcquireMemBlock = 5,
    kAcquireNone = 6,
};

enum eOnlineStatus : long {
    kOnlineReachable = 0,
    kOnlineMissingOnPresentDrive = 1,  // never given: the file layer cannot tell it from 2
    kOnlineNotReachable = 2,
    kOnlineUndetermined = 3,
};

class CImLink : public CBaseObject {
public:
    static constexpr unsigned long kImageNameRoom = 32;  // 31 characters and the terminator

    CImLink();
    CImLink(const CImLink& other);
    CImLink& operator=(const CImLink& other);
    ~CImLink() override;

    virtual long SetTwainSpec();
    virtual long FileInfo();
    virtual long CopyImageInfoFromImImageFile(CImImageFile& file);
    virtual bool IsValid() const { return valid != 0; }
    virtual bool IsLinked() const { return infoKnown != 0; }
    virtual eOnlineStatus OnlineStatus() const { return onlineStatus; }
    virtual EAcquireType AcquireType() const { return acquireType; }
    virtual eOnlineStatus DetermineOnlineStatus();
    virtual long SetFileSpec(const CFileSp& file);
    virtual void SetImageName(const char* name);
    virtual long SetImageName(const CFileSp& file);
    virtual const char* ImageType();
    virtual C2iVector ImageSize();
    virtual void ImageDPI(float& horizontal, float& vertical);
    virtual long GetOriginalImageBitdepth();
    virtual CFileSp& FileSpec() { return fileSpec; }
    virtual const char* FileName();
    virtual const char* ImageName() const { return imageName; }
    virtual void SetImageDescription(char* const text) { description = text; }
    virtual char* ImageDescription() const { return description; }
    // A small image of the picture, about size pixels on its longer side,
    // from the thumbnail cache or rendered (when render is set) and then
    // cached: 0 with the caller's image, 1 when none is given, or an error.
    virtual long Thumbnail(CImage*& thumbnail, long size, unsigned char needOnline, unsigned char needUpToDate,
                           unsigned char needSize, unsigned char* upToDate, unsigned char* sizeMatches,
                           unsigned char render);
    // Saves a multi-resolution picture through the save dialog, named after
    // this link; the form with newLink also gives a link to the written file
    // (the caller's).
    virtual long SaveImage(CMrImage* image, CImLink*& newLink, unsigned long bits, float hdpi, float vdpi,
                           unsigned char& popup, SaveImageCallback before, SaveImageCallback after);
    virtual long SaveImage(CMrImage* image, unsigned long bits, float hdpi, float vdpi, unsigned char& popup,
                           SaveImageCallback before, SaveImageCallback after);
    virtual long PrintImage(CMrImage* image);

    unsigned long UserData0() const { return userData[0]; }
    unsigned long UserData1() const { return userData[1]; }
    unsigned long UserData2() const { return userData[2]; }
    unsigned long UserData3() const { return userData[3]; }
    void SetUserData0(unsigned long v) { userData[0] = v; }
    void SetUserData1(unsigned long v) { userData[1] = v; }
    void SetUserData2(unsigned long v) { userData[2] = v; }
    void SetUserData3(unsigned long v) { userData[3] = v; }

    // The cached information as it stands, without reading it first.
    long TypeCode() const { return typeCode; }
    long Width() const { return width; }
    long Height() const { return height; }
    float HorizontalDPI() const { return hdpi; }
    float VerticalDPI() const { return vdpi; }
    long BitDepth() const { return bitDepth; }
    unsigned char LinkFlag() const { return linkFlag; }

    // A copy of a file link's data for this process only (the caller owns
    // the block); null for other links or without memory.
    CMemBlock* Flatten() const;
    // Takes the data of a block made by Flatten; 2 for any other block.
    long Expand(const CMemBlock& block);

    static long CopyCImLinkAbsoluteData(const CImLink* from, CImLink* to);

    // The library's start, once per process (every link's construction asks
    // for it), and its stop at the end of the program's run, which stores
    // the preferences. Both give 0.
    static long Initialize();
    static long Terminate();
    // A new file link for the file; 0 and the link, or the error.
    static long Acquire(CImLink*& out, CFileSp& file);
    // One link of the type: 0 a file chosen in the open dialog, 1 the TWAIN
    // source and 2 an acquire plug-in (both asked at loading), 5 the picture
    // file held in the block, of the type code. A memory-block link names
    // the block by a key of the memory block registry: the block's owner
    // removes it from the registry (UnregisterBlock) before deleting it.
    // 0 and the link, 24 on cancel, 15 for another type, 9 without memory.
    static long Acquire(CImLink*& out, HWND owner, EAcquireType type, CMemBlock* block, unsigned long typeCode);
    // Links appended to the table, made in the application's spool
    // environment when none is given: 0 every picture of a folder (the one
    // chosen with the dialog flag, else the given one, else the default
    // picture folder) not linked in the table yet, 1 one link for the
    // default TWAIN source; 2 does nothing and gives 1. The caller owns the
    // table and its links; a table made here is deleted with its links on
    // any error.
    static long Acquire(CSpoolDynTable<CImLink*>*& table, EAcquireType type, unsigned char dialog, CFileSp* folder);
    // Lets the user choose the TWAIN source; 0, 24 on cancel.
    static long SelectTwainSource();

    // The picture into a new image owned by the caller. A choice that
    // loads nothing gives 0 and no image. 15 for an invalid link or an
    // unsupported type, 9 without memory, or the reader's or plug-in's
    // error; a failed load leaves the cached information as it was.
    virtual long LoadImage(CImage*& image);
    // The same into a new multi-resolution image, read in bands of 256
    // rows; with the Control key down a file link goes to the file-format
    // plug-ins only.
    virtual long LoadImage(CMrImage*& image);

    // Whether the table holds a file link to exactly this path (case
    // matters), walking from the last entry.
    static bool LinkExists(CSpoolDynTable<CImLink*>* table, const CFileSp* file);
    static CImLink* FindSameLink(CSpoolDynTable<CImLink*>* table, CImLink* link);

protected:
    friend class CImLink2;

    long ReadFileInfo_();
    long RenderThumbnail_(long size, CImage*& thumbnail);
    // What a plug-in or source told about the picture it delivered.
    void TakePluginInfo(long width, long height, float hdpi, float vdpi, long bitDepth, unsigned long typeCode);
    // A picture from a plug-in (with its information taken), and one from
    // the link's own source: the TWAIN or acquire popup, then the plug-in.
    long LoadFromPlugin_(char* name, long nameLength, eInternalImageFormat kind, const FSSpec* file, eLoadMode mode,
                         void*& loaded);
    long LoadFromSource_(eInternalImageFormat kind, void*& loaded);

    unsigned char valid = 1;
    eOnlineStatus onlineStatus = kOnlineUndetermined;
    unsigned char infoKnown = 0;
    unsigned long userData[4] = {};
    EAcquireType acquireType = kAcquireNone;
    long typeCode = 0;
    char imageName[kImageNameRoom] = {};
    char* description = nullptr;
    long width = 0;
    long height = 0;
    float hdpi = 0;
    float vdpi = 0;
    long bitDepth = 0;
    unsigned char linkFlag = 1;
    CFileSp fileSpec;
};

// The links that the acquire operations make.
class CImLink_Local : public CImLink {
public:
    CImLink_Local() = default;
    CImLink_Local(const CImLink_Local&) = default;
    CImLink_Local& operator=(const CImLink_Local&) = default;
    ~CImLink_Local() override;
};

// A new CImLink_Local for the file, with its spec and image name: 0, the
// error of either (also in err_, the link deleted), 9 without memory.
long MakeFileLink(const CFileSp& file, CImLink*& link);

class CImLink2 : public CBaseObject {
public:
    // The show record of one file link.
    static constexpr unsigned long kShowRecordSize = 608;
    static constexpr unsigned long kShowPathRoom = 512;

    // Reads the information first when it is not known.
    static long GetImageTypeCode(CImLink* link, long& typeCode);

    // Pushes the record of a file link; any other link pushes nothing and
    // gives 0.
    static long ShowFlatten(CImLink* link, CStack& stack);
    // Pops one record. A record that cannot be taken whole, is not of a file
    // link (2) or carries values no picture has (8) leaves the link as it
    // was; the caller drops it.
    static long ShowExpand(CImLink* link, CStack& stack);

    // Saving through the save dialog with the remembered save request: the
    // link (or none) names the proposed file and gives the resolutions and
    // depth the arguments leave at 0; non-zero type, option and extension
    // arguments replace the request's. The chosen file is remembered.
    static long SaveImageCommon(CImLink* link, void* image, unsigned long bits, float hdpi, float vdpi,
                                unsigned char& popup, SaveImageCallback before, SaveImageCallback after,
                                long multiResolution, unsigned long typeCode, long option, const char* extension);
    // The same, and a link to the written file (the caller's) when the save
    // wrote one; the link is required.
    static long SaveImageWithLinkCommon(CImLink* link, void* image, CImLink*& newLink, unsigned long bits,
                                        float hdpi, float vdpi, unsigned char& popup, SaveImageCallback before,
                                        SaveImageCallback after, long multiResolution, unsigned long typeCode,
                                        long option, const char* extension);
    static long SaveCImage(CImLink* link, CImage* image, unsigned long bits, float hdpi, float vdpi,
                           unsigned char& popup, SaveImageCallback before, SaveImageCallback after,
                           unsigned long typeCode, long option, const char* extension);
    static long SaveCImage(CImLink* link, CImage* image, CImLink*& newLink, unsigned long bits, float hdpi,
                           float vdpi, unsigned char& popup, SaveImageCallback before, SaveImageCallback after,
                           unsigned long typeCode, long option, const char* extension);
    // Prints at the link's horizontal resolution; a cancelled print dialog
    // gives 0.
    static long PrintCImage(CImLink* link, CImage* image);
};
