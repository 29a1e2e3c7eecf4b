// The pebble name tip of the in and sort rooms: the image name of the
// picture of the pebble under the resting pointer, shortened to fit,
// above the pointer and inside the pebble container.
#pragma once

#include "widgets/CPopUpHelp.h"

class CPopUpName : public CPopUpHelp {
public:
    // The host's priority for the tip: above the pebbles and the panels.
    static constexpr long kTipPriority = 0x50000000;
    // Names are cut to these many characters followed by "...".
    static constexpr long kMaxChars = 24, kCutChars = 20;
    static constexpr long kMaxCharsKanji = 14, kCutCharsKanji = 11;
    // The longest text the tip shows, terminator included.
    static constexpr long kNameRoom = 64;

    CPopUpName(CElement* watched, CElement* host, CResourceEnv* env) : CPopUpHelp(watched, host, env) {}

    // The "pebble name" text element, clear, added to the host: 9 when it
    // cannot be made or added.
    long BuildTip(unsigned char enabled) override;
    void ShowTip() override;

    // The tip's text for an image name (in the system character set).
    static void TipText(char (&out)[kNameRoom], const char* imageName);

private:
    // The width of the tip's text as last measured; the tip's element is
    // wider by the margin.
    long textWidth = 0;
};
