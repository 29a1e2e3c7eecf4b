// GDI: device contexts on window framebuffers and memory bitmaps,
// device-independent bitmaps, fills, painting, DrawDib.
#pragma once

#include "Win32Geometry.h"

constexpr COLORREF RGB(BYTE r, BYTE g, BYTE b) { return COLORREF(r) | (COLORREF(g) << 8) | (COLORREF(b) << 16); }
constexpr BYTE GetRValue(COLORREF c) { return BYTE(c & 0xFF); }
constexpr BYTE GetGValue(COLORREF c) { return BYTE((c >> 8) & 0xFF); }
constexpr BYTE GetBValue(COLORREF c) { return BYTE((c >> 16) & 0xFF); }
inline constexpr COLORREF CLR_INVALID = 0xFFFFFFFF;
#define GDI_ERROR (0xFFFFFFFFL)
inline const HGDIOBJ HGDI_ERROR = reinterpret_cast<HGDIOBJ>(intptr_t(-1));

struct PAINTSTRUCT {
    HDC hdc;
    BOOL fErase;
    RECT rcPaint;
    BOOL fRestore;
    BOOL fIncUpdate;
    BYTE rgbReserved[32];
};

// A window of a CS_OWNDC class keeps one DC for its whole life: GetDC and
// BeginPaint give that same DC, and its settings stay.
HDC BeginPaint(HWND window, PAINTSTRUCT* paint);
BOOL EndPaint(HWND window, const PAINTSTRUCT* paint);
HDC GetDC(HWND window);
// The whole window's DC; null: the screen's, on the composed desktop.
HDC GetWindowDC(HWND window);
int ReleaseDC(HWND window, HDC dc);
// The pixel at a point of the DC (client, bitmap or desktop coordinates) as
// 0x00BBGGRR; CLR_INVALID outside it or where the DC has no pixels.
COLORREF GetPixel(HDC dc, int x, int y);
HWND WindowFromDC(HDC dc);

COLORREF SetBkColor(HDC dc, COLORREF color);
COLORREF GetBkColor(HDC dc);
COLORREF SetTextColor(HDC dc, COLORREF color);
COLORREF GetTextColor(HDC dc);
inline constexpr int TRANSPARENT = 1;
inline constexpr int OPAQUE = 2;
int SetBkMode(HDC dc, int mode);
int GetBkMode(HDC dc);

inline constexpr UINT ETO_OPAQUE = 0x0002;
inline constexpr UINT ETO_CLIPPED = 0x0004;
// ETO_OPAQUE fills the rectangle with the background colour, ETO_CLIPPED
// keeps the glyphs inside it; the glyphs come from the font layer
// (Win32Fonts.h), at dx's advances when they are given.
BOOL ExtTextOutA(HDC dc, int x, int y, UINT options, const RECT* rect, LPCSTR text, UINT count, const INT* dx);

// Brushes; a system colour index + 1 may stand for a brush, as in a class.
inline constexpr int COLOR_SCROLLBAR = 0;
inline constexpr int COLOR_BACKGROUND = 1;
inline constexpr int COLOR_WINDOW = 5;
inline constexpr int COLOR_WINDOWTEXT = 8;
inline constexpr int COLOR_BTNFACE = 15;
DWORD GetSysColor(int index);
HBRUSH CreateSolidBrush(COLORREF color);
inline constexpr int WHITE_BRUSH = 0;
inline constexpr int LTGRAY_BRUSH = 1;
inline constexpr int GRAY_BRUSH = 2;
inline constexpr int DKGRAY_BRUSH = 3;
inline constexpr int BLACK_BRUSH = 4;
inline constexpr int NULL_BRUSH = 5;
inline constexpr int WHITE_PEN = 6;
inline constexpr int BLACK_PEN = 7;
inline constexpr int NULL_PEN = 8;
inline constexpr int SYSTEM_FONT = 13;
inline constexpr int DEFAULT_PALETTE = 15;
HGDIOBJ GetStockObject(int index);
int FillRect(HDC dc, const RECT* rect, HBRUSH brush);

// Device capabilities.
inline constexpr int HORZRES = 8;
inline constexpr int VERTRES = 10;
inline constexpr int BITSPIXEL = 12;
inline constexpr int PLANES = 14;
inline constexpr int NUMCOLORS = 24;
inline constexpr int RASTERCAPS = 38;
inline constexpr int LOGPIXELSX = 88;
inline constexpr int LOGPIXELSY = 90;
inline constexpr int SIZEPALETTE = 104;
inline constexpr int RC_BITBLT = 0x0001;
inline constexpr int RC_DI_BITMAP = 0x0080;
inline constexpr int RC_PALETTE = 0x0100;
inline constexpr int RC_STRETCHDIB = 0x2000;
int GetDeviceCaps(HDC dc, int index);

// Device-independent bitmaps.
inline constexpr DWORD BI_RGB = 0;
inline constexpr DWORD BI_RLE8 = 1;
inline constexpr DWORD BI_RLE4 = 2;
inline constexpr DWORD BI_BITFIELDS = 3;
inline constexpr UINT DIB_RGB_COLORS = 0;
inline constexpr UINT DIB_PAL_COLORS = 1;

struct BITMAPINFOHEADER {
    DWORD biSize;
    LONG biWidth;
    LONG biHeight;
    WORD biPlanes;
    WORD biBitCount;
    DWORD biCompression;
    DWORD biSizeImage;
    LONG biXPelsPerMeter;
    LONG biYPelsPerMeter;
    DWORD biClrUsed;
    DWORD biClrImportant;
};
static_assert(sizeof(BITMAPINFOHEADER) == 40);
using LPBITMAPINFOHEADER = BITMAPINFOHEADER*;

struct RGBQUAD {
    BYTE rgbBlue;
    BYTE rgbGreen;
    BYTE rgbRed;
    BYTE rgbReserved;
};

struct BITMAPINFO {
    BITMAPINFOHEADER bmiHeader;
    RGBQUAD bmiColors[1];
};

struct BITMAP {
    LONG bmType;
    LONG bmWidth;
    LONG bmHeight;
    LONG bmWidthBytes;
    WORD bmPlanes;
    WORD bmBitsPixel;
    LPVOID bmBits;
};

// Raster operations.
inline constexpr DWORD SRCCOPY = 0x00CC0020;
inline constexpr DWORD BLACKNESS = 0x00000042;
inline constexpr DWORD WHITENESS = 0x00FF0062;

// The scan lines drawn (the source height), 0 on failure. A bottom-up DIB
// (positive biHeight) counts source rows from its bottom, as on Windows.
int StretchDIBits(HDC dc, int xDest, int yDest, int destWidth, int destHeight, int xSrc, int ySrc, int srcWidth,
                  int srcHeight, const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop);
int SetDIBitsToDevice(HDC dc, int xDest, int yDest, DWORD width, DWORD height, int xSrc, int ySrc, UINT startScan,
                      UINT scanLines, const void* bits, const BITMAPINFO* info, UINT usage);
BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC src, int xSrc, int ySrc, DWORD rop);

HDC CreateCompatibleDC(HDC dc);
BOOL DeleteDC(HDC dc);
// 32 bits per pixel, whatever the DC.
HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height);
HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section, DWORD offset);
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
BOOL DeleteObject(HGDIOBJ object);
int GetObjectA(HGDIOBJ object, int size, LPVOID out);
// With bits null: fills the header (size, 32 bits, image size) and gives 1.
// Otherwise copies scan lines [start, start + count), counted from the
// bottom as on Windows, into bits in the header's row order and format (24
// or 32 bits), and gives the number copied.
int GetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT count, LPVOID bits, BITMAPINFO* info, UINT usage);
// What was drawn into windows reaches the display (see Win32PresentNow).
BOOL GdiFlush();

// A bitmap resource as a device-dependent (32-bit) bitmap; null when the
// resource is missing or its header or size does not hold.
HBITMAP LoadBitmapA(HINSTANCE instance, LPCSTR name);

// DrawDib, for palette screens.
using HDRAWDIB = HANDLE;
inline constexpr UINT DDF_SAME_HDC = 0x0004;
HDRAWDIB DrawDibOpen();
BOOL DrawDibClose(HDRAWDIB handle);
BOOL DrawDibDraw(HDRAWDIB handle, HDC dc, int xDst, int yDst, int dxDst, int dyDst, BITMAPINFOHEADER* header,
                 LPVOID bits, int xSrc, int ySrc, int dxSrc, int dySrc, UINT flags);
UINT DrawDibRealize(HDRAWDIB handle, HDC dc, BOOL background);

// A window DC's window shows the caller's pixels instead of its own, so
// that a frame drawn there is on the window without a copy: width x height
// packed rows top-down, the client's size exactly, 0xAARRGGBB with the top
// byte ignored; drawing on the window meanwhile draws into them. FALSE, and
// nothing lent, when the DC is not a window's or the sizes differ. The
// pixels must stay put until they are taken back; a window that is resized
// or destroyed gives them back itself (Win32LentPixels then no longer
// names them).
BOOL Win32LendPixels(HDC dc, DWORD* pixels, int width, int height);
// The same, and while the window fills the desktop a display that shows
// the pixels it is handed may show these where they lie, with no copy: it
// then holds them until it shows other pixels or is told to let go. The
// lender draws into them only while the display does not hold them
// (Win32DisplayHolds), keeping a second frame to draw into meanwhile, and
// lets the display go of both before it frees them.
BOOL Win32LendFrame(HDC dc, DWORD* pixels, int width, int height);
// Whether the display shows from these pixels where they lie.
BOOL Win32DisplayHolds(const DWORD* pixels);
// The display keeps a copy of what it shows from these pixels, if it
// holds them, and lets them go.
void Win32DisplayLetGo(const DWORD* pixels);
// The pixels lent to a DC's window, or null.
const DWORD* Win32LentPixels(HDC dc);
// The window's own pixels again, holding what the lent ones show.
void Win32TakeBackPixels(HDC dc);
// Lent pixels were drawn into at the area (client coordinates): the
// display shows it at its next present.
void Win32LentPixelsDrawn(HDC dc, const RECT* area);

// Test hooks. A window's framebuffer: 0x00RRGGBB pixels (while lent, the
// top byte is the lender's), rows top-down, width apart; valid until the
// window is resized or destroyed.
const DWORD* Win32WindowPixels(HWND window, int* width, int* height);
// The bits per pixel the screen reports (32 unless set; 8 makes a palette
// screen for DrawDib); 0 restores the default.
void Win32SetScreenDepth(int bits);
