#include "elements/CTeCanvas.h"

#include "elements/CResourceEnv.h"

#include "ElementCanvasClass.h"

#include <foundation/CAppl.h>
#include <foundation/CPlatformData.h>
#include <foundation/UlvraErrors.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>

CTeCanvas::CTeCanvas()
{
    Construct_(CiRect(0, 0, 24, 200), 0, WS_POPUP, nullptr, kPriority, 1, ElementCanvasClass());
}

CTeCanvas::~CTeCanvas() { TeEnd(); }

long CTeCanvas::TeBegin(CResourceEnv* env, long newId, const char* name, const CiRect* rect)
{
    TeEnd();
    id = newId;
    CiRect where = rect ? *rect : Destination();
    LOGFONTA f{};
    f.lfHeight = -14;
    f.lfWeight = FW_NORMAL;
    f.lfQuality = ANTIALIASED_QUALITY;
    std::strcpy(f.lfFaceName, "Helvetica");
    if (name && *name) {
        if (!env)
            env = CResourceEnv::ApplicationEnv();
        if (!env || !env->IsValid())
            return kUlvraErrFailedCreation;
        const CResElementTemplate* t = env->Resources().FindTemplate(name);
        if (!t)
            return kUlvraErrNotFound;
        if (!rect && t->rect.right > t->rect.left && t->rect.bottom > t->rect.top)
            where = CiRect(t->rect.top, t->rect.left, t->rect.bottom, t->rect.right);
        if (t->hasFont) {
            f.lfHeight = -std::max(1L, long(std::lround(t->font.size)));
            f.lfWeight = t->font.bold ? FW_BOLD : FW_NORMAL;
            f.lfItalic = t->font.italic;
            std::strncpy(f.lfFaceName, t->font.family.c_str(), LF_FACESIZE - 1);
        }
        if (t->hasColour)
            textColour = RGB(BYTE(t->colour >> 16), BYTE(t->colour >> 8), BYTE(t->colour));
        if (const std::string* bg = t->Attribute("background")) {
            unsigned long v = std::strtoul(bg->c_str(), nullptr, 0);
            background = RGB(BYTE(v >> 16), BYTE(v >> 8), BYTE(v));
        }
    }
    font = CreateFontIndirectA(&f);
    if (!font)
        return kUlvraErrOutOfMemory;
    SetBkColor(CImVector(0xFF, GetRValue(background), GetGValue(background), GetBValue(background)));
    MoveTo(where.TopLeft());
    Resize(C2iVector(where.Width(), where.Height()), 0);
    if (CAppl* appl = CAppl::Appl())
        subscribed = appl->SubscribeToOCF(reinterpret_cast<intptr_t>(this), &OsProc, kPriority);
    begun = true;
    return kUlvraNoError;
}

void CTeCanvas::TeEnd()
{
    EndDrag_();
    if (subscribed)
        if (CAppl* appl = CAppl::Appl())
            appl->RemoveFromOCF(reinterpret_cast<intptr_t>(this));
    subscribed = false;
    if (font)
        DeleteObject(font);
    font = nullptr;
    begun = false;
    active = false;
}

long CTeCanvas::OsProc(intptr_t identity, const CCFEntryParms* parms, CCFEntryData*)
{
    auto* canvas = reinterpret_cast<CTeCanvas*>(identity);
    auto* data = parms ? reinterpret_cast<CPlatformData*>(parms->Par0()) : nullptr;
    if (!canvas || !data || data->Window() != canvas->DestWindow())
        return 0;
    // The framework makes events of presses only; the release and the
    // double click of the left button are taken here.
    if (data->Message() == WM_LBUTTONUP) {
        canvas->EndDrag_();
        return 0;
    }
    if (data->Message() == WM_LBUTTONDBLCLK) {
        CAppl* appl = CAppl::Appl();
        if (!canvas->begun || (appl && appl->OsModality()))
            return 0;
        canvas->TeResume();
        canvas->SelectWord_(canvas->CharAt_(GET_X_LPARAM(data->LParam())));
        data->SetResult(0);
        return 1;
    }
    if (data->Message() != EM_SETMARGINS)
        return 0;
    long width = long(LOWORD(uintptr_t(data->LParam())));
    if (data->WParam() & EC_LEFTMARGIN)
        canvas->leftMargin = width == long(EC_USEFONTINFO) ? 2 : width;
    width = long(HIWORD(uintptr_t(data->LParam())));
    if (data->WParam() & EC_RIGHTMARGIN)
        canvas->rightMargin = width == long(EC_USEFONTINFO) ? 2 : width;
    canvas->Repaint(nullptr);
    data->SetResult(0);
    return 1;
}

void CTeCanvas::SetChangeProc(CTeProc procedure, intptr_t userData)
{
    changeProc = procedure;
    changeData = userData;
}

void CTeCanvas::SetNotifyProc(CTeProc procedure, intptr_t userData)
{
    notifyProc = procedure;
    notifyData = userData;
}

void CTeCanvas::Tell_(CTeProc procedure, intptr_t userData, long code)
{
    if (procedure)
        procedure(CTeNotice{this, code, userData});
}

long CTeCanvas::TeSet(const char* value)
{
    text = value ? value : "";
    selStart = selEnd = anchor = long(text.size());
    Repaint(nullptr);
    Tell_(changeProc, changeData, kTextChanged);
    return kUlvraNoError;
}

long CTeCanvas::TeTextCopy(char* out, long size) const
{
    if (!out || size <= 0)
        return kUlvraErrInvalidParameter;
    size_t n = std::min(text.size(), size_t(size - 1));
    std::memcpy(out, text.data(), n);
    out[n] = 0;
    return kUlvraNoError;
}

long CTeCanvas::TeSetSelection(long start, long end)
{
    long length = long(text.size());
    selStart = std::clamp(start, 0L, length);
    selEnd = std::clamp(end, 0L, length);
    if (selEnd < selStart)
        std::swap(selStart, selEnd);
    anchor = selStart;
    Repaint(nullptr);
    return kUlvraNoError;
}

long CTeCanvas::Width_(HDC dc, long count) const
{
    SIZE size{};
    if (count > 0)
        GetTextExtentPoint32A(dc, text.c_str(), int(count), &size);
    return long(size.cx);
}

long CTeCanvas::PlaceAt(long x)
{
    HDC dc = DrawingDest();
    if (!dc || !font)
        return 0;
    HGDIOBJ old = SelectObject(dc, font);
    const long length = long(text.size());
    // The first place whose left neighbour's middle lies before x.
    long place = 0;
    long before = 0;
    for (long i = 1; i <= length; ++i) {
        const long after = Width_(dc, i);
        if (leftMargin + (before + after) / 2 > x)
            break;
        place = i;
        before = after;
    }
    SelectObject(dc, old);
    return place;
}

long CTeCanvas::CharAt_(long x)
{
    HDC dc = DrawingDest();
    const long length = long(text.size());
    if (!dc || !font || length == 0)
        return 0;
    HGDIOBJ old = SelectObject(dc, font);
    long at = 0;
    while (at < length - 1 && leftMargin + Width_(dc, at + 1) <= x)
        ++at;
    SelectObject(dc, old);
    return at;
}

void CTeCanvas::SelectTo_(long place)
{
    const long length = long(text.size());
    place = std::clamp(place, 0L, length);
    selStart = std::min(anchor, place);
    selEnd = std::max(anchor, place);
    Repaint(nullptr);
}

namespace {
// Words, blanks and other signs: a double click takes the run of one kind.
int CharKind(unsigned char c)
{
    if (c == ' ' || c == '\t')
        return 1;
    // Letters of the Windows set beyond ASCII count as letters.
    const bool letter = (c >= 0xC0 && c != 0xD7 && c != 0xF7) || c == 0x8A || c == 0x8C || c == 0x8E ||
                        c == 0x9A || c == 0x9C || c == 0x9E || c == 0x9F || c == 0xAA || c == 0xB5 || c == 0xBA;
    if (letter || (c < 0x80 && (std::isalnum(c) || c == '_')))
        return 0;
    return 2;
}
}  // namespace

void CTeCanvas::SelectWord_(long at)
{
    const long length = long(text.size());
    EndDrag_();
    if (length == 0) {
        TeSetSelection(0, 0);
        return;
    }
    at = std::clamp(at, 0L, length - 1);
    const int kind = CharKind(static_cast<unsigned char>(text[size_t(at)]));
    long start = at;
    long end = at + 1;
    while (start > 0 && CharKind(static_cast<unsigned char>(text[size_t(start - 1)])) == kind)
        --start;
    while (end < length && CharKind(static_cast<unsigned char>(text[size_t(end)])) == kind)
        ++end;
    TeSetSelection(start, end);
}

void CTeCanvas::EndDrag_()
{
    if (!dragging)
        return;
    dragging = false;
    if (GetCapture() == DestWindow())
        ReleaseCapture();
}

long CTeCanvas::TeResume()
{
    if (!begun)
        return kUlvraErrUnexpectedStatus;
    bool was = active;
    active = true;
    Repaint(nullptr);
    if (!was)
        Tell_(notifyProc, notifyData, kResumed);
    return kUlvraNoError;
}

long CTeCanvas::TeSuspend(long, long, long)
{
    EndDrag_();
    bool was = active;
    active = false;
    Repaint(nullptr);
    if (was)
        Tell_(notifyProc, notifyData, kSuspended);
    return kUlvraNoError;
}

long CTeCanvas::TeRefresh()
{
    Repaint(nullptr);
    return kUlvraNoError;
}

void CTeCanvas::Replace_(const std::string& with)
{
    text.replace(size_t(selStart), size_t(selEnd - selStart), with);
    selStart = selEnd = anchor = selStart + long(with.size());
    Repaint(nullptr);
    Tell_(changeProc, changeData, kTextChanged);
}

long CTeCanvas::HandleKeyDown(CPlatformData* data)
{
    if (!active || !data)
        return 0;
    const unsigned long key = data->Message0();
    if (data->IsCharMsg()) {
        if (key == 13 || key == 27) {
            TeSuspend(0, long(key), 0);
            return 1;
        }
        if (key == 8) {
            if (selStart == selEnd && selStart > 0)
                --selStart;
            Replace_("");
            return 1;
        }
        if (key >= 0x20 && key != 0x7F && key <= 0xFF) {
            Replace_(std::string(1, char(key)));
            return 1;
        }
        return 0;
    }
    if (!data->IsKeyMsg())
        return 0;
    const long length = long(text.size());
    switch (key) {
    case VK_LEFT: selStart = selEnd = anchor = std::max(0L, selStart - (selStart == selEnd ? 1 : 0)); break;
    case VK_RIGHT: selStart = selEnd = anchor = std::min(length, selEnd + (selStart == selEnd ? 1 : 0)); break;
    case VK_HOME: selStart = selEnd = anchor = 0; break;
    case VK_END: selStart = selEnd = anchor = length; break;
    case VK_DELETE:
        if (selStart == selEnd && selEnd < length)
            ++selEnd;
        Replace_("");
        return 1;
    default:
        // The character message that follows is ours too.
        data->SetRemoveWmChar(0);
        return 1;
    }
    Repaint(nullptr);
    return 1;
}

long CTeCanvas::HandleButtonDown(CPlatformData* data)
{
    if (!begun)
        return 0;
    TeResume();
    if (!data)
        return 1;
    const long place = PlaceAt(GET_X_LPARAM(data->LParam()));
    // Shift extends the selection from its anchor, as in every edit field.
    if (!(data->WParam() & MK_SHIFT))
        anchor = place;
    SelectTo_(place);
    // The moves and the release come here while the button is held, also
    // off the window.
    dragging = true;
    SetCapture(DestWindow());
    return 1;
}

long CTeCanvas::HandleMouseMove(CPlatformData* data)
{
    if (!dragging || !data)
        return 0;
    if (!(data->WParam() & MK_LBUTTON)) {
        EndDrag_();
        return 0;
    }
    const long place = PlaceAt(GET_X_LPARAM(data->LParam()));
    if (std::min(anchor, place) != selStart || std::max(anchor, place) != selEnd)
        SelectTo_(place);
    return 0;
}

bool CTeCanvas::Repaint(const CiRect* rect)
{
    CCanvas::Repaint(rect);
    HDC dc = DrawingDest();
    if (!dc || !font)
        return false;
    // The line is drawn whole each time: what stood there before (letters
    // taken out, an old caret or selection) goes first.
    Erase(nullptr);
    HGDIOBJ old = SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, textColour);
    UINT align = SetTextAlign(dc, TA_TOP | TA_LEFT);
    SIZE line{};
    GetTextExtentPoint32A(dc, "X", 1, &line);
    CiRect local = Local();
    int top = int(local.Height() - line.cy) / 2;
    TextOutA(dc, int(leftMargin), top, text.c_str(), int(text.size()));
    const long from = leftMargin + Width_(dc, selStart);
    const long to = leftMargin + Width_(dc, selEnd);
    if (selStart < selEnd) {
        // The selection in reverse: the text colour behind, the background
        // colour for the letters, the whole text drawn clipped to it so
        // that its letters stand where they stood.
        RECT band{LONG(from), top, LONG(to), top + line.cy};
        const COLORREF back = ::SetBkColor(dc, textColour);
        SetTextColor(dc, background);
        ExtTextOutA(dc, int(leftMargin), top, ETO_OPAQUE | ETO_CLIPPED, &band, text.c_str(), UINT(text.size()),
                    nullptr);
        ::SetBkColor(dc, back);
    } else if (active) {
        // The caret: a one-pixel bar at the insertion place.
        RECT caret{LONG(to), top, LONG(to + 1), top + line.cy};
        HBRUSH brush = CreateSolidBrush(textColour);
        FillRect(dc, &caret, brush);
        DeleteObject(brush);
    }
    SetTextAlign(dc, align);
    SelectObject(dc, old);
    return true;
}
