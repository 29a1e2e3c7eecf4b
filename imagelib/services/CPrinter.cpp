#include "services/CPrinter.h"

#include "frame/COmbrix_Options.h"
#include "frame/OmbrixFrame.h"

#include <foundation/CModality.h>
#include <foundation/UlvraErrors.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <mutex>
#include <vector>

CPrinter::ePrintMethod CPrinter::method = CPrinter::kNormal;
CPrinter::ePosition CPrinter::position = CPrinter::kCentred;

namespace {

// What the extended dialog changes: the dialog's custom data.
struct SMethodAndPosition {
    long method;
    long position;
};
SMethodAndPosition* gDialogChoice = nullptr;

constexpr DWORD kRadio = BS_AUTORADIOBUTTON | WS_TABSTOP;
// The print methods and positions the library adds to the standard print
// dialog, placed before its OK and Cancel.
const Win32DialogItem kMethodItems[] = {
    {"BUTTON", WORD(0xFFFF), "Print Methods", BS_GROUPBOX | WS_VISIBLE, 5, 92, 150, 28},
    {"BUTTON", WORD(CPrinter::kNormalButton), "Normal", kRadio | WS_GROUP | WS_VISIBLE, 15, 105, 40, 10},
    {"BUTTON", WORD(CPrinter::kGreetingCardButton), "Greeting Card", kRadio | WS_VISIBLE, 65, 105, 59, 10},
    {"BUTTON", WORD(CPrinter::kPositionGroup), "Position", BS_GROUPBOX | WS_GROUP | WS_VISIBLE, 5, 125, 150, 35},
    {"BUTTON", WORD(1007), "Top Left", kRadio | WS_GROUP | WS_VISIBLE, 15, 135, 43, 10},
    {"BUTTON", WORD(1008), "Top Right", kRadio | WS_VISIBLE, 75, 135, 47, 10},
    {"BUTTON", WORD(1009), "Bottom Left", kRadio | WS_VISIBLE, 15, 145, 52, 10},
    {"BUTTON", WORD(1010), "Bottom Right", kRadio | WS_VISIBLE, 75, 145, 57, 10},
};

// The library's own module, holding its print template.
HINSTANCE OmbrixModule()
{
    static HINSTANCE module = [] {
        HINSTANCE self = Win32ModuleFromAddress(reinterpret_cast<const void*>(&OmbrixModule));
        // Registering copies the template, so the items may live here.
        const Win32DialogTemplate& standard = Win32StandardPrintTemplate();
        const Win32DialogItem* last = standard.items + standard.count;
        std::vector<Win32DialogItem> items(standard.items, last - 2);
        items.insert(items.end(), std::begin(kMethodItems), std::end(kMethodItems));
        items.insert(items.end(), last - 2, last);
        Win32DialogTemplate extended = standard;
        extended.items = items.data();
        extended.count = UINT(items.size());
        Win32AddDialogTemplate(self, MAKEINTRESOURCE(CPrinter::kTemplateId), &extended);
        return self;
    }();
    return module;
}

void EnablePositions(HWND dialog, BOOL on)
{
    for (int id = CPrinter::kTopLeftButton; id <= CPrinter::kBottomRightButton; ++id)
        EnableWindow(GetDlgItem(dialog, id), on);
}

void CheckPosition(HWND dialog, long position)
{
    if (position >= CPrinter::kTopLeft && position <= CPrinter::kBottomRight)
        CheckDlgButton(dialog, int(CPrinter::kTopLeftButton + position - 1), BST_CHECKED);
}

void CentreOnScreen(HWND dialog)
{
    RECT r{};
    if (!dialog || !GetWindowRect(dialog, &r))
        return;
    int w = r.right - r.left, h = r.bottom - r.top;
    SetWindowPos(dialog, nullptr, (GetSystemMetrics(SM_CXSCREEN) - w) / 2, (GetSystemMetrics(SM_CYSCREEN) - h) / 2, 0,
                 0, SWP_NOSIZE | SWP_NOZORDER);
    InvalidateRect(dialog, nullptr, TRUE);
}

// Device pixels are whole: a product that float scales leave a hair below a
// whole number (12 rows at 100/24) still counts as that number.
long Whole(double v) { return long(v + 1e-3); }

}  // namespace

CPrinter::CPrinter(const char* name, long resolution)
{
    if (name) {
        std::strncpy(documentName, name, sizeof documentName - 1);
        documentName[sizeof documentName - 1] = 0;
    }
    imageResolution = resolution > 1 ? static_cast<unsigned long>(resolution) : 72;
    valid = 1;
}

CPrinter::~CPrinter()
{
    if (pageOpen && ::EndPage(dc) > 0) {
        pageOpen = 0;
        printing = 0;
    }
    if (documentOpen) {
        if (pageOpen)
            ::EndPage(dc);
        if (::EndDoc(dc) > 0) {
            documentOpen = 0;
            printing = 0;
        }
    }
    if (dc)
        DeleteDC(dc);
    valid = 0;
}

long CPrinter::SetScale(float x, float y)
{
    xScale = x;
    yScale = y;
    return 0;
}

long CPrinter::Prepare()
{
    COsModality modality;
    SMethodAndPosition choice{method, method == kNormal ? long(kCentred) : long(position)};
    const SOmbrixOptions& options = OmbrixOptions();

    PRINTDLGA pd{};
    pd.lStructSize = sizeof pd;
    pd.hwndOwner = FindCanvasWindow();
    pd.nFromPage = pd.nToPage = pd.nMinPage = pd.nMaxPage = 1;
    pd.nCopies = 1;
    pd.Flags = PD_RETURNDC | PD_NOPAGENUMS | PD_NOSELECTION;
    if (!options.enablePrintToFile)
        pd.Flags |= PD_HIDEPRINTTOFILE | PD_DISABLEPRINTTOFILE;
    if (options.printGreetingCards) {
        pd.Flags |= PD_ENABLEPRINTHOOK | PD_ENABLESETUPHOOK | PD_ENABLEPRINTTEMPLATE;
        pd.lpfnPrintHook = PrinterDlgCallbackProc_GetCustomData;
        pd.lpfnSetupHook = PrinterDlgCallbackProc_JustCenterDialog;
        pd.hInstance = OmbrixModule();
        pd.lpPrintTemplateName = MAKEINTRESOURCE(kTemplateId);
        pd.hDevNames = GlobalAlloc(GHND, 8);
        pd.lCustData = reinterpret_cast<LPARAM>(&choice);
    } else {
        pd.Flags |= PD_ENABLEPRINTHOOK;
        pd.lpfnPrintHook = PrinterDlgCallbackProc_JustCenterDialog;
    }

    long result = 0;
    if (!PrintDlgA(&pd)) {
        result = kUlvraErrCancelled;
    } else {
        const char* block = pd.hDevNames ? static_cast<const char*>(GlobalLock(pd.hDevNames)) : nullptr;
        if (!block || !pd.hDC) {
            result = kUlvraErrOutOfMemory;
        } else {
            DEVNAMES names;
            std::memcpy(&names, block, sizeof names);
            const char* driver = block + names.wDriverOffset;
            const char* device = block + names.wDeviceOffset;
            HDC made = nullptr;
            if (auto* mode = pd.hDevMode ? static_cast<DEVMODEA*>(GlobalLock(pd.hDevMode)) : nullptr) {
                mode->dmFields |= DM_COLOR;
                mode->dmColor = DMCOLOR_COLOR;
                made = CreateDCA(driver, device, nullptr, mode);
                GlobalUnlock(pd.hDevMode);
            }
            if (!made)
                made = CreateDCA(driver, device, nullptr, nullptr);
            if (!made) {
                result = kUlvraErrOutOfMemory;
            } else {
                if (dc)
                    DeleteDC(dc);
                dc = made;
                dcMade = 1;
                SetStretchBltMode(dc, COLORONCOLOR);
                documentInfo = DOCINFOA{};
                documentInfo.cbSize = 20;
                documentInfo.lpszDocName = documentName;
                hDpi = float(GetDeviceCaps(dc, LOGPIXELSX));
                vDpi = float(GetDeviceCaps(dc, LOGPIXELSY));
                printerWidth = GetDeviceCaps(dc, HORZRES);
                printerHeight = GetDeviceCaps(dc, VERTRES);
                method = ePrintMethod(choice.method);
                position = ePosition(choice.position);
                copies = pd.nCopies;
                collate = (pd.Flags & PD_COLLATE) ? 1 : 0;
            }
        }
        if (block)
            GlobalUnlock(pd.hDevNames);
    }
    if (pd.hDevNames)
        GlobalFree(pd.hDevNames);
    if (pd.hDevMode)
        GlobalFree(pd.hDevMode);
    if (pd.hDC)
        DeleteDC(pd.hDC);
    RepaintHostCanvas();
    if (result == 0) {
        xScale = imageResolution ? hDpi / float(imageResolution) : 1.0f;
        yScale = imageResolution ? vDpi / float(imageResolution) : 1.0f;
        if (method == kNormal)
            position = kCentred;
        prepared = 1;
    }
    return result;
}

long CPrinter::BeginDoc(long width, long height)
{
    imageWidth = width;
    imageHeight = height;
    if (!dc || StartDocA(dc, &documentInfo) <= 0)
        return kUlvraErrOutOfMemory;
    documentOpen = 1;
    printing = 1;
    return 0;
}

void CPrinter::FitInto(long width, long height)
{
    if (width < printWidth) {
        double r = double(width) / double(printWidth);
        printHeight = Whole(double(printHeight) * r);
        pageXScale = float(pageXScale * r);
        pageYScale = float(pageYScale * r);
        printWidth = width;
    }
    if (height < printHeight) {
        double r = double(height) / double(printHeight);
        printWidth = Whole(double(printWidth) * r);
        pageXScale = float(pageXScale * r);
        pageYScale = float(pageYScale * r);
        printHeight = height;
    }
}

long CPrinter::BeginPage()
{
    if (position < kCentred || position > kBottomRight)
        return kUlvraErrUnexpectedStatus;
    // Every page starts from the saved scales: a page fitted to a card
    // quarter must not make the next copy smaller again.
    pageXScale = xScale;
    pageYScale = yScale;
    printWidth = Whole(double(imageWidth) * pageXScale);
    printHeight = Whole(double(imageHeight) * pageYScale);
    FitInto(printerWidth, printerHeight);
    long x = 0, y = 0;
    const long pw = printerWidth, ph = printerHeight;
    if (method == kGreetingCard) {
        const long hw = pw / 2, hh = ph / 2;
        FitInto(hw, hh);
        printWidth = Whole(double(printWidth) * 0.8);
        printHeight = Whole(double(printHeight) * 0.8);
        pageXScale = float(pageXScale * 0.8);
        pageYScale = float(pageYScale * 0.8);
        switch (position) {
        case kCentred: x = (pw - printWidth) / 2, y = (ph - printHeight) / 2; break;
        case kTopLeft: x = (hw - printWidth) / 2, y = (hh - printHeight) / 2; break;
        case kTopRight: x = hw + (hw - printWidth) / 2, y = (hh - printHeight) / 2; break;
        case kBottomLeft: x = (hw - printWidth) / 2, y = hh + (hh - printHeight) / 2; break;
        case kBottomRight: x = hw + (hw - printWidth) / 2, y = hh + (hh - printHeight) / 2; break;
        }
    } else {
        switch (position) {
        case kCentred: x = (pw - printWidth) / 2, y = (ph - printHeight) / 2; break;
        case kTopLeft: break;
        case kTopRight: x = pw - printWidth; break;
        case kBottomLeft: y = ph - printHeight; break;
        case kBottomRight: x = pw - printWidth, y = ph - printHeight; break;
        }
    }
    if (!dc || StartPage(dc) <= 0)
        return kUlvraErrOutOfMemory;
    rowsPrinted = 0;
    xPosition = x;
    pageTop = yPosition = double(y);
    pageOpen = 1;
    printing = 1;
    return 0;
}

long CPrinter::PrintMacPrep(char* const, long, long) { return 0; }
long CPrinter::PrintMac(char* const, long) { return 0; }

long CPrinter::Print(char* const rows, long rowBytes, long rowCount)
{
    if (!printing || !pageOpen)
        return kUlvraErrUnexpectedStatus;
    long n = std::min(rowCount, imageHeight - rowsPrinted);
    if (n < 1)
        return 0;
    if (!rows || imageWidth < 1 || rowBytes < imageWidth * 4)
        return kUlvraErrInvalidParameter;
    const uint64_t rowSize = ((uint64_t(imageWidth) * 24 + 31) / 32) * 4;
    if (rowSize * uint64_t(n) > (uint64_t(1) << 31))
        return kUlvraErrOutOfMemory;
    HGLOBAL block = GlobalAlloc(GMEM_FIXED, SIZE_T(rowSize * uint64_t(n)));
    auto* bits = static_cast<unsigned char*>(GlobalLock(block));
    if (!bits) {
        GlobalFree(block);
        return kUlvraErrOutOfMemory;
    }
    BITMAPINFO info{};
    info.bmiHeader.biSize = 40;
    info.bmiHeader.biWidth = imageWidth;
    info.bmiHeader.biHeight = n;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    // Bitmap row 0 is the band's last row.
    for (long i = 0; i < n; ++i) {
        const unsigned char* from = reinterpret_cast<const unsigned char*>(rows) + (n - 1 - i) * rowBytes;
        unsigned char* to = bits + uint64_t(i) * rowSize;
        for (long x = 0; x < imageWidth; ++x, from += 4, to += 3) {
            to[0] = from[0];
            to[1] = from[1];
            to[2] = from[2];
        }
    }
    // The band's rows end where all rows so far end on the page, so that
    // bands of any height tile the picture without losing a fraction.
    const long top = Whole(yPosition);
    const double end = pageTop + double(rowsPrinted + n) * pageYScale;
    const long height = Whole(end) - top;
    long result = 0;
    if (height > 0 && StretchDIBits(dc, int(xPosition), int(top), int(printWidth), int(height), 0, 0,
                                    int(imageWidth), int(n), bits, &info, DIB_RGB_COLORS, SRCCOPY) == 0)
        result = kUlvraErrOutOfMemory;
    GlobalUnlock(block);
    GlobalFree(block);
    _fpreset();
    if (result)
        return result;
    yPosition = end;
    rowsPrinted += n;
    return 0;
}

long CPrinter::EndPage()
{
    if (!dc || ::EndPage(dc) <= 0)
        return kUlvraErrOutOfMemory;
    pageOpen = 0;
    printing = 0;
    return 0;
}

long CPrinter::EndDoc()
{
    if (pageOpen)
        EndPage();
    if (!dc || ::EndDoc(dc) < 1)
        return kUlvraErrOutOfMemory;
    documentOpen = 0;
    printing = 0;
    return 0;
}

UINT_PTR CPrinter::PrinterDlgCallbackProc_GetCustomData(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG: {
        auto* pd = reinterpret_cast<PRINTDLGA*>(lParam);
        gDialogChoice = pd ? reinterpret_cast<SMethodAndPosition*>(pd->lCustData) : nullptr;
        if (!gDialogChoice)
            break;
        EnableWindow(GetDlgItem(dialog, kNormalButton), TRUE);
        EnableWindow(GetDlgItem(dialog, kGreetingCardButton), TRUE);
        for (int id : {kNormalButton, kGreetingCardButton, 1007, 1008, 1009, 1010})
            CheckDlgButton(dialog, id, BST_UNCHECKED);
        if (gDialogChoice->method == kGreetingCard && gDialogChoice->position == kCentred)
            gDialogChoice->position = kTopLeft;
        CheckPosition(dialog, gDialogChoice->position);
        if (gDialogChoice->method == kNormal || gDialogChoice->method == kGreetingCard) {
            CheckDlgButton(dialog, int(kNormalButton + gDialogChoice->method), BST_CHECKED);
            EnablePositions(dialog, gDialogChoice->method == kGreetingCard);
        }
        CentreOnScreen(dialog);
        break;
    }
    case WM_COMMAND: {
        if (!gDialogChoice)
            break;
        const int id = LOWORD(wParam);
        if (id == kNormalButton) {
            gDialogChoice->method = kNormal;
            EnablePositions(dialog, FALSE);
        } else if (id == kGreetingCardButton) {
            gDialogChoice->method = kGreetingCard;
            EnablePositions(dialog, TRUE);
            for (int b = kTopLeftButton; b <= kBottomRightButton; ++b)
                CheckDlgButton(dialog, b, BST_UNCHECKED);
            if (gDialogChoice->position == kCentred)
                gDialogChoice->position = kTopLeft;
            CheckPosition(dialog, gDialogChoice->position);
        } else if (id >= kTopLeftButton && id <= kBottomRightButton) {
            gDialogChoice->position = id - kTopLeftButton + 1;
            CheckDlgButton(dialog, kGreetingCardButton, BST_CHECKED);
            for (int b = kTopLeftButton; b <= kBottomRightButton; ++b)
                CheckDlgButton(dialog, b, b == id ? BST_CHECKED : BST_UNCHECKED);
        }
        break;
    }
    case WM_DESTROY:
        if (gDialogChoice && gDialogChoice->method == kNormal)
            gDialogChoice->position = kCentred;
        gDialogChoice = nullptr;
        break;
    default: break;
    }
    return 0;
}

UINT_PTR CPrinter::PrinterDlgCallbackProc_JustCenterDialog(HWND dialog, UINT message, WPARAM, LPARAM)
{
    if (message == WM_INITDIALOG && dialog)
        CentreOnScreen(dialog);
    return 0;
}
