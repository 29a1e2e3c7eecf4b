/*
 * Builds the text element of a name tip and shows it for the picture under the pointer. BuildTip
 * has to succeed first, since ShowTip does nothing without the element. ShowTip then hit-tests the
 * watched element, has TipText shorten the image name and places the text in the host's
 * coordinates.
 */
#include "widgets/CPopUpName.h"

#include "arrange/CPebbleNet.h"
#include "document/CPebbleInfo.h"
#include "shell/LabelFitting.h"

#include <elements/CImElement.h>
#include <elements/CTxElement.h>
#include <links/CImLink.h>

#include <foundation/CIntlSupport.h>
#include <foundation/UlvraErrors.h>

#include <algorithm>
#include <cstring>

void CPopUpName::TipText(char (&out)[kNameRoom], const char* imageName)
{
    char name[kLabelBufferSize] = {};
    // strncpy leaves a long name unterminated; the zeroed last byte ends it.
    if (imageName)
        std::strncpy(name, imageName, kLabelBufferSize - 1);
    const bool kanji = CIntlSupport::IsKanji();
    if (!kanji)
        CIntlSupport::ConvertFromSys(name, name);
    const long most = kanji ? kMaxCharsKanji : kMaxChars;
    const long cut = kanji ? kCutCharsKanji : kCutChars;
    // Outside kanji systems a name of 24 characters is kept whole, while one of 25 becomes its
    // first 20 and three dots.
    if (CharCount(name) > most) {
        CopyChars(out, name, cut);
        std::strcat(out, "...");
    } else {
        CopyChars(out, name, most);
    }
}

long CPopUpName::BuildTip(unsigned char on)
{
    if (!host)
        return kUlvraErrOutOfMemory;
    auto* text = new CTxElement(CiRect(0, 0, 20, 200), 1, 1, 0);
    if (text->SetupFromRes(env, "pebble name")) {
        delete text;
        return kUlvraErrOutOfMemory;
    }
    text->SetTxOpacity(0.0f, 0);
    if (host->AddDescendent(text, kTipPriority)) {
        delete text;
        return kUlvraErrOutOfMemory;
    }
    tip = text;
    textWidth = text->Location().Width();
    Restart(on);
    valid = 1;
    return kUlvraNoError;
}

void CPopUpName::ShowTip()
{
    auto* text = tip && tip->TypeCode() == CTxElement::kTypeCode ? static_cast<CTxElement*>(tip) : nullptr;
    CElement* hit = HitTest(watched);
    if (!text || !host || !hit || hit->TypeCode() != CImElement::kTypeCode)
        return;
    CPebbleInfo* info = ValidPebbleInfo(hit);
    if (!info || !info->link)
        return;
    visible = 1;
    shownTimer.RememberMilliSeconds();
    // For the same picture the tip only moves. textWidth is measured before the margin is added
    // below; reading the element's width later would count the margin again.
    if (hit != tipped) {
        SetTipOpacity(0.0f);
        char name[kNameRoom];
        TipText(name, info->link->ImageName());
        text->SetTxLocalString(name, 0, 1, 0, 0, 0);
        text->TxChanged(1, 1, 1);
        text->ResizeAroundTx(1, 0, 1, C2iVector(0, 0), C2iVector(0, 0));
        textWidth = text->Location().Width();
    }
    // Above the pointer, inside the watched element, in the host's terms.
    const C2iVector at = host->UlvraDesktopToLocal(Pointer());
    const CiRect inside = watched->Translate(watched->LocalLocation(), host);
    const long height = text->Location().Height();
    const long left = std::max(0L, std::min(long(at.x), long(inside.right) - margin - textWidth));
    // With a text 16 high and the pointer at y 10, bottom becomes 16 and the top 0, not -6.
    const long bottom = std::min(std::max(long(at.y), height), long(inside.bottom));
    text->SetLocation(CiRect(bottom - height, left, bottom, left + textWidth + margin), 0);
    SetTipOpacity(1.0f);
    tipped = hit;
}
