// The quick show-setup panel's doit: every row's choices checked on the
// show it builds from the in room's pebbles, with the C library's and the
// program's generators seeded; and doit with no pebble, one, and more than
// a show holds.
#include "InRoomTestSupport.h"

#include "dialogs/CTransFav.h"
#include "document/CNanoFilmstrip.h"
#include "document/CSeqElement.h"
#include "document/CSoundFxData.h"
#include "document/ShowCommands.h"
#include "playback/CRandSeed.h"
#include "document/ShowFile.h"
#include "rooms/QuickShow.h"

#include <links/CImLink.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <set>

namespace orvane::test {
namespace {

namespace fs = std::filesystem;

class QuickShowTest : public InRoomTest {
protected:
    // Four pictures named on the command line, the third one larger than
    // 2 MB (under 5), each written a minute after the one before it.
    std::vector<fs::path> CommandLineFiles() override
    {
        std::vector<fs::path> files;
        const auto now = fs::file_time_type::clock::now();
        for (int i = 0; i < 4; ++i) {
            files.push_back(fs::path(dir.Path()) / ("picture" + std::to_string(i + 1) + ".bmp"));
            const bool large = i == 2;
            WritePicture(files.back(), large ? 1000 : 40, large ? 800 : 30, uint8_t(40 * i), 120, 200);
            fs::last_write_time(files.back(), now - std::chrono::minutes(10 - i));
        }
        return files;
    }

    CZUBWidget* Panel() const { return buttons->ZUBWidget(); }
    // The pebbles' pictures in the order they lie in the room (gathering
    // them turned the command line's order round), and one by its name.
    std::vector<std::string> Lying() const
    {
        std::vector<std::string> names;
        for (CImElement* p : Pebbles())
            names.push_back(fs::path(GetPebbleInfo(p)->link->FileSpec().Path()).filename().string());
        return names;
    }
    CImElement* PebbleOf(const std::string& name) const
    {
        for (CImElement* p : Pebbles())
            if (fs::path(GetPebbleInfo(p)->link->FileSpec().Path()).filename() == name)
                return p;
        return nullptr;
    }
    std::vector<std::string> SortedNames() const
    {
        std::vector<std::string> names = Names();
        std::sort(names.begin(), names.end());
        return names;
    }
    CNanoFilmstrip* Show() const { return GetNanoFilmstrip(); }
    std::vector<CSeqElement*> Slides() const
    {
        std::vector<CSeqElement*> out;
        CSequence* sequence = Show()->Sequence();
        for (unsigned long i = 0; sequence && i < sequence->Count(); ++i)
            if ((*sequence)[i] && (*sequence)[i]->ImLink())
                out.push_back((*sequence)[i]);
        return out;
    }
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (CSeqElement* s : Slides())
            names.push_back(fs::path(s->ImLink()->FileSpec().Path()).filename().string());
        return names;
    }
    // The show built by the choices, the generators seeded alike each time;
    // the posted playback is not run.
    long Build(const CQuickShowChoices& choices, long limit = kMaxShowSlides)
    {
        std::srand(7);
        ProgramRandSeed().SetSeed(7);
        const long err = BuildQuickShowFrom(choices, limit, Panel());
        app->AsySysQ().RemoveAll();
        return err;
    }
    static CQuickShowChoices With(long row, long choice)
    {
        CQuickShowChoices c;
        c.row[row] = choice;
        return c;
    }
};

using NameList = std::vector<std::string>;

TEST_F(QuickShowTest, ThePebblesRowChoosesWhichPicturesGoIn)
{
    RunProgram([&] {
        CPebbleSysOps* ops = GetPebbleSysOps();
        ops->SelectAll(0);
        ops->SetSelected(PebbleOf("picture1.bmp"), 1);
        ops->SetSelected(PebbleOf("picture4.bmp"), 1);
        struct {
            long choice;
            NameList names;
        } cases[] = {
            {0, {"picture1.bmp", "picture2.bmp", "picture3.bmp", "picture4.bmp"}},
            {1, {"picture1.bmp", "picture4.bmp"}},
            {2, {"picture2.bmp", "picture3.bmp"}},
            {4, {"picture1.bmp", "picture2.bmp", "picture4.bmp"}},  // the third is over 2 MB
            {5, {"picture1.bmp", "picture2.bmp", "picture3.bmp", "picture4.bmp"}},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.choice);
            ASSERT_EQ(Build(With(kZUBPebbles, c.choice)), 0);
            EXPECT_EQ(SortedNames(), c.names);
            EXPECT_FALSE(Show()->modified) << "a built show starts unchanged";
            EXPECT_TRUE(Show()->settingsConfirmed);
            EXPECT_EQ(Panel()->showBuilt, 1);
        }
        // No text pages among them: the message, and the show as it was.
        messages.clear();
        ASSERT_EQ(Build(With(kZUBPebbles, 3)), 0);
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0], "There are no pictures to make a show from.");
        EXPECT_EQ(Names().size(), 4u);
    });
}

TEST_F(QuickShowTest, TheOrderRowSortsByNameAndDateOrShuffles)
{
    RunProgram([&] {
        const NameList byName = {"picture1.bmp", "picture2.bmp", "picture3.bmp", "picture4.bmp"};
        const NameList reversed(byName.rbegin(), byName.rend());
        // Pebbles as they lie.
        ASSERT_EQ(Build(With(kZUBOrder, 0)), 0);
        EXPECT_EQ(Names(), Lying());
        struct {
            long choice;
            NameList names;
        } cases[] = {
            {2, byName}, {3, reversed},
            {4, reversed},  // newest first: the last written
            {5, byName},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.choice);
            ASSERT_EQ(Build(With(kZUBOrder, c.choice)), 0);
            EXPECT_EQ(Names(), c.names);
        }
        // Shuffled: all of them, and again the same for the same seed.
        ASSERT_EQ(Build(With(kZUBOrder, 1)), 0);
        const NameList first = Names();
        NameList sorted = first;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(sorted, byName);
        ASSERT_EQ(Build(With(kZUBOrder, 1)), 0);
        EXPECT_EQ(Names(), first);
    });
}

TEST_F(QuickShowTest, TheTransitionsRowGivesEachSlideItsTransition)
{
    RunProgram([&] {
        std::set<std::string> favourites;
        for (long n = 0; n < 5; ++n)
            favourites.insert(GetInTransFav(n).name);
        const std::set<std::string> showy(std::begin(kShowyTransitions), std::end(kShowyTransitions));
        struct {
            long choice;
            std::function<bool(const std::string&)> fits;
        } cases[] = {
            {0, [&](const std::string& n) { return favourites.count(n) == 1; }},
            {1, [&](const std::string& n) { return !n.empty(); }},
            {2, [&](const std::string& n) { return showy.count(n) == 1; }},
            {3, [](const std::string& n) { return n == "Dissolve"; }},
            {4, [](const std::string& n) { return n == "Page Curl"; }},
            {5, [](const std::string& n) { return n == "Cut"; }},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.choice);
            ASSERT_EQ(Build(With(kZUBTransitions, c.choice)), 0);
            for (CSeqElement* s : Slides())
                EXPECT_TRUE(c.fits(s->TransitionName())) << s->TransitionName();
        }
        // The dealt deck gives different transitions to the slides.
        ASSERT_EQ(Build(With(kZUBTransitions, 1)), 0);
        std::set<std::string> dealt;
        for (CSeqElement* s : Slides())
            dealt.insert(s->TransitionName());
        EXPECT_GT(dealt.size(), 1u);
    });
}

TEST_F(QuickShowTest, TheTimingRowSetsTheDelaysAndClicking)
{
    RunProgram([&] {
        struct {
            long choice;
            bool click;
            float delay;  // -1: random, the same on every slide
        } cases[] = {{1, false, 0.0f}, {2, false, 2.0f}, {3, false, 5.0f}, {4, false, 10.0f}, {5, false, -1.0f}};
        for (const auto& c : cases) {
            SCOPED_TRACE(c.choice);
            ASSERT_EQ(Build(With(kZUBTiming, c.choice)), 0);
            EXPECT_EQ(Show()->clickToAdvance != 0, c.click);
            const float delay = Show()->delay;
            if (c.delay >= 0) {
                EXPECT_EQ(delay, c.delay);
            } else {
                EXPECT_GE(delay, 1.0f);
                EXPECT_LE(delay, 10.0f);
                EXPECT_EQ(delay, std::floor(delay));
            }
            for (CSeqElement* s : Slides())
                EXPECT_EQ(s->duration, delay);
        }
        // Clicking to go on leaves the delays as a new show has them.
        ASSERT_EQ(Build(With(kZUBTiming, 0)), 0);
        EXPECT_TRUE(Show()->clickToAdvance);
        EXPECT_EQ(Slides()[0]->duration, CSeqElement::kDefaultDuration);
    });
}

TEST_F(QuickShowTest, TheSoundRowChoosesTheShowsSound)
{
    RunProgram([&] {
        using F = CSoundFxData;
        ASSERT_EQ(Build(With(kZUBSound, 0)), 0);
        for (CSeqElement* s : Slides())
            EXPECT_EQ(s->SoundFx().category, kQuickSoundCategory);
        EXPECT_TRUE(Slides()[0]->SoundFx().flags & F::kFade);
        EXPECT_FALSE(Slides()[0]->SoundFx().flags & F::kHasSound);

        // The CD from track 1, any track and the current one: without a disc
        // both of these are track 1.
        for (long choice : {1L, 2L, 3L}) {
            SCOPED_TRACE(choice);
            ASSERT_EQ(Build(With(kZUBSound, choice)), 0);
            const F& sound = Slides()[0]->SoundFx();
            EXPECT_EQ(sound.category, F::kAudioCD);
            EXPECT_EQ(sound.flags & 0x46u, 0x46u);
            EXPECT_GE(sound.cdTrack, 1);
            if (choice != 2) {
                EXPECT_EQ(sound.cdTrack, 1);
            }
            EXPECT_FALSE(Slides()[1]->SoundFx().flags & F::kHasSound) << "only the first slide";
        }

        // A looped sound of the second folder on the first slide.
        ASSERT_EQ(Build(With(kZUBSound, 4)), 0);
        const F& looped = Slides()[0]->SoundFx();
        EXPECT_EQ(looped.category, 1);
        EXPECT_EQ(looped.flags & 0x49u, 0x49u);
        EXPECT_EQ(fs::path(looped.FileSp().Path()).parent_path().filename(), "Bells");

        // A sound of a random folder on every slide.
        ASSERT_EQ(Build(With(kZUBSound, 5)), 0);
        for (CSeqElement* s : Slides()) {
            const F& sound = s->SoundFx();
            EXPECT_GE(sound.category, 0);
            EXPECT_LE(sound.category, 4);
            EXPECT_EQ(sound.flags & 0x48u, 0x48u);
            EXPECT_TRUE(fs::exists(sound.FileSp().Path())) << sound.FileSp().Path();
        }
    });
}

TEST_F(QuickShowTest, TheEndingRowAddsAPageLoopsOrGoesOnToARoom)
{
    RunProgram([&] {
        struct {
            long choice;
            bool loop;
            long next;
            bool page;
        } cases[] = {
            {0, false, kRoomNone, false}, {1, false, kRoomNone, true}, {2, false, kRoomNone, true},
            {3, true, kRoomNone, false},  {4, false, kRoomSort, false}, {5, false, kRoomEdit, false},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.choice);
            ASSERT_EQ(Build(With(kZUBEnding, c.choice)), 0);
            EXPECT_EQ(Show()->loop != 0, c.loop);
            EXPECT_EQ(QuickShowNextRoom(), c.next);
            const auto slides = Slides();
            ASSERT_EQ(slides.size(), c.page ? 5u : 4u);
            if (c.page) {
                // A Show Page after the last picture, a file of the run's.
                const std::string page = slides.back()->ImLink()->FileSpec().Path();
                EXPECT_EQ(fs::path(page).extension(), ".shp");
                EXPECT_TRUE(fs::exists(page));
            }
        }
    });
}

TEST_F(QuickShowTest, OnePebbleMakesAOneSlideShowAndTooManyChangeNothing)
{
    RunProgram([&] {
        CPebbleSysOps* ops = GetPebbleSysOps();
        ops->SelectAll(0);
        ops->SetSelected(PebbleOf("picture2.bmp"), 1);
        ASSERT_EQ(Build(With(kZUBPebbles, 1)), 0);
        EXPECT_EQ(Names(), (NameList{"picture2.bmp"}));
        // More pebbles than the show may hold: the message, the show and the
        // pebbles as they were.
        messages.clear();
        ASSERT_EQ(Build(With(kZUBPebbles, 0), 3), 0);
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_NE(messages[0].find("3"), std::string::npos) << messages[0];
        EXPECT_EQ(Names(), (NameList{"picture2.bmp"}));
        EXPECT_EQ(Pebbles().size(), 4u);
        // At the limit it is made.
        ASSERT_EQ(Build(With(kZUBPebbles, 0), 4), 0);
        EXPECT_EQ(Names().size(), 4u);
    });
}

class QuickShowWithout : public InRoomTest {};

TEST_F(QuickShowWithout, NoPebblesAtAllIsToldAndNothingIsPlayed)
{
    RunProgram([&] {
        ASSERT_TRUE(Pebbles().empty());
        messages.clear();
        EXPECT_EQ(BuildQuickShow(buttons->ZUBWidget()), 0);
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0], "There are no pictures to make a show from.");
        EXPECT_EQ(Queued(), 0u) << "no playback posted";
        EXPECT_EQ(GetNanoFilmstrip()->SlideCount(), 0u);
    });
}

}  // namespace
}  // namespace orvane::test
