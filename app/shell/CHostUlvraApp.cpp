#include "shell/CHostUlvraApp.h"

#include "shell/AskTablet.h"
#include "shell/ProgramServices.h"
#include "shell/ProgressSlate.h"
#include "shell/RoomBackground.h"

#include <elements/CElement.h>
#include <elements/CHoCanvas.h>
#include <elements/CImElement.h>
#include <elements/CIxText.h>
#include <elements/CProgress.h>

#include <foundation/CDeleter.h>
#include <foundation/CModality.h>
#include <foundation/CTimer.h>
#include <foundation/UlvraErrors.h>

namespace {
constexpr unsigned long kSplashMilliseconds = 2000;
}  // namespace

CHostUlvraApp::CHostUlvraApp(const CPlatformParms& parms) : CUlvraApp(parms) {}

CHostUlvraApp::~CHostUlvraApp() { TakeDownRoomSystem(); }

long CHostUlvraApp::BringUpRoomSystem(const char* mainResource, const char* splashResource)
{
    if (mainCanvas)
        return kUlvraErrInUse;
    CPointerHider hider;
    CHoCanvas* splash = nullptr;
    if (long err = CHoCanvas::CreateFromRes(splash, nullptr, splashResource))
        return err;
    CDeleter<CHoCanvas*> splashOwner(&splash);
    splash->Repaint(nullptr);
    CTimer timer;
    timer.DelayMilliSeconds(kSplashMilliseconds);
    if (!splash->Root() || !splash->Root()->FindByPathName("progress bar"))
        return kUlvraErrUnexpectedType;

    {
        CIxString title("initializing the application room system..", 1, "applstrings");
        CProgress progress(1, title.IxString(), 0);
        CHoCanvas* made = nullptr;
        long err = CHoCanvas::CreateFromRes(made, nullptr, mainResource);
        if (err) {
            delete made;
            return err;
        }
        mainCanvas = made;
        progress.Advance("", 1);
    }
    delete splash;
    splash = nullptr;

    CElement* root = mainCanvas->Root();
    CElement* progressBar = root ? root->FindByPathName("progress bar") : nullptr;
    CElement* askTablet = root ? root->FindByPathName("ask tablet") : nullptr;
    if (!progressBar || !askTablet)
        return kUlvraErrUnexpectedType;
    if (long err = RegisterAskTablet(askTablet))
        return err;
    SubscribeProgressSlate(progressBar);
    slateId = reinterpret_cast<intptr_t>(progressBar);
    // The background element's own picture is the texture its render
    // procedure uses; it is not shown itself.
    if (auto* background = dynamic_cast<CImElement*>(root->FindByPathName("zavideza background"))) {
        background->SetImOpacity(0.0f, 0);
        background->SetRenderProc(&RenderRoomBackground);
        background->Invalidated(0);
    }
    if (CElement* inputTablet = root->FindByPathName("input tablet"))
        RegisterInputTablet(inputTablet);

    if (!mainCanvas->ElSystem())
        return kUlvraErrNotFound;
    CResourceEnv* env = nullptr;
    root->LastSetupResEnv(env);
    if (auto make = ProgramServices().makeTextEditorCanvas)
        if (long err = make(env))
            return err;
    if (CElement* gradient = root->FindByPathName("wesk gradient")) {
        if (!dynamic_cast<CImElement*>(gradient))
            return kUlvraErrOutOfMemory;
        if (gradient->IsValid())
            gradient->Hide(0);
    }

    mainCanvas->Show(1);
    mainCanvas->Repaint(nullptr);
    roomSystemUp = 1;
    return kUlvraNoError;
}

void CHostUlvraApp::TakeDownRoomSystem()
{
    if (!mainCanvas)
        return;
    CPointerBusy busy;
    if (roomSystemUp)
        mainCanvas->Hide();
    // Also after a bring-up that failed once the tablet was registered: the
    // registration must not outlive the elements it points to.
    ForgetInputTablet();
    ForgetAskTablet();
    if (slateId)
        UnsubscribeProgressSlate(slateId);
    slateId = 0;
    delete mainCanvas;
    mainCanvas = nullptr;
    if (auto end = ProgramServices().deleteTextEditorCanvas)
        end();
    FreeRoomBackground();
    roomSystemUp = 0;
}
