#include "shell/AskTablet.h"

#include "shell/ElementHelpers.h"
#include "shell/ProgramServices.h"

#include <elements/CElement.h>
#include <elements/CImElement.h>
#include <elements/CIxImage.h>
#include <elements/CTxElement.h>

#include <foundation/CAppl.h>
#include <foundation/CMemPool.h>
#include <foundation/CModality.h>
#include <foundation/CReceiverData.h>
#include <foundation/UlvraErrors.h>

#include <cstring>

namespace {

enum EButtonValue : intptr_t { kOk = 0, kCancel = 1, kAct = 2, kDontAct = 3, kCancelAct = 4 };
constexpr unsigned long kEnter = 13;
constexpr unsigned long kEscape = 27;
// The two answers other than 0 and the one that is none: "operation not
// completed" codes, which show no message.
constexpr long kEscapeOrDontAct = kUlvraErrHandled;  // 26
constexpr long kCancelled = kUlvraErrCancelled;      // 24
// The modal loop was ended by something other than the tablet.
constexpr long kNotAnswered = kUlvraErrQuiet;        // 25

CElement* gAskTablet = nullptr;
CElement* gInputTablet = nullptr;
unsigned char gFirstChoice = 0;
unsigned char gLastChoice = 0;
// Set only when a button press ends inside its button, or by Enter or
// Escape: flags left from a press released outside, or from an earlier
// showing, never pass for an answer.
bool gAnswered = false;

long Register(CElement*& slot, CElement* parent, const char* name)
{
    if (slot)
        return kUlvraErrUnexpectedStatus;
    CElement* found = nullptr;
    if (long err = FindElementByPath(parent, name, &found))
        return err;
    slot = found;
    return kUlvraNoError;
}

void ResetAnswer()
{
    gFirstChoice = 0;
    gLastChoice = 0;
    gAnswered = false;
}

void Answer(unsigned char first, unsigned char last)
{
    gFirstChoice = first;
    gLastChoice = last;
}

// Builds the container's children when they are not there, finds the
// elements of one showing and hides the frame's own buttons.
long Prepare(CAskButtons& b)
{
    CElement* c = gAskTablet;
    if (!c->Descendency())
        if (long err = c->ConstructDescendents(1, 1))
            return err;
    long err = FindElementOfType(c, "ask tablet text", b.text);
    if (!err)
        err = FindElementOfType(c, "ask tablet cancel", b.cancel);
    if (!err)
        err = FindElementOfType(c, "ask tablet ok", b.ok);
    if (!err)
        err = FindElementOfType(c, "ask tablet act", b.act);
    if (!err)
        err = FindElementOfType(c, "ask tablet dont act", b.dontAct);
    if (!err)
        err = FindElementOfType(c, "ask tablet cancel act", b.cancelAct);
    CElement* frame = nullptr;
    if (!err)
        err = FindElementByPath(c, "dialog base|ok button", &frame);
    if (!err) {
        frame->Hide(1);
        err = FindElementByPath(c, "dialog base|cancel button", &frame);
    }
    if (err)
        return err;
    frame->Hide(1);
    return c->Visible() ? kUlvraErrInUse : kUlvraNoError;
}

void Install(CAskButtons& b, bool choice)
{
    const std::pair<CImElement*, intptr_t> buttons[] = {
        {b.ok, kOk}, {b.cancel, kCancel}, {b.act, kAct}, {b.dontAct, kDontAct}, {b.cancelAct, kCancelAct}};
    for (auto [button, value] : buttons) {
        button->SetUserData(0, value);
        button->SetButtonProc(&AskButtonClickProc);
    }
    gAskTablet->SetKeyProc(&AskTabletKeyProc);
    gAskTablet->SetUserData(1, reinterpret_cast<intptr_t>(&b));
    b.ok->SetPointerProc(&NullPointerProc);
    b.cancel->SetPointerProc(&NullPointerProc);
    if (choice) {
        b.act->SetPointerProc(&NullPointerProc);
        b.dontAct->SetPointerProc(&NullPointerProc);
        b.cancelAct->SetPointerProc(&NullPointerProc);
    }
}

// The tablet after a showing, or after a failure before its loop.
void PutAway(CAskButtons& b)
{
    gAskTablet->Hide(1);
    gAskTablet->SetUserData(1, 0);
    if (b.text)
        b.text->SetTxString(nullptr, 1, 1, 1, 1);
    if (b.ok)
        b.ok->SetImage(0, 0, 0, 1, 1);
    if (b.cancel)
        b.cancel->SetImage(0, 0, 0, 1, 1);
}

// Shows the container and runs the loop; the answer is in the flags.
long Run(CAskButtons& b)
{
    if (long err = gAskTablet->Show(1)) {
        PutAway(b);
        return err;
    }
    CAppl::Appl()->RunModal(1, 1);
    PutAway(b);
    return kUlvraNoError;
}

}  // namespace

long RegisterAskTablet(CElement* parent) { return Register(gAskTablet, parent, "ask tablet container"); }

long ForgetAskTablet()
{
    gAskTablet = nullptr;
    return kUlvraNoError;
}

long RegisterInputTablet(CElement* parent) { return Register(gInputTablet, parent, "input tablet container"); }

long ForgetInputTablet()
{
    gInputTablet = nullptr;
    return kUlvraNoError;
}

CElement* RegisteredAskTablet() { return gAskTablet; }

long AskTablet(const char* text, bool withCancel)
{
    // The pre-render thread cannot wait for an answer: the UI thread, which
    // owns the input, waits for it. The text is told there; not answered.
    if (auto defer = ProgramServices().deferPromptOfPreRender; defer && defer(text))
        return kUlvraErrQuiet;
    CPointerSys pointerSystem;
    if (!gAskTablet || !CAppl::Appl())
        return kUlvraErrUnexpectedStatus;
    if (!text || !*text)
        return kUlvraErrInvalidParameter;
    CModality modality(1, 1, 1, 0);
    CAskButtons buttons;
    {
        CPointerBusy busy;
        if (long err = Prepare(buttons))
            return err;
        size_t length = std::strlen(text);
        char* copy = CMemPool::Objects() ? CMemPool::Objects()->Allocate(static_cast<unsigned long>(length + 1)) : nullptr;
        if (!copy)
            return kUlvraErrOutOfMemory;
        std::memcpy(copy, text, length + 1);
        buttons.text->SetTxString(copy, 1, 1, 1, 1);
        Install(buttons, false);
        buttons.ok->Show(1);
        if (withCancel)
            buttons.cancel->Show(1);
        else
            buttons.cancel->Hide(1);
        buttons.act->Hide(1);
        buttons.dontAct->Hide(1);
        buttons.cancelAct->Hide(1);
        ResetAnswer();
    }
    if (long err = Run(buttons))
        return err;
    if (!gAnswered)
        return kNotAnswered;
    if (gFirstChoice)
        return kUlvraNoError;
    return gLastChoice ? kEscapeOrDontAct : kCancelled;
}

long AskTabletChoice(const char* text, const char* actLabel, const char* dontActLabel, const char* cancelLabel)
{
    if (auto defer = ProgramServices().deferPromptOfPreRender; defer && defer(text))
        return kUlvraErrQuiet;
    CPointerSys pointerSystem;
    if (!gAskTablet || !CAppl::Appl())
        return kUlvraErrUnexpectedStatus;
    CModality modality(1, 1, 1, 0);
    CAskButtons buttons;
    {
        CPointerBusy busy;
        if (long err = Prepare(buttons))
            return err;
        Install(buttons, true);
        buttons.ok->Hide(1);
        buttons.cancel->Hide(1);
        long err = buttons.text->SetTxLocalString(text ? text : "", 0, 1, 1, 1, 1);
        const std::pair<CImElement*, const char*> labels[] = {
            {buttons.act, actLabel}, {buttons.dontAct, dontActLabel}, {buttons.cancelAct, cancelLabel}};
        for (auto [button, label] : labels) {
            auto* labelled = dynamic_cast<CTxElement*>(button);
            if (!err && labelled)
                err = labelled->SetTxLocalString(label ? label : "", 0, 1, 1, 1, 1);
            button->Show(1);
        }
        if (err) {
            PutAway(buttons);
            return err;
        }
        ResetAnswer();
    }
    if (long err = Run(buttons))
        return err;
    if (!gAnswered)
        return kNotAnswered;
    if (gFirstChoice)
        return kUlvraNoError;
    return gLastChoice ? kCancelled : kEscapeOrDontAct;
}

long AskButtonClickProc(CElement* element, CElement** hit, const C2iVector&, CPlatformData*)
{
    if (hit)
        *hit = element;
    switch (element->UserData(0)) {
    case kCancel:
    case kDontAct: Answer(0, 0); break;
    case kCancelAct: Answer(0, 1); break;
    default: Answer(1, 0); break;
    }
    auto* button = dynamic_cast<CImElement*>(element);
    if (!button || !TrackButtonPress(button))
        return kUlvraNoError;
    button->SetImage(0, 0, 1, 1, 1);
    if (CIxImage* list = button->IxImage())
        list->SetIndex(0);
    gAnswered = true;
    CAppl::Appl()->StopNested();
    return kUlvraNoError;
}

long AskTabletKeyProc(CElement* container, CElement** hit, CReceiverData* data)
{
    if (!data)
        return kUlvraNoError;
    const unsigned long key = data->Message0();
    if (key != kEnter && key != kEscape)
        return kUlvraNoError;
    auto* b = reinterpret_cast<CAskButtons*>(container->UserData(1));
    if (key == kEnter)
        Answer(1, 0);
    else
        Answer(0, 1);
    if (b) {
        CImElement* first = key == kEnter ? b->ok : b->cancel;
        CImElement* second = key == kEnter ? b->act : b->cancelAct;
        if (first && first->Visible())
            FlashButton(first);
        else if (second && second->Visible())
            FlashButton(second);
    }
    // Taken, so that the character that follows the key is not a second answer.
    if (hit)
        *hit = container;
    gAnswered = true;
    CAppl::Appl()->StopNested();
    return kUlvraNoError;
}

long NullPointerProc(CElement*, const C2iVector&) { return kUlvraNoError; }
