/*
 * Wraps an MCI movie window so that a page can place it, start it and poll it. The constructor
 * creates the window and marks it open only after a successful seek to the start; placing, playing
 * and progress all test that mark first. The player adds the parent window and the AVIFile library
 * around it, and passes on no errors from placing or starting: its caller learns the outcome from
 * the progress alone.
 */
#include "playback/MovieWindow.h"

#include "shell/CHostUlvraApp.h"

#include <elements/CHoCanvas.h>

#include <foundation/CAppl.h>
#include <foundation/UlvraErrors.h>

#include <win32/Win32.h>

#include <new>

MovieWindow::MovieWindow(HWND parent, HINSTANCE instance, const char* path)
{
    window = MCIWndCreateA(parent, instance, MCIWNDF_NOPLAYBAR | MCIWNDF_SHOWMODE, path);
    if (!window)
        return;
    // Measured before any placing, so this is the size the window took from the movie itself.
    RECT r{};
    GetWindowRect(window, &r);
    width = r.right - r.left;
    height = r.bottom - r.top;
    ShowWindow(window, SW_HIDE);
    if (SendMessageA(window, MCI_SEEK, 0, MCIWND_START) == 0) {
        ShowWindow(window, SW_SHOW);
        open = 1;
    }
}

MovieWindow::~MovieWindow() { Close(); }

void MovieWindow::Close()
{
    // The window may already be gone, for instance destroyed with its parent, so the handle is
    // checked before use.
    if (window && IsWindow(window))
        SendMessageA(window, WM_CLOSE, 0, 0);
    window = nullptr;
    open = 0;
}

long MovieWindow::Place(long left, long top, long right, long bottom)
{
    if (!open)
        return kUlvraErrUnexpectedStatus;
    return MoveWindow(window, int(left), int(top), int(right - left), int(bottom - top), TRUE) ? kUlvraNoError
                                                                                                : kUlvraErrUnexpectedStatus;
}

long MovieWindow::Play()
{
    if (!open)
        return kUlvraErrUnexpectedStatus;
    return long(SendMessageA(window, MCI_PLAY, 0, 0));
}

double MovieWindow::Progress()
{
    if (!open)
        return 15.0;
    char text[256] = {};
    const double position = double(SendMessageA(window, MCIWNDM_GETPOSITIONA, 255, reinterpret_cast<LPARAM>(text)));
    const double length = double(SendMessageA(window, MCIWNDM_GETLENGTH, 0, 0));
    // 0 / 0 would never reach 1: the page would wait for ever.
    if (!(length > 0))
        return 1.0;
    // Position 45 of length 180 gives 0.25.
    return position / length;
}

CMoviePlayer::CMoviePlayer(const CFileSp& file)
{
    AVIFileInit();
    HWND parent = nullptr;
    HINSTANCE instance = nullptr;
    if (auto* host = dynamic_cast<CHostUlvraApp*>(CAppl::Appl())) {
        if (CHoCanvas* canvas = host->MainCanvas())
            parent = canvas->DestWindow();
        instance = host->AppInstance();
    }
    window = new (std::nothrow) MovieWindow(parent, instance, file.Path());
    if (!window)
        return;
    movieWidth = window->Width();
    movieHeight = window->Height();
    // Says only that the window object exists. A file that did not open still gives a valid
    // player, which then counts as finished at once.
    valid = 1;
}

CMoviePlayer::~CMoviePlayer()
{
    // The window must close before the AVIFile library is released.
    delete window;
    AVIFileExit();
}

long CMoviePlayer::SetRect(const CiRect& r)
{
    if (window)
        window->Place(r.left, r.top, r.right, r.bottom);
    return kUlvraNoError;
}

long CMoviePlayer::Play()
{
    if (window)
        window->Play();
    return kUlvraNoError;
}

double CMoviePlayer::Progress() { return window ? window->Progress() : 15.0; }

long EmptyHook(long) { return 0; }
