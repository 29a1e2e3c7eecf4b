#include "win32/Win32Kernel.h"

#include <cfenv>
#if defined(__SSE__) || defined(__x86_64__)
#include <xmmintrin.h>
#define ULVRA_HAVE_MXCSR 1
#endif

// The MSVC control word masks an exception by setting its bit; MXCSR does the
// same with its own bit positions. Denormal control maps onto MXCSR's DM bit.
namespace {
#ifdef ULVRA_HAVE_MXCSR
struct BitMap {
    unsigned int msvc;
    unsigned int mxcsr;
};
constexpr BitMap kMaskBits[] = {
    {_EM_INVALID, 0x0080}, {_EM_DENORMAL, 0x0100}, {_EM_ZERODIVIDE, 0x0200},
    {_EM_OVERFLOW, 0x0400}, {_EM_UNDERFLOW, 0x0800}, {_EM_INEXACT, 0x1000},
};
constexpr BitMap kStatusBits[] = {
    {_EM_INVALID, 0x0001}, {_EM_DENORMAL, 0x0002}, {_EM_ZERODIVIDE, 0x0004},
    {_EM_OVERFLOW, 0x0008}, {_EM_UNDERFLOW, 0x0010}, {_EM_INEXACT, 0x0020},
};
#endif
}

unsigned int _clearfp()
{
    unsigned int previous = 0;
#ifdef ULVRA_HAVE_MXCSR
    unsigned int csr = _mm_getcsr();
    for (auto& b : kStatusBits)
        if (csr & b.mxcsr)
            previous |= b.msvc;
    _mm_setcsr(csr & ~0x3Fu);
#endif
    std::feclearexcept(FE_ALL_EXCEPT);
    return previous;
}

unsigned int _controlfp(unsigned int newValue, unsigned int mask)
{
    unsigned int word = 0;
#ifdef ULVRA_HAVE_MXCSR
    unsigned int csr = _mm_getcsr();
    for (auto& b : kMaskBits) {
        if (mask & b.msvc)
            csr = (newValue & b.msvc) ? (csr | b.mxcsr) : (csr & ~b.mxcsr);
    }
    _mm_setcsr(csr);
    for (auto& b : kMaskBits)
        if (csr & b.mxcsr)
            word |= b.msvc;
#else
    (void)newValue;
    (void)mask;
    word = _MCW_EM;
#endif
    return word;
}

void _fpreset()
{
    _clearfp();
#ifdef ULVRA_HAVE_MXCSR
    // Every exception masked, round to nearest: the state the framework expects.
    _mm_setcsr(0x1F80);
#endif
}
