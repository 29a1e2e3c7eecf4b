/*
 * Holds a finished picture in one image of 4-byte pixels and hands it out in bands of rows, with
 * nextScanLine as the position that both skipping and reading move forward. A parse comes first:
 * it sets the size and, unless only information is asked for, loads the page, draws it into the
 * held image and marks the reader parsed. Rows are then copied from that image, so the page itself
 * is not needed after the parse.
 */
#include "playback/CShowPageReader.h"

#include "document/ProgramImages.h"
#include "playback/ProgramReaders.h"
#include "playback/CLayoutPage.h"

#include <foundation/UlvraErrors.h>

#include <imaging/CImage.h>

#include <algorithm>
#include <cstring>
#include <memory>

CHeldImageReader::CHeldImageReader(const CFileSp& file, long rows, long typeCode) : CImFile(file, rows)
{
    fileType = typeCode;
}

CHeldImageReader::~CHeldImageReader()
{
    DropHeld();
    valid = 0;
}

void CHeldImageReader::DropHeld()
{
    delete held;
    held = nullptr;
}

long CHeldImageReader::SkipRows(long n)
{
    if (parseMode == 1 || !valid || !parsed)
        return kUlvraErrUnexpectedStatus;
    if (n <= 0)
        return kUlvraNoError;
    if (nextScanLine > height)
        return kUlvraErrUnexpectedStatus;
    // Cut to the rows left: at row 470 of 480, a skip of 50 moves to 480, after which a read gives
    // no rows.
    nextScanLine += std::min(n, height - nextScanLine);
    return kUlvraNoError;
}

long CHeldImageReader::ReadRows(char* destination, long stride)
{
    if (!destination || !held)
        return kUlvraErrUnexpectedStatus;
    long count = std::min(rowsPerRead, height - nextScanLine);
    if (count == 0)
        return kUlvraNoError;
    if (count < 0 || count > height || long(held->Height()) < height || long(held->Width()) < width)
        return kUlvraErrUnexpectedStatus;
    const CiRect rows(nextScanLine, 0, nextScanLine + count, width);
    // The navigator covers just this band, so row y of its view is row nextScanLine + y of the
    // picture.
    CImNavigator nav(held, &rows);
    if (!nav.IsValid())
        return kUlvraErrOutOfMemory;
    const CImRowView view = nav.View();
    for (long y = 0; y < count; ++y)
        std::memcpy(destination + y * stride, view.Words(static_cast<unsigned long>(y)), size_t(width) * 4);
    nextScanLine += count;
    return kUlvraNoError;
}

CShowPageReader::CShowPageReader(const CFileSp& file, long rows) : CHeldImageReader(file, rows, kShowPageType)
{
    valid = 1;
}

long CShowPageReader::ParseFile(long mode)
{
    if (!valid)
        return kUlvraErrUnexpectedStatus;
    parseMode = mode == 1 ? 1 : 0;
    if (rowsPerRead == 0)
        rowsPerRead = kHeight;
    width = nativeWidth = kWidth;
    height = nativeHeight = kHeight;
    if (parseMode == 1) {
        parsed = 1;
        return kUlvraNoError;
    }
    std::unique_ptr<CLayoutPage> page(new CLayoutPage(CImVector(0u), kWidth, kHeight));
    if (!page || !page->IsValid())
        return kUlvraErrOutOfMemory;
    if (long err = page->LoadFromFile(FileSpec(), CFile::kRead, "", 0.5f, false, true))
        return err;
    // The earlier picture goes only once the new page has loaded, so a failed load leaves it held.
    DropHeld();
    held = NewProgramImage(kWidth, kHeight);
    if (!held)
        return kUlvraErrOutOfMemory;
    if (long err = page->DrawAllElements(held)) {
        DropHeld();
        return err;
    }
    parsed = 1;
    return kUlvraNoError;
}
