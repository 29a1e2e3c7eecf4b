// The open and save dialogs for pictures. The open dialog lists every
// readable format under one all-pictures entry; the save dialog lists the
// writable formats and, below the standard controls, a "Compression:" box
// with the chosen format's options (template 101).
#pragma once

#include <foundation/CBaseObject.h>
#include <foundation/CFileSp.h>

#include <win32/Win32.h>

struct sSaveImageParams;

class CFileDialog : public CBaseObject {
public:
    explicit CFileDialog(HWND owner);
    CFileDialog(const CFileDialog& other);
    CFileDialog& operator=(const CFileDialog& other);
    ~CFileDialog() override = default;

    // The open dialog, starting at file (its folder and name). 0 with the
    // choice in file and its type code in type; 0 with cancelled set and
    // file as it was; another result is the dialog's error, file untouched.
    long GetFile(CFileSp& file, unsigned long& type, unsigned char& cancelled);
    // The save dialog on the dialog's file spec and target extension: 0
    // with the chosen file, its extension in the target extension and the
    // option (1-based, 0 for none) in the target subtype; exists tells that
    // the file is there already. Cancel: 0 with cancelled set. 24 when no
    // format can be written.
    long PutFile(unsigned char& cancelled, unsigned char& exists);

    bool IsValid() const { return valid != 0; }
    HWND Owner() const { return owner; }
    CFileSp& FileSpec() { return file; }
    unsigned long Target_FileType() const { return targetType; }
    void Set_Target_FileType(unsigned long type) { targetType = type; }
    unsigned long Target_SubTypeB1() const { return targetSubtype; }
    void Set_Target_SubTypeB1(unsigned long subtype) { targetSubtype = subtype; }
    char* Target_Extension() { return extension; }
    static long sizeof_Target_Extension() { return kExtensionRoom; }

protected:
    long WinGetFile();
    long WinPutFile(unsigned char& exists);

private:
    static constexpr long kExtensionRoom = 6;
    CFileSp file;
    unsigned long targetType = 0;
    unsigned long targetSubtype = 1;
    HWND owner = nullptr;
    OPENFILENAMEA record{};
    char extension[kExtensionRoom] = {};
    unsigned char valid = 0;
};

// The save dialog for a save request: on OK its target, option and
// extension are the user's choice (the type code 0: the extension names the
// format) and its destination-exists flag is set when the file is there.
// 24 on cancel, or the dialog's error.
long SaveImageDialog(sSaveImageParams* params);

// A plain save dialog for the file-format plug-ins: the chosen path in
// the spec; 24 on cancel.
long AskPlugInSavePath(FSSpec* spec);

// The folders the open and save dialogs last showed, the save list's entry
// last chosen and the option last chosen through SaveImageDialog, for the
// library's life; forgotten at its start.
void ResetFileDialogMemory();
