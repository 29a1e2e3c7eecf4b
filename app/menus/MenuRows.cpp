/*
 * Turns numbered text lists into menu rows and puts numbers into texts from data files.
 * AddListRows() relies on the menu's environment and text templates being set up by the caller,
 * and makes one row per entry so that list numbers can serve as row positions. FormatNumberText()
 * does its own substitution and never uses the data text as a printf format.
 */
#include "menus/MenuRows.h"

#include "widgets/CPopUpMenu.h"

#include <elements/CIxText.h>

#include <cstdio>
#include <memory>
#include <string>

long AddListRows(CPopUpMenu& menu, const char* list, const char* hotKeys, const CMenuRowLook& look,
                 bool firstOnMiddle, bool emptyIsSeparator)
{
    CIxText texts(menu.environment, list, -1);
    if (!texts.IsValid())
        return 9;
    CIxTxHolder hold(&texts);
    if (!hold.IsValid())
        return 9;
    // Declared before its holder, so that the holder is destroyed first and never outlives its
    // list.
    std::unique_ptr<CIxText> keys;
    std::unique_ptr<CIxTxHolder> keysHold;
    if (hotKeys) {
        keys = std::make_unique<CIxText>(menu.environment, hotKeys, -1);
        if (!keys->IsValid())
            return 9;
        keysHold = std::make_unique<CIxTxHolder>(keys.get());
        if (!keysHold->IsValid())
            return 9;
    }
    const long count = texts.entries_();
    for (long k = 0; k < count; ++k) {
        const char* text = texts.Text(k);
        const char* key = keys ? keys->Text(k) : nullptr;
        const bool top = k == 0 && !firstOnMiddle;
        menu.primaryStyle = top ? menu.TopText() : menu.MiddleText();
        menu.secondaryStyle = top ? menu.TopHotKey() : menu.MiddleHotKey();
        CElement* row = nullptr;
        // Entry 0 is never a separator, even when empty or missing. Further down, a missing text
        // always gives a separator, an empty one only on request.
        if (k > 0 && (!text || (emptyIsSeparator && !*text)))
            row = menu.AddItem(look.separator, nullptr, nullptr, 1);
        else
            row = menu.AddItem(top ? look.top : look.middle, text ? text : "", key, 1);
        if (!row)
            return 9;
    }
    // The closing row carries no text, so the styles are dropped before it is added.
    menu.primaryStyle = nullptr;
    menu.secondaryStyle = nullptr;
    if (look.bottom && !menu.AddItem(look.bottom, nullptr, nullptr, 1))
        return 9;
    return 0;
}

void FormatNumberText(char* out, size_t size, const char* format, long n)
{
    if (!out || !size)
        return;
    std::string text;
    bool placed = false;
    for (const char* p = format ? format : ""; *p; ++p) {
        // "100%% of %d" with n 7 gives "100% of 7". A second %d, or a lone % at the end, is copied
        // unchanged.
        if (p[0] == '%' && p[1] == '%') {
            text += '%';
            ++p;
        } else if (p[0] == '%' && p[1] == 'd' && !placed) {
            text += std::to_string(n);
            placed = true;
            ++p;
        } else {
            text += *p;
        }
    }
    // An empty or null format gives the bare number; a text without %d stays as it is, without the
    // number.
    if (!placed && text.empty())
        text = std::to_string(n);
    // The text is passed as an argument, so percent signs left in it are not interpreted. The
    // result is always terminated.
    std::snprintf(out, size, "%s", text.c_str());
}
