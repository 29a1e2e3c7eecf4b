/*
 * Runs the room where a show leaves the program: saved with or without players, one picture saved,
 * printed or mailed, or turned into web pages. InstallOutRoomServices hands the room's procedures
 * to the map room, the room data and the main menu; BuildOutRoom then fills gOut, the state shared
 * by everything here, and TakeDownOutRoom empties it again. A press on a large button goes through
 * RunButton, which filters it and calls the matching action. The actions work on the slide the
 * mini TV shows. The print preview's layout is the one thing kept in the saved state.
 */
#include "rooms/OutRoom.h"

#include "dialogs/CPrintPreview.h"
#include "dialogs/CWWWDialog.h"
#include "document/CImLinkMgr.h"
#include "document/CNanoFilmstrip.h"
#include "document/CSavedFile.h"
#include "document/CSeqElement.h"
#include "document/FileKinds.h"
#include "document/FileSpecHelpers.h"
#include "document/ShowCommands.h"
#include "menus/CMainMenu.h"
#include "menus/GlobalMenus.h"
#include "rooms/CInOutRoomButtons.h"
#include "rooms/CRoomData.h"
#include "rooms/CSettingsDialog2.h"
#include "rooms/MapRoom.h"
#include "rooms/RoomProcedures.h"
#include "shell/AppString.h"
#include "shell/CGetPutFile.h"
#include "shell/DataResourceEnv.h"
#include "shell/EditDialogState.h"
#include "shell/ElementHelpers.h"
#include "widgets/CMiniTv.h"

#include <elements/CImElement.h>
#include <elements/CResourceEnv.h>
#include <elements/CTxElement.h>
#include <frame/OmbrixFrame.h>
#include <links/CImLink.h>
#include <services/CImFlip.h>
#include <services/CMailFileDialog.h>

#include <foundation/CAppl.h>
#include <foundation/CModality.h>
#include <foundation/CReceiverData.h>
#include <foundation/CStack.h>
#include <foundation/UlvraErrors.h>
#include <foundation/UlvraSys.h>
#include <imaging/CImage.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>

namespace {

// Ties the strip's button indexes to kButtonProcs: entry i goes on Button(i), so the table's order
// must follow the strip's.
constexpr long kButtons = 6;
// Above the strip and the mini TV.
constexpr long kPreviewPriority = 100;
constexpr long kWebDialogPriority = 110;
constexpr const char* kShowPageFilter = "Show Page (*.SHP)";

// Of these pointers tv, web, strip and webEnv are owned and deleted in TakeDownOutRoom. The
// elements room, strips and printPreview are only borrowed from the element tree.
struct SOutRoom {
    CElement* room = nullptr;
    CMiniTv* tv = nullptr;
    CWWWDialog* web = nullptr;
    CInOutRoomButtons* strip = nullptr;
    CElement* strips = nullptr;
    // Either found in the room's tree or created by PlacePrintPreview; TakeDownOutRoom does not
    // destroy it in either case.
    CElement* printPreview = nullptr;
    // The web page dialog's elements, made from their own file, and it.
    CElement* madeWebDialog = nullptr;
    // The environment madeWebDialog was created from. It is kept until that element is destroyed.
    CResourceEnv* webEnv = nullptr;
    // True only after a BuildOutRoom that went through to its end.
    bool built = false;
};
SOutRoom gOut;
// The last target chosen for a show page copy. It stands outside gOut, so taking the room down
// does not reset it, and the next file dialog is given it again.
CFileSp gPageSpec;

const CElButtonProc kButtonProcs[kButtons] = {
    &SaveShowButton, &SaveStandAloneButton, &SavePictureButton, &PrintSlideButton, &PrintAllButton, &WebPagesButton,
};

bool CanAct()
{
    CAppl* appl = CAppl::Appl();
    return appl && appl->CanActivate(0);
}

bool AltDown()
{
    CAppl* appl = CAppl::Appl();
    return appl && appl->OptionDown();
}

// The result is 0 in every case, so a procedure can return it directly; hit may be null.
long Claim(CElement* element, CElement** hit)
{
    if (hit)
        *hit = element;
    return 0;
}

// Says nothing when there is no application or no string for this number.
void Notify(long text)
{
    CAppl* appl = CAppl::Appl();
    const char* s = AppString(text);
    if (appl && s)
        appl->NotifyError(s);
}

// Every large button dark.
void ClearStrip()
{
    if (gOut.strip)
        gOut.strip->ClearHighlights(-1);
}

bool NoPictureSlide()
{
    CNanoFilmstrip* show = GetNanoFilmstrip();
    // A missing show does not count as an empty one: the answer is then false, and an action has
    // to deal with the null show itself.
    return show && show->SlideCount() == 0;
}

// The slide the mini TV shows: the slide the buttons work on.
CSeqElement* CurrentSlide()
{
    CNanoFilmstrip* show = GetNanoFilmstrip();
    if (!show || !show->Sequence() || show->Sequence()->Count() == 0)
        return nullptr;
    // The mini TV can stand on another slide than the show's own current index, so it goes first;
    // the show's index serves only while there is no TV.
    const long index = gOut.tv ? gOut.tv->CurrentIndex() : show->CurrentIndex();
    // The negative test must come before the cast, which would turn -1 into a huge number. With 5
    // slides, index 4 gives the last slide and index 5 gives null.
    if (index < 0 || static_cast<unsigned long>(index) >= show->Sequence()->Count())
        return nullptr;
    return (*show->Sequence())[static_cast<unsigned long>(index)];
}

// Builds the file dialog's list form: description, zero, pattern, zero, and one more zero to end
// the list. The zeros need push_back, since appending a C string stops at its first zero. The
// result must be passed on as a std::string or a pointer into it, never copied as a plain C
// string.
std::string Filter(const char* description, const char* pattern)
{
    std::string filter = description;
    filter.push_back('\0');
    filter += pattern;
    filter.push_back('\0');
    filter.push_back('\0');
    return filter;
}

// A press on a large button counts only on its visible picture.
bool PressCounts(CElement* element, const C2iVector& point)
{
    auto* button = dynamic_cast<CImElement*>(element);
    // A button faded below half opacity takes no press, and a press on a see-through part of the
    // picture is not one on the button.
    return button && button->ImOpacity() >= 0.5f && button->TestOpacity(point, 191);
}

// The show settings dialog in a modal run of its own: true when the user
// left it with OK. A dialog that could not be set up is not opened; the
// show is then saved with the settings it has.
bool RunSettingsDialog(CNanoFilmstrip* show)
{
    CSettingsDialog2* dialog = GetSettingsDialog();
    CAppl* appl = CAppl::Appl();
    if (!dialog || !dialog->IsSetUp() || !appl)
        return true;
    {
        // The modality lasts just for this block, so it has ended before the dialog's outcome is
        // looked at below.
        CModality modality(1, 1, 1);
        dialog->Prepare(show);
        dialog->Open();
        appl->RunModal(1, 1);
    }
    // A run ended by anything but OK or Cancel (a room switch, the quit)
    // saves nothing.
    if (dialog->IsVisible())
        dialog->Cancel();
    return !dialog->Cancelled();
}

// A player named by an entry of "_paths" next to the saved show, unless a
// file of its name is there already.
long CopyPlayer(long entry)
{
    // Must follow a save, because the target is derived from the show's file.
    CNanoFilmstrip* show = GetNanoFilmstrip();
    CAppl* appl = CAppl::Appl();
    if (!show || !appl)
        return kUlvraErrOutOfMemory;
    const std::string name = ElementListText(GetPathsText(), entry);
    CFileSp player;
    if (long err = appl->ResolveApplRelative(name.c_str(), player))
        return err;
    // Starts as the show's own file and then takes the player's file name, which leaves the folder
    // of the show with the name of the player.
    CFileSp target = show->ShowFileSpec();
    if (long err = ReplaceFileName(target, player))
        return err;
    if (FileExists(target))
        return 0;
    return CopyFileData(target, player);
}

// The slide's picture, loaded whole and turned by its orientation; null
// (with the error) when it cannot be.
std::unique_ptr<CImage> OrientedPicture(CSeqElement* slide, CImVector fill, long& err)
{
    // A null result with err still 0 means that there was nothing to load: no slide, no link or an
    // invalid picture. Callers must test the picture as well as the error.
    err = 0;
    CImLink* link = slide ? slide->ImLink() : nullptr;
    if (!link)
        return nullptr;
    CImage* loaded = nullptr;
    err = LoadLinkImage(loaded, link);
    // Takes ownership before the error is looked at, so a picture that came back along with an
    // error is freed too.
    std::unique_ptr<CImage> picture(loaded);
    if (err || !picture || !picture->IsValid())
        return nullptr;
    CImFlip flip;
    // Source and target are the same picture: it is turned in place, and fill is handed to the
    // turn.
    if ((err = flip.TransformInto(picture.get(), picture.get(), fill, &slide->Orientation(), nullptr)))
        return nullptr;
    return picture;
}

// A saved show's file kind as it was, when the save did not go through:
// a later plain save writes the kind its file has.
class CKindKeeper {
public:
    // The old kind is read in the initializer list, before the body overwrites it. Example: a show
    // with standAlone 1 is set to 0 for a plain save; if the user cancels that save, the
    // destructor puts 1 back.
    CKindKeeper(CNanoFilmstrip* show, unsigned char kind) : show(show), was(show->standAlone) { show->standAlone = kind; }
    ~CKindKeeper()
    {
        if (!kept)
            show->standAlone = was;
    }
    CKindKeeper(const CKindKeeper&) = delete;
    CKindKeeper& operator=(const CKindKeeper&) = delete;
    // To be called once the file is written; from then on the destructor leaves the new kind in
    // place.
    void Keep() { kept = true; }

private:
    CNanoFilmstrip* show;
    unsigned char was;
    bool kept = false;
};

// The web page dialog's elements, made from their file when the room's
// tree has none.
long PlaceWebDialog(CElement*& out)
{
    out = gOut.room->FindByPathName("htmlDialog");
    if (out)
        return 0;
    // Reached only when the tree has no such element. On a failed load the environment is deleted
    // here; after a good one gOut holds it, so the later error returns need not free it.
    CResourceEnv* env = nullptr;
    if (long err = LoadDataResourceEnv(kDataFolder, kWebDialogFile, &env)) {
        delete env;
        return err;
    }
    gOut.webEnv = env;
    CElement* made = nullptr;
    if (long err = CElement::CreateFromRes(made, env, "htmlDialog"))
        return err;
    // Until the room has accepted the element it belongs to this function, hence the delete on
    // failure.
    if (long err = gOut.room->AddDescendent(made, kWebDialogPriority)) {
        delete made;
        return err;
    }
    // Set only for an element made here. One that was found in the tree stays out of it, so
    // TakeDownOutRoom does not destroy what it did not make.
    gOut.madeWebDialog = made;
    out = made;
    return 0;
}

// The print preview's panel: the one the room's tree has, else the
// program's own template.
long PlacePrintPreview(CElement*& out)
{
    out = gOut.room->FindByPathName("printPreview");
    if (out)
        return 0;
    CElement* made = nullptr;
    if (long err = CElement::CreateFromRes(made, CResourceEnv::ApplicationEnv(), "printPreview"))
        return err;
    // As with the web dialog, the element is ours to delete until the room has taken it in.
    if (long err = gOut.room->AddDescendent(made, kPreviewPriority)) {
        delete made;
        return err;
    }
    out = made;
    return 0;
}

}  // namespace

// ---- the room's objects ----------------------------------------------------------------

CMiniTv* GetMiniTv() { return gOut.tv; }
// Like the other getters here, null until BuildOutRoom has made the object and again after
// TakeDownOutRoom.
CWWWDialog* GetWebDialog() { return gOut.web; }
CInOutRoomButtons* GetOutRoomButtons() { return gOut.strip; }
CElement* GetOutRoomElement() { return gOut.room; }
const CFileSp& SavedShowPageSpec() { return gPageSpec; }

bool PrintPreviewShown()
{
    CPrintPreview* preview = GetPrintPreview();
    return preview && preview->IsShown();
}

void ShowCurrentSlideInOutRoom()
{
    CNanoFilmstrip* show = GetNanoFilmstrip();
    // A negative current index is raised to 0 before the cast; -1 would otherwise become the
    // largest unsigned number.
    if (gOut.tv && show)
        gOut.tv->ShowSlide(static_cast<unsigned long>(std::max(show->CurrentIndex(), 0L)));
}

// ---- building and taking down ---------------------------------------------------------

long BuildOutRoom(CElement* room)
{
    // Both the map room's start and OutRoomEnter may call this, so a finished build returns at
    // once.
    if (gOut.built)
        return 0;
    if (!room)
        room = GetRoomElement(kRoomOut);
    if (!room)
        return kUlvraErrUnexpectedType;
    gOut.room = room;
    // The descendants must exist before any lookup by path below. A room that already has some is
    // not constructed a second time.
    if (room->DescendentCount() == 0)
        room->ConstructDescendents(1, 1);

    // Comes before the web dialog object, whose Setup is given this element.
    CElement* htmlDialog = nullptr;
    if (long err = PlaceWebDialog(htmlDialog))
        return err;

    if (!gOut.tv) {
        gOut.tv = new CMiniTv();
        if (!gOut.tv || !gOut.tv->IsValid())
            return kUlvraErrOutOfMemory;
        if (long err = gOut.tv->Setup(room))
            return err;
    }
    if (!gOut.web) {
        gOut.web = new CWWWDialog();
        if (!gOut.web)
            return kUlvraErrOutOfMemory;
        // Without templates the dialog says so once and stays invalid: the
        // web button then does nothing.
        gOut.web->Setup(htmlDialog, GetWinTemplateFolders());
    }

    if (long err = FindElementByPath(room, "outButtonsContainer", &gOut.strips))
        return err;
    gOut.strips->Show(1);
    if (!gOut.strip) {
        gOut.strip = new CInOutRoomButtons();
        if (!gOut.strip || !gOut.strip->IsValid())
            return kUlvraErrOutOfMemory;
        if (long err = gOut.strip->Setup(gOut.strips, 1, 1))
            return err;
        // Button i gets procedure i; the strip must be set up first, for its buttons to be there.
        for (long i = 0; i < kButtons; ++i)
            gOut.strip->Button(i)->SetButtonProc(kButtonProcs[i]);
        ClearStrip();
    }

    room->SetButtonProc(&OutRoomButtonProc);
    room->SetKeyProc(&OutRoomKeyProc);
    room->SetPointerProc(&OutRoomPointerProc);

    // The panel has to be placed before the preview's Setup, which receives it, and both come
    // before the saved layout is applied to the preview.
    if (long err = PlacePrintPreview(gOut.printPreview))
        return err;
    if (CPrintPreview* preview = GetPrintPreview())
        if (long err = preview->Setup(gOut.printPreview, 0))
            return err;

    // A saved state that cannot be read is forgotten, not an error.
    LoadOutRoomState(nullptr);
    // Set last: after a failed step it stays false, so OutRoomEnter tries the build again and
    // SaveOutRoomState writes nothing.
    gOut.built = true;
    return 0;
}

namespace {

constexpr CElButtonProc kOutRoomButtonProcs[] = {
    &OutRoomButtonProc, &SaveShowButton, &SaveStandAloneButton, &SavePictureButton, &PrintSlideButton,
    &PrintAllButton,    &WebPagesButton,
};
constexpr CElPointerProc kOutRoomPointerProcs[] = {&OutRoomPointerProc};
constexpr CElKeyProc kOutRoomKeyProcs[] = {&OutRoomKeyProc};
// One list serves the room and the strip's buttons alike. A procedure put on in BuildOutRoom
// belongs here too, since this list is all that TakeDownOutRoom hands over for removal.
constexpr SRoomProcedures kOutRoomProcedures{kOutRoomButtonProcs, kOutRoomPointerProcs, {}, kOutRoomKeyProcs, {}};

}  // namespace

// The order matters: procedures come off while the strip still exists to give its buttons, the
// objects go next, then the made element, and its environment after it.
void TakeDownOutRoom()
{
    // The room's elements stay: neither the room's procedures nor the
    // strip's may reach a room or a strip that is gone.
    TakeProceduresOff(gOut.room, kOutRoomProcedures);
    for (long i = 0; gOut.strip && i < kButtons; ++i)
        TakeProceduresOff(gOut.strip->Button(i), kOutRoomProcedures);
    // The strip is unhooked before it is deleted, while the object can still do it.
    if (gOut.strip)
        gOut.strip->Unhook();
    delete gOut.strip;
    delete gOut.tv;
    delete gOut.web;
    if (gOut.madeWebDialog && gOut.room)
        gOut.room->DestroyDescendent(gOut.madeWebDialog, 1, 0);
    delete gOut.webEnv;
    // Clears every pointer and built together, so the getters return null and a later BuildOutRoom
    // starts from nothing.
    gOut = SOutRoom();
}

// ---- the saved state ----------------------------------------------------------------

long WriteOutRoomState(CStack& stack, const SOutRoomRecord& record)
{
    // Must hold at least 12 bytes: three values of four bytes each.
    unsigned char bytes[kOutRoomRecordBytes] = {};
    const long values[] = {record.grid, record.namesOn, record.numbersOn};
    for (unsigned long i = 0; i < std::size(values); ++i) {
        // Each value is cut to 32 bits and stored high byte first, whatever the machine's own
        // order. A grid of 2 becomes 0, 0, 0, 2 in bytes 0 to 3; namesOn fills bytes 4 to 7 and
        // numbersOn bytes 8 to 11.
        const auto v = static_cast<uint32_t>(values[i]);
        bytes[4 * i] = uint8_t(v >> 24);
        bytes[4 * i + 1] = uint8_t(v >> 16);
        bytes[4 * i + 2] = uint8_t(v >> 8);
        bytes[4 * i + 3] = uint8_t(v);
    }
    if (long err = stack.Push(bytes, sizeof bytes))
        return err;
    // Pushed last so that it is popped first: the reader knows the version before it touches the
    // record.
    return PushStateVersion(stack, kOutRoomStateVersion);
}

long ReadOutRoomState(CStack& stack, SOutRoomRecord& record, bool& matched)
{
    // Turns true only at the very end. On an error or another version, record keeps what the
    // caller had in it.
    matched = false;
    bool same = false;
    if (long err = PopStateVersion(stack, kOutRoomStateVersion, same))
        return err;
    if (!same)
        return 0;
    unsigned char bytes[kOutRoomRecordBytes] = {};
    if (long err = stack.Pop(bytes, sizeof bytes))
        return err;
    long values[3] = {};
    // The step through int32_t restores the sign: four bytes of 255 give -1, not 4294967295, and
    // the range check below then refuses it.
    for (unsigned long i = 0; i < 3; ++i)
        values[i] = long(int32_t(uint32_t(bytes[4 * i]) << 24 | uint32_t(bytes[4 * i + 1]) << 16 |
                                 uint32_t(bytes[4 * i + 2]) << 8 | uint32_t(bytes[4 * i + 3])));
    // All three values are checked before any is stored, so a damaged record is never half
    // applied.
    if (values[0] < 1 || values[0] > CPrintPreview::kGrids)
        return kUlvraErrDamaged;
    for (long flag : {values[1], values[2]})
        if (flag != 0 && flag != 1)
            return kUlvraErrDamaged;
    record.grid = values[0];
    record.namesOn = values[1];
    record.numbersOn = values[2];
    matched = true;
    return 0;
}

long SaveOutRoomState(CResourceEnv* env)
{
    CPrintPreview* preview = GetPrintPreview();
    // A room that was not fully built leaves the stored state as it is.
    if (!gOut.built || !preview)
        return 0;
    CStack stack;
    if (!stack.IsValid())
        return kUlvraErrOutOfMemory;
    SOutRoomRecord record;
    record.grid = preview->Grid();
    record.namesOn = preview->NamesOn() ? 1 : 0;
    record.numbersOn = preview->NumbersOn() ? 1 : 0;
    if (long err = WriteOutRoomState(stack, record))
        return err;
    return stack.SaveToAtom(env, kOutRoomStateAtom, kMapRoomStateType);
}

long LoadOutRoomState(CResourceEnv* env)
{
    CStack stack;
    if (!stack.IsValid())
        return kUlvraErrOutOfMemory;
    long err = stack.LoadFromAtom(env, kOutRoomStateAtom, kMapRoomStateType);
    // No saved state yet is the normal first run: the preview keeps its present layout.
    if (err == kUlvraErrNotFound)
        return 0;
    if (err)
        return err;
    SOutRoomRecord record;
    bool matched = false;
    if ((err = ReadOutRoomState(stack, record, matched)))
        return err;
    CPrintPreview* preview = GetPrintPreview();
    // A state of another version arrives here with matched false and changes nothing.
    if (matched && preview)
        preview->SetLayout(record.grid, record.namesOn != 0, record.numbersOn != 0);
    return 0;
}

// ---- entering and leaving ------------------------------------------------------------

long OutRoomEnter(CRoomElement*, CElement* room, CCFEntryParms&)
{
    // Covers a room that was not built at the start or whose build failed; an error here stops the
    // entry before the room is shown.
    if (!gOut.built)
        if (long err = BuildOutRoom(room))
            return err;
    ShowCurrentSlideInOutRoom();
    if (room)
        room->Show(1);
    return 0;
}

// Puts the strip out and closes its panel, but keeps the built objects for the next entry.
long OutRoomLeave(CRoomElement*, CElement*, CCFEntryParms&)
{
    ClearStrip();
    if (gOut.strip)
        gOut.strip->CloseZUBPanel();
    return 0;
}

// ---- the buttons' actions -------------------------------------------------------------

long SaveShowAction(bool standAlone)
{
    CNanoFilmstrip* show = GetNanoFilmstrip();
    if (!show)
        return kUlvraErrOutOfMemory;
    // A stand-alone save asks for the settings each time, a plain one only when settingsConfirmed
    // is set. Leaving the dialog without OK ends the action before the file kind is touched.
    if ((standAlone || show->settingsConfirmed) && !RunSettingsDialog(show))
        return 0;
    CKindKeeper kind(show, standAlone ? 1 : 0);
    long err = SaveShow(true);
    // Cancelling is no error. The early return also lets kind put the old file kind back.
    if (err == kUlvraErrCancelled)
        return 0;
    if (err)
        return err;
    // The show's file is written by now, so a player that fails to copy below must not undo the
    // kind.
    kind.Keep();
    if (!standAlone)
        return 0;
    CSavedFile* file = GetSavedFile();
    if (!file || !file->IsOpen())
        return 0;
    CSettingsDialog2* dialog = GetSettingsDialog();
    if (!dialog)
        return 0;
    CPointerBusy busy;
    // The players are copied one after the other; an error with the first means the second is not
    // tried.
    if (dialog->IncludeWin())
        if ((err = CopyPlayer(kWinPlayerPath)))
            return err;
    if (dialog->IncludeMac())
        if ((err = CopyPlayer(kMacPlayerPath)))
            return err;
    return 0;
}

long SavePictureAction(bool alt)
{
    CNanoFilmstrip* show = GetNanoFilmstrip();
    if (!show || !show->Sequence() || show->Sequence()->Count() == 0) {
        Notify(kNoSlidesText);
        return 0;
    }
    CSeqElement* slide = CurrentSlide();
    CImLink* link = slide ? slide->ImLink() : nullptr;
    if (!link)
        return 0;
    CGetPutFile files;
    if (!files.IsValid())
        return kUlvraErrOutOfMemory;
    // A show page is copied as a file, without being drawn. With alt held it is skipped here and
    // saved as a picture like other slides.
    if (IsShowPageLink(link) && !alt) {
        bool cancelled = false, exists = false;
        const std::string filter = Filter(kShowPageFilter, "*.shp");
        // The choice goes straight into gPageSpec, where SavedShowPageSpec finds it afterwards.
        if (long err = files.PutFile(gPageSpec, &cancelled, &exists, "Kshp", "shp", filter.c_str()))
            return err;
        if (cancelled)
            return 0;
        // No deleting first: the chosen file may be the page itself. The
        // copy takes the old file's place only once it is whole.
        if (CopyFileData(gPageSpec, link->FileSpec()))
            Notify(kPageCopyFailedText);
        // A failed copy has already been told to the user, so the caller gets 0 in both cases.
        return 0;
    }
    long err = 0;
    std::unique_ptr<CImage> picture = OrientedPicture(slide, CImVector(0u), err);
    // Of the load and turn errors only lack of memory is passed on; anything else ends the action
    // quietly.
    if (!picture)
        return err == kUlvraErrOutOfMemory ? err : 0;
    unsigned char popup = 0;
    err = CImLink2::SaveImageCommon(link, picture.get(), 0, 0, 0, popup, nullptr, nullptr, 0, 0, 0, nullptr);
    return err == kUlvraErrCancelled ? 0 : err;
}

long PrintSlideAction(bool alt)
{
    CNanoFilmstrip* show = GetNanoFilmstrip();
    if (alt) {
        // The option key mails the picture instead of printing it.
        long err = 0;
        std::unique_ptr<CImage> picture = OrientedPicture(CurrentSlide(), CImVector(255, 255, 255, 255), err);
        if (!picture)
            return err;
        CPointerBusy busy;
        return ShowMailImageDialog(picture.get(), GetHostCanvasWindow());
    }
    CPrintPreview* preview = GetPrintPreview();
    if (!preview || !preview->IsValid())
        return 0;
    // The mini TV's slide first, then the show's own index, and 0 when there is neither.
    const long index = gOut.tv ? gOut.tv->CurrentIndex() : (show ? show->CurrentIndex() : 0);
    return preview->Print(index, 0);
}

long PrintAllAction()
{
    CPrintPreview* preview = GetPrintPreview();
    if (!preview || !preview->IsValid())
        return 0;
    // -1 in place of a slide index stands for the whole show.
    return preview->Print(-1, 0);
}

long WebPagesAction()
{
    CNanoFilmstrip* show = GetNanoFilmstrip();
    unsigned long pictures = 0;
    if (show && show->Sequence()) {
        const CSequence& slides = *show->Sequence();
        // Empty entries and slides without a valid link are left out. Only whether the count is 0
        // matters: three slides with no valid link among them bring the message instead of the
        // dialog.
        for (unsigned long i = 0; i < slides.Count(); ++i)
            if (slides[i] && slides[i]->ImLink() && slides[i]->ImLink()->IsValid())
                ++pictures;
    }
    if (pictures == 0) {
        Notify(kNoWebPicturesText);
        return 0;
    }
    if (gOut.web && gOut.web->IsValid())
        gOut.web->Show();
    return 0;
}

// ---- the element procedures ----------------------------------------------------------

namespace {

// What every large button does before its action: nothing unless the press
// counts, a beep for a show without pictures (web pages tell it instead)
// and while a dialog of the room is up.
template <long (*Action)()> long RunButton(CElement* element, CElement** hit, const C2iVector& point, bool web)
{
    if (!PressCounts(element, point))
        return 0;
    // The press is claimed before the checks, so a press answered with a beep is still used up and
    // does not count as unhandled.
    Claim(element, hit);
    // The web button passes web as true and so skips the empty show test; WebPagesAction gives its
    // own message for that case.
    if (EditDialogState != kEditDialogNone || WebDialogIsOpen || (!web && NoPictureSlide())) {
        UlvraBeep_();
        return 0;
    }
    return Action();
}

long SaveShowNow() { return SaveShowAction(false); }
long SaveStandAloneNow() { return SaveShowAction(true); }
// RunButton takes actions without arguments, so these wrappers fix the flag or read the option key
// at the moment of the press.
long SavePictureNow() { return SavePictureAction(AltDown()); }
long PrintSlideNow() { return PrintSlideAction(AltDown()); }

}  // namespace

long SaveShowButton(CElement* element, CElement** hit, const C2iVector& point, CPlatformData*)
{
    return RunButton<&SaveShowNow>(element, hit, point, false);
}

long SaveStandAloneButton(CElement* element, CElement** hit, const C2iVector& point, CPlatformData*)
{
    return RunButton<&SaveStandAloneNow>(element, hit, point, false);
}

long SavePictureButton(CElement* element, CElement** hit, const C2iVector& point, CPlatformData*)
{
    return RunButton<&SavePictureNow>(element, hit, point, false);
}

long PrintSlideButton(CElement* element, CElement** hit, const C2iVector& point, CPlatformData*)
{
    return RunButton<&PrintSlideNow>(element, hit, point, false);
}

long PrintAllButton(CElement* element, CElement** hit, const C2iVector& point, CPlatformData*)
{
    return RunButton<&PrintAllAction>(element, hit, point, false);
}

long WebPagesButton(CElement* element, CElement** hit, const C2iVector& point, CPlatformData*)
{
    return RunButton<&WebPagesAction>(element, hit, point, true);
}

long OutRoomButtonProc(CElement* element, CElement** hit, const C2iVector& point, CPlatformData* data)
{
    // MainMenuClick takes a pointer to a point it may change, so it gets a copy of the const one.
    C2iVector at = point;
    if (MainMenuClick(element, &at, data))
        return Claim(element, hit);
    return 0;
}

long OutRoomKeyProc(CElement* element, CElement** hit, CReceiverData* data)
{
    if (!data || WebDialogIsOpen)
        return 0;
    const unsigned long c = data->CharCode();
    // '1' to '3' map to room indexes 0 to 2, so '2' gives 1, the sort room. '4' would be this
    // room's own index and is left unhandled.
    if (c < '1' || c > '3')
        return 0;
    Claim(element, hit);
    // Only queues the switch, so this room is not left while its own key procedure is still
    // running.
    SwitchToRoom(long(c - '1'));
    return 0;
}

long OutRoomPointerProc(CElement* element, const C2iVector&)
{
    // The strip's heartbeats light its buttons; here it is only put out.
    if (!CanAct()) {
        // While the application cannot act, open menus are closed as well as the strip put out.
        CloseMainMenus();
        ClearStrip();
        return 0;
    }
    // The strip sleeps under the print preview and the web page dialog.
    if (PrintPreviewShown() || WebDialogIsOpen || !element)
        ClearStrip();
    return 0;
}

// ---- the services --------------------------------------------------------------------

namespace {

CSettingsDialog2* MakeSettingsDialog(CElement* element)
{
    // The dialog is returned even when its Setup did not succeed. RunSettingsDialog therefore asks
    // IsSetUp before opening it.
    auto* dialog = new CSettingsDialog2();
    if (dialog && dialog->IsValid())
        dialog->Setup(element);
    return dialog;
}

void DeleteSettingsDialog(CSettingsDialog2* dialog) { delete dialog; }

bool SettingsDialogShowing()
{
    CSettingsDialog2* dialog = GetSettingsDialog();
    return dialog && dialog->IsVisible();
}

void PrintSetUpFromMenu()
{
    if (CPrintPreview* preview = GetPrintPreview(); preview && preview->IsValid())
        preview->PrintSetup();
}

void PrintAllFromMenu() { PrintAllAction(); }

}  // namespace

// Has to run before the out room can be entered, since the map room refuses a room without an
// enter procedure. It only fills in the tables; nothing is built here.
void InstallOutRoomServices()
{
    CRoomProcs& out = RoomServices().rooms[kRoomOut];
    out.enter = &OutRoomEnter;
    out.leave = &OutRoomLeave;
    out.build = &BuildOutRoom;
    out.takeDown = &TakeDownOutRoom;
    out.saveState = &SaveOutRoomState;
    out.loadState = &LoadOutRoomState;

    CRoomDataServices& data = RoomDataServices();
    // Maker and deleter are handed over as a pair, so the dialog is deleted by the same code that
    // allocated it.
    data.makeSettingsDialog = &MakeSettingsDialog;
    data.deleteSettingsDialog = &DeleteSettingsDialog;

    CMainMenuServices& menu = MainMenuServices();
    menu.showCurrentSlideInOutRoom = &ShowCurrentSlideInOutRoom;
    menu.printSetUp = &PrintSetUpFromMenu;
    menu.print = &PrintAllFromMenu;
    menu.settingsDialogVisible = &SettingsDialogShowing;
}
