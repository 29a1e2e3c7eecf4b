// Code pages: the system's ANSI code page and the double-byte lead bytes of
// the East Asian ones, and the run-time library's multibyte table.
#pragma once

#include "Win32Types.h"

// The ANSI code page of the user's locale (LC_ALL, LC_CTYPE, LANG):
// 932 Japanese, 936 simplified Chinese, 949 Korean, 950 traditional
// Chinese, 1252 otherwise.
UINT GetACP();
// Whether the byte opens a two-byte character in that code page (0: the
// ANSI one); single-byte code pages have no lead bytes.
BOOL IsDBCSLeadByteEx(UINT codePage, BYTE value);
BOOL IsDBCSLeadByte(BYTE value);

// The run-time library's multibyte code page: _setmbcp takes a code page or
// _MB_CP_ANSI (the ANSI one) and gives 0, or -1 for an unknown code page,
// which leaves the table as it was. The table starts single-byte.
inline constexpr int _MB_CP_SBCS = 0;
inline constexpr int _MB_CP_ANSI = -4;
int _setmbcp(int codePage);
int _getmbcp();
// The byte's class in the run-time's table.
int _ismbblead(unsigned int value);
int _ismbbtrail(unsigned int value);
