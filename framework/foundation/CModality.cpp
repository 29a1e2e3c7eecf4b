#include "CModality.h"

#include "CAppl.h"

namespace {
CAppl& App() { return *CAppl::Appl(); }
}

CPointerHider::CPointerHider() : wasHidden(App().PointerHidden())
{
    if (!wasHidden)
        App().HidePointer();
    App().PointerHeart(0);
}

CPointerHider::~CPointerHider()
{
    if (!wasHidden)
        App().ShowPointer();
    App().PointerHeart(0);
}

CPointerShower::CPointerShower() : wasHidden(App().PointerHidden())
{
    if (wasHidden)
        App().ShowPointer();
    App().PointerHeart(0);
}

CPointerShower::~CPointerShower()
{
    if (wasHidden)
        App().HidePointer();
    App().PointerHeart(0);
}

CPointerSys::CPointerSys() : wasSystem(App().PointerSystem())
{
    if (!wasSystem)
        App().BeginPointerSys();
    App().PointerHeart(0);
}

CPointerSys::~CPointerSys()
{
    if (!wasSystem)
        App().EndPointerSys();
    App().PointerHeart(0);
}

CPointerBusy::CPointerBusy() : wasBusy(App().PointerBusy())
{
    if (!wasBusy)
        App().SetPointerBusy();
    App().PointerHeart(0);
}

CPointerBusy::~CPointerBusy()
{
    if (!wasBusy)
        App().SetPointerReady();
    App().PointerHeart(0);
}

CPointerReady::CPointerReady() : wasBusy(App().PointerBusy())
{
    if (wasBusy)
        App().SetPointerReady();
    App().PointerHeart(0);
}

CPointerReady::~CPointerReady()
{
    if (wasBusy)
        App().SetPointerBusy();
    App().PointerHeart(0);
}

CModality::CModality(unsigned char showPointer, unsigned char readyPointer, unsigned char systemPointer,
                     unsigned char osModality)
    : showPointer(showPointer), readyPointer(readyPointer), systemPointer(systemPointer), osModality(osModality)
{
    CAppl& app = App();
    app.BeginModality();
    if (osModality)
        app.BeginOsModality();
    wasHidden = app.PointerHidden();
    wasBusy = app.PointerBusy();
    wasSystem = app.PointerSystem();
    if (showPointer && wasHidden)
        app.ShowPointer();
    if (readyPointer && wasBusy)
        app.SetPointerReady();
    if (systemPointer && !wasSystem)
        app.BeginPointerSys();
    app.PointerHeart(0);
}

CModality::~CModality()
{
    CAppl& app = App();
    if (showPointer && wasHidden)
        app.HidePointer();
    if (readyPointer && wasBusy)
        app.SetPointerBusy();
    if (systemPointer && !wasSystem)
        app.EndPointerSys();
    if (osModality)
        app.EndOsModality();
    app.EndModality();
    app.PointerHeart(0);
}
