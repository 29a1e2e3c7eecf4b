#include "document/ProgramReaders.h"

#include "document/CShowMovieGrabber.h"
#include "document/CShowPageReader.h"

CImFile* CreateShowPageReader(const CFileSp& file, long rowsPerRead, long)
{
    return new CShowPageReader(file, rowsPerRead);
}

CImFile* CreateShowMovieGrabber(const CFileSp& file, long rowsPerRead, long)
{
    return new CShowMovieGrabber(file, rowsPerRead);
}
