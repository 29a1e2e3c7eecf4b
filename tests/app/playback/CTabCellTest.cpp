/*
 * Checks that a tab cell cuts both of its names to 63 characters, takes a null name as empty, and
 * lets the display name change alone.
 */
#include "playback/CTabCell.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace orvane::test {
namespace {

TEST(TabCell, BothNamesHoldAtMost63Characters)
{
    const struct {
        std::string name;
        std::string kept;
    } cases[] = {
        {std::string(70, 'n'), std::string(63, 'n')},
        {std::string(63, 'm'), std::string(63, 'm')},
        {"Dissolve", "Dissolve"},
        {"", ""},
    };
    for (const auto& c : cases) {
        CTabCell cell(c.name.c_str(), 7);
        EXPECT_EQ(std::string(cell.Name()), c.kept);
        EXPECT_EQ(std::string(cell.DisplayName()), c.kept);
        // Index 63 is the last character of a 64-character field, and it must be zero for short
        // names as well as for cut ones.
        EXPECT_EQ(cell.Name()[63], 0);
        EXPECT_EQ(cell.DisplayName()[63], 0);
        EXPECT_EQ(cell.Value(), 7);
        EXPECT_EQ(cell.Second(), 0);
    }
    CTabCell none(nullptr, 0);
    EXPECT_STREQ(none.Name(), "");
    // The menu's own text replaces the display name only.
    CTabCell track("Track 3", 0);
    // A new display name is cut like the first: 80 characters become 63.
    track.SetDisplayName(std::string(80, 'd').c_str());
    EXPECT_STREQ(track.Name(), "Track 3");
    EXPECT_EQ(std::string(track.DisplayName()), std::string(63, 'd'));
}

}  // namespace
}  // namespace orvane::test
