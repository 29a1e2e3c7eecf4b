// Fonts and text: logical fonts chosen by face name, height, weight and
// italic, drawn and measured through one font engine (FreeType, with
// fontconfig choosing the face). A face that is not installed falls back as
// fontconfig matches it, so "Helvetica" and "Arial" find a metric-compatible
// sans face. Texts of the *A calls are in the Windows character set.
#pragma once

#include "Win32Geometry.h"

#include <cstdint>
#include <vector>

inline constexpr int LF_FACESIZE = 32;

inline constexpr LONG FW_DONTCARE = 0;
inline constexpr LONG FW_THIN = 100;
inline constexpr LONG FW_LIGHT = 300;
inline constexpr LONG FW_NORMAL = 400;
inline constexpr LONG FW_MEDIUM = 500;
inline constexpr LONG FW_SEMIBOLD = 600;
inline constexpr LONG FW_BOLD = 700;
inline constexpr LONG FW_HEAVY = 900;

inline constexpr BYTE ANSI_CHARSET = 0;
inline constexpr BYTE DEFAULT_CHARSET = 1;
inline constexpr BYTE OUT_DEFAULT_PRECIS = 0;
inline constexpr BYTE OUT_TT_PRECIS = 4;
inline constexpr BYTE CLIP_DEFAULT_PRECIS = 0;
inline constexpr BYTE DEFAULT_QUALITY = 0;
inline constexpr BYTE NONANTIALIASED_QUALITY = 3;
inline constexpr BYTE ANTIALIASED_QUALITY = 4;
inline constexpr BYTE DEFAULT_PITCH = 0;
inline constexpr BYTE VARIABLE_PITCH = 2;
inline constexpr BYTE FF_DONTCARE = 0x00;
inline constexpr BYTE FF_SWISS = 0x20;

// 60 bytes, as the calling code stores it.
struct LOGFONTA {
    LONG lfHeight;
    LONG lfWidth;
    LONG lfEscapement;
    LONG lfOrientation;
    LONG lfWeight;
    BYTE lfItalic;
    BYTE lfUnderline;
    BYTE lfStrikeOut;
    BYTE lfCharSet;
    BYTE lfOutPrecision;
    BYTE lfClipPrecision;
    BYTE lfQuality;
    BYTE lfPitchAndFamily;
    CHAR lfFaceName[LF_FACESIZE];
};
static_assert(sizeof(LOGFONTA) == 60);
using LPLOGFONTA = LOGFONTA*;

struct TEXTMETRICA {
    LONG tmHeight;
    LONG tmAscent;
    LONG tmDescent;
    LONG tmInternalLeading;
    LONG tmExternalLeading;
    LONG tmAveCharWidth;
    LONG tmMaxCharWidth;
    LONG tmWeight;
    LONG tmOverhang;
    LONG tmDigitizedAspectX;
    LONG tmDigitizedAspectY;
    BYTE tmFirstChar;
    BYTE tmLastChar;
    BYTE tmDefaultChar;
    BYTE tmBreakChar;
    BYTE tmItalic;
    BYTE tmUnderlined;
    BYTE tmStruckOut;
    BYTE tmPitchAndFamily;
    BYTE tmCharSet;
};

// A negative height is the character height (the em) in pixels, a positive
// one the cell height (ascent plus descent), 0 a default of 16 pixels.
// Weights of 600 and above are bold.
HFONT CreateFontIndirectA(const LOGFONTA* font);
HFONT CreateFontA(int height, int width, int escapement, int orientation, int weight, DWORD italic, DWORD underline,
                  DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision, DWORD quality,
                  DWORD pitchAndFamily, LPCSTR face);

// Text alignment: TA_TOP, TA_BASELINE or TA_BOTTOM with TA_LEFT, TA_CENTER or
// TA_RIGHT; the reference point is the one given to TextOutA.
inline constexpr UINT TA_NOUPDATECP = 0;
inline constexpr UINT TA_LEFT = 0;
inline constexpr UINT TA_TOP = 0;
inline constexpr UINT TA_RIGHT = 2;
inline constexpr UINT TA_CENTER = 6;
inline constexpr UINT TA_BOTTOM = 8;
inline constexpr UINT TA_BASELINE = 24;
UINT SetTextAlign(HDC dc, UINT align);
UINT GetTextAlign(HDC dc);

// The advance width of the text and the font's cell height.
BOOL GetTextExtentPoint32A(HDC dc, LPCSTR text, int count, SIZE* size);
BOOL GetTextMetricsA(HDC dc, TEXTMETRICA* metrics);
int GetTextFaceA(HDC dc, int count, LPSTR face);
// Glyphs in the text colour, antialiased over what is there; in OPAQUE mode
// the text's cell is filled with the background colour first. Into a
// bitmap of 1 bit per pixel glyphs are drawn without antialiasing, each
// colour as the nearer of the bitmap's two colours.
BOOL TextOutA(HDC dc, int x, int y, LPCSTR text, int count);

// The A, B and C widths of the characters first..last: the space before a
// character's black box, the box's width and the rest of its advance. A
// code above 255 is a double-byte character of the ANSI code page, its lead
// byte in bits 8-15.
struct ABC {
    int abcA;
    UINT abcB;
    int abcC;
};
BOOL GetCharABCWidthsA(HDC dc, UINT first, UINT last, ABC* widths);

// Font families: with no family name, one LOGFONTA per installed outline
// family (TrueType and OpenType faces, and the common Windows faces that an
// installed metric twin draws), sorted by name, each with a face name of at
// most 31 characters, FW_NORMAL, ANSI_CHARSET and DEFAULT_QUALITY; with a
// name, that family alone when it is listed. The metrics record gives the
// weight and the pitch only. Enumeration stops when the procedure returns
// 0; the result is the procedure's last result (1 when it was not called).
inline constexpr DWORD RASTER_FONTTYPE = 0x0001;
inline constexpr DWORD DEVICE_FONTTYPE = 0x0002;
inline constexpr DWORD TRUETYPE_FONTTYPE = 0x0004;
inline constexpr BYTE TMPF_FIXED_PITCH = 0x01;
inline constexpr BYTE TMPF_VECTOR = 0x02;
inline constexpr BYTE TMPF_TRUETYPE = 0x04;
using FONTENUMPROCA = int (*)(const LOGFONTA* font, const TEXTMETRICA* metrics, DWORD type, LPARAM data);
int EnumFontFamiliesA(HDC dc, LPCSTR family, FONTENUMPROCA proc, LPARAM data);

// Outside Win32: the font layer for the element layer's own text drawing.
// A line of Unicode text laid out in a font: its extent from the pen start
// on the baseline (y grows downward), and, when rendered, its coverage
// (0..255) in a box placed at (left, top) from that point.
struct Win32TextRun {
    int ascent = 0;   // above the baseline, positive
    int descent = 0;  // below it, positive
    int lineGap = 0;  // extra leading between lines
    int advance = 0;  // where the pen ends
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    std::vector<uint8_t> coverage;  // width x height, rows top-down
};
// The metrics and advance of a text (no coverage), or FALSE for a font
// handle that is not one.
BOOL Win32MeasureText(HFONT font, const uint32_t* text, size_t count, Win32TextRun* run);
// The same with the coverage rendered; mono gives 0 or 255 only.
BOOL Win32RenderText(HFONT font, const uint32_t* text, size_t count, BOOL mono, Win32TextRun* run);
// The file that a font handle draws with (its face as fontconfig chose it).
BOOL Win32FontFile(HFONT font, char* path, size_t size);
