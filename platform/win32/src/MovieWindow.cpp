// The MCI movie window: a child window that shows the frames of its movie
// as they fall due by the clock, and plays the movie's sound.
#include "MovieFile.h"
#include "SoundOutput.h"

#include "win32/Win32Gdi.h"
#include "win32/Win32Time.h"
#include "win32/Win32Video.h"
#include "win32/Win32Windows.h"

#include <cstdio>
#include <mutex>

using namespace win32;

namespace {

constexpr const char* kClassName = "MCIWndClass";
// Sound is decoded this far ahead of what the output has played.
constexpr size_t kSoundAhead = size_t(kOutputRate) / 2;

struct SMovie {
    std::unique_ptr<FrameDecoder> video;
    std::string path;
    int audioStream = -1;
    std::unique_ptr<AudioDecoder> audio;
    int voice = 0;
    long length = 0;
    long position = 0;
    long drawn = -1;
    bool playing = false;
    DWORD startTime = 0;
    long startFrame = 0;

    ~SMovie() { StopSound(); }

    void StopSound()
    {
        if (voice)
            StreamVoiceClose(voice);
        voice = 0;
        audio.reset();
    }

    void Draw(HWND window)
    {
        if (!video || drawn == position)
            return;
        const BITMAPINFOHEADER* dib = video->Frame(position < length ? position : length - 1);
        if (!dib)
            return;
        drawn = position;
        RECT client{};
        GetClientRect(window, &client);
        HDC dc = GetDC(window);
        if (!dc)
            return;
        StretchDIBits(dc, 0, 0, client.right, client.bottom, 0, 0, dib->biWidth, dib->biHeight,
                      reinterpret_cast<const unsigned char*>(dib) + dib->biSize,
                      reinterpret_cast<const BITMAPINFO*>(dib), DIB_RGB_COLORS, SRCCOPY);
        ReleaseDC(window, dc);
        GdiFlush();
    }

    void FeedSound()
    {
        if (!audio || !voice)
            return;
        std::vector<float> samples;
        while (StreamVoiceQueuedFrames(voice) < kSoundAhead) {
            samples.clear();
            if (!audio->Read(samples, 4096))
                break;
            StreamVoiceQueue(voice, samples.data(), samples.size() / 2);
        }
    }

    // Brings the frame shown up to the clock.
    void Update(HWND window)
    {
        if (!playing)
            return;
        const double elapsed = double(timeGetTime() - startTime) / 1000.0;
        const long due = startFrame + long(elapsed * video->Rate());
        if (due >= length) {
            position = length;
            playing = false;
        } else {
            position = due;
        }
        Draw(window);
        FeedSound();
    }

    LRESULT Seek(HWND window, LPARAM to)
    {
        if (!video)
            return MCIERR_DEVICE_NOT_READY;
        playing = false;
        StopSound();
        long frame = to == MCIWND_START ? 0 : to == MCIWND_END ? length : long(to);
        if (frame < 0 || frame > length)
            return MCIERR_OUTOFRANGE;
        position = frame;
        Draw(window);
        return 0;
    }

    LRESULT Play(HWND window)
    {
        if (!video)
            return MCIERR_DEVICE_NOT_READY;
        if (position >= length)
            position = 0;
        playing = length > 0;
        startTime = timeGetTime();
        startFrame = position;
        StopSound();
        // The sound is played with a movie started from its beginning.
        if (playing && position == 0 && audioStream >= 0) {
            audio = AudioDecoder::Open(path.c_str(), audioStream);
            voice = audio ? StreamVoiceOpen() : 0;
        }
        Draw(window);
        FeedSound();
        return 0;
    }
};

SMovie* MovieOf(HWND window) { return reinterpret_cast<SMovie*>(GetWindowLongPtrA(window, 0)); }

LRESULT CALLBACK MovieProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    SMovie* movie = MovieOf(window);
    switch (message) {
    case WM_CREATE:
        SetWindowLongPtrA(window, 0,
                          reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTA*>(lParam)->lpCreateParams));
        return 0;
    case WM_NCDESTROY:
        SetWindowLongPtrA(window, 0, 0);
        delete movie;
        return DefWindowProcA(window, message, wParam, lParam);
    case WM_CLOSE:
        DestroyWindow(window);
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT paint{};
        BeginPaint(window, &paint);
        EndPaint(window, &paint);
        if (movie) {
            movie->drawn = -1;
            movie->Update(window);
            movie->Draw(window);
        }
        return 0;
    }
    default: break;
    }
    if (!movie)
        return DefWindowProcA(window, message, wParam, lParam);
    switch (message) {
    case MCI_SEEK: return movie->Seek(window, lParam);
    case MCI_PLAY: return movie->Play(window);
    case MCI_STOP:
        movie->Update(window);
        movie->playing = false;
        movie->StopSound();
        return movie->video ? 0 : MCIERR_DEVICE_NOT_READY;
    case MCIWNDM_GETPOSITIONA:
        movie->Update(window);
        if (lParam && wParam > 0)
            std::snprintf(reinterpret_cast<char*>(lParam), size_t(wParam), "%ld", movie->position);
        return movie->position;
    case MCIWNDM_GETLENGTH: return movie->length;
    case MCIWNDM_GETMODEA:
        movie->Update(window);
        if (lParam && wParam > 0)
            std::snprintf(reinterpret_cast<char*>(lParam), size_t(wParam), "%s",
                          !movie->video ? "not ready" : movie->playing ? "playing" : "stopped");
        return !movie->video ? MCI_MODE_NOT_READY : movie->playing ? MCI_MODE_PLAY : MCI_MODE_STOP;
    default: return DefWindowProcA(window, message, wParam, lParam);
    }
}

void RegisterMovieClass()
{
    static std::once_flag once;
    std::call_once(once, [] {
        WNDCLASSA wc{};
        wc.lpfnWndProc = &MovieProc;
        wc.cbWndExtra = sizeof(LONG_PTR);
        wc.lpszClassName = kClassName;
        RegisterClassA(&wc);
    });
}

// The movie's video stream (the last one) and its first sound stream.
SMovie* OpenMovie(LPCSTR file)
{
    auto* movie = new SMovie;
    if (!file)
        return movie;
    movie->path = file;
    bool fileError = false;
    auto avi = MovieFile::Open(file, fileError);
    if (!avi)
        return movie;
    int videoStream = -1;
    for (int i = 0; i < avi->StreamCount(); ++i) {
        MovieStreamInfo info;
        if (!avi->StreamInfo(i, info))
            continue;
        if (info.type == streamtypeVIDEO)
            videoStream = i;
        else if (info.type == streamtypeAUDIO && movie->audioStream < 0)
            movie->audioStream = i;
    }
    if (videoStream >= 0)
        movie->video = FrameDecoder::Open(file, videoStream);
    if (movie->video)
        movie->length = movie->video->Length();
    return movie;
}

}  // namespace

HWND MCIWndCreateA(HWND parent, HINSTANCE instance, DWORD style, LPCSTR file)
{
    RegisterMovieClass();
    SMovie* movie = OpenMovie(file);
    const int width = movie->video ? movie->video->Width() : 0;
    const int height = movie->video ? movie->video->Height() : 0;
    // The MCIWNDF_ bits share the low word with nothing of the window's own.
    const DWORD windowStyle = (style & 0xFFFF0000u) | WS_VISIBLE | (parent ? WS_CHILD : WS_POPUP);
    HWND window = CreateWindowExA(0, kClassName, file ? file : "", windowStyle, 0, 0, width, height, parent, nullptr,
                                  instance, movie);
    if (!window)
        delete movie;
    return window;
}
