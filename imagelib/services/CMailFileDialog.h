// The mail dialog (template 102): recipients, subject and text; Send
// writes the picture as "Wesk Image.jpg" in a private temporary folder,
// attaches it, submits the message and removes the file again, whatever
// happens. The two classes differ in the picture they send.
#pragma once

#include <foundation/CBaseObject.h>

#include <win32/Win32.h>

class CImage;
class CMrImage;

class CMailFileDialog : public CBaseObject {
public:
    CMailFileDialog(CMrImage* picture, HWND owner);
    CMailFileDialog(const CMailFileDialog&) = delete;
    CMailFileDialog& operator=(const CMailFileDialog&) = delete;
    ~CMailFileDialog() override = default;

    virtual unsigned char IsValid() { return valid; }
    // 0 when sent (the user is told) or cancelled; 26 after any other end,
    // of which the user is told.
    virtual long ShowDialog();
    static INT_PTR DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

private:
    unsigned char valid = 0;
    CMrImage* picture = nullptr;
    HWND owner = nullptr;
};

class CMailImageFileDialog : public CBaseObject {
public:
    CMailImageFileDialog(CImage* picture, HWND owner);
    CMailImageFileDialog(const CMailImageFileDialog&) = delete;
    CMailImageFileDialog& operator=(const CMailImageFileDialog&) = delete;
    ~CMailImageFileDialog() override = default;

    virtual unsigned char IsValid() { return valid; }
    virtual long ShowDialog();
    static INT_PTR DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

private:
    unsigned char valid = 0;
    CImage* picture = nullptr;
    HWND owner = nullptr;
};

// The mail dialog for a picture, owned by the window: what printing does
// instead while the option key was down. The dialog's result, 26 when it
// could not be made.
long ShowMailImageDialog(CImage* image, HWND owner);
long ShowMailMrImageDialog(CMrImage* image, HWND owner);

// The name the recipient sees.
inline constexpr const char* kMailedPictureName = "Wesk Image.jpg";
