#include "elements/CElSystem.h"
#include "elements/CImElement.h"

#include "elements/CIxImage.h"
#include "elements/CResourceSet.h"

#include <foundation/CAppl.h>
#include <foundation/CSpoolSys.h>
#include <foundation/UlvraErrors.h>
#include <imaging/CImage.h>

#include <algorithm>
#include <cmath>
#include <new>

namespace {

unsigned long Level(float opacity)
{
    float v = std::clamp(opacity, 0.0f, 1.0f) * 256.0f + 0.5f;
    return static_cast<unsigned long>(v);
}

bool AllOpaque(CImage* image)
{
    if (!image || image->Width() == 0 || image->Height() == 0)
        return false;
    CImStSaver whole(image, image->LogicalOrigin(), 1);
    CImNavigator nav(image);
    if (!nav.IsValid())
        return false;
    CImRowView v = nav.View();
    for (unsigned long y = 0; y < v.height; ++y) {
        const uint32_t* row = v.Words(y);
        for (unsigned long x = 0; x < v.width; ++x)
            if ((row[x] >> 24) != 0xFF)
                return false;
    }
    return true;
}

// Spooled pictures the element makes for itself go where the program's go.
CSpoolSys* LooksSystem() { return CElSystem::ImageSystem(); }

long Scaled(double v) { return long(std::floor(v + 0.5)); }

// A copy at the scale, its logical origin scaled with it; null when it
// cannot be made.
CImage* ScaledCopy(CImage* source, double scale)
{
    if (!source)
        return nullptr;
    const long width = std::max(1L, Scaled(double(source->Width()) * scale));
    const long height = std::max(1L, Scaled(double(source->Height()) * scale));
    auto* copy = new CImage(CImCreation(LooksSystem(), static_cast<unsigned long>(width),
                                                       static_cast<unsigned long>(height)));
    CImStSaver whole(source, C2iVector(0, 0), 1);
    if (!copy->IsValid() || !copy->Resample(source, CImage::kBilinear)) {
        delete copy;
        return nullptr;
    }
    const C2iVector& o = whole.LogicalOrigin();
    copy->SetLogicalOrigin(C2iVector(Scaled(double(o.x) * scale), Scaled(double(o.y) * scale)));
    return copy;
}

}  // namespace

CImElement::CImElement(const CiRect& rect, unsigned char visible, unsigned char active, unsigned char unclipped,
                       const char* name, const char* className, const char* group)
    : CImElement(kTypeCode, rect, visible, active, unclipped, name, className, group)
{
}

CImElement::CImElement(unsigned long typeCode, const CiRect& rect, unsigned char visible, unsigned char active,
                       unsigned char unclipped, const char* name, const char* className, const char* group)
    : CElement(typeCode, rect, visible, active, unclipped, name, className, group)
{
}

CImElement::~CImElement() { DropPicture_(); }

long CImElement::CreateFromRes(CImElement*& out, CResourceEnv* env, const char* path)
{
    out = nullptr;
    auto* element = new CImElement();
    if (!element)
        return kUlvraErrOutOfMemory;
    if (long err = element->SetupFromRes(env, path)) {
        delete element;
        return err;
    }
    out = element;
    return kUlvraNoError;
}

long CImElement::ApplyTemplate(const CResElementTemplate& t, CResourceEnv* env)
{
    if (long err = CElement::ApplyTemplate(t, env))
        return err;
    list = std::make_unique<CIxImage>(env, t.images);
    opacity = t.opacity;
    if (t.hasShadow)
        shadow = std::make_unique<CShadowData>(C2iVector(t.shadow.offset[0], t.shadow.offset[1]),
                                               static_cast<unsigned long>(t.shadow.blur), t.shadow.opacity, CiRect(),
                                               0, CShadowData::kComposite, 0);
    if (!t.images.empty()) {
        long err = kUlvraNoError;
        CImage* first = list->Image(0, &err);
        if (!first)
            return err;
        DropPicture_();
        picture = first;
        shownIndex = 0;
        UpdateLooks_();
    }
    return kUlvraNoError;
}

void CImElement::DropPicture_()
{
    if (owned)
        delete picture;
    picture = nullptr;
    owned = false;
}

long CImElement::SetImage(long index, unsigned char destroyOld, unsigned char invalidate, unsigned char update,
                          unsigned char redraw)
{
    if (!list)
        return kUlvraErrNotFound;
    long err = kUlvraNoError;
    CImage* image = list->Image(index, &err);
    if (!image)
        return err;
    if (invalidate || redraw)
        Changed(0);
    if (owned && !destroyOld)
        owned = false;  // left to the program that gave it
    DropPicture_();
    picture = image;
    shownIndex = index;
    if (update || shadow || glow)
        UpdateLooks_();
    if (invalidate || redraw)
        Changed(redraw);
    return kUlvraNoError;
}

long CImElement::SetImage(CImage* image, unsigned char shared, unsigned char destroyOld, unsigned char invalidate,
                          unsigned char update, unsigned char redraw)
{
    if (invalidate || redraw)
        Changed(0);
    if (image != picture) {
        if (owned && !destroyOld)
            owned = false;
        DropPicture_();
        picture = image;
    }
    owned = image && !shared;
    shownIndex = -1;
    if (update || shadow || glow)
        UpdateLooks_();
    if (invalidate || redraw)
        Changed(redraw);
    return kUlvraNoError;
}

long CImElement::ImChanged(unsigned char update, unsigned char redraw)
{
    if (update)
        UpdateLooks_();
    else
        opaquePicture = AllOpaque(picture);
    Changed(redraw);
    return kUlvraNoError;
}

void CImElement::UpdateLooks_()
{
    opaquePicture = AllOpaque(picture);
    shadowImage.reset();
    glowImage.reset();
    fittedScale = 0;
    fittedLook.reset();
    fittedGlow.reset();
    if (!picture)
        return;
    CImStSaver whole(picture, C2iVector(0, 0), 1);
    if (shadow) {
        CShadowData data(*shadow);
        data.SetStyle(CShadowData::kComposite);
        CImCreation creation(LooksSystem(), 1, 1);
        shadowImage.reset(picture->MakeShadow(creation, CImParms(), data));
    }
    if (glow) {
        CShadowData data(C2iVector(0, 0), glowRadius, glowOpacity, CiRect(), 0, CShadowData::kInAlpha, 1);
        CImCreation creation(LooksSystem(), 1, 1);
        glowImage.reset(picture->MakeShadow(creation, CImParms(), data));
        if (glowImage)
            glowImage->SetIVsRGB(static_cast<unsigned long>(glowColour.Get()));
    }
}

long CImElement::SetImOpacity(float value, unsigned char redraw)
{
    opacity = std::clamp(value, 0.0f, 1.0f);
    Changed(redraw);
    return kUlvraNoError;
}

// A threshold of 255 could never be exceeded: it asks for full opacity.
bool CImElement::TestOpacity(const C2iVector& point, long threshold) const
{
    if (!picture)
        return false;
    C2iVector o = PictureOrigin();
    const double scale = FitScale();
    long x = long(std::floor(double(long(point.x) - o.x) / scale));
    long y = long(std::floor(double(long(point.y) - o.y) / scale));
    if (x < 0 || y < 0 || x >= long(picture->Width()) || y >= long(picture->Height()))
        return false;
    CiRect pixel(y, x, y + 1, x + 1);
    CImNavigator nav(picture, &pixel);
    if (!nav.IsValid())
        return false;
    long alpha = long(nav.View().Words(0)[0] >> 24);
    return threshold >= 255 ? alpha == 255 : alpha > threshold;
}

long CImElement::ResizeAroundIm(unsigned char width, unsigned char keepCentre, unsigned char height,
                                const C2iVector& before, const C2iVector& after)
{
    if (!picture)
        return kUlvraErrNotFound;
    CiRect r = Location();
    C2iVector centre = r.Center();
    if (width)
        r.SetWidth(long(picture->Width()) + before.x + after.x);
    if (height)
        r.SetHeight(long(picture->Height()) + before.y + after.y);
    if (keepCentre)
        r.Offset(centre.x - r.Center().x, centre.y - r.Center().y);
    MoveTo_(r);
    return kUlvraNoError;
}

long CImElement::SetImUseAlpha(unsigned char on, unsigned char redraw)
{
    useAlpha = on != 0;
    Changed(redraw);
    return kUlvraNoError;
}

long CImElement::SetImFitH(unsigned char on, unsigned char redraw)
{
    Changed(0);
    fitH = on != 0;
    Changed(redraw);
    return kUlvraNoError;
}

long CImElement::SetImFitV(unsigned char on, unsigned char redraw)
{
    Changed(0);
    fitV = on != 0;
    Changed(redraw);
    return kUlvraNoError;
}

long CImElement::SetImRendReverse(unsigned char on, unsigned char redraw)
{
    rendReverse = on != 0;
    Changed(redraw);
    return kUlvraNoError;
}

long CImElement::SetImShadowData(const CShadowData& data, unsigned char redraw)
{
    Changed(0);
    shadow = std::make_unique<CShadowData>(data);
    UpdateLooks_();
    Changed(redraw);
    return kUlvraNoError;
}

long CImElement::ResetImShadow(unsigned char redraw)
{
    Changed(0);
    UpdateLooks_();
    Changed(redraw);
    return kUlvraNoError;
}

long CImElement::SetImGlow(const CImVector& colour, unsigned long radius, float value, unsigned char redraw)
{
    Changed(0);
    glow = true;
    glowColour = colour;
    glowRadius = radius;
    glowOpacity = value;
    UpdateLooks_();
    Changed(redraw);
    return kUlvraNoError;
}

long CImElement::ResetImGlow(unsigned char redraw)
{
    Changed(0);
    UpdateLooks_();
    Changed(redraw);
    return kUlvraNoError;
}

double CImElement::FitScale() const
{
    if (!picture || (!fitH && !fitV) || picture->Width() == 0 || picture->Height() == 0)
        return 1.0;
    const double across = double(Location().Width()) / double(picture->Width());
    const double down = double(Location().Height()) / double(picture->Height());
    const double scale = fitH && fitV ? std::min(across, down) : (fitH ? across : down);
    return scale > 0 ? scale : 1.0;
}

C2iVector CImElement::PictureOrigin() const
{
    C2iVector o(0, 0);
    if (!picture)
        return o;
    const double scale = FitScale();
    if (fitH)
        o.x = (Location().Width() - Scaled(double(picture->Width()) * scale)) / 2;
    if (fitV)
        o.y = (Location().Height() - Scaled(double(picture->Height()) * scale)) / 2;
    return o;
}

CiRect CImElement::PhLocation() const
{
    const CiRect& at = Location();
    CiRect r = CElement::PhLocation();
    C2iVector o = PictureOrigin();
    for (const CImage* extra : {shadowImage.get(), glowImage.get()}) {
        if (!extra)
            continue;
        CiRect e = extra->LogicalTotalArea();
        const double scale = FitScale();
        if (scale != 1.0)
            e = CiRect(Scaled(e.top * scale), Scaled(e.left * scale), Scaled(e.bottom * scale),
                       Scaled(e.right * scale));
        e.Offset(at.left + o.x, at.top + o.y);
        r = CiRect::Union(r, e);
    }
    return r;
}

void CImElement::Lay(CImage* screen, const CiRect& clip, CImage* source, const C2iVector& at, float value,
                     bool alpha, bool opaque)
{
    unsigned long level = Level(value);
    if (!source || level == 0)
        return;
    C2iVector origin(at.x + source->LogicalOrigin().x, at.y + source->LogicalOrigin().y);
    CImStSaver place(source, origin, 1);
    screen->SetActiveArea(clip);
    if (!alpha || opaque) {
        if (level >= 256)
            screen->CopyIVsRGB(source);
        else
            screen->BlendIVsRGB(level, source);
    } else if (level >= 256) {
        screen->BlendIVsRGB(source);
    } else {
        screen->BlendScaledAlphaIVsRGB(level, source);
    }
}

void CImElement::DrawSelf(CImage* screen, const CiRect& clip, const C2iVector& at)
{
    if (!picture)
        return;
    C2iVector o = PictureOrigin();
    C2iVector place(at.x + o.x, at.y + o.y);
    CImage* look = shadowImage ? shadowImage.get() : picture;
    CImage* glowLook = glowImage.get();
    const double scale = FitScale();
    if (scale != 1.0) {
        if (fittedScale != scale) {
            fittedLook.reset(ScaledCopy(look, scale));
            fittedGlow.reset(ScaledCopy(glowLook, scale));
            fittedScale = scale;
        }
        // Drawn unscaled rather than not at all.
        if (fittedLook)
            look = fittedLook.get();
        if (fittedGlow)
            glowLook = fittedGlow.get();
    }
    if (glowLook)
        Lay(screen, clip, glowLook, place, opacity, true, false);
    Lay(screen, clip, look, place, opacity, useAlpha, shadowImage ? false : opaquePicture);
    screen->SetActiveArea(clip);
}
