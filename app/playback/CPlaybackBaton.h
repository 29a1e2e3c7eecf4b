// The playback lock: one turn passed like a baton between the UI thread and
// the pre-render thread, so that exactly one of them runs playback code at a
// time. A plain mutex released and taken again at once may well go to the
// same thread again (the waiter is only woken, not handed the lock), which
// starves the other side; here a yield gives the turn to the other side and
// waits until it comes back.
//
// The UI side holds the turn from the baton's making on. The pre-render side
// joins with Join (it waits for its first turn) and leaves with Leave (the
// turn goes back to the UI side for good); while it is not joined, a yield
// of the UI side returns at once.
#pragma once

#include <condition_variable>
#include <mutex>

class CPlaybackBaton {
public:
    enum ESide : int { kUI = 0, kPreRender = 1 };

    CPlaybackBaton() = default;
    CPlaybackBaton(const CPlaybackBaton&) = delete;
    CPlaybackBaton& operator=(const CPlaybackBaton&) = delete;

    // The pre-render side takes part from now on; returns once it has the
    // turn.
    void Join();
    // The pre-render side gives the turn back and takes part no more.
    void Leave();
    // Gives the turn to the other side and waits until it is back. The UI
    // side returns at once when the pre-render side does not take part.
    void Yield(ESide side);

    // Which side has the turn, and whether the pre-render side takes part.
    ESide Turn() const;
    bool PreRenderJoined() const;
    // Times the turn went from one side to the other.
    unsigned long HandOvers() const;

private:
    mutable std::mutex mutex;
    std::condition_variable changed;
    ESide turn = kUI;
    bool joined = false;
    unsigned long handOvers = 0;
};
