#include "WindowTestSupport.h"

#include "TestSupport.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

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

TEST(Paths, TheDesktopIsAFolderThatIsThereNamedByUserDirsElseDesktopElseTheHome)
{
    using namespace std::string_literals;
    // Folders are made below a scratch root that stands for "@": the home is
    // @/home, the configuration @/config unless the case takes ~/.config.
    const struct Case {
        const char* what;
        std::optional<std::string> userDirs;  // none: no such file
        std::vector<std::string> folders;
        std::string expected;
        bool homeConfig = false;
    } cases[] = {
        {"nothing named, no Desktop", std::nullopt, {"home"}, "@/home"},
        {"nothing named", std::nullopt, {"home", "home/Desktop"}, "@/home/Desktop"},
        {"named", "XDG_DESKTOP_DIR=\"$HOME/Bureau\"\n", {"home", "home/Desktop", "home/Bureau"}, "@/home/Bureau"},
        {"named, under ~/.config", "XDG_DESKTOP_DIR=\"$HOME/Bureau\"\n", {"home", "home/Bureau"}, "@/home/Bureau",
         true},
        {"named but not there", "XDG_DESKTOP_DIR=\"$HOME/Bureau\"\n", {"home", "home/Desktop"}, "@/home/Desktop"},
        {"named absolute", "XDG_DESKTOP_DIR=\"@/elsewhere/\"\n", {"home", "elsewhere"}, "@/elsewhere"},
        {"the home itself: no desktop of its own", "XDG_DESKTOP_DIR=\"$HOME/\"\n", {"home", "home/Desktop"},
         "@/home"},
        {"the last line wins", "XDG_DESKTOP_DIR=\"$HOME/A\"\nXDG_DESKTOP_DIR=\"$HOME/B\"\n",
         {"home", "home/A", "home/B"}, "@/home/B"},
        {"spaces, comments, other folders",
         "# XDG_DESKTOP_DIR=\"$HOME/A\"\nXDG_DOCUMENTS_DIR=\"$HOME/A\"\nXDG_DESKTOP_DIRS=\"$HOME/A\"\n"
         "  XDG_DESKTOP_DIR = \"$HOME/B\"\n",
         {"home", "home/A", "home/B"}, "@/home/B"},
        {"escaped quote", "XDG_DESKTOP_DIR=\"$HOME/My \\\"Desk\\\"\"\n", {"home", "home/My \"Desk\""},
         "@/home/My \"Desk\""},
        // A damaged line names nothing.
        {"relative", "XDG_DESKTOP_DIR=\"Bureau\"\n", {"home", "home/Desktop", "home/Bureau"}, "@/home/Desktop"},
        {"unquoted", "XDG_DESKTOP_DIR=$HOME/Bureau\n", {"home", "home/Desktop", "home/Bureau"}, "@/home/Desktop"},
        {"unclosed quote", "XDG_DESKTOP_DIR=\"$HOME/Bureau\n", {"home", "home/Desktop", "home/Bureau"},
         "@/home/Desktop"},
        {"$HOMEX is no home", "XDG_DESKTOP_DIR=\"$HOMEX\"\n", {"home"}, "@/home"},
        {"no value", "XDG_DESKTOP_DIR=\n", {"home", "home/Desktop"}, "@/home/Desktop"},
        {"a NUL in the name", "XDG_DESKTOP_DIR=\"$HOME/Bureau\0x\"\n"s, {"home", "home/Desktop", "home/Bureau"},
         "@/home/Desktop"},
        {"no home at all", std::nullopt, {}, "/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string root = dir.Path().string();
        auto at = [&](std::string text) {
            for (size_t i = text.find('@'); i != std::string::npos; i = text.find('@', i + root.size()))
                text.replace(i, 1, root);
            return text;
        };
        for (const std::string& f : c.folders)
            std::filesystem::create_directories(at("@/" + f));
        const std::string config = at(c.homeConfig ? "@/home/.config" : "@/config");
        if (c.userDirs) {
            std::filesystem::create_directories(config);
            const std::string text = at(*c.userDirs);
            WriteBytes(config + "/user-dirs.dirs", std::vector<unsigned char>(text.begin(), text.end()));
        }
        ScopedEnv home("HOME", at("@/home").c_str());
        ScopedEnv xdg("XDG_CONFIG_HOME", c.homeConfig ? nullptr : config.c_str());
        char path[MAX_PATH] = "x";
        ASSERT_EQ(SHGetFolderPathA(nullptr, CSIDL_DESKTOP, nullptr, 0, path), S_OK);
        EXPECT_EQ(std::string(path), at(c.expected));
        // The shell's item for the desktop names the same folder.
        LPITEMIDLIST item = nullptr;
        ASSERT_EQ(SHGetSpecialFolderLocation(nullptr, CSIDL_DESKTOP, &item), S_OK);
        char named[MAX_PATH] = "x";
        EXPECT_TRUE(SHGetPathFromIDListA(item, named));
        EXPECT_EQ(std::string(named), at(c.expected));
        CoTaskMemFree(item);
    }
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
