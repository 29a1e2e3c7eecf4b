// Drop shadows and glows of images; the arithmetic is CImShadow's.
#include "CImage.h"

#include "CImShadow.h"

#include <memory>

namespace {

// Style 2: the style-1 image's alphas four to a pixel, in a new image at the
// same logical origin. The style-1 image is deleted in every case.
CImage* Pack(CImage* inAlpha, CImCreation& creation, const CImParms& parms, bool noShadow)
{
    std::unique_ptr<CImage> source(inAlpha);
    source->ResetActiveArea();
    creation.SetWidth((source->Width() + 3) >> 2);
    creation.SetHeight(source->Height());
    std::unique_ptr<CImage> packed(new CImage(creation, parms));
    if (!packed || !packed->IsValid())
        return nullptr;
    packed->SetLogicalOrigin(source->LogicalOrigin());
    if (noShadow)
        return packed.release();
    {
        CImNavigator to(packed.get(), nullptr, 1, 0, nullptr);
        if (!to.IsValid())
            return nullptr;
        CImNavigator from(source.get(), nullptr, 0, 0, nullptr);
        if (!from.IsValid())
            return nullptr;
        CImShadow::Pack(from.View(), to.View());
    }
    return packed.release();
}

// The overlap of a packed source's extent (in unpacked columns) with the
// destination's active area, both held, then op(destination part, packed
// columns from the one that carries the part's first column, its byte).
template <class Op> unsigned char WithPacked(CImage* self, CImage* source, Op op)
{
    if (!source)
        return 1;
    const C2iVector o = source->LogicalOrigin();
    const int64_t right = int64_t(o.x) + 4 * int64_t(source->Width());
    const int64_t bottom = int64_t(o.y) + int64_t(source->Height());
    const CiRect extent(
        o.y, o.x, long(std::min<int64_t>(bottom, INT32_MAX)), long(std::min<int64_t>(right, INT32_MAX)));
    const CiRect r = CiRect::Intersection(extent, self->LogicalActiveArea());
    if (r.Empty())
        return 1;
    const long u0 = r.left - o.x, n = r.Width();
    const long first = u0 >> 2;
    const CiRect columns(r.top - o.y, first, r.bottom - o.y, first + (((u0 & 3) + n + 3) >> 2));
    CImNavigator s(source, &columns, 0, 0, nullptr);
    if (!s.IsValid())
        return 0;
    const CiRect mine = self->LogicalToActive(r);
    CImNavigator d(self, &mine, 1, 0, nullptr);
    if (!d.IsValid())
        return 0;
    op(d.View(), s.View(), static_cast<unsigned long>(u0 & 3));
    return 1;
}

} // namespace

CImage* CImage::MakeShadow(CImCreation& creation, const CImParms& parms, const CShadowData& data)
{
    std::unique_ptr<CImage> result;
    CiRect shadow;
    {
        CImShadowBuffer buffer(LogicalActiveArea(), data.Offset(), data.BlurRadius());
        if (!buffer.IsValid())
            return nullptr;
        if (ActiveArea().NotEmpty()) {
            CImNavigator picture(this, nullptr, 0, 0, nullptr);
            if (!picture.IsValid())
                return nullptr;
            buffer.Fill(picture.View());
        }
        if (!buffer.Finish(data))
            return nullptr;
        const CiRect& u = buffer.Result();
        creation.SetWidth(static_cast<unsigned long>(u.Width()));
        creation.SetHeight(static_cast<unsigned long>(u.Height()));
        result.reset(new CImage(creation, parms));
        if (!result || !result->IsValid())
            return nullptr;
        result->SetLogicalOrigin(u.TopLeft());
        // A result without the picture would be a wrong picture, not a
        // smaller one: a failed copy fails the whole.
        if (!result->CopyIVs(this))
            return nullptr;
        shadow = buffer.Shadow();
        if (shadow.NotEmpty()) {
            const CiRect local = result->LogicalToActive(shadow);
            CImNavigator pixels(result.get(), &local, 1, 0, nullptr);
            if (!pixels.IsValid())
                return nullptr;
            if (data.Style() == CShadowData::kComposite)
                buffer.Composite(pixels.View());
            else
                buffer.IntoAlpha(pixels.View(), data.NoAlphaOpt());
        }
    }
    if (data.Style() != CShadowData::kCompressed)
        return result.release();
    return Pack(result.release(), creation, parms, shadow.Empty());
}

unsigned char CImage::ApplyInAlphaShadowIVs(unsigned long level, CImage* source)
{
    return WithSource_(
        source, 0, [level](const CImRowView& d, const CImRowView& s) { CImShadow::ApplyInAlphaShadow(level, d, s); });
}

unsigned char CImage::ApplyInAlphaGlowIVs(unsigned long level, CImage* source, const CImVector& colour)
{
    return WithSource_(source, 0, [level, &colour](const CImRowView& d, const CImRowView& s) {
        CImShadow::ApplyInAlphaGlow(level, d, s, colour);
    });
}

unsigned char CImage::ApplyCompressedShadowIVs(unsigned long level, CImage* source)
{
    return WithPacked(this, source, [level](const CImRowView& d, const CImRowView& s, unsigned long phase) {
        CImShadow::ApplyCompressedShadow(level, d, s, phase);
    });
}

unsigned char CImage::ApplyCompressedGlowIVs(unsigned long level, CImage* source, const CImVector& colour)
{
    return WithPacked(this, source, [level, &colour](const CImRowView& d, const CImRowView& s, unsigned long phase) {
        CImShadow::ApplyCompressedGlow(level, d, s, phase, colour);
    });
}
