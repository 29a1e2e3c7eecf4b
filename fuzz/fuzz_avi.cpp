// An AVI file through the movie layer: its streams listed, and the first,
// middle and last frames of its last video stream decoded.
#include "FuzzReader.h"

#include <win32/Win32Video.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CTmpFile bytes;
    if (!FuzzPools() || !FuzzWriteClosed(bytes, data, size))
        return 0;
    AVIFileInit();
    PAVIFILE file = nullptr;
    if (AVIFileOpenA(&file, bytes.FileSpec().Path(), OF_READ, nullptr) == AVIERR_OK) {
        AVIFILEINFOA info{};
        PAVISTREAM video = nullptr;
        if (AVIFileInfoA(file, &info, sizeof info) == AVIERR_OK)
            for (LONG i = 0; i < LONG(info.dwStreams); ++i) {
                PAVISTREAM stream = nullptr;
                if (AVIFileGetStream(file, &stream, 0, i) != AVIERR_OK)
                    break;
                AVISTREAMINFOA si{};
                if (AVIStreamInfoA(stream, &si, sizeof si) == AVIERR_OK && si.fccType == streamtypeVIDEO) {
                    if (video)
                        AVIStreamRelease(video);
                    video = stream;
                } else {
                    AVIStreamRelease(stream);
                }
            }
        BITMAPINFOHEADER wanted{};
        wanted.biSize = sizeof wanted;
        wanted.biPlanes = 1;
        wanted.biBitCount = 24;
        if (PGETFRAME frames = video ? AVIStreamGetFrameOpen(video, &wanted) : nullptr) {
            const LONG last = AVIStreamLength(video) - 1;
            bool all = true;
            for (LONG pos : {LONG(0), last / 2, last}) {
                const auto* dib = static_cast<const BITMAPINFOHEADER*>(AVIStreamGetFrame(frames, pos));
                if (!dib) {
                    all = false;
                    continue;
                }
                // Every byte of the rows is there to be read.
                const auto* rows = reinterpret_cast<const unsigned char*>(dib) + dib->biSize;
                unsigned sum = 0;
                for (DWORD b = 0; b < dib->biSizeImage; ++b)
                    sum += rows[b];
                (void)sum;
            }
            if (all)
                FuzzReached();
            AVIStreamGetFrameClose(frames);
        }
        if (video)
            AVIStreamRelease(video);
        AVIFileRelease(file);
    }
    AVIFileExit();
    return 0;
}
