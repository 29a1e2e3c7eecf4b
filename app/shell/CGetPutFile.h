// The open and save dialogs of the program: the folder a dialog starts in
// (the given file's, else the one last chosen, kept apart for opening and
// for saving, else the person's home), the proposed name of a save (text
// 144), the dialog centred on the screen, and a cancel turned into a flag.
#pragma once

#include <foundation/CBaseObject.h>
#include <foundation/CFileSp.h>

#include <win32/Win32.h>

#include <string>

class CGetPutFile : public CBaseObject {
public:
    static constexpr unsigned long kFolderRoom = 260;

    // Copies text 144 as the name a save proposes.
    CGetPutFile();
    CGetPutFile(const CGetPutFile&) = delete;
    CGetPutFile& operator=(const CGetPutFile&) = delete;
    ~CGetPutFile() override = default;

    bool IsValid() const { return valid != 0; }

    // Eight characters, not terminated: the four of the type code, '.', and
    // the first three of the extension without its dot ("Ksas", ".sas" give
    // Ksas.sas).
    static void MakeTypeSpec(char* out, const char* typeCode, const char* ext);

    // The open dialog on the filter (a list of description and pattern
    // pairs); the type specs do not change what it lists. 0 with the file
    // chosen, or with *cancelled set; else the dialog's error. The host
    // canvas is repainted, but not after a cancel.
    long GetFile(CFileSp& file, bool* cancelled, long typeCount, const char* typeSpecs, const char* filter);
    // The save dialog, proposing the file's name without its extension, or
    // text 144; *exists tells whether the chosen file can be read.
    long PutFile(CFileSp& file, bool* cancelled, bool* exists, const char* typeCode, const char* defaultExt,
                 const char* filter);

    // 0 with file set to the chosen path, 24 on cancel, else the dialog's
    // extended error as a framework code (file unchanged).
    long RunOpenDialog(CFileSp& file, const char* defaultExt, const char* filter);
    long RunSaveDialog(CFileSp& file, bool* exists, const char* defaultName, const char* defaultExt,
                       const char* filter);

    // Centres the dialog named by CDN_INITDONE on the screen (1); 0 for every
    // other message.
    static UINT_PTR CenterDialogHook(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    // The folders remembered for all dialogs, empty at start.
    static const char* LastOpenFolder();
    static const char* LastSaveFolder();
    static const char* DefaultSaveName();
    static void ForgetFolders();
    // The person's own folder (their home), without a trailing separator;
    // empty when it cannot be told. The program's own folder is no place
    // for a person's files.
    static std::string HomeFolder();

private:
    long Run(CFileSp& file, bool save, bool* exists, const char* defaultName, const char* defaultExt,
             const char* filter);

    unsigned char valid = 0;
    OPENFILENAMEA record{};
};
