// The element procedures both film strips give their cells and their
// container: each hands the event to the strip that Live() names, and does
// nothing while there is none (a procedure may outlive its strip).
#pragma once

#include "document/CFilmstrip.h"
#include "document/CSeqElement.h"

#include <elements/CElement.h>

#include <foundation/CCmFunction.h>
#include <foundation/CPlatformData.h>

template <CFilmstrip* (*Live)()>
struct CFilmstripProcs {
    static long ThumbPress(CElement* element, CElement** hit, const C2iVector& point, CPlatformData* data)
    {
        return Press(&CFilmstrip::OnThumbPress, element, hit, point, data);
    }
    static long ContainerPress(CElement* element, CElement** hit, const C2iVector& point, CPlatformData* data)
    {
        return Press(&CFilmstrip::OnBackgroundClick, element, hit, point, data);
    }
    static long ThumbRender(CElement* element, long phase, CImage* image)
    {
        CFilmstrip* strip = Live();
        if (!strip || phase != CElement::kPhaseUnder)
            return 0;
        return strip->DrawThumbnail(element, CSeqElement::kRenderCell, image);
    }
    // Ends a drag over the strip once the pointer has left it.
    static long ContainerPointer(CElement* element, const C2iVector& point)
    {
        CFilmstrip* strip = Live();
        return strip ? strip->OnDropEnd(element, point) : 0L;
    }
    static long ContainerDrop(CElement* element, CElement** hit, const C2iVector& point, CCFEntryParms* parms)
    {
        CFilmstrip* strip = Live();
        if (!strip || !parms)
            return 0;
        CElement* out = nullptr;
        const long err = strip->OnDrop(element, out, point, *parms);
        if (hit && out)
            *hit = out;
        return err;
    }

private:
    using Handler = long (CFilmstrip::*)(CElement*, CElement*&, const C2iVector&, CPlatformData&);
    static long Press(Handler handler, CElement* element, CElement** hit, const C2iVector& point,
                      CPlatformData* data)
    {
        CFilmstrip* strip = Live();
        if (!strip)
            return 0;
        CElement* out = element;
        CPlatformData none;
        const long err = (strip->*handler)(element, out, point, data ? *data : none);
        if (hit)
            *hit = out;
        return err;
    }
};
