// The walk that finds plug-in libraries: every shared object in a folder
// and its sub-folders, depth first in the order of the listing (a
// sub-folder's files come where the sub-folder is listed). The transition
// and the animation managers use it the same way.
#pragma once

#include <foundation/CBaseObject.h>
#include <foundation/CDynTable.h>
#include <foundation/CFileSp.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

class CFragment;

// A library found by the walk that could not serve, with why.
struct SPlugInLeftOut {
    std::string path;
    long error;
};

class CPlugInWalk : public CBaseObject {
public:
    // Makes the table of found files (32 entries, then 32 more at a time).
    CPlugInWalk();
    CPlugInWalk(const CPlugInWalk&) = delete;
    CPlugInWalk& operator=(const CPlugInWalk&) = delete;
    ~CPlugInWalk() override;

    bool IsValid() const { return valid != 0; }

    // Adds every library file under the folder to the found files: 0, or 9
    // when the table cannot grow. A folder that cannot be entered or listed
    // adds nothing; the user's cancel ends the folder being walked. Every
    // entry that is a folder is walked, whatever its other attributes,
    // except one reached again through a link, and none deeper than any
    // real plug-in folder. The process's current folder is put back.
    long Walk(const CFileSp& folder);

    CDynTable<CFileSp*>* FoundFiles() const { return found; }
    unsigned long FoundCount() const { return found ? found->Count() : 0; }
    const CFileSp* Found(unsigned long i) const { return found && i < found->Count() ? (*found)[i] : nullptr; }

    // Whether a file of that name is one the walk finds; the library names
    // here, other names in a walk derived for other files.
    virtual bool Wants(const char* name) const { return IsLibraryName(name); }

    // A name that holds a '.', with at least as many characters from its
    // first '.' on as the suffix has, ending in ".so" or ".SO" (exactly these
    // two spellings).
    static bool IsLibraryName(const char* name);

    // Walks the folder and hands every library found to load with its base
    // name (no folder, no suffix). One that fails is left out: kept once in
    // leftOut and told on the debug output as a library of that kind; the
    // others load all the same. 0; 9 when the walk cannot be made; -43 when
    // needTable and the walk's table of found files is gone.
    // Opens a library where the walk found it, also in a sub-folder: 0 with
    // it in out, 9 when it cannot be made, or the library's own error.
    static long OpenLibrary(const CFileSp& file, std::unique_ptr<CFragment>& out);

    using LoadProc = std::function<long(const char* baseName, const CFileSp* file)>;
    static long LoadLibraries(const CFileSp& folder, const char* kind, bool needTable,
                              std::vector<SPlugInLeftOut>& leftOut, const LoadProc& load);

private:
    long WalkFolder(const std::string& folder, int depth);

    CDynTable<CFileSp*>* found = nullptr;
    std::set<std::string> walked;
    unsigned char valid = 0;
};
