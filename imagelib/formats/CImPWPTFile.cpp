#include "formats/CImPWPTFile.h"

#include "formats/OmbrixPresentationEntry.h"
#include "frame/OmbrixDroppedFiles.h"
#include "frame/OmbrixFileLayer.h"
#include "frame/OmbrixFrame.h"
#include "frame/OmbrixPreferences.h"

#include "foundation/CAppl.h"
#include "foundation/CMemPool.h"
#include "foundation/CSpoolSys.h"
#include "foundation/UlvraErrors.h"
#include "foundation/UlvraSys.h"
#include "imaging/CImage.h"

#include <outsidein/SccViewer.h>
#include <win32/Win32.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr long kPsdSaveType = 0x20445350;  // the bytes P, S, D and a blank in memory: the extension chooses
constexpr long kPackBitsOption = 2;
constexpr long kSpoolPriority = 0x3FFFFFFF;

bool gConverting = false;
PresentationSlideSaver gSaver = nullptr;

// Clears the running mark however the conversion ends.
struct CConvertingMark {
    CConvertingMark() { gConverting = true; }
    ~CConvertingMark() { gConverting = false; }
    CConvertingMark(const CConvertingMark&) = delete;
    CConvertingMark& operator=(const CConvertingMark&) = delete;
};

struct CLibraryGuard {
    HMODULE module;
    ~CLibraryGuard()
    {
        if (module)
            FreeLibrary(module);
    }
};

// Closes the viewer's file and the window, whichever step failed.
struct CViewerWindowGuard {
    HWND window;
    ~CViewerWindowGuard()
    {
        if (!window)
            return;
        SendMessageA(window, kSccVwCloseFile, 0, 0);
        SendMessageA(window, kSccVwEndViewing, 0, 0);
        DestroyWindow(window);
    }
};

// "<name without its extension>-NNN.psd".
std::string SlideFileName(const FSSpec& file, long number)
{
    char name[kFSSpecPathRoom] = {};
    GetFSSpecFileName(file, name, sizeof name);
    std::string base = name;
    const size_t dot = base.find_last_of('.');
    if (dot != std::string::npos)
        base.resize(dot);
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, "-%.3ld%s", number, ".psd");
    return base + suffix;
}

CImage* NewSpoolImage(long width, long height)
{
    CAppl* appl = CAppl::Appl();
    CSpoolSys* system = appl ? appl->SpoolEnv() : nullptr;
    if (!system)
        return nullptr;
    CImParms parms(0, CImResRef(0L, 1), CSmRef(0xFFFFFFFFul, 0xFFFFFFFFul), CImage::StorageP, CSpoolSys::SSCFProc,
                   kSpoolPriority);
    CImage* image = new CImage(
        CImCreation(system, static_cast<unsigned long>(width), static_cast<unsigned long>(height)), parms);
    if (image && !image->IsValid()) {
        delete image;
        image = nullptr;
    }
    return image;
}

// The drawn bitmap into a new image, saved as the target and handed over.
long SaveAndHandOver(HDC screen, HBITMAP bitmap, FSSpec& target)
{
    CImage* image = NewSpoolImage(CImPWPTFile::kSlideWidth, CImPWPTFile::kSlideHeight);
    if (!image)
        return kUlvraErrOutOfMemory;
    long result = 0;
    {
        CImNavigator cursor(image, nullptr, 1, 0);
        if (!cursor.IsValid()) {
            result = kUlvraErrOutOfMemory;
        } else {
            BITMAPINFO info{};
            info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
            info.bmiHeader.biWidth = CImPWPTFile::kSlideWidth;
            info.bmiHeader.biHeight = -CImPWPTFile::kSlideHeight;
            info.bmiHeader.biPlanes = 1;
            info.bmiHeader.biBitCount = 32;
            info.bmiHeader.biCompression = BI_RGB;
            std::vector<uint32_t> rows(static_cast<size_t>(CImPWPTFile::kSlideWidth * CImPWPTFile::kSlideHeight));
            if (GetDIBits(screen, bitmap, 0, CImPWPTFile::kSlideHeight, rows.data(), &info, DIB_RGB_COLORS) !=
                CImPWPTFile::kSlideHeight) {
                result = kUlvraErrOutOfMemory;
            } else {
                for (long y = 0; y < CImPWPTFile::kSlideHeight; ++y)
                    std::memcpy(cursor.B_() + y * cursor.R_(), rows.data() + y * CImPWPTFile::kSlideWidth,
                                static_cast<size_t>(CImPWPTFile::kSlideWidth) * 4);
            }
        }
    }
    if (result == 0) {
        sSaveImageParams params;
        params.image = image;
        params.bits = 24;
        params.hdpi = 72;
        params.vdpi = 72;
        params.target = &target;
        params.typeCode = kPsdSaveType;
        params.option = kPackBitsOption;
        std::memcpy(params.extension, ".psd", 5);
        result = gSaver ? gSaver(&params) : long(kUlvraErrNotImplemented);
        if (result == 0)
            result = PostDropFilesToCanvas(target);
    }
    delete image;
    return result;
}

}  // namespace

void SetPresentationSlideSaver(PresentationSlideSaver saver) { gSaver = saver; }

bool CImPWPTFile::IsConverting() { return gConverting; }

CImPWPTFile::CImPWPTFile(const CFileSp& file, long rowsPerRead, long thirdArgument) : CImFile(file, rowsPerRead)
{
    fileType = kPresentationType;
    if (Open(kRead) == 0) {
        third = thirdArgument;
        valid = 1;
    }
}

CImPWPTFile::~CImPWPTFile()
{
    if (IsOpen())
        Close();
}

long CImPWPTFile::ParseFile(long mode)
{
    if (!valid || !IsOpen())
        return kUlvraErrUnexpectedStatus;
    parseMode = static_cast<unsigned char>(mode);
    const FSSpec file = spec.FileSpec();
    if (mode != 0)
        return kUlvraErrGeneric;
    // The application opens what it is handed with one row per read.
    if (rowsPerRead != 1) {
        PostDropFilesToCanvas(file);
        return kUlvraErrHandled;
    }
    if (gConverting)
        return kUlvraErrQuiet;
    CMemPool* pool = CMemPool::Data();
    if (!pool || !pool->MakeMinimumFreeContiguous(kConversionMemory))
        return kUlvraErrOutOfMemory;
    CSelector selected(pool);
    HWND canvas = FindCanvasWindow();
    CConvertingMark mark;
    char folder[kFSSpecPathRoom] = {};
    if (long err = SlideViewerFolderText(folder))
        return err;
    // A conversion that fails says why; only a whole series is quiet.
    if (long err = ConvertPresentationSlides(canvas, folder, file))
        return err;
    return kUlvraErrHandled;
}

long CImPWPTFile::SkipRows(long) { return kUlvraErrGeneric; }

long CImPWPTFile::ReadRows(char*, long) { return kUlvraErrHandled; }

HMODULE LoadOutsideInViewer(const char* folder)
{
    if (!folder || !*folder)
        return nullptr;
    std::string path = folder;
    if (path.back() == '/' || path.back() == '\\')
        path.pop_back();
    // The folder is named whole: no change of the current folder is needed
    // for the library to be found.
    path += std::string("/") + kSccViewerModule;
    return LoadLibraryA(path.c_str());
}

long ConvertPresentationSlides(HWND canvas, const char* folder, const FSSpec& file)
{
    // Without the application's window no slide could be handed over.
    if (!canvas)
        return kUlvraErrGeneric;
    HINSTANCE instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(canvas, GWL_HINSTANCE));
    CLibraryGuard library{LoadOutsideInViewer(folder)};
    if (!library.module)
        return UlvraWinE_();
    CViewerWindowGuard viewer{CreateWindowExA(0, kSccViewerClass, "", WS_CHILD | WS_CLIPCHILDREN, 0, 0, 0, 0, canvas,
                                              nullptr, instance, nullptr)};
    if (!viewer.window)
        return kUlvraErrGeneric;

    const struct {
        uint32_t id;
        uint32_t value;
    } options[] = {{kSccVwOptionFilter, 4006}, {kSccVwOptionFonts, 0}, {kSccVwOptionPrintBorder, 1}};
    for (const auto& o : options) {
        uint32_t value = o.value;
        SccVwOption record{sizeof(SccVwOption), o.id, 3, &value};
        SendMessageA(viewer.window, kSccVwSetOption, 0, reinterpret_cast<LPARAM>(&record));
    }
    SccVwViewFile view{};
    view.size = sizeof view;
    view.specKind = kSccVwSpecPath;
    view.spec = file.path;
    view.openKind = 2;
    if (LRESULT err = SendMessageA(viewer.window, kSccVwViewFile, 0, reinterpret_cast<LPARAM>(&view)))
        return static_cast<long>(err);
    SetFocus(viewer.window);
    if (LRESULT err = SendMessageA(viewer.window, kSccVwReady, 0, 0))
        return static_cast<long>(err);

    HDC screen = GetDC(canvas);
    HDC memory = screen ? CreateCompatibleDC(screen) : nullptr;
    if (!memory) {
        if (screen)
            ReleaseDC(canvas, screen);
        return kUlvraErrGeneric;
    }
    SetLastDroppedGroupInfo(-1, CImPWPTFile::kMaxSlides, 0, 0);
    long result = 0;
    for (long i = 0; i < CImPWPTFile::kMaxSlides; ++i) {
        FSSpec target{};
        if ((result = GetImportFolderFSSpec(&target)) != 0)
            break;
        if ((result = SetFSSpecFileName(SlideFileName(file, i + 1).c_str(), target)) != 0)
            break;
        HBITMAP bitmap = CreateCompatibleBitmap(screen, CImPWPTFile::kSlideWidth, CImPWPTFile::kSlideHeight);
        if (!bitmap) {
            result = kUlvraErrGeneric;
            break;
        }
        HGDIOBJ previous = SelectObject(memory, bitmap);
        RECT all{0, 0, CImPWPTFile::kSlideWidth + 1, CImPWPTFile::kSlideHeight + 1};
        FillRect(memory, &all, reinterpret_cast<HBRUSH>(intptr_t(COLOR_WINDOW + 1)));
        SccVwDrawPage draw{};
        draw.size = sizeof draw;
        draw.page = static_cast<uint32_t>(i);
        draw.unitsKind = 1;
        draw.unitsPerInch = 1440;
        draw.pageWidth = 12800;
        draw.pageHeight = 9600;
        draw.outputHeight = CImPWPTFile::kSlideHeight;
        draw.outputWidth = CImPWPTFile::kSlideWidth;
        draw.drawDC = memory;
        draw.formatDC = screen;
        const LRESULT drawn = SendMessageA(viewer.window, kSccVwDrawPage, 0, reinterpret_cast<LPARAM>(&draw));
        SelectObject(memory, previous);
        // Past the last slide nothing was drawn: that slide is no picture.
        // A slide the viewer could not draw ends the series with its error.
        if (drawn == 0)
            result = SaveAndHandOver(screen, bitmap, target);
        else if (drawn != kSccVwErrNoSuchPage)
            result = static_cast<long>(drawn);
        if (draw.palette)
            DeleteObject(draw.palette);
        DeleteObject(bitmap);
        if (drawn == kSccVwErrNoSuchPage || result != 0)
            break;
        SetLastDroppedGroupInfo(i, CImPWPTFile::kMaxSlides, 0, 0);
    }
    SetLastDroppedGroupInfo(-1, -1, 0, 1);
    DeleteDC(memory);
    ReleaseDC(canvas, screen);
    return result;
}

CImFile* NewPresentationReader(const CFileSp& file, long rowsPerRead, long third)
{
    return new CImPWPTFile(file, rowsPerRead, third);
}
