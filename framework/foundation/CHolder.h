// Scoped holds on spoolable memory, and the cursors that hold their object
// for as long as they live.
#pragma once

#include "CNavigator.h"
#include "CScanner.h"
#include "CSpoolMem.h"

class CHolder;
class CiRange;
class CiRect;

// Called when the release at the end of a hold fails; the second argument is
// 0 for a failed release.
using CHolderErrorProc = void (*)(CHolder* holder, unsigned long what);

class CHolder : public CBaseObject {
public:
    CHolder(CSpoolMem* object, unsigned char changed = 0, unsigned char write = 0, CHolderErrorProc error = nullptr,
            unsigned char holdNow = 1);
    // A copy would release the one hold twice.
    CHolder(const CHolder&) = delete;
    CHolder& operator=(const CHolder&) = delete;
    ~CHolder() override;

    bool IsValid() const { return !condition || held; }
    bool Condition() const { return condition; }
    bool IsHeld() const { return held; }
    CSpoolMem* SpoolMem() const { return object; }
    bool HasChanged() const { return changed; }
    void SetChanged(unsigned char on = 1) { changed = on; }
    bool WillBeWritten() const { return write; }
    void WriteOnRelease(unsigned char on = 1) { write = on; }

    // Reports the object's result code through the application.
    static void DefaultErrorP(CHolder* holder, unsigned long what);

private:
    CSpoolMem* object;
    CHolderErrorProc errorProc;
    unsigned char condition;
    unsigned char held = 0;
    unsigned char changed;
    unsigned char write;
};

// A 1-D cursor over a held object; the cursor stays empty when the hold fails.
class CSmScanner : public CScanner {
public:
    CSmScanner(CSpoolMem* object, unsigned long bytesPerUnit, const CiRange* range = nullptr, unsigned char changed = 0,
               unsigned char write = 0, CHolderErrorProc error = nullptr);
    CSmScanner(const CSmScanner&) = delete;
    CSmScanner& operator=(const CSmScanner&) = delete;
    ~CSmScanner() override;

    bool IsValid() const { return CScanner::IsValid() && holder.IsValid(); }
    CHolder& Holder() { return holder; }
    CSpoolMem* SpoolMem() const { return holder.SpoolMem(); }

private:
    CHolder holder;
};

// A 2-D cursor over a held object. A null area covers the whole block.
class CSmNavigator : public CNavigator {
public:
    CSmNavigator(CSpoolMem* object, unsigned long bytesPerUnit, unsigned long unitsPerRow, const CiRect* area = nullptr,
                 unsigned long bytesPerRow = 0, unsigned char changed = 0, unsigned char write = 0,
                 CHolderErrorProc error = nullptr);
    CSmNavigator(const CSmNavigator&) = delete;
    CSmNavigator& operator=(const CSmNavigator&) = delete;
    ~CSmNavigator() override;

    bool IsValid() const { return CNavigator::IsValid() && holder.IsValid(); }
    CHolder& Holder() { return holder; }
    CSpoolMem* SpoolMem() const { return holder.SpoolMem(); }

private:
    CHolder holder;
};
