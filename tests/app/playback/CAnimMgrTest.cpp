/*
 * Tests the manager that loads text animation libraries from a folder, merges their records with a
 * names file into a sorted display list, and creates animators from them. A test first installs
 * libraries and, if it needs localized names, writes the names file; only then does it load, since
 * the manager reads both at that moment. The test animators report what they were given through
 * the rectangles they mark as changed, which shows which library made them and with which
 * settings. Records keep their load order while display entries are sorted, so the two kinds of
 * index differ.
 */
#include "playback/CAnimMgr.h"
#include "playback/CElem.h"

#include "TransitionTestSupport.h"

#include <elements/CResourceEnv.h>

#include <foundation/CFileSp.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace orvane::test {
namespace {

namespace fs = std::filesystem;

using NameList = std::vector<std::string>;

// A plug-in folder of the test libraries and a names file, made for one
// test.
class AnimMgrTest : public TransitionTest {
protected:
    void TearDown() override
    {
        // Releases the resource environment before the base fixture tears down; the temporary
        // folders are members and go later still.
        names.reset();
        TransitionTest::TearDown();
    }
    // Copies a built test library under a name of the test's choosing. Prefixes such as a_ and b_
    // fix the load order, which decides the record numbers. Installing twice under one name
    // throws, because copy_file doesn't overwrite.
    void Install(const std::string& form, const std::string& name)
    {
        const fs::path target = folder.Path() / name;
        fs::create_directories(target.parent_path());
        fs::copy_file(fs::path(ORVANE_TEST_ANIMATIONS) / (form + ".so"), target);
    }
    // The names file: pairs of (internal, localized).
    void WriteNames(const std::vector<std::pair<std::string, std::string>>& pairs)
    {
        // The two lists belong together by number: entry 0 of the localized names translates entry
        // 0 of the internal ones. Names are written as they are, so they must not contain a
        // quotation mark.
        std::string text = "orvane-resources 1\ntexts \"localizedAnimNames\" {\n";
        for (size_t i = 0; i < pairs.size(); ++i)
            text += "  " + std::to_string(i) + " \"" + pairs[i].second + "\"\n";
        text += "}\ntexts \"internalAnimNames\" {\n";
        for (size_t i = 0; i < pairs.size(); ++i)
            text += "  " + std::to_string(i) + " \"" + pairs[i].first + "\"\n";
        text += "}\n";
        const std::string path = namesDir.File("names.dat");
        WriteBytes(path, std::vector<unsigned char>(text.begin(), text.end()));
        CFileSp spec;
        ASSERT_EQ(spec.Set(path.c_str()), 0);
        names = std::make_unique<CResourceEnv>(spec);
        ASSERT_TRUE(names->IsValid());
    }
    long Load(CAnimMgr& manager)
    {
        // Writes both lists empty instead of passing no names, because a list that is absent makes
        // the load fail with 6.
        if (!names)
            WriteNames({});
        // EXPECT and not ASSERT, because gtest's fatal assertions can't be used in a function that
        // returns a value.
        EXPECT_TRUE(manager.IsValid());
        return manager.LoadPlugInsFrom(CFileSp(folder.Path().c_str()), names.get());
    }
    static NameList Shown(const CAnimMgr& manager)
    {
        NameList out;
        for (long i = 0; i < manager.DisplayCount(); ++i)
            out.emplace_back(manager.DisplayName(i));
        return out;
    }
    // What the animator made for that name reports: its library's tag, or
    // minus the creation's error.
    static long MadeBy(const CAnimMgr& manager, const char* name, CElem* element = nullptr,
                       std::vector<CiRect>* rects = nullptr)
    {
        CAnimator* made = nullptr;
        // Each setting has a different value so that a swap would show up in the reported
        // rectangles.
        if (long err = manager.CreateInAnimator(made, element, nullptr, name, 3, 4, 1.5f, 0.25f, 1))
            return -err;
        CDynTable<CiRect> dirty(CDynParms(4, 4));
        made->Animate(nullptr, 0.5f, &dirty);
        // Copied out before the animator is deleted, for tests that look at more than the tag.
        if (rects)
            rects->assign(dirty.Items(), dirty.Items() + dirty.Count());
        CAnimMgr::DeleteAnimator(made);
        // The first rectangle's top holds the library's tag; 0 means the animator reported
        // nothing.
        return dirty.Count() ? dirty[0].top : 0;
    }

    TempDir folder;
    TempDir namesDir;
    std::unique_ptr<CResourceEnv> names;
};

TEST_F(AnimMgrTest, TheFirstRecordStaysFirstAndTheRestAreSortedWithoutRegardToCase)
{
    Install("sorted", "a_sorted.so");  // No Animation, B, a, C
    CAnimMgr manager;
    ASSERT_EQ(Load(manager), 0);
    // Sorting moves "a" ahead of "B", so it is record 2 but display entry 1.
    EXPECT_EQ(Shown(manager), (NameList{"No Animation", "a", "B", "C"}));
    EXPECT_EQ(manager.RecordCount(), 4);
    // An empty name stands for the first entry.
    EXPECT_EQ(manager.IndexOfName(""), 0);
    EXPECT_EQ(manager.IndexOfName("C"), 3);
    // Case is ignored only for sorting; a lookup has to match exactly.
    EXPECT_EQ(manager.IndexOfName("c"), -1);
    EXPECT_EQ(manager.IndexOfName("Nope"), -1);
    EXPECT_EQ(manager.RecordByDisplayName(""), manager.Record(0));
    EXPECT_EQ(manager.RecordByDisplayName("a"), manager.Record(2));
    EXPECT_EQ(manager.RecordByDisplayName("A"), nullptr);
    EXPECT_EQ(manager.DisplayName(-1), nullptr);
    // Four entries make 0 to 3 the valid indices, and both neighbours of that range give null.
    EXPECT_EQ(manager.DisplayName(4), nullptr);
}

TEST_F(AnimMgrTest, LocalizedNamesShowOncePerMatchAndUnlistedRecordsUnderTheirOwnName)
{
    Install("sorted", "a_sorted.so");
    Install("second", "b_second.so");  // Extra, Dup, Quiet
    // "Dup" is listed twice and gets two entries, while "dup" matches no record and adds none.
    // Seven records therefore give eight entries.
    WriteNames({{"Dup", "Twice"}, {"B", "Bee"}, {"Dup", "Double"}, {"dup", "never"}, {"C", ""}});
    CAnimMgr manager;
    ASSERT_EQ(Load(manager), 0);
    // C's localized name is empty: it sorts before every other name.
    EXPECT_EQ(Shown(manager), (NameList{"No Animation", "", "a", "Bee", "Double", "Extra", "Quiet", "Twice"}));
    // The first library holds records 0 to 3, so "Extra" is 4 and "Dup" is 5.
    const SAnimRec* dup = manager.Record(5);
    ASSERT_NE(dup, nullptr);
    EXPECT_EQ(dup->Name(), "Dup");
    EXPECT_EQ(manager.RecordByDisplayName("Twice"), dup);
    EXPECT_EQ(manager.RecordByDisplayName("Double"), dup);
    // The lookup goes by the internal name but answers with a display index: "Double" at 4 comes
    // before "Twice" at 7.
    EXPECT_EQ(manager.IndexOfName("Dup"), 4);  // the first display entry of the record
    EXPECT_EQ(MadeBy(manager, "Dup"), 2);
    EXPECT_EQ(MadeBy(manager, "a"), 1);
}

TEST_F(AnimMgrTest, TheDisplayOrderIsAConsistentComparison)
{
    // The result is exactly -1, 0 or 1, and swapping the arguments must negate it, as sorting
    // relies on. Null counts as empty. As a signed byte \xE9 is -23, which puts it before 'e'.
    const struct {
        const char* a;
        const char* b;
        int order;
    } cases[] = {
        {"", "", 0},       {"", "a", -1},      {"a", "", 1},       {"abc", "ABC", 0},
        {"ab", "abc", -1}, {"Zed", "apple", 1}, {"a", "B", -1},    {"\xE9t\xE9", "ete", -1},  // signed bytes
        {nullptr, "", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CAnimMgr::CompareDisplayNames(c.a, c.b), c.order) << (c.a ? c.a : "null") << " / " << c.b;
        EXPECT_EQ(CAnimMgr::CompareDisplayNames(c.b, c.a), -c.order) << c.b;
    }
}

TEST_F(AnimMgrTest, EqualNamesKeepTheirLoadOrder)
{
    Install("sorted", "a.so");
    Install("second", "b.so");
    // Three records shown as "same": the order they were loaded in stays.
    WriteNames({{"C", "same"}, {"Extra", "same"}, {"a", "SAME"}});
    CAnimMgr manager;
    ASSERT_EQ(Load(manager), 0);
    ASSERT_EQ(Shown(manager), (NameList{"No Animation", "B", "Dup", "Quiet", "SAME", "same", "same"}));
    // The names file lists "a" last, yet it comes first here: among equal names the record number
    // decides (2, 3, 4), not the order in the file.
    EXPECT_EQ(manager.DisplayEntry(4)->record->Name(), "a");
    EXPECT_EQ(manager.DisplayEntry(5)->record->Name(), "C");
    EXPECT_EQ(manager.DisplayEntry(6)->record->Name(), "Extra");
}

TEST_F(AnimMgrTest, AListWithoutAnEndIsToldAndAddsNothingAndAnEmptyListIsNoError)
{
    // Opened before loading so that the text of the message can be found when the manager reports
    // the endless list.
    ASSERT_EQ(app->OpenAskStrings(), 0);
    Install("emptyList", "a_empty.so");
    Install("noEnd", "b_noEnd.so");
    Install("three", "c_three.so");
    CAnimMgr manager;
    ASSERT_EQ(Load(manager), 0);
    EXPECT_EQ(Shown(manager), (NameList{"No Animation", "One", "Two"}));
    // The empty library and the endless one both count as loaded, though only the third adds
    // records; being endless doesn't put a library among the left out.
    EXPECT_EQ(manager.LibraryCount(), 3u);  // the one without an end stays loaded
    EXPECT_TRUE(manager.LeftOut().empty());
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "A text animation library lists too many animations and was left out.");
    app->CloseAskStrings();
}

TEST_F(AnimMgrTest, ALibraryThatCannotServeIsLeftOutAndTheOthersLoad)
{
    Install("noExports", "a_noExports.so");
    Install("noConstructor", "b_noConstructor.so");
    WriteBytes(folder.File("c_garbage.so"), std::vector<unsigned char>{'n', 'o', 't'});
    Install("three", "d_three.so");
    // Has to exist before the load, because the paths of rejected libraries are written to the
    // debug output during it.
    DebugCapture debug;
    CAnimMgr manager;
    ASSERT_EQ(Load(manager), 0);
    EXPECT_EQ(Shown(manager), (NameList{"No Animation", "One", "Two"}));
    // Listed in load order, which LeftOut keeps. The three bytes that are no library give 2, the
    // two real libraries that can't serve give 9.
    const struct {
        const char* file;
        long error;
    } expected[] = {{"a_noExports.so", 9}, {"b_noConstructor.so", 9}, {"c_garbage.so", 2}};
    ASSERT_EQ(manager.LeftOut().size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(manager.LeftOut()[i].path, folder.File(expected[i].file));
        EXPECT_EQ(manager.LeftOut()[i].error, expected[i].error) << expected[i].file;
        EXPECT_NE(debug.Text().find(folder.File(expected[i].file)), std::string::npos);
    }
}

TEST_F(AnimMgrTest, AMissingNamesFileOrListGivesSix)
{
    Install("three", "a.so");
    CAnimMgr manager;
    // Has the localized list but no internal one. The file itself opens as a valid environment, so
    // the 6 comes from the load.
    std::string text = "orvane-resources 1\ntexts \"localizedAnimNames\" {\n 0 \"x\"\n}\n";
    WriteBytes(namesDir.File("half.dat"), std::vector<unsigned char>(text.begin(), text.end()));
    CFileSp spec;
    ASSERT_EQ(spec.Set(namesDir.File("half.dat").c_str()), 0);
    CResourceEnv half(spec);
    ASSERT_TRUE(half.IsValid());
    EXPECT_EQ(manager.LoadPlugInsFrom(CFileSp(folder.Path().c_str()), &half), 6);
}

TEST_F(AnimMgrTest, AnimatorsAreMadeByTheRecordsLibraryWithTheSettingsInOrder)
{
    Install("sorted", "a.so");
    Install("second", "b.so");
    Install("broken", "c.so");
    CAnimMgr manager;
    ASSERT_EQ(Load(manager), 0);
    std::vector<CiRect> rects;
    ASSERT_EQ(MadeBy(manager, "Extra", nullptr, &rects), 2);
    ASSERT_EQ(rects.size(), 2u);
    // The fields are top, left, bottom and right: the library's tag, the length of the name (5),
    // its first letter and the exit-off flag.
    EXPECT_EQ(rects[0], CiRect(2, 5, 'E', 1));           // tag, name "Extra", exit-off
    // Speed and delay are reported in thousandths, so 1.5 becomes 1500 and 0.25 becomes 250.
    EXPECT_EQ(rects[1], CiRect(4, 3, 1500, 250));        // option A, option B, speed, delay
    EXPECT_EQ(MadeBy(manager, ""), 1);                   // the first record
    // MadeBy negates creation errors to keep them apart from tags: an unknown name is error 6, an
    // animator that couldn't be made is error 1.
    EXPECT_EQ(MadeBy(manager, "Nope"), -6);
    EXPECT_EQ(MadeBy(manager, "Broken"), -1);            // not valid: deleted
    EXPECT_EQ(MadeBy(manager, "Nothing"), -1);

    // An element whose animation is switched off gets "No Animation" from
    // the record's library.
    struct CBare final : CElem {
        long Draw(CImage*) override { return 0; }
    } element;
    element.SetAnimationOn(false);
    ASSERT_EQ(MadeBy(manager, "Extra", &element, &rects), 2);
    // Tag 2 shows that the second library still made the animator, although the "No Animation"
    // record belongs to the first. The 12 is the length of that name.
    EXPECT_EQ(rects[0], CiRect(2, 12, 'N', 1));

    CAnimSpec exit;
    exit.SetName("Dup");
    exit.optionA = 7;
    exit.optionB = 8;
    exit.speed = 2.0f;
    exit.delay = 1.0f;
    CAnimator* out = nullptr;
    ASSERT_EQ(manager.CreateOutAnimator(out, nullptr, nullptr, exit), 0);
    CDynTable<CiRect> dirty(CDynParms(4, 4));
    out->Animate(nullptr, 1.0f, &dirty);
    EXPECT_EQ(dirty[0], CiRect(2, 3, 'D', 0));  // exit-off always 0
    EXPECT_EQ(dirty[1], CiRect(7, 8, 2000, 1000));
    EXPECT_EQ(CAnimMgr::DeleteAnimator(out), 0);
    // Deleting also clears the caller's pointer, and deleting null is no error, so a repeated call
    // does no harm.
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(CAnimMgr::DeleteAnimator(out), 0);

    // A marker address that is only compared, never followed. It shows that a refused index leaves
    // the caller's pointer alone, both below zero and one past the last record.
    CAnimator* untouched = reinterpret_cast<CAnimator*>(uintptr_t(0x1234));
    EXPECT_EQ(manager.CreateAnimator(untouched, nullptr, nullptr, -1, 0, 0, 1, 0, 0), 1);
    EXPECT_EQ(manager.CreateAnimator(untouched, nullptr, nullptr, manager.RecordCount(), 0, 0, 1, 0, 0), 1);
    EXPECT_EQ(untouched, reinterpret_cast<CAnimator*>(uintptr_t(0x1234)));
}

TEST_F(AnimMgrTest, ANameWithoutItsEndWithinSixtyFourBytesIsCutThere)
{
    Install("longName", "a.so");
    CAnimMgr manager;
    ASSERT_EQ(Load(manager), 0);
    // The cut name is the record's name from then on: it is shown, found by lookup and passed to
    // the animator, which reports a length of 64.
    const std::string cut(64, 'L');
    ASSERT_EQ(manager.DisplayCount(), 2);
    EXPECT_EQ(manager.DisplayName(1), cut);
    EXPECT_EQ(manager.IndexOfName(cut.c_str()), 1);
    std::vector<CiRect> rects;
    ASSERT_EQ(MadeBy(manager, cut.c_str(), nullptr, &rects), 10);
    EXPECT_EQ(rects[0].left, 64);
}

TEST_F(AnimMgrTest, RandomChoicesComeFromTheQualifyingEntriesOrStopAtNoAnimation)
{
    {
        // Three records: the draw can give entry 1 only.
        Install("three", "a.so");
        CAnimMgr manager;
        ASSERT_EQ(Load(manager), 0);
        // Repeated because a single draw could hit the right entry by chance. The first and the
        // last entry are not drawn, which leaves index 1 of 0 to 2.
        for (int i = 0; i < 50; ++i) {
            ASSERT_EQ(manager.RandomInAnimation(), manager.DisplayEntry(1));
            ASSERT_EQ(manager.RandomOutAnimation(), manager.DisplayEntry(1));
        }
    }
    {
        // No entry animation to draw from: no animation, and no endless draw.
        TempDir own;
        fs::copy_file(fs::path(ORVANE_TEST_ANIMATIONS) / "exitOnly.so", own.Path() / "a.so");
        CAnimMgr manager;
        // Uses the empty names file that Load wrote in the first block, so that block has to run
        // before this one.
        ASSERT_EQ(manager.LoadPlugInsFrom(CFileSp(own.Path().c_str()), names.get()), 0);
        ASSERT_EQ(manager.DisplayCount(), 4);
        EXPECT_STREQ(manager.RandomInAnimation()->name, "No Animation");
        std::set<std::string> drawn;
        // With two candidates, 200 draws make it all but certain that both turn up, so the exact
        // set can be compared.
        for (int i = 0; i < 200; ++i)
            drawn.insert(manager.RandomOutAnimation()->name);
        EXPECT_EQ(drawn, (std::set<std::string>{"OutA", "OutB"}));  // never the last entry
    }
    {
        // A manager that has loaded nothing must answer with null or -1 instead of reaching into
        // an empty list.
        CAnimMgr empty;
        EXPECT_EQ(empty.RandomInAnimation(), nullptr);
        EXPECT_EQ(empty.RecordByDisplayName(""), nullptr);
        EXPECT_EQ(empty.IndexOfName(""), -1);
    }
    {
        // Two records leave nothing to draw from, and there is no "No
        // Animation" either.
        TempDir own;
        fs::copy_file(fs::path(ORVANE_TEST_ANIMATIONS) / "broken.so", own.Path() / "a.so");
        CAnimMgr manager;
        ASSERT_EQ(manager.LoadPlugInsFrom(CFileSp(own.Path().c_str()), names.get()), 0);
        EXPECT_EQ(manager.RandomInAnimation(), nullptr);
    }
}

TEST_F(AnimMgrTest, TheProgramsOwnFolderAndNamesFile)
{
    CAnimMgr manager;
    ASSERT_EQ(manager.LoadPlugIns(), 0);
    EXPECT_TRUE(manager.LeftOut().empty());
    // Stops the test early if the folder yielded too little, since the loop below would then prove
    // hardly anything.
    ASSERT_GT(manager.DisplayCount(), 10);
    EXPECT_STREQ(manager.DisplayName(0), "No Animation");
    // Equal counts, together with the unique names checked below, rule out records that are shown
    // twice.
    EXPECT_EQ(manager.RecordCount(), manager.DisplayCount());
    std::set<std::string> unique;
    for (long i = 0; i < manager.DisplayCount(); ++i) {
        const CDisplayName* entry = manager.DisplayEntry(i);
        // Every shipped animation has a localized name of its own.
        EXPECT_TRUE(unique.insert(entry->name).second) << entry->name;
        // A display name that differs from the internal one must have come from the names file.
        // The first entry is exempt and may keep its own name.
        if (i > 0) {
            EXPECT_NE(std::string(entry->name), std::string(entry->record->Name())) << entry->name;
        }
        CAnimator* made = nullptr;
        // Creates every listed animation once, so a library that loads but can't make its animator
        // is noticed here.
        EXPECT_EQ(manager.CreateAnimator(made, nullptr, nullptr, i, 0, 0, 1, 0, 0), 0);
        CAnimMgr::DeleteAnimator(made);
    }
    for (const char* name : {"Fade In", "Fly In From Left", "Zoom In", "Letters One By One", "Typewriter",
                             "Wave In", "Fade Out"})
        EXPECT_NE(manager.RecordByDisplayName(name), nullptr) << name;
    // Entry draws must yield records meant for entry and exit draws records meant for exit;
    // several rounds are needed because the choice is random.
    for (int i = 0; i < 20; ++i) {
        EXPECT_TRUE(manager.RandomInAnimation()->record->ForEntry());
        EXPECT_TRUE(manager.RandomOutAnimation()->record->ForExit());
    }
}

}  // namespace
}  // namespace orvane::test
