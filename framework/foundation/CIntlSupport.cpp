/*
 * Converts text between two single-byte character sets, steps through double-byte text and drives
 * the input method editor, all steered by one static language setting. Conversion changes bytes
 * only for the European language, while the character walk asks CodePage which bytes open a
 * double-byte character. Initialize must run once the application window exists: it sets the
 * run-time's multibyte table that CodePage reads for European text and finds the window that the
 * two IME calls need. Until then, and after Terminate, those calls return without doing anything.
 */
#include "CIntlSupport.h"

#include "CPlatform.h"

#include <clocale>
#include <cstring>

EIntlConstants CIntlSupport::language = kIntlEuropean;
HWND CIntlSupport::imewnd = nullptr;

namespace {

// Mac Roman 0x80..0xFF to the Windows character set. Mostly the usual
// correspondence; codes without one have fixed stand-ins.
constexpr unsigned char kMacToWin[128] = {
    0xC4, 0xC5, 0xC7, 0xC9, 0xD1, 0xD6, 0xDC, 0xE1, 0xE0, 0xE2, 0xE4, 0xE3, 0xE5, 0xE7, 0xE9, 0xE8,
    0xEA, 0xEB, 0xED, 0xEC, 0xEE, 0xEF, 0xF1, 0xF3, 0xF2, 0xF4, 0xF6, 0xF5, 0xFA, 0xF9, 0xFB, 0xFC,
    0x86, 0xB0, 0xA2, 0xA3, 0xA7, 0x95, 0xB6, 0xDF, 0xAE, 0xA9, 0x99, 0xB4, 0xA8, 0xAD, 0xC6, 0xD8,
    0xB0, 0xB1, 0xB2, 0xB3, 0xA5, 0xB5, 0xF0, 0xB7, 0xB8, 0xB9, 0xBA, 0xAA, 0xBA, 0xBD, 0xE6, 0xF8,
    0xBF, 0xA1, 0xAC, 0xB7, 0x83, 0xC5, 0xD0, 0xAB, 0xBB, 0x85, 0xCA, 0xC0, 0xC3, 0xD5, 0x8C, 0x9C,
    0x96, 0x97, 0x93, 0x94, 0x91, 0x92, 0xF7, 0xA4, 0xFF, 0x9F, 0xA6, 0xDB, 0x8B, 0x9B, 0xDE, 0xDF,
    0x87, 0xB7, 0x82, 0x84, 0x89, 0xC2, 0xCA, 0xC1, 0xCB, 0xC8, 0xCD, 0xCE, 0xCF, 0xCC, 0xD3, 0xD4,
    0xF0, 0xD2, 0xDA, 0xDB, 0xD9, 0xB9, 0x88, 0x98, 0xAF, 0xF9, 0xFA, 0xBA, 0xB8, 0xFD, 0xFE, 0xFF,
};

// The Windows character set 0x80..0xFF to Mac Roman; not the inverse of the
// table above everywhere.
constexpr unsigned char kWinToMac[128] = {
    0x80, 0x81, 0xE2, 0xC4, 0xE3, 0xC9, 0xA0, 0xE0, 0xF6, 0xE4, 0x8A, 0xDC, 0xCE, 0x8D, 0x8E, 0x8F,
    0x90, 0xD4, 0xD5, 0xD2, 0xD3, 0xA5, 0xD0, 0xD1, 0xF7, 0xAA, 0x9A, 0xDD, 0xCF, 0x9D, 0x9E, 0xD9,
    0xA0, 0xC1, 0xA2, 0xA3, 0xD7, 0xB4, 0xDA, 0xA4, 0xAC, 0xA9, 0xBB, 0xC7, 0xC2, 0xD0, 0xA8, 0xF8,
    0xA1, 0xB1, 0xB2, 0xB3, 0xAB, 0xB5, 0xA6, 0xC3, 0xFC, 0xF5, 0xBC, 0xC8, 0xBC, 0xBD, 0xBE, 0xC0,
    0xCB, 0xE7, 0xE5, 0xCC, 0x80, 0x81, 0xAE, 0x82, 0xE9, 0x83, 0xE6, 0xE8, 0xED, 0xEA, 0xEB, 0xEC,
    0xC6, 0x84, 0xF1, 0xEE, 0xEF, 0xCD, 0x85, 0xD7, 0xAF, 0xF4, 0xF2, 0xF3, 0x86, 0xDD, 0xDE, 0xA7,
    0x88, 0x87, 0x89, 0x8B, 0x8A, 0x8C, 0xBE, 0x8D, 0x8F, 0x8E, 0x90, 0x91, 0x93, 0x92, 0x94, 0x95,
    0xB6, 0x96, 0x98, 0x97, 0x99, 0x9B, 0x9A, 0xD6, 0xBF, 0x9D, 0x9C, 0x9E, 0x9F, 0xFD, 0xFE, 0xD8,
};

// Maps one byte to one byte, so the length stays the same and dst needs room for strlen(src) + 1
// bytes. Bytes below 0x80 pass through; 0x80 takes table entry 0 and 0xFF entry 127.
void Translate(char* dst, const char* src, const unsigned char (&table)[128])
{
    if (!src || !dst)
        return;
    // In double-byte text the high bytes are halves of characters, and mapping them singly would
    // destroy it, so the text is only copied.
    if (!CIntlSupport::IsEuropean()) {
        if (dst != src)
            std::memmove(dst, src, std::strlen(src) + 1);
        return;
    }
    for (;; ++src, ++dst) {
        // The source byte is read before the write because dst may be src. The loop ends after the
        // terminator has been copied.
        auto c = static_cast<unsigned char>(*src);
        *dst = static_cast<char>(c >= 0x80 ? table[c - 0x80] : c);
        if (!c)
            return;
    }
}

}  // namespace

unsigned char CIntlSupport::CharSet()
{
    switch (language) {
    case kIntlKanji: return 128;
    case kIntlChinese: return 136;
    default: return 0;
    }
}

void CIntlSupport::Initialize()
{
    std::setlocale(LC_ALL, "");
    // Selects the system's ANSI code page for the run-time's multibyte functions; CodePage later
    // reads it back through _getmbcp.
    _setmbcp(_MB_CP_ANSI);
    CPlatform* app = CPlatform::Appl();
    imewnd = app ? ImmGetDefaultIMEWnd(app->AppWindow()) : nullptr;
}

void CIntlSupport::Terminate() { imewnd = nullptr; }

void CIntlSupport::CharMacToWin(char* dst, const char* src) { Translate(dst, src, kMacToWin); }

void CIntlSupport::CharWinToMac(char* dst, const char* src) { Translate(dst, src, kWinToMac); }

void CIntlSupport::ConvertToSys(char* dst, const char* src)
{
    if (dst)
        CharMacToWin(dst, src);
}

void CIntlSupport::ConvertFromSys(char* dst, const char* src)
{
    if (dst)
        CharWinToMac(dst, src);
}

unsigned char CIntlSupport::SetImeShowStatus(unsigned char open)
{
    // Having no IME counts as success here, unlike in ResolveIme, which then returns 0.
    if (!imewnd)
        return 1;
    HIMC context = ImmGetContext(imewnd);
    if (!context)
        return 1;
    BOOL answer = ImmSetOpenStatus(context, open);
    // The context must be given back on this path, so the answer is kept until after the release.
    ImmReleaseContext(imewnd, context);
    return answer ? 1 : 0;
}

unsigned char CIntlSupport::ResolveIme()
{
    if (!imewnd)
        return 0;
    HIMC context = ImmGetContext(imewnd);
    if (!context)
        return 0;
    // Converts the pending composition first, then completes it so that the converted text becomes
    // the result. Only the second call's answer is reported.
    ImmNotifyIME(context, NI_COMPOSITIONSTR, CPS_CONVERT, 0);
    BOOL answer = ImmNotifyIME(context, NI_COMPOSITIONSTR, CPS_COMPLETE, 0);
    ImmReleaseContext(imewnd, context);
    return answer ? 1 : 0;
}

UINT CIntlSupport::CodePage()
{
    // The run-time's table follows the system; the Asian languages read
    // their texts in their own code page whatever the system is.
    switch (language) {
    case kIntlKanji: return 932;
    case kIntlChinese: return 950;
    default: return UINT(_getmbcp());
    }
}

bool CIntlSupport::IsLead(unsigned char value)
{
    UINT cp = CodePage();
    // _getmbcp returns 0 for a single-byte code page. The test stops that 0 from reaching
    // IsDBCSLeadByteEx, where it would mean the system's default code page.
    return cp && IsDBCSLeadByteEx(cp, value);
}

int CIntlSupport::CharByteType(const char* text, unsigned long index)
{
    if (!text)
        return kSingleByte;
    // Walk whole characters up to index: a byte after a lead byte is its
    // trail, whatever its value.
    unsigned long i = 0;
    while (i < index) {
        auto c = static_cast<unsigned char>(text[i]);
        if (!c)
            return kSingleByte;
        // A lead byte right before the terminator counts as a single byte, so the walk cannot step
        // over the end of the text.
        if (IsLead(c) && text[i + 1]) {
            // With Kanji bytes 0x83 0x83 0x41, index 1 is a trail byte although 0x83 could also
            // open a character; index 2 is reached by a step of two and is single.
            if (i + 1 == index)
                return kTrailByte;
            i += 2;
        } else {
            i += 1;
        }
    }
    auto c = static_cast<unsigned char>(text[index]);
    return c && IsLead(c) ? kLeadByte : kSingleByte;
}

char* CIntlSupport::CharNextA(char* p)
{
    if (!p || !*p)
        return p;
    // Checking p[1] keeps the step from jumping past the terminator when the text ends in a lone
    // lead byte.
    if (IsLead(static_cast<unsigned char>(*p)) && p[1])
        return p + 2;
    return p + 1;
}

char* CIntlSupport::CharPrevA(char* start, char* p)
{
    if (!start || !p || start >= p)
        return nullptr;
    // A byte's role depends on those before it, so the walk runs forward from start and remembers
    // the last character begun before p. The cost grows with that distance. If p points at a trail
    // byte, the result is the start of that same character.
    char* prev = start;
    for (char* q = start; q < p;) {
        prev = q;
        char* next = CharNextA(q);
        // CharNextA stays put at the terminator, so without this a p beyond the end of the text
        // would loop forever.
        if (next == q)
            break;
        q = next;
    }
    return prev;
}
