#include "OmbrixTestHost.h"
#include "TestAppl.h"

#include "frame/OmbrixFrame.h"
#include "frame/OmbrixSettings.h"
#include "frame/COmbrix_Options.h"

#include <elements/CProgress.h>

#include <foundation/CCmFunction.h>
#include <foundation/CMemRecover.h>

#include <win32/Win32.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using orvane::test::CTestOmbrixHost;
using orvane::test::SpecOf;

// An application object for the library's data environment to register with
// for memory recovery; made before the host, so that the host closes the
// library's texts before the application goes.
struct CWithAppl {
    CWithAppl()
    {
        UlvraSysInitialize_(0, 1);
        appl = std::make_unique<orvane::test::TestAppl>();
    }
    ~CWithAppl()
    {
        appl.reset();
        UlvraSysTerminate_(0);
    }
    CWithAppl(const CWithAppl&) = delete;
    CWithAppl& operator=(const CWithAppl&) = delete;
    std::unique_ptr<orvane::test::TestAppl> appl;
};

void WriteDataFile(const CTestOmbrixHost& host, const std::string& body)
{
    fs::create_directories(host.App() / "keloos" / "data");
    std::string text = "orvane-resources 1\n" + body;
    orvane::test::WriteBytes(host.App() / "keloos" / "data" / "ombrix.dat",
                             std::vector<unsigned char>(text.begin(), text.end()));
}

std::string Load(long list, long entry, const char* fallback, long* result = nullptr, unsigned long size = 64)
{
    char buffer[256];
    std::memset(buffer, 'x', sizeof buffer);
    long r = LoadOmbrixString(buffer, list, entry, size, fallback);
    if (result)
        *result = r;
    return buffer;
}

TEST(OmbrixTexts, LoadedWithTheirFallbacks)
{
    CWithAppl app;
    CTestOmbrixHost host;
    long r = 0;
    EXPECT_EQ(Load(180, 1, "fallback", &r), "fallback");  // no data file yet
    EXPECT_EQ(r, -43);
    EXPECT_EQ(Load(180, 1, nullptr, &r), "");
    host.InstallDataFile();  // a missing file is looked for again

    struct Case {
        long list, entry;
        const char* fallback;
        const char* text;
        long result;
    } cases[] = {
        {180, 1, "fallback", "Reading ", 0},
        {151, 4, nullptr, "keloos", 0},
        {151, 0, "fallback", "", 0},       // an empty entry is a text
        {180, 3, "fallback", "fallback", 1},  // past the last entry
        {180, -1, "fallback", "fallback", 1},
        {999, 0, "fallback", "fallback", 9},  // no such list
        {999, 0, nullptr, "", 9},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Load(c.list, c.entry, c.fallback, &r), c.text) << c.list << "/" << c.entry;
        EXPECT_EQ(r, c.result) << c.list << "/" << c.entry;
    }
    EXPECT_EQ(Load(190, 1, nullptr, &r, 10), "This file");  // bounded, terminated
    EXPECT_STREQ(GetOmbrixBaseFolderName(), "keloos");
}

TEST(OmbrixTexts, MacCharactersBecomeWindowsOnesAndNamedListsFallBack)
{
    CWithAppl app;
    CTestOmbrixHost host;
    char buffer[64] = "untouched";
    EXPECT_EQ(LoadNamedOmbrixString(buffer, "names", 0, sizeof buffer, "default"), 0);
    EXPECT_STREQ(buffer, "untouched");  // no data file: left alone
    WriteDataFile(host, "texts 7 \"names\" {\n  0 \"Caf\xC3\xA9 \xE2\x80\xA6\"\n}\n");
    EXPECT_EQ(Load(7, 0, nullptr), "Caf\xE9 \x85");  // é and the ellipsis in the Windows set
    EXPECT_EQ(LoadNamedOmbrixString(buffer, "names", 0, sizeof buffer, "default"), 0);
    EXPECT_STREQ(buffer, "Caf\xE9 \x85");
    EXPECT_EQ(LoadNamedOmbrixString(buffer, "names", 5, sizeof buffer, "default"), 0);
    EXPECT_STREQ(buffer, "default");
    EXPECT_EQ(LoadNamedOmbrixString(buffer, "other", 0, sizeof buffer, "default"), 0);
    EXPECT_STREQ(buffer, "default");

    // The file stays open: a changed file is not read again.
    WriteDataFile(host, "texts 7 \"names\" {\n  0 \"changed\"\n}\n");
    EXPECT_EQ(Load(7, 0, nullptr), "Caf\xE9 \x85");
    CloseOmbrixTexts();
    EXPECT_EQ(Load(7, 0, nullptr), "changed");
}

TEST(OmbrixTexts, InitializationLoadsOverTheProgramsSettings)
{
    CWithAppl app;
    CTestOmbrixHost host;
    host.InstallDataFile();
    COmbrix_Strings::Set_ApplicationName_String("Set by the program");
    COmbrix_Strings::Set_Application_Signature("ABCDEFG");
    EXPECT_STREQ(OmbrixSettings().signature, "ABCD");
    InitializeOmbrixTexts();
    const SOmbrixSettings& s = OmbrixSettings();
    EXPECT_STREQ(s.applicationName, "Orvane");
    EXPECT_STREQ(s.signature, "ORVN");
    EXPECT_EQ(std::memcmp(&s.signatureCode, "ORVN", 4), 0);
    EXPECT_STREQ(s.readingPrefix, "Reading ");
    EXPECT_STREQ(s.pictureFolder, "pictures");
    EXPECT_STREQ(s.shortcutPrefix, "Shortcut to ");
    EXPECT_STREQ(s.pluginPopup, "Add Plug-in Folder...");
    EXPECT_STREQ(s.popupTexts[3], "Save As...");
    EXPECT_STREQ(s.popupTexts[6], "Print...");
    EXPECT_STREQ(s.macPathName, ":keloos:os:ombrix");
    // The shipped signature turns the two plug-in options over.
    EXPECT_EQ(OmbrixOptions().enablePSFilterPlugins, 0);
    EXPECT_EQ(OmbrixOptions().alwaysSavePSImportedImagesToTempFile, 1);

    COmbrix_Strings::Set_ApplicationName_String("again");
    InitializeOmbrixTexts();  // once only
    EXPECT_STREQ(s.applicationName, "again");
}

TEST(OmbrixTexts, TheDataFileIsOpenedOnceAndKeptUntilTheLibraryCloses)
{
    CWithAppl app;
    CTestOmbrixHost host;
    WriteDataFile(host, "texts 180 {\n0 \"Printing\"\n1 \"broken\n");
    long r = 0;
    EXPECT_EQ(Load(180, 0, "fallback", &r), "fallback");
    EXPECT_EQ(r, 2);  // the reader's code; tried again at the next call
    WriteDataFile(host, "texts 180 {\n0 \"Printing\"\n}\n");
    EXPECT_EQ(Load(180, 0, nullptr, &r), "Printing");
    EXPECT_EQ(r, 0);

    // The file is not read again, also after the memory of its lists went.
    WriteDataFile(host, "texts 180 {\n0 \"Changed\"\n}\n");
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Load(180, 0, nullptr, &r), "Printing");
    unsigned long freed = 0;
    ASSERT_TRUE(app.appl->MemRecoverCF().RecoverAllMem(freed));
    EXPECT_EQ(Load(180, 0, nullptr, &r), "Printing");

    CloseOmbrixTexts();
    EXPECT_EQ(Load(180, 0, nullptr, &r), "Changed");
}

TEST(OmbrixTexts, WithoutTheDataFileOnlyFallbacksRemain)
{
    CWithAppl app;
    CTestOmbrixHost host;
    COmbrix_Strings::Set_ApplicationName_String("Set by the program");
    InitializeOmbrixTexts();
    const SOmbrixSettings& s = OmbrixSettings();
    EXPECT_STREQ(s.applicationName, "");
    EXPECT_STREQ(s.readingPrefix, "");
    EXPECT_STREQ(s.pluginPopup, "");  // no "..." after an empty text
    EXPECT_STREQ(s.macPathName, ":keloos:os:ombrix");
    EXPECT_STREQ(s.language, "English");
    EXPECT_STREQ(s.popupTexts[5], "Page Setup...");
    EXPECT_EQ(OmbrixOptions().enablePSFilterPlugins, 1);
}

TEST(OmbrixTexts, SignaturesThatTurnThePluginOptionsOver)
{
    struct Case {
        const char* signature;
        bool turned;
    } cases[] = {{"ORVN", true}, {"Orvn", true}, {"NVRO", true}, {"nvrO", true}, {"ORVM", false},
                 {"orvn", false}, {"Kelo", false}};
    for (const Case& c : cases) {
        CWithAppl app;
    CTestOmbrixHost host;
        WriteDataFile(host, std::string("texts 152 {\n 0 \"\"\n 1 \"") + c.signature + "\"\n}\n");
        COmbrix_Options::Set_Option_EnablePSFilterPlugins(1);
        COmbrix_Options::Set_Option_AlwaysSavePSImportedImagesToTempFile(0);
        InitializeOmbrixTexts();
        EXPECT_EQ(OmbrixOptions().enablePSFilterPlugins, c.turned ? 0 : 1) << c.signature;
        EXPECT_EQ(OmbrixOptions().alwaysSavePSImportedImagesToTempFile, c.turned ? 1 : 0) << c.signature;
    }
}

TEST(OmbrixLabels, PrefixAndNameOrPrefixAndEllipsis)
{
    CWithAppl app;
    CTestOmbrixHost host;
    std::strcpy(OmbrixSettings().readingPrefix, "Reading ");
    std::strcpy(OmbrixSettings().writingPrefix, "Writing ");
    char label[64];
    MakeReadingLabel(SpecOf("/pics/holiday.jpg"), label, sizeof label);
    EXPECT_STREQ(label, "Reading holiday.jpg");
    MakeWritingLabel(SpecOf("/pics/" + std::string(20, 'n')), label, sizeof label);
    EXPECT_EQ(std::string(label), "Writing " + std::string(20, 'n'));  // 28 characters: kept
    MakeReadingLabel(SpecOf("/pics/" + std::string(21, 'n')), label, sizeof label);
    EXPECT_STREQ(label, "Reading ...");
    MakeReadingLabel(SpecOf("/pics/" + std::string(36, 'n') + ".jpg"), label, sizeof label);
    EXPECT_STREQ(label, "Reading ...");
    MakeReadingLabel(SpecOf("/pics/holiday.jpg"), label, 12);
    EXPECT_STREQ(label, "Reading hol");
}

TEST(OmbrixErrors, ShownThroughTheApplicationWithTheLibrarysTexts)
{
    CWithAppl app;
    CTestOmbrixHost host;
    host.InstallDataFile();
    NotifyOmbrixStringError(191, 1, "fallback");
    NotifyOmbrixStringError(191, 99, "fallback");
    NotifyAppError("plain");
    EXPECT_EQ(CTestOmbrixHost::Errors(),
              (std::vector<std::string>{"The pictures could not be sent.", "fallback", "plain"}));
}

// Counts the listener calls that tell of an ended progress.
long gEnded = 0;
long CountEnded(intptr_t, const CCFEntryParms* parms, CCFEntryData*)
{
    if (parms->Value() == CProgress::kListenNewText)
        ++gEnded;
    return 0;
}

struct ThrottledProgress : ::testing::Test {
    void SetUp() override { Win32SetTestClock(100000); }
    void TearDown() override
    {
        Win32UseSystemClock();
        CProgress::StopThread();
    }
    CWithAppl app;
    CTestOmbrixHost host;
};

TEST_F(ThrottledProgress, DisabledProgressMakesNoWindow)
{
    GlobalProgressDisable(1);
    sProgressThrottle r;
    EXPECT_EQ(BeginThrottledProgress(r, 10, "title"), 0);
    EXPECT_EQ(r.progress, nullptr);
    EXPECT_EQ(r.total, 0);  // left untouched
    EXPECT_EQ(StepThrottledProgress(&r), 0);
    EXPECT_EQ(StepThrottledProgress(nullptr), 0);
    EXPECT_EQ(NewProgress(5, "t"), nullptr);
    EXPECT_EQ(CProgress::ActiveLevel(), -1);
}

TEST_F(ThrottledProgress, WindowUpdatesAtMostEvery800Milliseconds)
{
    sProgressThrottle r;
    ASSERT_EQ(BeginThrottledProgress(r, 10, "title"), 0);
    ASSERT_NE(r.progress, nullptr);
    EXPECT_EQ(r.displayedLabel, r.currentLabel);
    const char* label = "row";
    r.currentLabel = label;
    r.currentPosition = 1;
    Win32StepTestClock(100);
    EXPECT_EQ(StepThrottledProgress(&r), 0);
    r.currentPosition = 2;
    Win32StepTestClock(100);
    EXPECT_EQ(StepThrottledProgress(&r), 0);
    EXPECT_EQ(r.progress->Position(), 0u);  // 200 ms: not yet
    Win32StepTestClock(601);
    EXPECT_EQ(StepThrottledProgress(&r), 0);
    EXPECT_EQ(r.progress->Position(), 2u);
    EXPECT_STREQ(r.progress->Label(), "row");
    EXPECT_EQ(r.displayedPosition, 2);
    r.currentPosition = 3;
    Win32StepTestClock(100);
    EXPECT_EQ(StepThrottledProgress(&r), 0);
    EXPECT_EQ(r.progress->Position(), 2u);  // 100 ms after the update
    Win32StepTestClock(701);
    EXPECT_EQ(StepThrottledProgress(&r), 0);
    EXPECT_EQ(r.progress->Position(), 3u);
    EndThrottledProgress(&r);
    EXPECT_EQ(r.progress, nullptr);
    EXPECT_EQ(CProgress::ActiveLevel(), -1);
}

TEST_F(ThrottledProgress, CancelIsPolledEvery300MillisecondsAndHoldsWhileDown)
{
    sProgressThrottle r;
    ASSERT_EQ(BeginThrottledProgress(r, 10, "title"), 0);
    CTestOmbrixHost::Cancel() = true;
    Win32StepTestClock(200);
    EXPECT_EQ(StepThrottledProgress(&r), 0);  // no poll yet
    Win32StepTestClock(101);
    EXPECT_EQ(StepThrottledProgress(&r), 24);
    EXPECT_EQ(StepThrottledProgress(&r), 24);  // the poll time was not advanced
    CTestOmbrixHost::Cancel() = false;
    EXPECT_EQ(StepThrottledProgress(&r), 0);
    CTestOmbrixHost::Cancel() = true;
    Win32StepTestClock(100);
    EXPECT_EQ(StepThrottledProgress(&r), 0);  // polled 100 ms ago
    EndThrottledProgress(&r);
}

TEST_F(ThrottledProgress, FailedStartIsReportedNotTakenForACancel)
{
    std::vector<std::unique_ptr<CProgress>> levels;
    for (long i = 0; i < CProgress::kMaxLevels; ++i)
        levels.emplace_back(new CProgress(1, "level", 0));
    CProgress extra(1, "one too many", 0);
    EXPECT_EQ(extra.Result(), 23);
    EXPECT_EQ(NewProgress(1, "t"), nullptr);
    sProgressThrottle r;
    EXPECT_EQ(BeginThrottledProgress(r, 10, "title"), 9);
    EXPECT_EQ(r.progress, nullptr);
    EXPECT_EQ(StepThrottledProgress(&r), 9);
    levels.clear();
    EXPECT_EQ(CProgress::ActiveLevel(), -1);
}

TEST_F(ThrottledProgress, EndingTellsTheListenersWhileTheDisplayRuns)
{
    CCmFunction* listeners = CProgress::ThreadListenersCF();
    ASSERT_NE(listeners, nullptr);
    ASSERT_TRUE(listeners->AddMember(CCFEntry(1, CountEnded, 0, 0)));
    gEnded = 0;
    sProgressThrottle r;
    BeginThrottledProgress(r, 3, "title");
    EndThrottledProgress(&r);
    EXPECT_EQ(gEnded, 0);  // no display
    CProgress::StartThread();
    BeginThrottledProgress(r, 3, "title");
    EndThrottledProgress(&r);
    EXPECT_EQ(gEnded, 1);
    CProgress* plain = NewProgress(4, "plain");
    ASSERT_NE(plain, nullptr);
    AdvanceProgressTo(plain, "half", 2);
    EXPECT_EQ(plain->Position(), 2u);
    AdvanceProgressTo(plain, "back", 1);  // behind: only the label changes
    EXPECT_EQ(plain->Position(), 2u);
    EXPECT_STREQ(plain->Label(), "back");
    EXPECT_EQ(gEnded, 3);  // and the two new labels
    EndProgress(plain);
    EndProgress(nullptr);
    EXPECT_EQ(gEnded, 5);
    CCFEntry entry(1, CountEnded, 0, 0);
    listeners->RemoveMember(&entry);
}

TEST(OmbrixOptions, StartValuesAndSetters)
{
    ResetOmbrixOptions();
    const SOmbrixOptions& o = OmbrixOptions();
    EXPECT_EQ(o.enablePSFilterPlugins, 1);
    EXPECT_EQ(o.alwaysSavePSImportedImagesToTempFile, 0);
    EXPECT_EQ(o.acceptFirstImageAndIgnoreTheRest, 0);
    EXPECT_EQ(o.folderwalkSubfolders, 0);
    EXPECT_EQ(o.printGreetingCards, 1);
    EXPECT_EQ(o.enablePrintToFile, 0);
    COmbrix_Options::Set_Option_ForMultipleImageAcquire_AcceptFirstImageAndIgnoreTheRest(1);
    COmbrix_Options::Set_Option_FolderwalkSubfolders(1);
    COmbrix_Options::Set_Option_PrintGreetingCards(0);
    COmbrix_Options::Set_Option_EnablePrintToFile(1);
    EXPECT_EQ(o.acceptFirstImageAndIgnoreTheRest, 1);
    EXPECT_EQ(o.folderwalkSubfolders, 1);
    EXPECT_EQ(o.printGreetingCards, 0);
    EXPECT_EQ(o.enablePrintToFile, 1);
    ResetOmbrixOptions();
}

TEST(OmbrixFileLayer, NumberedFileSpecsSkipNamesInUse)
{
    CWithAppl app;
    CTestOmbrixHost host;
    orvane::test::WriteBytes(host.App() / "Picture 001.jpg", {1});
    FSSpec folder = SpecOf(host.AppFile("x"));
    FSSpec out{};
    ASSERT_EQ(MakeNumberedFileSpec("Picture", 0, ".jpg", 0, folder, out), 0);
    EXPECT_EQ(fs::path(out.path).filename(), "Picture 002.jpg");
    ASSERT_EQ(MakeNumberedFileSpec("Scan", 0, ".tif", 41, folder, out), 0);
    EXPECT_EQ(fs::path(out.path).filename(), "Scan 042.tif");
}

}  // namespace
