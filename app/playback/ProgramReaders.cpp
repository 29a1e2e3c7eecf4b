#include "playback/ProgramReaders.h"

#include "playback/CShowMovieGrabber.h"
#include "playback/CShowPageReader.h"

CImFile* CreateShowPageReader(const CFileSp& file, long rowsPerRead, long)
{
    return new CShowPageReader(file, rowsPerRead);
}

CImFile* CreateShowMovieGrabber(const CFileSp& file, long rowsPerRead, long)
{
    return new CShowMovieGrabber(file, rowsPerRead);
}
