/*
 * Loads text animation libraries, pairs their records with names to show, and calls the libraries'
 * constructors to make animators. LoadPlugIn fills records and constructors side by side,
 * LoadDisplayNames builds a second list that points back at the records, and the sort then
 * reorders only that second list. A record index therefore selects a constructor and a display
 * index selects a name, and the two must not be mixed. Making an animator searches the records,
 * while a random choice draws from the display list. The records are used in place, so their
 * libraries stay loaded until the destructor.
 */
#include "playback/CAnimMgr.h"

#include "playback/CElem.h"
#include "playback/CPlugInWalk.h"
#include "shell/AppString.h"
#include "shell/DataResourceEnv.h"

#include <elements/CFragment.h>
#include <elements/CIxText.h>
#include <elements/CResourceEnv.h>

#include <foundation/CAppl.h>
#include <foundation/CFileSp.h>
#include <foundation/CMath.h>
#include <foundation/UlvraErrors.h>

#include <win32/Win32.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

// Not an owning pointer: SetAnimMgr only stores it, and the destructor clears it when it still
// names the dying manager.
CAnimMgr* gAnimMgr = nullptr;

const CDynParms kTableParms(0, 32, 1.0f);

struct SEnvDeleter {
    void operator()(CResourceEnv* e) const { delete e; }
};

// Cuts a name that is too long and always ends it with a NUL: a room of 128 keeps at most 127
// bytes. The room must be at least 1, because room - 1 is unsigned and would wrap at 0.
void CopyName(char* to, unsigned long room, std::string_view from)
{
    const size_t n = std::min<size_t>(from.size(), room - 1);
    std::memcpy(to, from.data(), n);
    to[n] = 0;
}

// Changes only A to Z, so the order does not depend on the locale and bytes outside ASCII pass
// through as they are.
char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

}  // namespace

CAnimMgr* GetAnimMgr() { return gAnimMgr; }
void SetAnimMgr(CAnimMgr* manager) { gAnimMgr = manager; }

CAnimMgr::CAnimMgr()
    : records(kTableParms), displayNames(kTableParms), libraries(kTableParms), constructors(kTableParms)
{
    valid = 1;
}

// The tables of pointers into the libraries are emptied first, and only then are the fragments
// deleted. The global pointer is cleared only if it is this manager, so destroying another one
// leaves the current one registered.
CAnimMgr::~CAnimMgr()
{
    records.RemoveAll();
    displayNames.RemoveAll();
    constructors.RemoveAll();
    for (unsigned long i = 0; i < libraries.Count(); ++i)
        delete libraries[i];
    libraries.RemoveAll();
    if (gAnimMgr == this)
        gAnimMgr = nullptr;
    valid = 0;
}

long CAnimMgr::LoadPlugIns()
{
    CAppl* appl = CAppl::Appl();
    if (!appl)
        return kUlvraErrUnexpectedStatus;
    CFileSp folder;
    if (long err = appl->ResolveApplRelative(kPlugInFolder, folder))
        return err;
    return LoadPlugInsFrom(folder);
}

// Names can only be matched once all records are in, and sorted once all names are in, so the
// three steps keep this order. If the names fail, the libraries loaded before them stay in the
// tables.
long CAnimMgr::LoadPlugInsFrom(const CFileSp& folder, CResourceEnv* names)
{
    if (long err = CPlugInWalk::LoadLibraries(folder, "animation", false, leftOut,
                                              [this](const char* base, const CFileSp* file) {
                                                  return LoadPlugIn(base, file);
                                              }))
        return err;
    if (long err = LoadDisplayNames(names))
        return err;
    SortDisplayNames();
    return kUlvraNoError;
}

long CAnimMgr::LoadPlugIn(const char*, const CFileSp* file)
{
    if (!file)
        return kUlvraNoError;
    // Holds the library until the table has taken it, so each early return before the release
    // below lets it go again.
    std::unique_ptr<CFragment> fragment;
    if (long err = CPlugInWalk::OpenLibrary(*file, fragment))
        return err;
    AnimListProc list = nullptr;
    if (long err = fragment->GetProcedure(kAnimListExport, list))
        return err;
    AnimConstructorProc constructor = nullptr;
    if (long err = fragment->GetProcedure(kAnimConstructorExport, constructor))
        return err;
    if (!list || !constructor)
        return kUlvraErrOutOfMemory;

    const SAnimRec* offered = list();
    // Counts the records before the end mark. A list of 1023 records with its end in the next
    // place is still accepted; with 1024 records before the end, the count reaches kMaxRecords and
    // the list is refused.
    unsigned long count = 0;
    while (offered && count < kMaxRecords && !offered[count].IsEnd())
        ++count;
    CFragment* kept = fragment.get();
    if (!libraries.AddItems(&kept, 1))
        return kUlvraErrOutOfMemory;
    fragment.release();
    if (!offered)
        return kUlvraNoError;
    if (count == kMaxRecords) {
        // No end among the records looked at: the library stays loaded and
        // adds nothing.
        // On the drawing thread the application keeps the notice for the UI
        // thread.
        const char* text = AppString(kTooManyText);
        if (CAppl* appl = CAppl::Appl())
            appl->NotifyError(text && *text ? text
                                            : "A text animation library lists too many animations and was left out.");
        return kUlvraNoError;
    }
    // The constructor is added once for each record, so constructors[i] belongs to records[i],
    // which CreateAnimator relies on. When either table cannot grow, both are cut back to this
    // count to keep the pairs aligned.
    const unsigned long recordsBefore = records.Count();
    for (unsigned long j = 0; j < count && j < kMaxRecords - 1; ++j) {
        SAnimRec* record = const_cast<SAnimRec*>(offered + j);
        if (!constructors.AddItems(&constructor, 1) || !records.AddItems(&record, 1)) {
            records.RemoveItems(recordsBefore, records.Count() - recordsBefore);
            constructors.RemoveItems(recordsBefore, constructors.Count() - recordsBefore);
            return kUlvraErrOutOfMemory;
        }
    }
    return kUlvraNoError;
}

// Gives each record one entry for every matching internal name, or its own name when nothing
// matches. A record listed twice in the names thus appears twice, and the display list can be
// longer than the records.
long CAnimMgr::LoadDisplayNames(CResourceEnv* names)
{
    // Owns only an environment opened here, never the caller's. It is declared before the texts
    // and holders that read from it, so it is destroyed after them.
    std::unique_ptr<CResourceEnv, SEnvDeleter> own;
    if (!names) {
        CResourceEnv* opened = nullptr;
        LoadDataResourceEnv(kDataFolder, kNamesFile, &opened);
        own.reset(opened);
        names = opened;
    }
    if (!names || !names->IsValid())
        return kUlvraErrNotFound;
    CIxText localized(names, "localizedAnimNames");
    CIxText internal(names, "internalAnimNames");
    if (!localized.IsValid() || !internal.IsValid())
        return kUlvraErrNotFound;
    CIxTxHolder holdLocalized(&localized);
    CIxTxHolder holdInternal(&internal);
    if (!holdLocalized.IsValid() || !holdInternal.IsValid())
        return kUlvraErrNotFound;
    // Entry k of one list translates entry k of the other, so only the common length is used:
    // lists of 10 and 8 give 8 pairs.
    const long pairs = std::min(localized.entries_(), internal.entries_());

    displayNames.RemoveAll();
    // Walking the records in load order makes entry 0 belong to record 0, which the sort then
    // leaves in place.
    for (unsigned long i = 0; i < records.Count(); ++i) {
        SAnimRec* record = records[i];
        const std::string_view name = record->Name();
        bool matched = false;
        for (long k = 0; k < pairs; ++k) {
            const char* candidate = internal.Text(k);
            if (!candidate || name != candidate)
                continue;
            matched = true;
            CDisplayName entry{record, {}};
            const char* shown = localized.Text(k);
            CopyName(entry.name, sizeof entry.name, shown ? shown : "");
            if (!displayNames.AddItems(&entry, 1))
                return kUlvraErrOutOfMemory;
        }
        if (matched)
            continue;
        CDisplayName entry{record, {}};
        CopyName(entry.name, sizeof entry.name, name);
        if (!displayNames.AddItems(&entry, 1))
            return kUlvraErrOutOfMemory;
    }
    return kUlvraNoError;
}

int CAnimMgr::CompareDisplayNames(const char* a, const char* b)
{
    const bool aEmpty = !a || !*a, bEmpty = !b || !*b;
    if (aEmpty || bEmpty)
        return aEmpty == bEmpty ? 0 : (aEmpty ? -1 : 1);
    for (;; ++a, ++b) {
        // Bytes from 0x80 up count as negative here, so they come before ASCII letters: 0xE9 is
        // -23, while 'a' is 97.
        const auto ca = static_cast<signed char>(LowerAscii(*a));
        const auto cb = static_cast<signed char>(LowerAscii(*b));
        if (ca != cb)
            return ca < cb ? -1 : 1;
        if (!ca)
            return 0;
    }
}

void CAnimMgr::SortDisplayNames()
{
    // With fewer than three entries at most one can move, so there is nothing to sort. The stable
    // sort further down keeps names that compare equal in load order.
    if (displayNames.Count() < 3)
        return;
    // Entry 0 keeps its place: it stands for no animation.
    CDisplayName* first = displayNames.Items() + 1;
    CDisplayName* last = displayNames.Items() + displayNames.Count();
    std::stable_sort(first, last, [](const CDisplayName& a, const CDisplayName& b) {
        return CompareDisplayNames(a.name, b.name) < 0;
    });
}

const SAnimRec* CAnimMgr::Record(long n) const
{
    if (n < 0 || n >= RecordCount())
        return nullptr;
    return records[static_cast<unsigned long>(n)];
}

// The pointer leads into displayNames itself, so do not keep it across another LoadDisplayNames,
// which empties and refills that table.
const CDisplayName* CAnimMgr::DisplayEntry(long n) const
{
    if (n < 0 || n >= DisplayCount())
        return nullptr;
    return &displayNames[static_cast<unsigned long>(n)];
}

const char* CAnimMgr::DisplayName(long n) const
{
    const CDisplayName* entry = DisplayEntry(n);
    return entry ? entry->name : nullptr;
}

// The comparison is exact and heeds case, unlike the sort. Where two entries show the same name,
// the first in sorted order wins.
SAnimRec* CAnimMgr::RecordByDisplayName(const char* displayName) const
{
    if (displayNames.Count() == 0 || !displayName)
        return nullptr;
    if (!*displayName)
        return displayNames[0].record;
    for (unsigned long i = 0; i < displayNames.Count(); ++i)
        if (std::strcmp(displayNames[i].name, displayName) == 0)
            return displayNames[i].record;
    return nullptr;
}

// Gives a place in the display list, not in records, so the result must not be passed to
// CreateAnimator.
long CAnimMgr::IndexOfName(const char* internalName) const
{
    if (displayNames.Count() == 0 || !internalName)
        return -1;
    if (!*internalName)
        return 0;
    for (unsigned long i = 0; i < displayNames.Count(); ++i)
        if (displayNames[i].record->Name() == internalName)
            return long(i);
    return -1;
}

CDisplayName* CAnimMgr::RandomInAnimation() const { return RandomAnimation(SAnimRec::kEntry); }
CDisplayName* CAnimMgr::RandomOutAnimation() const { return RandomAnimation(SAnimRec::kExit); }

CDisplayName* CAnimMgr::RandomAnimation(unsigned long flag) const
{
    const long n = RecordCount();
    auto qualifies = [&](long i) {
        const SAnimRec* r = displayNames[static_cast<unsigned long>(i)].record;
        return r->bytes[flag] != 0 && !r->NotRandom();
    };
    // The draw takes entries 1 to n - 2; when none of them can come it would
    // never end.
    const long last = std::min(n - 2, DisplayCount() - 1);
    bool any = false;
    for (long i = 1; i <= last && !any; ++i)
        any = qualifies(i);
    if (!any) {
        const long none = IndexOfName(kNoAnimationName);
        return none >= 0 ? &displayNames[static_cast<unsigned long>(none)] : nullptr;
    }
    for (;;) {
        // With 10 records, u = 0.5 gives 8 * 0.5 + 1 = 5. A draw outside the range or on an entry
        // that does not qualify is thrown away and repeated; the check above guarantees that one
        // can succeed.
        const double u = CMath::randomd_();
        const long candidate = long(double(n - 2) * u + 1.0);
        if (candidate >= 1 && candidate <= last && qualifies(candidate))
            return &displayNames[static_cast<unsigned long>(candidate)];
    }
}

// Searches in load order and gives the record index that CreateAnimator needs. The empty name
// means record 0, the same record that display entry 0 holds.
long CAnimMgr::FirstRecordNamed(const char* name) const
{
    if (!name || records.Count() == 0)
        return -1;
    if (!*name)
        return 0;
    for (unsigned long i = 0; i < records.Count(); ++i)
        if (records[i]->Name() == name)
            return long(i);
    return -1;
}

long CAnimMgr::CreateInAnimator(CAnimator*& out, CElem* element, CAnimString* text, const char* name,
                                unsigned char optionB, unsigned char optionA, float speed, float delay,
                                unsigned char exitOff) const
{
    const long index = FirstRecordNamed(name);
    if (index < 0)
        return kUlvraErrNotFound;
    return CreateAnimator(out, element, text, index, optionB, optionA, speed, delay, exitOff);
}

long CAnimMgr::CreateOutAnimator(CAnimator*& out, CElem* element, CAnimString* text, const CAnimSpec& spec) const
{
    const long index = FirstRecordNamed(spec.Name());
    if (index < 0)
        return kUlvraErrNotFound;
    return CreateAnimator(out, element, text, index, spec.optionB, spec.optionA, spec.speed, spec.delay, 0);
}

long CAnimMgr::CreateAnimator(CAnimator*& out, CElem* element, CAnimString* text, long recordIndex,
                              unsigned char optionB, unsigned char optionA, float speed, float delay,
                              unsigned char exitOff) const
{
    if (recordIndex < 0 || recordIndex >= RecordCount() || recordIndex >= long(constructors.Count()))
        return kUlvraErrGeneric;
    const auto i = static_cast<unsigned long>(recordIndex);
    // The constructor takes a name it may keep; a copy with its end.
    char name[SAnimRec::kNameSize + 1];
    // With the element's animation off, only the name changes: the constructor called is still the
    // one of the requested record.
    if (element && !element->AnimationOn())
        CopyName(name, sizeof name, kNoAnimationName);
    else
        CopyName(name, sizeof name, records[i]->Name());
    CAnimator* made = constructors[i](name, element, text, optionB, optionA, C2Vector(speed, delay), exitOff);
    // An animator that reports itself invalid is deleted here, so the caller never has to free
    // anything after an error.
    if (!made || !made->valid) {
        delete made;
        return kUlvraErrGeneric;
    }
    out = made;
    return kUlvraNoError;
}

// Takes the pointer by reference and nulls it, so a second call with the same variable does
// nothing.
long CAnimMgr::DeleteAnimator(CAnimator*& animator)
{
    delete animator;
    animator = nullptr;
    return kUlvraNoError;
}
