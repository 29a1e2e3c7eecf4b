// How much pebbles lie over each other on the desktop.
#pragma once

#include <foundation/CiRect.h>

#include <string>
#include <vector>

namespace orvane::test {

// Rings of a gathered spiral lie 0.85 of a pebble apart, so a pebble may lie
// a sixth under a neighbour, a little more with the pixels' rounding; one
// piled on another (the fault this guards) covers half of it or more.
constexpr double kMostCovered = 0.2;

// The share of a's area that b covers.
inline double CoveredShare(const CiRect& a, const CiRect& b)
{
    const CiRect o = CiRect::Intersection(a, b);
    if (o.Empty() || a.Empty())
        return 0;
    return double(o.Width()) * double(o.Height()) / (double(a.Width()) * double(a.Height()));
}

// The most any one of the rectangles covers of another, and which two.
struct WorstCover {
    double share = 0;
    size_t under = 0, over = 0;
    std::string Describe() const
    {
        return std::to_string(over) + " covers " + std::to_string(int(share * 100 + 0.5)) + " % of " +
               std::to_string(under);
    }
};
inline WorstCover MostCovered(const std::vector<CiRect>& at)
{
    WorstCover worst;
    for (size_t a = 0; a < at.size(); ++a)
        for (size_t b = 0; b < at.size(); ++b)
            if (a != b)
                if (const double s = CoveredShare(at[a], at[b]); s > worst.share)
                    worst = {s, a, b};
    return worst;
}

}  // namespace orvane::test
