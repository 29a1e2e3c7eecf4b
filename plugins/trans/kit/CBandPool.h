// The worker threads a plug-in library splits a frame's rows over. Each
// library has one pool, made by the first frame that asks for it and ended
// (its threads joined) when the library is unloaded; its threads wait
// between frames.
//
// A frame hands the pool a count of rows (or of any units whose output does
// not overlap) and a band function; the bands are taken in turns by the
// workers and by the calling thread, and Run returns when all are done. A
// band must write only its own rows and read nothing another band writes;
// whatever the frame works out in order (random numbers, tables) is worked
// out before Run. Then the frame is the same byte for byte with any number
// of threads.
//
// The number of threads: ORVANE_THREADS (1 to 64) when set, otherwise the
// cores this process may run on, at most 8. With one, Run calls the band
// function once, on the calling thread.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <type_traits>
#include <vector>

namespace transkit {

class CBandPool {
public:
    // The threads a pool made now would have.
    static unsigned WantedThreads();
    // This library's pool.
    static CBandPool& Shared();

    explicit CBandPool(unsigned threads);
    ~CBandPool();
    CBandPool(const CBandPool&) = delete;
    CBandPool& operator=(const CBandPool&) = delete;

    // The calling thread and the workers: the number of slots a band
    // function sees, 1 or more.
    unsigned Threads() const { return unsigned(workers.size()) + 1; }

    // band(first, last, slot) over [first, last) pieces of [0, count), each
    // piece once; slot (below Threads()) is the thread's own, for scratch
    // memory that one band at a time uses. While another thread's frame
    // holds the pool, this one runs all of its bands itself, in slot 0.
    template <class Band> void Run(long count, Band&& band)
    {
        if (count <= 0)
            return;
        using Callable = std::remove_reference_t<Band>;
        auto call = [](void* context, long first, long last, unsigned slot) {
            (*static_cast<Callable*>(context))(first, last, slot);
        };
        Dispatch(count, call, const_cast<void*>(static_cast<const void*>(&band)));
    }

private:
    using BandProc = void (*)(void* context, long first, long last, unsigned slot);

    void Dispatch(long count, BandProc proc, void* context);
    void Work(unsigned slot);
    // Takes pieces until none is left.
    void Take(unsigned slot);

    std::vector<std::thread> workers;
    // One frame at a time.
    std::mutex frame;
    std::mutex lock;
    std::condition_variable wake, done;
    // Guarded by lock: the frame's number, its work, the workers still in it.
    unsigned long generation = 0;
    bool stopping = false;
    unsigned busy = 0;
    BandProc proc = nullptr;
    void* context = nullptr;
    long count = 0;
    long piece = 1;
    std::atomic<long> next{0};
};

}  // namespace transkit
