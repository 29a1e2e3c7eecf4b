/*
 * Puts two picture readers into the image library's registry, each entry joining a type code and
 * an extension to the factory that makes the reader.
 */
#include "playback/ProgramReaders.h"

#include "playback/CShowMovieGrabber.h"
#include "playback/CShowPageReader.h"

#include <formats/COmbrix_InternalRW.h>

namespace {

void RegisterReader(long type, long extension, const char* name, ReaderFactory factory)
{
    // A type the registry already knows keeps its reader, so running RegisterProgramReaders again
    // adds nothing.
    if (COmbrix_InternalRW::FindReaderIndexByType(type, 0) >= 0)
        return;
    COmbrix_InternalRW::InitializeReader_Custom(type, extension, name, factory);
}

}  // namespace

CImFile* CreateShowPageReader(const CFileSp& file, long rowsPerRead, long)
{
    return new CShowPageReader(file, rowsPerRead);
}

CImFile* CreateShowMovieGrabber(const CFileSp& file, long rowsPerRead, long)
{
    return new CShowMovieGrabber(file, rowsPerRead);
}

void RegisterProgramReaders()
{
    RegisterReader(kShowPageType, kShowPageExtension, "Nolvex Layout page format", &CreateShowPageReader);
    RegisterReader(kMovieType, kMovieExtension, "AVI Movie format", &CreateShowMovieGrabber);
}
