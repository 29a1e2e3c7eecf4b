// The program's reader of movies for the image library: a movie comes in as
// its first frame, fully opaque, at the movie's frame size.
#pragma once

#include "playback/CShowPageReader.h"

class CShowMovieGrabber : public CHeldImageReader {
public:
    // Opens the file for reading; not valid when it does not open.
    CShowMovieGrabber(const CFileSp& file, long rowsPerRead);
    ~CShowMovieGrabber() override;

    // 15 when not valid or not open; 2 for a file that is no movie the
    // frame grabber can read; a full parse holds frame 0.
    long ParseFile(long mode) override;
    long SkipRows(long n) override;
};
