// The program at rest, and what it costs to show a change.
//
// The frame: a 1024x768 desktop under one full-screen window, through the
// presenter the environment picks (the display's window when there is a
// display, headless otherwise; ORVANE_PRESENTER chooses). A 100x100 area is
// drawn and the queue pumped, which shows what changed, against the same
// drawing shown by composing and showing the whole desktop, as every change
// was before. Rounds alternate on one core; both ways must show the same
// desktop before the ratio is printed.
//
// At rest: the program itself (orvane beside this benchmark, or --program)
// is started on the display (on a virtual display of its own, Xvfb, when
// none is set), with a configuration and cache of its own, left to settle
// in the map room, and its processor time read from /proc over the seconds
// asked for: the share of one core it takes while nothing moves. It runs on
// the benchmark's one core.
//
//   bench_idle [--rounds=N] [--seconds=S] [--settle=S] [--program=PATH] [--frames-only]
#include "BenchRounds.h"

#include <win32/Win32.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kW = 1024, kH = 768, kSmall = 100;

// A picture of the desktop's size whose rows differ, so that no copy is free.
std::vector<uint32_t> Picture(int w, int h, uint32_t salt)
{
    std::vector<uint32_t> p(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            p[size_t(y) * size_t(w) + size_t(x)] = (uint32_t(x * 3 + y) ^ salt) * 2654435761u >> 8;
    return p;
}

void Draw(HDC dc, const std::vector<uint32_t>& picture, int x, int y, int w, int h)
{
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = kW;
    info.bmiHeader.biHeight = -kH;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    StretchDIBits(dc, x, y, w, h, x, y, w, h, picture.data(), &info, DIB_RGB_COLORS, SRCCOPY);
}

void Pump()
{
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageA(&msg);
}

LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_PAINT) {
        PAINTSTRUCT ps;
        BeginPaint(window, &ps);
        EndPaint(window, &ps);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

// What the display shows, empty when it cannot be read.
std::vector<DWORD> Shown(int& w, int& h)
{
    if (!Win32ReadDisplay(nullptr, 0, &w, &h) || w <= 0 || h <= 0)
        return {};
    std::vector<DWORD> pixels(size_t(w) * size_t(h));
    if (!Win32ReadDisplay(pixels.data(), pixels.size(), &w, &h))
        return {};
    return pixels;
}

bool Frames(int rounds, benchrounds::Ratios& ratios)
{
    Win32SetDesktopSize(kW, kH);
    WNDCLASSA wc{};
    wc.lpfnWndProc = &Proc;
    wc.lpszClassName = "bench idle";
    RegisterClassA(&wc);
    HWND window = CreateWindowExA(0, "bench idle", "", WS_POPUP | WS_VISIBLE, 0, 0, kW, kH, nullptr, nullptr,
                                  nullptr, nullptr);
    HDC dc = GetDC(window);
    const std::vector<uint32_t> a = Picture(kW, kH, 0), b = Picture(kW, kH, 0x5A5A5A);
    Draw(dc, a, 0, 0, kW, kH);
    Win32PresentNow();
    Pump();
    int turn = 0;
    // The same area drawn each time, from one picture or the other.
    auto change = [&] {
        ++turn;
        Draw(dc, turn % 2 ? b : a, 462, 334, kSmall, kSmall);
    };
    benchrounds::Side small("100x100 change: the area composed and shown", [&] {
        change();
        Pump();
    });
    benchrounds::Side full("100x100 change: the whole desktop composed and shown", [&] {
        change();
        Win32PresentNow();
        Pump();
    });
    benchrounds::Alternate({&small, &full}, rounds, 20);
    // Both ways must show the same desktop, or the race means nothing: the
    // changed area shown alone, then the whole desktop shown after the same
    // picture is drawn there again; where the display is the desktop's size,
    // both must be the pictures themselves.
    bool same = true;
    int w = 0, h = 0, w2 = 0, h2 = 0;
    small.run();
    const std::vector<DWORD> once = Shown(w, h);
    full.run();
    full.run();
    const std::vector<DWORD> whole = Shown(w2, h2);
    if (once.empty() || once != whole || w != w2 || h != h2)
        same = false;
    if (same && w == kW && h == kH)
        for (int y = 0; same && y < kH; ++y)
            for (int x = 0; same && x < kW; ++x) {
                const bool inside = x >= 462 && x < 462 + kSmall && y >= 334 && y < 334 + kSmall;
                const auto& picture = inside && turn % 2 ? b : a;
                same = (once[size_t(y) * kW + size_t(x)] & 0xFFFFFFu)
                    == (picture[size_t(y) * kW + size_t(x)] & 0xFFFFFFu);
            }
    const char* kind = Win32ActivePresenter() == kWin32PresenterSdl ? "on the display's window" : "headless";
    char title[160];
    std::snprintf(title, sizeof title, "frames, %dx%d desktop, %s, %d rounds", kW, kH, kind, rounds);
    benchrounds::PrintSides(title, {&small, &full}, 1e6, "frames/s");
    ratios.Add(std::string("frame cost, whole desktop / changed area only (") + kind + ")", small, full);
    ReleaseDC(window, dc);
    DestroyWindow(window);
    if (!same)
        std::fprintf(stderr, "the two ways of showing the change show different desktops\n");
    return same;
}

// User and system time of a process, in clock ticks.
long long CpuTicks(pid_t pid)
{
    std::string path = "/proc/" + std::to_string(pid) + "/stat";
    FILE* f = std::fopen(path.c_str(), "r");
    if (!f)
        return -1;
    char buffer[4096];
    size_t n = std::fread(buffer, 1, sizeof buffer - 1, f);
    std::fclose(f);
    buffer[n] = 0;
    // Fields after the command's closing parenthesis: state is field 3,
    // utime field 14 and stime field 15.
    const char* p = std::strrchr(buffer, ')');
    if (!p)
        return -1;
    long long utime = 0, stime = 0;
    int field = 2;
    for (const char* q = p + 1; *q && field < 15;) {
        while (*q == ' ')
            ++q;
        ++field;
        if (field == 14)
            utime = std::atoll(q);
        if (field == 15)
            stime = std::atoll(q);
        while (*q && *q != ' ')
            ++q;
    }
    return utime + stime;
}

pid_t Spawn(const std::vector<std::string>& args, const std::vector<std::pair<std::string, std::string>>& env,
            int outFd = -1)
{
    pid_t pid = fork();
    if (pid != 0)
        return pid;
    for (const auto& [name, value] : env) {
        if (value.empty())
            unsetenv(name.c_str());
        else
            setenv(name.c_str(), value.c_str(), 1);
    }
    if (outFd >= 0)
        dup2(outFd, 3);
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
}

bool Stop(pid_t pid, int seconds)
{
    kill(pid, SIGTERM);
    for (int i = 0; i < seconds * 10; ++i) {
        if (waitpid(pid, nullptr, WNOHANG) == pid)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return false;
}

// A virtual display of the benchmark's own; its number, or empty.
std::string StartXvfb(pid_t& xvfb)
{
    int fds[2];
    if (pipe(fds) != 0)
        return "";
    xvfb = Spawn({"Xvfb", "-displayfd", "3", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"}, {}, fds[1]);
    close(fds[1]);
    std::string number;
    char c;
    while (read(fds[0], &c, 1) == 1 && c != '\n')
        number += c;
    close(fds[0]);
    return number.empty() ? "" : ":" + number;
}

int AtRest(const std::string& program, int settle, int seconds, double& percent)
{
    pid_t xvfb = 0;
    std::string display;
    if (const char* d = std::getenv("DISPLAY"); d && *d)
        display = d;
    else if (std::getenv("WAYLAND_DISPLAY") == nullptr)
        display = StartXvfb(xvfb);
    if (display.empty() && !std::getenv("WAYLAND_DISPLAY")) {
        std::fprintf(stderr, "no display, and Xvfb could not be started\n");
        return 1;
    }
    const char* tmp = std::getenv("TMPDIR");
    std::string base = std::string(tmp && *tmp ? tmp : "/tmp") + "/bench-idle-XXXXXX";
    std::vector<char> dir(base.begin(), base.end());
    dir.push_back(0);
    if (!mkdtemp(dir.data())) {
        std::fprintf(stderr, "no scratch folder\n");
        return 1;
    }
    const std::string root = dir.data();
    for (const char* sub : {"/config", "/cache", "/run", "/tmp"})
        std::filesystem::create_directories(root + sub);
    std::filesystem::permissions(root + "/run", std::filesystem::perms::owner_all);
    // A runtime folder of its own: a copy of the program running for the
    // user elsewhere is not found, which would end this one at once.
    pid_t pid = Spawn({program}, {{"DISPLAY", display},
                                   {"XDG_CONFIG_HOME", root + "/config"},
                                   {"XDG_CACHE_HOME", root + "/cache"},
                                   {"XDG_RUNTIME_DIR", root + "/run"},
                                   {"TMPDIR", root + "/tmp"},
                                   {"ORVANE_PRESENTER", ""},
                                   {"SDL_VIDEODRIVER", ""}});
    std::this_thread::sleep_for(std::chrono::seconds(settle));
    int status = 0;
    int result = 0;
    const long long before = CpuTicks(pid);
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    const long long after = CpuTicks(pid);
    if (before < 0 || after < 0 || waitpid(pid, &status, WNOHANG) == pid) {
        std::fprintf(stderr, "the program did not keep running\n");
        result = 1;
    } else {
        percent = 100.0 * double(after - before) / (double(sysconf(_SC_CLK_TCK)) * seconds);
        Stop(pid, 10);
    }
    if (xvfb > 0)
        Stop(xvfb, 5);
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
    return result;
}

}  // namespace

int main(int argc, char** argv)
{
    int rounds = benchrounds::TakeRounds(argc, argv, 15);
    int seconds = 10, settle = 6;
    bool framesOnly = false;
    std::string program = std::filesystem::path(std::filesystem::read_symlink("/proc/self/exe")).parent_path() / "orvane";
    for (int i = 1; i < argc; ++i) {
        if (!std::strncmp(argv[i], "--seconds=", 10))
            seconds = std::max(1, std::atoi(argv[i] + 10));
        else if (!std::strncmp(argv[i], "--settle=", 9))
            settle = std::max(0, std::atoi(argv[i] + 9));
        else if (!std::strncmp(argv[i], "--program=", 10))
            program = argv[i] + 10;
        else if (!std::strcmp(argv[i], "--frames-only"))
            framesOnly = true;
    }
    benchrounds::PinToOneCore();
    benchrounds::Ratios ratios;
    if (!Frames(rounds, ratios))
        return 1;
    double percent = -1;
    if (!framesOnly) {
        if (!std::filesystem::exists(program)) {
            std::fprintf(stderr, "%s: not built (the program is built with the project)\n", program.c_str());
            return 1;
        }
        if (AtRest(program, settle, seconds, percent))
            return 1;
        std::printf("\nat rest in the map room: %.2f%% of one core over %d s (after %d s to settle)\n", percent,
                    seconds, settle);
    }
    ratios.Print();
    if (percent >= 0)
        std::printf("share of one core at rest / limit of 2%%: %.2f\n", percent / 2.0);
    return 0;
}
