// A movie slide's AVI file played in an MCI movie window over the show,
// without a play bar, and the movie page's player around it, which places
// the window, starts it and reports how far it has played.
#pragma once

#include <foundation/CBaseObject.h>
#include <foundation/CFileSp.h>
#include <foundation/CiRect.h>

#include <win32/Win32Types.h>

class MovieWindow {
public:
    // The window on the file: hidden, seeked to the start and shown again;
    // open when that seek succeeded.
    MovieWindow(HWND parent, HINSTANCE instance, const char* path);
    MovieWindow(const MovieWindow&) = delete;
    MovieWindow& operator=(const MovieWindow&) = delete;
    ~MovieWindow();

    void Close();
    // 0, or 15 when the window is not open or cannot be moved.
    long Place(long left, long top, long right, long bottom);
    // The window's answer, or 15 when not open.
    long Play();
    // Position over length: 1 at the end; 15.0 when not open. A movie
    // without frames counts as played, so that no one waits for it.
    double Progress();

    bool IsOpen() const { return open != 0; }
    HWND Window() const { return window; }
    long Width() const { return width; }
    long Height() const { return height; }

private:
    long open = 0;
    HWND window = nullptr;
    long width = 0;
    long height = 0;
};

class CMoviePlayer : public CBaseObject {
public:
    // The window on the file, a child of the host canvas's window.
    explicit CMoviePlayer(const CFileSp& file);
    CMoviePlayer(const CMoviePlayer&) = delete;
    CMoviePlayer& operator=(const CMoviePlayer&) = delete;
    ~CMoviePlayer() override;

    bool IsValid() const { return valid != 0; }
    long SetRect(const CiRect& r);
    long Play();
    double Progress();
    bool IsFinished() { return Progress() >= 1.0; }

    long MovieWidth() const { return movieWidth; }
    long MovieHeight() const { return movieHeight; }
    MovieWindow* Window() const { return window; }

private:
    unsigned char valid = 0;
    MovieWindow* window = nullptr;
    long movieWidth = 0;
    long movieHeight = 0;
};

// The hook that the movie page's wait and the player's transition loop call
// once a pass; it does nothing.
long EmptyHook(long);
