#include "CBandPool.h"

#include <sched.h>

#include <algorithm>
#include <cstdlib>
#include <system_error>

namespace transkit {

namespace {

constexpr unsigned kMostThreads = 8;
constexpr long kMostAsked = 64;
// Pieces per thread: enough that a thread with slow rows does not hold up
// the frame, few enough that taking one costs nothing.
constexpr long kPiecesPerThread = 4;

}  // namespace

unsigned CBandPool::WantedThreads()
{
    if (const char* asked = std::getenv("ORVANE_THREADS")) {
        char* end = nullptr;
        const long n = std::strtol(asked, &end, 10);
        if (end != asked && *end == '\0' && n >= 1 && n <= kMostAsked)
            return unsigned(n);
    }
    // The cores we may run on, not the machine's: taskset and a pinned
    // parent are obeyed.
    cpu_set_t set;
    CPU_ZERO(&set);
    long cores = 0;
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        cores = CPU_COUNT(&set);
    if (cores <= 0)
        cores = long(std::thread::hardware_concurrency());
    return unsigned(std::clamp(cores, 1L, long(kMostThreads)));
}

CBandPool& CBandPool::Shared()
{
    // A static of this library: destroyed, its threads joined, when the
    // library is unloaded.
    static CBandPool pool(WantedThreads());
    return pool;
}

CBandPool::CBandPool(unsigned threads)
{
    for (unsigned slot = 1; slot < threads; ++slot) {
        try {
            workers.emplace_back([this, slot] { Work(slot); });
        } catch (const std::system_error&) {
            // Fewer threads draw the same frames.
            break;
        }
    }
}

CBandPool::~CBandPool()
{
    {
        std::lock_guard<std::mutex> guard(lock);
        stopping = true;
    }
    wake.notify_all();
    for (std::thread& worker : workers)
        worker.join();
}

void CBandPool::Dispatch(long all, BandProc band, void* bandContext)
{
    std::unique_lock<std::mutex> mine(frame, std::try_to_lock);
    if (workers.empty() || !mine.owns_lock() || all == 1) {
        band(bandContext, 0, all, 0);
        return;
    }
    {
        std::lock_guard<std::mutex> guard(lock);
        proc = band;
        context = bandContext;
        count = all;
        // Few units (blocks of rows) are taken one at a time.
        piece = std::max(1L, all / (long(Threads()) * kPiecesPerThread));
        next.store(0, std::memory_order_relaxed);
        busy = unsigned(workers.size());
        ++generation;
    }
    wake.notify_all();
    Take(0);
    std::unique_lock<std::mutex> guard(lock);
    done.wait(guard, [this] { return busy == 0; });
    proc = nullptr;
    context = nullptr;
}

void CBandPool::Work(unsigned slot)
{
    unsigned long seen = 0;
    for (;;) {
        {
            std::unique_lock<std::mutex> guard(lock);
            wake.wait(guard, [&] { return stopping || generation != seen; });
            if (stopping)
                return;
            seen = generation;
        }
        Take(slot);
        std::lock_guard<std::mutex> guard(lock);
        if (--busy == 0)
            done.notify_one();
    }
}

void CBandPool::Take(unsigned slot)
{
    for (;;) {
        const long first = next.fetch_add(piece, std::memory_order_relaxed);
        if (first >= count)
            return;
        proc(context, first, std::min(first + piece, count), slot);
    }
}

}  // namespace transkit
