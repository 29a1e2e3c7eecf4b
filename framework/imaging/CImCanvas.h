// A canvas whose content is one image, placed at an image origin of the
// canvas's own local coordinates. Repainting blits the image 1:1 and erases
// what it does not cover in the background colour; the same view can be
// rasterised into another image.
#pragma once

#include "CImage.h"

#include "foundation/CCanvas.h"

// "imca", the resource type of image canvases.
extern const char* const kCImCanvasResType;

class CImCanvas : public CCanvas {
public:
    CImCanvas(
        const CiRect& destination, unsigned char visible, EStyle style, const CImVector* background, long priority);
    CImCanvas(const CImCanvas&) = delete;
    CImCanvas& operator=(const CImCanvas&) = delete;
    ~CImCanvas() override;

    // The canvas is valid, and so is its image when it has one.
    bool IsValid() const;
    CImage* Image() const { return image; }
    // Where the image's pixel (0, 0) lies in the canvas.
    const C2iVector& ImLogicalOrigin() const { return origin; }
    unsigned char ImAutoDestroy() const { return autoDestroy; }
    unsigned char ImIsSharedRes() const { return shared; }
    long SetImAutoDestroy(unsigned char on);

    // 0 on success, and when the image is the one already set; 1 when the
    // repaint asked for failed.
    long SetImage(CImage* newImage, unsigned char sharedRes, unsigned char destroyOld, unsigned char repaintNow);
    long SetImLogicalOrigin(const C2iVector& o, unsigned char repaintNow);

    bool Repaint(const CiRect* area) override;
    // The target receives what the canvas shows at the target's logical
    // active area: the image where it lies, the background elsewhere.
    // 0, or the target's result code.
    virtual long RasterizeOnto(CImage* target);

protected:
    void ResetImage(unsigned char destroy);

private:
    // Where the image is drawn: its whole area at the image origin.
    CiRect Placed(const C2iVector& at) const;

    CImage* image = nullptr;
    C2iVector origin;
    unsigned char autoDestroy = 1;
    unsigned char shared = 0;
};
