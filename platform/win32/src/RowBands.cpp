#include "RowBands.h"

namespace win32 {

CRowBands::CRowBands(unsigned count)
{
    for (unsigned i = 0; i < count; ++i)
        helpers.emplace_back([this, i] { Help(i + 1); });
}

CRowBands::~CRowBands()
{
    {
        std::lock_guard g(lock);
        stopping = true;
    }
    start.notify_all();
    for (std::thread& t : helpers)
        t.join();
}

void CRowBands::Run(int count, const std::function<void(int, int)>& band)
{
    if (count <= 0)
        return;
    const unsigned pieces = Pieces();
    if (pieces == 1 || count < int(pieces)) {
        band(0, count);
        return;
    }
    {
        std::lock_guard g(lock);
        job = &band;
        rows = count;
        done = 0;
        ++round;
    }
    start.notify_all();
    band(0, count / int(pieces));
    std::unique_lock l(lock);
    finished.wait(l, [&] { return done == pieces - 1; });
    job = nullptr;
}

void CRowBands::Help(unsigned index)
{
    uint64_t seen = 0;
    std::unique_lock l(lock);
    for (;;) {
        start.wait(l, [&] { return stopping || round != seen; });
        if (stopping)
            return;
        seen = round;
        const auto* band = job;
        const int64_t n = rows, pieces = Pieces();
        l.unlock();
        (*band)(int(n * index / pieces), int(n * (index + 1) / pieces));
        l.lock();
        if (++done == pieces - 1)
            finished.notify_one();
    }
}

}  // namespace win32
