#include "CdDrive.h"

#include <fcntl.h>
#include <linux/cdrom.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

namespace win32 {
namespace {

class CSystemCdDrive final : public Win32CdDrive {
public:
    ~CSystemCdDrive() override { Close(); }

    MCIERROR Open(bool shareable) override
    {
        Close();
        std::vector<std::string> candidates;
        if (const char* named = std::getenv("ORVANE_CD_DEVICE"); named && *named)
            candidates.emplace_back(named);
        else
            candidates = {"/dev/cdrom", "/dev/sr0"};
        MCIERROR result = MCIERR_DEVICE_NOT_INSTALLED;
        for (const std::string& path : candidates) {
            // Without O_NONBLOCK an empty drive would refuse the open.
            int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | (shareable ? 0 : O_EXCL));
            if (fd < 0) {
                if (errno == EBUSY)
                    result = MCIERR_MUST_USE_SHAREABLE;
                else if (errno == EACCES || errno == EPERM)
                    result = MCIERR_HARDWARE;
                continue;
            }
            // Anything that is not a CD-ROM drive is no drive at all.
            if (::ioctl(fd, CDROM_GET_CAPABILITY, 0) < 0) {
                ::close(fd);
                continue;
            }
            handle = fd;
            return 0;
        }
        return result;
    }

    void Close() override
    {
        if (handle >= 0)
            ::close(handle);
        handle = -1;
    }

    bool MediaPresent() override
    {
        return handle >= 0 && ::ioctl(handle, CDROM_DRIVE_STATUS, CDSL_CURRENT) == CDS_DISC_OK;
    }

    DWORD TrackCount() override
    {
        cdrom_tochdr header{};
        if (!MediaPresent() || ::ioctl(handle, CDROMREADTOCHDR, &header) < 0)
            return 0;
        return header.cdth_trk1;
    }

    bool IsAudioTrack(DWORD track) override
    {
        cdrom_tocentry entry{};
        return Entry(track, entry) && !(entry.cdte_ctrl & CDROM_DATA_TRACK);
    }

    DWORD Mode() override
    {
        if (handle < 0)
            return MCI_MODE_NOT_READY;
        switch (::ioctl(handle, CDROM_DRIVE_STATUS, CDSL_CURRENT)) {
        case CDS_TRAY_OPEN: return MCI_MODE_OPEN;
        case CDS_DISC_OK: break;
        default: return MCI_MODE_NOT_READY;
        }
        cdrom_subchnl sub{};
        if (!SubChannel(sub))
            return MCI_MODE_STOP;
        switch (sub.cdsc_audiostatus) {
        case CDROM_AUDIO_PLAY: return MCI_MODE_PLAY;
        case CDROM_AUDIO_PAUSED: return MCI_MODE_PAUSE;
        default: return MCI_MODE_STOP;
        }
    }

    DWORD CurrentTrack() override
    {
        cdrom_subchnl sub{};
        return SubChannel(sub) ? sub.cdsc_trk : 0;
    }

    MCIERROR Play(DWORD fromTrack, DWORD toTrack) override
    {
        cdrom_tocentry start{}, end{};
        if (!Entry(fromTrack, start) || !Entry(toTrack ? toTrack : CDROM_LEADOUT, end))
            return MCIERR_OUTOFRANGE;
        // The end position is played too: stop one frame before the next track.
        long frames = (long(end.cdte_addr.msf.minute) * 60 + end.cdte_addr.msf.second) * 75 + end.cdte_addr.msf.frame;
        if (frames > 0)
            --frames;
        cdrom_msf range{};
        range.cdmsf_min0 = start.cdte_addr.msf.minute;
        range.cdmsf_sec0 = start.cdte_addr.msf.second;
        range.cdmsf_frame0 = start.cdte_addr.msf.frame;
        range.cdmsf_min1 = static_cast<unsigned char>(frames / (60 * 75));
        range.cdmsf_sec1 = static_cast<unsigned char>(frames / 75 % 60);
        range.cdmsf_frame1 = static_cast<unsigned char>(frames % 75);
        return Command(CDROMPLAYMSF, &range);
    }

    MCIERROR Pause() override { return Command(CDROMPAUSE, nullptr); }
    MCIERROR Resume() override { return Command(CDROMRESUME, nullptr); }
    MCIERROR Stop() override { return Command(CDROMSTOP, nullptr); }

private:
    bool Entry(DWORD track, cdrom_tocentry& entry)
    {
        if (!MediaPresent() || track < 1 || track > 0xFF)
            return false;
        entry.cdte_track = static_cast<unsigned char>(track);
        entry.cdte_format = CDROM_MSF;
        return ::ioctl(handle, CDROMREADTOCENTRY, &entry) == 0;
    }

    bool SubChannel(cdrom_subchnl& sub)
    {
        if (handle < 0)
            return false;
        sub.cdsc_format = CDROM_MSF;
        return ::ioctl(handle, CDROMSUBCHNL, &sub) == 0;
    }

    MCIERROR Command(unsigned long request, void* argument)
    {
        if (handle < 0)
            return MCIERR_DEVICE_NOT_READY;
        if (::ioctl(handle, request, argument) < 0)
            return errno == ENOMEDIUM ? MCIERR_DEVICE_NOT_READY : MCIERR_HARDWARE;
        return 0;
    }

    int handle = -1;
};

}  // namespace

std::unique_ptr<Win32CdDrive> NewSystemCdDrive() { return std::make_unique<CSystemCdDrive>(); }

}  // namespace win32
