// Fills, channel rules, copies and resampling of the image.
#include "CImChannels.h"
#include "CImResample.h"
#include "CImage.h"

#include <cstdlib>

namespace {

bool IsWhole(const CImage& image)
{
    const CiRect& a = image.ActiveArea();
    return a.top == 0 && a.left == 0 && a.bottom == long(image.TotalRows()) && a.right == long(image.UnitsPerRow());
}

} // namespace

unsigned char CImage::SetIVs(unsigned long v)
{
    const CiRect& a = ActiveArea();
    if (a.top >= a.bottom || a.left >= a.right)
        return 1;
    // The whole block, padding included, in one fill.
    if (IsWhole(*this))
        return v ? Set32(v) : Zero();
    return OnActive_([v](const CImRowView& d) { CImChannels::SetIVs(d, uint32_t(v)); });
}

unsigned char CImage::SetIVsRGB(unsigned long v)
{
    return OnActive_([v](const CImRowView& d) { CImChannels::SetIVsRGB(d, uint32_t(v)); });
}

unsigned char CImage::SetIVsA(unsigned char a)
{
    return OnActive_([a](const CImRowView& d) { CImChannels::SetIVsA(d, a); });
}

unsigned char CImage::SetIVsR(unsigned char c)
{
    return OnActive_([c](const CImRowView& d) { CImChannels::SetIVsR(d, c); });
}

unsigned char CImage::SetIVsG(unsigned char c)
{
    return OnActive_([c](const CImRowView& d) { CImChannels::SetIVsG(d, c); });
}

unsigned char CImage::SetIVsB(unsigned char c)
{
    return OnActive_([c](const CImRowView& d) { CImChannels::SetIVsB(d, c); });
}

unsigned char CImage::ScaleIVs(unsigned long level)
{
    if (level == 256)
        return 1;
    if (level == 0)
        return SetIVs(0ul);
    return OnActive_([level](const CImRowView& d) { CImChannels::ScaleIVs(d, level); });
}

unsigned char CImage::ScaleIVsRGB(unsigned long level)
{
    if (level == 256)
        return 1;
    if (level == 0)
        return SetIVsRGB(0ul);
    return OnActive_([level](const CImRowView& d) { CImChannels::ScaleIVsRGB(d, level); });
}

unsigned char CImage::NegateIVsA()
{
    return OnActive_([](const CImRowView& d) { CImChannels::NegateIVsA(d); });
}

unsigned char CImage::NegateIVsRGB()
{
    return OnActive_([](const CImRowView& d) { CImChannels::NegateIVsRGB(d); });
}

unsigned char CImage::DesaturateIVs()
{
    return OnActive_([](const CImRowView& d) { CImChannels::DesaturateIVs(d); });
}

unsigned char CImage::CopyIVs(CImage* source)
{
    if (!source)
        return 1;
    // Equal whole images lying on each other copy as one block.
    if (IsWhole(*this) && IsWhole(*source) && LogicalActiveArea() == source->LogicalActiveArea()
        && BytesPerRow() == source->BytesPerRow()) {
        if (ActiveArea().top >= ActiveArea().bottom || ActiveArea().left >= ActiveArea().right)
            return 1;
        unsigned long copied = 0;
        return Copy(*source, &copied);
    }
    return WithSource_(source, 0, [](const CImRowView& d, const CImRowView& s) { CImChannels::CopyIVs(d, s); });
}

unsigned char CImage::CopyIVsRGB(CImage* source)
{
    return WithSource_(source, 0, [](const CImRowView& d, const CImRowView& s) { CImChannels::CopyIVsRGB(d, s); });
}

unsigned char CImage::CopyIVsA(CImage* source)
{
    return WithSource_(source, 0, [](const CImRowView& d, const CImRowView& s) { CImChannels::CopyIVsA(d, s); });
}

unsigned char CImage::SwapIVs(CImage* source)
{
    return WithSource_(source, 1, [](const CImRowView& d, const CImRowView& s) { CImChannels::SwapIVs(d, s); });
}

unsigned char CImage::SwapIVsRGB(CImage* source)
{
    return WithSource_(source, 1, [](const CImRowView& d, const CImRowView& s) { CImChannels::SwapIVsRGB(d, s); });
}

unsigned char CImage::ScaleIVsBy_(CImage* source, int keepAlpha)
{
    if (keepAlpha)
        return WithSource_(source, 0, [](const CImRowView& d, const CImRowView& s) { CImChannels::ScaleIVsRGB(d, s); });
    return WithSource_(source, 0, [](const CImRowView& d, const CImRowView& s) { CImChannels::ScaleIVs(d, s); });
}

unsigned char CImage::NegateIVsAFrom_(CImage* source)
{
    return WithSource_(source, 0, [](const CImRowView& d, const CImRowView& s) { CImChannels::NegateIVsA(d, s); });
}

unsigned char CImage::NegateIVsRGBFrom_(CImage* source)
{
    return WithSource_(source, 0, [](const CImRowView& d, const CImRowView& s) { CImChannels::NegateIVsRGB(d, s); });
}

unsigned char CImage::DesaturateIVsFrom_(CImage* source)
{
    return WithSource_(source, 0, [](const CImRowView& d, const CImRowView& s) { CImChannels::DesaturateIVs(d, s); });
}

// ----------------------------------------------------------------- resampling

unsigned char CImage::Resample(CImage* source, EFilter filter)
{
    if (!source)
        return 1;
    const CiRect& da = ActiveArea();
    const CiRect& sa = source->ActiveArea();
    if (da.top >= da.bottom || da.left >= da.right || sa.top >= sa.bottom || sa.left >= sa.right)
        return 1;
    CImNavigator s(source, nullptr, 0, 0, nullptr);
    if (!s.IsValid())
        return 0;
    CImNavigator d(this, nullptr, 1, 0, nullptr);
    if (!d.IsValid())
        return 0;
    const CImRowView sv = s.View(), dv = d.View();
    if (sv.width == dv.width && sv.height == dv.height)
        return ResampleCopy(s, d);
    const bool shrinking = dv.width < sv.width || dv.height < sv.height;
    switch (filter) {
    case kNearest:
        return shrinking ? NearestScDown(s, d) : NearestScUp(s, d);
    case kBilinear:
        return shrinking ? BilinearScDown(s, d) : BilinearScUp(s, d);
    case kBicubic:
        return shrinking ? BicubicScDown(s, d) : BicubicScUp(s, d);
    }
    return 0;
}

unsigned char CImage::ResampleCopy(CImNavigator& s, CImNavigator& d)
{
    CImResample::Copy(s.View(), d.View());
    return 1;
}

unsigned char CImage::NearestScDown(CImNavigator& s, CImNavigator& d)
{
    CImResample::NearestDown(s.View(), d.View());
    return 1;
}

unsigned char CImage::NearestScDown_2x(CImNavigator& s, CImNavigator& d)
{
    CImResample::NearestDown2x(s.View(), d.View());
    return 1;
}

unsigned char CImage::NearestScDown_4x(CImNavigator& s, CImNavigator& d)
{
    CImResample::NearestDown4x(s.View(), d.View());
    return 1;
}

unsigned char CImage::NearestScUp(CImNavigator& s, CImNavigator& d)
{
    CImResample::NearestUp(s.View(), d.View());
    return 1;
}

unsigned char CImage::NearestScUp_2x(CImNavigator& s, CImNavigator& d)
{
    CImResample::NearestUp2x(s.View(), d.View());
    return 1;
}

unsigned char CImage::NearestScUp_4x(CImNavigator& s, CImNavigator& d)
{
    CImResample::NearestUp4x(s.View(), d.View());
    return 1;
}

unsigned char CImage::BilinearScDown(CImNavigator& s, CImNavigator& d)
{
    CImResample::BilinearDown(s.View(), d.View());
    return 1;
}

unsigned char CImage::BilinearScUp(CImNavigator& s, CImNavigator& d)
{
    CImResample::BilinearUp(s.View(), d.View());
    return 1;
}

// Bicubic filtering is not provided.
unsigned char CImage::BicubicScDown(CImNavigator&, CImNavigator&) { return 0; }
unsigned char CImage::BicubicScUp(CImNavigator&, CImNavigator&) { return 0; }

unsigned char CImage::ProcessAlphaChannel()
{
    const CiRect& a = ActiveArea();
    if (a.top >= a.bottom || a.left >= a.right)
        return 1;
    {
        CImNavigator nav(this, nullptr, 0, 0, nullptr);
        if (!nav.IsValid())
            return 0;
        const CImRowView v = nav.View();
        // Sampling, not a full scan: a picture with any noticeable opaque part
        // is found within a few samples.
        for (int i = 0; i < 1000; ++i) {
            const unsigned long x = static_cast<unsigned long>(std::rand()) % v.width;
            const unsigned long y = static_cast<unsigned long>(std::rand()) % v.height;
            if (v.Words(y)[x] >> 24)
                return 1;
        }
    }
    return SetIVsA(255);
}
