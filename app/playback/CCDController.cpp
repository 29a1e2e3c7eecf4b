/*
 * Controls an audio CD through MCI commands sent to one shared device. Open acquires the device
 * and keeps it only if the disc has an audio track; Close gives it up. The track and play queries
 * go through Status and ask the drive afresh each time, so their answers follow the disc. The one
 * piece of transport state kept here is the paused flag, which lets the other commands tell a
 * paused disc from a stopped one. The transport commands do nothing and report no error while no
 * device is open.
 */
#include "playback/CCDController.h"

#include <foundation/UlvraErrors.h>
#include <foundation/UlvraSys.h>

namespace {

long Mapped(MCIERROR err)
{
    if (err == MCIERR_MUST_USE_SHAREABLE)
        return kUlvraErrInUse;
    return UlvraWinError_(long(err));
}

}  // namespace

CCDController::CCDController()
{
    Open();
    // The mode is asked only after a successful open. Since the device is shared, the disc may
    // already be playing at that moment.
    playingAtOpen = available && IsPlaying() ? 1 : 0;
}

CCDController::~CCDController() { Close(); }

bool CCDController::IsAvailable() { return available != 0; }

long CCDController::LastError()
{
    if (available)
        return kUlvraNoError;
    // An open that worked but found no audio track leaves lastError at 0, and this then gives
    // kUlvraErrOutOfMemory.
    return lastError ? lastError : long(kUlvraErrOutOfMemory);
}

long CCDController::Send(UINT message, DWORD_PTR flags, void* parameters)
{
    MCIERROR err = mciSendCommandA(device, message, flags, reinterpret_cast<DWORD_PTR>(parameters));
    return err ? Mapped(err) : kUlvraNoError;
}

long CCDController::Open()
{
    if (available)
        return kUlvraNoError;
    if (!device) {
        lastError = 0;
        MCI_OPEN_PARMSA open{};
        // With MCI_OPEN_TYPE_ID the pointer field carries a numeric device type, not a string.
        open.lpstrDeviceType = reinterpret_cast<LPCSTR>(uintptr_t(MCI_DEVTYPE_CD_AUDIO));
        if (MCIERROR err = mciSendCommandA(0, MCI_OPEN, MCI_OPEN_TYPE | MCI_OPEN_TYPE_ID | MCI_OPEN_SHAREABLE,
                                           reinterpret_cast<DWORD_PTR>(&open))) {
            lastError = Mapped(err);
            return lastError;
        }
        device = open.wDeviceID;
        MCI_SET_PARMS set{};
        // Playback positions are built with MCI_MAKE_TMSF, so the device must be switched to
        // track, minute, second and frame before any play command.
        set.dwTimeFormat = MCI_FORMAT_TMSF;
        if (long err = Send(MCI_SET, MCI_SET_TIME_FORMAT, &set)) {
            // Recorded before Close, which resets the device and the available flag but leaves
            // lastError alone.
            lastError = err;
            Close();
            return err;
        }
    }
    if (IsMediaPresent() && AudioTrackCount() >= 1) {
        available = 1;
        return kUlvraNoError;
    }
    // Having no audio disc is not an error: the device is released and 0 returned, so success has
    // to be read from IsAvailable. A later Open starts again from the beginning.
    Close();
    return kUlvraNoError;
}

long CCDController::Close()
{
    if (device) {
        MCI_GENERIC_PARMS close{};
        Send(MCI_CLOSE, 0, &close);
    }
    device = 0;
    available = 0;
    return kUlvraNoError;
}

// Answers false with answer at 0 when no device is open or the command fails. Track 0 means the
// question concerns the whole disc, so MCI_TRACK is left out.
bool CCDController::Status(DWORD item, DWORD_PTR& answer, DWORD track)
{
    answer = 0;
    if (!device)
        return false;
    MCI_STATUS_PARMS status{};
    status.dwItem = item;
    status.dwTrack = track;
    DWORD_PTR flags = MCI_STATUS_ITEM | MCI_WAIT | (track ? MCI_TRACK : 0);
    if (Send(MCI_STATUS, flags, &status))
        return false;
    answer = status.dwReturn;
    return true;
}

bool CCDController::IsMediaPresent()
{
    DWORD_PTR answer = 0;
    return Status(MCI_STATUS_MEDIA_PRESENT, answer) && (answer & 0xFF) != 0;
}

unsigned long CCDController::TrackCount()
{
    DWORD_PTR answer = 0;
    if (!IsMediaPresent() || !Status(MCI_STATUS_NUMBER_OF_TRACKS, answer))
        return 0;
    return static_cast<unsigned long>(answer);
}

// Costly, because every track is queried separately: a disc of 20 tracks takes 2 commands for the
// count and 2 for each track, 42 in all.
long CCDController::AudioTrackCount()
{
    const unsigned long count = TrackCount();
    long audio = 0;
    for (unsigned long n = 1; n <= count; ++n)
        if (IsAudioTrack(long(n)))
            ++audio;
    return audio;
}

bool CCDController::HasAudioTracks() { return IsMediaPresent() && AudioTrackCount() >= 1; }

bool CCDController::IsAudioTrack(long n)
{
    DWORD_PTR answer = 0;
    return n > 0 && IsMediaPresent() && Status(MCI_CDA_STATUS_TYPE_TRACK, answer, DWORD(n)) &&
           answer == MCI_CDA_TRACK_AUDIO;
}

bool CCDController::IsPlaying()
{
    DWORD_PTR answer = 0;
    return Status(MCI_STATUS_MODE, answer) && answer == MCI_MODE_PLAY;
}

long CCDController::CurrentTrack()
{
    // A paused disc does not report play mode, so the flag is needed for its track to be found.
    // Gives 0 when stopped or when the query fails.
    if (!IsPlaying() && !paused)
        return 0;
    DWORD_PTR answer = 0;
    return Status(MCI_STATUS_CURRENT_TRACK, answer) ? long(answer) : 0;
}

// With no end position the disc plays on past track n.
long CCDController::PlayFrom(long n)
{
    MCI_PLAY_PARMS play{};
    play.dwFrom = MCI_MAKE_TMSF(BYTE(n), 0, 0, 0);
    return Send(MCI_PLAY, MCI_FROM, &play);
}

long CCDController::PlayFromTrack(long n)
{
    if (!device)
        return kUlvraNoError;
    if (!IsMediaPresent() || !IsAudioTrack(n))
        return kUlvraErrInvalidParameter;
    paused = 0;
    return PlayFrom(n);
}

long CCDController::PlayTrack(long n)
{
    if (!device)
        return kUlvraNoError;
    paused = 0;
    // When n equals the audio track count, no end position is given. Any other track ends where
    // the next begins: track 3 plays from 3:0:0:0 to 4:0:0:0.
    if (n == AudioTrackCount()) {
        if (!IsMediaPresent() || !IsAudioTrack(n))
            return kUlvraErrInvalidParameter;
        return PlayFrom(n);
    }
    MCI_PLAY_PARMS play{};
    play.dwFrom = MCI_MAKE_TMSF(BYTE(n), 0, 0, 0);
    play.dwTo = MCI_MAKE_TMSF(BYTE(n + 1), 0, 0, 0);
    return Send(MCI_PLAY, MCI_FROM | MCI_TO, &play);
}

long CCDController::Resume()
{
    if (!device)
        return kUlvraNoError;
    // Only a pause made through Pause continues from where it stopped. Otherwise the current track
    // starts again from its beginning, or track 1 if nothing is playing.
    if (paused) {
        paused = 0;
        MCI_GENERIC_PARMS resume{};
        return Send(MCI_RESUME, 0, &resume);
    }
    long track = 1;
    if (IsPlaying()) {
        track = CurrentTrack();
        if (track == 0)
            track = 1;
    }
    if (!IsMediaPresent() || !IsAudioTrack(track))
        return kUlvraErrInvalidParameter;
    return PlayFrom(track);
}

long CCDController::Pause()
{
    // A second pause is ignored, so the flag and the device change together.
    if (!device || paused)
        return kUlvraNoError;
    paused = 1;
    MCI_GENERIC_PARMS pause{};
    return Send(MCI_PAUSE, 0, &pause);
}

long CCDController::NextTrack()
{
    if (!device)
        return kUlvraNoError;
    long target = 1;
    if (IsPlaying() || paused) {
        target = CurrentTrack() + 1;
        // Wraps round: after track 12 of 12 the target is 13, which becomes 1. A stopped disc
        // starts at track 1.
        if (target > AudioTrackCount())
            target = 1;
    }
    return PlayFromTrack(target);
}

long CCDController::PreviousTrack()
{
    if (!device)
        return kUlvraNoError;
    long target = AudioTrackCount();
    if (IsPlaying() || paused) {
        const long current = CurrentTrack();
        // Track 1 wraps to the last audio track, which is also the target on a stopped disc. If
        // the current track cannot be read it counts as 0, the target becomes -1, and
        // PlayFromTrack refuses it.
        target = current == 1 ? AudioTrackCount() : current - 1;
    }
    return PlayFromTrack(target);
}

long CCDController::Stop()
{
    if (!device)
        return kUlvraNoError;
    // Without clearing the flag, a later Resume would send MCI_RESUME to a stopped disc instead of
    // starting a track.
    paused = 0;
    MCI_GENERIC_PARMS stop{};
    return Send(MCI_STOP, 0, &stop);
}
