/*
 * Loads transition libraries, splits the name list each one offers and makes transition objects
 * from those names. LoadPlugInsFrom has the folder walk call LoadPlugIn for the files it finds;
 * that adds one entry per name to names, constructors and afreshProcs, which are read with one
 * index. CreateTransition turns a name into such an index and leaves the making to
 * CreateTransitionAt. The function pointers in the tables point into the loaded libraries, so they
 * hold just as long as the manager keeps these loaded.
 */
#include "playback/CImTransMgr.h"

#include "playback/CPlugInWalk.h"

#include <elements/CFragment.h>

#include <foundation/CAppl.h>
#include <foundation/CFileSp.h>
#include <foundation/CMemPool.h>
#include <foundation/UlvraErrors.h>

#include <win32/Win32.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

CImTransMgr* gTransMgr = nullptr;

const CDynParms kTableParms(0, 32, 1.0f);

}  // namespace

CImTransMgr* GetTransMgr() { return gTransMgr; }
void SetTransMgr(CImTransMgr* manager) { gTransMgr = manager; }

CImTransMgr::CImTransMgr()
    : names(kTableParms), libraries(kTableParms), constructors(kTableParms), afreshProcs(kTableParms)
{
    valid = 1;
}

CImTransMgr::~CImTransMgr()
{
    if (CMemPool* pool = CMemPool::Objects())
        for (unsigned long i = 0; i < names.Count(); ++i)
            pool->Dispose(names[i]);
    names.RemoveAll();
    for (unsigned long i = 0; i < libraries.Count(); ++i)
        delete libraries[i];
    libraries.RemoveAll();
    // Another manager set as the global one in the meantime stays.
    if (gTransMgr == this)
        gTransMgr = nullptr;
}

long CImTransMgr::LoadPlugIns()
{
    CAppl* appl = CAppl::Appl();
    if (!appl)
        return kUlvraErrUnexpectedStatus;
    CFileSp folder;
    if (long err = appl->ResolveApplRelative(kPlugInFolder, folder))
        return err;
    return LoadPlugInsFrom(folder);
}

long CImTransMgr::LoadPlugInsFrom(const CFileSp& folder)
{
    return CPlugInWalk::LoadLibraries(folder, "transition", true, leftOut,
                                      [this](const char* base, const CFileSp* file) {
                                          return LoadPlugIn(base, file);
                                      });
}

long CImTransMgr::LoadPlugIn(const char*, const CFileSp* file)
{
    if (!file)
        return kUlvraNoError;
    std::unique_ptr<CFragment> fragment;
    if (long err = CPlugInWalk::OpenLibrary(*file, fragment))
        return err;
    TransListProc list = nullptr;
    // The three exports are looked up before a table is touched, so a library refused here leaves
    // no entries.
    if (long err = fragment->GetProcedure(kTransListExport, list))
        return err;
    if (!list)
        return kUlvraErrNotFound;
    TransConstructorProc constructor = nullptr;
    if (long err = fragment->GetProcedure(kTransConstructorExport, constructor))
        return err;
    if (!constructor)
        return kUlvraErrOutOfMemory;
    TransAfreshProc afresh = nullptr;
    // The third export is optional: its error is dropped, and null makes CreateTransitionAt answer
    // false for afresh.
    if (fragment->GetProcedure(kTransAfreshExport, afresh))
        afresh = nullptr;

    std::unique_ptr<char[]> text(new char[kListSize]);
    const char* offered = list();
    const size_t length = offered ? strnlen(offered, kListSize - 1) : 0;
    if (length)
        std::memcpy(text.get(), offered, length);
    // The buffer is not cleared by new, so this NUL ends the list. A list of 16384 characters or
    // more is cut after 16383.
    text[length] = 0;

    CFragment* kept = fragment.get();
    if (!libraries.AddItems(&kept, 1))
        return kUlvraErrOutOfMemory;
    // Given up after the table has the pointer; until then an early return still unloads the
    // library.
    fragment.release();

    CMemPool* pool = CMemPool::Objects();
    // Every piece between ';' is a name, also the empty one after a final
    // ';' and the one empty name of an empty list.
    const char* piece = text.get();
    for (;;) {
        const char* end = std::strchr(piece, ';');
        const size_t size = end ? size_t(end - piece) : std::strlen(piece);
        // The name is added last, so that no name stands without a constructor. For "Cut;Wipe" the
        // same constructor goes in twice, once for each name.
        if (!constructors.AddItems(&constructor, 1) || !afreshProcs.AddItems(&afresh, 1))
            return kUlvraErrOutOfMemory;
        char* block = pool ? pool->Allocate(kNameSize) : nullptr;
        if (!block)
            return kUlvraErrOutOfMemory;
        if (!names.AddItems(&block, 1)) {
            pool->Dispose(block);
            return kUlvraErrOutOfMemory;
        }
        // A name of 70 characters keeps 63 and is found by that shortened form.
        const size_t copied = std::min<size_t>(size, kNameSize - 1);
        std::memcpy(block, piece, copied);
        block[copied] = 0;
        if (!end)
            break;
        piece = end + 1;
    }
    return kUlvraNoError;
}

const char* CImTransMgr::TransitionName(long n) const
{
    if (n < 0 || n >= TransitionCount())
        return nullptr;
    return names[static_cast<unsigned long>(n)];
}

long CImTransMgr::IndexOfTransition(const char* name) const
{
    if (!name)
        return -1;
    // When two libraries offer the same name, the one loaded first answers; the other can be
    // reached by index.
    for (unsigned long i = 0; i < names.Count(); ++i)
        if (std::strcmp(names[i], name) == 0)
            return long(i);
    return -1;
}

long CImTransMgr::CreateTransition(CBaseTransition*& out, CImage* destination, CImage* from, CImage* to,
                                   const char* name, bool* afresh) const
{
    // A null or unknown name becomes Dissolve, and when that is not loaded, Cut.
    long index = IndexOfTransition(name);
    if (index < 0)
        index = IndexOfTransition(defaultName);
    if (index < 0)
        index = IndexOfTransition(fallbackName);
    if (index < 0)
        return kUlvraErrNotFound;
    return CreateTransitionAt(out, destination, from, to, index, afresh);
}

long CImTransMgr::CreateTransitionAt(CBaseTransition*& out, CImage* destination, CImage* from, CImage* to,
                                     long index, bool* afresh) const
{
    if (index < 0 || index >= TransitionCount() || index >= long(constructors.Count()))
        return kUlvraErrGeneric;
    const auto i = static_cast<unsigned long>(index);
    // The name goes along, as one constructor may serve several of them.
    CBaseTransition* made = constructors[i](names[i], destination, from, to);
    if (!made || !made->valid) {
        delete made;
        return kUlvraErrGeneric;
    }
    out = made;
    if (afresh) {
        const TransAfreshProc says = i < afreshProcs.Count() ? afreshProcs[i] : nullptr;
        *afresh = says && says(names[i]) != 0;
    }
    return kUlvraNoError;
}

long CImTransMgr::DeleteTransition(CBaseTransition*& transition)
{
    delete transition;
    transition = nullptr;
    return kUlvraNoError;
}

float CImTransMgr::TransitionDuration(float baseSeconds, float speed)
{
    // Speed 0 doubles the base time, 0.5 gives 1.25 times and 1 half of it: 2 seconds become 4,
    // 2.5 or 1.
    return baseSeconds * ((1.0f - speed) * 1.5f + 0.5f);
}
