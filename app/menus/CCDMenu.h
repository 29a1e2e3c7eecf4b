// The main menu's CD sub-menu: play, pause, next and previous track and
// stop for the audio CD in the drive, and below them a scrolling list of
// the disc's audio tracks, built again only when the number of tracks
// changes. It drives the sound manager's CD controller without owning it.
#pragma once

#include "widgets/CPopUpMenu.h"

class CCDController;
class CPopUpScrollMenu;

class CCDMenu : public CPopUpMenu {
public:
    static constexpr long kCommandRows = 5;
    static constexpr long kTrackListHeight = 90;
    // More tracks than this scroll.
    static constexpr long kTracksWithoutScrolling = 4;
    // The command numbers rows 0 to 4 carry.
    enum : long { kResume = 1, kPause = 3, kNext = 4, kPrevious = 5, kStop = 6 };

    CCDMenu(CResourceEnv* env, CElement* parent, long priority);
    CCDMenu(const CCDMenu&) = delete;
    CCDMenu& operator=(const CCDMenu&) = delete;
    ~CCDMenu() override;

    // Called when the main menu opens with an audio disc in the drive: the
    // track list made again when the disc's audio track count is not the
    // one it was built for.
    void UpdateTrackList();
    // The next UpdateTrackList builds the list again.
    void ForgetTrackCount() { builtTrackCount = 0; }
    long AudioTrackCount() const { return audioTrackCount; }
    long BuiltTrackCount() const { return builtTrackCount; }
    CPopUpScrollMenu* TrackList() const { return trackList; }

    // The sound manager's controller, null when there is none. Looked up
    // each time rather than kept: the manager may be made again.
    static CCDController* Controller();

    static long CommandAction(CElement* row);
    static long TrackAction(CElement* row);

private:
    long audioTrackCount = 0;
    long builtTrackCount = 0;
    CPopUpScrollMenu* trackList = nullptr;
};
