// What the test modules were asked: each call appends "module selector" to
// the file ORVANE_TEST_SELECTOR_LOG names, when it names one.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>

inline void LogSelector(const char* module, int16_t selector)
{
    const char* path = std::getenv("ORVANE_TEST_SELECTOR_LOG");
    if (!path || !*path)
        return;
    if (FILE* log = std::fopen(path, "a")) {
        std::fprintf(log, "%s %d\n", module, int(selector));
        std::fclose(log);
    }
}
