/*
 * Tells template files from others by name.
 */
#include "dialogs/CHtmlWalk.h"

#include <cstring>

bool CHtmlWalk::IsTemplateName(const char* name)
{
    if (!name)
        return false;
    const char* dot = std::strchr(name, '.');
    const size_t n = std::strlen(name);
    if (!dot || std::strlen(dot + 1) < 3 || n < 4)
        return false;
    // The first dot need not start the extension: a.b.htm passes too.
    const char* end = name + n - 4;
    return std::strcmp(end, ".htm") == 0 || std::strcmp(end, ".HTM") == 0;
}
