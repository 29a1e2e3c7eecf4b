/*
 * Reads and sets line volumes on the first mixer device through the Windows mixer API. The
 * constructor opens the device and scans its speaker and wave-in destinations, keeping presence
 * flags and levels as fractions of the control's maximum, which the getters here return without
 * asking the device again. The setters store the clamped level first, then walk the device's lines
 * to find the one to write. Reading and writing both go through VolumeControl, and they share one
 * scratch line record, so anything needed from it must be copied before the next query.
 */
#include "playback/CMixer.h"

#include <foundation/UlvraErrors.h>

#include <cstring>
#include <memory>

namespace {

// Tells the mixer calls that the object passed is an open mixer handle, not a device number.
constexpr DWORD kObjectFlags = MIXER_OBJECTF_HMIXER;

// The negated test also sends NaN to 0, which a plain v < 0 would let through. So -0.5 and NaN
// give 0, 1.7 gives 1, and 0.3 stays as it is.
float Clamped(float v)
{
    if (!(v >= 0.0f))
        return 0.0f;
    return v > 1.0f ? 1.0f : v;
}

// The reverse of SourceOf, except that an unknown number becomes the line type instead of an
// error.
DWORD SourceType(unsigned char source)
{
    switch (source) {
    case CMixer::kSynthesizer: return MIXERLINE_COMPONENTTYPE_SRC_SYNTHESIZER;
    case CMixer::kMicrophone: return MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE;
    case CMixer::kCD: return MIXERLINE_COMPONENTTYPE_SRC_COMPACTDISC;
    case CMixer::kWaveOut: return MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT;
    default: return MIXERLINE_COMPONENTTYPE_SRC_LINE;
    }
}

// The source number of a line type; -1 for none of the five.
int SourceOf(DWORD type)
{
    switch (type) {
    case MIXERLINE_COMPONENTTYPE_SRC_LINE: return CMixer::kLine;
    case MIXERLINE_COMPONENTTYPE_SRC_SYNTHESIZER: return CMixer::kSynthesizer;
    case MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE: return CMixer::kMicrophone;
    case MIXERLINE_COMPONENTTYPE_SRC_COMPACTDISC: return CMixer::kCD;
    case MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT: return CMixer::kWaveOut;
    default: return -1;
    }
}

}  // namespace

CMixer::CMixer()
{
    line.cbStruct = sizeof line;
    if (mixerGetNumDevs() == 0)
        return;
    if (mixerOpen(&mixer, 0, 0, 0, MIXER_OBJECTF_HMIXER) != MMSYSERR_NOERROR) {
        // Null keeps the destructor from closing a handle that was not opened.
        mixer = nullptr;
        return;
    }
    if (mixerGetDevCapsA(reinterpret_cast<UINT_PTR>(mixer), &caps, sizeof caps) != MMSYSERR_NOERROR) {
        // With zeroed capabilities the destination count is 0, so the loops over destinations do
        // nothing. The handle stays open until the destructor.
        std::memset(&caps, 0, sizeof caps);
        return;
    }
    FindSpeakerLines();
    FindWaveInLines();
    // Set only once the capabilities are read and both scans have run; it does not say that any
    // line was found.
    open = 1;
}

CMixer::~CMixer()
{
    if (mixer)
        mixerClose(mixer);
}

bool CMixer::HasSource(ESource source) const
{
    // Wave out is tested first because its state is kept outside the sources array; the bound of 4
    // guards the index for the others.
    return source == kWaveOut ? waveOutFound != 0 : source < 4 && sources[source].onSpeakers != 0;
}

CMixer::SLevels CMixer::SourceLevels(ESource source) const
{
    if (source == kWaveOut)
        return waveOut;
    return source < 4 ? sources[source].speakerLevels : SLevels();
}

bool CMixer::HasSourceOnWaveIn(ESource source) const { return source < 4 && sources[source].onWaveIn != 0; }

CMixer::SLevels CMixer::SourceLevelsOnWaveIn(ESource source) const
{
    return source < 4 ? sources[source].waveInLevels : SLevels();
}

void CMixer::FindSpeakerLines() { FindLines(MIXERLINE_COMPONENTTYPE_DST_SPEAKERS, false); }

void CMixer::FindWaveInLines() { FindLines(MIXERLINE_COMPONENTTYPE_DST_WAVEIN, true); }

// Walks every destination of the given type and its sources. A found flag records that the line
// exists, even when its volume can't be read; the levels then keep their earlier values.
void CMixer::FindLines(DWORD destinationType, bool waveInDestination)
{
    for (DWORD d = 0; d < caps.cDestinations; ++d) {
        line.cbStruct = sizeof line;
        line.dwDestination = d;
        if (mixerGetLineInfoA(Object(), &line, kObjectFlags | MIXER_GETLINEINFOF_DESTINATION) != MMSYSERR_NOERROR ||
            line.dwComponentType != destinationType)
            continue;
        // Reading volumes reuses the line record.
        const DWORD destinationId = line.dwLineID;
        const DWORD connections = line.cConnections;
        // A later destination of the kind overwrites what an earlier one gave.
        if (waveInDestination) {
            waveInFound = 1;
            ReadVolume(&waveIn.left, &waveIn.right, destinationId);
        } else {
            speakerFound = 1;
            ReadVolume(&speaker.left, &speaker.right, destinationId);
        }
        for (DWORD s = 0; s < connections; ++s) {
            // The size and both indexes are set on each pass because ReadVolume, through
            // VolumeControl, has overwritten the record.
            line.cbStruct = sizeof line;
            line.dwDestination = d;
            line.dwSource = s;
            if (mixerGetLineInfoA(Object(), &line, kObjectFlags | MIXER_GETLINEINFOF_SOURCE) != MMSYSERR_NOERROR)
                continue;
            const int source = SourceOf(line.dwComponentType);
            const DWORD sourceId = line.dwLineID;
            // The negative result must be dropped before it is used as an index. Wave out is
            // skipped under wave-in because its single pair of levels belongs to the speakers.
            if (source < 0 || (waveInDestination && source == kWaveOut))
                continue;
            if (source == kWaveOut) {
                waveOutFound = 1;
                ReadVolume(&waveOut.left, &waveOut.right, sourceId);
            } else if (waveInDestination) {
                sources[source].onWaveIn = 1;
                ReadVolume(&sources[source].waveInLevels.left, &sources[source].waveInLevels.right, sourceId);
            } else {
                sources[source].onSpeakers = 1;
                ReadVolume(&sources[source].speakerLevels.left, &sources[source].speakerLevels.right, sourceId);
            }
        }
    }
}

// Finds the first volume control of a line and its current values. False means a query failed or
// the line has no controls; true with a control type of 0 means it has controls but none for
// volume, so callers must check the type as well.
bool CMixer::VolumeControl(DWORD lineId, MIXERCONTROLA& control, DWORD& channels, DWORD values[2])
{
    line.cbStruct = sizeof line;
    line.dwLineID = lineId;
    if (mixerGetLineInfoA(Object(), &line, kObjectFlags | MIXER_GETLINEINFOF_LINEID) != MMSYSERR_NOERROR ||
        line.cControls == 0)
        return false;
    channels = line.cChannels;
    const DWORD count = line.cControls;
    // Room for every control of every channel, as the record sizes count.
    std::unique_ptr<MIXERCONTROLA[]> all(new MIXERCONTROLA[size_t(count) * (channels ? channels : 1)]());
    MIXERLINECONTROLSA controls{};
    controls.cbStruct = sizeof controls;
    controls.dwLineID = lineId;
    controls.cControls = count;
    controls.cbmxctrl = sizeof(MIXERCONTROLA);
    controls.pamxctrl = all.get();
    if (mixerGetLineControlsA(Object(), &controls, kObjectFlags | MIXER_GETLINECONTROLSF_ALL) != MMSYSERR_NOERROR)
        return false;
    for (DWORD i = 0; i < count; ++i) {
        if (all[i].dwControlType != MIXERCONTROL_CONTROLTYPE_VOLUME)
            continue;
        control = all[i];
        MIXERCONTROLDETAILS_UNSIGNED read[2] = {};
        MIXERCONTROLDETAILS details{};
        details.cbStruct = sizeof details;
        details.dwControlID = control.dwControlID;
        // A count other than 2 asks for a single value, and values[1] then stays 0.
        details.cChannels = channels == 2 ? 2 : 1;
        details.cbDetails = sizeof(MIXERCONTROLDETAILS_UNSIGNED);
        details.paDetails = read;
        if (mixerGetControlDetailsA(Object(), &details, kObjectFlags | MIXER_GETCONTROLDETAILSF_VALUE) !=
            MMSYSERR_NOERROR)
            return false;
        values[0] = read[0].dwValue;
        values[1] = read[1].dwValue;
        return true;
    }
    control.dwControlType = 0;
    return true;
}

// Turns the raw values into fractions: 32768 of a maximum of 65535 gives about 0.5, and a maximum
// of 0 gives 0. A right level of -1 marks a line that isn't stereo. Without a volume control the
// result is true and both levels are left alone.
bool CMixer::ReadVolume(float* left, float* right, DWORD lineId)
{
    MIXERCONTROLA control{};
    DWORD channels = 0;
    DWORD values[2] = {};
    if (!VolumeControl(lineId, control, channels, values))
        return false;
    if (control.dwControlType != MIXERCONTROL_CONTROLTYPE_VOLUME)
        return true;
    // The control's minimum is taken as 0.
    const float maximum = float(control.Bounds.s2.dwMaximum);
    if (channels == 1) {
        *left = maximum > 0 ? float(values[0]) / maximum : 0.0f;
        *right = -1.0f;
    } else if (channels == 2) {
        *left = maximum > 0 ? float(values[0]) / maximum : 0.0f;
        *right = maximum > 0 ? float(values[1]) / maximum : 0.0f;
    } else {
        *right = -1.0f;
    }
    return true;
}

// Expects levels from 0 to 1, since a negative product can't be converted to DWORD; the
// public-style setters below clamp first. True also covers a line with no volume control or with a
// channel count other than 1 or 2, where nothing is written.
bool CMixer::SetLineVolume(float left, float right, DWORD lineId)
{
    MIXERCONTROLA control{};
    DWORD channels = 0;
    DWORD values[2] = {};
    if (!VolumeControl(lineId, control, channels, values))
        return false;
    if (control.dwControlType != MIXERCONTROL_CONTROLTYPE_VOLUME || (channels != 1 && channels != 2))
        return true;
    const float maximum = float(control.Bounds.s2.dwMaximum);
    // The fraction is cut off: 0.5 of 65535 writes 32767. For a mono line the channel count of 1
    // makes the right value unused.
    MIXERCONTROLDETAILS_UNSIGNED write[2] = {{DWORD(left * maximum)}, {DWORD(right * maximum)}};
    MIXERCONTROLDETAILS details{};
    details.cbStruct = sizeof details;
    details.dwControlID = control.dwControlID;
    details.cChannels = channels;
    details.cbDetails = sizeof(MIXERCONTROLDETAILS_UNSIGNED);
    details.paDetails = write;
    mixerSetControlDetails(Object(), &details, kObjectFlags | MIXER_SETCONTROLDETAILSF_VALUE);
    return true;
}

// The stored levels change even when no speakers destination is found. The first one that matches
// is written and ends the search; the result tells whether there was one.
long CMixer::SetMasterVolume(float left, float right)
{
    speaker.left = Clamped(left);
    speaker.right = Clamped(right);
    for (DWORD d = 0; d < caps.cDestinations; ++d) {
        line.cbStruct = sizeof line;
        line.dwDestination = d;
        if (mixerGetLineInfoA(Object(), &line, kObjectFlags | MIXER_GETLINEINFOF_DESTINATION) != MMSYSERR_NOERROR ||
            line.dwComponentType != MIXERLINE_COMPONENTTYPE_DST_SPEAKERS)
            continue;
        SetLineVolume(speaker.left, speaker.right, line.dwLineID);
        return kUlvraNoError;
    }
    return kUlvraErrOutOfMemory;
}

// Changes the CD level on the speakers side only; the level kept for wave-in is untouched.
long CMixer::SetCDVolume(float left, float right)
{
    sources[kCD].speakerLevels.left = Clamped(left);
    sources[kCD].speakerLevels.right = Clamped(right);
    return SetSourceVolume(sources[kCD].speakerLevels.left, sources[kCD].speakerLevels.right, false, kCD);
}

long CMixer::SetWaveVolume(float left, float right)
{
    waveOut.left = Clamped(left);
    waveOut.right = Clamped(right);
    return SetSourceVolume(waveOut.left, waveOut.right, false, kWaveOut);
}

// Neither clamps nor stores the levels, which is left to the callers. An unknown source number
// searches for a line-type source, as SourceType maps it.
long CMixer::SetSourceVolume(float left, float right, bool waveInDestination, unsigned char source)
{
    const DWORD destinationType =
        waveInDestination ? MIXERLINE_COMPONENTTYPE_DST_WAVEIN : MIXERLINE_COMPONENTTYPE_DST_SPEAKERS;
    const DWORD sourceType = SourceType(source);
    for (DWORD d = 0; d < caps.cDestinations; ++d) {
        line.cbStruct = sizeof line;
        line.dwDestination = d;
        if (mixerGetLineInfoA(Object(), &line, kObjectFlags | MIXER_GETLINEINFOF_DESTINATION) != MMSYSERR_NOERROR ||
            line.dwComponentType != destinationType)
            continue;
        // Only the first destination of the kind is looked at.
        const DWORD connections = line.cConnections;
        for (DWORD s = 0; s < connections; ++s) {
            line.cbStruct = sizeof line;
            line.dwDestination = d;
            line.dwSource = s;
            if (mixerGetLineInfoA(Object(), &line, kObjectFlags | MIXER_GETLINEINFOF_SOURCE) != MMSYSERR_NOERROR ||
                line.dwComponentType != sourceType)
                continue;
            SetLineVolume(left, right, line.dwLineID);
            return kUlvraNoError;
        }
        // The matching destination lacks this source, so the search ends here without trying later
        // destinations.
        return kUlvraErrOutOfMemory;
    }
    return kUlvraErrOutOfMemory;
}
