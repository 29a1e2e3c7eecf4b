// Movies: the AVIFile interface, which reads the streams of an AVI file and
// decodes any frame of its video stream as a packed device-independent
// bitmap, and the MCI movie window (MCIWnd), which plays a movie by itself
// with its sound. Both read the file with FFmpeg's AVI demuxer and its
// decoders; the movie's sound goes to the layer's sound output.
#pragma once

#include "Win32Dialogs.h"
#include "Win32Gdi.h"
#include "Win32Multimedia.h"
#include "Win32Types.h"

// ---- AVIFile ---------------------------------------------------------------------

struct AVIFILE__;
struct AVISTREAM__;
struct GETFRAME__;
using PAVIFILE = AVIFILE__*;
using PAVISTREAM = AVISTREAM__*;
using PGETFRAME = GETFRAME__*;

constexpr DWORD mmioFOURCC(char a, char b, char c, char d)
{
    return DWORD(BYTE(a)) | (DWORD(BYTE(b)) << 8) | (DWORD(BYTE(c)) << 16) | (DWORD(BYTE(d)) << 24);
}
inline constexpr DWORD streamtypeVIDEO = mmioFOURCC('v', 'i', 'd', 's');
inline constexpr DWORD streamtypeAUDIO = mmioFOURCC('a', 'u', 'd', 's');

inline constexpr UINT OF_READ = 0x0000;

inline constexpr HRESULT AVIERR_OK = 0;
inline constexpr HRESULT AVIERR_UNSUPPORTED = HRESULT(0x80044065u);
inline constexpr HRESULT AVIERR_BADFORMAT = HRESULT(0x80044066u);
inline constexpr HRESULT AVIERR_MEMORY = HRESULT(0x80044067u);
inline constexpr HRESULT AVIERR_FILEOPEN = HRESULT(0x8004406Cu);
inline constexpr HRESULT AVIERR_NODATA = HRESULT(0x80044070u);
inline constexpr HRESULT AVIERR_BADPARAM = HRESULT(0x80044072u);

struct AVIFILEINFOA {
    DWORD dwMaxBytesPerSec;
    DWORD dwFlags;
    DWORD dwCaps;
    DWORD dwStreams;
    DWORD dwSuggestedBufferSize;
    DWORD dwWidth;
    DWORD dwHeight;
    DWORD dwScale;
    DWORD dwRate;
    DWORD dwLength;
    DWORD dwEditCount;
    CHAR szFileType[64];
};

struct AVISTREAMINFOA {
    DWORD fccType;
    DWORD fccHandler;
    DWORD dwFlags;
    DWORD dwCaps;
    WORD wPriority;
    WORD wLanguage;
    DWORD dwScale;
    DWORD dwRate;
    DWORD dwStart;
    DWORD dwLength;
    DWORD dwInitialFrames;
    DWORD dwSuggestedBufferSize;
    DWORD dwQuality;
    DWORD dwSampleSize;
    RECT rcFrame;
    DWORD dwEditCount;
    DWORD dwFormatChangeCount;
    CHAR szName[64];
};

// The library is used between AVIFileInit and AVIFileExit, which nest;
// opening a file outside them fails.
void AVIFileInit();
void AVIFileExit();
// mode OF_READ; the handler must be null. AVIERR_FILEOPEN for a file that
// cannot be read, AVIERR_BADFORMAT for one that is not an AVI file.
HRESULT AVIFileOpenA(PAVIFILE* file, LPCSTR path, UINT mode, void* handler);
HRESULT AVIFileInfoA(PAVIFILE file, AVIFILEINFOA* info, LONG size);
// Type 0 counts every stream; lParam is the index among those of the type.
HRESULT AVIFileGetStream(PAVIFILE file, PAVISTREAM* stream, DWORD type, LONG lParam);
HRESULT AVIStreamInfoA(PAVISTREAM stream, AVISTREAMINFOA* info, LONG size);
// In frames for a video stream; -1 on a bad stream.
LONG AVIStreamLength(PAVISTREAM stream);
// A frame decoder for a video stream. The wanted format is a 24-bit BI_RGB
// header (null: the same); its width and height, when 0, are completed
// with the stream's own. Null when there is no decoder for the stream.
PGETFRAME AVIStreamGetFrameOpen(PAVISTREAM stream, BITMAPINFOHEADER* wanted);
// Frame pos exactly (decoded forward from the key frame before it) as a
// packed bottom-up DIB: the header, then the rows, each padded to 4 bytes.
// Valid until the next call on the decoder; null when it cannot be decoded.
LPVOID AVIStreamGetFrame(PGETFRAME frames, LONG pos);
HRESULT AVIStreamGetFrameClose(PGETFRAME frames);
ULONG AVIStreamRelease(PAVISTREAM stream);
ULONG AVIFileRelease(PAVIFILE file);

// Test hook: the nesting of AVIFileInit now.
LONG Win32AVIFileInitCount();

// ---- the MCI movie window ------------------------------------------------------------

inline constexpr DWORD MCIWNDF_NOPLAYBAR = 0x0002;
inline constexpr DWORD MCIWNDF_SHOWMODE = 0x0040;
inline constexpr UINT MCI_SEEK = 0x0807;
inline constexpr LPARAM MCIWND_START = -1;
inline constexpr LPARAM MCIWND_END = -2;
inline constexpr UINT MCIWNDM_GETPOSITIONA = WM_USER + 102;
inline constexpr UINT MCIWNDM_GETLENGTH = WM_USER + 104;
inline constexpr UINT MCIWNDM_GETMODEA = WM_USER + 106;

// A movie window on the file, a child of the parent (a top-level window
// without one), as large as the movie's frames. Its messages: MCI_SEEK
// (lParam a frame, MCIWND_START or MCIWND_END) and MCI_PLAY answer 0 or an
// MCI error; MCIWNDM_GETPOSITIONA (wParam the text's room, lParam the text)
// answers the frame shown, MCIWNDM_GETLENGTH the number of frames,
// MCIWNDM_GETMODEA the mode (MCI_MODE_PLAY, MCI_MODE_STOP, MCI_MODE_NOT_READY
// without a movie). A window whose file cannot be played exists, without a
// movie: seeking and playing fail. A movie plays by itself: whenever the
// window is asked anything or painted, it
// shows the frame that is due by the clock; its sound plays on the layer's
// sound output. WM_CLOSE destroys it.
HWND MCIWndCreateA(HWND parent, HINSTANCE instance, DWORD style, LPCSTR file);

// Test hook: the movie windows' sounds open on the sound output now, and
// the frames queued on them that are still to be played.
DWORD Win32MovieSoundStreams(DWORD* queuedFrames);
