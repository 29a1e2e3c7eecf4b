// The automatic show: the quick show-setup panel's "doit" turns the in
// room's pebbles into a new show by the choices of its six rows, then plays
// it. Row 0 which pebbles, 1 their order, 2 the transitions, 3 the timing,
// 4 the sound, 5 how the show ends; each row's choice is a number 0..5.
//
// Random choices use the C library's generator (the program never seeds
// it) and, for the shuffled order, the program's own generator; a random
// CD track comes from a generator seeded with the clock.
#pragma once

#include "arrange/CSorting.h"

#include <foundation/CCmFunction.h>
#include <foundation/CImVector.h>

class CResourceEnv;
class CZUBWidget;

// The rows.
enum : long {
    kZUBPebbles = 0,
    kZUBOrder = 1,
    kZUBTransitions = 2,
    kZUBTiming = 3,
    kZUBSound = 4,
    kZUBEnding = 5,
    kZUBRows = 6,
};

// Ask Strings: nothing to make a show from; more pictures than a show holds.
inline constexpr long kNoPicturesText = 89;
inline constexpr long kTooManyPicturesText = 90;
// The showy transitions of row 2's choice 2, in the order rand() % 5 picks.
inline constexpr const char* kShowyTransitions[5] = {"Page Curl", "WormHole", "Bubbles", "Ripple", "Lightburst"};
// The sound category the built show's sounds are made with.
inline constexpr long kQuickSoundCategory = 5;
// A mebibyte: row 0's choices 4 and 5 take files under 2 and 5 of them.
inline constexpr double kMebibyte = 1048576.0;

// What the automatic show asks of the edit room, which keeps the transition
// favourites in its saved state: whether that state was read, and reading
// it. The edit room fills them when it is made; without them the
// favourites are used as they are.
struct CQuickShowServices {
    bool (*editRoomStateLoaded)() = nullptr;
    long (*loadEditRoomState)(CResourceEnv* env) = nullptr;
};
CQuickShowServices& QuickShowServices();

// The doit procedure: 0, 9 without memory. The show is built within the
// show's slide limit (a show holds at most that many slides).
long BuildQuickShow(CZUBWidget* panel);
long BuildQuickShowWithin(CZUBWidget* panel, long slideLimit);
// The row choices themselves, for a panel or without one.
struct CQuickShowChoices {
    long row[kZUBRows] = {};
};
long BuildQuickShowFrom(const CQuickShowChoices& choices, long slideLimit, CZUBWidget* panel);

// Pebbles of the shared container into the table: all (every one whose
// state byte is not ' '), or by state (selected, or not).
long CollectPebblesByState(bool all, bool selected, CPebbleTable& table);
// Every pebble with a link whose file is smaller than factor mebibytes.
long CollectPebblesBySize(CPebbleTable& table, double factor);
// Posted to the run loop: plays the built show, then goes to the room the
// ending asked for. 0.
long PlayQuickShow(CCFEntryParms& parms);
// The room the last built show goes to after playing (kRoomNone: stay).
long QuickShowNextRoom();
// The Show Page colours of row 5's choices 1 and 2.
inline const CImVector kBlackPage(0xFF000000u);
inline const CImVector kWhitePage(0xFFFFFFFFu);
