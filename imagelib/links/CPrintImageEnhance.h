// Grid printing: a table of picture links as sheets of cells, each picture
// fitted into its cell above an optional caption (its number and a text).
// Every copy is a print job of its own, and every page goes to the printer
// one composed row at a time, so no page-sized picture is ever held.
#pragma once

#include <foundation/CBaseObject.h>
#include <foundation/CImVector.h>
#include <foundation/CMatrix.h>
#include <foundation/CVector.h>

#include <string>

class CFoStyle;
class CImLink;
class CPrintImage;
class CTxElement;
template <typename T>
class CDynTable;
template <typename T>
class CSpoolDynTable;

// The settings of the record form of a grid print.
class CPrintGridRecord : public CBaseObject {
public:
    CPrintGridRecord() = default;
    CPrintGridRecord(const CPrintGridRecord& other) : CBaseObject() { CopyFields(other); }
    CPrintGridRecord& operator=(const CPrintGridRecord& other)
    {
        CopyFields(other);
        return *this;
    }
    ~CPrintGridRecord() override = default;

    CSpoolDynTable<CImLink*>* ImLinkList() const { return links; }
    void SetImLinkList(CSpoolDynTable<CImLink*>* v) { links = v; }
    char* NotFoundMessage() const { return notFound; }
    void SetNotFoundMessage(char* v) { notFound = v; }
    unsigned char Landscape() const { return landscape; }
    void SetLandscape(unsigned char v) { landscape = v; }
    CImVector BackgroundColor() const { return background; }
    void SetBackgroundColor(const CImVector& v) { background = v; }
    long ImagesPerRow() const { return perRow; }
    void SetImagesPerRow(long v) { perRow = v; }
    long ImagesPerColumn() const { return perColumn; }
    void SetImagesPerColumn(long v) { perColumn = v; }
    void SetImageGrid(const C2iVector& v)
    {
        perRow = v.x;
        perColumn = v.y;
    }
    long HorizontalBorder() const { return hBorder; }
    void SetHorizontalBorder(long v) { hBorder = v; }
    long VerticalBorder() const { return vBorder; }
    void SetVerticalBorder(long v) { vBorder = v; }
    void SetBorderGrid(const C2iVector& v)
    {
        hBorder = v.x;
        vBorder = v.y;
    }
    unsigned char WithText() const { return withText; }
    void SetWithText(unsigned char v) { withText = v; }
    unsigned char MultiLine() const { return multiLine; }
    void SetMultiLine(unsigned char v) { multiLine = v; }
    CTxElement* TextTemplate() const { return textTemplate; }
    void SetTextTemplate(CTxElement* v) { textTemplate = v; }
    CDynTable<char*>* TextList() const { return texts; }
    void SetTextList(CDynTable<char*>* v) { texts = v; }
    char* DocumentName() const { return documentName; }
    void SetDocName(char* v) { documentName = v; }
    long DPI() const { return dpi; }
    void SetDPI(long v) { dpi = v; }

private:
    void CopyFields(const CPrintGridRecord& o)
    {
        links = o.links;
        notFound = o.notFound;
        landscape = o.landscape;
        background = o.background;
        perRow = o.perRow;
        perColumn = o.perColumn;
        hBorder = o.hBorder;
        vBorder = o.vBorder;
        withText = o.withText;
        multiLine = o.multiLine;
        textTemplate = o.textTemplate;
        texts = o.texts;
        documentName = o.documentName;
        dpi = o.dpi;
    }

    CSpoolDynTable<CImLink*>* links = nullptr;
    char* notFound = nullptr;
    unsigned char landscape = 0;
    CImVector background{0xFFFFFFFFu};
    long perRow = 3;
    long perColumn = 3;
    long hBorder = 16;
    long vBorder = 12;
    unsigned char withText = 0;
    unsigned char multiLine = 0;
    CTxElement* textTemplate = nullptr;
    CDynTable<char*>* texts = nullptr;
    char* documentName = nullptr;
    long dpi = 72;
};

class CPrintImageEnhance : public CBaseObject {
public:
    static constexpr long kMostPerLine = 10;

    CPrintImageEnhance() = default;
    CPrintImageEnhance(const CPrintImageEnhance&) = delete;
    CPrintImageEnhance& operator=(const CPrintImageEnhance&) = delete;
    ~CPrintImageEnhance() override = default;

    // 0 when all was printed or the dialog was cancelled; 24 when the user
    // cancelled the printing; 26 when a picture could not be loaded (its
    // message was shown, and every copy printed the pages before it); 16
    // for a grid without cells; 9 or the printer's error otherwise.
    static long PrintImages(CPrintImage* printImage, CSpoolDynTable<CImLink*>* links, char* notFoundMessage,
                            unsigned char landscape, CImVector background, long imagesPerRow, long imagesPerColumn,
                            long horizontalBorder, long verticalBorder, unsigned char withText,
                            unsigned char multiLine, CTxElement* textTemplate, CDynTable<char*>* textList,
                            char* const documentName, long dpi, unsigned long unused1, float scale,
                            unsigned char unused2, unsigned char runDialog, CDynTable<C22Matrix>* matrices);
    // The record's settings at scale 1, with the dialog, without matrices.
    static long PrintImages(CPrintImage* printImage, CPrintGridRecord* record);
    // The caption of picture i on paper: its number line (multiLine), its
    // text (withText, when the table has one) and a line end.
    static std::string GridCaption(long i, unsigned char withText, unsigned char multiLine, CDynTable<char*>* texts);
    // The captions of count pictures fitted to bands of cw x bandHeight:
    // the template placed over a band, and the largest whole size (the
    // band's height down) at which every caption fits, set in style and in
    // the template; 0 when none fits (style's size is then left smaller).
    static float FitGridCaptions(CTxElement* textTemplate, CFoStyle& style, long cw, long bandHeight,
                                 unsigned long count, unsigned char withText, unsigned char multiLine,
                                 CDynTable<char*>* texts);
    // The largest box of aspect a : b inside the size.
    static void ConstrainAspectRatio(C2iVector& size, unsigned long a, unsigned long b);
};
