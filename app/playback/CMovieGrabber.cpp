/*
 * Opens an AVI movie through Video for Windows and turns single frames of its video stream into
 * images. Construction settles the path and opens it; that leaves the frame decoder, the frame
 * size and the last frame's index, on which the grabs rely. GrabFrame makes an image of the frame
 * size and has GrabFrameInto decode, convert and centre the frame in it. What an open takes is
 * held until the next open or the destructor.
 */
#include "playback/CMovieGrabber.h"

#include "document/CSavedFile.h"
#include "document/FileSpecHelpers.h"
#include "playback/CBitMapRead.h"
#include "shell/AppString.h"
#include "shell/AskTablet.h"

#include <formats/CImImageFile.h>

#include <foundation/CFileSp.h>
#include <foundation/UlvraErrors.h>
#include <imaging/CImage.h>

#include <string>

namespace {

constexpr long kCannotOpenText = 18;
constexpr long kNoPicturesText = 19;
constexpr long kNoDecoderText = 20;

void Tell(long text)
{
    const char* s = AppString(text);
    AskTablet(s ? s : "", false);
}

}  // namespace

CMovieGrabber::CMovieGrabber(const CFileSp& file)
{
    fileSpec = new CFileSp(file);
    if (!fileSpec)
        return;
    // The mapping writes into the grabber's own copy and searches from the caller's spec; without
    // an open show the copy keeps the given path.
    if (CSavedFile* show = GetSavedFile())
        show->MapToMediaFolder(*fileSpec, file);
    // Has to come before the first AVIFile call; the destructor's AVIFileExit is its counterpart.
    AVIFileInit();
    valid = Open(nullptr, fileSpec->Path()) == 0 ? 1 : 0;
}

CMovieGrabber::~CMovieGrabber()
{
    delete fileSpec;
    if (frames)
        AVIStreamGetFrameClose(frames);
    // The decoder works on the stream and the stream belongs to the file, so they go in the
    // reverse order of their opening.
    if (videoStream)
        AVIStreamRelease(videoStream);
    if (aviFile)
        AVIFileRelease(aviFile);
    AVIFileExit();
}

long CMovieGrabber::Open(HWND, const char* path)
{
    // A second open lets go of what the first one holds.
    if (frames)
        AVIStreamGetFrameClose(frames);
    if (videoStream)
        AVIStreamRelease(videoStream);
    if (aviFile)
        AVIFileRelease(aviFile);
    // Cleared so that a failure below leaves nulls, not released handles, for the destructor and
    // GrabFrameInto.
    frames = nullptr;
    videoStream = nullptr;
    aviFile = nullptr;
    if (AVIFileOpenA(&aviFile, path, OF_READ, nullptr) != AVIERR_OK) {
        aviFile = nullptr;
        Tell(kCannotOpenText);
        return kUlvraErrInvalidFormat;
    }
    AVIFILEINFOA info{};
    if (AVIFileInfoA(aviFile, &info, sizeof info) == AVIERR_OK) {
        for (LONG i = 0; i < LONG(info.dwStreams); ++i) {
            // Type 0 in the call below lets i count streams of every kind, so sound streams are
            // met here too and sorted out by fccType.
            PAVISTREAM stream = nullptr;
            if (AVIFileGetStream(aviFile, &stream, 0, i) != AVIERR_OK)
                break;
            AVISTREAMINFOA streamInfo{};
            if (AVIStreamInfoA(stream, &streamInfo, sizeof streamInfo) == AVIERR_OK &&
                streamInfo.fccType == streamtypeVIDEO) {
                // The last video stream is the one used.
                if (videoStream)
                    AVIStreamRelease(videoStream);
                // The reference moves to videoStream, hence the continue past the release below.
                videoStream = stream;
                continue;
            }
            AVIStreamRelease(stream);
        }
    }
    BITMAPINFOHEADER format{};
    format.biSize = sizeof format;
    format.biPlanes = 1;
    format.biBitCount = 24;
    format.biCompression = BI_RGB;
    format.biXPelsPerMeter = 2835;
    format.biYPelsPerMeter = 2835;
    if (videoStream)
        frames = AVIStreamGetFrameOpen(videoStream, &format);
    else
        Tell(kNoPicturesText);
    if (!frames) {
        std::string text = AppString(kNoDecoderText) ? AppString(kNoDecoderText) : "";
        char name[CFileSp::kPathRoom] = {};
        GetFileName(CFileSp(path), name);
        std::string base = name;
        // Only the last extension is cut: "trip.part1.avi" is shown as "trip.part1".
        if (size_t dot = base.rfind('.'); dot != std::string::npos)
            base.resize(dot);
        text += ": " + base;
        AskTablet(text.c_str(), false);
        return kUlvraErrInvalidFormat;
    }
    frameWidth = format.biWidth;
    frameHeight = format.biHeight;
    bitDepth = format.biBitCount;
    // Indices start at 0: a stream of 250 frames gives 249.
    lastFrame = AVIStreamLength(videoStream) - 1;
    return kUlvraNoError;
}

long CMovieGrabber::FrameRect(CiRect& out) const
{
    // CiRect takes top, left, bottom, right, so the height comes before the width.
    out = CiRect(0, 0, frameHeight, frameWidth);
    return kUlvraNoError;
}

long CMovieGrabber::GrabFrame(CImage** out, float t)
{
    if (!out)
        return kUlvraErrInvalidParameter;
    *out = nullptr;
    CImage* image = NewOmbrixDiscardImage(frameWidth, frameHeight);
    if (!image)
        return kUlvraErrOutOfMemory;
    // The image reaches the caller only once it is filled; on an error it is deleted here and the
    // caller's pointer stays null.
    if (long err = GrabFrameInto(t, image)) {
        delete image;
        return err;
    }
    *out = image;
    return kUlvraNoError;
}

long CMovieGrabber::GrabFrameInto(float t, CImage* dest)
{
    if (!dest || !frames)
        return kUlvraErrOutOfMemory;
    // Truncates: with a last frame of 249, t = 0.5 gives 124 and t = 1 gives 249. Nothing clamps t
    // here.
    const long index = long(double(lastFrame) * double(t));
    const auto* dib = static_cast<const BITMAPINFOHEADER*>(AVIStreamGetFrame(frames, index));
    if (!dib)
        return kUlvraErrOutOfMemory;
    // The bitmap belongs to the decoder, whose next frame may replace it, so it is converted at
    // once and not freed.
    CBitMapRead reader(dib);
    CImage* frame = nullptr;
    if (long err = reader.Convert(&frame))
        return err;
    const CiRect destArea(0, 0, long(dest->Height()), long(dest->Width()));
    // Negative for a frame larger than dest: 640 wide in 320 gives -160, cutting 160 columns on
    // each side.
    const long left = (destArea.right - frameWidth) / 2;
    const long top = (destArea.bottom - frameHeight) / 2;
    frame->SetLogicalOrigin(C2iVector(left, top));
    dest->CopyIVs(frame);
    delete frame;
    return kUlvraNoError;
}
