#include "TestSupport.h"

#include <psplugin/PIRegistry.h>

#include <win32/Win32.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;
using orvane::test::TempDir;

namespace {

TEST(PIRegistry, ValuesAreFoundByKeyWhateverTheLinesAround)
{
    const std::string text =
        "# the helper\r\n"
        "\r\n"
        "no equals sign here\n"
        "  Photoshop.Application\\Path =  /opt/ps/Photoshop.exe  \r\n"
        "photoshop.application\\path = /second/wins/not\n"
        "HKEY_CLASSES_ROOT\\Other\\Key = \"  padded  \"\n"
        "Empty = \n"
        "Last=no line feed";
    struct SCase {
        const char* key;
        bool found;
        const char* value;
    };
    const SCase cases[] = {
        {"Photoshop.Application\\Path", true, "/opt/ps/Photoshop.exe"},  // blanks dropped, the first line wins
        {"PHOTOSHOP.APPLICATION\\PATH", true, "/opt/ps/Photoshop.exe"},  // keys compare without case
        {"HKEY_CLASSES_ROOT\\Photoshop.Application\\Path", true, "/opt/ps/Photoshop.exe"},
        {"Other\\Key", true, "  padded  "},  // quotes keep blanks
        {"Empty", true, ""},
        {"Last", true, "no line feed"},
        {"Photoshop.Application", false, ""},  // a key's part is not the key
        {"no equals sign here", false, ""},
        {"# the helper", false, ""},
    };
    for (const SCase& c : cases) {
        std::string value = "stale";
        EXPECT_EQ(PIFindRegistryValue(text.data(), text.size(), c.key, value), c.found) << c.key;
        EXPECT_EQ(value, c.value) << c.key;
    }
    const std::string nul("Key = a\0b\nKey = c\n", 18);
    std::string value;
    ASSERT_TRUE(PIFindRegistryValue(nul.data(), nul.size(), "Key", value));
    EXPECT_EQ(value, "c");  // a line holding a NUL names nothing
}

// The layer's file in a configuration folder of the test's own.
class PIRegistryFile : public testing::Test {
protected:
    void SetUp() override
    {
        const char* old = std::getenv("XDG_CONFIG_HOME");
        hadOld = old != nullptr;
        oldValue = old ? old : "";
        setenv("XDG_CONFIG_HOME", dir.Path().c_str(), 1);
    }
    void TearDown() override
    {
        if (hadOld)
            setenv("XDG_CONFIG_HOME", oldValue.c_str(), 1);
        else
            unsetenv("XDG_CONFIG_HOME");
    }
    void Write(const std::string& text)
    {
        fs::create_directories(dir.Path() / "psplugin");
        std::ofstream(dir.Path() / "psplugin" / "registry", std::ios::binary) << text;
    }
    TempDir dir;
    bool hadOld = false;
    std::string oldValue;
};

TEST_F(PIRegistryFile, TheDefaultValueComesFromTheConfigurationFolder)
{
    EXPECT_EQ(PIRegistryFilePath(), (dir.Path() / "psplugin" / "registry").string());
    char value[260] = "stale";
    EXPECT_EQ(PIQueryClassesRootDefault("Photoshop.Application\\Path", value, sizeof value), LONG(ERROR_FILE_NOT_FOUND));
    EXPECT_STREQ(value, "");
    Write("Photoshop.Application\\Path = /opt/ps/Photoshop.exe\n");
    ASSERT_EQ(PIQueryClassesRootDefault("Photoshop.Application\\Path", value, sizeof value), LONG(ERROR_SUCCESS));
    EXPECT_STREQ(value, "/opt/ps/Photoshop.exe");
    EXPECT_EQ(PIQueryClassesRootDefault("Other", value, sizeof value), LONG(ERROR_FILE_NOT_FOUND));
    char small[10];
    EXPECT_EQ(PIQueryClassesRootDefault("Photoshop.Application\\Path", small, sizeof small), LONG(ERROR_MORE_DATA));
    EXPECT_STREQ(small, "");
    EXPECT_EQ(PIQueryClassesRootDefault(nullptr, value, sizeof value), LONG(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(PIQueryClassesRootDefault("Key", nullptr, 0), LONG(ERROR_INVALID_PARAMETER));
    // A file larger than the layer reads holds nothing.
    Write("Photoshop.Application\\Path = /opt\n" + std::string(70000, '#'));
    EXPECT_EQ(PIQueryClassesRootDefault("Photoshop.Application\\Path", value, sizeof value), LONG(ERROR_FILE_NOT_FOUND));
}

// The file's size and the caller's buffer at their limits and one past.
TEST_F(PIRegistryFile, TheFileAndTheBufferAtTheirLimits)
{
    const std::string line = "Photoshop.Application\\Path = /opt/ps\n";
    for (const size_t extra : {size_t(0), size_t(1)}) {
        Write(line + std::string((64u << 10) - line.size() + extra, '#'));
        char value[260] = "stale";
        EXPECT_EQ(PIQueryClassesRootDefault("Photoshop.Application\\Path", value, sizeof value),
                  LONG(extra ? ERROR_FILE_NOT_FOUND : ERROR_SUCCESS))
            << "a file of 64 KiB and " << extra << " bytes";
        EXPECT_STREQ(value, extra ? "" : "/opt/ps");
    }
    Write(line);
    // "/opt/ps" and its terminator: 8 bytes.
    char value[8];
    EXPECT_EQ(PIQueryClassesRootDefault("Photoshop.Application\\Path", value, 8), LONG(ERROR_SUCCESS));
    EXPECT_STREQ(value, "/opt/ps");
    EXPECT_EQ(PIQueryClassesRootDefault("Photoshop.Application\\Path", value, 7), LONG(ERROR_MORE_DATA));
    EXPECT_STREQ(value, "");
}

}  // namespace
