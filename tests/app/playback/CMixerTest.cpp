/*
 * Tests CMixer against the simulated Windows mixer, whose lines each test can lay out for itself.
 * The lines are looked up when a CMixer is made, so Layout has to come first. Levels are checked
 * from two sides: the ones CMixer stores, and the raw values that Values reads back through the
 * mixer API. The layout is process-wide and is put back after each test.
 */
#include "playback/CMixer.h"

#include <gtest/gtest.h>

#include <iterator>

namespace orvane::test {
namespace {

// The top of the 16-bit volume range. A level is written as level * 65535 with the fraction cut
// off.
constexpr DWORD kFull = 65535;

// A mixer laid out for one test; the layer's own again afterwards.
class CMixerTest : public testing::Test {
protected:
    // The TRUE also brings back a mixer that a test took away with FALSE.
    void TearDown() override { Win32SetMixerLayout(nullptr, 0, TRUE); }
    // Takes the array by reference, so the number of lines comes from its type and can't disagree
    // with the table.
    template <size_t n> void Layout(const Win32MixerLineSpec (&lines)[n]) { Win32SetMixerLayout(lines, DWORD(n), TRUE); }

    // The values of the volume control of the first line of the type.
    static std::pair<DWORD, DWORD> Values(DWORD type)
    {
        // The API is walked in three steps: the type gives the line, the line's ID gives its
        // volume control, and the control's ID gives the values. Each structure must carry its
        // size in cbStruct before the call.
        MIXERLINEA line{};
        line.cbStruct = sizeof line;
        line.dwComponentType = type;
        EXPECT_EQ(mixerGetLineInfoA(nullptr, &line, MIXER_GETLINEINFOF_COMPONENTTYPE), MMSYSERR_NOERROR);
        MIXERCONTROLA control{};
        MIXERLINECONTROLSA controls{};
        controls.cbStruct = sizeof controls;
        controls.dwLineID = line.dwLineID;
        controls.dwControlType = MIXERCONTROL_CONTROLTYPE_VOLUME;
        controls.cControls = 1;
        controls.cbmxctrl = sizeof control;
        controls.pamxctrl = &control;
        EXPECT_EQ(mixerGetLineControlsA(nullptr, &controls, MIXER_GETLINECONTROLSF_ONEBYTYPE), MMSYSERR_NOERROR);
        // Room for two channels, so the line asked for must be mono or stereo.
        MIXERCONTROLDETAILS_UNSIGNED v[2] = {};
        MIXERCONTROLDETAILS details{};
        details.cbStruct = sizeof details;
        details.dwControlID = control.dwControlID;
        details.cChannels = line.cChannels;
        details.cbDetails = sizeof v[0];
        details.paDetails = v;
        EXPECT_EQ(mixerGetControlDetailsA(nullptr, &details, 0), MMSYSERR_NOERROR);
        // A mono line fills v[0] only, so its value is returned for both sides.
        return {v[0].dwValue, line.cChannels == 2 ? v[1].dwValue : v[0].dwValue};
    }
};

TEST_F(CMixerTest, TheLayersMixerIsFoundWithItsMasterCdAndWaveLevels)
{
    CMixer mixer;
    ASSERT_TRUE(mixer.IsOpen());
    EXPECT_TRUE(mixer.HasSpeakers());
    EXPECT_FALSE(mixer.HasWaveIn());
    EXPECT_TRUE(mixer.HasSource(CMixer::kCD));
    EXPECT_TRUE(mixer.HasSource(CMixer::kWaveOut));
    EXPECT_FALSE(mixer.HasSource(CMixer::kMicrophone));
    EXPECT_EQ(mixer.SpeakerLevels().left, 1.0f);
    EXPECT_EQ(mixer.SourceLevels(CMixer::kCD).right, 1.0f);
    EXPECT_EQ(mixer.SourceLevels(CMixer::kWaveOut).left, 1.0f);
}

TEST_F(CMixerTest, LevelsAreClampedStoredAndWritten)
{
    CMixer mixer;
    // Out-of-range levels are no error: 1.5 becomes 1 and -0.2 becomes 0, both in what is stored
    // and in what is written.
    EXPECT_EQ(mixer.SetCDVolume(1.5f, -0.2f), 0);
    EXPECT_EQ(mixer.SourceLevels(CMixer::kCD).left, 1.0f);
    EXPECT_EQ(mixer.SourceLevels(CMixer::kCD).right, 0.0f);
    EXPECT_EQ(Values(MIXERLINE_COMPONENTTYPE_SRC_COMPACTDISC), std::make_pair(kFull, DWORD(0)));
    // 0.5 of 65535 is written truncated.
    EXPECT_EQ(mixer.SetWaveVolume(0.5f, 0.5f), 0);
    EXPECT_EQ(Values(MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT), std::make_pair(DWORD(32767), DWORD(32767)));
    // NaN fails every comparison, so a careless clamp would let it through; it has to end as 0.
    // The left side gives 0.25 * 65535 = 16383.75, written as 16383.
    EXPECT_EQ(mixer.SetMasterVolume(0.25f, __builtin_nanf("")), 0);
    EXPECT_EQ(mixer.SpeakerLevels().right, 0.0f);
    EXPECT_EQ(Values(MIXERLINE_COMPONENTTYPE_DST_SPEAKERS), std::make_pair(DWORD(16383), DWORD(0)));
    float l = 0, r = 0;
    Win32OutputGain(Win32SoundOutput::kWave, &l, &r);
    // What is heard is the product of the master and the wave level, about 0.25 * 0.5 = 0.125.
    EXPECT_FLOAT_EQ(l, 16383.0f / 65535.0f * 32767.0f / 65535.0f);
    EXPECT_EQ(r, 0.0f);
}

TEST_F(CMixerTest, AMonoLineReadsAsItsLeftLevelWithRightMinusOne)
{
    // In the second field -1 marks a destination, and a source has the number of its destination,
    // counted from 0 among the destinations only. The third field is the number of channels, the
    // fourth tells whether there is a volume control.
    const Win32MixerLineSpec lines[] = {
        {MIXERLINE_COMPONENTTYPE_DST_SPEAKERS, -1, 2, TRUE, {kFull, kFull}},
        {MIXERLINE_COMPONENTTYPE_SRC_COMPACTDISC, 0, 1, TRUE, {32768, 0}},
    };
    Layout(lines);
    CMixer mixer;
    // 32768 / 65535 is slightly more than a half.
    EXPECT_NEAR(mixer.SourceLevels(CMixer::kCD).left, 0.500008f, 1e-6);
    EXPECT_EQ(mixer.SourceLevels(CMixer::kCD).right, -1.0f);
    // With one channel only the left level is written, 0.25 as 16383; the 0.75 has nowhere to go.
    EXPECT_EQ(mixer.SetCDVolume(0.25f, 0.75f), 0);
    EXPECT_EQ(Values(MIXERLINE_COMPONENTTYPE_SRC_COMPACTDISC).first, 16383u);
}

// The result 9 reports that no line took the levels. They are kept all the same, so SourceLevels
// returns what was asked for.
TEST_F(CMixerTest, AMissingSourceGivesNineButTheLevelsAreStored)
{
    const Win32MixerLineSpec lines[] = {
        {MIXERLINE_COMPONENTTYPE_DST_SPEAKERS, -1, 2, TRUE, {kFull, kFull}},
        {MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT, 0, 2, TRUE, {kFull, kFull}},
    };
    Layout(lines);
    CMixer mixer;
    EXPECT_FALSE(mixer.HasSource(CMixer::kCD));
    EXPECT_EQ(mixer.SetCDVolume(0.3f, 0.4f), 9);
    EXPECT_EQ(mixer.SourceLevels(CMixer::kCD).left, 0.3f);
    EXPECT_EQ(mixer.SourceLevels(CMixer::kCD).right, 0.4f);
}

TEST_F(CMixerTest, OnlyTheFirstDestinationOfAKindIsSetButTheLastOneIsRead)
{
    const Win32MixerLineSpec lines[] = {
        {MIXERLINE_COMPONENTTYPE_DST_WAVEIN, -1, 2, TRUE, {kFull, kFull}},
        {MIXERLINE_COMPONENTTYPE_SRC_LINE, 0, 2, TRUE, {kFull, kFull}},
        {MIXERLINE_COMPONENTTYPE_DST_WAVEIN, -1, 2, TRUE, {kFull / 5, kFull / 5}},
        {MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE, 1, 2, TRUE, {kFull / 3, kFull / 3}},
    };
    Layout(lines);
    CMixer mixer;
    EXPECT_TRUE(mixer.HasWaveIn());
    EXPECT_FALSE(mixer.HasSpeakers());
    // The second wave-in line overwrote the levels read from the first: 13107 / 65535 = 0.2.
    EXPECT_FLOAT_EQ(mixer.WaveInLevels().left, 0.2f);
    EXPECT_TRUE(mixer.HasSourceOnWaveIn(CMixer::kMicrophone));
    EXPECT_TRUE(mixer.HasSourceOnWaveIn(CMixer::kLine));
    // The microphone is known, but it hangs on the second wave-in destination. Setting looks at
    // the first one only and so finds nothing.
    EXPECT_EQ(mixer.SetSourceVolume(0.5f, 0.5f, true, CMixer::kMicrophone), 9);
    EXPECT_EQ(mixer.SetSourceVolume(0.5f, 0.5f, true, 77), 0);  // any other number is the line
    EXPECT_EQ(Values(MIXERLINE_COMPONENTTYPE_SRC_LINE).first, 32767u);
    EXPECT_EQ(mixer.SetMasterVolume(1.0f, 1.0f), 9);
}

TEST_F(CMixerTest, ALineWithoutAVolumeControlKeepsZeroAndIsLeftAlone)
{
    const Win32MixerLineSpec lines[] = {
        {MIXERLINE_COMPONENTTYPE_DST_SPEAKERS, -1, 2, TRUE, {kFull, kFull}},
        {MIXERLINE_COMPONENTTYPE_SRC_COMPACTDISC, 0, 2, FALSE, {0, 0}},
    };
    Layout(lines);
    CMixer mixer;
    EXPECT_TRUE(mixer.HasSource(CMixer::kCD));
    EXPECT_EQ(mixer.SourceLevels(CMixer::kCD).left, 0.0f);
    // The line exists, so the result is 0 although there is no control to write to. The gain of 1
    // below shows that the output was not touched.
    EXPECT_EQ(mixer.SetCDVolume(0.5f, 0.5f), 0);
    float l = 0, r = 0;
    Win32OutputGain(Win32SoundOutput::kCD, &l, &r);
    EXPECT_EQ(l, 1.0f);
}

TEST_F(CMixerTest, WithoutAMixerNothingIsOpenAndTheSettersFindNothing)
{
    // FALSE means that there is no mixer device at all.
    Win32SetMixerLayout(nullptr, 0, FALSE);
    CMixer mixer;
    EXPECT_FALSE(mixer.IsOpen());
    EXPECT_FALSE(mixer.HasSpeakers());
    EXPECT_EQ(mixer.SetMasterVolume(0.5f, 0.5f), 9);
    EXPECT_EQ(mixer.SetWaveVolume(0.5f, 0.5f), 9);
    // Even without a device the setter stores the level before it gives 9.
    EXPECT_EQ(mixer.SourceLevels(CMixer::kWaveOut).left, 0.5f);
}

}  // namespace
}  // namespace orvane::test
