// The text fx dialog set up once after it is made: its elements found by
// name, the procedures of its controls, and its pop-up menus and lists.
#include "dialogs/CTextFxDlg.h"

#include "dialogs/CDirectoryPalette.h"
#include "dialogs/CFiveFavs.h"
#include "playback/CAnimMgr.h"
#include "playback/CFontScanner.h"
#include "dialogs/CFontSizeMenu.h"
#include "widgets/CPopUpMenu.h"
#include "widgets/CPopUpScrollMenu.h"
#include "shell/CZavideza.h"
#include "shell/DataResourceEnv.h"
#include "shell/ElementHelpers.h"
#include "menus/GlobalMenus.h"
#include "shell/LabelFitting.h"

#include <anim/AnimPlugIn.h>
#include <elements/CCoElement.h>
#include <elements/CElSystem.h>
#include <elements/CElement.h>
#include <elements/CHoCanvas.h>
#include <elements/CImElement.h>
#include <elements/CProgress.h>
#include <elements/CResourceEnv.h>
#include <elements/CTeCanvas.h>
#include <elements/CTxElement.h>

#include <foundation/CAppl.h>
#include <foundation/CIntlSupport.h>
#include <foundation/UlvraErrors.h>

#include <win32/Win32.h>

#include <cstring>
#include <memory>

// Makes a new text fx dialog usable in a fixed order: find its elements, install their procedures,
// then build the palette, the menus, the text canvas and the floating picker. The procedures are
// plain functions without user data, so they reach the dialog through s_textFxDlg, which Setup
// stores first. The menus are static and shared by number with the code that shows them;
// BuildMenus frees the old ones before making new ones. Every step returns an error code, and the
// first nonzero one ends the setup.
CResourceEnv* CTextFxDlg::s_editMenuEnv = nullptr;
CDirectoryPalette* CTextFxDlg::s_directoryPalette = nullptr;

namespace {

constexpr long kMenuFlags = 4096;
constexpr long kListFlags = 8192;
constexpr long kListHeight = 270;
constexpr long kListRowHeight = 18;
// More rows than this and the arrows scroll by dragging.
constexpr long kDragScrollRows = 15;
constexpr long kListMinWidth = 149;
// Room the list leaves of the canvas's width.
constexpr long kListWidthMargin = 480;
constexpr long kFontNameMargin = 18;

// The path names nested elements, separated by a bar, as in "dialog base|ok button". A nonzero
// result means that the element was not found.
long Need(CElement* parent, const char* path, CElement*& out) { return FindElementByPath(parent, path, &out); }

template <class T> long NeedAs(CElement* parent, const char* path, T*& out)
{
    return FindElementOfType(parent, path, out);
}

CHoCanvas* MainCanvas()
{
    CZavideza* appl = CZavideza::Appl();
    return appl ? appl->MainCanvas() : nullptr;
}

long FindMapRoom(CElement*& mapRoom, CElement*& floater)
{
    // The canvas or its element system may not be there yet, which is reported as not found and
    // not dereferenced.
    if (!MainCanvas() || !MainCanvas()->ElSystem())
        return kUlvraErrNotFound;
    mapRoom = MainCanvas()->ElSystem()->FindByName("map room");
    if (!mapRoom)
        return kUlvraErrUnexpectedType;
    return Need(mapRoom, "floater", floater);
}

// ---- press procedures -------------------------------------------------------------------------

CTextFxDlg* Dialog() { return CTextFxDlg::s_textFxDlg; }

CPopUpMenu* PlacedMenuOf(long n)
{
    // The same numbering as in the preview code. For the scroll lists it gives the outer menu, so
    // null means that a menu was not built, and OpenMenu then does nothing.
    switch (n) {
    case 1: return CTextFxDlg::s_alignMenu;
    case 2: return CTextFxDlg::s_fxInMenu ? CTextFxDlg::s_fxInMenu->OuterMenu() : nullptr;
    case 3: return CTextFxDlg::s_fxOutMenu ? CTextFxDlg::s_fxOutMenu->OuterMenu() : nullptr;
    case 4: return CTextFxDlg::s_fontMenu ? CTextFxDlg::s_fontMenu->OuterMenu() : nullptr;
    case 5: return CTextFxDlg::s_fontSizeMenu;
    case 6: return CTextFxDlg::s_spacingMenu;
    case 7: return CTextFxDlg::s_lineSpacingMenu;
    case 8: return CTextFxDlg::s_positionMenu;
    case 9: return CTextFxDlg::s_shadowMenu;
    case 11: return CTextFxDlg::s_styleMenu;
    default: return nullptr;
    }
}

long OpenMenu(long n, CElement* element, CElement** hit)
{
    if (hit)
        *hit = element;
    // Pressing the control of a menu that is already showing leaves it open; it does not toggle.
    // Opening another menu closes the current one inside ShowTextFxMenu.
    if (PlacedMenuOf(n) && !TextFxMenuVisible(n))
        ShowTextFxMenu(n, element);
    return 0;
}

template <long N> long OpenMenuProc(CElement* element, CElement** hit, const C2iVector&, CPlatformData*)
{
    // The number is a template argument because a button procedure gets no data of its own. Each
    // menu thus has its own function to install.
    return OpenMenu(N, element, hit);
}

long DialogPressProc(CElement* element, CElement** hit, const C2iVector&, CPlatformData*)
{
    if (hit)
        *hit = element;
    // A press on the dialog itself closes the open menu and, for the three preview menus, puts the
    // page back.
    ShowTextFxMenu(0, nullptr);
    return 0;
}

long ProjectorPressProc(CElement* element, CElement** hit, const C2iVector&, CPlatformData*)
{
    if (hit)
        *hit = element;
    CTextFxDlg* dialog = Dialog();
    if (!dialog)
        return 0;
    dialog->ForgetUndoRecord();
    return dialog->PreviewPageAnimation(1, 1, 1);
}

long ApplyPressProc(CElement* element, CElement** hit, const C2iVector&, CPlatformData*)
{
    if (hit)
        *hit = element;
    CTextFxDlg* dialog = Dialog();
    // Nothing happens unless the tracked press counts as a click on the button.
    if (!dialog || !TrackButtonPress(dynamic_cast<CImElement*>(element)))
        return 0;
    if (dialog->favourites) {
        dialog->favourites->ClearHighlight();
        dialog->favourites->current = -1;
    }
    // With Japanese input, unfinished composition is settled while the text is still being edited,
    // so this must come before EndTextEdit.
    if (CIntlSupport::Language() == kIntlKanji)
        CIntlSupport::ResolveIme();
    // An error here leaves the selection and the text canvas as they are.
    if (long err = dialog->EndTextEdit())
        return err;
    dialog->SelectEveryText(0);
    dialog->elementKeys = 0;
    if (!dialog->textCanvas)
        return 0;
    // Both ends get the same position, which makes an empty selection behind the text instead of
    // marking a range.
    dialog->textCanvas->TeSetSelection(CTextFxDlg::kAfterEnd, CTextFxDlg::kAfterEnd);
    return dialog->textCanvas->TeResume();
}

// A button that acts when the press is let go inside it.
template <long (CTextFxDlg::*Act)()> long ReleasedProc(CElement* element, CElement** hit, const C2iVector&,
                                                       CPlatformData*)
{
    if (hit)
        *hit = element;
    CTextFxDlg* dialog = Dialog();
    auto* button = dynamic_cast<CImElement*>(element);
    if (!dialog || !TrackButtonPress(button))
        return 0;
    // The look is reset before the action, so nothing touches the button once OnOk or OnCancel has
    // run.
    if (button)
        button->SetImage(0, 0, 1, 1, 1);
    return (dialog->*Act)();
}

// A control that acts at once.
template <long (CTextFxDlg::*Act)()> long PressedProc(CElement* element, CElement** hit, const C2iVector&,
                                                      CPlatformData*)
{
    if (hit)
        *hit = element;
    // Does not wait for the release. The colour pickers depend on this: TrackPick loops only while
    // the mouse button is down, so after a release it would take no colour.
    CTextFxDlg* dialog = Dialog();
    return dialog ? (dialog->*Act)() : 0;
}

long FadeInProc(CElement* element, CElement** hit, const C2iVector&, CPlatformData*)
{
    if (hit)
        *hit = element;
    return Dialog() ? Dialog()->ToggleFade(1) : 0;
}

long FadeOutProc(CElement* element, CElement** hit, const C2iVector&, CPlatformData*)
{
    if (hit)
        *hit = element;
    return Dialog() ? Dialog()->ToggleFade(0) : 0;
}

// ---- the menus' rows ----------------------------------------------------------------------------

long RowValue(const CElement* row)
{
    // A row without item data, such as a separator, gives -1, which is no valid index.
    const CMenuItemData* data = CPopUpMenu::ItemData(row);
    return data ? data->value : -1;
}

template <long (CTextFxDlg::*Act)()> long RowProc(CElement*) { return Dialog() ? (Dialog()->*Act)() : 0; }

// The value is the place number 0 to 8 that BuildMenus stored, not the row's position in the menu,
// which also counts separators.
long PlaceRowProc(CElement* row) { return Dialog() ? Dialog()->MoveSelectionTo(RowValue(row)) : 0; }

long FontRowProc(CElement* row)
{
    CTextFxDlg::ResetUndoRecord();
    return Dialog() ? Dialog()->SelectFont(RowValue(row)) : 0;
}

// The value is an index into the animation manager's display list. The second argument is 1 for
// the way in and 0 for the way out.
long InRowProc(CElement* row) { return Dialog() ? Dialog()->ChooseAnimation(RowValue(row), 1) : 0; }
long OutRowProc(CElement* row) { return Dialog() ? Dialog()->ChooseAnimation(RowValue(row), 0) : 0; }

void SetPress(CElement* element, CElButtonProc procedure)
{
    if (element)
        element->SetButtonProc(procedure);
}

void SetHeartbeat(CElement* element, CElHeartbeatProc procedure)
{
    if (element)
        element->SetHeartbeatProc(procedure);
}

}  // namespace

// ---- the elements -----------------------------------------------------------------------------

long CTextFxDlg::FindControls(CElement* mapRoom)
{
    // Works from the outside in, since each search needs the parent found before it. The first
    // missing element ends it with an error, and fields not reached by then are not set.
    CElement* animateRoom = nullptr;
    long err = Need(mapRoom, "animate room", animateRoom);
    if (!err)
        err = Need(animateRoom, "text fx dialog", dialogElement);
    if (!err)
        err = Need(animateRoom, "full res imel", fullResImage);
    if (!err)
        err = Need(mapRoom, "floater", floater);
    if (err)
        return err;
    // The dialog's descendants are constructed before any path inside it is looked up.
    dialogElement->ConstructDescendents(1, 1);

    if (!err)
        err = NeedAs(animateRoom, "central panel|central imel", previewImage);
    if (!err)
        err = NeedAs(previewImage, "central imel overlay", overlayImage);
    if (!err)
        err = Need(previewImage, "central imel pebbles", textLayer);
    if (!err)
        err = Need(dialogElement, "dialog base|ok button", okButton);
    // This cancel button is looked up only to be hidden along with the ok button. The last table
    // points cancelButton at the dialog's own "cancel" element, and that is the one InstallProcs
    // wires up.
    if (!err)
        err = Need(dialogElement, "dialog base|cancel button", cancelButton);
    if (err)
        return err;
    okButton->Hide(0);
    cancelButton->Hide(0);
    if (!err)
        err = Need(dialogElement, "done", doneButton);
    if (!err)
        err = Need(dialogElement, "right control panel", rightControlPanel);
    if (err)
        return err;

    CElement* panel = rightControlPanel;
    // The table holds the addresses of the fields, so the loop fills the members themselves. A new
    // control needs just one more row.
    const struct {
        const char* path;
        CElement** field;
    } selects[] = {
        {"font select", &fontSelect}, {"font color select", &fontColorSelect}, {"font size select", &fontSizeSelect},
        {"font style select", &fontStyleSelect}, {"spacing select", &spacingSelect},
        {"line spacing select", &lineSpacingSelect}, {"shadow select", &shadowSelect},
        {"position select", &positionSelect}, {"align select", &alignSelect}};
    for (const auto& s : selects)
        if (long e = Need(panel, s.path, *s.field))
            return e;
    if (!err)
        err = NeedAs(panel, "fx in fade", fxInFade);
    if (!err)
        err = NeedAs(panel, "fx out fade", fxOutFade);
    if (!err)
        err = Need(panel, "fx in select", fxInSelect);
    if (!err)
        err = Need(panel, "fx out select", fxOutSelect);
    if (err)
        return err;
    const struct {
        const char* path;
        CTxElement** field;
    } texts[] = {{"current fx in", &currentFxIn}, {"current fx out", &currentFxOut}, {"current font", &currentFont},
        {"current size", &currentSize}, {"current style", &currentStyle}, {"current spacing", &currentSpacing},
        {"current line spacing", &currentLineSpacing}, {"current shadow", &currentShadow},
        {"current position", &currentPosition}, {"current align", &currentAlign}};
    for (const auto& t : texts)
        if (long e = NeedAs(panel, t.path, *t.field))
            return e;
    if (!err)
        err = Need(panel, "current color frame|current color", currentColor);
    if (!err)
        err = NeedAs(panel, "current color frame|current color split", currentColorSplit);

    if (!err)
        err = Need(dialogElement, "bottom control panel", bottomControlPanel);
    if (err)
        return err;
    // This table copies the parent pointers when it is made, so it must stand after the search
    // that sets bottomControlPanel.
    const struct {
        CElement* parent;
        const char* path;
        CElement** field;
    } rest[] = {{bottomControlPanel, "background color button", &backgroundColorButton},
        {bottomControlPanel, "backgrounds button", &backgroundsButton},
        {bottomControlPanel, "templates button", &templatesButton},
        {bottomControlPanel, "apply button", &applyButton}, {dialogElement, "dice", &diceButton},
        {dialogElement, "picker", &pickerButton}, {dialogElement, "projector", &projectorButton},
        {dialogElement, "left silver", &leftSilver}, {dialogElement, "top silver", &topSilver},
        {dialogElement, "right silver", &rightSilver}, {dialogElement, "bottom silver", &bottomSilver},
        {dialogElement, "cancel", &cancelButton}};
    for (const auto& r : rest)
        if (long e = Need(r.parent, r.path, *r.field))
            return e;
    return 0;
}

void CTextFxDlg::InstallProcs()
{
    // Must follow FindControls: the table below copies the element pointers as they are now, and
    // dialogElement is used here without a test.
    SetPress(dialogElement, &DialogPressProc);
    dialogElement->SetKeyProc(&KeyProc);
    SetHeartbeat(dialogElement, &TypingHeartbeatProc);

    // A select control and the text showing its value open the same menu, so most numbers occur
    // twice. The template arguments must agree with the menu numbers in PlacedMenuOf.
    const struct {
        CElement* element;
        CElButtonProc procedure;
    } presses[] = {{fontSelect, &OpenMenuProc<4>}, {currentFont, &OpenMenuProc<4>},
        {fontSizeSelect, &OpenMenuProc<5>}, {currentSize, &OpenMenuProc<5>}, {spacingSelect, &OpenMenuProc<6>},
        {currentSpacing, &OpenMenuProc<6>}, {lineSpacingSelect, &OpenMenuProc<7>},
        {currentLineSpacing, &OpenMenuProc<7>}, {shadowSelect, &OpenMenuProc<9>}, {currentShadow, &OpenMenuProc<9>},
        {fontStyleSelect, &OpenMenuProc<11>}, {currentStyle, &OpenMenuProc<11>}, {alignSelect, &OpenMenuProc<1>},
        {currentAlign, &OpenMenuProc<1>}, {positionSelect, &OpenMenuProc<8>}, {fxInSelect, &OpenMenuProc<2>},
        {currentFxIn, &OpenMenuProc<2>}, {fxOutSelect, &OpenMenuProc<3>}, {currentFxOut, &OpenMenuProc<3>},
        {applyButton, &ApplyPressProc}, {projectorButton, &ProjectorPressProc},
        {doneButton, &ReleasedProc<&CTextFxDlg::OnOk>}, {cancelButton, &ReleasedProc<&CTextFxDlg::OnCancel>},
        {fontColorSelect, &PressedProc<&CTextFxDlg::PickTextColour>},
        {currentColor, &PressedProc<&CTextFxDlg::PickTextColour>},
        {backgroundColorButton, &PressedProc<&CTextFxDlg::PickBackgroundColour>},
        {backgroundsButton, &PressedProc<&CTextFxDlg::ShowPaletteBackgrounds>},
        {templatesButton, &PressedProc<&CTextFxDlg::ShowPaletteTemplates>},
        {diceButton, &PressedProc<&CTextFxDlg::Dice>}, {fxInFade, &FadeInProc}, {fxOutFade, &FadeOutProc}};
    for (const auto& p : presses)
        SetPress(p.element, p.procedure);

    // The casts give the list a single element type, since the two fade controls are declared with
    // a more derived one.
    for (CElement* element : {fontSelect, positionSelect, alignSelect, fontColorSelect, fontSizeSelect,
             spacingSelect, lineSpacingSelect, shadowSelect, fontStyleSelect, static_cast<CElement*>(fxInFade),
             static_cast<CElement*>(fxOutFade)})
        SetHeartbeat(element, &HoverTextButton);
    for (CElement* element : {diceButton, projectorButton, fxInSelect, fxOutSelect})
        SetHeartbeat(element, &HoverImageButton);
    SetHeartbeat(applyButton, &ApplyButtonLookProc);
}

long CTextFxDlg::Setup(CImage* tile, CFiveFavs* textFavourites)
{
    // The eleven steps are seven single ones and a last one of four. Adding a step means changing
    // this total too.
    CProgress progress(11, "", 0);
    // Stored before anything is built, because MakeTextFxListMenu and the installed procedures get
    // the dialog from here.
    s_textFxDlg = this;
    backdropTile = tile;
    favourites = textFavourites;
    CElement* mapRoom = nullptr;
    CElement* floating = nullptr;
    if (long err = FindMapRoom(mapRoom, floating))
        return err;
    progress.Advance("", 1);
    if (long err = FindControls(mapRoom))
        return err;
    progress.Advance("", 1);
    InstallProcs();
    // The palette is static and made only once. It is stored only after both its setup and the
    // switch to category 0 have succeeded; a half-made one is deleted, so a later Setup can try
    // again.
    if (!s_directoryPalette) {
        auto* palette = new CDirectoryPalette;
        if (!palette || palette->Setup(dialogElement, PopUpMenuEnv()) || palette->SwitchCategory(0)) {
            delete palette;
            return kUlvraErrOutOfMemory;
        }
        s_directoryPalette = palette;
    }
    progress.Advance("", 1);

    // Needs the floater that FindControls stored, as the menus are built under it.
    if (long err = BuildMenus())
        return err;
    progress.Advance("", 1);
    if (long err = MakeTextCanvas())
        return err;
    progress.Advance("", 1);
    if (long err = FloatPicker())
        return err;
    progress.Advance("", 1);
    if (long err = SetupFontDefaults())
        return err;
    UpdateValueTexts();
    // Dragged texts float above the dialog.
    textLayer->SetLink(floater);
    progress.Advance("", 1);
    textLayer->SetCustomProc(&TextLayerDropProc);
    textLayer->SetButtonProc(&TextLayerPressProc);
    // The favourite dots come to the dialog once it opens (Open installs
    // its procedure): a dot pressed while it is closed is the room's.
    insertX = textLayer->Location().Width() / 2;
    insertY = 16;
    CAnimMgr* animations = GetAnimMgr();
    // Both animation texts start with the name of display entry 0, so a missing manager or entry
    // has to be allowed for.
    const CDisplayName* none = animations ? animations->DisplayEntry(0) : nullptr;
    for (CTxElement* shown : {currentFxIn, currentFxOut})
        shown->SetTxLocalString(none ? none->name : "", 0, 1, 1, 1, 0);
    progress.Advance("", 4);
    return 0;
}

long CTextFxDlg::ShowPaletteBackgrounds()
{
    // Without a palette both show methods do nothing and report no error. paletteCategory is used
    // only while the templates are showing, since only then was it just stored.
    CDirectoryPalette* palette = s_directoryPalette;
    if (!palette)
        return kUlvraNoError;
    // Back to the background category shown before the templates.
    if (palette->category == CDirectoryPalette::kTemplateCategory)
        if (long err = palette->SwitchCategory(paletteCategory))
            return err;
    return palette->Show(this, 1);
}

long CTextFxDlg::ShowPaletteTemplates()
{
    CDirectoryPalette* palette = s_directoryPalette;
    if (!palette)
        return kUlvraNoError;
    // The test keeps a second press from storing the template category itself as the one to return
    // to.
    if (palette->category != CDirectoryPalette::kTemplateCategory) {
        // Must be read before the switch, which replaces the palette's current category.
        paletteCategory = palette->category;
        if (long err = palette->SwitchCategory(CDirectoryPalette::kTemplateCategory))
            return err;
    }
    return palette->Show(this, 1);
}

long CTextFxDlg::FloatPicker()
{
    CElement* mapRoom = nullptr;
    CElement* floating = nullptr;
    if (long err = FindMapRoom(mapRoom, floating))
        return err;
    if (!pickerButton || !dialogElement)
        return kUlvraErrUnexpectedType;
    // A picker that already floats is left alone, so calling this again is harmless.
    if (pickerButton->Parent() == floating)
        return 0;
    // The picker is taken out of its old parent and the same element is then added to the floater,
    // so the pointer stays in use after this call.
    if (CElement* parent = pickerButton->Parent())
        if (long err = parent->DestroyDescendent(pickerButton, 0, 0))
            return err;
    CAppl* appl = CAppl::Appl();
    const long err = floating->AddDescendent(pickerButton, kListFlags, 0, nullptr,
        CExSysCreation(appl ? appl->SpObjectsEnv() : nullptr, CDynParms(0, 32, 1.0f)));
    // Taken from one parent and refused by the other, the picker belongs to nobody, so it is freed
    // here. The pointer is then cleared, and the colour pickers test it before use.
    if (err)
        delete pickerButton;
    if (err)
        pickerButton = nullptr;
    return err;
}

// ---- the menus ------------------------------------------------------------------------------

long MakeTextFxListMenu(CPopUpScrollMenu** out)
{
    *out = nullptr;
    // The floater comes from the current dialog, so Setup must have stored the dialog and found
    // its controls. On each failure the caller's pointer stays null.
    CTextFxDlg* dialog = CTextFxDlg::s_textFxDlg;
    if (!dialog || !dialog->floater)
        return kUlvraErrOutOfMemory;
    // Owned here until the end, so an early return frees a list that is not valid.
    auto list = std::make_unique<CPopUpScrollMenu>(dialog->floater, kListFlags, PopUpMenuEnv(), kListHeight,
        "Solid Menu Top Container Sm", "Solid Menu Middle Container Sm", "Solid Menu Top Container",
        "Solid Menu Middle Container", "Solid Menu Bottom Container", "up arrow", "down arrow");
    if (!list->IsValid() || !list->ListMenu())
        return kUlvraErrOutOfMemory;
    CPopUpMenu* rows = list->ListMenu();
    rows->SetLabelColour(0);
    rows->labelOpacity = 0.3f;
    rows->highlightLabelOpacity = 0.6f;
    rows->SetHighlightLabelColour(0xFFFFFF);
    rows->minWidth = kListMinWidth;
    CHoCanvas* canvas = MainCanvas();
    // A canvas 1280 wide allows rows up to 1280 - 480 = 800. Without a canvas or root the menu
    // keeps the width limit it was made with.
    if (canvas && canvas->Root())
        rows->maxWidth = canvas->Root()->Location().Width() - kListWidthMargin;
    *out = list.release();
    return 0;
}

namespace {

// The scroll settings of the dialog's lists: quicker repeats, and dragging
// on the arrows once the list is long.
void SetListScrolling(CPopUpScrollMenu* list, long rows)
{
    // Fifteen rows still scroll without dragging, sixteen do not. The callers pass the count
    // before any entries are skipped, so the finished list can be shorter than this number.
    list->dragScroll = rows > kDragScrollRows ? 1 : 0;
    list->firstRepeatDelay = 100;
    list->minRepeatInterval = 0;
}

// The row styles of the lists, made for the building and freed after.
struct CRowStyles {
    std::unique_ptr<CTxElement> top;
    std::unique_ptr<CTxElement> middle;
};

long FillFontList(CPopUpScrollMenu* list, const CRowStyles& styles)
{
    // Without a font scanner the count is 0, and the list is opened empty instead of failing.
    CFontScanner* fonts = GetFontScanner();
    const long count = fonts ? long(fonts->Count()) : 0;
    SetListScrolling(list, count);
    CProgress progress(static_cast<unsigned long>(count > 0 ? count : 0), "", 0);
    CPopUpMenu* rows = list->ListMenu();
    const bool kanji = CIntlSupport::Language() == kIntlKanji;
    for (long i = 0; i < count; ++i) {
        LOGFONTA font{};
        if (!fonts->Font(i, font))
            continue;
        progress.Advance(font.lfFaceName, 1);
        // On Windows a leading @ marks the variant of a font for vertical writing. Japanese
        // systems list these beside the normal ones, so they are left out.
        if (kanji && font.lfFaceName[0] == '@')
            continue;
        char name[kLabelBufferSize];
        // With a maximum width of 800 a name gets 782. Shortening it does no harm to the choice,
        // because the row's value identifies the font and not its label.
        FitTextToWidth(styles.middle.get(), name, font.lfFaceName, rows->maxWidth - kFontNameMargin);
        // Remembers the first listed name that contains a double-byte character. Once the static
        // buffer is filled, later fonts and later builds leave it alone.
        if (kanji && !CTextFxDlg::s_dbcsFontName[0]) {
            for (unsigned long k = 0; name[k]; ++k)
                if (CIntlSupport::CharByteType(name, k) == CIntlSupport::kLeadByte) {
                    // Limited to one less than the buffer, so the closing zero always has room.
                    const size_t n = strnlen(name, CTextFxDlg::kFontNameSize - 1);
                    std::memcpy(CTextFxDlg::s_dbcsFontName, name, n);
                    CTextFxDlg::s_dbcsFontName[n] = 0;
                    break;
                }
        }
        if (!list->AddRow(styles.top.get(), styles.middle.get(), name, kListRowHeight))
            return kUlvraErrOutOfMemory;
        // Stores the scanner's index, since skipped fonts make row numbers differ from it. If font
        // 0 is skipped, font 1 stands in row 0 with the value 1.
        rows->SetItemValue(rows->ItemCount() - 1, i);
    }
    return list->Open(1);
}

long FillAnimationList(CPopUpScrollMenu* list, const CRowStyles& styles, unsigned long usable)
{
    CAnimMgr* animations = GetAnimMgr();
    const long count = animations ? animations->DisplayCount() : 0;
    SetListScrolling(list, count);
    CPopUpMenu* rows = list->ListMenu();
    for (long i = 0; i < count; ++i) {
        const CDisplayName* entry = animations->DisplayEntry(i);
        // The usable argument picks the byte of the record that says whether the animation may
        // serve as an entry or as an exit. Entries without a record, unusable in that direction or
        // marked NotRandom get no row.
        if (!entry || !entry->record || !entry->record->bytes[usable] || entry->record->NotRandom())
            continue;
        if (!list->AddRow(styles.top.get(), styles.middle.get(), entry->name, kListRowHeight))
            return kUlvraErrOutOfMemory;
        // The display index, not the row number, is what InRowProc and OutRowProc pass on to
        // ChooseAnimation.
        rows->SetItemValue(rows->ItemCount() - 1, i);
    }
    return list->Open(1);
}

}  // namespace

long CTextFxDlg::BuildMenus()
{
    // Ten steps: three single ones, two for each of the three lists, and one at the end.
    CProgress progress(10, "", 0);
    // Loaded once and kept for later builds. The static is set only on success; whatever a failed
    // load left in the local pointer is deleted.
    if (!s_editMenuEnv) {
        CResourceEnv* env = nullptr;
        if (long err = LoadDataResourceEnv(kDataFolder, "editmenu.dat", &env)) {
            delete env;
            return err;
        }
        s_editMenuEnv = env;
    }
    progress.Advance("", 1);
    // Frees the menus of an earlier build before their pointers are overwritten below.
    ReleaseMenus();
    CResourceEnv* env = PopUpMenuEnv();
    if (!env || !floater)
        return kUlvraErrOutOfMemory;

    const struct {
        CFontSizeMenu** menu;
        long kind;
        const char* list;
        unsigned char logarithmic;
        long maximum;
    } sized[] = {{&s_fontSizeMenu, CFontSizeMenu::kFontSize, "Font Size Strings", 1, 150},
        {&s_lineSpacingMenu, CFontSizeMenu::kLineSpacing, "Font Spacing Strings", 1, 150},
        {&s_spacingMenu, CFontSizeMenu::kLetterSpacing, "Font Spacing Strings", 1, 150},
        {&s_shadowMenu, CFontSizeMenu::kShadow, "Font Shadow Strings", 0, 100}};
    // Each menu is stored in its static pointer before it is tested, so a later ReleaseMenus can
    // find it even if the build stops here.
    for (const auto& s : sized) {
        *s.menu = new CFontSizeMenu(s.kind, env, floater, s.list, this, kMenuFlags, s.logarithmic, s.maximum);
        if (!(*s.menu)->IsValid())
            return kUlvraErrOutOfMemory;
    }
    progress.Advance("", 1);

    CRowStyles styles{std::unique_ptr<CTxElement>(CreateTextElementFromRes("menuTopText", env)),
        std::unique_ptr<CTxElement>(CreateTextElementFromRes("menuMiddleText", env))};
    if (!styles.top || !styles.middle)
        return kUlvraErrOutOfMemory;
    progress.Advance("", 1);

    const struct {
        CPopUpScrollMenu** list;
        long kind;
    } lists[] = {{&s_fontMenu, 0}, {&s_fxInMenu, 1}, {&s_fxOutMenu, 2}};
    // Kind 0 is the font list, 1 the entry animations and 2 the exit animations. The row styles
    // are shared by all three and freed when this method returns.
    for (const auto& l : lists) {
        if (long err = MakeTextFxListMenu(l.list))
            return err;
        long err = l.kind == 0 ? FillFontList(*l.list, styles)
                               : FillAnimationList(*l.list, styles, l.kind == 1 ? SAnimRec::kEntry : SAnimRec::kExit);
        if (err)
            return err;
        progress.Advance("", 2);
    }

    const struct {
        CPopUpMenu** menu;
        const char* list;
        bool checked;
    } solid[] = {{&s_styleMenu, "Font Style Strings", true}, {&s_alignMenu, "Alignment Strings", true},
        {&s_positionMenu, "Location Strings", false}};
    // Only the style and alignment menus get the text elements for checked rows. A position is an
    // action and not a lasting state, so that menu passes null.
    for (const auto& s : solid) {
        if (long err = BuildSolidMenu(s.menu, env, floater, s.list, s.checked ? "checkedTopText" : nullptr,
                s.checked ? "checkedMiddleText" : nullptr))
            return err;
    }
    s_alignMenu->SetItemCheck(0, 1);
    // The row numbers must agree with those that ShowTextFxMenu checks: bold, italic, underline in
    // one menu and left, centre, right in the other.
    const struct {
        CPopUpMenu* menu;
        long item;
        CMenuItemProc action;
    } actions[] = {{s_styleMenu, 0, &RowProc<&CTextFxDlg::ToggleBold>},
        {s_styleMenu, 1, &RowProc<&CTextFxDlg::ToggleItalic>}, {s_styleMenu, 2, &RowProc<&CTextFxDlg::ToggleUnderline>},
        {s_alignMenu, 0, &RowProc<&CTextFxDlg::AlignLeft>}, {s_alignMenu, 1, &RowProc<&CTextFxDlg::AlignCentre>},
        {s_alignMenu, 2, &RowProc<&CTextFxDlg::AlignRight>}};
    for (const auto& a : actions)
        a.menu->SetItemAction(a.item, a.action, 0);
    // Three groups of three places, a separator between the groups.
    const long places[] = {0, 1, 2, 4, 5, 6, 8, 9, 10};
    // The item number skips the separators at 3 and 7 while the value runs on without gaps: k = 3
    // is item 4 with the value 3. MoveSelectionTo thus gets a plain 0 to 8.
    for (long k = 0; k < 9; ++k) {
        s_positionMenu->SetItemAction(places[k], &PlaceRowProc, 0);
        s_positionMenu->SetItemValue(places[k], k);
    }
    const struct {
        CPopUpScrollMenu* list;
        CMenuItemProc action;
    } rows[] = {{s_fontMenu, &FontRowProc}, {s_fxInMenu, &InRowProc}, {s_fxOutMenu, &OutRowProc}};
    for (const auto& r : rows)
        if (CPopUpMenu* list = r.list->ListMenu())
            for (long i = 0; i < list->ItemCount(); ++i)
                if (CPopUpMenu::ItemData(list->Item(i)))
                    list->SetItemAction(i, r.action, 0);
    progress.Advance("", 1);
    return 0;
}

void CTextFxDlg::ReleaseMenus()
{
    // A menu whose rows went with the rooms is only forgotten.
    const auto alive = [](const CPopUpMenu* menu) {
        // A menu that never had a container can be deleted as usual. If its container is no longer
        // alive in the element system, deleting the menu would reach into elements that are gone.
        return menu && (!menu->Container() || CElSystem::Get().Alive(menu->Container()));
    };
    // The pointer is cleared whether or not the menu was deleted, so code that tests for null
    // never meets a stale one.
    for (CFontSizeMenu** menu : {&s_fontSizeMenu, &s_spacingMenu, &s_lineSpacingMenu, &s_shadowMenu}) {
        if (alive(*menu))
            delete *menu;
        *menu = nullptr;
    }
    for (CPopUpMenu** menu : {&s_alignMenu, &s_positionMenu, &s_styleMenu}) {
        if (alive(*menu))
            delete *menu;
        *menu = nullptr;
    }
    for (CPopUpScrollMenu** list : {&s_fontMenu, &s_fxInMenu, &s_fxOutMenu}) {
        // A scroll list is judged by its outer menu, which holds the container. The list pointer
        // is tested first because it is needed to reach that menu.
        if (*list && alive((*list)->OuterMenu()))
            delete *list;
        *list = nullptr;
    }
    // The number would otherwise name a menu that no longer exists.
    s_openMenu = 0;
}
