// Enhanced metafiles: drawings opened from files or converted from Windows
// metafile bits, and played back onto a device context. Playback draws into
// the DC's bitmap or window; records the layer does not draw are skipped.
#pragma once

#include "Win32Gdi.h"

#include <cstdint>

struct HENHMETAFILE__;
using HENHMETAFILE = HENHMETAFILE__*;
struct HMETAFILE__;
using HMETAFILE = HMETAFILE__*;

struct RECTL {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
};

struct SIZEL {
    LONG cx;
    LONG cy;
};

// The header record of an enhanced metafile, 100 bytes as the calling code
// reads it. The frame is in 0.01 mm, the bounds in reference device pixels.
struct ENHMETAHEADER {
    DWORD iType;
    DWORD nSize;
    RECTL rclBounds;
    RECTL rclFrame;
    DWORD dSignature;
    DWORD nVersion;
    DWORD nBytes;
    DWORD nRecords;
    WORD nHandles;
    WORD sReserved;
    DWORD nDescription;
    DWORD offDescription;
    DWORD nPalEntries;
    SIZEL szlDevice;
    SIZEL szlMillimeters;
    DWORD cbPixelFormat;
    DWORD offPixelFormat;
    DWORD bOpenGL;
};
static_assert(sizeof(ENHMETAHEADER) == 100);

inline constexpr DWORD EMR_HEADER = 1;
inline constexpr DWORD ENHMETA_SIGNATURE = 0x464D4520;  // " EMF"

inline constexpr LONG MM_TEXT = 1;
inline constexpr LONG MM_HIMETRIC = 3;
inline constexpr LONG MM_ISOTROPIC = 7;
inline constexpr LONG MM_ANISOTROPIC = 8;

// A Windows metafile's picture: for the two scaled modes the extents give
// its size in 0.01 mm.
struct METAFILEPICT {
    LONG mm;
    LONG xExt;
    LONG yExt;
    HMETAFILE hMF;
};

// Null with ERROR_FILE_NOT_FOUND or ERROR_INVALID_DATA when the file is not
// an enhanced metafile whose records all lie within it.
HENHMETAFILE GetEnhMetaFileA(LPCSTR name);
// With header null: the size of the header record; else copies at most size
// bytes of it (as the file holds it, or made for a converted Windows
// metafile) and gives the count copied; 0 for a handle that is not one.
UINT GetEnhMetaFileHeader(HENHMETAFILE metafile, UINT size, ENHMETAHEADER* header);
// A Windows metafile (a leading placeable header taken apart, its bounding
// box giving the picture's window) as an enhanced one. Without a picture
// description the picture's window fills the whole playback rectangle.
// Null with ERROR_INVALID_DATA when the bits are no metafile whose records
// all lie within them.
HENHMETAFILE SetWinMetaFileBits(UINT size, const BYTE* bits, HDC reference, const METAFILEPICT* picture);
// Maps the picture's frame onto the rectangle and draws its records.
BOOL PlayEnhMetaFile(HDC dc, HENHMETAFILE metafile, const RECT* rect);

// What the last playback on the calling thread did with its text (the
// layer's own, for tests and diagnostics). A drawing's text is drawn at the
// size it lands at, only where it meets the target, and bounded per
// drawing in characters and in pixels of ink.
struct Win32MetafileTextStats {
    uint64_t glyphsLaidOut;  // characters measured and placed
    uint64_t glyphsDrawn;    // characters whose ink met the target
    uint64_t glyphsLeftOut;  // characters past a bound, not drawn
    uint64_t inkPixels;      // pixels of glyph coverage rendered, or of outlines within the target
    uint64_t largestGlyph;   // the most pixels one glyph took
};
void Win32LastMetafileTextStats(Win32MetafileTextStats* stats);
BOOL DeleteEnhMetaFile(HENHMETAFILE metafile);
