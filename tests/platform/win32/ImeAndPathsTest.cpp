#include "WindowTestSupport.h"

#include "TestSupport.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace orvane::test {
namespace {

using Ime = WindowTest;

TEST_F(Ime, OpenContextCompletesItsCompositionAsCharacters)
{
    HWND w = Make();
    HWND imeWindow = ImmGetDefaultIMEWnd(w);
    ASSERT_NE(imeWindow, nullptr);
    EXPECT_EQ(ImmGetDefaultIMEWnd(w), imeWindow);
    HIMC context = ImmGetContext(w);
    ASSERT_NE(context, nullptr);
    EXPECT_TRUE(ImmSetOpenStatus(context, TRUE));
    EXPECT_TRUE(ImmGetOpenStatus(context));
    Win32InjectComposition("\xC3\xA9t\xC3\xA9");
    EXPECT_TRUE(ImmNotifyIME(context, NI_COMPOSITIONSTR, CPS_CONVERT, 0));
    Pump();
    EXPECT_TRUE(Got(WM_CHAR).empty());
    EXPECT_TRUE(ImmNotifyIME(context, NI_COMPOSITIONSTR, CPS_COMPLETE, 0));
    Pump();
    std::vector<WPARAM> chars;
    for (auto& r : Got(WM_CHAR))
        chars.push_back(r.wParam);
    EXPECT_EQ(chars, (std::vector<WPARAM>{0xE9, 't', 0xE9}));
    // Nothing more to complete; a cancelled composition gives nothing.
    Forget();
    Win32InjectComposition("x");
    EXPECT_TRUE(ImmNotifyIME(context, NI_COMPOSITIONSTR, CPS_CANCEL, 0));
    EXPECT_TRUE(ImmNotifyIME(context, NI_COMPOSITIONSTR, CPS_COMPLETE, 0));
    Pump();
    EXPECT_TRUE(Got(WM_CHAR).empty());
    EXPECT_FALSE(ImmNotifyIME(context, 0x99, CPS_COMPLETE, 0));
    EXPECT_TRUE(ImmSetOpenStatus(context, FALSE));
    EXPECT_TRUE(ImmReleaseContext(w, context));
    EXPECT_EQ(ImmGetContext(nullptr), nullptr);
    EXPECT_FALSE(ImmGetOpenStatus(nullptr));
}

TEST(Paths, WindowsFolderIsTheConfigurationHome)
{
    TempDir dir;
    const char* oldXdg = std::getenv("XDG_CONFIG_HOME");
    std::string saved = oldXdg ? oldXdg : "";
    std::string config = dir.File("config");
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    char buffer[512];
    UINT n = GetWindowsDirectoryA(buffer, sizeof buffer);
    EXPECT_EQ(std::string(buffer), config);
    EXPECT_EQ(n, config.size());
    EXPECT_TRUE(std::filesystem::is_directory(config));
    EXPECT_EQ(GetWindowsDirectoryA(buffer, 4), config.size() + 1);
    // A relative XDG_CONFIG_HOME is ignored, as the base directory rules say.
    setenv("XDG_CONFIG_HOME", "relative", 1);
    std::string home = dir.File("home");
    std::filesystem::create_directory(home);
    const char* oldHome = std::getenv("HOME");
    std::string savedHome = oldHome ? oldHome : "";
    setenv("HOME", home.c_str(), 1);
    GetWindowsDirectoryA(buffer, sizeof buffer);
    EXPECT_EQ(std::string(buffer), home + "/.config");
    setenv("HOME", savedHome.c_str(), 1);
    if (oldXdg)
        setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
    else
        unsetenv("XDG_CONFIG_HOME");
}

TEST(Paths, TheDocumentsFolderIsTheHome)
{
    TempDir dir;
    const std::string home = dir.File("home");
    char path[MAX_PATH] = "x";
    const struct Case {
        std::string home;
        int folder;
        std::string expected;  // empty: E_FAIL
    } cases[] = {
        {home, CSIDL_PERSONAL, home},
        {home + "//", CSIDL_PERSONAL, home},  // no trailing separator
        {"/", CSIDL_PERSONAL, "/"},
        {home, CSIDL_DESKTOP, ""},  // only the documents are asked for here
        {home, CSIDL_DRIVES, ""},
    };
    for (const Case& c : cases) {
        ScopedEnv variable("HOME", c.home.c_str());
        std::snprintf(path, sizeof path, "x");
        const HRESULT result = SHGetFolderPathA(nullptr, c.folder, nullptr, 0, path);
        EXPECT_EQ(result, c.expected.empty() ? E_FAIL : S_OK) << c.home << " " << c.folder;
        EXPECT_EQ(std::string(path), c.expected) << c.home << " " << c.folder;
    }
    // A relative or missing HOME says nothing: the account's folder answers.
    for (const char* unusable : {"relative/home", static_cast<const char*>(nullptr)}) {
        ScopedEnv variable("HOME", unusable);
        ASSERT_EQ(SHGetFolderPathA(nullptr, CSIDL_PERSONAL, nullptr, 0, path), S_OK);
        EXPECT_EQ(path[0], '/') << path;
    }
    // A home that does not fit a path buffer is no answer.
    ScopedEnv tooLong("HOME", ("/" + std::string(MAX_PATH, 'h')).c_str());
    EXPECT_EQ(SHGetFolderPathA(nullptr, CSIDL_PERSONAL, nullptr, 0, path), E_FAIL);
    EXPECT_STREQ(path, "");
    EXPECT_EQ(SHGetFolderPathA(nullptr, CSIDL_PERSONAL, nullptr, 0, nullptr), E_INVALIDARG);
}

TEST(Paths, ModuleFileNames)
{
    char buffer[4096];
    DWORD n = GetModuleFileNameA(nullptr, buffer, sizeof buffer);
    ASSERT_GT(n, 0u);
    EXPECT_NE(std::string(buffer).find("win32_tests"), std::string::npos);
    HMODULE layer = Win32ModuleFromAddress(reinterpret_cast<const void*>(&GetWindowsDirectoryA));
    ASSERT_GT(GetModuleFileNameA(layer, buffer, sizeof buffer), 0u);
    EXPECT_NE(std::string(buffer).find("libwin32.so"), std::string::npos);
    char small[5];
    EXPECT_EQ(GetModuleFileNameA(nullptr, small, sizeof small), DWORD(sizeof small));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(small[4], 0);
    EXPECT_EQ(GetModuleFileNameA(reinterpret_cast<HMODULE>(&n), buffer, sizeof buffer), 0u);
}

}  // namespace
}  // namespace orvane::test
