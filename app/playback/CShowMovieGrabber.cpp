/*
 * Presents a movie to image-reading code as a single picture, its frame at time 0. The constructor
 * opens the file, and ParseFile needs it still open although the size and the frame come from a
 * separate CMovieGrabber made on the same file for that one call.
 */
#include "playback/CShowMovieGrabber.h"

#include "playback/ProgramReaders.h"
#include "playback/CMovieGrabber.h"

#include <foundation/UlvraErrors.h>

#include <imaging/CImage.h>

#include <memory>

CShowMovieGrabber::CShowMovieGrabber(const CFileSp& file, long rows) : CHeldImageReader(file, rows, kMovieType)
{
    valid = Open(CFile::kRead) == 0 ? 1 : 0;
}

CShowMovieGrabber::~CShowMovieGrabber()
{
    if (IsOpen())
        Close();
}

long CShowMovieGrabber::SkipRows(long n)
{
    if (!IsOpen())
        return kUlvraErrUnexpectedStatus;
    return CHeldImageReader::SkipRows(n);
}

long CShowMovieGrabber::ParseFile(long mode)
{
    if (!valid || !IsOpen())
        return kUlvraErrUnexpectedStatus;
    // Any mode but 1 is treated as 0, the full parse that also grabs the frame.
    parseMode = mode == 1 ? 1 : 0;
    std::unique_ptr<CMovieGrabber> grabber(new CMovieGrabber(FileSpec()));
    if (!grabber || !grabber->IsValid())
        return kUlvraErrInvalidFormat;
    CiRect frame;
    if (long err = grabber->FrameRect(frame))
        return err;
    width = nativeWidth = frame.right - frame.left;
    height = nativeHeight = frame.bottom - frame.top;
    // When no row count was asked for, one read covers the whole height.
    if (rowsPerRead == 0)
        rowsPerRead = height;
    if (parseMode == 1) {
        DropHeld();
        parsed = 1;
        return kUlvraNoError;
    }
    DropHeld();
    CImage* grabbed = nullptr;
    if (long err = grabber->GrabFrame(&grabbed, 0.0f))
        return err;
    // Stored before the test, so an image that turns out invalid is still held by the reader and
    // not lost on the error return.
    held = grabbed;
    if (!held || !held->IsValid())
        return kUlvraErrOutOfMemory;
    {
        CImStSaver whole(held, C2iVector(0, 0), 1);
        if (!held->SetIVsA(255))
            return kUlvraErrOutOfMemory;
    }
    // Set last, so a failed grab does not mark the file as parsed.
    parsed = 1;
    return kUlvraNoError;
}
