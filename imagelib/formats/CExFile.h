// The base of every picture writer: a file on the target with the picture's
// size and resolution, and the operations each format implements.
#pragma once

#include "foundation/CFile.h"

class CExFile : public CFile {
public:
    explicit CExFile(const CFileSp& file);
    ~CExFile() override;

    virtual bool IsValid() { return valid != 0; }
    virtual bool IsReadyForRows() { return ready != 0; }
    // These two answer the width and the height: callers written against
    // the reader base ask them by these names.
    virtual long NumRows() { return width; }
    virtual long FileType() { return height; }
    virtual long Begin(long width, long height, unsigned char moreThan24Bits, float hdpi, float vdpi) = 0;
    virtual long WriteRow(char* row) = 0;
    virtual long Finish() { return 0; }

    long Width() const { return width; }
    long Height() const { return height; }
    float HDPI() const { return hdpi; }
    float VDPI() const { return vdpi; }
    unsigned char AlphaFlag() const { return alphaFlag; }
    long RowCounter() const { return rowCounter; }
    void SetRowCounter(long rows) { rowCounter = rows; }
    long PassCount() const { return passCount; }
    long PassIndex() const { return passIndex; }
    void SetPassIndex(long pass) { passIndex = pass; }
    bool TopDown() const { return topDown != 0; }

protected:
    unsigned char valid = 0;
    unsigned char ready = 0;
    unsigned char alphaFlag = 0;
    long width = 0;
    long height = 0;
    float hdpi = 72.0f;
    float vdpi = 72.0f;
    long rowCounter = 0;
    long passCount = 1;
    long passIndex = 0;
    unsigned char topDown = 1;
};
