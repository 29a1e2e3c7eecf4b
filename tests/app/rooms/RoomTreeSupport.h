// Walking a room's element tree for what its take-down must leave behind.
#pragma once

#include <elements/CElement.h>

#include <algorithm>
#include <vector>

namespace orvane::test {

// The element and everything below it, but for the trees of the skipped.
inline void TreeOf(CElement* e, const std::vector<CElement*>& skipped, std::vector<CElement*>& out)
{
    if (!e || std::find(skipped.begin(), skipped.end(), e) != skipped.end())
        return;
    out.push_back(e);
    for (long i = 0; i < e->DescendentCount(); ++i)
        TreeOf(e->Descendent(i), skipped, out);
}

inline bool HoldsAProcedure(const CElement* e)
{
    return e->ButtonProc() || e->PointerProc() || e->HeartbeatProc() || e->KeyProc() || e->CustomProc();
}

}  // namespace orvane::test
