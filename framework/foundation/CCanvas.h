// A canvas: a rectangle of the screen backed by one borderless tool window
// that the application window owns. It knows its place on the desktop and
// in its own coordinates, keeps its window's device context for life,
// paints its background in one colour and receives the application's events
// as a subscriber of the Receivers list: those of its own window, and the
// global ones (keys, suspend and resume, pointer, modality, repaint,
// resizing of the application). Derived classes draw, by overriding Repaint
// and the handlers. While the application is minimized, canvases hide and
// remember whether they are to be shown again.
#pragma once

#include "CCmFunction.h"
#include "CImVector.h"
#include "CVector.h"
#include "CiRect.h"

#include <win32/Win32.h>

class CPlatformData;

class CCanvas : public CBaseObject {
public:
    // The window-style bits of the canvas window, handed to the system as
    // they are.
    using EStyle = DWORD;
    static constexpr const char* classname = "CCanvas";
    // The background of a canvas made without a colour and without a cover.
    static constexpr uint32_t kDefaultColor = 0xFF000000;

    // SetLocation's flag bits.
    enum : unsigned long {
        kWidthFromReference = 0x1,
        kHeightFromReference = 0x2,
        kMoveHorizontally = 0x4,
        kMoveVertically = 0x8,
        kAnchorHorizontally = 0x10,
        kAnchorVertically = 0x20,
        kAlignTop = 0x40,
        kAlignLeft = 0x80,
        kAlignBottom = 0x100,
        kAlignRight = 0x200,
        kCentreHorizontally = 0x400,
        kCentreVertically = 0x800,
        kAtAThird = 0x1000,
        kAnchorOnPlaceHorizontally = 0x2000,
        kAnchorOnPlaceVertically = 0x4000,
    };

    CCanvas(const CiRect& destination, unsigned char visible, EStyle style, const CImVector* colour, long priority);
    CCanvas(const CCanvas& other);
    CCanvas& operator=(const CCanvas& other);
    ~CCanvas() override;

    // The window class of every canvas; the platform registers it at its
    // start and removes it at its end.
    static bool Register();
    static void Unregister();

    // Handlers: nonzero means handled, which ends the delivery.
    virtual long HandleButtonDown(CPlatformData* data);
    virtual long HandleKeyDown(CPlatformData* data);
    virtual long HandleUpdate(CPlatformData* data);
    virtual long HandleSuspend(CPlatformData* data);
    virtual long HandleResume(CPlatformData* data);
    virtual long HandleCommand(CPlatformData* data);
    virtual long HandlePointer(CPlatformData* data);
    virtual long HandleModality(CPlatformData* data);
    virtual long HandleOsModality(CPlatformData* data);
    virtual long HandleGlobalRepaint(CPlatformData* data);
    virtual long HandleNCPaint(CPlatformData* data);
    virtual long HandleNCActivate(CPlatformData* data);
    virtual long HandleCreate(CPlatformData* data);
    virtual long HandleDestroy(CPlatformData* data);
    virtual long HandleMove(CPlatformData* data);
    virtual long HandleSize(CPlatformData* data);
    virtual long HandleClose(CPlatformData* data);
    virtual long HandleQuit(CPlatformData* data);
    virtual long HandleEraseBkgnd(CPlatformData* data);
    virtual long HandleGetMinMaxInfo(CPlatformData* data);
    virtual long HandleWinCommand(CPlatformData* data);
    virtual long HandleSysCommand(CPlatformData* data);
    virtual long HandleMenuSelect(CPlatformData* data);
    virtual long HandleMouseMove(CPlatformData* data);

    virtual HWND DestWindow() { return window; }
    virtual HDC DrawingDest() { return dc; }
    virtual bool Visible();
    virtual bool Minimized() { return minimized; }
    virtual bool WasVisible();
    virtual CiRect Destination() { return destination; }
    virtual CiRect Local() { return local; }
    virtual CImVector BkColor() { return bkColor; }
    virtual bool SetBkColor(const CImVector& colour);
    virtual bool Repaint(const CiRect* rect);
    virtual bool Erase(const CiRect* rect);
    virtual bool Invalidate(const CiRect* rect);
    virtual bool Validate(const CiRect* rect);
    virtual bool ToFront();
    virtual bool ToBack();
    virtual bool MoveTo(const C2iVector& topLeft);
    virtual bool Resize(const C2iVector& size, unsigned char repaint);
    virtual bool Show(unsigned char toFront);
    virtual bool Hide();
    virtual bool SetLocation(const CiRect& rect, unsigned long flags, const CiRect* reference,
                             const C2Vector& position, const C2Vector& size);
    virtual CiRect UlvraDesktopToLocal(const CiRect& rect);
    virtual C2iVector UlvraDesktopToLocal(const C2iVector& point);
    virtual CiRect LocalToUlvraDesktop(const CiRect& rect);
    virtual C2iVector LocalToUlvraDesktop(const C2iVector& point);

    bool IsValid() const { return valid; }

protected:
    CCanvas();
    void Construct_(const CiRect& destination, unsigned char visible, EStyle style, const CImVector* colour,
                    long priority, unsigned char subscribe, const char* className);
    void Destruct_();
    static long RCFProc(intptr_t identity, const CCFEntryParms* parms, CCFEntryData* data);

private:
    // rect (null: the whole canvas) clipped to the local rectangle.
    CiRect Clipped_(const CiRect* rect) const;
    // Fills rect of dc with the background colour, leaving dc's own as it was.
    void Fill_(HDC target, const CiRect& rect) const;

    CiRect destination;
    CiRect local;
    CImVector bkColor;
    HWND window = nullptr;
    HDC dc = nullptr;
    unsigned char minimized = 0;
    unsigned char shownAfterRestore = 0;
    unsigned char valid = 0;
    // Set while the canvas is on the Receivers list.
    unsigned char subscribed = 0;
};
