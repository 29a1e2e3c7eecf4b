/*
 * Gathers the show's pictures, draws them on an on-screen sheet in a square grid, and sends the
 * same tables and layout to the printer. Setup has to come first, since it finds the elements and
 * builds the caption text. Show then asks for the printer, fills the parallel tables of names,
 * matrices and links, and lays out the sheet; the button procs recompose it until Accept or Cancel
 * releases the tables. Print takes a shorter path and fills, prints and releases in one call.
 * Pages are counted from 1 in currentPage but from 0 in ComposePage.
 */
#include "dialogs/CPrintPreview.h"

#include "document/CImLinkMgr.h"
#include "document/CNanoFilmstrip.h"
#include "document/CSeqElement.h"
#include "shell/AppString.h"
#include "shell/AskTablet.h"
#include "shell/ElementHelpers.h"

#include <elements/CElement.h>
#include <elements/CImElement.h>
#include <elements/CIxImage.h>
#include <elements/CIxText.h>
#include <elements/CPositioner.h>
#include <elements/CResourceEnv.h>
#include <elements/CTxElement.h>

#include <links/CImLink.h>
#include <links/CPrintImageEnhance.h>
#include <services/CImFlip.h>

#include <foundation/CAppl.h>
#include <foundation/CDynTable.h>
#include <foundation/CHolder.h>
#include <foundation/CMemPool.h>
#include <foundation/CModality.h>
#include <foundation/CPlatform.h>
#include <foundation/CReceiverData.h>
#include <foundation/CSpoolTable.h>
#include <foundation/CTimer.h>
#include <foundation/UlvraErrors.h>
#include <imaging/CImage.h>

#include <win32/Win32Input.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr unsigned long kTableStep = 64;
// The two whites differ in the top byte, which KeepInk treats as alpha: 0 for the sheet, 255 for
// caption images and fills.
constexpr unsigned long kPaperWhite = 0x00FFFFFFu;
constexpr unsigned long kOpaqueWhite = 0xFFFFFFFFu;
// These two index the application's strings through AppString; the three below index the preview's
// own "_strings" element.
constexpr long kEmptyShowText = 4;
constexpr long kNotFoundText = 46;
constexpr long kDocumentNameText = 0, kNoNameText = 1, kPageWordText = 3;
// Entry i stands for a grid of i + 1 pictures each way, which ButtonPress relies on.
constexpr const char* kGridNames[CPrintPreview::kGrids] = {"1x1", "2x2", "3x3", "4x4"};

// Setup stores the panel in slot 0 of each element that gets a proc; an element without it gives
// null.
CPrintPreview* Owner(CElement* element)
{
    return element ? reinterpret_cast<CPrintPreview*>(element->UserData(0)) : nullptr;
}

void SetLook(CImElement* button, long index)
{
    if (!button)
        return;
    if (CIxImage* list = button->IxImage())
        list->SetIndex(index);
    // The index is set in the image list as well as on the button, because LookOf reads the list
    // first.
    button->SetImage(index, 0, 1, 1, 1);
}

long LookOf(CImElement* button)
{
    CIxImage* list = button ? button->IxImage() : nullptr;
    return list ? list->Index() : (button ? button->ImageIndex() : 0);
}

void ClearImage(CImage* image, unsigned long colour)
{
    // The area and origin are reset before the fill, since composing leaves caption images with
    // the origin of their last cell.
    image->ResetActiveArea();
    image->ResetLogicalOrigin();
    image->SetIVs(colour);
}

// Only the text stays: white (red 255) goes clear, the rest opaque.
void KeepInk(CImage* image)
{
    const CiRect all = image->TotalArea();
    CImNavigator hold(image, &all, 1, 1, nullptr);
    // Without access to the pixels the image stays as it was, with its white background still
    // opaque.
    if (!hold.IsValid())
        return;
    const CImRowView v = hold.View();
    for (unsigned long y = 0; y < v.height; ++y) {
        uint32_t* row = v.Words(y);
        // Only the red byte decides: 0xFFFFFFFF becomes 0x00FFFFFF, while 0xFF404040 stays as it
        // is.
        for (unsigned long x = 0; x < v.width; ++x)
            row[x] = ((row[x] >> 16) & 0xFFu) == 0xFFu ? (row[x] & 0x00FFFFFFu) : (row[x] | 0xFF000000u);
    }
}

}  // namespace

CPrintPreview::CPrintPreview() : valid(1) {}

CPrintPreview::~CPrintPreview()
{
    // The names are pool blocks that the table's own destructor does not know about, so the tables
    // are released by hand.
    ReleaseTables();
    delete captionTemplate;
    captionTemplate = nullptr;
    valid = 0;
}

void CPrintPreview::SetLayout(long grid, bool names, bool numbers)
{
    // The grid is kept square. A request of 0 becomes 1, and one above kGrids becomes kGrids.
    imagesPerRow = imagesPerColumn = std::clamp(grid, 1L, kGrids);
    namesOn = names ? 1 : 0;
    numbersOn = numbers ? 1 : 0;
}

long CPrintPreview::Setup(CElement* preview, unsigned char show)
{
    if (!preview)
        return kUlvraErrOutOfMemory;
    previewElement = preview;
    if (!preview->Descendency())
        return kUlvraErrNotFound;
    CElement* paperContainer = nullptr;
    // Each search below runs only while err is 0, so the first element not found decides the
    // result and nothing later is touched.
    long err = FindElementByPath(preview, "ppContainer", &container);
    if (!err)
        err = FindElementOfType(preview, "_strings", textsElement);
    if (err)
        return err;
    std::snprintf(documentName, sizeof documentName, "%s", ElementListText(textsElement, kDocumentNameText).c_str());
    err = FindElementByPath(container, "paperContainer", &paperContainer);
    if (!err)
        err = FindElementOfType(paperContainer, "paperPage", paper);
    for (long i = 0; i < kGrids && !err; ++i)
        err = FindElementOfType(container, kGridNames[i], gridButtons[i]);
    if (!err)
        err = FindElementOfType(container, "accept", acceptButton);
    if (!err)
        err = FindElementOfType(container, "cancel", cancelButton);
    if (!err)
        err = FindElementOfType(container, "filenames", namesToggle);
    if (!err)
        err = FindElementOfType(container, "transitions", numbersToggle);
    if (!err)
        err = FindElementOfType(paperContainer, "back", backButton);
    if (!err)
        err = FindElementOfType(paperContainer, "forward", forwardButton);
    if (!err)
        err = FindElementOfType(paperContainer, "subOfTotal", pageCounter);
    if (err)
        return err;

    CResourceEnv* env = nullptr;
    // The caption text is built from the resource environment that the page counter was last set
    // up with.
    pageCounter->LastSetupResEnv(env);
    // Setup may run again, so an earlier template is dropped first; the null also keeps the
    // destructor from deleting it twice.
    delete captionTemplate;
    captionTemplate = nullptr;
    if (CTxElement::CreateFromRes(captionTemplate, env, "printText") || !captionTemplate) {
        delete captionTemplate;
        captionTemplate = nullptr;
        return kUlvraErrOutOfMemory;
    }

    // The sheet needs an image before any proc is connected, since a press can lead straight to
    // ComposePage.
    if (long err = SizePaper())
        return err;

    const auto self = reinterpret_cast<intptr_t>(this);
    preview->SetUserData(0, self);
    preview->SetKeyProc(&KeyProc);
    container->SetUserData(0, self);
    container->SetButtonProc(&BackgroundPress);
    for (CImElement* button : {gridButtons[0], gridButtons[1], gridButtons[2], gridButtons[3], acceptButton,
                               cancelButton, backButton, forwardButton, namesToggle, numbersToggle}) {
        button->SetUserData(0, self);
        button->SetButtonProc(&ButtonPress);
    }
    pageCounter->SetUserData(0, self);
    pageCounter->SetHeartbeatProc(&UpdatePageCounter);

    // Setup always returns to one picture per page with both captions on, so a SetLayout made
    // before it is lost.
    imagesPerRow = imagesPerColumn = 1;
    namesOn = numbersOn = 1;
    // Borders are in pixels of the on-screen sheet and apply on each side of a cell; twice the
    // vertical one is the caption band.
    horizontalBorder = 32;
    verticalBorder = 24;
    if (show == 1)
        preview->Show(1);
    return kUlvraNoError;
}

long CPrintPreview::SizePaper()
{
    const CiRect where = paper->Location();
    // A side of 0 is raised to 1, so the image is never asked for without pixels.
    const auto w = static_cast<unsigned long>(std::max(long(where.Width()), 1L));
    const auto h = static_cast<unsigned long>(std::max(long(where.Height()), 1L));
    // The first call gives the paper an image; later calls resize that same image to the paper's
    // present size.
    if (!paper->Image()) {
        CImage* image = NewAppImage(w, h);
        if (!image)
            return kUlvraErrOutOfMemory;
        paper->SetImage(image, 0, 1, 0, 0, 0);
    } else if (!paper->Image()->Resize(w, h, 0, 0, 0)) {
        return kUlvraErrOutOfMemory;
    }
    return ClearPaper();
}

long CPrintPreview::ClearPaper()
{
    CImage* image = paper ? paper->Image() : nullptr;
    if (!image)
        return kUlvraErrOutOfMemory;
    ClearImage(image, kPaperWhite);
    // The element is told about the change, as the fill only touches the image.
    paper->ImChanged(1, 1);
    return kUlvraNoError;
}

const char* CPrintPreview::Name(unsigned long i) const
{
    // Null stands for a missing table as well as an index past its end.
    return nameTable && i < nameTable->Count() ? nameTable->Item(i) : nullptr;
}

bool CPrintPreview::IsShown() const { return previewElement && previewElement->Visible(); }

long CPrintPreview::PrintSetup() { return printImage.PrintDialog(nullptr, 72, 0); }

// Safe to call at any time and more than once, because each pointer is set to null after its
// delete. The links themselves are not freed, only the table that lists them.
long CPrintPreview::ReleaseTables()
{
    if (nameTable) {
        CMemPool* pool = CMemPool::Objects();
        // Each name is its own pool block, so the names must go back before the table holding
        // their addresses does.
        for (unsigned long i = 0; i < nameTable->Count(); ++i)
            if (pool && nameTable->Item(i))
                pool->Dispose(nameTable->Item(i));
    }
    delete nameTable;
    nameTable = nullptr;
    delete matrixTable;
    matrixTable = nullptr;
    delete linkTable;
    linkTable = nullptr;
    return kUlvraNoError;
}

long CPrintPreview::MakeTables()
{
    // Old tables go first, so a second Show or Print does not add to the pictures of the one
    // before.
    ReleaseTables();
    CAppl* appl = CAppl::Appl();
    nameTable = new CDynTable<char*>(CDynParms(kTableStep, kTableStep));
    matrixTable = new CDynTable<C22Matrix>(CDynParms(kTableStep, kTableStep));
    // Without a spool environment linkTable stays null, and the test below then turns that into a
    // failure.
    if (appl && appl->SpoolEnv())
        linkTable = new CSpoolDynTable<CImLink*>(
            CSdtCreation<CImLink*>(appl->SpoolEnv(), CDynParms(kTableStep, kTableStep, 1.0f)), CSdtParms<CImLink*>());
    // It is all three tables or none, so later code can take one as a sign of the others.
    if (!nameTable || !nameTable->IsValid() || !matrixTable || !matrixTable->IsValid() || !linkTable ||
        !linkTable->IsValid()) {
        ReleaseTables();
        return kUlvraErrOutOfMemory;
    }
    return kUlvraNoError;
}

// Adds one entry to each of the three tables under the same index. A slide without a link adds to
// none, so table indexes, and the numbers in the captions, count pictures rather than slides.
long CPrintPreview::Gather(CSeqElement* slide)
{
    CImLink* link = slide ? slide->ImLink() : nullptr;
    if (!link)
        return kUlvraNoError;
    CMemPool* pool = CMemPool::Objects();
    char* name = pool ? pool->Allocate(kNameBytes) : nullptr;
    if (!name)
        return kUlvraErrOutOfMemory;
    const char* own = link->ImageName();
    const std::string fallback = own && *own ? std::string() : ElementListText(textsElement, kNoNameText);
    // A missing or empty image name is replaced by the list's text; names longer than kNameBytes -
    // 1 characters are cut.
    std::snprintf(name, kNameBytes, "%s", own && *own ? own : fallback.c_str());
    const C22Matrix& m = slide->Orientation();
    if (!nameTable->AddItems(&name, 1)) {
        // The name is not in the table yet, so ReleaseTables would not find it and it must be
        // given back here.
        pool->Dispose(name);
        return kUlvraErrOutOfMemory;
    }
    // A failure here leaves the tables with unequal counts; both callers respond by releasing all
    // of them.
    if (!matrixTable->AddItems(&m, 1) || !linkTable->Append(&link, 1))
        return kUlvraErrOutOfMemory;
    return kUlvraNoError;
}

long CPrintPreview::GatherAll()
{
    CAppl* appl = CAppl::Appl();
    for (unsigned long i = 0; slideSequence && i < slideSequence->Count(); ++i) {
        if (appl)
            appl->PointerHeart(0);
        if (long err = Gather(slideSequence->Item(i)))
            return err;
    }
    return kUlvraNoError;
}

long CPrintPreview::Show(float newScale, long value)
{
    CPointerBusy busy;
    if (container)
        container->Hide(1);
    // Old page numbers mean nothing for a newly gathered show, so it starts at page 1.
    currentPage = 1;
    CNanoFilmstrip* show = GetNanoFilmstrip();
    if (!show)
        return 1;
    slideSequence = show->Sequence();
    if (!slideSequence || slideSequence->Count() == 0) {
        AskTablet(AppString(kEmptyShowText), false);
        return kUlvraNoError;
    }
    showValue = value;
    // Only a cancel ends quietly here; another failure shows up in the printer test below.
    if (printImage.PrintDialog(nullptr, 72, 0) == kUlvraErrCancelled)
        return kUlvraNoError;
    MarkGridButton(gridButtons[std::clamp(imagesPerRow, 1L, kGrids) - 1]);
    SetLook(namesToggle, namesOn);
    SetLook(numbersToggle, numbersOn);

    CPrinter* printer = printImage.Printer();
    if (!printer || !printer->IsValid())
        return kUlvraErrOutOfMemory;
    printerHeight = printer->PrinterHeight();
    printerWidth = printer->PrinterWidth();
    // At least one point per unit: a scale below 1/72 would divide by 0.
    const long units = std::max(1L, long(72.0f * newScale));
    // The scale cancels out apart from rounding: 600 dpi at scale 0.5 gives 36 units and s = 600 /
    // 36 x 0.5 = 8.33, the same as 600 / 72.
    const float s = printer->PrinterHDpi() / float(units) * newScale;
    printer->SetScale(s, s);
    landscape = printerWidth > printerHeight;
    scale = newScale;

    if (long err = MakeTables())
        return err;
    if (long err = GatherAll()) {
        ReleaseTables();
        return err;
    }
    // Slides exist but none has a picture: the preview is put away and this does not count as an
    // error.
    if (linkTable->Count() == 0) {
        ReleaseTables();
        previewElement->Hide(1);
        return kUlvraNoError;
    }
    ClearPaper();
    previewElement->Show(1);
    // The tables are kept on purpose, because paging, the toggles and Accept still read them. Any
    // layout error is reported as out of memory.
    return LayOutPaper(!landscape) ? long(kUlvraErrOutOfMemory) : long(kUlvraNoError);
}

long CPrintPreview::Print(long index, unsigned char value)
{
    currentPage = 1;
    CNanoFilmstrip* show = GetNanoFilmstrip();
    if (!show)
        return 1;
    slideSequence = show->Sequence();
    if (!slideSequence || slideSequence->Count() == 0) {
        AskTablet(AppString(kEmptyShowText), false);
        return kUlvraNoError;
    }
    if (long err = MakeTables())
        return err;
    long err = kUlvraNoError;
    // -1 takes the whole show and 0 to Count() - 1 a single slide; anything else is refused.
    if (index == -1)
        err = GatherAll();
    else if (index >= 0 && static_cast<unsigned long>(index) < slideSequence->Count())
        err = Gather(slideSequence->Item(static_cast<unsigned long>(index)));
    else
        err = kUlvraErrInvalidParameter;
    if (err) {
        ReleaseTables();
        return err;
    }
    if (imagesPerRow < 1)
        imagesPerRow = imagesPerColumn = 1;
    // The flag stays 1 when a valid printer was already there, and drops to 0 once the print
    // dialog has been opened here.
    unsigned char runDialog = 1;
    CPrinter* printer = printImage.Printer();
    if (!printer || !printer->IsValid()) {
        runDialog = 0;
        if ((err = printImage.PrintDialog(nullptr, 72, 0))) {
            ReleaseTables();
            return err;
        }
        printer = printImage.Printer();
    }
    // Without a printer the sizes from an earlier call stay, and with them the orientation.
    if (printer) {
        printerHeight = printer->PrinterHeight();
        printerWidth = printer->PrinterWidth();
    }
    landscape = printerWidth > printerHeight;
    if (linkTable->Count() > 0)
        PrintTables(runDialog, value);
    ReleaseTables();
    return kUlvraNoError;
}

// Show's Accept and Print both end here, so paper gets the same grid, borders and captions as the
// screen. The tables must still be alive during the call.
void CPrintPreview::PrintTables(unsigned char runDialog, unsigned char value)
{
    CPrintImageEnhance::PrintImages(&printImage, linkTable, AppString(kNotFoundText), landscape,
                                    CImVector(kOpaqueWhite), imagesPerRow, imagesPerColumn, horizontalBorder,
                                    verticalBorder, namesOn, numbersOn, captionTemplate, nameTable, documentName,
                                    long(dpi), 0, scale, value, runDialog, matrixTable);
}

void CPrintPreview::MarkGridButton(CImElement* button)
{
    // All grid buttons are cleared first, so at most one is marked; a null button leaves none
    // marked.
    for (CImElement* each : gridButtons)
        SetLook(each, 0);
    SetLook(button, 1);
}

void CPrintPreview::Pressed(CImElement* button)
{
    CAppl* appl = CAppl::Appl();
    // With the mouse button down the press is tracked; Return and Escape come here without one,
    // and the button flashes instead.
    if (appl && appl->ButtonDown())
        TrackButtonPress(button);
    else
        FlashButton(button);
    SetLook(button, 0);
}

void CPrintPreview::Accept()
{
    Pressed(acceptButton);
    // Printing must come before the release, as it reads all three tables. The first 0 is the
    // dialog flag: Show has already asked.
    if (linkTable && linkTable->Count() > 0)
        PrintTables(0, 0);
    ReleaseTables();
    previewElement->Hide(1);
}

void CPrintPreview::Cancel()
{
    Pressed(cancelButton);
    ReleaseTables();
    previewElement->Hide(1);
}

void CPrintPreview::Toggle(CImElement* button, unsigned char& flag)
{
    // Look 1 means on, and the flag is set from the new look, so picture and setting cannot drift
    // apart. It has to be stored before ComposePage reads it.
    const long look = LookOf(button) ? 0 : 1;
    SetLook(button, look);
    flag = static_cast<unsigned char>(look);
    currentPage = 1;
    ComposePage(0);
}

long CPrintPreview::KeyProc(CElement* element, CElement** hit, CReceiverData* data)
{
    CPrintPreview* self = Owner(element);
    // A hidden preview ignores keys, so Return cannot print when nothing is on screen.
    if (!self || !data || !element->Visible())
        return kUlvraNoError;
    const unsigned long key = data->Message0();
    if (key != VK_RETURN && key != VK_ESCAPE)
        return kUlvraNoError;
    // The element is reported as hit only for the two keys handled here.
    if (hit)
        *hit = element;
    if (key == VK_RETURN)
        self->Accept();
    else
        self->Cancel();
    return kUlvraNoError;
}

long CPrintPreview::BackgroundPress(CElement* element, CElement** hit, const C2iVector&, CPlatformData*)
{
    // A press beside the buttons is reported as hit on the container and changes nothing else.
    if (hit)
        *hit = element;
    return kUlvraNoError;
}

long CPrintPreview::ButtonPress(CElement* element, CElement** hit, const C2iVector&, CPlatformData*)
{
    CPrintPreview* self = Owner(element);
    auto* button = dynamic_cast<CImElement*>(element);
    if (!self || !button)
        return kUlvraNoError;
    if (hit)
        *hit = element;
    // One proc serves all ten buttons, told apart by comparing their addresses with the fields
    // found in Setup.
    if (button == self->acceptButton) {
        self->Accept();
        return kUlvraNoError;
    }
    if (button == self->cancelButton) {
        self->Cancel();
        return kUlvraNoError;
    }
    if (button == self->namesToggle) {
        self->Toggle(button, self->namesOn);
        return kUlvraNoError;
    }
    if (button == self->numbersToggle) {
        self->Toggle(button, self->numbersOn);
        return kUlvraNoError;
    }
    if (button == self->backButton || button == self->forwardButton) {
        if (!TrackButtonPress(button))
            return kUlvraNoError;
        SetLook(button, 0);
        // The limits keep currentPage within 1 to pageCount. On page 3 of 3 a forward press leaves
        // it at 3, and ComposePage(2) redraws the same page.
        if (button == self->backButton && self->currentPage >= 2)
            --self->currentPage;
        if (button == self->forwardButton && self->currentPage < self->pageCount)
            ++self->currentPage;
        self->ComposePage(self->currentPage - 1);
        return kUlvraNoError;
    }
    for (long i = 0; i < kGrids; ++i)
        if (button == self->gridButtons[i]) {
            self->MarkGridButton(button);
            // Another grid puts other pictures on each page, so the view returns to the first one.
            self->currentPage = 1;
            self->imagesPerRow = self->imagesPerColumn = i + 1;
            self->ComposePage(0);
        }
    return kUlvraNoError;
}

// Runs as a heartbeat and compares the numbers with those last written, so paging code only has to
// change currentPage and pageCount. The text is rebuilt just when one of them differs.
long CPrintPreview::UpdatePageCounter(CElement* element, const C2iVector&)
{
    CPrintPreview* self = Owner(element);
    auto* counter = dynamic_cast<CTxElement*>(element);
    if (!self || !counter)
        return kUlvraNoError;
    if (self->currentPage == self->pageShown && self->pageCount == self->countShown)
        return kUlvraNoError;
    char text[kNameBytes];
    std::snprintf(text, sizeof text, "%ld %s %ld", self->currentPage,
                  ElementListText(self->textsElement, kPageWordText).c_str(), self->pageCount);
    counter->SetTxLocalString(text, 0, 1, 1, 1, 0);
    counter->Show(1);
    counter->TxChanged(1, 1, 1);
    self->pageShown = self->currentPage;
    self->countShown = self->pageCount;
    return kUlvraNoError;
}

long CPrintPreview::LayOutPaper(unsigned char portrait)
{
    container->Hide(1);
    CElement* parent = container->Parent();
    if (!parent)
        return kUlvraErrInvalidParameter;
    const long pw = parent->Location().Width(), ph = parent->Location().Height();
    // Without a printable page there are no proportions to give the sheet.
    if (pw <= 0 || ph <= 0 || printerWidth <= 0 || printerHeight <= 0)
        return kUlvraErrOutOfMemory;
    // The longer side of the sheet is half the parent's width. For a parent 800 wide and a 2400 x
    // 3000 printer page, the sheet is 400 high and 400 x 2400 / 3000 = 320 wide.
    const long half = long(0.5 * double(pw));
    long paperWidth = 0, paperHeight = 0;
    if (portrait) {
        landscape = 0;
        paperWidth = long(double(half) * double(printerWidth) / double(printerHeight));
        paperHeight = half;
    } else {
        landscape = 1;
        paperWidth = half;
        paperHeight = long(double(printerHeight) / double(printerWidth) * double(half));
    }
    // The size is given as fractions of the parent, here 320 / 800 = 0.4 of its width, centred at
    // 0.5, 0.5.
    container->SetPositioner(CPositioner(0.5f, 0.5f, 0, 0, float(paperWidth) / float(pw),
                                         float(paperHeight) / float(ph), 0, 0, 0.5f, 0.5f, 1, 1, 1, 1));
    const CiRect at = container->Location();
    container->SetLocation(C2iVector(at.left, at.top), 0);

    // SizePaper reads the paper's location, so the container must have its new size by now.
    if (SizePaper())
        return kUlvraErrOutOfMemory;
    paper->ResizeAroundIm(1, 0, 1, C2iVector(0, 0), C2iVector(0, 0));
    ClearPaper();
    // The container, hidden since the start, comes back only when the sheet is resized and
    // cleared.
    container->Show(1);
    parent->Invalidated(1);
    return ComposePage(0);
}

// Draws one page, counted from 0, onto the sheet. It works row by row: pictures are scaled into
// one set of column images, captions into another, and both are blended onto the sheet before the
// next row reuses them. It also updates pageCount and the back and forward buttons.
long CPrintPreview::ComposePage(long page)
{
    CPointerBusy busy;
    if (page != 0)
        backButton->Show(1);
    else
        backButton->Hide(1);
    if (!linkTable || !linkTable->IsValid())
        return kUlvraErrOutOfMemory;
    // The table is held for the whole call, since its items are read in the loop far below.
    CHolder tableHold(linkTable);
    if (!tableHold.IsHeld())
        return kUlvraErrOutOfMemory;
    const unsigned long count = linkTable->Count();
    if (count == 0)
        return kUlvraNoError;

    const long n = std::clamp(imagesPerRow, 1L, kGrids);
    imagesPerRow = imagesPerColumn = n;
    CImage* sheet = paper->Image();
    if (!sheet)
        return kUlvraErrOutOfMemory;
    ClearImage(sheet, kPaperWhite);
    const long w = long(sheet->Width()), h = long(sheet->Height());
    // A 320 x 400 sheet with n = 2 gives cells of 160 x 200. With borders of 32 and 24, the
    // picture area is 96 x 152 and the caption band 48 high.
    const long cw = std::lround(double(w) / double(n)), ch = std::lround(double(h) / double(n));
    const long aw = cw - 2 * horizontalBorder, ah = ch - 2 * verticalBorder;
    const long band = 2 * verticalBorder;
    const bool captions = namesOn || numbersOn;

    // One image per column is enough, as a row is blended before the next one starts. The size
    // given here is only a start; each picture resizes its own.
    std::vector<std::unique_ptr<CImage>> cells(static_cast<size_t>(n));
    std::vector<std::unique_ptr<CImage>> captionImages(static_cast<size_t>(n));
    for (auto& cell : cells) {
        cell.reset(NewAppImage(static_cast<unsigned long>(std::max(aw, 1L)), static_cast<unsigned long>(std::max(band, 1L))));
        if (!cell)
            return kUlvraErrOutOfMemory;
    }
    CFoStyle style;
    long captionHeight = 0;
    if (captions) {
        // The style is fitted once for all captions, so every page shows them in the same size.
        CPrintImageEnhance::FitGridCaptions(captionTemplate, style, cw, band, nameTable ? nameTable->Count() : 0,
                                            namesOn, numbersOn, nameTable);
        for (auto& image : captionImages) {
            image.reset(NewAppImage(static_cast<unsigned long>(std::max(cw, 1L)), static_cast<unsigned long>(std::max(band, 1L))));
            if (!image)
                return kUlvraErrOutOfMemory;
        }
        if (captionTemplate)
            captionTemplate->TxChanged(1, 0, 0);
        if (count > 0) {
            // The last caption, which has the highest number, stands for all of them when the
            // height is measured.
            const std::string last = CPrintImageEnhance::GridCaption(long(count - 1), namesOn, numbersOn, nameTable);
            captionHeight = style.Bounds(last.c_str(), C2Vector(0, 0)).Height();
        }
    }

    const unsigned long perPage = static_cast<unsigned long>(n * n);
    // Rounded up, so a part page counts: 10 pictures at 4 per page give (10 + 3) / 4 = 3 pages.
    pageCount = long(std::max(1ul, (count + perPage - 1) / perPage));
    if (page != 0)
        backButton->Show(1);
    else
        backButton->Hide(1);
    if (pageCount == page + 1)
        forwardButton->Hide(1);
    else
        forwardButton->Show(1);
    paper->Invalidated(1);

    bool missing = false;
    long result = kUlvraNoError;
    if (page < pageCount) {
        CImNavigator sheetHold(sheet, nullptr, 1, 0, nullptr);
        if (!sheetHold.IsValid())
            return kUlvraErrOutOfMemory;
        for (long r = 0; r < n && !missing && !result; ++r) {
            // Marks the columns that got a picture; the others keep an image from an earlier row
            // that must not be blended.
            std::vector<bool> shows(static_cast<size_t>(n), false);
            for (long c = 0; c < n && !missing && !result; ++c) {
                // Pictures run left to right, then down: page 1, n = 2, row 1, column 0 gives 4 +
                // 2 = 6.
                const unsigned long i = static_cast<unsigned long>(page) * perPage + static_cast<unsigned long>(r * n + c);
                CImLink* link = i < count ? (*linkTable)[i] : nullptr;
                if (!link)
                    continue;
                CImage* loaded = nullptr;
                LoadLinkImage(loaded, link);
                // The loaded image is owned here, so each way out of the loop body frees it.
                std::unique_ptr<CImage> picture(loaded);
                if (!picture || !picture->IsValid()) {
                    if (auto* platform = dynamic_cast<CPlatform*>(CAppl::Appl()))
                        platform->NotifyError(AppString(kNotFoundText));
                    // One picture that fails to load ends the page after this row and hides the
                    // preview, but the result stays free of error.
                    missing = true;
                    break;
                }
                CImFlip flip;
                const C22Matrix identity;
                // A picture without an entry in the matrix table is drawn unturned.
                const C22Matrix* m = matrixTable && i < matrixTable->Count() ? &matrixTable->Item(i) : &identity;
                if (long err = flip.TransformInto(picture.get(), picture.get(), CImVector(kOpaqueWhite), m, nullptr)) {
                    result = err;
                    break;
                }
                picture->ResetActiveArea();
                picture->ResetLogicalOrigin();
                picture->SetIVsA(255);
                // A cell too small for its borders stays empty and gets no caption either.
                if (aw < 1 || ah < 1 || picture->Width() == 0 || picture->Height() == 0)
                    continue;
                // Fits the width first and falls back to the height. In a 96 x 152 area, a 400 x
                // 800 picture would be 192 high, so it becomes 96 x 152 / 192 = 76 wide and 152
                // high.
                long newHeight = std::lround(double(aw) * double(picture->Height()) / double(picture->Width()));
                long newWidth = aw;
                if (newHeight > ah) {
                    newWidth = aw * ah / std::max(newHeight, 1L);
                    newHeight = ah;
                }
                newWidth = std::max(newWidth, 1L);
                newHeight = std::max(newHeight, 1L);
                CImage* cell = cells[static_cast<size_t>(c)].get();
                cell->ResetLogicalOrigin();
                if (!cell->Resize(static_cast<unsigned long>(newWidth), static_cast<unsigned long>(newHeight), 0, 0, 0) ||
                    !cell->Resample(picture.get(), CImage::kBilinear)) {
                    result = kUlvraErrOutOfMemory;
                    break;
                }
                cell->SetIVsA(255);
                // Centred across the whole cell, but down only within the part above the caption
                // band: 76 wide in column 1 starts at 160 + 42 = 202.
                cell->SetLogicalOrigin(C2iVector(int32_t(c * cw + (cw - newWidth) / 2),
                                                 int32_t(r * ch + (newHeight < ah ? (ah - newHeight) / 2 : 0))));
                shows[static_cast<size_t>(c)] = true;
            }
            if (result)
                break;
            if (captions) {
                for (long c = 0; c < n; ++c) {
                    if (!shows[static_cast<size_t>(c)])
                        continue;
                    const unsigned long i = static_cast<unsigned long>(page) * perPage + static_cast<unsigned long>(r * n + c);
                    // The line break stays when numbers are off, so the name keeps its place on
                    // the second line.
                    std::string text = numbersOn ? std::to_string(i + 1) + "\r" : std::string("\r");
                    if (namesOn && nameTable && i < nameTable->Count() && nameTable->Item(i))
                        text += nameTable->Item(i);
                    text += "\n";
                    CImage* image = captionImages[static_cast<size_t>(c)].get();
                    ClearImage(image, kOpaqueWhite);
                    // The style draws from the first line's baseline: the
                    // caption's top goes on the band's top, as on paper.
                    const CiRect b = style.Bounds(text.c_str(), C2Vector(0, 0));
                    style.Draw(image, text.c_str(), C2Vector(float(cw) / 2, float(-b.top)));
                    // Without this the caption's white background would be blended over the sheet
                    // along with the text.
                    KeepInk(image);
                    // The caption is centred in the band at the cell's foot: in row 0 with a
                    // height of 30, the top is 200 - 48 + 9 = 161.
                    image->SetLogicalOrigin(
                        C2iVector(int32_t(c * cw), int32_t((r + 1) * ch - band + (band - captionHeight) / 2)));
                }
            }
            for (long c = 0; c < n && !result; ++c) {
                if (!shows[static_cast<size_t>(c)])
                    continue;
                // The picture goes first and the caption second, so text that reaches into the
                // picture stays on top.
                if (!sheet->BlendIVs(cells[static_cast<size_t>(c)].get()) ||
                    (captions && !sheet->BlendIVs(captionImages[static_cast<size_t>(c)].get())))
                    result = kUlvraErrOutOfMemory;
                sheet->ResetActiveArea();
            }
            // Reported after each row, so finished rows can appear while later pictures are still
            // loading.
            paper->ImChanged(1, 1);
        }
    }
    cells.clear();
    captionImages.clear();
    paper->ImChanged(1, 1);
    // Hidden only at the end, when the sheet is no longer being drawn on.
    if (missing)
        previewElement->Hide(1);
    return result;
}
