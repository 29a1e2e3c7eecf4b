// The text fx dialog of the edit room: one slide edited as a layout page, a
// background with texts on it, each text with its style and its in and out
// animations. The object is made once and reused for every opening.
//
// Every text of the page is a pair: a CTxElem in the page's element table
// (its rectangle, animations and laid-out text) and an "animate element" on
// the edit canvas under textLayer, whose user data 1 is the CTxElem and
// whose state 0 is the selection (0 not selected, 1 or 2 selected). The
// texts are laid out at (preview width / 640, preview height / 480): fonts,
// spacings and stored rectangles belong to the 640 x 480 reference page,
// element places and rectangles on the canvas are preview pixels.
//
// Typing goes to a one-line text-entry canvas under the preview; on every
// heartbeat after a change its text is copied into the edited text, which
// is laid out again from the editing offscreen it got when the edit began.
#pragma once

#include <foundation/CBaseObject.h>
#include <foundation/CDynTable.h>
#include <foundation/CFileSp.h>
#include <foundation/CVector.h>
#include <foundation/CiRect.h>

#include <functional>
#include <memory>
#include <vector>

class CAnimString;
class CCFEntryParms;
class CCoElement;
class CDirectoryPalette;
class CElem;
class CElement;
class CFiveFavs;
class CFontSizeMenu;
class CImElement;
class CImLink;
class CImVector;
class CImage;
class CLayoutPage;
class CMemBlock;
class CPlatformData;
class CPopUpMenu;
class CPopUpScrollMenu;
class CReceiverData;
class CResourceEnv;
class CSeqElement;
class CUndoData;
class CTeCanvas;
class CTextInfo;
class CTxElem;
class CTxElement;
struct CTeNotice;

class CTextFxDlg : public CBaseObject {
public:
    // The text a page element carries (its user data 1), and the element a
    // text is edited in.
    static CTxElem* TextOf(const CElement* element);
    static CElement* ElementOf(const CTxElem* text);

    // The texts an undoable action hid or pasted, kept by its undo record.
    using TextList = std::vector<CTxElem*>;
    // The style parts that the controls change on the selected texts.
    enum EStylePart : long {
        kPartSize = 1,
        kPartColour = 2,
        kPartShadow = 3,
        kPartAlignment = 4,
        kPartLetterSpacing = 5,
        kPartLineSpacing = 6,
        kPartFont = 8,
        kPartBold = 9,
        kPartItalic = 11,
        kPartUnderline = 12
    };
    // The undo record's types of the dialog's actions.
    static constexpr long kUndoDelete = 0;
    static constexpr long kUndoMove = 9;
    static constexpr long kUndoCut = 23;
    static constexpr long kUndoPaste = 25;
    static constexpr long kUndoTemplate = 15;
    static constexpr long kUndoColour = 3;
    static constexpr long kUndoFont = 5;
    static constexpr long kUndoAlign = 7;
    static constexpr long kUndoDrag = 8;
    static constexpr long kUndoApply = 26;
    static constexpr long kUndoPlace = 28;
    // The drag record's kind of texts dragged on the page ('text').
    static constexpr unsigned long kTextDrag = 0x74657874;
    // Favourite pages 0 to 4, the dots' indexes.
    static constexpr long kFavouriteCount = 5;
    // The thumbnail an applied page gives its slide.
    static constexpr unsigned long kThumbnailWidth = 80;
    static constexpr unsigned long kThumbnailHeight = 60;
    // Texts lie in front of anything else the text layer holds.
    static constexpr long kTextPriority = 0x2001;
    static constexpr unsigned long kTextChildStep = 32;
    // A press on the same text within this many ticks of 1/60 s resumes typing.
    static constexpr unsigned long kDoublePressTicks = 20;
    // Weight (of 255) of a selected text's own colour over its rectangle.
    static constexpr unsigned long kHighlightWeight = 64;
    // A selection put here lies after the end of any text.
    static constexpr long kAfterEnd = 32000;

    CTextFxDlg();
    CTextFxDlg(const CTextFxDlg&) = delete;
    CTextFxDlg& operator=(const CTextFxDlg&) = delete;
    ~CTextFxDlg() override;

    // ---- the edit canvas ----------------------------------------------------
    // A new text of the page, laid out at (width / 640, height / 480), with
    // its element under textLayer: 0 with it in *out, 9, or the error of the
    // layout, the element creation or the element layer. Nothing is left
    // behind on failure.
    long MakeTextElement(CTxElem** out, CTextInfo* style, const CMemBlock& text, const char* inName,
        const char* outName, long width, long height, unsigned char show);
    // A new element for a text of the page at (x, y) in preview pixels, of
    // its rectangle's size; the caller adds it to textLayer and shows it.
    long AttachTextElement(CTxElem* element, long x, long y);
    long PlaceTextElement(CAnimString* text, CTxElem* element, unsigned char keepAnchor, unsigned char redraw);
    long RelayoutText(CTxElem* element, unsigned char redraw);
    long RelayoutAll(unsigned char redraw);
    long RelayoutSelection(unsigned char redraw);
    long RemoveTextElement(CTxElem* element);
    // The four frame pieces of the central panel, without redraw; 14 when one
    // is missing.
    long ShowPanelFrame(unsigned char show);

    static long TextRenderProc(CElement* element, long phase, CImage* image);
    static long TextPressProc(CElement* element, CElement** hit, const C2iVector& point, CPlatformData* data);
    static long TextStateProc(CElement* element, long oldState);
    long DrawText(CElement* element, CImage* image);
    long HighlightText(CElement* element, CImage* image);
    long OnTextPress(CElement* element, CElement** hit);

    // ---- text entry -----------------------------------------------------------
    long MakeTextCanvas();
    long UpdateTypedText();
    long EndTextEdit();
    long BeginTextEdit(CElement* element);
    long RefreshEditedText();
    // A key no other rule of the key procedure took: it becomes the whole text
    // of the canvas, which takes the keys from then on.
    long StartTyping(char key);
    static long TextCanvasNotifyProc(const CTeNotice& notice);
    static long TextCanvasChangeProc(const CTeNotice& notice);
    // The dialog element's heartbeat: the typed text is taken after a change.
    static long TypingHeartbeatProc(CElement* element, const C2iVector& point);

    // ---- keys, selection, clipboard and style changes ----------------------------
    // The dialog element's key procedure.
    static long KeyProc(CElement* element, CElement** hit, CReceiverData* key);
    long OnKey(CElement* element, CElement** hit, CReceiverData* key);
    long DeleteSelection();
    long CutSelection();
    long NudgeByKey(unsigned long virtualKey);
    long NudgeSelection(unsigned long virtualKey, unsigned char firstStep);
    long NudgeText(CTxElem* text, unsigned long virtualKey, unsigned char firstStep);
    long SetTextSelected(CElement* element, unsigned char selected);
    // Every text shown on the canvas selected (state 2) or not (0).
    long SelectEveryText(unsigned char selected);
    long InvertSelection();
    // Hides the selected texts; with a list, also notes each one there.
    long HideSelection(TextList* hidden = nullptr);
    long UndoHide(CUndoData* record);
    // Removes the hidden texts for good: those of the list, else all.
    long PurgeHiddenTexts(const TextList* only = nullptr);
    long CopyTextElem(CTxElem** out, CTxElem* text);
    long CopySelection();
    long PasteClipboard();
    long SetSelectionAnimation(const char* name, unsigned char in);
    long StyleSelection(long part);
    long StyleText(CTxElem* text, long part);
    long UndoStyleSelection(long part);
    long UndoStyleText(CTxElem* text, long part);
    long UndoMove(CUndoData* record);
    static void MoveUndoProc(CUndoData* record);
    static void DeleteUndoProc(CUndoData* record);
    static void DeletePurgeProc(CUndoData* record);
    static void CutUndoProc(CUndoData* record);
    static void CutPurgeProc(CUndoData* record);
    static void PasteUndoProc(CUndoData* record);
    static void PastePurgeProc(CUndoData* record);
    // Drops the application's undo record when it holds one of this
    // dialog's actions.
    void ForgetUndoRecord();
    // The application's undo record (null without the program); emptied
    // with both flags off; the flags of an action flipped once.
    static CUndoData* UndoRecord();
    static void ResetUndoRecord();
    static void SwapUndoFlags(CUndoData* record);

    // ---- backgrounds and Show Page files -------------------------------------------
    // The link's picture, or a colour, becomes the page's background; the
    // stored picture is dropped.
    long SetBackgroundPicture(CImLink* link);
    long SetBackgroundColour(const CImVector& colour);
    // The texts of a Show Page file take the place of the page's texts,
    // undoably, with the file's background picture when asked. A file that
    // does not read changes nothing (the page told the user) and gives 0.
    long MergeTemplate(const CFileSp& file, unsigned char takePicture);
    // The file becomes the page being edited.
    long LoadPageFile(const CFileSp& file);
    static void TemplateUndoProc(CUndoData* record);
    static void TemplatePurgeProc(CUndoData* record);

    // ---- live previews of the size and spacing menus --------------------------------
    // The page with its texts flattened into the preview image and kept in
    // the overlay's image for wiping outlines; the preview as it was kept in
    // savedPreview. 0, or 9 with the preview untouched.
    long BeginPreview();
    // The preview as it was, the selection laid out again; 0.
    long EndPreview();
    // Each selected text's outline scaled by the factor (in height only), a
    // font size or a line spacing (percent), or with a trial letter spacing:
    // drawn into the preview image and appended to the table.
    long PreviewScale(CDynTable<CiRect>* outlines, float factor, unsigned char heightOnly);
    long PreviewValue(CDynTable<CiRect>* outlines, long value, unsigned char lineSpacing);
    long PreviewLetterSpacing(CDynTable<CiRect>* outlines, float spacing);
    long ScaledOutline(CTxElem* text, CiRect* out, float factor, unsigned char heightOnly);
    long ValueOutline(CTxElem* text, CiRect* out, long value, unsigned char lineSpacing);
    // A one-pixel frame inside (top, left, bottom, right) in image pixels.
    static void DrawOutline(CImage* image, long top, long left, long bottom, long right, unsigned long colour);

    // ---- what the size, spacing and shadow menus set ---------------------------------
    long SetFontSize(unsigned long n);
    // Every selected text's size by a percentage; the style of new text stays.
    long ScaleSelectionFontSize(float percentage);
    long SetLetterSpacing(unsigned long n);
    long SetLineSpacing(unsigned long n);
    long SetShadow(unsigned long n);
    // The first selected text, or null.
    CTxElem* FirstSelectedText();

    // ---- the style commands of the controls ---------------------------------------
    // Each sets one part of textStyle (its previous value kept), gives it to
    // the selected texts and lays them out again; alignment and font record
    // an undo action that swaps the part back and forth on the selection.
    long AlignLeft() { return SetAlignment(0); }
    long AlignCentre() { return SetAlignment(1); }
    long AlignRight() { return SetAlignment(2); }
    long SetAlignment(long alignment);
    long ToggleBold();
    long ToggleItalic();
    long ToggleUnderline();
    // Font n of the font list; 6 when the list cannot be read (nothing
    // changes then).
    long SelectFont(long n);
    // The animation of display entry n (a row's value, -1 for none) as the
    // in (in = 1) or out animation of the selected texts, then played.
    long ChooseAnimation(long n, unsigned char in);
    // The in or out fade toggle flipped; the edited text takes it.
    long ToggleFade(unsigned char in);
    // Random animation pairs shown on a sample text, or on the edited text,
    // until the user does something.
    long Dice();
    long DiceEditedText();
    // The colour pickers: a colour taken from the picker image or the screen
    // while the button is held, for the page's background or the texts.
    long PickBackgroundColour();
    long PickTextColour();
    // The colour a picker takes at a desktop point: the picker image's pixel
    // strictly inside it, else the screen's (opaque). false when neither
    // can be read.
    bool ColourAt(const C2iVector& desktop, CImVector& out) const;
    // The selection put at one of nine places of the preview (0 top left to
    // 8 bottom right), undoably.
    long MoveSelectionTo(long location);
    // The rectangle of r's size at location k of a width x height area.
    static CiRect PlaceRect(const CiRect& r, long k, long width, long height);
    CiRect PlaceRect(const CiRect& r, long k) const;
    static void ColourUndoProc(CUndoData* record);
    static void FontUndoProc(CUndoData* record);
    static void AlignUndoProc(CUndoData* record);
    // The part of data word 0 swapped on the selection; the flags flipped.
    long UndoStylePart(CUndoData* record);
    // The text layer's custom message: texts dragged on the page.
    static long TextLayerDropProc(CElement* element, CElement** hit, const C2iVector& point, CCFEntryParms* parms);
    long OnTextLayerDrop(CElement* element, CElement** hit, const C2iVector& point, CCFEntryParms* parms);
    // A press on the text layer: texts selected and dragged with the pointer.
    static long TextLayerPressProc(CElement* element, CElement** hit, const C2iVector& point, CPlatformData* data);

    // ---- opening on a slide, applying, favourites --------------------------------
    // Opens the dialog on the current slide: 0 (also when it is open or not
    // set up), 2 for a movie slide, else the error of building the page.
    long Open();
    bool IsOpen() const;
    long EditPageSlide(CSeqElement* slide);
    long NewPictureSlidePage(CSeqElement* slide);
    long NewBlankPage(CSeqElement* slide);
    // The page written to the slide as its Show Page, undoably (OK's work).
    long Apply(CSeqElement* slide);
    long UndoApply(CUndoData* record);
    static void ApplyUndoProc(CUndoData* record);
    static void ApplyFreeProc(CUndoData* record);
    long OnOk();
    long OnCancel();
    // A new 80 x 60 image of the overlay's picture: 0, or 9.
    long MakeThumbnail(CImage** out);
    // textStyle becomes a new style with the defaults of new text: 0, 9,
    // or 6 when the font list cannot be read.
    long SetupFontDefaults();
    // A press on a text fx favourite dot while the dialog is open: stores
    // the page under an empty dot, merges a stored one into the page,
    // empties the dot with Option held.
    long OnFavouriteDot(CElement* dot, CElement** hit, const C2iVector& point, CPlatformData* data);
    static long FavouriteDotProc(CElement* dot, CElement** hit, const C2iVector& point, CPlatformData* data);
    // The page written as favourite n: 0, or the error (told with text 154).
    long StoreFavourite(long n);
    // Favourite n applied to a slide without opening the dialog (the edit
    // room's dots): the slide's texts are replaced, its picture kept. The
    // dialog needs no setup for it.
    long ApplyFavourite(CSeqElement* slide, long n);
    // The file of favourite n ("fav<n>.shp" in keloos beside the program).
    static long FavouriteSpec(long n, CFileSp& out);

    // ---- animation previews -----------------------------------------------------
    // One text's in and out animations played in the preview, the other texts
    // still; the preview image and every text's active byte are as before
    // afterwards. 9 when the preview cannot be backed up.
    long PreviewTextAnimation(CElement* element, unsigned char in, unsigned char out, unsigned char redraw);
    // The whole page's animations; texts whose elements are hidden stay still.
    long PreviewPageAnimation(unsigned char relayout, unsigned char in, unsigned char out);
    // A new sample text for the animation, placed and sized as it suggests
    // (or "abcdefg" in the middle for none), played; earlier samples go.
    long ShowAnimationSample(CElement** out, const char* name, unsigned char in, unsigned char redraw);
    // The animation's sample: its place, size and spacings, and a quote for
    // its display index (else its own text) in the block. 6 for an unknown
    // animation.
    long SampleParameters(CMemBlock& block, float& size, float& letterSpacing, float& lineSpacing,
        C2Vector& position, const char* name);
    // Quote n (modulo their count) of the data file's quotes: 0, or 6 when
    // they cannot be read.
    static long SampleQuote(CMemBlock& block, long n);

    // ---- setup, value texts and button looks ----------------------------------------
    // Finds the room's elements, installs the controls' procedures and
    // builds the menus; the first failure is the result (6 without an
    // element system, 14 for a missing element, 9 for a widget).
    long Setup(CImage* tile, CFiveFavs* textFavourites);
    long SetupEntry(CImage* tile, CFiveFavs* textFavourites) { return Setup(tile, textFavourites); }
    long BuildMenus();
    // The picker button leaves the dialog for the floater, above the menus.
    long FloatPicker();
    // The directory palette shown with its background categories (the one
    // shown before the templates were) or with the templates.
    long ShowPaletteBackgrounds();
    long ShowPaletteTemplates();
    // The current-value texts rewritten from textStyle.
    void UpdateValueTexts();
    // Entry n of "Font Align Strings" / "Font Style Strings" of the
    // projector's resources into out (kLabelBufferSize bytes): 0, or 6 with
    // out empty.
    long AlignName(char* out, long n);
    long StyleName(char* out, long n);
    // The dialog's controls hidden and shown again while the directory
    // palette covers the dialog.
    void HideControls(unsigned char redraw);
    void ShowControls(unsigned char redraw);
    static long HoverImageButton(CElement* element, const C2iVector& point);
    static long HoverTextButton(CElement* element, const C2iVector& point);
    // The menus and lists deleted (those whose rows are still there).
    static void ReleaseMenus();

    // ---- fields -----------------------------------------------------------------
    CElement* textLayer = nullptr;
    CTeCanvas* textCanvas = nullptr;
    // 1 while keys act on the texts, 0 while the text-entry canvas takes them.
    unsigned char elementKeys = 1;
    unsigned char valid = 0;
    CFiveFavs* favourites = nullptr;
    CImage* backdropTile = nullptr;
    CElement* dialogElement = nullptr;
    CElement* okButton = nullptr;
    CElement* cancelButton = nullptr;
    CElement* doneButton = nullptr;
    CElement* fullResImage = nullptr;
    CElement* leftSilver = nullptr;
    CElement* rightSilver = nullptr;
    CElement* bottomSilver = nullptr;
    CElement* topSilver = nullptr;
    CElement* rightControlPanel = nullptr;
    CElement* fontSelect = nullptr;
    CElement* fontColorSelect = nullptr;
    CElement* fontSizeSelect = nullptr;
    CElement* fontStyleSelect = nullptr;
    CElement* spacingSelect = nullptr;
    CElement* lineSpacingSelect = nullptr;
    CElement* shadowSelect = nullptr;
    CElement* positionSelect = nullptr;
    CElement* alignSelect = nullptr;
    CTxElement* currentFont = nullptr;
    CTxElement* currentSize = nullptr;
    CTxElement* currentStyle = nullptr;
    CTxElement* currentSpacing = nullptr;
    CTxElement* currentLineSpacing = nullptr;
    CTxElement* currentShadow = nullptr;
    CTxElement* currentPosition = nullptr;
    CTxElement* currentAlign = nullptr;
    CElement* currentColor = nullptr;
    CCoElement* currentColorSplit = nullptr;
    // User data 0 holds the fade flag, the image index shows it.
    CImElement* fxInFade = nullptr;
    CImElement* fxOutFade = nullptr;
    CElement* fxInSelect = nullptr;
    CElement* fxOutSelect = nullptr;
    CElement* bottomControlPanel = nullptr;
    CElement* backgroundColorButton = nullptr;
    CElement* templatesButton = nullptr;
    CElement* backgroundsButton = nullptr;
    CElement* applyButton = nullptr;
    CElement* diceButton = nullptr;
    CElement* pickerButton = nullptr;
    // Its resource environment is the one text elements are made from.
    CElement* projectorButton = nullptr;
    CLayoutPage* page = nullptr;
    // The style of new text and the source of every style change.
    CTextInfo* textStyle = nullptr;
    // Where the next new text goes: its alignment anchor and its top.
    long insertX = 0;
    long insertY = 0;
    // The colour under the pointer while the text colour picker runs.
    CImVector* pickedColour = nullptr;
    CFileSp tempPageSpec;
    // Copies of copied or cut texts, owned with their contents.
    CDynTable<CTxElem*>* clipboard = nullptr;
    CElement* floater = nullptr;
    // The page preview; its image is the edit canvas.
    CImElement* previewImage = nullptr;
    CImElement* overlayImage = nullptr;
    CTxElement* currentFxIn = nullptr;
    CTxElement* currentFxOut = nullptr;
    CImage* savedPreview = nullptr;
    // The palette's background category shown before templates were chosen.
    long paletteCategory = 0;

    // ---- statics of the dialog --------------------------------------------------
    // The open dialog; every procedure the dialog installs reaches it here.
    static CTextFxDlg* s_textFxDlg;
    // The element whose text is in the text-entry canvas; null: typing
    // starts a new text.
    static CElement* s_editedText;
    // A character reached the text-entry canvas since the last heartbeat.
    static unsigned char s_textTyped;
    static CElement* s_lastPressElement;
    static unsigned long s_lastPressTicks;
    static unsigned long s_defaultTextColour;
    static unsigned long s_defaultBackgroundColour;
    static constexpr unsigned long kFontNameSize = 64;
    static char s_dbcsFontName[kFontNameSize];
    static long s_openMenu;
    // The dialog's pop-up menus, by the number ShowTextFxMenu takes.
    static CPopUpMenu* s_alignMenu;             // 1
    static CPopUpScrollMenu* s_fxInMenu;        // 2
    static CPopUpScrollMenu* s_fxOutMenu;       // 3
    static CPopUpScrollMenu* s_fontMenu;        // 4
    static CFontSizeMenu* s_fontSizeMenu;       // 5
    static CFontSizeMenu* s_spacingMenu;        // 6
    static CFontSizeMenu* s_lineSpacingMenu;    // 7
    static CPopUpMenu* s_positionMenu;          // 8
    static CFontSizeMenu* s_shadowMenu;         // 9
    static CPopUpMenu* s_styleMenu;             // 11
    // Held while the dialog lives; setup fails without it.
    static CResourceEnv* s_editMenuEnv;
    // Made once by the first setup, deleted with the dialog.
    static CDirectoryPalette* s_directoryPalette;

private:
    // The text fx favourites beside the dialog.
    CElement* FavouritesContainer() const;
    void SetControlsShown(bool show, bool withOk);
    long FindControls(CElement* mapRoom);
    void InstallProcs();
    // visit (element, text) for each selected text of the page in order; a
    // nonzero answer ends the walk and is the result.
    long ForEachSelectedText(const std::function<long(CElement*, CTxElem*)>& visit);
    void PageScale(float scale[2]) const;
    void PreviewScale(float scale[2]) const;
    // A text's element with its procedures installed, or null.
    long NewTextElement(CCoElement** out, unsigned char visible);
    void InstallTextProcs(CCoElement* element, CTxElem* text);
    // The text-entry canvas's text into a block grown to hold it: 0 or 9.
    long CopyCanvasText(CMemBlock& block) const;
    void DropTextCanvas();
    // Typing goes on in the edited text, after its end.
    long ResumeTyping();
    // The page's in, then out, animations into the preview image.
    long PlayPreview(unsigned char in, unsigned char out);
    // State 0 set without telling the selection-change procedure.
    static void SetStateQuietly(CElement* element, unsigned char state);
    long Finish(long result) const;
    // What lies under the overlay, composed, into the overlay's image: 0 or 9.
    long CaptureUnderOverlay();
    // A text appended to the page with its element shown on the canvas;
    // on failure it is deleted and off the page.
    long AddPageText(CTxElem* text);
    // Each text of the list handed to AddPageText until one fails.
    long AddPageTexts(std::vector<std::unique_ptr<CElem>>& texts);
    // The style commands' common end: value texts, the part to the
    // selection, layout, the edited text refreshed.
    long ApplyStylePart(long part, unsigned char redraw);
    long ToggleStyleFlag(long part);
    // The dialog put away after OK or Cancel.
    void Close();
    // Places the picker (in the floater) with its top-left at the desktop point.
    void PlacePicker(const C2iVector& desktop);
    // Follows the pointer while the button is held: the colour under it
    // into colour after each move; true when it changed at least once.
    bool TrackPick(CImVector& colour, const std::function<void(const CImVector&)>& changed);
    void PreviewPageSize(long& width, long& height) const;
};

// Merges the texts, colour and stored picture of a Show Page file into the
// slide's page file (its texts only when the file has some): 0 or the error
// (a page that cannot be saved is told with text 151).
long MergePageFile(const CFileSp& source, CSeqElement* slide);
// The slide's picture becomes the background of a page file that has none
// (told with text 150 when it cannot be saved).
long AddSlidePictureToPageFile(const CFileSp& pageFile, CSeqElement* slide);

// Closes the dialog's open menu and opens menu n (0: none) beside the
// control; the result means nothing to callers.
unsigned char ShowTextFxMenu(long n, CElement* control);
// Whether menu n is placed and shown.
bool TextFxMenuVisible(long n);
// The apply button's heartbeat: active while a text is being typed.
long ApplyButtonLookProc(CElement* element, const C2iVector& point);
// An empty font or animation list of the dialog under its floater: 0, or 9
// with *out null.
long MakeTextFxListMenu(CPopUpScrollMenu** out);
