// The application object: one per process, reached through CAppl::Appl().
// It makes the three process memory pools, owns the lists through which the
// rest of the system hooks into the event flow, runs the main loop and the
// nested (modal) loops, and keeps the modality levels and the pointer state.
// Everything that touches the window system is left to the platform class
// that derives from it.
#pragma once

#include "CApplParms.h"
#include "CCmFunction.h"
#include "CDynQueue.h"

#include <cstdint>

class C2iVector;
class CiRect;
class CFileSp;
class CMemBlock;
class CCanvas;
class CSpoolEnv;
class CDiscardEnv;
class CResourceEnv;
class CFragmentSys;
class CElRegistry;
class CNotification;
class CNotificationParms;
class CMemRecover;
class CReceiverData;

// A procedure queued to run later from the run loop.
using CASQProcedure = long (*)(CCFEntryParms& parms);

// One waiting call of the asynchronous queue. Posters hand over parameter
// records of static lifetime, so the queue keeps their address: a poster may
// still fill the record in after posting, and the procedure sees it as it is
// when it runs.
struct CSysQueueEntry {
    CASQProcedure procedure;
    CCFEntryParms* parms;
};

class CAppl : public CBaseObject {
public:
    // Receiver event kinds; any other window message goes out as
    // kKindWindowsMessage + its number.
    enum : long {
        kKindButtonDown = 0,
        kKindKeyDown = 1,
        kKindUpdate = 2,
        kKindSuspend = 3,
        kKindResume = 4,
        kKindCommand = 5,
        kKindPointer = 6,
        kKindModality = 7,
        kKindOsModality = 8,
        kKindGlobalRepaint = 9,
        kKindWindowsMessage = 0x2000000,
    };
    static constexpr long kApplPriority = 0x7FFFFFEE;
    static constexpr unsigned long kNameSize = 32;

    static constexpr const char* envloc_ = "[envloc].dat";
    static constexpr const char* persistency_ = "Nolvex";
    static const char* EnvLocDataFile() { return envloc_; }

    explicit CAppl(const CApplParms& parms);
    CAppl(const CAppl& other);
    CAppl& operator=(const CAppl& other);
    ~CAppl() override;

    static CAppl* Appl() { return appl_; }

protected:
    // Scratch location, persistent environment, spool environments, cover.
    virtual long EnvLocRead_(CMemBlock& block, unsigned long entry);
    virtual long EnvLocWrite_(CMemBlock& block, unsigned long entry, unsigned char create);
    virtual long EnvLocReset_();
    virtual long EnvLocResetRef_();
    virtual void EnvLocNotify_(long code, const CFileSp* spec, unsigned char defaultNote);
    virtual long EnvLocValidate_(const CFileSp& spec, unsigned char notify, unsigned char defaultNote);
    virtual long EnvLocSet_(const CFileSp& spec) = 0;
    virtual long EnvLocRestore_() = 0;
    virtual char* EnvLocVolume_(const CFileSp* spec) = 0;
    virtual char* EnvLocDirectory_(const CFileSp* spec) = 0;
    virtual long ResolvePersEnv_(CFileSp& spec);
    virtual void BeginEnvironmentsLoc();
    virtual void EndEnvironmentsLoc();
    virtual void CreateEnvironments(const CFileSp* objectsFile, const CFileSp* discardFile, const CFileSp* spoolFile);
    virtual void DestroyEnvironments();
    virtual void CreateCover();
    virtual void DestroyCover();

public:
    // The application's own resource environment and code fragments, served
    // by the element layer's registry; without one there is neither. The run
    // sets both up after the environments and releases them after RunEnd; a
    // failure is told and stops the run (110: no fragment system).
    virtual long SetupResEnv(const CFileSp* spec);
    virtual void ReleaseResEnv();
    virtual long SetupCodeFragments(const char* name);
    virtual void ReleaseCodeFragments();

protected:
    virtual void StartingExtras();
    virtual void FinishingExtras();
    virtual void RunBegin();
    virtual void RunEnd();
    virtual long DefaultKeyProcessing(CReceiverData& data);
    virtual bool Initialize(const CApplParms& parms) = 0;
    virtual bool Terminate() = 0;
    virtual void RunningLoop();

    // The platform's pointer primitives.
    virtual void reset_p() = 0;
    virtual void show_p() = 0;
    virtual void hide_p() = 0;
    virtual void setready_p() = 0;
    virtual void setbusy_p() = 0;
    virtual long heart_p() = 0;

public:
    virtual CFileSp* EnvLoc();
    virtual long SetEnvLoc(const CFileSp* spec, unsigned char validate, unsigned char notify);
    virtual char* EnvLocVolume();
    virtual char* EnvLocDirectory();
    virtual unsigned long Nesting();

    virtual void Run();
    virtual void Stop();
    virtual void RunNested();
    virtual void StopNested();
    virtual void RunModal(unsigned char showPointer, unsigned char systemPointer);
    virtual void Process() = 0;
    virtual void Dispatch() = 0;

    virtual unsigned long Modality();
    virtual unsigned long OsModality();
    virtual bool CanActivate(unsigned long level);
    virtual void BeginModality();
    virtual void EndModality();
    virtual void BeginOsModality();
    virtual void EndOsModality();

    virtual bool IsRunning();
    virtual bool IsValid();
    virtual const char* Name();
    virtual const char* Platform() = 0;
    virtual bool IsFrontProcess() = 0;

    virtual void WaitClick(unsigned char heartbeat, unsigned char dispatch, unsigned char flush) = 0;
    virtual bool ButtonDown() = 0;
    virtual bool ButtonStillDown() = 0;
    virtual bool EitherButtonDown();
    virtual bool EitherButtonStillDown();
    virtual C2iVector PointerLoc() = 0;

    virtual void ResetPointer();
    virtual void RestartPointer();
    virtual void ShowPointer();
    virtual void HidePointer();
    virtual void MaskPointer();
    virtual void UnmaskPointer();
    virtual void SetPointerBusy();
    virtual void SetPointerReady();
    virtual void BeginPointerSys();
    virtual void EndPointerSys();
    virtual bool PointerHidden();
    virtual bool PointerBusy();
    virtual bool PointerMasked();
    virtual bool PointerSystem();
    virtual unsigned long PointerTicks();
    virtual bool PointerPulse();
    virtual bool PointerUlvra(unsigned long level);

    virtual bool IsKeyDown(unsigned long virtualKey) = 0;
    virtual bool ShiftDown() = 0;
    virtual bool ControlDown() = 0;
    virtual bool OptionDown() = 0;
    virtual bool CommandDown() = 0;
    virtual bool CapsLockDown() = 0;
    virtual bool SpaceDown() = 0;
    virtual bool EscapeDown() = 0;
    virtual bool RightArrowDown() = 0;
    virtual bool LeftArrowDown() = 0;
    virtual bool UpArrowDown() = 0;
    virtual bool DownArrowDown() = 0;
    virtual bool UserCancelDown() = 0;

    virtual bool ProcessingPending() = 0;
    virtual bool ButtonDownsInQueue() = 0;
    virtual bool KeyDownsInQueue() = 0;
    virtual bool InterruptionInQueue() = 0;
    virtual bool UpdatesInQueue() = 0;
    virtual void FlushQueue() = 0;
    virtual CiRect UlvraDesktop() = 0;
    virtual void NotifyError(const char* text) = 0;

    virtual bool MenuBarHidden();
    virtual unsigned long MenuBarHeight();
    virtual CiRect MenuBarRect() = 0;
    virtual bool HideMenuBar();
    virtual bool ShowMenuBar();
    virtual bool MenuBarAuto();
    virtual void SetAutoMenuBar(unsigned char on);

    virtual bool Covered();
    virtual CCanvas* UlvraCover();
    virtual bool HideCover();
    virtual bool ShowCover();
    virtual bool Minimized();
    virtual bool EraseOpt();
    virtual bool UseEraseOpt();
    virtual void SetEraseOpt(unsigned char on);

    virtual long GetDirectory(CFileSp& spec, const char* title) = 0;
    virtual long GetFile(CFileSp& spec, const char* filter, const char* title, const char* initialName) = 0;
    virtual long PutFile(CFileSp& spec, unsigned char& exists, const char* filter, const char* title,
                         const char* initialName) = 0;
    virtual long ResolveApplRelative(const char* name, CFileSp& spec) = 0;
    virtual long ResolvePersRelative(const char* name, CFileSp& spec) = 0;

    // Persistent atoms: a type text and a name text key a block of bytes
    // that outlives the program. A null environment is the application's
    // persistent environment file; PersAccess hands out exactly that.
    virtual long PersAtom(CResourceEnv* env, const char* type, const char* name, CMemBlock*& out);
    virtual long PersAtom(const char* type, const char* name, CMemBlock*& out);
    virtual long PersAtomCopy(CResourceEnv* env, const char* type, const char* name, CMemBlock& block);
    virtual long PersAtomCopy(const char* type, const char* name, CMemBlock& block);
    virtual long PersAdd(CResourceEnv* env, const char* type, const char* name, const CMemBlock& block);
    virtual long PersAdd(const char* type, const char* name, const CMemBlock& block);
    virtual long PersRemove(CResourceEnv* env, const char* type, const char* name);
    virtual long PersRemove(const char* type, const char* name);
    virtual long PersAccess(CResourceEnv*& out);

    virtual CMemRecover& MemRecoverCF();
    virtual CMemRecover& SoMemRecoverCF();
    virtual CNotification& Notification();
    virtual CDynQueue<CSysQueueEntry>& AsySysQ();

    virtual void Tell(long code);
    virtual void Tell(const char* selector, long value, long par0);
    virtual void Tell(const CNotificationParms& parms);
    [[noreturn]] virtual void TellFatal(long code);
    [[noreturn]] virtual void TellFatal(const char* selector, long value, long par0);
    [[noreturn]] virtual void TellFatal(const CNotificationParms& parms);

    virtual bool IsHCFSubscriber(intptr_t identity);
    virtual bool SubscribeToHCF(intptr_t identity, CCFProcedure procedure);
    virtual bool RemoveFromHCF(intptr_t identity);
    virtual unsigned long HBCurrentPulse();
    virtual void Heartbeat(unsigned char dispatch, unsigned char pointer, unsigned char third);
    virtual CCmFunction& HeartbeatCF();

    virtual bool IsRCFSubscriber(intptr_t identity);
    virtual bool SubscribeToRCF(intptr_t identity, CCFProcedure procedure, long priority);
    virtual bool RemoveFromRCF(intptr_t identity);
    virtual bool GetRCFSubscriberPriority(intptr_t identity, long& priority);
    virtual bool SetRCFSubscriberPriority(intptr_t identity, long priority);
    virtual void SetRCFUnsorted();
    virtual void SetRCFSorted();
    virtual long Send(long kind, CReceiverData& data, long value);
    virtual long SendBackwards(long kind, CReceiverData& data, long value);
    virtual void PointerHeart(unsigned char throttle);
    virtual bool Unsorted();
    virtual CCmFunction& ReceiversCF();

    virtual bool IsOCFSubscriber(intptr_t identity);
    virtual bool SubscribeToOCF(intptr_t identity, CCFProcedure procedure, long priority);
    virtual bool RemoveFromOCF(intptr_t identity);
    virtual bool GetOCFSubscriberPriority(intptr_t identity, long& priority);
    virtual bool SetOCFSubscriberPriority(intptr_t identity, long priority);
    virtual void SetOCFUnsorted();
    virtual void SetOCFSorted();
    virtual long SendOS(CReceiverData& data);
    virtual long SendOSBackwards(CReceiverData& data);
    virtual bool UnsortedOS();
    virtual CCmFunction& OperSysCF();

    // The element layer's registry, null while no element layer is loaded.
    virtual CElRegistry* ElRegistry();
    // Queues the procedure; it runs once, later, from the run loop, never
    // from inside this call. 9 when the queue cannot grow.
    virtual long PostToASQ(CASQProcedure procedure, const CCFEntryParms& parms);
    // Runs the oldest queued procedure; false when none waits.
    virtual bool ProcessASQOne();
    // Runs the procedures that wait now; those they post wait for the next
    // pass, so a procedure that posts itself cannot starve the loop.
    virtual void ProcessASQ();

    // Not virtual.
    void GlobalRepaint(const CiRect& rect);
    static bool PointerHandled(const CReceiverData& data);
    static void SetPointerHandled(CReceiverData& data);
    CSpoolEnv* SpoolEnv() { return spoolEnv; }
    CSpoolEnv* SpObjectsEnv() { return spObjectsEnv; }
    CDiscardEnv* DiscardEnv() { return discardEnv; }
    CFragmentSys* FragmentSys() { return fragmentSys; }
    // Shows an error code's message, unless it is a quiet one.
    void ReportErrorCode(long code);
    static long ErrorNotificationProc(intptr_t identity, const CCFEntryParms* parms, CCFEntryData* data);

protected:
    CCFEntry* HCFIdToEntry(intptr_t identity);
    CCFEntry* RCFIdToEntry(intptr_t identity);
    CCFEntry* OCFIdToEntry(intptr_t identity);
    void heart_() { PointerHeart(0); }
    bool InLoop() const { return inLoop; }
    // The loop that runs the current pass goes on after it (the innermost
    // nested run, or the main run).
    bool LoopGoesOn_() const { return nesting ? nestedRunning != 0 : running != 0; }
    // Writes block as the entry of the record file at where; create allows
    // making the file when it is missing.
    long EnvLocWriteTo_(const CFileSp& where, const CMemBlock& block, unsigned long entry, unsigned char create);

    // The scratch location and the environments belong to the run's
    // brackets, which derived classes fill in.
    CCanvas* cover = nullptr;
    CFileSp* envLoc = nullptr;
    CSpoolEnv* spoolEnv = nullptr;
    CSpoolEnv* spObjectsEnv = nullptr;
    CDiscardEnv* discardEnv = nullptr;
    CFragmentSys* fragmentSys = nullptr;
    unsigned long menuBarHeight = 0;
    unsigned char menuBarHidden = 0;

private:
    long Deliver_(CCmFunction* list, unsigned char& resortPending, bool backwards, long kind, CReceiverData& data,
                  long value);
    void ChangeModality_(unsigned long& level, long kind, bool begin);
    long PersLoad_(class CPersStore& store);
    long PersSave_(const class CPersStore& store);
    void StartElementLayer_();
    static void ShowFatality_(const char* message);

    char name[kNameSize] = {};
    CNotification* notification = nullptr;
    CMemRecover* memRecover = nullptr;
    CMemRecover* soMemRecover = nullptr;
    CCmFunction* heartbeat = nullptr;
    unsigned long pulse = 0;
    CCmFunction* receivers = nullptr;
    unsigned char receiversUnsorted = 0;
    CCmFunction* operSys = nullptr;
    unsigned char operSysUnsorted = 0;
    CDynQueue<CSysQueueEntry>* asq = nullptr;
    unsigned long nesting = 0;
    unsigned char nestedRunning = 0;
    unsigned long modality = 0;
    unsigned long osModality = 0;
    unsigned char menuBarAuto = 0;
    unsigned long pointerTicks = 0;
    unsigned char pointerHidden = 0;
    unsigned char pointerBusy = 0;
    unsigned char pointerMasked = 0;
    unsigned char pointerSystem = 0;
    unsigned char pointerPulse = 0;
    unsigned char running = 0;
    unsigned char inLoop = 0;
    unsigned char eraseOpt = 0;
    // Set from the end of this class's construction: only then may the
    // fatal stop ask the object to show its message.
    unsigned char notifyReady = 0;

    static CAppl* appl_;
    static unsigned char valid;
};
