// The panel that lists the full-screen player's keys. It is not modal: the
// rest of the screen keeps working while it is up. The user closes it with
// its "back" button, Enter or Escape; room switches hide it too.
#pragma once

#include <foundation/CBaseObject.h>
#include <foundation/CVector.h>

class CElement;
class CImElement;
class CPlatformData;
class CReceiverData;

class CPlaybackShortcuts : public CBaseObject {
public:
    CPlaybackShortcuts();
    CPlaybackShortcuts(const CPlaybackShortcuts&) = delete;
    CPlaybackShortcuts& operator=(const CPlaybackShortcuts&) = delete;
    ~CPlaybackShortcuts() override = default;

    bool IsValid() const { return valid != 0; }

    // Binds the panel: 9 for none, 6 for one without children, the lookup's
    // error or 14 for a missing part. The frame's own buttons, "squirly"
    // and "hitAnyKey" are hidden; "back" and the keys close the panel.
    long Setup(CElement* panel);
    long Show();
    // The back button flashes, then the panel goes. 0.
    long Hide();

    CElement* Panel() const { return panel; }
    CImElement* BackButton() const { return back; }

private:
    unsigned char valid = 0;
    CElement* panel = nullptr;
    CImElement* back = nullptr;
};

// The one panel of the program, null while there is none.
CPlaybackShortcuts* GetPlaybackShortcuts();
void SetPlaybackShortcuts(CPlaybackShortcuts* shortcuts);

long ShortcutsBackClickProc(CElement* element, CElement** hit, const C2iVector& point, CPlatformData* data);
long ShortcutsKeyProc(CElement* panel, CElement** hit, CReceiverData* data);
