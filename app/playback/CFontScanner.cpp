/*
 * Copies the screen's TrueType families into a spooled table and answers lookups by name or index.
 * Scan hands the table to Collect through the enumeration's LPARAM, and GDI calls Collect back
 * before Scan goes on. The entries are read and added while a CHolder holds the table. Before a
 * scan Count gives 0, FindFace -1 and Font false.
 */
#include "playback/CFontScanner.h"

#include <foundation/CAppl.h>
#include <foundation/CHolder.h>
#include <foundation/CSpoolSys.h>
#include <foundation/CSpoolTable.h>
#include <foundation/UlvraErrors.h>

#include <win32/Win32Gdi.h>

#include <cstring>

namespace {

CFontScanner* gFontScanner = nullptr;

}  // namespace

CFontScanner* GetFontScanner() { return gFontScanner; }

void SetFontScanner(CFontScanner* scanner) { gFontScanner = scanner; }

CFontScanner::CFontScanner() = default;

CFontScanner::~CFontScanner()
{
    delete fonts;
    fonts = nullptr;
    valid = 0;
}

int CFontScanner::Collect(const LOGFONTA* font, const TEXTMETRICA*, DWORD type, LPARAM data)
{
    auto* table = reinterpret_cast<CSpoolDynTable<LOGFONTA>*>(data);
    // 1 keeps the enumeration going past a font of another kind; 0 would end it.
    if (!(type & TRUETYPE_FONTTYPE))
        return 1;
    CHolder hold(table, 1);
    if (!hold.IsHeld())
        return 0;
    return table->Append(font, 1) ? 1 : 0;
}

long CFontScanner::Scan()
{
    // A new scan drops the old table first, so pointers taken from Fonts() end here.
    delete fonts;
    fonts = nullptr;
    valid = 0;
    CAppl* appl = CAppl::Appl();
    CSpoolSys* system = appl ? appl->SpoolEnv() : nullptr;
    if (!system)
        return kUlvraErrOutOfMemory;
    fonts = new CSpoolDynTable<LOGFONTA>(CSdtCreation<LOGFONTA>(system, CDynParms(10, 10, 1.0f)),
                                         CSdtParms<LOGFONTA>());
    if (!fonts || !fonts->IsValid()) {
        delete fonts;
        fonts = nullptr;
        return kUlvraErrOutOfMemory;
    }
    HDC screen = GetDC(nullptr);
    EnumFontFamiliesA(screen, nullptr, Collect, reinterpret_cast<LPARAM>(fonts));
    ReleaseDC(nullptr, screen);
    {
        CHolder hold(fonts);
        if (!hold.IsHeld())
            return kUlvraErrOutOfMemory;
    }
    valid = 1;
    return kUlvraNoError;
}

unsigned long CFontScanner::Count() const { return fonts ? fonts->Count() : 0; }

long CFontScanner::FindFace(const char* name) const
{
    if (!fonts || !name)
        return -1;
    CHolder hold(fonts);
    if (!hold.IsHeld())
        return -1;
    for (unsigned long i = 0; i < fonts->Count(); ++i) {
        const LOGFONTA& font = (*fonts)[i];
        // strncmp stops after 32 characters, so a longer name with an equal start would match; the
        // length test turns it away.
        if (strncmp(font.lfFaceName, name, LF_FACESIZE) == 0 && strnlen(name, LF_FACESIZE) < size_t(LF_FACESIZE))
            return static_cast<long>(i);
    }
    return -1;
}

bool CFontScanner::Font(long index, LOGFONTA& font) const
{
    if (!fonts || index < 0 || static_cast<unsigned long>(index) >= fonts->Count())
        return false;
    CHolder hold(fonts);
    if (!hold.IsHeld())
        return false;
    font = (*fonts)[static_cast<unsigned long>(index)];
    // Closes the face name in the caller's copy; the table's entry stays as it is.
    font.lfFaceName[LF_FACESIZE - 1] = 0;
    return true;
}
