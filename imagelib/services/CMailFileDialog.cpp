#include "services/CMailFileDialog.h"

#include "services/CMailSender.h"
#include "services/OmbrixDialogSupport.h"

#include "formats/CExImageFile.h"

#include "frame/OmbrixFrame.h"

#include <foundation/CFileSp.h>
#include <foundation/UlvraErrors.h>

#include <string>
#include <vector>

namespace {

constexpr long kJpegType = 0x4A504547;  // 'JPEG'
constexpr int kFieldRoom = 255;

// One mail dialog's state: its sender lives from the dialog's start to its
// end.
struct SMailDialog {
    CMailSender* sender = nullptr;
    void* picture = nullptr;
    bool multiResolution = false;
};
SMailDialog gMrImageDialog{nullptr, nullptr, true};
SMailDialog gImageDialog{nullptr, nullptr, false};

// A private folder of its own for the picture, under the process's
// private temporary folder, removed with the picture on every way out.
class CAttachmentFolder {
public:
    CAttachmentFolder() = default;
    ~CAttachmentFolder()
    {
        if (!file.empty())
            DeleteFileA(file.c_str());
        if (!folder.empty())
            RemoveDirectoryA(folder.c_str());
    }
    CAttachmentFolder(const CAttachmentFolder&) = delete;
    CAttachmentFolder& operator=(const CAttachmentFolder&) = delete;

    long Make()
    {
        char temporary[MAX_PATH] = {};
        DWORD n = GetTempPathA(sizeof temporary, temporary);
        if (n == 0 || n >= sizeof temporary)
            return kUlvraErrIO;
        char unique[MAX_PATH] = {};
        if (!GetTempFileNameA(temporary, "wsk", 0, unique))
            return kUlvraErrIO;
        // The name was made as a file; it becomes the folder.
        DeleteFileA(unique);
        if (!CreateDirectoryA(unique, nullptr))
            return kUlvraErrIO;
        folder = unique;
        file = folder + "/" + kMailedPictureName;
        return 0;
    }
    const std::string& File() const { return file; }

private:
    std::string folder;
    std::string file;
};

long WritePicture(const SMailDialog& d, const CFileSp& target)
{
    if (!d.picture)
        return kUlvraErrInvalidParameter;
    if (d.multiResolution) {
        CExMrImageFile writer(target, kJpegType, 0);
        if (!writer.IsValid())
            return kUlvraErrOutOfMemory;
        if (long err = writer.BeginMrImage(static_cast<CMrImage*>(d.picture), 1, 72, 72))
            return err;
        return writer.WriteRows();
    }
    CExImageFile writer(target, kJpegType, 0);
    if (!writer.IsValid())
        return kUlvraErrOutOfMemory;
    if (long err = writer.Begin(static_cast<CImage*>(d.picture), 1, 72, 72))
        return err;
    return writer.WriteRows();
}

void Tell(HWND owner, long captionEntry, long textEntry)
{
    char caption[256] = {}, text[256] = {};
    LoadOmbrixString(caption, 191, captionEntry, sizeof caption, "");
    LoadOmbrixString(text, 191, textEntry, sizeof text, "");
    MessageBoxA(owner, text, caption, MB_OK);
}

void AddressBookPressed(SMailDialog& d, HWND dialog)
{
    char recipients[kFieldRoom + 1] = {};
    GetDlgItemTextA(dialog, kMailRecipientsId, recipients, sizeof recipients);
    if (recipients[0])
        if (long err = d.sender->AddReceips(recipients, 1)) {
            EndDialog(dialog, err);
            return;
        }
    long err = d.sender->AddressBook();
    if (err && err != kUlvraErrCancelled) {
        EndDialog(dialog, err);
        return;
    }
    if (long failed = d.sender->GetReceips(recipients, sizeof recipients)) {
        EndDialog(dialog, failed);
        return;
    }
    SetDlgItemTextA(dialog, kMailRecipientsId, recipients);
}

void SendPressed(SMailDialog& d, HWND dialog)
{
    char subject[kFieldRoom + 1] = {};
    GetDlgItemTextA(dialog, kMailSubjectId, subject, sizeof subject);
    HWND textField = GetDlgItem(dialog, kMailTextId);
    std::vector<char> text(size_t(std::max(GetWindowTextLengthA(textField), 0)) + 1, '\0');
    GetWindowTextA(textField, text.data(), int(text.size()));
    d.sender->SetSubject(subject);
    d.sender->SetBody(text.data());

    CAttachmentFolder folder;
    long err = folder.Make();
    CFileSp target;
    if (!err)
        err = target.Set(folder.File().c_str());
    if (!err)
        err = WritePicture(d, target);
    if (err) {
        // The picture could not be written: the user may try again or cancel.
        Tell(dialog, 0, 1);
        return;
    }
    std::string path = folder.File();
    if (d.sender->AttachFile(path.data())) {
        EndDialog(dialog, kUlvraErrOutOfMemory);
        return;
    }
    char recipients[kFieldRoom + 1] = {};
    GetDlgItemTextA(dialog, kMailRecipientsId, recipients, sizeof recipients);
    if (recipients[0])
        if (long failed = d.sender->AddReceips(recipients, 1)) {
            EndDialog(dialog, failed);
            return;
        }
    EndDialog(dialog, d.sender->Submit());
}

INT_PTR RunProc(SMailDialog& d, HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        d.sender = new CMailSender(dialog);
        if (!d.sender)
            EndDialog(dialog, kUlvraErrOutOfMemory);
        else if (!d.sender->IsValid())
            EndDialog(dialog, kUlvraErrCancelled);
        else if (d.sender->Prepare())
            EndDialog(dialog, kUlvraErrOutOfMemory);
        else
            d.picture = reinterpret_cast<void*>(lParam);
        return TRUE;
    case WM_COMMAND:
        if (!d.sender)
            return FALSE;
        switch (LOWORD(wParam)) {
        case kMailAddressBookId: AddressBookPressed(d, dialog); return TRUE;
        case IDOK: SendPressed(d, dialog); return TRUE;
        case IDCANCEL: EndDialog(dialog, kUlvraErrCancelled); return TRUE;
        default: return FALSE;
        }
    case WM_DESTROY:
        // An unsent message goes with its sender.
        delete d.sender;
        d.sender = nullptr;
        d.picture = nullptr;
        return FALSE;
    default: return FALSE;
    }
}

long Show(HWND owner, DLGPROC proc, void* picture)
{
    INT_PTR result;
    {
        COmbrixModuleReference self;
        result = DialogBoxParamA(self.Module(), MAKEINTRESOURCE(kMailDialogTemplate), owner, proc,
                                 reinterpret_cast<LPARAM>(picture));
    }
    if (result == 0) {
        Tell(owner, 2, 3);
        return 0;
    }
    if (result == kUlvraErrCancelled)
        return 0;
    Tell(owner, 0, 1);
    return kUlvraErrHandled;
}

}  // namespace

CMailFileDialog::CMailFileDialog(CMrImage* picture, HWND owner) : valid(1), picture(picture), owner(owner) {}

long CMailFileDialog::ShowDialog() { return Show(owner, &CMailFileDialog::DialogProc, picture); }

INT_PTR CMailFileDialog::DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    return RunProc(gMrImageDialog, dialog, message, wParam, lParam);
}

CMailImageFileDialog::CMailImageFileDialog(CImage* picture, HWND owner) : valid(1), picture(picture), owner(owner) {}

long CMailImageFileDialog::ShowDialog() { return Show(owner, &CMailImageFileDialog::DialogProc, picture); }

INT_PTR CMailImageFileDialog::DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    return RunProc(gImageDialog, dialog, message, wParam, lParam);
}

namespace {

template <typename Dialog, typename Picture>
long ShowMailDialog(Picture* picture, HWND owner)
{
    Dialog dialog(picture, owner);
    if (!dialog.IsValid())
        return kUlvraErrHandled;
    return dialog.ShowDialog();
}

}  // namespace

long ShowMailImageDialog(CImage* image, HWND owner) { return ShowMailDialog<CMailImageFileDialog>(image, owner); }

long ShowMailMrImageDialog(CMrImage* image, HWND owner) { return ShowMailDialog<CMailFileDialog>(image, owner); }
