// What the display shows, read back whole: for tests that check the
// presenter showed what the windows hold.
#pragma once

#include <win32/Win32.h>

#include <vector>

namespace orvane::test {

// Empty when there is no display to read.
inline std::vector<DWORD> ReadWholeDisplay()
{
    int w = 0, h = 0;
    if (!Win32ReadDisplay(nullptr, 0, &w, &h))
        return {};
    std::vector<DWORD> shown(size_t(w) * size_t(h));
    if (!Win32ReadDisplay(shown.data(), shown.size(), &w, &h))
        return {};
    return shown;
}

}  // namespace orvane::test
