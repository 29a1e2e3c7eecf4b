// A two-dimensional cursor over a memory block: units in rows of a fixed
// stride. The move and lookup families of the one-dimensional cursor exist
// for each direction.
#pragma once

#include "CScanner.h"

class CiRect;

class CNavigator : public CBaseObject {
public:
    // bytesPerRow 0 means bytesPerUnit x unitsPerRow. With an area, the
    // cursor covers its rows and units of the block.
    CNavigator(CMemBlock* block, unsigned long bytesPerUnit, unsigned long unitsPerRow, const CiRect* area = nullptr,
               unsigned long bytesPerRow = 0);
    CNavigator(const CNavigator& other);
    CNavigator& operator=(const CNavigator& other);
    ~CNavigator() override;

    CMemBlock* MemBlock() const { return block; }
    char* B_() const { return base; }
    unsigned long BytesPerUnit() const { return bytesPerUnit; }
    unsigned long UnitsPerRow() const { return unitsPerRow; }
    unsigned long BytesPerRow() const { return bytesPerRow; }
    unsigned long R_() const { return bytesPerRow; }
    unsigned long TotalX() const { return totalX; }
    unsigned long TotalY() const { return totalY; }
    unsigned long TotalRows() const { return totalY; }
    unsigned long LimitX() const { return limitX; }
    unsigned long LimitY() const { return limitY; }
    unsigned long PosX() const { return posX; }
    unsigned long PosY() const { return posY; }
    unsigned long TotalBytes() const { return totalY * bytesPerRow; }
    unsigned long TotalUnits() const { return totalY * unitsPerRow; }
    bool IsValid() const { return valid && block && block->IsValid(); }

    unsigned long MapX(long i) const { return CCursorIndex::Wrap(i, totalX); }
    unsigned long MapX_(long i) const { return CCursorIndex::Clamp(i, limitX); }
    unsigned long MapY(long i) const { return CCursorIndex::Wrap(i, totalY); }
    unsigned long MapY_(long i) const { return CCursorIndex::Clamp(i, limitY); }
    unsigned long OffsetX(long d) const { return MapX(RelX_(d)); }
    unsigned long OffsetX_(long d) const { return MapX_(RelX_(d)); }
    unsigned long OffsetX_f(long d) const { return static_cast<unsigned long>(RelX_(d)); }
    unsigned long OffsetY(long d) const { return MapY(RelY_(d)); }
    unsigned long OffsetY_(long d) const { return MapY_(RelY_(d)); }
    unsigned long OffsetY_f(long d) const { return static_cast<unsigned long>(RelY_(d)); }

    void GoAbsX(unsigned long i) { posX = i < limitX ? i : limitX; }
    void GoAbsX_f(unsigned long i) { posX = i; }
    void GoAbsY(unsigned long i) { posY = i < limitY ? i : limitY; }
    void GoAbsY_f(unsigned long i) { posY = i; }
    void GoRelX(long d) { posX = OffsetX(d); }
    void GoRelX_(long d) { posX = OffsetX_(d); }
    void GoRelX_f(long d) { posX = OffsetX_f(d); }
    void GoRelY(long d) { posY = OffsetY(d); }
    void GoRelY_(long d) { posY = OffsetY_(d); }
    void GoRelY_f(long d) { posY = OffsetY_f(d); }

    bool Left() { return Back_(posX, limitX); }
    bool Right() { return Forward_(posX, limitX); }
    bool Up() { return Back_(posY, limitY); }
    bool Down() { return Forward_(posY, limitY); }
    bool Left_() { return BackStop_(posX); }
    bool Right_() { return ForwardStop_(posX, limitX); }
    bool Up_() { return BackStop_(posY); }
    bool Down_() { return ForwardStop_(posY, limitY); }
    void Home() { posX = posY = 0; }
    void End()
    {
        posX = limitX;
        posY = limitY;
    }

    char* At() const { return At(base, bytesPerRow); }
    char* AtRel(long dx, long dy) const { return AtRel(dx, dy, base, bytesPerRow); }
    char* AtRel_(long dx, long dy) const { return AtRel_(dx, dy, base, bytesPerRow); }
    char* AtRel_f(long dx, long dy) const { return AtRel_f(dx, dy, base, bytesPerRow); }
    char* AtAbs(unsigned long x, unsigned long y) const { return AtAbs(x, y, base, bytesPerRow); }

    // The same on another base address and row stride.
    char* At(char* b, unsigned long rowBytes) const { return AtAbs(posX, posY, b, rowBytes); }
    char* AtRel(long dx, long dy, char* b, unsigned long rowBytes) const
    {
        return AtAbs(OffsetX(dx), OffsetY(dy), b, rowBytes);
    }
    char* AtRel_(long dx, long dy, char* b, unsigned long rowBytes) const
    {
        return AtAbs(OffsetX_(dx), OffsetY_(dy), b, rowBytes);
    }
    char* AtRel_f(long dx, long dy, char* b, unsigned long rowBytes) const
    {
        return b + RelX_(dx) * static_cast<long>(bytesPerUnit) + RelY_(dy) * static_cast<long>(rowBytes);
    }
    char* AtAbs(unsigned long x, unsigned long y, char* b, unsigned long rowBytes) const
    {
        return b + x * bytesPerUnit + y * rowBytes;
    }

protected:
    CNavigator() = default;
    void Construct_(CMemBlock* block, unsigned long bytesPerUnit, unsigned long unitsPerRow, bool hasArea, long top,
                    long left, long bottom, long right, unsigned long bytesPerRow);

private:
    long RelX_(long d) const { return static_cast<long>(posX) + d; }
    long RelY_(long d) const { return static_cast<long>(posY) + d; }
    static bool Back_(unsigned long& p, unsigned long limit);
    static bool Forward_(unsigned long& p, unsigned long limit);
    static bool BackStop_(unsigned long& p);
    static bool ForwardStop_(unsigned long& p, unsigned long limit);

    CMemBlock* block = nullptr;
    char* base = nullptr;
    unsigned long bytesPerUnit = 0;
    unsigned long unitsPerRow = 0;
    unsigned long bytesPerRow = 0;
    unsigned long totalX = 0;
    unsigned long totalY = 0;
    unsigned long limitX = 0;
    unsigned long limitY = 0;
    unsigned long posX = 0;
    unsigned long posY = 0;
    bool valid = false;
};
