/*
 * Tests CD audio through mciSendCommandA and the volume mixer through the mixer calls. The CD
 * tests put a TestCdDrive behind the MCI layer with a CdDriveStandIn, send commands through small
 * helpers, and read the drive's log to see what reached it. The mixer tests find a line, then its
 * volume control, then set values and compare them with the gains from Win32OutputGain. The mixer
 * layout is shared state, so its fixture restores the default before and after each test.
 */
#include "TestCdDrive.h"
#include "TestSupport.h"

#include <win32/Win32.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace orvane::test {
namespace {

// The CD device named as the program names it.
MCIERROR OpenCd(MCIDEVICEID& id, DWORD_PTR flags = MCI_OPEN_TYPE | MCI_OPEN_TYPE_ID | MCI_OPEN_SHAREABLE)
{
    // With MCI_OPEN_TYPE_ID the device type field carries a number in place of a string pointer,
    // hence the cast. The id is copied out on failure too, so callers go by the returned error.
    MCI_OPEN_PARMSA open{};
    open.lpstrDeviceType = reinterpret_cast<LPCSTR>(uintptr_t(MCI_DEVTYPE_CD_AUDIO));
    MCIERROR err = mciSendCommandA(0, MCI_OPEN, flags, reinterpret_cast<DWORD_PTR>(&open));
    id = open.wDeviceID;
    return err;
}

MCIERROR Send(MCIDEVICEID id, UINT message, DWORD_PTR flags, void* parameters = nullptr)
{
    return mciSendCommandA(id, message, flags, reinterpret_cast<DWORD_PTR>(parameters));
}

// A track of 0 means the question is about the whole disc, so MCI_TRACK is left out. The answer is
// overwritten even when the call fails and has meaning only with an error of 0.
MCIERROR Status(MCIDEVICEID id, DWORD item, DWORD_PTR& answer, DWORD track = 0)
{
    MCI_STATUS_PARMS status{};
    status.dwItem = item;
    status.dwTrack = track;
    MCIERROR err = Send(id, MCI_STATUS, MCI_STATUS_ITEM | MCI_WAIT | (track ? MCI_TRACK : 0), &status);
    answer = status.dwReturn;
    return err;
}

// A device opens in milliseconds, in which a play range is refused, so tests that play from a
// given track call this after opening.
MCIERROR SetTmsf(MCIDEVICEID id)
{
    MCI_SET_PARMS set{};
    set.dwTimeFormat = MCI_FORMAT_TMSF;
    return Send(id, MCI_SET, MCI_SET_TIME_FORMAT, &set);
}

// The machine's drive named by the variable for the guard's life.
class CdDeviceVariable {
public:
    explicit CdDeviceVariable(const std::string& path)
    {
        // The old value is copied into a string because setenv may invalidate the pointer that
        // getenv returned.
        if (const char* old = std::getenv("ORVANE_CD_DEVICE"))
            saved = old, had = true;
        setenv("ORVANE_CD_DEVICE", path.c_str(), 1);
    }
    ~CdDeviceVariable()
    {
        // The flag tells a variable that was unset from one that was set but empty; the first has
        // to be removed again rather than set to nothing.
        if (had)
            setenv("ORVANE_CD_DEVICE", saved.c_str(), 1);
        else
            unsetenv("ORVANE_CD_DEVICE");
    }

private:
    std::string saved;
    bool had = false;
};

TEST(MciCdAudio, WithoutADriveTheDeviceDoesNotOpen)
{
    TempDir dir;
    { std::ofstream(dir.File("plain-file")) << "no drive"; }
    // Three ways of having no drive: a path that does not exist, an ordinary file, and a device
    // that is no CD drive. All must give the same error.
    for (const std::string& path : {dir.File("missing"), dir.File("plain-file"), std::string("/dev/null")}) {
        CdDeviceVariable device(path);
        MCIDEVICEID id = 0;
        EXPECT_EQ(OpenCd(id), MCIERR_DEVICE_NOT_INSTALLED) << path;
    }
}

TEST(MciCdAudio, OnlyTheNumberedCdTypeOpens)
{
    TestCdDrive drive(TestCdDrive::AudioTracks(3));
    CdDriveStandIn standIn(&drive);
    MCIDEVICEID id = 0;
    // Without the two type flags the number in the device type field does not count, and the open
    // is refused.
    EXPECT_EQ(OpenCd(id, MCI_OPEN_SHAREABLE), MCIERR_INVALID_DEVICE_NAME);
    MCI_OPEN_PARMSA named{};
    named.lpstrDeviceType = "waveaudio";
    EXPECT_EQ(Send(0, MCI_OPEN, MCI_OPEN_TYPE, &named), MCIERR_INVALID_DEVICE_NAME);
    // Both refusals must come before the drive is touched.
    EXPECT_EQ(drive.opened, 0);
    ASSERT_EQ(OpenCd(id), 0u);
    EXPECT_NE(id, 0u);
    EXPECT_EQ(drive.log.front(), "open shareable");
    MCI_GENERIC_PARMS none{};
    // Closing brings the drive's count of opens back to 0 and retires the id, so the stop that
    // follows is refused.
    EXPECT_EQ(Send(id, MCI_CLOSE, 0, &none), 0u);
    EXPECT_EQ(drive.opened, 0);
    EXPECT_EQ(Send(id, MCI_STOP, 0, &none), MCIERR_INVALID_DEVICE_ID);
}

TEST(MciCdAudio, ADriveHeldByAnotherProgramRefusesTheOpen)
{
    TestCdDrive drive(TestCdDrive::AudioTracks(3));
    // The drive's own error must come back from the open unchanged. The log then shows plain
    // "open", since the shareable flag was not passed.
    drive.openError = MCIERR_MUST_USE_SHAREABLE;
    CdDriveStandIn standIn(&drive);
    MCIDEVICEID id = 0;
    EXPECT_EQ(OpenCd(id, MCI_OPEN_TYPE | MCI_OPEN_TYPE_ID), MCIERR_MUST_USE_SHAREABLE);
    EXPECT_EQ(drive.log.front(), "open");
}

TEST(MciCdAudio, StatusItemsAnswerFromTheDisc)
{
    // Four tracks, the third of them not audio. In the table below, track 3 therefore answers as
    // another type, and track 5 is out of range.
    TestCdDrive drive({true, true, false, true});
    drive.mode = MCI_MODE_PAUSE;
    drive.current = 2;
    CdDriveStandIn standIn(&drive);
    MCIDEVICEID id = 0;
    ASSERT_EQ(OpenCd(id), 0u);
    DWORD_PTR answer = 0;
    const struct {
        DWORD item, track;
        MCIERROR error;
        DWORD_PTR answer;
    } cases[] = {
        {MCI_STATUS_MEDIA_PRESENT, 0, 0, TRUE},
        {MCI_STATUS_NUMBER_OF_TRACKS, 0, 0, 4},
        {MCI_STATUS_MODE, 0, 0, MCI_MODE_PAUSE},
        {MCI_STATUS_CURRENT_TRACK, 0, 0, 2},
        {MCI_STATUS_TIME_FORMAT, 0, 0, MCI_FORMAT_MILLISECONDS},
        {MCI_CDA_STATUS_TYPE_TRACK, 1, 0, MCI_CDA_TRACK_AUDIO},
        {MCI_CDA_STATUS_TYPE_TRACK, 3, 0, MCI_CDA_TRACK_OTHER},
        {MCI_CDA_STATUS_TYPE_TRACK, 5, MCIERR_OUTOFRANGE, 0},
        {MCI_STATUS_LENGTH, 0, MCIERR_UNSUPPORTED_FUNCTION, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Status(id, c.item, answer, c.track), c.error) << c.item << " " << c.track;
        // On an error the answer says nothing, so it is compared for successful queries alone.
        if (!c.error) {
            EXPECT_EQ(answer, c.answer) << c.item << " " << c.track;
        }
    }
    // Lacks MCI_STATUS_ITEM, so the request names no item to answer.
    MCI_STATUS_PARMS withoutItem{};
    EXPECT_EQ(Send(id, MCI_STATUS, MCI_WAIT, &withoutItem), MCIERR_FLAGS_NOT_COMPATIBLE);

    drive.tracks.clear();  // the disc taken out
    // Without a disc the questions about presence and mode still succeed, while the number of
    // tracks is an error. The mode becomes not ready although the drive's own field still says
    // paused.
    EXPECT_EQ(Status(id, MCI_STATUS_MEDIA_PRESENT, answer), 0u);
    EXPECT_EQ(answer, DWORD_PTR(FALSE));
    EXPECT_EQ(Status(id, MCI_STATUS_NUMBER_OF_TRACKS, answer), MCIERR_DEVICE_NOT_READY);
    EXPECT_EQ(Status(id, MCI_STATUS_MODE, answer), 0u);
    EXPECT_EQ(answer, DWORD_PTR(MCI_MODE_NOT_READY));
    MCI_GENERIC_PARMS none{};
    Send(id, MCI_CLOSE, 0, &none);
}

TEST(MciCdAudio, PlayRangesAreTracksInTmsf)
{
    TestCdDrive drive(TestCdDrive::AudioTracks(12));
    CdDriveStandIn standIn(&drive);
    MCIDEVICEID id = 0;
    ASSERT_EQ(OpenCd(id), 0u);
    MCI_PLAY_PARMS play{};
    // TMSF packs track, minute, second and frame into one byte each, track lowest, so this value
    // is plain 3. It would also read as 3 milliseconds, which is why the format has to be set
    // first.
    play.dwFrom = MCI_MAKE_TMSF(3, 0, 0, 0);
    // Positions are milliseconds until the format is set.
    EXPECT_EQ(Send(id, MCI_PLAY, MCI_FROM, &play), MCIERR_BAD_TIME_FORMAT);
    MCI_SET_PARMS odd{};
    odd.dwTimeFormat = 99;
    EXPECT_EQ(Send(id, MCI_SET, MCI_SET_TIME_FORMAT, &odd), MCIERR_BAD_TIME_FORMAT);
    ASSERT_EQ(SetTmsf(id), 0u);

    // The last column is the drive's log entry, with 0 after the dash when no end was given; null
    // means that nothing may reach the drive. The end must lie after the start and on the disc:
    // with 12 tracks, 5 to 6 plays, while 6 to 6 and 12 to 13 are refused. A start within a track,
    // such as 1:30 into track 2, is unsupported.
    const struct {
        DWORD_PTR flags;
        DWORD from, to;
        MCIERROR error;
        const char* played;
    } cases[] = {
        {MCI_FROM, MCI_MAKE_TMSF(3, 0, 0, 0), 0, 0, "play 3-0"},
        {MCI_FROM | MCI_TO, MCI_MAKE_TMSF(5, 0, 0, 0), MCI_MAKE_TMSF(6, 0, 0, 0), 0, "play 5-6"},
        {MCI_FROM | MCI_TO, MCI_MAKE_TMSF(1, 0, 0, 0), MCI_MAKE_TMSF(12, 0, 0, 0), 0, "play 1-12"},
        {MCI_FROM | MCI_TO, MCI_MAKE_TMSF(6, 0, 0, 0), MCI_MAKE_TMSF(6, 0, 0, 0), MCIERR_OUTOFRANGE, nullptr},
        {MCI_FROM | MCI_TO, MCI_MAKE_TMSF(12, 0, 0, 0), MCI_MAKE_TMSF(13, 0, 0, 0), MCIERR_OUTOFRANGE, nullptr},
        {MCI_FROM, MCI_MAKE_TMSF(13, 0, 0, 0), 0, MCIERR_OUTOFRANGE, nullptr},
        {MCI_FROM, MCI_MAKE_TMSF(2, 1, 30, 0), 0, MCIERR_UNSUPPORTED_FUNCTION, nullptr},
        {MCI_FROM, MCI_MAKE_TMSF(0, 0, 0, 0), 0, 0, "play 1-0"},  // track 0 is the first
    };
    for (const auto& c : cases) {
        // Cleared for each case so that the log holds this command alone, and a refused one must
        // leave it empty.
        drive.log.clear();
        play.dwFrom = c.from;
        play.dwTo = c.to;
        EXPECT_EQ(Send(id, MCI_PLAY, c.flags, &play), c.error) << c.from << " " << c.to;
        EXPECT_EQ(drive.log, c.played ? std::vector<std::string>{c.played} : std::vector<std::string>{});
    }
    // Without a start, from the current track.
    drive.current = 7;
    drive.log.clear();
    // With neither MCI_FROM nor MCI_TO there is nothing to read from the parameters, so a null
    // pointer is accepted.
    EXPECT_EQ(Send(id, MCI_PLAY, 0, nullptr), 0u);
    MCI_GENERIC_PARMS none{};
    EXPECT_EQ(Send(id, MCI_PAUSE, 0, &none), 0u);
    EXPECT_EQ(Send(id, MCI_RESUME, 0, &none), 0u);
    EXPECT_EQ(Send(id, MCI_STOP, 0, &none), 0u);
    EXPECT_EQ(drive.log, (std::vector<std::string>{"play 7-0", "pause", "resume", "stop"}));
    EXPECT_EQ(Send(id, 0x0999, 0, &none), MCIERR_UNRECOGNIZED_COMMAND);
    Send(id, MCI_CLOSE, 0, &none);
}

// ---- the mixer ----------------------------------------------------------------

class MixerTest : public testing::Test {
protected:
    // A null layout with the last argument TRUE brings back the built-in lines, so volumes set by
    // one test do not reach the next.
    void SetUp() override { Win32SetMixerLayout(nullptr, 0, TRUE); }
    // The handle is closed before the layout is replaced. A test that closes it itself must null
    // the member, or it would be closed twice.
    void TearDown() override
    {
        if (mixer)
            mixerClose(mixer);
        Win32SetMixerLayout(nullptr, 0, TRUE);
    }
    void Open() { ASSERT_EQ(mixerOpen(&mixer, 0, 0, 0, MIXER_OBJECTF_HMIXER), MMSYSERR_NOERROR); }
    HMIXEROBJ Object() const { return reinterpret_cast<HMIXEROBJ>(mixer); }
    // The flag in how decides which fields of the record select the line: destination, source,
    // line id or component type. The caller fills those in first, and the rest is the answer.
    MMRESULT Line(MIXERLINEA& line, DWORD how)
    {
        line.cbStruct = sizeof line;
        return mixerGetLineInfoA(Object(), &line, MIXER_OBJECTF_HMIXER | how);
    }
    // Asks for a single control by its type on the given line. If the call fails, the failure is
    // recorded and the control comes back zeroed, so its id would not be usable.
    MIXERCONTROLA Volume(DWORD lineId)
    {
        MIXERCONTROLA control{};
        MIXERLINECONTROLSA controls{};
        controls.cbStruct = sizeof controls;
        controls.dwLineID = lineId;
        controls.dwControlType = MIXERCONTROL_CONTROLTYPE_VOLUME;
        controls.cControls = 1;
        controls.cbmxctrl = sizeof control;
        controls.pamxctrl = &control;
        EXPECT_EQ(mixerGetLineControlsA(Object(), &controls, MIXER_OBJECTF_HMIXER | MIXER_GETLINECONTROLSF_ONEBYTYPE),
                  MMSYSERR_NOERROR);
        return control;
    }
    // Sets or reads up to two channels through a local array and copies it back to the caller. The
    // array has two entries, so a channel count above two is meant just for calls that must be
    // refused.
    MMRESULT Values(DWORD control, DWORD channels, DWORD* values, bool set)
    {
        MIXERCONTROLDETAILS_UNSIGNED v[2] = {{values[0]}, {values[1]}};
        MIXERCONTROLDETAILS details{};
        details.cbStruct = sizeof details;
        details.dwControlID = control;
        details.cChannels = channels;
        details.cbDetails = sizeof v[0];
        details.paDetails = v;
        MMRESULT r = set ? mixerSetControlDetails(Object(), &details, MIXER_OBJECTF_HMIXER)
                         : mixerGetControlDetailsA(Object(), &details, MIXER_OBJECTF_HMIXER);
        values[0] = v[0].dwValue;
        values[1] = v[1].dwValue;
        return r;
    }

    HMIXER mixer = nullptr;
};

TEST_F(MixerTest, TheLayersMixerHasSpeakersWithTheWaveAndCdOutputs)
{
    ASSERT_EQ(mixerGetNumDevs(), 1u);
    Open();
    MIXERCAPSA caps{};
    // An open handle is accepted here in place of a device number.
    ASSERT_EQ(mixerGetDevCapsA(reinterpret_cast<UINT_PTR>(mixer), &caps, sizeof caps), MMSYSERR_NOERROR);
    EXPECT_EQ(caps.cDestinations, 1u);
    MIXERLINEA speakers{};
    speakers.dwDestination = 0;
    ASSERT_EQ(Line(speakers, MIXER_GETLINEINFOF_DESTINATION), MMSYSERR_NOERROR);
    EXPECT_EQ(speakers.dwComponentType, MIXERLINE_COMPONENTTYPE_DST_SPEAKERS);
    EXPECT_EQ(speakers.cConnections, 2u);
    EXPECT_EQ(speakers.cChannels, 2u);
    EXPECT_EQ(speakers.cControls, 1u);
    const DWORD expected[] = {MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT, MIXERLINE_COMPONENTTYPE_SRC_COMPACTDISC};
    for (DWORD s = 0; s < 2; ++s) {
        MIXERLINEA source{};
        source.dwDestination = 0;
        source.dwSource = s;
        ASSERT_EQ(Line(source, MIXER_GETLINEINFOF_SOURCE), MMSYSERR_NOERROR);
        EXPECT_EQ(source.dwComponentType, expected[s]);
        EXPECT_TRUE(source.fdwLine & MIXERLINE_LINEF_SOURCE);
        // Looks the line up again by the id it was given, which must lead to the same line as the
        // source index did.
        MIXERLINEA again{};
        again.dwLineID = source.dwLineID;
        ASSERT_EQ(Line(again, MIXER_GETLINEINFOF_LINEID), MMSYSERR_NOERROR);
        EXPECT_EQ(again.dwComponentType, expected[s]);
        const MIXERCONTROLA volume = Volume(source.dwLineID);
        // The size of the ANSI control record, checked because callers step through arrays of
        // these records by it.
        EXPECT_EQ(volume.cbStruct, 148u);
        EXPECT_EQ(volume.dwControlType, MIXERCONTROL_CONTROLTYPE_VOLUME);
        EXPECT_EQ(volume.Bounds.s2.dwMaximum, 65535u);
    }
    MIXERLINEA cd{};
    cd.dwComponentType = MIXERLINE_COMPONENTTYPE_SRC_COMPACTDISC;
    EXPECT_EQ(Line(cd, MIXER_GETLINEINFOF_COMPONENTTYPE), MMSYSERR_NOERROR);
    MIXERLINEA none{};
    none.dwComponentType = MIXERLINE_COMPONENTTYPE_DST_WAVEIN;
    EXPECT_EQ(Line(none, MIXER_GETLINEINFOF_COMPONENTTYPE), MIXERR_INVALLINE);
    // The built-in mixer has one destination, numbered 0, so 1 is already past the end.
    none.dwDestination = 1;
    EXPECT_EQ(Line(none, MIXER_GETLINEINFOF_DESTINATION), MIXERR_INVALLINE);
    MIXERLINEA shortRecord{};
    // Calls the function directly because the Line helper would overwrite the short size with the
    // right one.
    shortRecord.cbStruct = 12;
    EXPECT_EQ(mixerGetLineInfoA(Object(), &shortRecord, MIXER_OBJECTF_HMIXER), MMSYSERR_INVALPARAM);
}

TEST_F(MixerTest, HandlesAndNumbersAreChecked)
{
    HMIXER other = nullptr;
    EXPECT_EQ(mixerOpen(&other, 1, 0, 0, 0), MMSYSERR_BADDEVICEID);
    // A callback value without a flag saying what kind of callback it is must be refused.
    EXPECT_EQ(mixerOpen(&other, 0, 0x1234, 0, 0), MMSYSERR_INVALFLAG);
    EXPECT_EQ(mixerOpen(nullptr, 0, 0, 0, 0), MMSYSERR_INVALPARAM);
    EXPECT_EQ(mixerClose(reinterpret_cast<HMIXER>(uintptr_t(0x7777))), MMSYSERR_INVALHANDLE);
    Open();
    // The member keeps the closed handle for one more call, to show that it is now refused. It is
    // nulled afterwards to keep TearDown from closing it again.
    EXPECT_EQ(mixerClose(mixer), MMSYSERR_NOERROR);
    MIXERLINEA line{};
    line.cbStruct = sizeof line;
    EXPECT_EQ(mixerGetLineInfoA(Object(), &line, MIXER_OBJECTF_HMIXER), MMSYSERR_INVALHANDLE);
    mixer = nullptr;
    // By number, without a handle.
    EXPECT_EQ(mixerGetLineInfoA(nullptr, &line, MIXER_OBJECTF_MIXER | MIXER_GETLINEINFOF_DESTINATION),
              MMSYSERR_NOERROR);
}

TEST_F(MixerTest, VolumesAreTheGainsOfTheOutputs)
{
    Open();
    MIXERLINEA speakers{}, cd{}, wave{};
    ASSERT_EQ(Line(speakers, MIXER_GETLINEINFOF_DESTINATION), MMSYSERR_NOERROR);
    cd.dwComponentType = MIXERLINE_COMPONENTTYPE_SRC_COMPACTDISC;
    wave.dwComponentType = MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT;
    ASSERT_EQ(Line(cd, MIXER_GETLINEINFOF_COMPONENTTYPE), MMSYSERR_NOERROR);
    ASSERT_EQ(Line(wave, MIXER_GETLINEINFOF_COMPONENTTYPE), MMSYSERR_NOERROR);
    float l = 0, r = 0;
    Win32OutputGain(Win32SoundOutput::kCD, &l, &r);
    EXPECT_EQ(l, 1.0f);
    EXPECT_EQ(r, 1.0f);

    // A source's gain is its own volume times that of the speakers, each divided by 65535. The
    // master is thus about 0.5 on the left and 1 on the right.
    DWORD master[2] = {32768, 65535};
    ASSERT_EQ(Values(Volume(speakers.dwLineID).dwControlID, 2, master, true), MMSYSERR_NOERROR);
    DWORD cdValues[2] = {65535, 0};
    ASSERT_EQ(Values(Volume(cd.dwLineID).dwControlID, 2, cdValues, true), MMSYSERR_NOERROR);
    // One channel sets them alike; values above the maximum are the maximum.
    DWORD waveValues[2] = {70000, 1};
    // The channel count is 1, so the second value is ignored: 70000 is cut to 65535 and applied to
    // both sides, as the read of two channels confirms.
    ASSERT_EQ(Values(Volume(wave.dwLineID).dwControlID, 1, waveValues, true), MMSYSERR_NOERROR);
    DWORD read[2] = {};
    ASSERT_EQ(Values(Volume(wave.dwLineID).dwControlID, 2, read, false), MMSYSERR_NOERROR);
    EXPECT_EQ(read[0], 65535u);
    EXPECT_EQ(read[1], 65535u);

    // For the CD the left side is about 0.5 * 1 and the right is 1 * 0, so silent. The wave output
    // below, at full volume, has just the master's gains.
    Win32OutputGain(Win32SoundOutput::kCD, &l, &r);
    EXPECT_FLOAT_EQ(l, 32768.0f / 65535.0f);
    EXPECT_EQ(r, 0.0f);
    Win32OutputGain(Win32SoundOutput::kWave, &l, &r);
    EXPECT_FLOAT_EQ(l, 32768.0f / 65535.0f);
    EXPECT_EQ(r, 1.0f);

    // Three channels are more than the line's two. The second call has a valid count but names a
    // control that does not exist.
    DWORD three[2] = {};
    EXPECT_EQ(Values(Volume(wave.dwLineID).dwControlID, 3, three, false), MMSYSERR_INVALPARAM);
    EXPECT_EQ(Values(0x1234, 2, three, false), MIXERR_INVALCONTROL);
}

TEST_F(MixerTest, ALayoutOfTheTestsReplacesTheLines)
{
    // Each entry gives the component type, the destination it feeds (-1 for a line that is itself
    // a destination), the channels, whether it has a volume control, and the starting volumes.
    // Destinations are numbered in the order they appear, so the wave input is 1 and the
    // microphone feeds it.
    const Win32MixerLineSpec lines[] = {
        {MIXERLINE_COMPONENTTYPE_DST_SPEAKERS, -1, 2, TRUE, {1000, 2000}},
        {MIXERLINE_COMPONENTTYPE_SRC_COMPACTDISC, 0, 1, TRUE, {32768, 0}},
        {MIXERLINE_COMPONENTTYPE_DST_WAVEIN, -1, 2, FALSE, {0, 0}},
        {MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE, 1, 1, TRUE, {5, 0}},
        {MIXERLINE_COMPONENTTYPE_SRC_LINE, 7, 2, TRUE, {5, 5}},  // no such destination: left out
    };
    Win32SetMixerLayout(lines, DWORD(std::size(lines)), TRUE);
    Open();
    MIXERCAPSA caps{};
    ASSERT_EQ(mixerGetDevCapsA(0, &caps, sizeof caps), MMSYSERR_NOERROR);
    EXPECT_EQ(caps.cDestinations, 2u);
    MIXERLINEA waveIn{};
    waveIn.dwDestination = 1;
    ASSERT_EQ(Line(waveIn, MIXER_GETLINEINFOF_DESTINATION), MMSYSERR_NOERROR);
    // The entry was declared without a volume control, and its one connection is the microphone.
    EXPECT_EQ(waveIn.cControls, 0u);
    EXPECT_EQ(waveIn.cConnections, 1u);
    MIXERLINEA cd{};
    cd.dwComponentType = MIXERLINE_COMPONENTTYPE_SRC_COMPACTDISC;
    ASSERT_EQ(Line(cd, MIXER_GETLINEINFOF_COMPONENTTYPE), MMSYSERR_NOERROR);
    EXPECT_EQ(cd.cChannels, 1u);
    float l = 0, r = 0;
    Win32OutputGain(Win32SoundOutput::kCD, &l, &r);
    // A one-channel source applies its single volume to both sides: the left is about 0.0153 * 0.5
    // = 0.0076, and the right about 0.0305 * 0.5 = 0.0153.
    EXPECT_FLOAT_EQ(l, 1000.0f / 65535.0f * 32768.0f / 65535.0f);
    EXPECT_FLOAT_EQ(r, 2000.0f / 65535.0f * 32768.0f / 65535.0f);
    // No wave source: the master alone.
    Win32OutputGain(Win32SoundOutput::kWave, &l, &r);
    EXPECT_FLOAT_EQ(l, 1000.0f / 65535.0f);

    mixerClose(mixer);
    mixer = nullptr;
    // FALSE takes the mixer away altogether: no devices are counted, and opening number 0 fails.
    Win32SetMixerLayout(nullptr, 0, FALSE);
    EXPECT_EQ(mixerGetNumDevs(), 0u);
    HMIXER none = nullptr;
    EXPECT_EQ(mixerOpen(&none, 0, 0, 0, 0), MMSYSERR_BADDEVICEID);
}

}  // namespace
}  // namespace orvane::test
