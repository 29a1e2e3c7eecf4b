#include "CShadowData.h"

CShadowData::CShadowData(const C2iVector& offset, unsigned long blurRadius, float opacity, const CiRect& bounds,
    unsigned char normalize, EShadowStyle style, unsigned char noAlphaOpt)
    : offset(offset)
    , blurRadius(blurRadius)
    , opacity(opacity)
    , bounds(bounds)
    , normalize(normalize)
    , style(style)
    , noAlphaOpt(noAlphaOpt)
{
}

CShadowData::~CShadowData() = default;
