// The walk that finds plug-in libraries: every shared object in a folder
// and its sub-folders, depth first in the order of the listing (a
// sub-folder's files come where the sub-folder is listed). The transition
// and the animation managers use it the same way.
#pragma once

#include <foundation/CBaseObject.h>
#include <foundation/CDynTable.h>
#include <foundation/CFileSp.h>

#include <set>
#include <string>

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

private:
    long WalkFolder(const std::string& folder, int depth);

    CDynTable<CFileSp*>* found = nullptr;
    std::set<std::string> walked;
    unsigned char valid = 0;
};
