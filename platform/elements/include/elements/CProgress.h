// Progress of long operations: nested levels, each with a title, a label,
// a position out of a total and a cancel flag. The levels are the stack of
// live progress objects, innermost last. A display (the default progress
// thread) shows the innermost level while it runs, and its listeners hear
// of every change through one call-function list: Value is the event, Par0
// the level that sent it. A listener that answers 24 to an advance of a
// level that allows cancelling cancels that level.
#pragma once

#include <foundation/CBaseObject.h>

#include <string>

#include <cstdint>

class CCFEntryData;
class CCFEntryParms;
class CCmFunction;
class CDynParms;

class CProgress : public CBaseObject {
public:
    static constexpr long kMaxLevels = 16;
    // The events a listener hears. The image library tells kListenNewText
    // itself when one of its levels ended, with the level now innermost.
    enum : long { kListenStarted = 0, kListenAdvanced = 2, kListenNewText = 3, kListenEnded = 7 };

    // flag is reserved and always 0. A progress that cannot be made a level
    // (too deep, no memory for its texts) says so through Result(); it is
    // not a level and its operations do nothing.
    CProgress(unsigned long total, const char* title, unsigned char flag);
    CProgress(const CProgress&) = delete;
    CProgress& operator=(const CProgress&) = delete;
    ~CProgress() override;

    long Result() const { return result; }
    bool IsValid() const { return result == 0; }

    // Moves forward by steps (never past the total) and shows the label;
    // a label that differs from the one shown is told as new text first.
    void Advance(const char* label, unsigned long steps);
    unsigned long Position() const { return position; }
    unsigned long Total() const { return total; }
    // Position over total; 0 for a level without steps.
    float Fraction() const { return total ? float(double(position) / double(total)) : 0.0f; }
    const char* Title() const { return title.c_str(); }
    const char* Label() const { return label.c_str(); }
    long Level() const { return level; }
    bool Cancelled() const { return cancelled; }
    void SetCancelled(bool on = true) { cancelled = on; }
    // Whether a listener may cancel the level (off unless the operation says).
    bool CancelAllowed() const { return cancelAllowed; }
    void SetCancelAllowed(bool on) { cancelAllowed = on; }

    // The display. Listeners are told while it runs.
    static void StartThread();
    static void StopThread();
    // The display as the application starts it, with its list of listeners
    // made at once, in a table of the preallocated count and growth given;
    // the levels it shows are kMaxLevels deep whatever stack is asked for.
    // 9 when the list cannot be made; the display is then not started.
    static long InitializeDefaultThread(unsigned long stackLevels, const CDynParms& growth);
    static void TerminateDefaultThread();
    static bool ThreadActive();
    // The innermost level's number, -1 when there is none.
    static long ActiveLevel();
    static CProgress* Get(long level);
    // The listeners; made on first use, null when there is no memory for them.
    static CCmFunction* ThreadListenersCF();
    // Adds and removes a listener by its identity; 9 when the list cannot
    // be made or grown, 0 otherwise (also for an identity not listed).
    static long SubscribeToTLCF(intptr_t identity, long (*procedure)(intptr_t, const CCFEntryParms*, CCFEntryData*));
    static long RemoveFromTLCF(intptr_t identity);

private:
    long Tell(long what);
    static CCmFunction* MakeListeners_(const CDynParms& growth);

    unsigned long total = 0;
    unsigned long position = 0;
    std::string title;
    std::string label;
    long level = -1;
    bool cancelled = false;
    bool cancelAllowed = false;
    long result = 0;
};
