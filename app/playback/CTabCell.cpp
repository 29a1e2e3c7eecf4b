/*
 * Copies a text into a cell's two fixed name fields, clearing each first so that null gives an
 * empty name and the terminator remains.
 */
#include "playback/CTabCell.h"

#include <cstring>

namespace {

void CopyName(char (&to)[CTabCell::kNameRoom], const char* from)
{
    std::memset(to, 0, sizeof to);
    if (from)
        std::memcpy(to, from, strnlen(from, sizeof to - 1));
}

}  // namespace

CTabCell::CTabCell(const char* text, long value) : value(value)
{
    CopyName(name, text);
    CopyName(displayName, text);
}

CTabCell::~CTabCell() = default;

void CTabCell::SetDisplayName(const char* text) { CopyName(displayName, text); }
