// Points and rectangles of the Win32 subset. RECT keeps the Win32 field
// order left, top, right, bottom.
#pragma once

#include "Win32Types.h"

struct tagPOINT {
    LONG x;
    LONG y;
};
using POINT = tagPOINT;
using LPPOINT = tagPOINT*;

struct tagRECT {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
};
using RECT = tagRECT;
using LPRECT = tagRECT*;
using LPCRECT = const tagRECT*;
