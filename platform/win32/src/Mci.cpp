// The MCI command interface with one device type, CD audio, on a drive
// object: the machine's (CdDrive.cpp) or one a test puts in its place.
#include "CdDrive.h"

#include "win32/Win32Multimedia.h"

#include <map>
#include <memory>
#include <mutex>

namespace {

struct SDevice {
    std::unique_ptr<Win32CdDrive> owned;
    Win32CdDrive* drive = nullptr;
    DWORD timeFormat = MCI_FORMAT_MILLISECONDS;
};

struct SMci {
    std::mutex lock;
    std::map<MCIDEVICEID, SDevice> devices;
    MCIDEVICEID next = 1;
    Win32CdDrive* standIn = nullptr;
};

SMci& Mci()
{
    static auto* m = new SMci;
    return *m;
}

MCIERROR Open(SMci& m, DWORD_PTR flags, MCI_OPEN_PARMSA* p)
{
    if (!p)
        return MCIERR_FLAGS_NOT_COMPATIBLE;
    if (!(flags & MCI_OPEN_TYPE) || (flags & MCI_OPEN_ELEMENT))
        return MCIERR_INVALID_DEVICE_NAME;
    // Only the numbered form of the device type is spoken.
    if (!(flags & MCI_OPEN_TYPE_ID) || reinterpret_cast<uintptr_t>(p->lpstrDeviceType) != MCI_DEVTYPE_CD_AUDIO)
        return MCIERR_INVALID_DEVICE_NAME;
    SDevice device;
    if (m.standIn) {
        device.drive = m.standIn;
    } else {
        device.owned = win32::NewSystemCdDrive();
        if (!device.owned)
            return MCIERR_OUT_OF_MEMORY;
        device.drive = device.owned.get();
    }
    if (MCIERROR err = device.drive->Open((flags & MCI_OPEN_SHAREABLE) != 0))
        return err;
    MCIDEVICEID id = m.next++;
    if (m.next == 0)
        m.next = 1;
    p->wDeviceID = id;
    m.devices[id] = std::move(device);
    return 0;
}

MCIERROR Status(SDevice& d, DWORD_PTR flags, MCI_STATUS_PARMS* p)
{
    if (!p || !(flags & MCI_STATUS_ITEM))
        return MCIERR_FLAGS_NOT_COMPATIBLE;
    Win32CdDrive& drive = *d.drive;
    switch (p->dwItem) {
    case MCI_STATUS_MEDIA_PRESENT: p->dwReturn = drive.MediaPresent() ? TRUE : FALSE; return 0;
    case MCI_STATUS_MODE: p->dwReturn = drive.Mode(); return 0;
    case MCI_STATUS_READY: p->dwReturn = drive.Mode() != MCI_MODE_NOT_READY ? TRUE : FALSE; return 0;
    case MCI_STATUS_TIME_FORMAT: p->dwReturn = d.timeFormat; return 0;
    case MCI_STATUS_NUMBER_OF_TRACKS:
        if (!drive.MediaPresent())
            return MCIERR_DEVICE_NOT_READY;
        p->dwReturn = drive.TrackCount();
        return 0;
    case MCI_STATUS_CURRENT_TRACK:
        if (!drive.MediaPresent())
            return MCIERR_DEVICE_NOT_READY;
        p->dwReturn = drive.CurrentTrack();
        return 0;
    case MCI_CDA_STATUS_TYPE_TRACK:
        if (!(flags & MCI_TRACK))
            return MCIERR_FLAGS_NOT_COMPATIBLE;
        if (!drive.MediaPresent())
            return MCIERR_DEVICE_NOT_READY;
        if (p->dwTrack < 1 || p->dwTrack > drive.TrackCount())
            return MCIERR_OUTOFRANGE;
        p->dwReturn = drive.IsAudioTrack(p->dwTrack) ? MCI_CDA_TRACK_AUDIO : MCI_CDA_TRACK_OTHER;
        return 0;
    default: return MCIERR_UNSUPPORTED_FUNCTION;
    }
}

// A position in the device's time format as the track it starts; positions
// inside a track are not played from.
MCIERROR TrackOf(const SDevice& d, DWORD position, DWORD& track)
{
    if (d.timeFormat != MCI_FORMAT_TMSF)
        return MCIERR_BAD_TIME_FORMAT;
    if (position >> 8)
        return MCIERR_UNSUPPORTED_FUNCTION;
    track = MCI_TMSF_TRACK(position);
    return 0;
}

MCIERROR Play(SDevice& d, DWORD_PTR flags, MCI_PLAY_PARMS* p)
{
    if ((flags & (MCI_FROM | MCI_TO)) && !p)
        return MCIERR_FLAGS_NOT_COMPATIBLE;
    Win32CdDrive& drive = *d.drive;
    if (!drive.MediaPresent())
        return MCIERR_DEVICE_NOT_READY;
    const DWORD count = drive.TrackCount();
    DWORD from = 0;
    DWORD to = 0;
    if (flags & MCI_FROM) {
        if (MCIERROR err = TrackOf(d, p->dwFrom, from))
            return err;
    } else {
        from = drive.CurrentTrack();
    }
    if (from < 1)
        from = 1;
    if (flags & MCI_TO) {
        if (MCIERROR err = TrackOf(d, p->dwTo, to))
            return err;
        if (to <= from)
            return MCIERR_OUTOFRANGE;
    }
    if (from > count || to > count)
        return MCIERR_OUTOFRANGE;
    return drive.Play(from, to);
}

}  // namespace

void Win32SetCdDrive(Win32CdDrive* drive)
{
    SMci& m = Mci();
    std::lock_guard g(m.lock);
    m.standIn = drive;
}

MCIERROR mciSendCommandA(MCIDEVICEID id, UINT message, DWORD_PTR flags, DWORD_PTR parameters)
{
    SMci& m = Mci();
    std::lock_guard g(m.lock);
    if (message == MCI_OPEN)
        return Open(m, flags, reinterpret_cast<MCI_OPEN_PARMSA*>(parameters));
    auto it = m.devices.find(id);
    if (it == m.devices.end())
        return MCIERR_INVALID_DEVICE_ID;
    SDevice& d = it->second;
    switch (message) {
    case MCI_CLOSE:
        d.drive->Close();
        m.devices.erase(it);
        return 0;
    case MCI_SET: {
        auto* p = reinterpret_cast<MCI_SET_PARMS*>(parameters);
        if (!(flags & MCI_SET_TIME_FORMAT))
            return 0;
        if (!p)
            return MCIERR_FLAGS_NOT_COMPATIBLE;
        if (p->dwTimeFormat != MCI_FORMAT_TMSF && p->dwTimeFormat != MCI_FORMAT_MILLISECONDS)
            return MCIERR_BAD_TIME_FORMAT;
        d.timeFormat = p->dwTimeFormat;
        return 0;
    }
    case MCI_STATUS: return Status(d, flags, reinterpret_cast<MCI_STATUS_PARMS*>(parameters));
    case MCI_PLAY: return Play(d, flags, reinterpret_cast<MCI_PLAY_PARMS*>(parameters));
    case MCI_PAUSE: return d.drive->Pause();
    case MCI_RESUME: return d.drive->Resume();
    case MCI_STOP: return d.drive->Stop();
    default: return MCIERR_UNRECOGNIZED_COMMAND;
    }
}
