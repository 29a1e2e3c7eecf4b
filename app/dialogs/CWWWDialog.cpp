/*
 * Runs the dialog that turns the show's picture slides into a linked set of web pages. Setup has
 * to succeed first: it lists the templates, finds the parts by path and gives those that can be
 * pressed a procedure that comes back to the dialog through user data 0. Presses then fill two
 * text slots through one shared text box, step through the templates or switch the picture size,
 * and the choices stay in the elements themselves. Close(true) reads them back: Export filters the
 * slides, checks the template and asks for the folder, then ExportPages drives CHtml page by page.
 * The result ends in Tell, which keeps quiet if the run has already told the user.
 */
#include "dialogs/CWWWDialog.h"

#include "dialogs/CHtml.h"
#include "dialogs/CHtmlWalk.h"
#include "document/CNanoFilmstrip.h"
#include "document/CSeqElement.h"
#include "shell/AppString.h"
#include "shell/CCurrentFolder.h"
#include "shell/CZavideza.h"
#include "shell/DataResourceEnv.h"
#include "shell/ElementHelpers.h"

#include <elements/CElement.h>
#include <elements/CHoCanvas.h>
#include <elements/CImElement.h>
#include <elements/CIxImage.h>
#include <elements/CIxText.h>
#include <elements/CMacRoman.h>
#include <elements/CProgress.h>
#include <elements/CResourceEnv.h>
#include <elements/CTeCanvas.h>
#include <elements/CTxElement.h>

#include <links/CImLink.h>
#include <services/OmbrixDialogSupport.h>

#include <foundation/CAppl.h>
#include <foundation/CFileSp.h>
#include <foundation/CIntlSupport.h>
#include <foundation/CModality.h>
#include <foundation/UlvraErrors.h>
#include <foundation/UlvraSys.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

unsigned char WebDialogIsOpen = 0;

namespace {

CWebSlidesProc gSlidesSource = nullptr;

constexpr const char* kFoldersList = "win template folders";
constexpr const char* kFoldersFile = "popupmenu.dat";

// Setup stores the dialog's address in user data 0 of the elements it gives a procedure; this is
// the way back from an element to its dialog. A null element gives null, so callers test the
// result.
CWWWDialog* DialogOf(CElement* element)
{
    return element ? reinterpret_cast<CWWWDialog*>(element->UserData(0)) : nullptr;
}

// A text that AppString does not have becomes an empty string, so callers can join the result or
// take its c_str() without a null check.
std::string Text(long n)
{
    const char* text = AppString(n);
    return text ? text : "";
}

void NotifyText(long n)
{
    if (CAppl* appl = CAppl::Appl())
        appl->NotifyError(Text(n).c_str());
}

// Common end of the press procedures: the element is reported as the one hit, if the caller asked
// for it, and 0 is returned.
long Claim(CElement* element, CElement** hit)
{
    if (hit)
        *hit = element;
    return 0;
}

// A press on the dialog's own surface is claimed and changes nothing else.
long BackgroundPress(CElement* element, CElement** hit, const C2iVector&, CPlatformData*)
{
    return Claim(element, hit);
}

long MailSlotPress(CElement* element, CElement** hit, const C2iVector&, CPlatformData*)
{
    if (CWWWDialog* d = DialogOf(element))
        d->StartTyping(0);
    return Claim(element, hit);
}

long LinkSlotPress(CElement* element, CElement** hit, const C2iVector&, CPlatformData*)
{
    if (CWWWDialog* d = DialogOf(element))
        d->StartTyping(1);
    return Claim(element, hit);
}

long TemplateSlotPress(CElement* element, CElement** hit, const C2iVector&, CPlatformData*)
{
    if (CWWWDialog* d = DialogOf(element))
        d->NextTemplate();
    return Claim(element, hit);
}

long ScalePress(CElement* element, CElement** hit, const C2iVector&, CPlatformData*)
{
    if (CWWWDialog* d = DialogOf(element))
        d->ToggleScale();
    return Claim(element, hit);
}

// Serves both OK and Cancel: comparing the pressed button with OkButton() decides whether Close
// exports. Nothing closes unless TrackButtonPress returns true.
long ClosePress(CElement* element, CElement** hit, const C2iVector&, CPlatformData*)
{
    CWWWDialog* d = DialogOf(element);
    auto* button = dynamic_cast<CImElement*>(element);
    if (d && button && TrackButtonPress(button))
        d->Close(button == d->OkButton());
    return Claim(element, hit);
}

// The name part of a path: after its last separator.
const char* NamePart(const char* path)
{
    const char* slash = std::strrchr(path, '/');
    const char* back = std::strrchr(path, '\\');
    // Both kinds of separator may occur in one path, and the later one wins: "web\set/one.htm"
    // gives "one.htm". A path with neither comes back whole.
    if (back && (!slash || back > slash))
        slash = back;
    return slash ? slash + 1 : path;
}

// A slot's text in UTF-8, cut to what a field of the writer holds without
// splitting a character.
std::string SlotText(CTxElement* slot)
{
    if (!slot)
        return {};
    // The slots hold Mac Roman while the pages are UTF-8. One Mac character can grow to several
    // bytes, so the length is limited after the conversion, not before.
    std::string text = CMacRoman::MacToUtf8(slot->Text());
    size_t end = text.size() < CHtml::kTextRoom - 1 ? text.size() : CHtml::kTextRoom - 1;
    // Bytes of the form 10xxxxxx continue a character. If the cut would fall before the second
    // byte of a two-byte character, end steps back once and the whole character is dropped.
    while (end > 0 && end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return text.substr(0, end);
}

}  // namespace

void SetWebSlidesSource(CWebSlidesProc source) { gSlidesSource = source; }

// Replaces whatever the list held. Without a show or a sequence the list is empty and the result
// is still no error. Blank slides stay in with a null link, as Export sorts them out later.
long ShowDocumentSlides(std::vector<SWebSlide>& slides)
{
    slides.clear();
    CNanoFilmstrip* show = GetNanoFilmstrip();
    CSequence* sequence = show ? show->Sequence() : nullptr;
    if (!sequence)
        return kUlvraNoError;
    for (unsigned long i = 0; i < sequence->Count(); ++i) {
        const CSeqElement* slide = (*sequence)[i];
        if (!slide)
            continue;
        SWebSlide s;
        // Only the pointer is taken over; the list never frees the picture.
        s.link = slide->ImLink();
        s.orientation = slide->orientation;
        slides.push_back(s);
    }
    return kUlvraNoError;
}

CWWWDialog::CWWWDialog() = default;

CWWWDialog::~CWWWDialog()
{
    delete templates;
    if (textEntry) {
        // The notice procedure goes first, so that ending the text box cannot call OnTextEntry on
        // a dialog that is being destroyed.
        textEntry->SetNotifyProc(nullptr, 0);
        textEntry->TeEnd();
        delete textEntry;
    }
    // The list was built on ownEnv, so it is deleted before it. A list passed to Setup is not in
    // ownFolders and is left to its owner, as are the elements.
    delete ownFolders;
    delete ownEnv;
    valid = 0;
}

// Copies entry 1 of the folder list into out, cut to size. The list given to Setup is preferred;
// otherwise the dialog's own is opened on the first call and kept for later ones. size must be at
// least 1, since out is emptied first and so reads as an empty string after an error.
long CWWWDialog::TemplateFolderName(char* out, unsigned long size)
{
    out[0] = 0;
    if (!folders) {
        if (!ownEnv) {
            CResourceEnv* env = nullptr;
            const long err = LoadDataResourceEnv(kDataFolder, kFoldersFile, &env);
            ownEnv = env;
            if (err)
                return err;
        }
        if (!ownFolders)
            ownFolders = new CIxText(ownEnv, kFoldersList);
        if (!ownFolders)
            return kUlvraErrOutOfMemory;
        folders = ownFolders;
    }
    // Held until the function returns, so the name is copied out while the list's text is still in
    // use.
    CIxTxHolder hold(folders, 1);
    if (!hold.IsValid())
        return kUlvraErrOutOfMemory;
    const char* name = folders->Text(1);
    if (!name)
        return kUlvraErrNotFound;
    std::snprintf(out, size, "%s", name);
    return kUlvraNoError;
}

long CWWWDialog::Setup(CElement* dialogElement, CIxText* folderList)
{
    if (folderList)
        folders = folderList;
    CAppl* appl = CAppl::Appl();
    // The template folder is walked once; a later Setup on the same dialog keeps the list it has.
    if (!templates) {
        templates = new CHtmlWalk;
        if (!templates || !templates->IsValid())
            return kUlvraErrOutOfMemory;
        // Opening the list and resolving the folder go through the program's
        // folder as the current one: the process keeps its own.
        CCurrentFolder keep;
        char name[CFileSp::kPathRoom] = {};
        const long listed = TemplateFolderName(name, sizeof name);
        // Running out of memory is the one failure that stops here. After any other, the walk is
        // skipped, the list stays empty and the count test below tells the user there are no
        // templates.
        if (listed == kUlvraErrOutOfMemory)
            return listed;
        if (listed == 0 && name[0] && appl) {
            CFileSp folder;
            if (appl->ResolveApplRelative(name, folder) == 0)
                templates->WalkFolder(folder);
        }
    }
    // Clearing valid makes a later Show do nothing.
    if (templates->Count() == 0) {
        valid = 0;
        NotifyText(kNoTemplates);
        return kUlvraErrNotFound;
    }
    if (!dialogElement) {
        valid = 0;
        return kUlvraErrOutOfMemory;
    }
    dialog = dialogElement;
    CResourceEnv* env = nullptr;
    if (long err = dialog->LastSetupResEnv(env))
        return err;
    if (!dialog->Descendency())
        return kUlvraErrNotFound;

    // One lookup: where to start, the path below it and where the element found is put.
    struct SPart {
        CElement* from;
        const char* path;
        CElement** out;
    };
    CElement* okBase = nullptr;
    CElement* cancelBase = nullptr;
    CElement *mail = nullptr, *link = nullptr, *slot = nullptr, *scale = nullptr, *cancel = nullptr, *ok = nullptr;
    if (long err = FindElementByPath(dialog, "frame", &frame))
        return err;
    // The rows copy the value of frame, so frame has to be found before this table is built. The
    // first path that cannot be found ends Setup with its error.
    const SPart parts[] = {
        {frame, "emailAddress", &mailLabel}, {frame, "emailSlot", &mail},   {frame, "webLink", &linkLabel},
        {frame, "webSlot", &link},           {frame, "template", &templateLabel}, {frame, "templateSlot", &slot},
        {frame, "scalePictures", &scale},    {frame, "cancel", &cancel},     {frame, "ok", &ok},
        {dialog, "dialog base|ok button", &okBase}, {dialog, "dialog base|cancel button", &cancelBase},
    };
    for (const SPart& p : parts)
        if (long err = FindElementByPath(p.from, p.path, p.out))
            return err;
    // The lookup yields plain elements. A part of the wrong type becomes null in its cast and is
    // caught by the one test after them.
    mailSlot = dynamic_cast<CTxElement*>(mail);
    linkSlot = dynamic_cast<CTxElement*>(link);
    templateSlot = dynamic_cast<CTxElement*>(slot);
    scaleToggle = dynamic_cast<CImElement*>(scale);
    cancelButton = dynamic_cast<CImElement*>(cancel);
    okButton = dynamic_cast<CImElement*>(ok);
    if (!mailSlot || !linkSlot || !templateSlot || !scaleToggle || !cancelButton || !okButton)
        return kUlvraErrUnexpectedType;
    // The frame brings its own OK and Cancel, which get the press procedures below; the pair in
    // the dialog base is hidden.
    okBase->Hide(1);
    cancelBase->Hide(1);

    const struct {
        CElement* element;
        CElButtonProc proc;
    } handlers[] = {
        {dialog, &BackgroundPress}, {mailSlot, &MailSlotPress}, {linkSlot, &LinkSlotPress},
        {templateSlot, &TemplateSlotPress}, {scaleToggle, &ScalePress}, {cancelButton, &ClosePress},
        {okButton, &ClosePress},
    };
    // User data 0 is filled before the procedure is installed, because the procedures find their
    // dialog through it.
    for (const auto& h : handlers) {
        h.element->SetUserData(0, reinterpret_cast<intptr_t>(this));
        h.element->SetButtonProc(h.proc);
    }
    // User data 1 of the template slot is the index of the chosen template. NextTemplate moves it
    // on and Export reads it, so it has to match the name shown.
    templateSlot->SetUserData(1, 0);

    // One text box serves both slots and is made once, with the resource environment of the OK
    // button.
    if (!textEntry) {
        textEntry = new CTeCanvas;
        if (!textEntry)
            return kUlvraErrOutOfMemory;
        CResourceEnv* buttonEnv = nullptr;
        if (long err = okButton->LastSetupResEnv(buttonEnv))
            return err;
        if (long err = textEntry->TeBegin(buttonEnv, 0, "textEntryBox", nullptr))
            return err;
        // Set only after TeBegin has succeeded. From here on a suspended entry reports to
        // OnTextEntry with this dialog as its user data.
        textEntry->SetNotifyProc(&CWWWDialog::OnTextEntry, reinterpret_cast<intptr_t>(this));
    }
    ShowTemplateName(0);
    valid = 1;
    return kUlvraNoError;
}

// Changes the shown name alone, not the stored index. An index without a file leaves the old name
// standing.
void CWWWDialog::ShowTemplateName(unsigned long index)
{
    const CFileSp* file = templates ? templates->File(index) : nullptr;
    if (!templateSlot || !file)
        return;
    templateSlot->SetTxLocalString(NamePart(file->Path()), 0, 1, 1, 1, 0);
    templateSlot->TxChanged(1, 1, 1);
}

void CWWWDialog::Show()
{
    // valid starts as 1, so the dialog pointer is what stops a Show before any Setup, and valid
    // what stops one after a Setup without templates.
    if (!valid || !dialog)
        return;
    WebDialogIsOpen = 1;
    dialog->Show(1);
}

// Moves the shared text box to a slot and loads it with that slot's text. Slot 0 is the mail
// address, any other value the web link.
void CWWWDialog::StartTyping(long slot)
{
    if (!textEntry || !textEntry->TeBegun())
        return;
    // What was typed into the other slot is kept before the box moves.
    if (textEntry->TeActive())
        textEntry->TeSuspend(0, 0, 0);
    PlaceTextEntry(slot);
    // Changed only after the suspend above, because OnTextEntry uses editing to decide which slot
    // receives the old text. Set earlier, a mail address would land in the link slot.
    editing = slot;
    CTxElement* target = slot == 0 ? mailSlot : linkSlot;
    // The slots hold the Mac set, the entry the Windows set.
    char shown[kSlotRoom] = {};
    // At most 255 bytes of the slot's text are taken, and the conversion then works in place in
    // the same buffer.
    std::snprintf(shown, sizeof shown, "%s", target ? target->Text().c_str() : "");
    CIntlSupport::CharMacToWin(shown, shown);
    textEntry->TeSet(shown);
    textEntry->Show(1);
    textEntry->TeResume();
}

// Puts the text box 3 across and 4 down from the slot's origin, turned into desktop coordinates.
// It does nothing while the dialog is hidden or the box has not begun.
long CWWWDialog::PlaceTextEntry(long slot)
{
    if (!textEntry || !textEntry->TeBegun() || !dialog || !dialog->IsValid() || !dialog->Visible())
        return 0;
    CTxElement* target = slot == 0 ? mailSlot : linkSlot;
    if (target)
        textEntry->MoveTo(target->LocalToUlvraDesktop(C2iVector(3, 4)));
    return 0;
}

// Runs when the text box is suspended, which StartTyping and Close both cause, and writes the
// typed text back to the slot named by editing. Other notices are ignored.
long CWWWDialog::OnTextEntry(const CTeNotice& notice)
{
    auto* self = reinterpret_cast<CWWWDialog*>(notice.userData);
    if (!self || notice.code != CTeCanvas::kSuspended || !self->textEntry || !self->textEntry->TeBegun() ||
        !self->dialog || !self->dialog->IsValid())
        return 0;
    char typed[kSlotRoom] = {};
    self->textEntry->TeTextCopy(typed, sizeof typed);
    // The way back of the conversion in StartTyping, so the slot keeps holding the Mac set that
    // SlotText expects.
    CIntlSupport::CharWinToMac(typed, typed);
    CTxElement* target = self->editing == 0 ? self->mailSlot : self->linkSlot;
    // An empty entry leaves the slot's former text in place.
    if (typed[0] && target) {
        target->SetTxLocalString(typed, 0, 1, 1, 1, 0);
        target->TxChanged(1, 1, 1);
    }
    // Typing is over: the slot shows the text, the box goes.
    self->textEntry->Hide();
    return 0;
}

void CWWWDialog::NextTemplate()
{
    // The count test also keeps the remainder below from dividing by zero.
    if (!templateSlot || !templates || templates->Count() == 0)
        return;
    // Wraps round at the end: with three templates, index 2 goes to (2 + 1) % 3 = 0.
    const unsigned long index =
        (static_cast<unsigned long>(templateSlot->UserData(1)) + 1) % templates->Count();
    templateSlot->SetUserData(1, static_cast<intptr_t>(index));
    ShowTemplateName(index);
}

void CWWWDialog::ToggleScale()
{
    // A toggle that is not fully opaque takes no press.
    if (!scaleToggle || scaleToggle->ImOpacity() < 1.0f)
        return;
    // The image index is itself the setting: ExportPages reads 1 as small pictures and any other
    // value as large ones. The image list and the element are moved together.
    const long next = scaleToggle->ImageIndex() == 1 ? 0 : 1;
    if (CIxImage* list = scaleToggle->IxImage())
        list->SetIndex(next);
    scaleToggle->SetImage(next, 1, 1, 1, 1);
}

// Suspending the text box comes first, since that stores the text in its slot and the export reads
// the slots, not the box. On cancel, lastExport keeps the result of the run before.
void CWWWDialog::Close(bool ok)
{
    // A text still being typed counts, as if Return had been pressed.
    if (textEntry && textEntry->TeActive())
        textEntry->TeSuspend(0, 0, 0);
    if (textEntry && textEntry->Visible())
        textEntry->Hide();
    CImElement* button = ok ? okButton : cancelButton;
    if (button)
        button->SetImage(0, 1, 1, 1, 1);
    // The dialog is gone from the screen before the export puts up its folder dialog and progress.
    WebDialogIsOpen = 0;
    if (dialog)
        dialog->Hide(1);
    if (!ok) {
        cancelled = 1;
        return;
    }
    // Reset for each run, or a message told in an earlier one would silence the failure of this
    // one.
    told = false;
    lastExport = Export();
    Tell(lastExport);
    cancelled = 0;
}

void CWWWDialog::Tell(long code)
{
    // A cancel ends quietly; what the run told already is not told twice.
    if (code == 0 || code == kUlvraErrCancelled || told)
        return;
    if (CAppl* appl = CAppl::Appl())
        appl->Tell(code);
}

UINT_PTR CWWWDialog::OutputFolderDialogHook(HWND dialog, UINT message, WPARAM, LPARAM lParam)
{
    if (message != WM_NOTIFY || !lParam)
        return 0;
    // Only the folders are left to choose from: the name and its type go.
    if (HWND explorer = GetParent(dialog))
        for (int control : {edt1, stc3, cmb1, stc2})
            SendMessageA(explorer, CDM_HIDECONTROL, WPARAM(control), 0);
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    // Other notifications get the default handling. Once the dialog has finished arranging itself
    // it is centred, through hwndFrom, which is the dialog and not the hook's child.
    if (header->code != CDN_INITDONE)
        return 0;
    CentreWindowOnScreen(header->hwndFrom);
    return 1;
}

// Runs the checks in order and asks for the folder last, so the user is not asked when there is
// nothing to export. Cases told here set told and return no error, which leaves Tell nothing to
// add.
long CWWWDialog::Export()
{
    std::vector<SWebSlide> slides;
    if (long err = (gSlidesSource ? gSlidesSource : &ShowDocumentSlides)(slides))
        return err;
    // Blank slides drop out here, before any numbering, and ExportPages relies on it: it follows
    // each link without a null test.
    std::vector<SWebSlide> pictures;
    for (const SWebSlide& s : slides)
        if (s.link)
            pictures.push_back(s);
    if (pictures.empty()) {
        NotifyText(kNoPictures);
        told = true;
        return kUlvraNoError;
    }

    // The template chosen, wherever below the template folder it lies.
    const unsigned long index = templateSlot ? static_cast<unsigned long>(templateSlot->UserData(1)) : 0;
    const CFileSp* file = templates ? templates->File(index) : nullptr;
    // The list was made in Setup, so the file may have gone since; its presence on disk is checked
    // again.
    if (!file || GetFileAttributesA(file->Path()) == INVALID_FILE_ATTRIBUTES) {
        NotifyText(kNoTemplateFile);
        told = true;
        return kUlvraNoError;
    }
    const std::string templatePath = file->Path();

    // The folder: a save dialog whose name the folder is taken from.
    char chosen[CFileSp::kPathRoom - 1] = "a";
    OPENFILENAMEA record;
    std::memset(&record, 0, sizeof record);
    record.lStructSize = sizeof record;
    CZavideza* app = CZavideza::Appl();
    CHoCanvas* host = app ? app->MainCanvas() : nullptr;
    record.hwndOwner = host ? host->DestWindow() : nullptr;
    record.lpstrFilter = "Nothing (*.MOM)\0*.mom\0";
    // The hook hides the name field, so a name is set in advance and the user need not type one.
    // The save dialog only returns a path and creates no file.
    record.lpstrFile = chosen;
    record.nMaxFile = sizeof chosen;
    record.lpstrTitle = "Choose output folder";
    record.Flags = OFN_EXPLORER | OFN_PATHMUSTEXIST | OFN_ENABLEHOOK | OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT;
    record.lpfnHook = &CWWWDialog::OutputFolderDialogHook;
    BOOL picked = FALSE;
    {
        // The block ends the modal state as soon as the dialog returns, before its result is
        // looked at.
        COsModality modal;
        picked = GetSaveFileNameA(&record);
    }
    if (!picked) {
        // A false result stands for both a cancel and a failure. An extended error of 0 means the
        // user cancelled; anything else is turned into the program's own error code.
        const DWORD error = CommDlgExtendedError();
        return error ? UlvraError_(UlvraWinError_(long(error))) : long(kUlvraErrCancelled);
    }
    // Whatever name was left in the box, its folder is the output folder.
    std::string folder = chosen;
    const size_t slash = folder.find_last_of('/');
    folder = slash == std::string::npos ? std::string() : folder.substr(0, slash + 1);
    if (folder.empty())
        return kUlvraErrInvalidPath;
    if (host)
        host->Repaint(nullptr);
    return ExportPages(pictures, templatePath.c_str(), folder.c_str());
}

// Writes one page for each picture, numbered from 1. No link in pictures may be null. One CHtml
// serves the whole run, so each round must set every field that differs from page to page.
long CWWWDialog::ExportPages(const std::vector<SWebSlide>& pictures, const char* templatePath, const char* folder)
{
    const long n = long(pictures.size());
    CHtml html{CFileSp(templatePath)};
    html.askBeforeOverwrite = 1;
    html.outputFolder = CFileSp(folder);
    if (long err = html.outputFolder.Result())
        return err;
    const bool small = scaleToggle && scaleToggle->ImageIndex() == 1;
    html.pictureWidth = small ? 320 : 640;
    html.pictureHeight = small ? 240 : 480;

    // Without a prefix among the program's texts the pages are called "page".
    const std::string prefix = Text(kPagePrefix).empty() ? "page" : Text(kPagePrefix);
    auto pageName = [&prefix](long i) {
        char name[CHtml::kTextRoom] = {};
        // Padded to four digits, so page 7 becomes "page0007.htm" and names sort in slide order up
        // to 9999.
        std::snprintf(name, sizeof name, "%s%04ld.htm", prefix.c_str(), i);
        return std::string(name);
    };
    std::vector<std::string> pages;
    std::vector<CImLink*> links;
    // pages and links run in parallel, with page i at index i - 1 in both. PrepareRun gets the
    // complete lists before the first page is written.
    for (long i = 1; i <= n; ++i) {
        pages.push_back(pageName(i));
        links.push_back(pictures[size_t(i - 1)].link);
    }
    CProgress progress(static_cast<unsigned long>(n), "", 0);
    // Asked before anything is written: a cancel leaves the folder as it was.
    if (long err = html.PrepareRun(pages, links))
        return err;
    if (long err = html.CopyReferencedFiles()) {
        // A missing file was told by the copy, and the pages still go out.
        if (err != kUlvraErrFileNotFound)
            return err;
    }

    // The pages are UTF-8.
    const std::string mail = SlotText(mailSlot);
    const std::string link = SlotText(linkSlot);
    const std::string writing = Text(kProgressWriting), of = Text(kProgressOf);
    for (long i = 1; i <= n; ++i) {
        char label[CHtml::kTextRoom] = {};
        std::snprintf(label, sizeof label, "%s %ld %s %ld.", writing.c_str(), i, of.c_str(), n);
        progress.Advance(label, 1);
        const SWebSlide& slide = pictures[size_t(i - 1)];
        // The ends of the chain have one neighbour: of three pages, page 1 has no way back, page 2
        // names page0001.htm and page0003.htm, and page 3 has no way forward. A missing neighbour
        // also empties the name, or the one from the round before would remain.
        html.backPresent = i >= 2;
        std::snprintf(html.backPage, sizeof html.backPage, "%s", i >= 2 ? pageName(i - 1).c_str() : "");
        html.forwardPresent = i < n;
        std::snprintf(html.forwardPage, sizeof html.forwardPage, "%s", i < n ? pageName(i + 1).c_str() : "");
        std::snprintf(html.mailAddress, sizeof html.mailAddress, "%s", mail.c_str());
        std::snprintf(html.webLink, sizeof html.webLink, "%s", link.c_str());
        // An empty slot counts as not given.
        html.mailPresent = !mail.empty();
        html.linkPresent = !link.empty();
        html.totalFrames = n;
        html.orientation = slide.orientation;
        html.pictureLink = *slide.link;
        const long err = html.WritePage(pages[size_t(i - 1)].c_str(), i);
        // A picture that cannot be read gets a message with its file name, and told keeps Close
        // from reporting the same error again. The error still ends the run below, so later slides
        // get no page.
        if (err && html.PictureFailed() && CAppl::Appl()) {
            const char* name = slide.link->FileName();
            const std::string text = Text(kPictureUnreadable) + " " + (name ? name : "") + " " +
                                     Text(kPictureUnreadableEnd);
            CAppl::Appl()->NotifyError(text.c_str());
            told = true;
        }
        if (err)
            return err;
    }
    return kUlvraNoError;
}
