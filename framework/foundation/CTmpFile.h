// A file under a fresh temporary name, open for reading and writing for the
// object's life, and deleted with it.
#pragma once

#include "CFile.h"

class CTmpFile : public CFile {
public:
    CTmpFile();
    CTmpFile(const CTmpFile&);
    CTmpFile& operator=(const CTmpFile&);
    ~CTmpFile() override;

    bool IsValid() const { return valid; }

private:
    bool valid = false;
};
