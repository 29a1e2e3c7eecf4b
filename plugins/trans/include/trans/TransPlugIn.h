// The interface between the program and its transition plug-ins: shared
// objects in keloos/trans beside the program that export two C functions,
// TransList_ and Constructor_, and make transition objects derived from
// CBaseTransition. The program and every plug-in are built from this one
// header; plug-ins link the framework core only.
//
// A transition turns the picture of its "from" image into that of its "to"
// image while SetProgress runs from 0 to 1 (the hosts also call it with
// values past 1, which count as 1). Each call draws what it needs into the
// destination image and rebuilds the update table: the areas a host brings
// on screen, in order.
#pragma once

#include <foundation/CBaseObject.h>
#include <foundation/CDynTable.h>
#include <foundation/CiRect.h>

#include <cstdint>
#include <cstring>

class CImage;

// One area to bring on screen after a SetProgress call: a 40-byte record of
// 32-bit fields in the machine's byte order, written and read field by
// field: kind at 0, the first rectangle at 4 (top, left, bottom, right),
// the second at 20, the colour (0xAARRGGBB, fills only) at 36.
struct STransUpdateRec {
    enum EKind : int32_t {
        kDestination = 0,  // the first rectangle of the destination image to the second on screen
        kFrom = 1,         // the same from the "from" image
        kTo = 2,           // the same from the "to" image
        kFill = 3,         // the rectangle filled with the colour
    };
    static constexpr unsigned long kSize = 40;

    unsigned char bytes[kSize];

    int32_t Kind() const { return Get(0); }
    CiRect First() const { return CiRect(Get(4), Get(8), Get(12), Get(16)); }
    CiRect Second() const { return CiRect(Get(20), Get(24), Get(28), Get(32)); }
    uint32_t Colour() const { return uint32_t(Get(36)); }

    void Set(int32_t kind, const CiRect& first, const CiRect& second, uint32_t colour)
    {
        Put(0, kind);
        PutRect(4, first);
        PutRect(20, second);
        Put(36, int32_t(colour));
    }

private:
    int32_t Get(unsigned offset) const
    {
        int32_t v;
        std::memcpy(&v, bytes + offset, sizeof v);
        return v;
    }
    void Put(unsigned offset, int32_t v) { std::memcpy(bytes + offset, &v, sizeof v); }
    void PutRect(unsigned offset, const CiRect& r)
    {
        Put(offset, r.top);
        Put(offset + 4, r.left);
        Put(offset + 8, r.bottom);
        Put(offset + 12, r.right);
    }
};
static_assert(sizeof(STransUpdateRec) == STransUpdateRec::kSize, "an update record is 40 bytes");

using CTransUpdateTable = CDynTable<STransUpdateRec>;

// The base of every transition object. The host uses these members only:
// the two virtual operations in this order, the deleting destructor and
// SetProgress, then the base duration, the update table and the valid flag.
// Everything is inline, so that a plug-in needs nothing of the program.
class CBaseTransition : public CBaseObject {
public:
    CBaseTransition() = default;
    CBaseTransition(const CBaseTransition&) = delete;
    CBaseTransition& operator=(const CBaseTransition&) = delete;
    ~CBaseTransition() override { delete updateTable; }

    virtual void SetProgress(float t) = 0;

    // Seconds at the middle speed; the host scales them by a slide's speed.
    float baseDuration = 1.0f;
    // Owned; refilled by every SetProgress.
    CTransUpdateTable* updateTable = nullptr;
    // Set by the plug-in when the object was made completely.
    unsigned char valid = 0;
};

// What a plug-in library exports, by these names, with C linkage; the
// third is optional.
inline constexpr const char* kTransListExport = "TransList_";
inline constexpr const char* kTransConstructorExport = "Constructor_";
inline constexpr const char* kTransAfreshExport = "TransDrawsAfresh_";
// The names of the library's transitions, separated by ';'; the text stays
// the library's.
using TransListProc = const char* (*)();
// A new transition for one of those names, or null. The destination is
// what the host shows; "from" holds the outgoing picture, "to" the
// incoming one.
using TransConstructorProc = CBaseTransition* (*)(char* name, CImage* destination, CImage* from, CImage* to);
// Nonzero when the named transition draws every frame afresh from its two
// pictures, as long as they are at least the destination's size: each
// SetProgress writes every pixel of the destination areas that its
// destination and fill records name, never reads what the destination held
// before the call, and changes no other pixel. A host may then hand it
// destinations that hold an older frame (two screen images taking turns),
// and bring the rest over from the newer one. A library without the export
// makes no such promise.
using TransAfreshProc = int (*)(const char* name);
