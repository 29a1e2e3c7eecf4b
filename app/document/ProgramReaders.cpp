#include "document/ProgramReaders.h"

#include "document/CShowPageReader.h"

#include <formats/CImFile.h>

#include <foundation/UlvraErrors.h>

namespace {

// A reader that knows its file's kind but cannot read it yet (movies).
class CUnreadableFile : public CImFile {
public:
    CUnreadableFile(const CFileSp& file, long rowsPerRead) : CImFile(file, rowsPerRead) { valid = 1; }
    CUnreadableFile(const CUnreadableFile&) = delete;
    CUnreadableFile& operator=(const CUnreadableFile&) = delete;
    ~CUnreadableFile() override = default;

    long ParseFile(long) override { return kUlvraErrInvalidFormat; }
    long SkipRows(long) override { return kUlvraErrInvalidFormat; }
    long ReadRows(char*, long) override { return kUlvraErrInvalidFormat; }
};

}  // namespace

CImFile* CreateShowPageReader(const CFileSp& file, long rowsPerRead, long)
{
    return new CShowPageReader(file, rowsPerRead);
}

CImFile* CreateShowMovieGrabber(const CFileSp& file, long rowsPerRead, long)
{
    return new CUnreadableFile(file, rowsPerRead);
}
