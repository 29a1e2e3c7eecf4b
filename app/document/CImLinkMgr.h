// The image-link table: every picture, movie and Show Page the program
// shows is an image link of one table, which owns it; slides, pebbles and
// pages only point at links in it. A link appended stays until the end of
// the run. The manager acquires links into the table and finds them there,
// and the two loaders find a picture again when its file has moved.
//
// Threads: the table, its links and the open show file it relinks through
// have no lock of their own. The UI thread uses them; during a playback the
// pre-render thread reaches them through the pages it draws (LoadLinkImage),
// and both threads call in here only while they hold the playback baton, so
// that one thread at a time walks the table. A caller that has not got the
// baton while a playback runs must not call in.
#pragma once

#include <foundation/CBaseObject.h>

class CFileSp;
class CImage;
class CImLink;
template <typename T>
class CSpoolDynTable;

// The program's own page and movie readers read through the player's
// classes above the document: the program's start installs their
// registration, which every new manager runs.
struct CImLinkMgrServices {
    void (*registerProgramReaders)() = nullptr;
};
CImLinkMgrServices& ImLinkMgrServices();

class CImLinkMgr : public CBaseObject {
public:
    // Registers the program's page and movie readers with the image
    // library (once per process: the library keeps them), when installed.
    CImLinkMgr();
    CImLinkMgr(const CImLinkMgr&) = delete;
    CImLinkMgr& operator=(const CImLinkMgr&) = delete;
    ~CImLinkMgr() override;

    bool IsValid() const { return valid != 0; }

    // Appends a link, which the table owns from then on: 0, or 9 when there
    // is no table or it cannot be held or grown (the link is then not in it,
    // and still the caller's); 16 for no link.
    long AddLink(CImLink* link);
    // The first valid link of the table whose path is exactly the spec's
    // (letter case counts); out is null and the result false otherwise.
    bool FindLink(CImLink*& out, const CFileSp& spec);
    // A new link for the file, appended; out stays null on failure.
    long AcquireFile(CImLink*& out, CFileSp& spec);
    // One picture chosen in the library's open dialog, appended; 24 when the
    // user cancels, and the table is as it was.
    long AcquireByDialog(CImLink*& out);
    // Links for every picture of the folder, appended in the library's
    // order; the acquisition's error.
    long AcquireFolder(CFileSp* folder);
    // The same for a folder the user chooses; its error is not passed on.
    long AcquireFolderByDialog();

private:
    // Appends the links the acquisition puts in the temporary table, which
    // goes with the links that do not reach the link table.
    long AcquireInto(CSpoolDynTable<CImLink*>* found, unsigned char dialog, CFileSp* folder);

    unsigned char valid = 0;
};

// The image library's options and strings, the manager, then the table in
// the application's spool environment; 9 when either cannot be made. A
// second call while both stand does nothing.
long InitializeImLinkMgr();
// Deletes every link of the table, the table, then the manager; 9 when the
// table cannot be held (nothing is deleted then).
long TerminateImLinkMgr();
// Both null before InitializeImLinkMgr and after TerminateImLinkMgr.
CImLinkMgr* GetImLinkMgr();
CSpoolDynTable<CImLink*>* GetImLinkTable();

// The link's full picture, a new image the caller deletes. A missing file
// is looked for in the open show's media folder (with a show open the search
// ends there), else by its name in the application's "images" folder; a
// file found becomes a new link of the table whose content replaces the
// link's, so that whatever points at the link sees the new file. -43 when
// the picture is nowhere.
long LoadLinkImage(CImage*& image, CImLink* link);
inline long LoadLinkImage(CImage** image, CImLink* link)
{
    return image ? LoadLinkImage(*image, link) : 16L;
}
// Relinks a missing file the same way, then gives the link's thumbnail of
// size 100, rendered and cached when none is stored. The third argument is
// not read.
long LoadLinkThumbnail(CImage*& image, CImLink* link, long unused = 0);

// The folder beside the program where pictures of a moved installation are
// looked for.
inline constexpr const char* kImagesFolder = "images";
