// Rows of a menu made from numbered text lists of its environment, as the
// main menu, the CD menu, the edit menu and their sub-menus build them.
#pragma once

#include <cstddef>

class CPopUpMenu;

struct CMenuRowLook {
    const char* top;
    const char* middle;
    const char* separator;
    // Null: no closing row.
    const char* bottom;
};

// Entry 0 on the top row in the menu's top styles (or, with firstOnMiddle,
// on a middle row in the middle styles, as below a title row); every
// further entry on a middle row in the middle styles with the hot-key
// list's entry beside it; an empty entry as a separator row when
// emptyIsSeparator, else as a middle row with an empty label; the closing
// row last. Rows fit their labels. 0, or 9 when a list is missing or cannot
// be held, or a row cannot be made. hotKeys may be null.
long AddListRows(CPopUpMenu& menu, const char* list, const char* hotKeys, const CMenuRowLook& look,
                 bool firstOnMiddle, bool emptyIsSeparator);

// The format from the data files with n in place of its one %d ("%%" is a
// percent sign); any other conversion is copied as it stands, so that a
// damaged text cannot make the formatting read arguments that are not
// there. Cut to size - 1 characters.
void FormatNumberText(char* out, size_t size, const char* format, long n);
