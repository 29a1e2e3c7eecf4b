#include "shell/WinMain.h"

#include "ZavidezaTestSupport.h"

#include "ChildProcess.h"

#include <foundation/CAppl.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace orvane::test {
namespace {

// The first program of the user: a real application object that runs its
// loop and says what reached it.
class FirstInstance : public TestZavideza {
public:
    long DispatchWindowsMessage(CPlatformData& data) override
    {
        if (data.Message() == WM_USER) {
            std::printf("instance: WM_USER %llu %lld\n", static_cast<unsigned long long>(data.WParam()),
                        static_cast<long long>(data.LParam()));
            std::fflush(stdout);
        }
        return TestZavideza::DispatchWindowsMessage(data);
    }
};

TEST(ProgramStart, TheArgumentsBecomeACommandLineOfWholePaths)
{
    // Start-up moves the current folder to the program's before the files
    // are opened: a relative name is made whole first.
    const std::string here = std::filesystem::current_path().string();
    const char* argv[] = {"orvane", "trip.shw", "/shows/my trip.sas", "pictures/../beach.bmp", ""};
    EXPECT_EQ(CommandLineOf(5, argv), here + "/trip.shw \"/shows/my trip.sas\" " + here + "/beach.bmp");
    EXPECT_EQ(CommandLineOf(1, argv), "");
}

TEST(ProgramStart, WithoutADisplayTheProgramSaysSoAndEndsWithoutAnApplication)
{
    TempDir runtime;
    const ScopedEnv alone("XDG_RUNTIME_DIR", runtime.Path().c_str());
    // The display could not be opened: the presenter is the headless one.
    Win32SelectPresenter(kWin32PresenterHeadless);
    {
        const ScopedEnv asked("ORVANE_PRESENTER", "headless");
        EXPECT_TRUE(DisplayForTheProgram()) << "a headless run asked for";
    }
    const ScopedEnv notAsked("ORVANE_PRESENTER", nullptr);
    EXPECT_FALSE(DisplayForTheProgram());
    char commandLine[] = "";
    EXPECT_EQ(WinMain(GetModuleHandleA(nullptr), nullptr, commandLine, SW_SHOWNORMAL), 1);
    EXPECT_EQ(CAppl::Appl(), nullptr);
    EXPECT_EQ(Win32ActivePresenter(), kWin32PresenterHeadless);
}

TEST(SingleInstance, ASecondProgramBringsTheFirstForwardAndEndsWithoutAnApplication)
{
    TempDir runtime;
    ChildProcess first;
    ASSERT_TRUE(first.StartTest("FirstInstanceOfTheProgram.DISABLED_Runs",
                                {{"XDG_RUNTIME_DIR", runtime.Path().string()}, {"ORVANE_PRESENTER", "headless"}}));
    ASSERT_FALSE(first.WaitForLine("instance: ready").empty()) << first.Output();

    const char* was = std::getenv("XDG_RUNTIME_DIR");
    std::string old = was ? was : "";
    setenv("XDG_RUNTIME_DIR", runtime.Path().c_str(), 1);
    char commandLine[] = "/pictures/a.jpg";
    EXPECT_EQ(WinMain(GetModuleHandleA(nullptr), nullptr, commandLine, SW_SHOWNORMAL), 0);
    // The second program never made an application object of its own.
    EXPECT_EQ(CAppl::Appl(), nullptr);
    EXPECT_EQ(first.WaitForLine("instance: WM_USER"), "instance: WM_USER 0 0");

    // The first one, which was minimised in the background, is in front.
    HWND running = FindWindowA(CPlatform::classname, CZavideza::kTitle);
    ASSERT_NE(running, nullptr);
    EXPECT_TRUE(PostMessageA(running, WM_USER + 100, 0, 0));
    EXPECT_EQ(first.WaitForLine("instance: state"), "instance: state front restored");
    EXPECT_TRUE(PostMessageA(running, WM_SYSCOMMAND, SC_CLOSE, 0));
    EXPECT_EQ(first.Wait(), 0) << first.Output();
    EXPECT_EQ(FindWindowA(CPlatform::classname, CZavideza::kTitle), nullptr);
    if (was)
        setenv("XDG_RUNTIME_DIR", old.c_str(), 1);
    else
        unsetenv("XDG_RUNTIME_DIR");
}

class StateReporter : public FirstInstance {
public:
    long DispatchWindowsMessage(CPlatformData& data) override
    {
        if (data.Message() == WM_USER + 100) {
            std::printf("instance: state %s %s\n", IsFrontProcess() ? "front" : "behind",
                        Minimized() ? "minimised" : "restored");
            std::fflush(stdout);
            return 1;
        }
        return FirstInstance::DispatchWindowsMessage(data);
    }
};

TEST(FirstInstanceOfTheProgram, DISABLED_Runs)
{
    if (!std::getenv("ORVANE_TEST_CHILD"))
        GTEST_SKIP() << "run by the SingleInstance test as its first program";
    UlvraSysInitialize_(0, 1);
    {
        StateReporter app;
        ASSERT_TRUE(app.IsValid());
        ShowWindow(app.AppMenuBar(), SW_MINIMIZE);
        Win32InjectAppActivation(FALSE);
        std::printf("instance: ready\n");
        std::fflush(stdout);
        for (int i = 0; i < 4000 && !app.stopped; ++i) {
            app.Dispatch();
            Sleep(5);
        }
        EXPECT_TRUE(app.stopped);
    }
    UlvraSysTerminate_(0);
}

}  // namespace
}  // namespace orvane::test
