// The layer's mixer: one device of software gains. Each line keeps its
// volume values; the sound output reads them through Win32OutputGain.
#include "win32/Win32Multimedia.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <set>
#include <vector>

namespace {

constexpr DWORD kMaximum = 65535;
// Line identifiers: a destination's is its index, a source's carries its
// index + 1 in the high word. Controls are numbered after their lines.
constexpr DWORD kControlBit = 0x40000000;

struct SLine {
    DWORD componentType = 0;
    int destination = -1;
    DWORD channels = 2;
    bool hasVolume = true;
    DWORD value[2] = {kMaximum, kMaximum};
    DWORD id = 0;
    DWORD index = 0;  // of a destination among the destinations, of a source among its destination's
};

const Win32MixerLineSpec kOwnLayout[] = {
    {MIXERLINE_COMPONENTTYPE_DST_SPEAKERS, -1, 2, TRUE, {kMaximum, kMaximum}},
    {MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT, 0, 2, TRUE, {kMaximum, kMaximum}},
    {MIXERLINE_COMPONENTTYPE_SRC_COMPACTDISC, 0, 2, TRUE, {kMaximum, kMaximum}},
};

struct SMixer {
    std::mutex lock;
    bool present = true;
    std::vector<SLine> lines;
    std::set<uintptr_t> open;
    uintptr_t nextHandle = 1;

    SMixer() { Load(kOwnLayout, DWORD(std::size(kOwnLayout))); }

    void Load(const Win32MixerLineSpec* specs, DWORD count)
    {
        lines.clear();
        std::vector<DWORD> sourcesOf;
        std::vector<size_t> destinationLine;
        for (DWORD i = 0; i < count; ++i) {
            const Win32MixerLineSpec& s = specs[i];
            SLine line;
            line.componentType = s.componentType;
            line.channels = std::clamp<DWORD>(s.channels, 1, 2);
            line.hasVolume = s.hasVolume != FALSE;
            line.value[0] = std::min(s.value[0], kMaximum);
            line.value[1] = std::min(s.value[1], kMaximum);
            if (s.destination < 0) {
                line.destination = -1;
                line.index = DWORD(sourcesOf.size());
                line.id = line.index;
                sourcesOf.push_back(0);
            } else {
                // A source names a destination listed before it.
                if (size_t(s.destination) >= sourcesOf.size())
                    continue;
                line.destination = s.destination;
                line.index = sourcesOf[size_t(s.destination)]++;
                line.id = ((line.index + 1) << 16) | DWORD(s.destination);
            }
            lines.push_back(line);
        }
    }

    DWORD Destinations() const
    {
        return DWORD(std::count_if(lines.begin(), lines.end(), [](const SLine& l) { return l.destination < 0; }));
    }
    DWORD Connections(DWORD destination) const
    {
        return DWORD(std::count_if(lines.begin(), lines.end(),
                                   [&](const SLine& l) { return l.destination == int(destination); }));
    }
    SLine* ById(DWORD id)
    {
        for (SLine& l : lines)
            if (l.id == id)
                return &l;
        return nullptr;
    }
    SLine* Destination(DWORD index)
    {
        for (SLine& l : lines)
            if (l.destination < 0 && l.index == index)
                return &l;
        return nullptr;
    }
    SLine* Source(DWORD destination, DWORD index)
    {
        for (SLine& l : lines)
            if (l.destination == int(destination) && l.index == index)
                return &l;
        return nullptr;
    }
    SLine* ByType(DWORD type)
    {
        for (SLine& l : lines)
            if (l.componentType == type)
                return &l;
        return nullptr;
    }
    SLine* ByControl(DWORD control)
    {
        if (!(control & kControlBit))
            return nullptr;
        SLine* line = ById(control & ~kControlBit);
        return line && line->hasVolume ? line : nullptr;
    }
};

SMixer& Mixer()
{
    static auto* m = new SMixer;
    return *m;
}

// The mixer an object names: an open handle, or a device number.
MMRESULT CheckObject(SMixer& m, HMIXEROBJ object, DWORD flags)
{
    if (!m.present)
        return MMSYSERR_BADDEVICEID;
    auto value = reinterpret_cast<uintptr_t>(object);
    if (flags & MIXER_OBJECTF_HANDLE)
        return m.open.count(value) ? MMSYSERR_NOERROR : MMSYSERR_INVALHANDLE;
    return value == 0 ? MMSYSERR_NOERROR : MMSYSERR_BADDEVICEID;
}

const char* NameOf(DWORD type)
{
    switch (type) {
    case MIXERLINE_COMPONENTTYPE_DST_SPEAKERS: return "Speakers";
    case MIXERLINE_COMPONENTTYPE_DST_WAVEIN: return "Recording";
    case MIXERLINE_COMPONENTTYPE_SRC_LINE: return "Line In";
    case MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE: return "Microphone";
    case MIXERLINE_COMPONENTTYPE_SRC_SYNTHESIZER: return "Synthesizer";
    case MIXERLINE_COMPONENTTYPE_SRC_COMPACTDISC: return "CD Audio";
    case MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT: return "Wave";
    default: return "Line";
    }
}

void CopyName(char* out, size_t room, const char* name)
{
    std::memset(out, 0, room);
    std::strncpy(out, name, room - 1);
}

constexpr const char* kMixerName = "Orvane Mixer";

void Describe(SMixer& m, const SLine& line, MIXERLINEA& out)
{
    const DWORD size = out.cbStruct;
    std::memset(&out, 0, sizeof out);
    out.cbStruct = size;
    out.dwDestination = line.destination < 0 ? line.index : DWORD(line.destination);
    out.dwSource = line.destination < 0 ? 0 : line.index;
    out.dwLineID = line.id;
    out.fdwLine = MIXERLINE_LINEF_ACTIVE | (line.destination < 0 ? 0 : MIXERLINE_LINEF_SOURCE);
    out.dwComponentType = line.componentType;
    out.cChannels = line.channels;
    out.cConnections = line.destination < 0 ? m.Connections(line.index) : 0;
    out.cControls = line.hasVolume ? 1 : 0;
    CopyName(out.szShortName, sizeof out.szShortName, NameOf(line.componentType));
    CopyName(out.szName, sizeof out.szName, NameOf(line.componentType));
    CopyName(out.Target.szPname, sizeof out.Target.szPname, kMixerName);
}

void DescribeControl(const SLine& line, MIXERCONTROLA& out)
{
    std::memset(&out, 0, sizeof out);
    out.cbStruct = sizeof out;
    out.dwControlID = line.id | kControlBit;
    out.dwControlType = MIXERCONTROL_CONTROLTYPE_VOLUME;
    CopyName(out.szShortName, sizeof out.szShortName, "Volume");
    CopyName(out.szName, sizeof out.szName, "Volume");
    out.Bounds.s2.dwMinimum = 0;
    out.Bounds.s2.dwMaximum = kMaximum;
    out.Metrics.cSteps = kMaximum;
}

// The details record's channels: 1 (all alike) or the line's count.
MMRESULT CheckDetails(SMixer& m, MIXERCONTROLDETAILS* d, SLine*& line)
{
    if (!d || d->cbStruct != sizeof(MIXERCONTROLDETAILS) || !d->paDetails ||
        d->cbDetails < sizeof(MIXERCONTROLDETAILS_UNSIGNED) || d->cMultipleItems != 0)
        return MMSYSERR_INVALPARAM;
    line = m.ByControl(d->dwControlID);
    if (!line)
        return MIXERR_INVALCONTROL;
    if (d->cChannels != 1 && d->cChannels != line->channels)
        return MMSYSERR_INVALPARAM;
    return MMSYSERR_NOERROR;
}

float Level(const SLine* line, int channel)
{
    if (!line || !line->hasVolume)
        return 1.0f;
    return float(line->value[line->channels == 2 ? channel : 0]) / float(kMaximum);
}

}  // namespace

UINT mixerGetNumDevs()
{
    SMixer& m = Mixer();
    std::lock_guard g(m.lock);
    return m.present ? 1 : 0;
}

MMRESULT mixerOpen(HMIXER* mixer, UINT id, DWORD_PTR callback, DWORD_PTR, DWORD flags)
{
    SMixer& m = Mixer();
    std::lock_guard g(m.lock);
    if (!mixer)
        return MMSYSERR_INVALPARAM;
    *mixer = nullptr;
    if (callback)
        return MMSYSERR_INVALFLAG;
    // A handle given in the place of the number opens its own device again.
    bool known = m.present && (id == 0 || ((flags & MIXER_OBJECTF_HANDLE) && m.open.count(id)));
    if (!known)
        return MMSYSERR_BADDEVICEID;
    uintptr_t handle = m.nextHandle++;
    m.open.insert(handle);
    *mixer = reinterpret_cast<HMIXER>(handle);
    return MMSYSERR_NOERROR;
}

MMRESULT mixerClose(HMIXER mixer)
{
    SMixer& m = Mixer();
    std::lock_guard g(m.lock);
    return m.open.erase(reinterpret_cast<uintptr_t>(mixer)) ? MMSYSERR_NOERROR : MMSYSERR_INVALHANDLE;
}

MMRESULT mixerGetDevCapsA(UINT_PTR id, MIXERCAPSA* caps, UINT size)
{
    SMixer& m = Mixer();
    std::lock_guard g(m.lock);
    if (!caps || size < sizeof(MIXERCAPSA))
        return MMSYSERR_INVALPARAM;
    if (!m.present || (id != 0 && !m.open.count(id)))
        return MMSYSERR_BADDEVICEID;
    std::memset(caps, 0, sizeof *caps);
    caps->vDriverVersion = 0x0100;
    CopyName(caps->szPname, sizeof caps->szPname, kMixerName);
    caps->cDestinations = m.Destinations();
    return MMSYSERR_NOERROR;
}

MMRESULT mixerGetLineInfoA(HMIXEROBJ object, MIXERLINEA* line, DWORD flags)
{
    SMixer& m = Mixer();
    std::lock_guard g(m.lock);
    if (MMRESULT err = CheckObject(m, object, flags))
        return err;
    if (!line || line->cbStruct != sizeof(MIXERLINEA))
        return MMSYSERR_INVALPARAM;
    SLine* found = nullptr;
    switch (flags & MIXER_GETLINEINFOF_QUERYMASK) {
    case MIXER_GETLINEINFOF_DESTINATION: found = m.Destination(line->dwDestination); break;
    case MIXER_GETLINEINFOF_SOURCE: found = m.Source(line->dwDestination, line->dwSource); break;
    case MIXER_GETLINEINFOF_LINEID: found = m.ById(line->dwLineID); break;
    case MIXER_GETLINEINFOF_COMPONENTTYPE: found = m.ByType(line->dwComponentType); break;
    default: return MMSYSERR_INVALFLAG;
    }
    if (!found)
        return MIXERR_INVALLINE;
    Describe(m, *found, *line);
    return MMSYSERR_NOERROR;
}

MMRESULT mixerGetLineControlsA(HMIXEROBJ object, MIXERLINECONTROLSA* controls, DWORD flags)
{
    SMixer& m = Mixer();
    std::lock_guard g(m.lock);
    if (MMRESULT err = CheckObject(m, object, flags))
        return err;
    if (!controls || controls->cbStruct != sizeof(MIXERLINECONTROLSA) || !controls->pamxctrl ||
        controls->cbmxctrl < sizeof(MIXERCONTROLA))
        return MMSYSERR_INVALPARAM;
    SLine* line = nullptr;
    switch (flags & MIXER_GETLINECONTROLSF_QUERYMASK) {
    case MIXER_GETLINECONTROLSF_ALL:
        line = m.ById(controls->dwLineID);
        if (!line)
            return MIXERR_INVALLINE;
        // The caller asks for exactly the line's controls.
        if (controls->cControls != (line->hasVolume ? 1u : 0u) || controls->cControls == 0)
            return MMSYSERR_INVALPARAM;
        break;
    case MIXER_GETLINECONTROLSF_ONEBYID:
        line = m.ByControl(controls->dwControlID);
        if (!line)
            return MIXERR_INVALCONTROL;
        controls->dwLineID = line->id;
        break;
    case MIXER_GETLINECONTROLSF_ONEBYTYPE:
        line = m.ById(controls->dwLineID);
        if (!line)
            return MIXERR_INVALLINE;
        if (!line->hasVolume || controls->dwControlType != MIXERCONTROL_CONTROLTYPE_VOLUME)
            return MIXERR_INVALCONTROL;
        break;
    default: return MMSYSERR_INVALFLAG;
    }
    DescribeControl(*line, *controls->pamxctrl);
    return MMSYSERR_NOERROR;
}

MMRESULT mixerGetControlDetailsA(HMIXEROBJ object, MIXERCONTROLDETAILS* details, DWORD flags)
{
    SMixer& m = Mixer();
    std::lock_guard g(m.lock);
    if (MMRESULT err = CheckObject(m, object, flags))
        return err;
    if ((flags & MIXER_CONTROLDETAILSF_QUERYMASK) != MIXER_GETCONTROLDETAILSF_VALUE)
        return MMSYSERR_INVALFLAG;
    SLine* line = nullptr;
    if (MMRESULT err = CheckDetails(m, details, line))
        return err;
    auto* out = static_cast<unsigned char*>(details->paDetails);
    for (DWORD c = 0; c < details->cChannels; ++c) {
        MIXERCONTROLDETAILS_UNSIGNED v{line->value[line->channels == 2 ? c : 0]};
        std::memcpy(out + size_t(c) * details->cbDetails, &v, sizeof v);
    }
    return MMSYSERR_NOERROR;
}

MMRESULT mixerSetControlDetails(HMIXEROBJ object, MIXERCONTROLDETAILS* details, DWORD flags)
{
    SMixer& m = Mixer();
    std::lock_guard g(m.lock);
    if (MMRESULT err = CheckObject(m, object, flags))
        return err;
    if ((flags & MIXER_CONTROLDETAILSF_QUERYMASK) != MIXER_SETCONTROLDETAILSF_VALUE)
        return MMSYSERR_INVALFLAG;
    SLine* line = nullptr;
    if (MMRESULT err = CheckDetails(m, details, line))
        return err;
    const auto* in = static_cast<const unsigned char*>(details->paDetails);
    for (DWORD c = 0; c < line->channels; ++c) {
        MIXERCONTROLDETAILS_UNSIGNED v{};
        std::memcpy(&v, in + size_t(details->cChannels == 1 ? 0 : c) * details->cbDetails, sizeof v);
        line->value[c] = std::min(v.dwValue, kMaximum);
    }
    return MMSYSERR_NOERROR;
}

void Win32OutputGain(Win32SoundOutput output, float* left, float* right)
{
    SMixer& m = Mixer();
    std::lock_guard g(m.lock);
    SLine* speakers = m.present ? m.ByType(MIXERLINE_COMPONENTTYPE_DST_SPEAKERS) : nullptr;
    SLine* source = nullptr;
    const DWORD type =
        output == Win32SoundOutput::kCD ? MIXERLINE_COMPONENTTYPE_SRC_COMPACTDISC : MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT;
    if (speakers)
        for (SLine& l : m.lines)
            if (l.destination == int(speakers->index) && l.componentType == type) {
                source = &l;
                break;
            }
    if (left)
        *left = Level(speakers, 0) * Level(source, 0);
    if (right)
        *right = Level(speakers, 1) * Level(source, 1);
}

void Win32SetMixerLayout(const Win32MixerLineSpec* lines, DWORD count, BOOL present)
{
    SMixer& m = Mixer();
    std::lock_guard g(m.lock);
    m.present = present != FALSE;
    if (lines)
        m.Load(lines, count);
    else
        m.Load(kOwnLayout, DWORD(std::size(kOwnLayout)));
}
