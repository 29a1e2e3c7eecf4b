#include "win32/Win32Kernel.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {
Win32DebugSink gSink = nullptr;
void* gSinkContext = nullptr;
std::atomic<unsigned long> gBreaks{0};
std::atomic<unsigned long> gBeeps{0};

void WriteAll(int fd, const char* text, size_t n)
{
    while (n > 0) {
        ssize_t done = write(fd, text, n);
        if (done <= 0)
            return;
        text += done;
        n -= size_t(done);
    }
}
}

void Win32SetDebugSink(Win32DebugSink sink, void* context)
{
    gSink = sink;
    gSinkContext = context;
}

unsigned long Win32DebugBreakCount() { return gBreaks.load(); }
unsigned long Win32BeepCount() { return gBeeps.load(); }

void OutputDebugStringA(LPCSTR text)
{
    if (!text)
        return;
    if (gSink) {
        gSink(text, gSinkContext);
        return;
    }
    size_t n = std::strlen(text);
    if (const char* log = std::getenv("ULVRA_DEBUG_LOG"); log && *log) {
        // O_NOFOLLOW: the log name comes from the environment, and a planted
        // link must not make us append to somebody else's file.
        int fd = open(log, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd >= 0) {
            WriteAll(fd, text, n);
            close(fd);
            return;
        }
    }
    WriteAll(STDERR_FILENO, text, n);
}

BOOL IsDebuggerPresent()
{
    FILE* status = std::fopen("/proc/self/status", "re");
    if (!status)
        return FALSE;
    char line[256];
    long tracer = 0;
    while (std::fgets(line, sizeof line, status)) {
        if (std::strncmp(line, "TracerPid:", 10) == 0) {
            tracer = std::strtol(line + 10, nullptr, 10);
            break;
        }
    }
    std::fclose(status);
    return tracer != 0 ? TRUE : FALSE;
}

void DebugBreak()
{
    ++gBreaks;
    // Without a debugger SIGTRAP would end the program: a report is not a crash.
    if (IsDebuggerPresent())
        std::raise(SIGTRAP);
}

BOOL MessageBeep(UINT)
{
    ++gBeeps;
    if (isatty(STDERR_FILENO))
        WriteAll(STDERR_FILENO, "\a", 1);
    return TRUE;
}
