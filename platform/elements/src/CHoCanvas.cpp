#include "elements/CHoCanvas.h"

#include "elements/CElScreen.h"
#include "elements/CElSystem.h"
#include "elements/CElement.h"
#include "elements/CResourceEnv.h"

#include "ElementCanvasClass.h"

#include <foundation/CAppl.h>
#include <foundation/CPlatformData.h>
#include <foundation/UlvraErrors.h>
#include <imaging/CImage.h>

#include <new>
#include <string>

CHoCanvas::CHoCanvas(const CiRect& destination, unsigned char visible, EStyle style, const CImVector* colour,
                     long priority)
{
    Construct_(destination, visible, style, colour, priority, 1, ElementCanvasClass());
}

CHoCanvas::~CHoCanvas() { Drop_(); }

void CHoCanvas::Drop_()
{
    screen.reset();
    delete root;
    delete second;
    root = second = nullptr;
}

bool CHoCanvas::IsValid() const { return CCanvas::IsValid() && root && screen && screen->IsValid(); }

CElSystem* CHoCanvas::ElSystem() const { return root ? &CElSystem::Get() : nullptr; }

long CHoCanvas::SetRoot(CElement* element)
{
    Drop_();
    if (!element)
        return kUlvraNoError;
    root = element;
    root->location = Local();
    screen.reset(new CElScreen(root, this, BkColor()));
    if (!screen || !screen->IsValid())
        return kUlvraErrOutOfMemory;
    root->PlaceChildren_();
    return kUlvraNoError;
}

long CHoCanvas::CreateFromRes(CHoCanvas*& out, CResourceEnv* env, const char* name)
{
    out = nullptr;
    if (!env)
        env = CResourceEnv::ApplicationEnv();
    if (!env || !env->IsValid())
        return kUlvraErrFailedCreation;
    if (!name || !*name)
        return kUlvraErrInvalidParameter;
    const CResElementTemplate* t = env->Resources().FindTemplate(name);
    if (!t)
        return kUlvraErrNotFound;
    if (t->kind != EResElementKind::kCanvas || t->children.empty())
        return kUlvraErrUnexpectedType;
    CiRect where(t->rect.top, t->rect.left, t->rect.bottom, t->rect.right);
    if (where.Empty() && CAppl::Appl())
        where = CAppl::Appl()->UlvraDesktop();
    CImVector colour(t->hasColour ? t->colour : 0xFF000000u);
    auto* canvas = new CHoCanvas(where, 0, WS_POPUP, &colour, long(t->priority));
    if (!canvas)
        return kUlvraErrOutOfMemory;
    if (!canvas->CCanvas::IsValid()) {
        delete canvas;
        return kUlvraErrFailedCreation;
    }
    std::string path = std::string(name) + "|";
    CElement* made = nullptr;
    long err = CElement::CreateFromRes(made, env, (path + t->children[0].name).c_str());
    if (!err)
        err = canvas->SetRoot(made);
    if (!err && t->children.size() > 1) {
        CElement* extra = nullptr;
        err = CElement::CreateFromRes(extra, env, (path + t->children[1].name).c_str());
        canvas->second = extra;
    }
    if (err) {
        delete canvas;
        return err;
    }
    if (!t->hidden) {
        canvas->Show(1);
        canvas->screen->Flush();
    }
    out = canvas;
    return kUlvraNoError;
}

bool CHoCanvas::Repaint(const CiRect* rect)
{
    if (!screen)
        return CCanvas::Repaint(rect);
    screen->Flush();
    if (screen->Held())
        return true;
    CiRect area = rect ? CiRect::Intersection(*rect, Local()) : Local();
    screen->Present(area);
    return true;
}

bool CHoCanvas::Resize(const C2iVector& size, unsigned char repaint)
{
    bool done = CCanvas::Resize(size, repaint);
    if (root && screen) {
        root->location = Local();
        screen->Resize();
        root->PlaceChildren_();
        if (repaint)
            Repaint(nullptr);
    }
    return done;
}

long CHoCanvas::HandleButtonDown(CPlatformData* data)
{
    if (!root || !data || !Visible())
        return 0;
    C2iVector point = UlvraDesktopToLocal(data->PointerLoc());
    return CElSystem::Get().Press(root, point, data) ? 1 : 0;
}

long CHoCanvas::HandleKeyDown(CPlatformData* data)
{
    if (!root || !data || !Visible())
        return 0;
    return CElSystem::Get().Key(root, data) ? 1 : 0;
}

long CHoCanvas::HandleMouseMove(CPlatformData* data)
{
    if (!root || !data)
        return 0;
    auto lp = uintptr_t(data->LParam());
    C2iVector point(GET_X_LPARAM(LPARAM(lp)), GET_Y_LPARAM(LPARAM(lp)));
    screen->pointerKnown = true;
    screen->lastPointer = point;
    CElSystem::Get().PointerMoved(root, point);
    return 0;
}
