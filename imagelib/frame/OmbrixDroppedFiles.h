// Files handed to the application one by one, as if they had been dropped
// on its window: the pictures the library acquires, and the slides its
// presentation reader converts, with the record of the group they make.
#pragma once

#include <foundation/CFileSp.h>

#include <win32/Win32Types.h>

// Posts WM_DROPFILES to the top-level "CCanvas" window with a 280-byte
// block: a DROPFILES record (file list at 20, drop point (1, 1), ANSI
// names) and the file's full path. 1 with no such window or an empty path,
// 9 when the block cannot be had or the post fails. The receiver takes it
// (TakePostedDropBlock) and frees it.
long PostDropFilesToCanvas(const FSSpec& file);
// A drop block the library posted and nobody took yet: true once, when it
// is taken out of the table of live blocks.
bool TakePostedDropBlock(HGLOBAL block);

// The group of files being handed to the application one by one.
struct sGroupOfFilesDrop {
    long reserved = 0;                // cleared by every update
    unsigned char groupUnderWay = 0;  // set by every update
    long index = 0;
    long count = 0;
    unsigned char flag = 0;
    unsigned char complete = 0;
    long total = 0;  // files handed over in completed groups
};
// An index or count below 0 leaves that field; complete also sets the flag,
// the count to index + 1 and adds index + 1 to the total.
void SetLastDroppedGroupInfo(long index, long count, unsigned char flag, unsigned char complete);
sGroupOfFilesDrop* GetInfoForLastDroppedGroupOfFiles();
const sGroupOfFilesDrop& LastDroppedGroupInfo();
void ResetLastDroppedGroupInfo();
