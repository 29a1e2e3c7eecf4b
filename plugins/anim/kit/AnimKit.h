// What the animation plug-ins share: an animator that draws every glyph of
// its text in a pose (an offset, an opacity and a scale) that the animation
// gives for each glyph and moment, and the two exports made from a table of
// animations.
//
// The moment: with the delay d in seconds (of the page's five-second
// animation) and the speed s, the animation's own progress is
// clamp((progress - d / 5) / (1 - d / 5) x s, 0, 1); an exit animation
// shows the entry's poses backwards. Every frame draws the whole text and
// reports what it covered in this frame and in the one before, so that the
// host restores and shows both. Only whole numbers and plain IEEE float
// operations are used, so that every build draws the same frames.
#pragma once

#include <anim/AnimPlugIn.h>

#include <foundation/CiRect.h>

#include <cstddef>

class CAnimChar;

namespace animkit {

struct SPose {
    float dx = 0.0f;
    float dy = 0.0f;
    float opacity = 1.0f;  // 0 to 1
    float scale = 1.0f;    // about the text's middle
};

// Where the text lies, for the poses: the text's layout box on the page, the
// image's size and the text's line height.
struct SStage {
    CiRect box;
    long imageWidth = 0;
    long imageHeight = 0;
    long lineHeight = 0;
};

class CKitAnimator : public CAnimator {
public:
    CKitAnimator(CElem* element, CAnimString* text, unsigned char optionB, unsigned char optionA,
                 C2Vector speedAndDelay, bool exit);

    long Rewind() override;
    long Animate(CImage* image, float progress, CDynTable<CiRect>* dirty) final;

    // The animation's own progress at the page's progress.
    float LocalProgress(float progress) const;

protected:
    // The pose of glyph `order` of `count` (in the order the animation takes
    // them) at t, 0 before the entry and 1 at rest.
    virtual void Pose(unsigned long order, unsigned long count, float t, const SStage& stage,
                      SPose& pose) const = 0;

    unsigned char optionA = 0;
    unsigned char optionB = 0;

private:
    bool DrawGlyph(CImage* image, CAnimChar& glyph, const C2iVector& base, const SPose& pose, const SStage& stage,
                   CiRect& drawn) const;

    CElem* element = nullptr;
    CAnimString* text = nullptr;
    float speed = 1.0f;
    float delay = 0.0f;
    bool exit = false;
    CiRect lastDrawn;
};

// Ease-out: fast at first, slowing to rest at 1.
float EaseOut(float t);
float Clamp01(float t);
// Glyph `order`'s own progress when the glyphs start one after another
// across the first `spread` of t, each taking the rest.
float Staggered(float t, unsigned long order, unsigned long count, float spread);

// One animation of a library: its internal name, where it may be used, and
// its maker.
using MakeProc = CAnimator* (*)(CElem*, CAnimString*, unsigned char optionB, unsigned char optionA, C2Vector,
                                bool exit);
struct SKitEntry {
    const char* name;
    bool entry;
    bool exit;
    bool notRandom;
    MakeProc make;  // null: the text at rest, as for "No Animation"
    bool leaving;   // the exit form of its animation
};

template <class T>
CAnimator* Make(CElem* element, CAnimString* text, unsigned char optionB, unsigned char optionA, C2Vector sd,
                bool exit)
{
    return new T(element, text, optionB, optionA, sd, exit);
}

// The records of the table, ended by a record whose first byte is 0, in
// `out` (count + 1 records).
void FillRecords(const SKitEntry* entries, size_t count, SAnimRec* out);
// The animator for a name of the table or "No Animation"; null for any
// other name.
CAnimator* Construct(const SKitEntry* entries, size_t count, const char* name, CElem* element, CAnimString* text,
                     unsigned char optionB, unsigned char optionA, C2Vector speedAndDelay);

}  // namespace animkit

#define ORVANE_ANIM_EXPORT extern "C" __attribute__((visibility("default")))

// The two exports of a library whose table is kEntries.
#define ORVANE_ANIM_LIBRARY(kEntries)                                                                        \
    ORVANE_ANIM_EXPORT const SAnimRec* AnimList_()                                                           \
    {                                                                                                        \
        static SAnimRec records[std::size(kEntries) + 1];                                                    \
        static const bool filled = (animkit::FillRecords(kEntries, std::size(kEntries), records), true);     \
        (void)filled;                                                                                        \
        return records;                                                                                      \
    }                                                                                                        \
    ORVANE_ANIM_EXPORT CAnimator* Constructor_(char* name, CElem* element, CAnimString* text,                \
                                               unsigned char optionB, unsigned char optionA, C2Vector sd,    \
                                               unsigned char)                                                \
    {                                                                                                        \
        return animkit::Construct(kEntries, std::size(kEntries), name, element, text, optionB, optionA, sd); \
    }
