// The plug-in host under test: an application folder with the library's
// data file and an empty plug-in folder, a configuration folder of its own
// (for the layer's registry file), the application object that holds the
// committed table in its spool environment, and the test modules to put
// into the plug-in folder. Each test ends with the host shut down and its
// process state forgotten, as a new process would find it.
#pragma once

#include "services/OmbrixFolderWalk.h"

#include "OmbrixTestHost.h"
#include "TestAppl.h"
#include "TestSupport.h"

#include "frame/COmbrix_Options.h"
#include "frame/OmbrixFileLayer.h"
#include "services/OmbrixPSPluginCache.h"
#include "services/OmbrixPSPluginScan.h"
#include "services/OmbrixPSPluginTable.h"

#include <foundation/CSpoolSys.h>
#include <foundation/UlvraSys.h>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace orvane::test {

class CPSHostAppl : public TestAppl {
public:
    CPSHostAppl() : TestAppl(CApplParms("pshost", 16ul << 20, 16ul << 20, 64ul << 20))
    {
        env = new CDiscardEnv();
        discardEnv = env;
        spoolEnv = env;  // multi-resolution pictures too
    }
    ~CPSHostAppl() override
    {
        spoolEnv = nullptr;
        discardEnv = nullptr;
        delete env;
    }
    CPSHostAppl(const CPSHostAppl&) = delete;
    CPSHostAppl& operator=(const CPSHostAppl&) = delete;

private:
    CDiscardEnv* env;
};

inline const std::filesystem::path kPSModules = ORVANE_PS_MODULES;
inline const std::filesystem::path kPSHelper = ORVANE_PS_HELPER;
inline const std::filesystem::path kPSShipped = ORVANE_PS_SHIPPED;

inline std::string Menu(const char* category, const char* name)
{
    return std::string(category) + char(0xA5) + name;
}

// A test module in the plug-in folder of an application folder (or below
// it), under its own name or another.
inline std::filesystem::path InstallPSModule(const std::filesystem::path& app, const char* module,
                                             const std::string& as = "")
{
    std::filesystem::path to = app / "keloos" / "plugins" / (as.empty() ? module : as);
    std::filesystem::create_directories(to.parent_path());
    std::filesystem::copy_file(kPSModules / module, to, std::filesystem::copy_options::overwrite_existing);
    return to;
}

// The sample of plane p at (x, y) in the tests' raw pictures.
inline uint8_t RawSample(long x, long y, int p) { return uint8_t(x * 7 + y * 13 + p * 61); }

// A picture of the raw format module's (".raw"): "ORAW", width, height and
// planes as little-endian 32-bit values, then the rows of interleaved
// samples (RawSample).
inline void WriteRawPicture(const std::filesystem::path& file, long width, long height, int planes)
{
    std::vector<unsigned char> bytes = {'O', 'R', 'A', 'W'};
    for (uint32_t v : {uint32_t(width), uint32_t(height), uint32_t(planes)})
        for (int i = 0; i < 4; ++i)
            bytes.push_back(uint8_t(v >> (8 * i)));
    for (long y = 0; y < height; ++y)
        for (long x = 0; x < width; ++x)
            for (int p = 0; p < planes; ++p)
                bytes.push_back(RawSample(x, y, p));
    WriteBytes(file, bytes);
}

class PSHostTest : public testing::Test {
protected:
    void SetUp() override
    {
        GetCurrentDirectoryA(sizeof folder, folder);
        const char* old = std::getenv("XDG_CONFIG_HOME");
        hadConfig = old != nullptr;
        oldConfig = old ? old : "";
        config = host.Root() / "config";
        std::filesystem::create_directories(config);
        setenv("XDG_CONFIG_HOME", config.c_str(), 1);
        UlvraSysInitialize_(0, 1);
        appl = std::make_unique<CPSHostAppl>();
        host.InstallDataFile();
        plugins = host.App() / "keloos" / "plugins";
        std::filesystem::create_directories(plugins);
        CTestOmbrixHost::Errors().clear();
        // The walks' entry count runs across every walk of the process.
        ResetFolderWalkState();
    }
    void TearDown() override
    {
        TerminatePSHost();
        ForgetPSHostProcessState();
        appl.reset();
        UlvraSysTerminate_(0);
        SetCurrentDirectoryA(folder);
        if (hadConfig)
            setenv("XDG_CONFIG_HOME", oldConfig.c_str(), 1);
        else
            unsetenv("XDG_CONFIG_HOME");
    }

    // A test module in the plug-in folder (or below it), under its own name
    // or another.
    std::filesystem::path Install(const char* module, const std::string& as = "")
    {
        return InstallPSModule(host.App(), module, as);
    }
    // The registry value that points at the helper library's folder.
    void RegisterHelper()
    {
        std::filesystem::create_directories(config / "psplugin");
        std::ofstream(config / "psplugin" / "registry")
            << "Photoshop.Application\\Path = " << (kPSHelper / "Photoshop.exe").string() << "\n";
    }
    // The records of the table, copied.
    std::vector<sPSPluginRecord> Records()
    {
        std::vector<sPSPluginRecord> out;
        sPSPluginTableHeader* header = nullptr;
        if (LockPSPluginTable(&header) != 0)
            return out;
        out.assign(header->records, header->records + header->count);
        UnlockPSPluginTable();
        return out;
    }
    std::vector<std::string> MenuNames()
    {
        std::vector<std::string> out;
        for (const sPSPluginRecord& r : Records())
            out.emplace_back(r.menuName);
        return out;
    }
    std::filesystem::path Cache() const { return plugins / "psplugindata.dat"; }
    // Forgets the table as a new process would, keeping the files.
    void NewProcess()
    {
        TerminatePSHost();
        ForgetPSHostProcessState();
    }
    static unsigned long DosTime(const std::filesystem::path& file)
    {
        unsigned long time = 0;
        GetFSSpecModDosTime(SpecOf(file.string()), time);
        return time;
    }
    // Moves a file's last-write time by the given seconds.
    static void ShiftFileTime(const std::filesystem::path& file, int seconds)
    {
        auto time = std::filesystem::last_write_time(file);
        std::filesystem::last_write_time(file, time + std::chrono::seconds(seconds));
    }

    CTestOmbrixHost host;
    std::unique_ptr<CPSHostAppl> appl;
    std::filesystem::path plugins, config;

private:
    char folder[PATH_MAX] = {};
    bool hadConfig = false;
    std::string oldConfig;
};

}  // namespace orvane::test
