/*
 * These tests drive the sound manager against simulated hardware: a CD drive object whose log
 * records what it was told to do, a mixer layer that can be taken away, and a counter of started
 * waves. The fixture starts the application object first, then sets a test clock, so fades that
 * would last seconds pass at once. Tests that need the shipped category folders go through
 * CreateSoundMgr, while the others build a manager on the stack and give it folders of their own.
 * Fades are checked through a subclass that records every level on its way to the mixer.
 */
#include "playback/CSoundMgr.h"

#include "playback/CCDController.h"
#include "document/CSoundFxData.h"
#include "playback/CTabCell.h"

#include "TestCdDrive.h"
#include "WaveFixtures.h"
#include "ZavidezaTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <thread>

namespace orvane::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Names = std::vector<std::string>;
using Plays = std::vector<std::string>;

// A manager that keeps the levels its fades give the mixer.
class RecordingSoundMgr : public CSoundMgr {
public:
    struct Level {
        CMixer::ESource source;
        float left, right;
    };
    std::vector<Level> levels;

protected:
    // The level is noted before it is passed on, and the base call is still made, so a test can
    // compare the recorded steps with what the mixer really holds afterwards.
    void SetFadeLevel(CMixer::ESource source, float left, float right) override
    {
        levels.push_back({source, left, right});
        CSoundMgr::SetFadeLevel(source, left, right);
    }
};

// Polls every 10 ms against the steady clock rather than the test clock, so the limit is real
// time, as the playing of a wave is. With nothing playing it returns true at once.
bool FallsSilentWithin(std::chrono::milliseconds limit)
{
    auto end = std::chrono::steady_clock::now() + limit;
    while (Win32WaveSoundPlaying()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

// The program's application object beside the data folder, a CD drive of
// the test's and the layer's own mixer; the fades' 100 ms steps pass on a
// test clock that moves 100 ms at every reading.
class SoundMgrTest : public ZavidezaTest {
protected:
    void SetUp() override
    {
        ZavidezaTest::SetUp();
        // A failed ASSERT in the base SetUp only leaves that function, so it has to be asked for
        // here; going on could use an application object that was never made.
        if (HasFatalFailure())
            return;
        ASSERT_EQ(app->OpenAskStrings(), 0);
        Win32SetTestClock(1000);
        Win32SetTestClockAutoStep(100);
    }
    // Runs after failed tests too. Playback stops first, then the shared manager goes while the
    // application object still exists, and the mixer is switched back on for the test that took it
    // away, or later tests would run without one.
    void TearDown() override
    {
        sndPlaySoundA(nullptr, SND_ASYNC);
        DestroySoundMgr();
        Win32SetMixerLayout(nullptr, 0, TRUE);
        if (app)
            app->CloseAskStrings();
        ZavidezaTest::TearDown();
    }
    // Reads the names in list order, so comparing the result checks the sorting as well as the
    // contents.
    std::vector<std::string> CellNames(const CSoundMgr& mgr)
    {
        std::vector<std::string> out;
        for (unsigned long i = 0; i < mgr.SoundNameCount(); ++i)
            out.emplace_back(mgr.SoundName(i)->Name());
        return out;
    }
    // Adds the two flags that each sound here needs, so a case states only what it is about. An
    // empty path becomes a null one, which is how the CD sounds are made without a file.
    static CSoundFxData Sound(unsigned long flags, long track = 0, const std::string& path = "")
    {
        CSoundFxData sound(0, path.empty() ? nullptr : path.c_str());
        sound.flags = flags | CSoundFxData::kHasSound | CSoundFxData::kCurrentNumbering;
        sound.cdTrack = track;
        return sound;
    }

    TestCdDrive drive{TestCdDrive::AudioTracks(5)};
    CdDriveStandIn standIn{&drive};
    TempDir dir;
};

TEST_F(SoundMgrTest, TheShippedFoldersAreFoundBesideTheProgramAndTheirSoundsPlay)
{
    ASSERT_EQ(CreateSoundMgr(), 0);
    CSoundMgr* mgr = GetSoundMgr();
    ASSERT_NE(mgr, nullptr);
    ASSERT_EQ(mgr->CategoryFolderCount(), 7u);
    char program[4096] = {};
    GetModuleFileNameA(nullptr, program, sizeof program);
    // The folders are expected relative to the running program, not to the working directory, so
    // the test passes from wherever it is started.
    const fs::path sounds = fs::path(program).parent_path() / "keloos" / "sounds";
    for (unsigned n = 0; n < 7; ++n) {
        fs::path folder = mgr->CategoryFolder(n).Path();
        EXPECT_EQ(folder.parent_path(), sounds) << n;
        ASSERT_EQ(mgr->ListCategorySounds(n), 0) << folder;
        // A new user hears something in every list but the media folder's.
        if (n < 6) {
            EXPECT_GT(mgr->FoundSoundCount(), 0u) << folder;
        }
        for (unsigned i = 0; i < mgr->FoundSoundCount(); ++i) {
            CFileSp file;
            ASSERT_EQ(mgr->FoundSoundFileSp(i, file), 0);
            // SND_NODEFAULT keeps the system's default sound from stepping in for a file that
            // cannot be played. Each call cuts off the one before, so the loop does not wait for
            // the sounds to end.
            EXPECT_TRUE(PlaySoundA(file.Path(), nullptr, SND_FILENAME | SND_ASYNC | SND_NODEFAULT)) << file.Path();
        }
    }
    // The loop left the lists on the last folder, and each listing replaces the one before, so
    // category 0 is listed again.
    ASSERT_EQ(mgr->ListCategorySounds(0), 0);
    EXPECT_EQ(CellNames(*mgr), (Names{"Arpeggio", "Trumpet Call"}));
    // TearDown destroys the manager once more, and does so after tests that never created one, so
    // the call has to bear having nothing to destroy.
    EXPECT_EQ(DestroySoundMgr(), 0);
    EXPECT_EQ(GetSoundMgr(), nullptr);
}

TEST_F(SoundMgrTest, ACategoryListsItsWaveFilesByNameWithTheirIndexes)
{
    CSoundMgr mgr;
    ASSERT_TRUE(mgr.IsValid());
    // The content is no real wave data: listing goes by the extension alone, in either case.
    // "chime.wave" and the file in the inner folder must stay out.
    for (const char* name : {"Bell.wav", "alarm.WAV", "notes.txt", "chime.wave"})
        std::ofstream(dir.File(name)) << "x";
    fs::create_directories(dir.Path() / "inner");
    std::ofstream(dir.File("inner/deep.wav")) << "x";
    ASSERT_EQ(mgr.SetCategoryFolder(0, CFileSp(dir.Path().c_str())), 0);
    ASSERT_EQ(mgr.ListCategorySounds(0), 0);
    // Capitals sort before small letters, so "Bell" precedes "alarm"; an order that ignored case
    // would turn the two round.
    EXPECT_EQ(CellNames(mgr), (Names{"Bell", "alarm"}));
    ASSERT_EQ(mgr.FoundSoundCount(), 2u);
    for (unsigned i = 0; i < 2; ++i) {
        EXPECT_EQ(mgr.SoundName(i)->Value(), long(i));
        EXPECT_STREQ(mgr.SoundName(i)->DisplayName(), mgr.SoundName(i)->Name());
    }
    CFileSp second;
    ASSERT_EQ(mgr.FoundSoundFileSp(1, second), 0);
    EXPECT_EQ(std::string(second.Path()), dir.File("alarm.WAV"));
    // Two files were found, so 2 is the first index past the end.
    EXPECT_EQ(mgr.FoundSoundFileSp(2, second), 9);

    // Only the last part of the path is compared, after either kind of separator and without its
    // extension. No match gives unsigned(-1), which a caller must test for before using the result
    // as an index.
    const struct {
        const char* path;
        unsigned index;
    } lookups[] = {
        {"/elsewhere/Bell.wav", 0},
        {"C:\\sounds\\Bell.wav", 0},            // a path made on Windows
        {"/elsewhere/bell.wav", unsigned(-1)},  // names compare case-sensitively
        {"/elsewhere/alarm.aiff", 1},           // the extension is left out
        {"/elsewhere/Gong.wav", unsigned(-1)},
    };
    for (const auto& l : lookups)
        EXPECT_EQ(mgr.IndexOfSoundName(CFileSp(l.path)), l.index) << l.path;

    // An index past the folders leaves the lists as they were.
    EXPECT_EQ(mgr.ListCategorySounds(7), 9);
    // Only folder 0 was set, so 1 is already out of range here. A folder that is set but missing
    // on disk gives 6 instead and does empty the lists, as the next test shows.
    EXPECT_EQ(mgr.ListCategorySounds(1), 9);
    EXPECT_EQ(CellNames(mgr), (Names{"Bell", "alarm"}));
    EXPECT_TRUE(mgr.IsValid());
}

TEST_F(SoundMgrTest, AMissingCategoryFolderEmptiesTheListsAndInvalidatesTheManager)
{
    CSoundMgr mgr;
    std::ofstream(dir.File("Bell.wav")) << "x";
    mgr.SetCategoryFolder(0, CFileSp(dir.Path().c_str()));
    mgr.SetCategoryFolder(1, CFileSp(dir.File("gone").c_str()));
    // Fills the lists first, so that finding them empty below proves the failed listing cleared
    // them.
    ASSERT_EQ(mgr.ListCategorySounds(0), 0);
    EXPECT_EQ(mgr.ListCategorySounds(1), 6);
    EXPECT_FALSE(mgr.IsValid());
    EXPECT_EQ(mgr.SoundNameCount(), 0u);
    EXPECT_EQ(mgr.FoundSoundCount(), 0u);
}

TEST_F(SoundMgrTest, TheTracksOfTheDiscAreListedByTheirNumbers)
{
    CSoundMgr mgr;
    ASSERT_EQ(mgr.ListCDTracks(), 0);
    EXPECT_EQ(CellNames(mgr), (Names{"Track 1", "Track 2", "Track 3", "Track 4", "Track 5"}));
    // The values count from 0 while the names count from 1: "Track 1" carries 0.
    EXPECT_EQ(mgr.SoundName(0)->Value(), 0);
    EXPECT_EQ(mgr.FoundSoundCount(), 0u);

    drive.tracks.clear();
    CSoundMgr noDisc;
    // An empty disc is no error; it gives an empty list and result 0.
    EXPECT_EQ(noDisc.ListCDTracks(), 0);
    EXPECT_EQ(noDisc.SoundNameCount(), 0u);
}

TEST_F(SoundMgrTest, CDSoundsPlayOneTrackAloneOrOnToTheEnd)
{
    // In "play 3-4" the second number is the track at whose start playing ends, so track 3 sounds
    // alone; an end of 0 lets the disc run on.
    const struct {
        unsigned long flags;
        long track;
        long result;
        const char* played;
        bool loop;
    } cases[] = {
        {0x45, 3, 0, "play 3-4", true},    // loop: track 3 alone, then again
        {0x46, 3, 0, "play 3-0", false},   // play on: from track 3 to the end
        {0x44, 3, 0, "play 3-4", false},   // once
        {0x44, 9, 6, nullptr, false},      // no such track
    };
    for (const auto& c : cases) {
        CSoundMgr mgr;
        drive.log.clear();
        CSoundFxData sound = Sound(c.flags, c.track);
        EXPECT_EQ(mgr.PlaySoundFx(sound, true), c.result) << std::hex << c.flags;
        EXPECT_EQ(drive.Plays(), c.played ? Plays{c.played} : Plays{}) << std::hex << c.flags;
        EXPECT_EQ(mgr.cdLoop(), c.loop) << std::hex << c.flags;
        // The track is remembered for a single play as well as for a loop, so LoopTrack alone does
        // not say that it repeats; cdLoop does. Playing on or failing leaves 0.
        EXPECT_EQ(mgr.LoopTrack(), c.played && !(c.flags & CSoundFxData::kPlayOn) ? c.track : 0);
        // The drive outlives the manager of each case, so it is stopped by hand to give the next
        // case the same start.
        drive.mode = MCI_MODE_STOP;
    }
}

TEST_F(SoundMgrTest, AWaveThatPlaysOnIsNotCutOffByTheNext)
{
    const std::string first = WriteToneWave(dir, "first.wav", 0.3);
    const std::string second = WriteToneWave(dir, "second.wav", 0.1);
    CSoundMgr mgr;
    CSoundFxData playOn = Sound(CSoundFxData::kSoundFile | CSoundFxData::kPlayOn, 0, first);
    CSoundFxData next = Sound(CSoundFxData::kSoundFile, 0, second);
    DWORD started = Win32WaveSoundsStarted();
    ASSERT_EQ(mgr.PlaySoundFx(playOn, false), 0);
    EXPECT_TRUE(mgr.wavePlaysOn());
    // The refused sound still reports 0, so only the count of started waves shows that it was
    // dropped.
    EXPECT_EQ(mgr.PlaySoundFx(next, false), 0);
    EXPECT_EQ(Win32WaveSoundsStarted(), started + 1) << "the second cut the first off";
    EXPECT_TRUE(mgr.wavePlaysOn());
    // The first wave lasts 0.3 s; once it has ended, the same sound starts, and the plays-on state
    // goes with it because its own flags lack kPlayOn.
    ASSERT_TRUE(FallsSilentWithin(2000ms));
    EXPECT_EQ(mgr.PlaySoundFx(next, false), 0);
    EXPECT_EQ(Win32WaveSoundsStarted(), started + 2);
    EXPECT_FALSE(mgr.wavePlaysOn());
    // A file that cannot be played fails silently.
    CSoundFxData missing = Sound(CSoundFxData::kSoundFile, 0, dir.File("missing.wav"));
    EXPECT_EQ(mgr.PlaySoundFx(missing, false), 0);
    EXPECT_EQ(Win32WaveSoundsStarted(), started + 2);
}

TEST_F(SoundMgrTest, TheStepsOfAFadeAreCountedAsTheSingleConstantsGive)
{
    // Whole tenths come out one step short: 2 s gives 19 steps, not 20, and 0.1 s gives none.
    // Between them the fraction is dropped, so 0.25 s gives 2. Zero and negative times give 0.
    const struct {
        float seconds;
        long steps;
    } cases[] = {{2.0f, 19}, {1.0f, 9}, {0.05f, 0}, {0.1f, 0}, {0.25f, 2}, {3.0f, 29}, {0.0f, 0}, {-1.0f, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(CSoundMgr::FadeSteps(c.seconds), c.steps) << c.seconds;
}

TEST_F(SoundMgrTest, ACDFadeStepsDownStopsTheCDAndPutsTheLevelBack)
{
    RecordingSoundMgr mgr;
    ASSERT_TRUE(mgr.Mixer()->IsOpen());
    mgr.Mixer()->SetCDVolume(0.8f, 0.4f);
    ASSERT_EQ(mgr.CDController()->PlayTrack(2), 0);
    drive.log.clear();
    ASSERT_EQ(mgr.FadeOutCD(2.0f), 0);
    // Nineteen steps, then a level of zero and the old level put back. Step i is (18 - i) / 19 of
    // the start: the left side goes from 0.8 x 18 / 19, about 0.758, down to 0 at i = 18.
    ASSERT_EQ(mgr.levels.size(), 19u + 2u);
    for (size_t i = 0; i < 19; ++i) {
        EXPECT_EQ(mgr.levels[i].source, CMixer::kCD);
        EXPECT_NEAR(mgr.levels[i].left, 0.8f * (18 - i) / 19, 1e-5) << i;
        EXPECT_NEAR(mgr.levels[i].right, 0.4f * (18 - i) / 19, 1e-5) << i;
    }
    EXPECT_EQ(mgr.levels[19].left, 0.0f);
    EXPECT_EQ(mgr.levels[20].left, 0.8f);
    EXPECT_EQ(mgr.levels[20].right, 0.4f);
    EXPECT_EQ(drive.Plays(), (Plays{"stop"}));
    EXPECT_FLOAT_EQ(mgr.Mixer()->SourceLevels(CMixer::kCD).left, 0.8f);

    // Too short for a step: down, stopped and back at once.
    mgr.levels.clear();
    ASSERT_EQ(mgr.FadeOutCD(0.05f), 0);
    ASSERT_EQ(mgr.levels.size(), 2u);
    EXPECT_EQ(mgr.levels[0].left, 0.0f);
    EXPECT_EQ(mgr.levels[1].left, 0.8f);
}

TEST_F(SoundMgrTest, FadingBothFadesThemTogetherAndWithoutAMixerStopsAtOnce)
{
    {
        RecordingSoundMgr mgr;
        ASSERT_EQ(mgr.FadeOutAll(1.0f), 0);
        // Each of the 9 steps sets the CD and then the wave level, 18 in all; the last 4 silence
        // and restore both sources. Entry 16 is the CD's ninth step, already at 0.
        ASSERT_EQ(mgr.levels.size(), 9u * 2 + 4);
        for (size_t i = 0; i < 18; ++i)
            EXPECT_EQ(mgr.levels[i].source, i % 2 ? CMixer::kWaveOut : CMixer::kCD) << i;
        EXPECT_NEAR(mgr.levels[16].left, 0.0f, 1e-5);
    }
    Win32SetMixerLayout(nullptr, 0, FALSE);
    // The tone is much longer than the call should take, so the silence at the end comes from the
    // stop and not from the tone running out.
    const std::string tone = WriteToneWave(dir, "tone.wav", 3.0);
    RecordingSoundMgr mgr;
    ASSERT_FALSE(mgr.Mixer()->IsOpen());
    ASSERT_EQ(mgr.CDController()->PlayTrack(2), 0);
    ASSERT_TRUE(PlaySoundA(tone.c_str(), nullptr, SND_FILENAME | SND_ASYNC));
    drive.log.clear();
    const DWORD before = timeGetTime();
    ASSERT_EQ(mgr.FadeOutAll(1.0f), 0);
    // The clock moves 100 ms at each reading, so the second reading alone adds 100; waiting
    // through 9 steps would add at least 900.
    EXPECT_LT(timeGetTime() - before, 500u) << "waited without a mixer";
    EXPECT_TRUE(mgr.levels.empty());
    EXPECT_EQ(drive.Plays(), (Plays{"stop"}));
    EXPECT_FALSE(Win32WaveSoundPlaying());
}

TEST_F(SoundMgrTest, AFadeSleepsThroughItsStepsInsteadOfSpinning)
{
    CSoundMgr mgr;
    Win32UseSystemClock();
    timespec cpu0{}, cpu1{};
    // Measures this thread's processor time only, next to the real time passed. A fade that polled
    // the clock without sleeping would use about as much of one as of the other.
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu0);
    auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(mgr.FadeOutWave(1.0f), 0);
    auto wall = std::chrono::steady_clock::now() - start;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu1);
    // The closing fades of the manager pass on the test clock again.
    Win32SetTestClock(1000);
    Win32SetTestClockAutoStep(100);
    const double cpu = double(cpu1.tv_sec - cpu0.tv_sec) + double(cpu1.tv_nsec - cpu0.tv_nsec) / 1e9;
    // Nine steps make 900 ms; 10 ms are allowed for timer rounding.
    EXPECT_GE(wall, 890ms) << "nine steps of 100 ms";
    EXPECT_LT(cpu, 0.3) << "the fade kept the processor busy";
}

TEST_F(SoundMgrTest, AMovedSoundIsFoundAgainInItsCategoryFolder)
{
    // The shipped folders are needed here, since a manager built directly has only those it is
    // given.
    ASSERT_EQ(CreateSoundMgr(), 0);
    CSoundMgr* mgr = GetSoundMgr();
    const struct {
        long category;
        const char* path;
        long result;
        const char* foundIn;
    } cases[] = {
        {1, "/moved/away/Bell.wav", 0, "Bells"},
        {1, "C:\\Sounds\\Chime.wav", 0, "Bells"},
        {0, "/moved/away/Bell.wav", -43, nullptr},  // not in the fanfares
        {6, "/moved/away/Click.wav", 6, nullptr},   // the user's own folder is not searched
        {8, "/moved/away/Bell.wav", 6, nullptr},
    };
    for (const auto& c : cases) {
        CSoundFxData sound(c.category, c.path);
        EXPECT_EQ(mgr->RelinkSoundFile(sound), c.result) << c.path << " " << c.category;
        if (c.foundIn) {
            fs::path found = sound.FileSp().Path();
            EXPECT_EQ(found.parent_path().filename(), c.foundIn);
            EXPECT_TRUE(fs::exists(found));
        } else {
            // A failed search must leave the old path untouched, so the sound still names the file
            // that it lost.
            EXPECT_STREQ(sound.FileSp().Path(), c.path);
        }
    }
    char name[CFileSp::kPathRoom] = {};
    EXPECT_EQ(SoundFileNameWithExtension(CFileSp("/a/b/bell.wav"), name), 0);
    EXPECT_STREQ(name, "bell.wav");
}

}  // namespace
}  // namespace orvane::test
