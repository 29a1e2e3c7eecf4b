#include "shell/ProgressSlate.h"

#include "shell/ElementHelpers.h"

#include <elements/CElement.h>
#include <elements/CImElement.h>
#include <elements/CIxText.h>
#include <elements/CProgress.h>
#include <elements/CResourceEnv.h>
#include <elements/CTxElement.h>

#include <foundation/CAppl.h>
#include <foundation/CCmFunction.h>
#include <imaging/CImage.h>
#include <foundation/CMemPool.h>
#include <foundation/CTimer.h>
#include <foundation/UlvraErrors.h>

#include <cstring>
#include <new>
#include <string>

namespace {

constexpr unsigned long kShowAfterTicks = 60;
constexpr unsigned long kMessageBytes = 64;
constexpr long kLeftSlot = 1, kMiddleSlot = 2, kRightSlot = 3;

// Time since the last begin event.
CTimer gSinceBegin;
// The text a begin shows: entry 0 of "pr strings" where the panel's parent
// was built. Opening a text list writes the environment's entries, so it is
// read once, not during the operations (a save on a full disk among them).
std::string gBeginText;
bool gBeginTextRead = false;

void ReadBeginText(CElement* panel)
{
    CResourceEnv* env = nullptr;
    if (CElement* parent = panel->Parent())
        parent->LastSetupResEnv(env);
    CIxString text("processing, please wait...", 0, "pr strings", env);
    try {
        gBeginText = text.IxString();
        gBeginTextRead = true;
    } catch (const std::bad_alloc&) {
        gBeginText.clear();
    }
}

// A copy of text, at most 63 characters, in a block of the Objects pool
// for the message element to own; null without memory.
char* MessageBlock(const char* text)
{
    CMemPool* pool = CMemPool::Objects();
    char* block = pool ? pool->Allocate(kMessageBytes) : nullptr;
    if (!block)
        return nullptr;
    std::strncpy(block, text ? text : "", kMessageBytes - 1);
    block[kMessageBytes - 1] = 0;
    return block;
}

void SetMessage(CTxElement* message, const char* text)
{
    char* block = MessageBlock(text);
    if (!block)
        return;
    message->SetTxString(block, 1, 1, 1, 1);
    message->TxChanged(1, 1, 1);
    message->Invalidated(1);
}

CElement* Piece(CElement* panel, long slot) { return reinterpret_cast<CElement*>(panel->UserData(slot)); }

void Begin(CElement* owner, CElement* panel)
{
    CTxElement* message = nullptr;
    CElement *left = nullptr, *middle = nullptr, *right = nullptr;
    // Pieces of an earlier operation may be gone: no bar unless all are found.
    for (long slot : {kLeftSlot, kMiddleSlot, kRightSlot})
        panel->SetUserData(slot, 0);
    if (FindProgressMessage(panel, &message) == 0 && FindElementByPath(owner, "pr indicator|pr ind left", &left) == 0 &&
        FindElementByPath(owner, "pr indicator|pr ind mid", &middle) == 0 &&
        FindElementByPath(owner, "pr indicator|pr ind right", &right) == 0) {
        panel->SetUserData(kLeftSlot, reinterpret_cast<intptr_t>(left));
        panel->SetUserData(kMiddleSlot, reinterpret_cast<intptr_t>(middle));
        panel->SetUserData(kRightSlot, reinterpret_cast<intptr_t>(right));
        const CiRect l = left->Location();
        middle->SetLocation(CiRect(l.top, l.right, l.bottom, l.right), 1);
        right->SetLocation(C2iVector(l.right, l.top), 1);
        if (!gBeginTextRead)
            ReadBeginText(panel);
        SetMessage(message, gBeginText.c_str());
    }
    gSinceBegin.RememberTicks();
}

long Advance(CElement* panel, CProgress* sender, CCFEntryData* data)
{
    if (!panel->Visible() && gSinceBegin.DeltaTicks() > kShowAfterTicks)
        panel->Show(1);
    CElement* middle = Piece(panel, kMiddleSlot);
    CElement* right = Piece(panel, kRightSlot);
    auto* picture = dynamic_cast<CImElement*>(middle);
    if (picture && right && data) {
        CProgress* outer = CProgress::Get(0);
        const float f = outer ? outer->Fraction() : 0.0f;
        const CImage* image = picture->Image();
        const long full = image ? long(image->Width()) : 0;
        const long w = long(float(full) * f + 0.5f);
        const long drawn = long(data->Data1());
        if (w > drawn) {
            const long d = w - drawn;
            CiRect strip = right->Location();
            strip.right += int32_t(d);
            CiRect wider = middle->Location();
            wider.right += int32_t(d);
            middle->SetLocation(wider, 0);
            const CiRect r = right->Location();
            right->SetLocation(C2iVector(r.left + int32_t(d), r.top), 0);
            middle->InvalidatedPr(strip, 1);
            data->SetData1(w);
        }
    }
    CAppl* appl = CAppl::Appl();
    if (sender && sender->CancelAllowed() && appl && appl->UserCancelDown())
        return kUlvraErrCancelled;
    return kUlvraNoError;
}

}  // namespace

long SubscribeProgressSlate(CElement* element)
{
    gBeginTextRead = false;
    CElement* panel = nullptr;
    if (FindElementByPath(element, "progress slate", &panel) == 0)
        ReadBeginText(panel);
    CProgress::SubscribeToTLCF(reinterpret_cast<intptr_t>(element), &ProgressSlateProc);
    return kUlvraNoError;
}

long UnsubscribeProgressSlate(intptr_t id)
{
    CProgress::RemoveFromTLCF(id);
    return kUlvraNoError;
}

long FindProgressMessage(CElement* slate, CTxElement** out)
{
    CTxElement* found = nullptr;
    const long err = FindElementOfType(slate, "pr message", found);
    *out = found;
    // Whatever stands in the way, the message is missing.
    return err ? long(kUlvraErrUnexpectedType) : long(kUlvraNoError);
}

long ProgressSlateProc(intptr_t id, const CCFEntryParms* parms, CCFEntryData* data)
{
    auto* owner = reinterpret_cast<CElement*>(id);
    CElement* panel = nullptr;
    if (long err = FindElementByPath(owner, "progress slate", &panel))
        return err;
    if (CAppl* appl = CAppl::Appl())
        appl->PointerHeart(1);
    auto* sender = parms ? reinterpret_cast<CProgress*>(parms->Par0()) : nullptr;
    switch (parms ? long(parms->Value()) : -1) {
    case CProgress::kListenStarted:
        Begin(owner, panel);
        if (data)
            data->SetData1(0);
        return kUlvraNoError;
    case CProgress::kListenAdvanced:
        return Advance(panel, sender, data);
    case CProgress::kListenNewText: {
        // The library tells new text when its last level ended: no sender then.
        CTxElement* message = nullptr;
        if (sender && FindProgressMessage(panel, &message) == 0)
            SetMessage(message, sender->Label());
        return kUlvraNoError;
    }
    case CProgress::kListenEnded:
        panel->Hide(1);
        return kUlvraNoError;
    default:
        return kUlvraNoError;
    }
}
