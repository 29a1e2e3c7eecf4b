/*
 * Keeps the one manager and the one table of image links, and loads pictures through them. The
 * acquire methods need the table that InitializeImLinkMgr makes; without it they fail and FindLink
 * finds nothing. Each of them gets its links from CImLink::Acquire, hands them to AddLink, and
 * deletes a link that the table did not take. The two loaders start from a link whose file may be
 * missing, look for the file in other places, and point the link at what they find before they
 * load. TerminateImLinkMgr takes everything down again: links, table, manager.
 */
#include "document/CImLinkMgr.h"

#include "document/CSavedFile.h"
#include "document/FileSpecHelpers.h"

#include <frame/COmbrix_Options.h>
#include <frame/OmbrixFrame.h>
#include <links/CImLink.h>

#include <foundation/CAppl.h>
#include <foundation/CFile.h>
#include <foundation/CFileSp.h>
#include <foundation/CHolder.h>
#include <foundation/CModality.h>
#include <foundation/CPlatform.h>
#include <foundation/CSpoolSys.h>
#include <foundation/CSpoolTable.h>
#include <foundation/UlvraErrors.h>
#include <foundation/UlvraSys.h>
#include <imaging/CImage.h>

#include <cstring>
#include <set>
#include <string>

namespace {

using CLinkTable = CSpoolDynTable<CImLink*>;

CImLinkMgr* gManager = nullptr;
// The manager's constructor reads the callback once, so it has to be installed before
// InitializeImLinkMgr; one set later is not run until another manager is made.
CImLinkMgrServices gServices;
CLinkTable* gTable = nullptr;

constexpr unsigned long kTableStep = 64;
// For the temporary tables of a folder acquisition, which live for one call of AcquireInto.
constexpr unsigned long kFolderTableStep = 4;

// Null stands for every failure: no application, no spool environment, or a table that comes up
// invalid. The caller owns the table.
CLinkTable* NewLinkTable(unsigned long step)
{
    CAppl* appl = CAppl::Appl();
    CSpoolSys* env = appl ? appl->SpoolEnv() : nullptr;
    if (!env)
        return nullptr;
    auto* table = new CLinkTable(CSdtCreation<CImLink*>(env, CDynParms(step, step, 1.0f)), CSdtParms<CImLink*>());
    if (table && !table->IsValid()) {
        delete table;
        return nullptr;
    }
    return table;
}

// A new link of the table for the file, whose content then replaces the
// link's; the link keeps its own identity.
long RelinkTo(CImLink* link, CFileSp& file, bool wholeCopy)
{
    CImLinkMgr* manager = GetImLinkMgr();
    if (!manager)
        return kUlvraErrOutOfMemory;
    CImLink* fresh = nullptr;
    if (long err = CImLink::Acquire(fresh, file)) {
        delete fresh;
        return err;
    }
    // The new link joins the table before anything is copied, so an error up to here leaves the
    // caller's link as it was. After this step the table owns the new link and nothing below may
    // delete it.
    if (long err = manager->AddLink(fresh)) {
        delete fresh;
        return err;
    }
    // LoadLinkImage asks for the whole assignment, LoadLinkThumbnail only for the part that
    // CopyCImLinkAbsoluteData copies.
    if (wholeCopy)
        *link = *fresh;
    else
        CImLink::CopyCImLinkAbsoluteData(fresh, link);
    return 0;
}

// The file of the link's name in the application's "images" folder, when it
// is there; -43 when it is not.
long FindInImagesFolder(CImLink* link, CFileSp& found)
{
    CAppl* appl = CAppl::Appl();
    if (!appl)
        return kUlvraErrFileNotFound;
    CFileSp folder;
    if (long err = appl->ResolveApplRelative(kImagesFolder, folder))
        return err;
    bool appended = false;
    // The name is appended below with no separator between, so the folder's path must end in one
    // once this call has returned.
    if (long err = folder.ResolveDirectory(appended))
        return err;
    // Stored paths may come from either system.
    const char* path = link->FileSpec().Path();
    // The name begins after the last separator of either kind: "C:\pics/a.jpg" gives "a.jpg", and
    // a path without a separator is its own name. A path that ends in a separator leaves an empty
    // name, which counts as not found; otherwise the folder itself would be tested.
    const char* name = path;
    for (const char* p = path; *p; ++p)
        if (*p == '\\' || *p == '/')
            name = p + 1;
    if (!*name)
        return kUlvraErrFileNotFound;
    const std::string candidate = std::string(folder.Path()) + name;
    // A path too long for a spec is answered as a missing file and does not reach Set.
    if (candidate.size() > CFileSp::kMaxSetPath)
        return kUlvraErrFileNotFound;
    if (long err = found.Set(candidate.c_str()))
        return err;
    return FileExists(found) ? 0L : long(kUlvraErrFileNotFound);
}

}  // namespace

// ---- the manager ------------------------------------------------------------

CImLinkMgr::CImLinkMgr()
{
    // The library's registry is built when it starts: the program's readers
    // go in after that.
    CImLink::Initialize();
    if (gServices.registerProgramReaders)
        gServices.registerProgramReaders();
    valid = 1;
}

CImLinkMgr::~CImLinkMgr() { valid = 0; }

CImLinkMgrServices& ImLinkMgrServices() { return gServices; }

long CImLinkMgr::AddLink(CImLink* link)
{
    if (!link)
        return kUlvraErrInvalidParameter;
    CLinkTable* table = GetImLinkTable();
    if (!table)
        return kUlvraErrOutOfMemory;
    // Held with 1 here, where the table is changed; FindLink, which only reads it, holds it
    // without.
    CHolder holder(table, 1);
    if (!holder.IsHeld())
        return kUlvraErrOutOfMemory;
    return table->Append(&link, 1) ? 0L : long(kUlvraErrOutOfMemory);
}

// Walks the table from its start, so of two links with the same path the one appended first is
// found. Null items and invalid links are passed over.
bool CImLinkMgr::FindLink(CImLink*& out, const CFileSp& spec)
{
    out = nullptr;
    CLinkTable* table = GetImLinkTable();
    if (!table)
        return false;
    CHolder holder(table);
    if (!holder.IsHeld())
        return false;
    const char* path = spec.Path();
    for (unsigned long i = 0; i < table->Count(); ++i) {
        CImLink* link = (*table)[i];
        if (!link || !link->IsValid())
            continue;
        if (std::strncmp(link->FileSpec().Path(), path, CFileSp::kPathRoom) == 0) {
            out = link;
            return true;
        }
    }
    return false;
}

// Makes a new link each time: two calls for one file append two links. FindLink is the way to
// share a link that is already there.
long CImLinkMgr::AcquireFile(CImLink*& out, CFileSp& spec)
{
    out = nullptr;
    CLinkTable* table = GetImLinkTable();
    if (!table)
        return kUlvraErrOutOfMemory;
    // Held before the file is acquired, so a table that cannot be held fails the call before a
    // link is made.
    CHolder holder(table);
    if (!holder.IsHeld())
        return kUlvraErrOutOfMemory;
    CImLink* link = nullptr;
    if (long err = CImLink::Acquire(link, spec)) {
        delete link;
        return err;
    }
    if (AddLink(link)) {
        delete link;
        return kUlvraErrOutOfMemory;
    }
    out = link;
    return 0;
}

long CImLinkMgr::AcquireByDialog(CImLink*& out)
{
    out = nullptr;
    CImLink* link = nullptr;
    long err = 0;
    {
        // The modality ends with this block, before the error is handled and the link is appended.
        COsModality modality;
        CPlatform* platform = CPlatform::Appl();
        err = CImLink::Acquire(link, platform ? platform->AppWindow() : nullptr, kAcquireFile, nullptr, 0);
    }
    if (err) {
        delete link;
        return err;
    }
    // Success without a link is turned into an error, so a result of 0 means that out is set.
    if (!link)
        return kUlvraErrOutOfMemory;
    if (AddLink(link)) {
        delete link;
        return kUlvraErrOutOfMemory;
    }
    out = link;
    return 0;
}

// Takes ownership of `found` and deletes it on every path. The first error decides what happens to
// the rest: when the second of three links cannot be appended, the first stays in the link table
// and the second and third are deleted. An error of the acquisition itself deletes every link it
// had put in.
long CImLinkMgr::AcquireInto(CSpoolDynTable<CImLink*>* found, unsigned char dialog, CFileSp* folder)
{
    long err = 0;
    if (dialog) {
        COsModality modality;
        err = CImLink::Acquire(found, kAcquireFile, 1, nullptr);
    } else {
        err = CImLink::Acquire(found, kAcquireFile, 0, folder);
    }
    {
        // The hold ends with this block, because the table is deleted right after it.
        CHolder holder(found);
        if (!holder.IsHeld()) {
            err = err ? err : long(kUlvraErrOutOfMemory);
        } else {
            // Links that do not reach the table are nobody's: they go with
            // the temporary table.
            for (unsigned long i = 0; i < found->Count(); ++i) {
                CImLink* link = (*found)[i];
                if (err || AddLink(link) != 0) {
                    delete link;
                    err = err ? err : long(kUlvraErrOutOfMemory);
                }
            }
        }
    }
    delete found;
    return err;
}

long CImLinkMgr::AcquireFolder(CFileSp* folder)
{
    CLinkTable* found = NewLinkTable(kFolderTableStep);
    if (!found)
        return kUlvraErrOutOfMemory;
    return AcquireInto(found, 0, folder);
}

long CImLinkMgr::AcquireFolderByDialog()
{
    CLinkTable* found = NewLinkTable(kFolderTableStep);
    if (!found)
        return kUlvraErrOutOfMemory;
    AcquireInto(found, 1, nullptr);
    if (CAppl* appl = CAppl::Appl())
        appl->Heartbeat(1, 1, 0);
    return 0;
}

// ---- start and end ------------------------------------------------------------

long InitializeImLinkMgr()
{
    // Only both standing counts as started. When an earlier call made the manager but no table,
    // this one keeps the manager and tries the table again.
    if (gManager && gTable)
        return 0;
    // Set before the manager is made, since its constructor initializes the link library.
    COmbrix_Options::Set_Option_EnablePSFilterPlugins(0);
    COmbrix_Options::Set_Option_AlwaysSavePSImportedImagesToTempFile(1);
    COmbrix_Options::Set_Option_PrintGreetingCards(0);
    COmbrix_Options::Set_Option_EnablePrintToFile(0);
    COmbrix_Strings::Set_Ombrix_MacPathname_String("keloos:os:ombrix");
    COmbrix_Strings::Set_ApplicationName_String("Orvane");
    COmbrix_Strings::Set_Application_Signature("ORVN");

    if (!gManager) {
        gManager = new CImLinkMgr();
        if (!gManager)
            return kUlvraErrOutOfMemory;
        if (!gManager->IsValid()) {
            delete gManager;
            gManager = nullptr;
            return kUlvraErrOutOfMemory;
        }
    }
    gTable = NewLinkTable(kTableStep);
    return gTable ? 0L : long(kUlvraErrOutOfMemory);
}

long TerminateImLinkMgr()
{
    if (gTable) {
        {
            // This hold must be released before the table is deleted below, which is why it has
            // its own block.
            CHolder holder(gTable);
            if (!holder.IsHeld())
                return kUlvraErrOutOfMemory;
            // A link appended twice is still one link.
            std::set<CImLink*> links;
            for (unsigned long i = 0; i < gTable->Count(); ++i)
                if (CImLink* link = (*gTable)[i])
                    links.insert(link);
            for (CImLink* link : links)
                delete link;
        }
        delete gTable;
        gTable = nullptr;
    }
    // Reached without a table too, so a manager left by a start that failed halfway is deleted as
    // well.
    delete gManager;
    gManager = nullptr;
    return 0;
}

CImLinkMgr* GetImLinkMgr() { return gManager; }

CSpoolDynTable<CImLink*>* GetImLinkTable() { return gTable; }

// ---- the loaders ------------------------------------------------------------------

long LoadLinkImage(CImage*& image, CImLink* link)
{
    image = nullptr;
    if (!link)
        return kUlvraErrInvalidParameter;
    // A file that is there is loaded and its error is final; the search below is for missing files
    // only.
    if (FileExists(link->FileSpec()))
        return link->LoadImage(image);

    // Only an error of the mapping or of the relinking ends the search here. When the mapped file
    // is missing, or is there and does not load, control goes on to the images folder below.
    if (CSavedFile* show = GetSavedFile()) {
        CFileSp mapped;
        if (long err = show->MapToMediaFolder(mapped, link->FileSpec()))
            return err;
        if (FileExists(mapped)) {
            if (long err = RelinkTo(link, mapped, true))
                return err;
            if (link->LoadImage(image) == 0)
                return 0;
            // Whatever the failed load left is deleted, so that the later load starts from null.
            delete image;
            image = nullptr;
        }
    }

    CFileSp found;
    if (long err = FindInImagesFolder(link, found))
        return err;
    if (long err = RelinkTo(link, found, true))
        return err;
    return link->LoadImage(image);
}

long LoadLinkThumbnail(CImage*& image, CImLink* link, long)
{
    image = nullptr;
    if (!link)
        return kUlvraErrInvalidParameter;
    if (!FileExists(link->FileSpec())) {
        // With a show open only the mapped path is tried and the images folder is not; without one
        // only the images folder is.
        if (CSavedFile* show = GetSavedFile()) {
            CFileSp mapped;
            if (long err = show->MapToMediaFolder(mapped, link->FileSpec()))
                return err;
            if (long err = RelinkTo(link, mapped, false))
                return err;
        } else {
            CFileSp found;
            if (long err = FindInImagesFolder(link, found))
                return err;
            // Only the file moves: no new link is made.
            link->FileSpec() = found;
        }
    }
    const long err = link->Thumbnail(image, 100, 0, 1, 1, nullptr, nullptr, 1);
    // A thumbnail made but not kept in the cache (a folder that cannot be
    // written) is still the picture's thumbnail.
    return image ? 0L : err;
}
