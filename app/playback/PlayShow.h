// The one way into a playback: the rooms', the film strip's and the quick
// show-setup panel's play controls call PlayCurrentShow. It covers the
// screen with the "blackout" element, plays the current show full screen in
// its "player imel" image element at 640 x 480, and puts everything back.
#pragma once

#include <foundation/CVector.h>

class CElement;
class CPlatformData;
class CReceiverData;

inline constexpr long kPlayWidth = 640;
inline constexpr long kPlayHeight = 480;

// The stop code: 0 the show ended, 24 the user stopped it, a page's error;
// or the error of a step before (6 no element system, 14 or the layer's
// code for an element missing, 9 no show or player). 0 without playing when
// the user gave up while the show was being made. With waitForKeyAfter the
// last picture stays until a key is pressed.
long PlayCurrentShow(bool loop, bool waitForKeyAfter);
void PlayScreenSize(long size[2]);

// The procedures on "blackout" during a playback; they reach the player
// through its user data 0 and do nothing without one.
long PlayerKeyProc(CElement* element, CElement** hit, CReceiverData* data);
long PlayerButtonProc(CElement* element, CElement** hit, const C2iVector& point, CPlatformData* data);
