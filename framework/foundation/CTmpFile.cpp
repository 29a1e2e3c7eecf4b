#include "CTmpFile.h"

#include "UlvraSys.h"

CTmpFile::CTmpFile()
{
    if (MakeTemporarySpec(spec))
        return;
    if (Create(UlvraFourCC_(".ulv"), UlvraFourCC_(".tmp")))
        return;
    if (Open(kReadWrite)) {
        Delete();
        return;
    }
    valid = true;
}

CTmpFile::CTmpFile(const CTmpFile& other) : CFile()
{
    (void)other;
    Fatality_(__FILE__, __LINE__, "CFile: illegal copy constructor");
}

CTmpFile& CTmpFile::operator=(const CTmpFile&) { Fatality_(__FILE__, __LINE__, "CFile: illegal operator=()"); }

CTmpFile::~CTmpFile()
{
    if (!valid)
        return;
    Close();
    Delete();
    valid = false;
}
