// The blend, blur and scroll members: each clips, holds and hands the held
// blocks to one kernel, which carries the pixel rule, the shortcuts that stay
// within the block and the hand-over to the MMX forms.
#include "CImage.h"

#include "CImBlend.h"
#include "CImBlur.h"
#include "mmx64.h"

#include "foundation/CMemPool.h"
#include "foundation/UlvraErrors.h"

namespace {

CImPlane Plane(const CImRowView& v) { return CImPlane { v.first, intptr_t(v.bytesPerRow) }; }

// The overlap with a source, held (this changed, the source read), then
// op(this part, source part, width, height).
template <class Op> unsigned char WithSource(CImage* self, CImage* source, Op op)
{
    CiRect mine, theirs;
    if (!source || !self->SetupAreas(mine, theirs, *source))
        return 1;
    CImNavigator d(self, &mine, 1, 0, nullptr);
    if (!d.IsValid())
        return 0;
    CImNavigator s(source, &theirs, 0, 0, nullptr);
    if (!s.IsValid())
        return 0;
    const CImRowView v = d.View();
    op(Plane(v), Plane(s.View()), v.width, v.height);
    return 1;
}

// The overlap of this image with a and b, held (this changed), then
// op(out, a, b, width, height).
template <class Op> unsigned char WithSources(CImage* self, CImage* a, CImage* b, Op op)
{
    CiRect mine, first, second;
    if (!a || !b || !CSpoolGrid::SetupAreas(mine, *self, first, *a, second, *b))
        return 1;
    CImNavigator out(self, &mine, 1, 0, nullptr);
    if (!out.IsValid())
        return 0;
    CImNavigator pa(a, &first, 0, 0, nullptr);
    if (!pa.IsValid())
        return 0;
    CImNavigator pb(b, &second, 0, 0, nullptr);
    if (!pb.IsValid())
        return 0;
    const CImRowView v = out.View();
    op(Plane(v), Plane(pa.View()), Plane(pb.View()), v.width, v.height);
    return 1;
}

} // namespace

unsigned char CImage::MultiplyIVs(CImage* source)
{
    return WithSource(this, source, [&](const CImPlane& d, const CImPlane& s, unsigned long w, unsigned long h) {
        CImBlend::MultiplyIVs(d, s, w, h);
    });
}

unsigned char CImage::MultiplyIVsRGB(CImage* source)
{
    return WithSource(this, source, [&](const CImPlane& d, const CImPlane& s, unsigned long w, unsigned long h) {
        CImBlend::MultiplyIVsRGB(d, s, w, h);
    });
}

unsigned char CImage::BlendIVs25(CImage* source)
{
    return WithSource(this, source, [&](const CImPlane& d, const CImPlane& s, unsigned long w, unsigned long h) {
        CImBlend::BlendIVs25(d, s, w, h);
    });
}
unsigned char CImage::BlendIVs50(CImage* source)
{
    return WithSource(this, source, [&](const CImPlane& d, const CImPlane& s, unsigned long w, unsigned long h) {
        CImBlend::BlendIVs50(d, s, w, h);
    });
}
unsigned char CImage::BlendIVs75(CImage* source)
{
    return WithSource(this, source, [&](const CImPlane& d, const CImPlane& s, unsigned long w, unsigned long h) {
        CImBlend::BlendIVs75(d, s, w, h);
    });
}

unsigned char CImage::BlendIVs(unsigned long level, const CImVector& colour)
{
    if (level == 0)
        return 1;
    return OnActive_([&](const CImRowView& d) { CImBlend::BlendIVs(level, Plane(d), colour, d.width, d.height); });
}

unsigned char CImage::BlendIVsRGB(unsigned long level, const CImVector& colour)
{
    if (level == 0)
        return 1;
    return OnActive_([&](const CImRowView& d) { CImBlend::BlendIVsRGB(level, Plane(d), colour, d.width, d.height); });
}

unsigned char CImage::BlendIVs(CImage* source)
{
    return WithSource(this, source, [&](const CImPlane& d, const CImPlane& s, unsigned long w, unsigned long h) {
        CImBlend::BlendIVs(d, s, w, h);
    });
}

unsigned char CImage::BlendIVsRGB(CImage* source)
{
    return WithSource(this, source, [&](const CImPlane& d, const CImPlane& s, unsigned long w, unsigned long h) {
        CImBlend::BlendIVsRGB(d, s, w, h);
    });
}

unsigned char CImage::BlendIVs(unsigned long level, CImage* source)
{
    if (level == 0)
        return 1;
    return WithSource(this, source, [&](const CImPlane& d, const CImPlane& s, unsigned long w, unsigned long h) {
        CImBlend::BlendIVs(level, d, s, w, h);
    });
}

unsigned char CImage::BlendIVsRGB(unsigned long level, CImage* source)
{
    if (level == 0)
        return 1;
    return WithSource(this, source, [&](const CImPlane& d, const CImPlane& s, unsigned long w, unsigned long h) {
        CImBlend::BlendIVsRGB(level, d, s, w, h);
    });
}

unsigned char CImage::BlendScaledIVs(unsigned long level, CImage* source)
{
    return WithSource(this, source, [&](const CImPlane& d, const CImPlane& s, unsigned long w, unsigned long h) {
        CImBlend::BlendScaledIVs(level, d, s, w, h);
    });
}

unsigned char CImage::BlendScaledIVsRGB(unsigned long level, CImage* source)
{
    return WithSource(this, source, [&](const CImPlane& d, const CImPlane& s, unsigned long w, unsigned long h) {
        CImBlend::BlendScaledIVsRGB(level, d, s, w, h);
    });
}

unsigned char CImage::BlendScaledAlphaIVs(unsigned long level, CImage* source)
{
    return WithSource(this, source, [&](const CImPlane& d, const CImPlane& s, unsigned long w, unsigned long h) {
        CImBlend::BlendScaledAlphaIVs(level, d, s, w, h);
    });
}

unsigned char CImage::BlendScaledAlphaIVsRGB(unsigned long level, CImage* source)
{
    if (level == 0)
        return 1;
    return WithSource(this, source, [&](const CImPlane& d, const CImPlane& s, unsigned long w, unsigned long h) {
        CImBlend::BlendScaledAlphaIVsRGB(level, d, s, w, h);
    });
}

unsigned char CImage::ScaleIVs(CImage* a, CImage* b)
{
    return WithSources(
        this, a, b, [](const CImPlane& o, const CImPlane& pa, const CImPlane& pb, unsigned long w, unsigned long h) {
            CImBlend::ScaleIVs(o, pa, pb, w, h);
        });
}

unsigned char CImage::ScaleIVsRGB(CImage* a, CImage* b)
{
    return WithSources(
        this, a, b, [](const CImPlane& o, const CImPlane& pa, const CImPlane& pb, unsigned long w, unsigned long h) {
            CImBlend::ScaleIVsRGB(o, pa, pb, w, h);
        });
}

unsigned char CImage::BlendByAlpha_(CImage* a, CImage* b, int keepAlpha)
{
    return WithSources(this, a, b,
        [keepAlpha](const CImPlane& o, const CImPlane& pa, const CImPlane& pb, unsigned long w, unsigned long h) {
            if (keepAlpha)
                CImBlend::BlendIVsRGB(o, pa, pb, w, h);
            else
                CImBlend::BlendIVs(o, pa, pb, w, h);
        });
}

// The shortcuts of the three-image forms copy a or b over its own overlap
// with this image, which may be larger than the three-way overlap.
unsigned char CImage::BlendIVs(unsigned long level, CImage* a, CImage* b)
{
    if (level == 0)
        return CopyIVs(a);
    if (level == 256 || (mmx64::hasmmx && level >= 255))
        return CopyIVs(b);
    return WithSources(this, a, b,
        [level](const CImPlane& o, const CImPlane& pa, const CImPlane& pb, unsigned long w, unsigned long h) {
            CImBlend::BlendIVs(level, o, pa, pb, w, h);
        });
}

unsigned char CImage::BlendIVsRGB(unsigned long level, CImage* a, CImage* b)
{
    if (level == 0)
        return CopyIVsRGB(a);
    return WithSources(this, a, b,
        [level](const CImPlane& o, const CImPlane& pa, const CImPlane& pb, unsigned long w, unsigned long h) {
            CImBlend::BlendIVsRGB(level, o, pa, pb, w, h);
        });
}

unsigned char CImage::BlendScaledIVs(unsigned long level, CImage* a, CImage* b)
{
    return WithSources(this, a, b,
        [level](const CImPlane& o, const CImPlane& pa, const CImPlane& pb, unsigned long w, unsigned long h) {
            CImBlend::BlendScaledIVs(level, o, pa, pb, w, h);
        });
}

unsigned char CImage::BlendScaledIVsRGB(unsigned long level, CImage* a, CImage* b)
{
    return WithSources(this, a, b,
        [level](const CImPlane& o, const CImPlane& pa, const CImPlane& pb, unsigned long w, unsigned long h) {
            CImBlend::BlendScaledIVsRGB(level, o, pa, pb, w, h);
        });
}

unsigned char CImage::BlendScaledAlphaIVs(unsigned long level, CImage* a, CImage* b)
{
    if (level == 0)
        return CopyIVs(a);
    return WithSources(this, a, b,
        [level](const CImPlane& o, const CImPlane& pa, const CImPlane& pb, unsigned long w, unsigned long h) {
            CImBlend::BlendScaledAlphaIVs(level, o, pa, pb, w, h);
        });
}

unsigned char CImage::BlendScaledAlphaIVsRGB(unsigned long level, CImage* a, CImage* b)
{
    if (level == 0)
        return CopyIVs(a);
    return WithSources(this, a, b,
        [level](const CImPlane& o, const CImPlane& pa, const CImPlane& pb, unsigned long w, unsigned long h) {
            CImBlend::BlendScaledAlphaIVsRGB(level, o, pa, pb, w, h);
        });
}

namespace {

unsigned char Blur(CImage* image, CImBlur::EChannels channels, unsigned long rx, unsigned long ry, unsigned char wrap)
{
    const CiRect& a = image->ActiveArea();
    if (a.Empty())
        return 1;
    {
        CImNavigator nav(image, nullptr, 1, 0, nullptr);
        if (!nav.IsValid())
            return 0;
        const CImRowView v = nav.View();
        CMemBlock buffer(CImBlur::BufferBytes(v.width, v.height), CMemPool::Data());
        if (buffer.IsValid()) {
            CImBlur::BlurIVs(channels, Plane(v), v.width, v.height, rx, ry, wrap, buffer.Get());
            return 1;
        }
    }
    // After the release, which reports its own result.
    image->SetSmResult(kUlvraErrOutOfMemory);
    return 0;
}

} // namespace

unsigned char CImage::BlurIVs(unsigned long rx, unsigned long ry, unsigned char wrap)
{
    return Blur(this, CImBlur::kAll, rx, ry, wrap);
}

unsigned char CImage::BlurIVsRGB(unsigned long rx, unsigned long ry, unsigned char wrap)
{
    return Blur(this, CImBlur::kRGB, rx, ry, wrap);
}

unsigned char CImage::BlurIVsA(unsigned long rx, unsigned long ry, unsigned char wrap)
{
    return Blur(this, CImBlur::kA, rx, ry, wrap);
}

unsigned char CImage::ScrollIVs(const C2iVector& offset, const CImVector* fill)
{
    if (offset.x == 0 && offset.y == 0)
        return 1;
    return OnActive_(
        [&](const CImRowView& d) { CImBlur::ScrollIVs(Plane(d), d.width, d.height, offset.x, offset.y, fill); });
}
