// Discovery over temporary plug-in folders of the test modules: the records
// a scan makes, the cache it writes and takes again, the exclusion list,
// duplicates, the helper library, and what makes a cache stale.
#include "PSHostFixture.h"

#include "services/COmbrix_PSHost.h"
#include "services/OmbrixPSPluginExclusions.h"
#include "services/OmbrixPSPluginRecord.h"

#include <elements/CProgress.h>
#include <foundation/CCmFunction.h>

#include <win32/Win32.h>

#include <algorithm>
#include <functional>

namespace fs = std::filesystem;
using namespace orvane::test;

namespace {

const std::string kInvert = Menu("Orvane Tests", "Invert");

class PSPluginScan : public PSHostTest {
protected:
    void InstallSeveral()
    {
        for (const char* module : {"Invert.8bf", "RawFormat.8bi", "Acquire.8ba", "Export.8be", "OldStyle.8bf",
                                   "Underscore.8bf", "Bare.8bf"})
            Install(module);
        Install("TwoPiPLs.8bf", "zsub/TwoPiPLs.8bf");
        WriteBytes(plugins / "Broken.8bf", {'n', 'o', 't', ' ', 'a', ' ', 'l', 'i', 'b'});
        WriteBytes(plugins / "readme.txt", {'x'});
    }
    const sPSPluginRecord* Find(const std::vector<sPSPluginRecord>& records, const std::string& menu)
    {
        for (const sPSPluginRecord& r : records)
            if (menu == r.menuName)
                return &r;
        return nullptr;
    }
    // Puts a marker name into the first record of the cache on disk: a table
    // that shows it came from the cache.
    void MarkCache()
    {
        std::vector<unsigned char> bytes = ReadBytes(Cache());
        ASSERT_GE(bytes.size(), 8 + kPSPluginRecordSize);
        std::memset(&bytes[8], 0, 64);
        std::memcpy(&bytes[8], "From The Cache", 14);
        WriteBytes(Cache(), bytes);
    }
};

// What the scan's display shows: its title, and each advance's label and
// position.
std::vector<std::string> gShown;
long RecordShown(intptr_t, const CCFEntryParms* parms, CCFEntryData*)
{
    auto* progress = reinterpret_cast<CProgress*>(parms->Par0());
    if (!progress)
        return 0;
    if (parms->Value() == CProgress::kListenStarted)
        gShown.push_back(std::string("title ") + progress->Title());
    if (parms->Value() == CProgress::kListenAdvanced)
        gShown.push_back(std::string(progress->Label()) + " " + std::to_string(progress->Position()));
    return 0;
}

TEST_F(PSPluginScan, TheScanShowsEveryModuleItCountsIn)
{
    Install("Acquire.8ba");
    Install("Invert.8bf", "B.8bf");
    Install("Invert.8bf", "C.8bf");  // a duplicate: not counted
    Install("TwoPiPLs.8bf", "D.8bf");
    gShown.clear();
    CProgress::StartThread();
    CCmFunction* listeners = CProgress::ThreadListenersCF();
    ASSERT_NE(listeners, nullptr);
    ASSERT_TRUE(listeners->AddMember(CCFEntry(9, RecordShown, 0, 0)));
    // Every read of the clock is a second later: each step shows.
    Win32SetTestClock(1000);
    Win32SetTestClockAutoStep(1000);
    EXPECT_EQ(COmbrix_PSHost::RegisterPluginsInFolder(0), 0);
    Win32UseSystemClock();
    CCFEntry entry(9, RecordShown, 0, 0);
    listeners->RemoveMember(&entry);
    CProgress::StopThread();
    ASSERT_FALSE(gShown.empty());
    EXPECT_EQ(gShown.front(), "title Looking for plug-ins");
    const std::vector<std::string> steps(gShown.begin() + 1, gShown.end());
    EXPECT_EQ(steps, (std::vector<std::string>{"Test Camera 1", "Invert 2", "Left Twin 3", "Right Twin 4"}));
}

TEST_F(PSPluginScan, EveryModuleOfTheFolderAndItsSubfoldersBecomesARecord)
{
    InstallSeveral();
    ASSERT_EQ(COmbrix_PSHost::RegisterPluginsInFolder(0), 0);
    EXPECT_TRUE(PSPluginTableReady());
    const std::vector<sPSPluginRecord> records = Records();
    // In the walk's order (names sorted, the subfolder where its name falls);
    // the two PiPLs of one file in the order of their numbers.
    EXPECT_EQ(MenuNames(), (std::vector<std::string>{"Test Camera", "Pixel Sum", kInvert, "Old Format",
                                                     Menu("Vintage", "Old Filter"), "Raw Test Picture", "Underscore",
                                                     Menu("Twins", "Left Twin"), "Right Twin"}));
    struct SExpected {
        std::string menu;
        uint32_t kind;
        const char* entry;
        uint32_t modes;
        uint16_t resourceIndex;
        const char* file;
    };
    const uint32_t rgb = PI_MODE_FLAG(PI_MODE_RGB), grey = PI_MODE_FLAG(PI_MODE_GRAYSCALE);
    const SExpected expected[] = {
        {"Test Camera", kPSKindAcquire, "PluginMain", rgb, 0, "Acquire.8ba"},
        {"Pixel Sum", kPSKindExport, "PluginMain", rgb, 0, "Export.8be"},
        {kInvert, kPSKindFilter, "PluginMain", rgb | grey, 0, "Invert.8bf"},
        {"Old Format", kPSKindFormat, "ENTRYPOINT1", rgb | grey, 1, "OldStyle.8bf"},  // modes from its description
        {Menu("Vintage", "Old Filter"), kPSKindFilter, "ENTRYPOINT2", rgb, 2, "OldStyle.8bf"},
        {"Raw Test Picture", kPSKindFormat, "PluginMain", rgb, 0, "RawFormat.8bi"},  // no modes: RGB
        {"Underscore", kPSKindFilter, "NotThere", rgb, 0, "Underscore.8bf"},
        {Menu("Twins", "Left Twin"), kPSKindFilter, "LeftMain", rgb, 0, "zsub/TwoPiPLs.8bf"},
        {"Right Twin", kPSKindAcquire, "RightMain", rgb, 0, "zsub/TwoPiPLs.8bf"},
    };
    for (const SExpected& e : expected) {
        const sPSPluginRecord* r = Find(records, e.menu);
        ASSERT_NE(r, nullptr) << e.menu;
        EXPECT_EQ(r->kind, e.kind) << e.menu;
        EXPECT_STREQ(r->entryName, e.entry) << e.menu;
        EXPECT_EQ(r->modes, e.modes) << e.menu;
        EXPECT_EQ(r->resourceIndex, e.resourceIndex) << e.menu;
        EXPECT_EQ(fs::path(r->fileSpec.path), plugins / e.file) << e.menu;
        EXPECT_EQ(r->fileTime, DosTime(plugins / e.file)) << e.menu;
        EXPECT_EQ(r->compareStamp, int32_t(r->fileTime)) << e.menu;
        EXPECT_EQ(r->enabled, 1) << e.menu;
        EXPECT_EQ(r->loadCount, 0u) << e.menu;
        EXPECT_EQ(r->module, nullptr) << e.menu;
    }
    const sPSPluginRecord* old = Find(records, "Old Format");
    EXPECT_EQ(old->resourceKind, kPSKindFormat);
    EXPECT_EQ(Find(records, Menu("Vintage", "Old Filter"))->resourceKind, kPSKindFilter);
    EXPECT_EQ(old->canRead, 1);
    EXPECT_EQ(old->canWrite, 1);
    EXPECT_EQ(old->maxChannels, 4);
    EXPECT_EQ(old->writeType, PI_FOURCC('O', 'L', 'D', 'F'));
    EXPECT_EQ(old->writeExtensionOld, PI_FOURCC('o', 'l', 'd', ' '));
    ASSERT_EQ(old->readTypeCount, 2);
    EXPECT_EQ(old->readTypes[1], PI_FOURCC('O', 'L', 'D', 'G'));
    // "OLD " and "old " are one extension once lower-cased.
    ASSERT_EQ(old->readExtensionCount, 2);
    EXPECT_EQ(old->readExtensions[0], PI_FOURCC('o', 'l', 'd', ' '));
    EXPECT_EQ(old->readExtensions[1], PI_FOURCC('o', 'l', 'g', ' '));
    const sPSPluginRecord* raw = Find(records, "Raw Test Picture");
    EXPECT_EQ(raw->canRead, 1);
    EXPECT_EQ(raw->readerMenuActive, 1);
    EXPECT_EQ(raw->canWrite, 1);
    ASSERT_EQ(raw->readExtensionCount, 1);
    EXPECT_EQ(raw->readExtensions[0], PI_FOURCC('r', 'a', 'w', ' '));  // lower-cased
    EXPECT_EQ(raw->writeType, PI_FOURCC('O', 'R', 'A', 'W'));         // none given: the first read type
    EXPECT_EQ(raw->writeExtension, PI_FOURCC('r', 'a', 'w', ' '));     // and the first read extension
    EXPECT_EQ(raw->maxChannels, 3);
    EXPECT_TRUE(CTestOmbrixHost::Errors().empty());
}

TEST_F(PSPluginScan, TheCacheHoldsTheTableByteForByteAndIsTakenAgain)
{
    InstallSeveral();
    ASSERT_EQ(COmbrix_PSHost::RegisterPluginsInFolder(0), 0);
    const std::vector<sPSPluginRecord> records = Records();
    const std::vector<unsigned char> cache = ReadBytes(Cache());
    ASSERT_EQ(cache.size(), 8 + kPSPluginRecordSize * records.size());
    EXPECT_EQ(cache[0], 2);
    EXPECT_EQ(cache[4], records.size());
    for (size_t i = 0; i < records.size(); ++i) {
        std::vector<unsigned char> one(kPSPluginRecordSize);
        PSPluginRecordToBytes(records[i], one.data());
        EXPECT_TRUE(std::equal(one.begin(), one.end(), cache.begin() + 8 + long(i * kPSPluginRecordSize))) << i;
    }
    NewProcess();
    MarkCache();
    EXPECT_EQ(EnsurePSPluginTable(), 0);
    ASSERT_TRUE(PSPluginTableReady());
    std::vector<std::string> names = MenuNames();
    ASSERT_EQ(names.size(), records.size());
    EXPECT_EQ(names[0], "From The Cache");
    EXPECT_EQ(names[1], records[1].menuName);
}

TEST_F(PSPluginScan, ADamagedCacheIsRebuiltByAScan)
{
    Install("Invert.8bf");
    Install("Acquire.8ba");
    ASSERT_EQ(COmbrix_PSHost::RegisterPluginsInFolder(0), 0);
    const std::vector<std::string> scanned = MenuNames();
    MarkCache();
    const std::vector<unsigned char> good = ReadBytes(Cache());
    struct SCase {
        const char* fault;
        std::function<void(std::vector<unsigned char>&)> damage;
    };
    const SCase cases[] = {
        {"one byte short", [](auto& b) { b.pop_back(); }},
        {"one byte too many", [](auto& b) { b.push_back(0); }},
        {"a record short of its count", [](auto& b) { b.resize(b.size() - kPSPluginRecordSize); }},
        {"a count past the records", [](auto& b) { b[4] = 3; }},
        {"a negative count", [](auto& b) { b[4] = b[5] = b[6] = b[7] = 0xFF; }},
        {"version 1", [](auto& b) { b[0] = 1; }},
        {"only the head's start", [](auto& b) { b.resize(5); }},
        {"empty", [](auto& b) { b.clear(); }},
    };
    for (const SCase& c : cases) {
        std::vector<unsigned char> bytes = good;
        c.damage(bytes);
        WriteBytes(Cache(), bytes);
        NewProcess();
        EXPECT_EQ(EnsurePSPluginTable(), 0);
        EXPECT_EQ(MenuNames(), scanned) << c.fault;
        EXPECT_EQ(ReadBytes(Cache()).size(), 8 + 2 * kPSPluginRecordSize) << c.fault;  // written afresh
    }
}

// The cache's record count at its limit and one past, from bytes of the
// size the count asks; a file one byte larger than the largest cache is
// refused before it is read.
TEST_F(PSPluginScan, TheCacheRecordCountAtItsLimitAndOnePast)
{
    for (const long count : {kPSPluginMaxRecords, kPSPluginMaxRecords + 1}) {
        std::vector<unsigned char> bytes(kPSPluginCacheHeadSize + size_t(count) * kPSPluginRecordSize, 0);
        bytes[0] = uint8_t(kPSPluginCacheVersion);
        for (int i = 0; i < 4; ++i)
            bytes[4 + size_t(i)] = uint8_t(uint32_t(count) >> (8 * i));
        EXPECT_EQ(ReadPSPluginCacheBytes(bytes.data(), bytes.size()),
                  count > kPSPluginMaxRecords ? long(kUlvraErrDamaged) : 0L)
            << count;
        EXPECT_EQ(PSPluginScanCount(), count > kPSPluginMaxRecords ? 0 : count) << count;
        FreePSPluginScanBuffer();
        if (count > kPSPluginMaxRecords) {
            bytes.resize(kPSPluginCacheHeadSize + size_t(kPSPluginMaxRecords) * kPSPluginRecordSize + 1);
            WriteBytes(Cache(), bytes);
            EXPECT_EQ(ReadPSPluginCacheFile(SpecOf(Cache().string())), kUlvraErrDamaged);
            EXPECT_EQ(PSPluginScanCount(), 0);
        }
    }
    std::filesystem::remove(Cache());
}

TEST_F(PSPluginScan, ACacheOlderThanTheExclusionListIsIgnored)
{
    Install("Invert.8bf");
    ASSERT_EQ(COmbrix_PSHost::RegisterPluginsInFolder(0), 0);
    MarkCache();
    WriteBytes(plugins / "pspluginexceptionswindows.txt", {'x', '\n'});
    ShiftFileTime(Cache(), -10);
    NewProcess();
    EnsurePSPluginTable();
    EXPECT_EQ(MenuNames(), std::vector<std::string>{kInvert});
    // The scan wrote it again, newer than the list: the next process takes it.
    MarkCache();
    NewProcess();
    EnsurePSPluginTable();
    EXPECT_EQ(MenuNames(), std::vector<std::string>{"From The Cache"});
}

TEST_F(PSPluginScan, AModuleAddedOrRemovedMakesTheCacheStale)
{
    Install("Invert.8bf");
    Install("Acquire.8ba");
    WriteBytes(plugins / "Broken.8bf", {'x'});
    WriteBytes(plugins / "pspluginexceptionswindows.txt", {'I', 'n', 'v', 'e', 'r', 't', '.', '8', 'b', 'f', '\n'});
    ASSERT_EQ(COmbrix_PSHost::RegisterPluginsInFolder(0), 0);
    EXPECT_EQ(MenuNames(), std::vector<std::string>{"Test Camera"});
    // Files without records that were there before the cache (a broken file,
    // an excluded module) leave it good.
    MarkCache();
    NewProcess();
    EnsurePSPluginTable();
    EXPECT_EQ(MenuNames(), std::vector<std::string>{"From The Cache"});

    MarkCache();
    Install("Export.8be");
    NewProcess();
    EnsurePSPluginTable();
    EXPECT_EQ(MenuNames(), (std::vector<std::string>{"Test Camera", "Pixel Sum"}));

    MarkCache();
    fs::remove(plugins / "Acquire.8ba");
    NewProcess();
    EnsurePSPluginTable();
    EXPECT_EQ(MenuNames(), std::vector<std::string>{"Pixel Sum"});
}

TEST_F(PSPluginScan, ACancelledScanKeepsWhatItFoundButIsNotCached)
{
    Install("Invert.8bf", "A1.8bf");
    Install("Acquire.8ba", "A2.8ba");
    for (int i = 0; i < 40; ++i) {
        std::string name = "z";
        name.append(std::to_string(i)).append(".txt");
        WriteBytes(plugins / name, {'x'});
    }
    WriteBytes(Cache(), {2, 0, 0, 0, 0, 0, 0, 0});  // an earlier cache, of no modules
    // The walks ask for a cancel when the count before an entry is a
    // multiple of 32, counted across walks: one entry walked before the scan
    // puts the next question past the two modules.
    const fs::path other = host.Root() / "other";
    fs::create_directories(other);
    WriteBytes(other / "x.txt", {'x'});
    const FSSpec otherFolder = SpecOf(other.string() + "/");
    EXPECT_EQ(WalkFolderFiles(&otherFolder, nullptr, [](const FSSpec*, void*) { return 0L; }, nullptr, 0), 0);
    // The clock stands still: only the walk asks.
    Win32SetTestClock(1000);
    CTestOmbrixHost::Cancel() = true;
    EXPECT_EQ(COmbrix_PSHost::RegisterPluginsInFolder(0), 0);
    CTestOmbrixHost::Cancel() = false;
    Win32UseSystemClock();
    EXPECT_TRUE(PSPluginScanCancelled());
    EXPECT_TRUE(PSPluginTableReady());
    EXPECT_EQ(MenuNames(), (std::vector<std::string>{kInvert, "Test Camera"}));
    EXPECT_EQ(ReadBytes(Cache()), (std::vector<unsigned char>{2, 0, 0, 0, 0, 0, 0, 0}));
    // A scan that runs to its end writes it.
    ASSERT_EQ(COmbrix_PSHost::RegisterPluginsInFolder(0), 0);
    EXPECT_FALSE(PSPluginScanCancelled());
    EXPECT_EQ(ReadBytes(Cache()).size(), 8 + 2 * kPSPluginRecordSize);
}

TEST_F(PSPluginScan, AScanThatFindsNothingLeavesAnEarlierCache)
{
    WriteBytes(Cache(), {2, 0, 0, 0, 0, 0, 0, 0});
    ASSERT_EQ(COmbrix_PSHost::RegisterPluginsInFolder(0), 0);
    EXPECT_TRUE(PSPluginTableReady());
    EXPECT_TRUE(Records().empty());
    EXPECT_EQ(ReadBytes(Cache()), (std::vector<unsigned char>{2, 0, 0, 0, 0, 0, 0, 0}));
}

TEST_F(PSPluginScan, OfTwoModulesOfOneNameTheNewerFileIsKept)
{
    const fs::path a = Install("Invert.8bf", "A.8bf");
    const fs::path b = Install("Invert.8bf", "B.8bf");
    struct SCase {
        int aShift, bShift;
        const char* kept;
    };
    const SCase cases[] = {
        {0, 10, "B.8bf"},  // the later one is found second
        {20, 0, "A.8bf"},  // the later one is found first
        {0, 0, "A.8bf"},   // equal times keep the first
    };
    const auto base = fs::last_write_time(a);
    for (const SCase& c : cases) {
        fs::last_write_time(a, base + std::chrono::seconds(c.aShift));
        fs::last_write_time(b, base + std::chrono::seconds(c.bShift));
        ASSERT_EQ(COmbrix_PSHost::RegisterPluginsInFolder(0), 0);
        const std::vector<sPSPluginRecord> records = Records();
        ASSERT_EQ(records.size(), 1u) << c.kept;
        EXPECT_EQ(fs::path(records[0].fileSpec.path).filename(), c.kept);
    }
}

TEST_F(PSPluginScan, FilterFilesAreLeftOutWhileFilterModulesAreSwitchedOff)
{
    struct SCase {
        const char* name;
        bool on, off;
    };
    const SCase cases[] = {
        {"Invert.8bf", true, false}, {"INVERT.8BF", true, false}, {"x.8bfx", true, false},  // later letters not looked at
        {"x.8ba", true, true},       {"x.8BE", true, true},       {"x.8bi", true, true},
        {"x.8bp", true, true},       {"x.8bx", false, false},     {"x.9bf", false, false},
        {"x.8b", false, false},      {"x.8bf.rsrc", false, false}, {"noextension", false, false},
        {"x.txt", false, false},     {"x.8Bf", true, false},
    };
    for (const SCase& c : cases) {
        COmbrix_Options::Set_Option_EnablePSFilterPlugins(1);
        EXPECT_EQ(IsPSPluginFileName(c.name), c.on) << c.name;
        COmbrix_Options::Set_Option_EnablePSFilterPlugins(0);
        EXPECT_EQ(IsPSPluginFileName(c.name), c.off) << c.name;
    }
    Install("Invert.8bf");
    Install("Acquire.8ba");
    Install("TwoPiPLs.8bf");
    ASSERT_EQ(COmbrix_PSHost::RegisterPluginsInFolder(0), 0);
    EXPECT_EQ(MenuNames(), std::vector<std::string>{"Test Camera"});
}

TEST_F(PSPluginScan, AModuleThatNeedsTheHelperLoadsOnceTheRegistryNamesIt)
{
    Install("NeedsHelper.8bf");
    ASSERT_EQ(COmbrix_PSHost::RegisterPluginsInFolder(0), 0);
    EXPECT_TRUE(Records().empty());
    EXPECT_TRUE(CTestOmbrixHost::Errors().empty());  // without a helper the module is passed over
    EXPECT_EQ(PluginHelperLibrary(), nullptr);

    NewProcess();
    RegisterHelper();
    Install("NeedsMissing.8bf");
    ASSERT_EQ(COmbrix_PSHost::RegisterPluginsInFolder(0), 0);
    EXPECT_NE(PluginHelperLibrary(), nullptr);
    EXPECT_EQ(MenuNames(), std::vector<std::string>{Menu("Orvane Tests", "Needs Helper")});
    // A module that needs another library still: the user is told which.
    ASSERT_EQ(CTestOmbrixHost::Errors().size(), 1u);
    EXPECT_EQ(CTestOmbrixHost::Errors()[0],
              "This plug-in could not be loaded because a library it needs is missing: " +
                  (plugins / "NeedsMissing.8bf").string());
}

// ---- the exclusion list ------------------------------------------------------------------

TEST(PSPluginExclusions, LinesGiveNamesAndConditions)
{
    const std::string text =
        "Foo.8BF\r\n"
        "\x01\x02\n"
        "   \n"
        "Less.8bf [<=5.0]\n"
        "Not.8bf [!5.0]\r"
        "Blank.8bf [5.0] \n"
        "Five.8bf [5]\n"
        "Half.8bf [5.5]\n"
        "Small.8bf [4.01]\n"
        "Ten.8bf   [>10.5]\n"
        "Long.8bf [123456789.5]\n"
        "Wide.8bf [12345678901]\n"
        "Zero.8bf [0]\n"
        "Mixed.8bf [<>5]\n"
        "[5.0]\n"
        "Last.8bf";
    ParsePSPluginExclusionText(text.data(), text.size());
    struct SCase {
        const char* name;
        int32_t number;
        bool hasNumber, less, greater, notEqual, equal;
    };
    const SCase expected[] = {
        {"Foo.8BF", 0, false, false, false, false, false},
        {"Less.8bf", 0x500, true, true, false, false, true},
        {"Not.8bf", 0x500, true, false, false, true, false},
        {"Blank.8bf [5.0]", 0, false, false, false, false, false},  // a blank after ']': no condition
        {"Five.8bf", 0x500, true, false, false, false, false},
        {"Half.8bf", 0x550, true, false, false, false, false},
        {"Small.8bf", 0x401, true, false, false, false, false},
        {"Ten.8bf", 0x1050, true, false, true, false, false},
        {"Long.8bf", int32_t(0x45678950), true, false, false, false, false},  // 8 hexadecimal digits at most
        {"Wide.8bf", int32_t(0x67890100), true, false, false, false, false},
        {"Zero.8bf", 0, false, false, false, false, false},
        {"Mixed.8bf", 0x500, true, true, true, false, false},
        {"", 0x500, true, false, false, false, false},
        {"Last.8bf", 0, false, false, false, false, false},
    };
    ASSERT_EQ(PSPluginExclusionCount(), long(std::size(expected)));
    const sPSPluginExclusion* entries = PSPluginExclusions();
    for (size_t i = 0; i < std::size(expected); ++i) {
        const SCase& e = expected[i];
        EXPECT_STREQ(entries[i].name, e.name) << i;
        EXPECT_EQ(entries[i].number, e.number) << e.name;
        EXPECT_EQ(entries[i].hasNumber != 0, e.hasNumber) << e.name;
        EXPECT_EQ(entries[i].less != 0, e.less) << e.name;
        EXPECT_EQ(entries[i].greater != 0, e.greater) << e.name;
        EXPECT_EQ(entries[i].notEqual != 0, e.notEqual) << e.name;
        EXPECT_EQ(entries[i].equal != 0, e.equal) << e.name;
    }
    FreePSPluginExclusions();
}

TEST(PSPluginExclusions, ConditionsCompareTheModulesFileTime)
{
    // A file time of today, and one equal to a version-like number.
    const int32_t today = int32_t(0x5A2B1C3D), small = 0x500;
    struct SCase {
        const char* line;
        int32_t stamp;
        bool allowed;
    };
    const SCase cases[] = {
        {"foo.8bf", today, false},           // no number: always, any case of the name
        {"Foo.8BF [<=5.0]", today, true},    // file times exceed 0x500
        {"Foo.8BF [<5.0]", today, true},
        {"Foo.8BF [!5.0]", today, false},
        {"Foo.8BF [>5.0]", today, false},
        {"Foo.8BF [>=5.0]", today, false},
        {"Foo.8BF [5.0]", today, true},
        {"Foo.8BF [=5.0]", today, true},
        {"Foo.8BF [5.0]", small, false},
        {"Foo.8BF [<=5.0]", small, false},
        {"Foo.8BF [<5.0]", small, true},
        {"Foo.8BF [>=5.0]", small, false},
        {"Foo.8BF [!5.0]", small, true},
        {"Foo.8BF [<>5.0]", small, true},    // any other combination: never
        {"Foo.8BF [!<5.0]", small, true},
        {"Foo.8BF [5.0] ", small, true},     // the name holds the bracket
        {"Bar.8BF", today, true},            // another module
        {"Foo.8BF [0.0]", today, false},     // a number of 0 is no number
    };
    sPSPluginRecord record;
    ClearPSPluginRecord(record);
    std::strcpy(record.fileSpec.path, "/plugins/Foo.8BF");
    for (const SCase& c : cases) {
        ParsePSPluginExclusionText(c.line, std::strlen(c.line));
        record.compareStamp = c.stamp;
        EXPECT_EQ(IsPSPluginAllowed(&record), c.allowed) << c.line << " " << c.stamp;
    }
    FreePSPluginExclusions();
    EXPECT_TRUE(IsPSPluginAllowed(&record));  // no list
}

TEST_F(PSPluginScan, TheExclusionListLeavesModulesOut)
{
    Install("Invert.8bf");
    Install("Underscore.8bf");
    Install("Export.8be");
    Install("Acquire.8ba");
    const std::string list = "invert.8BF\nUnderscore.8bf [!5.0]\nExport.8be [<=5.0]\n";
    WriteBytes(plugins / "pspluginexceptionswindows.txt", std::vector<unsigned char>(list.begin(), list.end()));
    ASSERT_EQ(COmbrix_PSHost::RegisterPluginsInFolder(0), 0);
    EXPECT_EQ(MenuNames(), (std::vector<std::string>{"Test Camera", "Pixel Sum"}));
    EXPECT_EQ(PSPluginExclusionCount(), 3);
}

}  // namespace
