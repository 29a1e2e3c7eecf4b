/*
 * Copies small test libraries into a temporary folder, loads them through CImTransMgr, and checks
 * which transition names result, in which order, and which library serves each name. Loading walks
 * the folder with CPlugInWalk, so libraries have to be installed before Load is called. Each test
 * library marks its transitions with a number in baseDuration, and MadeBy reads it to tell who
 * made one. The last tests deal names from a CTransShuffle, which takes them from a manager passed
 * to it or from the global one.
 */
#include "playback/CImTransMgr.h"
#include "playback/CPlugInWalk.h"
#include "playback/CTransShuffle.h"

#include "TransitionTestSupport.h"

#include <foundation/CFileSp.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace orvane::test {
namespace {

namespace fs = std::filesystem;

// A plug-in folder of the test libraries, made for one test.
class TransMgrTest : public TransitionTest {
protected:
    // The library form `form` (tests/app/support/CMakeLists.txt) as `name`
    // in the folder, under the sub-folders the name gives.
    void Install(const std::string& form, const std::string& name)
    {
        // A name such as "b/inner.so" also needs its folder, hence the create_directories below.
        const fs::path target = folder.Path() / name;
        fs::create_directories(target.parent_path());
        fs::copy_file(fs::path(ORVANE_TEST_TRANSITIONS) / (form + ".so"), target);
    }
    // A failed ASSERT leaves this helper but not the test that called it, so the test's later
    // checks still run.
    void Load(CImTransMgr& manager)
    {
        ASSERT_TRUE(manager.IsValid());
        ASSERT_EQ(manager.LoadPlugInsFrom(CFileSp(folder.Path().c_str())), 0);
    }
    std::vector<std::string> Names(const CImTransMgr& manager)
    {
        std::vector<std::string> out;
        for (long i = 0; i < manager.TransitionCount(); ++i)
            out.emplace_back(manager.TransitionName(i));
        return out;
    }
    // The tag of the library that made the transition of that name, or the
    // error of its creation as a negative number.
    float MadeBy(const CImTransMgr& manager, const char* name)
    {
        // Tags are positive and errors come back negated, so one float tells them apart: 4 is the
        // library with tag 4, -6 is error 6. The tag is read before the transition is deleted.
        CBaseTransition* made = nullptr;
        long err = manager.CreateTransition(made, nullptr, nullptr, nullptr, name);
        if (err)
            return -float(err);
        float tag = made->baseDuration;
        CImTransMgr::DeleteTransition(made);
        return tag;
    }

    // Made anew for each test along with the fixture, so no library is left over from another one.
    TempDir folder;
};

using NameList = std::vector<std::string>;

TEST_F(TransMgrTest, AnEmptyFolderGivesNoTransitionsAndEveryCreationFails)
{
    CImTransMgr manager;
    Load(manager);
    EXPECT_EQ(manager.TransitionCount(), 0);
    EXPECT_EQ(manager.TransitionName(0), nullptr);
    EXPECT_EQ(manager.IndexOfTransition("Dissolve"), -1);
    // An address that is compared and never followed. It shows that a failed creation leaves the
    // caller's pointer as it was.
    CBaseTransition* untouched = reinterpret_cast<CBaseTransition*>(uintptr_t(0x1234));
    EXPECT_EQ(manager.CreateTransition(untouched, nullptr, nullptr, nullptr, "Dissolve"), 6);
    EXPECT_EQ(untouched, reinterpret_cast<CBaseTransition*>(uintptr_t(0x1234)));
    EXPECT_EQ(manager.CreateTransitionAt(untouched, nullptr, nullptr, nullptr, 0), 1);
    EXPECT_TRUE(manager.LeftOut().empty());
}

TEST_F(TransMgrTest, EveryPieceBetweenSemicolonsIsANameInLoadOrder)
{
    Install("twoNames", "twoNames.so");
    Install("trailing", "trailing.so");  // "Gamma;": an empty name after it
    Install("empty", "empty.so");        // "": one empty name
    CImTransMgr manager;
    Load(manager);
    // The listing comes in name order.
    EXPECT_EQ(Names(manager), (NameList{"", "Gamma", "", "Alpha", "Beta"}));
    EXPECT_EQ(manager.LibraryCount(), 3u);
    // Entries 0 and 2 both have the empty name. The lookup returns the first, which is why the
    // library with tag 3 makes it further down.
    EXPECT_EQ(manager.IndexOfTransition(""), 0);
    EXPECT_EQ(manager.IndexOfTransition("Alpha"), 3);
    EXPECT_EQ(manager.IndexOfTransition("alpha"), -1);  // case counts
    EXPECT_EQ(manager.TransitionName(-1), nullptr);
    // Five names make 0 to 4 the valid indices, so -1 and 5 are the nearest ones outside.
    EXPECT_EQ(manager.TransitionName(5), nullptr);
    EXPECT_EQ(MadeBy(manager, "Beta"), 1.0f);
    EXPECT_EQ(MadeBy(manager, "Gamma"), 2.0f);
    EXPECT_EQ(MadeBy(manager, ""), 3.0f);
}

TEST_F(TransMgrTest, ANameOfferedTwiceIsKeptTwiceAndTheFirstLoadedServes)
{
    Install("dissolve", "dissolve.so");        // Dissolve;Broken;Nothing, tag 4
    Install("dissolveToo", "dissolveToo.so");  // Dissolve;Cut, tag 5
    CImTransMgr manager;
    Load(manager);
    EXPECT_EQ(Names(manager), (NameList{"Dissolve", "Broken", "Nothing", "Dissolve", "Cut"}));
    EXPECT_EQ(manager.IndexOfTransition("Dissolve"), 0);
    EXPECT_EQ(MadeBy(manager, "Dissolve"), 4.0f);
    CBaseTransition* second = nullptr;
    // The first library holds indices 0 to 2, so 3 is the second "Dissolve". A lookup by name
    // cannot reach it, but its index can.
    ASSERT_EQ(manager.CreateTransitionAt(second, nullptr, nullptr, nullptr, 3), 0);
    EXPECT_EQ(second->baseDuration, 5.0f);
    // Deleting sets the caller's pointer to null, and deleting that null pointer again succeeds
    // and does nothing.
    EXPECT_EQ(CImTransMgr::DeleteTransition(second), 0);
    EXPECT_EQ(second, nullptr);
    EXPECT_EQ(CImTransMgr::DeleteTransition(second), 0);
}

TEST_F(TransMgrTest, WhetherATransitionDrawsAfreshIsItsLibrarysOwnWord)
{
    Install("dissolve", "dissolve.so");        // no word: never
    Install("dissolveToo", "dissolveToo.so");  // says so of Cut only
    CImTransMgr manager;
    Load(manager);
    const struct {
        long index;
        bool afresh;
    } cases[] = {{0, false}, {3, false}, {4, true}};
    for (const auto& c : cases) {
        CBaseTransition* made = nullptr;
        // Starts as the opposite of what is expected, so a call that never wrote the flag would
        // fail the check.
        bool afresh = !c.afresh;
        ASSERT_EQ(manager.CreateTransitionAt(made, nullptr, nullptr, nullptr, c.index, &afresh), 0) << c.index;
        EXPECT_EQ(afresh, c.afresh) << c.index;
        CImTransMgr::DeleteTransition(made);
    }
    // Through the name, and the fallback it may take.
    CBaseTransition* made = nullptr;
    bool afresh = false;
    ASSERT_EQ(manager.CreateTransition(made, nullptr, nullptr, nullptr, "Cut", &afresh), 0);
    EXPECT_TRUE(afresh);
    CImTransMgr::DeleteTransition(made);
    // "Unknown" ends at "Dissolve", whose library gives no word of its own. The flag is still true
    // from "Cut", so the false below shows that it is written afresh.
    ASSERT_EQ(manager.CreateTransition(made, nullptr, nullptr, nullptr, "Unknown", &afresh), 0);
    EXPECT_FALSE(afresh);
    CImTransMgr::DeleteTransition(made);
}

TEST_F(TransMgrTest, AnUnknownNameFallsBackToDissolveThenCut)
{
    // The fallback applies to names that are not found. "Broken" and "Nothing" are found but give
    // no usable transition, so their error 1 comes back although "Dissolve" is there in the same
    // library.
    const struct {
        std::vector<const char*> forms;
        const char* name;
        float made;  // the tag, or minus the error
    } cases[] = {
        {{"twoNames", "cutOnly", "dissolve"}, "Beta", 1.0f},     // the name itself
        {{"twoNames", "cutOnly", "dissolve"}, "Nope", 4.0f},     // then "Dissolve"
        {{"twoNames", "cutOnly"}, "Nope", 6.0f},                 // then "Cut"
        {{"twoNames"}, "Nope", -6.0f},                           // then 6
        {{"twoNames", "cutOnly", "dissolve"}, nullptr, 4.0f},    // no name at all
        {{"dissolve"}, "Broken", -1.0f},                         // made, not valid: deleted
        {{"dissolve"}, "Nothing", -1.0f},                        // nothing made
    };
    for (const auto& c : cases) {
        // A folder for each case; in a shared one the libraries of earlier cases would still be
        // there and could serve the name.
        TempDir own;
        for (const char* form : c.forms)
            fs::copy_file(fs::path(ORVANE_TEST_TRANSITIONS) / (std::string(form) + ".so"),
                          own.Path() / (std::string(form) + ".so"));
        CImTransMgr manager;
        ASSERT_EQ(manager.LoadPlugInsFrom(CFileSp(own.Path().c_str())), 0);
        EXPECT_EQ(MadeBy(manager, c.name), c.made) << (c.name ? c.name : "(null)") << " with " << c.forms.size();
    }
}

TEST_F(TransMgrTest, ABadIndexMakesNothing)
{
    Install("twoNames", "twoNames.so");
    CImTransMgr manager;
    Load(manager);
    CBaseTransition* made = nullptr;
    EXPECT_EQ(manager.CreateTransitionAt(made, nullptr, nullptr, nullptr, -1), 1);
    // Two names make 0 and 1 valid, so 2 is the first index past the end.
    EXPECT_EQ(manager.CreateTransitionAt(made, nullptr, nullptr, nullptr, 2), 1);
    EXPECT_EQ(made, nullptr);
}

TEST_F(TransMgrTest, ALibraryThatCannotServeIsLeftOutReportedOnceAndTheOthersLoad)
{
    // The prefixes fix the load order and put unusable libraries before and between the good ones,
    // so a loader that stopped at the first failure would lose names.
    Install("noExports", "a_noExports.so");
    Install("noConstructor", "b_noConstructor.so");
    Install("twoNames", "c_twoNames.so");
    { std::ofstream(folder.File("d_garbage.so")) << "not a shared object"; }
    Install("cutOnly", "e_cutOnly.so");
    // Set up before loading, because the reports are written while the libraries are being loaded.
    DebugCapture debug;
    CImTransMgr manager;
    Load(manager);
    EXPECT_EQ(Names(manager), (NameList{"Alpha", "Beta", "Cut"}));
    EXPECT_EQ(manager.LibraryCount(), 2u);
    const struct {
        const char* file;
        long error;
    } expected[] = {
        {"a_noExports.so", 6},     // no TransList_
        {"b_noConstructor.so", 9}, // no Constructor_
        {"d_garbage.so", 2},       // does not load
    };
    // An ASSERT, since the loop below indexes LeftOut by the length of the expected list.
    ASSERT_EQ(manager.LeftOut().size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(manager.LeftOut()[i].path, folder.File(expected[i].file));
        EXPECT_EQ(manager.LeftOut()[i].error, expected[i].error) << expected[i].file;
        const std::string path = folder.File(expected[i].file);
        const size_t first = debug.Text().find(path);
        EXPECT_NE(first, std::string::npos) << debug.Text();
        // Searching again from just behind the first match finds any second report of the same
        // path.
        EXPECT_EQ(debug.Text().find(path, first + 1), std::string::npos) << "reported twice: " << path;
    }
}

TEST_F(TransMgrTest, LibrariesAreFoundBySuffixInBothSpellingsOnly)
{
    const struct {
        const char* name;
        bool library;
    } names[] = {
        {"a.so", true},    {"a.SO", true},     {".so", true},      {"a.b.so", true},
        {"a.So", false},   {"a.sO", false},    {"a.dll", false},   {"a.so.1", false},
        {"aso", false},    {"so", false},      {"", false},
    };
    // The suffix has to end the name and be all lower or all upper case. The bare ".so" counts,
    // while "a.so.1" does not because more follows the suffix.
    for (const auto& n : names)
        EXPECT_EQ(CPlugInWalk::IsLibraryName(n.name), n.library) << n.name;
    EXPECT_FALSE(CPlugInWalk::IsLibraryName(nullptr));

    Install("twoNames", "Upper.SO");
    // Adds no name: "Cut" is missing from the list below because the suffix is in mixed case.
    Install("cutOnly", "Mixed.So");
    CImTransMgr manager;
    Load(manager);
    EXPECT_EQ(Names(manager), (NameList{"Alpha", "Beta"}));
}

TEST_F(TransMgrTest, SubFoldersAreWalkedWhereTheyAreListedAndTheirLibrariesLoadFromThere)
{
    Install("cutOnly", "a.so");
    Install("twoNames", "b/inner.so");
    Install("trailing", "b/c/deeper.so");
    Install("dissolve", "d.so");
    CImTransMgr manager;
    Load(manager);
    // Files and folders are taken together in name order. After a.so comes b, in which the folder
    // c precedes inner.so, so the names of deeper.so stand before Alpha and Beta; d.so is last.
    EXPECT_EQ(Names(manager), (NameList{"Cut", "Gamma", "", "Alpha", "Beta", "Dissolve", "Broken", "Nothing"}));
    EXPECT_TRUE(manager.LeftOut().empty());
    EXPECT_EQ(MadeBy(manager, "Gamma"), 2.0f);

    CPlugInWalk walk;
    ASSERT_TRUE(walk.IsValid());
    ASSERT_EQ(walk.Walk(CFileSp(folder.Path().c_str())), 0);
    ASSERT_EQ(walk.FoundCount(), 4u);
    // The walk lists files in the order they will load, so index 1 is the deepest file, right
    // after a.so.
    EXPECT_STREQ(walk.Found(1)->Path(), folder.File("b/c/deeper.so").c_str());
}

TEST_F(TransMgrTest, AFolderWithMoreAttributesThanDirectoryIsStillWalked)
{
    // A folder reached through a link is listed as a directory and a
    // reparse point.
    TempDir elsewhere;
    fs::copy_file(fs::path(ORVANE_TEST_TRANSITIONS) / "twoNames.so", elsewhere.Path() / "linked.so");
    fs::create_directory_symlink(elsewhere.Path(), folder.Path() / "link");
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA(folder.File("link").c_str(), &data);
    ASSERT_NE(find, INVALID_HANDLE_VALUE);
    FindClose(find);
    // An exact comparison: the folder carries a second attribute, so a walk that tested for
    // equality with the directory attribute would pass it over.
    ASSERT_EQ(data.dwFileAttributes, DWORD(FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT));
    // A read-only folder too.
    Install("cutOnly", "locked/cut.so");
    // Reading and entering stay allowed and writing does not, so the walk can still list the
    // folder.
    fs::permissions(folder.Path() / "locked", fs::perms::owner_read | fs::perms::owner_exec);

    CImTransMgr manager;
    Load(manager);
    // Write permission is restored before the checks, so the temporary folder can be emptied at
    // the end even if one of them fails.
    fs::permissions(folder.Path() / "locked", fs::perms::owner_all);
    EXPECT_EQ(Names(manager), (NameList{"Alpha", "Beta", "Cut"}));
}

TEST_F(TransMgrTest, ALinkBackIntoTheWalkIsNotWalkedAgain)
{
    Install("twoNames", "a.so");
    Install("cutOnly", "sub/b.so");
    // "back" leads to the folder where the walk began, and would send it round in a circle. "sub2"
    // is a second way to "sub", and would list "Cut" twice.
    fs::create_directory_symlink(folder.Path(), folder.Path() / "sub" / "back");
    fs::create_directory_symlink(folder.Path() / "sub", folder.Path() / "sub2");
    CImTransMgr manager;
    Load(manager);
    EXPECT_EQ(Names(manager), (NameList{"Alpha", "Beta", "Cut"}));
}

TEST_F(TransMgrTest, TheWalkPutsTheCurrentFolderBack)
{
    Install("twoNames", "sub/a.so");
    char before[MAX_PATH] = {};
    // The current folder belongs to the whole process; if the walk left it changed, relative paths
    // used afterwards would lead elsewhere.
    ASSERT_GT(GetCurrentDirectoryA(sizeof before, before), 0u);
    CPlugInWalk walk;
    ASSERT_EQ(walk.Walk(CFileSp(folder.Path().c_str())), 0);
    char after[MAX_PATH] = {};
    ASSERT_GT(GetCurrentDirectoryA(sizeof after, after), 0u);
    EXPECT_STREQ(after, before);
    EXPECT_EQ(walk.FoundCount(), 1u);
}

TEST_F(TransMgrTest, TheUsersCancelLeavesTheFolderUnlisted)
{
    Install("twoNames", "a.so");
    // Escape counts as held down while the folder is loaded. Load still expects 0, so a cancel is
    // not an error; it just leaves no transitions.
    Win32InjectKey(VK_ESCAPE, TRUE);
    CImTransMgr manager;
    Load(manager);
    // Released before the check, so that the key does not stay down for the tests that follow.
    Win32InjectKey(VK_ESCAPE, FALSE);
    EXPECT_EQ(manager.TransitionCount(), 0);
}

TEST_F(TransMgrTest, TheProgramsOwnFolderHoldsTheTransitionsTheProgramNames)
{
    CImTransMgr manager;
    ASSERT_EQ(manager.LoadPlugIns(), 0);
    EXPECT_TRUE(manager.LeftOut().empty());
    // An unknown name would give index -1, so 0 or more means that the name was loaded.
    for (const char* name : {"Cut", "Dissolve", "Ripple", "Page Curl", "WormHole", "Bubbles", "Lightburst",
                             "Wipe Left", "Push Left", "Barn Doors", "Iris"})
        EXPECT_GE(manager.IndexOfTransition(name), 0) << name;
    // insert reports false in second when the name is already in the set, which catches a name
    // offered by two libraries.
    std::set<std::string> unique;
    for (const std::string& n : Names(manager))
        EXPECT_TRUE(unique.insert(n).second) << "twice: " << n;
}

TEST(TransitionDuration, ScalesTheBaseBySpeed)
{
    // The values lie on the line base * (2 - 1.5 * speed): for base 2 and speed 0.5 that is 2 *
    // 1.25 = 2.5 seconds. A base of 0 stays 0 at any speed.
    const struct {
        float base, speed, seconds;
    } cases[] = {
        {2.0f, 0.5f, 2.5f},  // the middle speed
        {2.0f, 1.0f, 1.0f},  // fastest: half
        {2.0f, 0.0f, 4.0f},  // slowest: twice
        {0.0f, 0.3f, 0.0f},
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(CImTransMgr::TransitionDuration(c.base, c.speed), c.seconds) << c.base << " " << c.speed;
}

TEST_F(TransMgrTest, TheDeckDealsEveryNameOnceThenRefills)
{
    Install("twoNames", "a.so");  // Alpha, Beta
    Install("cutOnly", "b.so");   // Cut
    CImTransMgr manager;
    Load(manager);
    // The deck is filled as soon as it is made, so the manager has to have loaded its libraries
    // before this line.
    CTransShuffle deck(&manager);
    ASSERT_EQ(deck.Left(), 3u);
    // With three names the shuffle swaps entries 1 and 0, then 2 and 0,
    // whatever rand() gives: the deck is Cut, Alpha, Beta, dealt from its end.
    std::vector<std::string> dealt;
    for (int i = 0; i < 3; ++i)
        dealt.emplace_back(deck.Deal());
    EXPECT_EQ(dealt, (NameList{"Beta", "Alpha", "Cut"}));
    // The names are the manager's own.
    EXPECT_EQ(deck.Left(), 0u);
    char* again = deck.Deal();
    // Dealing from the empty deck filled it with three names again and took one, which leaves 2.
    EXPECT_EQ(deck.Left(), 2u);
    // Compares the pointers and not the text: the deck hands out the manager's own string, here
    // "Beta" at index 1.
    EXPECT_EQ(again, manager.TransitionName(1));
}

TEST_F(TransMgrTest, TheDeckOfALongListHoldsEveryNameOnce)
{
    CImTransMgr manager;
    ASSERT_EQ(manager.LoadPlugIns(), 0);
    CTransShuffle deck(&manager);
    ASSERT_EQ(deck.Left(), static_cast<unsigned long>(manager.TransitionCount()));
    // A multiset keeps repeated names, so a name dealt twice in place of another would show in the
    // comparison.
    std::multiset<std::string> dealt;
    // Deals exactly as many names as there are; one more would refill the deck and add a name a
    // second time.
    for (long i = 0; i < manager.TransitionCount(); ++i)
        dealt.insert(deck.Deal());
    std::multiset<std::string> all;
    for (long i = 0; i < manager.TransitionCount(); ++i)
        all.insert(manager.TransitionName(i));
    EXPECT_EQ(dealt, all);
}

TEST_F(TransMgrTest, TheDeckStopsAtAnEmptyNameAndIsEmptyWithoutNames)
{
    Install("trailing", "a.so");  // Gamma, then an empty name
    Install("twoNames", "b.so");
    CImTransMgr manager;
    Load(manager);
    CTransShuffle deck(&manager);
    // The manager holds "Gamma", an empty name, "Alpha" and "Beta", but filling ends at the empty
    // name, so one name is left to deal.
    EXPECT_EQ(deck.Left(), 1u);
    EXPECT_STREQ(deck.Deal(), "Gamma");

    CImTransMgr none;
    CTransShuffle empty(&none);
    // Without names there is nothing to refill from, and Deal answers with null.
    EXPECT_EQ(empty.Deal(), nullptr);
    // A deck made without a manager uses the one set here.
    SetTransMgr(&manager);
    CTransShuffle global;
    EXPECT_STREQ(global.Deal(), "Gamma");
    // The global pointer is cleared while the manager still exists; left set, it would point at a
    // destroyed object once the test returns.
    SetTransMgr(nullptr);
}

}  // namespace
}  // namespace orvane::test
