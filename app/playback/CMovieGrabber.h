// Still pictures out of an AVI movie: the first frame for a movie's
// thumbnail and pebble, and any frame, chosen by a fraction of the movie's
// length, for a movie page. Frames are decoded as 24-bit packed bitmaps and
// converted into images. A grabber is made for one use and deleted.
#pragma once

#include <foundation/CBaseObject.h>
#include <foundation/CiRect.h>

#include <win32/Win32Video.h>

class CFileSp;
class CImage;

class CMovieGrabber : public CBaseObject {
public:
    // The file, or its namesake in the open show's media folder when it is
    // not where the spec says; valid when it opened with a frame decoder.
    explicit CMovieGrabber(const CFileSp& file);
    CMovieGrabber(const CMovieGrabber&) = delete;
    CMovieGrabber& operator=(const CMovieGrabber&) = delete;
    ~CMovieGrabber() override;

    bool IsValid() const { return valid != 0; }

    // 0, or 2 after the user was told (texts 18, 19, 20) that the file is
    // no movie, has no pictures or no decoder for them. The owner is not used.
    long Open(HWND owner, const char* path);
    long FrameRect(CiRect& out) const;
    // A new image of the frame size holding frame truncate(last frame x t);
    // the caller owns it. 9 when it cannot be made or the frame decoded.
    long GrabFrame(CImage** out, float t);
    // The frame centred in dest: a larger one is cut evenly on both sides, a
    // smaller one leaves dest's border as it was.
    long GrabFrameInto(float t, CImage* dest);

    long FrameWidth() const { return frameWidth; }
    long FrameHeight() const { return frameHeight; }
    long BitDepth() const { return bitDepth; }
    long LastFrame() const { return lastFrame; }
    const CFileSp* FileSpec() const { return fileSpec; }

private:
    unsigned char valid = 0;
    long frameWidth = 0;
    long frameHeight = 0;
    long bitDepth = 0;
    CFileSp* fileSpec = nullptr;
    long lastFrame = -1;
    PAVIFILE aviFile = nullptr;
    PAVISTREAM videoStream = nullptr;
    PGETFRAME frames = nullptr;
};
