// Printing: the print dialog, printer device contexts and print jobs.
// The printers are the CUPS destinations and the "PDF file" printer, which
// is always there. A printer DC draws into a raster of the printable area at
// the printer's resolution, one page at a time; EndDoc writes the pages as a
// PDF with one picture per page and hands it to CUPS (one copy: callers
// print their copies themselves) or, for the PDF printer and print to file,
// to a file asked for at StartDocA. ORVANE_PRINTERS=none leaves the CUPS
// destinations out, so that nothing reaches a real printer.
#pragma once

#include "Win32DialogBoxes.h"
#include "Win32Gdi.h"

// The printer's settings as the dialog leaves them: a record of this layer,
// in a movable block (GlobalLock). dmPrintQuality and dmYResolution are dots
// per inch.
inline constexpr int CCHDEVICENAME = 32;
struct DEVMODEA {
    char dmDeviceName[CCHDEVICENAME];
    WORD dmSize;
    DWORD dmFields;
    SHORT dmOrientation;
    SHORT dmCopies;
    SHORT dmPrintQuality;
    SHORT dmColor;
    SHORT dmYResolution;
    SHORT dmCollate;
    BYTE dmToFile;  // print to file was checked
};
inline constexpr DWORD DM_ORIENTATION = 0x00000001;
inline constexpr DWORD DM_COPIES = 0x00000100;
inline constexpr DWORD DM_PRINTQUALITY = 0x00000400;
inline constexpr DWORD DM_COLOR = 0x00000800;
inline constexpr DWORD DM_YRESOLUTION = 0x00002000;
inline constexpr DWORD DM_COLLATE = 0x00008000;
inline constexpr SHORT DMORIENT_PORTRAIT = 1;
inline constexpr SHORT DMORIENT_LANDSCAPE = 2;
inline constexpr SHORT DMCOLOR_MONOCHROME = 1;
inline constexpr SHORT DMCOLOR_COLOR = 2;

// Driver, device and output names: offsets in characters from the start of
// the block to terminated texts after the record.
struct DEVNAMES {
    WORD wDriverOffset;
    WORD wDeviceOffset;
    WORD wOutputOffset;
    WORD wDefault;
};
inline constexpr WORD DN_DEFAULTPRN = 0x0001;

using LPPRINTHOOKPROC = UINT_PTR (*)(HWND, UINT, WPARAM, LPARAM);
using LPSETUPHOOKPROC = UINT_PTR (*)(HWND, UINT, WPARAM, LPARAM);
struct PRINTDLGA {
    DWORD lStructSize;
    HWND hwndOwner;
    HGLOBAL hDevMode;
    HGLOBAL hDevNames;
    HDC hDC;
    DWORD Flags;
    WORD nFromPage;
    WORD nToPage;
    WORD nMinPage;
    WORD nMaxPage;
    WORD nCopies;
    HINSTANCE hInstance;
    LPARAM lCustData;
    LPPRINTHOOKPROC lpfnPrintHook;
    LPSETUPHOOKPROC lpfnSetupHook;
    LPCSTR lpPrintTemplateName;
    LPCSTR lpSetupTemplateName;
    HGLOBAL hPrintTemplate;
    HGLOBAL hSetupTemplate;
};
inline constexpr DWORD PD_ALLPAGES = 0x00000000;
inline constexpr DWORD PD_SELECTION = 0x00000001;
inline constexpr DWORD PD_PAGENUMS = 0x00000002;
inline constexpr DWORD PD_NOSELECTION = 0x00000004;
inline constexpr DWORD PD_NOPAGENUMS = 0x00000008;
inline constexpr DWORD PD_COLLATE = 0x00000010;
inline constexpr DWORD PD_PRINTTOFILE = 0x00000020;
inline constexpr DWORD PD_RETURNDC = 0x00000100;
inline constexpr DWORD PD_ENABLEPRINTHOOK = 0x00001000;
inline constexpr DWORD PD_ENABLESETUPHOOK = 0x00002000;
inline constexpr DWORD PD_ENABLEPRINTTEMPLATE = 0x00004000;
inline constexpr DWORD PD_DISABLEPRINTTOFILE = 0x00080000;
inline constexpr DWORD PD_HIDEPRINTTOFILE = 0x00100000;
inline constexpr DWORD PDERR_NODEFAULTPRN = 0x1008;
inline constexpr DWORD PDERR_PRINTERNOTFOUND = 0x100B;

// The controls of the print dialog, in its own layout and in a caller's
// template (PD_ENABLEPRINTTEMPLATE, lpPrintTemplateName of hInstance, see
// Win32AddDialogTemplate): the printer's name list, its status, type, place
// and comment, print to file, the number of copies.
inline constexpr int kPdPrinterGroup = 1075;   // "Printer"
inline constexpr int kPdNameLabel = 1093;   // "&Name:"
inline constexpr int kPdPrinterList = 1139;   // the printers
inline constexpr int kPdProperties = 1025;   // "&Properties"
inline constexpr int kPdStatusLabel = 1095;   // "Status:"
inline constexpr int kPdTypeLabel = 1094;   // "Type:"
inline constexpr int kPdWhereLabel = 1097;  // "Where:"
inline constexpr int kPdCommentLabel = 1096;   // "Comment:"
inline constexpr int kPdStatus = 1099;  // the status
inline constexpr int kPdType = 1098;  // the type
inline constexpr int kPdWhere = 1101;  // the place
inline constexpr int kPdComment = 1100;  // the comment
inline constexpr int kPdPrintToFile = 1040;   // "Print to fi&le"
inline constexpr int kPdCopiesGroup = 1073;   // "Copies"
inline constexpr int kPdCopiesLabel = 1092;   // "Number of &copies:"
inline constexpr int kPdCopies = 1154;   // the number of copies
inline constexpr int kPdCopiesIcon = 1086;

// Runs the dialog (kWin32DialogBox through the dialog driver, title
// "Print"). The hook gets WM_INITDIALOG with the record, then the dialog's
// WM_COMMAND messages before the dialog handles them (a non-zero answer
// keeps them from it), and WM_DESTROY. On OK: new DEVMODE and DEVNAMES
// blocks (those given are freed), nCopies, PD_PRINTTOFILE, and with
// PD_RETURNDC the printer's DC. FALSE on cancel (CommDlgExtendedError 0)
// and on failure (its error).
BOOL PrintDlgA(PRINTDLGA* pd);

// The standard print dialog's template, which a caller's own template
// (PD_ENABLEPRINTTEMPLATE) extends with its controls; the last two items are
// OK and Cancel.
const Win32DialogTemplate& Win32StandardPrintTemplate();

// A DC of the printer named by device: "FILE:" as output, or dmToFile,
// prints to a file. Null (ERROR_INVALID_PRINTER_NAME) for an unknown one.
inline constexpr DWORD ERROR_INVALID_PRINTER_NAME = 1801;
HDC CreateDCA(LPCSTR driver, LPCSTR device, LPCSTR output, const DEVMODEA* mode);

struct DOCINFOA {
    int cbSize;
    LPCSTR lpszDocName;
    LPCSTR lpszOutput;  // a file to print to, instead of asking
    LPCSTR lpszDatatype;
    DWORD fwType;
};
inline constexpr int SP_ERROR = -1;
inline constexpr int SP_USERABORT = -3;
// A job number above 0; SP_USERABORT when the user cancels the choice of
// a file; SP_ERROR otherwise.
int StartDocA(HDC dc, const DOCINFOA* info);
// Above 0, or SP_ERROR: out of order, the PDF could not be written, or the
// job could not be handed over.
int StartPage(HDC dc);
int EndPage(HDC dc);
int EndDoc(HDC dc);
int AbortDoc(HDC dc);

inline constexpr int BLACKONWHITE = 1;
inline constexpr int COLORONCOLOR = 3;
inline constexpr int HALFTONE = 4;
int SetStretchBltMode(HDC dc, int mode);

// Device capabilities of printers beyond those of Win32Gdi.h.
inline constexpr int PHYSICALWIDTH = 110;
inline constexpr int PHYSICALHEIGHT = 111;
inline constexpr int PHYSICALOFFSETX = 112;
inline constexpr int PHYSICALOFFSETY = 113;

// Test hooks: a printer that writes its PDF to a file as the PDF printer
// does, with its own page (pixels at its resolution) and printable area.
struct Win32TestPrinter {
    const char* name;
    int dpiX, dpiY;
    int paperWidth, paperHeight;
    RECT printable;
};
BOOL Win32AddTestPrinter(const Win32TestPrinter* printer);
void Win32RemoveTestPrinters();
