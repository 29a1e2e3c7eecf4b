// Finding a picture file that is no longer where a link says.
#pragma once

#include <foundation/CBaseObject.h>

class CFileSp;

class COmbrix_Utilities_File : public CBaseObject {
public:
    static constexpr unsigned long kMaxFavourites = 6;

    // 0 when the file exists. Otherwise, with search, its name is looked
    // for in each favourite folder and then in the default picture folder;
    // with ask (and text 190/1 not empty) the user is shown the missing path
    // and asked for the file in the open dialog, whose folder joins the
    // favourites with remember. A file found replaces the spec and sets the
    // found flag. 24 when the user cancels, -43 when the dialog cannot be
    // shown; with nothing found and ask off, 0 with the flag left 0.
    static long FileExists_IfNot_FindIt(CFileSp& file, unsigned char* found, unsigned char search,
                                        unsigned char ask, unsigned char remember);

    // The remembered favourite folders, oldest first.
    static unsigned long FavouriteCount();
    static long GetFavourite(unsigned long index, CFileSp& folder);
    // Joins a folder while there are fewer than kMaxFavourites; a folder
    // already there is not added twice. 19 when the list is full.
    static long AddFavourite(const CFileSp& folder);
    static void ClearFavourites();
};
