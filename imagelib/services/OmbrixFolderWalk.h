// Walking a folder's files and choosing a folder.
#pragma once

#include <foundation/CFileSp.h>

// Whether a file of that name is wanted.
using OmbrixFileFilter = bool (*)(const char* name);
// Called for every wanted file; a non-zero result stops the walk.
using OmbrixFolderWalkProc = long (*)(const FSSpec& file, void* context);

// Calls proc for every file of the folder whose name passes the filter (a
// null filter passes all), in name order, descending into subfolders when
// recursive is set or the folder-walk option is on. A ".lnk" shortcut to a
// file stands for its target; one to a folder is walked like a subfolder.
// The user's cancel is polled every 32 entries (24). A non-zero result of
// proc ends the walk and is given back; -120 when the folder cannot be
// listed. Folders already walked (through shortcuts or links) are not walked
// again, and nesting stops at a depth no real picture folder reaches.
long WalkFolderFiles(const FSSpec& folder, OmbrixFileFilter filter, OmbrixFolderWalkProc proc, void* context,
                     unsigned char recursive);

// The folder chooser, starting at the given folder: 0 with the chosen folder
// in place (its path ends with the separator), 24 on cancel, 9 when the
// chooser cannot be shown.
long BrowseForFolder(FSSpec& folder, unsigned char flag1, unsigned char flag2);
