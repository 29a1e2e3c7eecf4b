// The player's two budgets. A transition: every shipped transition (or those
// whose name holds --only's text) between two pages of 1920x1080 and of
// 3840x2160, each frame drawn by the plug-in and brought onto a full-screen
// headless window through its update records as the player brings them
// (a transition drawn afresh into the screen image the display does not
// hold), then what changed shown by the presenter, as pumping the queue
// shows it; frames per second and the spread of the frame times, beside the
// same frames drawn only into one image (what presenting costs: 0.8 or more
// is a frame within 1.25 times the drawing), and against the budget of 120
// frames a second at 1920x1080 and 60 at 3840x2160. The display must show
// the frame a second transition draws alone into an image of its own before
// a ratio is printed. A page: what the
// pre-render thread does for a picture page of a 12 MP camera JPEG (decode,
// a quarter turn, fit to 640x480), against the shortest page delay, 1 s,
// in which it must be done for the ring to keep up. The budgets run as the
// program does, the transitions' threads on the cores this process may use;
// the races with ffmpeg and the page run in turns on one core, the
// transitions loaded again there with one thread. The ratios close the
// output.
//
// --sdl shows the frames through the SDL display (SDL_VIDEODRIVER names
// its driver, x11 on a display of the desktop's size or offscreen) at 1:1
// instead of the headless one.
//
//   bench_player [--rounds=N] [--only=TEXT] [--no-peer] [--sdl]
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

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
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

MSG gMessage;
const char* gDisplay = "a headless window";
constexpr int kPlayerFrames = 60;

// Each transition's presented rate and 95th-percentile frame against its
// budget: 60 frames a second at 3840x2160, 120 at 1920x1080.
struct SBudget {
    std::string what;
    double fps, p95, budgetFps;
};
std::vector<SBudget> budgets;

// The desktop of a frame's size; the SDL display opened again to match it.
void UseDesktop(unsigned long w, unsigned long h)
{
    Win32SetDesktopSize(int(w), int(h));
    if (std::strcmp(gDisplay, "an SDL window") == 0)
        Win32SelectPresenter(kWin32PresenterSdl);
}

// Shows what changed, as the run loop does when it pumps the queue.
void Pump()
{
    while (PeekMessageA(&gMessage, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageA(&gMessage);
}

// What the display shows, colour only; empty when it cannot be read or its
// size is not w x h.
std::vector<uint32_t> Shown(unsigned long w, unsigned long h)
{
    int width = 0, height = 0;
    if (!Win32ReadDisplay(nullptr, 0, &width, &height) || width != int(w) || height != int(h))
        return {};
    std::vector<DWORD> shown(size_t(w) * h);
    if (!Win32ReadDisplay(shown.data(), shown.size(), &width, &height))
        return {};
    std::vector<uint32_t> rgb(shown.size());
    for (size_t i = 0; i < shown.size(); ++i)
        rgb[i] = shown[i] & 0xFFFFFFu;
    return rgb;
}

// The display as it should be after a frame: as it was, with each of the
// transition's update records laid on in order, from the image it names.
std::vector<uint32_t> Expected(std::vector<uint32_t> display, unsigned long w, unsigned long h,
                               const CTransUpdateTable& table, CImage* screen, CImage* from, CImage* to)
{
    for (unsigned long i = 0; i < table.Count(); ++i) {
        const STransUpdateRec& record = table[i];
        const CiRect source = record.First(), at = record.Kind() == STransUpdateRec::kFill ? source : record.Second();
        CImage* image = record.Kind() == STransUpdateRec::kDestination ? screen
                        : record.Kind() == STransUpdateRec::kFrom      ? from
                        : record.Kind() == STransUpdateRec::kTo        ? to
                                                                       : nullptr;
        CImNavigator nav(image ? image : screen, nullptr, 0);
        const CImRowView v = nav.View();
        for (long y = std::max(0L, long(at.top)); y < std::min(long(h), long(at.bottom)); ++y)
            for (long x = std::max(0L, long(at.left)); x < std::min(long(w), long(at.right)); ++x) {
                uint32_t& d = display[size_t(y) * w + size_t(x)];
                if (!image) {
                    d = record.Colour() & 0xFFFFFFu;
                    continue;
                }
                const long sy = source.top + (y - at.top), sx = source.left + (x - at.left);
                if (sy >= 0 && sx >= 0 && sy < long(v.height) && sx < long(v.width))
                    d = v.Words(static_cast<unsigned long>(sy))[sx] & 0xFFFFFFu;
            }
    }
    return display;
}

// One transition at one size: each frame drawn by the plug-in, brought onto
// a full-screen headless window through its update records as the player
// brings them, and what changed composed and shown (presented); beside the
// same frames drawn only.
bool Transition(benchrounds::Ratios& ratios, CImTransMgr& manager, CSpoolSys* system, int rounds, unsigned long w,
                unsigned long h, const char* name)
{
    auto from = Picture(system, w, h, 1), to = Picture(system, w, h, 2);
    auto screen = Picture(system, w, h, 1);
    if (!from || !to || !screen)
        return false;
    UseDesktop(w, h);
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "bench player";
    RegisterClassA(&wc);
    HWND window = CreateWindowExA(0, "bench player", "", WS_POPUP | WS_VISIBLE, 0, 0, int(w), int(h), nullptr,
                                  nullptr, nullptr, nullptr);
    if (!window)
        return false;
    HDC dc = GetDC(window);
    // The window shows the first page, as it does when a transition starts.
    screen->Blit(dc, CiRect(0, 0, long(h), long(w)), CiRect(0, 0, long(h), long(w)));
    Win32PresentNow();
    CPlayer player(nullptr, dc, 0, 0, false, false);
    player.UsePages(from.get(), to.get());
    struct SGiveBack {
        CPlayer& player;
        ~SGiveBack() { player.UsePages(nullptr, nullptr); }
    } giveBack{player};
    CBaseTransition* transition = nullptr;
    bool afresh = false;
    if (manager.CreateTransition(transition, screen.get(), from.get(), to.get(), name, &afresh) || !transition)
        return false;
    // The frames of one transition, as the player steps them by time: here a
    // fixed sweep of 60 progress values.
    constexpr int kFrames = kPlayerFrames;
    int frame = 0;
    std::vector<double> frameTimes;
    using Clock = std::chrono::steady_clock;
    auto presented = [&] {
        const auto start = Clock::now();
        player.DrawTransitionFrame(screen.get(), transition, float(frame++ % kFrames) / float(kFrames - 1), afresh);
        Pump();
        frameTimes.push_back(std::chrono::duration<double>(Clock::now() - start).count());
    };
    auto drawn = [&] {
        screen->ResetActiveArea();
        transition->SetProgress(float(frame++ % kFrames) / float(kFrames - 1));
    };
    // Each timed round is one transition from its first frame, begun as the
    // player begins one: the window with its own pixels again.
    Side oursPresented{std::string(name) + " frame drawn and presented", presented, [&] {
                           player.EndTransitionUpdates();
                           frame = 0;
                       }};
    Side oursDrawn{std::string(name) + " frame drawn only", drawn, [&] { frame = 0; }};
    benchrounds::Alternate({&oursPresented, &oursDrawn}, rounds, kFrames);
    // What was presented must be the frame drawn, or the race means nothing:
    // the display as it was, with the records of the same frame drawn by a
    // second transition into a screen image of its own laid on.
    auto alone = Picture(system, w, h, 1);
    CBaseTransition* reference = nullptr;
    if (!alone || manager.CreateTransition(reference, alone.get(), from.get(), to.get(), name) || !reference) {
        CImTransMgr::DeleteTransition(transition);
        return false;
    }
    frame = kFrames / 2;
    const std::vector<uint32_t> before = Shown(w, h);
    presented();
    const std::vector<uint32_t> after = Shown(w, h);
    alone->ResetActiveArea();
    reference->SetProgress(float(kFrames / 2) / float(kFrames - 1));
    // A transition without records (a cut) shows nothing until its end.
    const std::vector<uint32_t> expected =
        reference->updateTable
            ? Expected(before, w, h, *reference->updateTable, alone.get(), from.get(), to.get())
            : before;
    CImTransMgr::DeleteTransition(reference);
    const bool off = before.empty() || after != expected;
    const std::string size = std::to_string(w) + "x" + std::to_string(h);
    if (off) {
        size_t wrong = 0;
        for (size_t i = 0; i < expected.size() && i < after.size(); ++i)
            wrong += expected[i] != after[i];
        std::fprintf(stderr, "%s at %s: the display does not show the frame drawn (%zu of %zu pixels differ)\n",
                     name, size.c_str(), wrong, after.size());
        CImTransMgr::DeleteTransition(transition);
        return false;
    }
    CImTransMgr::DeleteTransition(transition);
    ReleaseDC(window, dc);
    DestroyWindow(window);
    benchrounds::PrintSides((std::string(name) + " at " + size + " on " + gDisplay + " (frames/s):").c_str(),
                            {&oursPresented, &oursDrawn}, 1e6, "fps");
    std::printf("  presented frame times: best %.2f ms, median %.2f ms, 95th %.2f ms, worst %.2f ms\n",
                Percentile(frameTimes, 0) * 1e3, Percentile(frameTimes, 0.5) * 1e3,
                Percentile(frameTimes, 0.95) * 1e3, Percentile(frameTimes, 1) * 1e3);
    ratios.Add(std::string(name) + " at " + size + " presented, of drawn only", oursPresented, oursDrawn);
    budgets.push_back({std::string(name) + " at " + size, 1.0 / oursPresented.Median(), Percentile(frameTimes, 0.95),
                       w > 2000 ? 60.0 : 120.0});
    return true;
}

// ffmpeg's xfade beside the player: the same two pages as planar 4-byte
// frames (gbrap, xfade's own format, so that nothing is converted), N
// transition frames (offset 0, the duration N frames) in one run of ffmpeg
// on our core with one thread everywhere, its frames thrown away by the null
// muxer; the same run passing the first input through unchanged is timed in
// the same round and taken off, so that reading the inputs and ffmpeg's
// start-up are not counted. Ours: the player's frame (drawn, brought on
// screen, presented). Both frames at progress 0.5 are checked first: the
// cross-fade within 2 steps of each channel, the wipe the same pixels but
// within 2 columns of its edge.
bool WritePlanar(CImage* image, const fs::path& file, unsigned long w, unsigned long h)
{
    CImNavigator nav(image, nullptr, 0);
    const CImRowView v = nav.View();
    std::vector<unsigned char> planes(size_t(w) * h * 4);
    const size_t n = size_t(w) * h;
    for (unsigned long y = 0; y < h; ++y)
        for (unsigned long x = 0; x < w; ++x) {
            const uint32_t p = v.Words(y)[x];
            const size_t i = size_t(y) * w + x;
            planes[i] = uint8_t(p >> 8);            // G
            planes[n + i] = uint8_t(p);             // B
            planes[2 * n + i] = uint8_t(p >> 16);   // R
            planes[3 * n + i] = 255;                // A
        }
    FILE* f = std::fopen(file.c_str(), "wb");
    if (!f)
        return false;
    const bool good = std::fwrite(planes.data(), 1, planes.size(), f) == planes.size();
    return std::fclose(f) == 0 && good;
}

std::string XfadeCommand(const std::string& pin, const fs::path& folder, unsigned long w, unsigned long h, int frames,
                         const std::string& filter, const std::string& output)
{
    const std::string input = "-f rawvideo -pix_fmt gbrap -s " + std::to_string(w) + "x" + std::to_string(h) +
                              " -framerate 1 -stream_loop " + std::to_string(frames - 1) + " -i ";
    return pin + "ffmpeg -hide_banner -nostdin -loglevel error -threads 1 -filter_threads 1 -filter_complex_threads 1 " +
           input + "'" + (folder / "from.gbrap").string() + "' " + input + "'" + (folder / "to.gbrap").string() +
           "' -filter_complex '" + filter + "' -map '[v]' " + output + " >/dev/null 2>&1";
}

bool Xfade(benchrounds::Ratios& ratios, CImTransMgr& manager, CSpoolSys* system, int rounds, unsigned long w,
           unsigned long h, const char* ours, const char* theirs, const fs::path& folder, int cpu)
{
    using Clock = std::chrono::steady_clock;
    auto from = Picture(system, w, h, 1), to = Picture(system, w, h, 2), screen = Picture(system, w, h, 1);
    if (!from || !to || !screen || !WritePlanar(from.get(), folder / "from.gbrap", w, h) ||
        !WritePlanar(to.get(), folder / "to.gbrap", w, h))
        return false;
    const std::string pin = cpu >= 0 ? "taskset -c " + std::to_string(cpu) + " " : "";
    const int frames = w > 2000 ? 30 : 60;
    const std::string xfade = "[0:v][1:v]xfade=transition=" + std::string(theirs) + ":duration=" +
                              std::to_string(frames) + ":offset=0[v]";
    UseDesktop(w, h);
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "bench player";
    RegisterClassA(&wc);
    HWND window = CreateWindowExA(0, "bench player", "", WS_POPUP | WS_VISIBLE, 0, 0, int(w), int(h), nullptr,
                                  nullptr, nullptr, nullptr);
    if (!window)
        return false;
    HDC dc = GetDC(window);
    screen->Blit(dc, CiRect(0, 0, long(h), long(w)), CiRect(0, 0, long(h), long(w)));
    Win32PresentNow();
    CPlayer player(nullptr, dc, 0, 0, false, false);
    player.UsePages(from.get(), to.get());
    struct SGiveBack {
        CPlayer& player;
        HWND window;
        HDC dc;
        ~SGiveBack()
        {
            player.UsePages(nullptr, nullptr);
            ReleaseDC(window, dc);
            DestroyWindow(window);
        }
    } giveBack{player, window, dc};
    CBaseTransition* transition = nullptr;
    bool afresh = false;
    if (manager.CreateTransition(transition, screen.get(), from.get(), to.get(), ours, &afresh) || !transition)
        return false;
    auto frame = [&](float progress) {
        player.DrawTransitionFrame(screen.get(), transition, progress, afresh);
        Pump();
    };
    // Both at half way, or the race means nothing.
    frame(0.5f);
    const std::vector<uint32_t> shown = Shown(w, h);
    const fs::path checked = folder / "checked.gbrap";
    bool same = !shown.empty() &&
                std::system(XfadeCommand(pin, folder, w, h, 2,
                                         "[0:v][1:v]xfade=transition=" + std::string(theirs) + ":duration=2:offset=0[v]",
                                         "-f rawvideo -pix_fmt gbrap -y '" + checked.string() + "'")
                                .c_str()) == 0;
    if (same) {
        std::vector<unsigned char> out(size_t(w) * h * 4 * 2);
        FILE* f = std::fopen(checked.c_str(), "rb");
        same = f && std::fread(out.data(), 1, out.size(), f) == out.size();
        if (f)
            std::fclose(f);
        const size_t n = size_t(w) * h;
        const unsigned char* half = out.data() + n * 4;  // the second frame: progress 0.5
        const bool wipe = std::string(theirs) != "fade";
        for (unsigned long y = 0; same && y < h; ++y)
            for (unsigned long x = 0; same && x < w; ++x) {
                const size_t i = size_t(y) * w + x;
                const uint32_t p = shown[i];
                const int d = std::max({std::abs(int(half[i]) - int((p >> 8) & 0xFF)),
                                        std::abs(int(half[n + i]) - int(p & 0xFF)),
                                        std::abs(int(half[2 * n + i]) - int((p >> 16) & 0xFF))});
                const bool nearEdge = wipe && (x + 2 >= w / 2 && x <= w / 2 + 2);
                same = wipe ? (d == 0 || nearEdge) : d <= 2;
            }
    }
    std::error_code ignored;
    fs::remove(checked, ignored);
    const std::string size = std::to_string(w) + "x" + std::to_string(h);
    if (!same) {
        std::fprintf(stderr, "%s and xfade %s at %s do not make the same frame (or ffmpeg did not run)\n", ours, theirs,
                     size.c_str());
        CImTransMgr::DeleteTransition(transition);
        return false;
    }
    // Per frame, in turns: ours then the peer in one round, the other way
    // round in the next.
    Side oursSide{std::string(ours) + " frame drawn and presented (the player)", nullptr};
    Side peerSide{"ffmpeg xfade=" + std::string(theirs) + ", one thread, gbrap", nullptr};
    auto runOurs = [&] {
        // A transition begun as the player begins one.
        player.EndTransitionUpdates();
        const auto start = Clock::now();
        for (int i = 0; i < kPlayerFrames; ++i)
            frame(float(i) / float(kPlayerFrames - 1));
        oursSide.seconds.push_back(std::chrono::duration<double>(Clock::now() - start).count() / kPlayerFrames);
    };
    bool ran = true;
    auto runPeer = [&] {
        auto start = Clock::now();
        ran = ran && std::system(XfadeCommand(pin, folder, w, h, frames, xfade, "-f null -").c_str()) == 0;
        const double withXfade = std::chrono::duration<double>(Clock::now() - start).count();
        start = Clock::now();
        ran = ran && std::system(XfadeCommand(pin, folder, w, h, frames, "[0:v]null[v];[1:v]nullsink", "-f null -")
                                     .c_str()) == 0;
        const double passed = std::chrono::duration<double>(Clock::now() - start).count();
        peerSide.seconds.push_back(std::max(0.0, withXfade - passed) / frames);
    };
    for (int r = -1; r < rounds && ran; ++r) {
        if (r % 2)
            runOurs(), runPeer();
        else
            runPeer(), runOurs();
        if (r < 0)
            oursSide.seconds.clear(), peerSide.seconds.clear();
    }
    CImTransMgr::DeleteTransition(transition);
    if (!ran) {
        std::fprintf(stderr, "ffmpeg did not run\n");
        return false;
    }
    benchrounds::PrintSides(("against ffmpeg's xfade at " + size + ", in turns on one core (frames/s):").c_str(),
                            {&oursSide, &peerSide}, 1e6, "fps");
    ratios.Add(std::string(ours) + " at " + size + " presented by the player vs ffmpeg xfade=" + theirs +
                   " (one thread, transition frames only)",
               oursSide, peerSide);
    return true;
}

// Threads of this process.
long Threads()
{
    std::error_code ignored;
    long n = 0;
    for (auto it = fs::directory_iterator("/proc/self/task", ignored); it != fs::directory_iterator();
         it.increment(ignored))
        ++n;
    return n;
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
    int rounds = 5;
    std::string only;
    bool noPeer = false;
    for (int i = 1; i < argc; ++i)
        if (!std::strncmp(argv[i], "--rounds=", 9))
            rounds = std::max(1, std::atoi(argv[i] + 9));
        else if (!std::strncmp(argv[i], "--only=", 7))
            only = argv[i] + 7;
        else if (!std::strcmp(argv[i], "--no-peer"))
            noPeer = true;
        else if (!std::strcmp(argv[i], "--sdl"))
            gDisplay = "an SDL window";
    // The budgets are the player as it runs, with the transitions' threads
    // on the cores this process may use; the races after them are pinned.
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    const int cores = sched_getaffinity(0, sizeof allowed, &allowed) == 0 ? CPU_COUNT(&allowed) : 1;
    int cpu = -1;
    const bool sdl = std::strcmp(gDisplay, "an SDL window") == 0;
    Win32SetDisplayScale(1);
    if (!Win32SelectPresenter(sdl ? kWin32PresenterSdl : kWin32PresenterHeadless)) {
        std::fprintf(stderr, "no SDL display: %s\n", Win32MissingDisplay() ? Win32MissingDisplay() : "");
        return 1;
    }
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
            benchrounds::Ratios ratios;
            double render = 0;
            bool ran = true;
            {
                // Unloaded after the budgets: its threads go with it.
                CImTransMgr unpinned;
                if (unpinned.LoadPlugInsFrom(CFileSp(trans.c_str())) || unpinned.IndexOfTransition("Dissolve") < 0)
                    ran = false;
                else
                    std::printf("budgets on the %d cores this process may use, %d rounds\n", cores, rounds);
                for (auto [w, h] : {std::pair{1920ul, 1080ul}, {3840ul, 2160ul}})
                    for (long t = 0; ran && t < unpinned.TransitionCount(); ++t) {
                        const char* name = unpinned.TransitionName(t);
                        if (!name || (!only.empty() && std::string(name).find(only) == std::string::npos))
                            continue;
                        ran = Transition(ratios, unpinned, &pictures, rounds, w, h, name);
                    }
                if (ran)
                    std::printf("threads of this process while the transitions were loaded: %ld\n", Threads());
            }
            // Loaded again on one core: one thread each.
            cpu = benchrounds::PinToOneCore();
            CImTransMgr manager;
            if (!ran || manager.LoadPlugInsFrom(CFileSp(trans.c_str())) || manager.IndexOfTransition("Dissolve") < 0) {
                std::fprintf(stderr, "the transitions are not in %s\n", trans.c_str());
                status = 1;
            } else {
                std::printf("in turns on core %d, %d rounds\n", cpu, rounds);
                if (!noPeer)
                    for (auto [w, h] : {std::pair{1920ul, 1080ul}, {3840ul, 2160ul}})
                        for (auto [ours, theirs] : {std::pair{"Dissolve", "fade"}, {"Wipe Left", "wipeleft"}})
                            ran = ran && Xfade(ratios, manager, &pictures, rounds, w, h, ours, theirs, folder, cpu);
                if (ran && !noPeer)
                    std::printf("threads of this process in the races: %ld\n", Threads());
                if (!ran || !Page(&pictures, folder, rounds, render)) {
                    std::fprintf(stderr, "the benchmark could not run\n");
                    status = 1;
                } else {
                    ratios.Print();
                    // Above 1: within the budget.
                    for (const SBudget& b : budgets) {
                        std::printf("%s presented, frames/s of the budget's %.0f: %.2f\n", b.what.c_str(), b.budgetFps,
                                    b.fps / b.budgetFps);
                        std::printf("%s presented, 95th-percentile frame of the budget's %.2f ms: %.2f\n",
                                    b.what.c_str(), 1e3 / b.budgetFps, (1.0 / b.budgetFps) / b.p95);
                    }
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
