/*
 * Shared machinery for the text animation plug-ins. A plug-in's table of entries feeds both
 * FillRecords, which writes the records the host reads, and Construct, which makes the animator
 * for a chosen name. For a frame, Animate turns the page's progress into the animation's own time,
 * asks the derived class's Pose where and how a glyph stands, and lets DrawGlyph blend it into the
 * page image. The area drawn is remembered from one frame to the next, so an animator must be
 * given its frames one after another.
 */
#include "AnimKit.h"

#include "playback/CAnimString.h"
#include "playback/CElem.h"

#include <foundation/CAppl.h>
#include <foundation/CSpoolSys.h>

#include <imaging/CImage.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

namespace animkit {
namespace {

// The page's animation lasts five seconds.
constexpr float kPageSeconds = 5.0f;
// A delay never leaves less than this much of the page for the animation.
constexpr float kLatestStart = 0.95f;

// Rounds 2.5 to 3 and -2.5 to -3. NaN gives 0, and the clamp keeps the value within a 32-bit long,
// since converting a float out of range is undefined.
long RoundHalfAway(float v)
{
    if (!(v == v))
        return 0;
    const float limit = 1.0e9f;
    v = std::clamp(v, -limit, limit);
    return long(v < 0 ? v - 0.5f : v + 0.5f);
}

// An empty box takes r as it stands; a plain union would stretch to wherever the empty box lies.
void Unite(CiRect& box, const CiRect& r)
{
    if (r.Empty())
        return;
    if (box.Empty()) {
        box = r;
        return;
    }
    box = CiRect(std::min(box.top, r.top), std::min(box.left, r.left), std::max(box.bottom, r.bottom),
                 std::max(box.right, r.right));
}

CiRect Clipped(const CiRect& r, long width, long height)
{
    CiRect c(std::max<long>(r.top, 0), std::max<long>(r.left, 0), std::min<long>(r.bottom, height),
             std::min<long>(r.right, width));
    return c.Empty() ? CiRect() : c;
}

// The source resampled by scale, nearest pixel; its origin scaled too.
std::unique_ptr<CImage> Scaled(CImage* source, float scale)
{
    // At least one pixel a side, so a small glyph scaled far down still makes an image.
    const long w = std::max(1L, RoundHalfAway(float(source->Width()) * scale));
    const long h = std::max(1L, RoundHalfAway(float(source->Height()) * scale));
    CAppl* appl = CAppl::Appl();
    std::unique_ptr<CImage> out(new CImage(CImCreation(appl ? appl->SpObjectsEnv() : nullptr,
                                                       static_cast<unsigned long>(w), static_cast<unsigned long>(h))));
    if (!out || !out->IsValid())
        return nullptr;
    {
        CiRect all = source->TotalArea();
        CImNavigator from(source, &all, 0);
        CImNavigator to(out.get(), nullptr, 1);
        const CImRowView f = from.View(), t = to.View();
        if (f.Empty() || t.Empty())
            return nullptr;
        for (unsigned long y = 0; y < t.height; ++y) {
            // Going from 100 rows to 50, target row 10 reads source row 20. The minimum keeps the
            // index on the last source row.
            const unsigned long sy = std::min(f.height - 1, static_cast<unsigned long>(y * f.height / t.height));
            const uint32_t* in = f.Words(sy);
            uint32_t* row = t.Words(y);
            for (unsigned long x = 0; x < t.width; ++x)
                row[x] = in[std::min(f.width - 1, static_cast<unsigned long>(x * f.width / t.width))];
        }
    }
    const C2iVector o = source->LogicalOrigin();
    out->SetLogicalOrigin(
        C2iVector(int32_t(RoundHalfAway(float(o.x) * scale)), int32_t(RoundHalfAway(float(o.y) * scale))));
    return out;
}

}  // namespace

// NaN fails every comparison and would pass through the clamp, so it is turned into 0 first.
float Clamp01(float t)
{
    if (!(t == t))
        return 0.0f;
    return std::clamp(t, 0.0f, 1.0f);
}

// Starts fast and slows towards 1: at 0.5 it has already reached 1 - 0.125 = 0.875.
float EaseOut(float t)
{
    t = Clamp01(t);
    const float u = 1.0f - t;
    return 1.0f - u * u * u;
}

// Gives glyphs equal time with shifted starts. With 5 glyphs and a spread of 0.5, the third (order
// 2) runs from 0.25 to 0.75 and the last from 0.5 to 1. Spread must stay below 1, or the divisor
// is no longer positive.
float Staggered(float t, unsigned long order, unsigned long count, float spread)
{
    if (count <= 1)
        return Clamp01(t);
    const float start = spread * float(order) / float(count - 1);
    return Clamp01((t - start) / (1.0f - spread));
}

CKitAnimator::CKitAnimator(CElem* e, CAnimString* s, unsigned char b, unsigned char a, C2Vector sd, bool leaving)
    : optionA(a), optionB(b), element(e), text(s), speed(sd.x), delay(sd.y), exit(leaving)
{
    // Written as a negated comparison so that NaN is caught as well; an unusable speed becomes 1
    // and an unusable delay 0.
    if (!(speed > 0.0f) || !std::isfinite(speed))
        speed = 1.0f;
    if (!(delay > 0.0f) || !std::isfinite(delay))
        delay = 0.0f;
    valid = 1;
}

long CKitAnimator::Rewind()
{
    lastDrawn = CiRect();
    return 0;
}

// A delay of 1 second starts the animation at 0.2 of the page. At progress 0.6 half of the
// remaining time is gone, which gives 0.5 at speed 1 and 1 at speed 2.
float CKitAnimator::LocalProgress(float progress) const
{
    const float start = std::min(delay / kPageSeconds, kLatestStart);
    return Clamp01((Clamp01(progress) - start) / (1.0f - start) * speed);
}

// Returns false when scaling or blending fails. A glyph with no image, or one too faint or too
// small to show, counts as drawn.
bool CKitAnimator::DrawGlyph(CImage* image, CAnimChar& glyph, const C2iVector& base, const SPose& pose,
                             const SStage& stage, CiRect& drawn) const
{
    CImage* source = glyph.GlyphWithShadow() ? glyph.GlyphWithShadow() : static_cast<CImage*>(glyph.Glyph());
    if (!source)
        return true;
    // Opacity becomes a level from 0 to 256, so 0.5 is 128; 256 takes the blend without a level.
    const long level = RoundHalfAway(Clamp01(pose.opacity) * 256.0f);
    if (level <= 0)
        return true;
    float gx = float(base.x) + glyph.X();
    float gy = float(base.y) + glyph.Y();
    std::unique_ptr<CImage> scaled;
    if (pose.scale != 1.0f) {
        if (!(pose.scale > 0.01f))
            return true;
        const float cx = float(stage.box.left + stage.box.right) * 0.5f;
        const float cy = float(stage.box.top + stage.box.bottom) * 0.5f;
        // Positions shrink towards the middle of the whole text, so the glyphs keep their
        // arrangement: with the centre at 100 and scale 0.5, a glyph at 140 moves to 120.
        gx = cx + (gx - cx) * pose.scale;
        gy = cy + (gy - cy) * pose.scale;
        scaled = Scaled(source, pose.scale);
        if (!scaled)
            return false;
        source = scaled.get();
    }
    const C2iVector p(int32_t(RoundHalfAway(gx + pose.dx)), int32_t(RoundHalfAway(gy + pose.dy)));
    // The glyph's image is placed by moving its own origin. The text's image serves later frames
    // too, so the origin must be put back after the blend, and the area read before that.
    const C2iVector saved = source->LogicalOrigin();
    source->SetLogicalOrigin(C2iVector(saved.x + p.x, saved.y + p.y));
    const CiRect area = source->LogicalTotalArea();
    const bool ok = level >= 256 ? image->BlendIVs(source) != 0
                                 : image->BlendIVs(static_cast<unsigned long>(level), source) != 0;
    source->SetLogicalOrigin(saved);
    Unite(drawn, Clipped(area, stage.imageWidth, stage.imageHeight));
    // Nothing of the glyph on the image is no failure.
    return ok || Clipped(area, stage.imageWidth, stage.imageHeight).Empty();
}

long CKitAnimator::Animate(CImage* image, float progress, CDynTable<CiRect>* dirty)
{
    if (!image)
        return 0;
    const CiRect place = element ? element->Rect() : CiRect();
    const C2iVector base(place.left, place.top);
    SStage stage;
    stage.imageWidth = long(image->Width());
    stage.imageHeight = long(image->Height());
    CiRect drawn;
    if (text && text->GlyphCount() > 0) {
        const CiRect& box = text->LayoutBox();
        stage.box = CiRect(box.top + base.y, box.left + base.x, box.bottom + base.y, box.right + base.x);
        stage.lineHeight = text->LineHeight();
        const float local = LocalProgress(progress);
        // An exit runs the same pose backwards: a quarter of the way through, t is 0.75.
        const float t = exit ? 1.0f - local : local;
        const unsigned long count = text->GlyphCount();
        for (unsigned long i = 0; i < count; ++i) {
            CAnimChar* glyph = text->Glyph(i);
            if (!glyph)
                continue;
            SPose pose;
            // Option A reverses the order: of 5 glyphs, the first gets order 4.
            Pose(optionA ? count - 1 - i : i, count, t, stage, pose);
            if (!DrawGlyph(image, *glyph, base, pose, stage, drawn))
                return 9;
        }
    }
    if (dirty) {
        // The previous frame's area is reported as well, because glyphs that moved or faded leave
        // it to be repainted.
        if (lastDrawn.NotEmpty())
            dirty->AddItems(&lastDrawn, 1);
        if (drawn.NotEmpty())
            dirty->AddItems(&drawn, 1);
    }
    lastDrawn = drawn;
    return 0;
}

namespace {

// The text at rest at every moment.
class CAtRest final : public CKitAnimator {
public:
    using CKitAnimator::CKitAnimator;

protected:
    void Pose(unsigned long, unsigned long, float, const SStage&, SPose&) const override {}
};

}  // namespace

// The out array must have room for count + 1 records: the last stays zeroed, and its first byte of
// 0 ends the list.
void FillRecords(const SKitEntry* entries, size_t count, SAnimRec* out)
{
    for (size_t i = 0; i <= count; ++i) {
        SAnimRec& r = out[i];
        std::memset(r.bytes, 0, sizeof r.bytes);
        if (i == count)
            break;
        // At most 63 characters are copied over the zeroed bytes, so the name keeps its
        // terminator.
        std::strncpy(reinterpret_cast<char*>(r.bytes), entries[i].name, SAnimRec::kNameSize - 1);
        r.bytes[SAnimRec::kEntry] = entries[i].entry ? 1 : 0;
        r.bytes[SAnimRec::kExit] = entries[i].exit ? 1 : 0;
        r.bytes[SAnimRec::kNotRandom] = entries[i].notRandom ? 1 : 0;
    }
}

// Returns a new object that the caller owns, or null for a null or unknown name. The no-animation
// name is tested before the table, so it works even in a library that does not list it.
CAnimator* Construct(const SKitEntry* entries, size_t count, const char* name, CElem* element, CAnimString* text,
                     unsigned char optionB, unsigned char optionA, C2Vector speedAndDelay)
{
    if (!name)
        return nullptr;
    if (std::strcmp(name, kNoAnimationName) == 0)
        return new CAtRest(element, text, optionB, optionA, speedAndDelay, false);
    for (size_t i = 0; i < count; ++i) {
        if (std::strcmp(entries[i].name, name) != 0)
            continue;
        CAnimator* made = entries[i].make
            ? entries[i].make(element, text, optionB, optionA, speedAndDelay, entries[i].leaving)
            : new CAtRest(element, text, optionB, optionA, speedAndDelay, false);
        // The animation shows itself off on its own name, in the middle.
        if (made)
            std::strncpy(made->sampleText, entries[i].name, CAnimator::kSampleTextSize - 1);
        return made;
    }
    return nullptr;
}

}  // namespace animkit
