// A CD drive for tests of the MCI CD audio device and what plays through
// it: a disc of tracks that are audio or data, the drive's mode, and every
// request it was given, in order.
#pragma once

#include <win32/Win32Multimedia.h>

#include <string>
#include <vector>

namespace orvane::test {

class TestCdDrive : public Win32CdDrive {
public:
    // Tracks 1..n: true for an audio track. No tracks: no disc.
    explicit TestCdDrive(std::vector<bool> tracks = {}) : tracks(std::move(tracks)) {}

    static std::vector<bool> AudioTracks(int n) { return std::vector<bool>(size_t(n), true); }

    MCIERROR Open(bool shareable) override
    {
        log.push_back(shareable ? "open shareable" : "open");
        if (openError)
            return openError;
        ++opened;
        return 0;
    }
    void Close() override
    {
        log.push_back("close");
        --opened;
    }
    bool MediaPresent() override { return !tracks.empty(); }
    DWORD TrackCount() override { return DWORD(tracks.size()); }
    bool IsAudioTrack(DWORD track) override { return track >= 1 && track <= tracks.size() && tracks[track - 1]; }
    DWORD Mode() override { return tracks.empty() ? MCI_MODE_NOT_READY : mode; }
    DWORD CurrentTrack() override { return current; }
    MCIERROR Play(DWORD fromTrack, DWORD toTrack) override
    {
        log.push_back("play " + std::to_string(fromTrack) + "-" + std::to_string(toTrack));
        mode = MCI_MODE_PLAY;
        current = fromTrack;
        return 0;
    }
    MCIERROR Pause() override
    {
        log.push_back("pause");
        mode = MCI_MODE_PAUSE;
        return 0;
    }
    MCIERROR Resume() override
    {
        log.push_back("resume");
        mode = MCI_MODE_PLAY;
        return 0;
    }
    MCIERROR Stop() override
    {
        log.push_back("stop");
        mode = MCI_MODE_STOP;
        return 0;
    }

    // The requests that change what plays, without the opening and closing.
    std::vector<std::string> Plays() const
    {
        std::vector<std::string> out;
        for (const std::string& l : log)
            if (l.rfind("open", 0) != 0 && l != "close")
                out.push_back(l);
        return out;
    }

    std::vector<bool> tracks;
    DWORD mode = MCI_MODE_STOP;
    DWORD current = 0;
    MCIERROR openError = 0;
    int opened = 0;
    std::vector<std::string> log;
};

// The drive stands in for the machine's while the guard lives.
class CdDriveStandIn {
public:
    explicit CdDriveStandIn(Win32CdDrive* drive) { Win32SetCdDrive(drive); }
    ~CdDriveStandIn() { Win32SetCdDrive(nullptr); }
    CdDriveStandIn(const CdDriveStandIn&) = delete;
    CdDriveStandIn& operator=(const CdDriveStandIn&) = delete;
};

}  // namespace orvane::test
