/*
 * Builds a show from the shared pebbles and a set of row choices, then posts its playback.
 * BuildQuickShowFrom does the work in a fixed order: collect pebbles into a table, check their
 * number, start a new show, sort, insert, then give transitions, timing, sound and an ending.
 * PlayQuickShow runs later from the application's queue and finds the room to go to afterwards in
 * gNextRoom, which GiveEnding set. Checks that can stop the build come before NewShow, so the
 * present show survives them.
 */
#include "rooms/QuickShow.h"

#include "arrange/CPebbleNet.h"
#include "arrange/CPebbleSysOps.h"
#include "dialogs/CTransFav.h"
#include "document/CNanoFilmstrip.h"
#include "document/CPebbleInfo.h"
#include "document/CSeqElement.h"
#include "document/CSoundFxData.h"
#include "document/ShowCommands.h"
#include "document/ShowFile.h"
#include "playback/CCDController.h"
#include "playback/CRandSeed.h"
#include "playback/CSoundMgr.h"
#include "playback/CTransShuffle.h"
#include "playback/PlayShow.h"
#include "rooms/CZUBWidget.h"
#include "rooms/MapRoom.h"
#include "shell/AppString.h"
#include "shell/AskTablet.h"

#include <elements/CImElement.h>
#include <elements/CTxElement.h>

#include <links/CImLink.h>

#include <foundation/CAppl.h>
#include <foundation/CFile.h>
#include <foundation/UlvraErrors.h>
#include <win32/Win32.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>

namespace {

// What the posted playback reads.
long gNextRoom = kRoomNone;
// PlayQuickShow ignores its parameters, so this one blank record serves for every post.
CCFEntryParms gPlayParms;

// Null for a descendant that is no valid image, which the collecting loops skip.
CImElement* PebbleChild(CElement* container, long i)
{
    auto* child = dynamic_cast<CImElement*>(container->Descendent(i));
    return child && child->IsValid() ? child : nullptr;
}

void Append(CPebbleTable& table, CImElement* pebble) { table.AddItems(&pebble, 1); }

// The length of a pebble's file as the file system tells it (-1 when it
// cannot be had).
long long FileLength(CImLink* link)
{
    struct stat facts {};
    if (!link || stat(link->FileSpec().Path(), &facts) != 0)
        return -1;
    return static_cast<long long>(facts.st_size);
}

// Null past the end, so slide 0 of an empty show is null and GiveSound has to test for it.
CSeqElement* SlideAt(CNanoFilmstrip& show, unsigned long i)
{
    CSequence* sequence = show.Sequence();
    return sequence && i < sequence->Count() ? (*sequence)[i] : nullptr;
}

void Tell(long text, long number = 0)
{
    const char* format = AppString(text);
    std::string shown = format ? format : "";
    // Formats only when there is a number and the text has a %d for it; other texts are shown as
    // they are. A filled text is cut at 511 characters.
    if (number && shown.find("%d") != std::string::npos) {
        char filled[512];
        std::snprintf(filled, sizeof filled, shown.c_str(), int(number));
        shown = filled;
    }
    AskTablet(shown.c_str(), false);
}

void GiveTransitions(CNanoFilmstrip& show, long choice)
{
    CSequence* sequence = show.Sequence();
    if (!sequence)
        return;
    // One deck serves the whole show, so each slide's deal follows on from the last.
    CTransShuffle deck;
    for (unsigned long i = 0; i < sequence->Count(); ++i) {
        CSeqElement* slide = (*sequence)[i];
        if (!slide)
            continue;
        switch (choice) {
        case 0: {
            const CTransFav& favourite = GetInTransFav(std::rand() % 5);
            slide->SetTransitionName(favourite.name);
            // Only a favourite brings its own speed; the other choices leave the slide's speed
            // alone.
            slide->speed = favourite.speed;
            break;
        }
        case 1: {
            const char* name = deck.Deal();
            // A dealt Cut is passed over by taking the next card.
            if (name && std::strcmp(name, "Cut") == 0)
                name = deck.Deal();
            if (name)
                slide->SetTransitionName(name);
            break;
        }
        case 2:
            slide->SetTransitionName(kShowyTransitions[std::rand() % 5]);
            break;
        case 3:
            slide->SetTransitionName("Dissolve");
            break;
        case 4:
            slide->SetTransitionName("Page Curl");
            break;
        case 5:
            slide->SetTransitionName("Cut");
            break;
        default:
            break;
        }
    }
}

void GiveTiming(CNanoFilmstrip& show, long choice)
{
    // With clicks the delay and the slides' durations stay untouched. Choice 1 goes on to the
    // timed part with a delay of 0.
    if (choice == 0) {
        show.clickToAdvance = 1;
        return;
    }
    show.clickToAdvance = 0;
    float delay = 0;
    switch (choice) {
    case 2: delay = 2.0f; break;
    case 3: delay = 5.0f; break;
    case 4: delay = 10.0f; break;
    // Drawn once for the whole show, from 1 to 10 seconds: a rand() of 27 gives 27 % 10 + 1 = 8
    // for every slide.
    case 5: delay = float(std::rand() % 10 + 1); break;
    default: break;
    }
    show.delay = delay;
    CSequence* sequence = show.Sequence();
    for (unsigned long i = 0; sequence && i < sequence->Count(); ++i)
        if (CSeqElement* slide = (*sequence)[i])
            slide->duration = delay;
}

// A sound file of the folder, picked with rand(); false when it has none.
bool PickSound(long folder, CFileSp& out)
{
    CSoundMgr* sounds = GetSoundMgr();
    // This call has to come first: it makes the list that the count and the pick below read.
    if (!sounds || sounds->ListCategorySounds(unsigned(folder)) != 0)
        return false;
    const unsigned count = sounds->FoundSoundCount();
    // Also keeps the remainder below from dividing by zero.
    if (count == 0)
        return false;
    return sounds->FoundSoundFileSp(unsigned(std::rand()) % count, out) == 0;
}

void GiveSound(CNanoFilmstrip& show, long choice)
{
    CSeqElement* first = SlideAt(show, 0);
    CCDController* cd = GetSoundMgr() ? GetSoundMgr()->CDController() : nullptr;
    // Puts a CD track on the first slide only, and does nothing when the show is empty. The flags
    // are added to those already set.
    auto cdTrack = [&](long track) {
        if (!first)
            return;
        CSoundFxData& sound = first->SoundFx();
        sound.cdTrack = track;
        sound.category = CSoundFxData::kAudioCD;
        sound.flags |= CSoundFxData::kHasSound | CSoundFxData::kCDTrack | CSoundFxData::kPlayOn;
    };
    switch (choice) {
    case 0: {
        CSequence* sequence = show.Sequence();
        // Every slide gets a fresh sound record, which drops whatever sound it had; the first
        // slide then gets the fade flag with the sound flag cleared.
        for (unsigned long i = 0; sequence && i < sequence->Count(); ++i)
            if (CSeqElement* slide = (*sequence)[i])
                slide->SetSoundFx(CSoundFxData(kQuickSoundCategory));
        if (first) {
            CSoundFxData& sound = first->SoundFx();
            sound.category = kQuickSoundCategory;
            sound.flags = (sound.flags | CSoundFxData::kFade) & ~CSoundFxData::kHasSound;
        }
        break;
    }
    case 1:
        cdTrack(1);
        break;
    case 2: {
        // Without a CD controller or tracks the count is 0 and the choice falls back to track 1.
        const uint64_t tracks = cd ? cd->TrackCount() : 0;
        long track = 1;
        if (tracks) {
            CRandSeed seed;
            seed.SetSeed(timeGetTime());
            // Scales a 32-bit random number to 1..tracks without a remainder: with 12 tracks,
            // 0x80000000 gives 6 after the shift, so track 7. The cast to uint32_t keeps a
            // negative number from being widened with its sign.
            track = long(((uint64_t(uint32_t(seed.Next())) * tracks) >> 32) + 1);
        }
        cdTrack(track);
        break;
    }
    case 3: {
        const long current = cd ? cd->CurrentTrack() : 0;
        cdTrack(current ? current : 1);
        break;
    }
    case 4: {
        CFileSp file;
        // When no file can be picked, the slide's sound is left as it was.
        if (!first || !PickSound(1, file))
            break;
        CSoundFxData& sound = first->SoundFx();
        sound.category = 1;
        sound.flags |= CSoundFxData::kHasSound | CSoundFxData::kSoundFile | CSoundFxData::kLoop;
        sound.SetFileSp(file);
        break;
    }
    case 5: {
        CSequence* sequence = show.Sequence();
        for (unsigned long i = 0; sequence && i < sequence->Count(); ++i) {
            CSeqElement* slide = (*sequence)[i];
            if (!slide)
                continue;
            // Each slide draws its own category from 0 to 4; one whose category yields no file is
            // skipped and keeps its present sound.
            const long category = std::rand() % 5;
            CFileSp file;
            if (!PickSound(category, file))
                continue;
            CSoundFxData& sound = slide->SoundFx();
            sound.flags |= CSoundFxData::kHasSound | CSoundFxData::kSoundFile;
            sound.category = category;
            sound.SetFileSp(file);
        }
        break;
    }
    default:
        break;
    }
}

long GiveEnding(CNanoFilmstrip& show, long choice, long inserted)
{
    // Both are reset first, or the ending of an earlier quick show would carry over into this one.
    gNextRoom = kRoomNone;
    show.loop = 0;
    switch (choice) {
    case 1:
        // inserted is the slide count before the ending: with 12 slides at 0 to 11, the page goes
        // in at 12.
        return show.InsertLayoutPage(kBlackPage, inserted);
    case 2:
        return show.InsertLayoutPage(kWhitePage, inserted);
    case 3:
        show.loop = 1;
        return 0;
    case 4:
        gNextRoom = kRoomSort;
        return 0;
    case 5:
        gNextRoom = kRoomEdit;
        return 0;
    default:
        return 0;
    }
}

}  // namespace

CQuickShowServices& QuickShowServices()
{
    static CQuickShowServices services;
    return services;
}

long QuickShowNextRoom() { return gNextRoom; }

long CollectPebblesByState(bool all, bool selected, CPebbleTable& table)
{
    CTxElement* container = SharedPebbleContainer();
    if (!container)
        return 0;
    for (long i = 0; i < container->DescendentCount(); ++i) {
        CImElement* pebble = PebbleChild(container, i);
        if (!pebble)
            continue;
        const unsigned char state = pebble->State0();
        // With all set, selected is ignored and only the state ' ' is left out. Otherwise a pebble
        // of state 1 is taken for selected and one of state 0 for unselected.
        if (all ? state != ' ' : (selected ? state != 0 : state == 0))
            Append(table, pebble);
    }
    return 0;
}

long CollectPebblesBySize(CPebbleTable& table, double factor)
{
    CTxElement* container = SharedPebbleContainer();
    if (!container)
        return 0;
    const double limit = factor * kMebibyte;
    for (long i = 0; i < container->DescendentCount(); ++i) {
        CImElement* pebble = PebbleChild(container, i);
        CPebbleInfo* info = pebble ? GetPebbleInfo(pebble) : nullptr;
        if (!info || !info->IsValid() || !info->link)
            continue;
        const long long length = FileLength(info->link);
        // A length of -1 means the file could not be read, so the pebble is left out. A file of
        // exactly the limit is left out too.
        if (length >= 0 && double(length) < limit)
            Append(table, pebble);
    }
    return 0;
}

long BuildQuickShow(CZUBWidget* panel) { return BuildQuickShowWithin(panel, kMaxShowSlides); }

long BuildQuickShowWithin(CZUBWidget* panel, long slideLimit)
{
    CQuickShowChoices choices;
    // Without a panel every row counts as choice 0.
    for (long r = 0; r < kZUBRows; ++r)
        choices.row[r] = panel ? panel->RowChoice(r) : 0;
    return BuildQuickShowFrom(choices, slideLimit, panel);
}

long BuildQuickShowFrom(const CQuickShowChoices& choices, long slideLimit, CZUBWidget* panel)
{
    const CQuickShowServices& services = QuickShowServices();
    // Loads only when a loader is installed and the state is not reported as loaded; with no
    // function to report it, the loader runs at each build.
    if (services.loadEditRoomState && !(services.editRoomStateLoaded && services.editRoomStateLoaded()))
        services.loadEditRoomState(nullptr);

    CPebbleTable table(CDynParms(50, 10, 1.0f));
    if (!table.IsValid())
        return kUlvraErrOutOfMemory;
    switch (choices.row[kZUBPebbles]) {
    case 1: CollectPebblesByState(false, true, table); break;
    case 2: CollectPebblesByState(false, false, table); break;
    case 3: {
        CPebbleTable all(CDynParms(50, 10, 1.0f));
        CollectPebblesByState(true, true, all);
        // Show pages are filtered out of a full collection, since the state alone does not tell
        // them apart.
        for (unsigned long i = 0; i < all.Count(); ++i)
            if (CPebbleInfo* info = GetPebbleInfo(all[i]); info && info->IsValid() && info->kind == CPebbleInfo::kShowPage)
                Append(table, all[i]);
        break;
    }
    case 4: CollectPebblesBySize(table, 2.0); break;
    case 5: CollectPebblesBySize(table, 5.0); break;
    default: CollectPebblesByState(true, true, table); break;
    }
    // An empty result is told to the user and is not an error, so the caller gets 0.
    if (table.Count() == 0) {
        Tell(kNoPicturesText);
        return 0;
    }
    // A show holds so many slides: nothing is changed for more.
    if (long(table.Count()) > slideLimit) {
        Tell(kTooManyPicturesText, slideLimit);
        return 0;
    }
    // Sorts the table in place through this pointer, so the insertion loop below simply reads the
    // table in its new order. It is made before NewShow so that a failure here leaves the present
    // show alone.
    CNanoSorter sorter(&table);
    if (!sorter.IsValid())
        return kUlvraErrOutOfMemory;
    CNanoFilmstrip* show = GetNanoFilmstrip();
    CPebbleSysOps* ops = GetPebbleSysOps();
    if (!show || !ops)
        return kUlvraErrOutOfMemory;
    const long made = NewShow(true);
    // A cancelled question ends the build quietly; other errors go to the caller.
    if (made == kUlvraErrCancelled)
        return 0;
    if (made)
        return made;

    switch (choices.row[kZUBOrder]) {
    case 1: sorter.Shuffle(); break;
    case 2: sorter.SortByName(); break;
    case 3: sorter.SortByNameReverse(); break;
    case 4: sorter.SortByDate(); break;
    case 5: sorter.SortByDateReverse(); break;
    default: break;
    }
    bool full = false;
    for (unsigned long i = 0; i < table.Count(); ++i) {
        // Tested again on the show's own count, because the earlier check counted pebbles and not
        // slides. Reaching the limit keeps what is already in and tells the user at the end.
        if (long(show->SlideCount()) >= slideLimit) {
            full = true;
            break;
        }
        ops->InsertPebbleIntoShow(table[i], 0, 0);
    }
    const long inserted = long(show->SlideCount());
    // Clears the changed mark after the inserts; the panel, when there is one, notes the build in
    // showBuilt.
    show->modified = false;
    show->UpdateThumbnails(0);
    if (panel)
        panel->showBuilt = 1;

    GiveTransitions(*show, choices.row[kZUBTransitions]);
    GiveTiming(*show, choices.row[kZUBTiming]);
    GiveSound(*show, choices.row[kZUBSound]);
    // Comes last, so a black or white end page is not reached by the transition, timing and sound
    // passes above.
    GiveEnding(*show, choices.row[kZUBEnding], inserted);
    show->settingsConfirmed = 1;
    if (full)
        Tell(kTooManyPicturesText, slideLimit);
    // Posted rather than called, so playback starts outside this call. Without an application
    // object the show is built but not played.
    if (CAppl* appl = CAppl::Appl())
        appl->PostToASQ(&PlayQuickShow, gPlayParms);
    return 0;
}

long PlayQuickShow(CCFEntryParms&)
{
    // The show is fetched again because it may have changed since the post. An empty one ends
    // here, without the room switch.
    CNanoFilmstrip* show = GetNanoFilmstrip();
    if (!show || show->SlideCount() == 0)
        return 0;
    CAppl* appl = CAppl::Appl();
    // The automatic menu bar is off only while the show plays and is turned on again right after.
    if (appl)
        appl->SetAutoMenuBar(0);
    PlayCurrentShow(show->loop != 0, false);
    if (appl)
        appl->SetAutoMenuBar(1);
    // Runs after playback has returned; kRoomNone keeps the user in the present room.
    if (gNextRoom == kRoomSort || gNextRoom == kRoomEdit)
        SwitchToRoom(gNextRoom);
    return 0;
}
