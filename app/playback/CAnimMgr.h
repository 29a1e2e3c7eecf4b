// The animation manager: finds the text animation plug-in libraries in
// keloos/anim beside the program (sub-folders included), keeps the records
// they describe with a display name each (a localized name from
// anTranString.dat where it has one), and makes the animators of the text
// elements of layout pages.
//
// The first record of the first library loaded stays the first display
// entry whatever its name: the no-animation entry, to which the empty name
// maps and which random choices never give. The others are sorted by name,
// without regard to case.
#pragma once

#include <anim/AnimPlugIn.h>

#include <foundation/CBaseObject.h>
#include <foundation/CDynTable.h>

#include <string>
#include <vector>

class CAnimSpec;
class CFileSp;
class CFragment;
class CResourceEnv;

// One entry of the list the user sees: 132 bytes in memory, the record and
// its name.
struct CDisplayName {
    static constexpr unsigned long kNameSize = 128;
    SAnimRec* record;
    char name[kNameSize];
};

class CAnimMgr : public CBaseObject {
public:
    static constexpr const char* kPlugInFolder = "keloos/anim";
    static constexpr const char* kNamesFile = "anTranString.dat";
    // A library's records are looked for up to this many.
    static constexpr unsigned long kMaxRecords = 1024;
    // The application text shown for a library whose list has no end.
    static constexpr long kTooManyText = 75;

    CAnimMgr();
    CAnimMgr(const CAnimMgr&) = delete;
    CAnimMgr& operator=(const CAnimMgr&) = delete;
    // Unloads the libraries: every animator they made must be gone.
    ~CAnimMgr() override;

    bool IsValid() const { return valid != 0; }

    // Walks keloos/anim, loads every library, then builds and sorts the
    // display names from keloos/data/anTranString.dat: 0; 9 when the walk
    // cannot be made, 6 when the names file or one of its two lists is
    // missing, 9 when a display entry cannot be added. A library that
    // cannot serve is left out and reported once (LeftOut); the others load.
    long LoadPlugIns();
    // The same for a folder of the caller's and, when names is given, its
    // names instead of the data file's.
    long LoadPlugInsFrom(const CFileSp& folder, CResourceEnv* names = nullptr);
    // Loads one library file: 0 (also for no file, and for a list without an
    // end, which is told as text 75 and adds nothing), the fragment's error
    // when it does not load, 9 without AnimList_ or Constructor_ or when a
    // table cannot grow. The tables stay as they were on an error.
    long LoadPlugIn(const char* baseName, const CFileSp* file);
    // One display entry per record, or one per matching internal name of the
    // names file (or of names, when given).
    long LoadDisplayNames(CResourceEnv* names = nullptr);

    long RecordCount() const { return long(records.Count()); }
    long DisplayCount() const { return long(displayNames.Count()); }
    const SAnimRec* Record(long n) const;
    // Display name n, null out of range.
    const char* DisplayName(long n) const;
    const CDisplayName* DisplayEntry(long n) const;
    // The record of the first display entry of exactly that name; the empty
    // name gives the record of entry 0; null when none.
    SAnimRec* RecordByDisplayName(const char* displayName) const;
    // The first display entry whose record has exactly that internal name;
    // 0 for the empty name; -1 when none or the list is empty.
    long IndexOfName(const char* internalName) const;
    // A random display entry usable for entry (exit), from entries 1 to
    // (records - 2); the "No Animation" entry when none of them qualifies,
    // null when there is none either.
    CDisplayName* RandomInAnimation() const;
    CDisplayName* RandomOutAnimation() const;

    // The element's animators: 0 with the new one in out, 6 for a name no
    // record has, 1 for nothing valid made. out is written only on success.
    long CreateInAnimator(CAnimator*& out, CElem* element, CAnimString* text, const char* name,
                          unsigned char optionB, unsigned char optionA, float speed, float delay,
                          unsigned char exitOff) const;
    long CreateOutAnimator(CAnimator*& out, CElem* element, CAnimString* text, const CAnimSpec& spec) const;
    // 1 for an index out of range.
    long CreateAnimator(CAnimator*& out, CElem* element, CAnimString* text, long recordIndex,
                        unsigned char optionB, unsigned char optionA, float speed, float delay,
                        unsigned char exitOff) const;
    static long DeleteAnimator(CAnimator*& animator);

    // The display names' order: empty names first, then without regard to
    // case, a shorter name before a longer one that begins with it.
    static int CompareDisplayNames(const char* a, const char* b);

    struct SLeftOut {
        std::string path;
        long error;
    };
    const std::vector<SLeftOut>& LeftOut() const { return leftOut; }
    unsigned long LibraryCount() const { return libraries.Count(); }

private:
    long FirstRecordNamed(const char* name) const;
    CDisplayName* RandomAnimation(unsigned long flag) const;
    void SortDisplayNames();
    void ReportLeftOut(const CFileSp& file, long error);

    unsigned char valid = 0;
    CDynTable<SAnimRec*> records;
    CDynTable<CDisplayName> displayNames;
    CDynTable<CFragment*> libraries;
    CDynTable<AnimConstructorProc> constructors;
    std::vector<SLeftOut> leftOut;
};

// The program's one manager, while the room system holds it; null otherwise.
CAnimMgr* GetAnimMgr();
void SetAnimMgr(CAnimMgr* manager);
