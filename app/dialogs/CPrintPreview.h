// The out room's print preview: the print dialog, then a paper sheet with
// the page as it will print (one to sixteen of the show's pictures, each
// with its number and name below it), grids of 1x1 to 4x4, names and
// numbers switched on and off, paging, and the grid printer when the user
// accepts. It also prints without the preview, all slides or one.
#pragma once

#include <services/CPrintImage.h>

#include <foundation/CBaseObject.h>
#include <foundation/CMatrix.h>

class CElement;
class CImElement;
class CImLink;
class CTxElement;
template <typename T>
class CDynTable;
template <typename T>
class CSpoolDynTable;

class CPrintPreview : public CBaseObject {
public:
    static constexpr long kGrids = 4;
    static constexpr unsigned long kNameBytes = 256;

    CPrintPreview();
    CPrintPreview(const CPrintPreview&) = delete;
    CPrintPreview& operator=(const CPrintPreview&) = delete;
    ~CPrintPreview() override;

    bool IsValid() const { return valid != 0; }

    // Finds the panel's elements below preview and installs the handlers:
    // 0; 9 for no preview; 6 for one without descendants; a lookup's error
    // or 14 for a missing element; 9 when the caption template cannot be
    // made. show 1 shows the panel.
    long Setup(CElement* preview, unsigned char show);
    // The print dialog, then the preview of every slide with a picture: 0
    // (also for an empty show, a cancelled dialog and a show without
    // pictures), 1 without a film strip, 9 without a printer, memory or a
    // page.
    long Show(float scale, long value);
    // Slide index, or every slide for -1, printed without the preview: 0; 1
    // without a film strip; 16 for an index outside the show; the print
    // dialog's error; 9 without memory.
    long Print(long index, unsigned char value);
    // The print dialog alone: 0, 24 or 9.
    long PrintSetup();
    bool IsShown() const;
    long ReleaseTables();
    void MarkGridButton(CImElement* button);

    // Draws page (from 0) of the grid into the paper's image: 0; 9 without
    // a link table or memory; an orientation's error.
    long ComposePage(long page);
    // Gives the sheet the printable page's proportions in the panel, then
    // composes the first page.
    long LayOutPaper(unsigned char portrait);

    // What the panel shows.
    long Grid() const { return imagesPerRow; }
    bool NamesOn() const { return namesOn != 0; }
    bool NumbersOn() const { return numbersOn != 0; }
    // The grid (held to 1..4) and the two toggles the next Show starts with.
    void SetLayout(long grid, bool names, bool numbers);
    long PageCount() const { return pageCount; }
    long CurrentPage() const { return currentPage; }
    bool Landscape() const { return landscape != 0; }
    CImElement* Paper() const { return paper; }
    CElement* Container() const { return container; }
    // The caption name of gathered picture i; null past the end.
    const char* Name(unsigned long i) const;
    CElement* PreviewElement() const { return previewElement; }

private:
    static long KeyProc(CElement* element, CElement** hit, class CReceiverData* data);
    static long BackgroundPress(CElement* element, CElement** hit, const class C2iVector& point,
                                class CPlatformData* data);
    static long ButtonPress(CElement* element, CElement** hit, const class C2iVector& point,
                            class CPlatformData* data);
    static long UpdatePageCounter(CElement* element, const class C2iVector& point);

    long MakeTables();
    // Appends the slide's link, orientation and name; 0, or 9 without memory.
    long Gather(class CSeqElement* slide);
    long GatherAll();
    void Accept();
    void Cancel();
    // The grid printer over the tables (value goes to it unused).
    void PrintTables(unsigned char runDialog, unsigned char value);
    void Pressed(CImElement* button);
    void Toggle(CImElement* button, unsigned char& flag);
    long ClearPaper();
    // The paper's image made or resized to the paper element, then cleared.
    long SizePaper();

    unsigned char valid = 0;
    CElement* previewElement = nullptr;
    CElement* container = nullptr;
    CImElement* paper = nullptr;
    CImElement* gridButtons[kGrids] = {};
    CImElement* namesToggle = nullptr;
    CImElement* numbersToggle = nullptr;
    CImElement* acceptButton = nullptr;
    CImElement* cancelButton = nullptr;
    CImElement* backButton = nullptr;
    CImElement* forwardButton = nullptr;
    CTxElement* pageCounter = nullptr;
    long imagesPerRow = 1;
    long imagesPerColumn = 1;
    long horizontalBorder = 0;
    long verticalBorder = 0;
    CSpoolDynTable<CImLink*>* linkTable = nullptr;
    CDynTable<char*>* nameTable = nullptr;
    CDynTable<C22Matrix>* matrixTable = nullptr;
    unsigned char namesOn = 1;
    unsigned char numbersOn = 1;
    long pageCount = 0;
    long currentPage = 0;
    long countShown = 0;
    long pageShown = 0;
    unsigned char landscape = 0;
    unsigned long dpi = 72;
    long printerHeight = 0;
    long printerWidth = 0;
    char documentName[kNameBytes] = {};
    float scale = 1.0f;
    long showValue = 0;
    CTxElement* captionTemplate = nullptr;
    CDynTable<class CSeqElement*>* slideSequence = nullptr;  // the film strip's, not owned
    CPrintImage printImage;
    CTxElement* textsElement = nullptr;
};
