// The transition manager: finds the transition plug-in libraries in
// keloos/trans beside the program (sub-folders included), keeps them loaded
// with the names they offer, and makes transition objects by name for the
// player, the UI transitions, the edit room's previews and the transition
// dialogs.
#pragma once

#include <trans/TransPlugIn.h>

#include "playback/CPlugInWalk.h"

#include <foundation/CBaseObject.h>
#include <foundation/CDynTable.h>

#include <string>
#include <vector>

class CFileSp;
class CFragment;
class CImage;

class CImTransMgr : public CBaseObject {
public:
    static constexpr unsigned long kNameSize = 64;
    static constexpr unsigned long kListSize = 16384;
    static constexpr const char* kPlugInFolder = "keloos/trans";

    CImTransMgr();
    CImTransMgr(const CImTransMgr&) = delete;
    CImTransMgr& operator=(const CImTransMgr&) = delete;
    // Unloads the libraries: every transition they made must be gone.
    ~CImTransMgr() override;

    bool IsValid() const { return valid != 0; }
    const char* DefaultName() const { return defaultName; }
    const char* FallbackName() const { return fallbackName; }

    // Walks keloos/trans and loads every library found: 0; 9 when the walk
    // cannot be made, -43 when its table of found files is gone, or the
    // error of resolving the folder. A library that does not load or lacks
    // an export is left out and reported once (LeftOutCount); the others
    // are loaded all the same.
    long LoadPlugIns();
    // The same for a folder of the caller's.
    long LoadPlugInsFrom(const CFileSp& folder);
    // Loads the library file: 0 (also for no file), the fragment's error
    // when it does not load, 6 without TransList_, 9 without Constructor_
    // or when a table or a name block cannot be had. The tables stay as
    // they were on the first three.
    long LoadPlugIn(const char* baseName, const CFileSp* file);

    long TransitionCount() const { return long(names.Count()); }
    // Name n, null out of range.
    const char* TransitionName(long n) const;
    // The first name exactly equal, -1 when none.
    long IndexOfTransition(const char* name) const;
    // 0 with the new transition in out (the caller's); 1 when the library
    // made nothing valid; 6 when neither the name, the default name nor the
    // fallback name is loaded. out is written only on success, and with it
    // afresh, when given: whether its library says it draws every frame
    // afresh from its pictures.
    long CreateTransition(CBaseTransition*& out, CImage* destination, CImage* from, CImage* to,
                          const char* name, bool* afresh = nullptr) const;
    // 0, or 1 for an index out of range or nothing valid made.
    long CreateTransitionAt(CBaseTransition*& out, CImage* destination, CImage* from, CImage* to,
                            long index, bool* afresh = nullptr) const;
    static long DeleteTransition(CBaseTransition*& transition);
    // The running time at a slide's transition speed (0 slowest, 1 fastest).
    static float TransitionDuration(float baseSeconds, float speed);

    // The libraries left out by LoadPlugIns, with why.
    using SLeftOut = SPlugInLeftOut;
    const std::vector<SLeftOut>& LeftOut() const { return leftOut; }
    unsigned long LibraryCount() const { return libraries.Count(); }

private:

    unsigned char valid = 0;
    char defaultName[kNameSize] = "Dissolve";
    char fallbackName[kNameSize] = "Cut";
    CDynTable<char*> names;
    CDynTable<CFragment*> libraries;
    CDynTable<TransConstructorProc> constructors;
    // Beside each name: its library's optional TransDrawsAfresh_, or null.
    CDynTable<TransAfreshProc> afreshProcs;
    std::vector<SLeftOut> leftOut;
};

// The program's one manager, while the room system holds it; null otherwise.
CImTransMgr* GetTransMgr();
void SetTransMgr(CImTransMgr* manager);
