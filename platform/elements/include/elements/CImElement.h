// An image element: shows one picture at its top-left corner, laid on the
// screen by the picture's alpha
// times the element's image opacity, with an optional drop shadow. The
// picture is one of its list (SetImage by index) or one the program gives
// (SetImage with an image, owned unless shared).
//
// SetImage and the other setters share their last flags: invalidate marks
// the element's area for the next drawing, update builds the shadow again,
// redraw draws and shows it now (and so implies invalidate).
#pragma once

#include "elements/CElement.h"

#include <foundation/CImVector.h>
#include <imaging/CShadowData.h>

#include <memory>

class CIxImage;

class CImElement : public CElement {
public:
    static constexpr unsigned long kTypeCode = ElTypeCode("imel");

    CImElement(const CiRect& rect = CiRect(), unsigned char visible = 1, unsigned char active = 1,
               unsigned char unclipped = 0, const char* name = nullptr, const char* className = nullptr,
               const char* group = nullptr);
    ~CImElement() override;

    static long CreateFromRes(CImElement*& out, CResourceEnv* env, const char* path);

    CIxImage* IxImage() const { return list.get(); }
    // Picture `index` of the list; destroyOld deletes a picture given before.
    // 6 when the list has no such picture (the element keeps what it shows).
    long SetImage(long index, unsigned char destroyOld, unsigned char invalidate, unsigned char update,
                  unsigned char redraw);
    // A picture of the program's; shared: the element never deletes it.
    long SetImage(CImage* image, unsigned char shared, unsigned char destroyOld, unsigned char invalidate,
                  unsigned char update, unsigned char redraw);
    CImage* Image() const { return picture; }
    long ImageIndex() const { return shownIndex; }
    // The picture's pixels changed: its looks are made again.
    long ImChanged(unsigned char update, unsigned char redraw);

    float ImOpacity() const { return opacity; }
    long SetImOpacity(float value, unsigned char redraw);
    // The picture's alpha at a local point is above the threshold; a
    // threshold of 255 asks for a fully opaque pixel. False outside the
    // picture or without one.
    bool TestOpacity(const C2iVector& point, long threshold) const;
    // Sizes the element to its picture (width, height), keeping its centre
    // or its top-left corner, with margins before (left, top) and after.
    long ResizeAroundIm(unsigned char width, unsigned char keepCentre, unsigned char height,
                        const C2iVector& before, const C2iVector& after);

    bool ImUseAlpha() const { return useAlpha; }
    long SetImUseAlpha(unsigned char on, unsigned char redraw);
    // Fitted along an axis, the picture is scaled, keeping its proportions,
    // to the element's width or height (the smaller scale when both are
    // fitted) and centred along the fitted axes; its shadow and glow are
    // scaled with it.
    bool ImFitH() const { return fitH; }
    bool ImFitV() const { return fitV; }
    long SetImFitH(unsigned char on, unsigned char redraw);
    long SetImFitV(unsigned char on, unsigned char redraw);
    // The picture is drawn over the children instead of under them.
    bool ImRendReverse() const { return rendReverse; }
    long SetImRendReverse(unsigned char on, unsigned char redraw);

    // The shadow: the data's offset, blur and opacity (its style is the
    // element's own). The two resets make the shadow's and the glow's looks
    // again from what they were given (after the picture or the data
    // changed); they keep them.
    const CShadowData* ImShadowData() const { return shadow.get(); }
    long SetImShadowData(const CShadowData& data, unsigned char redraw);
    long ResetImShadow(unsigned char redraw);
    // A glow: the shadow's form in a colour, around the picture.
    long SetImGlow(const CImVector& colour, unsigned long radius, float opacity, unsigned char redraw);
    long ResetImGlow(unsigned char redraw);

    CiRect PhLocation() const override;
    void DrawSelf(CImage* screen, const CiRect& clip, const C2iVector& at) override;
    bool DrawsOverChildren() const override { return rendReverse; }

protected:
    CImElement(unsigned long typeCode, const CiRect& rect, unsigned char visible, unsigned char active,
               unsigned char unclipped, const char* name, const char* className, const char* group);
    long ApplyTemplate(const CResElementTemplate& t, CResourceEnv* env) override;
    // Where the picture's top-left corner lies in the element.
    C2iVector PictureOrigin() const;
    // The scale the picture is drawn at: 1 unless it is fitted.
    double FitScale() const;
    // Lays an image on the screen at a place by its alpha and a level.
    static void Lay(CImage* screen, const CiRect& clip, CImage* source, const C2iVector& at, float opacity,
                    bool useAlpha, bool opaque);
    void UpdateLooks_();

private:
    void DropPicture_();

    std::unique_ptr<CIxImage> list;
    CImage* picture = nullptr;
    bool owned = false;
    long shownIndex = -1;
    float opacity = 1.0f;
    bool useAlpha = true;
    bool fitH = false;
    bool fitV = false;
    bool rendReverse = false;
    bool opaquePicture = false;
    std::unique_ptr<CShadowData> shadow;
    std::unique_ptr<CImage> shadowImage;  // the shadow alone, at its logical place
    bool glow = false;
    CImVector glowColour{0u};
    unsigned long glowRadius = 0;
    float glowOpacity = 0;
    std::unique_ptr<CImage> glowImage;
    // The looks at the fitted scale, made when first drawn at it.
    double fittedScale = 0;
    std::unique_ptr<CImage> fittedLook;
    std::unique_ptr<CImage> fittedGlow;
};
