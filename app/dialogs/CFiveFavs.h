// One corner panel of the edit room: the five favourite dots of one kind of
// effect (the text page, the sound, the in and the out transition). The
// panel numbers its dots, keeps which one is highlighted, and routes a press
// on a dot: to the dialog of its kind while that dialog is open, otherwise,
// after a blink, to the procedure that applies the favourite to the slides.
// What a favourite holds and where it is kept belongs to the owner; the
// dots belong to the room's element tree.
//
// A dot shows image 0 (highlighted: the favourite in use), 1 (empty) or 2
// (a favourite is stored); its image list's index holds the same number,
// and that index is what a press reads. Each dot keeps its index 0..4 (top
// to bottom) in user data 0, which the owners use as the favourite number,
// and its panel in user data 1.
#pragma once

#include <elements/CElement.h>

#include <foundation/CBaseObject.h>

class CImElement;

class CFiveFavs : public CBaseObject {
public:
    static constexpr long kDotCount = 5;
    static constexpr unsigned long kKindNameSize = 67;
    enum : long { kHighlightedImage = 0, kEmptyImage = 1, kStoredImage = 2 };

    CFiveFavs();
    CFiveFavs(const CFiveFavs&) = delete;
    CFiveFavs& operator=(const CFiveFavs&) = delete;
    // Dots that are still there forget the panel, so that a later press on
    // one does nothing.
    ~CFiveFavs() override;

    // "text fx", "sound fx", "in trans" or "out trans": finds the kind's panel
    // and dots under "animate room" and installs the press handler. 0; 6
    // without an element system; 14 for a missing element (or the lookup's
    // error); 16 for another name, which finds nothing.
    long Setup(const char* name);
    // The highlighted dot shows the stored look again; current is kept.
    void ClearHighlight();
    // Dot n becomes the highlighted one; an n outside 0..4 changes nothing.
    void Highlight(long n);
    long OnDotPress(CElement* element, CElement** hit, const C2iVector& point, CPlatformData* data);

    CImElement* Dot(long n) const { return n >= 0 && n < kDotCount ? dots[n] : nullptr; }

    unsigned char valid = 0;
    char kindName[kKindNameSize] = {};
    CImElement* dots[kDotCount] = {};
    // The highlighted dot, -1 for none.
    long current = -1;
    // The EditDialogState value of the dialog that owns the panel.
    long kind = 0;
    // Runs after the blink of a stored dot pressed while the dialog is closed.
    CElButtonProc favouriteProc = nullptr;
    // Takes every press while the owning dialog is open.
    CElButtonProc dialogProc = nullptr;
};

// The press handler of every dot: the panel of user data 1 handles it.
long FiveFavsDotProc(CElement* element, CElement** hit, const C2iVector& point, CPlatformData* data);
