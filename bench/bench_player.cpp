// The player's two budgets. A transition: Dissolve between two 1920x1080
// pages, each frame drawn by the plug-in and brought onto a headless window
// through its update records as the player brings them, then shown by the
// presenter; frames per second and the spread of the frame times, beside
// the same frames drawn only (what presenting costs). A page: what the
// pre-render thread does for a picture page of a 12 MP camera JPEG (decode,
// a quarter turn, fit to 640x480), against the shortest page delay, 1 s,
// in which it must be done for the ring to keep up. The sides run in turns
// on one core; the ratios close the output.
//
//   bench_player [--rounds=N]
#include "playback/CImTransMgr.h"
#include "playback/CPlayer.h"

#include "BenchAppl.h"
#include "BenchRounds.h"

#include "formats/CExImageFile.h"
#include "formats/CImImageFile.h"
#include "formats/COmbrix_InternalRW.h"
#include "services/CImFlip.h"
#include "services/OmbrixFitting.h"

#include <foundation/CFileSp.h>
#include <foundation/CSpoolSys.h>
#include <foundation/UlvraSys.h>

#include <imaging/CImage.h>

#include <win32/Win32.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using benchrounds::Side;

// The scratch images of turning and fitting come from the application's
// spool environment, as in the program.
class PlayerAppl : public BenchAppl {
public:
    ~PlayerAppl() override { UseSpoolEnv(nullptr); }
    void UseSpoolEnv(CSpoolEnv* env)
    {
        spoolEnv = env;
        spObjectsEnv = env;
    }
};

constexpr long kJpeg = 0x4A504547;
constexpr unsigned long kFrameW = 1920, kFrameH = 1080;
constexpr long kCameraW = 4000, kCameraH = 3000;

std::unique_ptr<CImage> Picture(CSpoolSys* system, unsigned long w, unsigned long h, uint32_t seed)
{
    uint32_t x = seed;
    return BenchPicture(system, w, h, [&](unsigned long row, unsigned long col) {
        // Smooth light with a little noise, something like a photograph.
        x = x * 1664525u + 1013904223u;
        const uint32_t n = x >> 29;
        const uint32_t r = uint32_t(col * 255 / w) ^ n, g = uint32_t(row * 255 / h) ^ n, b = (seed * 40) & 0xFF;
        return 0xFF000000u | r << 16 | g << 8 | b;
    });
}

double Percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5))];
}

bool Transition(benchrounds::Ratios& ratios, CImTransMgr& manager, CSpoolSys* system, int rounds)
{
    auto from = Picture(system, kFrameW, kFrameH, 1), to = Picture(system, kFrameW, kFrameH, 2);
    auto screen = Picture(system, kFrameW, kFrameH, 1);
    if (!from || !to || !screen)
        return false;
    Win32SetDesktopSize(int(kFrameW), int(kFrameH));
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "bench player";
    RegisterClassA(&wc);
    HWND window = CreateWindowExA(0, "bench player", "", WS_POPUP | WS_VISIBLE, 0, 0, int(kFrameW), int(kFrameH),
                                  nullptr, nullptr, nullptr, nullptr);
    if (!window)
        return false;
    HDC dc = GetDC(window);
    CPlayer player(nullptr, dc, 0, 0, false, false);
    CBaseTransition* dissolve = nullptr;
    if (manager.CreateTransition(dissolve, screen.get(), from.get(), to.get(), "Dissolve") || !dissolve)
        return false;
    // The frames of one transition, as the player steps them by time: here a
    // fixed sweep of 60 progress values.
    constexpr int kFrames = 60;
    int frame = 0;
    std::vector<double> frameTimes;
    using Clock = std::chrono::steady_clock;
    auto presented = [&] {
        const auto start = Clock::now();
        dissolve->SetProgress(float(frame++ % kFrames) / float(kFrames - 1));
        player.DrawTransitionUpdates(screen.get(), dissolve);
        Win32PresentNow();
        frameTimes.push_back(std::chrono::duration<double>(Clock::now() - start).count());
    };
    auto drawn = [&] { dissolve->SetProgress(float(frame++ % kFrames) / float(kFrames - 1)); };
    Side oursPresented{"Dissolve frame drawn and presented", presented};
    Side oursDrawn{"Dissolve frame drawn only", drawn};
    benchrounds::Alternate({&oursPresented, &oursDrawn}, rounds, kFrames);
    benchrounds::PrintSides("Dissolve at 1920x1080 on a headless window, in turns on one core (frames/s):",
                            {&oursPresented, &oursDrawn}, 1e6, "fps");
    std::printf("  presented frame times: best %.2f ms, median %.2f ms, 95th %.2f ms, worst %.2f ms\n",
                Percentile(frameTimes, 0) * 1e3, Percentile(frameTimes, 0.5) * 1e3,
                Percentile(frameTimes, 0.95) * 1e3, Percentile(frameTimes, 1) * 1e3);
    ratios.Add("Dissolve at 1920x1080 presented, of drawn only", oursPresented, oursDrawn);
    CImTransMgr::DeleteTransition(dissolve);
    ReleaseDC(window, dc);
    DestroyWindow(window);
    return true;
}

bool Encode(CImage* image, const fs::path& file)
{
    CExImageFile front(CFileSp(file.c_str()), kJpeg, 3);
    return front.Begin(image, 0, 72, 72) == 0 && front.WriteRows() == 0;
}

bool Page(CSpoolSys* system, const fs::path& folder, int rounds, double& renderSeconds)
{
    const fs::path file = folder / "camera.jpg";
    {
        auto camera = Picture(system, kCameraW, kCameraH, 3);
        if (!camera || !Encode(camera.get(), file))
            return false;
    }
    auto page = Picture(system, 640, 480, 4);
    if (!page)
        return false;
    bool failed = false;
    // The picture page's drawing of a slide turned a quarter: the picture
    // read whole, turned into the page fitted with its aspect kept.
    const C22Matrix quarter(0, 1, -1, 0);
    auto render = [&] {
        CImImageFile front;
        CImage* picture = nullptr;
        if (front.Open(CFileSp(file.c_str()), 0, 0) != 0 || front.ReadImage(picture) != 0) {
            failed = true;
            return;
        }
        CImFlip flip;
        page->ResetActiveArea();
        failed = failed || flip.TransformInto(page.get(), picture, CImVector(0u), &quarter, nullptr) != 0;
        delete picture;
    };
    auto fit = [&] {
        CImImageFile front;
        CImage* picture = nullptr;
        if (front.Open(CFileSp(file.c_str()), 0, 0) != 0 || front.ReadImage(picture) != 0) {
            failed = true;
            return;
        }
        const CImVector clear(0u);
        page->ResetActiveArea();
        failed = failed || ResampleToFit(page.get(), picture, 1, &clear, CImage::kBilinear) != 0;
        delete picture;
    };
    Side turned{"12 MP JPEG page, a quarter turn", render};
    Side upright{"12 MP JPEG page, upright", fit};
    benchrounds::Alternate({&turned, &upright}, rounds, 1);
    benchrounds::PrintSides("picture page of a 12 MP JPEG into 640x480, in turns on one core (pages/s):",
                            {&turned, &upright}, 1e6, "pages/s");
    renderSeconds = std::max(turned.Median(), upright.Median());
    return !failed;
}

}  // namespace

int main(int argc, char** argv)
{
    int rounds = 9;
    for (int i = 1; i < argc; ++i)
        if (!std::strncmp(argv[i], "--rounds=", 9))
            rounds = std::max(1, std::atoi(argv[i] + 9));
    const int cpu = benchrounds::PinToOneCore();
    Win32SelectPresenter(kWin32PresenterHeadless);
    UlvraSysInitialize_(0, 1);
    int status = 0;
    {
        PlayerAppl appl;
        CSpoolEnv pictures(nullptr, nullptr, CDynParms(16, 16), CSpoolSys::kSortByAccess, 0);
        appl.UseSpoolEnv(&pictures);
        COmbrix_InternalRW::BuildFormatRegistry("", "", false);
        if (appl.SetupCodeFragments(nullptr)) {
            std::fprintf(stderr, "no code fragments\n");
            return 1;
        }
        const fs::path trans = fs::read_symlink("/proc/self/exe").parent_path() / "keloos" / "trans";
        const fs::path folder = fs::temp_directory_path() / ("orvane-bench-player-" + std::to_string(::getpid()));
        fs::create_directories(folder);
        {
            CImTransMgr manager;
            benchrounds::Ratios ratios;
            double render = 0;
            if (manager.LoadPlugInsFrom(CFileSp(trans.c_str())) || manager.IndexOfTransition("Dissolve") < 0) {
                std::fprintf(stderr, "the transitions are not in %s\n", trans.c_str());
                status = 1;
            } else {
                std::printf("in turns on core %d, %d rounds\n", cpu, rounds);
                if (!Transition(ratios, manager, &pictures, rounds) || !Page(&pictures, folder, rounds, render)) {
                    std::fprintf(stderr, "the benchmark could not run\n");
                    status = 1;
                } else {
                    ratios.Print();
                    // Above 1: a page is ready within the shortest delay.
                    std::printf("shortest page delay (1 s) of a 12 MP JPEG page's drawing: %.2f\n", 1.0 / render);
                }
            }
        }
        fs::remove_all(folder);
        appl.ReleaseCodeFragments();
        appl.UseSpoolEnv(nullptr);
    }
    UlvraSysTerminate_(0);
    return status;
}
