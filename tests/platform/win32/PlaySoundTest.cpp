/*
 * Plays generated tone files through PlaySoundA and sndPlaySoundA and watches the output with
 * Win32WaveSoundPlaying and the running count Win32WaveSoundsStarted. The fixture writes a short
 * and a long tone into a temporary folder before each test and stops the output after it, so no
 * sound runs on into the next test. Which sound is playing is judged by time alone: the limits lie
 * well above the short tone's 0.1 s and well below the long tone's 3 s.
 */
#include "TestSupport.h"
#include "WaveFixtures.h"

#include <win32/Win32.h>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace orvane::test {
namespace {

using namespace std::chrono_literals;
// SND_NODEFAULT keeps a file that fails to open from being replaced by the system's default sound.
constexpr DWORD kAsync = SND_FILENAME | SND_ASYNC | SND_NODEFAULT;

// Waits up to a limit for the wave output to fall silent.
bool FallsSilentWithin(std::chrono::milliseconds limit)
{
    auto end = std::chrono::steady_clock::now() + limit;
    while (Win32WaveSoundPlaying()) {
        // The limit is looked at only while something still plays, so an output already silent
        // gives true even with a limit of zero.
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

class PlaySoundTest : public testing::Test {
protected:
    void SetUp() override
    {
        shortTone = WriteToneWave(dir, "short.wav", 0.1);
        longTone = WriteToneWave(dir, "long.wav", 3.0);
    }
    // A null name stops whatever plays. This also runs after a failed ASSERT, and before dir is
    // destroyed.
    void TearDown() override { sndPlaySoundA(nullptr, SND_NODEFAULT | SND_ASYNC); }

    TempDir dir;
    std::string shortTone;
    std::string longTone;
};

TEST_F(PlaySoundTest, AnAsyncSoundReturnsAtOnceAndEndsByItself)
{
    auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(PlaySoundA(longTone.c_str(), nullptr, kAsync));
    // Half the long tone's 3 s: a call that waited for the end could not come in under it.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1500ms) << "the call waited for the sound";
    EXPECT_TRUE(Win32WaveSoundPlaying());
    ASSERT_TRUE(PlaySoundA(shortTone.c_str(), nullptr, kAsync));
    // The short one cut the long one off: the output falls silent long
    // before the long one would have ended.
    EXPECT_TRUE(FallsSilentWithin(1500ms));
}

TEST_F(PlaySoundTest, NoStopFailsWhileASoundPlaysAndStartsOnceItHasEnded)
{
    DWORD started = Win32WaveSoundsStarted();
    ASSERT_TRUE(PlaySoundA(shortTone.c_str(), nullptr, kAsync));
    // Refused only while the 0.1 s tone still plays, so nothing slow may come between these two
    // calls.
    EXPECT_FALSE(PlaySoundA(longTone.c_str(), nullptr, kAsync | SND_NOSTOP));
    EXPECT_EQ(Win32WaveSoundsStarted(), started + 1);
    ASSERT_TRUE(FallsSilentWithin(2000ms));
    // The long tone is certain to be still playing when the next line looks.
    EXPECT_TRUE(PlaySoundA(longTone.c_str(), nullptr, kAsync | SND_NOSTOP));
    EXPECT_TRUE(Win32WaveSoundPlaying());
}

TEST_F(PlaySoundTest, ALoopingSoundPlaysUntilStopped)
{
    ASSERT_TRUE(PlaySoundA(shortTone.c_str(), nullptr, kAsync | SND_LOOP));
    std::this_thread::sleep_for(400ms);  // four times its length
    EXPECT_TRUE(Win32WaveSoundPlaying());
    EXPECT_TRUE(sndPlaySoundA(nullptr, SND_NODEFAULT | SND_ASYNC));
    // Looked at without waiting: the stop must have taken effect by the time the call returns.
    EXPECT_FALSE(Win32WaveSoundPlaying());
    // A loop that does not return at once would never return.
    EXPECT_FALSE(PlaySoundA(shortTone.c_str(), nullptr, SND_FILENAME | SND_LOOP));
}

TEST_F(PlaySoundTest, ASyncSoundReturnsWhenItHasEnded)
{
    ASSERT_TRUE(PlaySoundA(shortTone.c_str(), nullptr, SND_FILENAME | SND_NODEFAULT));
    EXPECT_FALSE(Win32WaveSoundPlaying());
}

TEST_F(PlaySoundTest, AFileThatCannotBePlayedFailsSilently)
{
    WriteBytes(dir.File("text.wav"), {'n', 'o', 't', ' ', 'a', ' ', 'w', 'a', 'v', 'e'});
    auto cut = ToneWave(0.1);
    // The samples start at byte 44, so 30 bytes end inside the header.
    cut.resize(30);
    WriteBytes(dir.File("cut.wav"), cut);
    // Long enough to outlast the eight failing calls below.
    ASSERT_TRUE(PlaySoundA(longTone.c_str(), nullptr, kAsync));
    DWORD started = Win32WaveSoundsStarted();
    for (const std::string& file : {dir.File("missing.wav"), dir.File("text.wav"), dir.File("cut.wav"), dir.Path().string()}) {
        EXPECT_FALSE(PlaySoundA(file.c_str(), nullptr, kAsync)) << file;
        EXPECT_FALSE(sndPlaySoundA(file.c_str(), SND_ASYNC | SND_NODEFAULT)) << file;
    }
    EXPECT_EQ(Win32WaveSoundsStarted(), started) << "no default sound took its place";
    // What played before goes on: the failed file never reached the output.
    EXPECT_TRUE(Win32WaveSoundPlaying());
}


TEST_F(PlaySoundTest, AWaveCutShortPlaysTheSamplesThatAreThere)
{
    // The data chunk claims gigabytes: the reader must not ask for them.
    auto cut = ToneWave(0.2);
    for (uint32_t claimed : {0x94949494u, 0xFFFFFFF0u}) {
        // Bytes 40 to 43 hold the data chunk's size, lowest byte first: 0xFFFFFFF0 is written F0
        // FF FF FF. Adding the 44 bytes before the samples to that would wrap round in 32 bits.
        for (int i = 0; i < 4; ++i)
            cut[40 + size_t(i)] = uint8_t(claimed >> (8 * i));
        WriteBytes(dir.File("cut.wav"), cut);
        EXPECT_TRUE(PlaySoundA(dir.File("cut.wav").c_str(), nullptr, kAsync)) << std::hex << claimed;
        EXPECT_TRUE(FallsSilentWithin(1500ms));
    }
}

TEST_F(PlaySoundTest, OnlyRatesThatSoundFilesUseAreTaken)
{
    // SDL's resampler asked for a negative count on a 5.7 MHz file.
    const struct {
        uint32_t rate;
        bool plays;
    } cases[] = {{999, false},      {1000, true},     {8000, true},           {384000, true},
                 {384001, false},   {5767492, false}, {0x7FFFFFFFu, false}};
    for (const auto& c : cases) {
        auto wave = ToneWave(0.05);
        // Bytes 24 to 27 hold the sample rate, lowest byte first: 8000 is 0x1F40, written 40 1F 00
        // 00. The cases sit on both sides of each limit, 1000 and 384000, which are themselves
        // taken.
        for (int i = 0; i < 4; ++i)
            wave[24 + size_t(i)] = uint8_t(c.rate >> (8 * i));
        WriteBytes(dir.File("rate.wav"), wave);
        EXPECT_EQ(PlaySoundA(dir.File("rate.wav").c_str(), nullptr, kAsync) != FALSE, c.plays) << c.rate;
        // At a low rate the same samples last longer, so the sound is stopped, not waited for.
        sndPlaySoundA(nullptr, SND_NODEFAULT | SND_ASYNC);
    }
    // Up to eight channels.
    for (const auto& [channels, plays] : {std::pair{1, true}, std::pair{8, true}, std::pair{9, false}}) {
        WriteBytes(dir.File("channels.wav"), ToneWave(0.05, 22050, channels));
        EXPECT_EQ(PlaySoundA(dir.File("channels.wav").c_str(), nullptr, kAsync) != FALSE, plays) << channels;
        sndPlaySoundA(nullptr, SND_NODEFAULT | SND_ASYNC);
    }
}

}  // namespace
}  // namespace orvane::test
