// The list of installed fonts that texts choose from: one LOGFONTA per
// TrueType family of the screen, in the order the system lists them, in a
// spooled table of the application's spool environment. The program keeps
// one global list, made and scanned when the room system starts.
#pragma once

#include <foundation/CBaseObject.h>

#include <win32/Win32Fonts.h>

template <typename T>
class CSpoolDynTable;

class CFontScanner : public CBaseObject {
public:
    CFontScanner();
    CFontScanner(const CFontScanner&) = delete;
    CFontScanner& operator=(const CFontScanner&) = delete;
    ~CFontScanner() override;

    bool IsValid() const { return valid != 0; }
    // Builds the table: 0, or 9 when it cannot be made or held. A system
    // without TrueType fonts gives an empty, valid list.
    long Scan();
    // The first font whose face name is exactly the name; -1 for none.
    long FindFace(const char* name) const;
    unsigned long Count() const;
    // The font at the index: false outside the list or when the table cannot
    // be held.
    bool Font(long index, LOGFONTA& font) const;

    CSpoolDynTable<LOGFONTA>* Fonts() const { return fonts; }

private:
    static int Collect(const LOGFONTA* font, const TEXTMETRICA* metrics, DWORD type, LPARAM data);

    CSpoolDynTable<LOGFONTA>* fonts = nullptr;
    unsigned char valid = 0;
};

// The program's font list, made by the room system's start and deleted at
// its teardown; null outside that time. The list is not owned here.
CFontScanner* GetFontScanner();
void SetFontScanner(CFontScanner* scanner);
