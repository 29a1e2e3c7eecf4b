// A file written to replace another only once it is whole: the new file is
// made beside the file it replaces (the target, or the file a link there
// names, so that the picture itself is updated and the link kept), and
// takes its place in one rename when all went well. A failure, or a
// replacement never committed, leaves the old file as it was.
#pragma once

#include <foundation/CFileSp.h>

class COmbrixFileReplacement {
public:
    COmbrixFileReplacement() = default;
    COmbrixFileReplacement(const COmbrixFileReplacement&) = delete;
    COmbrixFileReplacement& operator=(const COmbrixFileReplacement&) = delete;
    // The new file goes unless it was committed.
    ~COmbrixFileReplacement() { Abandon(); }

    // 0 with a new, free name beside the target; the error of the folder
    // otherwise (nothing can be written there).
    long Begin(const FSSpec& target);
    // The file to write.
    const CFileSp& NewFile() const { return fresh; }
    // The written file takes the target's place: 0, or -36 when nothing was
    // written, or the rename's error. An old file keeps its permissions: one
    // the user may not write is refused, and the new file gets its mode.
    long Commit();
    // Deletes the new file.
    void Abandon();

private:
    CFileSp target;
    CFileSp fresh;
    bool exists = false;
    bool begun = false;
};
