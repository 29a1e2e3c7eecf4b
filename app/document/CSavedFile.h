// The open show file and its media folder. The file is open read-only while
// the show is merely open and read/write while it is saved; it is read and
// rewritten whole. The media folder lies beside it, named after it without
// its extension and with "Media" appended (trip.shw: tripMedia), and holds
// copies of the pictures, pages, movies and sounds the show uses, so that
// the show plays where its sources are not. One saved file is the current
// one; others are made to read other show files.
#pragma once

#include <foundation/CDynTable.h>
#include <foundation/CFile.h>

#include <string>

class CImLink;

class CSavedFile : public CFile {
public:
    // A copy's name is at most this long, and this many names are tried.
    static constexpr unsigned long kCopyNameLength = 27;
    static constexpr long kNameTries = 1024;

    // Read/write, created ('ORVN', 'Kshw' when either code is null) when it
    // is missing and create is set. A file with the read-only attribute or
    // on a read-only volume stays not open, and so does any other failure.
    CSavedFile(const CFileSp& spec, bool create, const char* creator, const char* type);
    // With permission 3 as above, falling back to read-only; without
    // create. Any other permission is tried once and the file counts as
    // open whatever the open gave: a failure shows at the first read.
    CSavedFile(const CFileSp& spec, long permission);
    CSavedFile(const CSavedFile&) = delete;
    CSavedFile& operator=(const CSavedFile&) = delete;
    ~CSavedFile() override;

    // The file is usable.
    bool IsOpen() const { return usable != 0; }

    // The whole file into out (resized to it); an empty file gives an empty
    // block. The first error; 9 when out cannot take it.
    long ReadAll(CMemBlock& out);
    // The file's content becomes data. The data go to a new file beside it,
    // which takes the file's place only once it is whole, so that a full
    // disk leaves the old show as it was. The file is open read/write
    // afterwards. The first error.
    long Rewrite(const CMemBlock& data, const char* creator, const char* type);

    // Media copies that the next save deletes (a text page's copy that an
    // edit replaced). 0, or 9 when the list cannot grow.
    long ListForDeletion(const CFileSp& copy);
    // A listed copy that is used again (an undone edit) is kept. 0.
    long UnlistForDeletion(const CFileSp& copy);
    const CDynTable<CFileSp>& FilesToDelete() const { return toDelete; }
    // Deletes every listed file (errors ignored) and empties the list; 0.
    long DeleteMediaCopies();

    // The media folder's path, without a separator at its end.
    std::string MediaFolderPath() const;
    // A free name in the media folder (made when missing) for a copy of the
    // source: its name with a number in front, cut to 27 characters; with
    // jpeg its extension becomes ".jpg". 0; -34 when 1024 names are taken;
    // 16 or 19 for a folder path too short or too long.
    long MakeMediaFileSpec(CFileSp& out, const CFileSp& source, bool jpeg);
    // The source itself when its file exists, else the file of its name in
    // the media folder; 0, or -43 with out the source when neither exists.
    long MapToMediaFolder(CFileSp& out, const CFileSp& source);
    // The source copied under a free name in the media folder.
    long CopyMediaFile(CFileSp& out, const CFileSp& source);
    // The link's file copied byte for byte into the media folder, and a new
    // link of the image-link table for the copy.
    long CopyPicture(CImLink*& out, CImLink* link);
    // The link's picture fitted into 640 x 480 (never enlarged) and written
    // as a JPEG into the media folder, and a new link of the table for it.
    long CopyPictureAsJpeg(CImLink*& out, CImLink* link);

    // The next name of the copy-name rule: a name that starts with digits
    // gets their number plus one in their place, any other "1" in front of
    // its first 26 characters; cut to 27 characters.
    static std::string NextCopyName(const std::string& name);
    // The JPEG copy's form of a name: its part from the last dot becomes
    // ".jpg" (appended without a dot).
    static std::string JpegCopyName(const std::string& name);
    // The target size of a JPEG copy of a w x h picture: 640 x 480 at most,
    // the proportions kept, never larger than the picture; false for a
    // picture without area.
    static bool JpegCopySize(long w, long h, long& targetWidth, long& targetHeight);

private:
    CDynTable<CFileSp> toDelete;
    unsigned char usable = 0;
};

// The current show file, null when no show file is open.
CSavedFile* GetSavedFile();
// Replaces the current saved file by a new one on spec (read/write, made
// when missing); 9 when it cannot be made (none is current then), else 0
// whether or not the file opened: the caller asks IsOpen.
long OpenSavedFile(const CFileSp& spec, const char* creator, const char* type);
// The same, read-only.
long OpenSavedFileReadOnly(const CFileSp& spec);
void CloseSavedFile();

// Copies the source file over dest in 64 KB pieces; dest is replaced only
// once the copy is whole. A missing source is told ("The file <path> cannot
// be found.") and gives -43.
long CopyFileData(const CFileSp& dest, const CFileSp& source);
// The bytes become dest's whole content the same way: a new file beside it
// renamed over it once written, so that a failure leaves dest as it was.
long WriteFileWhole(const CFileSp& dest, const void* data, unsigned long size, unsigned long type,
                    unsigned long creator);
