// The open dialog over the readable formats, for one choice.
#pragma once

#include <foundation/CBaseObject.h>
#include <foundation/CFileSp.h>

#include <win32/Win32Types.h>

class CFileDialog : public CBaseObject {
public:
    explicit CFileDialog(HWND owner);
    CFileDialog(const CFileDialog&) = delete;
    CFileDialog& operator=(const CFileDialog&) = delete;
    ~CFileDialog() override = default;

    bool IsValid() const { return valid != 0; }
    HWND Owner() const { return owner; }

    // spec: the folder to start in, then the choice; type: the chosen file's
    // type code; cancelled: set when the user cancelled. The prompt, when
    // given, is shown above the choice. 0 with the choice, else an error.
    long GetFile(CFileSp& spec, unsigned long& type, unsigned char& cancelled, const char* prompt = nullptr);

private:
    HWND owner;
    unsigned char valid = 1;
};
