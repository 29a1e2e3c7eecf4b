#include "win32/Win32Files.h"
#include "win32/Win32Time.h"

#include <atomic>
#include <ctime>
#include <mutex>

namespace {
std::mutex gLock;
bool gFixed = false;
SYSTEMTIME gFixedTime{};
}  // namespace

void GetSystemTime(SYSTEMTIME* time)
{
    if (!time)
        return;
    {
        std::lock_guard<std::mutex> guard(gLock);
        if (gFixed) {
            *time = gFixedTime;
            return;
        }
    }
    struct timespec now;
    ::clock_gettime(CLOCK_REALTIME, &now);
    constexpr int64_t kEpochDelta = 11644473600LL;
    uint64_t ticks = uint64_t(now.tv_sec + kEpochDelta) * 10000000ULL + uint64_t(now.tv_nsec / 100);
    FILETIME ft{DWORD(ticks), DWORD(ticks >> 32)};
    FileTimeToSystemTime(&ft, time);
}

void Win32SetTestSystemTime(const SYSTEMTIME* time)
{
    std::lock_guard<std::mutex> guard(gLock);
    gFixed = time != nullptr;
    if (time)
        gFixedTime = *time;
}
