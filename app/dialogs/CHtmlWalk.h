// The web page templates of a folder: every file whose name ends in ".htm"
// or ".HTM" (exactly these two spellings), in the folder and, depth first,
// in its sub-folders, found as the plug-in walk finds libraries (the
// process's current folder is as it was afterwards).
#pragma once

#include "playback/CPlugInWalk.h"

class CHtmlWalk : public CPlugInWalk {
public:
    CHtmlWalk() = default;
    CHtmlWalk(const CHtmlWalk&) = delete;
    CHtmlWalk& operator=(const CHtmlWalk&) = delete;
    ~CHtmlWalk() override = default;

    long WalkFolder(const CFileSp& folder) { return Walk(folder); }

    unsigned long Count() const { return FoundCount(); }
    const CFileSp* File(unsigned long i) const { return Found(i); }

    bool Wants(const char* name) const override { return IsTemplateName(name); }
    // A name with a '.' and at least three characters after the first one,
    // ending in ".htm" or ".HTM".
    static bool IsTemplateName(const char* name);
};
