// The text language, the conversion between the Mac Roman character set of
// the framework's stored texts and the Windows character set, double-byte
// character classes, and the input method editor.
#pragma once

#include <win32/Win32.h>

enum EIntlConstants : int { kIntlEuropean = 0, kIntlKanji = 1, kIntlChinese = 2 };

class CIntlSupport {
public:
    // Classes of CharByteType.
    static constexpr int kSingleByte = 100;
    static constexpr int kLeadByte = 101;
    static constexpr int kTrailByte = 102;

    CIntlSupport() = default;
    CIntlSupport(const CIntlSupport&) = default;

    static void SetLanguage(EIntlConstants value) { language = value; }
    static EIntlConstants Language() { return language; }
    static bool IsEuropean() { return language == kIntlEuropean; }
    static bool IsKanji() { return language == kIntlKanji; }
    static bool IsChinese() { return language == kIntlChinese; }
    // The font character set: Shift-JIS for Kanji, Big5 for Chinese, ANSI.
    static unsigned char CharSet();

    // The run-time's locale and multibyte table from the system, and the IME
    // window of the application window. Called once the application exists.
    static void Initialize();
    static void Terminate();
    static HWND ImeWindow() { return imewnd; }

    // Stored (Mac Roman) text to Windows text and back, for European texts;
    // other languages are copied unchanged. dst may be src.
    static void CharMacToWin(char* dst, const char* src);
    static void CharWinToMac(char* dst, const char* src);
    static void ConvertToSys(char* dst, const char* src);
    static void ConvertFromSys(char* dst, const char* src);
    static void ConvertToIntlRadix(char*) {}
    static void ConvertFromIntlRadix(char*) {}

    static unsigned char SetImeShowStatus(unsigned char open);
    static unsigned char ResolveIme();

    // The class of text[index]: the text is read from its start, so a trail
    // byte that could also open a character is told apart by what precedes it.
    static int CharByteType(const char* text, unsigned long index);
    // The next character: a double-byte character is stepped over whole;
    // at the terminator p itself.
    static char* CharNextA(char* p);
    // The character before p, found from start; null when p is at start.
    static char* CharPrevA(char* start, char* p);

    // The code page whose double-byte characters the text is read in.
    static UINT CodePage();

private:
    static bool IsLead(unsigned char value);

    static EIntlConstants language;
    static HWND imewnd;
};
