// A few threads of the display's own that work out the rows of a large
// area together with the caller: a full-screen frame copied into the
// display's pixels is bound by memory, which one core cannot keep busy.
// The threads sleep between areas.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace win32 {

class CRowBands {
public:
    // helpers threads besides the caller's.
    explicit CRowBands(unsigned helpers);
    CRowBands(const CRowBands&) = delete;
    CRowBands& operator=(const CRowBands&) = delete;
    ~CRowBands();

    // band(first, last) over pieces of [0, rows), one each for the caller
    // and the helpers; returns when every piece is done. Pieces never
    // overlap, so a band that writes only its own rows needs no lock.
    void Run(int rows, const std::function<void(int, int)>& band);
    unsigned Pieces() const { return unsigned(helpers.size()) + 1; }

private:
    void Help(unsigned index);

    std::mutex lock;
    std::condition_variable start, finished;
    std::vector<std::thread> helpers;
    const std::function<void(int, int)>* job = nullptr;
    int rows = 0;
    uint64_t round = 0;
    unsigned done = 0;
    bool stopping = false;
};

}  // namespace win32
