// A glyph image that several glyphs of a text may share: its use count is
// the number of further glyphs that hold it. A glyph deletes the image only
// when the count is 0, and lowers the count otherwise.
#pragma once

#include <imaging/CImage.h>

class CRefImage : public CImage {
public:
    CRefImage(const CImCreation& creation, const CImParms& parms);
    CRefImage(const CRefImage&) = delete;
    CRefImage& operator=(const CRefImage&) = delete;
    ~CRefImage() override;

    // A new valid program image (document/ProgramImages.h) of that size with
    // use count 0, or null.
    static CRefImage* New(unsigned long width, unsigned long height);

    long UseCount() const { return useCount; }
    void SetUseCount(long n) { useCount = n; }
    void AddUse() { ++useCount; }
    void DropUse()
    {
        if (useCount > 0)
            --useCount;
    }

private:
    long useCount = 0;
};
