// Stands in for the application that loads the image library: an
// application folder of its own, a cancel key the test presses, and the
// errors the library shows.
#pragma once

#include "TestSupport.h"

#include "frame/OmbrixFileLayer.h"
#include "frame/OmbrixFrame.h"
#include "frame/OmbrixHost.h"
#include "links/OmbrixLibrary.h"
#include "frame/OmbrixSettings.h"
#include "links/OmbrixThumbCache.h"
#include "frame/COmbrix_Options.h"
#include "services/OmbrixPSPluginScan.h"
#include "services/OmbrixPSPluginTable.h"

#include <win32/Win32.h>

#include <filesystem>
#include <string>
#include <vector>

namespace orvane::test {

class CTestOmbrixHost {
public:
    CTestOmbrixHost() : app(root.Path() / "App")
    {
        // Loading a plug-in module makes its folder the current one, and
        // leaves it there: the test's folders go at its end.
        GetCurrentDirectoryA(sizeof folder, folder);
        std::filesystem::create_directories(app);
        Folder() = app.string();
        Cancel() = false;
        Errors().clear();
        SOmbrixHost host{};
        host.resolveApplRelative = Resolve;
        host.userCancelDown = [] { return Cancel(); };
        host.notifyError = [](const char* text) { Errors().emplace_back(text ? text : ""); };
        SetOmbrixHost(&host);
        Reset();
    }
    ~CTestOmbrixHost()
    {
        SetOmbrixHost(nullptr);
        Reset();
        SetCurrentDirectoryA(folder);
    }
    CTestOmbrixHost(const CTestOmbrixHost&) = delete;
    CTestOmbrixHost& operator=(const CTestOmbrixHost&) = delete;

    const std::filesystem::path& App() const { return app; }
    const std::filesystem::path& Root() const { return root.Path(); }
    std::string AppFile(const std::string& name) const { return (app / name).string(); }
    // Moves the installation: the application folder is another one from now on.
    void MoveApp(const std::filesystem::path& to)
    {
        std::filesystem::rename(app, to);
        app = to;
        Folder() = app.string();
        ResetApplicationFolder();
    }
    static bool& Cancel()
    {
        static bool down = false;
        return down;
    }
    static std::vector<std::string>& Errors()
    {
        static std::vector<std::string> errors;
        return errors;
    }

    // Puts the library's data file where the library looks for it.
    void InstallDataFile() const
    {
        std::filesystem::create_directories(app / "keloos" / "data");
        std::filesystem::copy_file(InputDir("resources").parent_path().parent_path().parent_path() / "data" / "keloos" / "data" / "ombrix.dat",
                                   app / "keloos" / "data" / "ombrix.dat");
    }

private:
    static void Reset()
    {
        ResetApplicationFolder();
        ResetOmbrixSettings();
        ResetOmbrixOptions();
        // Each test starts the library afresh, in its own application folder.
        ForgetOmbrixLibraryStart();
        ResetThumbnailCache();
        // The plug-in table is built again from this test's plug-in folder.
        TerminatePSHost();
        ForgetPSHostProcessState();
    }
    static std::string& Folder()
    {
        static std::string folder;
        return folder;
    }
    static long Resolve(const char* name, CFileSp& spec)
    {
        std::string path = Folder();
        if (name && *name)
            path += std::string("/") + name;
        return spec.Set(path.c_str());
    }

    TempDir root;
    std::filesystem::path app;
    char folder[4096] = {};
};

inline FSSpec SpecOf(const std::string& path)
{
    FSSpec spec{};
    SetFSSpecPath(path.c_str(), spec);
    return spec;
}

}  // namespace orvane::test
