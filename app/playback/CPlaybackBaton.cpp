#include "playback/CPlaybackBaton.h"

void CPlaybackBaton::Join()
{
    std::unique_lock<std::mutex> lock(mutex);
    joined = true;
    changed.notify_all();
    changed.wait(lock, [this] { return turn == kPreRender; });
}

void CPlaybackBaton::Leave()
{
    std::lock_guard<std::mutex> lock(mutex);
    joined = false;
    if (turn != kUI) {
        turn = kUI;
        ++handOvers;
    }
    changed.notify_all();
}

void CPlaybackBaton::Yield(ESide side)
{
    std::unique_lock<std::mutex> lock(mutex);
    if (side == kUI && !joined)
        return;
    const ESide other = side == kUI ? kPreRender : kUI;
    turn = other;
    ++handOvers;
    changed.notify_all();
    // The pre-render side that left hands the turn back for good: the UI
    // side must not wait for a partner that is gone.
    changed.wait(lock, [this, side] { return turn == side || (side == kUI && !joined); });
    turn = side;
}

CPlaybackBaton::ESide CPlaybackBaton::Turn() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return turn;
}

bool CPlaybackBaton::PreRenderJoined() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return joined;
}

unsigned long CPlaybackBaton::HandOvers() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return handOvers;
}
