// One named entry of the program's lists: a wave file of a sound category,
// a track of the audio CD, a transition. The tab scroll menu shows a table
// of them and sorts by the display name; the table's owner makes and
// deletes the cells.
#pragma once

#include <foundation/CBaseObject.h>

class CTabCell : public CBaseObject {
public:
    static constexpr unsigned long kNameRoom = 64;  // 63 characters and the terminator

    // Both names become the name, cut to 63 characters.
    CTabCell(const char* name, long value);
    CTabCell(const CTabCell&) = default;
    CTabCell& operator=(const CTabCell&) = default;
    ~CTabCell() override;

    const char* Name() const { return name; }
    const char* DisplayName() const { return displayName; }
    // The menu may show another text than the internal name.
    void SetDisplayName(const char* text);
    long Value() const { return value; }
    long Second() const { return second; }

private:
    char name[kNameRoom] = {};
    char displayName[kNameRoom] = {};
    long value = 0;
    long second = 0;
};
