#include "CImSimd.h"

bool CImSimd::Available()
{
#if defined(__SSE2__)
    return true;
#else
    return false;
#endif
}

bool CImSimd::enabled = CImSimd::Available();
