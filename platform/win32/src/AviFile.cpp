// The AVIFile interface over the layer's movie reading.
#include "MovieFile.h"

#include "win32/Win32Video.h"

#include <atomic>
#include <cstring>

using namespace win32;

struct AVIFILE__ {
    std::unique_ptr<MovieFile> file;
    ULONG references = 1;
};

struct AVISTREAM__ {
    PAVIFILE file = nullptr;
    int index = 0;
    MovieStreamInfo info;
    ULONG references = 1;
};

struct GETFRAME__ {
    std::unique_ptr<FrameDecoder> decoder;
};

namespace {
std::atomic<LONG> gInits{0};
}

void AVIFileInit() { ++gInits; }

void AVIFileExit()
{
    LONG n = gInits.load();
    while (n > 0 && !gInits.compare_exchange_weak(n, n - 1)) {
    }
}

LONG Win32AVIFileInitCount() { return gInits.load(); }

HRESULT AVIFileOpenA(PAVIFILE* file, LPCSTR path, UINT mode, void* handler)
{
    if (!file)
        return AVIERR_BADPARAM;
    *file = nullptr;
    if (gInits.load() <= 0)
        return E_FAIL;
    if (!path || handler || (mode & 0x3) != OF_READ)
        return AVIERR_BADPARAM;
    bool fileError = false;
    auto movie = MovieFile::Open(path, fileError);
    if (!movie)
        return fileError ? AVIERR_FILEOPEN : AVIERR_BADFORMAT;
    auto* f = new AVIFILE__;
    f->file = std::move(movie);
    *file = f;
    return AVIERR_OK;
}

HRESULT AVIFileInfoA(PAVIFILE file, AVIFILEINFOA* info, LONG size)
{
    if (!file || !info || size < LONG(sizeof *info))
        return AVIERR_BADPARAM;
    std::memset(info, 0, sizeof *info);
    info->dwStreams = DWORD(file->file->StreamCount());
    for (int i = 0; i < file->file->StreamCount(); ++i) {
        MovieStreamInfo s;
        if (file->file->StreamInfo(i, s) && s.type == streamtypeVIDEO) {
            info->dwWidth = DWORD(s.width);
            info->dwHeight = DWORD(s.height);
            info->dwScale = s.scale;
            info->dwRate = s.rate;
            info->dwLength = s.length;
        }
    }
    std::strcpy(info->szFileType, "AVI");
    return AVIERR_OK;
}

HRESULT AVIFileGetStream(PAVIFILE file, PAVISTREAM* stream, DWORD type, LONG lParam)
{
    if (!stream)
        return AVIERR_BADPARAM;
    *stream = nullptr;
    if (!file || lParam < 0)
        return AVIERR_BADPARAM;
    LONG seen = 0;
    for (int i = 0; i < file->file->StreamCount(); ++i) {
        MovieStreamInfo s;
        if (!file->file->StreamInfo(i, s) || (type && s.type != type))
            continue;
        if (seen++ != lParam)
            continue;
        auto* st = new AVISTREAM__;
        st->file = file;
        st->index = i;
        st->info = s;
        ++file->references;
        *stream = st;
        return AVIERR_OK;
    }
    return AVIERR_NODATA;
}

HRESULT AVIStreamInfoA(PAVISTREAM stream, AVISTREAMINFOA* info, LONG size)
{
    if (!stream || !info || size < LONG(sizeof *info))
        return AVIERR_BADPARAM;
    std::memset(info, 0, sizeof *info);
    info->fccType = stream->info.type;
    info->fccHandler = stream->info.handler;
    info->dwScale = stream->info.scale;
    info->dwRate = stream->info.rate;
    info->dwLength = stream->info.length;
    info->rcFrame = RECT{0, 0, stream->info.width, stream->info.height};
    return AVIERR_OK;
}

LONG AVIStreamLength(PAVISTREAM stream) { return stream ? LONG(stream->info.length) : -1; }

PGETFRAME AVIStreamGetFrameOpen(PAVISTREAM stream, BITMAPINFOHEADER* wanted)
{
    if (!stream || stream->info.type != streamtypeVIDEO)
        return nullptr;
    // Only the format that the layer decodes to is offered.
    if (wanted && (wanted->biBitCount != 24 || wanted->biCompression != BI_RGB || wanted->biPlanes > 1))
        return nullptr;
    auto decoder = FrameDecoder::Open(stream->file->file->Path().c_str(), stream->index);
    if (!decoder)
        return nullptr;
    if (wanted) {
        if ((wanted->biWidth && wanted->biWidth != decoder->Width()) ||
            (wanted->biHeight && wanted->biHeight != decoder->Height()))
            return nullptr;
        wanted->biWidth = decoder->Width();
        wanted->biHeight = decoder->Height();
        wanted->biSizeImage = DWORD(((decoder->Width() * 24 + 31) / 32) * 4 * decoder->Height());
    }
    auto* g = new GETFRAME__;
    g->decoder = std::move(decoder);
    return g;
}

LPVOID AVIStreamGetFrame(PGETFRAME frames, LONG pos)
{
    if (!frames)
        return nullptr;
    return const_cast<BITMAPINFOHEADER*>(frames->decoder->Frame(pos));
}

HRESULT AVIStreamGetFrameClose(PGETFRAME frames)
{
    delete frames;
    return AVIERR_OK;
}

ULONG AVIStreamRelease(PAVISTREAM stream)
{
    if (!stream)
        return 0;
    ULONG left = --stream->references;
    if (left == 0) {
        AVIFileRelease(stream->file);
        delete stream;
    }
    return left;
}

ULONG AVIFileRelease(PAVIFILE file)
{
    if (!file)
        return 0;
    ULONG left = --file->references;
    if (left == 0)
        delete file;
    return left;
}
