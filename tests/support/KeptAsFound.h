// Process-wide state that a test changes and hands on as it found it, so
// that the tests after it start as the program does, in any order and in
// any process.
#pragma once

#include <cstdlib>

namespace orvane::test {

// A process-wide value (a service table, a generator) kept for a scope:
// whatever the scope does to it, it is put back as the scope found it.
template <typename T>
class KeptAsFound {
public:
    explicit KeptAsFound(T& place) : place(place), found(place) {}
    ~KeptAsFound() { place = found; }
    KeptAsFound(const KeptAsFound&) = delete;
    KeptAsFound& operator=(const KeptAsFound&) = delete;

private:
    T& place;
    T found;
};

// std::rand's sequence kept for a scope. The C library cannot hand its
// state out, so the scope draws from a state of its own (glibc's rand and
// random share one) and the old one is put back untouched at the end.
class KeptStdRand {
public:
    // Until the scope seeds it, it draws what a fresh program draws.
    KeptStdRand() : found(initstate(1, state, sizeof state)) {}
    ~KeptStdRand() { setstate(found); }
    KeptStdRand(const KeptStdRand&) = delete;
    KeptStdRand& operator=(const KeptStdRand&) = delete;

private:
    // The size of the library's own state: the same size, the same sequence.
    char state[128] = {};
    char* found;
};

} // namespace orvane::test
