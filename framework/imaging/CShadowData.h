// The parameters of a drop shadow or a glow, a plain value.
#pragma once

#include "foundation/CBaseObject.h"
#include "foundation/CiRect.h"

class CShadowData : public CBaseObject {
public:
    enum EShadowStyle : long {
        // The picture with its shadow beneath it, in one image.
        kComposite = 0,
        // The picture's colours with the shadow in the alpha channel.
        kInAlpha = 1,
        // The shadow alone, four pixels' values packed into each pixel.
        kCompressed = 2,
    };

    CShadowData(const C2iVector& offset, unsigned long blurRadius, float opacity, const CiRect& bounds,
        unsigned char normalize, EShadowStyle style, unsigned char noAlphaOpt);
    CShadowData(const CShadowData&) = default;
    CShadowData& operator=(const CShadowData&) = default;
    ~CShadowData() override;

    const C2iVector& Offset() const { return offset; }
    unsigned long BlurRadius() const { return blurRadius; }
    float Opacity() const { return opacity; }
    // Logical; empty means the shadow may go anywhere.
    const CiRect& Bounds() const { return bounds; }
    // When the bounds cut the shadow, fade it out at their edge.
    unsigned char Normalize() const { return normalize; }
    EShadowStyle Style() const { return style; }
    // Keeps the shadow also under the picture's opaque pixels.
    unsigned char NoAlphaOpt() const { return noAlphaOpt; }

    void SetOffset(const C2iVector& v) { offset = v; }
    void SetBlurRadius(unsigned long r) { blurRadius = r; }
    void SetOpacity(float o) { opacity = o; }
    void SetBounds(const CiRect& r) { bounds = r; }
    void SetNormalize(unsigned char on) { normalize = on; }
    void SetStyle(EShadowStyle s) { style = s; }
    void SetNoAlphaOpt(unsigned char on) { noAlphaOpt = on; }

private:
    C2iVector offset;
    unsigned long blurRadius = 0;
    float opacity = 1.0f;
    CiRect bounds;
    unsigned char normalize = 0;
    EShadowStyle style = kComposite;
    unsigned char noAlphaOpt = 0;
};
