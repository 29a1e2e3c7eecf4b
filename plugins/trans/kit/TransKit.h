// What the transition plug-ins share: a base that turns the host's progress
// into whole steps, keeps the update table and writes its records clipped
// to the images, and the two exports made from a table of names.
//
// Progress runs in whole steps of 1/65536 and the drawing in whole numbers
// or plain IEEE arithmetic (no fast-math, no processor-specific forms), so
// that a frame comes out the same with every compiler and every build; the
// golden frames of the tests hold that.
#pragma once

#include "CBandPool.h"

#include <trans/TransPlugIn.h>

#include <imaging/CImage.h>

#include <cstdint>
#include <iterator>
#include <string>

namespace transkit {

inline constexpr int32_t kOne = 65536;

// t clamped to 0..1 (NaN is 0), in steps of 1/65536.
int32_t ProgressSteps(float t);
// a + (b - a) * p / kOne, rounded toward a.
int64_t Mix(int64_t a, int64_t b, int32_t p);
// The largest r with r * r <= v (0 for v <= 0).
int64_t ISqrt(int64_t v);
// The blend level of the framework's kernels (0..256) for a progress.
unsigned long BlendLevel(int32_t p);

// The rows of a view from `first` on, `count` of them.
inline CImRowView RowsOf(const CImRowView& v, long first, long count)
{
    return CImRowView(v.Row(static_cast<unsigned long>(first)), static_cast<unsigned long>(v.bytesPerRow), v.width,
                      static_cast<unsigned long>(count));
}

// Holds the origin and active area of an image for an operation: origin
// (0, 0), the whole image active; put back at the end.
class CWholeImage {
public:
    explicit CWholeImage(CImage* image) : saver(image, C2iVector(0, 0), 1) {}

private:
    CImStSaver saver;
};

class CKitTransition : public CBaseTransition {
public:
    // Valid when the three images are there and the table could be made.
    CKitTransition(CImage* destination, CImage* from, CImage* to, float seconds);

    // Empties the table and draws the frame for the clamped progress.
    void SetProgress(float t) final;

protected:
    virtual void Draw(int32_t p) = 0;

    long Width() const { return long(destination->Width()); }
    long Height() const { return long(destination->Height()); }
    CiRect Whole() const { return destination->TotalArea(); }

    // An area of the destination, drawn into it, to bring on screen as it is.
    void AddDestination(const CiRect& area);
    // An area of "from" (or "to") brought on screen moved to `at`'s top-left;
    // both are clipped together to the source and the destination.
    void AddFrom(const CiRect& area, const C2iVector& at) { AddSource(STransUpdateRec::kFrom, from, area, at); }
    void AddTo(const CiRect& area, const C2iVector& at) { AddSource(STransUpdateRec::kTo, to, area, at); }
    // A fill of the destination's area with the colour; the destination is
    // filled too, so that it always holds what the screen shows.
    void AddFill(const CiRect& area, uint32_t colour);

    // The whole destination becomes the copy of a source (over their overlap).
    void CopyWhole(CImage* source);
    // The destination becomes the blend of the two pictures at a level of
    // 0..256, as the image's three-image blend makes it, band by band.
    void CrossFade(unsigned long level);

    // Draws over the area the three pictures share, each held whole and seen
    // from that area's top-left: draw (destination rows, from rows, to rows);
    // then brings the area on screen. Nothing when they share nothing or one
    // cannot be held.
    template <class Draw> void DrawShared(Draw&& draw)
    {
        const CiRect all = CiRect::Intersection(Whole(), from->TotalArea(), to->TotalArea());
        if (HoldShared(draw))
            AddDestination(all);
    }
    // The same without bringing anything on screen; false when nothing was
    // drawn.
    template <class Draw> bool HoldShared(Draw&& draw)
    {
        const CiRect all = CiRect::Intersection(Whole(), from->TotalArea(), to->TotalArea());
        if (!all.NotEmpty())
            return false;
        CWholeImage keepDestination(destination);
        CWholeImage keepFrom(from);
        CWholeImage keepTo(to);
        CImNavigator out(destination, &all, 1);
        CImNavigator a(from, &all, 0);
        CImNavigator b(to, &all, 0);
        if (!out.IsValid() || !a.IsValid() || !b.IsValid())
            return false;
        draw(out.View(), a.View(), b.View());
        return true;
    }

    // band(first, last, slot) over pieces of [0, count) on this library's
    // threads (CBandPool); slot < BandSlots() picks the thread's scratch.
    template <class Band> static void Bands(long count, Band&& band) { CBandPool::Shared().Run(count, band); }
    static unsigned BandSlots() { return CBandPool::Shared().Threads(); }

    CImage* destination;
    CImage* from;
    CImage* to;

private:
    void AddSource(int32_t kind, CImage* source, const CiRect& area, const C2iVector& at);
    void Add(int32_t kind, const CiRect& first, const CiRect& second, uint32_t colour);
};

// The outgoing picture turns into one colour at the middle, out of which
// the incoming one comes.
class CFadeThroughColour : public CKitTransition {
protected:
    CFadeThroughColour(CImage* d, CImage* f, CImage* t, uint32_t colour)
        : CKitTransition(d, f, t, 1.5f), colour(colour)
    {
    }

private:
    void Draw(int32_t p) final;

    uint32_t colour;
};

using TransMaker = CBaseTransition* (*)(CImage* destination, CImage* from, CImage* to);

template <class T> CBaseTransition* Make(CImage* destination, CImage* from, CImage* to)
{
    return new T(destination, from, to);
}

struct STransEntry {
    const char* name;
    TransMaker make;
};

// The exports of a library with these entries: the names joined by ';'
// (the library keeps the text), and the transition of a name.
std::string JoinNames(const STransEntry* entries, unsigned long count);
CBaseTransition* Construct(const STransEntry* entries, unsigned long count, const char* name,
                           CImage* destination, CImage* from, CImage* to);
bool Offers(const STransEntry* entries, unsigned long count, const char* name);

}  // namespace transkit

#define ORVANE_TRANS_EXPORT extern "C" __attribute__((visibility("default")))

// The exports of a library made from its table of entries. Every kit
// transition draws its frames afresh from its pictures: with pictures the
// destination's size, it writes every pixel it names from "from" and "to"
// alone, and no other.
#define ORVANE_TRANS_LIBRARY(kEntries)                                                                        \
    ORVANE_TRANS_EXPORT const char* TransList_()                                                              \
    {                                                                                                         \
        static const std::string names = transkit::JoinNames(kEntries, std::size(kEntries));                 \
        return names.c_str();                                                                                 \
    }                                                                                                         \
    ORVANE_TRANS_EXPORT CBaseTransition* Constructor_(char* name, CImage* destination, CImage* from, CImage* to) \
    {                                                                                                         \
        return transkit::Construct(kEntries, std::size(kEntries), name, destination, from, to);              \
    }                                                                                                         \
    ORVANE_TRANS_EXPORT int TransDrawsAfresh_(const char* name)                                               \
    {                                                                                                         \
        return transkit::Offers(kEntries, std::size(kEntries), name) ? 1 : 0;                                 \
    }
