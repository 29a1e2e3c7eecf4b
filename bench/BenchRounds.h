// Fair comparisons for the benchmarks: the project and its peer run on one
// core, in turns, round after round in the same process, so that whatever
// else the machine does falls on both alike. Each side's figures are its
// best and median rounds; the ratio is the peer's time over ours in the same
// round, the median over the rounds (one lucky or unlucky round moves
// neither side's figure), so above 1 is faster, and it is printed last, one
// line each.
#pragma once

#include <sched.h>
#include <time.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace benchrounds {

// The idle time of every core so far (in the kernel's ticks), from
// /proc/stat; empty when it cannot be read.
inline std::vector<long long> IdleTicks()
{
    std::vector<long long> idle;
    FILE* f = std::fopen("/proc/stat", "r");
    if (!f)
        return idle;
    char line[512];
    while (std::fgets(line, sizeof line, f)) {
        int cpu = -1;
        long long user, nice, system, idleTicks, iowait;
        if (std::sscanf(line, "cpu%d %lld %lld %lld %lld %lld", &cpu, &user, &nice, &system, &idleTicks, &iowait) != 6
            || cpu < 0 || cpu >= CPU_SETSIZE)
            continue;
        if (idle.size() <= size_t(cpu))
            idle.resize(size_t(cpu) + 1, -1);
        idle[size_t(cpu)] = idleTicks + iowait;
    }
    std::fclose(f);
    return idle;
}

// Pins the process (all threads made from here on, and the peers it
// starts) to one core: of those it may use, the one idlest over a quarter
// of a second (the machine is shared, and a core another program keeps busy
// would slow both sides by chance), the last of them on a tie, so that
// `taskset -c N bench` picks the core.
inline int PinToOneCore()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0)
        return -1;
    std::vector<int> allowed;
    for (int i = 0; i < CPU_SETSIZE; ++i)
        if (CPU_ISSET(i, &set))
            allowed.push_back(i);
    if (allowed.empty())
        return -1;
    int cpu = allowed.back();
    if (allowed.size() > 1) {
        const std::vector<long long> before = IdleTicks();
        struct timespec quarter = {0, 250000000};
        nanosleep(&quarter, nullptr);
        const std::vector<long long> after = IdleTicks();
        long long most = -1;
        for (int i : allowed) {
            if (size_t(i) >= before.size() || size_t(i) >= after.size() || before[size_t(i)] < 0)
                continue;
            const long long idle = after[size_t(i)] - before[size_t(i)];
            if (idle >= most) {
                most = idle;
                cpu = i;
            }
        }
    }
    CPU_ZERO(&set);
    CPU_SET(cpu, &set);
    return sched_setaffinity(0, sizeof set, &set) == 0 ? cpu : -1;
}

// Takes "--rounds=N" out of the arguments (the rest is left for Google
// Benchmark); the rounds, or the default.
inline int TakeRounds(int& argc, char** argv, int rounds)
{
    int kept = 0;
    for (int i = 0; i < argc; ++i) {
        if (!std::strncmp(argv[i], "--rounds=", 9))
            rounds = std::max(1, std::atoi(argv[i] + 9));
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    return rounds;
}

struct Side {
    Side(std::string name, std::function<void()> run, std::function<void()> prepare = nullptr)
        : name(std::move(name)), run(std::move(run)), prepare(std::move(prepare))
    {
    }

    std::string name;
    std::function<void()> run;  // one repetition of the work
    std::function<void()> prepare = nullptr;  // before each timed round, not timed
    std::vector<double> seconds;  // one per round, per repetition

    double Best() const { return seconds.empty() ? 0 : *std::min_element(seconds.begin(), seconds.end()); }
    double Median() const
    {
        std::vector<double> s = seconds;
        std::sort(s.begin(), s.end());
        return s.empty() ? 0 : s[s.size() / 2];
    }
};

// Times every side once a round for `rounds` rounds, each round starting one
// side further on, so that no side is always first or always follows the
// same one; each timing covers `reps` repetitions and is kept per repetition.
// Each timing follows an untimed repetition of its own side, so that no side
// finds its data in the caches where the side before left it, nor pays for
// the other's.
inline void Alternate(std::vector<Side*> sides, int rounds, int reps)
{
    using Clock = std::chrono::steady_clock;
    for (int r = 0; r < rounds; ++r)
        for (size_t k = 0; k < sides.size(); ++k) {
            Side* s = sides[(size_t(r) + k) % sides.size()];
            s->run();
            if (s->prepare)
                s->prepare();
            const auto start = Clock::now();
            for (int i = 0; i < reps; ++i)
                s->run();
            s->seconds.push_back(std::chrono::duration<double>(Clock::now() - start).count() / reps);
        }
}

inline void PrintSides(const char* title, std::vector<const Side*> sides, double unitsPerRun, const char* unit)
{
    std::printf("%s\n", title);
    for (const Side* s : sides)
        std::printf("  %-44s best %9.3f ms  median %9.3f ms  %10.1f %s\n", s->name.c_str(), s->Best() * 1e3,
                    s->Median() * 1e3, unitsPerRun / s->Best() / 1e6, unit);
}

// Ratio lines, collected while the benchmark runs and printed at its end.
class Ratios {
public:
    void Add(const std::string& what, const Side& ours, const Side& peer)
    {
        std::vector<double> r;
        for (size_t i = 0; i < ours.seconds.size() && i < peer.seconds.size(); ++i)
            if (ours.seconds[i] > 0)
                r.push_back(peer.seconds[i] / ours.seconds[i]);
        std::sort(r.begin(), r.end());
        lines.push_back({what, r.empty() ? 0 : r.size() % 2 ? r[r.size() / 2] : (r[r.size() / 2 - 1] + r[r.size() / 2]) / 2});
    }
    void Print() const
    {
        std::printf("\nratios (peer time / ours in the same round, median of the rounds; above 1 is faster):\n");
        for (const auto& l : lines)
            std::printf("%s: %.2f\n", l.first.c_str(), l.second);
        std::fflush(stdout);
    }

private:
    std::vector<std::pair<std::string, double>> lines;
};

}  // namespace benchrounds
