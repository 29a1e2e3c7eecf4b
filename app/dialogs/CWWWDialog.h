// The web page dialog of the out room: a mail address and a web link typed
// into their slots, one of the templates of the template folder, small or
// large pictures; OK asks for the output folder and writes one page and one
// JPEG picture per slide that holds a picture, linked page to page.
//
// The pages are numbered over the picture slides alone (blank slides get
// no page and no number), so that every back and forward link names a page
// that is written. Whatever ends an export early, but the user's cancel, is
// told to the user.
#pragma once

#include <foundation/CBaseObject.h>
#include <foundation/CMatrix.h>

#include <win32/Win32.h>

#include <vector>

class CElement;
class CHtmlWalk;
class CImElement;
class CImLink;
class CIxText;
class CResourceEnv;
class CTeCanvas;
class CTxElement;
struct CTeNotice;

// 1 while the dialog shows; the out room's handlers do nothing meanwhile.
extern unsigned char WebDialogIsOpen;

// One slide as the export sees it: its picture (null for a blank slide)
// and its orientation.
struct SWebSlide {
    CImLink* link = nullptr;
    C22Matrix orientation;
};
// The show's slides in their order; 0 or an error.
using CWebSlidesProc = long (*)(std::vector<SWebSlide>& slides);
// Where Export takes the slides from; null: the show document's.
void SetWebSlidesSource(CWebSlidesProc source);
// The show document's slides in their order (none before it exists).
long ShowDocumentSlides(std::vector<SWebSlide>& slides);

class CWWWDialog : public CBaseObject {
public:
    // Text entries of the program's texts the dialog shows.
    enum : long {
        kNoTemplates = 63, kNoPictures = 64, kNoTemplateFile = 65, kPagePrefix = 121, kProgressOf = 123,
        kProgressWriting = 125, kPictureUnreadable = 134, kPictureUnreadableEnd = 135,
    };
    static constexpr unsigned long kSlotRoom = 256;

    CWWWDialog();
    CWWWDialog(const CWWWDialog&) = delete;
    CWWWDialog& operator=(const CWWWDialog&) = delete;
    ~CWWWDialog() override;

    bool IsValid() const { return valid != 0; }
    // The template folder is entry 1 of folders (the list "win template
    // folders"); null: the dialog opens that list of popupmenu.dat itself.
    long Setup(CElement* dialogElement, CIxText* folders = nullptr);
    void Show();
    long PlaceTextEntry(long slot);
    static long OnTextEntry(const CTeNotice& notice);
    // The run behind OK: 0, 24 for a cancel, or the error that ended it.
    long Export();
    static UINT_PTR OutputFolderDialogHook(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

    // What a press on each part does (also what the element procedures run).
    void StartTyping(long slot);
    void NextTemplate();
    void ToggleScale();
    // Closes the dialog; with ok, runs the export and tells its failure.
    void Close(bool ok);

    CElement* DialogElement() const { return dialog; }
    CTxElement* MailSlot() const { return mailSlot; }
    CTxElement* LinkSlot() const { return linkSlot; }
    CTxElement* TemplateSlot() const { return templateSlot; }
    CImElement* ScaleToggle() const { return scaleToggle; }
    CImElement* OkButton() const { return okButton; }
    CImElement* CancelButton() const { return cancelButton; }
    CTeCanvas* TextEntry() const { return textEntry; }
    CHtmlWalk* Templates() const { return templates; }
    bool Cancelled() const { return cancelled != 0; }
    long LastExportResult() const { return lastExport; }

private:
    long TemplateFolderName(char* out, unsigned long size);
    long ExportPages(const std::vector<SWebSlide>& pictures, const char* templatePath, const char* folder);
    void ShowTemplateName(unsigned long index);
    void Tell(long code);

    unsigned char valid = 1;
    CElement* dialog = nullptr;
    CElement* frame = nullptr;
    CElement* mailLabel = nullptr;
    CTxElement* mailSlot = nullptr;
    CElement* linkLabel = nullptr;
    CTxElement* linkSlot = nullptr;
    CElement* templateLabel = nullptr;
    CTxElement* templateSlot = nullptr;
    CImElement* scaleToggle = nullptr;
    CTeCanvas* textEntry = nullptr;
    CImElement* okButton = nullptr;
    CImElement* cancelButton = nullptr;
    unsigned char cancelled = 0;
    CHtmlWalk* templates = nullptr;
    // The slot being typed into: 0 mail, 1 link.
    long editing = 0;
    CIxText* folders = nullptr;
    CIxText* ownFolders = nullptr;
    CResourceEnv* ownEnv = nullptr;
    long lastExport = 0;
    // The failure of the run was told already (a picture that could not be
    // read, a file to copy that is missing).
    bool told = false;
};
